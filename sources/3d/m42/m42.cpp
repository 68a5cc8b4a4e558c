// The m42 source's entry: the event file, the set-up of the template, the
// letter keys and the render walk over the channel table.
#include "sources/3d/m42/m42.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

#include "core/base/asset.h"
#include "core/decks/input_state.h"
#include "core/base/crt.h"
#include "core/startup/clock.h"
#include "gfx/picture.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "plat/fs.h"
#include "sources/3d/sources.h"
#include "sources/picture/frame.h"

// The event table is read straight into memory.
static_assert(std::endian::native == std::endian::little);

m42_module m42;

namespace {

constexpr m42_drawers k_gfx_drawers = {gfx_line_aa, gfx_line_aa_dotted, gfx_circle_aa, gfx_circle_aa_broken};

// Decks holding the source share the module data; their renders, attaches
// and keys take turns.
std::mutex m42_lock;

// A target is drawn while t is below h / 15, so 255 marks a spent slot on frames under 3840 lines.
void m42_init_targets(m42_state* st) {
  for (m42_target& t : st->targets) t.t = 255;
}
void m42_init_bubbles(m42_state* st) { std::fill(std::begin(st->bubble_y), std::end(st->bubble_y), -1); }
void m42_init_drift_pulses(m42_state* st) {
  for (m42_drift_pulse& p : st->drift_pulses) p.x = -1;
}
void m42_init_webs(m42_state* st) {
  for (m42_web& w : st->webs) w.active = 0;
}
void m42_init_rings(m42_state* st) { std::fill(std::begin(st->ring_age), std::end(st->ring_age), -1); }

}  // namespace

m42_drawers m42_draw = k_gfx_drawers;

// Rows run in painting order, so a later figure covers an earlier one. The path must stand before
// the rings: it stores the runner's end, from which a new ring starts in the same frame.
const m42_draw_row m42_draw_order[M42_DRAWN] = {
    {5, m42_draw_spiral},   {1, m42_draw_path},    {2, m42_draw_web},      {3, m42_draw_rings},
    {10, m42_fig_tree},     {6, m42_draw_bubbles}, {9, m42_fig_drift},     {7, m42_fig_burst},
    {8, m42_fig_triangles}, {13, m42_fig_targets}, {12, m42_draw_star},
};

void m42_load() {
  // A record left zero is due at once and only clears channel 0, which has no row in the draw
  // order.
  std::memset(m42.events, 0, sizeof m42.events);
  asset_file in = asset_open(M42_EVENT_FILE);
  if (in.fd < 0) return;
  // Records not read stay zero.
  asset_read(&in, m42.events, sizeof m42.events);
  asset_close(&in);
}

// Appends the midpoint, then does the same for the quarters top left, bottom right, top right and
// bottom left. Depth d adds (4^d - 1) / 3 points: 1365 for depth 6, so the four calls in m42_setup
// and the centre make 5461, inside M42_PATH_MAX. Depth 7 there would overrun the array.
void m42_subdivide(m42_state* st, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth) {
  const int32_t mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  if (depth == 0) return;
  m42.path[st->path_count++] = {mx, my};
  m42_subdivide(st, x0, y0, mx, my, depth - 1);
  m42_subdivide(st, mx, my, x1, y1, depth - 1);
  m42_subdivide(st, mx, y0, x1, my, depth - 1);
  m42_subdivide(st, x0, my, mx, y1, depth - 1);
}

void m42_setup(source_call* rec) {
  m42_state* st = &m42.templ;
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  std::lock_guard<std::mutex> hold(m42_lock);
  st->centre_x = w >> 1;
  st->centre_y = h >> 1;
  rec->fixed_tick = 1;
  st->path_count = 1;
  st->steps = 0;
  m42.path[0] = {w / 2, h / 2};
  m42_subdivide(st, 0, 0, w / 2, h / 2, 6);
  m42_subdivide(st, w / 2, h / 2, w, h, 6);
  m42_subdivide(st, w / 2, 0, w, h / 2, 6);
  m42_subdivide(st, 0, h / 2, w / 2, h, 6);
  st->path_total = st->path_count;
  st->path_end_x = st->path_end_y = 0;
  m42_init_targets(st);
  m42_init_bubbles(st);
  m42_init_drift_pulses(st);
  m42_init_webs(st);
  m42_init_rings(st);
  for (m42_channel& c : m42.channels) c.start = c.shown = 0;
  st->start_ms = rec_clock;
}

void m42_input(source_call* rec) {
  const char k = source_key(rec);
  if (k < 'A' || k > 'Z' || rec->input->lctrl || rec->input->rctrl) return;
  std::lock_guard<std::mutex> hold(m42_lock);
  // A is channel 0, so B starts the runner and N the targets; a letter whose channel has no draw
  // row shows nothing.
  m42.channels[k - 'A'] = {1, 1, crt_rand() % 96, 0};
}

void m42_apply_events(const m42_state* st) {
  const int64_t since = int64_t(rec_clock) - st->start_ms;
  // Expects the records sorted by time, as the walk stops at the first one not yet due. The cursor
  // is shared, so a record is applied once, by whichever deck renders first. When several are due
  // for one channel, the last overwrites the others, start flag included.
  while (m42.event_cursor < M42_EVENTS && m42.events[m42.event_cursor].time <= since) {
    const m42_event& e = m42.events[m42.event_cursor++];
    // The file is trusted for its layout only: a channel outside the table
    // is skipped.
    if (e.channel < 0 || e.channel >= M42_CHANNELS) continue;
    m42.channels[e.channel] = {e.start, e.shown, e.value_c, e.value_d};
  }
}

void m42_render(source_call* rec) {
  m42_state* st = static_cast<m42_state*>(rec->state);
  uint32_t* frame = *rec->frame;
  gfx_clear_frame(frame);
  std::lock_guard<std::mutex> hold(m42_lock);
  m42_apply_events(st);
  for (const m42_draw_row& row : m42_draw_order) {
    m42_channel& c = m42.channels[row.channel];
    if (!c.shown) continue;
    c.shown = row.figure(st, frame, c.start, st->steps, c.value_c, c.value_d);
    // The figure has seen the start, so the next draw must not restart it. A channel that is not
    // shown keeps its flag.
    c.start = 0;
  }
}

void src_m42(uint8_t msg, source_call* rec) {
  m42_state* st = static_cast<m42_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      m42_load();
      break;
    case MSG_ATTACH:
      m42_setup(rec);
      break;
    case MSG_TIME_STEP:
      // A time step of 0 still moves the figures one step.
      if (st) st->steps = rec->time_step + 1;
      break;
    case MSG_INPUT:
      m42_input(rec);
      break;
    case MSG_RENDER:
      if (st) m42_render(rec);
      break;
    default:
      break;
  }
  source_report(rec, &m42.templ, sizeof(m42_state));
}

// m42_draw lies outside the cleared struct and has to be restored by itself. No lock is taken, so
// no deck may be rendering.
void m42_reset() {
  std::memset(&m42, 0, sizeof m42);
  m42_draw = k_gfx_drawers;
}
