// Kaleidoscope and plane: vertex templates, texture coordinates and face
// wiring set once per call; per cell only the screen positions change.
#include "posteffects/kernels/projected.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "gfx/3d/matrix.h"
#include "gfx/3d/mesh.h"
#include "gfx/3d/render.h"

uint8_t kaleido_copy_cells = 1;

namespace {

// A screen coordinate, truncated; held to the renderer's limits (NaN to 0).
int32_t screen_of(double v) {
  if (!(v == v)) return 0;
  if (v >= R3D_SCREEN_LIMIT) return R3D_SCREEN_LIMIT;
  if (v <= -R3D_SCREEN_LIMIT) return -R3D_SCREEN_LIMIT;
  return int32_t(v);
}

struct kaleido_cell {
  int count;              // vertices
  float tx[9], ty[9];     // template in units of r
  float u[2][9], v[2][9];  // texture coordinates: even rows, odd rows
  int faces;
  uint8_t face[2][8][3];  // corners: even rows, odd rows
};

struct kaleido_view {
  float c, s, cx, cy;
};

kaleido_view kaleido_view_of(int32_t rot) {
  const float a = float(rot * 0.049087385203125);
  return {std::cos(a), std::sin(a), float(gfx_frame_width / 2), float(gfx_frame_height / 2)};
}

// A cell's corners on the screen: vx[0..k.count) of the cell at reference
// (X, Y), mirrored by m, with the rows' texture of parity odd.
void kaleido_corners(mesh_vertex* vx, const kaleido_cell& k, const kaleido_view& w, float r, float X, float Y,
                     float m, int odd) {
  for (int i = 0; i < k.count; ++i) {
    const float px = X + m * (k.tx[i] * r) - w.cx, py = Y + k.ty[i] * r - w.cy;
    vx[i].cx = k.tx[i] * r;
    vx[i].cy = k.ty[i] * r;
    vx[i].cz = 1.0f;
    vx[i].u = k.u[odd][i];
    vx[i].v = k.v[odd][i];
    vx[i].sx = screen_of(std::trunc(w.c * px + w.cx - w.s * py));
    vx[i].sy = screen_of(std::trunc(px * w.s + w.cy + py * w.c));
  }
}

// Cells drawn once and copied. A cell whose corners all lie on the frame's
// rows has the pixels of any other cell of the same faces and texture
// whose corners stand at the same columns and the same number of rows
// apart: the filler steps its edges' columns from the corners' columns row
// by row whatever the row, and works a pixel's texel out from its place
// against the corners. So the first such cell of each column is drawn over
// coverage bytes (the runs of pixels it writes are kept with their pixels)
// and every later one of the same corners is copied, run by run, in its
// turn: what a later cell draws over keeps the order of drawing. The
// first cell of another column whose corners all stand one number of
// columns from a kept cell's takes that cell's rows moved, each row where
// the renderer finds every face drawing the same spans moved (a pixel's
// texel does not depend on where the corners stand, only the rounding of
// the edges' steps does); its other rows are drawn. It is kept in turn for
// the cells below it.
struct kaleido_run {
  int32_t row, x, len;
  size_t at;  // first pixel in kaleido_cells::pixels
};
struct kaleido_kept {
  int32_t sx[9], sy[9];  // corners, rows from the cell's first row
  int32_t rows;
  int odd;
  float m;
  size_t first_run, end_run;
};
struct kaleido_cells {
  std::vector<uint8_t> covered;  // a byte a pixel of the rows of one cell; 0 between cells
  std::vector<kaleido_run> runs;
  std::vector<uint32_t> pixels;
  std::vector<kaleido_kept> kept;
  std::vector<uint8_t> same;  // a byte a row of a moved cell: copied (1) or drawn
  kaleido_copies copied{};    // of the slot's last tiling
};
// One scratch per render slot, kept from call to call: a slot renders on
// one thread at a time, as the filler's tables do.
kaleido_cells kaleido_scratch[R3D_SLOTS];

// The runs of set bytes of covered[x0..x1), passed over eight bytes at a
// time while they are all 0 or all set.
template <class F>
void covered_runs(const uint8_t* covered, int32_t x0, int32_t x1, const F& run) {
  const auto word = [covered](int32_t x) {
    uint64_t w;
    std::memcpy(&w, covered + x, 8);
    return w;
  };
  for (int32_t x = x0; x < x1;) {
    while (x + 8 <= x1 && word(x) == 0) x += 8;
    while (x < x1 && !covered[x]) ++x;
    const int32_t start = x;
    while (x + 8 <= x1 && word(x) == 0x0101010101010101ull) x += 8;
    while (x < x1 && covered[x]) ++x;
    if (x > start) run(start, x - start);
  }
}

// One cell at reference (X, Y), mirrored by m, with the rows' texture and
// faces of parity odd; cells of a call are copied where they can be when
// cells is set.
void kaleido_draw_cell(uint32_t* dst, int32_t thread, picture* tex, const kaleido_cell& k, const kaleido_view& w,
                       float r, float X, float Y, float m, int odd, kaleido_cells* cells) {
  mesh_vertex vx[9] = {};
  kaleido_corners(vx, k, w, r, X, Y, m, odd);
  mesh_face f = {};
  f.texture = tex;
  const auto face = [&](mesh_vertex* v, int i) {
    f.a = &v[k.face[odd][i][0]];
    f.b = &v[k.face[odd][i][1]];
    f.c = &v[k.face[odd][i][2]];
  };
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  int32_t top = INT32_MAX, bottom = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
  for (int i = 0; i < k.count; ++i) {
    top = std::min(top, vx[i].sy), bottom = std::max(bottom, vx[i].sy);
    left = std::min(left, vx[i].sx), right = std::max(right, vx[i].sx);
  }
  const int32_t rows = bottom - top;
  // A cell with columns in the frame (its spans reach at most one past a
  // corner).
  const auto seen = [W](int64_t l, int64_t r) { return r + 1 > 0 && l - 1 < W; };
  // The kept cell of these corners (moved false), or one with columns in
  // the frame whose corners all stand dx columns away, with rows of the
  // same spans moved (their bytes of same set); this cell then lies within
  // the frame's columns, as the rows of one cut by a side rarely are.
  std::vector<uint8_t>* same = cells ? &cells->same : nullptr;
  const auto find = [&](bool moved, int32_t* dx) -> const kaleido_kept* {
    if (moved && (left < 0 || right > W)) return nullptr;
    for (const kaleido_kept& c : cells->kept) {
      if (c.rows != rows || c.odd != odd || c.m != m) continue;
      const int64_t d = moved ? int64_t(vx[0].sx) - c.sx[0] : 0;
      bool match = moved == (d != 0) && (!moved || seen(left - d, right - d));
      for (int i = 0; i < k.count && match; ++i) match = c.sx[i] + d == vx[i].sx && c.sy[i] == vx[i].sy - top;
      if (!match) continue;
      *dx = int32_t(d);
      if (!moved) return &c;
      same->assign(size_t(rows), 1);
      mesh_vertex at[9];
      std::copy(vx, vx + k.count, at);
      for (int i = 0; i < k.count; ++i) at[i].sx = c.sx[i], at[i].sy = c.sy[i];
      for (int i = 0; i < k.faces; ++i) {
        face(at, i);
        r3d_triangle_moved_rows(&f, *dx, 0, rows, same->data());
      }
      if (std::find(same->begin(), same->end(), 1) != same->end()) return &c;
    }
    return nullptr;
  };
  // A cell cut at the top steps its edges past the rows above the frame in
  // one go: it is drawn. One cut at the bottom is the top of a whole one.
  int32_t dx = 0;
  const kaleido_kept* from = nullptr;
  if (cells && top >= 0 && rows > 0) {
    if (const kaleido_kept* c = find(false, &dx)) {
      for (size_t n = c->first_run; n < c->end_run; ++n) {
        const kaleido_run& run = cells->runs[n];
        if (top + run.row >= H) break;
        std::memcpy(dst + size_t(top + run.row) * size_t(W) + size_t(run.x), cells->pixels.data() + run.at,
                    size_t(run.len) * 4);
      }
      ++cells->copied.whole;
      return;
    }
    from = find(true, &dx);
    if (from) ++cells->copied.moved;
  }
  // The rows of the frame the cell has: a cell moved from a kept one may be
  // cut at the bottom.
  const int32_t limit = from ? std::min(rows, H - top) : rows;
  if (!cells || top < 0 || (bottom > H && !from) || rows <= 0) {
    for (int i = 0; i < k.faces; ++i) {
      face(vx, i);
      r3d_fill_triangle_tex(dst, thread, &f, 0);
    }
    return;
  }
  const size_t need = size_t(rows) * size_t(W);
  if (cells->covered.size() < need) cells->covered.resize(need, 0);
  // Of a cell moved from a kept one, the rows found the same are copied;
  // the others are drawn.
  if (!from) same->assign(size_t(rows), 0);
  // The rows drawn: on the cell's rows alone (moved up to the top of the
  // frame, which moves no texel), faces from the last to the first over the
  // coverage bytes as they leave the pixels of drawing them in order.
  mesh_vertex up[9];
  std::copy(vx, vx + k.count, up);
  for (int i = 0; i < k.count; ++i) up[i].sy -= top;
  uint32_t* band = dst + size_t(top) * size_t(W);
  if (std::find(same->begin(), same->begin() + limit, 0) != same->begin() + limit)
    for (int i = k.faces - 1; i >= 0; --i) {
      face(up, i);
      r3d_fill_triangle_tex_free(band, cells->covered.data(), thread, &f, 0, limit, same->data());
    }
  // Kept: the copied rows' runs moved (their pixels shared with the cell
  // moved from), the drawn rows' runs from the coverage bytes.
  kaleido_kept c{};
  for (int i = 0; i < k.count; ++i) c.sx[i] = vx[i].sx, c.sy[i] = up[i].sy;
  c.rows = rows, c.odd = odd, c.m = m;
  c.first_run = cells->runs.size();
  const size_t from_end = from ? from->end_run : 0;
  size_t n = from ? from->first_run : 0;
  // Spans reach at most a column past a corner; the frame bounds them.
  const int32_t x0 = std::max(left - 2, 0), x1 = std::min(right + 2, W);
  for (int32_t y = 0; y < limit; ++y) {
    uint32_t* row = band + size_t(y) * size_t(W);
    for (; n < from_end && cells->runs[n].row < y; ++n) {
    }
    if ((*same)[size_t(y)]) {
      for (; n < from_end && cells->runs[n].row == y; ++n) {
        kaleido_run run = cells->runs[n];
        run.x += dx;
        std::memcpy(row + run.x, cells->pixels.data() + run.at, size_t(run.len) * 4);
        cells->runs.push_back(run);
      }
      continue;
    }
    uint8_t* cov = cells->covered.data() + size_t(y) * size_t(W);
    covered_runs(cov, x0, x1, [&](int32_t x, int32_t len) {
      cells->runs.push_back({y, x, len, cells->pixels.size()});
      cells->pixels.insert(cells->pixels.end(), row + x, row + x + len);
      std::memset(cov + x, 0, size_t(len));
    });
  }
  c.end_run = cells->runs.size();
  if (limit == rows) cells->kept.push_back(c);
}

// The scratch of a call, nothing kept from another; none for a turned
// tiling, whose cells never share their columns, nor for a texture in the
// frame drawn on, whose later cells read what earlier ones wrote.
kaleido_cells* kaleido_cells_begin(const kaleido_view& w, int32_t slot, const uint32_t* dst, const picture* tex) {
  const uint8_t* d = reinterpret_cast<const uint8_t*>(dst);
  const size_t frame = size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4;
  const size_t texture = size_t(tex->width) * size_t(tex->height) * 4;
  const bool apart = std::less<const uint8_t*>()(d + frame, tex->pixels + 1) ||
                     std::less<const uint8_t*>()(tex->pixels + texture, d + 1);
  if (slot < 0 || slot >= R3D_SLOTS) return nullptr;
  kaleido_cells* cells = &kaleido_scratch[slot];
  cells->copied = {};
  if (!kaleido_copy_cells || w.s != 0.0f || w.c != 1.0f || !apart) return nullptr;
  cells->runs.clear();
  cells->pixels.clear();
  cells->kept.clear();
  return cells;
}

bool kaleido_usable(uint32_t* dst, const picture* tex, int32_t size) {
  return dst && tex && tex->pixels && tex->type == PIC_32BIT && (size >> 1) >= 1 && gfx_frame_width > 0 &&
         gfx_frame_height > 0;
}

}  // namespace

int kaleido_reserve(int32_t slot, void* out[2], size_t bytes[2]) {
  if (slot < 0 || slot >= R3D_SLOTS || gfx_frame_width <= 0 || gfx_frame_height <= 0) return 0;
  // The kept cells tile the frame at most once, and a cell taller than
  // the frame is never kept.
  const size_t frame = size_t(gfx_frame_width) * size_t(gfx_frame_height);
  kaleido_cells& c = kaleido_scratch[slot];
  try {
    c.covered.reserve(frame);
    c.pixels.reserve(frame);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  out[0] = c.pixels.data(), bytes[0] = c.pixels.capacity() * sizeof(uint32_t);
  out[1] = c.covered.data(), bytes[1] = c.covered.capacity();
  return 2;
}

kaleido_copies kaleido_copied(int32_t slot) {
  return slot >= 0 && slot < R3D_SLOTS ? kaleido_scratch[slot].copied : kaleido_copies{};
}

void kaleido_reset() {
  for (kaleido_cells& c : kaleido_scratch) c = kaleido_cells{};
}

void kaleido_v1(uint32_t* dst, int32_t thread, picture* texture, int32_t size, int32_t pos_x, int32_t pos_y,
                int32_t rot) {
  if (!kaleido_usable(dst, texture, size)) return;
  const int32_t W = gfx_frame_width, H = gfx_frame_height, r = size >> 1;
  const float hp = 0.866f;
  const float du = float(r) / float(W), dv = float((r * 0.866) / H);
  kaleido_cell k = {9,
                    {-1, 0, 1, -1, 0, 1, -1, 0, 1},
                    {-hp, -hp, -hp, 0, 0, 0, hp, hp, hp},
                    {{0.5f, 0.5f, 0.5f, 0.5f - du, 0.5f, 0.5f + du, 0.5f, 0.5f, 0.5f}},
                    {{0.5f, 0.5f - dv, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f - dv, 0.5f}},
                    8,
                    {{{0, 1, 3}, {1, 4, 3}, {1, 5, 4}, {1, 2, 5}, {3, 7, 6}, {3, 4, 7}, {4, 5, 7}, {5, 8, 7}}}};
  const kaleido_view w = kaleido_view_of(rot);
  kaleido_cells* const cells = kaleido_cells_begin(w, thread, dst, texture);
  const int32_t h = int32_t(r * 0.866);
  if (h < 1) return;
  const int32_t ox = -(pos_x * (size / 2)) / 64;
  const int32_t oy = int32_t(double(float(size / 2) * float(-pos_y) * 0.01353125f));
  const float fr = float(r), fsize = float(size), fh = float(h);
  const int32_t x0 = int32_t((w.cx - 2 * fr) - fsize * ((w.cx - fr) / fsize + 1));
  const int32_t k0 = int32_t((w.cx - fr) / fsize + 1);
  const int32_t y0 = int32_t((w.cy - 2 * fh) - 2 * fh * ((w.cy - fh) / (2 * fh) + 1));
  for (int64_t y = y0; y < H + 2 * h; y += 2 * h) {
    int64_t kk = k0;
    for (int64_t x = x0; x < W + 2 * r; x += 2 * r, ++kk)
      kaleido_draw_cell(dst, thread, texture, k, w, fr, float(ox + x), float(oy + y), (kk & 1) ? 1.0f : -1.0f, 0,
                        cells);
  }
}

void kaleido_v2(uint32_t* dst, int32_t thread, picture* texture, int32_t size, int32_t pos_x, int32_t pos_y,
                int32_t rot) {
  if (!kaleido_usable(dst, texture, size)) return;
  const int32_t W = gfx_frame_width, H = gfx_frame_height, r = size >> 1;
  const float du = float(r) / float(W), dv = float(r) / float(H);
  const float lo_u = 0.5f - du, hi_u = 0.5f + du, lo_v = 0.5f - dv, hi_v = 0.5f + dv;
  kaleido_cell k = {7,
                    {-1, 0, 1, 0, -1, 0, 1},
                    {0, -1, 0, 1, 1.5f, 2.5f, 1.5f},
                    {{lo_u, 0.5f, hi_u, 0.5f, hi_u, 0.5f, lo_u}, {0.5f, hi_u, 0.5f, lo_u, 0.5f, hi_u, 0.5f}},
                    {{0.5f, lo_v, 0.5f, hi_v, 0.5f, lo_v, 0.5f}, {lo_v, 0.5f, hi_v, 0.5f, hi_v, 0.5f, lo_v}},
                    6,
                    {{{0, 1, 3}, {1, 2, 3}, {0, 5, 4}, {0, 3, 5}, {2, 3, 5}, {2, 6, 5}},
                     {{0, 1, 2}, {2, 3, 0}, {0, 3, 4}, {3, 5, 4}, {3, 2, 6}, {3, 6, 5}}}};
  const kaleido_view w = kaleido_view_of(rot);
  kaleido_cells* const cells = kaleido_cells_begin(w, thread, dst, texture);
  const int32_t t = (size & ~1) + (size >> 2);
  const int32_t ox = -(pos_x * (size / 2)) / 64, oy = -(pos_y * (size / 2)) / 64;
  const float fr2 = float(2 * r), ft = float(t);
  const int32_t x0 = int32_t((w.cx - 2 * float(size)) - (w.cx / fr2) * fr2);
  const int32_t k0 = int32_t((w.cx - float(x0)) / fr2 + 1);
  const int32_t y0 = int32_t((w.cy - 2 * ft) - (w.cy / ft) * ft);
  const int32_t j0 = int32_t((w.cy - float(y0)) / ft);
  int64_t j = j0;
  for (int64_t y = y0; y < H + 2 * t; y += t, ++j) {
    const int odd = int(j & 1);
    int64_t kk = k0;
    for (int64_t x = x0; x < W + 2 * r; x += 2 * r, ++kk)
      kaleido_draw_cell(dst, thread, texture, k, w, float(r), float(ox + x + (odd ? r : 0)), float(oy + y),
                        (kk & 1) ? 1.0f : -1.0f, odd, cells);
  }
}

void plane3d_kernel(uint32_t* dst, int32_t thread, picture* texture, float ax, float ay, float az, float scale,
                    int32_t offx, int32_t offy) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  if (!dst || !texture || !texture->pixels || texture->type != PIC_32BIT || W < 1 || H < 1) return;
  const float q = float((32 * H) / W);
  const float obj[4][2] = {{-32, -q}, {32, -q}, {32, q}, {-32, q}};
  const float uv[4][2] = {{0.0025f, 0.0025f}, {0.9975f, 0.0025f}, {0.9975f, 0.9975f}, {0.0025f, 0.9975f}};
  float m[16];
  mat4_identity(m);
  mat4_rotate_x(m, ax);
  mat4_rotate_y(m, ay);
  mat4_rotate_z(m, az);
  const float f = float(W) * scale;
  mesh_vertex v[4] = {};
  for (int i = 0; i < 4; ++i) {
    const float x = obj[i][0], y = obj[i][1];
    v[i].x = x;
    v[i].y = y;
    v[i].u = uv[i][0];
    v[i].v = uv[i][1];
    v[i].cx = x * m[0] + y * m[4];
    v[i].cy = x * m[1] + y * m[5];
    v[i].cz = x * m[2] + y * m[6] + 64.0f;
    // A tall frame's plane can reach behind the eye; nothing sensible
    // projects from there.
    if (!(v[i].cz > 0.0f)) return;
    v[i].sx = screen_of(std::trunc(v[i].cx * f / v[i].cz + float(W >> 1))) - offx;
    v[i].sy = screen_of(std::trunc(v[i].cy * f / v[i].cz + float(H >> 1))) - offy;
  }
  mesh_face face = {};
  face.texture = texture;
  face.a = &v[0], face.b = &v[1], face.c = &v[2];
  r3d_fill_triangle_tex(dst, thread, &face, 0);
  face.a = &v[2], face.b = &v[3], face.c = &v[0];
  r3d_fill_triangle_tex(dst, thread, &face, 0);
}
