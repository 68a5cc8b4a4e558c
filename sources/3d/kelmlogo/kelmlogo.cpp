// The kelmlogo source's entry: the load of the pictures, meshes, discs,
// walks and easing curves, the template's attach values and the fly-in
// render.
#include "sources/3d/kelmlogo/kelmlogo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/startup/clock.h"
#include "gfx/3d/load3ds.h"
#include "gfx/3d/matrix.h"
#include "gfx/raster/circle.h"
#include "sources/3d/sources.h"
#include "sources/picture/frame.h"

kelmlogo_module kelmlogo;

namespace {

// Renders of several decks take turns: each rewrites every particle's moved
// and screen position and the elapsed time the ribbon reads.
std::mutex kelmlogo_lock;

// Six control values of a quintic easing curve.
void ease_table(double* out, const double (&c)[6]) {
  double points[12];
  for (int j = 0; j < 6; ++j) {
    points[2 * j] = j / 5.0;
    points[2 * j + 1] = c[j];
  }
  double curve[2 * KELMLOGO_EASE];
  gfx_bezier_curve(6, points, KELMLOGO_EASE, curve);
  for (int32_t i = 0; i < KELMLOGO_EASE; ++i) out[i] = curve[2 * i + 1];
}

// The logo as a frame-sized buffer: element i of its pixels, 0 past them.
void make_logo_frame() {
  const int64_t n = int64_t(gfx_frame_width) * gfx_frame_height;
  if (n <= 0 || n * 4 > INT32_MAX || !ALLOC_MEM(&kelmlogo.logo_frame, int32_t(n * 4), 1)) return;
  for (int64_t i = 0; i < n; ++i) kelmlogo.logo_frame[i] = kelmlogo_frame_pixel(&kelmlogo.pic_logo, i);
}

void make_particles() {
  const int32_t n = kelmlogo.disc_count;
  if (n <= 0) return;
  if (!ALLOC_MEM(&kelmlogo.particles, n * int32_t(sizeof(kelmlogo_particle)), 1)) return;
  kelmlogo_make_particles(kelmlogo.particles, kelmlogo.discs, n);
  // Base depths never change: the back-to-front order is sorted once.
  if (!ALLOC_MEM(&kelmlogo.order, n * int32_t(sizeof(int32_t)), 1)) return;
  if (!ALLOC_MEM(&kelmlogo.draws, n * int32_t(sizeof(kelmlogo_draw)), 1)) return;
  for (int32_t i = 0; i < n; ++i) kelmlogo.order[i] = i;
  const kelmlogo_particle* p = kelmlogo.particles;
  std::stable_sort(kelmlogo.order, kelmlogo.order + n, [p](int32_t a, int32_t b) { return p[a].z > p[b].z; });
}

void make_walks() {
  if (kelmlogo.mesh_logo.object_count <= 0 || !kelmlogo.mesh_logo.objects) return;
  const mesh_object* o = &kelmlogo.mesh_logo.objects[0];
  const int64_t room = kelmlogo_walk_room(o->face_count, KELMLOGO_WALK);
  if (room <= 0 || room * 4 > INT32_MAX || !ALLOC_MEM(&kelmlogo.walks, int32_t(room * 4), 1)) return;
  // Only the first corner of every fourth face starts a walk.
  kelmlogo.walk_count = kelmlogo_mesh_walks(kelmlogo.walks, o, 4, 3, KELMLOGO_WALK);
}

// The settled mosaic's buffer: frame-sized, made with the particles.
void make_settled() {
  const int64_t n = int64_t(gfx_frame_width) * gfx_frame_height;
  if (n <= 0 || n * 4 > INT32_MAX || !ALLOC_MEM(&kelmlogo.settled, int32_t(n * 4), 1)) return;
  kelmlogo.settled_size[0] = gfx_frame_width;
  kelmlogo.settled_size[1] = gfx_frame_height;
}

// What the drawers' output depends on besides the particles.
void settled_key(int32_t* key) {
  const int32_t k[6] = {gfx_frame_width, gfx_frame_height, gfx_width(), gfx_height(), gfx_clip_left, gfx_clip_top};
  std::memcpy(key, k, sizeof k);
}

int32_t particle_count() {
  return kelmlogo.particles && kelmlogo.order && kelmlogo.draws ? kelmlogo.disc_count : 0;
}

}  // namespace

void kelmlogo_load() {
  load_picture(KELMLOGO_PIC_LOGO, &kelmlogo.pic_logo, -1, -1);
  load_picture(KELMLOGO_PIC_COLOUR, &kelmlogo.pic_colour, -1, -1);
  load_picture(KELMLOGO_PIC_PALETTE, &kelmlogo.pic_palette, -1, -1);
  load_picture(KELMLOGO_PIC_ANDROID, &kelmlogo.pic_android, -1, -1);
  load_picture(KELMLOGO_PIC_MASK, &kelmlogo.pic_mask, -1, -1);
  load_3ds(KELMLOGO_MESH_LOGO, &kelmlogo.mesh_logo);
  load_3ds(KELMLOGO_MESH_NEURON, &kelmlogo.mesh_neuron);
  load_3ds(KELMLOGO_MESH_CLAIM, &kelmlogo.mesh_claim);
  kelmlogo_build();
}

void kelmlogo_build() {
  kelmlogo.disc_count = kelmlogo_pack_discs(&kelmlogo.pic_mask, &kelmlogo.pic_colour, kelmlogo.discs, KELMLOGO_DISCS);
  make_particles();
  make_walks();
  ease_table(kelmlogo.ease_depth, {512, 512, 512, 1024, 1024, 1024});
  ease_table(kelmlogo.ease_turn, {1.5707963265, 1.5707963265, 1.5707963265, 0, 0, 0});
  ease_table(kelmlogo.ease_shift, {-512, -512, -512, 0, 0, 0});
  make_logo_frame();
  make_settled();
}

void kelmlogo_attach() {
  std::memset(&kelmlogo.templ, 0, sizeof kelmlogo.templ);
  kelmlogo.templ.word0 = 1;
  kelmlogo.templ.word17 = 1;
  kelmlogo.templ.attach_time = rec_clock_load();
}

kelmlogo_motion kelmlogo_motion_at(float elapsed) {
  // A clock set back before the attach shows the attach's frame.
  const int32_t k = std::clamp(trunc_i32(elapsed / 5.0), 0, KELMLOGO_STEPS);
  const double u = k / 1024.0;
  kelmlogo_motion m;
  m.k = k;
  m.dz = float(-1024.0 + k * (1.0 - u) + u * kelmlogo.ease_depth[k]);
  m.dx = float(-0.03125 * kelmlogo.ease_shift[k]);
  m.ay = float(0.0625 * kelmlogo.ease_turn[k]);
  return m;
}

void kelmlogo_render(source_call* rec) {
  const kelmlogo_state* st = static_cast<const kelmlogo_state*>(rec->state);
  uint32_t* frame = *rec->frame;
  std::memset(frame, 0xFF, size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4);
  std::lock_guard<std::mutex> hold(kelmlogo_lock);
  kelmlogo.elapsed = float(int64_t(rec_clock_load()) - st->attach_time);
  const kelmlogo_motion m = kelmlogo_motion_at(kelmlogo.elapsed);
  const int32_t n = particle_count();
  kelmlogo_particle* parts = kelmlogo.particles;
  const gfx_rotation turn = gfx_rotation_of(0.0f, m.ay, 0.0f);
  for (int32_t i = 0; i < n; ++i) {
    kelmlogo_particle& p = parts[i];
    gfx_rotate3d_by(turn, &p.mx, &p.my, &p.mz, p.x + m.dx, p.y + 0.0f, p.z + m.dz);
    if (!(p.mz > 0.0f)) continue;
    float z = p.mz;
    p.sx = p.mx;
    p.sy = p.my;
    gfx_project_point(&p.sx, &p.sy, &z, KELMLOGO_FOCAL);
  }
  // Once settled every deck shows one mosaic: it is drawn once and copied.
  int32_t key[6];
  settled_key(key);
  const size_t bytes = size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4;
  const bool keep = m.k == KELMLOGO_STEPS && kelmlogo.settled && kelmlogo.settled_size[0] == gfx_frame_width &&
                    kelmlogo.settled_size[1] == gfx_frame_height;
  if (keep && std::memcmp(key, kelmlogo.settled_key, sizeof key) == 0) {
    std::memcpy(frame, kelmlogo.settled, bytes);
    return;
  }
  // The discs are listed back to front first, apart from the drawing, so
  // that the reads scattered over the particles overlap.
  kelmlogo_draw* draws = kelmlogo.draws;
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const kelmlogo_particle& p = parts[kelmlogo.order[i]];
    if (!(p.mz > 0.0f)) continue;
    const float r = p.size * KELMLOGO_FOCAL / p.mz;
    if (!(r < 256.0f)) continue;
    const int32_t alpha = r < 128.0f ? 255 : 2 * trunc_i32(255.0f - r);
    draws[count++] = {trunc_i32(p.sx), trunc_i32(p.sy), trunc_i32(r), alpha, {p.red, p.green, p.blue}};
  }
  for (int32_t i = 0; i < count; ++i) {
    const kelmlogo_draw& d = draws[i];
    gfx_fill_circle(frame, d.x, d.y, d.radius, d.rgb, uint8_t(d.alpha));
    gfx_circle_aa(frame, d.x, d.y, d.radius, d.rgb, d.alpha);
  }
  if (keep) {
    std::memcpy(kelmlogo.settled, frame, bytes);
    std::memcpy(kelmlogo.settled_key, key, sizeof key);
  }
}

void src_kelmlogo(uint8_t msg, source_call* rec) {
  switch (msg) {
    case MSG_LOAD:
      kelmlogo_load();
      break;
    case MSG_ATTACH:
      kelmlogo_attach();
      break;
    case MSG_RENDER:
      if (rec->state) kelmlogo_render(rec);
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &kelmlogo.panel, "EXTRA3D", nullptr, false);
      break;
    case MSG_APPLY_LINE:
      // The source has no settings: a line is split and goes no further.
      if (rec->line) {
        state_fields f;
        state_split(rec->line, &f);
      }
      break;
    default:
      break;
  }
  source_report(rec, &kelmlogo.templ, sizeof(kelmlogo_state));
}

namespace {

void release_meshes(mesh_list* list) {
  for (int32_t k = 0; k < list->object_count && list->objects; ++k) r3d_object_release(&list->objects[k]);
  std::free(list->objects);
}

}  // namespace

void kelmlogo_reset() {
  // The picture cache never holds these pictures: their pixels are ours.
  for (picture* p : {&kelmlogo.pic_logo, &kelmlogo.pic_colour, &kelmlogo.pic_palette, &kelmlogo.pic_android,
                     &kelmlogo.pic_mask})
    picture_read_undo(p);
  for (mesh_list* m : {&kelmlogo.mesh_logo, &kelmlogo.mesh_neuron, &kelmlogo.mesh_claim}) release_meshes(m);
  std::free(kelmlogo.particles);
  std::free(kelmlogo.order);
  std::free(kelmlogo.draws);
  std::free(kelmlogo.walks);
  std::free(kelmlogo.logo_frame);
  std::free(kelmlogo.settled);
  panel_release(&kelmlogo.panel);
  std::memset(&kelmlogo, 0, sizeof kelmlogo);
}
