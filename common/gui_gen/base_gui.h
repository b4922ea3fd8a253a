// What every widget is: its type and result codes, what a window pass
// reports, and BASE_GUI, whose screen operations the text-mode subclasses
// fill in.
#pragma once

#include <cstdint>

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
