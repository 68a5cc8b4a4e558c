// The model viewer's frame: the default wireframe, when the second model is
// drawn, the kept frame with levels, the show effect, deck-frame textures,
// merge lines, the master morph, the dot and flat drawers' values, and
// frames drawn with every degenerate value.
#include "tests/sources/3d/view3d_fixture.h"

namespace {

using namespace view3d_test;

class View3dRender : public View3dTest {
 protected:
  void grid_and_tetrahedron() {
    pack_mesh("g.3d", grid());
    pack_mesh("t.3d", tetrahedron());
    pack_list("g.3d\nt.3d\n");
  }
  static uint32_t* work(int d) { return *slot_frame(FRAME_ROLE_WORK, d); }
};

int32_t faces_seen = 0;
void count_face(uint32_t*, int32_t, mesh_face*) { ++faces_seen; }

TEST_F(View3dRender, DefaultsDrawAWhiteWireframeOnBlackAndOnlyTheFirstModel) {
  grid_and_tetrahedron();
  ready();
  in_view();
  std::fill(out[1].begin(), out[1].end(), 0x445566u);
  render(1);
  EXPECT_GT(lit(1), 20);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t p = at(1, x, y) & 0xFFFFFF;
      ASSERT_TRUE(p == 0 || (p >> 16 == (p >> 8 & 0xFF) && p >> 16 == (p & 0xFF))) << x << "," << y << " " << p;
    }
  const std::vector<uint32_t> first_only = frame_of(1);
  for (const char* l : {"model2,1", "pos_z2,5000", "pos_x2,5", "col2_r,0"}) apply(1, l);
  render(1);
  EXPECT_EQ(frame_of(1), first_only);
  apply(1, "model2_on,1");
  render(1);
  EXPECT_NE(frame_of(1), first_only);
  // A dot step below 1 draws the plain wireframe.
  apply(1, "model2_on,0");
  for (const char* l : {"model_line,0", "model_line,-3"}) {
    apply(1, l);
    render(1);
    EXPECT_EQ(frame_of(1), first_only) << l;
  }
  apply(1, "model_line,3");
  render(1);
  EXPECT_LT(lit(1), int32_t(std::count_if(first_only.begin(), first_only.end(), [](uint32_t p) { return p & 0xFFFFFF; })));
}

TEST_F(View3dRender, KeptFrameWithLevelsHalvesEachFrameWithoutModels) {
  grid_and_tetrahedron();
  ready();
  in_view();
  for (const char* l : {"master_on,0", "keep_bg,1", "clear_bg,0", "levels,128"}) apply(1, l);
  std::fill(work(1), work(1) + W * H, 0x808080u);
  render(1);
  EXPECT_EQ(at(1, 5, 5), 0x404040u);
  EXPECT_EQ(work(1)[5], 0x404040u);
  render(1);
  EXPECT_EQ(at(1, 30, 20), 0x202020u);
  EXPECT_EQ(lit(1), W * H);
}

TEST_F(View3dRender, ShowEffectDrawsAGrowingShareOfTheFaces) {
  grid_and_tetrahedron();
  ready();
  in_view();
  render(1);  // culls and projects the grid in slot 1
  mesh_object* grid_obj = first_of(0);
  ASSERT_GT(grid_obj->paint_face_count, 0);
  auto seen = [&](int32_t now) {
    int32_t mode, amount;
    view3d_show_effect(&st(), 0, now, &mode, &amount);
    faces_seen = 0;
    r3d_set_face_drawer(1, count_face);
    r3d_draw_object(out_ptr[1], 1, grid_obj, mode, amount);
    return faces_seen;
  };
  clock_at(1000);
  input.type = 2, input.key = 'P';
  source_call rec;
  slot_call(1, MSG_INPUT, &rec);
  input_state_reset();
  EXPECT_EQ(seen(1000), 0);
  EXPECT_EQ(seen(500), 0);  // the clock set back: still none, and the effect runs on
  EXPECT_EQ(st().show_effect[0], 1);
  EXPECT_EQ(seen(1500), 4);
  EXPECT_EQ(seen(2000), 8);
  EXPECT_EQ(st().show_effect[0], 0);
  // A duration of 0 ends the effect at once, whatever the clock says.
  apply(1, "show_effect_obj1,1");
  apply(1, "show_effect_obj1_time,0");
  EXPECT_EQ(seen(900), 8);
  EXPECT_EQ(st().show_effect[0], 0);
}

TEST_F(View3dRender, DeckFrameTexturesAndTheirRequests) {
  grid_and_tetrahedron();
  ready({1, 2});
  for (int d : {1, 2}) {
    in_view(d);
    for (const char* l : {"model_on,0", "model_tmap,1", "model_txt,-2", "clear_bg,0"}) apply(d, l);
  }
  // Deck up's own frame: what the frame holds so far, through its work buffer.
  for (int32_t i = 0; i < W * H; ++i) out[1][size_t(i)] = src_test::place(i % W, i / W, 7);
  const std::vector<uint32_t> before = frame_of(1);
  render(1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), work(1)));
  int32_t changed = 0;
  for (int32_t i = 0; i < W * H; ++i)
    if (out_ptr[1][i] != before[size_t(i)]) {
      ++changed;
      EXPECT_EQ(out_ptr[1][i] >> 16 & 0xFF, 7u);  // a texel of the deck's own frame
    }
  EXPECT_GT(changed, 0);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(mixer.deck_input_request[1][d], 0);
  // Another deck takes deck up's frame before and asks for it.
  render(2);
  EXPECT_EQ(mixer.deck_input_request[2][1], 1);
  int32_t texels = 0;
  for (int32_t i = 0; i < W * H; ++i) texels += (out_ptr[2][i] & 0xFFFFFF) == 0xD0001u;
  EXPECT_GT(texels, 0);
  // The second model reads it without asking.
  mixer.deck_input_request[2][1] = 0;
  for (const char* l : {"model_tmap,0", "model2_tmap,1", "model2_txt,-2", "pos_z2,5000", "clear_bg,1"}) apply(2, l);
  render(2);
  EXPECT_EQ(mixer.deck_input_request[2][1], 0);
  texels = 0;
  for (int32_t i = 0; i < W * H; ++i) texels += (out_ptr[2][i] & 0xFFFFFF) == 0xD0001u;
  EXPECT_GT(texels, 0);
  // Below -4 there is no texture.
  apply(2, "model2_txt,-5");
  render(2);
  EXPECT_EQ(lit(2), 0);
}

TEST_F(View3dRender, MergeLinesArePlainForMinusOneAndDottedOtherwise) {
  grid_and_tetrahedron();
  ready();
  for (const char* l : {"pos_z,5000", "pos_z2,5000", "pos_x,-20", "pos_x2,20", "model_on,0", "merge_on,1"}) apply(1, l);
  auto frame_with = [&](const char* line) {
    apply(1, line);
    render(1);
    return frame_of(1);
  };
  const std::vector<uint32_t> plain = frame_with("merge_line,-1");
  EXPECT_GT(lit(1), 0);
  EXPECT_NE(frame_with("merge_line,2"), plain);
  EXPECT_EQ(frame_with("merge_line,0"), plain);
  EXPECT_EQ(frame_with("merge_line,-5"), plain);
  // Skipping every other vertex of either loop draws less.
  apply(1, "merge_line,-1");
  apply(1, "merge_skip,1");
  render(1);
  EXPECT_LT(lit(1), int32_t(std::count_if(plain.begin(), plain.end(), [](uint32_t p) { return p & 0xFFFFFF; })));
  // Nothing corresponds: the tetrahedron's indices are a subset, so lines remain.
  apply(1, "merge_skip,0");
  apply(1, "model2,1");
  render(1);
  EXPECT_GT(lit(1), 0);
}

TEST_F(View3dRender, MasterMorphInterpolatesWideAndEndsOnItsTime) {
  grid_and_tetrahedron();
  ready();
  apply(1, "pos_x,-100000");
  apply(1, "master_morph_store");
  apply(1, "pos_x,100000");
  apply(1, "master_morph_time,100000");
  clock_at(1000);
  apply(1, "master_morph");
  const struct {
    int32_t now;
    float x;
  } cases[] = {{1000, -10000}, {26000, -5000}, {51000, 0}, {101000, 10000}};
  for (const auto& c : cases) {
    clock_at(c.now);
    render(1);
    EXPECT_NEAR(first_of(0)->matrix[12], c.x, 1e-2) << c.now;
  }
  // A time of 0 ends it at once, also with the clock set back.
  apply(1, "master_morph_time,0");
  clock_at(10);
  render(1);
  EXPECT_NEAR(first_of(0)->matrix[12], 10000, 1e-2);
}

TEST_F(View3dRender, DotIndicesAndFlatShade) {
  view3d_dot_params p{};
  p.size = 45;
  EXPECT_EQ(view3d_dot_size(&p, 0, 0, 0), 39);
  p.size_wrap = 1;
  EXPECT_EQ(view3d_dot_size(&p, 0, 0, 0), 5);
  p.size = -3;
  EXPECT_EQ(view3d_dot_size(&p, 0, 0, 0), 37);
  p.size_wrap = 0;
  EXPECT_EQ(view3d_dot_size(&p, 0, 0, 0), 0);
  p.size = 10, p.zsub = 512;
  EXPECT_EQ(view3d_dot_size(&p, 0, 0, 8.0f), 6);  // half a step per unit of depth
  p.col = 33;
  EXPECT_EQ(view3d_dot_colour(&p, 0, 0), 1);
  p.col = -1;
  EXPECT_EQ(view3d_dot_colour(&p, 0, 0), 31);
  // Periods of 0 hold no oscillation: the midpoint.
  p.col = 4, p.amp = 10, p.sin = 0;
  EXPECT_EQ(view3d_dot_colour(&p, 1234, 5), 9);
  p.sin = 1000, p.mul = 250;
  EXPECT_EQ(view3d_dot_colour(&p, 250, 0), 14);  // a quarter period: the crest
  EXPECT_EQ(view3d_dot_colour(&p, 250, 1), 9);   // one face later: the midpoint

  // The dots drawer lists each corner once per place, size and colour.
  view3d_reset();
  ready();
  view3d_drawer& dr = view3d.drawer[1];
  dr.dots = &p;
  dr.alpha = 300;
  mesh_vertex a{}, b{}, c{};
  a.sx = 10, a.sy = 11, b.sx = 20, b.sy = 21, c.sx = 10, c.sy = 11;
  mesh_face face{};
  face.a = &a, face.b = &b, face.c = &c;
  p = view3d_dot_params{};
  p.col = 3, p.size = 4;
  view3d_draw_face_dots(nullptr, 1, &face);
  view3d_draw_face_dots(nullptr, 1, &face);
  ASSERT_EQ(view3d.draw_count[1], 2);
  const view3d_dot_entry& e = view3d.slot_draw_list[1][1];
  EXPECT_EQ(e.x, 20);
  EXPECT_EQ(e.y, 21);
  EXPECT_EQ(e.colour, 3);
  EXPECT_EQ(e.size, 4);
  EXPECT_EQ(e.alpha, 300 & 0xFF);
  p.size = 5;
  view3d_draw_face_dots(nullptr, 1, &face);
  EXPECT_EQ(view3d.draw_count[1], 4);
  view3d.draw_count[1] = VIEW3D_DOTS - 1;  // a full list takes no more
  p.size = 6;
  view3d_draw_face_dots(nullptr, 1, &face);
  EXPECT_EQ(view3d.draw_count[1], VIEW3D_DOTS);
  view3d.draw_count[1] = 0;

  const struct {
    float nx;
    int32_t level, k;
  } flat[] = {{0, 255, 254}, {1, 255, 0}, {-1, 255, 0}, {0, 0, 255}, {1, 0, 255}, {0.5f, 128, 191}};
  for (const auto& f : flat) EXPECT_EQ(view3d_flat_k(f.nx, f.level), f.k) << f.nx << " " << f.level;
}

// A textured and flat-shaded model is drawn band by band; the frame is the
// one the two passes give one after the other over the whole frame, with the
// frame's clear put off into the bands or done before anything reads the
// frame: faces over one another, larger and moved aside, a second model over
// the first, a kept frame without a clear, the shatter and the deck's own
// frame as texture (both drawn whole).
TEST_F(View3dRender, BandedPassesDrawThePixelsOfThePlainPasses) {
  pack_mesh("g.3d", grid(1.5f));
  pack_mesh("t.3d", tetrahedron(1.8f));
  pack_list("g.3d\nt.3d\n");
  src_test::cached_picture tex("tex", 40, 24, 3);
  ready();
  in_view();
  for (const char* l : {"model_on,0", "model_tmap,1", "model_txt,tex", "model_flat,1", "model_flat_level,200",
                        "model,1", "rot_x,100", "rot_y,60"})
    apply(1, l);
  const std::vector<std::vector<const char*>> scenes = {
      {},
      {"scale,800", "pos_x,-25", "pos_y,-15"},
      {"model2_on,0", "model2,0", "model2_tmap,1", "model2_txt,tex", "model2_flat,1", "pos_z2,4000", "rot_z2,300"},
      {"keep_bg,1", "clear_bg,0"},
      {"keep_bg,0", "clear_bg,1", "render_effect,4", "render_effect_level,30"},
      {"render_effect,0", "model_txt,-2"},
  };
  clock_at(777);
  for (size_t i = 0; i < scenes.size(); ++i) {
    for (const char* l : scenes[i]) apply(1, l);
    std::vector<uint32_t> plain;
    for (const int32_t rows : {0, 1, 7, 16, 1000}) {
      view3d.band_rows = rows;
      for (int32_t p = 0; p < W * H; ++p) out[1][size_t(p)] = src_test::place(p % W, p / W, 9);
      std::fill(work(1), work(1) + W * H, 0x404040u);
      render(1);
      if (rows == 0) {
        plain = frame_of(1);
        EXPECT_GT(lit(1), 0) << "scene " << i;
      } else {
        ASSERT_EQ(frame_of(1), plain) << "scene " << i << ", bands of " << rows;
      }
    }
  }
}

TEST_F(View3dRender, EveryModeWithDegenerateAndLongValuesDrawsSafely) {
  pack_mesh("g.3d", grid());
  pack_mesh("t.3d", tetrahedron());
  pack_list("g.3d,is,0\nt.3d,if,-5\ng.3d\n");
  src_test::cached_picture tex("tex", 8, 8, 3);
  ready({1, 2});
  for (int b = 0; b < spectrum_count; ++b) sound_spectrum[b] = float(b % 17);
  const char* modes[] = {"model_tmap,1", "model_flat,1", "model_dots,1", "model2_on,1", "model2_tmap,1",
                         "model2_flat,1", "model2_dots,1", "merge_on,1", "merge_dots,1", "merge_line,2",
                         "fft_distort,1", "fft2_distort,1", "obj_morph,1", "obj2_morph,1", "obj2_morph_type,1",
                         "render_effect,3", "render2_effect,4", "keep_bg,1", "levels,100", "model2,2",
                         "pos_z,5000", "pos_z2,6000", "dot1_zsub,100", "dot2_size_wrap,1", "distort_style,4",
                         "distort2_style,9", "distort_level,255"};
  for (const char* l : modes) apply(1, l);
  // Every period and level at 0.
  for (const char* sfx : {"", "2"})
    for (const char* n : {"pos_xs", "pos_ys", "pos_zs", "rot_xs", "rot_ys", "rot_zs", "rot_xadd", "rot_yadd", "rot_zadd",
                          "scale_time", "hor_s"})
      apply(1, std::string(n) + sfx + ",0");
  for (const char* n : {"model_flat_level", "model2_flat_level", "distort_level", "distort2_level", "obj_morph_level",
                        "obj_morph_speed", "obj2_morph_speed", "render_effect_level", "render2_effect_level",
                        "dot1_sin", "dot1_size_sin", "dot2_sin", "dot2_size_sin", "dot3_sin", "dot3_size_sin", "levels"})
    apply(1, std::string(n) + ",0");
  for (const char* l : {"master_morph_time,0", "master_morph", "show_effect_obj1,1", "show_effect_obj1_time,0",
                        "pos_x_add,0", "scale,0", "hor_e,0"})
    apply(1, l);
  for (int f = 0; f < 3; ++f) {
    clock_at(f * 333);
    render(1);
  }
  // Levels other than 0 for the fold and shatter, and textured faces.
  for (const char* l : {"render_effect_level,2", "render2_effect_level,50", "hor_e,2000", "scale,2048",
                        "model_txt,tex", "model2_txt,0"})
    apply(1, l);
  for (int f = 0; f < 3; ++f) {
    clock_at(1000 + f * 40);
    render(1);
  }
  // 300-character values on every written name.
  const std::string digits(300, '7'), letters(300, 'q');
  for (const std::string& l : write(1)) {
    const std::string n = l.substr(0, l.find(','));
    apply(2, n + "," + digits);
    apply(2, n + "," + letters);
    apply(2, n + ",-" + digits);
  }
  for (const char* n : {"master_morph_time", "show_effect_obj1", "show_effect_obj2_time", "pos_x_add", "master_hor_s"})
    apply(2, std::string(n) + "," + digits);
  render(2);
  SUCCEED();
}

}  // namespace
