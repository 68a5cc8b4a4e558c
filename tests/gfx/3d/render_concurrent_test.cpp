// The whole path on the deck slots at once: a textured ".3d" cube from the
// data pack culled, transformed, projected, clipped and drawn through the
// textured filler on four threads, each frame equal to the one-thread frame.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/base/alloc.h"
#include "gfx/3d/load3ds.h"
#include "gfx/3d/matrix.h"
#include "gfx/3d/render.h"
#include "tests/gfx/3d/mesh_fixture.h"

namespace {

using namespace mesh_fixture;
using RenderPath = mesh_test;

// Fits the filler to the three-argument face drawer, with the flag held at 0, the value that
// paints pixels.
void textured(uint32_t* frame, int32_t slot, mesh_face* face) { r3d_fill_triangle_tex(frame, slot, face, 0); }

// One frame of the cube, turned by the frame number, reaching through the
// near plane.
void render_cube(int32_t slot, mesh_object* o, int frame_no, std::vector<uint32_t>* frame) {
  // Starting from identity keeps a frame from building on the last one: the turn depends on
  // frame_no alone, 0.4, 0.5 and 0.6 radians for frames 0 to 2, so a thread's frame can be
  // compared with one drawn earlier.
  mat4_identity(o->matrix);
  mat4_translate(o->matrix, 5, -3, 470);
  mat4_rotate_y(o->matrix, 0.4f + 0.1f * frame_no);
  mat4_rotate_x(o->matrix, 0.3f);
  float cam[16];
  mat4_identity(cam);
  mat4_translate(cam, 0, 0, -50);
  std::fill(frame->begin(), frame->end(), 0u);
  // Each step works on what the one before left in the object, so the order is fixed.
  r3d_cull(slot, o, cam);
  r3d_transform_visible(o, cam);
  r3d_project_visible(o);
  r3d_draw_object(frame->data(), slot, o, 0, 0);
}

TEST_F(RenderPath, FourSlotsOnFourThreadsDrawTheOneThreadFrame) {
  scratch_dir dir("render_e2e");
  write_pack({{"models\\cube.3d", write_3d({cube3d(25)}), PACK_FORM_PACKED}});
  texture tex(64, 64);
  owned_list lists[4];
  for (int s = 0; s < 4; ++s) {
    ASSERT_EQ(load_mesh3d("models\\cube.3d", &lists[s]), 1);
    r3d_set_texture(&lists[s].objects[0], &tex.pic);
    r3d_set_near(s, 500);
    r3d_set_far(s, 2000);
    r3d_set_face_drawer(s, textured);
  }
  std::vector<std::vector<uint32_t>> want(3, frame);
  for (int f = 0; f < 3; ++f) render_cube(0, &lists[0].objects[0], f, &want[f]);
  // Without clipped faces and lit pixels, the comparisons below could pass on blank frames or with
  // the clipper idle.
  EXPECT_GT(lists[0].objects[0].clip_face_count, 0);
  size_t lit = 0;
  for (uint32_t p : want[0]) lit += p != 0;
  EXPECT_GT(lit, 10000u);
  for (int s = 1; s < 4; ++s) render_cube(s, &lists[s].objects[0], 0, &frame);  // sort tables now exist

  // Taken after each slot has drawn once, so first-use allocations are already counted and the
  // threads must leave the total unchanged.
  const int64_t before = gfx_image_bytes.load();
  std::vector<std::vector<uint32_t>> got(4, std::vector<uint32_t>(frame.size()));
  // Threads may write neighbouring ints at once without a race, which the packed bits of a
  // vector<bool> would not allow.
  std::vector<int> equal(4, 0);
  std::vector<std::thread> threads;
  // s is captured by value because the loop moves it on while threads start; the references hold
  // because the join comes before those locals end.
  for (int s = 0; s < 4; ++s)
    threads.emplace_back([&, s] {
      for (int f = 0; f < 3; ++f) {
        render_cube(s, &lists[s].objects[0], f, &got[s]);
        equal[s] += got[s] == want[f];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int s = 0; s < 4; ++s) EXPECT_EQ(equal[s], 3) << "slot " << s;
  EXPECT_EQ(gfx_image_bytes.load(), before);
}

TEST_F(RenderPath, MappingsBeyondOneStayInsideTheTexture) {
  scratch_dir dir("render_3ds_uv");
  const bytes mesh = object_block(
      "quad", cat({vertex_list({{-60, 0, -45}, {60, 0, -45}, {60, 0, 45}, {-60, 0, 45}}),
                   mapping_list({{0, 0}, {3.7f, 0}, {3.7f, 2.5f}, {0, 2.5f}}),
                   face_list({{0, 1, 2}, {0, 2, 3}})}));
  scratch_dir::write("dat/quad.3ds", main_3ds(mesh));
  owned_list list;
  ASSERT_EQ(load_3ds("quad.3ds", &list), 1);
  ASSERT_EQ(list.object_count, 1);
  mesh_object* o = &list.objects[0];
  texture tex(16, 5000);
  r3d_set_texture(o, &tex.pic);
  r3d_set_face_drawer(0, textured);
  mat4_translate(o->matrix, 0, 0, 1000);
  float cam[16];
  mat4_identity(cam);
  r3d_cull(0, o, cam);
  r3d_transform_visible(o, cam);
  r3d_project_visible(o);
  r3d_draw_object(frame.data(), 0, o, 0, 0);
  int32_t cmax = -1, rmax = -1;
  // Unwritten pixels are 0 and passed over, so a blank frame leaves cmax at -1 and fails the
  // column check.
  for (uint32_t p : frame)
    if (p) {
      cmax = std::max(cmax, texture::column_of(p));
      rmax = std::max(rmax, texture::row_of(p) + 0);
    }
  EXPECT_EQ(cmax, 15);
  EXPECT_LE(rmax, 4095);  // the row field of the marker holds 12 bits
}

}  // namespace
