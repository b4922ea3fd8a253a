// The device-independent widgets: positions, sizes, states and input rules.
// Everything that touches the screen is a virtual operation that the
// text-mode subclasses (guitext.h) fill in.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "common/dbllist.h"
#include "common/genutil.h"

// Widget type codes (`type`).
enum GUI_TYPE_CODE : int16_t {
  GUI_BUTTON = 1,
  GUI_SCROLL = 2,
  GUI_TEXT_FIELD = 3,
  GUI_WINDOW = 4,
  GUI_LIST = 5,
  GUI_LABEL = 6,
  GUI_DRAGLIST = 7,
};

// Result codes of check() and process_keys().
enum GUI_RESULT_CODE : int16_t {
  GUI_NOTHING = 0,
  GUI_WANTS_FOCUS = 1,
  GUI_ACTIVATED = 2,
  GUI_GIVES_FOCUS = 5,
  GUI_CHANGED = 6,
};

// A button's callback; its result is ignored.
typedef int16_t (*GUI_CALLBACK)();

// What one window pass reports to the application.
struct GUI_RETURN {
  GUI_RETURN() : index(-1), type(-1), code(-1), focus(-1) {}
  int16_t index;  // child whose result is reported, -1 for none
  int16_t type;   // its type; 0 nothing reported, 4 the window was dragged
  int16_t code;   // its result; 0 nothing reported, 1 the window was dragged
  int16_t focus;  // the window's focus after the pass
};

class BASE_GUI {
 public:
  BASE_GUI();
  virtual int16_t check();
  virtual void draw();
  virtual void got_focus();
  virtual void lost_focus();
  virtual int16_t move(short x, short y);
  virtual int16_t process_keys();
  // Virtual, so a widget deleted through a base pointer still releases
  // the texts it owns.
  virtual ~BASE_GUI();

  int16_t x;
  int16_t y;
  int16_t index;
  int16_t type;
  int16_t enabled;
  int16_t visible;
  int16_t has_focus;
  BASE_GUI* next;  // sibling links, owned by the window
  BASE_GUI* prev;
};

// A framed rectangle holding child widgets, with the keyboard focus on at
// most one of them. One call of event_loop() is one pass of input handling.
class WINDOW_TYPE : public BASE_GUI {
 public:
  WINDOW_TYPE();
  ~WINDOW_TYPE() override;

  int16_t check() override;
  void draw() override;
  int16_t move(short x, short y) override;
  virtual void destroy();
  virtual void draw_window();
  virtual GUI_RETURN event_loop();
  virtual int16_t fits(short& new_x, short& new_y, const short w, const short h);
  virtual void get_back();
  virtual int16_t moverel(short dx, short dy);
  virtual int16_t moveloop();
  virtual int16_t open(short x, short y, BASE_GUI* child);
  virtual int16_t push(BASE_GUI* child);
  virtual void put_back();
  virtual void swap_back();

  void change_focus(short i);
  void change_title(const char* t);

  BASE_GUI* first;  // most recently added child
  BASE_GUI* last;   // earliest added child
  int16_t new_index;
  int16_t num_children;
  int16_t focus;
  char* title;
  int16_t width;
  int16_t height;
  uint8_t text_color;
  uint8_t back_color;
  uint8_t frame_color;
  uint8_t title_color;
  int16_t movable;
  int16_t save_back;
  int16_t move_enabled;
  uint8_t* back_buffer;

 private:
  BASE_GUI* find_child(int16_t i) const;
  int16_t tab_focus() const;
};

// ---- Passes and modal loops ----

// The order of a pass's two snapshots. Loops take the keyboard's first; the
// dialogs take the mouse's first (its event, then the pointer), so a mouse
// event that arrives with their key test reaches their widgets a pass later.
enum class SnapshotOrder { kKeyboardFirst, kMouseFirst };

// The snapshots every widget of one pass reads: keyboard.check() and the
// left button's mouse.check(0).
void take_snapshots(SnapshotOrder order = SnapshotOrder::kKeyboardFirst);

// One pass over a window: the snapshots, then its event_loop().
GUI_RETURN window_pass(WINDOW_TYPE& window, SnapshotOrder order = SnapshotOrder::kKeyboardFirst);

// The rest of the pass sees no key.
void forget_key_snapshot();

// Passes over `window` until closes(pass result) is true, then the key
// snapshot is emptied: the key that closed the loop belongs to it, and the
// outer pass that opened the loop reads the same snapshot afterwards (its
// focused button would take an Enter again and reopen the loop).
template <class Closes>
void run_modal(WINDOW_TYPE& window, Closes closes,
               SnapshotOrder order = SnapshotOrder::kKeyboardFirst) {
  while (!closes(window_pass(window, order))) {
  }
  forget_key_snapshot();
}

// A push button: hover, press, drag off and back on, release, and Enter
// while it holds the focus.
class BUTTON_TYPE : public BASE_GUI {
 public:
  BUTTON_TYPE();
  int16_t check() override;
  void draw() override;
  void got_focus() override;
  void lost_focus() override;
  int16_t move(short x, short y) override;
  int16_t process_keys() override;
  ~BUTTON_TYPE() override;
  virtual void change_text(const char* t);
  virtual void change_text1(const char* t);
  virtual void destroy();
  virtual void draw_border();

  int16_t width;
  int16_t height;
  uint8_t border_attr;
  uint8_t text_attr;
  uint8_t face_attr;
  int16_t border;
  int16_t pressed;
  int16_t highlighted;
  int16_t toggled;
  char* text;
  char* text1;  // alternate caption: a button with one is a toggle button
  GUI_CALLBACK callback;

 protected:
  int16_t inside(int16_t c, int16_t r) const;
};

// A static text; never takes input or the focus.
class LABEL_TYPE : public BASE_GUI {
 public:
  LABEL_TYPE();
  ~LABEL_TYPE() override;
  void draw() override;
  int16_t move(short x, short y) override;
  virtual void change_text(const char* t);
  void destroy();

  char* text;
  int16_t length;
  uint8_t fore_color;
  uint8_t back_color;
};

// A one-line entry field with an optional title to its left. The text holds
// at most width - 1 characters.
class TEXT_FIELD : public BASE_GUI {
 public:
  TEXT_FIELD();
  ~TEXT_FIELD() override;
  int16_t check() override;
  void draw() override;
  int16_t move(short x, short y) override;
  int16_t process_keys() override;
  virtual void destroy();
  virtual void change_title(const char* t);
  virtual void change_text(const char* t);
  virtual void change_width(short w);
  virtual void draw_title();
  virtual void draw_text();
  virtual int16_t input();

  int16_t width;
  int16_t cursor;
  uint8_t title_fore_color;
  uint8_t title_back_color;
  uint8_t fore_color;
  uint8_t back_color;
  char* text;
  char* title;

 private:
  void fit_text(const char* t);
  void keep_cursor_in_text();
};

// ---- Composite widgets: their parts and the double-click limit ----

// The double-click limit in clock ticks (1/18.2 s).
extern int16_t Max_Double_Click_Time;

// Parts that a composite widget owns are blocks of the guarded heap, so the
// heap figures and the heap check see them.
void* part_block(size_t size);  // null when the heap is exhausted
void free_part(BASE_GUI* part);  // the part's own destructor, then its block
template <class T, class... Args>
T* new_part(Args&&... args) {
  void* room = part_block(sizeof(T));
  return room ? new (room) T(std::forward<Args>(args)...) : nullptr;
}

// A vertical scroll bar over an integer range: up arrow at row y, down
// arrow at row y + height - 1, the track with its thumb between them.
class SCROLL_TYPE : public BASE_GUI {
 public:
  SCROLL_TYPE();
  SCROLL_TYPE(short x, short y, short height, short min, short max);

  int16_t check() override;
  void draw() override;
  int16_t move(short x, short y) override;
  int16_t process_keys() override;
  virtual void change_absmax(const int m);
  virtual void change_relmax(const int d);
  virtual void change_absmin(const int m);
  virtual void change_relmin(const int d);
  virtual void change_absvalue(int v);
  virtual void change_relvalue(int d);
  virtual void clear_button();
  virtual int16_t find_y(const int v);
  virtual int16_t find_value(const int r);
  virtual void reset();
  virtual void update_button();
  virtual void update_uarrow();
  virtual void update_darrow();

  int16_t button_y;
  int16_t height;
  int16_t fore_color;
  int16_t back_color;
  int16_t absmin;
  int16_t value;
  int16_t absmax;
  int16_t dragging;
  int16_t uarrow_highlighted;
  int16_t darrow_highlighted;
  int16_t button_highlighted;

 private:
  void hover(int16_t px, int16_t py);
};

// A column of named entries, `rows` shown at a time, one selected, with a
// scroll bar over its last column. An entry is its name, NUL-terminated,
// and for a dual entry four more bytes: a 32-bit value, low byte first.
class LIST_TYPE : public BASE_GUI {
 public:
  LIST_TYPE();
  ~LIST_TYPE() override;

  int16_t check() override;
  void draw() override;
  void got_focus() override;
  void lost_focus() override;
  int16_t move(short x, short y) override;
  int16_t process_keys() override;
  virtual int16_t add_tail(const char* name);
  virtual int16_t add_head(const char* name);
  virtual int16_t add_sort(const char* name);
  virtual int16_t add_dual_tail(const char* name, const long v);
  virtual int16_t add_dual_sort(const char* name, const long v);
  virtual int16_t count();
  virtual int16_t delete_select();
  virtual char* get_head();
  virtual char* get_tail();
  virtual char* get_current();
  virtual char* next();
  virtual char* prev();
  virtual int16_t move_abs(const short i);
  virtual int16_t move_rel(const short d);

  char* get_name();
  int32_t get_dual_value();
  // The position of the first entry whose value, masked, equals `value`
  // masked; -1 when none does.
  int16_t find_dual_value(int32_t value, uint32_t mask = 0xFFFFFFFFu);
  void destroy();

  int16_t width;
  int16_t height;
  int16_t rows;
  int16_t selected;
  int16_t top;
  uint8_t fore_color;
  uint8_t back_color;
  uint8_t focus_fore_color;
  uint8_t focus_back_color;
  uint8_t select_fore_color;
  uint8_t select_back_color;
  int32_t last_click_time;
  int16_t last_click_index;
  DBLLIST entries;
  SCROLL_TYPE* bar;

 private:
  int16_t added();
  int16_t scroll_by_wheel();
  int32_t current_dual_value() const;
  int16_t add_sorted_body(const char* name, const void* body, unsigned size);
};

// A text field showing the choice, a drop button right of it and a list
// that opens below it, running a modal loop of its own while open.
class DRAGLIST_TYPE : public BASE_GUI {
 public:
  DRAGLIST_TYPE();
  ~DRAGLIST_TYPE() override;

  int16_t check() override;
  void draw() override;
  void got_focus() override;
  void lost_focus() override;
  int16_t move(short x, short y) override;
  int16_t process_keys() override;
  virtual int16_t add_tail(const char* name);
  virtual int16_t add_dual_tail(const char* name, const long v);
  virtual int16_t add_dual_sort(const char* name, const long v);
  virtual int16_t add_head(const char* name);
  virtual int16_t add_sort(const char* name);
  virtual void change_title(const char* t);
  virtual void change_text(const char* t);
  virtual void draw_button();
  virtual int16_t do_draglist();
  virtual char* get_name();
  virtual int32_t get_value();
  virtual void capture_back();
  virtual void replace_back();

  void destroy();

  LIST_TYPE* list;
  TEXT_FIELD* field;
  uint8_t* back_buffer;
  int16_t is_open;
  int16_t field_active;
  uint8_t button_fore_color;
  uint8_t button_back_color;

 private:
  // The list's selection, first row and thumb when it opened: closing
  // without choosing puts them back, so the value read is the one shown.
  int16_t opened_selected;
  int16_t opened_top;
  int16_t opened_thumb;
  int16_t open_list();
  int16_t close_list();
  int16_t choose();
  bool on_button(int16_t px, int16_t py) const;
  bool in_list_area(int16_t px, int16_t py) const;
};

// The dialogs' message buffer: 256 bytes, a longer text cut at 255
// characters; a null format gives an empty text.
void format_message(char (&buffer)[256], const char* format, va_list args);

// The modal dialogs. Each owns its window and parts (made by its text-mode
// subclass); open() shows it and returns when it is answered. The message
// is formatted like printf into 256 bytes, cut at 255 characters.
class MESSAGE_TYPE : public BASE_GUI {
 public:
  MESSAGE_TYPE();
  ~MESSAGE_TYPE() override;
  virtual void open(const int x, const int y, const char* title, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  void destroy();

  WINDOW_TYPE* window;
  LABEL_TYPE* label;
  BUTTON_TYPE* ok_button;
  int16_t ok_index;
};

class PROMPT_TYPE : public BASE_GUI {
 public:
  PROMPT_TYPE();
  ~PROMPT_TYPE() override;
  // 1 for yes, 0 for no.
  virtual int16_t open(const int x, const int y, const char* title, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  void destroy();

  WINDOW_TYPE* window;
  LABEL_TYPE* label;
  BUTTON_TYPE* yes_button;
  BUTTON_TYPE* no_button;
  int16_t yes_index;
  int16_t no_index;
};

class INPUT_TYPE : public BASE_GUI {
 public:
  INPUT_TYPE();
  ~INPUT_TYPE() override;
  // 1 when accepted (the field's text is copied into `text`, which holds
  // `length` bytes), 0 when cancelled.
  virtual int16_t open(const int x, const int y, const char* title, char* text, const int length,
                       const char* format, ...) __attribute__((format(printf, 7, 8)));
  void destroy();

  WINDOW_TYPE* window;
  LABEL_TYPE* label;
  BUTTON_TYPE* ok_button;
  BUTTON_TYPE* cancel_button;
  TEXT_FIELD* field;
  int16_t ok_index;
  int16_t cancel_index;
  int16_t field_index;
};
