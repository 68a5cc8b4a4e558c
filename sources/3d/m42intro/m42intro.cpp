// The m42intro source's entry and its one frame: the lettering mapped about
// the frame's centre at a scale growing with the time since the attach,
// then drawn line by line or as circles by the runtime's generator.
#include "sources/3d/m42intro/m42intro.h"

#include <algorithm>

#include "core/base/crt.h"
#include "core/startup/clock.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "sources/3d/sources.h"
#include "sources/clock_since.h"
#include "sources/picture/frame.h"

namespace {

constexpr m42intro_drawers k_m42intro_gfx = {gfx_line_aa, gfx_circle};
constexpr uint8_t k_green[3] = {0, 255, 0};
// Screen offsets are kept within this reach, so that sums and differences
// of screen coordinates stay inside 32 bits.
constexpr int32_t k_reach = 1 << 29;

struct m42intro_module {
  m42intro_state templ;
};
m42intro_module m42intro;

// A design coordinate on the screen: the centre plus the scaled offset,
// truncated. Long before the attach (the clock set back) the scale is
// huge: the point is held within reach.
int32_t m42intro_map(int32_t centre, float s, int32_t v, int32_t design) {
  return std::clamp(trunc_i32(float(centre) + s * float(v - design)), -k_reach, k_reach);
}

}  // namespace

const m42intro_segment m42intro_logo[M42INTRO_SEGMENTS + 1] = {
    {4, 0, 4, 14}, {4, 14, 12, 14}, {15, 0, 15, 11}, {15, 11, 17, 14}, {17, 14, 21, 14}, {21, 14, 23, 11},
    {23, 11, 23, 0}, {26, 14, 26, 0}, {26, 0, 30, 7}, {30, 7, 34, 0}, {34, 0, 34, 14}, {45, 0, 37, 0},
    {37, 0, 37, 14}, {37, 14, 45, 14}, {37, 7, 43, 7}, {48, 14, 48, 0}, {48, 0, 56, 14}, {56, 14, 56, 0},
    {59, 0, 63, 14}, {63, 14, 67, 0}, {72, 0, 76, 0}, {76, 0, 78, 2}, {78, 2, 78, 12}, {78, 12, 76, 14},
    {76, 14, 72, 14}, {72, 14, 70, 12}, {70, 12, 70, 2}, {70, 2, 72, 0}, {81, 14, 81, 0}, {81, 0, 87, 0},
    {87, 0, 89, 3}, {89, 3, 87, 7}, {87, 7, 81, 7}, {85, 7, 89, 14}, {92, 0, 100, 0}, {96, 0, 96, 14},
    {111, 0, 103, 0}, {103, 0, 103, 14}, {103, 14, 111, 14}, {103, 7, 109, 7}, {114, 0, 122, 14},
    {114, 14, 122, 0}, {4, 17, 15, 17}, {19, 17, 30, 17}, {34, 17, 45, 17}, {49, 17, 60, 17}, {64, 17, 75, 17},
    {79, 17, 90, 17}, {94, 17, 105, 17}, {109, 17, 120, 17}, {-1, 0, 0, 0},
};

m42intro_drawers m42intro_draw = k_m42intro_gfx;

void m42intro_render(source_call* rec) {
  const m42intro_state* st = static_cast<const m42intro_state*>(rec->state);
  uint32_t* frame = *rec->frame;
  gfx_clear_frame(frame);
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  int32_t a = 15, b = 3;
  if (w == 1280) a = 10, b = 2;
  if (w == 1920) a = 4, b = 1;
  // 16 ms units; a clock set back before the attach shows the attach's
  // frame (a negative time would draw the card mirrored through its centre).
  const int32_t t = int32_t(clock_since(rec_clock, st->start_ms) >> 4);
  const float s = float(t) / float(a);
  const int32_t base = w / 80, cx = w >> 1, cy = h >> 1;
  for (const m42intro_segment* g = m42intro_logo; g->x1 != -1; ++g) {
    const int32_t x1 = m42intro_map(cx, s, g->x1, 64), y1 = m42intro_map(cy, s, g->y1, 8);
    const int32_t x2 = m42intro_map(cx, s, g->x2, 64), y2 = m42intro_map(cy, s, g->y2, 8);
    if (t < 100 || t - 100 < 50 * (crt_rand() % 3)) {
      m42intro_draw.line(frame, x1, y1, x2, y2, k_green, 255, 0);
    } else if (crt_rand() % 8 == 7 && t < 50 * (crt_rand() % 5)) {
      const int32_t r = (t - 100) / b + base;
      m42intro_draw.circle(frame, x1, y1, r, k_green, 255);
      m42intro_draw.circle(frame, x2, y2, r, k_green, 255);
    }
  }
}

void src_m42intro(uint8_t msg, source_call* rec) {
  switch (msg) {
    case MSG_ATTACH:
      m42intro.templ.start_ms = rec_clock;
      break;
    case MSG_RENDER:
      if (rec->state) m42intro_render(rec);
      break;
    default:
      break;
  }
  source_report(rec, &m42intro.templ, sizeof(m42intro_state));
}

void m42intro_reset() {
  m42intro.templ = m42intro_state{};
  m42intro_draw = k_m42intro_gfx;
}
