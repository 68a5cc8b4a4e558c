// The extra3d source's shell: the entry and template, the "type" and
// "phase" lines, the time step, the walks built at load, meshes that fail
// to load or carry broken faces, and the panel.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "gui/core/widget.h"
#include "gui/widgets/panel_frame.h"
#include "gui/widgets/widgets.h"
#include "tests/sources/3d/extra3d/extra3d_fixture.h"

namespace extra3d_test {
namespace {

using Extra3dEntry = Extra3dTest;
using Extra3dStep = Extra3dTest;
using Extra3dWalks = Extra3dTest;
using Extra3dBroken = Extra3dTest;
using Extra3dPanel = Extra3dTest;

// Figures 1 to 4 of 40, 80, 120 and 200 faces, the rest spheres of 200.
void figure_meshes(Extra3dTest* t) {
  t->mesh(EXTRA3D_HEAD, sphere_3ds(10, 11));
  const int slices[4] = {4, 8, 12, 20};
  for (int i = 0; i < 4; ++i) t->mesh(EXTRA3D_FIGURE1 + i, sphere_3ds(slices[i], 6));
  t->mesh(EXTRA3D_HEAD2, sphere_3ds(10, 11));
  t->mesh(EXTRA3D_TITLES, tetrahedron_3ds());
}

TEST_F(Extra3dEntry, ReportsTheTemplateAndAttachesToSceneZero) {
  all_meshes(sphere_3ds(10, 11));
  load_source();
  for (uint8_t msg = 1; msg <= 16; ++msg) {
    if (msg == MSG_BUILD_GUI) continue;  // the panel test builds it
    source_call rec;
    src_extra3d(msg, &rec);
    EXPECT_EQ(rec.default_state, &extra3d.templ) << int(msg);
    EXPECT_EQ(rec.state_size, 68u) << int(msg);
  }
  attach_at(5000);
  EXPECT_EQ(st.start_ms, 5000);
  EXPECT_EQ(st.type, 0);
  // Scene 0 clears the frame and reveals the head as the sweep goes deeper.
  std::fill(out[0].begin(), out[0].end(), 0x123456u);
  EXPECT_EQ(lit(frame_at(5000)), 0);
  EXPECT_GT(lit(frame_at(25000)), 100);
  source_call rec;
  rec.state = &st;
  rec.write_line = src_test::collect_line;
  src_test::written.clear();
  src_extra3d(MSG_WRITE_STATE, &rec);
  EXPECT_TRUE(src_test::written.empty());
}

TEST_F(Extra3dEntry, LinesClampAndUnknownNamesChangeNothing) {
  figure_meshes(this);
  load_source();
  attach_at(100);
  struct {
    const char* line;
    int32_t type, phase;
  } cases[] = {{"type,9", 9, 0}, {"type,300", 255, 0}, {"phase,-4", 255, 0}, {"phase,3", 255, 3},
               {"type", 0, 3},   {"types,5", 0, 3},    {"speed,2", 0, 3},    {"", 0, 3}};
  for (const auto& c : cases) {
    line(c.line);
    EXPECT_EQ(st.type, c.type) << c.line;
    EXPECT_EQ(st.phase, c.phase) << c.line;
  }
  // A type past the scenes neither clears nor draws.
  line("type,9");
  std::fill(out[0].begin(), out[0].end(), 0x123456u);
  const std::vector<uint32_t> before = frame(0);
  EXPECT_EQ(frame_at(9000), before);
  const extra3d_state nine = st;
  tick(50);
  EXPECT_EQ(std::memcmp(&nine, &st, sizeof st), 0);
}

TEST_F(Extra3dEntry, TypeTwoPlacesTheFiguresAndClearsTheirStamps) {
  figure_meshes(this);
  load_source();
  ASSERT_EQ(extra3d.max_faces, 200);
  for (int32_t k = 0; k < EXTRA3D_MESHES; ++k) std::fill_n(extra3d.face_stamps[k], 200, 77);
  attach_at(0);
  line("type,2");
  EXPECT_EQ(st.type, 2);
  const float depths[4] = {-75, -375, -675, -975};
  const float windows[4] = {0, 80 / 4, 120 * 2 / 4, 200 * 3 / 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(st.depth[i], depths[i]) << i;
    EXPECT_EQ(st.face_pos[i], windows[i]) << i;
  }
  for (int32_t k = 0; k < EXTRA3D_MESHES; ++k)
    for (int32_t f = 0; f < 200; ++f) ASSERT_EQ(extra3d.face_stamps[k][f], k < 4 ? 0 : 77) << k << " " << f;

  // Type 4 spreads seven windows over the head and clears all seven arrays;
  // type 5 starts the swing low and rising.
  for (int32_t k = 0; k < EXTRA3D_MESHES; ++k) std::fill_n(extra3d.face_stamps[k], 200, 77);
  line("type,4");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(st.face_pos[i], float(200 * i / 7)) << i;
  for (int32_t k = 0; k < EXTRA3D_MESHES; ++k) EXPECT_EQ(extra3d.face_stamps[k][199], 0) << k;
  line("type,5");
  EXPECT_EQ(st.swing, -100.0f);
  EXPECT_EQ(st.swing_down, 0);
}

TEST_F(Extra3dStep, WindowsWrapOnceAtTheirMeshAndTheSwingTurns) {
  figure_meshes(this);
  load_source();
  attach_at(0);
  // Type 2: half a face per ms, figure i's window wraps at its face count.
  line("type,2");
  st.face_pos[1] = 79.0f;
  tick(10);
  EXPECT_FLOAT_EQ(st.depth[0], -74.0f);
  EXPECT_FLOAT_EQ(st.face_pos[0], 5.0f);
  EXPECT_FLOAT_EQ(st.face_pos[1], 4.0f);  // 84 - 80
  // Type 3: two faces per ms over head2's 200.
  line("type,3");
  tick(60);
  EXPECT_EQ(st.face_pos[0], 120.0f);
  tick(60);
  EXPECT_EQ(st.face_pos[0], 40.0f);
  // Type 4: 0.035 faces per ms over the head's 200.
  line("type,4");
  st.face_pos[6] = 199.5f;
  tick(100);
  EXPECT_NEAR(st.face_pos[0], 3.5f, 1e-5);
  EXPECT_NEAR(st.face_pos[6], 3.0f, 1e-4);

  // Type 5: from -100 up by 0.05 a ms until past 50, then down until past -50.
  line("type,5");
  float lowest_after_turn = 1e9f, highest = -1e9f;
  bool turned = false;
  for (int k = 0; k < 400; ++k) {
    const float before = st.swing;
    tick(40);
    const float change = st.swing - before;
    EXPECT_NEAR(std::fabs(change), 2.0f, 1e-3);
    if (!turned && change < 0) {
      turned = true;
      EXPECT_GT(before, 50.0f);
    }
    highest = std::max(highest, st.swing);
    if (turned) lowest_after_turn = std::min(lowest_after_turn, st.swing);
  }
  EXPECT_TRUE(turned);
  EXPECT_LE(highest, 52.0f + 1e-3f);
  EXPECT_GE(lowest_after_turn, -52.0f - 1e-3f);
  EXPECT_LT(lowest_after_turn, -50.0f);
}

// Three walks of 32 for every face; consecutive indices differ and share a
// face; a seed gives one set of tables.
TEST_F(Extra3dWalks, EveryCornerWalksOverNeighbouringFaces) {
  all_meshes(sphere_3ds(10, 11));
  load_source(99);
  const mesh_object* o = extra3d_object(EXTRA3D_HEAD);
  ASSERT_NE(o, nullptr);
  std::set<std::pair<int32_t, int32_t>> edges;
  for (int32_t j = 0; j < o->face_count; ++j) {
    const mesh_face& f = o->faces[j];
    const int32_t c[3] = {f.a->index, f.b->index, f.c->index};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) edges.insert({c[a], c[b]});
  }
  const int32_t* w = extra3d.walk_table[EXTRA3D_HEAD];
  for (int32_t j = 0; j < o->face_count; ++j) {
    const mesh_face& f = o->faces[j];
    const int32_t starts[3] = {f.a->index, f.b->index, f.c->index};
    for (int k = 0; k < 3; ++k) {
      const int32_t* walk = w + (j * 3 + k) * 32;
      ASSERT_EQ(walk[0], starts[k]);
      for (int i = 1; i < 32; ++i) {
        ASSERT_NE(walk[i], walk[i - 1]) << j << " " << k << " " << i;
        ASSERT_TRUE(edges.count({walk[i - 1], walk[i]})) << j << " " << k << " " << i;
      }
    }
  }
  const std::vector<int32_t> first(w, w + 200 * 96);
  extra3d_reset();
  load_source(99);
  EXPECT_EQ(std::vector<int32_t>(extra3d.walk_table[EXTRA3D_HEAD], extra3d.walk_table[EXTRA3D_HEAD] + 200 * 96), first);
  extra3d_reset();
  load_source(100);
  EXPECT_NE(std::vector<int32_t>(extra3d.walk_table[EXTRA3D_HEAD], extra3d.walk_table[EXTRA3D_HEAD] + 200 * 96), first);
}

// A face on one vertex ends its walks on that vertex.
TEST_F(Extra3dWalks, AFaceOnOneVertexEndsItsWalks) {
  all_meshes(one_vertex_face_3ds());
  load_source();
  ASSERT_EQ(extra3d_faces(EXTRA3D_HEAD), 5);
  const int32_t* walk = extra3d.walk_table[EXTRA3D_HEAD] + 4 * 3 * 32;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 32; ++i) EXPECT_EQ(walk[k * 32 + i], 4) << k << " " << i;
}

// Every scene at a few moments, after a few time steps; the frame of the
// scenes that clear it ends up cleared.
void play_every_scene(Extra3dTest* t, bool all_cleared) {
  t->attach_at(1000);
  std::fill(t->out[0].begin(), t->out[0].end(), 0x123456u);
  for (int type = 0; type < 8; ++type) {
    t->line("type," + std::to_string(type));
    for (int32_t clock : {1000, 3000, 9000}) {
      t->tick(40);
      const std::vector<uint32_t> f = t->frame_at(clock);
      if (all_cleared && type != 1 && type != 4) {
        EXPECT_EQ(Extra3dTest::lit(f), 0) << type << " " << clock;
      }
    }
  }
}

// A mesh that does not load counts as one without faces: no walks, no
// stamps from it, nothing drawn of it; the others play on.
TEST_F(Extra3dBroken, MissingMeshesLoadAsEmptyAndEverySceneRuns) {
  for (int32_t missing = 0; missing <= EXTRA3D_MESHES; ++missing) {
    SCOPED_TRACE(missing);
    extra3d_reset();
    items.clear();
    for (int32_t m = 0; m < EXTRA3D_MESHES; ++m)
      if (missing != m && missing != EXTRA3D_MESHES) mesh(m, sphere_3ds(10, 11));
    load_source();
    const int32_t gone = missing == EXTRA3D_MESHES ? -1 : missing;
    for (int32_t m = 0; m < EXTRA3D_MESHES; ++m) {
      if (gone != -1 && m != gone) continue;
      EXPECT_TRUE(logged(std::string("Datapack 3ds not found: ") + extra3d_mesh_files[m]));
      EXPECT_TRUE(logged(std::string("3DS model fileread error ") + extra3d_mesh_files[m]));
      EXPECT_EQ(extra3d_object(m), nullptr);
      EXPECT_EQ(extra3d.walk_table[m], nullptr);
    }
    EXPECT_EQ(extra3d.max_faces, gone == -1 ? 0 : 200);
    play_every_scene(this, gone == -1);
  }
}

// A face with no area has a normal that is not finite.
TEST_F(Extra3dBroken, AZeroAreaFacePlaysEveryScene) {
  all_meshes(flat_face_3ds());
  load_source();
  ASSERT_EQ(extra3d_faces(EXTRA3D_HEAD), 5);
  play_every_scene(this, false);
}

// One uncloned "EXTRA3D" window holding the standard frame alone.
TEST_F(Extra3dPanel, TheStandardFrameAlone) {
  gui_widgets_register();
  all_meshes(tetrahedron_3ds());
  load_source();
  source_call rec;
  src_extra3d(MSG_BUILD_GUI, &rec);
  ASSERT_EQ(rec.panel, &extra3d.panel.win[0]);
  EXPECT_EQ(rec.default_state, &extra3d.templ);
  EXPECT_STREQ(rec.panel->title, "EXTRA3D");
  EXPECT_EQ(rec.panel->cloned, 0);
  const gui_widget* w = rec.panel->widgets;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->next, nullptr);
  EXPECT_EQ(w->type, wt_custom);
  const auto* frame = static_cast<const wt_custom_def*>(w->def);
  EXPECT_EQ(frame->draw_pixels, gui_panel_backdrop);
  EXPECT_EQ(frame->draw_cells, gui_panel_clear);
  extra3d_reset();
  widget_types_reset();
  gui_widget_assets_reset();
}

}  // namespace
}  // namespace extra3d_test
