// The scratch source: white hairs (short random curves, each shown for a
// fraction of a second) and faint vertical scratches drifting sideways, on
// black, each replaced when its life runs out.
#include <cstring>

#include "core/base/crt.h"
#include "gfx/3d/matrix.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "sources/picture/strokes.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

// Attaching fills a module-wide template with random strokes, and source_report gets that template
// and its size after every message. Time steps and rendering work on the caller's state block
// instead: a step ages the strokes and moves the lines, and a render clears the frame and redraws
// everything from that block. An expired stroke is refilled in its own array entry, so the counts
// stay fixed.
constexpr int SCRATCH_HAIRS = 24, SCRATCH_LINES = 12;
constexpr int HAIR_POINTS = 16;

struct scratch_hair {
  float segments;  // 0: not drawn
  float points[HAIR_POINTS][2];
  int32_t life;
  int32_t alpha;
};

struct scratch_line {
  float x;
  float drift;  // pixels a millisecond
  int32_t alpha;
  int32_t life;
};

struct scratch_state {
  scratch_hair hairs[SCRATCH_HAIRS];
  scratch_line lines[SCRATCH_LINES];
};

struct scratch_module {
  scratch_state templ;
  source_panel panel;  // the standard frame only
};
scratch_module scratch;

// n must be above 0, so the frame's sides have to be set before a stroke is made.
int32_t r(int32_t n) { return crt_rand() % n; }

// A random walk of eight points; the curve starts at the first and runs
// through the midpoints between the later ones.
void new_hair(scratch_hair* h) {
  int32_t x = r(gfx_frame_width), y = r(gfx_frame_height);
  // s is 32 to 159. The x step is centred, but y gives back only a quarter of s, so hairs tend
  // downward: with s = 100, x moves by -50 to 49 and y by -25 to 74.
  const int32_t s = r(128) + 32, half = s >> 1, quarter = s >> 2;
  float walk[8][2];
  for (int i = 0; i < 8; ++i) {
    walk[i][0] = float(x), walk[i][1] = float(y);
    if (r(8) != 1) {
      x += r(s) - half;
      y += r(s) - quarter;
    }
    if (r(4) == 1) y += r(s) - half;
  }
  curve_controls(walk, 5, h->points);
  h->segments = 5;
  h->life = r(400) + 50;
  h->alpha = r(192) + 32;
}

void new_line(scratch_line* l) {
  l->drift = float(r(128) / 1024.0 - 0.0625);
  // One line in three gets a second random term, which widens the drift from about 0.06 to about
  // 0.19 pixels a millisecond either way.
  if (r(3) == 1) l->drift = float(double(l->drift) - 0.125 + r(128) / 512.0);
  l->x = float(r(gfx_frame_width));
  l->life = r(400) + 200;
  l->alpha = r(128) + 32;
}

void scratch_attach() {
  scratch.templ = scratch_state{};
  for (scratch_hair& h : scratch.templ.hairs) new_hair(&h);
  for (scratch_line& l : scratch.templ.lines) new_line(&l);
}

// Lines move before their life is tested, so a replacement first shows at its fresh x. Time past
// the end is not carried into the new life.
void scratch_step(scratch_state* st, int32_t dt) {
  for (scratch_hair& h : st->hairs)
    if ((h.life -= dt) < 0) new_hair(&h);
  for (scratch_line& l : st->lines) {
    l.x += float(dt) * l.drift;
    if ((l.life -= dt) < 0) new_line(&l);
  }
}

const uint8_t white[3] = {255, 255, 255};

void scratch_render(uint32_t* frame, const scratch_state* st) {
  gfx_clear_frame(frame);
  // Each hair as four side-by-side strokes; y is not offset.
  constexpr int32_t hair_dx[4] = {-1, 0, 1, 2};
  // Each shift halves the alpha: 200 gives strokes of 100, 200, 100 and 50.
  constexpr int hair_shift[4] = {1, 0, 1, 2};
  for (const scratch_hair& h : st->hairs) {
    curve_walk(h.points, HAIR_POINTS, h.segments, 0.0f, h.segments,
               [&](float x0, float y0, float x1, float y1) {
                 for (int k = 0; k < 4; ++k)
                   gfx_line_aa(frame, trunc_i32(double(x0) + hair_dx[k]), trunc_i32(y0),
                               trunc_i32(double(x1) + hair_dx[k]), trunc_i32(y1), white,
                               uint8_t(h.alpha >> hair_shift[k]), 1);
               });
  }
  constexpr int32_t line_dx[5] = {-2, -1, 0, 1, 2};
  // Brighter on the right of the core: an alpha of 100 gives 12, 25, 100, 50 and 25.
  constexpr int line_shift[5] = {3, 2, 0, 1, 2};
  const int32_t H = gfx_frame_height;
  for (const scratch_line& l : st->lines)
    for (int k = 0; k < 5; ++k) {
      const int32_t X = trunc_i32(double(l.x) + line_dx[k]);
      gfx_line_aa(frame, X, 0, X, H, white, uint8_t(l.alpha >> line_shift[k]), 0);
    }
}

}  // namespace

void src_scratch(uint8_t msg, source_call* rec) {
  scratch_state* st = static_cast<scratch_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      scratch_attach();
      break;
    case MSG_TIME_STEP:
      scratch_step(st, rec->time_step);
      break;
    case MSG_RENDER:
      scratch_render(*rec->frame, st);
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &scratch.panel, "BLACK", nullptr, false);
      break;
    default:
      break;
  }
  source_report(rec, &scratch.templ, sizeof(scratch_state));
}

void scratch_reset() {
  // Released first, because the assignment below overwrites the panel.
  panel_release(&scratch.panel);
  scratch = scratch_module{};
}
