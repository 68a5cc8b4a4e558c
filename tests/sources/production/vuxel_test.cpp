// The vuxel source: the seeded grid, the attach, where and how the renderer
// draws boxes, the shade modes, the cursor outline, input and state lines.
#include <map>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/decks/input_state.h"
#include "tests/sources/production/vuxel_fixture.h"

namespace {

using namespace vuxel_test;

// A 640 x 480 frame holding only the box that draw_box paints with the
// slot's working colours at (X, Y), for comparison with a render.
std::vector<uint32_t> lone_box(vuxel_state* s, int32_t X, int32_t Y, const vuxel_cell& c) {
  std::vector<uint32_t> f(size_t(VuxelTest::VW) * (VuxelTest::VH + 1), 0);
  // The working entry holds the colours of the cell drawn last, so a render with that cell has to
  // come before this call. Extents are passed in pixels: 2 at scale 8 is 16. The buffer's extra
  // row is not part of the picture and is cut off below.
  vuxel_draw_box(s, f.data(), X, Y, c.size_x * s->scale, c.size_y * s->scale, c.size_z * s->scale, VUXEL_WORK);
  f.resize(size_t(VuxelTest::VW) * VuxelTest::VH);
  return f;
}

TEST_F(VuxelTest, LoadSeedsTheSameSlabsEveryTimeOnLayerZero) {
  ready();
  // Replays the random numbers of the seeding: after two that are skipped come the x and y of a
  // slab. One draw more or less would give other coordinates.
  crt_srand(0x1337);
  crt_rand(), crt_rand();
  const int32_t x0 = crt_rand() % 256, y0 = crt_rand() % 256;
  auto first = occupied();
  ASSERT_FALSE(first.empty());
  EXPECT_LE(first.size(), 200u);
  EXPECT_GT(first.size(), 150u);
  for (const auto& [i, c] : first) {
    // The index is x + 256 * y + 65536 * z and VUXEL_ROWS is 65536, so a smaller index means z =
    // 0.
    EXPECT_LT(i, VUXEL_ROWS) << "layer 0 only";
    EXPECT_TRUE(same_cell(c, box(27, 20, 1, 1))) << i;
  }
  EXPECT_EQ(cell_at(x0, y0, 0).obj, 1);

  TearDown();
  SetUp();
  ready();
  auto second = occupied();
  ASSERT_EQ(second.size(), first.size());
  for (size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(second[k].first, first[k].first);
    EXPECT_TRUE(same_cell(second[k].second, first[k].second));
  }
}

TEST_F(VuxelTest, AttachSetsTheTemplateAndEmptiesTheCursorCell) {
  ready();
  // Placed where the cursor stands after an attach, so that the attach of deck 1 has a cell to
  // pick up.
  vuxel_cell_put(vuxel_index(128, 128, 128), box(3, 4, 5, 7, 2));
  attach(1, "vuxel");
  const vuxel_state& s = st(1);
  EXPECT_EQ(s.scale, 8.0f);
  EXPECT_EQ(s.cursor_x, 128);
  EXPECT_EQ(s.cursor_z, 128);
  EXPECT_EQ(s.cursor_index, 8421504);
  EXPECT_EQ(s.brush_sx, 1);
  EXPECT_EQ(s.brush_obj, 1);
  EXPECT_EQ(s.obj_src, 1);
  EXPECT_EQ(s.obj_dst, 1);
  EXPECT_TRUE(same_cell(s.edit_cell, box(3, 4, 5, 7, 2)));  // what the cell held
  EXPECT_TRUE(same_cell(cell_at(128, 128, 128), box(1, 1, 1, 0)));
  // Entry 32 is the working entry, which stays zero until a render fills it.
  for (int e = 0; e < 33; ++e) {
    const uint8_t want_a = e < 32 ? 255 : 0, want_b = e < 32 ? 128 : 0;
    EXPECT_EQ(s.palette_a[e][1], want_a) << e;
    EXPECT_EQ(s.palette_b[e][0], want_b) << e;
    EXPECT_EQ(s.palette_b[e][2], 0) << e;
    EXPECT_EQ(s.palette_c[e][0], want_a) << e;
    EXPECT_EQ(s.palette_c[e][1], 0) << e;
  }
  EXPECT_EQ(s.picker_b[0], 128);
  EXPECT_EQ(s.picker_b[2], 0);
  EXPECT_EQ(s.picker_c[0], 255);
  const source_call rec = call(src_vuxel, MSG_FREE);
  EXPECT_EQ(rec.default_state, &vuxel.templ);
  EXPECT_EQ(rec.state_size, sizeof(vuxel_state));
  occupied();  // the counts follow the attach's write
}

TEST(VuxelBox, FacesFollowTheTruncatedAxes) {
  vec2 f[3][4];
  // The box stands on its anchor (100, 200), so a height of 8 puts the near top corner at y = 192.
  // The far top corner adds both side offsets: x = 100 + 6 - 6 = 100 and y = 192 - 4 - 4 = 184.
  vuxel_box_faces(100, 200, 8.0f, 8.0f, 8.0f, f);
  const float want[3][4][2] = {
      {{100, 192}, {106, 188}, {106, 196}, {100, 200}},  // dxW 6, dyW -4
      {{100, 192}, {94, 188}, {94, 196}, {100, 200}},    // dxD -6, dyD -4
      {{100, 192}, {106, 188}, {100, 184}, {94, 188}},
  };
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(f[k][i].x, want[k][i][0]) << k << "," << i;
      EXPECT_EQ(f[k][i].y, want[k][i][1]) << k << "," << i;
    }
  // Extents truncate before the slopes: 8.9 acts as 8, the height does not.
  vuxel_box_faces(0, 0, 8.9f, 8.9f, 2.5f, f);
  EXPECT_EQ(f[0][1].x, 6.0f);
  EXPECT_EQ(f[0][0].y, -2.5f);
}

TEST_F(VuxelTest, CellsDrawAtTheirAnchorsOnlyInsideTheFirstHalfOfTheGrid) {
  ready();
  struct anchor_case {
    int32_t x, y, z;
    int32_t obj;
    bool drawn;
    int32_t X, Y;
  };
  // At scale 8 the drawn cells fit Y = 40 + 4 * (y - 100) - 8 * z; (2, 200, 50) gives 40 + 400 -
  // 400 = 40. Of the others, (45, 90, 0) would come to Y = 0, x = 46 is past the left edge, z =
  // 128 and 255 lie in the second half, and object 0 is an empty cell.
  const anchor_case cases[] = {
      {0, 100, 0, 1, true, 632, 40},  {1, 101, 0, 1, true, 611, 44},  {45, 91, 0, 3, true, 1, 4},
      {45, 90, 0, 1, false, 0, 0},    {46, 91, 0, 1, false, 0, 0},    {0, 200, 128, 1, false, 0, 0},
      {0, 200, 255, 1, false, 0, 0},  {0, 100, 0, 0, false, 0, 0},    {2, 200, 50, 9, true, 604, 40},
  };
  for (const anchor_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    const vuxel_cell cell = box(2, 3, 1, c.obj);
    grid_of({{c.x, c.y, c.z, cell}});
    render(0);
    const std::vector<uint32_t> want =
        c.drawn ? lone_box(&st(), c.X, c.Y, cell) : std::vector<uint32_t>(size_t(VW) * VH, 0);
    EXPECT_TRUE(frame_of(0) == want);
  }
}

TEST_F(VuxelTest, SeededGridShowsWhiteOliveAndRedSlabsOnBlack) {
  ready();
  render(0);
  std::map<uint32_t, int> seen;
  for (uint32_t p : frame_of(0)) ++seen[p & src_test::RGB];
  EXPECT_GT(seen[0x000000], 1000);
  EXPECT_GT(seen[0xFFFFFF], 1000);  // right faces
  EXPECT_GT(seen[0x808000], 1000);  // left faces
  EXPECT_GT(seen[0xFF0000], 1000);  // tops
}

TEST_F(VuxelTest, ShadeModesTintTheWorkingColoursByPosition) {
  ready();
  // Cell (x, y, z) = (10, 120, 3); palettes A white, B olive, C red.
  struct shade_case {
    // A colour byte b becomes b * m / 255 + o. In mode 7 m is x = 10 and o is 255 - 10 = 245, so
    // 255 stays 255, 128 becomes 5 + 245 = 250 and 0 becomes 245. Modes 1, 3 and 5 scale by x, y
    // and z, modes 2, 4 and 6 by 255 minus them.
    int32_t mode, m, o;  // m < 0: no change
  };
  const shade_case cases[] = {
      {0, -1, 0},         {1, 10, 0},         {2, 245, 0},        {3, 120, 0},        {4, 135, 0},
      {5, 3, 0},          {6, 252, 0},        {7, 10, 245},       {8, 245, 10},       {9, 120, 135},
      {10, 135, 120},     {11, 3, 252},       {12, 252, 3},       {13, -1, 0},        {31, -1, 0},
  };
  const uint8_t base[3][3] = {{255, 255, 255}, {128, 128, 0}, {255, 0, 0}};
  for (const shade_case& c : cases) {
    SCOPED_TRACE(c.mode);
    grid_of({{10, 120, 3, box(1, 1, 1, 1, 0, c.mode)}});
    render(0);
    const uint8_t* work[3] = {st().palette_a[32], st().palette_b[32], st().palette_c[32]};
    for (int p = 0; p < 3; ++p)
      for (int k = 0; k < 3; ++k) {
        const int32_t b = base[p][k];
        EXPECT_EQ(work[p][k], c.m < 0 ? b : uint8_t(b * c.m / 255 + c.o)) << p << "," << k;
      }
  }
  // At x = 0 mode 7 makes every face white and mode 1 every face black.
  for (const auto& [mode, colour] : {std::pair{7, 0xFFFFFFu}, std::pair{1, 0u}}) {
    // With x = 0 the factor m is 0, so mode 1 leaves 0 in each byte and mode 7 leaves its offset
    // of 255.
    grid_of({{0, 100, 0, box(2, 2, 2, 1, 0, mode)}});
    render(0);
    EXPECT_EQ(at(0, 638, 28) & src_test::RGB, colour) << mode;  // inside the right face
    EXPECT_EQ(at(0, 626, 28) & src_test::RGB, colour) << mode;  // inside the left face
    EXPECT_EQ(at(0, 632, 16) & src_test::RGB, colour) << mode;  // inside the top
  }
}

TEST_F(VuxelTest, TheCursorCellIsOutlinedWhiteThenRedBelowLayer128) {
  ready();
  const vuxel_cell cell = box(2, 1, 3, 1);
  grid_of({{0, 100, 0, cell}});
  st().cursor_index = vuxel_index(0, 100, 0);
  render(0);
  std::vector<uint32_t> want = lone_box(&st(), 632, 40, cell);
  want.resize(size_t(VW) * (VH + 1));
  const uint8_t white[3] = {255, 255, 255}, red[3] = {255, 0, 0};
  // The box measures 16, 8 and 24 pixels at scale 8; the white outline is 2 larger on each extent
  // and the red one 1 larger. Red is drawn second, so it wins where the two share a pixel.
  vuxel_outline_box(&st(), want.data(), 632, 40, 18, 10, 26, white);
  vuxel_outline_box(&st(), want.data(), 632, 40, 17, 9, 25, red);
  want.resize(size_t(VW) * VH);
  EXPECT_TRUE(frame_of(0) == want);
  // The attach's cursor at layer 128 gets no outline.
  grid_of({{0, 100, 0, cell}, {128, 128, 128, cell}});
  // The cell at layer 128 is occupied, so it is the layer, and not an empty cell, that leaves the
  // outline out.
  st().cursor_index = vuxel_index(128, 128, 128);
  render(0);
  EXPECT_TRUE(frame_of(0) == lone_box(&st(), 632, 40, cell));
}

TEST_F(VuxelTest, SkippingEmptyRowsDrawsWhatThePlainWalkDraws) {
  ready();
  vuxel_cell_put(vuxel_index(3, 140, 5), box(4, 2, 9, 2, 0, 9));
  vuxel_cell_put(vuxel_index(0, 201, 60), box(1, 1, 1, 3));
  vuxel_cell_put(vuxel_index(255, 255, 127), box(1, 1, 1, 3));
  for (const auto& [pan_x, pan_y, scale] : {std::tuple{0, 0, 8.0f}, {-900, 1400, 3.5f}, {2000, -300, 30.0f}}) {
    st().pan_x = pan_x, st().pan_y = pan_y, st().scale = scale;
    st().cursor_index = vuxel_index(3, 140, 5);
    render(0);
    const std::vector<uint32_t> fast = frame_of(0);
    // Makes the renderer visit the empty rows too. The switch is global, so it goes back to 0
    // before the fast render of the next pan.
    vuxel.plain_walk = 1;
    render(0);
    vuxel.plain_walk = 0;
    EXPECT_TRUE(frame_of(0) == fast) << pan_x << "," << pan_y;
  }
}

TEST_F(VuxelTest, KeysAndEncodersSetTheTemplateLevelsAndThePointerPansItsDeck) {
  ready({0, 1});
  struct key_case {
    char key;
    int32_t level;  // 0 red, 1 green, 2 blue
    int32_t value;
  };
  const key_case keys[] = {{'Q', 0, 0},   {'W', 0, 64},  {'E', 0, 128}, {'R', 0, 192}, {'T', 0, 255},
                           {'S', 1, 64},  {'G', 1, 255}, {'A', 1, 0},   {'X', 2, 64},  {'V', 2, 192}};
  for (const key_case& k : keys) {
    // No key in the table sets 77, so both a change and a blocked change show.
    int32_t* levels[3] = {&vuxel.templ.red_level, &vuxel.templ.green_level, &vuxel.templ.blue_level};
    *levels[k.level] = 77;
    key(0, k.key);
    EXPECT_EQ(*levels[k.level], k.value) << k.key;
    *levels[k.level] = 77;
    key(0, k.key, 1);  // Ctrl blocks
    EXPECT_EQ(*levels[k.level], 77) << k.key;
  }
  EXPECT_EQ(st(0).red_level, 0);  // the slots are not reached

  vuxel.templ.red_level = 250, vuxel.templ.blue_level = 3;
  // An encoder step is worth 8, or 16 when the last argument is 1: 250 + 2 * 8 = 266 and 3 - 16 =
  // -13.
  encoder(1, 0, 2);
  encoder(1, 2, -1, 1);
  EXPECT_EQ(vuxel.templ.red_level, 266);  // not clamped
  EXPECT_EQ(vuxel.templ.blue_level, -13);

  input.type = 3;
  // Deck 1 follows channel 4, and its pan is four times the distance from the middle of the 640 x
  // 480 picture: (400 - 320) * 4 = 320 and (100 - 240) * 4 = -560. Channel 3 has chan_left at 0,
  // so deck 0 keeps its pan.
  input.chan_x[4] = 400, input.chan_y[4] = 100, input.chan_left[4] = 1;
  input.chan_x[3] = 500, input.chan_y[3] = 300, input.chan_left[3] = 0;
  source_call rec;
  slot_call(0, MSG_INPUT, &rec);
  slot_call(1, MSG_INPUT, &rec);
  input_state_reset();
  EXPECT_EQ(st(1).pan_x, 320);
  EXPECT_EQ(st(1).pan_y, -560);
  EXPECT_EQ(st(0).pan_x, 0);
  EXPECT_EQ(st(0).pan_y, 0);
}

TEST_F(VuxelTest, StateLinesAreTheThreeLevelsOfTheSlot) {
  ready();
  // The lines apply in order, so the last one decides red. Blanks around a name or value are
  // skipped, a negative level becomes 0, and level,99 matches no field.
  const std::pair<const char*, int32_t> lines[] = {{"RED,300", 255}, {" green , 17", 17}, {"blue,-4", 0},
                                                   {"level,99", 0}, {"red_level,12", 12}};
  for (const auto& [line, _] : lines) apply(0, line);
  EXPECT_EQ(write(0), (std::vector<std::string>{"red_level,12", "green_level,17", "blue_level,0"}));
}

TEST_F(VuxelTest, AFailedGridAllocationFailsTheLoadAndNothingTouchesTheGrid) {
  alloc_fail_next(1);
  source_call rec;
  src_vuxel(MSG_LOAD, &rec);
  EXPECT_EQ(rec.error, 1);
  EXPECT_EQ(vuxel.grid, nullptr);
  // The size is 256 * 256 * 256 cells of 32 bytes each.
  EXPECT_TRUE(logged("ALLOC_MEM ERROR [size:536870912]")) << testing::PrintToString(log_messages());
  for (uint8_t msg : {MSG_ATTACH, MSG_INPUT, MSG_WRITE_STATE, MSG_BUILD_GUI}) {
    source_call r = call(src_vuxel, msg);
    EXPECT_EQ(r.panel, nullptr);
  }
  // A render needs a state and a frame, so it gets a record of its own instead of a place in the
  // loop above; without a grid it has to return before it reads a cell.
  vuxel_state s{};
  uint32_t* frame = out_ptr[0];
  source_call r;
  r.state = &s;
  r.frame = &frame;
  src_vuxel(MSG_RENDER, &r);
  vuxel_cursor_set(VUXEL_AXIS_X, 3);
  vuxel_menu_edit(5);
  vuxel_menu_object(0);
  vuxel_menu_move(1);
  izo_load();
  EXPECT_EQ(vuxel.grid, nullptr);
}

}  // namespace
