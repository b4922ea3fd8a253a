// MESSAGE_TEXT: the message dialog's text-mode parts.
#pragma once

#include "common/gui_gen/message_type.h"

// The dialogs' parts: window, label, buttons and (input) field, made on the
// heap, coloured and added to the window.
class MESSAGE_TEXT : public MESSAGE_TYPE {
 public:
  MESSAGE_TEXT();
};
