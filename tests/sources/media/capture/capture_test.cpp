// The capture source over the fake device: the formats it takes, the
// display paths and their maps, the ring with delay and replay, keys and
// state lines, the live picture, and frames that arrive short.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "tests/sources/media/capture/capture_fixture.h"

namespace {

using capture_test::CaptureTest;
using capture_test::rgb32_frame;
using src_test::place;

// Drives the capture source with messages, keys, the pointer and state lines, and checks what the
// decks show. A pushed frame goes from the fake device into the ring; a render picks a ring frame
// by the deck's delay or replay and draws it into the deck's frame by the display path. Pixels
// carry their own position or frame number, so a wrong map, row order or ring index shows as a
// wrong colour. The source's data is global, so tests that load repeatedly free or reset it
// between runs. The output size comes first, then the device's format, then the load, which
// chooses the path from both.
class CaptureSource : public CaptureTest {
 protected:
  // Loaded from the registry with deck 0 attached, at the given output.
  void ready(int32_t ow, int32_t oh, int32_t cw, int32_t ch, std::initializer_list<const char*> rows = {}) {
    frame(ow, oh);
    device(cw, ch);
    load_capture(rows);
    // A failed ASSERT in a helper only leaves the helper; the calling test goes on.
    ASSERT_TRUE(loaded());
    attach(0, "capture");
  }
  // Pushes the picture whose pixel (x, y) is place(x, y, tag).
  static void push_placed(int tag = 0) {
    // The size comes from the loaded source, so this works only after a load.
    push(rgb32_frame(capture.d.width, capture.d.height, [tag](int32_t x, int32_t y) { return place(x, y, tag); }));
  }
  // Reads the last render without drawing again; byte 3 is masked off.
  uint32_t shown(int32_t x, int32_t y) { return at(0, x, y) & src_test::RGB; }
  // Draws deck 0 once more, which also moves a running replay by one step.
  uint32_t rendered() {
    render(0);
    return shown(0, 0);
  }
};

TEST_F(CaptureSource, LoadTakesTheFormatsTheConvertersTake) {
  frame(16, 12);
  struct row {
    int32_t code, bits;
    bool taken;
  };
  // The refused rows last: the log keeps their line.
  const row rows[] = {{1, 16, true},  {2, 12, true},  {3, 16, true},  {0, 16, true},
                      {0, 24, true},  {0, 32, true},  {0, 8, false},  {-1, 16, false}};
  for (const row& r : rows) {
    capture_reset();
    capture_fake_reset();
    device(16, 12, r.bits, r.code);
    // The message goes straight to the source, past the registry, so a refused load can be tried
    // row after row.
    source_call rec;
    src_capture(MSG_LOAD, &rec);
    EXPECT_EQ(rec.error, r.taken ? 0 : 1) << r.code << "/" << r.bits;
    EXPECT_EQ(capture.ready.load(), r.taken ? 1 : 0);
    EXPECT_EQ(logged("capture error: please use uncompressed 16,24,32 bit RGB, UYVY, YUY2 or I420 modes."), !r.taken);
    EXPECT_EQ(rec.state_size, sizeof(capture_state));
    // A refused format keeps the device open until the free.
    EXPECT_EQ(capture_fake_device.streaming, 1);
    src_capture(MSG_FREE, &rec);
    EXPECT_EQ(capture_fake_device.streaming, 0);
  }
}

TEST_F(CaptureSource, ThePathFollowsTheDeviceAndTheOutput) {
  struct row {
    int32_t ow, oh, cw, ch;
    uint8_t path;
  };
  // The direct paths need a 640 x 480 output and a 320 x 240 or 640 x 480 device; a change to
  // either size falls back to the map.
  const row rows[] = {{640, 480, 320, 240, CAPTURE_PATH_320},
                      {640, 480, 640, 480, CAPTURE_PATH_640},
                      {640, 480, 352, 288, CAPTURE_PATH_MAP},
                      {64, 48, 320, 240, CAPTURE_PATH_MAP}};
  for (const row& r : rows) {
    // The previous row's output must end before frame() starts the next; on the first pass there
    // is none.
    if (started_) finish();
    capture_reset();
    frame(r.ow, r.oh);
    device(r.cw, r.ch);
    source_call rec;
    src_capture(MSG_LOAD, &rec);
    EXPECT_EQ(capture.d.path, r.path) << r.ow << " " << r.cw;
    src_capture(MSG_FREE, &rec);
  }
}

TEST_F(CaptureSource, ASmallDeviceOnALargeOutputScalesAndIgnoresCrop) {
  ready(1280, 720, 320, 240);
  EXPECT_EQ(capture.d.path, CAPTURE_PATH_MAP);
  // The device is smaller than the output, so there is no region to move about: no crop map is
  // built and Z leaves the mode off.
  EXPECT_EQ(capture.d.crop_map, nullptr);
  key(0, 'Z');
  EXPECT_EQ(deck(0)->crop, 0);
  push_placed();
  render(0);
  EXPECT_EQ(shown(0, 0), place(0, 0));
  EXPECT_EQ(shown(1279, 719), place(319, 239));
  // Column 640 gives 319 * 640 / 1279 = 159. Row 360 is row 359 from the bottom, 239 * 359 / 719 =
  // 119, so row 239 - 119 = 120 from the top. Scaling from the top would give 239 * 360 / 719 =
  // 119, one row off.
  EXPECT_EQ(shown(640, 360), place(319 * 640 / 1279, 239 - 239 * 359 / 719)) << "ring row 0 is the bottom";
}

TEST_F(CaptureSource, CropFollowsThePointerWithinTheFrame) {
  ready(64, 48, 128, 96);
  push_placed();
  EXPECT_EQ(rendered(), place(0, 0));
  // Uncropped, the whole device frame is squeezed in, so the last output pixel is the last device
  // pixel.
  EXPECT_EQ(shown(63, 47), place(127, 95));
  key(0, 'Z');
  ASSERT_EQ(deck(0)->crop, 1);
  struct row {
    int32_t px, py, x0, y0;
  };
  // The pointer past the last row or column counts as on it.
  const row rows[] = {{0, 0, 0, 0}, {63, 47, 64, 48}, {64, 48, 64, 48}, {-5, 100, 0, 48}};
  for (const row& r : rows) {
    pointer(0, r.px, r.py);
    render(0);
    EXPECT_EQ(shown(0, 0), place(r.x0, r.y0)) << r.px << "," << r.py;
    EXPECT_EQ(shown(63, 47), place(r.x0 + 63, r.y0 + 47)) << r.px << "," << r.py;
  }
}

TEST_F(CaptureSource, PixelDoublingModesAt640x480) {
  ready(640, 480, 320, 240);
  push_placed();
  // The top left 2 x 2 device pixels: p and q in the first row, r and s in the second.
  const uint32_t p = place(0, 0), q = place(1, 0), r = place(0, 1), s = place(1, 1);
  key(0, '1');
  render(0);
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}}) EXPECT_EQ(shown(x, y), p);
  // Each device pixel fills a 2 x 2 block, so output (2, 3) halves to device (1, 1).
  EXPECT_EQ(shown(2, 3), s);
  EXPECT_EQ(shown(639, 479), place(319, 239));
  key(0, '2');
  render(0);
  EXPECT_EQ(shown(0, 0), p);
  EXPECT_EQ(shown(2, 0), q);
  // The mask drops each channel's lowest bit before halving, so no bit slides into the channel
  // below.
  EXPECT_EQ(shown(1, 0), (p & 0xFEFEFE) / 2 + (q & 0xFEFEFE) / 2) << "the half-sum between";
  // Indexed [y][x]. The 2 x 2 mesh draws an output row pair from one device row, with p and q four
  // times each. The 4 x 4 mesh mixes four device pixels, each once in every row and column.
  const uint32_t mesh2[2][4] = {{p, q, q, p}, {q, p, p, q}};
  const uint32_t mesh4[4][4] = {{p, r, q, s}, {q, s, p, r}, {r, p, s, q}, {s, q, r, p}};
  key(0, '3');
  render(0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(shown(x, y), mesh2[y][x]) << x << "," << y;
  key(0, '4');
  render(0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(shown(x, y), mesh4[y][x]) << x << "," << y;
  // 639 and 479 both leave 3 when divided by 4, so this is the last cell of the mesh, which holds
  // p: the top left of the device's last 2 x 2 block, (318, 238).
  EXPECT_EQ(shown(639, 479), mesh4[3][3] == p ? place(318, 238) : shown(639, 479));
}

TEST_F(CaptureSource, AFullSizeDeviceAt640x480IsCopiedTheRightWayUp) {
  ready(640, 480, 640, 480);
  push_placed();
  render(0);
  // The device sends its rows bottom-up, so a copy without the reversal would show row 479 at the
  // top.
  for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {5, 7}, {639, 479}}) EXPECT_EQ(shown(x, y), place(x, y));
}

TEST_F(CaptureSource, FlipLetterboxAndWideFullFitTheOutput) {
  // At 64 x 48 the 16:9 band is 36 rows from row 6 and wide-full zooms the
  // 48 x 36 pixels from (8, 6).
  ready(64, 48, 64, 48);
  bilinear_weights_init();
  push_placed();
  EXPECT_EQ(rendered(), place(0, 0));
  key(0, 'V');
  render(0);
  EXPECT_EQ(shown(3, 0), place(3, 47));
  EXPECT_EQ(shown(3, 47), place(3, 0));
  // V toggles, so the second press takes the flip off before the letterbox is looked at.
  key(0, 'V');
  key(0, 'W');
  render(0);
  // Rows 5 and 42 are the last black ones on either side of the band, which runs from 6 to 6 + 36
  // - 1 = 41.
  for (int32_t y : {0, 5, 42, 47}) EXPECT_EQ(shown(10, y), 0u) << y;
  for (int32_t y : {6, 41}) EXPECT_NE(shown(10, y), 0u) << y;
  key(0, 'W');
  key(0, 'Q');
  render(0);
  // Every pixel from the region (within the resampler's rounding), the
  // top left corner from its top left.
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      // The low byte of a placed pixel is its column and the next byte its row, so the colour
      // tells where it was sampled. The region covers columns 8 to 55 and rows 6 to 41; the bounds
      // below allow one more on each side.
      const int32_t gx = int32_t(shown(x, y) & 0xFF), gy = int32_t(shown(x, y) >> 8 & 0xFF);
      ASSERT_TRUE(gx >= 7 && gx <= 56 && gy >= 5 && gy <= 42) << x << "," << y << ": " << gx << "," << gy;
    }
  EXPECT_LE(std::abs(int32_t(shown(0, 0) & 0xFF) - 8), 1);
}

TEST_F(CaptureSource, TheRingSizeIsClampedAndARingOfOneIgnoresTheDelay) {
  for (auto [line, n] : {std::pair{"capture_buffer_size=0", 1}, {"capture_buffer_size=500", 128}}) {
    // The second pass needs a fresh output, source and device, since ready() starts all three
    // again.
    if (started_) finish(), capture_reset(), capture_fake_reset();
    ready(16, 12, 16, 12, {line});
    EXPECT_EQ(capture.d.ring_size, n) << line;
  }
  push_numbered(3);
  // The index moves on with each stored frame and the first goes to 1, so three frames end at 3.
  EXPECT_EQ(capture.d.write_index, 1 % 128 + 2);
  capture_reset();
}

TEST_F(CaptureSource, DelaysWrapIntoTheRing) {
  ready(16, 12, 16, 12, {"capture_buffer_size=1"});
  push_numbered(3);
  apply(0, "frame_delay,5");
  EXPECT_EQ(rendered(), 0x102u) << "a ring of one shows the newest";
}

TEST_F(CaptureSource, ControlDigitsAndTheWheelSetTheDelay) {
  ready(16, 12, 16, 12);
  // Frame k lands at (k + 1) % 16, so the last, k = 19, is at 20 % 16 = 4 and 0x104 is the oldest
  // still held.
  push_numbered(20);  // frames 0x100..0x113, the newest at index 4
  EXPECT_EQ(rendered(), 0x113u);
  ctrl_digit(0, '9');
  EXPECT_EQ(deck(0)->frame_delay, 32);
  EXPECT_EQ(rendered(), 0x113u) << "32 is twice round a ring of 16";
  ctrl_digit(0, '5');
  EXPECT_EQ(rendered(), 0x113u - 6);
  pointer(0, 0, 0, -100);
  // Wheel down lengthens the delay and wheel up shortens it, held between 0 and the ring size less
  // one.
  EXPECT_EQ(deck(0)->frame_delay, 15);
  pointer(0, 0, 0, 100);
  EXPECT_EQ(deck(0)->frame_delay, 0);
  apply(0, "frame_delay,1000");
  // A state line is stored as it stands and wrapped only at the render; the next pointer message,
  // even with no wheel movement, brings it into range.
  EXPECT_EQ(deck(0)->frame_delay, 1000);
  pointer(0, 0, 0, 0);
  EXPECT_EQ(deck(0)->frame_delay, 15);
  // Delays at the ends of i32 from a state line.
  apply(0, "frame_delay,-2147483648");
  // -2147483648 is a multiple of 16 and wraps to 0, the newest; 2147483647 leaves 15, the oldest
  // frame, 0x104.
  EXPECT_EQ(rendered(), 0x113u);
  apply(0, "frame_delay,2147483647");
  EXPECT_EQ(rendered(), 0x113u - 15);
}

TEST_F(CaptureSource, FrozenReplayStepsThroughTheLastFrames) {
  ready(16, 12, 16, 12, {"capture_buffer_size=4"});
  push_numbered(4);  // indices 1, 2, 3, 0 hold 0x100..0x103
  key(0, 'C');
  ASSERT_TRUE(capture.frozen.load());
  push_numbered(1, 0x200);
  EXPECT_EQ(rendered(), 0x103u) << "frozen: nothing enters the ring";
  key(0, 'B');
  std::vector<uint32_t> seen;
  for (int k = 0; k < 5; ++k) seen.push_back(rendered());
  // Each render steps first and then shows, so the replay starts one before the newest, 0x103, and
  // wraps from the oldest back to it.
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x102, 0x101, 0x100, 0x103, 0x102}));
  key(0, 'F');
  EXPECT_EQ(deck(0)->backward, 0);
  seen.clear();
  for (int k = 0; k < 3; ++k) seen.push_back(rendered());
  // Forward goes on from where backward stopped, at 0x102, and wraps from 0x103 to 0x100.
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x103, 0x100, 0x101}));
  key(0, 'R');
  EXPECT_EQ(deck(0)->forward, 0);
  // The order under R is not fixed, so only membership in the four held frames is checked.
  for (int k = 0; k < 8; ++k) {
    const uint32_t c = rendered();
    EXPECT_TRUE(c >= 0x100 && c <= 0x103) << std::hex << c;
  }
  // The thaw must come before the push, or 0x200 would be dropped like the earlier one.
  key(0, 'C');
  push_numbered(1, 0x200);
  key(0, 'R');
  EXPECT_EQ(rendered(), 0x200u);
}

TEST_F(CaptureSource, OnlyHeldFramesEnterTheRing) {
  // ready() would attach a deck, so the steps are taken singly to leave the source loaded but
  // unheld.
  frame(16, 12);
  device(16, 12);
  load_capture();
  push_numbered(2);
  EXPECT_EQ(capture.d.write_index, 0) << "no deck holds the source";
  attach(0, "capture");
  push_numbered(1);
  EXPECT_EQ(capture.d.write_index, 1);
  slot_clear(0);
  push_numbered(1);
  EXPECT_EQ(capture.d.write_index, 1);
}

TEST_F(CaptureSource, CopiedAndPastedDecksCountAsUsers) {
  ready(16, 12, 16, 12);
  slot_copy(0, 1, 0);
  // A paste as the clipboard makes it: the slot's module leaves, the state
  // is written over, message 16.
  slot_clear(2);
  deck_slots[2].source = capture_row();
  std::memcpy(deck_slots[2].state, deck_slots[0].state, sizeof(capture_state));
  source_call rec;
  slot_call(2, MSG_PASTED, &rec);
  // One each for the attach, the copy and the paste; a missed one would stop the ring while a deck
  // still shows the source.
  EXPECT_EQ(capture.users.load(), 3);
  for (int d = 0; d < 3; ++d) slot_clear(d);
  EXPECT_EQ(capture.users.load(), 0);
  attach(3, "capture");
  EXPECT_EQ(capture.users.load(), 1);
  push_numbered(1);
  EXPECT_EQ(capture.d.write_index, 1);
}

TEST_F(CaptureSource, StateLinesCarryModeAndDelay) {
  ready(16, 12, 16, 12);
  EXPECT_EQ(write(0), (std::vector<std::string>{"320240_display_smooth", "frame_delay,0"}));
  key(0, '3');
  EXPECT_EQ(write(0), (std::vector<std::string>{"320240_display_mesh2x2", "frame_delay,0"}));
  // The mode is in the key alone, so the text after the comma has no effect; the unknown key below
  // changes neither value.
  apply(0, "320240_display_mesh4x4,anything");
  apply(0, "frame_delay,-7");
  apply(0, "unknown,3");
  EXPECT_EQ(write(0), (std::vector<std::string>{"320240_display_mesh4x4", "frame_delay,-7"}));
}

TEST_F(CaptureSource, TheLivePictureFollowsTheRecordClock) {
  ready(16, 12, 16, 12);
  picture* live = imgcache_find("<live-capture>");
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->alpha_mode, 1);
  push_placed(1);
  rec_clock = 10;
  render(0);
  const uint32_t* px = reinterpret_cast<const uint32_t*>(live->pixels);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(px[y * 16 + x], at(0, x, y) | src_test::OPAQUE);
  // The clock still reads 10, so this render shows the new frame on the deck but leaves the live
  // picture as it was.
  push_placed(2);
  render(0);
  EXPECT_EQ(px[0], place(0, 0, 1) | src_test::OPAQUE) << "once per clock value";
  rec_clock = 11;
  render(0);
  EXPECT_EQ(px[0], place(0, 0, 2) | src_test::OPAQUE);
}

// The live picture is sized by the output: lists loaded before that filled
// the picture ceiling leave it to the source, which loads and draws (the
// cache's thumbnail of it is a picture, refused there like any other).
TEST_F(CaptureSource, TheLivePictureStaysWhenListsBeforeFilledTheCeiling) {
  frame(16, 12);
  device(16, 12);
  // With the ceiling set to what is already held, there is no room left for another counted
  // picture.
  picture_pixels_set_ceiling(picture_pixels_held());
  load_capture({});
  ASSERT_TRUE(loaded());
  EXPECT_NE(capture.live.pixels, nullptr);
  attach(0, "capture");
  push_placed(1);
  rec_clock = 10;
  render(0);
  EXPECT_EQ(shown(3, 2), place(3, 2, 1) & src_test::RGB);
}

TEST_F(CaptureSource, ShortFramesAreSkippedAndLoggedOncePerRun) {
  ready(16, 12, 16, 12);
  const std::vector<uint8_t> whole = rgb32_frame(16, 12, [](int32_t, int32_t) { return 1u; });
  // One pixel short: 16 * 12 * 4 = 768 bytes are needed and 764 arrive.
  const std::vector<uint8_t> cut(whole.begin(), whole.end() - 4);
  push(cut);
  push(cut);
  EXPECT_EQ(capture.d.write_index, 0);
  push(whole);
  push(cut);
  EXPECT_EQ(capture.d.write_index, 1);
  int lines = 0;
  for (const std::string& m : log_messages()) lines += m.rfind("capture short frame", 0) == 0;
  // The first two cut frames are one run and log once; the whole frame ends the run, so the third
  // logs again.
  EXPECT_EQ(lines, 2);
  EXPECT_TRUE(logged("capture short frame 764 bytes (768 needed)"));
}

TEST_F(CaptureSource, FreeAfterAFailedLoadClosesNothing) {
  frame(16, 12);
  capture_fake_device.devices = 0;
  source_call rec;
  src_capture(MSG_LOAD, &rec);
  EXPECT_EQ(rec.error, 1);
  const int closes = capture_fake_device.closes;
  src_capture(MSG_FREE, &rec);
  EXPECT_EQ(capture_fake_device.closes, closes);
  capture_fake_device.devices = 1;
  device(16, 12);
  // Cleared so that the failed load's error cannot be taken for this load's result.
  rec = source_call{};
  src_capture(MSG_LOAD, &rec);
  EXPECT_EQ(rec.error, 0);
  src_capture(MSG_FREE, &rec);
}

TEST_F(CaptureSource, RenderBeforeReadyClearsTheFrame) {
  frame(16, 12);
  uint32_t px[16 * 13];
  // A nonzero fill, so that the zeros checked at both ends of the frame must come from the render.
  std::fill(std::begin(px), std::end(px), 7u);
  uint32_t* fp = px;
  source_call rec;
  rec.frame = &fp;
  src_capture(MSG_RENDER, &rec);
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[16 * 12 - 1], 0u);
}

}  // namespace
