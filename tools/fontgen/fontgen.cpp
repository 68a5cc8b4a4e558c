// Generates the six built-in bitmap fonts as C++ source.
//
//   lv_fontgen SANS.ttf MONO.ttf OUT.cpp [--dump]
//
// Where the shapes come from: every glyph is rendered with FreeType from the
// DejaVu fonts of Debian's fonts-dejavu-core (DejaVu Sans for the
// proportional font 0, DejaVu Sans Mono for the others) in FreeType's hinted
// one-bit mode, scaled to each cell and moved back inside the cell where an
// accent or a descender would leave it. DejaVu is free to use and modify
// (Bitstream Vera licence with the DejaVu changes in the public domain); the
// four symbols of font 0 at codes 1..4 are drawn below by hand. No glyph data
// comes from any other program.
//
// Character sets: codes 32..126 are ASCII; in fonts 2, 4 and 5 codes 1..31
// and 127 carry the PC symbols, codes 128..159 the Windows additions and
// codes 160..255 Latin-1. Codes without a glyph stay blank.
//
// The generator refuses to write a table that breaks the record format:
// each printable ASCII glyph except the space has ink, no ink lies outside
// its cell, and font 0 advances 4 for a space and 2 for 'i'.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int BITS_SIZE = 8448;
constexpr int WIDTH_TABLE_OFFSET = 768;

// One font: its record geometry and how its outlines are scaled.
struct font_spec {
  int width, height, bytes_per_row, proportional, first, last;
  int em_x, em_y;  // FreeType pixel sizes (horizontal and vertical em)
  int baseline;    // cell row the baseline lies under
  bool sans;       // DejaVu Sans instead of DejaVu Sans Mono
  bool extended;   // codes 1..31 and 128..255 as well
};

const font_spec font_specs[] = {
    {6, 6, 1, 1, 0, 127, 7, 7, 5, true, false},
    {6, 6, 1, 0, 32, 127, 8, 7, 5, false, false},
    {8, 8, 1, 0, 0, 255, 11, 9, 7, false, true},
    {16, 16, 2, 0, 32, 127, 24, 17, 13, false, false},
    {8, 16, 1, 0, 0, 255, 12, 15, 12, false, true},
    {8, 14, 1, 0, 0, 255, 12, 13, 11, false, true},
};

// PC symbols for codes 1..31 and the house at 127.
const uint32_t pc_symbols[32] = {0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Windows additions at codes 128..159 (0 = none).
const uint32_t windows_extra[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Font 0's four symbols at codes 1..4: right, left, up and down arrows.
const char* const font0_symbols[4][6] = {
    {"#....", "###..", "#####", "###..", "#....", "....."},
    {"....#", "..###", "#####", "..###", "....#", "....."},
    {"..#..", ".###.", "#####", ".....", ".....", "....."},
    {"#####", ".###.", "..#..", ".....", ".....", "....."},
};

uint32_t code_point(const font_spec& s, int code) {
  if (code >= 32 && code < 127) return static_cast<uint32_t>(code);
  if (!s.extended) return code == 127 ? 0x2302 : 0;
  if (code < 32) return pc_symbols[code];
  if (code == 127) return 0x2302;
  if (code < 160) return windows_extra[code - 128];
  return static_cast<uint32_t>(code);
}

// A glyph as a cell-sized grid of ink, row by row.
struct grid {
  int w = 0, h = 0;
  std::vector<uint8_t> ink;
  uint8_t& at(int x, int y) { return ink[static_cast<size_t>(y * w + x)]; }
};

// Renders one code point and places it in a w x h cell, moving it back
// inside when it pokes out (the ink box is kept whole where it fits).
bool render(FT_Face face, const font_spec& s, uint32_t cp, grid* g) {
  g->w = s.width;
  g->h = s.height;
  g->ink.assign(static_cast<size_t>(g->w * g->h), 0);
  if (cp == 0) return true;
  FT_UInt index = FT_Get_Char_Index(face, cp);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  const FT_Bitmap& b = face->glyph->bitmap;
  // Ink in bitmap coordinates, then its box.
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  for (unsigned r = 0; r < b.rows; ++r)
    for (unsigned c = 0; c < b.width; ++c)
      if ((b.buffer[r * static_cast<unsigned>(b.pitch) + c / 8] >> (7 - c % 8)) & 1) {
        x0 = std::min<int>(x0, static_cast<int>(c));
        x1 = std::max<int>(x1, static_cast<int>(c));
        y0 = std::min<int>(y0, static_cast<int>(r));
        y1 = std::max<int>(y1, static_cast<int>(r));
      }
  if (x1 < 0) return true;
  int ox = face->glyph->bitmap_left;
  if (!s.proportional) {
    // Centre the advance in the cell.
    int adv = static_cast<int>(face->glyph->advance.x >> 6);
    if (adv < s.width) ox += (s.width - adv) / 2;
  } else {
    ox = -x0;  // the proportional font starts every glyph at column 0
  }
  int oy = s.baseline - face->glyph->bitmap_top;
  // Move inside the cell; when the ink box is larger than the cell keep its
  // top-left part.
  if (ox + x1 >= s.width) ox = s.width - 1 - x1;
  if (ox + x0 < 0) ox = -x0;
  if (oy + y1 >= s.height) oy = s.height - 1 - y1;
  if (oy + y0 < 0) oy = -y0;
  for (int r = y0; r <= y1; ++r)
    for (int c = x0; c <= x1; ++c) {
      if (!((b.buffer[r * b.pitch + c / 8] >> (7 - c % 8)) & 1)) continue;
      int x = ox + c, y = oy + r;
      if (x >= 0 && x < g->w && y >= 0 && y < g->h) g->at(x, y) = 1;
    }
  return true;
}

int ink_right(grid& g) {
  int right = -1;
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x)
      if (g.at(x, y)) right = std::max(right, x);
  return right;
}

struct built_font {
  font_spec spec;
  uint8_t bits[BITS_SIZE] = {};
};

bool build(FT_Face sans, FT_Face mono, const font_spec& s, built_font* out, bool dump) {
  out->spec = s;
  FT_Face face = s.sans ? sans : mono;
  if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(s.em_x), static_cast<FT_UInt>(s.em_y)) != 0)
    return false;
  for (int code = s.first; code <= s.last; ++code) {
    const int g = code - s.first;
    grid cell;
    uint32_t cp = s.proportional ? (code >= 32 && code < 127 ? static_cast<uint32_t>(code) : 0)
                                 : code_point(s, code);
    if (!render(face, s, cp, &cell) && code >= 32 && code < 127) {
      std::fprintf(stderr, "fontgen: no glyph for code %d\n", code);
      return false;
    }
    if (s.proportional && code >= 1 && code <= 4) {
      cell.ink.assign(cell.ink.size(), 0);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) cell.at(x, y) = font0_symbols[code - 1][y][x] == '#';
    }
    const int right = ink_right(cell);
    if (code > 32 && code < 127 && right < 0) {
      std::fprintf(stderr, "fontgen: code %d has no ink in a %dx%d cell\n", code, s.width,
                   s.height);
      return false;
    }
    if (s.proportional) {
      int advance = code == 32 ? 4 : right + 2;  // one free column after the ink
      if (right < 0 && code != 32) advance = 0;
      out->bits[WIDTH_TABLE_OFFSET + g] = static_cast<uint8_t>(advance);
    }
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if (cell.at(x, y))
          out->bits[s.bytes_per_row * (s.height * g + y) + x / 8] |=
              static_cast<uint8_t>(0x80 >> (x % 8));
    if (dump) {
      std::printf("code %d%s\n", code,
                  s.proportional
                      ? (" width " + std::to_string(out->bits[WIDTH_TABLE_OFFSET + g])).c_str()
                      : "");
      for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) std::putchar(cell.at(x, y) ? '#' : '.');
        std::putchar('\n');
      }
    }
  }
  if (s.proportional &&
      (out->bits[WIDTH_TABLE_OFFSET + ' '] != 4 || out->bits[WIDTH_TABLE_OFFSET + 'i'] != 2)) {
    std::fprintf(stderr, "fontgen: font 0 must advance 4 for a space and 2 for 'i' (%d, %d)\n",
                 out->bits[WIDTH_TABLE_OFFSET + ' '], out->bits[WIDTH_TABLE_OFFSET + 'i']);
    return false;
  }
  return true;
}

bool write_source(const char* path, const std::vector<built_font>& fonts) {
  FILE* f = std::fopen(path, "w");
  if (!f) return false;
  std::fprintf(f, "// Generated by tools/fontgen from the DejaVu fonts; do not edit.\n");
  std::fprintf(f, "#include \"gfx/text/font.h\"\n\n");
  std::fprintf(f, "const font_record font_records[FONT_COUNT] = {\n");
  for (const built_font& b : fonts) {
    const font_spec& s = b.spec;
    int used = BITS_SIZE;
    while (used > 0 && b.bits[used - 1] == 0) --used;
    std::fprintf(f, "    {%d, %d, %d, %d, %d, %d, %d, {", s.width, s.height, s.bytes_per_row,
                 s.proportional, s.first, s.last, s.proportional ? WIDTH_TABLE_OFFSET : 0);
    for (int i = 0; i < used; ++i)
      std::fprintf(f, "%s0x%02x,", i % 16 == 0 ? "\n        " : "", b.bits[i]);
    std::fprintf(f, "}},\n");
  }
  std::fprintf(f, "};\n");
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: lv_fontgen SANS.ttf MONO.ttf OUT.cpp [--dump]\n");
    return 2;
  }
  const bool dump = argc > 4 && std::strcmp(argv[4], "--dump") == 0;
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) return 1;
  FT_Face sans = nullptr, mono = nullptr;
  int rc = 0;
  if (FT_New_Face(lib, argv[1], 0, &sans) != 0 || FT_New_Face(lib, argv[2], 0, &mono) != 0) {
    std::fprintf(stderr, "fontgen: cannot open %s or %s\n", argv[1], argv[2]);
    rc = 1;
  }
  std::vector<built_font> fonts(sizeof font_specs / sizeof font_specs[0]);
  for (size_t i = 0; rc == 0 && i < fonts.size(); ++i) {
    if (dump) std::printf("== font %zu\n", i);
    if (!build(sans, mono, font_specs[i], &fonts[i], dump)) rc = 1;
  }
  if (rc == 0 && !write_source(argv[3], fonts)) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", argv[3]);
    rc = 1;
  }
  FT_Done_FreeType(lib);  // closes both faces
  return rc;
}
