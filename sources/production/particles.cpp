// The particles source: emission from a fixed seed, the particles' flow,
// the timed render into the supersampled canvas and the two shapes.
#include "sources/production/particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/startup/clock.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/fill.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/raster_ops.h"
#include "sources/clock_since.h"
#include "sources/picture/frame.h"
#include "sources/production/sources.h"

particles_module particles;
particles_drawers particles_draw = {particle_draw_quad, particle_draw_ribbon};

namespace {

// Two decks holding the source share the pools, the canvas and the reveal
// picture: their renders run one after another.
std::mutex particles_lock;

constexpr double TWO_PI = 6.283185306;
constexpr double PI = 3.141592653;
const uint8_t k_white[3] = {255, 255, 255};

wt_bar_def particles_r_bar = panel_bar(" r", 0x805, 0, 255, &particles.templ.r);
wt_bar_def particles_g_bar = panel_bar(" g", 0x805, 0, 255, &particles.templ.g);
wt_bar_def particles_b_bar = panel_bar(" b", 0x805, 0, 255, &particles.templ.b);
const gui_placement k_particles_panel_rows[] = {
    {wt_bar, 1, 0, &particles_r_bar},
    {wt_bar, 7, 0, &particles_g_bar},
    {wt_bar, 13, 0, &particles_b_bar},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

float angle_of(int32_t r) { return float((r & 255) * TWO_PI / 256); }

// The sines and cosines of one rotation, taken once per shape.
struct rotation {
  double s1, c1, s2, c2, s3, c3;
  rotation(float a1, float a2, float a3)
      : s1(std::sin(double(a1))), c1(std::cos(double(a1))), s2(std::sin(double(a2))), c2(std::cos(double(a2))),
        s3(std::sin(double(a3))), c3(std::cos(double(a3))) {}
  // Each turned coordinate is stored as f32 before the next turn uses it.
  vec3 turn(vec3 p) const {
    const float x1 = float(p.x * c2 - p.z * s2);
    const float z1 = float(p.x * s2 + p.z * c2);
    const float y2 = float(p.y * c1 + z1 * s1);
    const float z2 = float(z1 * c1 - p.y * s1);
    vec3 out;
    vec3_ctor(&out);
    out.x = float(x1 * c3 + y2 * s3);
    out.y = float(y2 * c3 - x1 * s3);
    out.z = z2;
    return out;
  }
};

// The pixel of a 32-bit picture under canvas point (x, y), or null where
// the picture has no pixel there.
const uint32_t* years_at(float x, float y) {
  const picture& p = particles.pic_years;
  if (!p.pixels || p.type != PIC_32BIT) return nullptr;
  const int32_t ix = gfx_trunc_clamp(x, INT32_MIN, INT32_MAX), iy = gfx_trunc_clamp(y, INT32_MIN, INT32_MAX);
  if (ix < 0 || ix >= gfx_width() || iy < 0 || iy >= gfx_height()) return nullptr;
  if (ix >= p.width || iy >= p.height) return nullptr;
  return reinterpret_cast<const uint32_t*>(p.pixels) + int64_t(iy) * p.width + ix;
}

bool years_hit(float x, float y) {
  const uint32_t* px = years_at(x, y);
  return px && *px != 0xFFFFFFFFu;
}

// The reveal needs an 8-bit mask with a byte for every pixel of the
// 32-bit reveal picture.
bool reveal_ready() {
  const picture& m = particles.pic_years_mask;
  const picture& r = particles.pic_years_reveal;
  return m.pixels && m.type == PIC_8BIT && r.pixels && r.type == PIC_32BIT &&
         int64_t(m.width) * m.height >= int64_t(r.width) * r.height;
}

// Palette colour of particle i, scaled by 220 / 255.
void palette_colour(int32_t i, uint8_t rgb[3]) {
  const uint32_t v = reinterpret_cast<const uint32_t*>(particles.pic_colors.pixels)[i % particles.pic_colors.width];
  rgb[0] = uint8_t(((v >> 16) & 255) * 220 / 255);
  rgb[1] = uint8_t(((v >> 8) & 255) * 220 / 255);
  rgb[2] = uint8_t((v & 255) * 220 / 255);
}

// True when every point within reach of (x, y) lies wholly left, right,
// above or below the canvas, beyond a pixel's margin, so a shape of that
// reach neither paints nor touches the shape picture. The margin covers
// the turned points' roundings and the truncation of points in (-1, 0).
bool off_canvas(float x, float y, double reach) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(reach)) return false;
  const double m = reach + 2 + reach * 0x1p-10;
  return double(x) + m < 0 || double(y) + m < 0 || double(x) - m > gfx_width() || double(y) - m > gfx_height();
}

// The passes visit the pool in depth order, all over it: each asks for the
// record it will draw this many places ahead.
constexpr int32_t PARTICLE_AHEAD = 8;
inline void particle_prefetch(int32_t i) {
  const char* p = reinterpret_cast<const char*>(&particles.particle_pool[i]);
  __builtin_prefetch(p, 1);
  __builtin_prefetch(p + sizeof(particle) - 1, 1);
}

// One particle of a pass at the given alpha; its hits count down after 4 s.
void draw_particle(uint32_t* canvas, int32_t i, int64_t elapsed, uint8_t alpha, int32_t now) {
  particle& p = particles.particle_pool[i];
  uint8_t rgb[3];
  palette_colour(i, rgb);
  const float size = std::clamp(10.0f + p.pos.z, 1.0f, 40.0f);
  const float a1 = float(p.angle_a + 10 * PI * p.pos.x / (2.0 * particles.width));
  const float a2 = float(p.angle_a + 1.134 * i);
  const float a3 = (p.angle_b + p.angle_a) / 2;
  uint8_t hit = 0;
  if (i % 32 == 0)
    particles_draw.ribbon(canvas, i, rgb, p.pos.x, p.pos.y, size, a1, a2, a3, alpha);
  else
    hit = particles_draw.quad(canvas, i % 2, p.pos.x, p.pos.y, size, rgb, p.stick_time, p.stuck_rgb, a1, a2, a3,
                              alpha);
  if (elapsed > 4000 && !p.stuck && hit && --p.hits_left == 0) {
    p.stuck = hit;
    p.stick_time = now;
  }
}

}  // namespace

void particle_ctor(particle* p) {
  vec3_ctor(&p->pos);
  vec3_ctor(&p->flow);
  vec3_ctor(&p->kick);
}

vec3 particle_rotate(vec3 p, float a1, float a2, float a3) { return rotation(a1, a2, a3).turn(p); }

int particle_depth_cmp(const int32_t* a, const int32_t* b) {
  const float za = particles.particle_pool[*a].pos.z, zb = particles.particle_pool[*b].pos.z;
  return za > zb ? -1 : za == zb ? 0 : 1;
}

void particles_load() {
  load_picture("kelmlogo\\colors-pestre.tga", &particles.pic_colors, -1, -1);
  load_picture("kelmlogo\\30years_2x.png", &particles.pic_years, -1, -1);
  load_picture("kelmlogo\\30years_2x.png", &particles.pic_years_reveal, -1, -1);
  load_picture("kelmlogo\\30years_mask_2x.png", &particles.pic_years_mask, -1, -1);
  particles.reveal_made = 0;
  load_picture("kelmlogo\\kelmlogo_trans_2x.png", &particles.pic_logo, -1, -1);
  particles.width = gfx_frame_width, particles.height = gfx_frame_height;
  ALLOC_MEM(&particles.particles_canvas, 4 * particles.width * particles.height * 4, 1);
  particles.white_canvas = nullptr;
}

void particles_emitter_init(int32_t index, float x, float y, float vx, float vy, int32_t delay) {
  particle& p = particles.particle_pool[index];
  std::memset(&p, 0, sizeof p);
  float X = 2 * x, Y = 2 * y;
  const float VX = float(1.2 * vx), VY = float(1.2 * vy);
  p.hits_left = uint8_t(crt_rand() % 7 + 1);
  p.delay = delay;
  const int32_t k = crt_rand() & 63;
  X = X - float(k) * VX;
  Y = Y - float(k) * VY;
  p.pos.x = X + float(crt_rand() & 63) - 32;
  p.pos.y = Y + float(crt_rand() & 63) - 32;
  p.pos.z = 0;
  const int32_t r1 = crt_rand();
  const int32_t r2 = crt_rand();
  p.kick = {float(3 * (VX + (r1 & 31) / 256.0)), float(3 * (VY + (r2 & 31) / 256.0)), 0.0f};
  const float a = angle_of(crt_rand());
  const int32_t r3 = crt_rand();
  float w = float(((crt_rand() & 511) - 150) / 24000.0);
  if ((crt_rand() & 31) < 4) w = float(w + (crt_rand() % 10) * 0.01);
  const float m = float(r3 & 255) / 32;
  p.flow = {float(m * std::sin(2.0 * a)), float(m * std::cos(2.0 * a)), w};
  p.phase = 0;
  p.size = float((crt_rand() % 500) / 1000.0 + 0.5);
  p.angle_a = angle_of(crt_rand());
  p.speed_a = float((crt_rand() & 127) / 15000.0 + 0.003);
  p.amp_a = float((crt_rand() & 255) / 16384.0);
  p.angle_b = angle_of(crt_rand());
  p.speed_b = float((crt_rand() & 127) / 15000.0 + 0.003);
  p.amp_b = float((crt_rand() & 255) / 16384.0);
  p.rate = angle_of(crt_rand());
  p.spare_angle = angle_of(crt_rand());
}

void particles_restart() {
  const int32_t W = particles.width, H = particles.height;
  crt_srand(0x3537);
  for (int32_t i = 0; i < PARTICLES_PER_EMITTER; ++i)
    particles_emitter_init(i, -100, float(H - 200), 0.4f, -1.2f, i / 5 + 750);
  for (int32_t i = 0; i < PARTICLES_PER_EMITTER; ++i)
    particles_emitter_init(PARTICLES_PER_EMITTER + i, float(W / 2), float(H + 100), -0.1f, -1.44f, i / 5 + 1500);
  for (int32_t i = 0; i < PARTICLES_PER_EMITTER; ++i)
    particles_emitter_init(2 * PARTICLES_PER_EMITTER + i, float(W + 100), float(H - 200), -0.4f, -1.2f,
                           i / 5 + 2250);
  particles.templ.start_time = rec_clock;
  if (W < 1 || H < 1) return;
  for (int32_t j = 0; j < PARTICLES_DUST; ++j) {
    const int32_t r1 = crt_rand(), r2 = crt_rand(), r3 = crt_rand(), r4 = crt_rand();
    particle& d = particles.dust_pool[j];
    d.pos = {float(r1 % W + W / 2), float(r2 % (2 * H)), float(r3 % 16)};
    d.angle_a = angle_of(r4);
  }
}

namespace {

// One particle's time_step steps of the flow, with the library's sines.
void step_one(particle& p, float dA, float dB, int32_t time_step) {
  for (int32_t n = 0; n < time_step; ++n) {
    const float s0 = p.flow.x + p.kick.x, s1 = p.flow.y + p.kick.y;
    p.flow.z = p.flow.z + p.kick.z;
    p.kick.x = float(p.kick.x * 0.9), p.kick.y = float(p.kick.y * 0.9), p.kick.z = float(p.kick.z * 0.9);
    double sa, ca, sb, cb;
    ::sincos(double(p.angle_a), &sa, &ca);
    ::sincos(double(p.angle_b), &sb, &cb);
    float u = float(0.9997 * s0);
    u = float(u + p.amp_a * sa);
    u = float(u + p.amp_b * sb);
    float v = float(s1 + 0.05 / (1 + double(p.phase)));
    v = float(v + p.amp_a * ca);
    v = float(v + p.amp_b * cb);
    p.flow.x = u, p.flow.y = v;
    p.phase = float(p.phase + 0.004 * p.size);
    p.angle_a = p.angle_a + dA;
    p.angle_b = p.angle_b + dB;
    p.pos.x = float(p.pos.x + 0.05 * u);
    p.pos.y = float(p.pos.y + 0.05 * v);
    p.pos.z = float(p.pos.z + 0.05 * p.flow.z);
  }
}

}  // namespace

// The same steps four particles at a time. The library's sincos is most of
// the cost; near sines and cosines taken four at a time serve instead
// wherever every rounding to f32 they feed lands on the same float for any
// value up to 2^-46 away, which covers the library's error. A group where
// one rounding could differ is left untouched and stepped one by one.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace {

typedef float f4 __attribute__((vector_size(16)));
typedef uint32_t uw4 __attribute__((vector_size(16)));
typedef double d4 __attribute__((vector_size(32)));
typedef int64_t i4 __attribute__((vector_size(32)));
typedef uint64_t u4 __attribute__((vector_size(32)));

[[gnu::always_inline]] inline d4 wide(f4 x) { return __builtin_convertvector(x, d4); }
[[gnu::always_inline]] inline f4 narrow(d4 x) { return __builtin_convertvector(x, f4); }
[[gnu::always_inline]] inline d4 splat(double v) { return d4{v, v, v, v}; }
[[gnu::always_inline]] inline d4 abs4(d4 x) { return d4(u4(x) & 0x7FFFFFFFFFFFFFFFull); }

// sin and cos of x within 2^-50 of the true values; ok loses the lanes
// with |x| of 65,536 or more.
// Always inlined, as are the helpers below: a call passing 256-bit values
// leaves the upper halves dirty across the call and the return.
[[gnu::always_inline]] inline void sincos4(d4 x, d4* s, d4* c, i4* ok) {
  const d4 shift = splat(0x1.8p52);
  // The shift rounds x 2 / pi to the nearest k and leaves k in the low bits.
  const d4 kb = x * splat(0.63661977236758134308) + shift;
  const d4 k = kb - shift;
  const u4 q = u4(kb);
  // x - k pi/2 in three parts of pi/2: the first two products are exact.
  const d4 r = ((x - k * splat(1.57079632673412561417e+00)) - k * splat(6.07710050630396597660e-11)) -
               k * splat(2.02226624879595063154e-21);
  const d4 z = r * r;
  const d4 sp =
      splat(8.33333333332248946124e-03) +
      z * (splat(-1.98412698298579493134e-04) +
           z * (splat(2.75573137070700676789e-06) +
                z * (splat(-2.50507602534068634195e-08) + z * splat(1.58969099521155010221e-10))));
  const d4 sr = r + r * z * (splat(-1.66666666666666324348e-01) + z * sp);
  const d4 cp =
      splat(4.16666666666666019037e-02) +
      z * (splat(-1.38888888888741095749e-03) +
           z * (splat(2.48015872894767294178e-05) +
                z * (splat(-2.75573143513906633035e-07) +
                     z * (splat(2.08757232129817482790e-09) + z * splat(-1.13596475577881948265e-11)))));
  const d4 cr = splat(1.0) - splat(0.5) * z + z * z * cp;
  const i4 odd = i4((q & 1) != 0);
  const d4 sv = odd ? cr : sr, cv = odd ? sr : cr;
  *s = d4(u4(sv) ^ ((q & 2) << 62));
  *c = d4(u4(cv) ^ (((q + 1) & 2) << 62));
  *ok &= i4(abs4(x) < splat(65536.0));
}

// The lanes where every double within m of t rounds to the same float.
[[gnu::always_inline]] inline i4 rounds_alike(d4 t, d4 m) {
  const f4 f = narrow(t);
  // The neighbours' bit patterns wrap as unsigned: -0 has the sign bit
  // alone (its lane is refused below).
  const uw4 b = uw4(f);
  const d4 d = wide(f);
  const d4 h1 = (d + wide(f4(b + 1))) * splat(0.5), h2 = (d + wide(f4(b - 1))) * splat(0.5);
  const d4 lo = h1 < h2 ? h1 : h2, hi = h1 < h2 ? h2 : h1;
  return i4((lo < t - m) & (t + m < hi) & (d != splat(0.0)) & (abs4(d) < splat(__builtin_inf())));
}

// acc + amp sc, rounded to f32; the lanes where that rounding is safe.
[[gnu::always_inline]] inline i4 turn(f4* acc, f4 amp, d4 sc) {
  const d4 a = wide(amp);
  const d4 t = wide(*acc) + a * sc;
  *acc = narrow(t);
  return rounds_alike(t, abs4(a) * splat(0x1p-46) + abs4(t) * splat(0x1p-50));
}

#define LV_LANES(field) f4{g[0]->field, g[1]->field, g[2]->field, g[3]->field}

bool step_four(particle* const g[4], const float dA[4], const float dB[4], int32_t time_step) {
  f4 fx = LV_LANES(flow.x), fy = LV_LANES(flow.y), fz = LV_LANES(flow.z);
  f4 kx = LV_LANES(kick.x), ky = LV_LANES(kick.y), kz = LV_LANES(kick.z);
  f4 px = LV_LANES(pos.x), py = LV_LANES(pos.y), pz = LV_LANES(pos.z);
  f4 phase = LV_LANES(phase), aa = LV_LANES(angle_a), ab = LV_LANES(angle_b);
  const f4 size = LV_LANES(size), amp_a = LV_LANES(amp_a), amp_b = LV_LANES(amp_b);
  const f4 da = {dA[0], dA[1], dA[2], dA[3]}, db = {dB[0], dB[1], dB[2], dB[3]};
  i4 ok = {-1, -1, -1, -1};
  for (int32_t n = 0; n < time_step; ++n) {
    const f4 s0 = fx + kx, s1 = fy + ky;
    fz = fz + kz;
    kx = narrow(wide(kx) * splat(0.9)), ky = narrow(wide(ky) * splat(0.9)), kz = narrow(wide(kz) * splat(0.9));
    d4 sa, ca, sb, cb;
    sincos4(wide(aa), &sa, &ca, &ok);
    sincos4(wide(ab), &sb, &cb, &ok);
    f4 u = narrow(splat(0.9997) * wide(s0));
    ok &= turn(&u, amp_a, sa);
    ok &= turn(&u, amp_b, sb);
    f4 v = narrow(wide(s1) + splat(0.05) / (splat(1.0) + wide(phase)));
    ok &= turn(&v, amp_a, ca);
    ok &= turn(&v, amp_b, cb);
    fx = u, fy = v;
    phase = narrow(wide(phase) + splat(0.004) * wide(size));
    aa = aa + da;
    ab = ab + db;
    px = narrow(wide(px) + splat(0.05) * wide(u));
    py = narrow(wide(py) + splat(0.05) * wide(v));
    pz = narrow(wide(pz) + splat(0.05) * wide(fz));
  }
  if (!(ok[0] & ok[1] & ok[2] & ok[3])) return false;
  for (int j = 0; j < 4; ++j) {
    particle& p = *g[j];
    p.flow = {fx[j], fy[j], fz[j]};
    p.kick = {kx[j], ky[j], kz[j]};
    p.pos = {px[j], py[j], pz[j]};
    p.phase = phase[j], p.angle_a = aa[j], p.angle_b = ab[j];
  }
  return true;
}

#undef LV_LANES

// Narrows t into *out; the lanes where that is safe for terms whose sines
// and cosines, of total weight sum |factor|, are 2^-46 off.
[[gnu::always_inline]] inline i4 settle(d4 t, d4 weight, f4* out) {
  *out = narrow(t);
  return rounds_alike(t, weight * splat(0x1p-46) + abs4(t) * splat(0x1p-50));
}

// A quad's four corners as its drawing turns them (a lane a corner), or
// false where a rounding could differ from the library's sines.
bool quad_corners_four(float radius, const double t[4], float a1, float a2, float a3, float x, float y,
                       float pts[8]) {
  i4 ok = {-1, -1, -1, -1};
  d4 st, ct, rs, rc;
  sincos4(d4{t[0], t[1], t[2], t[3]}, &st, &ct, &ok);
  sincos4(d4{double(a1), double(a2), double(a3), 0.0}, &rs, &rc, &ok);
  const d4 s1 = splat(rs[0]), c1 = splat(rc[0]), s2 = splat(rs[1]), c2 = splat(rc[1]), s3 = splat(rs[2]),
           c3 = splat(rc[2]);
  const d4 r = splat(double(radius));
  f4 lx, ly, x1, z1, y2, ox, oy;
  const f4 lz = {0, 0, 0, 0};
  ok &= settle(r * st, abs4(r), &lx);
  ok &= settle(r * ct, abs4(r), &ly);
  const d4 wx = wide(lx), wy = wide(ly), wz = wide(lz);
  ok &= settle(wx * c2 - wz * s2, abs4(wx) + abs4(wz), &x1);
  ok &= settle(wx * s2 + wz * c2, abs4(wx) + abs4(wz), &z1);
  const d4 w1 = wide(x1), wz1 = wide(z1);
  ok &= settle(wy * c1 + wz1 * s1, abs4(wy) + abs4(wz1), &y2);
  const d4 w2 = wide(y2);
  ok &= settle(w1 * c3 + w2 * s3, abs4(w1) + abs4(w2), &ox);
  ok &= settle(w2 * c3 - w1 * s3, abs4(w1) + abs4(w2), &oy);
  if (!(ok[0] & ok[1] & ok[2] & ok[3])) return false;
  const f4 qx = ox + f4{x, x, x, x}, qy = oy + f4{y, y, y, y};
  for (int c = 0; c < 4; ++c) pts[2 * c] = qx[c], pts[2 * c + 1] = qy[c];
  return true;
}

}  // namespace

bool particles_sincos4(const double x[4], double s[4], double c[4]) {
  d4 sv, cv;
  i4 ok = {-1, -1, -1, -1};
  sincos4(d4{x[0], x[1], x[2], x[3]}, &sv, &cv, &ok);
  for (int j = 0; j < 4; ++j) s[j] = sv[j], c[j] = cv[j];
  return ok[0] & ok[1] & ok[2] & ok[3];
}
#pragma GCC pop_options

void particles_step(const particles_state* st, int32_t time_step) {
  if (time_step == 0) return;
  const int64_t elapsed = int64_t(rec_clock) - st->start_time;
  const bool four = !particles.library_sines && __builtin_cpu_supports("avx2");
  particle* group[4];
  float ga[4], gb[4];
  int32_t held = 0;
  for (particle& p : particles.particle_pool) {
    if (elapsed < p.delay || p.stuck) continue;
    const float C = float(elapsed) * p.rate / 1000;
    const double sc = std::sin(double(C)), cc = std::cos(double(C));
    const float dA = float(p.speed_a * sc), dB = float(p.speed_b * cc);
    if (!four) {
      step_one(p, dA, dB, time_step);
      continue;
    }
    group[held] = &p, ga[held] = dA, gb[held] = dB;
    if (++held < 4) continue;
    held = 0;
    if (!step_four(group, ga, gb, time_step))
      for (int j = 0; j < 4; ++j) step_one(*group[j], ga[j], gb[j], time_step);
  }
  for (int32_t j = 0; j < held; ++j) step_one(*group[j], ga[j], gb[j], time_step);
}

uint8_t particle_draw_quad(uint32_t* canvas, int32_t shape, float x, float y, float size, const uint8_t rgb[3],
                           int32_t stick_time, uint8_t* stuck_rgb, float a1, float a2, float a3, uint8_t alpha) {
  const float R = 2 * size;
  const float factor = shape == 1 ? 1.25f : 1.0f;
  // Most quads of a busy frame fly outside the canvas.
  if (off_canvas(x, y, std::fabs(double(R * factor)))) return 0;
  const float tilt = 0.31415927f;
  double t[4];
  for (int c = 0; c < 4; ++c) {
    const float offset = shape == 1 ? (c % 2 ? -tilt : tilt) : 0.0f;
    t[c] = c * 1.5707963265 + a1 + offset;
  }
  float pts[8];
  if (!(!particles.library_sines && __builtin_cpu_supports("avx2") && quad_corners_four(R * factor, t, a1, a2, a3, x, y, pts))) {
    const rotation turn(a1, a2, a3);
    for (int c = 0; c < 4; ++c) {
      vec3 local;
      vec3_ctor(&local);
      local.x = float(R * factor * std::sin(t[c]));
      local.y = float(R * factor * std::cos(t[c]));
      const vec3 q = turn.turn(local);
      pts[2 * c] = q.x + x;
      pts[2 * c + 1] = q.y + y;
    }
  }
  uint8_t colour[3] = {rgb[0], rgb[1], rgb[2]};
  if (stick_time) {
    const int64_t since = clock_since(rec_clock_load(), stick_time);
    const int32_t q = since <= 2000 ? since * 256 / 2000 : 256;
    for (int k = 0; k < 3; ++k)
      colour[k] = uint8_t(rgb[k] + (uint32_t((int32_t(stuck_rgb[k]) - rgb[k]) * q) >> 8));
  }
  const float cx = (pts[0] + pts[2] + pts[4] + pts[6]) * 0.25f, cy = (pts[1] + pts[3] + pts[5] + pts[7]) * 0.25f;
  if (R <= 30) {
    // The hit test reads the shape picture at the corners and the centre,
    // far apart in memory: asked for before the fill, the five reads come
    // in while it runs.
    for (int c = 0; c < 4; ++c)
      if (const uint32_t* px = years_at(pts[2 * c], pts[2 * c + 1])) __builtin_prefetch(px);
    if (const uint32_t* px = years_at(cx, cy)) __builtin_prefetch(px);
  }
  gfx_fill_polygon(canvas, colour, pts, 4, alpha);

  if (R > 30) return 0;
  for (int c = 0; c < 4; ++c)
    if (!years_hit(pts[2 * c], pts[2 * c + 1])) return 0;
  if (!years_hit(cx, cy)) return 0;
  if (stuck_rgb) {
    const uint32_t v = *years_at(cx, cy);
    stuck_rgb[0] = uint8_t(v >> 16), stuck_rgb[1] = uint8_t(v >> 8), stuck_rgb[2] = uint8_t(v);
  }
  return 1;
}

void particle_draw_ribbon(uint32_t* canvas, int32_t index, const uint8_t rgb[3], float x, float y, float size,
                          float a1, float a2, float a3, uint8_t alpha) {
  const float R = 2 * size;
  const float step = float(index % 16) * 0.5f + 4;
  const float dt = float(PI / (index % 4 + 8));
  // The ribbon's points lie within R of its axis, which runs 31 steps and
  // 8 more from the centre.
  if (off_canvas(x, y, std::fabs(double(R)) + std::fabs(double(step)) * 31 + 8)) return;
  const rotation turn(a1, a2, a3);
  vec2 screen[64];
  vec3 turned[64];
  for (int n = 0; n < 64; ++n) {
    vec2_ctor(&screen[n]);
    vec3_ctor(&turned[n]);
  }
  for (int k = 0; k < 64; ++k) {
    const int n = k < 32 ? k : 63 - k;
    const float t = float(n) * dt + a1;
    vec3 local;
    local.x = float(R * std::sin(double(t)));
    local.y = float(R * std::cos(double(t)));
    local.z = step * float(n) + (k < 32 ? 0.0f : 8.0f);
    turned[k] = turn.turn(local);
    screen[k] = {turned[k].x + x, turned[k].y + y};
  }
  gfx_fill_polygon(canvas, rgb, &screen[0].x, 64, alpha);
}

// Output rows halved at a time: their canvas rows stay in the cache.
constexpr int32_t HALVE_BAND = 8;

void particles_render(const particles_state* st, uint32_t* frame) {
  const int32_t W = particles.width, H = particles.height;
  const picture& colors = particles.pic_colors;
  // Without the canvas, the palette, or at another output size than the
  // canvas was made for, the deck shows white.
  if (!particles.particles_canvas || !colors.pixels || colors.type != PIC_32BIT || colors.width < 1 ||
      W != gfx_frame_width || H != gfx_frame_height) {
    gfx_fill_frame(frame, k_white);
    return;
  }
  std::lock_guard<std::mutex> hold(particles_lock);
  uint32_t* canvas = particles.particles_canvas;
  {
    const gfx_size_scope at_canvas(2 * W, 2 * H);
    if (particles.white_canvas != canvas) gfx_fill_frame(canvas, k_white);
    particles.white_canvas = nullptr;
    const int32_t now = rec_clock_load();
    const int64_t elapsed = int64_t(now) - st->start_time;
    if (elapsed <= 5000) {
      const int32_t opacity = elapsed < 4000 ? 255 : int32_t(255 - 255 * (elapsed - 4000) / 1000);
      gfx_blit_alpha(canvas, 0, 0, -1, -1, &particles.pic_logo, 0, 0, 1, 0, opacity);
      if (elapsed >= 2500) {
        const int64_t n = (elapsed - 2500) * PARTICLES_DUST / 2500;
        const float f = float(elapsed - 2500) / 2500;
        for (int64_t j = 0; j < n; ++j) {
          const particle& d = particles.dust_pool[j];
          particles_draw.quad(canvas, int32_t(j % 2), d.pos.x, d.pos.y, (d.pos.z + 10) * f, k_white, 0, nullptr,
                              d.angle_a, 0, 0, 255);
        }
      }
    }
    // The keys compare as particle_depth_cmp does, so the sort makes the
    // same moves and leaves equal depths in the same order; the passes read
    // the depths from them (nothing moves during the render).
    particle_depth* order = particles.order;
    for (int32_t i = 0; i < PARTICLES_COUNT; ++i) order[i] = {particles.particle_pool[i].pos.z, i};
    std::sort(order, order + PARTICLES_COUNT,
              [](const particle_depth& a, const particle_depth& b) { return a.z > b.z; });
    // Far particles first: the sorted list walked from its end.
    const particle_depth* far = order + PARTICLES_COUNT - 1;
    for (int32_t k = 0; k < PARTICLES_COUNT; ++k) {
      const particle_depth& d = far[-k];
      if (k + PARTICLE_AHEAD < PARTICLES_COUNT) particle_prefetch(far[-k - PARTICLE_AHEAD].index);
      if (10 + d.z <= 30) draw_particle(canvas, d.index, elapsed, 255, now);
    }
    if (elapsed > 13000 && reveal_ready()) {
      const int64_t s = 255 - (elapsed - 13000) / 30;
      uint8_t table[256] = {};
      for (int64_t j = 0; j < 16; ++j)
        if (s + j >= 1 && s + j <= 255) table[s + j] = uint8_t(17 * j);
      for (int64_t k = std::max<int64_t>(s + 16, 1); k <= 255; ++k) table[k] = 255;
      // The levels move every 30 ms: frames between keep the alpha bytes.
      if (!particles.reveal_made || std::memcmp(table, particles.reveal_table, sizeof table) != 0) {
        gfx_picture_alpha_from8(&particles.pic_years_reveal, &particles.pic_years_mask, table);
        std::memcpy(particles.reveal_table, table, sizeof table);
        particles.reveal_made = 1;
      }
      gfx_blit_alpha(canvas, 0, 0, -1, -1, &particles.pic_years_reveal, 0, 0, 1, 0, 255);
    }
    for (int32_t k = 0; k < PARTICLES_COUNT; ++k) {
      const particle_depth& d = far[-k];
      if (k + PARTICLE_AHEAD < PARTICLES_COUNT) particle_prefetch(far[-k - PARTICLE_AHEAD].index);
      if (!(10 + d.z > 20)) continue;
      // Formed in 64 bits: after hours in a deck the product passes 2^31.
      const int64_t since = elapsed - k / 10;
      const int64_t c = since < 13000 ? 0 : std::clamp<int64_t>(255 * (since - 13000) / 6000, 0, 255);
      draw_particle(canvas, d.index, elapsed, uint8_t(255 - c), now);
    }
  }
  // A band of rows at a time, whitened for the next render while it is
  // still in the cache from the halving.
  const uint32_t white = gfx_rgb_value(k_white);
  for (int32_t y = 0; y < H; y += HALVE_BAND) {
    const int32_t rows = std::min(HALVE_BAND, H - y);
    uint32_t* band = canvas + int64_t(y) * 4 * W;
    pix_halve(frame + int64_t(y) * W, band, W, rows);
    std::fill_n(band, int64_t(rows) * 4 * W, white);
  }
  particles.white_canvas = canvas;
}

void src_particles(uint8_t msg, source_call* rec) {
  auto* st = static_cast<particles_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      particles_load();
      break;
    case MSG_ATTACH:
      particles_restart();
      break;
    case MSG_TIME_STEP:
      if (st) particles_step(st, rec->time_step);
      break;
    case MSG_RENDER:
      if (st) particles_render(st, *rec->frame);
      break;
    case MSG_APPLY_LINE:
      if (rec->line) {
        // No name is accepted.
        state_fields fields;
        state_split(rec->line, &fields);
      }
      break;
    case MSG_BUILD_GUI:
      panel_pair_build(rec, &particles.panel, "PARTICLES", k_particles_panel_rows);
      break;
    default:
      break;
  }
  source_report(rec, &particles.templ, sizeof(particles_state));
}

void particles_reset() {
  panel_release(&particles.panel);
  for (picture* p : {&particles.pic_colors, &particles.pic_years, &particles.pic_years_reveal,
                     &particles.pic_years_mask, &particles.pic_logo})
    if (p->pixels) free_loaded(p);
  std::free(particles.particles_canvas);
  std::memset(static_cast<void*>(&particles), 0, sizeof particles);
  for (particle& p : particles.particle_pool) particle_ctor(&p);
  for (particle& p : particles.dust_pool) particle_ctor(&p);
  particles_draw = {particle_draw_quad, particle_draw_ribbon};
}
