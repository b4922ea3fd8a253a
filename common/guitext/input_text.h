// INPUT_TEXT: the input dialog's text-mode parts.
#pragma once

#include "common/gui_gen/input_type.h"

class INPUT_TEXT : public INPUT_TYPE {
 public:
  INPUT_TEXT();
};
