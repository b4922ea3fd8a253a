// The text-mode widgets: each draws its device-independent base with
// characters and attributes through textvga_ptr and is configured by init.
// One widget a file, in common/guitext/; this header brings them all, with
// the standard dialogs.
#pragma once

#include <cstdint>

#include "common/gui_gen.h"
#include "common/guitext/button_text.h"
#include "common/guitext/cells.h"
#include "common/guitext/draglist_text.h"
#include "common/guitext/input_text.h"
#include "common/guitext/label_text.h"
#include "common/guitext/list_text.h"
#include "common/guitext/message_text.h"
#include "common/guitext/prompt_text.h"
#include "common/guitext/scroll_text.h"
#include "common/guitext/standard_dialogs.h"
#include "common/guitext/text_field_text.h"
#include "common/guitext/window_text.h"
#include "common/screen.h"
