/*
 * Splits OBJ face records into corners and turns their numbers into array indices. The first
 * corner is read as a token so that its text can decide the form; the remaining corners are
 * scanned straight from the stream in that form. Callers then compare each corner's converted
 * count with FORM_NUMBERS and pass its numbers to obj_resolve.
 */
#include "scenekit/objface.h"

#include <cstring>

namespace {

obj_corner scan_text(const char* text, obj_corner_form form) {
  obj_corner c{};
  switch (form) {
    case FORM_V: c.converted = std::sscanf(text, "%d", &c.v[0]); break;
    case FORM_VT: c.converted = std::sscanf(text, "%d/%d", &c.v[0], &c.v[1]); break;
    case FORM_VTN: c.converted = std::sscanf(text, "%d/%d/%d", &c.v[0], &c.v[1], &c.v[2]); break;
    case FORM_VN: c.converted = std::sscanf(text, "%d//%d", &c.v[0], &c.v[1]); break;
  }
  // The scan functions return EOF, a negative value, at the end of input; it counts as nothing
  // converted.
  if (c.converted < 0) c.converted = 0;
  return c;
}

obj_corner scan_stream(FILE* f, obj_corner_form form) {
  obj_corner c{};
  switch (form) {
    case FORM_V: c.converted = std::fscanf(f, "%d", &c.v[0]); break;
    case FORM_VT: c.converted = std::fscanf(f, "%d/%d", &c.v[0], &c.v[1]); break;
    case FORM_VTN: c.converted = std::fscanf(f, "%d/%d/%d", &c.v[0], &c.v[1], &c.v[2]); break;
    case FORM_VN: c.converted = std::fscanf(f, "%d//%d", &c.v[0], &c.v[1]); break;
  }
  if (c.converted < 0) c.converted = 0;
  return c;
}

obj_corner_form decide_form(const char* first) {
  int a, b, c;
  // Tested first, because "4//7" would stop after one number in the scans below and pass for
  // FORM_V. Likewise three numbers are tried before two, as "4/2/7" matches both.
  if (std::strstr(first, "//")) return FORM_VN;
  if (std::sscanf(first, "%d/%d/%d", &a, &b, &c) == 3) return FORM_VTN;
  if (std::sscanf(first, "%d/%d", &a, &b) == 2) return FORM_VT;
  return FORM_V;
}

}  // namespace

bool obj_read_token(FILE* f, char* token) { return std::fscanf(f, "%255s", token) == 1; }

obj_corner_form obj_read_face(FILE* f, std::vector<obj_corner>& corners) {
  char first[OBJ_TOKEN];
  corners.clear();
  if (!obj_read_token(f, first)) return FORM_V;
  const obj_corner_form form = decide_form(first);
  corners.push_back(scan_text(first, form));
  for (;;) {
    // %d skips line ends as well, so the face ends at the first text that is no number, not at the
    // newline.
    const obj_corner c = scan_stream(f, form);
    if (c.converted == 0) break;
    corners.push_back(c);
  }
  return form;
}

int32_t obj_fan_triangles(const std::vector<obj_corner>& corners) {
  return corners.size() >= 3 ? static_cast<int32_t>(corners.size() - 2) : 0;
}

bool obj_read_line(FILE* f, char* line) { return std::fgets(line, OBJ_TOKEN, f) != nullptr; }

// With n = 10, 3 gives 2, -1 gives 9, and -12 gives -1, or 0 with floor_at_zero. Index 0 is
// refused either way.
int32_t obj_resolve(int32_t i, int32_t n, bool floor_at_zero) {
  int64_t r;
  if (i > 0)
    r = int64_t(i) - 1;
  else if (i < 0)
    r = int64_t(n) + i;
  else
    return -1;
  if (r < 0 && floor_at_zero) r = 0;
  return r >= 0 && r < n ? static_cast<int32_t>(r) : -1;
}

