// The script reader: lines against the fields they set, "init", the lens and
// twirl strengths, refused lines and the zoom table.
#include <sstream>

#include "posteffects/script.h"
#include "tests/posteffects/pfx_fixture.h"

namespace {

using S = posteffect_settings;

class Script : public pfx_fixture {
 protected:
  // The base sets the frame size first, because chains() fills the blocks with defaults for that
  // size.
  void SetUp() override {
    pfx_fixture::SetUp();
    chains();
  }
  // Runs lines separated by ';' on the deck through message 6.
  static void run(int deck, const std::string& lines) {
    std::stringstream in(lines);
    std::string line;
    while (std::getline(in, line, ';')) {
      source_call c = call_for(deck);
      // The pointer is into line and is good only until the next getline.
      c.line = line.c_str();
      posteffects_handler(MSG_APPLY_LINE, &c);
    }
  }
  // Blocks are compared with memcmp, which sees padding bytes as well, so the tests depend on
  // pfx_settings_defaults filling this uninitialised block the same way as a deck's.
  static S defaults() {
    S s;
    pfx_settings_defaults(&s, gfx_frame_width, gfx_frame_height);
    return s;
  }
};

// A case names just the fields that differ from the defaults. Values appear as stored, after
// clamping: "hue,500" expects 383, "kaleido,10" expects 32 and "pipeline,blur,400,-5" expects
// {360, 0}. A range changed in the reader therefore needs its cases changed here.
struct line_case {
  std::string lines;
  // A plain function pointer, so the lambdas in the table can't capture; the numbers they expect
  // are written out as constants.
  void (*expect)(S& s);  // turns the defaults into the expected block
};

// For lines that are refused, like "nosuch,1", and for runs that end where they began, like
// "nega;nega,off".
void same(S&) {}

// Every case starts from the defaults; the whole block is compared, so a case
// also shows that nothing else changed.
const std::vector<line_case> line_cases = {
    // Fields are trimmed and lower-cased; the flag forms.
    {"NEGA", [](S& s) { s.nega = 1; }},
    {"nega , ON", [](S& s) { s.nega = 1; }},
    {"nega;nega,off", same},
    {"nega,maybe", same},
    {"strobo", same},
    {"strobo,1", [](S& s) { s.strobo = s.strobo_fade_dir = 1; }},
    {"strobo_nega,on", [](S& s) { s.strobo = s.strobo_fade_dir = 1; }},
    {"gray", [](S& s) { s.gray = 1; }},
    {"gpf_on", same},
    {"gpf_on,1", [](S& s) { s.gpf_on = 1; }},
    {"copper_shade,yes", same},
    {"copper_shade,1", [](S& s) { s.copper_shade = 1; }},
    {"zoom2x,abc", [](S& s) { s.zoom2x = s.zoom2x_dir = 1; }},
    {"zoom2x,abc;zoom2x,0", same},
    // Switches with a value.
    {"zoom,0", [](S& s) { s.zoom = 0; }},
    {"zoom,0;zoom,1", same},
    {"zoom,40", [](S& s) { s.zoom_size = 40; }},
    {"zoom,40;zoom,0;zoom,", [](S& s) { s.zoom_size = 40; }},
    {"zoom,100", [](S& s) { s.zoom_size = 100; }},
    {"dither", [](S& s) { s.dither = 1, s.dither_level = 0; }},
    {"dither,,3", [](S& s) { s.dither = 1, s.dither_level = 0, s.dither_type = 3; }},
    {"mosaic_size,9;mosaic,0;mosaic", [](S& s) { s.mosaic_size = 9; }},
    {"posterize,abc", [](S& s) { s.posterize = 1, s.posterize_level = 0; }},
    {"trashhold,on,rgb", [](S& s) { s.trashhold = 1; }},
    {"trashhold,,rgb", [](S& s) { s.trashhold = 1, s.trashhold_mix = 1; }},
    {"trashhold,200,rgb", [](S& s) { s.trashhold = 1, s.trashhold_level = 200, s.trashhold_mix = 1; }},
    {"kaleido,10", [](S& s) { s.kaleido = 1, s.kaleido_size = 32; }},
    {"kaleido,,v2", [](S& s) { s.kaleido = 1, s.kaleido_type = 1; }},
    {"kaleido_size,999", [](S& s) { s.kaleido_size = 480; }},
    {"vertical3d,50,wire_rgb", [](S& s) { s.vertical3d = 1, s.vertical3d_size = 50, s.vertical3d_type = 3; }},
    {"vertical3d,,2", [](S& s) { s.vertical3d = 1, s.vertical3d_type = 2; }},
    {"mosaic816,16_smooth", [](S& s) { s.mosaic816 = 1, s.mosaic816_type = 5; }},
    {"mosaic816,7", [](S& s) { s.mosaic816 = 1; }},
    // Names made of digits are names: the writer writes "mosaic816_type,16".
    {"mosaic816_type,16", [](S& s) { s.mosaic816_type = 3; }},
    {"mosaic816_type,5;mosaic816_type,8", same},
    {"mosaic816_type,3", [](S& s) { s.mosaic816_type = 3; }},
    {"emboss,shadow", [](S& s) { s.emboss = 1, s.emboss_type = 2; }},
    {"emboss,2", [](S& s) { s.emboss = 1; }},
    {"difference,light", [](S& s) { s.difference = 1, s.difference_type = 1; }},
    {"modulo,5", [](S& s) { s.modulo = 1; }},
    {"median", [](S& s) { s.median = 1; }},
    {"median_level,9;median,,ver", [](S& s) { s.median = 1, s.median_type = 1; }},
    {"block_swap,600", [](S& s) { s.block_swap = 1, s.block_swap_rand = 512; }},
    {"overlay,,alfa", [](S& s) { s.overlay = 1, s.overlay_fader = 10; }},
    {"overlay,7,dif", [](S& s) { s.overlay = 1, s.overlay_level = 7, s.overlay_fader = 6; }},
    {"overlay_fader,11", same},
    {"gapper,100", [](S& s) { s.gapper = 1, s.gapper_frames = s.gapper_frames_next = 64; }},
    {"gapper_frames,5", [](S& s) { s.gapper_frames = s.gapper_frames_next = 5; }},
    {"gapper,9;gapper,off", [](S& s) { s.gapper_frames = s.gapper_frames_next = 9; }},
    {"hue,500", [](S& s) { s.hue = 1, s.hue_level = 383; }},
    {"font,3", [](S& s) { s.font = 1; }},  // no fonts loaded: only the switch
    // Word and option lists.
    {"mosaic_type,2", [](S& s) { s.mosaic_type = 2; }},
    {"mosaic_type,ver", [](S& s) { s.mosaic_type = 2; }},
    {"mosaic_type,3", same},
    {"mosaic_type,box", same},
    {"mosaic_type,ver;mosaic_type,", same},
    {"trashhold_mix,1", same},
    {"trashhold_mix,rgb", [](S& s) { s.trashhold_mix = 1; }},
    {"3dplane_angle_control,w", same},
    {"3dplane_angle_control,y", [](S& s) { s._3dplane_angle_control = 1; }},
    {"rgb_split_level_type,rot", [](S& s) { s.rgb_split_level_type = 1; }},
    {"overlay_level_dir,1", same},
    {"overlay_level_dir,down", [](S& s) { s.overlay_level_dir = 1; }},
    {"crt_type,2", [](S& s) { s.crt_type = 2; }},
    {"anaglyph_type,r-g", [](S& s) { s.anaglyph_type = 1; }},
    // Generator modes.
    {"zoom_size_gen,0", [](S& s) { s.zoom_size_gen = 1; }},
    {"zoom_size_gen,off", same},
    {"zoom_size_gen,99", [](S& s) { s.zoom_size_gen = 6; }},
    {"zoom_size_gen,34", [](S& s) { s.zoom_size_gen = 34; }},
    {"pos_gen,0", [](S& s) { s.pos_gen = 1; }},
    {"pos_gen,off", [](S& s) { s.pos_gen = 0; }},
    // Numbers and colours.
    {"plusfx_pos,9", [](S& s) { s.plusfx_pos = 3; }},
    {"red_level,300;green_level,-1", [](S& s) { s.green_level = 0; }},
    {"rgb_level,-4", [](S& s) { s.red_level = s.green_level = s.blue_level = 0; }},
    {"red_75%;green_25%;blue_off", [](S& s) { s.red_level = 191, s.green_level = 63, s.blue_level = 0; }},
    {"high_color,10,20", [](S& s) { s.high_color_r = 10, s.high_color_g = 20, s.high_color_b = 0; }},
    {"grad_low_color,1,2,300", [](S& s) { s.grad_low_color_r = 1, s.grad_low_color_g = 2, s.grad_low_color_b = 255; }},
    {"pos_x,700;pos_y,-3", [](S& s) { s.pos_x = 639; }},
    {"gpf_steps,9999", [](S& s) { s.gpf_steps = 5000; }},
    {"modulo_type,2", same},
    {"zoom2x_mouse,off", [](S& s) { s.zoom2x_mouse = 0; }},
    {"allfx_off;plusfx_on", [](S& s) { s.allfx_on = 0, s.plusfx_on = 1; }},
    // Generators and diagram places.
    {"gen,1,wave,9", [](S& s) { s.gen[0].wave = 7; }},
    {"gen,6,neg,5;gen,3,freq,-2", [](S& s) { s.gen[5].neg = 1, s.gen[2].freq = 0; }},
    {"gen,0,wave,3;gen,7,wave,3;gen,1,phase,3;gen,x,wave,3", same},
    {"pipeline,blur,400,-5", [](S& s) { s.pipeline_pos[15] = {360, 0}; }},
    {"pipeline,mosaic_8/16,7,8", [](S& s) { s.pipeline_pos[13] = {7, 8}; }},
    {"pipeline,nosuch,1,1", same},
    // Unknown or over-long lines change nothing.
    {"nosuch,1", same},
    {"", same},
    {std::string(32, 'n') + ",1", same},
    {"zoom," + std::string(512, '1'), same},
    {"trashhold,," + std::string(16, 'r'), same},
    {"high_color,1,2," + std::string(16, '3'), same},
    {"gen,1,wave,1" + std::string(15, '0'), same},
};

TEST_F(Script, LineGivesFieldValues) {
  for (const line_case& c : line_cases) {
    // Deck 1's block starts afresh for each case; without this the fields set by one case would
    // fail the next.
    pfx_settings_defaults(block(1), gfx_frame_width, gfx_frame_height);
    run(1, c.lines);
    S want = defaults();
    // expect gets a block built with the same frame size as the deck's, since some limits follow
    // it: "kaleido_size,999" ends at the height, 480, and "pos_x,700" at the width less one, 639.
    c.expect(want);
    EXPECT_EQ(std::memcmp(block(1), &want, sizeof want), 0) << c.lines;
  }
}

TEST_F(Script, LongestFieldsAreRead) {
  // The table holds the other side of both limits: 512 characters in the value of "zoom" and 16 in
  // that of a generator line leave the block alone. The leading zeros keep the number small, so
  // length is the one thing tested.
  run(1, "zoom," + std::string(508, '0') + "040");  // 511 characters
  EXPECT_EQ(block(1)->zoom_size, 40);
  run(1, "gen,1,wave," + std::string(14, '0') + "5");  // 15 characters
  EXPECT_EQ(block(1)->gen[0].wave, 5);
}

TEST_F(Script, InitIsTheAttachResetPlusTheCopy) {
  const size_t frame = size_t(gfx_frame_width) * gfx_frame_height * 4;
  pfx.pfx_offset_table[2] = static_cast<int32_t*>(std::malloc(frame));
  pfx.pfx_feedback_frame[2] = static_cast<uint32_t*>(std::malloc(frame));
  pfx.pfx_merge_frame[2] = static_cast<uint32_t*>(std::malloc(frame));
  // Non-zero filling, so that a buffer which "init" left alone is told from a cleared one.
  std::memset(pfx.pfx_offset_table[2], 7, frame);
  std::memset(pfx.pfx_feedback_frame[2], 7, frame);
  std::memset(pfx.pfx_merge_frame[2], 7, frame);
  run(2, "nega;zoom,30;gen,2,wave,3;pipeline,blur,5,5;lens,20;twirl_level,30");
  block(2)->strobo_count = 9;
  // The template now differs from both the defaults and the deck's block, so it can match the
  // defaults afterwards only if "init" wrote it.
  pfx.pfx_template.gray = 1;
  pfx.combo_players[2].autochange = 1;
  pfx.combo_players[2].fade_time = 99;

  run(2, "init");
  const S want = defaults();
  EXPECT_EQ(std::memcmp(block(2), &want, sizeof want), 0);
  EXPECT_EQ(std::memcmp(&pfx.pfx_template, &want, sizeof want), 0);
  // The combo player is reset along with the block: fade_time goes back to 5 and last_step to -1,
  // not to 0.
  EXPECT_EQ(pfx.combo_players[2].autochange, 0);
  EXPECT_EQ(pfx.combo_players[2].fade_time, 5);
  EXPECT_EQ(pfx.combo_players[2].last_step, -1);
  const std::vector<uint8_t> zero(frame, 0);
  EXPECT_EQ(std::memcmp(pfx.pfx_offset_table[2], zero.data(), frame), 0);
  EXPECT_EQ(std::memcmp(pfx.pfx_feedback_frame[2], zero.data(), frame), 0);
  EXPECT_EQ(std::memcmp(pfx.pfx_merge_frame[2], zero.data(), frame), 0);
  EXPECT_EQ(pfx.lens_level, 20);  // the module-wide strengths survive
  EXPECT_EQ(pfx.twirl_level, 30);

  run(1, "gray;reset");
  EXPECT_EQ(std::memcmp(block(1), &want, sizeof want), 0);
}

TEST_F(Script, LensAndTwirlShareOneSwitchAndModuleWideStrengths) {
  // The bare word turns the shared switch on, picks mode 1 and zeroes twirl's strength; lens keeps
  // its own.
  run(1, "twirl");
  EXPECT_EQ(block(1)->lens_twirl, 1);
  EXPECT_EQ(block(1)->lens_twirl_mode, 1);
  EXPECT_EQ(pfx.twirl_level, 0);
  EXPECT_EQ(pfx.lens_level, PFX_LEVEL_START);

  // "lens,off" clears the shared switch even though the mode is twirl's, and it leaves the mode
  // alone.
  run(1, "lens,off");
  EXPECT_EQ(block(1)->lens_twirl, 0);
  EXPECT_EQ(block(1)->lens_twirl_mode, 1);
  EXPECT_EQ(pfx.twirl_level, 0);

  run(2, "lens,300");
  EXPECT_EQ(block(2)->lens_twirl, 1);
  EXPECT_EQ(block(2)->lens_twirl_mode, 0);
  EXPECT_EQ(pfx.lens_level, 255);
  // "on" turns the switch on without a new strength, so the 255 stays. The last word decides the
  // mode.
  run(2, "lens,on;twirl,1");
  EXPECT_EQ(pfx.lens_level, 255);
  EXPECT_EQ(block(2)->lens_twirl_mode, 1);
  // The level lines set a strength for the whole module, held at 0 from below, and don't touch the
  // deck's switch.
  run(3, "lens_level,12;twirl_level,-5");
  EXPECT_EQ(pfx.lens_level, 12);
  EXPECT_EQ(pfx.twirl_level, 0);
  EXPECT_EQ(block(3)->lens_twirl, 0);
}

TEST_F(Script, NoBlockOrNoLineDoesNothing) {
  source_call c = call_for(1);
  c.line = nullptr;
  posteffects_handler(MSG_APPLY_LINE, &c);
  c.line = "nega";
  // Deck 1 still has a block in fx_chain, but the handler must take a null state as no block and
  // not look one up by slot.
  c.state = nullptr;
  posteffects_handler(MSG_APPLY_LINE, &c);
  EXPECT_EQ(block(1)->nega, 0);
}

// Every writer of diagram places raises the pipeline page's flag: position
// lines and a combo put in at once; other lines leave it.
TEST_F(Script, PositionWritersRaiseTheDiagramFlag) {
  // A place line that names no effect writes no place, so it mustn't raise the flag either.
  run(1, "nega;zoom,30;pipeline,nosuch,1,1");
  EXPECT_EQ(pipeline_gui_dirty, 0);
  run(1, "pipeline,blur,5,5");
  EXPECT_EQ(pipeline_gui_dirty, 1);
  // Cleared by hand between the steps, so that each writer has to raise the flag itself.
  pipeline_gui_dirty = 0;
  put_combo(4, 77);
  combo_apply(1, 4);
  EXPECT_EQ(pipeline_gui_dirty, 1);
  pipeline_gui_dirty = 0;
  combo_apply(1, 5);  // no combo there
  EXPECT_EQ(pipeline_gui_dirty, 0);
}

class ZoomTable : public Script {
 protected:
  // One int32_t per pixel. The frame size and the table change together, since
  // pfx_zoom_table_build is passed no dimensions; a table left from a smaller frame would be too
  // short for the new one.
  void alloc(int w, int h) {
    gfx_frame_width = w;
    gfx_frame_height = h;
    std::free(pfx.pfx_zoom_table[0]);
    pfx.pfx_zoom_table[0] = static_cast<int32_t*>(std::calloc(size_t(w) * h, 4));
  }
  static int32_t at(int x, int y) { return pfx.pfx_zoom_table[0][y * gfx_frame_width + x]; }
};

TEST_F(ZoomTable, SizeLineRebuildsTheDecksTable) {
  alloc(640, 480);
  run(0, "zoom_size,100");
  EXPECT_EQ(block(0)->zoom_size, 100);
  // An entry is the byte offset of the source pixel. Margin 100 starts at column 100 and row 100 *
  // 480 / 640 = 75, so the first one is (48000 + 100) * 4 = 192400.
  EXPECT_EQ(at(0, 0), (75 * 640 + 100) * 4);
  // 440/640 = 11/16 of a pixel per column, 330/480 = 11/16 per row.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(at(x, y), ((75 + y * 11 / 16) * 640 + 100 + x * 11 / 16) * 4) << x << "," << y;
  EXPECT_EQ(block(0)->zoom_cache, -1);
}

TEST_F(ZoomTable, EveryEntryStaysInsideTheFrame) {
  alloc(640, 480);
  // At 320 the window is 0 columns wide, and beyond it the width 640 - 2 * size is negative;
  // offsets must still be multiples of 4 below the frame's byte size.
  for (int size : {320, 321, 500, 640}) {
    run(0, "zoom_size," + std::to_string(size));
    EXPECT_EQ(block(0)->zoom_size, size);
    for (int i = 0; i < 640 * 480; ++i) {
      const int32_t e = pfx.pfx_zoom_table[0][i];
      ASSERT_TRUE(e >= 0 && e < 640 * 480 * 4 && e % 4 == 0) << size << " " << i;
    }
  }
  // Past half the width the zoom is mirrored: columns run right to left.
  run(0, "zoom_size,400");
  // 640 - 800 = -160 source columns over 640 output ones is a quarter column back per step, so a
  // later column reads a smaller offset.
  EXPECT_GT(at(100, 240), at(200, 240));
}

TEST_F(ZoomTable, WideFramesKeepTheUnheldTable) {
  alloc(1280, 720);
  for (int64_t size : {0, 100, 640}) {
    pfx_zoom_table_build(0, int32_t(size));
    // The expected value is worked out in 16.16 fixed point: size 100 gives a start row of 56.25
    // and steps of 0.84375 both ways. It needs 64 bits, as size * h * 65536 is about 3.0e10 at
    // size 640. There both steps are 0 and each entry is the centre pixel.
    const int64_t w = 1280, h = 720, ystart = size * h * 65536 / w, ystep = (h * 65536 - 2 * ystart) / h,
                  xstep = (w - 2 * size) * 65536 / w;
    for (int64_t y = 0; y < h; y += 7)
      for (int64_t x = 0; x < w; x += 3)
        ASSERT_EQ(at(int(x), int(y)), ((ystart + y * ystep) / 65536 * w + (size * 65536 + x * xstep) / 65536) * 4);
  }
}

}  // namespace
