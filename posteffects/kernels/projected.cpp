// Kaleidoscope and plane: vertex templates, texture coordinates and face
// wiring set once per call; per cell only the screen positions change.
#include "posteffects/kernels/projected.h"

#include <cmath>

#include "gfx/3d/matrix.h"
#include "gfx/3d/mesh.h"
#include "gfx/3d/render.h"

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

// One cell at reference (X, Y), mirrored by m, with the rows' texture and
// faces of parity odd.
void kaleido_draw_cell(uint32_t* dst, int32_t thread, picture* tex, const kaleido_cell& k, const kaleido_view& w,
                       float r, float X, float Y, float m, int odd) {
  mesh_vertex vx[9] = {};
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
  mesh_face f = {};
  f.texture = tex;
  for (int i = 0; i < k.faces; ++i) {
    f.a = &vx[k.face[odd][i][0]];
    f.b = &vx[k.face[odd][i][1]];
    f.c = &vx[k.face[odd][i][2]];
    r3d_fill_triangle_tex(dst, thread, &f, 0);
  }
}

bool kaleido_usable(uint32_t* dst, const picture* tex, int32_t size) {
  return dst && tex && tex->pixels && tex->type == PIC_32BIT && (size >> 1) >= 1 && gfx_frame_width > 0 &&
         gfx_frame_height > 0;
}

}  // namespace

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
      kaleido_draw_cell(dst, thread, texture, k, w, fr, float(ox + x), float(oy + y), (kk & 1) ? 1.0f : -1.0f, 0);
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
                        (kk & 1) ? 1.0f : -1.0f, odd);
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
