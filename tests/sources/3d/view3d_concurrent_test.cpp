// Four decks of the model viewer render at once on four threads, as the
// engine thread and the render workers do, at 1280 x 720, with the built-in
// configuration and keys, state lines and time steps between frames. Two
// decks share a morph sequence whose clock the first to render starts.
#include "core/config/config.h"
#include "core/config/ini.h"
#include "tests/sources/3d/view3d_fixture.h"

namespace {

using namespace view3d_test;

class View3dAtOnce : public View3dTest {
 protected:
  void SetUp() override {
    start(1280, 720);
    view3d_reset();
    r3d_reset();
    std::memset(mixer.deck_input_request, 0, sizeof mixer.deck_input_request);
    spectrum_reset();
  }
};

TEST_F(View3dAtOnce, FourDecksOnFourThreads) {
  pack_mesh("a.3d", grid(1, 0));
  pack_mesh("b.3d", grid(1, 1));
  pack_mesh("t.3d", tetrahedron());
  // A 3DS model, read once: the helper builds its other copies while the
  // decks start.
  using mesh_fixture::operator+;
  items.push_back({"3dview\\w.3ds",
                   mesh_fixture::main_3ds(mesh_fixture::object_block(
                       "w", mesh_fixture::vertex_list({{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}}) +
                                mesh_fixture::face_list({{0, 1, 2}, {0, 2, 3}}))),
                   PACK_FORM_PLAIN});
  pack_list("; four decks\na.3d,is,300\nb.3d,if,300\nt.3d\nw.3ds\n");
  src_test::cached_picture tex("tex", 64, 64, 5);
  open_pack();
  config_builtin(config_file_name);
  sources_init();
  EXPECT_EQ(source_rows[row_of("qd-3d")].state, SOURCE_LOADED);
  EXPECT_FALSE(logged("source > qd-3d < skipping due to error"));
  ASSERT_EQ(view3d.model_count, 4);
  ASSERT_EQ(view3d.textures.count, 1);
  for (int d = 0; d < 4; ++d) {
    attach(d, "qd-3d");
    apply(d, "pos_z,500");
    apply(d, "hor_e,2000");
    apply(d, "rot_yadd," + std::to_string(1000 + 700 * d));
  }
  // Deck down: the sequence, textured from deck up's frame, flat and dots.
  for (const char* l : {"model,0", "model_tmap,1", "model_txt,-2", "model_flat,1", "model_dots,1"}) apply(0, l);
  // Deck up: the sequence's second model, textured with its own frame, folded.
  for (const char* l : {"model,1", "model_tmap,1", "model_txt,-2", "render_effect,3", "render_effect_level,3",
                        "clear_bg,0", "keep_bg,1", "levels,200"})
    apply(1, l);
  // Deck right: twisted and distorted tetrahedron merged with the sequence.
  for (const char* l : {"model,2", "obj_morph,1", "fft_distort,1", "model2,0", "model2_on,1", "merge_on,1",
                        "merge_dots,1", "merge_line,2", "pos_z2,600"})
    apply(2, l);
  // Deck master: the sequence again with a pulse, a shattered picture texture
  // and a second model.
  for (const char* l : {"model,0", "obj_morph,1", "obj_morph_type,1", "model_tmap,1", "model_txt,tex",
                        "render_effect,4", "render_effect_level,40", "model2,3", "model2_flat,1", "model2_dots,1",
                        "pos_z2,800"})
    apply(3, l);
  for (int b = 0; b < spectrum_count; ++b) sound_spectrum[b] = float(b % 31);

  constexpr int FRAMES = at_once_frames(600, 40);
  render_at_once(FRAMES, [&](int f) {
    rec_clock += 16;
    for (int d = 0; d < 4; ++d) step(d, 16);
    apply(2, "distort_style," + std::to_string(f % 5));
    apply(3, "dot2_size," + std::to_string(f % 40));
    apply(0, "model_flat_level," + std::to_string(f * 3 % 256));
    if (f % 50 == 0) apply(1, "new_interpol");
    if (f % 30 == 0) {
      key(2, 'P');
      key(3, 'L');
      key(0, 'T');
      key(0, 'T');
    }
    if (f == FRAMES / 2) apply(0, "show_effect_obj1,1");
  });
  EXPECT_EQ(mixer.deck_input_request[0][1], 1);
  EXPECT_EQ(mixer.deck_input_request[1][1], 0);
  for (int d = 0; d < 4; ++d) EXPECT_GT(lit(d), 0) << d;
}

}  // namespace
