/*
 * Tests text rendering through FreeType into 8-bit pictures, from the picture's size down to its
 * grey levels, along with the font cache and the failure paths. A case renders a string, expects 0
 * for success or 1 for failure, and compares the picture with sizes worked out from summed glyph
 * advances. The font cache, the log and the image byte counter are shared state, so the order of
 * renders and counts within a test matters. The last case carries a rendered text on into a 32-bit
 * frame.
 */
#include "gfx/text/ft.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "gfx/raster/blit.h"
#include "gfx/text/font.h"
#include "tests/gfx/text/ft_fixture.h"

namespace {

using ft_test::advance_sum;
using ft_test::ft_scratch;
using ft_test::sans_path;

// Rows lie back to back with one byte a pixel, so the width is also the stride. The index is not
// checked: callers must keep x and y inside the picture.
uint8_t px(const picture* p, int x, int y) {
  return p->pixels[static_cast<size_t>(y * p->width + x)];
}

// Scans upwards from the bottom, so the first non-zero pixel met settles the answer. A picture
// without ink gives -1.
int lowest_ink_row(const picture* p) {
  for (int y = p->height - 1; y >= 0; --y)
    for (int x = 0; x < p->width; ++x)
      if (px(p, x, y)) return y;
  return -1;
}

// The width is the widest line plus both side margins, cut down to a multiple of 4, plus 4 more.
// An empty text therefore still gets 4 columns, and with margins of 3 it gets 6 / 4 * 4 + 4 = 8.
TEST_F(ft_scratch, picture_size_follows_lines_advances_and_margins) {
  struct row {
    const char* text;
    uint8_t size;
    float line_scale;
    int32_t mx, my;
    std::u32string widest;  // the widest line
    int32_t line_feeds;
  } rows[] = {
      {"", 20, 1.0f, 0, 0, U"", 0},
      {"", 12, 1.0f, 3, 5, U"", 0},
      {"Hello", 20, 1.0f, 0, 0, U"Hello", 0},
      {"Hello", 16, 1.0f, 7, 2, U"Hello", 0},
      {"ab\nWWWW", 20, 1.5f, 0, 0, U"WWWW", 1},
      {"WWWW\n", 20, 1.5f, 0, 0, U"WWWW", 1},  // a trailing line feed adds an empty line
      {"a\r\nb\n\nc", 10, 2.25f, 1, 1, U"a", 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    picture* pic = make_picture();
    ASSERT_EQ(render(pic, r.text, "sans.ttf", r.size, 1.0f, r.line_scale, r.mx, r.my), 0);
    // The line step is cut to whole pixels before it is multiplied. In the last row 10 * 2.25
    // gives 22, so three line feeds add 66 and the height is 1 + 66 + 20 + 2 = 89.
    const int32_t line = static_cast<int32_t>(static_cast<float>(r.size) * r.line_scale);
    EXPECT_EQ(pic->type, PIC_8BIT);
    EXPECT_EQ(pic->width, (advance_sum(sans_path, r.widest, r.size) + 2 * r.mx) / 4 * 4 + 4);
    EXPECT_EQ(pic->height, 1 + r.line_feeds * line + 2 * r.size + 2 * r.my);
  }
}

TEST_F(ft_scratch, advance_scale_scales_each_advance) {
  picture* pic = make_picture();
  ASSERT_EQ(render(pic, "Hello", "sans.ttf", 20, 1.75f), 0);
  // The scale goes into advance_sum instead of being applied to its result, because rounding glyph
  // by glyph can give another total than rounding the sum once.
  EXPECT_EQ(pic->width, advance_sum(sans_path, U"Hello", 20, 1.75f) / 4 * 4 + 4);
}

// Characters are byte pairs with the low byte first, and the length argument counts bytes. A byte
// of 10 breaks the line only when its high byte is 0: the first text gains one line step of 20,
// while the second stays one line high and is as wide as its two glyphs.
TEST_F(ft_scratch, two_byte_text_reads_line_feeds_only_from_the_pair_10_0) {
  const uint8_t split[] = {'A', 0, 10, 0, 'B', 0};
  const uint8_t glyph[] = {'A', 0, 10, 1};  // U+010A, a capital C with a dot
  picture* a = make_picture();
  picture* b = make_picture();
  ASSERT_EQ(ft_render_text(split, 1, 6, "sans.ttf", 20, 1.0f, 1.0f, a, 0, 0, 0), 0);
  ASSERT_EQ(ft_render_text(glyph, 1, 4, "sans.ttf", 20, 1.0f, 1.0f, b, 0, 0, 0), 0);
  EXPECT_EQ(a->height, 1 + 20 + 40);
  EXPECT_EQ(b->height, 1 + 40);
  EXPECT_EQ(b->width, advance_sum(sans_path, U"A\u010A", 20) / 4 * 4 + 4);
}

TEST_F(ft_scratch, pixels_take_five_grey_levels_and_sit_on_the_baseline) {
  for (auto [size, my] : {std::pair{20, 0}, std::pair{13, 6}}) {
    picture* pic = make_picture();
    ASSERT_EQ(render(pic, "H", "sans.ttf", static_cast<uint8_t>(size), 1.0f, 1.0f, 2, my), 0);
    std::set<int> levels;
    for (int i = 0; i < pic->width * pic->height; ++i) levels.insert(pic->pixels[i]);
    EXPECT_TRUE(levels.count(255));
    for (int v : levels) EXPECT_TRUE(v == 0 || v == 64 || v == 128 || v == 192 || v == 255) << v;
    // The capital H has no descender, so its lowest ink is the row just above the baseline. The
    // top margin counts twice here: size 13 with a margin of 6 puts that ink in row 13 + 12 - 1 =
    // 24.
    EXPECT_EQ(lowest_ink_row(pic), size + 2 * my - 1);
  }
}

TEST_F(ft_scratch, reuse_draws_over_the_old_pixels) {
  picture* fresh = make_picture();
  ASSERT_EQ(render(fresh, "Ax"), 0);
  picture* kept = make_picture();
  ASSERT_EQ(render(kept, "Ax"), 0);
  uint8_t* const buffer = kept->pixels;
  // 7 is none of the five grey levels, so a pixel that still holds it was not written by the
  // second render.
  for (int i = 0; i < kept->width * kept->height; ++i) kept->pixels[i] = 7;
  const int64_t bytes = gfx_image_bytes;
  // The final 1 asks for reuse of the existing buffer. The arguments before it must match render's
  // defaults, or the fresh picture would no longer be the one to compare with.
  ASSERT_EQ(render(kept, "Ax", "sans.ttf", 20, 1.0f, 1.0f, 0, 0, 1), 0);
  EXPECT_EQ(kept->pixels, buffer);
  EXPECT_EQ(gfx_image_bytes, bytes);
  // Where the fresh picture is 0 the old 7 must survive: drawing leaves pixels without ink alone
  // and does not clear the buffer first.
  for (int i = 0; i < kept->width * kept->height; ++i)
    ASSERT_EQ(kept->pixels[i], fresh->pixels[i] ? fresh->pixels[i] : 7) << i;
}

// The same face pointer and a count of 1 after two renders show that the second was served from
// the cache.
TEST_F(ft_scratch, fonts_are_opened_once_and_cached_by_name) {
  picture* pic = make_picture();
  ASSERT_EQ(render(pic, "a"), 0);
  FT_Face* face = ft_find_font("sans.ttf");
  ASSERT_NE(face, nullptr);
  // A render without reuse puts a new buffer into the picture, so the old one is freed by hand
  // first.
  std::free(pic->pixels);
  ASSERT_EQ(render(pic, "b"), 0);
  EXPECT_EQ(ft_find_font("sans.ttf"), face);
  EXPECT_EQ(ft_font_count(), 1);
  std::free(pic->pixels);
  ASSERT_EQ(render(pic, "c", "mono.ttf"), 0);
  std::free(pic->pixels);
  ASSERT_EQ(render(pic, "d", "disk.ttf"), 0);  // from dat/
  EXPECT_EQ(ft_font_count(), 3);
}

TEST_F(ft_scratch, failures_are_logged_and_cache_nothing) {
  picture* pic = make_picture();
  EXPECT_EQ(render(pic, "x", "missing.ttf"), 1);
  EXPECT_EQ(render(pic, "x", "broken.ttf"), 1);
  EXPECT_EQ(pack_test::count_logged("!! freetype: can't load missing.ttf font !!"), 1);
  EXPECT_EQ(pack_test::count_logged("!! freetype: can't load broken.ttf font !!"), 1);
  EXPECT_EQ(ft_font_count(), 0);
  EXPECT_EQ(pic->pixels, nullptr);

  // A 33rd font does not fit the cache.
  for (int i = 0; i < FT_MAX_FONTS; ++i)
    std::filesystem::create_symlink(sans_path, "dat/f" + std::to_string(i) + ".ttf");
  // This file exists and is the same font as the others, so its failure below can only come from
  // the full cache. The links share one target, yet each takes its own slot, since the cache goes
  // by name.
  std::filesystem::create_symlink(sans_path, "dat/last.ttf");
  for (int i = 0; i < FT_MAX_FONTS; ++i)
    ASSERT_NE(ft_find_font(("f" + std::to_string(i) + ".ttf").c_str()), nullptr);
  EXPECT_EQ(render(pic, "x", "last.ttf"), 1);
  EXPECT_EQ(pack_test::count_logged("!! freetype: can't load last.ttf font !!"), 1);
  EXPECT_EQ(ft_font_count(), FT_MAX_FONTS);
  ASSERT_EQ(render(pic, "x", "f3.ttf"), 0);  // cached fonts still serve
}

// The picture starts with a size but no pixels, to show that a failed render leaves the old width
// in place. The logged size is the one that was wanted: 41 rows are 1 + 2 * 20.
TEST_F(ft_scratch, a_failed_allocation_leaves_no_pixels) {
  picture* pic = make_picture();
  pic->width = 3;
  pic->height = 4;
  alloc_fail_next(1);
  EXPECT_EQ(render(pic, "Hi"), 1);
  EXPECT_EQ(pic->pixels, nullptr);
  EXPECT_EQ(pic->width, 3);
  const int32_t w = advance_sum(sans_path, U"Hi", 20) / 4 * 4 + 4;
  EXPECT_EQ(pack_test::count_logged("!! freetype: no memory for allocing image (" +
                                    std::to_string(w) + " x 41)"),
            1);
}

// A new picture is held to FT_MAX_PICTURE_BYTES; past it the render fails as
// a failed allocation does. Margins size an empty text exactly: one row of
// 2 x margin columns rounded as the width is.
TEST_F(ft_scratch, pictures_past_the_size_bound_fail_as_when_memory_runs_out) {
  // Twice this margin is the bound less 4, and the width rule adds the 4 back. With size 0 the
  // picture is one row high, so its bytes equal its width.
  const int32_t at_bound = static_cast<int32_t>((FT_MAX_PICTURE_BYTES - 4) / 2);
  picture* pic = make_picture();
  ASSERT_EQ(render(pic, "", "sans.ttf", 0, 1.0f, 1.0f, at_bound), 0);
  EXPECT_EQ(int64_t{pic->width} * pic->height, FT_MAX_PICTURE_BYTES);
  // A margin larger by 2 adds 4 columns, the smallest step the width can take. The huge and
  // endless advances both end at a width of 16777220, which is 16777216 + 4, so the sum is held to
  // a limit before it is turned into an integer. A null logged text skips the message check.
  struct row {
    const char* what;
    const char* text;
    uint8_t size;
    float advance_scale, line_scale;
    int32_t mx;
    const char* logged;
  } rows[] = {
      {"one column group past", "", 0, 1.0f, 1.0f, at_bound + 2, "(67108868 x 1)"},
      {"a letter spacing of 1e30", "x", 20, 1e30f, 1.0f, 0, "(16777220 x 41)"},
      {"an endless letter spacing", "x", 10, INFINITY, 1.0f, 0, "(16777220 x 21)"},
      {"an endless line spacing", "x\nx", 20, 1.0f, INFINITY, 0, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    picture* p = make_picture();
    EXPECT_EQ(render(p, r.text, "sans.ttf", r.size, r.advance_scale, r.line_scale, r.mx), 1);
    EXPECT_EQ(p->pixels, nullptr);
    if (r.logged) {
      EXPECT_EQ(pack_test::count_logged(std::string("!! freetype: no memory for allocing image ") + r.logged), 1);
    }
  }
}

// Calling ft_init again after ft_done must bring rendering back within the same process.
TEST_F(ft_scratch, nothing_renders_before_init_or_after_done) {
  ft_done();
  picture* pic = make_picture();
  EXPECT_EQ(render(pic, "x"), 1);
  EXPECT_EQ(pack_test::count_logged("!! freetype uninitialised !!"), 1);
  EXPECT_EQ(ft_find_font("sans.ttf"), nullptr);
  ft_init();
  EXPECT_EQ(render(pic, "x"), 0);
}

// A status line with the built-in font and a two-line text from the pack,
// blitted as grey, share one frame.
TEST_F(ft_scratch, status_line_and_pack_text_reach_the_frame) {
  std::vector<uint32_t> frame(static_cast<size_t>(gfx_frame_width * gfx_frame_height), 0);
  // The return value is the number of characters after formatting: "fps 60  deck A" has 14.
  EXPECT_EQ(font_printf(frame.data(), 4, 4, 2, "fps %d  deck %c", 60, 'A'), 14);
  picture* text = make_picture();
  ASSERT_EQ(render(text, "Lumen\nVortex", "sans.ttf", 24, 1.0f, 1.2f, 4, 2), 0);
  gfx_blit8(frame.data(), 100, 120, -1, -1, text, 0, 0);
  int status = 0, ink = 0, grey_ok = 0;
  for (int y = 0; y < gfx_frame_height; ++y)
    for (int x = 0; x < gfx_frame_width; ++x) {
      const uint32_t p = frame[static_cast<size_t>(y * gfx_frame_width + x)];
      // Rows above 12 belong to the status line. Any other ink must come from the text, so taking
      // off the blit position of 100, 120 gives its source pixel.
      if (y < 12) {
        status += p == 0x00FFFFFF;
      } else if (p) {
        ++ink;
        const uint32_t v = px(text, x - 100, y - 120);
        // Multiplying by 0x010101 copies the level into all three channels: 128 becomes
        // 0x00808080.
        grey_ok += p == v * 0x010101u;
      }
    }
  EXPECT_GT(status, 30);
  EXPECT_GT(ink, 200);
  EXPECT_EQ(grey_ok, ink);
}

}  // namespace
