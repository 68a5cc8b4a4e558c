/*
 * Cuts fields, tokens, options and path pieces out of texts as unterminated spans and sends them
 * through one bounded writer, which keeps counting past the capacity so that callers can detect a
 * cut. Number, switch and direction helpers work directly on their arguments. The spectrum array
 * is the only state kept between calls, and nothing here locks it.
 */
#include "core/base/text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/crt.h"
#include "plat/localtime.h"

float sound_spectrum[spectrum_count];

namespace {

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A piece of a text that is not terminated where it ends.
struct span {
  const char* b;
  size_t n;
};

// Testing s.n before each read keeps an empty or all-blank span from being read outside its
// bounds.
span trimmed(span s) {
  while (s.n && s.b[0] == ' ') ++s.b, --s.n;
  while (s.n && s.b[s.n - 1] == ' ') --s.n;
  return s;
}

// Field n of a sep-separated text; separators are never merged, a text that
// ends before field n gives an empty field.
span field_span(const char* text, int n, char sep) {
  // In "a,,b" split at ',', field 1 is empty, field 2 is "b", and field 3 meets the terminator and
  // is empty too.
  const char* p = text;
  for (int i = 0; i < n; ++i) {
    while (*p && *p != sep) ++p;
    if (!*p) return {p, 0};
    ++p;
  }
  const char* e = p;
  while (*e && *e != sep) ++e;
  return {p, static_cast<size_t>(e - p)};
}

// Writes into a buffer of cap bytes, cutting at cap - 1, while counting the
// full length. Writing forward lets out overlap its source at or after it.
struct writer {
  char* out;
  size_t cap;
  size_t len = 0;

  void put(char c) {
    // Written as len + 1 < cap because cap - 1 would wrap around for a capacity of 0.
    if (len + 1 < cap) out[len] = c;
    ++len;
  }
  void put(span s, bool to_lower) {
    for (size_t i = 0; i < s.n; ++i) put(to_lower ? lower(s.b[i]) : s.b[i]);
  }
  void put(const char* s) {
    while (*s) put(*s++);
  }
  size_t done() {
    // With cap 4, "abcdef" leaves "abc" with the NUL at index 3, and 6 is returned.
    if (cap) out[len < cap ? len : cap - 1] = '\0';
    return len;
  }
};

size_t copy_field(const char* text, char* out, size_t cap, int n, char sep, bool trim_it) {
  span s = field_span(text, n < 0 ? 0 : n, sep);
  // One flag drives both trimming and lower-casing; without it the field is copied byte for byte.
  if (trim_it) s = trimmed(s);
  writer w{out, cap};
  w.put(s, trim_it);
  return w.done();
}

// An empty span also means "past the end of the list", so option lists must not contain empty
// names: option_parse stops at the first one.
span option_span(const char* list, int index) { return trimmed(field_span(list, index, '|')); }

// Index of the last dot at position 1 or later, or -1.
ptrdiff_t ext_dot(const char* path, size_t len) {
  // The comparison comes before the decrement, so i runs from len - 1 down to 1, and a name such
  // as ".cfg" counts as having no extension.
  for (size_t i = len; i-- > 1;)
    if (path[i] == '.') return static_cast<ptrdiff_t>(i);
  return -1;
}

// Index of the last '\' or '/', or -1.
ptrdiff_t last_folder_sep(const char* path) {
  ptrdiff_t at = -1;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') at = p - path;
  return at;
}

// The two direction scales differ only in their constants.
struct angle_shape {
  int quarter;      // base step on the y axis
  float scale;      // steps per radian, single precision
  int full;         // steps in a turn
  int plus_y;       // result on the +y axis
  int same_point;   // result for equal points
};
// A quarter turn (pi / 2) times scale is about 127 steps here and 254 below; the axis directions
// take their results from the integer fields instead.
constexpr angle_shape angle_512{127, 80.8507080078125f, 512, 129, 256};
constexpr angle_shape angle_1024{255, 161.701416015625f, 1024, 257, 0};

// Measures the angle within one quadrant from absolute differences, then mirrors it by the signs
// of dx and dy. With angle_512 a slope of 1 gives 63 steps, so the four diagonals become 63, 193,
// 319 and 448.
int angle_steps(const angle_shape& a, int x0, int y0, int x1, int y1) {
  // Differences in 64 bits: far-apart points must not overflow.
  const int64_t dx = static_cast<int64_t>(x1) - x0;
  const int64_t dy = static_cast<int64_t>(y1) - y0;
  if (dx == 0 && dy == 0) return a.same_point;
  int t;
  if (dy == 0) {
    t = 0;
  } else if (dx == 0) {
    t = a.quarter;
  } else {
    // Both differences are non-zero here, so the division is always defined.
    const float ratio = static_cast<float>(dy < 0 ? -dy : dy) / static_cast<float>(dx < 0 ? -dx : dx);
    const float steps = std::atan(ratio) * a.scale;
    t = static_cast<int>(steps);
  }
  const int half = a.full / 2;
  // dy == 0 goes with the negative side: straight along +x gives full - 1 (511 or 1023), and along
  // -x gives half.
  if (dx > 0) return dy > 0 ? t : a.full - 1 - t;
  if (dx == 0) return dy > 0 ? a.plus_y : half + t;
  return dy > 0 ? half - t : half + t;
}

void put2(writer& w, int v) {
  // The second modulo brings negative values into 0..99 as well: 126 gives "26" and -1 gives "99".
  v = ((v % 100) + 100) % 100;
  w.put(static_cast<char>('0' + v / 10));
  w.put(static_cast<char>('0' + v % 10));
}

}  // namespace

void trim(char* s) {
  if (!*s) return;
  const span t = trimmed({s, std::strlen(s)});
  // The source starts at or after s, so copying forward never overwrites a byte that is still to
  // be read.
  for (size_t i = 0; i < t.n; ++i) s[i] = lower(t.b[i]);
  s[t.n] = '\0';
}

size_t field_first(const char* text, char* out, size_t cap) { return copy_field(text, out, cap, 0, ',', true); }
size_t field_second(const char* text, char* out, size_t cap) { return copy_field(text, out, cap, 1, ',', true); }
size_t field_third(const char* text, char* out, size_t cap) { return copy_field(text, out, cap, 2, ',', true); }
size_t field_fourth(const char* text, char* out, size_t cap) { return copy_field(text, out, cap, 3, ',', true); }
size_t field_fifth(const char* text, char* out, size_t cap) { return copy_field(text, out, cap, 4, ',', true); }

size_t field_n(const char* text, char* out, size_t cap, int n, char sep, uint8_t trim_it) {
  return copy_field(text, out, cap, n, sep, trim_it != 0);
}

// Skips n tokens, then measures the one it stands on. An opening quote is recognised only as '"'
// and only as a token's first byte, while the closing one is the quote argument. With a blank as
// separator, the text "a b" c (quotes included) has the tokens a b and c.
size_t token_n(const char* text, char* out, size_t cap, int n, char sep, char quote) {
  const char* p = text;
  for (int i = 0; i < n && *p; ++i) {
    if (*p == '"') {
      // A quoted token runs to the closing quote; that quote and the one
      // character after it (the separating blank) are consumed.
      const char* q = p + 1;
      while (*q && *q != quote) ++q;
      // Each step checks for the terminator, so an unclosed quote or a quoted token at the end
      // leaves p on the NUL and later tokens are empty.
      if (*q) ++q;
      if (*q) ++q;
      p = q;
    } else {
      while (*p && *p != sep) ++p;
      if (*p) ++p;
    }
  }
  span s;
  if (*p == '"') {
    s.b = p + 1;
    const char* e = s.b;
    while (*e && *e != quote) ++e;
    s.n = static_cast<size_t>(e - s.b);
  } else {
    const char* e = p;
    while (*e && *e != sep) ++e;
    s = {p, static_cast<size_t>(e - p)};
  }
  writer w{out, cap};
  // Trimming and lower-casing apply inside quotes too.
  w.put(trimmed(s), true);
  return w.done();
}

int field_int(const char* text, int n, char sep) {
  const span s = field_span(text, n < 0 ? 0 : n, sep);
  // The span ends at a separator rather than a NUL, so its length has to go along.
  return crt_atoi_n(s.b, s.n);
}

int char_lower(char c) { return lower(c); }

int is_integer(const char* text) {
  // A lone "-" passes as well; a leading '+' or a blank does not.
  if (*text == '-') ++text;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return 0;
  return 1;
}

uint32_t parse_hex(const char* text) {
  const size_t len = std::strlen(text);
  // Eight digits fill 32 bits exactly, so within this limit no high digit is shifted out.
  if (len == 0 || len > 8) return 0;
  uint32_t v = 0;
  for (size_t i = 0; i < len; ++i) {
    const char c = lower(text[i]);
    uint32_t d = 0;
    if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
    // A byte that is no digit still takes up a place: "0x1F" gives 31, but its prefix uses two of
    // the eight places.
    v = v * 16 + d;
  }
  return v;
}

int clamp_int(int v, int min, int max) {
  if (v < min) return min;
  if (v > max) return max;
  return v;
}

int atoi_clamp(const char* text, int min, int max) { return clamp_int(crt_atoi(text), min, max); }

double atof_clamp(const char* text, double min, double max, double fallback) {
  const double v = std::strtod(text, nullptr);
  // Has to come before the clamp: "1e999" would otherwise be held to max, and a nan would fail
  // both comparisons and be returned.
  if (!std::isfinite(v)) return fallback;
  return v < min ? min : (v > max ? max : v);
}

int parse_bool(const char* text) {
  // Compared byte for byte, so "On" does not match; callers pass text that is already trimmed and
  // lower-cased.
  if (std::strcmp(text, "off") == 0) return 0;
  if (std::strcmp(text, "on") == 0) return 1;
  return crt_atoi(text) != 0 ? 1 : 0;
}

int parse_on_off(const char* text) {
  if (std::strcmp(text, "off") == 0 || std::strcmp(text, "0") == 0) return 0;
  if (std::strcmp(text, "on") == 0 || std::strcmp(text, "1") == 0) return 1;
  return -1;
}

int parse_off_or_mode(const char* text) {
  if (std::strcmp(text, "off") == 0) return 0;
  const int v = crt_atoi(text);
  // Tested before the upper limit, which would turn all three into 6.
  if (v == 12 || v == 34 || v == 56) return v;
  if (v > 6) return 6;
  // "0" therefore gives 1; only the word "off" gives 0.
  if (v <= 0) return 1;
  return v;
}

size_t option_name(char* out, size_t cap, const char* key, uint8_t index, const char* list) {
  writer w{out, cap};
  if (key) {
    w.put(key);
    w.put(',');
  }
  // An index past the end of the list leaves just "key," or an empty text.
  w.put(option_span(list, index), true);
  return w.done();
}

// With the list "off|low|high", both "2" and "high" store 2, "7" returns 1 and stores nothing, and
// "mid" returns 0. An empty text counts as digits and never reaches the name search.
int option_parse(uint8_t* dest, const char* text, const char* list) {
  bool digits = true;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') digits = false;
  if (digits) {
    // An index past the end of the list is accepted and changes nothing.
    const int index = crt_atoi(text);
    if (option_span(list, index).n) *dest = static_cast<uint8_t>(index);
    return 1;
  }
  for (int index = 0;; ++index) {
    const span name = option_span(list, index);
    if (!name.n) return 0;
    // Equal lengths are required first, which keeps text[i] in bounds. Only the list's side is
    // lower-cased, so text must already be in lower case.
    bool equal = std::strlen(text) == name.n;
    for (size_t i = 0; equal && i < name.n; ++i) equal = lower(name.b[i]) == text[i];
    if (equal) {
      *dest = static_cast<uint8_t>(index);
      return 1;
    }
  }
}

int angle512(int x0, int y0, int x1, int y1) { return angle_steps(angle_512, x0, y0, x1, y1); }
int angle1024(int x0, int y0, int x1, int y1) { return angle_steps(angle_1024, x0, y0, x1, y1); }

void date_time_string_at(char* out, const std::tm& t) {
  writer w{out, 14};
  put2(w, t.tm_mday);
  // tm_mon counts from 0.
  put2(w, t.tm_mon + 1);
  put2(w, t.tm_year);  // years since 1900: the last two digits are the same
  w.put('-');
  put2(w, t.tm_hour);
  put2(w, t.tm_min);
  put2(w, t.tm_sec);
  w.done();
}

void date_time_string(char* out) {
  std::tm now{};
  local_time_now(&now);
  date_time_string_at(out, now);
}

// 23:59:59 gives 86,399,000, well within an int; the value falls back to 0 at midnight, so
// differences taken across it are negative.
int time_of_day_ms_at(const std::tm& t) { return t.tm_hour * 3600000 + t.tm_min * 60000 + t.tm_sec * 1000; }

int time_of_day_ms() {
  std::tm now{};
  local_time_now(&now);
  return time_of_day_ms_at(now);
}

float* spectrum_bins() { return sound_spectrum; }

void spectrum_range(float* min, float* max, float* range) {
  // The seeds suit values within -999..999. A silent, all-zero spectrum gives a range of 0, which
  // a caller must check before dividing by it.
  float lo = 999.0f;
  float hi = -999.0f;
  for (float v : sound_spectrum) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  *min = lo;
  *max = hi;
  *range = hi - lo;
}

void spectrum_reset() { std::memset(sound_spectrum, 0, sizeof sound_spectrum); }

int path_has_ext(const char* path, const char* ext) {
  const size_t pl = std::strlen(path);
  const size_t el = std::strlen(ext);
  // Keeps tail from pointing before the start of path.
  if (pl < el + 1) return 0;
  const char* tail = path + pl - el - 1;
  if (*tail != '.') return 0;
  for (size_t i = 0; i < el; ++i)
    if (lower(tail[1 + i]) != lower(ext[i])) return 0;
  return 1;
}

size_t path_set_ext(char* path, size_t cap, const char* ext) {
  const size_t len = std::strlen(path);
  const ptrdiff_t dot = ext_dot(path, len);
  if (dot < 0) return len;
  // The writer starts with the kept part already counted, so "take.bmp" with ".lvd" is overwritten
  // from index 4 and returns 8.
  writer w{path, cap, static_cast<size_t>(dot)};
  w.put(ext);
  return w.done();
}

size_t path_copy_ext(char* out, size_t cap, const char* src, const char* ext) {
  const size_t len = std::strlen(src);
  const ptrdiff_t dot = ext_dot(src, len);
  writer w{out, cap};
  w.put({src, dot < 0 ? len : static_cast<size_t>(dot)}, false);
  // Without a dot src is copied whole and ext is not appended.
  if (dot >= 0) w.put(ext);
  return w.done();
}

size_t path_file_name(char* out, size_t cap, const char* path) {
  const ptrdiff_t at = last_folder_sep(path);
  // A path that ends in a separator returns 0 too, but then out is set to the empty text.
  if (at < 0) return 0;
  writer w{out, cap};
  w.put(path + at + 1);
  return w.done();
}

size_t path_dir(char* out, size_t cap, const char* path) {
  const ptrdiff_t at = last_folder_sep(path);
  writer w{out, cap};
  // A separator at index 0 gives an empty folder, the same result as no separator.
  if (at > 0) w.put({path, static_cast<size_t>(at)}, false);
  return w.done();
}
