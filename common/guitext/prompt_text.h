// PROMPT_TEXT: the yes-or-no dialog's text-mode parts.
#pragma once

#include "common/gui_gen/prompt_type.h"

class PROMPT_TEXT : public PROMPT_TYPE {
 public:
  PROMPT_TEXT();
};
