/*
 * Checks how the output frame reaches display memory: copied, centred, cropped or stretched, with
 * the shutdown logo drawn in first, and then the scalers that shrink or enlarge a frame. Some
 * tests put recorders into output_kern and check the arguments of the call instead of pixels.
 * Where the real code runs, the value of a pixel tells which source pixel it came from. The
 * recorders append to vectors shared by the file, which are emptied before use.
 */
#include <cstring>

#include "core/base/runstate.h"
#include "posteffects/kernels/tables.h"
#include "tests/core/display/display_fixture.h"

namespace {

// The two pitches are in pixels, while output_display_draw takes its pitch in bytes.
struct resample_call {
  const uint32_t* dst;
  int32_t dw, dh;
  const uint32_t* src;
  int32_t sw, sh, src_pitch, dst_pitch;
};
std::vector<resample_call> resamples;
void fake_resample(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                   int32_t src_pitch, int32_t dst_pitch) {
  resamples.push_back({dst, dw, dh, src, sw, sh, src_pitch, dst_pitch});
}

class output_test : public display_fixture {
 protected:
  void SetUp() override {
    // The base resets the kernel table, so a test may install its recorders only after this has
    // run.
    display_fixture::SetUp();
    resamples.clear();
  }
  // Display memory of the output size, rows `pitch` bytes apart, filled
  // with 0xA5 so that untouched bytes show.
  std::vector<uint8_t> memory(int32_t pitch) {
    // The height is read at the time of the call, so a test must set output_height first.
    return std::vector<uint8_t>(static_cast<size_t>(pitch) * engine_settings.output_height, 0xA5);
  }
  static bool row_untouched(const std::vector<uint8_t>& m, int32_t pitch, int32_t y) {
    for (int32_t i = 0; i < pitch; ++i)
      if (m[static_cast<size_t>(y) * pitch + i] != 0xA5) return false;
    return true;
  }
};

TEST_F(output_test, OneToOneCopyIsExactAndKeepsThePadding) {
  for (int w : {1280, 1000}) {
    set_frame(w, 720);
    // 5184 or 4064 bytes, both multiples of 16, so once the base is aligned all the rows are.
    const int32_t pitch = w * 4 + 64;
    for (void (*copy)(uint8_t*, const uint32_t*, int32_t) : {frame_to_surface, frame_to_surface_scalar}) {
      // 16 bytes in, so that the streaming path's aligned rows are taken.
      std::vector<uint8_t> m(static_cast<size_t>(pitch) * 720 + 16, 0xA5);
      // Moves up to the next multiple of 16: an address ending in 4 gets 12 added. The outer
      // remainder turns 16 into 0 for an address already aligned; the 16 spare bytes cover the
      // largest move, 15.
      uint8_t* base = m.data() + (16 - reinterpret_cast<uintptr_t>(m.data()) % 16) % 16;
      copy(base, frame_.data(), pitch);
      for (int y = 0; y < 720; ++y) {
        ASSERT_EQ(std::memcmp(base + y * pitch, &frame_[static_cast<size_t>(y) * w], w * 4), 0) << w << " row " << y;
        for (int i = w * 4; i < pitch; ++i) ASSERT_EQ(base[y * pitch + i], 0xA5) << w << " row " << y;
      }
    }
  }
}

TEST_F(output_test, DrawAtTheFrameSizeCopies) {
  set_frame(1280, 720);
  // The recorder stays empty if equal sizes take the copy and not the resampler.
  output_kern.resample = fake_resample;
  const int32_t pitch = 1280 * 4;
  auto m = memory(pitch);
  output_display_draw(m.data(), pitch);
  EXPECT_TRUE(resamples.empty());
  EXPECT_EQ(std::memcmp(m.data(), frame_.data(), 1280 * 720 * 4), 0);
}

TEST_F(output_test, NoStretchCentresTheFrameAndLeavesTheBars) {
  set_frame(1280, 720);
  engine_settings.output_nostretch = 1;
  // The bars are (1024 - 720) / 2 = 152 rows each, so the picture takes rows 152 to 871. The
  // checks look at both sides of each edge.
  engine_settings.output_height = 1024;
  const int32_t pitch = 1280 * 4 + 32;
  auto m = memory(pitch);
  output_display_draw(m.data(), pitch);
  for (int y : {0, 151, 872, 1023}) EXPECT_TRUE(row_untouched(m, pitch, y)) << y;
  for (int y : {152, 500, 871}) EXPECT_FALSE(row_untouched(m, pitch, y)) << y;
  // The padding past each row stays.
  EXPECT_EQ(m[static_cast<size_t>(500) * pitch + 1280 * 4], 0xA5);

  // A relatively wider output: top 0, the whole output.
  output_kern.resample = fake_resample;
  // At the full width of 1920 the frame's shape would need 1080 rows, more than the 720 there are,
  // so no bars are left above and below.
  engine_settings.output_width = 1920;
  engine_settings.output_height = 720;
  auto w = memory(1920 * 4);
  output_display_draw(w.data(), 1920 * 4);
  ASSERT_EQ(resamples.size(), 1u);
  EXPECT_EQ(resamples[0].dst, reinterpret_cast<const uint32_t*>(w.data()));
  EXPECT_EQ(resamples[0].dh, 720);
}

TEST_F(output_test, KeepAspectCutsTheSidesOnlyWhenTheFrameIsWider) {
  struct row {
    int32_t fw, fh, ow, oh;
    int32_t first_col, cols;
  };
  const row rows[] = {
      {1280, 720, 1024, 768, 160, 960},  // columns 160..1119
      {640, 480, 1280, 720, 0, 640},     // the cut would be -107: no crop
  };
  for (const row& r : rows) {
    SetUp();
    set_frame(r.fw, r.fh);
    // Comes after SetUp, which would put the real kernel back.
    output_kern.resample = fake_resample;
    engine_settings_block& es = engine_settings;
    es.output_width = r.ow;
    es.output_height = r.oh;
    es.output_keep_aspect = 1;
    // First row: 720 * 1024 / 768 = 960 columns fit, and (1280 - 960) >> 1 = 160 are cut on each
    // side. Second row: 640 - 853 = -213, which the shift rounds down to -107; the draw must take
    // such a value as no crop.
    es.output_x0 = (r.fw - r.fh * r.ow / r.oh) >> 1;
    auto m = memory(r.ow * 4);
    output_display_draw(m.data(), r.ow * 4);
    ASSERT_EQ(resamples.size(), 1u);
    const resample_call& c = resamples[0];
    EXPECT_EQ(c.src, frame_.data() + r.first_col);
    EXPECT_EQ(c.sw, r.cols);
    EXPECT_EQ(c.sh, r.fh);
    // The source pitch stays the whole frame width even when fewer columns are read, or the next
    // row would start at the wrong pixel.
    EXPECT_EQ(c.src_pitch, r.fw);
    EXPECT_EQ(c.dw, r.ow);
    EXPECT_EQ(c.dh, r.oh);
    EXPECT_EQ(c.dst_pitch, r.ow);
  }
}

TEST_F(output_test, ScanLineWindowIsStretchedWithoutCrop) {
  set_frame(1280, 720);
  output_kern.resample = fake_resample;
  engine_settings_block& es = engine_settings;
  // Both ends belong to the window, so 100 rows are stretched to 720. The aspect setting and a cut
  // of 160 are also given, and must have no effect while only part of the frame is shown.
  es.output_row_first = 100;
  es.output_row_last = 199;
  es.output_keep_aspect = 1;
  es.output_x0 = 160;
  auto m = memory(1280 * 4);
  output_display_draw(m.data(), 1280 * 4);
  ASSERT_EQ(resamples.size(), 1u);
  EXPECT_EQ(resamples[0].src, frame_.data() + 100 * 1280);
  EXPECT_EQ(resamples[0].sw, 1280);
  EXPECT_EQ(resamples[0].sh, 100);
  EXPECT_EQ(resamples[0].dw, 1280);
  EXPECT_EQ(resamples[0].dh, 720);
}

struct blit_call {
  char kind;
  const uint32_t* buf;
  // The value of gfx_frame2 during the call, which shows whether the frames were swapped at that
  // moment.
  const uint32_t* frame_at_call;
  int32_t x, y;
  const picture* pic;
};
std::vector<blit_call> blits;
void fake_alpha(uint32_t* buf, int32_t x, int32_t y, int32_t, int32_t, const picture* pic, int32_t, int32_t,
                uint8_t, int32_t, int32_t) {
  blits.push_back({'a', buf, gfx_frame2, x, y, pic});
}
void fake_add(uint32_t* buf, int32_t x, int32_t y, int32_t, int32_t, const picture* pic, int32_t, int32_t,
              int32_t) {
  blits.push_back({'s', buf, gfx_frame2, x, y, pic});
}

TEST_F(output_test, ShutdownLogoGoesOntoTheOutputFrameBetweenTheSwaps) {
  // SetUp empties only the resample list.
  blits.clear();
  output_kern.blit_alpha = fake_alpha;
  output_kern.blit_add_scaled = fake_add;
  // The pictures have sizes but no pixels. That is enough, because the recorders do not read them.
  shutdown_logo_1 = picture{PIC_32BIT, 20, 10, nullptr, nullptr, nullptr, 0};
  shutdown_logo_2 = picture{PIC_32BIT, 30, 6, nullptr, nullptr, nullptr, 0};
  shutdown_logo_3 = picture{PIC_32BIT, 8, 4, nullptr, nullptr, nullptr, 0};
  auto m = memory(64 * 4);

  output_display_draw(m.data(), 64 * 4);  // not quitting
  EXPECT_TRUE(blits.empty());

  engine_state.store(ENGINE_QUIT);
  output_display_draw(m.data(), 64 * 4);
  ASSERT_EQ(blits.size(), 3u);
  EXPECT_EQ(blits[0].kind, 'a');
  EXPECT_EQ(blits[0].x, (64 - 20) / 2);
  EXPECT_EQ(blits[0].y, (32 - 10) / 2);
  EXPECT_EQ(blits[1].kind, 'a');
  // Logo 2 takes its column from the width of logo 1: 22, where its own width would give 17. Its
  // row is (32 - 6 + 300) / 2 = 163, below this small frame, which does no harm as the recorder
  // writes nothing.
  EXPECT_EQ(blits[1].x, (64 - 20) / 2);
  EXPECT_EQ(blits[1].y, (32 - 6 + 300) / 2);
  EXPECT_EQ(blits[2].kind, 's');
  EXPECT_EQ(blits[2].x, (64 - 8) / 2);
  EXPECT_EQ(blits[2].y, (32 - 4) / 2);
  for (const blit_call& b : blits) {
    EXPECT_EQ(b.buf, frame_.data());           // the output frame itself
    EXPECT_EQ(b.frame_at_call, other_.data());  // drawn while swapped
  }
  // Both pointers must be back in place after the draw.
  EXPECT_EQ(gfx_frame2, frame_.data());
  EXPECT_EQ(gfx_frame, other_.data());

  blits.clear();
  ini_add_line("no_shutdown_logo");
  output_display_draw(m.data(), 64 * 4);
  EXPECT_TRUE(blits.empty());
  // The logos are globals, and the next test counts on finding them empty.
  shutdown_logo_1 = shutdown_logo_2 = shutdown_logo_3 = picture{};
}

// The real blit kernels are in place here, and with empty pictures the frame must come through
// unchanged and be copied as usual.
TEST_F(output_test, EmptyShutdownLogoLeavesTheFrame) {
  engine_state.store(ENGINE_QUIT);
  const std::vector<uint32_t> before = frame_;
  auto m = memory(64 * 4);
  output_display_draw(m.data(), 64 * 4);
  EXPECT_EQ(frame_, before);
  EXPECT_EQ(std::memcmp(m.data(), frame_.data(), 64 * 32 * 4), 0);
}

// Source frames whose pixel (x, y) is (y << 12) | x, or flat 4 with one
// marked pixel.
std::vector<uint32_t> coded(int w, int h) {
  std::vector<uint32_t> v(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(y << 12 | x);
  return v;
}

// The picks take neighbouring pixels in pairs, not evenly spaced ones. From 1280 to 320 pair j
// starts at 8j, so column 3, the second of pair 1, takes source column 9 and not 12. Rows are
// evenly spaced: row 2 takes row 8. The picture is 180 rows high, which leaves bars of 30.
TEST(preview_scalers, PickBarsAndPositions) {
  using fn = void (*)(const uint32_t*, uint32_t*, int32_t);
  struct row {
    fn f;
    int sw, sh, dw, dh;
    int bar;
    int dx, dy;  // a destination pixel in the image ...
    int sx, sy;  // ... and the source pixel it takes
  };
  const row rows[] = {
      {shrink_1280x720_to_320x240_pick, 1280, 720, 320, 240, 30, 3, 2, 4 * 2 + 1, 8},
      {shrink_1920x1080_to_320x240_pick, 1920, 1080, 320, 240, 30, 2, 1, 12, 6},
      {shrink_640x480_to_320x240_pick, 640, 480, 320, 240, 0, 5, 7, 9, 14},
      {shrink_800x600_to_320x240_pick, 800, 600, 320, 240, 0, 2, 1, 5, 3},   // pairs from 5j, rows ceil(5r/2)
      {shrink_800x600_to_320x240_pick, 800, 600, 320, 240, 0, 3, 2, 6, 5},
      {shrink_800x600_to_320x240_pick, 800, 600, 320, 240, 0, 319, 239, 796, 598},
  };
  for (const row& r : rows) {
    const auto src = coded(r.sw, r.sh);
    // Four pixels of padding per row, which keep the marker value if the scaler stays inside the
    // picture.
    const int32_t pitch = r.dw * 4 + 16;
    std::vector<uint32_t> dst(static_cast<size_t>(pitch / 4) * r.dh, 0xDEADBEEF);
    r.f(src.data(), dst.data(), pitch);
    auto at = [&](int x, int y) { return dst[static_cast<size_t>(y) * (pitch / 4) + x]; };
    EXPECT_EQ(at(r.dx, r.bar + r.dy), static_cast<uint32_t>(r.sy << 12 | r.sx)) << r.dw << " from " << r.sw;
    if (r.bar) {
      EXPECT_EQ(at(0, 0), 0u);
      EXPECT_EQ(at(r.dw - 1, r.bar - 1), 0u);
      EXPECT_EQ(at(r.dw - 1, r.dh - r.bar), 0u);
      EXPECT_EQ(at(r.dw - 1, r.dh - 1), 0u);
      // Column 1 and not 0, because source pixel (0, 0) has the code 0 and would look like a bar.
      EXPECT_NE(at(1, r.bar), 0u);
    }
    EXPECT_EQ(at(r.dw, 0), 0xDEADBEEFu);  // the padding
  }
}

// The samples are two neighbours in each of two rows half a step apart. From 1280 x 720 to 320 x
// 240 the step is 4, so pixel (5, 3) starts at (20, 12) and its fourth sample is (21, 14).
TEST(preview_scalers, AverageOfFourSamples) {
  using fn = void (*)(const uint32_t*, uint32_t*, int32_t);
  struct row {
    fn f;
    int sw, sh, dw, dh, bar;
    int dx, dy;  // a destination pixel ...
    int mx, my;  // ... and its fourth sample (right and d rows down)
  };
  const row rows[] = {
      {shrink_1280x720_to_320x240_avg, 1280, 720, 320, 240, 30, 5, 3, 21, 14},
      {shrink_1920x1080_to_320x240_avg, 1920, 1080, 320, 240, 30, 5, 3, 31, 21},
      {shrink_1280x720_to_160x120_avg, 1280, 720, 160, 120, 15, 2, 1, 17, 12},
      {shrink_1920x1080_to_160x120_avg, 1920, 1080, 160, 120, 15, 2, 1, 25, 18},
      {shrink_640x480_to_160x120_avg, 640, 480, 160, 120, 0, 2, 1, 9, 6},
      {shrink_800x600_to_160x120_avg, 800, 600, 160, 120, 0, 2, 1, 11, 7},
      {shrink_1280x720_to_640x480_avg, 1280, 720, 640, 480, 60, 4, 3, 9, 7},
      {shrink_1920x1080_to_640x480_avg, 1920, 1080, 640, 480, 60, 4, 3, 13, 10},
      {shrink_640x480_to_320x240_avg, 640, 480, 320, 240, 0, 4, 3, 9, 7},
      {shrink_800x600_to_320x240_avg, 800, 600, 320, 240, 0, 1, 1, 4, 4},  // ceil(5/2) = 3, then +1
      {shrink_800x600_to_320x240_avg, 800, 600, 320, 240, 0, 2, 2, 6, 6},
  };
  for (const row& r : rows) {
    std::vector<uint32_t> src(static_cast<size_t>(r.sw) * r.sh, 0x04040404);
    src[static_cast<size_t>(r.my) * r.sw + r.mx] = 0x80808080;
    std::vector<uint32_t> dst(static_cast<size_t>(r.dw) * r.dh, 0xDEADBEEF);
    r.f(src.data(), dst.data(), r.dw * 4);
    // (4 + 4 + 4 + 128) >> 2 in each of the four bytes.
    EXPECT_EQ(dst[static_cast<size_t>(r.bar + r.dy) * r.dw + r.dx], 0x23232323u) << r.dw << " from " << r.sw;
    // The pixel to the right keeps the flat value, so the marked sample counts for one column
    // only.
    EXPECT_EQ(dst[static_cast<size_t>(r.bar + r.dy) * r.dw + r.dx + 1], 0x04040404u);
    if (r.bar) {
      EXPECT_EQ(dst[static_cast<size_t>(r.bar - 1) * r.dw], 0u);
    }
  }
}

class nearest_scalers : public display_fixture {};

TEST_F(nearest_scalers, StepsBarsAndTheClampedBilinearNeighbour) {
  set_frame(1280, 720);
  std::vector<uint32_t> dst(1024 * 768, 0xDEADBEEF);
  scale_frame_to_1024x768_aspect(frame_.data(), dst.data(), 1024 * 4);
  // h = 576, bars of 96 rows; sx = 320, sy = 320.
  EXPECT_EQ(dst[0], 0u);
  EXPECT_EQ(dst[95 * 1024 + 1023], 0u);
  EXPECT_EQ(dst[(96 + 576) * 1024], 0u);
  // Steps are in 1/256 of a pixel, so 320 means 1.25. Column 3 takes 960 >> 8 = 3; in the next
  // check row 2 takes 640 >> 8 = 2 and column 1 takes 1.
  EXPECT_EQ(dst[96 * 1024 + 3], static_cast<uint32_t>(3 * 320 >> 8));
  EXPECT_EQ(dst[(96 + 2) * 1024 + 1], static_cast<uint32_t>((2 * 320 >> 8) << 12 | (320 >> 8)));

  std::vector<uint32_t> win(100 * 50, 0);
  // Rows 100 to 199 go to 50 rows, a step of 512 or two rows: row 49 takes row 198. The column
  // step is 1280 * 256 / 100 = 3276, so column 1 takes column 12.
  scale_window_nearest(frame_.data(), win.data(), 100, 50, 100, 199, 100 * 4);
  EXPECT_EQ(win[0], static_cast<uint32_t>(100 << 12));
  EXPECT_EQ(win[49 * 100 + 1], static_cast<uint32_t>((100 + (49 * 512 >> 8)) << 12 | (3276 >> 8)));

  // Side columns beside a narrow picture are not written.
  std::vector<uint32_t> wide(400 * 100, 0xDEADBEEF);
  scale_frame_aspect(frame_.data(), wide.data(), 400, 100, 400 * 4);
  EXPECT_EQ(wide[110], 0xDEADBEEFu);  // w' = 177, from column 111
  EXPECT_EQ(wide[111], 0u);
  // The last picture column, 111 + 176. The step is 327680 / 177 = 1851, and 176 * 1851 >> 8 gives
  // source column 1272.
  EXPECT_EQ(wide[287], static_cast<uint32_t>(176 * (1280 * 256 / 177) >> 8));
  EXPECT_EQ(wide[288], 0xDEADBEEFu);

  // A 640-pixel source of exactly its size: the last column's right
  // neighbour stays on the row (AddressSanitizer sees a read past it).
  set_frame(640, 480);
  // The weights must be ready before the scaler runs and before the table is read below.
  bilinear_weights_init();
  // A buffer of its own, because frame_ has a spare row at its end that would hide a read past the
  // last row.
  std::vector<uint32_t> flat(640 * 480, 0x00102030);
  std::vector<uint32_t> big(1024 * 768, 0xFF000000);
  scale_640rows_to_1024_bilinear(flat.data(), big.data(), 1024 * 4);
  // Column 1023 at row 766: fractions 96 and 192 of 256.
  const uint8_t* w = pfx_bilinear_weights[12 * 16 + 6];
  // The source is flat, so only the sum of the four weights matters. It is taken from the table,
  // not assumed to be 256.
  const uint32_t sum = w[0] + w[1] + w[2] + w[3];
  const uint32_t expect = 0xFF000000u | (0x10 * sum >> 8) << 16 | (0x20 * sum >> 8) << 8 | (0x30 * sum >> 8);
  EXPECT_EQ(big[766 * 1024 + 1023], expect);  // the fourth byte is not written
  // Row 767 would lie at source row 479.375 and need a row 480, which a source of 480 rows does
  // not have.
  EXPECT_EQ(big[767 * 1024], 0xFF000000u);       // 767 rows
}

}  // namespace
