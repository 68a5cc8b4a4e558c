#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/base/alloc.h"
#include "gfx/3d/matrix.h"
#include "gfx/3d/render.h"
#include "gfx/picture.h"
#include "gfx/raster/line.h"
#include "gfx/raster/raster_ops.h"

namespace {

constexpr int32_t kWalkPoints = 512;
constexpr uint8_t kWhite[3] = {255, 255, 255};

int32_t trunc_screen(double v) {
  if (!(v >= -R3D_SCREEN_LIMIT)) return -R3D_SCREEN_LIMIT;
  if (v >= R3D_SCREEN_LIMIT) return R3D_SCREEN_LIMIT;
  return int32_t(v);
}

r3d_face_drawer drawer_of(int32_t slot) {
  return slot >= 0 && slot < R3D_DRAWER_SLOTS ? r3d.threads[slot].face_drawer : nullptr;
}

float deepest(const mesh_face* f) {
  float d = f->a->cz;
  if (f->b->cz > d) d = f->b->cz;
  if (f->c->cz > d) d = f->c->cz;
  return d;
}

// A face's depth and its place in the table being sorted.
struct depth_key {
  float depth;
  int32_t at;
};

// The merge sort the C library's qsort runs on a sort table, with the
// depths read once into keys rather than through the faces at every
// comparison: halves of n / 2 and the rest, each sorted, then merged taking
// the first half's key while it is not shallower than the second's. Faces of
// equal depth keep their order, and a face of NaN depth lands where it did.
void merge_depths(depth_key* keys, int32_t n, depth_key* tmp) {
  if (n <= 1) return;
  const int32_t n1 = n / 2;
  merge_depths(keys, n1, tmp);
  merge_depths(keys + n1, n - n1, tmp);
  const depth_key *b1 = keys, *e1 = keys + n1, *b2 = e1, *e2 = keys + n;
  depth_key* out = tmp;
  while (b1 < e1 && b2 < e2) {
    const depth_key k1 = *b1, k2 = *b2;
    const bool first = k1.depth >= k2.depth;
    *out++ = first ? k1 : k2;
    b1 += first;
    b2 += !first;
  }
  // What is left of the second half is in place already.
  out = std::copy(b1, e1, out);
  std::copy(tmp, out, keys);
}

// Sorts keys deepest first, equal depths in their order, by their depths'
// bits, 11 at a time from the lowest: the order the merge gives when no
// depth is NaN. A depth's bits, the sign bit set on positive depths and all
// bits turned on negative ones, rise as the depth does; zeros of either sign
// are one depth. The sorted keys end in keys.
void radix_depths(depth_key* keys, int32_t n, depth_key* tmp) {
  constexpr int32_t BITS = 11, BUCKETS = 1 << BITS;
  const auto rank = [](float depth) {
    uint32_t b;
    const float d = depth == 0.0f ? 0.0f : depth;
    std::memcpy(&b, &d, sizeof b);
    return ~(b & 0x80000000u ? ~b : b | 0x80000000u);  // deepest first
  };
  depth_key* from = keys;
  depth_key* to = tmp;
  for (int32_t shift = 0; shift < 32; shift += BITS) {
    int32_t start[BUCKETS] = {};
    for (int32_t i = 0; i < n; ++i) ++start[rank(from[i].depth) >> shift & (BUCKETS - 1)];
    for (int32_t k = 0, at = 0; k < BUCKETS; ++k) at += std::exchange(start[k], at);
    for (int32_t i = 0; i < n; ++i) to[start[rank(from[i].depth) >> shift & (BUCKETS - 1)]++] = from[i];
    std::swap(from, to);
  }
  // Three passes leave the keys in tmp.
  std::copy(from, from + n, keys);
}

// Sorts n entries deepest first, as qsort with r3d_face_depth_cmp does.
void depth_sort(r3d_sort_entry* entries, int32_t n) {
  if (n <= 1) return;
  // The keys, the sort's scratch and a copy of the entries.
  void* scratch = std::malloc(size_t(n) * (2 * sizeof(depth_key) + sizeof(r3d_sort_entry)));
  if (!scratch) {
    std::qsort(entries, size_t(n), sizeof(r3d_sort_entry), r3d_face_depth_cmp);
    return;
  }
  auto* keys = static_cast<depth_key*>(scratch);
  depth_key* tmp = keys + n;
  auto* was = reinterpret_cast<r3d_sort_entry*>(tmp + n);
  bool nan = false;
  for (int32_t i = 0; i < n; ++i) {
    keys[i] = {entries[i].face->depth, i};
    nan |= std::isnan(keys[i].depth);
  }
  std::copy(entries, entries + n, was);
  if (nan)
    merge_depths(keys, n, tmp);
  else
    radix_depths(keys, n, tmp);
  for (int32_t i = 0; i < n; ++i) entries[i] = was[keys[i].at];
  std::free(scratch);
}

// Clip lists: every node owns its face copy and the three corners the copy
// points at. Vertices made by clipping are not picture memory, so they are
// not counted.
mesh_vertex* vertex_copy(const mesh_vertex* v) {
  auto* c = static_cast<mesh_vertex*>(std::malloc(sizeof(mesh_vertex)));
  if (c) *c = *v;
  return c;
}

void node_free(r3d_clip_node* n) {
  std::free(n->face->a);
  std::free(n->face->b);
  std::free(n->face->c);
  std::free(n->face);
  std::free(n);
}

// A node holding a copy of f with the corners given (taken over by the node).
// On a heap failure the corners are released and null is returned.
r3d_clip_node* node_new(const mesh_face* f, mesh_vertex* a, mesh_vertex* b, mesh_vertex* c) {
  auto* n = static_cast<r3d_clip_node*>(std::malloc(sizeof(r3d_clip_node)));
  auto* face = static_cast<mesh_face*>(std::malloc(sizeof(mesh_face)));
  if (!n || !face || !a || !b || !c) {
    std::free(n);
    std::free(face);
    std::free(a);
    std::free(b);
    std::free(c);
    return nullptr;
  }
  *face = *f;
  face->a = a;
  face->b = b;
  face->c = c;
  n->face = face;
  n->next = nullptr;
  return n;
}

float distance(const r3d_plane& p, const mesh_vertex* v) {
  return p.a * v->cx + p.b * v->cy + p.c * v->cz + p.d;
}

// Where the edge from s to e crosses the plane.
mesh_vertex* crossing(const r3d_plane& p, const mesh_vertex* s, const mesh_vertex* e) {
  mesh_vertex* x = nullptr;
  if (!ALLOC_MEM(&x, int32_t(sizeof(mesh_vertex)), 0)) return nullptr;
  const float t = -distance(p, s) / (p.a * (e->cx - s->cx) + p.b * (e->cy - s->cy) + p.c * (e->cz - s->cz));
  x->cx = s->cx + t * (e->cx - s->cx);
  x->cy = s->cy + t * (e->cy - s->cy);
  x->cz = s->cz + t * (e->cz - s->cz);
  x->u = s->u + t * (e->u - s->u);
  x->v = s->v + t * (e->v - s->v);
  x->level = uint8_t(gfx_trunc_clamp(float(s->level) + t * float(e->level - s->level), 0, 255));
  return x;
}

// A clip corner at cz = 0 has no perspective position: it goes to the centre.
void project_clip_corner(mesh_vertex* v) {
  if (v->cz == 0.0f) {
    v->sx = gfx_trunc_clamp(gfx_frame_width * 0.5f, -R3D_SCREEN_LIMIT, R3D_SCREEN_LIMIT);
    v->sy = gfx_trunc_clamp(gfx_frame_height * 0.5f, -R3D_SCREEN_LIMIT, R3D_SCREEN_LIMIT);
  } else {
    r3d_project_vertex(v);
  }
}

}  // namespace

void r3d_set_face_drawer(int32_t slot, r3d_face_drawer drawer) {
  if (slot >= 0 && slot < R3D_DRAWER_SLOTS) r3d.threads[slot].face_drawer = drawer;
}

int r3d_face_depth_cmp(const void* p, const void* q) {
  const float dp = static_cast<const r3d_sort_entry*>(p)->face->depth;
  const float dq = static_cast<const r3d_sort_entry*>(q)->face->depth;
  if (dp > dq) return -1;
  if (dp == dq) return 0;
  return 1;
}

void r3d_build_clip_list(const mesh_object* o, r3d_clip_node** head) {
  *head = nullptr;
  r3d_clip_node** tail = head;
  for (int32_t j = 0; j < o->face_count; ++j) {
    const mesh_face* f = &o->faces[j];
    if (f->state != 2) continue;
    r3d_clip_node* n = node_new(f, vertex_copy(f->a), vertex_copy(f->b), vertex_copy(f->c));
    if (!n) continue;
    *tail = n;
    tail = &n->next;
  }
}

void r3d_free_clip_list(r3d_clip_node** head) {
  while (r3d_clip_node* n = *head) {
    *head = n->next;
    node_free(n);
  }
}

void r3d_clip_plane(r3d_clip_node** head, const r3d_plane& plane) {
  r3d_clip_node** link = head;
  while (r3d_clip_node* n = *link) {
    mesh_face* f = n->face;
    mesh_vertex* corner[3] = {f->a, f->b, f->c};
    float d[3];
    bool out[3];
    int outside = 0;
    for (int k = 0; k < 3; ++k) {
      d[k] = distance(plane, corner[k]);
      out[k] = d[k] < 0.0f;
      outside += out[k];
    }
    if (outside == 0) {
      link = &n->next;
      continue;
    }
    mesh_vertex* p[2] = {nullptr, nullptr};
    int found = 0;
    bool ok = outside < 3;
    for (int k = 0; ok && k < 3; ++k) {
      const int e = (k + 1) % 3;
      if (out[k] == out[e]) continue;
      p[found] = crossing(plane, corner[k], corner[e]);
      ok = p[found++] != nullptr;
    }
    if (!ok) {
      std::free(p[0]);
      *link = n->next;
      node_free(n);
      continue;
    }
    if (outside == 2) {
      // The inside corner keeps its place; the outside ones become the
      // crossings on their edges to it.
      mesh_vertex* p1 = p[0];
      mesh_vertex* p2 = p[1];
      if (!out[0]) {
        *f->b = *p1;
        *f->c = *p2;
      } else if (!out[1]) {
        *f->a = *p1;
        *f->c = *p2;
      } else {
        *f->a = *p2;
        *f->b = *p1;
      }
      std::free(p1);
      std::free(p2);
      link = &n->next;
      continue;
    }
    // One corner outside: the quadrilateral left becomes this triangle and a
    // new one right after it, which this plane does not test again.
    mesh_vertex* p1 = p[0];
    mesh_vertex* p2 = p[1];
    r3d_clip_node* added;
    if (out[0]) {
      added = node_new(f, vertex_copy(p2), p1, vertex_copy(f->b));
      std::free(f->a);
      f->a = p2;
    } else if (out[1]) {
      added = node_new(f, p1, vertex_copy(p2), vertex_copy(f->a));
      std::free(f->b);
      f->b = p2;
    } else {
      added = node_new(f, vertex_copy(f->b), p1, vertex_copy(p2));
      std::free(f->c);
      f->c = p2;
    }
    if (added) {
      added->next = n->next;
      n->next = added;
      link = &added->next;
    } else {
      link = &n->next;
    }
  }
}

void r3d_clip_and_project(int32_t slot, r3d_clip_node** head) {
  r3d_thread* t = r3d_slot(slot);
  if (!t || !*head) return;
  r3d_camera_planes(slot, t->planes);
  for (const r3d_plane& p : t->planes) r3d_clip_plane(head, p);
  for (r3d_clip_node* n = *head; n; n = n->next) {
    project_clip_corner(n->face->a);
    project_clip_corner(n->face->b);
    project_clip_corner(n->face->c);
  }
}

void r3d_draw_object(uint32_t* frame, int32_t slot, mesh_object* o, int32_t partial, int32_t amount) {
  r3d_draw_object_by(frame, slot, o, partial, amount, r3d_draw_sorted);
}

void r3d_draw_object_by(uint32_t* frame, int32_t slot, mesh_object* o, int32_t partial, int32_t amount,
                        r3d_sorted_drawer pass) {
  r3d_thread* t = r3d_slot(slot);
  if (!t) return;
  r3d_clip_node* clips = nullptr;
  r3d_build_clip_list(o, &clips);
  r3d_clip_and_project(slot, &clips);
  int32_t clip_count = 0;
  for (r3d_clip_node* c = clips; c; c = c->next) ++clip_count;
  const int32_t n = int32_t(std::min<int64_t>(int64_t(o->paint_face_count) + clip_count, R3D_SORT_MAX));
  if (!t->sort_entries)
    ALLOC_MEM(&t->sort_entries, R3D_SORT_MAX * int32_t(sizeof(r3d_sort_entry)), 1);
  if (t->sort_entries) {
    int32_t filled = 0;
    for (int32_t i = 0; i < o->paint_face_count && filled < n; ++i) {
      mesh_face* f = o->paint_faces[i];
      f->depth = deepest(f);
      t->sort_entries[filled++] = {o, f};
    }
    for (r3d_clip_node* c = clips; c && filled < n; c = c->next) {
      c->face->depth = deepest(c->face);
      t->sort_entries[filled++] = {o, c->face};
    }
    depth_sort(t->sort_entries, n);
    int32_t draw = 0;
    if (partial == 0) {
      draw = n;
    } else if (partial == 1) {
      const int64_t share = std::clamp(amount, 0, 10000);
      draw = int32_t(share * n / 10000);
    }
    pass(frame, slot, t->sort_entries, draw);
  }
  r3d_free_clip_list(&clips);
}

void r3d_draw_sorted(uint32_t* frame, int32_t slot, const r3d_sort_entry* entries, int32_t count) {
  const r3d_face_drawer drawer = drawer_of(slot);
  if (!drawer) return;
  for (int32_t i = 0; i < count; ++i) drawer(frame, slot, entries[i].face);
}

int32_t r3d_sort_unclipped(int32_t slot, mesh_object* o, r3d_sort_entry* entries) {
  if (!r3d_slot(slot)) return 0;
  const int64_t w = gfx_frame_width, h = gfx_frame_height;
  auto on_screen = [&](const mesh_vertex* v) {
    return v->sx >= -8 * w && v->sx < 8 * w && v->sy >= -8 * h && v->sy < 8 * h;
  };
  int32_t kept = 0;
  for (int32_t j = 0; j < o->face_count; ++j) {
    mesh_face* f = &o->faces[j];
    if (f->state != 1 || !on_screen(f->a) || !on_screen(f->b) || !on_screen(f->c)) continue;
    f->depth = deepest(f);
    entries[kept++] = {o, f};
  }
  depth_sort(entries, kept);
  return kept;
}

void r3d_draw_object_unclipped(uint32_t* frame, int32_t slot, mesh_object* o) {
  if (!r3d_slot(slot)) return;
  int32_t count = 0;
  for (int32_t j = 0; j < o->face_count; ++j) count += o->faces[j].state == 1;
  if (count == 0) return;
  auto* entries = static_cast<r3d_sort_entry*>(std::malloc(size_t(count) * sizeof(r3d_sort_entry)));
  if (!entries) return;
  r3d_draw_sorted(frame, slot, entries, r3d_sort_unclipped(slot, o, entries));
  std::free(entries);
}

void r3d_shrink_face(const mesh_face* face, float scale) {
  mesh_vertex* sv = r3d.scratch_vertices;
  sv[0] = *face->a;
  sv[1] = *face->b;
  sv[2] = *face->c;
  r3d.scratch_face = *face;
  r3d.scratch_face.a = &sv[0];
  r3d.scratch_face.b = &sv[1];
  r3d.scratch_face.c = &sv[2];
  const float mx = float(int64_t(sv[0].sx) + sv[1].sx + sv[2].sx) / 3.0f;
  const float my = float(int64_t(sv[0].sy) + sv[1].sy + sv[2].sy) / 3.0f;
  for (mesh_vertex& v : r3d.scratch_vertices) {
    v.sx = trunc_screen((double(v.sx) - mx) * scale + mx);
    v.sy = trunc_screen((double(v.sy) - my) * scale + my);
  }
}

void r3d_draw_walk_curve(uint32_t* frame, const mesh_object* o, const int32_t* path, int32_t count,
                         int32_t level, float time, int32_t limit) {
  if (2 * int64_t(limit) > kWalkPoints || count < 1) return;
  auto valid = [&](int32_t index) { return index >= 0 && index < o->vertex_count; };
  if (!valid(path[0])) return;
  float px[kWalkPoints], py[kWalkPoints], pz[kWalkPoints];
  const mesh_vertex* v0 = &o->vertices[path[0]];
  px[0] = v0->cx;
  py[0] = v0->cy;
  pz[0] = v0->cz;
  int32_t points = 1;
  // Each step adds a vertex and the midpoint to the next one; the array
  // holds 512 points, so a step that would pass it is not taken.
  for (int32_t i = 1; i < count - 1; ++i) {
    if (points >= 2 * limit || points + 2 > kWalkPoints) break;
    if (!valid(path[i]) || !valid(path[i + 1])) break;
    const mesh_vertex* v = &o->vertices[path[i]];
    const mesh_vertex* w = &o->vertices[path[i + 1]];
    if (v->outside) break;
    px[points] = v->cx;
    py[points] = v->cy;
    pz[points] = v->cz;
    px[points + 1] = (v->cx + w->cx) * 0.5f;
    py[points + 1] = (v->cy + w->cy) * 0.5f;
    pz[points + 1] = (v->cz + w->cz) * 0.5f;
    points += 2;
  }
  const int32_t m = (points - 1) / 2;
  float s = 1.0f;
  float zsum = 0.0f;
  for (int32_t k = 0; k < points; ++k) {
    px[k] = px[0] + (px[k] - px[0]) * s;
    py[k] = py[0] + (py[k] - py[0]) * s;
    pz[k] = pz[0] + (pz[k] - pz[0]) * s;
    zsum += pz[k];
    s += float(k / 8) * 0.001f * time + float(k / 16) * 0.005f * time;
  }
  const float mean_z = zsum / float(points);
  const float step = mean_z < 1000.0f ? 0.05f : mean_z < 5000.0f ? 0.1f : 0.2f;
  const uint8_t alpha = uint8_t(level >> 1);
  int32_t prev_x = 0, prev_y = 0;
  float prev_z = -1.0f;
  for (float p = 0.0f; p < float(m - 1); p += step) {
    const int32_t j = int32_t(p);
    const float f = p - float(j);
    float x = gfx_bezier2(px[2 * j], px[2 * j + 1], px[2 * j + 2], f);
    float y = gfx_bezier2(py[2 * j], py[2 * j + 1], py[2 * j + 2], f);
    float z = gfx_bezier2(pz[2 * j], pz[2 * j + 1], pz[2 * j + 2], f);
    gfx_project_point(&x, &y, &z, R3D_FOCAL);
    const int32_t sx = trunc_screen(x), sy = trunc_screen(y);
    if (z > 40.0f && prev_z > 40.0f) gfx_line_aa(frame, prev_x, prev_y, sx, sy, kWhite, alpha, 1);
    prev_x = sx;
    prev_y = sy;
    prev_z = z;
  }
}
