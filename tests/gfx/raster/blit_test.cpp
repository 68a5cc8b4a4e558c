// Blits and alpha blits: one table of clip cases run against every blit, and
// every per-pixel rule checked against a scalar oracle built from the lookup
// tables the rules are stated in, over all (source, destination) byte pairs.
#include "gfx/raster/blit.h"
#include "gfx/raster/kernels.h"

#include <algorithm>
#include <functional>
#include <string>

#include "draw_fixture.h"

namespace {

// The lookup tables of the per-pixel rules, built literally.
struct rule_tables {
  // Both tables are indexed by the sum of two bytes, at most 510. sat holds sums above 255 at 255,
  // while fold reflects them: 255 and 256 both give 255, and 300 gives 211.
  uint8_t sat[512], fold[512];
  rule_tables() {
    for (int i = 0; i < 512; ++i) {
      sat[i] = uint8_t(i < 256 ? i : 255);
      fold[i] = uint8_t(i < 256 ? i : 511 - i);
    }
  }
  // Dividing by 256 means that full strength still loses a little: 255 scaled by 255 gives 254.
  // colour divides by 255 instead, so a factor of 255 leaves the value unchanged. The two must not
  // be swapped.
  static uint8_t scale(int i, int k) { return uint8_t((i * k) >> 8); }
  static uint8_t colour(int i, int c) { return uint8_t((i * c) / 255); }
};
const rule_tables T;

using blit_call = std::function<void(uint32_t*, int32_t, int32_t, int32_t, int32_t,
                                     const picture*, int32_t, int32_t)>;
// New destination pixel from the old one and the source pixel (32-bit
// pictures) or source value (8-bit pictures).
using pixel_rule = std::function<uint32_t(uint32_t d, uint32_t s)>;

// One blit with one fixed set of arguments. call adapts the function to a common signature, and
// rule predicts a single pixel inside the clipped rectangle, so the tests can loop over all kinds
// without knowing their parameters.
struct blit_kind {
  std::string name;
  int bytes_per_pixel;
  bool alpha_blit;  // clipped at the clip window, skips pictures without pixels
  blit_call call;
  pixel_rule rule;
};

// Applies f to blue, green and red, passing the destination byte first and the source byte second,
// and keeps the destination's alpha. Rules that replace alpha cannot be built on this alone.
uint32_t per_channel(uint32_t d, uint32_t s, const std::function<uint8_t(int, int)>& f) {
  uint32_t out = d & 0xFF000000u;
  for (int k = 0; k < 3; ++k) out |= uint32_t(f(byte_of(d, k), byte_of(s, k))) << (8 * k);
  return out;
}

// Copies a byte into the three colour channels and leaves alpha 0, so 0x80 becomes 0x00808080. The
// argument must fit in a byte, or it would spill into the next channel.
uint32_t grey(uint32_t v) { return v * 0x010101u; }

// Weight of gfx_blit_alpha / the blending paths of gfx_blit_alpha_accum.
int alpha_weight(bool use_alpha, int32_t tint, int op, int alpha) {
  // The result is a table row from 0 to 127. Without source alpha or tint it comes from opacity
  // alone: 255 gives 127, 3 gives 765 >> 9 = 1, and 2 gives 510 >> 9 = 0. With a tint, opacity has
  // no effect.
  if (!use_alpha) return tint ? 127 : (op * 255) >> 9;
  if (tint) return alpha >> 1;
  // Full opacity is a case of its own because the general formula rounds lower: alpha 128 gives 64
  // here, but 128 * 255 >> 9 would give 63.
  return op == 255 ? alpha >> 1 : (alpha * op) >> 9;
}

// Lists every blit with the arguments worth testing. The rules keep a pointer into table and read
// it when they run, so the vector must outlive the list and must not reallocate. Rewriting its
// bytes in place changes what the rules predict.
std::vector<blit_kind> all_blits(const std::vector<uint8_t>& table) {
  const uint8_t* t = table.data();
  auto M = [t](int r, int c) { return t[r * 256 + c]; };
  std::vector<blit_kind> v;
  v.push_back({"blit", 4, false, gfx_blit, [](uint32_t, uint32_t s) { return s; }});
  v.push_back({"add", 4, false, gfx_blit_add, [](uint32_t d, uint32_t s) {
                 return per_channel(d, s, [](int dd, int ss) { return T.sat[dd + ss]; });
               }});
  // Only the low byte of k counts, so 0x1FF must behave exactly like 255.
  for (int k : {0, 1, 128, 255, 0x1FF}) {
    v.push_back({"add_scaled k=" + std::to_string(k), 4, false,
                 [k](uint32_t* b, int32_t x, int32_t y, int32_t w, int32_t h, const picture* p,
                     int32_t sx, int32_t sy) { gfx_blit_add_scaled(b, x, y, w, h, p, sx, sy, k); },
                 [k](uint32_t d, uint32_t s) {
                   return per_channel(d, s, [k](int dd, int ss) {
                     return T.sat[dd + rule_tables::scale(ss, k & 0xFF)];
                   });
                 }});
  }
  // The source byte picks the row and the destination byte the column. On a scrambled table the
  // swapped lookup gives other values, so the order matters.
  v.push_back({"multiply", 4, false, gfx_blit_multiply, [M](uint32_t d, uint32_t s) {
                 return per_channel(d, s, [M](int dd, int ss) { return M(ss, dd); });
               }});
  // This blit takes no buffer argument and draws into gfx_frame, so the wrapper drops the one it
  // is given.
  v.push_back({"add_fold", 4, false,
               [](uint32_t*, int32_t x, int32_t y, int32_t w, int32_t h, const picture* p,
                  int32_t sx, int32_t sy) { gfx_blit_add_fold(x, y, w, h, p, sx, sy); },
               [](uint32_t d, uint32_t s) {
                 return per_channel(d, s, [](int dd, int ss) { return T.fold[dd + ss]; });
               }});
  // The key is given with alpha 0 but matches only source pixels whose alpha is 0xFF. A pixel
  // 0x00123456 is therefore copied like any other.
  v.push_back({"key", 4, false,
               [](uint32_t* b, int32_t x, int32_t y, int32_t w, int32_t h, const picture* p,
                  int32_t sx, int32_t sy) { gfx_blit_key(b, x, y, w, h, p, sx, sy, 0x00123456); },
               [](uint32_t d, uint32_t s) { return s == 0xFF123456u ? d : s; }});
  v.push_back({"blit8", 1, false, gfx_blit8, [](uint32_t, uint32_t s) { return grey(s); }});
  // Static because the stored calls and rules keep using this array after the function has
  // returned. Its three different values expose swapped channels.
  static const uint8_t triple[3] = {200, 17, 255};
  for (const uint8_t* rgb : {static_cast<const uint8_t*>(nullptr), triple}) {
    for (int k : {255, 77}) {
      v.push_back({std::string("blit8_add ") + (rgb ? "coloured" : "grey") + " k=" +
                       std::to_string(k),
                   1, false,
                   [k, rgb](uint32_t* b, int32_t x, int32_t y, int32_t w, int32_t h,
                            const picture* p, int32_t sx, int32_t sy) {
                     gfx_blit8_add(b, x, y, w, h, p, sx, sy, k, rgb);
                   },
                   [k, rgb](uint32_t d, uint32_t s) {
                     // The value is scaled by k first and coloured second, and each step rounds
                     // down, so the order is part of the rule. With s = 255 and k = 77 the scaled
                     // value is 76, and a colour of 17 then adds 76 * 17 / 255 = 5.
                     const int vs = rule_tables::scale(int(s), k);
                     uint32_t out = d & 0xFF000000u;
                     for (int c = 0; c < 3; ++c) {
                       // The triple is stored red first while c counts from blue in the low byte,
                       // hence the reversed index.
                       const int add = rgb ? rule_tables::colour(vs, rgb[2 - c]) : vs;
                       out |= uint32_t(T.sat[byte_of(d, c) + add]) << (8 * c);
                     }
                     return out;
                   }});
    }
  }
  for (int alpha : {255, 254, 1, 0}) {
    v.push_back({"blit8_alpha " + std::to_string(alpha), 1, false,
                 [alpha](uint32_t* b, int32_t x, int32_t y, int32_t w, int32_t h,
                         const picture* p, int32_t sx, int32_t sy) {
                   gfx_blit8_alpha(b, x, y, w, h, p, sx, sy, alpha);
                 },
                 [alpha, M](uint32_t d, uint32_t s) {
                   // At 255 the pixel is replaced outright and its alpha becomes 0. Any lower
                   // value blends and keeps the destination's alpha, even 254, whose weight is
                   // already the full 127.
                   if (alpha == 255) return grey(s);
                   // Halving maps alpha to a row from 0 to 127, so 1 and 0 both give weight 0. The
                   // sum of the two lookups below is cut to a byte, not clamped, which matters for
                   // tables whose paired rows can pass 255.
                   const int a = alpha >> 1;
                   uint32_t out = d & 0xFF000000u;
                   for (int c = 0; c < 3; ++c)
                     out |= uint32_t(uint8_t(M(127 - a, byte_of(d, c)) + M(a, int(s)))) << (8 * c);
                   return out;
                 }});
  }
  // The destination plays no part here: each pixel is replaced and gets alpha 0. With s = 128, red
  // becomes 128 * 200 / 255 = 100.
  v.push_back({"blit8_tint", 1, false,
               [](uint32_t* b, int32_t x, int32_t y, int32_t w, int32_t h, const picture* p,
                  int32_t sx, int32_t sy) { gfx_blit8_tint(b, x, y, w, h, p, sx, sy, triple); },
               [](uint32_t, uint32_t s) {
                 return uint32_t(rule_tables::colour(int(s), triple[0])) << 16 |
                        uint32_t(rule_tables::colour(int(s), triple[1])) << 8 |
                        rule_tables::colour(int(s), triple[2]);
               }});
  // Only the low byte of the key is compared, so 0x133 leaves out source value 0x33.
  v.push_back({"blit8_key", 1, false,
               [](uint32_t* b, int32_t x, int32_t y, int32_t w, int32_t h, const picture* p,
                  int32_t sx, int32_t sy) { gfx_blit8_key(b, x, y, w, h, p, sx, sy, 0x133); },
               [](uint32_t d, uint32_t s) { return s == 0x33 ? d : grey(s); }});

  struct alpha_args {
    uint8_t use_alpha;
    int32_t tint;
    int32_t op;
  };
  // The opacities sit where the weight changes: 2 and 3 on either side of the first non-zero
  // weight, 254 and 255 on either side of the full-opacity case, and 0x1FF to show that only the
  // low byte is used. The first tint has three different bytes, so mixed-up channels would show.
  const alpha_args paths[] = {{0, 0, 255}, {0, 0, 0},         {0, 0, 3},   {0, 0, 2},
                              {0, 0, 77},  {0, 0x00FF8001, 9}, {1, 0, 255}, {1, 0, 254},
                              {1, 0, 100}, {1, 0x00FF0000, 3}, {1, 0, 0x1FF}};
  for (const alpha_args& a : paths) {
    const std::string args = " use_alpha=" + std::to_string(a.use_alpha) +
                             " tint=" + std::to_string(a.tint) + " op=" + std::to_string(a.op);
    const int op = a.op & 0xFF;
    // Shared by both alpha blits, because the accumulating one computes its colours the same way
    // whenever source alpha is in use.
    auto blend = [a, op, M](uint32_t d, uint32_t s) {
      const int alpha = byte_of(s, 3);
      const int w = alpha_weight(a.use_alpha, a.tint, op, alpha);
      uint32_t out = d & 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        int sv = byte_of(s, c);
        // The tint is applied to the source before the table lookup and divides by 256, so a tint
        // byte of 255 turns 200 into 199.
        if (a.tint) sv = (sv * byte_of(uint32_t(a.tint), c)) >> 8;
        out |= uint32_t(uint8_t(M(w, sv) + M(127 - w, byte_of(d, c)))) << (8 * c);
      }
      return out;
    };
    v.push_back({"alpha" + args, 4, true,
                 [a](uint32_t* b, int32_t x, int32_t y, int32_t w, int32_t h, const picture* p,
                     int32_t sx, int32_t sy) {
                   gfx_blit_alpha(b, x, y, w, h, p, sx, sy, a.use_alpha, a.tint, a.op);
                 },
                 blend});
    v.push_back({"alpha_accum" + args, 4, true,
                 [a](uint32_t* b, int32_t x, int32_t y, int32_t w, int32_t h, const picture* p,
                     int32_t sx, int32_t sy) {
                   gfx_blit_alpha_accum(b, x, y, w, h, p, sx, sy, a.use_alpha, a.tint, a.op);
                 },
                 [a, op, blend](uint32_t d, uint32_t s) {
                   // Without source alpha the accumulating blit is a plain copy, alpha byte
                   // included, whatever the tint and opacity say.
                   if (!a.use_alpha) return s;
                   uint32_t out = blend(d, s);
                   // Only untinted pixels add to the destination's alpha. The source alpha is
                   // scaled by opacity first and the sum stops at 255. A tinted pixel keeps the
                   // destination's alpha from blend.
                   if (!a.tint) {
                     const int sum = byte_of(d, 3) + ((byte_of(s, 3) * op) >> 8);
                     out = (out & 0x00FFFFFFu) | uint32_t(sum > 255 ? 255 : sum) << 24;
                   }
                   return out;
                 }});
  }
  return v;
}

// A w or h of -1 takes the picture's own extent, while 0 and -2 draw nothing.
struct clip_case {
  const char* what;
  int32_t pw, ph;
  int32_t x, y, w, h, sx, sy;
  int32_t left, top;  // clip window
  // Expected destination rectangle and source origin (w = 0: nothing drawn),
  // for the plain blits and for the alpha blits.
  int32_t ex, ey, ew, eh, esx, esy;
  // Differs from the line above only where the clip window is not at the origin. In the last case
  // x = -2 and the window starts at column 3, so an alpha blit skips 5 source columns and draws 3
  // of the 8, while a plain blit skips 2 and draws 6.
  int32_t ax, ay, aw, ah, asx, asy;
};

// Frame 16 x 12.
const clip_case k_clip_cases[] = {
    {"picture larger than the frame", 20, 15, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, 16, 12, 0, 0, 0, 0, 16, 12, 0, 0},
    {"x = -10 skips ten columns", 14, 6, -10, 2, -1, -1, 0, 0, 0, 0, 0, 2, 4, 6, 10, 0, 0, 2, 4, 6, 10, 0},
    {"w = -2", 8, 6, 2, 2, -2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"w = 0", 8, 6, 2, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"x + w = 0", 8, 6, -5, 2, 5, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"sx = PW", 8, 6, 0, 0, 4, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"sy = PH", 8, 6, 0, 0, 4, 4, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"sx + w past the picture", 8, 6, 3, 1, 6, 4, 5, 1, 0, 0, 3, 1, 3, 4, 5, 1, 3, 1, 3, 4, 5, 1},
    {"above the frame", 8, 6, 1, -3, -1, -1, 0, 0, 0, 0, 1, 0, 8, 3, 0, 3, 1, 0, 8, 3, 0, 3},
    {"cut at right and bottom", 8, 6, 12, 9, -1, -1, 0, 0, 0, 0, 12, 9, 4, 3, 0, 0, 12, 9, 4, 3, 0, 0},
    {"x = W", 8, 6, 16, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"y + h < 0", 8, 6, 0, -7, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"glyph over the top-left corner", 8, 8, -4, -4, 8, 8, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 0, 0, 4, 4, 4, 4},
    {"glyph over the bottom-right corner", 8, 8, 12, 8, 8, 8, 0, 0, 0, 0, 12, 8, 4, 4, 0, 0, 12, 8, 4, 4, 0, 0},
    {"glyph in the bottom-left corner", 8, 8, 0, 4, 8, 8, 0, 0, 0, 0, 0, 4, 8, 8, 0, 0, 0, 4, 8, 8, 0, 0},
    {"clip window", 8, 6, 0, 0, -1, -1, 0, 0, 3, 2, 0, 0, 8, 6, 0, 0, 3, 2, 5, 4, 3, 2},
    {"left of the clip window", 8, 6, -2, 1, -1, -1, 0, 0, 3, 2, 0, 1, 6, 6, 2, 0, 3, 2, 3, 5, 5, 1},
};

class BlitTest : public DrawTest {};

// Applies each rule inside the rectangle the case predicts and then compares the whole frame, so
// one stray pixel outside the rectangle fails as surely as a wrong one inside it.
TEST_F(BlitTest, EveryBlitClipsTheSameWay) {
  const auto blits = all_blits(table);
  for (const clip_case& c : k_clip_cases) {
    for (const blit_kind& b : blits) {
      SCOPED_TRACE(std::string(c.what) + " / " + b.name);
      use_frame(16, 12);
      randomise_frame(3);
      gfx_clip_left = c.left;
      gfx_clip_top = c.top;
      owned_picture src(c.pw, c.ph, b.bytes_per_pixel);
      src.randomise(11);
      // Taken before the call, because the rules need the old destination pixels.
      std::vector<uint32_t> expect = frame;
      const int32_t ex = b.alpha_blit ? c.ax : c.ex, ey = b.alpha_blit ? c.ay : c.ey;
      const int32_t ew = b.alpha_blit ? c.aw : c.ew, eh = b.alpha_blit ? c.ah : c.eh;
      const int32_t esx = b.alpha_blit ? c.asx : c.esx, esy = b.alpha_blit ? c.asy : c.esy;
      for (int32_t j = 0; j < eh; ++j) {
        for (int32_t i = 0; i < ew; ++i) {
          const int32_t px = esx + i, py = esy + j;
          const uint32_t s = b.bytes_per_pixel == 4 ? src.px32(px, py)
                                                    : src.bytes[size_t(py) * c.pw + px];
          uint32_t& d = expect[size_t(ey + j) * 16 + ex + i];
          d = b.rule(d, s);
        }
      }
      b.call(buf(), c.x, c.y, c.w, c.h, &src.pic, c.sx, c.sy);
      ASSERT_EQ(frame, expect);
    }
  }
}

TEST_F(BlitTest, AlphaBlitsSkipPicturesWithoutPixels) {
  owned_picture src(8, 6, 4);
  src.pic.pixels = nullptr;
  randomise_frame(5);
  const std::vector<uint32_t> before = frame;
  // The plain blits are left out: skipping a picture without pixels is promised here for alpha
  // blits only.
  for (const blit_kind& b : all_blits(table))
    if (b.alpha_blit) b.call(buf(), 0, 0, -1, -1, &src.pic, 0, 0);
  EXPECT_EQ(frame, before);
}

// Every (source, destination) byte pair meets in each colour channel of a
// 256 x 256 blit: blue sees (i, j), green (j, i); source alpha runs through
// every value. Once with the scrambled table and once with the rows of the
// engine's data file (which large alpha blits compute arithmetically).
TEST_F(BlitTest, PerPixelRulesMatchTheTablesOverAllBytePairs) {
  // Two copies, the second overwritten with the data file's rows. The vector must not grow after
  // this, since the rules point into its elements.
  std::vector<std::vector<uint8_t>> tables = {table, table};
  gfx_mul_table_build(tables[1].data());
  for (const std::vector<uint8_t>& tb : tables)
  for (const blit_kind& b : all_blits(tb)) {
    // The blits read the table through gfx_mul_table while the rules read tb, so both must hold
    // the same bytes. The pointer is set after the assignment, which may move the storage, and the
    // change is announced last because alpha blits remember what kind of rows they saw.
    table = tb;
    gfx_mul_table = table.data();
    gfx_mul_table_changed();
    SCOPED_TRACE(b.name + (&tb == &tables[1] ? " (data file rows)" : ""));
    use_frame(256, 256);
    owned_picture src(256, 256, b.bytes_per_pixel);
    for (int32_t j = 0; j < 256; ++j) {
      for (int32_t i = 0; i < 256; ++i) {
        at(i, j) = uint32_t(j) | uint32_t(i) << 8 | uint32_t((i * 3 + j) & 255) << 16 |
                   uint32_t(i ^ j) << 24;
        if (b.bytes_per_pixel == 4) {
          src.set32(i, j, uint32_t(i) | uint32_t(j) << 8 | uint32_t((i + j) & 255) << 16 |
                              uint32_t((i * 7 + j * 13) & 255) << 24);
        } else {
          // An 8-bit source has only i to offer. The destination's blue is j and its red is i * 3
          // + j, so for each source value both still run through all 256 destination values.
          src.bytes[size_t(j) * 256 + i] = uint8_t(i);
        }
      }
    }
    std::vector<uint32_t> expect = frame;
    for (int32_t j = 0; j < 256; ++j)
      for (int32_t i = 0; i < 256; ++i) {
        const uint32_t s = b.bytes_per_pixel == 4 ? src.px32(i, j) : uint32_t(i);
        expect[size_t(j) * 256 + i] = b.rule(expect[size_t(j) * 256 + i], s);
      }
    b.call(buf(), 0, 0, -1, -1, &src.pic, 0, 0);
    // Stops after three mismatches, since a broken rule could otherwise report up to 65536 pixels.
    int bad = 0;
    for (size_t k = 0; k < frame.size() && bad < 3; ++k) {
      if (frame[k] != expect[k]) {
        ++bad;
        ADD_FAILURE() << "pixel " << k % 256 << "," << k / 256 << ": got " << std::hex
                      << frame[k] << " want " << expect[k];
      }
    }
  }
}

// Alpha blits on the data file's rows, and the add on the AVX2 path, run
// eight pixels a step and finish the row under a lane mask or pixel by
// pixel: rows of 1 to 17 and 71 pixels meet every remainder.
TEST_F(BlitTest, ArithmeticAlphaBlitsMatchTheTableOnEveryRowLength) {
  gfx_mul_table_build(table.data());
  for (const uint8_t path : {PIX_PATH_SSE2, PIX_PATH_AVX2})
  for (const blit_kind& b : all_blits(table))
  for (const int32_t w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 71}) {
    // Narrows the list to the blits with eight-pixel steps. The plain add is found by its name, so
    // renaming that entry would silently drop it from this test.
    if (!b.alpha_blit && b.name != "add") continue;
    pix_path_set(path);
    SCOPED_TRACE(b.name + " path " + std::to_string(path) + " width " + std::to_string(w));
    // The widest row ends at column 74 and the last at row 62, so nothing is clipped and a margin
    // stays on every side to catch writes past a row's end. A stride of 75 also shifts each row's
    // start against the eight-pixel step.
    use_frame(75, 64);
    randomise_frame(8);
    owned_picture src(71, 60, 4);
    src.randomise(12);
    std::vector<uint32_t> expect = frame;
    for (int32_t j = 0; j < 60; ++j)
      for (int32_t i = 0; i < w; ++i) {
        uint32_t& d = expect[size_t(j + 2) * 75 + i + 3];
        d = b.rule(d, src.px32(i, j));
      }
    b.call(buf(), 3, 2, w, -1, &src.pic, 0, 0);
    EXPECT_EQ(frame, expect);
  }
  // Undoes the forced path for later tests. The checks above are EXPECT rather than ASSERT, so a
  // mismatch does not skip this line.
  pix_kernels_reset();
}

// Alpha blits remember whether the table's rows are the arithmetic
// ones; rows rewritten in place and announced are honoured at once, in both
// directions.
TEST_F(BlitTest, AlphaBlitsFollowATableRewrittenInPlace) {
  // Saved first, because the loop overwrites table.
  std::vector<uint8_t> scrambled = table;
  std::vector<uint8_t> linear(table.size());
  gfx_mul_table_build(linear.data());
  use_frame(32, 16);
  owned_picture src(32, 16, 4);
  src.randomise(3);
  // Going linear, scrambled and linear again covers the switch in both directions.
  for (const std::vector<uint8_t>* rows : {&linear, &scrambled, &linear}) {
    // The bytes change while their address stays the same, so the call below is the only sign the
    // blits get that the rows are different.
    std::copy(rows->begin(), rows->end(), table.begin());
    gfx_mul_table_changed();
    randomise_frame(4);
    std::vector<uint32_t> expect = frame;
    for (int32_t j = 0; j < 16; ++j)
      for (int32_t i = 0; i < 32; ++i) {
        uint32_t& d = expect[size_t(j) * 32 + i];
        // Bits 25 to 31 are the alpha byte halved, which is the weight for untinted source alpha
        // at full opacity.
        const int a = src.px32(i, j) >> 25;
        d = per_channel(d, src.px32(i, j), [&](int dd, int ss) { return uint8_t(M(a, ss) + M(127 - a, dd)); });
      }
    gfx_blit_alpha(buf(), 0, 0, -1, -1, &src.pic, 0, 0, 1, 0, 255);
    EXPECT_EQ(frame, expect) << (rows == &linear ? "arithmetic rows" : "scrambled rows");
  }
}

// The band blit gives the bytes of the layer it stands for (keyed pixels
// opaque, the rest clear) alpha-blitted by weight: on both paths, on the
// scrambled and the arithmetic rows, clipped at every edge and the clip
// window, with empty, one-value and whole bands.
TEST_F(BlitTest, BandBlitMatchesTheKeyedLayerAlphaBlitted) {
  std::vector<uint8_t> linear(table.size());
  gfx_mul_table_build(linear.data());
  std::vector<uint8_t> scrambled = table;
  struct band_case {
    int32_t x, y, clip_left, clip_top;
    uint8_t lo, hi;
  };
  // In order: the whole band, a partial one, a single value over the top-left corner, a picture
  // hanging over the bottom-right corner, a clip window that cuts it, and lo above hi, which
  // matches nothing.
  const band_case cases[] = {
      {0, 0, 0, 0, 0, 255},    {5, 3, 0, 0, 40, 200},  {-9, -2, 0, 0, 77, 77},
      {60, 40, 0, 0, 0, 128},  {2, 1, 7, 5, 100, 255}, {0, 0, 0, 0, 200, 100},
  };
  use_frame(67, 45);
  owned_picture pic(67, 45, 4);
  pic.randomise(21);
  std::vector<uint8_t> key(67 * 45);
  // Neighbouring keys differ by 37 or 38 modulo 256, so pixels inside and outside a partial band
  // mix closely within a row.
  for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i * 37 + (i >> 5));
  for (const std::vector<uint8_t>* rows : {&scrambled, &linear})
  for (const uint8_t path : {PIX_PATH_SCALAR, PIX_PATH_AVX2})
  for (const band_case& c : cases) {
    std::copy(rows->begin(), rows->end(), table.begin());
    gfx_mul_table_changed();
    pix_path_set(path);
    gfx_clip_left = c.clip_left, gfx_clip_top = c.clip_top;
    SCOPED_TRACE(testing::Message() << (rows == &linear ? "arithmetic" : "scrambled") << " path " << int(path)
                                    << " at " << c.x << "," << c.y << " band " << int(c.lo) << ".." << int(c.hi));
    owned_picture layer(67, 45, 4);
    for (int32_t j = 0; j < 45; ++j)
      for (int32_t i = 0; i < 67; ++i) {
        const uint8_t v = key[size_t(j) * 67 + i];
        // Pixels in the band get weight 127 and the rest weight 0. The rest are still blended, as
        // M(0, 0) + M(127, d), which on scrambled rows need not equal d, so the band blit cannot
        // simply leave them alone.
        layer.set32(i, j, v >= c.lo && v <= c.hi ? pic.px32(i, j) | 0xFF000000u : 0u);
      }
    randomise_frame(9);
    gfx_blit_alpha(buf(), c.x, c.y, -1, -1, &layer.pic, 0, 0, 1, 0, 255);
    const std::vector<uint32_t> expect = frame;
    // The same seed brings back the same background, so both blits start from identical pixels.
    randomise_frame(9);
    gfx_blit_alpha_band(buf(), c.x, c.y, &pic.pic, key.data(), c.lo, c.hi);
    EXPECT_EQ(frame, expect);
  }
  pix_kernels_reset();
}

// The values the rules are known by, each on one pixel.
TEST_F(BlitTest, KnownValues) {
  use_frame(4, 4);
  owned_picture one(1, 1, 4);
  // Sets one destination and one source pixel, runs the call and returns the result. The call has
  // to draw from one at the frame's origin.
  auto blit_one = [&](uint32_t dst, uint32_t src, auto call) {
    at(0, 0) = dst;
    one.set32(0, 0, src);
    call();
    return at(0, 0);
  };
  auto at0 = [&](auto fn) {
    // fn is captured by copy because it is a parameter that is gone once at0 returns; the frame
    // and picture outlive the call and are taken by reference.
    return [&, fn] { fn(buf(), 0, 0, -1, -1, &one.pic, 0, 0); };
  };
  EXPECT_EQ(blit_one(0xAB646464, 0x00C8C8C8, at0(gfx_blit_add)), 0xABFFFFFFu);  // 200 + 100
  auto scaled = [](int k) {
    return [k](uint32_t* b, int32_t x, int32_t y, int32_t w, int32_t h, const picture* p,
               int32_t sx, int32_t sy) { gfx_blit_add_scaled(b, x, y, w, h, p, sx, sy, k); };
  };
  // 255 * 255 >> 8 is 254, so even the strongest scale adds one less than the source.
  EXPECT_EQ(blit_one(0, 0x00FFFFFF, at0(scaled(255))), 0x00FEFEFEu);
  EXPECT_EQ(blit_one(0x12345678, 0x00FFFFFF, at0(scaled(0))), 0x12345678u);
  // The fold call below has no buffer argument, so the frame pointer has to name this buffer
  // first.
  gfx_frame = buf();
  auto fold = [&] { gfx_blit_add_fold(0, 0, -1, -1, &one.pic, 0, 0); };
  EXPECT_EQ(blit_one(0x00C8C8C8, 0x00646464, fold), 0x00D3D3D3u);  // 511 - 300 = 211
  EXPECT_EQ(blit_one(0x00C8C8C8, 0x00373737, fold), 0x00FFFFFFu);  // 255 stays
  auto key = [](uint32_t* b, int32_t x, int32_t y, int32_t w, int32_t h, const picture* p,
                int32_t sx, int32_t sy) { gfx_blit_key(b, x, y, w, h, p, sx, sy, 0x00FF00FF); };
  EXPECT_EQ(blit_one(0x11111111, 0xFFFF00FF, at0(key)), 0x11111111u);
  EXPECT_EQ(blit_one(0x11111111, 0x00FF00FF, at0(key)), 0x00FF00FFu);

  owned_picture v(1, 1, 1);
  v.bytes[0] = 128;
  const uint8_t red[3] = {255, 0, 0};
  at(0, 0) = 0xFF000000;
  gfx_blit8_tint(buf(), 0, 0, -1, -1, &v.pic, 0, 0, red);
  // Red is 128 * 255 / 255 = 128, and the old alpha 0xFF is replaced by 0.
  EXPECT_EQ(at(0, 0), 0x00800000u);
  at(0, 0) = 0xFF000000;
  gfx_blit8_alpha(buf(), 0, 0, -1, -1, &v.pic, 0, 0, 255);
  EXPECT_EQ(at(0, 0), 0x00808080u);
  at(0, 0) = 0xFF000000;
  gfx_blit8_alpha(buf(), 0, 0, -1, -1, &v.pic, 0, 0, 254);
  EXPECT_EQ(at(0, 0), 0xFF000000u | 0x010101u * uint8_t(M(127, 128) + M(0, 0)));
}

TEST_F(BlitTest, AlphaBlitWeights) {
  // A linear table (row r holds c * r / 127): with source 0 over 254 each
  // weight a leaves 2 * (127 - a), so the weight can be read back.
  for (int r = 0; r < 384; ++r)
    for (int c = 0; c < 256; ++c) table[size_t(r) * 256 + c] = uint8_t(r < 128 ? c * r / 127 : r < 256 ? (c * r) >> 8 : c * (383 - r) / 127);
  // The table was rewritten in place, so the weights below would be unreliable if the blits went
  // on using what they remembered of the old rows.
  gfx_mul_table_changed();
  use_frame(4, 4);
  owned_picture one(1, 1, 4);
  // The source colour is 0, so only the destination's share is left. A weight of 64 leaves 254 *
  // 63 / 127 = 126, and 127 - 126 / 2 gives 64 back. Since 254 is twice 127, the division is exact
  // for every weight.
  auto weight_seen = [&](uint8_t use_alpha, uint32_t alpha, int32_t tint, int32_t op) {
    at(0, 0) = 0x5A000000u | 254u * 0x010101u;
    one.set32(0, 0, alpha << 24);
    gfx_blit_alpha(buf(), 0, 0, -1, -1, &one.pic, 0, 0, use_alpha, tint, op);
    return 127 - byte_of(at(0, 0), 0) / 2;
  };
  EXPECT_EQ(weight_seen(0, 0, 0, 255), 127);
  EXPECT_EQ(weight_seen(0, 0, 0, 0), 0);
  EXPECT_EQ(weight_seen(0, 0, 0, 3), 1);
  EXPECT_EQ(weight_seen(0, 0, 0, 2), 0);
  EXPECT_EQ(weight_seen(1, 128, 0, 255), 64);
  EXPECT_EQ(weight_seen(1, 128, 0, 254), 63);
  // Reads the pixel left by the last weight_seen call, which had set its alpha to 0x5A.
  EXPECT_EQ(byte_of(at(0, 0), 3), 0x5A);  // destination alpha untouched

  // Accumulated coverage: alpha 255 at full opacity adds 254, saturating.
  at(0, 0) = 200u << 24;
  one.set32(0, 0, 0xFF000000u);
  // 200 + 254 passes 255 and is held there instead of wrapping.
  gfx_blit_alpha_accum(buf(), 0, 0, -1, -1, &one.pic, 0, 0, 1, 0, 255);
  EXPECT_EQ(byte_of(at(0, 0), 3), 255);
  at(0, 0) = 0;
  gfx_blit_alpha_accum(buf(), 0, 0, -1, -1, &one.pic, 0, 0, 1, 0, 255);
  EXPECT_EQ(byte_of(at(0, 0), 3), 254);

  // A red tint keeps red at (s * 255) >> 8 and sends blue and green to 0.
  at(0, 0) = 0;
  one.set32(0, 0, 0xFF000000u | 200u << 16 | 200u << 8 | 200u);
  // The opacity of 3 must be ignored under a tint: the weight stays 255 >> 1 = 127, where opacity
  // would have brought it down to 1.
  gfx_blit_alpha(buf(), 0, 0, -1, -1, &one.pic, 0, 0, 1, 0x00FF0000, 3);
  EXPECT_EQ(byte_of(at(0, 0), 2), uint8_t(M(127, (200 * 255) >> 8) + M(0, 0)));
  EXPECT_EQ(byte_of(at(0, 0), 0), uint8_t(M(127, 0) + M(0, 0)));
}

// A source that lies in the destination buffer is copied as if pixel by
// pixel from left to right.
TEST_F(BlitTest, OverlappingCopyRunsForward) {
  use_frame(8, 1);
  for (int i = 0; i < 8; ++i) at(i, 0) = uint32_t(i + 1);
  // A picture laid over the frame's own memory. It owns nothing, so it must not be released.
  picture self{PIC_32BIT, 8, 1, reinterpret_cast<uint8_t*>(buf()), nullptr, nullptr, 0};
  // Each pixel is read after its left neighbour was written, so the 1 at column 0 spreads through
  // columns 1 to 6. A copy that kept the source intact would give 1, 1, 2, 3, 4, 5, 6, 8.
  gfx_blit(buf(), 1, 0, 6, 1, &self, 0, 0);
  EXPECT_EQ(frame, (std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 1, 8}));
}

}  // namespace
