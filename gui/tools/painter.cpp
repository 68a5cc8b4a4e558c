// The painter tool and source. The brush is rebuilt from the blob through a
// 256-entry table whenever its settings change; each slot has its own, so
// painters in decks on different render workers never share one, and the
// fader maps are written under one lock; a line's own copy of a shared map
// is made at the time step, between frames.
#include "gui/tools/painter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/decks/input_state.h"
#include "gfx/files/tga.h"
#include "gfx/frames.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/thumb.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/widgets/panel_frame.h"
#include "mixer/modes/fader.h"
#include "posteffects/pipeline.h"

namespace {

constexpr int BRUSH_SLOTS = FRAME_ROLE_SLOTS;

// The settings a slot's brush was last built from.
struct brush_key {
  int32_t size, opacity, red, green, blue;
  uint8_t mode, alpha;
  bool operator==(const brush_key&) const = default;
};

struct painter_module {
  painter_state templ;
  picture blob;  // 8-bit 512 x 512 intensities
  std::atomic<bool> blob_reported;  // painters on two workers may find it missing at once
  picture brush[BRUSH_SLOTS];
  brush_key built[BRUSH_SLOTS];
  uint8_t has_built[BRUSH_SLOTS];
  std::mutex map_lock;
  source_panel panel;
};
painter_module painter;

void painter_attach() {
  painter_state& t = painter.templ;
  t = painter_state{};
  t.brush_blue = t.brush_green = t.brush_red = 255;
  t.size = 32;
  t.opacity = 128;
  t.shown_map = -1;
  t.alpha_blend = 1;
  t.keep = 1;
}

bool blob_usable() {
  const picture& b = painter.blob;
  return b.pixels && b.type == PIC_8BIT && b.width == BRUSH_SIDE && b.height == BRUSH_SIDE;
}

void painter_load() {
  if (painter.blob.pixels) free_loaded(&painter.blob);
  painter.blob = picture{};
  painter.blob_reported = false;
  load_picture(PAINTBLOB_NAME, &painter.blob, -1, -1);
}

fadermap_entry* selected_map(const painter_state* st) {
  return st->map >= 0 && st->map < fadermap_count ? &fadermaps[st->map] : nullptr;
}

bool frame_sized(const picture& p) {
  return p.pixels && p.width == gfx_frame_width && p.height == gfx_frame_height;
}

void painter_input(const source_call* rec, painter_state* st) {
  switch (source_key(rec)) {
    case '+': st->size = std::min(st->size + 5, 255); break;
    case '-':
      st->size -= 5;
      if (st->size < 0) st->size = 1;
      break;
    case '0': st->opacity = 255; break;
    case 'A': st->alpha_blend = 1; break;
    case 'S': st->alpha_blend = 0; break;
    case 'B': st->brush_red = st->brush_green = st->brush_blue = 0; break;
    case 'W': st->brush_red = st->brush_green = st->brush_blue = 255; break;
    case 'C': st->clear_request = 1; break;
    case 'K': st->keep = !st->keep; break;
    default: {
      static constexpr int32_t OPACITY[9] = {2, 4, 8, 16, 32, 64, 96, 128, 192};
      const char k = source_key(rec);
      if (k >= '1' && k <= '9') st->opacity = OPACITY[k - '1'];
      break;
    }
  }
  const input_state* in = rec->input;
  if (in && in->type == 3 && in->left) st->brush_x = in->x, st->brush_y = in->y;
}

// The selected line's map when it is frame-sized, the one size the canvas
// is exchanged with.
fadermap_entry* sized_map(const painter_state* st) {
  fadermap_entry* m = selected_map(st);
  return m && frame_sized(m->map) ? m : nullptr;
}

// The engine thread's step before the decks render: a painter that will
// write its line gives it a copy of its own now, as the copy changes the
// line's records that other renders read unlocked. A copy the ceiling
// refuses (logged "ALLOC_MEM ERROR") drops the put and the save unwritten;
// live asks again at the next step.
void painter_step(painter_state* st) {
  if (!(st->put_request || st->save_map_request || st->live) || !sized_map(st)) return;
  if (!fadermap_own(st->map)) st->put_request = st->save_map_request = 0;
}

// The canvas written into the map as grey levels; the map's thumbnail and
// the mixer windows' thumbnails follow. False when the line still shares
// its map (the request came after the step): the write waits for the next
// step to give the line its copy.
bool write_map(const painter_state* st, const uint32_t* f, int slot) {
  fadermap_entry* m = sized_map(st);
  uint32_t** wb = slot_frame(FRAME_ROLE_WORK, slot);
  if (!m || !wb || !*wb) return true;
  if (fadermap_shared(st->map)) return false;
  const size_t n = size_t(gfx_frame_width) * gfx_frame_height;
  std::lock_guard<std::mutex> hold(painter.map_lock);
  std::memcpy(*wb, f, n * 4);
  pix_grey(*wb);
  gfx_extract_channel(m->map.pixels, *wb, 0);
  if (m->thumb.pixels) gfx_thumb32x24_8(m->map.pixels, m->thumb.pixels);
  for (int32_t& shown : fader_thumb_shown) shown = -1;
  if (st->save_map_request && m->name) {
    char path[FADERMAP_LINE + 32];
    std::snprintf(path, sizeof path, "lumenvortex\\fadermaps\\%s", m->name);
    tga_write(path, m->map.pixels, gfx_frame_width, gfx_frame_height, 1, 1);
  }
  return true;
}

void painter_render(source_call* rec, painter_state* st) {
  uint32_t* f = *rec->frame;
  uint32_t** keep = slot_frame(FRAME_ROLE_KEEP, rec->slot);
  const size_t bytes = size_t(gfx_frame_width) * gfx_frame_height * 4;
  if (st->clear_request) {
    gfx_clear_frame(f);
    st->clear_request = 0;
  } else if (st->kept && keep && *keep) {
    std::memcpy(f, *keep, bytes);
  }
  if (st->get_request) {
    if (const fadermap_entry* m = sized_map(st)) {
      const uint8_t rgb[3] = {uint8_t(st->brush_red), uint8_t(st->brush_green), uint8_t(st->brush_blue)};
      gfx_blit8_tint(f, 0, 0, -1, -1, &m->map, 0, 0, rgb);
    }
    st->get_request = 0;
  }
  if ((st->put_request || st->save_map_request || st->live) && write_map(st, f, rec->slot))
    st->put_request = st->save_map_request = 0;
  if (st->brush_x != st->prev_x || st->brush_y != st->prev_y) {
    painter_stamp(f, st, rec->slot);
    st->prev_x = st->brush_x, st->prev_y = st->brush_y;
  }
  if (st->keep && keep && *keep) std::memcpy(*keep, f, bytes);
  st->kept = st->keep;
}

uint8_t clamp_channel(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// Builds slot's brush from the blob when its settings changed; false when
// there is no usable blob or no memory.
bool brush_ready(const painter_state* st, int slot) {
  if (!blob_usable()) {
    if (!painter.blob_reported.exchange(true))
      log_printf("painter: no 8-bit %d x %d brush %s", BRUSH_SIDE, BRUSH_SIDE, PAINTBLOB_NAME);
    return false;
  }
  picture& b = painter.brush[slot];
  if (!b.pixels && !gfx_picture_alloc32(&b, BRUSH_SIDE, BRUSH_SIDE)) return false;
  const brush_key key{st->size, st->opacity, st->brush_red, st->brush_green, st->brush_blue, st->paint_mode,
                      st->alpha_blend};
  if (painter.has_built[slot] && painter.built[slot] == key) return true;
  uint32_t table[256];
  painter_brush_table(st, table);
  if (st->alpha_blend && st->paint_mode == 0) {
    const uint32_t colour = uint32_t(clamp_channel(st->brush_red)) << 16 |
                            uint32_t(clamp_channel(st->brush_green)) << 8 | clamp_channel(st->brush_blue);
    for (uint32_t& t : table) t |= colour;
  }
  const uint8_t* in = painter.blob.pixels;
  uint32_t* out = reinterpret_cast<uint32_t*>(b.pixels);
  for (int32_t k = 0; k < BRUSH_SIDE * BRUSH_SIDE; ++k) out[k] = table[in[k]];
  painter.built[slot] = key;
  painter.has_built[slot] = 1;
  return true;
}

void painter_release() {
  if (painter.blob.pixels) free_loaded(&painter.blob);
  painter.blob = picture{};
  painter.blob_reported = false;
  for (int s = 0; s < BRUSH_SLOTS; ++s) {
    if (painter.brush[s].pixels) free_loaded(&painter.brush[s]);
    painter.brush[s] = picture{};
    painter.has_built[s] = 0;
  }
}

// ---- panel -----------------------------------------------------------------------

painter_state& pt = painter.templ;

// The wheel over the selected map's thumbnail steps through the maps.
void painter_map_wheel(wt_picture_def*) {
  if (gui_hit(0, 0, 31, 23) && gui_in.wheel) painter_map_step(gui_in.wheel);
}
// The thumbnail follows the selected map.
void painter_map_thumb(wt_picture_def* def) {
  if (pt.map != pt.shown_map) {
    pt.shown_map = pt.map;
    def->redraw = gui_redraw_frames;
  }
  fadermap_entry* m = selected_map(&pt);
  def->pic = m ? &m->thumb : nullptr;
}

wt_colour_def brush_colour{&pt.brush_red, &pt.brush_green, &pt.brush_blue, -1, "^HELP^", 0, {}, 0, 0};
wt_cycle_of<2> mode_cycle{{2, &pt.paint_mode, -1}, {{"PAINT", "^HELP^"}, {"ERASE", "^HELP^"}}};
wt_bar_def size_bar = panel_bar("#02#size", 2050, 1, 256, &pt.size);
wt_bar_def opacity_bar = panel_bar("#02#alfa", 2050, 0, 255, &pt.opacity);
wt_button_def clear_button{">clear<", painter_clear_click, ""};
wt_toggle_def keep_toggle = panel_toggle(&pt.keep, "#02#keep~166~#05#~160~~161~", "#02#keep~166~#01#~162~~163~");
wt_picture_def map_thumb{nullptr, "^HELP^", painter_map_wheel, painter_map_thumb, 0};
wt_int_def map_field = panel_int("#02#~169~map", 0, 0, &pt.map);
wt_text_menu_of<4> map_menu{
    {4, painter_menu},
    {{0, 0, ">get<", "^desc^"}, {0, 1, ">put<", "^desc^"}, {0, 2, ">add<", "^desc^"}, {0, 3, ">save<", "^desc^"}}};
wt_toggle_def live_toggle = panel_toggle(&pt.live, "#0e#live~166~#05#~160~~161~", "#0e#live~166~#01#~162~~163~");

const gui_placement painter_rows[] = {
    {wt_colour, 1, 0, &brush_colour}, {wt_cycle, 1, 5, &mode_cycle},    {wt_bar, 1, 7, &size_bar},
    {wt_bar, 6, 7, &opacity_bar},     {wt_button, 20, 7, &clear_button}, {wt_toggle, 20, 9, &keep_toggle},
    {wt_picture, 30, 7, &map_thumb},  {wt_int, 30, 11, &map_field},     {wt_text_menu, 35, 7, &map_menu},
    {wt_toggle, 35, 12, &live_toggle}, {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void painter_panel(source_call* rec) {
  map_field.max = std::max(fadermap_count - 1, 0);
  panel_pair_build(rec, &painter.panel, "QD-COLORS", painter_rows);
}

}  // namespace

painter_state* painter_template() { return &painter.templ; }

void painter_brush_table(const painter_state* st, uint32_t* table) {
  const int32_t s = st->size, o = st->opacity;
  const bool erase = st->paint_mode != 0;
  for (int i = 0; i < 256; ++i) table[i] = erase ? 0x808080u : 0u;
  const int32_t rgb[3] = {st->brush_red, st->brush_green, st->brush_blue};
  for (int32_t i = 0; i < s; ++i) {
    const int32_t at = 256 - s + i;
    if (at < 0 || at > 255) continue;
    uint32_t v = 0;
    if (st->alpha_blend) {
      v = uint32_t(int64_t(i) * 255 / s) << 24;
    } else {
      for (int c = 0; c < 3; ++c) {
        int32_t ch = int32_t(int64_t(rgb[c]) * i / s);
        if (erase) {
          const int32_t g = (255 - ch) >> 1;
          ch = g + (o * g - o * 128) / 255;
        }
        // Channels outside a byte would spill into their neighbours.
        v |= uint32_t(clamp_channel(ch)) << (16 - 8 * c);
      }
    }
    table[at] = v;
  }
}

void painter_stamp(uint32_t* f, const painter_state* st, int slot) {
  if (slot < 0 || slot >= BRUSH_SLOTS || !brush_ready(st, slot)) return;
  const picture* b = &painter.brush[slot];
  const int32_t x = st->brush_x - BRUSH_SIDE / 2, y = st->brush_y - BRUSH_SIDE / 2;
  if (st->alpha_blend)
    gfx_blit_alpha(f, x, y, -1, -1, b, 0, 0, 1, 0, st->opacity);
  else if (st->paint_mode)
    gfx_blit_multiply(f, x, y, -1, -1, b, 0, 0);
  else
    gfx_blit_add_scaled(f, x, y, -1, -1, b, 0, 0, st->opacity);
}

void painter_clear_click() { painter.templ.clear_request = 1; }

void painter_menu(int32_t item) {
  painter_state& t = painter.templ;
  switch (item) {
    case 0: t.get_request = 1; break;
    case 1: t.put_request = 1; break;
    case 2: t.add_request = 1; break;
    case 3: t.save_map_request = 1; break;
    default: break;
  }
}

void painter_map_step(int32_t steps) {
  if (fadermap_count <= 0 || steps == 0) return;
  const int64_t m = (int64_t(painter.templ.map) + steps) % fadermap_count;
  painter.templ.map = int32_t(m < 0 ? m + fadermap_count : m);
}

void src_painter(uint8_t msg, source_call* rec) {
  painter_state* st = static_cast<painter_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      // Both rows load the same module: the blob is read once.
      if (!painter.blob.pixels) painter_load();
      break;
    case MSG_ATTACH: painter_attach(); break;
    case MSG_FREE: painter_release(); break;
    case MSG_BUILD_GUI: painter_panel(rec); break;
    case MSG_TIME_STEP:
      if (st) painter_step(st);
      break;
    case MSG_INPUT:
      if (st) painter_input(rec, st);
      break;
    case MSG_RENDER:
      if (st) painter_render(rec, st);
      break;
    default: break;
  }
  source_report(rec, &painter.templ, sizeof(painter_state));
}

void painter_reset() {
  panel_release(&painter.panel);
  painter_release();
  painter.templ = painter_state{};
}
