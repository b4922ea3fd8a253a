// The widgets' behaviour apart from drawing: the window pass with its focus
// and Tab rules, what each widget makes of the pass's mouse and key
// snapshots, the composite widgets' parts on the guarded heap, and the modal
// loops of the drop-down list and the dialogs.
#include "common/gui_gen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/pc.h"

// ---- BASE_GUI ----------------------------------------------------------------

BASE_GUI::BASE_GUI()
    : x(0), y(0), index(0), type(0), enabled(1), visible(1), has_focus(0), next(nullptr),
      prev(nullptr) {}

BASE_GUI::~BASE_GUI() {}

int16_t BASE_GUI::check() { return GUI_NOTHING; }
void BASE_GUI::draw() {}
void BASE_GUI::got_focus() {}
void BASE_GUI::lost_focus() {}
int16_t BASE_GUI::move(short, short) { return 0; }
int16_t BASE_GUI::process_keys() { return GUI_NOTHING; }

// ---- WINDOW_TYPE ---------------------------------------------------------------

WINDOW_TYPE::WINDOW_TYPE()
    : first(nullptr), last(nullptr), new_index(0), num_children(0), focus(-1), title(nullptr),
      width(10), height(10), text_color(0), back_color(0), frame_color(0), title_color(0),
      movable(1), save_back(1), move_enabled(1), back_buffer(nullptr) {
  type = GUI_WINDOW;
  x = 0;
  y = 0;
}

// Children may be gone before their window (objects die in reverse order of
// construction), so the destructor releases only what the window owns and
// leaves the children's links alone: the next push sets them afresh.
WINDOW_TYPE::~WINDOW_TYPE() {
  free_ptr(back_buffer);
  back_buffer = nullptr;
  free_ptr(title);
  title = nullptr;
}

// Walks from the newest child. Passing -1, the value for no focus, finds nothing because push
// numbers children from 0.
BASE_GUI* WINDOW_TYPE::find_child(int16_t i) const {
  for (BASE_GUI* c = first; c; c = c->next)
    if (c->index == i) return c;
  return nullptr;
}

// Links the child at the head, so `first` is the newest child and `last` the oldest. Pushing A, B
// and C gives them indexes 0, 1 and 2, and a walk along `next` meets C, B, A. The old links are
// overwritten, so a child can sit in only one window at a time.
int16_t WINDOW_TYPE::push(BASE_GUI* child) {
  child->prev = nullptr;
  child->next = first;
  if (first)
    first->prev = child;
  else
    last = child;
  first = child;
  child->index = new_index;
  ++new_index;
  ++num_children;
  return child->index;
}

// The offsets count from the window's corner; they are turned into screen cells here, and move
// later shifts the child by the same distance as the window.
int16_t WINDOW_TYPE::open(short ox, short oy, BASE_GUI* child) {
  child->move(short(x + ox), short(y + oy));
  return push(child);
}

// The hooks run while `focus` still holds the old index, which is replaced only at the end. An
// index below 0 means that no child has the focus.
void WINDOW_TYPE::change_focus(short i) {
  if (i == focus) return;
  if (focus >= 0) {
    if (BASE_GUI* c = find_child(focus)) {
      // The flag changes before the hook runs, since hooks such as the button's redraw at once and
      // drawing may depend on it.
      c->has_focus = 0;
      c->lost_focus();
    }
  }
  if (i >= 0) {
    if (BASE_GUI* c = find_child(i)) {
      c->has_focus = 1;
      c->got_focus();
    }
  }
  focus = i;
}

// create_ptr releases the old title before it copies, so `t` must not point into the current
// title.
void WINDOW_TYPE::change_title(const char* t) { title = create_ptr(t, title); }

static bool eligible(const BASE_GUI* c) { return c->enabled && c->visible; }

static void report(GUI_RETURN& r, const BASE_GUI* c, int16_t code) {
  r.index = c->index;
  r.type = c->type;
  r.code = code;
}

// Where Tab moves the focus: in adding order (along prev), Shift+Tab against
// it (along next), both from the focus as it was before this pass; -1 when
// no child can take it.
int16_t WINDOW_TYPE::tab_focus() const {
  // Stays null if the focus index names no child; then only the search from the wrap end below
  // runs.
  BASE_GUI* focused = focus == -1 ? nullptr : find_child(focus);
  bool backwards = keyboard.get_shift_key(pc::scan::kTab);
  BASE_GUI* wrap_start = backwards ? first : last;
  auto step = [backwards](BASE_GUI* c) { return backwards ? c->next : c->prev; };
  BASE_GUI* start = nullptr;
  if (focus == -1)
    start = wrap_start;
  else if (focused)
    start = step(focused);
  BASE_GUI* found = nullptr;
  // Two searches: from the focused child's neighbour to the end of the chain, then from the other
  // end up to the focused child. With children 0, 1 and 2, focus on 1 and 2 disabled, Tab tries 2,
  // wraps to 0 and takes it. The focused child itself is not a candidate, so when it is the only
  // eligible one the result is -1.
  for (BASE_GUI* c = start; c && !found; c = step(c))
    if (eligible(c)) found = c;
  for (BASE_GUI* c = wrap_start; c && !found && c != focused; c = step(c))
    if (eligible(c)) found = c;
  int16_t f = found ? found->index : int16_t(-1);
  if (num_children == 0 || f >= num_children) f = -1;
  return f;
}

GUI_RETURN WINDOW_TYPE::event_loop() {
  GUI_RETURN r;
  r.index = -1;
  r.type = 0;
  r.code = 0;
  r.focus = focus;
  // The focus wanted after this pass. Children only ask for it by return code, and the change is
  // made once, after all of them have been checked.
  int16_t f = focus;

  // A nonzero result means the frame was pressed and moveloop has already run, so the children do
  // not see this pass.
  if (check() != 0) {
    r.type = GUI_WINDOW;
    r.code = 1;
    r.focus = -1;
    return r;
  }

  // Every child is checked even after one has reported. The walk goes from newest to oldest, so
  // when several report or ask for the focus, the one added earliest wins.
  for (BASE_GUI* c = first; c; c = c->next) {
    int16_t code = c->check();
    if (code == GUI_ACTIVATED || code == GUI_CHANGED)
      report(r, c, code);
    else if (code == GUI_WANTS_FOCUS)
      f = c->index;
  }

  // Comes after the mouse loop, so Tab overrides a focus request made by a click in the same pass.
  if (keyboard.key_code == pc::scan::kTab) f = tab_focus();

  // Must come before the key loop: the child that gains the focus here also gets this pass's key.
  change_focus(f);

  for (BASE_GUI* c = first; c; c = c->next) {
    // `focus` is read again for each child, so once the focus is dropped inside this loop no later
    // child matches and the key is handled once.
    if (c->index != focus || !c->visible || !c->enabled) continue;
    int16_t k = c->process_keys();
    if (k == GUI_ACTIVATED) {
      report(r, c, k);
      // Enter in a text field is reported to the caller and also ends the editing, unlike Enter on
      // a button, which keeps the focus.
      if (c->type == GUI_TEXT_FIELD) change_focus(-1);
    } else if (k == GUI_GIVES_FOCUS) {
      // Giving up the focus is settled here and is not reported as an event; the caller sees it
      // only in r.focus.
      change_focus(-1);
    } else if (k != 0) {
      report(r, c, k);
    }
  }

  r.focus = focus;
  return r;
}

int16_t WINDOW_TYPE::check() {
  int16_t bx = mouse.buttonx(), by = mouse.buttony();
  if (!movable || mouse.event != MOUSE_PRESSED) return 0;
  // The last column and row inside the window: x = 10 and width = 20 give right = 29. The corners
  // belong to the side test, which is why the edge test can stop short of `right`.
  int16_t right = int16_t(x + width - 1), bottom = int16_t(y + height - 1);
  bool on_side = (bx == x || bx == right) && by >= y && by <= bottom;
  bool on_edge = (by == y || by == bottom) && bx >= x && bx < right;
  if (!on_side && !on_edge) return 0;
  moveloop();
  return 2;
}

// Follows the mouse until the button is released, so the caller's pass is held up for the whole
// drag.
int16_t WINDOW_TYPE::moveloop() {
  if (!move_enabled) return 0;
  // Dropped before the first step, so the child's lost_focus hook draws at the position where the
  // child still is.
  change_focus(-1);
  int16_t ox = mouse.x(), oy = mouse.y();
  int16_t e;
  do {
    e = mouse.get_event(mouse.button);
    mouse.get_pos();
    int16_t px = mouse.x(), py = mouse.y();
    // The reference point advances only when the move was accepted. If the pointer goes from
    // column 10 to 12 and that step is refused, a return to 11 is measured from 10 and asks for
    // +1, so window and pointer stay together.
    if ((px != ox || py != oy) && moverel(short(px - ox), short(py - oy)) != 0) {
      ox = px;
      oy = py;
    }
  } while (e != MOUSE_RELEASED);
  return 0;
}

int16_t WINDOW_TYPE::move(short nx, short ny) {
  // `fits` takes the position by reference and may alter it, so the distances are worked out only
  // afterwards. A zero refuses the move with nothing changed.
  if (fits(nx, ny, width, height) == 0) return 0;
  int16_t dx = int16_t(nx - x), dy = int16_t(ny - y);
  // This swap runs with the old x and y and the one below with the new ones, so the position has
  // to change between the two calls.
  if (save_back && visible) swap_back();
  // Children hold screen coordinates, so each is shifted by the same distance to keep its place in
  // the window.
  for (BASE_GUI* c = first; c; c = c->next) c->move(short(c->x + dx), short(c->y + dy));
  x = nx;
  y = ny;
  if (save_back && visible) {
    swap_back();
  } else if (visible) {
    draw_window();
    draw();
  }
  return 1;
}

int16_t WINDOW_TYPE::moverel(short dx, short dy) { return move(short(x + dx), short(y + dy)); }

void WINDOW_TYPE::draw() {
  // Captured only while there is no buffer, and before anything is painted; a capture on a later
  // draw would store the window itself as its background.
  if (!back_buffer && save_back) get_back();
  draw_window();
  for (BASE_GUI* c = first; c; c = c->next) c->draw();
}

// Unlinks the children without freeing them; they belong to whoever made them. Numbering restarts
// at 0, so indexes returned by earlier pushes no longer identify anything.
void WINDOW_TYPE::destroy() {
  free_ptr(back_buffer);
  back_buffer = nullptr;
  for (BASE_GUI* c = first; c;) {
    // Read before the links are cleared, or the walk would stop at the first child.
    BASE_GUI* n = c->next;
    c->next = nullptr;
    c->prev = nullptr;
    c = n;
  }
  first = nullptr;
  last = nullptr;
  new_index = 0;
  num_children = 0;
}

void WINDOW_TYPE::draw_window() {}
// Where this body is the one that runs, its zero makes `move` refuse every position.
int16_t WINDOW_TYPE::fits(short&, short&, const short, const short) { return 0; }
void WINDOW_TYPE::get_back() {}
void WINDOW_TYPE::put_back() {}
void WINDOW_TYPE::swap_back() {}

// ---- Passes and modal loops -------------------------------------------------------

void take_snapshots(SnapshotOrder order) {
  // Refreshes the global mouse and keyboard state that the widgets' check and process_keys read,
  // so it has to run before each event_loop.
  if (order == SnapshotOrder::kMouseFirst) {
    mouse.get_event(0);
    mouse.get_pos();
    keyboard.check();
  } else {
    keyboard.check();
    mouse.check(0);
  }
}

GUI_RETURN window_pass(WINDOW_TYPE& window, SnapshotOrder order) {
  take_snapshots(order);
  return window.event_loop();
}

void forget_key_snapshot() {
  // With both cleared, a later test in the same pass, such as event_loop's test for Tab, finds no
  // key.
  keyboard.key_char = 0;
  keyboard.key_code = 0;
}

// ---- BUTTON_TYPE ----------------------------------------------------------------

BUTTON_TYPE::BUTTON_TYPE()
    : width(8), height(1), border_attr(0), text_attr(4), face_attr(11), border(0), pressed(0),
      highlighted(0), toggled(0), text(nullptr), text1(nullptr), callback(nullptr) {
  type = GUI_BUTTON;
  x = 1;
  y = 1;
  enabled = 1;
  visible = 1;
}

BUTTON_TYPE::~BUTTON_TYPE() { BUTTON_TYPE::destroy(); }

int16_t BUTTON_TYPE::inside(int16_t c, int16_t r) const {
  // The right and bottom bounds are exclusive: x = 1 and width = 8 cover columns 1 to 8.
  return c >= x && c < x + width && r >= y && r < y + height;
}

// A click takes two passes: the press sets `pressed` and asks for the focus, the release
// activates. Passes without a mouse event handle hovering and dragging with the button held.
int16_t BUTTON_TYPE::check() {
  if (!enabled || !visible) return GUI_NOTHING;
  if (mouse.event == MOUSE_NO_EVENT) {
    if (inside(mouse.x(), mouse.y())) {
      // Counts as a press, so a release over this button activates it even if the mouse button
      // went down somewhere else.
      if (!pressed && mouse.button_status() != 0) {
        // Dragged onto with the mouse button held.
        pressed = 1;
        highlighted = 1;
        draw();
        return GUI_WANTS_FOCUS;
      }
      // Redrawn only when the state changes, not on every pass the pointer rests here.
      if (!highlighted) {
        highlighted = 1;
        draw_border();
      }
    } else {
      if (pressed) {
        // Dragged off: the press is cancelled.
        pressed = 0;
        highlighted = 0;
        draw();
        return GUI_NOTHING;
      }
      if (highlighted) {
        highlighted = 0;
        draw_border();
      }
    }
  }
  // Presses and releases are judged by buttonx and buttony, while the hover part above goes by the
  // pointer's x and y.
  if (!inside(mouse.buttonx(), mouse.buttony())) return GUI_NOTHING;
  if (mouse.event == MOUSE_PRESSED && !pressed) {
    pressed = 1;
    draw();
    return GUI_WANTS_FOCUS;
  }
  // A release counts only after a press or a drag onto the button was seen; any other release over
  // it is ignored.
  if (mouse.event == MOUSE_RELEASED && pressed) {
    pressed = 0;
    // A second text makes this a two-state button. The state flips before draw and the callback,
    // so both already see the new one.
    if (text1) toggled = int16_t(!toggled);
    draw();
    if (callback) callback();
    return GUI_ACTIVATED;
  }
  return GUI_NOTHING;
}

// Enter does the work of a whole click in one pass: it toggles, calls back and reports, without
// going through `pressed`.
int16_t BUTTON_TYPE::process_keys() {
  if (!keyboard.get_enter_state()) return GUI_NOTHING;
  if (text1) {
    toggled = int16_t(!toggled);
    draw();
  }
  if (callback) callback();
  // Blocks the whole pass for a tenth of a second, after the callback has returned.
  pc::delay_ms(100);
  return GUI_ACTIVATED;
}

void BUTTON_TYPE::draw() {}
void BUTTON_TYPE::draw_border() {}
void BUTTON_TYPE::got_focus() { draw(); }
void BUTTON_TYPE::lost_focus() { draw(); }

int16_t BUTTON_TYPE::move(short nx, short ny) {
  x = nx;
  y = ny;
  return 1;
}

// As with the window title, the old block is released first, so `t` must not point into the
// current text.
void BUTTON_TYPE::change_text(const char* t) { text = create_ptr(t, text); }
// A null `t` leaves text1 null, which turns the button back into a plain one that no longer
// toggles.
void BUTTON_TYPE::change_text1(const char* t) { text1 = create_ptr(t, text1); }

void BUTTON_TYPE::destroy() {
  free_ptr(text);
  free_ptr(text1);
  text = nullptr;
  text1 = nullptr;
}

// ---- LABEL_TYPE --------------------------------------------------------------------

LABEL_TYPE::LABEL_TYPE() : text(nullptr), length(0), fore_color(0), back_color(0) {
  type = GUI_LABEL;
  // Disabled so that Tab passes over labels and event_loop never hands them keys.
  enabled = 0;
}

LABEL_TYPE::~LABEL_TYPE() { destroy(); }

void LABEL_TYPE::draw() {}

int16_t LABEL_TYPE::move(short nx, short ny) {
  x = nx;
  y = ny;
  return 1;
}

void LABEL_TYPE::change_text(const char* t) {
  // Copied before the old text goes: `t` may be (a part of) it.
  char* copy = create_ptr(t ? t : "", nullptr);
  destroy();
  text = copy;
  length = int16_t(strlen(text));
}

void LABEL_TYPE::destroy() {
  free_ptr(text);
  text = nullptr;
  length = 0;
}

// ---- TEXT_FIELD ----------------------------------------------------------------------

TEXT_FIELD::TEXT_FIELD()
    : width(8), cursor(0), title_fore_color(0), title_back_color(0), fore_color(0),
      back_color(0), text(static_cast<char*>(create_ptr(8, nullptr))), title(nullptr) {
  // The buffer starts as 8 zeroed bytes, an empty string. With width 8, typing stops at 7
  // characters, which together with the terminator fill it exactly.
  type = GUI_TEXT_FIELD;
  x = 0;
  y = 0;
}

TEXT_FIELD::~TEXT_FIELD() { TEXT_FIELD::destroy(); }

// Keeps the cursor from 0 to the text's length; at the length itself, typing appends. Without a
// text it is 0.
void TEXT_FIELD::keep_cursor_in_text() {
  int16_t n = text ? int16_t(strlen(text)) : 0;
  if (cursor > n) cursor = n;
  if (cursor < 0) cursor = 0;
}

// Reacts to the release, not the press, and puts the cursor under the click.
int16_t TEXT_FIELD::check() {
  if (mouse.event != MOUSE_RELEASED || !visible || !enabled) return GUI_NOTHING;
  int16_t bx = mouse.buttonx(), by = mouse.buttony();
  if (by != y) return GUI_NOTHING;
  int16_t title_length = title ? int16_t(strlen(title)) : 0;
  // The title and three cells left of the field count as part of it. With x = 20, width 8 and a
  // title of 5 characters, columns 12 to 27 take the click.
  if (bx < x - title_length - 3 || bx > x + width - 1) return GUI_NOTHING;
  int16_t n = text ? int16_t(strlen(text)) : 0;
  int16_t p = int16_t(bx - x);
  // A click on the title goes to the start and one past the text to its end: with 4 characters, a
  // click 6 cells in gives position 4.
  if (p < 0)
    p = 0;
  else if (p > n)
    p = n;
  if (p != cursor) {
    cursor = p;
    pc::gotoxy(x + cursor, y);
  }
  return GUI_WANTS_FOCUS;
}

int16_t TEXT_FIELD::process_keys() {
  if (!enabled || !visible || !text) return GUI_NOTHING;
  int16_t n = int16_t(strlen(text));
  int16_t ch = keyboard.key_char;
  // Printable ASCII is handled first and always ends here, so a full field swallows the character
  // without beeping or changing.
  if (ch >= 32 && ch <= 126) {
    if (n < width - 1) {
      chradd(text, cursor, char(ch));
      ++cursor;
      draw_text();
    }
    return GUI_NOTHING;
  }
  // One action per pass: the first test that holds wins. The cursor limits are part of the tests,
  // so Backspace at position 0 falls through and leaves the text alone.
  if (keyboard.get_bs_state() && cursor > 0) {
    chrdel(text, int16_t(cursor - 1));
    --cursor;
  } else if (keyboard.get_del_state() && cursor >= 0) {
    chrdel(text, cursor);
  } else if (keyboard.get_home_state() && cursor > 0) {
    cursor = 0;
  } else if (keyboard.get_end_state()) {
    cursor = n;
  } else if (keyboard.get_right_state() && cursor < n) {
    ++cursor;
  } else if (keyboard.get_left_state() && cursor > 0) {
    --cursor;
  } else if (keyboard.get_enter_state()) {
    // Enter and Esc return before the redraw. The window reports the first to its caller and then
    // takes the focus away; for the second it only takes the focus away.
    return GUI_ACTIVATED;
  } else if (keyboard.get_esc_state()) {
    return GUI_GIVES_FOCUS;
  } else {
    return GUI_NOTHING;
  }
  draw_text();
  return GUI_NOTHING;
}

void TEXT_FIELD::draw() {}
void TEXT_FIELD::draw_title() {}
void TEXT_FIELD::draw_text() {}
int16_t TEXT_FIELD::input() { return 0; }

int16_t TEXT_FIELD::move(short nx, short ny) {
  x = nx;
  y = ny;
  return 1;
}

// Leaves `text` null, a state that check, process_keys and keep_cursor_in_text all allow for;
// change_text or change_width makes a new buffer.
void TEXT_FIELD::destroy() {
  free_ptr(title);
  free_ptr(text);
  title = nullptr;
  text = nullptr;
}

void TEXT_FIELD::change_title(const char* t) { title = create_ptr(t, title); }

// A buffer of width + 1 bytes holding at most width - 1 characters of `t`.
// Copied before the old text goes: `t` may be (a part of) it.
void TEXT_FIELD::fit_text(const char* t) {
  char* buffer = static_cast<char*>(create_ptr(int(width) + 1, nullptr));
  // strncpy writes no terminator when it fills its count, so the line below sets one. Width 8
  // gives a block of 9 bytes, characters at 0 to 6 and the terminator at 7.
  if (t && width > 1) strncpy(buffer, t, size_t(width - 1));
  // For width 0 the block is a single byte, and index 0 keeps the write inside it.
  buffer[width > 0 ? width - 1 : 0] = '\0';
  free_ptr(text);
  text = buffer;
  keep_cursor_in_text();
}

void TEXT_FIELD::change_text(const char* t) { fit_text(t); }

// Limits the width to 0 to 79 and rebuilds the buffer to match. Narrowing cuts the text for good;
// widening again does not bring it back.
void TEXT_FIELD::change_width(short w) {
  if (w < 0) w = 0;
  if (w > 79) w = 79;
  width = w;
  fit_text(text);
}

// ---- Composite widgets' parts and the tick clock ----------------------------------

int16_t Max_Double_Click_Time = 15;

// Raw storage only: the caller constructs the widget in it. Widgets made this way must be released
// by free_part, which returns the block to the same heap.
void* part_block(size_t size) { return pc::heap_alloc(size); }

void free_part(BASE_GUI* part) {
  if (!part) return;
  // The destructor is called by hand because the object and its storage are released separately;
  // `delete` does not fit a block from pc::heap_alloc.
  part->~BASE_GUI();
  pc::heap_free(part);
}

// Each part in the order given, its pointer then null.
template <class... Parts>
static void free_parts(Parts*&... parts) {
  ((free_part(parts), parts = nullptr), ...);
}

// The tick clock as the runtime's signed long.
static int32_t clock_now() { return int32_t(pc::bios_ticks()); }

// Ticks from `since` to `now`, wrapping as 32-bit arithmetic did.
static int32_t ticks_between(int32_t since, int32_t now) {
  // Subtracted as unsigned because signed overflow is undefined in C++. From 0x7FFFFFFF to
  // 0x80000001 the result is 2, though the second value is negative as a signed number.
  return int32_t(uint32_t(now) - uint32_t(since));
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would turn it negative.
static int16_t clamp16(int v) {
  if (v < INT16_MIN) return INT16_MIN;
  if (v > INT16_MAX) return INT16_MAX;
  return int16_t(v);
}

// ---- SCROLL_TYPE ------------------------------------------------------------------

SCROLL_TYPE::SCROLL_TYPE()
    : button_y(0), height(10), fore_color(0), back_color(0), absmin(0), value(0), absmax(0),
      dragging(0), uarrow_highlighted(0), darrow_highlighted(0), button_highlighted(0) {
  type = GUI_SCROLL;
  x = 1;
  y = 1;
  button_y = int16_t(y + 1);
}

SCROLL_TYPE::SCROLL_TYPE(short nx, short ny, short h, short min, short max) : SCROLL_TYPE() {
  x = nx;
  y = ny;
  height = h;
  // The thumb starts on the first row below the up arrow, the row that stands for absmin, which is
  // also the starting value.
  button_y = int16_t(y + 1);
  absmin = min;
  value = min;
  absmax = max;
}

void SCROLL_TYPE::draw() {}

int16_t SCROLL_TYPE::move(short nx, short ny) {
  x = nx;
  y = ny;
  return 1;
}

// The thumb is cleared before the range changes and updated after, since its row depends on the
// range. With a range of 0 to 20 and value 15, a new maximum of 10 pulls the value down to 10. A
// maximum below absmin shrinks the range to the single value absmin.
void SCROLL_TYPE::change_absmax(const int m) {
  clear_button();
  if (m < absmin) {
    absmax = absmin;
    value = absmin;
  } else {
    absmax = clamp16(m);
  }
  if (value > absmax) value = absmax;
  update_button();
}

void SCROLL_TYPE::change_relmax(const int d) { change_absmax(absmax + d); }

// The mirror of change_absmax: a minimum above absmax shrinks the range to absmax, and the value
// is raised to the new minimum where needed.
void SCROLL_TYPE::change_absmin(const int m) {
  clear_button();
  if (m > absmax) {
    absmin = absmax;
    value = absmax;
  } else {
    absmin = clamp16(m);
  }
  if (value < absmin) value = absmin;
  update_button();
}

void SCROLL_TYPE::change_relmin(const int d) { change_absmin(absmin + d); }

void SCROLL_TYPE::change_absvalue(int v) {
  // A range of one value leaves nothing to choose, so the call is ignored.
  if (absmin == absmax) return;
  if (v < absmin) v = absmin;
  if (v > absmax) v = absmax;
  if (v == value) return;
  // If the thumb would stay on its row, only the number changes: nothing is redrawn and the value
  // is not snapped to an end of the range.
  if (find_y(value) == find_y(v)) {
    value = int16_t(v);
    return;
  }
  clear_button();
  value = int16_t(v);
  button_y = find_y(v);
  // The end cells of the track stand for exactly the ends of the range.
  if (button_y == y + 1)
    value = absmin;
  else if (button_y == y + height - 2)
    value = absmax;
  update_button();
}

// Computed in int: a step past the 16-bit range clamps instead of wrapping.
void SCROLL_TYPE::change_relvalue(int d) { change_absvalue(value + d); }

void SCROLL_TYPE::clear_button() {}
int16_t SCROLL_TYPE::find_y(const int) { return y; }
int16_t SCROLL_TYPE::find_value(const int) { return absmin; }

// Draws once with the empty range and only then hides the bar; while hidden, check ignores the
// mouse.
void SCROLL_TYPE::reset() {
  absmin = 0;
  absmax = 0;
  value = 0;
  draw();
  visible = 0;
}

void SCROLL_TYPE::update_button() {}
void SCROLL_TYPE::update_uarrow() {}
void SCROLL_TYPE::update_darrow() {}

void SCROLL_TYPE::hover(int16_t px, int16_t py) {
  // The thumb's flag starts from its present state, so during a drag it stays lit even when the
  // pointer leaves the thumb or the bar. Outside a drag it follows the pointer.
  int16_t on_thumb = button_highlighted, on_up = 0, on_down = 0;
  if (px == x && py >= y && py < y + height) {
    if (py == button_y)
      on_thumb = 1;
    else if (!dragging)
      on_thumb = 0;
    on_up = py == y;
    on_down = py == y + height - 1;
  } else if (!dragging) {
    on_thumb = 0;
  }
  if (on_thumb != button_highlighted) {
    button_highlighted = on_thumb;
    update_button();
  }
  if (on_up != uarrow_highlighted) {
    uarrow_highlighted = on_up;
    update_uarrow();
  }
  if (on_down != darrow_highlighted) {
    darrow_highlighted = on_down;
    update_darrow();
  }
}

int16_t SCROLL_TYPE::check() {
  if (!enabled || !visible) return GUI_NOTHING;
  // Runs before the position test below, so that a pointer that has left the bar still puts the
  // highlights out.
  hover(mouse.x(), mouse.y());

  int16_t bx = mouse.buttonx(), by = mouse.buttony();
  // During a drag the place of the click no longer matters, so the thumb keeps following a pointer
  // that has strayed off the column.
  if (!dragging && (bx != x || by < y || by > y + height - 1)) return GUI_NOTHING;
  int16_t thumb = absmin == absmax ? int16_t(y + 1) : find_y(value);
  // A bar of one or two rows is all arrows: it has no thumb to drag.
  bool has_thumb = height > 2;

  if (mouse.event == MOUSE_PRESSED && has_thumb && by == thumb) {
    dragging = 1;
    return GUI_WANTS_FOCUS;
  }
  if (dragging) {
    // Ends the drag with no result; LIST_TYPE::check therefore notes `dragging` beforehand to
    // recognise this pass.
    if (mouse.event == MOUSE_RELEASED) {
      dragging = 0;
      return GUI_NOTHING;
    }
    mouse.get_pos();
    int16_t row = mouse.y();
    // Rows far off the bar are ignored instead of dragging to an end. A bar of three rows has a
    // single track row, so there is nothing to drag along.
    if (row < y || row > y + height || height <= 3) return GUI_NOTHING;
    int16_t v = find_value(row);
    if (v == value) return GUI_NOTHING;
    change_absvalue(v);
    return GUI_CHANGED;
  }
  // A new press or release is needed from here on, so a button held down does not repeat the step.
  if (mouse.event == MOUSE_NO_EVENT) return GUI_NOTHING;

  // Arrows and track step on the release; the press only asks for the focus.
  int step;
  // The arrows step by 1 and the track by height - 1: a bar of 10 rows moves by 9, towards the
  // side of the thumb that was clicked.
  if (by == y)
    step = -1;
  else if (by == y + height - 1)
    step = 1;
  else if (by < thumb)
    step = -(height - 1);
  else if (by > thumb)
    step = height - 1;
  else
    return GUI_NOTHING;  // a release on the thumb
  if (mouse.event == MOUSE_PRESSED) return GUI_WANTS_FOCUS;
  // change_absvalue limits the result, so a step beyond an end stops there; the change is reported
  // either way.
  change_absvalue(value + step);
  return GUI_CHANGED;
}

int16_t SCROLL_TYPE::process_keys() {
  // Each key is tested together with its limit, so a key that could not move the value reports
  // nothing. A page is a fixed 10, whatever the bar's height.
  if (keyboard.get_up_state() && value > absmin) {
    change_relvalue(-1);
  } else if (keyboard.get_down_state() && value < absmax) {
    change_relvalue(1);
  } else if (keyboard.get_home_state() && value > absmin) {
    change_absvalue(absmin);
  } else if (keyboard.get_end_state() && value < absmax) {
    change_absvalue(absmax);
  } else if (keyboard.get_pgup_state() && value > absmin) {
    change_relvalue(-10);
  } else if (keyboard.get_pgdn_state() && value < absmax) {
    change_relvalue(10);
  } else {
    return GUI_NOTHING;
  }
  return GUI_CHANGED;
}

// ---- LIST_TYPE --------------------------------------------------------------------

LIST_TYPE::LIST_TYPE()
    : width(8), height(3), rows(3), selected(-1), top(-1), fore_color(0), back_color(0),
      focus_fore_color(0), focus_back_color(0), select_fore_color(0), select_back_color(0),
      last_click_time(int32_t(uint32_t(clock_now()) - uint32_t(Max_Double_Click_Time) - 1)),
      last_click_index(-1), bar(nullptr) {
  // last_click_time starts Max_Double_Click_Time + 1 ticks in the past and last_click_index at -1,
  // so the first click on a new list cannot complete a double click.
  type = GUI_LIST;
  x = 1;
  y = 1;
  has_focus = 0;
}

LIST_TYPE::~LIST_TYPE() {
  // `destroy` only empties the list and leaves the bar, so the bar is released here separately.
  destroy();
  free_part(bar);
  bar = nullptr;
}

// The list can be filled again afterwards: a `top` of -1 marks it as empty, and `added` then
// selects the first new entry.
void LIST_TYPE::destroy() {
  entries.destroy();
  selected = -1;
  top = -1;
  last_click_time = 0;
}

// What every add does after linking the entry: the first entry of an empty
// list is selected, and the bar's range follows the count. Nothing is drawn.
int16_t LIST_TYPE::added() {
  if (top < 0) {
    top = 0;
    selected = 0;
    if (bar) bar->value = 0;
  }
  if (bar) bar->absmax = int16_t(count() - 1);
  // The last position in the list, which is the new entry's own only when it was added at the
  // tail.
  return int16_t(count() - 1);
}

// An entry's body is at most 65535 bytes (the list's 16-bit sizes), so a
// longer name is refused like a null one rather than stored without its end.
static bool fits_entry(const char* name, unsigned extra) {
  // `extra` is what follows the name: 1 for its NUL, 5 for the NUL and a value. The longest names
  // are thus 65534 and 65530 bytes.
  return name && strlen(name) + extra <= 0xFFFF;
}

// A dual entry's body: the name, its NUL, the value low byte first.
static std::string dual_body(const char* name, long v) {
  // The length given includes the NUL. The name "ab" with value 258 becomes the 7 bytes 'a', 'b',
  // 0, 2, 1, 0, 0; only the low 32 bits of `v` are kept.
  std::string body(name, strlen(name) + 1);
  uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) body += char(uint8_t(u >> (8 * i)));
  return body;
}

int16_t LIST_TYPE::add_tail(const char* name) {
  if (!fits_entry(name, 1)) return 0;
  entries.add_tail(name, unsigned(strlen(name) + 1));
  return added();
}

int16_t LIST_TYPE::add_head(const char* name) {
  if (!fits_entry(name, 1)) return 0;
  entries.add_head(name, unsigned(strlen(name) + 1));
  return added();
}

// Before the first entry whose name is not below `name` (byte order), so
// among equal names the newest stands first; at the end when there is none.
int16_t LIST_TYPE::add_sorted_body(const char* name, const void* body, unsigned size) {
  // Moves the list's own cursor to the insertion point that add_current then uses. The search
  // stops at the first name not below the new one, so the result is in order only if the list was
  // already.
  char* entry = get_head();
  while (entry && strcmp(entry, name) < 0) entry = next();
  entries.add_current(body, size);
  return added();
}

int16_t LIST_TYPE::add_sort(const char* name) {
  if (!fits_entry(name, 1)) return 0;
  return add_sorted_body(name, name, unsigned(strlen(name) + 1));
}

int16_t LIST_TYPE::add_dual_tail(const char* name, const long v) {
  if (!fits_entry(name, 5)) return 0;
  std::string body = dual_body(name, v);
  entries.add_tail(body.data(), unsigned(body.size()));
  return added();
}

int16_t LIST_TYPE::add_dual_sort(const char* name, const long v) {
  if (!fits_entry(name, 5)) return 0;
  std::string body = dual_body(name, v);
  return add_sorted_body(name, body.data(), unsigned(body.size()));
}

int16_t LIST_TYPE::count() { return entries.count(); }
int16_t LIST_TYPE::delete_select() { return 0; }
char* LIST_TYPE::get_head() { return static_cast<char*>(entries.goto_head()); }
char* LIST_TYPE::get_tail() { return static_cast<char*>(entries.goto_tail()); }
char* LIST_TYPE::get_current() { return static_cast<char*>(entries.get_current()); }
char* LIST_TYPE::next() { return static_cast<char*>(entries.next()); }
char* LIST_TYPE::prev() { return static_cast<char*>(entries.prev()); }

// Walks from the head to the selected position and leaves the list's cursor there, which
// get_dual_value depends on.
char* LIST_TYPE::get_name() {
  if (selected < 0) return nullptr;
  char* entry = get_head();
  for (int16_t i = 0; i < selected && entry; ++i) entry = next();
  return entry;
}

// The value stored after the name of the entry under the list's cursor; 0
// for an entry without one.
int32_t LIST_TYPE::current_dual_value() const {
  const DBLENTRY* entry = entries.current;
  if (!entry || !entry->body) return 0;
  const char* name = static_cast<const char*>(entry->body);
  // Bounded by the entry's size, so the search for the NUL cannot run past the body.
  size_t n = strnlen(name, entry->size);
  // A valued entry needs the name, its NUL and four bytes. A plain entry holds only n + 1 and
  // yields 0.
  if (entry->size < n + 5) return 0;
  const unsigned char* v = reinterpret_cast<const unsigned char*>(name) + n + 1;
  // Reverses dual_body: bytes 2, 1, 0, 0 give 258. The bytes are widened to unsigned first, so the
  // shift by 24 cannot overflow a signed int.
  return int32_t(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 |
                 uint32_t(v[3]) << 24);
}

// get_name is called mainly to put the cursor on the selected entry; with no selection it returns
// null and the value is 0.
int32_t LIST_TYPE::get_dual_value() { return get_name() ? current_dual_value() : 0; }

// Compares only the bits set in `mask`: with mask 0xFFFF, a stored 0x00010002 matches a wanted 2.
// Entries without a value count as 0. The selection stays as it is, but the list's cursor moves.
int16_t LIST_TYPE::find_dual_value(int32_t value, uint32_t mask) {
  const uint32_t wanted = uint32_t(value) & mask;
  int16_t position = 0;
  for (char* entry = get_head(); entry; entry = next(), ++position)
    if ((uint32_t(current_dual_value()) & mask) == wanted) return position;
  return -1;
}

int16_t LIST_TYPE::move_abs(const short wanted) {
  int16_t i = wanted;
  if (i < 0) i = 0;
  // In an empty list the count is 0, so `i` becomes -1, equals the empty selection and the call
  // ends as no change.
  if (uint16_t(i) >= uint16_t(count())) i = int16_t(count() - 1);
  if (i == selected) return 0;
  selected = i;
  // Up past the page puts the selection on the first row, down past it
  // centres the selection.
  if (selected < top) {
    top = selected;
  } else if (selected - top >= rows) {
    // With 5 rows, top 0 and a new selection of 7, top becomes 7 - 2 = 5 and the selection stands
    // on the middle row.
    top = int16_t(selected - rows / 2);
    if (top < 0) top = 0;
  }
  // Written straight into the bar, so the bar's own redraw and snapping to the ends do not run.
  if (bar) bar->value = selected;
  draw();
  return 1;
}

int16_t LIST_TYPE::move_rel(const short d) { return move_abs(short(selected + d)); }

int16_t LIST_TYPE::process_keys() {
  // Against N - 1 the comparisons are unsigned: with no selection they fail.
  uint16_t last = uint16_t(count() - 1);
  // An empty list gives 65535 on both sides, which is not below, so Down, End and PgDn do nothing
  // there.
  bool below_last = uint16_t(selected) < last;
  int16_t moved;
  if (keyboard.get_up_state() && selected > 0)
    moved = move_rel(-1);
  else if (keyboard.get_down_state() && below_last)
    moved = move_rel(1);
  else if (keyboard.get_home_state() && selected > 0)
    moved = move_abs(0);
  else if (keyboard.get_end_state() && below_last)
    moved = move_abs(short(count() - 1));
  else if (keyboard.get_pgup_state() && selected > 0)
    moved = move_rel(short(1 - rows));
  else if (keyboard.get_pgdn_state() && below_last)
    moved = move_rel(short(rows - 1));
  else if (keyboard.get_enter_state() && selected >= 0)
    return GUI_ACTIVATED;
  else
    return GUI_NOTHING;
  // move_abs returns 0 when clamping leaves the selection where it was, so such a key is not
  // reported as a change.
  return moved ? GUI_CHANGED : GUI_NOTHING;
}

// The wheel moves the rows shown, three a step, not the selection; only
// over the list's own rows and bar.
int16_t LIST_TYPE::scroll_by_wheel() {
  int16_t px = mouse.x(), py = mouse.y();
  if (px < x || px > x + width - 1 || py < y || py > y + rows - 1) return 0;
  // The highest `top` that still fills the page. With 20 entries and 8 rows it is 12, so one step
  // from 11 goes to 12, not 14.
  int last_top = count() > rows ? count() - rows : 0;
  int moved = std::clamp(top + 3 * mouse.wheel(), 0, last_top);
  if (moved == top) return 0;
  top = int16_t(moved);
  draw();
  return 1;
}

int16_t LIST_TYPE::check() {
  if (!enabled || !visible) return GUI_NOTHING;
  // The wheel scrolls without ending the pass or being reported. It may take the selection out of
  // view; the next change of selection through move_abs brings it back.
  if (mouse.wheel() != 0) scroll_by_wheel();
  int16_t bx = mouse.buttonx(), by = mouse.buttony();

  // The bar first. A pass that only ends a drag of the thumb is the bar's:
  // its release must not select the entry that happens to lie beside it.
  if (bar && bar->visible) {
    int16_t was_dragging = bar->dragging;
    int16_t c = bar->check();
    if (c != 0) {
      if (has_focus) {
        // The bar has already changed its own value, and the selection follows it. A result of 0
        // means the bar moved nothing, so nothing is reported.
        if (move_abs(bar->value)) {
          draw();
          return GUI_CHANGED;
        }
        return GUI_NOTHING;
      }
      // Unfocused, the first click on the bar only brings the focus.
      bar->value = selected < 0 ? int16_t(0) : selected;
      return GUI_WANTS_FOCUS;
    }
    if (was_dragging) return GUI_NOTHING;
  }

  // Clicks a little outside the rows count too: with x = 1 and width 8 the last column is 9 with a
  // visible bar and 10 without. Rows past the last entry are brought back by the clamp in
  // move_abs.
  int16_t right = int16_t(x + width + (bar && bar->visible ? 0 : 1));
  if (bx < x || bx > right || by < y || by > y + height + 1) return GUI_NOTHING;
  if (mouse.event == MOUSE_NO_EVENT) return GUI_NOTHING;

  int32_t t = clock_now();
  // The row clicked, counted from the first entry shown: a click two rows down with top = 5 means
  // entry 7.
  int16_t i = int16_t(top + (by - y));
  if (move_abs(i)) {
    draw();
    last_click_index = selected;
    last_click_time = 0;
    return GUI_CHANGED;
  }
  // Only a release on the entry already selected is timed. The press selects, its release stores
  // the time, and a second release fewer than Max_Double_Click_Time ticks later activates: with
  // 15, a gap of 14 counts and 15 does not. The first test drops clicks past the last entry.
  if (i != selected || mouse.event != MOUSE_RELEASED) return GUI_WANTS_FOCUS;
  if (selected == last_click_index && selected >= 0 &&
      ticks_between(last_click_time, t) < Max_Double_Click_Time)
    return GUI_ACTIVATED;
  last_click_index = selected;
  last_click_time = t;
  return GUI_WANTS_FOCUS;
}

void LIST_TYPE::draw() {}

void LIST_TYPE::got_focus() {
  has_focus = 1;
  draw();
}

void LIST_TYPE::lost_focus() {
  has_focus = 0;
  draw();
}

int16_t LIST_TYPE::move(short nx, short ny) {
  x = nx;
  y = ny;
  // The bar takes the list's own last column: a list at x = 10 with width 8 has it in column 17.
  if (bar) bar->move(short(x + width - 1), y);
  return 1;
}

// ---- DRAGLIST_TYPE ------------------------------------------------------------------

DRAGLIST_TYPE::DRAGLIST_TYPE()
    : list(nullptr), field(nullptr), back_buffer(nullptr), is_open(0), field_active(0),
      button_fore_color(0), button_back_color(0), opened_selected(-1),
      opened_top(0), opened_thumb(0) {
  type = GUI_DRAGLIST;
}

DRAGLIST_TYPE::~DRAGLIST_TYPE() { destroy(); }

void DRAGLIST_TYPE::destroy() {
  free_ptr(back_buffer);
  back_buffer = nullptr;
  // Both pointers become null, which the public calls test for before they touch either part.
  free_parts(field, list);
}

bool DRAGLIST_TYPE::on_button(int16_t px, int16_t py) const {
  // The button is a single cell just right of the field: for x = 10 and width 8 it is column 18.
  return px == field->x + field->width && py == field->y;
}

// The open list's rectangle, one column wider, with the field's row above.
bool DRAGLIST_TYPE::in_list_area(int16_t px, int16_t py) const {
  return px >= list->x && px <= list->x + list->width && py >= list->y - 1 &&
         py <= list->y + list->height;
}

// Opens the list and stays in its loop until it is closed. Selection, top and thumb are saved
// first, so that closing without a choice can restore them. Needs `list` and `field` to exist.
int16_t DRAGLIST_TYPE::open_list() {
  opened_selected = list->selected;
  opened_top = list->top;
  opened_thumb = list->bar ? list->bar->value : 0;
  is_open = 1;
  draw_button();
  // Taken before the list is drawn, so that replace_back can later remove the list from the
  // screen.
  capture_back();
  list->draw();
  list->got_focus();
  return do_draglist();
}

// Puts back the saved selection. For a cancelled list that undoes all browsing; after a choice,
// `choose` has already replaced the saved values with the new ones.
int16_t DRAGLIST_TYPE::close_list() {
  list->selected = opened_selected;
  list->top = opened_top;
  if (list->bar) list->bar->value = opened_thumb;
  is_open = 0;
  replace_back();
  draw_button();
  return GUI_CHANGED;
}

int16_t DRAGLIST_TYPE::choose() {
  field->change_text(list->get_name());
  field->draw();
  // Overwrites what open_list saved, because close_list below restores from these fields and would
  // otherwise undo the choice.
  opened_selected = list->selected;
  opened_top = list->top;
  if (list->bar) opened_thumb = list->bar->value;
  return close_list();
}

int16_t DRAGLIST_TYPE::check() {
  if (!enabled || !visible || !list || !field) return GUI_NOTHING;
  // The field is asked first. The window sees the whole widget as one child, so field_active
  // records which half, field or list, has the keys.
  int16_t r = field->check();
  if (r != 0) {
    if (!field_active) {
      if (is_open) list->lost_focus();
      field->got_focus();
      field_active = 1;
    }
    return r;
  }
  int16_t px = mouse.x(), py = mouse.y();
  if (mouse.event == MOUSE_PRESSED && on_button(px, py)) {
    if (field_active) {
      field->lost_focus();
      field_active = 0;
    }
    // The button cell works as a switch: a press closes an open list and opens a closed one.
    if (is_open) return close_list();
    return open_list();
  }
  // Any mouse event outside the list and the row above it cancels the list.
  if (is_open && mouse.event != MOUSE_NO_EVENT && !in_list_area(px, py)) return close_list();
  if (!is_open) return GUI_NOTHING;
  r = list->check();
  if (r == GUI_ACTIVATED) return choose();
  // A click in the list while the field was being edited takes the keys over to the list.
  if (r != 0 && field_active) {
    field_active = 0;
    field->lost_focus();
    list->got_focus();
  }
  return r;
}

int16_t DRAGLIST_TYPE::process_keys() {
  if (!list || !field) return GUI_NOTHING;
  // Tested before the keys are shared out, so Esc closes an open list even while the field is
  // being edited.
  if (is_open && keyboard.get_esc_state()) return close_list();
  if (is_open && !field_active) {
    int16_t r = list->process_keys();
    return r == GUI_ACTIVATED ? choose() : r;
  }
  // While the list is closed, Enter opens it and does not reach the field.
  if (!is_open && keyboard.get_enter_state()) return open_list();
  if (field_active || !is_open) return field->process_keys();
  return GUI_NOTHING;
}

// Not run_modal: the list is no window, and its loop runs inside the window
// pass that opened it.
int16_t DRAGLIST_TYPE::do_draglist() {
  int16_t a = 0, b = 0;
  // The window's own loop stands still meanwhile, so each round has to fetch the mouse and
  // keyboard state itself.
  while (is_open) {
    take_snapshots();
    a = check();
    b = process_keys();
  }
  // The key that closed the list belongs to the list, as a dialog's key to
  // the dialog: the window pass that opened it goes on to the focused child
  // (a Save button that keeps the focus would save again on the Enter).
  forget_key_snapshot();
  // Results of the last round only; the mouse's result goes before the key's.
  return a ? a : b;
}

void DRAGLIST_TYPE::draw() {
  if (!list || !field) return;
  field->draw();
  draw_button();
  if (is_open) list->draw();
}

void DRAGLIST_TYPE::got_focus() { draw(); }
void DRAGLIST_TYPE::lost_focus() { draw(); }

int16_t DRAGLIST_TYPE::move(short nx, short ny) {
  x = nx;
  y = ny;
  if (!list || !field) return 1;
  // The old screen area must be put back before the list's position changes, and the new one is
  // captured after it.
  if (is_open) replace_back();
  field->move(nx, ny);
  // The list hangs one column right of and one row below the field's corner.
  list->move(short(nx + 1), short(ny + 1));
  if (is_open) capture_back();
  return 1;
}

int16_t DRAGLIST_TYPE::add_tail(const char* name) { return list ? list->add_tail(name) : 0; }
int16_t DRAGLIST_TYPE::add_dual_tail(const char* name, const long v) {
  return list ? list->add_dual_tail(name, v) : 0;
}
int16_t DRAGLIST_TYPE::add_dual_sort(const char* name, const long v) {
  return list ? list->add_dual_sort(name, v) : 0;
}
int16_t DRAGLIST_TYPE::add_head(const char* name) { return list ? list->add_head(name) : 0; }
int16_t DRAGLIST_TYPE::add_sort(const char* name) { return list ? list->add_sort(name) : 0; }

void DRAGLIST_TYPE::change_title(const char* t) {
  if (field) field->change_title(t);
}
void DRAGLIST_TYPE::change_text(const char* t) {
  if (field) field->change_text(t);
}

char* DRAGLIST_TYPE::get_name() { return list ? list->get_name() : nullptr; }
int32_t DRAGLIST_TYPE::get_value() { return list ? list->get_dual_value() : 0; }

void DRAGLIST_TYPE::draw_button() {}
void DRAGLIST_TYPE::capture_back() {}
void DRAGLIST_TYPE::replace_back() {}

// ---- Dialogs --------------------------------------------------------------------------

void format_message(char (&buffer)[256], const char* format, va_list args) {
  if (!format) {
    buffer[0] = '\0';
    return;
  }
  // Cuts the message at 255 characters and always terminates it.
  vsnprintf(buffer, sizeof buffer, format, args);
}

// Cuts each line of a dialog's message where the window's inner area ends:
// the label draws without clipping and would run over the frame and on into
// the next row, outside the rectangle the dialog restores.
static void fit_lines(char (&message)[256], const WINDOW_TYPE* window, const LABEL_TYPE* label) {
  // The cells from the label to the last column inside the frame. A window at 10 with width 40 and
  // a label at 12 leave 10 + 40 - 2 - 12 + 1 = 37, columns 12 to 48, with the frame in 49.
  const int cells = window->x + window->width - 2 - label->x + 1;
  const int room = cells < 0 ? 0 : cells;
  // Rewrites the message in place: the write position never passes the read position. With room
  // for 3, "abcde\nfg" becomes "abc\nfg", since a newline starts the count again.
  char* out = message;
  int column = 0;
  for (const char* p = message; *p; ++p) {
    if (*p == '\n') {
      column = 0;
      *out++ = *p;
    } else if (column++ < room) {
      *out++ = *p;
    }
  }
  *out = '\0';
}

// What each dialog's open begins with: the window moved and titled, the
// message formatted into its label.
static void begin_dialog(WINDOW_TYPE* window, LABEL_TYPE* label, int x, int y,
                         const char* title, const char* format, va_list args) {
  window->move(short(x), short(y));
  window->change_title(title);
  char message[256];
  format_message(message, format, args);
  fit_lines(message, window, label);
  // The label makes its own heap copy, so the local buffer may go when this returns.
  label->change_text(message);
}

// The dialog's loop, then the screen under its window back.
template <class Closes>
static void answer_dialog(WINDOW_TYPE* window, Closes closes) {
  run_modal(*window, closes, SnapshotOrder::kMouseFirst);
  // Only the screen is restored; window and parts stay allocated, so the same dialog can be opened
  // again.
  window->put_back();
}

MESSAGE_TYPE::MESSAGE_TYPE()
    : window(nullptr), label(nullptr), ok_button(nullptr), ok_index(-1) {}

MESSAGE_TYPE::~MESSAGE_TYPE() { destroy(); }

// The window first: it still links the parts it is given back.
void MESSAGE_TYPE::destroy() {
  free_parts(window, label, ok_button);
  ok_index = -1;
}

void MESSAGE_TYPE::open(const int ox, const int oy, const char* title, const char* format, ...) {
  // Without its parts the dialog returns at once and shows nothing.
  if (!window || !label) return;
  va_list args;
  va_start(args, format);
  begin_dialog(window, label, ox, oy, title, format, args);
  va_end(args);
  window->draw();
  // Esc and Enter close the dialog whichever child has the focus; a mouse click has to activate
  // the OK button.
  answer_dialog(window, [this](const GUI_RETURN& r) {
    return (r.code == GUI_ACTIVATED && r.index == ok_index) || keyboard.get_esc_state() ||
           keyboard.get_enter_state();
  });
}

PROMPT_TYPE::PROMPT_TYPE()
    : window(nullptr), label(nullptr), yes_button(nullptr), no_button(nullptr), yes_index(-1),
      no_index(-1) {}

PROMPT_TYPE::~PROMPT_TYPE() { destroy(); }

void PROMPT_TYPE::destroy() {
  free_parts(window, label, yes_button, no_button);
  yes_index = -1;
  no_index = -1;
}

// Returns 1 for yes and 0 for no. A dialog without its parts also returns 0, so it counts as a no.
int16_t PROMPT_TYPE::open(const int ox, const int oy, const char* title, const char* format,
                          ...) {
  if (!window || !label) return 0;
  va_list args;
  va_start(args, format);
  begin_dialog(window, label, ox, oy, title, format, args);
  va_end(args);
  window->draw();
  // Stays -1 while there is no answer. The closure holds a reference to it, which is valid because
  // answer_dialog finishes before this function returns.
  int16_t answer = -1;
  answer_dialog(window, [this, &answer](const GUI_RETURN& r) {
    if (r.code == GUI_ACTIVATED && r.index == yes_index) answer = 1;
    if (r.code == GUI_ACTIVATED && r.index == no_index) answer = 0;
    // A key wins over a button in the same pass.
    int16_t c = keyboard.key_char;
    if (c == 'y' || c == 'Y') answer = 1;
    if (c == 'n' || c == 'N') answer = 0;
    return answer >= 0;
  });
  return answer;
}

INPUT_TYPE::INPUT_TYPE()
    : window(nullptr), label(nullptr), ok_button(nullptr), cancel_button(nullptr),
      field(nullptr), ok_index(-1), cancel_index(-1), field_index(-1) {}

INPUT_TYPE::~INPUT_TYPE() { destroy(); }

void INPUT_TYPE::destroy() {
  free_parts(window, label, ok_button, cancel_button, field);
  ok_index = -1;
  cancel_index = -1;
  field_index = -1;
}

int16_t INPUT_TYPE::open(const int ox, const int oy, const char* title, char* text,
                         const int length, const char* format, ...) {
  if (!window || !label || !field) return 0;
  va_list args;
  va_start(args, format);
  begin_dialog(window, label, ox, oy, title, format, args);
  va_end(args);
  // Through change_width, so a length beyond the field's limits is clamped
  // and the text buffer always matches the width.
  field->change_width(clamp16(length));
  // Set after the width, so that the starting text is cut to the new limit of width - 1
  // characters.
  field->change_text(text);
  // Assigned directly, so no hook runs before the window is on the screen; got_focus is called by
  // hand after the draw.
  window->focus = field_index;
  window->draw();
  field->got_focus();
  int16_t accepted = -1;
  answer_dialog(window, [this, &accepted](const GUI_RETURN& r) {
    if (r.code != GUI_ACTIVATED) return false;
    // Enter in the field reaches this point as an activation of the field itself and counts as OK.
    if (r.index == ok_index || r.index == field_index) accepted = 1;
    if (r.index == cancel_index) accepted = 0;
    return accepted >= 0;
  });
  // The caller's buffer needs `length` bytes. The field holds at most width - 1 characters and its
  // width is at most `length`, so a length of 20 writes up to 19 characters and the NUL. After a
  // cancel the buffer is left untouched.
  if (accepted && text && length > 0 && field->text) strcpy(text, field->text);
  return accepted;
}
