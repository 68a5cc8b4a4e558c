#pragma once
// The software renderer: view tests, transforms and projection, face
// clipping, the depth sort and the face drawers, and perspective-correct
// textured triangles.
//
// Decks render at the same time on different threads, so every piece of
// state that lives between calls exists once per render slot; a caller
// passes the slot its source runs in (0..3 for the decks; the tables have
// room for 0..9, and only 0..3 have face drawers). A slot is used by one
// thread at a time and an object by one slot at a time.
//
// Two paths per object and frame, with the same camera matrix (camera space
// to world space) for the view test and the transform:
//   cull and clip: r3d_cull, r3d_transform_visible, r3d_project_visible,
//                  r3d_draw_object
//   classify:      r3d_classify, r3d_transform_all, r3d_project_all,
//                  r3d_draw_object_unclipped
// Camera space: x right, y up, z away from the viewer; the focal length is
// 4096 pixels about the frame centre.
#include <cstdint>

#include "gfx/3d/model.h"

constexpr int32_t R3D_SLOTS = 10;
constexpr int32_t R3D_DRAWER_SLOTS = 4;
constexpr int32_t R3D_SORT_MAX = 32768;
constexpr int32_t R3D_TEXTURE_ROWS = 4096;
// Projected positions are kept within +-2^29 so that sums and differences of
// screen coordinates stay inside 32 bits.
constexpr int32_t R3D_SCREEN_LIMIT = 1 << 29;

// Inside when a*x + b*y + c*z + d >= 0 (a point on the plane is inside).
struct r3d_plane {
  float a, b, c, d;
};

enum : int32_t { R3D_LEFT, R3D_RIGHT, R3D_BOTTOM, R3D_TOP, R3D_NEAR, R3D_FAR };

struct r3d_sort_entry {
  mesh_object* object;
  mesh_face* face;
};

using r3d_face_drawer = void (*)(uint32_t* frame, int32_t slot, mesh_face* face);
using r3d_vertex_fn = int32_t (*)(int32_t index, float* x, float* y, float* z, float ox, float oy,
                                  float oz);

struct r3d_thread {
  r3d_plane planes[6];            // left, right, bottom, top, near, far
  int32_t near;
  int32_t far;
  r3d_sort_entry* sort_entries;   // R3D_SORT_MAX, from the slot's first draw on
  r3d_face_drawer face_drawer;
  // One pointer per texture row: R3D_TEXTURE_ROWS, or the texture's height
  // when it is taller. Rebuilt only when the texture changes.
  uint32_t** texture_rows;
  int32_t texture_row_room;
  const uint8_t* rows_pixels;     // the texture the table was built for
  int32_t rows_width;
  int32_t rows_height;
};

struct r3d_state {
  r3d_thread threads[R3D_SLOTS];
  // Written by r3d_shrink_face; one for all slots.
  mesh_face scratch_face;
  mesh_vertex scratch_vertices[3];
};

extern r3d_state r3d;
inline mesh_face& r3d_scratch_face = r3d.scratch_face;

// Slot 0 starts with near 500 and far 2000, the others with 0 and 0 (nothing
// is inside until both are set). r3d_reset also releases the slot tables.
void r3d_init();
void r3d_reset();
// The slot's state, or null for a slot number outside 0..9.
r3d_thread* r3d_slot(int32_t slot);

void r3d_set_near(int32_t slot, int32_t distance);
void r3d_set_far(int32_t slot, int32_t distance);

// Horizontal and vertical half-angles of the view at the current frame size.
float r3d_half_angle_x();
float r3d_half_angle_y();
// The slot's six planes in camera space.
void r3d_camera_planes(int32_t slot, r3d_plane* out);

// View test with lists: every position vertex gets its outside flag, inside
// ones go to visible_vertices; faces get state 0 (all corners outside), 1
// (all inside, listed in paint_faces) or 2 (crossing; their outside corners
// are listed too); faces of state 1 and 2 list their normals.
void r3d_cull(int32_t slot, mesh_object* object, const float* camera);
// View test without lists: a face is 1 with every corner inside, else 0.
void r3d_classify(int32_t slot, mesh_object* object, const float* camera);
void r3d_transform_visible(mesh_object* object, const float* camera);
// Every inside vertex; callback (may be null) gets copies of the object
// coordinates to change before they are transformed.
void r3d_transform_all(mesh_object* object, const float* camera, r3d_vertex_fn callback);
void r3d_project_visible(mesh_object* object);
void r3d_project_all(mesh_object* object);
// trunc(c * 4096 / cz + w / 2), trunc(h / 2 - cy * 4096 / cz), clamped.
void r3d_project_vertex(mesh_vertex* v);

// Drawing. Faces reach the slot's drawer far to near.
void r3d_set_face_drawer(int32_t slot, r3d_face_drawer drawer);
// partial 0 draws all faces, 1 the farthest amount / 10000 of them (amount
// 0..10000), anything else none.
void r3d_draw_object(uint32_t* frame, int32_t slot, mesh_object* object, int32_t partial,
                     int32_t amount);
// The same faces in the same order handed to pass at once, before the
// clipped copies among them are released: a caller can draw them in several
// passes, or band by band, from one sort. r3d_draw_object passes
// r3d_draw_sorted.
using r3d_sorted_drawer = void (*)(uint32_t* frame, int32_t slot, const r3d_sort_entry* entries, int32_t count);
void r3d_draw_object_by(uint32_t* frame, int32_t slot, mesh_object* object, int32_t partial, int32_t amount,
                        r3d_sorted_drawer pass);
void r3d_draw_object_unclipped(uint32_t* frame, int32_t slot, mesh_object* object);
// The faces r3d_draw_object_unclipped draws, depth-sorted into entries
// (room for the object's faces in state 1); returns their count. A caller
// drawing one projection with several drawers sorts it once.
int32_t r3d_sort_unclipped(int32_t slot, mesh_object* object, r3d_sort_entry* entries);
// qsort order: -1 when p is deeper than q, 0 when equal, 1 otherwise (NaN too).
int r3d_face_depth_cmp(const void* p, const void* q);

// A chain of private face copies (each with its own corner copies).
struct r3d_clip_node {
  mesh_face* face;
  r3d_clip_node* next;
};
void r3d_build_clip_list(const mesh_object* object, r3d_clip_node** head);
void r3d_clip_plane(r3d_clip_node** head, const r3d_plane& plane);
void r3d_clip_and_project(int32_t slot, r3d_clip_node** head);
void r3d_free_clip_list(r3d_clip_node** head);
void r3d_draw_sorted(uint32_t* frame, int32_t slot, const r3d_sort_entry* entries, int32_t count);
// r3d_scratch_face := face with its projected corners pulled toward their
// centroid by scale.
void r3d_shrink_face(const mesh_face* face, float scale);
// A white curve through the camera positions of the vertices path[0..count)
// (the object must have been transformed this frame).
void r3d_draw_walk_curve(uint32_t* frame, const mesh_object* object, const int32_t* path,
                         int32_t count, int32_t level, float time, int32_t limit);

// Textured triangles. The face's texture (32-bit) is sampled through the
// slot's row table, perspective-correct in double precision; columns and
// rows are held inside the texture. flag != 0 writes no pixel.
void r3d_fill_triangle_tex(uint32_t* frame, int32_t slot, const mesh_face* face, uint8_t flag);
// Only the frame rows first..end-1 of that triangle, with the same pixels:
// bands of one frame can be drawn on several threads, each with its own slot.
void r3d_fill_triangle_tex_rows(uint32_t* frame, int32_t slot, const mesh_face* face, uint8_t flag, int32_t first,
                                int32_t end);
// The same over only the pixels whose byte in covered (one a frame pixel,
// rows first..end-1 other than mark before the first face) is still not
// mark, setting the bytes of every pixel of the triangle to mark. Faces
// drawn this way from the last to the first leave the pixels of plain
// drawing from the first to the last, with no pixel worked out twice. With
// skip, the rows whose byte skip[row - first] is set are left as they are
// (bytes and pixels). A caller that keeps its bytes from frame to frame
// and takes a new mark each frame need not clear them in between.
void r3d_fill_triangle_tex_free(uint32_t* frame, uint8_t* covered, int32_t slot, const mesh_face* face,
                                int32_t first, int32_t end, const uint8_t* skip = nullptr, uint8_t mark = 1);
// Of rows first..end-1, clears same[row - first] for each row where the
// triangle moved dx pixels to the right (its texture coordinates kept)
// would not draw its pixels of that row moved dx to the right, or where a
// span at either place leaves the frame's columns. A pixel's texel is
// worked out against the corners, so only the edges' steps, whose rounding
// depends on where the corners stand, can differ.
void r3d_triangle_moved_rows(const mesh_face* face, int32_t dx, int32_t first, int32_t end, uint8_t* same);
// One span of the row starting at row_offset, x1..x2 with the interpolants
// at both ends (either order); texels through rows, a tex_w x tex_h texture.
void r3d_tex_span(uint32_t* frame, uint32_t* const* rows, double x1, double x2, double u1,
                  double u2, double v1, double v2, double w1, double w2, int32_t row_offset,
                  uint8_t flag, int32_t tex_w, int32_t tex_h);
// The picture rotated by angle and scaled about (cx, cy), as two triangles.
void gfx_picture_rotated(uint32_t* frame, int32_t slot, int32_t cx, int32_t cy, float scale,
                         float angle, picture* pic);
