// The device-independent widgets: positions, sizes, states and input rules.
// Everything that touches the screen is a virtual operation that the
// text-mode subclasses (guitext.h) fill in.
#pragma once

#include <cstdint>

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
  // Widgets are reached through base pointers; the one that goes away must
  // release what it owns whatever pointer it is deleted through.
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
};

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
  void keep_cursor_in_text();
};

// ---- End of widgets part 1 (window, button, label, text field) ----
