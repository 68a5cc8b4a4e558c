// The model viewer's deformations: which copy of a model is drawn, and the
// interpolation through a morph sequence, the twist and pulse morphs and the
// displacement by the sound spectrum, all written into the slot's work copy.
// Only position vertices move; faces, texture coordinates and normals stay.
#include <algorithm>
#include <cmath>

#include "core/base/text.h"
#include "sources/3d/view3d.h"
#include "sources/clock_since.h"

namespace {

constexpr double kTwoPi = 6.283185306;

// The last face_count entries of the vertex array, one per face, are not positions. Loops bounded
// by this count leave that tail untouched.
int32_t positions(const mesh_object* o) { return o->vertex_count - o->face_count; }

// Smallest and largest y of the position vertices.
void y_extent(const mesh_object* x, float* ymin, float* range) {
  // Without positions the range comes out negative, not 0, so it passes a caller's zero test; the
  // caller's vertex loop then runs zero times.
  float lo = 1e9f, hi = -1e9f;
  for (int32_t i = 0; i < positions(x); ++i) {
    lo = std::min(lo, x->vertices[i].y);
    hi = std::max(hi, x->vertices[i].y);
  }
  *ymin = lo;
  *range = hi - lo;
}

// The positions of x copied into w (a degenerate deformation leaves them so).
void keep_positions(const mesh_object* x, mesh_object* w) {
  if (x == w) return;
  const int32_t n = std::min(positions(x), positions(w));
  for (int32_t i = 0; i < n; ++i) {
    w->vertices[i].x = x->vertices[i].x;
    w->vertices[i].y = x->vertices[i].y;
    w->vertices[i].z = x->vertices[i].z;
  }
}

}  // namespace

// Each duration is the time from its entry to the next, so the last entry's duration is not used.
// With durations 1000 and 500 before a third entry, the total is 1500; looping at 1700 ms gives t
// = 200 in the first segment and f = 0.2. Every return of 0 comes before the first write to w.
int32_t view3d_interpolate(const view3d_sequence* seq, mesh_object* w, int32_t slot, int32_t now) {
  const int32_t n = seq->count;
  int64_t total = 0;
  for (int32_t i = 0; i + 1 < n; ++i) total += seq->durations[i];
  if (n < 2 || total <= 0) return 0;
  const int64_t e = clock_since(now, seq->start.load(std::memory_order_relaxed));
  // Without looping, time stops one tick short of the total, which keeps t inside the last
  // segment: in the example 1499 becomes t = 499 of 500, nearly the final shape.
  int64_t t = seq->loop ? e % total : (e < total ? e : total - 1);
  int32_t i = 0;
  while (i < n - 1 && t >= seq->durations[i]) t -= seq->durations[i++];
  if (i >= n - 1) i = n - 2;  // durations below 1 let t run past the last segment
  const mesh_object* a = view3d_object(view3d.model_copy_first, seq->models[i], slot);
  const mesh_object* b = view3d_object(view3d.model_copy_first, seq->models[i + 1], slot);
  if (!a || !b) return 0;
  // The models of a sequence may differ in size; positions beyond the smallest count keep what w
  // held.
  const int32_t count = std::min({positions(a), positions(b), positions(w)});
  const float f = float(t) / float(seq->durations[i]);
  for (int32_t v = 0; v < count; ++v) {
    const mesh_vertex &p = a->vertices[v], &q = b->vertices[v];
    w->vertices[v].x = p.x + (q.x - p.x) * f;
    w->vertices[v].y = p.y + (q.y - p.y) * f;
    w->vertices[v].z = p.z + (q.z - p.z) * f;
  }
  return 1;
}

void view3d_twist(const view3d_distort* d, const mesh_object* x, mesh_object* w, int32_t now) {
  float ymin, range;
  y_extent(x, &ymin, &range);
  if (range == 0.0f || d->obj_morph_speed == 0) return keep_positions(x, w);
  // A level of 1000 makes A one full turn.
  const double A = d->obj_morph_level * kTwoPi / 1000;
  const int32_t P = d->obj_morph_speed;
  const int32_t p = int32_t(clock_since(now, d->morph_start) % P);
  const int32_t half = P >> 1, quarter = P >> 2;
  int32_t sign = 1, q = p;
  // Folds the phase into a triangle wave: q climbs to a quarter period, falls back to 0 at the
  // half, then repeats with the sign reversed. For P = 4000, p = 1500 gives q = 500, and p = 3000
  // gives q = 1000 with sign -1.
  if (p > half) sign = -1, q = p - half;
  if (q > quarter) q = half - q;
  const int32_t n = std::min(positions(x), positions(w));
  for (int32_t i = 0; i < n; ++i) {
    const mesh_vertex& v = x->vertices[i];
    // Both values are read before either is written, because x may be w and the new z needs the
    // old x.
    const float vx = v.x, vz = v.z;
    // The lowest vertex stays at -A/2; the swing grows linearly with height. Since q is in
    // milliseconds over 1000, a longer period also twists further.
    const double theta = ((v.y - ymin) * sign * A / range) * (q / 1000.0) - A / 2;
    const double c = std::cos(theta), s = std::sin(theta);
    w->vertices[i].x = float(vx * c + vz * s);
    w->vertices[i].z = float(vz * c - vx * s);
  }
}

// Scales about the origin by 1 + f / half. With P = 1000, p = 400 gives f = 200 and a factor of
// 1.4, while p = 600 becomes -100 and gives 0.9.
void view3d_pulse(const view3d_distort* d, const mesh_object* x, mesh_object* w, int32_t now) {
  const int32_t P = d->obj_morph_speed;
  const int32_t half = P >> 1;
  if (half == 0) return keep_positions(x, w);
  int32_t p = int32_t(clock_since(now, d->morph_start) % P);
  if (p > half) p = half - p;
  const float f = 0.5f * float(p);
  const int32_t n = std::min(positions(x), positions(w));
  for (int32_t i = 0; i < n; ++i) {
    const mesh_vertex& v = x->vertices[i];
    const float vx = v.x, vy = v.y, vz = v.z;
    w->vertices[i].x = vx + f * vx / half;
    w->vertices[i].y = vy + f * vy / half;
    w->vertices[i].z = vz + f * vz / half;
  }
}

void view3d_spectrum(const view3d_state* st, const view3d_distort* d, const mesh_object* x, mesh_object* w,
                     int32_t now) {
  if (d->distort_type < 0 || d->distort_type > 3) return;
  float ymin, range;
  // Measured before the loop, since writing w changes the heights when x is the same object.
  y_extent(x, &ymin, &range);
  // The spectrum holds spectrum_count values: extremes and bins stay inside.
  const float* spectrum = spectrum_bins();
  float smin = 1e9f, smax = -1e9f;
  for (int32_t i = 0; i < spectrum_count; ++i) {
    smin = std::min(smin, spectrum[i]);
    smax = std::max(smax, spectrum[i]);
  }
  const float srange = smax - smin;
  if (range == 0.0f || srange == 0.0f) return keep_positions(x, w);
  // In a nearly flat spectrum the threshold is the maximum, so every bin counts as silent and
  // noise is not blown up by the division by srange.
  float thr = smax;
  if (srange >= 0.005f) thr = smin + float(st->spectrum_threshold) / 256.0f * srange;
  // A gain of 64 leaves the level unchanged; the product is formed in 64 bits so that it cannot
  // overflow.
  const int64_t L = int64_t(d->distort_level) * st->spectrum_gain / 64;
  const int32_t N = std::max(st->spectrum_bins, 1);
  // Styles 2 and 3 scroll along the bins by one every 2 ms.
  const int32_t shift = int32_t((now / 2) % 4000);
  const float sign[3] = {d->distort_dir & 4 ? 1.0f : -1.0f, d->distort_dir & 2 ? 1.0f : -1.0f,
                         d->distort_dir & 1 ? 1.0f : -1.0f};
  const int32_t n = std::min(positions(x), positions(w));
  for (int32_t i = 0; i < n; ++i) {
    const mesh_vertex& v = x->vertices[i];
    const int64_t b0 = trunc_i32(double(v.y - ymin) * N / range);
    // Mirrors the bins about mid-height: with N = 64, a vertex at three quarters has b0 = 48 and
    // b1 = 16.
    const int64_t b1 = b0 > (N >> 1) ? N - b0 : b0;
    int64_t b = 0;
    switch (d->distort_style) {
      case 0: b = b0; break;
      case 1: b = b1; break;
      case 2: b = (b0 + shift) % N; break;
      case 3: b = (b1 + shift) % N; break;
      case 4: b = v.index % N; break;
      default: break;
    }
    // The topmost vertex gives b0 = N, and N may exceed the bins available, so the index is
    // bounded before the read.
    b = std::clamp<int64_t>(b, 0, spectrum_count - 1);
    float s = spectrum[b];
    // Bins at or below the threshold end up as 0 after the subtraction.
    if (s <= thr) s = smin;
    s -= smin;
    const float c[3] = {v.x, v.y, v.z};
    float out[3];
    for (int a = 0; a < 3; ++a) {
      out[a] = c[a];
      if (!(d->distort_component & (4 >> a))) continue;
      const float lv = float(L) * s;
      // Types 0 and 1 add to the coordinate, 2 and 3 replace it; 1 and 3 ignore its size and use L
      // squared. For c = 10, L = 2, a positive sign and s at half of srange, the results are 20,
      // 12, 10 and 2.
      switch (d->distort_type) {
        case 0: out[a] = c[a] + c[a] * lv * sign[a] / srange; break;
        case 1: out[a] = c[a] + lv * (sign[a] * float(L)) / srange; break;
        case 2: out[a] = c[a] * lv * sign[a] / srange; break;
        default: out[a] = lv * (sign[a] * float(L)) / srange; break;
      }
    }
    w->vertices[i].x = out[0];
    w->vertices[i].y = out[1];
    w->vertices[i].z = out[2];
  }
}

// An undeformed model is returned as its plain copy, without copying. Otherwise the result is the
// work copy of this model and slot, which both objects share when they show the same model: a
// second call then overwrites the first result.
mesh_object* view3d_deform(view3d_state* st, int32_t k, int32_t slot, int32_t now) {
  const int32_t model = st->obj[k].model;
  mesh_object* plain = view3d_object(k ? view3d.model_copy_second : view3d.model_copy_first, model, slot);
  mesh_object* w = view3d_object(view3d.model_copy_work, model, slot);
  if (!plain || !w) return nullptr;
  const view3d_distort* d = &st->distort[k];
  const bool morph = d->obj_morph, fft = d->fft_distort;
  auto apply_morph = [&](const mesh_object* x) {
    if (d->obj_morph_type == 0) view3d_twist(d, x, w, now);
    if (d->obj_morph_type == 1) view3d_pulse(d, x, w, now);
  };
  // The null check above also covers this index, as an out-of-range model yields no object.
  const int32_t seq = view3d.model_sequence_index[model];
  if (seq >= 0) {
    view3d_sequence* r = &view3d.sequences[seq];
    int32_t unset = -1;  // the first slot to show the sequence starts its clock
    // Only a start of -1 is replaced, so decks showing the same sequence run on one clock.
    r->start.compare_exchange_strong(unset, now, std::memory_order_relaxed);
    if (!view3d_interpolate(r, w, slot, now)) keep_positions(view3d_object(view3d.model_copy_first, model, slot), w);
    // Here the morph comes before the spectrum, both in place on w; without a sequence the
    // spectrum goes first and the morph works on its result.
    if (morph) apply_morph(w);
    if (fft) view3d_spectrum(st, d, w, w, now);
    return w;
  }
  if (fft) view3d_spectrum(st, d, plain, w, now);
  if (morph) apply_morph(fft ? w : view3d_object(view3d.model_copy_second, model, slot));
  return fft || morph ? w : plain;
}
