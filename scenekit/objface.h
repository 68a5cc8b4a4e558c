#pragma once
// The face records of the kit's two OBJ readers: one token reader and one
// parser of the four corner forms ("v", "v/t", "v/t/n", "v//n"), so both
// readers take a face apart the same way.
#include <cstdint>
#include <cstdio>
#include <vector>

inline constexpr int OBJ_TOKEN = 256;  // token and line buffer, terminator included

// The corner forms of a face, decided by its first corner's text.
enum obj_corner_form { FORM_V, FORM_VT, FORM_VTN, FORM_VN };
inline constexpr int FORM_NUMBERS[] = {1, 2, 3, 2};

struct obj_corner {
  int32_t v[3];
  int converted;  // numbers the read converted; a read that converts none ends the face
};

// One whitespace-separated token of at most 255 characters into token.
bool obj_read_token(FILE* f, char* token);
// The corners of a face: the first from the token after the record's, the
// others from the stream until a read converts nothing (the text it stopped
// at is left for the next record).
obj_corner_form obj_read_face(FILE* f, std::vector<obj_corner>& corners);
// Triangles of a fan; a face of fewer than three corners has none.
int32_t obj_fan_triangles(const std::vector<obj_corner>& corners);
// The rest of the line (at most 255 characters; a longer line goes on as
// further tokens).
bool obj_read_line(FILE* f, char* line);
// A 1-based or negative (from the latest) index into the n records read so
// far; -1 when it names none of them. With floor_at_zero a result below 0 is
// taken as 0.
int32_t obj_resolve(int32_t i, int32_t n, bool floor_at_zero);
