// The picslicer source: a photo cut into strips, each shifted inside the
// photo. The vertical pass fills the frame left to right with strips of
// varying width at vertical offsets, the horizontal pass top to bottom with
// strips of varying height at horizontal offsets; sizes and offsets follow
// sine waves whose phases move with the strip's position. Soft edges
// instead of whole strips, skipped strips, dimming, the kept canvas and a
// brightness-displaced lattice over the result are options.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/imgcache.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/pixel.h"
#include "posteffects/kernels/frame_misc.h"
#include "sources/3d/colours.h"
#include "sources/picture/fields.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"
#include "sources/picture/strips.h"

namespace {

struct picslicer_state {
  int32_t photo;
  int32_t photo_alfa;
  uint8_t dir_h, dir_v;
  uint8_t overlay;
  int32_t levels;
  int32_t v1;  // base strip size
  int32_t v2;  // strip-size period
  int32_t v3;  // strip-size wave, peak to peak
  int32_t v4;  // strip-size phase step per pixel
  int32_t v5;  // first offset period
  int32_t v6;  // its phase step per pixel
  int32_t v7;  // second offset period
  int32_t v8;  // its phase step per pixel
  int32_t v9;  // shade edge width
  int32_t skip, skip_add;
  int32_t pos_x, pos_y, pos2_x, pos2_y;
  int32_t level_x, level_y, level2_x, level2_y;
  uint8_t col_r, col_g, col_b;
  int32_t overlay_alfa;
  uint8_t keep_bg;
  uint8_t shade;
};

struct picslicer_module {
  picture_list list;
  picslicer_state templ;
  source_panel panel;
};
picslicer_module picslicer;

constexpr const char* PICSLICER_OWNER = "picslicer";

#define PS_I(n, lo, hi) {#n, offsetof(picslicer_state, n), 0, lo, hi}
#define PS_B(n, lo, hi) {#n, offsetof(picslicer_state, n), 1, lo, hi}
// In the order they are written, "photo" between the two tables.
const field_line picslicer_sizes[] = {
    PS_I(v1, 0, 100000), PS_I(v2, 0, 100000), PS_I(v3, 0, 100000), PS_I(v4, 0, 100000), PS_I(v5, 0, 100000),
    PS_I(v6, 0, 100000), PS_I(v7, 0, 100000), PS_I(v8, 0, 100000), PS_I(v9, 0, 100000), {nullptr, 0, 0, 0, 0},
};
const field_line picslicer_rest[] = {
    PS_I(photo_alfa, 0, 255),     PS_B(dir_h, 0, 1),           PS_B(dir_v, 0, 1),
    PS_I(skip, 0, 100000),        PS_I(skip_add, 0, 100000),   PS_I(levels, 0, 255),
    PS_B(keep_bg, 0, 1),          PS_B(shade, 0, 1),           PS_B(overlay, 0, 1),
    PS_I(overlay_alfa, 0, 255),   PS_I(pos_x, -20000, 20000),  PS_I(pos_y, -20000, 20000),
    PS_I(level_x, -20000, 20000), PS_I(level_y, -20000, 20000), PS_I(pos2_x, -20000, 20000),
    PS_I(pos2_y, -20000, 20000),  PS_I(level2_x, -20000, 20000), PS_I(level2_y, -20000, 20000),
    PS_B(col_r, 0, 255),          PS_B(col_g, 0, 255),         PS_B(col_b, 0, 255),
    {nullptr, 0, 0, 0, 0},
};
#undef PS_I
#undef PS_B

void picslicer_defaults(picslicer_state* st) {
  *st = picslicer_state{};
  st->photo_alfa = 255;
  st->dir_v = 1;
  st->levels = 255;
  st->v1 = 16;
  st->v2 = 1000;
  st->v4 = 200;
  st->v5 = 10000;
  st->v6 = 1;
  st->v7 = 6000;
  st->v8 = 2;
  st->v9 = 16;
  st->pos2_x = st->pos2_y = 5;
  st->level_x = st->level_y = st->level2_x = st->level2_y = 128;
  st->col_r = st->col_g = st->col_b = 255;
  st->overlay_alfa = 255;
}

// ---- render --------------------------------------------------------------------

// floor(v / 2) halved toward zero: a quarter of a size excess.
int64_t quarter(int64_t excess) {
  const int64_t half = excess >= 0 ? excess / 2 : -((-excess + 1) / 2);
  return half / 2;
}

// A strip at position p along the pass: its size (at least 1) and its
// offset across the pass, from amplitude A (a quarter of the excess).
struct strip {
  int64_t size, offset;
};

strip strip_at(const picslicer_state* st, int64_t now, int64_t p, int64_t A) {
  const int32_t half = st->v3 / 2;
  int64_t size = int64_t(double(st->v1) + half + half * periodic_sin(now - p * st->v4, st->v2));
  if (size < 1) size = 1;
  const int64_t u = int64_t(double(A) + double(A) * periodic_sin(now - p * st->v6, st->v5));
  const int64_t off = int64_t(double(u) + double(A) + double(A) * periodic_sin(now - p * st->v8, st->v7));
  return {size, off};
}

bool skipped(const picslicer_state* st, int64_t n) { return st->skip != 0 && (n + st->skip_add) % st->skip != 0; }

// The opacity of shade edge k: falling from photo_alfa at the boundary.
int32_t edge_alpha(const picslicer_state* st, int32_t k) { return st->photo_alfa - k * st->photo_alfa / st->v9; }

void strip_blit(const picslicer_state* st, uint32_t* frame, int64_t x, int64_t y, int64_t w, int64_t h,
                const picture* p, int32_t sx, int32_t sy) {
  if (st->photo_alfa == 255)
    gfx_blit(frame, int32_t(x), int32_t(y), int32_t(std::min<int64_t>(w, gfx_frame_width)),
             int32_t(std::min<int64_t>(h, gfx_frame_height)), p, sx, sy);
  else
    photo_blit_alpha(frame, x, y, w, h, p, sx, sy, st->photo_alfa, 0, nullptr);
}

// Shade edge columns first .. first + n - 1, each from the photo's column at
// its own place (wrapped) from row sy, at the opacity of its distance k =
// sign x (column - origin) from the boundary. One column blit each would
// weigh each pixel by (alpha x opacity) >> 9, or alpha >> 1 at opacity 255;
// the columns are gathered into scratch with that weight doubled in the
// alpha byte and blended in one blit at opacity 255, whose weight alpha >> 1
// is the same, so the bytes are those of the column blits.
constexpr int32_t EDGE_CHUNK = 256;

void shade_columns(const picslicer_state* st, uint32_t* frame, const picture* p, int64_t first, int64_t n,
                   int64_t origin, int32_t sign, int32_t sy, uint32_t* scratch) {
  const int64_t h = std::min<int64_t>(gfx_frame_height, int64_t(p->height) - sy);
  if (h <= 0) return;
  const uint32_t* px = reinterpret_cast<const uint32_t*>(p->pixels);
  for (int64_t c0 = first; c0 < first + n; c0 += EDGE_CHUNK) {
    const int32_t m = int32_t(std::min<int64_t>(EDGE_CHUNK, first + n - c0));
    // The weight's factor: opacity, or 256 at 255 (alpha >> 1).
    uint32_t mul[EDGE_CHUNK];
    int32_t col[EDGE_CHUNK];
    for (int32_t j = 0; j < m; ++j) {
      const uint32_t op = uint32_t(edge_alpha(st, int32_t(sign * (c0 + j - origin)))) & 0xFF;
      mul[j] = op == 255 ? 256 : op;
      col[j] = wrap_into(c0 + j, p->width);
    }
    const bool straight = col[m - 1] - col[0] == m - 1;  // no wrap inside the chunk
    for (int64_t r = 0; r < h; ++r) {
      const uint32_t* row = px + (sy + r) * p->width;
      uint32_t* out = scratch + r * m;
      if (straight) {
        const uint32_t* src = row + col[0];
        for (int32_t j = 0; j < m; ++j) out[j] = (src[j] & 0xFFFFFFu) | ((src[j] >> 24) * mul[j] >> 9) << 25;
      } else {
        for (int32_t j = 0; j < m; ++j) out[j] = (row[col[j]] & 0xFFFFFFu) | ((row[col[j]] >> 24) * mul[j] >> 9) << 25;
      }
    }
    const picture gathered{PIC_32BIT, m, int32_t(h), reinterpret_cast<uint8_t*>(scratch), nullptr, nullptr, 0};
    gfx_blit_alpha(frame, int32_t(c0), 0, m, int32_t(h), &gathered, 0, 0, 1, 0, 255);
  }
}

void vertical_pass(const picslicer_state* st, uint32_t* frame, const picture* p, int64_t now, uint32_t* scratch) {
  const int64_t W = gfx_frame_width, H = gfx_frame_height, A = quarter(int64_t(p->height) - H);
  for (int64_t x = 0, n = 0; x < W; ++n) {
    const strip s = strip_at(st, now, x, A);
    if (!skipped(st, n)) {
      const int32_t sy = wrap_into(s.offset, p->height);
      if (!st->shade) {
        strip_blit(st, frame, x, 0, s.size, H, p, wrap_into(x, p->width), sy);
      } else if (st->v9 > 0 && scratch) {
        // Left of the boundary x - v9 + 1 .. x, right of it x + w .. x + w + v9 - 1,
        // inside the frame.
        const int64_t left = std::min<int64_t>(st->v9, x + 1), right = std::min<int64_t>(st->v9, W - x - s.size);
        shade_columns(st, frame, p, x - left + 1, left, x, -1, sy, scratch);
        if (right > 0) shade_columns(st, frame, p, x + s.size, right, x + s.size, 1, sy, scratch);
      }
    }
    x += s.size;
  }
}

void horizontal_pass(const picslicer_state* st, uint32_t* frame, const picture* p, int64_t now) {
  const int64_t W = gfx_frame_width, H = gfx_frame_height, B = quarter(int64_t(p->width) - W);
  for (int64_t y = 0, n = 0; y < H; ++n) {
    const strip s = strip_at(st, now, y, B);
    if (!skipped(st, n)) {
      strip_blit(st, frame, 0, y, W, s.size, p, wrap_into(s.offset, p->width), wrap_into(y, p->height));
      // The edge rows read the photo where they lie, clipped to it.
      for (int32_t k = 0; st->shade && k < st->v9; ++k) {
        const int32_t a = edge_alpha(st, k);
        if (y - k >= 0) photo_blit_alpha(frame, 0, y - k, W, 1, p, s.offset, y - k, a, 0, nullptr);
        if (y + s.size + k < H) photo_blit_alpha(frame, 0, y + s.size + k, W, 1, p, s.offset, y + s.size + k, a, 0, nullptr);
      }
    }
    y += s.size;
  }
}

void picslicer_overlay(uint32_t* frame, const picslicer_state* st) {
  if (!st->overlay || !frame) return;
  const uint8_t rgb[3] = {st->col_r, st->col_g, st->col_b};
  frame_slice_sample(frame, 0, st->pos_x, st->pos_y, st->level_x, st->level_y, st->pos2_x, st->pos2_y, st->level2_x,
                     st->level2_y, rgb, uint8_t(st->overlay_alfa));
}

void picslicer_render(source_call* rec, const picslicer_state* st) {
  uint32_t* frame = *rec->frame;
  const picture* p = picture_list_at(&picslicer.list, st->photo);
  if (!p) {
    gfx_clear_frame(frame);
    return;
  }
  const size_t bytes = size_t(gfx_frame_width) * gfx_frame_height * 4;
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, rec->slot);
  uint32_t* keep = st->keep_bg && work ? *work : nullptr;
  if (keep) std::memcpy(frame, keep, bytes);
  const int64_t now = rec_clock;
  uint32_t** aux = slot_frame(FRAME_ROLE_AUX, rec->slot);
  if (st->dir_v) vertical_pass(st, frame, p, now, aux ? *aux : nullptr);
  if (st->dir_h) horizontal_pass(st, frame, p, now);
  if (st->levels < 255) pix_scale_channels(frame, uint32_t(st->levels) * 0x010101u);
  if (keep) std::memcpy(keep, frame, bytes);
  picslicer_overlay(frame, st);
}

// ---- state lines ---------------------------------------------------------------

void picslicer_write(const source_call* rec, const picslicer_state* st) {
  field_lines_write(rec, st, picslicer_sizes);
  picture_value_write(rec, "photo", st->photo, &picslicer.list);
  field_lines_write(rec, st, picslicer_rest);
}

void picslicer_apply(const source_call* rec, picslicer_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  const int32_t count = picslicer.list.count;
  if (!std::strcmp(f.name, "photo")) {
    if (is_integer(f.value)) {
      if (count > 0) st->photo = atoi_clamp(f.value, 0, count - 1);
      return;
    }
    const picture* pic = imgcache_find(f.value);
    const int32_t i = pic ? picture_list_index(&picslicer.list, pic) : -1;
    if (i < 0)
      log_printf("Picslicer: image %s not found", f.value);
    else
      st->photo = i;
  } else if (!std::strcmp(f.name, "dir")) {
    (crt_atoi(f.value) == 0 ? st->dir_v : st->dir_h) = 1;
  } else if (!field_lines_apply(&f, st, picslicer_sizes)) {
    field_lines_apply(&f, st, picslicer_rest);
  }
}

// ---- panel ---------------------------------------------------------------------

picslicer_state& ps = picslicer.templ;
// The bars of rows 10 and 21 lie down, 4 x 1 cells, clear of the bars below
// and beside them.
wt_bar_def lying_bar(const char* label, int32_t min, int32_t max, int32_t* field) {
  return wt_bar_def{BAR_HORIZONTAL, label, 4, 1, min, max, field, -1, "", 0, nullptr, {}, 0};
}
wt_bar_def v1_bar = panel_bar("size", 2052, 1, 320, &ps.v1);
wt_bar_def v2_bar = panel_bar("sizs", 2052, 1, 10000, &ps.v2);
wt_bar_def v3_bar = panel_bar("siza", 2052, 1, 320, &ps.v3);
wt_bar_def v4_bar = panel_bar("sizm", 2052, 0, 4000, &ps.v4);
wt_bar_def v5_bar = panel_bar("sin1", 2052, 1, 20000, &ps.v5);
wt_bar_def v6_bar = panel_bar("mul1", 2052, 1, 4000, &ps.v6);
wt_bar_def v7_bar = panel_bar("sin2", 2052, 1, 20000, &ps.v7);
wt_bar_def v8_bar = panel_bar("mul2", 2052, 1, 4000, &ps.v8);
wt_bar_def v9_bar = panel_bar("shds", 2052, 1, 128, &ps.v9);
wt_text_menu_of<2> photo_menu{{2, picslicer_menu_step}, {{0, 0, "<<", "^HELP^"}, {2, 0, ">>", "^HELP^"}}};
wt_toggle_def shade_toggle = panel_toggle(&ps.shade, "sh~166~#05#~160~~161~", "sh~166~#01#~162~~163~");
wt_toggle_def dir_h_toggle = panel_toggle(&ps.dir_h, "H~166~#05#~160~~161~", "H~166~#01#~162~~163~");
wt_toggle_def dir_v_toggle = panel_toggle(&ps.dir_v, "V~166~#05#~160~~161~", "V~166~#01#~162~~163~");
wt_bar_def skip_bar = lying_bar("sk", 0, 8, &ps.skip);
wt_bar_def skip_add_bar = lying_bar("sa", 0, 8, &ps.skip_add);
wt_bar_def photo_alfa_bar = lying_bar("pal", 0, 255, &ps.photo_alfa);
wt_bar_def pos_x_bar = panel_bar("p x", 2052, -128, 128, &ps.pos_x);
wt_bar_def pos_y_bar = panel_bar("p y", 2052, -128, 128, &ps.pos_y);
wt_bar_def level_x_bar = panel_bar("l x", 2052, -1024, 1024, &ps.level_x);
wt_bar_def level_y_bar = panel_bar("l y", 2052, -1024, 1024, &ps.level_y);
wt_bar_def pos2_x_bar = panel_bar("p2x", 2052, -128, 128, &ps.pos2_x);
wt_bar_def pos2_y_bar = panel_bar("p2y", 2052, -128, 128, &ps.pos2_y);
wt_bar_def level2_x_bar = panel_bar("l2x", 2052, -1024, 1024, &ps.level2_x);
wt_bar_def level2_y_bar = panel_bar("l2y", 2052, -1024, 1024, &ps.level2_y);
wt_bar_def overlay_alfa_bar = panel_bar("alfa", 2052, 0, 255, &ps.overlay_alfa);
wt_toggle_def keep_toggle = panel_toggle(&ps.keep_bg, "kb~166~#05#~160~~161~", "kb~166~#01#~162~~163~");
wt_toggle_def overlay_toggle =
    panel_toggle(&ps.overlay, "3dplane~166~#05#~160~~161~", "3dplane~166~#01#~162~~163~");
wt_bar_def levels_bar = lying_bar("lvl", 0, 255, &ps.levels);
wt_button_def col_button{"col", picslicer_colour_button, "^HELP^"};

const gui_placement picslicer_rows[] = {
    {wt_bar, 1, 0, &v1_bar},            {wt_bar, 6, 0, &v2_bar},             {wt_bar, 11, 0, &v3_bar},
    {wt_bar, 16, 0, &v4_bar},           {wt_bar, 21, 0, &v5_bar},            {wt_bar, 26, 0, &v6_bar},
    {wt_bar, 31, 0, &v7_bar},           {wt_bar, 36, 0, &v8_bar},            {wt_bar, 41, 0, &v9_bar},
    {wt_text_menu, 1, 10, &photo_menu}, {wt_toggle, 6, 10, &shade_toggle},   {wt_toggle, 12, 10, &dir_h_toggle},
    {wt_toggle, 16, 10, &dir_v_toggle}, {wt_bar, 34, 10, &skip_bar},         {wt_bar, 41, 10, &skip_add_bar},
    {wt_bar, 23, 10, &photo_alfa_bar},  {wt_bar, 1, 12, &pos_x_bar},         {wt_bar, 6, 12, &pos_y_bar},
    {wt_bar, 11, 12, &level_x_bar},     {wt_bar, 16, 12, &level_y_bar},      {wt_bar, 21, 12, &pos2_x_bar},
    {wt_bar, 26, 12, &pos2_y_bar},      {wt_bar, 31, 12, &level2_x_bar},     {wt_bar, 36, 12, &level2_y_bar},
    {wt_bar, 41, 12, &overlay_alfa_bar}, {wt_toggle, 1, 21, &keep_toggle},   {wt_toggle, 7, 21, &overlay_toggle},
    {wt_bar, 23, 21, &levels_bar},      {wt_button, 43, 21, &col_button},    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

}  // namespace

void picslicer_menu_step(int32_t entry) { panel_list_step(&ps.photo, entry, picslicer.list.count); }

void picslicer_colour_button() {
  ps.col_r = uint8_t(col1[0]), ps.col_g = uint8_t(col1[1]), ps.col_b = uint8_t(col1[2]);
}

void src_picslicer(uint8_t msg, source_call* rec) {
  picslicer_state* st = static_cast<picslicer_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      picslicer_defaults(&picslicer.templ);
      break;
    case MSG_INPUT:
      photo_keys(rec, &st->photo, picslicer.list.count);
      break;
    case MSG_RENDER:
      picslicer_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      picslicer_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      picslicer_apply(rec, st);
      break;
    case MSG_NONE_12:
      if (rec->frame && st) picslicer_overlay(*rec->frame, st);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&picslicer.list, rec->name ? rec->name : PICSLICER_OWNER, nullptr);
      break;
    case MSG_NOTIFY:
      picture_list_notify(&picslicer.list, rec, nullptr);
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &picslicer.panel, "BLACK", picslicer_rows, false);
      break;
    default:
      break;
  }
  source_report(rec, &picslicer.templ, sizeof(picslicer_state));
}

void picslicer_reset() {
  panel_release(&picslicer.panel);
  picture_list_reset(&picslicer.list);
  picslicer.templ = picslicer_state{};
}
