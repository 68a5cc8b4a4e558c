// The curves source: 32 short white strokes on black, each crawling along
// its own long random path that reaches well beyond the frame and jumping
// back to the path's start at its end.
#include <cmath>

#include "core/base/crt.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"
#include "sources/picture/strokes.h"

namespace {

constexpr int CURVE_PATHS = 32, CURVE_POINTS = 64;
constexpr int CURVE_WALK = 32;  // random points a path is made from
constexpr double CURVE_SPEED = 0.002;  // segments a millisecond

struct curve_path {
  float position;  // start of the visible window, in segments
  float segments;  // 0: not drawn
  float window;    // length of the stroke, in segments
  float points[CURVE_POINTS][2];
};

struct curves_state {
  curve_path paths[CURVE_PATHS];
};

struct curves_module {
  curves_state templ;
  source_panel panel;  // the standard frame only
};
curves_module curves;

void curves_attach() {
  curves.templ = curves_state{};
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  for (curve_path& p : curves.templ.paths) {
    p.window = 0.3f;
    // In the area twice the frame's size, centred on the frame.
    float walk[CURVE_WALK][2];
    for (auto& w : walk) {
      w[0] = float(crt_rand() % (2 * W) - (W >> 1));
      w[1] = float(crt_rand() % (2 * H) - (H >> 1));
    }
    curve_controls(walk, CURVE_WALK - 3, p.points);
    p.segments = float(CURVE_WALK - 3);
  }
}

void curves_step(curves_state* st, int32_t dt) {
  for (curve_path& p : st->paths) {
    p.position = float(double(p.position) + dt * CURVE_SPEED);
    if (!(p.segments > 0)) continue;
    // A position far past the end (a stored state) wraps at once.
    if (p.position > 64 * p.segments) p.position = std::fmod(p.position, p.segments);
    while (p.position > p.segments) p.position -= p.segments;
  }
}

void curves_render(uint32_t* frame, const curves_state* st) {
  gfx_clear_frame(frame);
  static const uint8_t white[3] = {255, 255, 255};
  for (const curve_path& p : st->paths)
    curve_walk(p.points, CURVE_POINTS, p.segments, p.position, p.position + p.window,
               [&](float x0, float y0, float x1, float y1) {
                 gfx_line_aa(frame, trunc_i32(x0), trunc_i32(y0), trunc_i32(x1), trunc_i32(y1), white, 255, 0);
               });
}

}  // namespace

void src_curves(uint8_t msg, source_call* rec) {
  curves_state* st = static_cast<curves_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      curves_attach();
      break;
    case MSG_TIME_STEP:
      curves_step(st, rec->time_step);
      break;
    case MSG_RENDER:
      curves_render(*rec->frame, st);
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &curves.panel, "BLACK", nullptr, false);
      break;
    default:
      break;
  }
  source_report(rec, &curves.templ, sizeof(curves_state));
}

void curves_reset() {
  panel_release(&curves.panel);
  curves = curves_module{};
}
