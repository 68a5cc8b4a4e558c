// The picliner source: a photo cut into moving lines. One-pixel vertical
// lines and 11-row horizontal bands each show the photo at their own place
// (plus a sample offset), with position, offset and opacity on sine waves of
// the clock, every line shifted in phase against the one before. With
// keep_bg the lines build up over the source's own previous output.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/raster/pixel.h"
#include "sources/picture/fields.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"
#include "sources/picture/strips.h"

namespace {

struct picliner_state {
  int32_t photo;
  int32_t v1;   // lines per pass
  int32_t v2;   // scroll period
  int32_t v3;   // position wobble period
  int32_t v4;   // position wobble, peak to peak
  int32_t v5;   // wobble phase step per line
  int32_t v6;   // position offset
  int32_t v7;   // spacing between lines
  int32_t v8;   // sample-offset period
  int32_t v9;   // sample-offset amplitude, 1/1024 of the excess
  int32_t v9_m;  // sample-offset phase step per line
  int32_t v9_s;  // period of that step's modulation
  int32_t v9_a;  // extra phase step, peak to peak
  int32_t v10;  // base opacity
  int32_t v11;  // opacity period
  int32_t v12;  // opacity wave, peak to peak
  int32_t v13;  // opacity phase step per line
  uint8_t keep_bg;
  uint8_t hor, ver;    // the vertical lines, the horizontal bands
  uint8_t dirh, dirv;  // mirror them
};

struct picliner_module {
  picture_list list;
  picliner_state templ;
  source_panel panel;
};
picliner_module picliner;

constexpr const char* PICLINER_OWNER = "picliner";
constexpr int32_t BAND_ROWS = 11;

#define PL_I(n, f) {n, offsetof(picliner_state, f), 0, 0, 100000}
#define PL_B(n, f) {n, offsetof(picliner_state, f), 1, 0, 1}
// In the order they are written, "photo" between the two tables.
const field_line picliner_waves[] = {
    PL_I("v1", v1),   PL_I("v2", v2),   PL_I("v3", v3),   PL_I("v4", v4),     PL_I("v5", v5),     PL_I("v6", v6),
    PL_I("v7", v7),   PL_I("v8", v8),   PL_I("v9", v9),   PL_I("v9_m", v9_m), PL_I("v9_s", v9_s), PL_I("v9_a", v9_a),
    PL_I("v10", v10), PL_I("v11", v11), PL_I("v12", v12), PL_I("v13", v13),   {nullptr, 0, 0, 0, 0},
};
const field_line picliner_flags[] = {
    PL_B("hor", hor), PL_B("ver", ver), PL_B("dirh", dirh), PL_B("dirv", dirv), PL_B("keep_bg", keep_bg),
    {nullptr, 0, 0, 0, 0},
};
#undef PL_I
#undef PL_B

void picliner_defaults(picliner_state* st) {
  *st = picliner_state{};
  st->v1 = 16;
  st->v2 = 1000;
  st->v3 = 1;
  st->v4 = 200;
  st->v8 = 1;
  st->v9_s = 1;
  st->v10 = 255;
  st->v11 = 1000;
  st->v12 = 128;
  st->keep_bg = 1;
  st->hor = 1;
}

// ---- loading -------------------------------------------------------------------

int picliner_load_line(const char* line, void* user) {
  if (!line[0] || line[0] == '#' || line[0] == ';') return picliner.list.count < PICTURE_LIST_MAX;
  return picture_list_load(&picliner.list, "picliner", line, static_cast<const char*>(user),
                           "picliner error load %s");
}

void picliner_load(const char* owner) {
  char list[LIST_LINE_MAX + 16];
  const char* name = ini_has("picliner_list") ? ini_get_str("picliner_list") : "list.txt";
  std::snprintf(list, sizeof list, "picliner\\%s", name ? name : "");
  if (list_file_read(list, picliner_load_line, const_cast<char*>(owner)) < 0)
    log_printf("picliner error access %s", list);
}

// ---- render --------------------------------------------------------------------

// The waves of line i: the photo's sample offset and the line's opacity.
// Products and times are 64-bit; a period of 0 has no wave.
struct line_look {
  int64_t ox, oy;
  int32_t alpha;
};

line_look look_of(const picliner_state* st, int64_t now, int64_t i, const picture* p) {
  const int64_t W = gfx_frame_width, H = gfx_frame_height;
  const int64_t m = st->v9_a / 2;
  const int64_t k = int64_t(double(m) + double(m) * periodic_sin(now, st->v9_s));
  const double s = periodic_sin(now - (st->v9_m + k) * i, st->v8);
  line_look l{0, 0, 0};
  if (W == p->width) {
    const int64_t e = int64_t(st->v9) * (p->height - H) / 1024;
    l.oy = int64_t(double(e) + double(e) * s);
  } else {
    const int64_t e = int64_t(st->v9) * (p->width - W) / 1024;
    l.ox = int64_t(double(e) + double(e) * s);
  }
  const int32_t half = st->v12 / 2;
  const double a = double(st->v10) + half + half * periodic_sin(now - int64_t(st->v13) * i, st->v11);
  l.alpha = int32_t(std::clamp(a, 0.0, 255.0));
  return l;
}

// Where line i lies along size: the scroll, the spacing, the offset and the
// wobble, as the remainder by size (the dividend's sign).
int64_t line_place(const picliner_state* st, int64_t now, int64_t i, int64_t size) {
  const int64_t scroll = st->v2 ? (now % st->v2) * size / st->v2 : 0;
  const int64_t q = int64_t(st->v7) * i + st->v6 + scroll;
  const int32_t half = st->v4 / 2;
  const double wobble = half + half * periodic_sin(now - int64_t(st->v5) * i, st->v3);
  return int64_t(double(q) + wobble) % size;
}

void picliner_render(source_call* rec, const picliner_state* st) {
  uint32_t* frame = *rec->frame;
  const picture* p = picture_list_at(&picliner.list, st->photo);
  if (!p) {
    gfx_clear_frame(frame);
    return;
  }
  const int64_t W = gfx_frame_width, H = gfx_frame_height, now = rec_clock;
  const size_t bytes = size_t(W) * H * 4;
  uint32_t* keep = kept_frame(st->keep_bg, rec->slot);
  if (keep) std::memcpy(frame, keep, bytes);
  uint32_t** aux = slot_frame(FRAME_ROLE_AUX, rec->slot);
  uint32_t* scratch = aux ? *aux : nullptr;  // an 8-bit photo's rectangle, expanded
  if (st->hor)
    for (int64_t i = 0; i < st->v1; ++i) {
      const line_look l = look_of(st, now, i, p);
      int64_t x = line_place(st, now, i, W);
      if (st->dirh) x = W - 1 - x;
      photo_blit_alpha(frame, x, 0, 1, H, p, wrap_into(x + l.ox, p->width), wrap_into(l.oy, p->height), l.alpha, 1,
                       scratch);
    }
  if (st->ver)
    for (int64_t i = 0; i < st->v1; ++i) {
      const line_look l = look_of(st, now, i, p);
      int64_t y = line_place(st, now, i, H);
      if (st->dirv) y = H - 1 - y;
      // The band's source row is not wrapped: rows outside the photo stay.
      photo_blit_alpha(frame, l.ox < 0 ? -l.ox : 0, y, W, BAND_ROWS, p, l.ox < 0 ? 0 : l.ox, l.oy + y, l.alpha, 1,
                       scratch);
    }
  if (keep) std::memcpy(keep, frame, bytes);
}

// ---- state lines ---------------------------------------------------------------

void picliner_write(const source_call* rec, const picliner_state* st) {
  field_lines_write(rec, st, picliner_waves);
  picture_value_write(rec, "photo", st->photo, &picliner.list);
  field_lines_write(rec, st, picliner_flags);
}

void picliner_apply(const source_call* rec, picliner_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "photo"))
    picture_index_apply(&st->photo, f.value, &picliner.list, "Picliner: image %s not found");
  else if (!field_lines_apply(&f, st, picliner_waves))
    field_lines_apply(&f, st, picliner_flags);
}

void picliner_attach(const source_call* rec) {
  picliner_defaults(&picliner.templ);
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, rec->slot);
  if (work && *work) gfx_clear_frame(*work);
}

// ---- panel ---------------------------------------------------------------------

picliner_state& pt = picliner.templ;
wt_bar_def v1_bar = panel_bar("cnt", 2050, 1, 64, &pt.v1);
wt_bar_def v2_bar = panel_bar("spd", 2050, 1, 10000, &pt.v2);
wt_bar_def v3_bar = panel_bar("sin", 2050, 1, 20000, &pt.v3);
wt_bar_def v4_bar = panel_bar("sam", 2050, 0, 640, &pt.v4);
wt_bar_def v5_bar = panel_bar("sml", 2050, 0, 2000, &pt.v5);
wt_bar_def v6_bar = panel_bar("x+", 2050, 1, 4000, &pt.v6);
wt_bar_def v7_bar = panel_bar("x+*", 2050, 1, 20000, &pt.v7);
wt_bar_def v8_bar = panel_bar("tps", 2050, 1, 20000, &pt.v8);
wt_bar_def v9_bar = panel_bar("pos", 2050, 0, 512, &pt.v9);
wt_bar_def v9_m_bar = panel_bar("m", 2050, 0, 2000, &pt.v9_m);
wt_bar_def v9_s_bar = panel_bar("s", 2050, 1, 20000, &pt.v9_s);
wt_bar_def v9_a_bar = panel_bar("a", 2050, 0, 2000, &pt.v9_a);
wt_bar_def v10_bar = panel_bar("al", 2050, 0, 255, &pt.v10);
wt_bar_def v11_bar = panel_bar("at", 2050, 1, 20000, &pt.v11);
wt_bar_def v12_bar = panel_bar("aa", 2050, 0, 255, &pt.v12);
wt_bar_def v13_bar = panel_bar("mm", 2050, 0, 10000, &pt.v13);
wt_toggle_def keep_toggle = panel_toggle(&pt.keep_bg, "keep bg~166~#05#~160~~161~", "keep bg~166~#01#~162~~163~");
wt_toggle_def hor_toggle = panel_toggle(&pt.hor, "hor~166~#05#~160~~161~", "hor~166~#01#~162~~163~");
wt_toggle_def ver_toggle = panel_toggle(&pt.ver, "ver~166~#05#~160~~161~", "ver~166~#01#~162~~163~");
wt_toggle_def dirh_toggle = panel_toggle(&pt.dirh, "dirH~166~#05#~160~~161~", "dirH~166~#01#~162~~163~");
wt_toggle_def dirv_toggle = panel_toggle(&pt.dirv, "dirV~166~#05#~160~~161~", "dirV~166~#01#~162~~163~");
wt_text_menu_of<2> photo_menu = panel_prev_next(picliner_menu_step);

const gui_placement picliner_rows[] = {
    {wt_bar, 1, 0, &v1_bar},          {wt_bar, 5, 0, &v2_bar},          {wt_bar, 9, 0, &v3_bar},
    {wt_bar, 13, 0, &v4_bar},         {wt_bar, 17, 0, &v5_bar},         {wt_bar, 21, 0, &v6_bar},
    {wt_bar, 25, 0, &v7_bar},         {wt_bar, 29, 0, &v8_bar},         {wt_bar, 33, 0, &v9_bar},
    {wt_bar, 37, 0, &v9_m_bar},       {wt_bar, 40, 0, &v9_s_bar},       {wt_bar, 43, 0, &v9_a_bar},
    {wt_bar, 21, 12, &v10_bar},       {wt_bar, 24, 12, &v11_bar},       {wt_bar, 27, 12, &v12_bar},
    {wt_bar, 30, 12, &v13_bar},       {wt_toggle, 1, 10, &keep_toggle}, {wt_toggle, 1, 12, &hor_toggle},
    {wt_toggle, 1, 14, &ver_toggle},  {wt_toggle, 1, 16, &dirh_toggle}, {wt_toggle, 1, 18, &dirv_toggle},
    {wt_text_menu, 20, 10, &photo_menu}, {GUI_PLACEMENT_END, 0, 0, nullptr},
};

}  // namespace

void picliner_menu_step(int32_t entry) { panel_list_step(&pt.photo, entry, picliner.list.count); }

void src_picliner(uint8_t msg, source_call* rec) {
  picliner_state* st = static_cast<picliner_state*>(rec->state);
  const char* owner = rec->name ? rec->name : PICLINER_OWNER;
  switch (msg) {
    case MSG_LOAD:
      picliner_load(owner);
      break;
    case MSG_ATTACH:
      picliner_attach(rec);
      break;
    case MSG_INPUT:
      photo_keys(rec, &st->photo, picliner.list.count);
      break;
    case MSG_RENDER:
      picliner_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      picliner_write(rec, st);
      break;
    case MSG_APPLY_LINE:
      picliner_apply(rec, st);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&picliner.list, owner, nullptr);
      break;
    case MSG_NOTIFY:
      picture_list_notify(&picliner.list, rec, nullptr);
      break;
    case MSG_BUILD_GUI:
      panel_pair_build(rec, &picliner.panel, "BLACK", picliner_rows);
      break;
    default:
      break;
  }
  source_report(rec, &picliner.templ, sizeof(picliner_state));
}

void picliner_reset() {
  panel_release(&picliner.panel);
  picture_list_reset(&picliner.list);
  picliner.templ = picliner_state{};
}
