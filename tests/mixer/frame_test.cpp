#include <algorithm>
#include <cstring>
#include <utility>

#include "gfx/files/readers.h"
#include "mixer/modes/colorkey.h"
#include "tests/gfx/support/pictures.h"
#include "tests/gfx/support/scratch.h"
#include "tests/mixer/frame_fixture.h"
#include "tests/mixer/modes/fadermap_shares.h"
#include "tests/support/log_capture.h"
#include "tools/mkpack/pack_writer.h"

namespace frame_test {
namespace {

using MixerFrameTest = FrameTest;

// Which faders run at which levels, the decks they render, and the output,
// with every fader in "cross" and the colour step passing the mix through.
TEST_F(MixerFrameTest, FadersSkipWhatFullLaterFadersHide) {
  struct row {
    int32_t xf1, xf2, xf3;
    uint8_t last, view;
    int down, up, right, master;
    uint32_t out;
  } rows[] = {
      {0, 0, 0, 0, 0, 1, 0, 0, 0, colour[0]},
      {255, 0, 0, 0, 0, 0, 1, 0, 0, colour[1]},
      {0, 255, 0, 0, 0, 0, 0, 1, 0, colour[2]},
      {0, 255, 0, 0, 5, 1, 0, 1, 0, colour[2]},  // view 5 still wants fader 1's result
      {0, 0, 255, 0, 0, 1, 0, 0, 1, colour[3]},
      {0, 128, 255, 0, 0, 1, 0, 0, 1, colour[3]},  // fader 2 hidden
      {0, 0, 255, 1, 0, 1, 0, 0, 1, colour[3]},  // master last over the corrected mix
  };
  for (const row& r : rows) {
    start(8, 4);
    levels(r.xf1, r.xf2, r.xf3);
    master_last = r.last;
    view_mode = r.view;
    frame();
    SCOPED_TRACE(std::to_string(r.xf1) + "/" + std::to_string(r.xf2) + "/" + std::to_string(r.xf3));
    EXPECT_EQ(renders(0), r.down);
    EXPECT_EQ(renders(1), r.up);
    EXPECT_EQ(renders(2), r.right);
    EXPECT_EQ(renders(3), r.master);
    EXPECT_TRUE(all_of(gfx_frame2, r.out)) << std::hex << gfx_frame2[0];
  }
}

TEST_F(MixerFrameTest, MidLevelsBlendEachDeckOnce) {
  levels(128, 128, 128);
  frame();
  for (int d = 0; d < 4; ++d) EXPECT_EQ(renders(d), 1) << d;
  // Every deck leaves a trace in every channel that only it feeds.
  const uint32_t p = gfx_frame2[0];
  EXPECT_NE(p & 0xFF, 0u);
  EXPECT_NE(p >> 8 & 0xFF, 0u);
  EXPECT_NE(p >> 16 & 0xFF, 0u);
  EXPECT_TRUE(all_of(gfx_frame2, p));
}

// Decks that the workers already rendered are taken, not rendered again.
TEST_F(MixerFrameTest, RenderedDecksAreTakenFromTheirFrames) {
  levels(255, 128, 0);
  std::memset(mixer.deck_rendered, 0, sizeof mixer.deck_rendered);
  for (int d = 1; d < 3; ++d) {
    for (int i = 0; i < pixels(); ++i) deck_frames[d][i] = colour[d];
    mixer.deck_rendered[d] = 1;
  }
  mixer_frame(20);
  EXPECT_EQ(renders(1) + renders(2), 0);
  EXPECT_EQ(renders(0), 0);  // fader 1 at 255 needs only deck up
  EXPECT_TRUE(none_of(gfx_frame2, colour[1]));
  EXPECT_NE(gfx_frame2[0] & 0xFF, 0u);
}

TEST_F(MixerFrameTest, FaderTwoInAnUnknownModeShowsFaderOne) {
  levels(0, 128, 0);
  mixer_text_set(mixer.fader2_mode, "Cross");
  frame();
  EXPECT_TRUE(all_of(gfx_frame2, colour[0]));
  EXPECT_EQ(renders(2), 0);
}

TEST_F(MixerFrameTest, FaderTwoLeavesDeckDownsFrameAlone) {
  levels(128, 128, 0);
  view_mode = 1;
  mixer_text_set(mixer.fader2_mode, "strobo");
  frame();
  EXPECT_TRUE(all_of(deck_frames[0], colour[0]));
}

// A mode that delivers by copy puts fader 3's result where the output is
// taken, with the master mixed last or not.
TEST_F(MixerFrameTest, StroboOnFaderThreeDeliversItsResult) {
  for (uint8_t last : {0, 1}) {
    start(8, 4);
    master_last = last;
    levels(0, 0, 128);
    mixer_text_set(mixer.fader3_mode, "strobo");
    int master = 0, down = 0;
    for (int n = 0; n < 40; ++n) {
      frame();
      master += all_of(gfx_frame2, colour[3]);
      down += all_of(gfx_frame2, colour[0]);
    }
    EXPECT_GT(master, 0) << int(last);
    EXPECT_GT(down, 0) << int(last);
    EXPECT_EQ(master + down, 40) << int(last);
  }
}

// Modes that deliver by exchanging the frame pointer, and the colour key
// keying fader 3's own B, reach the output with the master mixed last or
// not; the frames are released once at the end (the fixture's teardown).
TEST_F(MixerFrameTest, FaderThreeModesReachTheOutputWithOrWithoutMasterLast) {
  const uint32_t a = colour[0], b = colour[3];
  // offset at 200: A displaced by a solid map stays A, then B + ((A x 111) >> 7).
  const uint32_t offset = 0x00400000u + ((0x10u * 111) >> 7 << 16) + 0x00004040u;
  struct row {
    const char* mode;
    int32_t level;
    bool keyed;
    uint32_t top, bottom;  // rows 0-1 and rows 2-3 of the output
  } rows[] = {
      {"shift1", 64, false, a, b},      // B comes in from below over half the rows
      {"shift1", 160, false, b, a},     // then B pushes A out downwards
      {"offset", 200, false, offset, offset},
      {"colorkey", 128, false, b, b},  // empty key set: B over A
      {"colorkey", 128, true, a, a},   // B keyed out: A shows
  };
  for (const row& r : rows)
    for (uint8_t last : {0, 1}) {
      SCOPED_TRACE(std::string(r.mode) + " " + std::to_string(r.level) + " last " + std::to_string(last) +
                   (r.keyed ? " keyed" : ""));
      start(8, 4);
      master_last = last;
      levels(0, 0, r.level);
      mixer_text_set(mixer.fader3_mode, r.mode);
      if (r.keyed) colorkey_set[colorkey_cell(b)] = 1;
      frame();
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
          ASSERT_EQ(gfx_frame2[y * 8 + x], y < 2 ? r.top : r.bottom) << std::hex << x << "," << y;
      frame();  // the exchange undone, and made again: the fixture's teardown
      frame();  // then releases the exchanged buffers
      EXPECT_EQ(gfx_frame2[0], r.top);
    }
}

TEST_F(MixerFrameTest, ViewModesKeepFaderResults) {
  levels(255, 128, 0);
  view_mode = 5;
  frame();
  EXPECT_TRUE(all_of(view_frame, colour[1]));
  view_mode = 6;
  levels(0, 255, 0);
  frame();
  EXPECT_TRUE(all_of(view_frame, colour[2]));
}

TEST_F(MixerFrameTest, RotationAdvancesAndWraps) {
  mixer.fader_rotate = 1;
  mixer.fader_rotate_posf = 250.0f;
  frame(20);  // 32 / 256 x 20 = 2.5 a frame
  EXPECT_FLOAT_EQ(mixer.fader_rotate_posf, 252.5f);
  EXPECT_EQ(mixer.fader_rotate_pos, 252);
  frame(20);
  frame(20);
  EXPECT_FLOAT_EQ(mixer.fader_rotate_posf, 2.5f);  // 257.5 - 255
  mixer.fader_rotate_dir = -1;
  frame(20);
  frame(20);
  EXPECT_FLOAT_EQ(mixer.fader_rotate_posf, 252.5f);  // -2.5 + 255
  EXPECT_EQ(mixer.fader_rotate_pos, 252);
  // Positions are recorded for the faders that do not rotate too.
  mixer.fader2_rotate_posf = 100.7f;
  frame(20);
  EXPECT_EQ(mixer.fader2_rotate_pos, 100);
}

TEST_F(MixerFrameTest, SequencesPlayTheHistory) {
  for (int i = 0; i < MIXER_HISTORY; ++i) {
    mixer_text_set(mixer.fader_mode_history[i], "nomode");
    mixer_text_set(mixer.fader_param_history[i], std::to_string(i).c_str());
  }
  mixer.fader_seq_play = 1;
  std::vector<float> at;
  for (int n = 0; n < 9; ++n) {
    at.push_back(mixer.fader_seq_pos);
    frame();
  }
  EXPECT_EQ(at, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 1}));
  mixer.fader_seq_pos = 0;
  mixer.fader_seq_delay = 127;
  frame();
  frame();
  EXPECT_FLOAT_EQ(mixer.fader_seq_pos, 0.0f);

  // The blur sequence moves one entry a frame, whatever the blur level.
  mixer.blur_seq_play = 1;
  mixer.blur = 0;
  for (int n = 0; n < 9; ++n) frame();
  EXPECT_FLOAT_EQ(mixer.blur_seq_pos, 1.0f);
}

TEST_F(MixerFrameTest, InversionActsOnceOnTheSharedMap) {
  ASSERT_GE(fadermap_count, 1);
  picture& map = fadermaps[0].map;
  ASSERT_NE(map.pixels, nullptr);
  map.pixels[0] = 10;
  mixer.fader_invert = 1;
  frame();
  EXPECT_EQ(map.pixels[0], 245);
  EXPECT_EQ(mixer.fader_invert, 0);
  frame();
  EXPECT_EQ(map.pixels[0], 245);
  mixer.fader3_invert = 1;  // fader 3's map is the same map here
  frame();
  EXPECT_EQ(map.pixels[0], 10);
}

// Faders 1 and 2 on maps 0 and 1 of a list whose m.tga and n.tga are flat 10:
// an inversion reaches its own line's map and thumb only, whether the lines
// name one file or two; a copy the ceiling refuses skips the inversion.
TEST_F(MixerFrameTest, InversionReachesOnlyItsOwnLine) {
  const std::vector<uint8_t> flat = fixture::tga(3, 8, 4, 8, std::vector<uint8_t>(8 * 4, 10));
  struct row {
    const char* list;
    bool refuse_copy;
  } rows[] = {{"a m.tga\nb m.tga\n", false}, {"a m.tga\nb n.tga\n", false}, {"a m.tga\nb m.tga\n", true}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.list) + (r.refuse_copy ? " refused" : ""));
    scratch_dir dir("frame_invert");
    std::vector<uint8_t> out;
    std::string error;
    const std::string list = r.list;
    ASSERT_TRUE(pack_build({{"lumenvortex\\fadermaps\\list.txt", {list.begin(), list.end()}, PACK_FORM_PACKED},
                            {"lumenvortex\\fadermaps\\m.tga", flat, PACK_FORM_PACKED},
                            {"lumenvortex\\fadermaps\\n.tga", flat, PACK_FORM_PACKED}},
                           &out, &error))
        << error;
    scratch_dir::write("lumenvortex.dat", out);
    ASSERT_EQ(datapack_open(""), 0);
    pic_readers_connect();
    faders_free();
    const fadermap_shares::at_rest rest;
    faders_init();
    ASSERT_EQ(fadermap_count, 2);
    // What faders_init counted besides the maps' pictures.
    const int64_t elsewhere = gfx_image_bytes.load() - rest.image - (picture_pixels_held() - rest.held);
    mixer.fader_map = 0;
    mixer.fader2_map = 1;
    using fadermap_shares::first, fadermap_shares::thumb_first;
    if (r.refuse_copy) {
      picture_pixels_set_ceiling(picture_pixels_held());
      log_capture cap;
      mixer.fader2_invert = 1;
      frame();
      EXPECT_TRUE(cap.has("ALLOC_MEM ERROR [size:32]"));
      EXPECT_EQ(mixer.fader2_invert, 0);
      EXPECT_EQ(first(0), 10);
      EXPECT_EQ(first(1), 10);
      EXPECT_EQ(thumb_first(1), 10);
      picture_pixels_set_ceiling(INT64_MAX);
    }
    mixer.fader_invert = mixer.fader2_invert = 1;
    frame();
    EXPECT_EQ(first(0), 245);
    EXPECT_EQ(first(1), 245);
    EXPECT_EQ(thumb_first(0), 245);
    EXPECT_EQ(thumb_first(1), 245);
    mixer.fader2_invert = 1;
    frame();
    EXPECT_EQ(first(0), 245);
    EXPECT_EQ(thumb_first(0), 245);
    EXPECT_EQ(first(1), 10);
    EXPECT_EQ(thumb_first(1), 10);
    faders_free();
    rest.expect_back(elsewhere);
    asset_reset();
    datapack_reset();
    faders_init();
  }
}

TEST_F(MixerFrameTest, OutlineColourFollowsTheLevel) {
  mixer.fader_outline_r = 255;
  mixer.fader_outline_fade = 1;
  levels(128, 0, 0);
  frame();
  EXPECT_EQ(mixer.fader_outline_rgb[0], 128);
  EXPECT_EQ(mixer.fader_outline_rgb[1], 0);
  mixer.fader_outline_fade_dir = -1;
  frame();
  EXPECT_EQ(mixer.fader_outline_rgb[0], 127);
}

// Deck down draws a ramp so that moves show.
void ramp(uint8_t msg, source_call* rec) {
  rec->state_size = 4;
  if (msg != MSG_RENDER) return;
  for (int i = 0; i < pixels(); ++i) (*rec->frame)[i] = uint32_t(i);
}

TEST_F(MixerFrameTest, EffectRowsMoveAndSlant) {
  table[0].entry = ramp;
  mixer.effect_row_start = 1;
  mixer.effect_row_pos = 3;
  frame();  // no motion: rows stay at the origin
  table[0].entry = source<0>;
  for (int i = 0; i < pixels(); ++i) EXPECT_EQ(gfx_frame2[i], uint32_t(i));
  EXPECT_EQ(mixer.effect_row_start, 0);

  table[0].entry = ramp;
  mixer.effect_row_size = 2;
  frame();
  table[0].entry = source<0>;
  const int w = gfx_frame_width, n = pixels();
  for (int r = 0; r < gfx_frame_height; ++r) EXPECT_EQ(gfx_frame2[r * w], uint32_t((r * (w + 2)) % n)) << r;
}

TEST_F(MixerFrameTest, EffectRowsDrawRandomNumbersInOrder) {
  mixer.effect_row_start_add_rand = 3;
  mixer.effect_row_pos_add_rand = 5;
  mixer.effect_row_size_rand = 7;
  crt_srand(9);
  const int a = crt_rand() % 3, b = crt_rand() % 5, c = crt_rand() % 7;
  crt_srand(9);
  frame(1);
  EXPECT_EQ(mixer.effect_row_start, a % gfx_frame_height);
  EXPECT_EQ(mixer.effect_row_pos, b % gfx_frame_width);
  EXPECT_EQ(mixer.effect_row_size, c);
}

TEST_F(MixerFrameTest, ChangedDeckTakesTheOutput) {
  levels(128, 128, 128);
  mixer.fader_rotate = 1;
  deck_slots[2].changed = 1;
  deck_slots[3].changed = 1;
  mixer.master_level = 0x80;
  frame();
  EXPECT_EQ(renders(2), 1);
  EXPECT_EQ(renders(0) + renders(1) + renders(3), 0);
  EXPECT_TRUE(all_of(gfx_frame2, 0x18));  // the output stage still runs
  EXPECT_FLOAT_EQ(mixer.fader_rotate_posf, 0.0f);
  EXPECT_EQ(std::count(events.begin(), events.end(), "master fx"), 0);
}

TEST_F(MixerFrameTest, LogoScreenRendersThroughTheMakerLogo) {
  logo_screen_on = 1;
  mixer.fader_seq_play = 1;
  xf_request.state = 1;  // "cross" captures
  for (int i = 0; i < pixels(); ++i) gfx_frame2[i] = 0x55;
  frame(300);
  EXPECT_EQ(events, (std::vector<std::string>{"logo 2 44", "logo 4 44"}));
  EXPECT_TRUE(all_of(gfx_frame2, 0x777777));
  EXPECT_TRUE(all_of(xf_old_frame, 0x55));  // captured, still waiting
  EXPECT_EQ(xf_request.state, 1);
  EXPECT_FLOAT_EQ(mixer.fader_seq_pos, 0.0f);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(renders(d), 0);
}

TEST_F(MixerFrameTest, MasterPostEffectsRunOnTheMixUnlessTheMasterHasThem) {
  frame();
  EXPECT_EQ(std::count(events.begin(), events.end(), "master fx"), 1);
  events.clear();
  master_with_fx = 1;
  frame();
  EXPECT_EQ(std::count(events.begin(), events.end(), "master fx"), 0);
}

TEST_F(MixerFrameTest, OutputStage) {
  mixer.master_level = 0;
  frame();
  EXPECT_TRUE(all_of(gfx_frame2, 0));

  start(4, 480);
  mixer.scanline_blank = 1;
  mixer.scanline_blank_top = 60;
  mixer.scanline_blank_bottom = 60;
  frame();
  const int w = gfx_frame_width;
  for (int y : {0, 59, 420, 479}) EXPECT_EQ(gfx_frame2[y * w], 0u) << y;
  for (int y : {60, 419}) EXPECT_EQ(gfx_frame2[y * w], colour[0]) << y;

  start(4, 2);
  table[0].entry = ramp;
  output_shift_x = 1;
  frame();
  table[0].entry = source<0>;
  EXPECT_EQ(gfx_frame2[0], 3u);  // wrapped round from the row's end
  EXPECT_EQ(gfx_frame2[1], 0u);
}

// The history starts over when a user comes: one slot holds the frame and
// history_filled says that every older slot reads as it.
TEST_F(MixerFrameTest, HistoryFillsWhenAUserComes) {
  frame();
  history_users = 1;
  frame();
  EXPECT_TRUE(all_of(history_frames[history_index], colour[0]));
  EXPECT_EQ(history_filled, 1);
  fakes[0].moving = true;
  frame();
  EXPECT_TRUE(all_of(history_frames[history_index], colour[0] + 3));
  EXPECT_TRUE(all_of(history_frames[(history_index + 7) & 7], colour[0]));
  EXPECT_EQ(history_filled, 2);

  // Captured after the colour and time steps: the master level is not yet in.
  history_after_colour = 1;
  mixer.master_level = 0;
  frame();
  EXPECT_TRUE(all_of(history_frames[history_index], colour[0] + 4));

  for (int i = 0; i < 2 * HISTORY_FRAMES; ++i) frame();
  EXPECT_EQ(history_filled, HISTORY_FRAMES);
  history_users = 2;  // another user: the history starts over again
  frame();
  EXPECT_EQ(history_filled, 1);
}

// A fake transition frame function: old + current into dst.
void xf_sum(uint32_t* dst, uint32_t* old, uint32_t* cur, int32_t, int32_t, int32_t) {
  for (int i = 0; i < pixels(); ++i) dst[i] = old[i] + cur[i];
}
int32_t drawn_level = -1;
void ovl_level(uint32_t*, uint32_t*, int32_t level, int32_t) { drawn_level = level; }

TEST_F(MixerFrameTest, TransitionAndOverlayRunAfterTheMix) {
  auto saved = xfmotion[0].frame;
  xfmotion[0].frame = xf_sum;
  for (int i = 0; i < pixels(); ++i) gfx_frame2[i] = 1;
  xf_request = xf_request_state{1, 0, 0, 100, 0};
  frame();
  EXPECT_EQ(xf_request.state, 2);
  EXPECT_TRUE(all_of(gfx_frame2, colour[0] + 1));
  rec_clock += 100;
  frame();
  EXPECT_EQ(xf_request.state, 0);
  EXPECT_TRUE(all_of(gfx_frame2, colour[0]));
  xfmotion[0].frame = saved;

  fx_overlay_row& o = fx_overlays[0];
  auto draw = o.draw;
  o.draw = ovl_level;
  overlay_start(o);
  frame();
  EXPECT_EQ(drawn_level, 0);
  rec_clock += 30;
  frame();  // 50 ms in
  EXPECT_EQ(drawn_level, 1023);
  rec_clock += 200;
  frame();
  EXPECT_EQ(o.active, 0);
  EXPECT_EQ(fx_overlay_count, 0);
  o = fx_overlay_row{o.name, draw, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0};
}

TEST_F(MixerFrameTest, TestCardAtAnyFrameSize) {
  for (int with = 0; with < 2; ++with)
    for (auto [w, h] : {std::pair{320, 240}, std::pair{640, 480}, std::pair{1280, 720}}) {
      start(w, h);
      if (with) {
        gfx_picture_alloc32(&mixer_fs.test_card_picture, TEST_CARD_W, TEST_CARD_H);
        std::memset(mixer_fs.test_card_picture.pixels, 0x20, size_t(TEST_CARD_W) * TEST_CARD_H * 4);
        gfx_picture_alloc8(&mixer_fs.test_card_digits, 24, 540);
        gfx_picture_alloc32(&mixer_fs.corner_picture, 4, 4);
      }
      monoscope_on = 1;
      corner_picture_on = 1;
      mixer.fader_rotate = 1;
      frame();
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (with ? " with pictures" : ""));
      EXPECT_EQ(renders(0), 0);
      EXPECT_FLOAT_EQ(mixer.fader_rotate_posf, 0.0f);
      // The left edge lies outside the noise block: the card's own colour.
      const uint32_t edge = gfx_frame2[(h / 2) * w];
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(int(edge >> (8 * c) & 0xFF), with ? 0x20 : 0, 1);  // resampled
    }
}

}  // namespace
}  // namespace frame_test
