// The window pass with its focus and Tab rules, and a window dragged by its
// frame.
#include "common/gui_gen/window_type.h"

#include "common/genutil.h"
#include "common/keyboard.h"
#include "common/mouse.h"
#include "platform/pc.h"

// A focus of -1 means that no child has it; push() numbers children from 0.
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

BASE_GUI* WINDOW_TYPE::find_child(int16_t i) const {
  for (BASE_GUI* c = first; c; c = c->next)
    if (c->index == i) return c;
  return nullptr;
}

// Links the child at the head, so `first` is the newest and `last` the oldest. Adding A, B and C
// gives indexes 0, 1 and 2, and walking `next` visits C, B, A. The window does not own the child,
// which must not be null or already linked.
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

int16_t WINDOW_TYPE::open(short ox, short oy, BASE_GUI* child) {
  // The offsets are relative to the window, but children hold absolute positions: a window at x 10
  // and an offset of 2 put the child at 12.
  child->move(short(x + ox), short(y + oy));
  return push(child);
}

void WINDOW_TYPE::change_focus(short i) {
  if (i == focus) return;
  // The old child is told before the new one, and `focus` still holds the old index during both
  // calls.
  if (focus >= 0) {
    if (BASE_GUI* c = find_child(focus)) {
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
  // The first search runs from the focused child's neighbour to the end of the list, the second
  // from the other end up to the focused child. With children 0, 1 and 2 eligible and the focus on
  // 2, Tab finds nothing after 2, wraps to `last` and picks 0.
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
  int16_t f = focus;

  // A press on the frame uses up the whole pass: the children get neither the mouse nor the keys,
  // and the result carries GUI_WINDOW.
  if (check() != 0) {
    r.type = GUI_WINDOW;
    r.code = 1;
    r.focus = -1;
    return r;
  }

  // Every child is checked even after one has reported. When several report, the last one visited,
  // the earliest added, wins; the same goes for focus requests.
  for (BASE_GUI* c = first; c; c = c->next) {
    int16_t code = c->check();
    if (code == GUI_ACTIVATED || code == GUI_CHANGED)
      report(r, c, code);
    else if (code == GUI_WANTS_FOCUS)
      f = c->index;
  }

  // Tab overrides a focus request made by the mouse in the same pass.
  if (keyboard.key_code == pc::scan::kTab) f = tab_focus();

  // The focus moves before the keys are handled, so a child that has just gained it gets this
  // pass's key.
  change_focus(f);

  for (BASE_GUI* c = first; c; c = c->next) {
    if (c->index != focus || !c->visible || !c->enabled) continue;
    int16_t k = c->process_keys();
    if (k == GUI_ACTIVATED) {
      // A key result replaces whatever the mouse checks reported. Enter in a text field also drops
      // the focus, while other widgets keep it.
      report(r, c, k);
      if (c->type == GUI_TEXT_FIELD) change_focus(-1);
    } else if (k == GUI_GIVES_FOCUS) {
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
  int16_t right = int16_t(x + width - 1), bottom = int16_t(y + height - 1);
  // The sides include the corners, so the edge test can stop short of the right column. Presses
  // inside the frame are left to the children.
  bool on_side = (bx == x || bx == right) && by >= y && by <= bottom;
  bool on_edge = (by == y || by == bottom) && bx >= x && bx < right;
  if (!on_side && !on_edge) return 0;
  moveloop();
  return 2;
}

// Until the button is released, or a key is pressed: a release a terminal
// dropped must not keep the keyboard away. Escape puts the window back where
// the drag began and is used up; any other key leaves the window where it
// stands and stays for the next pass.
int16_t WINDOW_TYPE::moveloop() {
  if (!move_enabled) return 0;
  change_focus(-1);
  const int16_t start_x = x, start_y = y;
  int16_t ox = mouse.x(), oy = mouse.y();
  int16_t e;
  do {
    uint16_t word;
    if (pc::bios_peek_key(&word)) {
      if (pc::scan_code_of(word) == pc::scan::kEsc) {
        pc::bios_read_key();
        move(start_x, start_y);
      }
      break;
    }
    e = mouse.get_event(mouse.button);
    mouse.get_pos();
    int16_t px = mouse.x(), py = mouse.y();
    if ((px != ox || py != oy) && moverel(short(px - ox), short(py - oy)) != 0) {
      ox = px;
      oy = py;
    }
  } while (e != MOUSE_RELEASED);
  return 0;
}

int16_t WINDOW_TYPE::move(short nx, short ny) {
  // fits() takes the position by reference and may adjust it, so the distance is worked out
  // afterwards. The version here returns 0, so a window moves only when a subclass overrides it.
  if (fits(nx, ny, width, height) == 0) return 0;
  int16_t dx = int16_t(nx - x), dy = int16_t(ny - y);
  // This swap runs at the old position and the one below at the new, so x and y must change
  // between them. The children shift by the same distance.
  if (save_back && visible) swap_back();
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
  // The background is fetched before the window covers it, and only while no buffer exists, so a
  // redraw does not fetch the window's own image.
  if (!back_buffer && save_back) get_back();
  draw_window();
  for (BASE_GUI* c = first; c; c = c->next) c->draw();
}

void WINDOW_TYPE::destroy() {
  free_ptr(back_buffer);
  back_buffer = nullptr;
  for (BASE_GUI* c = first; c;) {
    // The next child is read before the links are cleared, or the walk would stop at the first
    // one. Children are unlinked, not freed, and numbering starts again at 0.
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
int16_t WINDOW_TYPE::fits(short&, short&, const short, const short) { return 0; }
void WINDOW_TYPE::get_back() {}
void WINDOW_TYPE::put_back() {}
void WINDOW_TYPE::swap_back() {}
