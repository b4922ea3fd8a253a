// The device-independent widgets: positions, sizes, states and input rules.
// Everything that touches the screen is a virtual operation that the
// text-mode subclasses (guitext.h) fill in. One widget a file, in
// common/gui_gen/; this header brings them all.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "common/dbllist.h"
#include "common/genutil.h"
#include "common/gui_gen/base_gui.h"
#include "common/gui_gen/button_type.h"
#include "common/gui_gen/dialog.h"
#include "common/gui_gen/draglist_type.h"
#include "common/gui_gen/input_type.h"
#include "common/gui_gen/label_type.h"
#include "common/gui_gen/list_type.h"
#include "common/gui_gen/message_type.h"
#include "common/gui_gen/modal.h"
#include "common/gui_gen/parts.h"
#include "common/gui_gen/prompt_type.h"
#include "common/gui_gen/scroll_type.h"
#include "common/gui_gen/text_field.h"
#include "common/gui_gen/window_type.h"
