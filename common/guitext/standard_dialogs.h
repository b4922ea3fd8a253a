// The standard dialogs and the message box for a long text.
#pragma once

#include <cstdint>

// The standard dialogs, sized and centred from the formatted message (256
// bytes, cut at 255 characters), which is shown as it stands within the
// screen: a window wider than the screen leaves stands against its right
// edge, lines are cut at its inner edge, lines past those it holds dropped.
void msg_window(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
void error_window(const char* title, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// A message box for a text longer than a message's 256 bytes, shown as a
// message is: the message dialog's look, closed by its button, Escape, Enter or
// a click anywhere; the screen under it is put back.
void text_window(const char* title, const char* text);
// 1 for yes, 0 for no.
int16_t prompt_window(const char* title, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// `buffer` gives the initial text and receives the accepted one; it holds
// `length` bytes. A field longer than the widest window leaves (59 cells
// with the field's title) is cut to that, and so is the text it takes.
// 1 when accepted, 0 when cancelled.
int16_t input_window(char* buffer, const int length, const char* title, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
