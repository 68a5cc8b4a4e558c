// One table drives every kernel that maps (destination, source, factor) to
// a pixel: each runs on every path against a model written from the
// kernel's formula, over every byte pair and over random small frames.
#include <algorithm>
#include <functional>
#include <string>

#include "gfx/raster/luma_key.h"
#include "tests/gfx/raster/kernels_fixture.h"

namespace {

// Works out the expected pixels in plain integer arithmetic, runs the real kernel on a copy of the
// same input and compares whole buffers, so a write outside the kernel's extent fails like a wrong
// pixel. Rows come from cases(); check() asks covered() how many pixels a row may change, fills
// those from the row's model and then tries each path. Model and kernel share global state (frame
// size, mask, lookup, luma key table), so SetUp() and frame() must run before check().
enum extent_kind { COUNT_PAIRS, COUNT_EACH, FRAME_PAIRS, FRAME_EACH, QUARTER };

using model_fn = std::function<uint32_t(uint32_t d, uint32_t s, int64_t f, int64_t i)>;
using run_fn = std::function<void(uint32_t* dst, const uint32_t* src, int64_t f, int32_t count)>;
using byte_fn = std::function<int(int d, int s, int64_t f, int k)>;

struct kernel_case {
  std::string name;
  extent_kind extent;
  // Set for kernels called with a source; only these rows get the trials where source and
  // destination are the same buffer.
  bool two_inputs;
  // Plain factors, levels or four packed channel values, in 64 bits so that 0xFFFFFFFF stays
  // positive.
  std::vector<int64_t> factors;
  model_fn model;
  run_fn run;
};

// Length of the run a kernel may write, counted from its first pixel. On a 7 x 3 frame with count
// -1, COUNT_PAIRS gives 20 of the 21 pixels, while FRAME_PAIRS gives three pairs a row, 18, taken
// as one unbroken run and not as six pixels in each row.
int64_t covered(extent_kind e, int32_t count, int64_t w, int64_t h) {
  const int64_t n = count == -1 ? w * h : count;
  switch (e) {
    case COUNT_PAIRS: return n / 2 * 2;
    case COUNT_EACH: return n;
    case FRAME_PAIRS: return w / 2 * 2 * h;
    case FRAME_EACH: return w * h;
    // Two pixels for each full eight of width: 33 x 3 gives 24, and a width below 8 gives none.
    case QUARTER: return w / 8 * 2 * h;
  }
  return 0;
}

// The op must return 0 to 255: its result is merged without a mask, so a larger or negative value
// would spill into the higher channels.
model_fn bytewise(byte_fn op) {
  return [op](uint32_t d, uint32_t s, int64_t f, int64_t) {
    uint32_t out = 0;
    for (int k = 0; k < 4; k++) out |= uint32_t(op(byte_of(d, k), byte_of(s, k), f, k)) << (8 * k);
    return out;
  };
}

// Rounds down, not towards zero, so a small factor moves a byte down but not up: from 10 to 9 at
// factor 1 gives 9, from 9 to 10 stays 9.
int fade(int d, int s, int64_t f) { return int(d + floor_div((s - d) * f, 256)); }
int sat(int64_t v) { return int(std::clamp<int64_t>(v, 0, 255)); }

// Mask and lookup of the masked fade; the luma key slot of the keyed fade.
uint8_t g_mask[1 << 16];
uint8_t g_lut[256];
constexpr int KEY_SLOT = 5;

// Fills a slot of factors in the table's three runs for key level k.
void build_key_slot(int slot, int k) {
  uint32_t* e = luma_key_table.key_factors[slot];
  int at = 0;
  // For k = -40 this writes 648 zeros, then 336 steps of three entries rising from 0 to 254, then
  // 255 from entry 1656 on. A k below -256 would run past the 2304 entries.
  for (; at < 768 + 3 * k; at++) e[at] = 0;
  for (int j = 0; j < 256 - 2 * k; j++)
    for (int r = 0; r < 3; r++) e[at++] = uint32_t(j * 255 / (256 - 2 * k)) * 65537u;
  for (; at < 2304; at++) e[at] = 255u * 65537u;
}

const std::vector<int64_t> FADES = {0, 1, 63, 64, 126, 127, 128, 129, 254, 255, 256};
// Stops at 255 because the mix formulas weigh the destination by 255 - f, which would turn
// negative at 256. The values about 127 and 128 straddle the points where those formulas change
// branch.
const std::vector<int64_t> MIXES = {0, 1, 63, 64, 126, 127, 128, 129, 254, 255};
// One dummy factor, since an empty list would skip the kernel in one test and divide by zero when
// the other picks a factor.
const std::vector<int64_t> NONE = {0};

std::vector<kernel_case> cases() {
  // All eight bytes differ, so a swapped channel or the wrong colour of the two shows up in the
  // result.
  const uint32_t lo = 0x11223344, hi = 0xA0B0C0D0;
  return {
      {"xfade", COUNT_PAIRS, true, FADES,
       bytewise([](int d, int s, int64_t f, int) { return fade(d, s, f); }),
       [](uint32_t* d, const uint32_t* s, int64_t f, int32_t n) { pix_xfade(d, s, int32_t(f), n); }},
      {"xfade_mask", FRAME_PAIRS, true, NONE,
       [](uint32_t d, uint32_t s, int64_t, int64_t i) {
         // The index counts from the first destination pixel, so the mask lines up with the
         // kernel's start even when that lies inside the buffer.
         return bytewise([i](int dd, int ss, int64_t, int) { return fade(dd, ss, g_lut[g_mask[i]]); })(d, s, 0, i);
       },
       [](uint32_t* d, const uint32_t* s, int64_t, int32_t) { pix_xfade_mask(d, s, g_mask, g_lut); }},
      {"xfade_lumakey", COUNT_EACH, true, MIXES,
       [](uint32_t d, uint32_t s, int64_t level, int64_t i) {
         // Each level slides the window by six entries, and the colour sum, without alpha, picks
         // within it: level 10 and sum 3 read entry 63. The highest read here is 6 x 255 + 765 =
         // 2295.
         const uint32_t e = luma_key_table.key_factors[KEY_SLOT][6 * level + byte_of(s, 0) + byte_of(s, 1) + byte_of(s, 2)];
         return bytewise([e](int dd, int ss, int64_t, int k) { return fade(dd, ss, k & 1 ? e >> 16 : e & 0xFFFF); })(d, s, 0, i);
       },
       [](uint32_t* d, const uint32_t* s, int64_t f, int32_t n) { pix_xfade_lumakey(KEY_SLOT, d, s, int32_t(f), n); }},
      {"mix_add", COUNT_PAIRS, true, MIXES,
       bytewise([](int d, int s, int64_t f, int) {
         return f < 128 ? sat(d + s * f / 128) : sat(s + d * (255 - f) / 128);
       }),
       [](uint32_t* d, const uint32_t* s, int64_t f, int32_t n) { pix_mix_add(d, s, int32_t(f), n); }},
      {"mix_add_fold", COUNT_EACH, true, MIXES,
       bytewise([](int d, int s, int64_t f, int) {
         // Switches at 127, one earlier than mix_add. There the destination's weight is 128/128,
         // so 100 and 200 sum to 300, which folds to 211.
         const int64_t v = f < 127 ? d + s * f / 128 : s + d * (255 - f) / 128;
         return int(v <= 255 ? v : 511 - v);
       }),
       [](uint32_t* d, const uint32_t* s, int64_t f, int32_t n) { pix_mix_add_fold(d, s, int32_t(f), n); }},
      {"mix_sub_fold", FRAME_EACH, true, MIXES,
       bytewise([](int d, int s, int64_t f, int) {
         const int64_t v = f < 127 ? d - s * f / 128 : d * (255 - f) / 128 - s;
         // Negative results mirror about -1/2, so -1 becomes 0: 50 - 196 = -146 gives 145, and the
         // lowest value, -255, gives 254.
         return int(v >= 0 ? v : -v - 1);
       }),
       [](uint32_t* d, const uint32_t* s, int64_t f, int32_t) { pix_mix_sub_fold(d, s, int32_t(f)); }},
      {"mix_multiply", FRAME_PAIRS, true, MIXES,
       bytewise([](int d, int s, int64_t f, int) {
         const int m = d * s / 256;
         // Fades from destination to product, then from product to source. Factor 128 is the bare
         // product; 255 fades by only 254/256, so it can stop just short of the source.
         return f < 128 ? fade(d, m, 2 * f) : fade(m, s, 2 * f - 256);
       }),
       [](uint32_t* d, const uint32_t* s, int64_t f, int32_t) { pix_mix_multiply(d, s, int32_t(f)); }},
      {"add", FRAME_PAIRS, true, NONE, bytewise([](int d, int s, int64_t, int) { return sat(d + s); }),
       [](uint32_t* d, const uint32_t* s, int64_t, int32_t) { pix_add(d, s); }},
      {"sub", FRAME_PAIRS, true, NONE, bytewise([](int d, int s, int64_t, int) { return sat(d - s); }),
       [](uint32_t* d, const uint32_t* s, int64_t, int32_t) { pix_sub(d, s); }},
      {"sub3", FRAME_PAIRS, true, NONE, bytewise([](int d, int s, int64_t, int) { return sat(s - d); }),
       [](uint32_t* d, const uint32_t* s, int64_t, int32_t) { pix_sub3(d, d, s); }},
      {"multiply", FRAME_PAIRS, true, NONE, bytewise([](int d, int s, int64_t, int) { return d * s / 256; }),
       [](uint32_t* d, const uint32_t* s, int64_t, int32_t) { pix_multiply(d, s); }},
      {"scale", FRAME_PAIRS, true, FADES, bytewise([](int, int s, int64_t f, int) { return int(s * f / 256); }),
       [](uint32_t* d, const uint32_t* s, int64_t f, int32_t) { pix_scale(d, s, int32_t(f)); }},
      {"scale_quarter", QUARTER, true, FADES,
       bytewise([](int, int s, int64_t f, int) { return int(s * f / 256); }),
       [](uint32_t* d, const uint32_t* s, int64_t f, int32_t) { pix_scale_quarter(d, s, int32_t(f)); }},
      {"add_const", COUNT_PAIRS, false, {0x00000010, 0x80402010, 0xFFFFFFFF, 0x01FF0080},
       bytewise([](int c, int, int64_t v, int k) { return sat(c + byte_of(uint32_t(v), k)); }),
       [](uint32_t* d, const uint32_t*, int64_t v, int32_t n) { pix_add_const(d, uint32_t(v), n); }},
      {"invert_mix", FRAME_PAIRS, false, FADES,
       bytewise([](int c, int, int64_t f, int) { return fade(c, 255 - c, f); }),
       [](uint32_t* d, const uint32_t*, int64_t f, int32_t) { pix_invert_mix(d, int32_t(f)); }},
      {"luma_to_alpha", FRAME_PAIRS, false, NONE,
       [](uint32_t c, uint32_t, int64_t, int64_t) { return (c & 0x00FFFFFF) | uint32_t(luma_of(c)) << 24; },
       [](uint32_t* d, const uint32_t*, int64_t, int32_t) { pix_luma_to_alpha(d); }},
      {"grey", FRAME_PAIRS, false, NONE,
       [](uint32_t c, uint32_t, int64_t, int64_t) { return uint32_t(luma_of(c)) * 0x01010101u; },
       [](uint32_t* d, const uint32_t*, int64_t, int32_t) { pix_grey(d); }},
      {"saturation", FRAME_PAIRS, false, {0, 1, 63, 64, 65, 126, 127, 128},
       [](uint32_t c, uint32_t, int64_t s, int64_t i) {
         const int l = luma_of(c);
         // Scales the distance from the luma, alpha included: 0 sets all four bytes to the luma,
         // 64 changes nothing and more pushes them apart until they clamp.
         return bytewise([l](int cc, int, int64_t ss, int) { return sat(l + floor_div((cc - l) * ss, 64)); })(c, 0, s, i);
       },
       [](uint32_t* d, const uint32_t*, int64_t s, int32_t) { pix_saturation(d, int32_t(s)); }},
      {"scale_channels", FRAME_PAIRS, false, {0x00000000, 0xFFFFFFFF, 0x01804020, 0x00FF8001},
       bytewise([](int c, int, int64_t v, int k) { return c * byte_of(uint32_t(v), k) / 256; }),
       [](uint32_t* d, const uint32_t*, int64_t v, int32_t) { pix_scale_channels(d, uint32_t(v)); }},
      {"threshold", FRAME_PAIRS, false, {0, 1, 127, 128, 254, 255, 256, 300},
       [lo, hi](uint32_t c, uint32_t, int64_t t, int64_t) {
         // Just the low byte of t counts, so 256 acts as 0 and 300 as 44. At 0 the limit is 764
         // and only white passes; at 255 it is held to 0, so black still gets lo.
         const int64_t limit = std::max<int64_t>(0, 3 * (255 - (t & 255)) - 1);
         return byte_of(c, 0) + byte_of(c, 1) + byte_of(c, 2) > limit ? hi : lo;
       },
       [lo, hi](uint32_t* d, const uint32_t*, int64_t t, int32_t) { pix_threshold(d, int32_t(t), lo, hi); }},
      {"threshold_rgb", FRAME_PAIRS, false, {0, 1, 127, 128, 254, 255, 256},
       bytewise([lo, hi](int c, int, int64_t t, int k) {
         // Each channel chooses for itself, so a pixel can mix bytes of both colours. At t = 0 no
         // byte exceeds 255 and even white gives lo.
         return byte_of(c > 255 - (t & 255) ? hi : lo, k);
       }),
       [lo, hi](uint32_t* d, const uint32_t*, int64_t t, int32_t) { pix_threshold_rgb(d, int32_t(t), lo, hi); }},
  };
}

class KernelTable : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    for (auto& m : g_mask) m = uint8_t(rng());
    // The first four entries pin the factors 0, 255, 1 and 128, which random bytes might miss.
    for (int i = 0; i < 256; i++) g_lut[i] = uint8_t(i < 4 ? (i == 0 ? 0 : i == 1 ? 255 : i == 2 ? 1 : 128) : rng());
    build_key_slot(KEY_SLOT, -40);
  }

  // Runs the case on every path over dst/src (src may be dst itself) and
  // checks every pixel of the buffer against the model, outside the extent
  // against the untouched input.
  void check(const kernel_case& c, std::vector<uint32_t>& dst_mem, size_t dst_at,
             const std::vector<uint32_t>& src_mem, size_t src_at, bool same, int64_t f,
             int32_t count, const std::string& where) {
    const int64_t n = covered(c.extent, count, gfx_frame_width, gfx_frame_height);
    // Starting from the input makes the pixels before dst_at and after the extent expected
    // unchanged.
    std::vector<uint32_t> want = dst_mem;
    for (int64_t i = 0; i < n; i++) {
      const uint32_t d = dst_mem[dst_at + i];
      // A self-blend takes the source from the untouched input, so a kernel that reads back a
      // pixel it has already written would not match.
      const uint32_t s = same ? d : src_mem[src_at + i];
      want[dst_at + i] = c.model(d, s, f, i);
    }
    for (uint8_t path : PIX_PATHS) {
      pix_path_set(path);
      std::vector<uint32_t> got = dst_mem, src_copy = src_mem;
      uint32_t* d = got.data() + dst_at;
      c.run(d, same ? d : src_copy.data() + src_at, f, count);
      for (size_t i = 0; i < got.size(); i++)
        if (got[i] != want[i]) {
          ADD_FAILURE() << c.name << " path " << int(path) << " f " << f << " " << where << " pixel "
                        << int64_t(i) - int64_t(dst_at) << " got " << std::hex << got[i] << " want "
                        << want[i];
          // Reports one pixel and skips the remaining paths for this input; the failure is not
          // fatal, so the caller goes on to the next factor or case.
          return;
        }
    }
  }
};

TEST_F(KernelTable, EveryBytePairAndFactorMatchesTheFormulaOnEveryPath) {
  // 256 x 64 pixels hold all 65,536 (destination, source) byte pairs.
  frame(256, 64);
  std::vector<uint32_t> dst(256 * 64), src(256 * 64);
  auto* db = reinterpret_cast<uint8_t*>(dst.data());
  auto* sb = reinterpret_cast<uint8_t*>(src.data());
  for (int j = 0; j < 65536; j++) {
    // The low byte of j goes to the destination and the high byte to the source: j = 0x1234 pairs
    // 0x34 with 0x12. Each pair lands in one channel only, and every source pixel is grey, so
    // mixed colours are left to the random test.
    db[j] = uint8_t(j);
    sb[j] = uint8_t(j >> 8);
  }
  for (const auto& c : cases())
    for (int64_t f : c.factors) check(c, dst, 0, src, 0, false, f, -1, "byte pairs");
}

TEST_F(KernelTable, RandomOddFramesCountsOffsetsAndSelfBlendsMatchOnEveryPath) {
  for (const auto& c : cases())
    for (int trial = 0; trial < 48; trial++) {
      const int32_t w = 1 + int32_t(rng() % 33), h = 1 + int32_t(rng() % 3);
      frame(w, h);
      // Every eighth trial covers the whole frame; the others use 2 to 33 pixels, which may be
      // more than the frame holds.
      const int32_t count = trial % 8 == 7 ? -1 : 2 + int32_t(rng() % 32);
      const size_t dst_at = rng() % 4, src_at = rng() % 4;  // starts off the 16-byte grid
      // Room for the larger of count and frame; with a start offset of at most 3, at least five of
      // the eight extra pixels stay behind the run to catch overruns.
      const size_t size = size_t(std::max<int64_t>(count, int64_t(w) * h)) + 8;
      std::vector<uint32_t> dst = random_pixels(size), src = random_pixels(size);
      const bool same = c.two_inputs && trial % 4 == 0;
      const int64_t f = c.factors[rng() % c.factors.size()];
      check(c, dst, dst_at, src, src_at, same, f, count,
            "frame " + std::to_string(w) + "x" + std::to_string(h) + " count " + std::to_string(count));
    }
}

}  // namespace
