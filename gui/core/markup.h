#pragma once
// The printer of every GUI text: printf formatting, then the inline markup
// ("#bf#" colours, "~n~" glyph codes, "^" switches, "##" "~~" "^^" literals)
// written into the cell grid.
#include <cstdint>

constexpr int GUI_TEXT_MAX = 1024;  // formatting buffer, terminator included

void gui_markup_print(int32_t col, int32_t row, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// At the current widget cell plus (dx, dy); the formatted text is printed
// as it is (a '%' in it is a cell).
void gui_printf(int32_t dx, int32_t dy, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Prints an already formatted text.
void gui_markup_put(int32_t col, int32_t row, const char* text);
int32_t gui_text_len(const char* text);
void gui_text_glyph_digits(char* text);
