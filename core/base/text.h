#pragma once
// Small text and number functions every parser of the engine rests on.
//
// Whenever one of these functions trims, it also lower-cases (A to Z only).
// A blank is the space character alone; tabs, CR and LF are ordinary bytes.
//
// Copiers take the capacity of their destination and cut there; the result
// is always NUL-terminated (when the capacity is not 0). They return the full
// length of the text they meant to write, so `result >= cap` tells the caller
// that it was cut. Overloads without a capacity take a char array.
#include <cstddef>
#include <cstdint>
#include <ctime>

// Trims blanks at both ends and lower-cases, in place.
void trim(char* s);

// Field n of a comma-separated text, trimmed.
size_t field_first(const char* text, char* out, size_t cap);
size_t field_second(const char* text, char* out, size_t cap);
size_t field_third(const char* text, char* out, size_t cap);
size_t field_fourth(const char* text, char* out, size_t cap);
size_t field_fifth(const char* text, char* out, size_t cap);

// Field n of a sep-separated text (a negative n reads field 0), trimmed when
// trim is non-zero. Separators are never merged.
size_t field_n(const char* text, char* out, size_t cap, int n, char sep, uint8_t trim);

// Token n of a sep-separated text; a token that begins with a double quote
// runs to the next quote character, blanks included. Always trimmed.
size_t token_n(const char* text, char* out, size_t cap, int n, char sep, char quote);

// Decimal value of field n (untrimmed); an empty field gives 0.
int field_int(const char* text, int n, char sep);

int char_lower(char c);

// An optional '-' followed only by digits (the empty text included).
int is_integer(const char* text);

// Up to 8 hexadecimal digits; longer or empty gives 0, other bytes count as 0.
uint32_t parse_hex(const char* text);

// The lower bound is tested first.
int clamp_int(int v, int min, int max);
int atoi_clamp(const char* text, int min, int max);
// The number text begins with, read as atof reads it, held to min..max; a
// number that is not finite (nan, inf, or past the double range) gives
// fallback, the field's default. A text without a number reads 0.
double atof_clamp(const char* text, double min, double max, double fallback);

// "off" 0, "on" 1, otherwise decimal value != 0.
int parse_bool(const char* text);
// "off"/"0" 0, "on"/"1" 1, anything else -1.
int parse_on_off(const char* text);
// "off" 0; 12, 34, 56 as they are; otherwise clamped to 1..6.
int parse_off_or_mode(const char* text);

// Option lists are names separated by '|', indexed from 0.
// Writes "key,name" (the state-line form), or the name alone when key is null.
size_t option_name(char* out, size_t cap, const char* key, uint8_t index, const char* list);
// Sets *dest to the index of text in list (a number or a name). Returns 1 when
// handled, 0 for an unknown name.
int option_parse(uint8_t* dest, const char* text, const char* list);

// Direction from (x0,y0) to (x1,y1), counted from +x toward +y.
int angle512(int x0, int y0, int x1, int y1);
int angle1024(int x0, int y0, int x1, int y1);

// Local date and time as "ddmmyy-hhmmss" (13 characters); out holds 14 bytes.
void date_time_string(char* out);
void date_time_string_at(char* out, const std::tm& t);
// Milliseconds since local midnight, whole seconds only.
int time_of_day_ms();
int time_of_day_ms_at(const std::tm& t);

// Exchanges two pointer-sized values.
template <class T>
inline void swap_ptr(T* a, T* b) {
  static_assert(sizeof(T) == sizeof(void*), "swap_ptr exchanges pointer-sized values");
  T t = *a;
  *a = *b;
  *b = t;
}

// The shared sound spectrum: one value per frequency band, zero until a
// source writes it. Readers stay within spectrum_count values.
constexpr int spectrum_count = 256;
extern float sound_spectrum[spectrum_count];
float* spectrum_bins();
void spectrum_range(float* min, float* max, float* range);
void spectrum_reset();

// Path texts: '\' (and '/' for file name and folder) separate folders; the
// extension is the text from the last dot on.
// 1 when path ends with '.' + ext, compared without case.
int path_has_ext(const char* path, const char* ext);
// Writes ext (with its own leading dot) over the path from its last dot on; a
// path without a dot after its first character is left unchanged.
size_t path_set_ext(char* path, size_t cap, const char* ext);
// out = src with its extension replaced by ext.
size_t path_copy_ext(char* out, size_t cap, const char* src, const char* ext);
// out = the text after the last '\' or '/'; out is left unchanged (and 0
// returned) when the path has neither.
size_t path_file_name(char* out, size_t cap, const char* path);
// out = the folder part without its separator; empty when there is none.
size_t path_dir(char* out, size_t cap, const char* path);

// Array forms: the capacity is the array's size.
template <size_t N>
inline size_t field_first(const char* text, char (&out)[N]) { return field_first(text, out, N); }
template <size_t N>
inline size_t field_second(const char* text, char (&out)[N]) { return field_second(text, out, N); }
template <size_t N>
inline size_t field_third(const char* text, char (&out)[N]) { return field_third(text, out, N); }
template <size_t N>
inline size_t field_fourth(const char* text, char (&out)[N]) { return field_fourth(text, out, N); }
template <size_t N>
inline size_t field_fifth(const char* text, char (&out)[N]) { return field_fifth(text, out, N); }
template <size_t N>
inline size_t field_n(const char* text, char (&out)[N], int n, char sep, uint8_t trim) {
  return field_n(text, out, N, n, sep, trim);
}
template <size_t N>
inline size_t token_n(const char* text, char (&out)[N], int n, char sep, char quote) {
  return token_n(text, out, N, n, sep, quote);
}
template <size_t N>
inline size_t option_name(char (&out)[N], const char* key, uint8_t index, const char* list) {
  return option_name(out, N, key, index, list);
}
template <size_t N>
inline size_t path_set_ext(char (&path)[N], const char* ext) { return path_set_ext(path, N, ext); }
template <size_t N>
inline size_t path_copy_ext(char (&out)[N], const char* src, const char* ext) {
  return path_copy_ext(out, N, src, ext);
}
template <size_t N>
inline size_t path_file_name(char (&out)[N], const char* path) { return path_file_name(out, N, path); }
template <size_t N>
inline size_t path_dir(char (&out)[N], const char* path) { return path_dir(out, N, path); }
