// The settings block's defaults, the default diagram places and the
// generator modes.
#include "tests/posteffects/pfx_fixture.h"

namespace {

using S = posteffect_settings;
using Settings = pfx_fixture;

// Pairs a member pointer with its expected value, so a test can write expected.*field = value in a
// loop without naming the fields one by one.
struct int_default {
  int32_t S::*field;
  int32_t value;
};
struct byte_default {
  uint8_t S::*field;
  uint8_t value;
};

// Every non-zero default that does not depend on the frame size.
const int_default int_defaults[] = {
    {&S::zoom_cache, -1},          {&S::vectorize_level, 200},     {&S::blur_size, 1},
    {&S::trashhold_level, 128},    {&S::high_color_r, 255},        {&S::high_color_g, 255},
    {&S::high_color_b, 255},       {&S::posterize_level, 64},      {&S::red_level, 255},
    {&S::green_level, 255},        {&S::blue_level, 255},          {&S::emboss_level, 127},
    {&S::emboss_cache_level, -1},  {&S::emboss_cache_x, -1},       {&S::emboss_cache_y, -1},
    {&S::offset_level, 255},       {&S::offset_cache_level, -1},   {&S::offset_cache_map, -1},
    {&S::gausian_size, 32},        {&S::countour_step, 64},        {&S::gapper_frames, 8},
    {&S::gapper_frames_next, 8},   {&S::gamma_level, 128},         {&S::saturation_level, 64},
    {&S::rgb_split_level, 127},    {&S::grad_high_color_r, 255},   {&S::grad_high_color_g, 255},
    {&S::grad_high_color_b, 255},  {&S::grad_interval, 256},       {&S::block_swap_size, 64},
    {&S::block_swap_rand_seed, 23}, {&S::kaleido_size, 256},       {&S::_3dplane_angle_x, 256},
    {&S::_3dplane_angle_y, 256},   {&S::_3dplane_angle_z, 256},    {&S::_3dplane_scale, 64},
    {&S::stretch_level, 128},      {&S::gpf_alfa, 255},            {&S::gpf_pixel_start_dist, 8},
    {&S::gpf_pixel_dist, 64},      {&S::gpf_pixel_similiar, 1},    {&S::gpf_angle_start_rand, 359},
    {&S::gpf_arc_length, 360},     {&S::gpf_dist_fade, 100},       {&S::gpf_steps, 100},
    {&S::gpf_walk_steps, 50},
};
// The byte fields need a table of their own because a pointer to a uint8_t member does not convert
// to a pointer to an int32_t member.
const byte_default byte_defaults[] = {
    {&S::allfx_on, 1},   {&S::zoom, 1},           {&S::zoom2x_mouse, 1}, {&S::mosaic, 1},
    {&S::vectorize_type, 1}, {&S::pos_gen, 12},   {&S::offset_antialias, 1}, {&S::gapper_xfd, 1},
    {&S::_3dplane_angle_control, 2},
};

// Builds the whole expected block and compares it in one go, so a field absent from both tables
// and from the lines below must come out zero. A new non-zero default therefore needs a table row
// here, or this test fails.
TEST_F(Settings, DefaultsAtTwoFrameSizes) {
  struct size_case {
    int32_t w, h;
  };
  for (size_case f : {size_case{640, 480}, size_case{1366, 768}}) {
    SCOPED_TRACE(f.w);
    S s;
    std::memset(&s, 0xAB, sizeof s);  // nothing of the old contents survives
    pfx_settings_defaults(&s, f.w, f.h);
    S expected;
    // Zeroed with memset because the comparison below covers every byte of the block, any padding
    // between fields included.
    std::memset(&expected, 0, sizeof expected);
    for (const int_default& d : int_defaults) expected.*d.field = d.value;
    for (const byte_default& d : byte_defaults) expected.*d.field = d.value;
    // The zoom point starts at the middle of the frame: 320, 240 for 640x480 and 683, 384 for
    // 1366x768.
    expected.zoom2x_pos_x = f.w >> 1;
    expected.zoom2x_pos_y = f.h >> 1;
    for (param_gen& g : expected.gen) {
      g.freq = 8;
      g.len = 127;
    }
    // The pipeline starts in identity order, slot i running effect i.
    for (int i = 0; i < PFX_EFFECTS; ++i) expected.pipeline[i] = uint32_t(i);
    EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0);
  }
}

TEST_F(Settings, PositionsStayZeroWithoutTheGui) {
  chains();
  source_call c = call_for(0);
  posteffects_handler(MSG_ATTACH, &c);
  for (const pfx_position& p : pfx.pfx_template.pipeline_pos) {
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
  }
  EXPECT_EQ(pipeline_gui_dirty, 0);
}

TEST_F(Settings, GuiLayoutRowsAndColumns) {
  gui_active = 1;
  chains();
  source_call c = call_for(2);
  posteffects_handler(MSG_ATTACH, &c);
  const pfx_position* p = pfx.pfx_template.pipeline_pos;
  // The cast truncates: row 58 gives about 347.02, hence 347. For row 59 the exact product lies a
  // hair below 353, where the result hinges on float rounding, so the loop stops short of it and a
  // literal pins that row.
  for (int r = 0; r < 59; ++r) EXPECT_EQ(p[r].y, int32_t(float(r) * 5.98305082f)) << r;
  EXPECT_EQ(p[58].y, 347);
  EXPECT_EQ(p[59].y, 353);
  for (int r = 1; r < PFX_EFFECTS; ++r) EXPECT_GT(p[r].y, p[r - 1].y);
  for (int r = 0; r < PFX_EFFECTS; ++r) {
    int32_t w = 0, h = 0;
    font_text_size(&w, &h, 0, "%s", posteffect_table[r].display);
    // Rows cycle through five columns starting at the third: row 0 is in column 2, row 2 in column
    // 4, row 3 in column 0.
    const int c = (r + 2) % 5;
    // Column 0 sits at the left edge, column 4 ends at 360, and the others are centred on 74 * c +
    // 30. With w = 37, column 2 gives 178 - 20 = 158 and column 4 gives 320.
    const int32_t x = c == 0 ? 0 : c == 4 ? 360 - (w + 3) : 74 * c + 30 - (w + 3) / 2;
    EXPECT_EQ(p[r].x, x) << r;
  }
  EXPECT_EQ(pipeline_gui_dirty, 1);
}

TEST_F(Settings, GeneratorModesOfSingleValues) {
  S s;
  pfx_settings_defaults(&s, 640, 480);
  for (int g = 0; g < PFX_GENS; ++g) s.gen[g].out_x = 10 * (g + 1);
  // mode: value used (stored 100, bounds 0..255 clamped)
  struct mode_case {
    uint8_t mode;
    int32_t value;
  };
  // Modes 1 to 6 add out_x of generator mode - 1, so mode 6 gives 100 + 60. The two-generator
  // modes and unknown numbers leave a single value alone.
  const mode_case cases[] = {{0, 100}, {1, 110}, {6, 160}, {12, 100}, {34, 100}, {56, 100},
                             {75, 100}, {76, 100}, {77, 100}, {7, 100}, {255, 100}};
  for (const mode_case& m : cases) {
    int32_t base = 100;
    EXPECT_EQ(pfx_gen_value(&s, 0, &base, m.mode, 0, 255, 0), m.value) << int(m.mode);
    EXPECT_EQ(base, 100) << int(m.mode);
  }
  int32_t base = 250;
  EXPECT_EQ(pfx_gen_value(&s, 0, &base, 3, 0, 255, 0), 255);  // clamped
  // 250 + 30 = 280 passes the upper bound. The range counts both ends, 256 values, so wrapping
  // gives 280 - 256 = 24.
  EXPECT_EQ(pfx_gen_value(&s, 0, &base, 3, 0, 255, 1), 24);   // wrapped
  // The touchpad aimed at the deck writes the stored value for the next
  // frame; this frame still uses the old one. At another deck it writes
  // nothing.
  touchpad.on = 1;
  touchpad.effect_target = 2;
  touchpad.x = 127;
  touchpad.y = 0;
  struct pad_case {
    int32_t deck;
    uint8_t mode;
    int32_t stored;
  };
  // Mode 76 follows the pad's x and 77 its y: 127 maps to the upper bound 255 and 0 to the lower.
  // The last case asks for deck 1 while the pad targets deck 2.
  for (const pad_case& c : {pad_case{2, 76, 255}, pad_case{2, 77, 0}, pad_case{1, 76, 100}}) {
    base = 100;
    EXPECT_EQ(pfx_gen_value(&s, c.deck, &base, c.mode, 0, 255, 0), 100) << int(c.mode);
    EXPECT_EQ(base, c.stored) << int(c.mode);
  }
}

TEST_F(Settings, GeneratorModesOfPositions) {
  S s;
  pfx_settings_defaults(&s, 640, 480);
  for (int g = 0; g < PFX_GENS; ++g) s.gen[g].out_x = 10 * (g + 1);
  struct pos_case {
    uint8_t mode;
    int32_t x, y;
  };
  // The two digits pick the generators for x and y: mode 34 adds 30 to x and 40 to y.
  // Single-generator and touchpad modes do not move a position.
  const pos_case cases[] = {{12, 15, 25}, {34, 35, 45}, {56, 55, 65}, {0, 5, 5}, {1, 5, 5}, {6, 5, 5}, {76, 5, 5}};
  for (const pos_case& c : cases) {
    int32_t x = 5, y = 5;
    pfx_gen_position(&s, 0, c.mode, &x, &y, 0, 639);
    EXPECT_EQ(x, c.x) << int(c.mode);
    EXPECT_EQ(y, c.y) << int(c.mode);
  }
  // 635 + 10 = 645 runs past 639, and taking off the 640 positions of the range leaves 5.
  int32_t x = 635, y = 5;
  pfx_gen_position(&s, 0, 12, &x, &y, 0, 639);
  EXPECT_EQ(x, 5);  // wrapped
}

}  // namespace
