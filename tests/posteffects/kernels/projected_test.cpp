#include "posteffects/kernels/projected.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gfx/3d/render.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

// A reference drawing, worked out from the tilings' and the plane's own
// formulas in double precision: the triangles in draw order with their
// screen corners and texel coordinates. A pixel is checked only where its
// centre lies well inside the last triangle that may cover it, so the
// filler's edge rules do not matter. Every texel lies within one of the
// reference at the pixel's centre (the filler truncates); a wrong corner,
// face or mirror is off by about a cell.
struct ref_corner {
  double sx, sy, u, v, z;
};
struct ref_tri {
  ref_corner p[3];
};

// Signed distances (pixels, positive inside) of (x, y) from the three edges,
// and the barycentric weights; false for a flat triangle.
bool ref_inside(const ref_tri& t, double x, double y, double w[3], double* inner) {
  const ref_corner &a = t.p[0], &b = t.p[1], &c = t.p[2];
  const double area = (b.sx - a.sx) * (c.sy - a.sy) - (c.sx - a.sx) * (b.sy - a.sy);
  if (std::fabs(area) < 1e-9) return false;
  w[0] = ((b.sx - x) * (c.sy - y) - (c.sx - x) * (b.sy - y)) / area;
  w[1] = ((c.sx - x) * (a.sy - y) - (a.sx - x) * (c.sy - y)) / area;
  w[2] = 1 - w[0] - w[1];
  *inner = 1e30;
  for (int i = 0; i < 3; ++i) {
    const ref_corner &e0 = t.p[(i + 1) % 3], &e1 = t.p[(i + 2) % 3];
    const double len = std::hypot(e1.sx - e0.sx, e1.sy - e0.sy);
    *inner = std::min(*inner, w[i] * std::fabs(area) / len);
  }
  return true;
}

// Checks dst against the reference; returns how many pixels were checked.
int ref_compare(const std::vector<ref_tri>& tris, const uint32_t* dst, int W, int H) {
  int checked = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const ref_tri* last = nullptr;
      bool solid = false;
      double w[3], inner, lw[3] = {};
      for (const ref_tri& t : tris)
        if (ref_inside(t, x + 0.5, y + 0.5, w, &inner) && inner > -1.5) {
          last = &t;
          solid = inner >= 1.5;
          std::copy(w, w + 3, lw);
        }
      if (!last || !solid) continue;
      double su = 0, sv = 0, sz = 0;
      for (int i = 0; i < 3; ++i) {
        su += lw[i] * last->p[i].u / last->p[i].z;
        sv += lw[i] * last->p[i].v / last->p[i].z;
        sz += lw[i] / last->p[i].z;
      }
      const uint32_t p = dst[size_t(y) * W + x];
      const double e = std::max(std::fabs(double(p & 0xFFFF) - su / sz), std::fabs(double(p >> 16) - sv / sz));
      EXPECT_LE(e, 1.0) << x << "," << y << " got " << (p & 0xFFFF) << "," << (p >> 16);
      ++checked;
    }
  return checked;
}

// The kaleidoscope's cells: templates (in units of r) with texture
// coordinates in fractions, the faces of even and odd rows.
struct ref_cell {
  int n;
  double tx[9], ty[9], u[2][9], v[2][9];
  int faces;
  int f[2][8][3];
};

// The corners are turned in single precision as the effect turns them: at
// a half turn the sine of the single-precision angle is not zero and
// moves corners that fall on whole pixels by one.
void ref_kaleido_cell(std::vector<ref_tri>* out, const ref_cell& k, double r, double X, double Y, double m, int odd,
                      double a, double cx, double cy, int W, int H) {
  const float c = std::cos(float(a)), s = std::sin(float(a)), fx = float(cx), fy = float(cy);
  ref_corner v[9];
  for (int i = 0; i < k.n; ++i) {
    const float px = float(X) + float(m) * (float(k.tx[i]) * float(r)) - fx;
    const float py = float(Y) + float(k.ty[i]) * float(r) - fy;
    v[i] = {std::trunc(c * px + fx - s * py), std::trunc(px * s + fy + py * c), k.u[odd][i] * (W - 1),
            k.v[odd][i] * (H - 1), 1.0};
  }
  for (int i = 0; i < k.faces; ++i) out->push_back({{v[k.f[odd][i][0]], v[k.f[odd][i][1]], v[k.f[odd][i][2]]}});
}

std::vector<ref_tri> ref_kaleido_v1(int W, int H, int size, int pos_x, int pos_y, int rot) {
  const double r = size >> 1, du = r / W, dv = r * 0.866 / H, hp = 0.866;
  const ref_cell k = {9,
                      {-1, 0, 1, -1, 0, 1, -1, 0, 1},
                      {-hp, -hp, -hp, 0, 0, 0, hp, hp, hp},
                      {{.5, .5, .5, .5 - du, .5, .5 + du, .5, .5, .5}},
                      {{.5, .5 - dv, .5, .5, .5, .5, .5, .5 - dv, .5}},
                      8,
                      {{{0, 1, 3}, {1, 4, 3}, {1, 5, 4}, {1, 2, 5}, {3, 7, 6}, {3, 4, 7}, {4, 5, 7}, {5, 8, 7}}}};
  const double a = rot * 0.049087385203125, cx = W / 2, cy = H / 2;
  const int h = int(r * 0.866);
  const int ox = -(pos_x * (size / 2)) / 64, oy = int((size / 2) * -pos_y * 0.01353125);
  const int x0 = int((cx - 2 * r) - size * ((cx - r) / size + 1)), k0 = int((cx - r) / size + 1);
  const int y0 = int((cy - 2 * h) - 2 * h * ((cy - h) / (2 * h) + 1));
  std::vector<ref_tri> out;
  for (int y = y0; y < H + 2 * h; y += 2 * h)
    for (int x = x0, kk = k0; x < W + 2 * int(r); x += 2 * int(r), ++kk)
      ref_kaleido_cell(&out, k, r, ox + x, oy + y, (kk & 1) ? 1 : -1, 0, a, cx, cy, W, H);
  return out;
}

std::vector<ref_tri> ref_kaleido_v2(int W, int H, int size, int pos_x, int pos_y, int rot) {
  const int r = size >> 1;
  const double du = double(r) / W, dv = double(r) / H, lu = .5 - du, hu = .5 + du, lv = .5 - dv, hv = .5 + dv;
  const ref_cell k = {7,
                      {-1, 0, 1, 0, -1, 0, 1},
                      {0, -1, 0, 1, 1.5, 2.5, 1.5},
                      {{lu, .5, hu, .5, hu, .5, lu}, {.5, hu, .5, lu, .5, hu, .5}},
                      {{.5, lv, .5, hv, .5, lv, .5}, {lv, .5, hv, .5, hv, .5, lv}},
                      6,
                      {{{0, 1, 3}, {1, 2, 3}, {0, 5, 4}, {0, 3, 5}, {2, 3, 5}, {2, 6, 5}},
                       {{0, 1, 2}, {2, 3, 0}, {0, 3, 4}, {3, 5, 4}, {3, 2, 6}, {3, 6, 5}}}};
  const double a = rot * 0.049087385203125, cx = W / 2, cy = H / 2;
  const int t = (size & ~1) + (size >> 2);
  const int ox = -(pos_x * (size / 2)) / 64, oy = -(pos_y * (size / 2)) / 64;
  const int x0 = int((cx - 2 * size) - (cx / (2 * r)) * 2 * r), k0 = int((cx - x0) / (2 * r) + 1);
  const int y0 = int((cy - 2 * t) - (cy / t) * t), j0 = int((cy - y0) / t);
  std::vector<ref_tri> out;
  for (int y = y0, j = j0; y < H + 2 * t; y += t, ++j)
    for (int x = x0, kk = k0; x < W + 2 * r; x += 2 * r, ++kk)
      ref_kaleido_cell(&out, k, r, ox + x + ((j & 1) ? r : 0), oy + y, (kk & 1) ? 1 : -1, j & 1, a, cx, cy, W, H);
  return out;
}

// The plane: turned about z, then y, then x, pushed 64 away and projected with focal length W x scale.
std::vector<ref_tri> ref_plane(int W, int H, double ax, double ay, double az, double scale, int offx, int offy) {
  const double q = (32 * H) / W;
  const double obj[4][2] = {{-32, -q}, {32, -q}, {32, q}, {-32, q}};
  const double uv[4][2] = {{.0025, .0025}, {.9975, .0025}, {.9975, .9975}, {.0025, .9975}};
  ref_corner v[4];
  for (int i = 0; i < 4; ++i) {
    // Row vector times Rz Ry Rx: the z turn acts first.
    const double x = obj[i][0], y = obj[i][1];
    const double x1 = x * std::cos(az) - y * std::sin(az), y1 = x * std::sin(az) + y * std::cos(az);
    const double x2 = x1 * std::cos(ay), z2 = -x1 * std::sin(ay);
    const double y3 = y1 * std::cos(ax) - z2 * std::sin(ax), z3 = y1 * std::sin(ax) + z2 * std::cos(ax);
    const double zc = z3 + 64, f = W * scale;
    v[i] = {std::trunc(x2 * f / zc + (W >> 1)) - offx, std::trunc(y3 * f / zc + (H >> 1)) - offy, uv[i][0] * (W - 1),
            uv[i][1] * (H - 1), zc};
  }
  return {{{v[0], v[1], v[2]}}, {{v[2], v[3], v[0]}}};
}

class Projected : public PfxKernelTest {
 protected:
  void SetUp() override {
    PfxKernelTest::SetUp();
    r3d_init();
  }
  void TearDown() override {
    r3d_reset();
    PfxKernelTest::TearDown();
  }
  // A texture of the frame size whose pixels name their own column (blue,
  // green) and row (red).
  void coded_texture() {
    tex_px_.resize(size_t(gfx_frame_width) * gfx_frame_height);
    for (int y = 0; y < gfx_frame_height; ++y)
      for (int x = 0; x < gfx_frame_width; ++x) tex_px_[size_t(y) * gfx_frame_width + x] = uint32_t(y) << 16 | x;
    tex_ = {PIC_32BIT, gfx_frame_width, gfx_frame_height, reinterpret_cast<uint8_t*>(tex_px_.data()), nullptr, nullptr,
            0};
  }
  std::vector<uint32_t> tex_px_;
  picture tex_{};
};

// Up to the texture inset and the filler's pixel snapping.
TEST_F(Projected, FlatPlaneAtScaleOneReproducesTheInput) {
  size(64, 48);
  coded_texture();
  auto dst = frame_of(0xFFFFFFFF);
  plane3d_kernel(dst.data(), 0, &tex_, 0, 0, 0, 1.0f, 0, 0);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = at(dst.data(), x, y);
      ASSERT_NE(p, 0xFFFFFFFFu) << x << "," << y;
      EXPECT_LE(std::abs(int(p & 0xFFFF) - x), 3) << x << "," << y;
      EXPECT_LE(std::abs(int(p >> 16) - y), 3) << x << "," << y;
    }
}

TEST_F(Projected, PlaneScaleZeroAndOffsets) {
  size(640, 48);
  coded_texture();
  auto dst = frame_of(0xFFFFFFFF);
  plane3d_kernel(dst.data(), 1, &tex_, 0.3f, -0.2f, 0.1f, 0.0f, 5, 5);
  EXPECT_EQ(std::count(dst.begin(), dst.end(), 0xFFFFFFFFu), int64_t(dst.size()));
  // pos_x 64: 320 pixels to the left.
  auto still = frame_of(0xFFFFFFFF);
  plane3d_kernel(still.data(), 1, &tex_, 0, 0, 0, 1.0f, 0, 0);
  plane3d_kernel(dst.data(), 1, &tex_, 0, 0, 0, 1.0f, 320, 0);
  for (int y = 5; y < 43; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_LE(std::abs(int(at(dst.data(), x, y) & 0xFFFF) - int(at(still.data(), x + 320, y) & 0xFFFF)), 1) << x;
  EXPECT_EQ(at(dst.data(), 330, 24), 0xFFFFFFFFu);
  // Edge-on and degenerate turns draw at most a line and never trap.
  for (float a : {-1.5707964f, 1.5707964f, 3.0f}) plane3d_kernel(dst.data(), 1, &tex_, a, a, 0, 1.0f, 0, 0);
}

TEST_F(Projected, KaleidoHalfTurnsAgreeAndCoverTheFrame) {
  size(64, 48);
  coded_texture();
  for (auto fn : {kaleido_v1, kaleido_v2}) {
    auto a = frame_of(0xFFFFFFFF), b = frame_of(0xFFFFFFFF);
    fn(a.data(), 0, &tex_, 32, 0, 0, 0);
    EXPECT_EQ(std::count(a.begin(), a.begin() + 64 * 48, 0xFFFFFFFFu), 0);
    a = frame_of(0xFFFFFFFF);
    fn(a.data(), 0, &tex_, 32, 10, -20, 64);
    fn(b.data(), 0, &tex_, 32, 10, -20, -64);
    // Both are a half turn; the sine's sign only moves vertices that fall
    // on whole pixels by one, and their texels by one.
    int differ = 0;
    for (int y = 1; y < 47; ++y)
      for (int x = 1; x < 63; ++x) {
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const uint32_t p = at(a.data(), x, y), q = at(b.data(), x + dx, y + dy);
            near |= std::abs(int(p & 0xFFFF) - int(q & 0xFFFF)) <= 1 && std::abs(int(p >> 16) - int(q >> 16)) <= 1;
          }
        differ += !near;
      }
    EXPECT_LE(differ, 64 * 48 / 100);
  }
}

TEST_F(Projected, KaleidoReadsOnlyNearTheCentre) {
  size(64, 48);
  coded_texture();
  const int r = 8;  // size 16
  auto other = tex_px_;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      if (std::abs(x - 32) > r + 1 || std::abs(y - 24) > r + 1) other[size_t(y) * 64 + x] = 0x00ABCDEF;
  picture tex2 = tex_;
  tex2.pixels = reinterpret_cast<uint8_t*>(other.data());
  for (auto fn : {kaleido_v1, kaleido_v2})
    for (int rot : {0, 7, -30}) {
      auto a = frame_of(0), b = frame_of(0);
      fn(a.data(), 2, &tex_, 16, 3, 5, rot);
      fn(b.data(), 2, &tex2, 16, 3, 5, rot);
      EXPECT_EQ(a, b) << rot;
    }
}

TEST_F(Projected, KaleidoLeavesUncoveredPixelsAndOddSizes) {
  size(160, 20);
  coded_texture();
  auto a = frame_of(0xFFFFFFFF);
  kaleido_v1(a.data(), 0, &tex_, 20, 0, 0, 16);  // a quarter turn of a wide frame
  EXPECT_GT(std::count(a.begin(), a.begin() + 160 * 20, 0xFFFFFFFFu), 0);
  for (int s : {0, 1, 2, 3, 1000}) {  // tiny cells do nothing; huge ones still draw
    kaleido_v1(a.data(), 0, &tex_, s, 64, 64, 5);
    kaleido_v2(a.data(), 0, &tex_, s, -64, -64, 5);
  }
}

TEST_F(Projected, KaleidoMatchesTheReferenceDrawing) {
  size(64, 48);
  coded_texture();
  struct row {
    int v2, size, pos_x, pos_y, rot;
  } rows[] = {{0, 32, 0, 0, 0}, {0, 24, 20, -33, 9},  {0, 40, -64, 64, -64},
              {1, 32, 0, 0, 0}, {1, 26, -12, 40, 23}, {1, 36, 64, -64, 64}};
  for (const row& c : rows) {
    SCOPED_TRACE(::testing::Message() << "v" << c.v2 + 1 << " size " << c.size << " rot " << c.rot);
    auto dst = frame_of(0xFFFFFFFF);
    (c.v2 ? kaleido_v2 : kaleido_v1)(dst.data(), 0, &tex_, c.size, c.pos_x, c.pos_y, c.rot);
    const auto tris = (c.v2 ? ref_kaleido_v2 : ref_kaleido_v1)(64, 48, c.size, c.pos_x, c.pos_y, c.rot);
    EXPECT_GT(ref_compare(tris, dst.data(), 64, 48), 64 * 48 / 4);
  }
}

// Cells drawn once and copied, to the same columns and moved to others,
// leave the bytes of drawing every cell: both tilings, cells of one to many pixels' rows, cut
// by every side of the frame, the tiling moved and turned, over a picture
// of noise and a frame whose pixels no cell covers keep what it held;
// cells taller than the frame are all drawn. Each row says which copies
// its tiling must make, so the comparison sees the copying run: none (a
// turned tiling, cells taller than the frame), no claim (a column holds
// one whole cell at most), cells copied whole, and also cells with rows
// moved from another column's.
TEST_F(Projected, KaleidoCopiedCellsKeepTheDrawnPixels) {
  enum copies { NONE, ANY, WHOLE, MOVED };
  struct row {
    int w, h, v2, size, pos_x, pos_y, rot;
    copies copied;
  } rows[] = {{640, 480, 0, 64, 0, 0, 0, MOVED},     {640, 480, 1, 64, 0, 0, 0, MOVED},
              {640, 480, 0, 256, 0, 0, 0, WHOLE},    {333, 250, 0, 37, 13, -29, 0, MOVED},
              {333, 250, 1, 45, -64, 64, 0, MOVED},  {333, 250, 1, 33, 7, 3, 0, MOVED},
              {320, 200, 0, 200, 64, -64, 0, ANY},   {320, 200, 1, 150, 0, 0, 0, ANY},
              {300, 480, 0, 32, 5, 5, 9, NONE},      {640, 360, 0, 4, 0, 0, 0, MOVED},
              {640, 360, 1, 6, 3, 0, 0, MOVED},      {200, 700, 0, 90, -5, 17, 0, WHOLE},
              {320, 150, 0, 256, 0, 20, 0, NONE},    {320, 150, 1, 150, 0, -9, 0, NONE},
              // Wide frames: columns of cells moved from others, some of
              // their rows drawn where the edges' steps round apart.
              {1920, 1080, 0, 256, 0, 0, 0, MOVED},  {1280, 720, 1, 180, 11, -7, 0, MOVED},
              {1920, 1080, 0, 100, -30, 40, 0, MOVED}};
  for (const row& c : rows) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " v" << c.v2 + 1 << " size " << c.size << " at "
                                      << c.pos_x << "," << c.pos_y << " rot " << c.rot);
    size(c.w, c.h);
    std::vector<uint32_t> noise = random_frame();
    picture tex{PIC_32BIT, c.w, c.h, reinterpret_cast<uint8_t*>(noise.data()), nullptr, nullptr, 0};
    const std::vector<uint32_t> before = random_frame();
    std::vector<uint32_t> out[2];
    for (uint8_t copy : {0, 1}) {
      kaleido_copy_cells = copy;
      out[copy] = before;
      (c.v2 ? kaleido_v2 : kaleido_v1)(out[copy].data(), 1, &tex, c.size, c.pos_x, c.pos_y, c.rot);
    }
    kaleido_copy_cells = 1;
    const kaleido_copies got = kaleido_copied(1);
    if (c.copied == NONE) {
      EXPECT_EQ(got.whole + got.moved, 0);
    }
    if (c.copied >= WHOLE) {
      EXPECT_GT(got.whole, 0);
    }
    if (c.copied == MOVED) {
      EXPECT_GT(got.moved, 0);
    }
    EXPECT_EQ(out[1], out[0]);
    EXPECT_NE(out[1], before);
    // The frame drawn on as its own texture: later cells read what earlier
    // ones wrote.
    for (uint8_t copy : {0, 1}) {
      kaleido_copy_cells = copy;
      out[copy] = before;
      picture self{PIC_32BIT, c.w, c.h, reinterpret_cast<uint8_t*>(out[copy].data()), nullptr, nullptr, 0};
      (c.v2 ? kaleido_v2 : kaleido_v1)(out[copy].data(), 1, &self, c.size, c.pos_x, c.pos_y, c.rot);
    }
    kaleido_copy_cells = 1;
    EXPECT_EQ(kaleido_copied(1).whole + kaleido_copied(1).moved, 0) << "drawn on its own texture";
    EXPECT_EQ(out[1], out[0]) << "drawn on its own texture";
  }
}

// A slot's scratch made ready for the frame ahead of time is the one its
// tilings then keep their cells in, never grown, for every cell size the
// copies take (the kept cells tile the frame at most once); the pixels are
// those of drawing every cell. Slots outside the renderer's get none.
// Cells of size 64 or less repeat down the frame and are copied, so the
// scratch did serve them.
TEST_F(Projected, KaleidoReservedScratchServesEveryTilingUngrown) {
  size(333, 250);
  std::vector<uint32_t> noise = random_frame();
  picture tex{PIC_32BIT, 333, 250, reinterpret_cast<uint8_t*>(noise.data()), nullptr, nullptr, 0};
  const std::vector<uint32_t> before = random_frame();
  void* room[2];
  size_t bytes[2];
  for (int32_t slot : {-1, int32_t(R3D_SLOTS)}) EXPECT_EQ(kaleido_reserve(slot, room, bytes), 0) << slot;
  ASSERT_EQ(kaleido_reserve(2, room, bytes), 2);
  EXPECT_GE(bytes[0], size_t(333) * 250 * 4);
  EXPECT_GE(bytes[1], size_t(333) * 250);
  for (int v2 : {0, 1})
    for (int size : {4, 9, 37, 64, 150, 230})
      for (int pos : {0, 41}) {
        SCOPED_TRACE(::testing::Message() << "v" << v2 + 1 << " size " << size << " at " << pos);
        std::vector<uint32_t> out[2];
        for (uint8_t copy : {0, 1}) {
          kaleido_copy_cells = copy;
          out[copy] = before;
          (v2 ? kaleido_v2 : kaleido_v1)(out[copy].data(), 2, &tex, size, pos, -pos, 0);
        }
        kaleido_copy_cells = 1;
        if (size <= 64) {
          EXPECT_GT(kaleido_copied(2).whole, 0);
        }
        EXPECT_EQ(out[1], out[0]);
        void* again[2];
        size_t again_bytes[2];
        ASSERT_EQ(kaleido_reserve(2, again, again_bytes), 2);
        EXPECT_EQ(again[0], room[0]);
        EXPECT_EQ(again[1], room[1]);
      }
  kaleido_reset();
}

TEST_F(Projected, PlaneMatchesTheReferenceDrawing) {
  size(64, 48);
  coded_texture();
  struct row {
    float ax, ay, az, scale;
    int offx, offy;
  } rows[] = {{0, 0, 0, 1, 0, 0},
              {0.4f, 0, 0, 1, 0, 0},
              {0, -0.5f, 0, 0.8f, 3, -2},
              {0.3f, 0.2f, 0.7f, 0.9f, -4, 5},
              {-1.2f, 0.1f, -0.3f, 2.5f, 0, 0}};
  for (const row& c : rows) {
    SCOPED_TRACE(::testing::Message() << c.ax << " " << c.ay << " " << c.az << " " << c.scale);
    auto dst = frame_of(0xFFFFFFFF);
    plane3d_kernel(dst.data(), 3, &tex_, c.ax, c.ay, c.az, c.scale, c.offx, c.offy);
    EXPECT_GT(ref_compare(ref_plane(64, 48, c.ax, c.ay, c.az, c.scale, c.offx, c.offy), dst.data(), 64, 48), 200);
  }
}

}  // namespace
