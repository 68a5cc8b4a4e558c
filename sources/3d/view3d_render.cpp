// The model viewer's frame: background handling, the two model passes with
// their animated transforms and four draw modes, the merges between the
// models, the brightness level and the kept frame; and the face drawers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/startup/clock.h"
#include "gfx/3d/matrix.h"
#include "gfx/3d/render.h"
#include "gfx/frames.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "gfx/tables.h"
#include "mixer/modes/fader.h"
#include "sources/3d/view3d.h"
#include "sources/clock_since.h"
#include "sources/picture/fields.h"

namespace {

constexpr double kTwoPi = 6.283185306;

// A drawn step below 1 cannot be dotted: such lines are drawn plain.
bool dotted(int32_t step) { return step >= 1; }

int32_t wrap(int32_t v, int32_t n) {
  v %= n;
  return v < 0 ? v + n : v;
}

size_t frame_pixels() { return size_t(gfx_frame_width) * size_t(gfx_frame_height); }

void blit_dot(uint32_t* frame, int32_t x, int32_t y, int32_t colour, int32_t size, int32_t alpha) {
  const picture& sprite = gfx_dot_sprites[colour * GFX_DOT_SIZES + size];
  gfx_blit_alpha(frame, x - sprite.width / 2, y - sprite.height / 2, -1, -1, &sprite, 0, 0, 1, 0, alpha);
}

// A deck frame as a texture record, or null.
picture* deck_picture(picture* rec, uint32_t* pixels) {
  if (!pixels) return nullptr;
  *rec = picture{};
  rec->type = PIC_32BIT;
  rec->width = gfx_frame_width;
  rec->height = gfx_frame_height;
  rec->pixels = reinterpret_cast<uint8_t*>(pixels);
  return rec;
}

// True when model k's texture is the deck's own frame as drawn so far.
bool own_frame_texture(const view3d_state* st, int32_t k, int32_t slot) {
  const int32_t txt = st->obj[k].model_txt;
  return txt < 0 && txt >= SELECTOR_MIN && -txt - 1 == slot;
}

// The texture of model k, or null.
picture* model_texture(const view3d_state* st, int32_t k, int32_t slot, uint32_t* frame) {
  const int32_t txt = st->obj[k].model_txt;
  if (txt >= 0) return picture_list_at(&view3d.textures, txt);
  if (txt < SELECTOR_MIN) return nullptr;
  const int32_t deck = -txt - 1;
  picture* rec = &view3d.deck_texture[slot][k];
  if (own_frame_texture(st, k, slot)) {
    // The deck's own frame as drawn so far, through the slot's work buffer.
    uint32_t** buf = slot_frame(FRAME_ROLE_WORK, slot);
    if (!buf || !*buf) return nullptr;
    std::memcpy(*buf, frame, frame_pixels() * 4);
    return deck_picture(rec, *buf);
  }
  // The first model asks for that deck to be rendered first; the second reads
  // the same frame without asking.
  if (k == 0) return deck_input_picture(uint8_t(slot), txt, rec, nullptr, 0) ? rec : nullptr;
  return deck_picture(rec, deck_frames_prev[deck]);
}

// Values of the master morph in progress, or the current ones.
struct placed {
  int32_t pos[3], scale, rot[3], hor_s, hor_e;
};

placed morph_values(view3d_state* st, int32_t k, int32_t slot, int32_t now) {
  const view3d_model& m = st->obj[k];
  placed p{{m.pos_x, m.pos_y, m.pos_z}, m.scale, {m.rot_x, m.rot_y, m.rot_z}, m.hor_s, m.hor_e};
  const int64_t start = st->master_morph_start, time = st->master_morph_time;
  // A time of 0 or less ends the morph at once.
  if (start == -1 || time <= 0 || now >= start + time) return p;
  const int32_t* saved = &view3d.master_morph_saved[slot][k * VIEW3D_XFORM];
  // Before its start (the clock set back) the morph holds its saved values.
  const int64_t elapsed = clock_since(now, start);
  auto lerp = [&](int32_t* v, int field) {
    const int64_t from = saved[field];
    *v = int32_t(from + elapsed * (*v - from) / time);
  };
  const int kPos[3] = {5, 8, 11}, kRot[3] = {14, 18, 22};
  for (int a = 0; a < 3; ++a) lerp(&p.pos[a], kPos[a]), lerp(&p.rot[a], kRot[a]);
  lerp(&p.scale, 0);
  lerp(&p.hor_s, 3);
  lerp(&p.hor_e, 4);
  return p;
}

void place_object(view3d_state* st, int32_t k, int32_t slot, int32_t now, mesh_object* obj, float* camera) {
  const view3d_model& m = st->obj[k];
  const int32_t on = st->master_obj_on[k] ? 1 : 0;
  const placed p = morph_values(st, k, slot, now);
  mat4_identity(camera);
  mat4_identity(obj->matrix);
  const int32_t periods[3] = {m.pos_xs, m.pos_ys, m.pos_zs}, amps[3] = {m.pos_xa, m.pos_ya, m.pos_za};
  const int32_t master_pos[3] = {st->master_pos_x, st->master_pos_y, st->master_pos_z};
  float t[3];
  for (int a = 0; a < 3; ++a) {
    double drift = 0;
    if (k == 0 && st->pos_add[a] != 0) drift = double(clock_since(now, st->drift_start[a])) / st->pos_add[a];
    t[a] = float(p.pos[a] / 10.0 + drift + periodic_sin(now, periods[a]) * amps[a] + double(on) * master_pos[a]);
  }
  mat4_translate(obj->matrix, t[0], t[1], t[2]);
  const double s = double(m.scale_amp) / 2048 * periodic_sin(now, m.scale_time);
  mat4_scale_w(obj->matrix, float(s + (double(p.scale) + double(on) * st->master_scale) / 2048));
  const int32_t rot_s[3] = {m.rot_xs, m.rot_ys, m.rot_zs}, rot_a[3] = {m.rot_xa, m.rot_ya, m.rot_za};
  const int32_t spin_p[3] = {m.rot_xadd, m.rot_yadd, m.rot_zadd};
  const int32_t master_rot[3] = {st->master_rot_x, st->master_rot_y, st->master_rot_z};
  void (*rotate[3])(float*, float) = {mat4_rotate_x, mat4_rotate_y, mat4_rotate_z};
  for (int a = 0; a < 3; ++a) {
    const double spin = spin_p[a] ? kTwoPi * double(now % spin_p[a]) / spin_p[a] : 0.0;
    const double angle = spin + (p.rot[a] * kTwoPi + periodic_sin(now, rot_s[a]) * rot_a[a]) / 1024 +
                         on * kTwoPi / 8192 * master_rot[a];
    rotate[a](obj->matrix, float(angle));
  }
  int32_t near = p.hor_s;
  if (on && near <= st->master_hor_s) near = st->master_hor_s;
  r3d_set_near(slot, near);
  r3d_set_far(slot, p.hor_e);
}

void draw(uint32_t* frame, int32_t slot, mesh_object* obj, r3d_face_drawer drawer, int32_t mode, int32_t amount) {
  r3d_set_face_drawer(slot, drawer);
  r3d_draw_object(frame, slot, obj, mode, amount);
}

// Blits and empties the slot's dot list.
void flush_dots(uint32_t* frame, int32_t slot) {
  const view3d_dot_entry* list = view3d.slot_draw_list[slot];
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  for (int32_t i = 0; i < view3d.draw_count[slot]; ++i) {
    const view3d_dot_entry& e = list[i];
    if (e.x > 1 && e.x < W - 2 && e.y > 0 && e.y < H - 2) blit_dot(frame, e.x, e.y, e.colour, e.size, e.alpha);
  }
  view3d.draw_count[slot] = 0;
  if (view3d.dot_hash[slot]) std::memset(view3d.dot_hash[slot], 0, VIEW3D_DOT_HASH * sizeof(int32_t));
}

// A per-slot table of at least n entries (contents undefined when grown);
// 0 when it cannot be had.
int32_t room_for(int32_t** table, int32_t* room, int32_t n) {
  if (*room >= n) return 1;
  std::free(*table);
  *table = nullptr;
  *room = 0;
  if (!ALLOC_MEM(table, n * int32_t(sizeof(int32_t)), 1)) return 0;
  *room = n;
  return 1;
}

void draw_bands(uint32_t* frame, int32_t slot, const r3d_sort_entry* entries, int32_t count);

// Draws model k. With *clear the frame is still to be cleared: it is, before
// anything reads or draws it, or band by band by the banded passes; *clear
// is false after.
mesh_object* model_pass(view3d_state* st, int32_t k, int32_t slot, int32_t now, uint32_t* frame, bool* clear) {
  const view3d_model& m = st->obj[k];
  const bool banded = view3d.band_rows > 0 && m.model_tmap && m.model_flat && st->render_effect[k] != 4 &&
                      !own_frame_texture(st, k, slot);
  if (*clear && !banded) {
    gfx_clear_frame(frame);
    *clear = false;
  }
  mesh_object* obj = view3d_deform(st, k, slot, now);
  if (!obj) return nullptr;
  picture* tex = m.model_tmap ? model_texture(st, k, slot, frame) : nullptr;
  if (tex) r3d_set_texture(obj, tex);
  float camera[16];
  place_object(st, k, slot, now, obj, camera);
  r3d_cull(slot, obj, camera);
  r3d_transform_visible(obj, camera);
  r3d_project_visible(obj);
  int32_t mode, amount;
  view3d_show_effect(st, k, now, &mode, &amount);
  view3d_drawer& dr = view3d.drawer[slot];
  dr.now = now;
  dr.alpha = m.model_alfa;
  dr.effect = st->render_effect[k];
  dr.effect_level = st->render_effect_level[k];
  const bool textured = m.model_tmap && tex;
  if (m.model_flat) {
    dr.flat_level = m.model_flat_level;
    dr.colour = st->colour[3 + k];
  }
  if (textured && banded) {
    // Both passes from one sort: the faces and their order are those of
    // each pass's own.
    dr.clear = *clear;
    *clear = false;
    r3d_draw_object_by(frame, slot, obj, mode, amount, draw_bands);
    if (dr.clear) gfx_clear_frame(frame);  // nothing was drawn
    dr.clear = false;
  } else {
    if (*clear) gfx_clear_frame(frame);
    *clear = false;
    if (textured) draw(frame, slot, obj, view3d_draw_face_tex, mode, amount);
    if (m.model_flat)
      draw(frame, slot, obj, textured ? view3d_draw_face_flat_tex : view3d_draw_face_flat, mode, amount);
  }
  if (m.model_on) {
    dr.colour = st->colour[k];
    dr.line = m.model_line;
    draw(frame, slot, obj, view3d_draw_face_lines, mode, amount);
  }
  if (m.model_dots && view3d.slot_draw_list[slot]) {
    dr.alpha = m.model_dots_alfa;
    dr.dots = &view3d_dots[k];
    draw(frame, slot, obj, view3d_draw_face_dots, 0, 0);
    flush_dots(frame, slot);
  }
  return obj;
}

// Lines and dots between the vertices of the two models that share a vertex
// index, in the order of the first model's visible list and then the
// second's.
void merge(const view3d_state* st, int32_t slot, int32_t now, uint32_t* frame, const mesh_object* a,
           const mesh_object* b) {
  if (!a || !b || a->visible_vertex_count == 0) return;
  const int32_t skip = std::max(st->merge_skip, 0);
  const int64_t step_i = 1 + int64_t(st->merge_dir ? 0 : skip), step_j = 1 + int64_t(st->merge_dir ? skip : 0);
  // The visited positions of the second list chained by vertex index, so
  // each vertex of the first meets its partners in the same order as a walk
  // over the whole second list.
  const int32_t nb = b->visible_vertex_count;
  if (!room_for(&view3d.merge_head[slot], &view3d.merge_head_room[slot], std::max(b->vertex_count, 1)) ||
      !room_for(&view3d.merge_next[slot], &view3d.merge_next_room[slot], std::max(nb, 1)))
    return;
  int32_t* head = view3d.merge_head[slot];
  int32_t* next = view3d.merge_next[slot];
  const int32_t indices = b->vertex_count;
  std::fill(head, head + indices, -1);
  const int64_t last_j = nb > 0 ? (nb - 1) / step_j * step_j : -1;
  for (int64_t j = last_j; j >= 0; j -= step_j) {
    const int32_t idx = b->visible_vertices[j]->index;
    if (idx < 0 || idx >= indices) continue;
    next[j] = head[idx];
    head[idx] = int32_t(j);
  }
  const view3d_dot_params* dots = &view3d_dots[2];
  const uint8_t* rgb = st->colour[2];
  for (int64_t i = 0; i < a->visible_vertex_count; i += step_i) {
    const mesh_vertex* p = a->visible_vertices[i];
    if (p->index < 0 || p->index >= indices) continue;
    for (int32_t j = head[p->index]; j >= 0; j = next[j]) {
      const mesh_vertex* q = b->visible_vertices[j];
      if (st->merge_on) {
        if (st->merge_line == -1 || !dotted(st->merge_line))
          gfx_line_aa(frame, p->sx, p->sy, q->sx, q->sy, rgb, uint8_t(st->merge_alfa), 0);
        else
          gfx_line_aa_dotted(frame, p->sx, p->sy, q->sx, q->sy, st->merge_line, rgb, uint8_t(st->merge_alfa), 0);
      }
      if (st->merge_dots) {
        const int32_t colour = view3d_dot_colour(dots, now, int32_t(i));
        const int32_t size = view3d_dot_size(dots, now, j, p->cz);
        blit_dot(frame, p->sx, p->sy, colour, size, st->merge_dots_alfa);
        blit_dot(frame, q->sx, q->sy, colour, size, st->merge_dots_alfa);
      }
    }
  }
}

// Render effect 3: the face's projected corners folded about (1000, 500).
void fold(mesh_face* f, int32_t level) {
  if (level == 0) return;
  const double L = level;
  mesh_vertex *a = f->a, *b = f->b, *c = f->c;
  auto dist = [](const mesh_vertex* v) { return std::hypot(double(v->sx) - 1000, double(v->sy) - 500); };
  const double dA = dist(a), dB = dist(b), dC = dist(c);
  auto to_i = [](double v) { return trunc_i32(v); };
  if (a->sx > a->sx / 50 + 1000 || dA < 150) a->sx = to_i(1000 - (a->sx - 1000.0) / L);
  if (a->sy > a->sy / 100 + 500 || dA < 100) a->sy = to_i(500 - (a->sy - 500.0) / L);
  if (b->sx > 968 || dB < 50) b->sx = to_i((2000.0 - b->sx) - b->sy / L);
  if (b->sy > 468 || dB < 100) b->sy = to_i((1000.0 - b->sy) - b->sx / L);
  if (c->sx > 936 || dC < 100) c->sx = to_i(1000 - (c->sx - 1000.0) / L);
  if (c->sy > 436 || dC < 100) c->sy = to_i(500 - (c->sy - 500.0) / L);
}

// Render effect 4: a moved and turned copy of the face.
void shatter(const mesh_face* f, int32_t level, mesh_face* out, mesh_vertex* corners) {
  const float L = float(level) / 10.0f;
  const int32_t i = f->index;
  const float k = float(i) * L;
  const float d = std::sin(5.0f * L / float(i + 2)) * (L + float(i / 128));
  const int32_t xa = f->a->sx;
  *out = *f;
  const mesh_vertex* src[3] = {f->a, f->b, f->c};
  for (int v = 0; v < 3; ++v) {
    corners[v] = *src[v];
    corners[v].sx = trunc_i32(double(src[v]->sx) + d);
    corners[v].sy = trunc_i32(double(src[v]->sy) - L / 8.0 - (double(xa) + k) / 512.0);
  }
  const int64_t cx = (int64_t(corners[0].sx) + corners[1].sx + corners[2].sx) / 3;
  const int64_t cy = (int64_t(corners[0].sy) + corners[1].sy + corners[2].sy) / 3;
  const double r = k / 204800.0, cr = std::cos(r), sr = std::sin(r);
  for (int v = 0; v < 3; ++v) {
    const double x = double(corners[v].sx - cx), y = double(corners[v].sy - cy);
    corners[v].sx = trunc_i32(x * cr - y * sr + double(cx));
    corners[v].sy = trunc_i32(x * sr + y * cr + double(cy));
  }
  out->a = &corners[0];
  out->b = &corners[1];
  out->c = &corners[2];
}

void flat_colour(const view3d_drawer& dr, const mesh_face* face, uint8_t* rgb) {
  const int64_t k = view3d_flat_k(face->normal ? face->normal->cx : 0.0f, dr.flat_level);
  for (int c = 0; c < 3; ++c) rgb[c] = uint8_t((dr.colour[c] * k) >> 8);
}

// The sorted faces textured, then multiplied by their flat shade, as the
// textured and the flat drawers draw them one pass after the other; band by
// band, each band cleared first when the drawer says so. A face's rows lie
// between its corners' rows, so each band lists the faces that reach it, in
// their order.
void draw_bands(uint32_t* frame, int32_t slot, const r3d_sort_entry* entries, int32_t count) {
  view3d_drawer& dr = view3d.drawer[slot];
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  // Band numbers fit in 15 bits, so a face's first and last pack into one
  // positive value.
  const int32_t rows = std::max({view3d.band_rows, 1, int32_t((int64_t(H) + 32767) / 32768)});
  const int32_t bands = std::max(int32_t((int64_t(H) + rows - 1) / rows), 1);
  auto band_of = [&](int32_t y) { return y < 0 ? 0 : std::min(y / rows, bands - 1); };
  // Each face's first and last band, then where each band's list starts,
  // then the lists.
  int32_t** table = &view3d.band_faces[slot];
  int32_t* room = &view3d.band_faces_room[slot];
  auto fits = [&](int64_t n) {
    if (n <= *room) return true;
    if (n > INT32_MAX) return false;
    void* grown = std::realloc(*table, size_t(n) * sizeof(int32_t));
    if (!grown) return false;
    *table = static_cast<int32_t*>(grown);
    *room = int32_t(n);
    return true;
  };
  int64_t listed = 0;
  if (fits(int64_t(count) + bands + 1)) {
    int32_t* reach = *table;
    for (int32_t i = 0; i < count; ++i) {
      const mesh_face* f = entries[i].face;
      const int32_t top = band_of(std::min({f->a->sy, f->b->sy, f->c->sy}));
      const int32_t bottom = band_of(std::max({f->a->sy, f->b->sy, f->c->sy}));
      reach[i] = top << 16 | bottom;
      listed += bottom - top + 1;
    }
  }
  if (!fits(int64_t(count) + bands + 1 + listed)) {
    if (dr.clear) gfx_clear_frame(frame);
    dr.clear = false;
    r3d_set_face_drawer(slot, view3d_draw_face_tex);
    r3d_draw_sorted(frame, slot, entries, count);
    r3d_set_face_drawer(slot, view3d_draw_face_flat_tex);
    r3d_draw_sorted(frame, slot, entries, count);
    return;
  }
  const int32_t* reach = *table;
  int32_t* start = *table + count;
  int32_t* list = start + bands + 1;
  std::fill(start, start + bands + 1, 0);
  for (int32_t i = 0; i < count; ++i)
    for (int32_t b = reach[i] >> 16; b <= (reach[i] & 0xFFFF); ++b) ++start[b + 1];
  for (int32_t b = 0; b < bands; ++b) start[b + 1] += start[b];
  for (int32_t i = 0; i < count; ++i)
    for (int32_t b = reach[i] >> 16; b <= (reach[i] & 0xFFFF); ++b) list[start[b]++] = i;
  // Each band's list now ends where the next one's starts.
  for (int32_t b = 0, from = 0; b < bands; from = start[b++]) {
    const int32_t first = b * rows;
    // The last band takes every row below too, as the whole-frame passes do.
    const int32_t end = b + 1 < bands ? first + rows : INT32_MAX;
    if (dr.clear && first < H) std::memset(frame + int64_t(first) * W, 0, size_t(std::min(H - first, rows)) * W * 4);
    for (int32_t j = from; j < start[b]; ++j) r3d_fill_triangle_tex_rows(frame, slot, entries[list[j]].face, 0, first, end);
    for (int32_t j = from; j < start[b]; ++j) {
      uint8_t rgb[3];
      flat_colour(dr, entries[list[j]].face, rgb);
      gfx_fill_triangle_multiply_rows(frame, slot, entries[list[j]].face, rgb, first, end);
    }
  }
  dr.clear = false;
}

}  // namespace

void view3d_show_effect(view3d_state* st, int32_t k, int32_t now, int32_t* mode, int32_t* amount) {
  *mode = *amount = 0;
  if (!st->show_effect[k]) return;
  const int64_t start = st->show_effect_start[k], time = st->show_effect_time[k];
  // A duration of 0 or less ends the effect at once.
  if (time <= 0 || now >= start + time) {
    st->show_effect[k] = 0;
    return;
  }
  *mode = 1;
  *amount = int32_t(std::clamp<int64_t>((now - start) * 10000 / time, 0, 10000));
}

int32_t view3d_flat_k(float nx, int32_t level) {
  const int32_t shade = std::abs(trunc_i32(double(nx) * 255)) ^ 255;
  return int32_t((int64_t(level) * shade >> 8) + 255 - level);
}

int32_t view3d_dot_colour(const view3d_dot_params* p, int32_t now, int32_t phase) {
  const int32_t h = p->amp / 2;
  const double v = p->col + h + periodic_sin(int64_t(now) - int64_t(phase) * p->mul, p->sin) * h;
  return wrap(trunc_i32(v), GFX_DOT_COLOURS);
}

int32_t view3d_dot_size(const view3d_dot_params* p, int32_t now, int32_t phase, float depth) {
  const int32_t g = p->size_amp / 2;
  const double v = p->size - p->zsub / 1024.0 * depth + g +
                   periodic_sin(int64_t(now) - int64_t(phase) * p->size_mul, p->size_sin) * g;
  const int32_t s = trunc_i32(v);
  return p->size_wrap ? wrap(s, GFX_DOT_SIZES) : std::clamp(s, 0, GFX_DOT_SIZES - 1);
}

void view3d_draw_face_tex(uint32_t* frame, int32_t slot, mesh_face* face) {
  const view3d_drawer& dr = view3d.drawer[slot];
  if (dr.effect == 4) {
    mesh_face copy;
    mesh_vertex corners[3];
    shatter(face, dr.effect_level, &copy, corners);
    r3d_fill_triangle_tex(frame, slot, &copy, 0);
    return;
  }
  r3d_fill_triangle_tex(frame, slot, face, 0);
}

void view3d_draw_face_flat(uint32_t* frame, int32_t slot, mesh_face* face) {
  uint8_t rgb[3];
  flat_colour(view3d.drawer[slot], face, rgb);
  gfx_fill_triangle(frame, slot, face, rgb);
}

void view3d_draw_face_flat_tex(uint32_t* frame, int32_t slot, mesh_face* face) {
  uint8_t rgb[3];
  flat_colour(view3d.drawer[slot], face, rgb);
  gfx_fill_triangle_multiply(frame, slot, face, rgb);
}

void view3d_draw_face_lines(uint32_t* frame, int32_t slot, mesh_face* face) {
  const view3d_drawer& dr = view3d.drawer[slot];
  if (dr.effect == 3) fold(face, dr.effect_level);
  if (dr.line == 1 || !dotted(dr.line))
    gfx_wire_triangle_alpha(frame, face, dr.colour, uint8_t(dr.alpha));
  else
    gfx_wire_triangle_dotted(frame, face, dr.line, dr.colour, uint8_t(dr.alpha));
}

void view3d_draw_face_dots(uint32_t*, int32_t slot, mesh_face* face) {
  const view3d_drawer& dr = view3d.drawer[slot];
  const uint8_t colour = uint8_t(view3d_dot_colour(dr.dots, dr.now, face->index));
  const uint8_t size = uint8_t(view3d_dot_size(dr.dots, dr.now, face->index, face->a->cz));
  view3d_dot_entry* list = view3d.slot_draw_list[slot];
  int32_t* hash = view3d.dot_hash[slot];
  int32_t& count = view3d.draw_count[slot];
  if (!list || !hash) return;
  for (const mesh_vertex* v : {face->a, face->b, face->c}) {
    if (count >= VIEW3D_DOTS) return;
    // Listed once per place, size and colour, in the order first seen.
    uint32_t h = (uint32_t(v->sx) * 73856093u ^ uint32_t(v->sy) * 19349663u ^ uint32_t(size) * 83492791u ^ colour) &
                 (VIEW3D_DOT_HASH - 1);
    bool known = false;
    for (; hash[h] != 0 && !known; h = (h + 1) & (VIEW3D_DOT_HASH - 1)) {
      const int32_t at = hash[h] - 1;
      known = at < count && list[at].x == v->sx && list[at].y == v->sy && list[at].size == size &&
              list[at].colour == colour;
    }
    if (known) continue;
    hash[h] = count + 1;
    list[count++] = {v->sx, v->sy, colour, uint8_t(dr.alpha), size};
  }
}

void view3d_render(source_call* rec) {
  view3d_state* st = static_cast<view3d_state*>(rec->state);
  const int32_t slot = rec->slot;
  uint32_t* frame = *rec->frame;
  if (slot >= VIEW3D_SLOTS || !frame) return;
  const int32_t now = rec_clock;
  uint32_t** kept = slot_frame(FRAME_ROLE_WORK, slot);
  uint32_t* buf = kept ? *kept : nullptr;
  if (st->keep_bg && buf) std::memcpy(frame, buf, frame_pixels() * 4);
  bool clear = st->clear_bg;
  if (st->master_on) {
    mesh_object* first = model_pass(st, 0, slot, now, frame, &clear);
    const view3d_model& m2 = st->obj[1];
    if (st->merge_on || st->merge_dots || m2.model_tmap || m2.model_flat || m2.model_on || m2.model_dots) {
      mesh_object* second = model_pass(st, 1, slot, now, frame, &clear);
      if (st->merge_on || st->merge_dots) merge(st, slot, now, frame, first, second);
    }
  }
  if (clear) gfx_clear_frame(frame);
  if (st->levels < 255) {
    const uint32_t l = uint32_t(st->levels) & 0xFF;
    pix_scale_channels(frame, l << 16 | l << 8 | l);
  }
  // The kept frame is read back through the buffer pointer again: an own-deck
  // texture copies into the same buffer.
  if (st->keep_bg && kept && *kept) std::memcpy(*kept, frame, frame_pixels() * 4);
}
