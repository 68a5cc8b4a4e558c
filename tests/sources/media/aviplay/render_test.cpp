#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "gfx/raster/kernels.h"
#include "tests/sources/media/aviplay/source_fixture.h"

namespace aviplay_test {
namespace {

class AviRender : public AviSource {
 protected:
  // A deck playing a fresh w x h clip at position frame.
  std::unique_ptr<sdeck> playing(int32_t w, int32_t h, int32_t frame, bool nostretch = false) {
    avi_clip_reset();
    const int32_t i = clip("c.avi", 100, 0, w, h);
    avi_clip_table[i].nostretch = nostretch;
    auto d = fresh();
    apply(*d, "file,c.avi");
    d->s.frame = frame;
    return d;
  }
};

TEST_F(AviRender, UnscaledPathsFillBandOrCentreTheClip) {
  const int32_t W = 16, H = 12;
  // Expected pixel of the deck's frame at (x, y) for frame 3; 0 is black.
  struct Case {
    const char* name;
    int32_t w, h;
    bool nostretch;
    std::function<uint32_t(int32_t, int32_t)> px;
  } cases[] = {
      {"half width, half height", 8, 6, false, [](int32_t x, int32_t y) { return fake_px(x / 2, y / 2, 3); }},
      {"half width, shorter", 8, 4, false,
       [](int32_t x, int32_t y) { return y < 2 || y >= 10 ? 0 : fake_px(x / 2, (y - 2) / 2, 3); }},
      {"half width, taller: its middle rows", 8, 12, false,
       [](int32_t x, int32_t y) { return fake_px(x / 2, y / 2 + 3, 3); }},
      {"full width", 16, 6, false, [](int32_t x, int32_t y) { return y < 3 || y >= 9 ? 0 : fake_px(x, y - 3, 3); }},
      {"nostretch", 4, 4, true,
       [](int32_t x, int32_t y) { return x < 6 || x >= 10 || y < 4 || y >= 8 ? 0 : fake_px(x - 6, y - 4, 3); }},
      // Taller than the frame: the copy is clipped, not started above it.
      {"nostretch, half width, taller than the frame", 8, 20, true,
       [](int32_t x, int32_t y) { return x < 4 || x >= 12 ? 0 : fake_px(x - 4, y + 4, 3); }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    auto d = playing(t.w, t.h, 3, t.nostretch);
    std::fill(d->px.begin(), d->px.end(), 0xABCDEFu);
    render(*d);
    for (int32_t y = 0; y < H; y++)
      for (int32_t x = 0; x < W; x++) ASSERT_EQ(d->at(x, y), t.px(x, y)) << x << "," << y;
    EXPECT_EQ(d->s.fetched, 3);
    // The deck's last frame holds what it delivered.
    EXPECT_EQ(std::memcmp(*slot_frame(FRAME_ROLE_KEEP, 0), d->fp, size_t(W) * H * 4), 0);
    send(*d, MSG_LEAVE);
  }
}

TEST_F(AviRender, AStretchMapFillsTheFrame) {
  auto d = playing(32, 12, 5);
  ASSERT_NE(avi_clip_table[0].stretch_map, nullptr);
  render(*d);
  // 32 x 12 over 16 x 12: every second column, every row.
  EXPECT_EQ(d->at(0, 0), fake_px(0, 0, 5));
  EXPECT_EQ(d->at(15, 11), fake_px(30, 11, 5));
  send(*d, MSG_LEAVE);
}

TEST_F(AviRender, TheWidePathOnlyIntoA640x480Frame) {
  frames(640, 480);
  auto d = playing(320, 240, 7);
  render(*d);
  EXPECT_EQ(d->at(0, 0), fake_px(0, 0, 7));
  EXPECT_EQ(d->at(639, 479), fake_px(319, 239, 7));
  send(*d, MSG_LEAVE);
  // Into a 640 x 360 frame it is doubled pixel by pixel, showing its middle
  // 180 rows, and nothing is written past the frame.
  frames(640, 360);
  auto e = playing(320, 240, 7);
  render(*e);
  EXPECT_EQ(e->at(0, 0), fake_px(0, 30, 7));
  EXPECT_EQ(e->at(639, 359), fake_px(319, 209, 7));
  send(*e, MSG_LEAVE);
}

TEST_F(AviRender, ShownPositionsWrapAndDeinterlaceByField) {
  // A loop of one position shows it, wherever the deck is.
  auto d = playing(8, 6, 9);
  d->s.frame_start = d->s.frame_end = 5;
  render(*d);
  EXPECT_EQ(d->s.fetched, 5);
  d->s.frame_start = 2;
  d->s.frame_end = 6;
  d->s.frame = 17;  // 17 - 4 - 4 - 4 = 5
  render(*d);
  EXPECT_EQ(d->s.fetched, 5);
  d->s.frame = -3;  // -3 + 4 + 4 = 5
  render(*d);
  EXPECT_EQ(d->s.fetched, 5);
  send(*d, MSG_LEAVE);

  // Two successive positions: the two fields of one frame.
  avi_clip_reset();
  const int32_t i = clip("f.avi", 100, 0, 8, 6);
  avi_clip_table[i].deinterlace = 1;
  auto e = fresh();
  apply(*e, "file,f.avi");
  std::vector<uint32_t> raw(48), want(48);
  for (int32_t r = 0; r < 6; r++)
    for (int32_t x = 0; x < 8; x++) raw[size_t(r) * 8 + x] = fake_px(x, 5 - r, 2);
  for (int32_t pos : {4, 5}) {
    e->s.frame = pos;
    render(*e);
    EXPECT_EQ(e->s.fetched, 2);
    std::copy(avi_clip_table[i].deinterlace_buf.get(), avi_clip_table[i].deinterlace_buf.get() + 48, want.begin());
    std::vector<uint32_t> made = want;
    if (pos == 4) pix_deinterlace_odd(raw.data(), made.data(), 8, 6);
    else pix_deinterlace_even(raw.data(), made.data(), 8, 6);
    EXPECT_EQ(made, want) << pos;
    EXPECT_EQ(e->at(2, 0), want[5 * 8 + 1]);
  }
  send(*e, MSG_LEAVE);
}

TEST_F(AviRender, AFailedFetchLeavesTheFrameAndAnEmptyDeckIsBlack) {
  auto d = playing(8, 6, 3);
  d->s.trim_start = 500;  // past the stream
  std::fill(d->px.begin(), d->px.end(), 0xABCDEFu);
  render(*d);
  EXPECT_EQ(d->at(5, 5), 0xABCDEFu);
  send(*d, MSG_LEAVE);
  render(*d);
  EXPECT_EQ(d->at(5, 5), 0u);
}

TEST_F(AviRender, CrossFadeFromTheLastDeliveredFrame) {
  struct Case {
    int32_t clock, start, ms;
    int32_t weight;  // -1: no fade
    int32_t start_after;
  } cases[] = {
      {250, 0, 1000, 192, 0},     // 255 - 250 x 255 / 1000
      {0, 0, 1000, 255, 0},
      {100, 400, 1000, 255, 400},  // a clock set back counts as no time
      {1000, 0, 1000, -1, -1},
      {0, 0, 0, -1, -1},           // no fade time: nothing fades
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.clock);
    auto d = playing(8, 6, 3);
    const size_t n = 16 * 12;
    uint32_t* keep = *slot_frame(FRAME_ROLE_KEEP, 0);
    std::fill(keep, keep + n, 0x00F0F0F0u);
    std::vector<uint32_t> old(keep, keep + n);
    d->s.xfade = 1;
    d->s.xfade_start = t.start;
    d->s.xfade_ms = t.ms;
    rec_clock_store(t.clock);
    render(*d);
    std::vector<uint32_t> want(n);
    for (int32_t y = 0; y < 12; y++)
      for (int32_t x = 0; x < 16; x++) want[size_t(y) * 16 + x] = fake_px(x / 2, y / 2, 3);
    if (t.weight >= 0) pix_xfade(want.data(), old.data(), t.weight, int32_t(n));
    EXPECT_EQ(std::vector<uint32_t>(d->fp, d->fp + n), want);
    EXPECT_EQ(d->s.xfade_start, t.start_after);
    EXPECT_EQ(std::vector<uint32_t>(keep, keep + n), want);
    send(*d, MSG_LEAVE);
  }
}

std::vector<uint8_t> file_bytes(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST_F(AviRender, ShapeModeDrawsAndOnlyRecordingWrites) {
  frames(64, 48);
  auto d = playing(32, 24, 3);
  d->s.shape_mode = 1;
  render(*d);
  EXPECT_EQ(vector_save_fd, -1);
  EXPECT_FALSE(std::filesystem::exists("inwaters.vec"));
  EXPECT_FALSE(std::filesystem::exists("aviplay.vec"));
  // The video frame went to the last frame, the 30 x 17 thumbnail to aux.
  const uint32_t* aux = *slot_frame(FRAME_ROLE_AUX, 0);
  EXPECT_EQ(aux[0] & 0xFF000000u, 0xFF000000u);

  // A line, its continuation, and the frame end of a recording deck.
  d->s.shape_mode = 0;
  d->s.vector_recording = 1;
  const uint8_t rgb[3] = {1, 2, 3};
  aviplay_vector_emit(4, 0, 0, 32, 24, 0, 0, rgb, 5);
  aviplay_vector_emit(4, 32, 24, 64, 48, 0, 0, rgb, 5);
  aviplay_vector_emit(2, 1, 1, 2, 2, 0, 0, rgb, 5);  // other kinds: nothing
  render(*d);
  send(*d, MSG_LEAVE);
  EXPECT_EQ(vector_save_fd, -1);
  const std::vector<uint8_t> b = file_bytes("inwaters.vec");
  ASSERT_EQ(b.size(), 10u + 2u + 9u + 510u * 3u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 12),
            (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 127, 127, 1, 2, 3, 5, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 12, b.begin() + 21),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 30, 17}));
  EXPECT_EQ(b[21], uint8_t(aux[0]));
  EXPECT_EQ(b[23], uint8_t(aux[0] >> 16));
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "frame 1"), 1);

  // Triangles go to a file of their own.
  aviplay_vector_emit(1, 0, 0, 64, 48, 32, 24, rgb, 5);
  aviplay_vector_close();
  EXPECT_EQ(file_bytes("aviplay.vec"), (std::vector<uint8_t>{0, 0, 255, 255, 127, 127, 1}));
}

}  // namespace
}  // namespace aviplay_test
