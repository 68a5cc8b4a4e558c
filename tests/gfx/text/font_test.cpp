/*
 * Checks text drawn into the frame, into pictures and from picture strips, and then the format of
 * the font tables. The drawing tests compare pixels with the bits of the font records instead of
 * stored images, so they follow whatever shapes the tables carry. Several pair a check of one cell
 * with a count of lit pixels: the first finds missing or misplaced ink, the second finds ink
 * elsewhere. Frame size and font colour are globals, which the fixture restores after each test.
 */
#include "gfx/text/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Differs from the white that font_colour is reset to, so a drawer that ignored the set colour
// would be noticed.
constexpr uint32_t INK = 0x00123456;

// g is a glyph index, not a character code; subtract first_code to get it. Rows are stored glyph
// after glyph with the leftmost pixel in the highest bit: with two bytes a row, column 9 is bit 6
// of the second byte.
bool bit(const font_record& f, int g, int r, int j) {
  return (f.bits[f.bytes_per_row * (f.glyph_height * g + r) + j / 8] >> (7 - j % 8)) & 1;
}

// Counts over whole bytes, including bits beyond the cell, which the table test below requires to
// be blank.
int set_bits(const font_record& f, int g) {
  int n = 0;
  for (int r = 0; r < f.glyph_height; ++r)
    for (int j = 0; j < 8 * f.bytes_per_row; ++j) n += bit(f, g, r, j);
  return n;
}

// A small frame the drawers clip against.
class font_frame : public ::testing::Test {
 protected:
  void SetUp() override { use_frame(64, 48); }
  void TearDown() override {
    gfx_frame_width = saved_w_;
    gfx_frame_height = saved_h_;
    font_colour = 0x00FFFFFF;
  }
  // The globals and the buffer must change together: the drawers are handed only a pointer, and
  // at() takes its stride from gfx_frame_width.
  void use_frame(int w, int h) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    frame_.assign(static_cast<size_t>(w * h), 0);
  }
  uint32_t at(int x, int y) const { return frame_[static_cast<size_t>(y * gfx_frame_width + x)]; }
  int lit() const {
    int n = 0;
    for (uint32_t p : frame_) n += p != 0;
    return n;
  }
  // True when the cell at (x, y) shows exactly glyph g of the font in colour.
  bool shows(const font_record& f, int g, int x, int y, uint32_t colour) const {
    // A blank position passes with any colour other than the given one, so stray ink of another
    // colour is left for lit() to find.
    for (int r = 0; r < f.glyph_height; ++r)
      for (int j = 0; j < f.glyph_width; ++j)
        if ((at(x + j, y + r) == colour) != bit(f, g, r, j)) return false;
    return true;
  }

  std::vector<uint32_t> frame_;
  // Read when the fixture is constructed, which is before SetUp changes the frame.
  int32_t saved_w_ = gfx_frame_width, saved_h_ = gfx_frame_height;
};

TEST_F(font_frame, printf_walks_lines_and_draws_in_the_font_colour) {
  const font_record& f = font_records[2];
  font_colour = INK;
  // The line break counts as a character, hence 4 for A, B, the break and C.
  EXPECT_EQ(font_printf(frame_.data(), 10, 20, 2, "%s\n%c", "AB", 'C'), 4);
  EXPECT_TRUE(shows(f, 'A', 10, 20, INK));
  EXPECT_TRUE(shows(f, 'B', 18, 20, INK));
  EXPECT_TRUE(shows(f, 'C', 10, 28, INK));
  EXPECT_EQ(lit(), set_bits(f, 'A') + set_bits(f, 'B') + set_bits(f, 'C'));
}

TEST_F(font_frame, a_glyph_left_of_the_frame_is_dropped_whole) {
  const font_record& f = font_records[2];
  font_colour = INK;
  // A would cover columns -5 to 2. Its three columns inside the frame stay blank too, yet the pen
  // still moves 8, to 3 for B.
  font_printf(frame_.data(), -5, 0, 2, "AB");
  EXPECT_TRUE(shows(f, 'B', 3, 0, INK));
  EXPECT_EQ(lit(), set_bits(f, 'B'));
}

TEST_F(font_frame, long_texts_are_cut_at_255_characters) {
  // Wide enough for 256 cells of 8, so the cut after 255 cannot come from clipping.
  use_frame(2048, 8);
  const font_record& f = font_records[2];
  const std::string text(300, 'H');
  EXPECT_EQ(font_printf(frame_.data(), 0, 0, 2, "%s", text.c_str()), 255);
  EXPECT_TRUE(shows(f, 'H', 254 * 8, 0, 0x00FFFFFF));
  for (int x = 255 * 8; x < 2048; ++x)
    for (int y = 0; y < 8; ++y) ASSERT_EQ(at(x, y), 0u) << x;
}

TEST_F(font_frame, high_codes_draw_in_the_full_fonts_and_are_skipped_in_the_others) {
  // Fonts 2, 4 and 5 hold codes up to 255; the others end at 127.
  struct row {
    uint8_t font;
    bool drawn;
  } rows[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}, {5, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.font);
    const font_record& f = font_records[r.font];
    frame_.assign(frame_.size(), 0);
    font_colour = INK;
    // e acute, then an 'x' that shows where the pen went
    font_printf(frame_.data(), 0, 0, r.font, "\xe9x");
    if (r.drawn) {
      EXPECT_TRUE(shows(f, 0xe9 - f.first_code, 0, 0, INK));
      EXPECT_GT(set_bits(f, 0xe9 - f.first_code), 0);
    }
    // drawn or skipped, the high code advances one cell
    EXPECT_TRUE(shows(f, 'x' - f.first_code, f.glyph_width, 0, INK));
  }
}

TEST_F(font_frame, control_codes_outside_a_font_advance_one_cell) {
  const font_record& f = font_records[1];
  font_colour = INK;
  font_printf(frame_.data(), 0, 0, 1, "\x05Z");
  EXPECT_TRUE(shows(f, 'Z' - 32, 6, 0, INK));
  EXPECT_EQ(lit(), set_bits(f, 'Z' - 32));
}

TEST_F(font_frame, text_size) {
  // A line break adds a line even at the end of the text, so "ab\n" is two rows of 8 and "\n\n" in
  // font 5 is three of 14. Font 0 uses each character's own width: "i i" is 2 + 4 + 2 = 8. A code
  // the font lacks counts as a full cell.
  struct row {
    uint8_t font;
    const char* text;
    int32_t w, h;
  } rows[] = {
      {2, "", 0, 8},        {2, "ab\n", 16, 16}, {2, "abc\nd", 24, 16},
      {3, "a\nbc", 32, 32}, {0, " ", 4, 6},      {0, "i", 2, 6},
      {0, "i i", 8, 6},     {1, "\x05", 6, 6},   {5, "\n\n", 0, 42},
  };
  for (const row& r : rows) {
    // No expected size is negative, so an output left unwritten fails.
    int32_t w = -1, h = -1;
    font_text_size(&w, &h, r.font, "%s", r.text);
    EXPECT_EQ(w, r.w) << int(r.font) << " '" << r.text << "'";
    EXPECT_EQ(h, r.h) << int(r.font) << " '" << r.text << "'";
  }
}

TEST_F(font_frame, putc_2x_doubles_every_bit) {
  for (uint8_t glyph : {uint8_t('A'), uint8_t(0xe9)}) {
    SCOPED_TRACE(int(glyph));
    const font_record& f = font_records[2];
    frame_.assign(frame_.size(), 0);
    font_putc_2x(frame_.data(), 3, 5, 2, glyph, INK);
    for (int r = 0; r < 16; ++r)
      for (int j = 0; j < 16; ++j)
        ASSERT_EQ(at(3 + j, 5 + r) == INK, bit(f, glyph, r / 2, j / 2)) << j << "," << r;
    // Each set bit becomes a 2 x 2 block, with nothing lit outside the blocks.
    EXPECT_EQ(lit(), 4 * set_bits(f, glyph));
  }
}

TEST_F(font_frame, putc_draws_one_glyph_and_ignores_indices_past_the_font) {
  font_putc(frame_.data(), 1, 2, 4, 0xe9, INK);
  EXPECT_TRUE(shows(font_records[4], 0xe9, 1, 2, INK));
  const int before = lit();
  font_putc(frame_.data(), 20, 2, 3, 96, INK);      // font 3 ends at glyph 95
  font_putc_2x(frame_.data(), 20, 2, 1, 200, INK);  // font 1 likewise
  font_putc(frame_.data(), 20, 2, 9, 'A', INK);     // no such font
  EXPECT_EQ(lit(), before);
}

// Pictures ----------------------------------------------------------------

struct test_picture {
  // pic.pixels points into bytes, which owns the memory. Copying the struct or growing the vector
  // would leave pic pointing at the wrong storage.
  test_picture(uint8_t type, int w, int h)
      : bytes(static_cast<size_t>(w * h * (type == PIC_32BIT ? 4 : 1)), 0) {
    pic.type = type;
    pic.width = w;
    pic.height = h;
    pic.pixels = bytes.data();
  }
  // Gives the stored value at either depth: a byte for 8-bit pictures, a whole word for 32-bit
  // ones.
  uint32_t px(int x, int y) const {
    const size_t i = static_cast<size_t>(y * pic.width + x);
    if (pic.type != PIC_32BIT) return bytes[i];
    return reinterpret_cast<const uint32_t*>(bytes.data())[i];
  }
  bool shows(const font_record& f, int g, int x, int y, uint32_t colour) const {
    for (int r = 0; r < f.glyph_height; ++r)
      for (int j = 0; j < f.glyph_width; ++j)
        if ((px(x + j, y + r) == colour) != bit(f, g, r, j)) return false;
    return true;
  }
  bool blank_columns(int x0, int x1) const {
    for (int y = 0; y < pic.height; ++y)
      for (int x = x0; x < x1; ++x)
        if (px(x, y)) return false;
    return true;
  }
  std::vector<uint8_t> bytes;
  picture pic{};
};

TEST(font_picture, glyphs_that_do_not_fit_are_skipped) {
  const font_record& f = font_records[2];
  test_picture p(PIC_32BIT, 20, 8);
  // The return value counts C although it is skipped: it would need columns 16 to 23 of a picture
  // 20 wide.
  EXPECT_EQ(font_printf_pic(&p.pic, 0x00ABCDEF, 0, 0, 2, "ABC"), 3);
  EXPECT_TRUE(p.shows(f, 'A', 0, 0, 0x00ABCDEF));
  EXPECT_TRUE(p.shows(f, 'B', 8, 0, 0x00ABCDEF));
  EXPECT_TRUE(p.blank_columns(16, 20));

  test_picture low(PIC_8BIT, 8, 12);  // the second line does not fit
  font_printf_pic(&low.pic, 0x00ABCDEF, 0, 0, 2, "A\nB");
  // An 8-bit picture takes the low byte of the colour.
  EXPECT_TRUE(low.shows(f, 'A', 0, 0, 0xEF));
  for (int x = 0; x < 8; ++x)
    for (int y = 8; y < 12; ++y) EXPECT_EQ(low.px(x, y), 0u);
}

TEST(font_picture, putc_pic_writes_high_glyphs_when_they_fit) {
  const font_record& f = font_records[2];
  test_picture p(PIC_8BIT, 16, 8);
  font_putc_pic(&p.pic, 0x1FF, 8, 0, 0xe9, 2);
  EXPECT_TRUE(p.shows(f, 0xe9, 8, 0, 0xFF));
  font_putc_pic(&p.pic, 0xFF, 9, 0, 'A', 2);  // one column short
  font_putc_pic(&p.pic, 0xFF, 0, 1, 'A', 2);  // one row short
  EXPECT_TRUE(p.blank_columns(0, 8));
}

// Picture strips -----------------------------------------------------------

// Row 0: space (2 wide), marker, '!' (3 wide), marker, '"' starting on a
// marker; the marker row is row 2, so glyphs are 2 rows high.
struct strip_fixture : font_frame {
  // In these rows 255 is ink, 0 is blank, and 127 marks a glyph boundary in row 0 or the end of
  // the glyph height in column 0.
  strip_fixture() : strip(PIC_8BIT, 9, 3) {
    const uint8_t rows[3][9] = {
        {255, 0, 127, 255, 0, 255, 127, 127, 0},
        {0, 255, 0, 255, 255, 255, 0, 0, 0},
        {127, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x) strip.bytes[static_cast<size_t>(y * 9 + x)] = rows[y][x];
  }
  test_picture strip;
};

TEST_F(strip_fixture, draws_ink_pixels_and_advances_by_width_plus_one) {
  const uint8_t rgb[3] = {0x12, 0x34, 0x56};
  // ' ' at 0, '!' at 3, '"' (on a marker) advances 1, then '!' at 8.
  gfx_text_strip(frame_.data(), &strip.pic, 0, 0, " !\"!\n!", rgb);
  const uint32_t c = 0x00123456;
  // The first line steps 2 + 1 for the space, 3 + 1 for '!' and 1 for the quote, which puts the
  // second '!' at 3 + 4 + 1 = 8. The line break moves down 2 rows, the glyph height, with no gap.
  const std::vector<std::pair<int, int>> ink = {{0, 0}, {1, 1}, {3, 0},  {5, 0}, {3, 1}, {4, 1},
                                                {5, 1}, {8, 0}, {10, 0}, {8, 1}, {9, 1}, {10, 1},
                                                {0, 2}, {2, 2}, {0, 3},  {1, 3}, {2, 3}};
  for (auto [x, y] : ink) EXPECT_EQ(at(x, y), c) << x << "," << y;
  EXPECT_EQ(lit(), static_cast<int>(ink.size()));
}

TEST_F(strip_fixture, codes_the_strip_lacks_advance_one_and_stay_inside) {
  const uint8_t rgb[3] = {255, 255, 255};
  // '$' and beyond are past the strip's last glyph; 0x01 and 0xFF are codes
  // no strip holds.
  gfx_text_strip(frame_.data(), &strip.pic, 0, 0, "$~\x01\xff!", rgb);
  EXPECT_EQ(at(4, 0), 0x00FFFFFFu);  // '!' after four one-pixel steps
  EXPECT_EQ(at(3, 0), 0u);

  test_picture no_marker_row(PIC_8BIT, 3, 2);  // a 2 x 2 space, one marker, no marker row
  // With no marker in column 0 the glyphs take the full picture height, here 2 rows, so each space
  // lights 2 x 2 pixels.
  no_marker_row.bytes = {255, 255, 127, 255, 255, 0};
  frame_.assign(frame_.size(), 0);
  gfx_text_strip(frame_.data(), &no_marker_row.pic, 0, 0, "  !", rgb);
  EXPECT_EQ(lit(), 8);  // two spaces of four pixels; '!' is missing
}

// The generated tables ------------------------------------------------------

TEST(font_tables, keep_the_record_format) {
  // offset is compared only for the proportional font, whose width table follows directly on its
  // glyphs: 128 glyphs of 6 one-byte rows end at byte 768.
  struct geometry {
    uint8_t w, h, bpr, prop, first, last;
    uint16_t offset;
  } const want[FONT_COUNT] = {{6, 6, 1, 1, 0, 127, 768}, {6, 6, 1, 0, 32, 127, 0},
                              {8, 8, 1, 0, 0, 255, 0},   {16, 16, 2, 0, 32, 127, 0},
                              {8, 16, 1, 0, 0, 255, 0},  {8, 14, 1, 0, 0, 255, 0}};
  for (int i = 0; i < FONT_COUNT; ++i) {
    SCOPED_TRACE(i);
    const font_record& f = font_records[i];
    const geometry& g = want[i];
    EXPECT_EQ(f.glyph_width, g.w);
    EXPECT_EQ(f.glyph_height, g.h);
    EXPECT_EQ(f.bytes_per_row, g.bpr);
    EXPECT_EQ(f.proportional, g.prop);
    EXPECT_EQ(f.first_code, g.first);
    EXPECT_EQ(f.last_code, g.last);
    if (f.proportional) {
      EXPECT_EQ(f.width_offset, g.offset);
    }

    const int glyphs = f.last_code - f.first_code + 1;
    for (int gl = 0; gl < glyphs; ++gl) {
      const int code = gl + f.first_code;
      // No ink beyond the cell (the advance, in the proportional font).
      const int cell = f.proportional ? f.bits[f.width_offset + gl] : f.glyph_width;
      for (int r = 0; r < f.glyph_height; ++r)
        for (int j = cell; j < 8 * f.bytes_per_row; ++j)
          ASSERT_FALSE(bit(f, gl, r, j)) << "code " << code << " row " << r << " col " << j;
      // Space and code 127 may be blank; the codes between them must have ink.
      if (code > 32 && code < 127) {
        EXPECT_GT(set_bits(f, gl), 0) << "code " << code;
      }
    }
    // Nothing but glyphs and the width table.
    const int glyph_bytes = f.bytes_per_row * f.glyph_height * glyphs;
    // The width table has one byte for each of 128 codes, bytes 768 to 895 in font 0. Bytes
    // outside the glyphs and this table must be zero.
    const int table_end = f.proportional ? f.width_offset + 128 : glyph_bytes;
    ASSERT_LE(glyph_bytes, f.proportional ? f.width_offset : FONT_BITS_SIZE);
    for (int b = glyph_bytes; b < FONT_BITS_SIZE; ++b)
      if (!f.proportional || b < f.width_offset || b >= table_end) {
        ASSERT_EQ(f.bits[b], 0) << "byte " << b;
      }
  }
}

TEST(font_tables, carry_the_symbols_and_widths_the_drawers_rely_on) {
  const font_record& f0 = font_records[0];
  for (int code = 0; code < 128; ++code) EXPECT_LE(f0.bits[768 + code], 7) << code;
  EXPECT_EQ(f0.bits[768 + ' '], 4);
  EXPECT_EQ(f0.bits[768 + 'i'], 2);
  for (int code = 1; code <= 4; ++code) EXPECT_GT(set_bits(f0, code), 0) << code;
  for (int font : {2, 4, 5}) {
    const font_record& f = font_records[font];
    for (int code = 1; code < 32; ++code) EXPECT_GT(set_bits(f, code), 0) << font << ":" << code;
    int high = 0;
    // Some high codes may be blank, but at least 100 of the 128 must have a shape.
    for (int code = 128; code < 256; ++code) high += set_bits(f, code) > 0;
    EXPECT_GE(high, 100) << font;
  }
}

}  // namespace
