// The picplasma source: draws a picture as a flowing plasma. Every output
// row copies source pixels while the step through the picture follows each
// copied pixel's blue byte, two sine waves of the clock and the row number.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/startup/clock.h"
#include "sources/picture/fields.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

struct picplasma_state {
  int32_t pic;
  int32_t reserved;
  int32_t sway_period;  // v1
  int32_t sway_width;   // v2
  int32_t base_step;    // v3
  int32_t step_period;  // v4
  int32_t row_period;   // v5
  int32_t row_strength; // v6
  int32_t step_amp;     // v7
  int32_t step_gain;    // v8
  int32_t spare[4];
};

struct picplasma_module {
  picture_list list;
  picplasma_state templ;
  source_panel panel;
};
picplasma_module picplasma;

constexpr const char* PICPLASMA_OWNER = "picplasma";

// ---- panel ---------------------------------------------------------------------

picplasma_state& pt = picplasma.templ;
wt_bar_def v1_bar = panel_bar("shtt", 2052, 1, 10000, &pt.sway_period);
wt_bar_def v2_bar = panel_bar("shta", 2052, 1, 2048, &pt.sway_width);
wt_bar_def v3_bar = panel_bar("add", 2052, 0, 64, &pt.base_step);
wt_bar_def v4_bar = panel_bar("sint", 2052, 1, 10000, &pt.step_period);
wt_bar_def v5_bar = panel_bar("snt2", 2052, 1, 10000, &pt.row_period);
wt_bar_def v6_bar = panel_bar("tmam", 2052, 0, 64, &pt.row_strength);
wt_bar_def v7_bar = panel_bar("tam2", 2052, 0, 64, &pt.step_amp);
wt_bar_def v8_bar = panel_bar("smul", 2052, 0, 1024, &pt.step_gain);
// Steps as the Q and W keys do, over the decks' frames too.
wt_text_menu_of<2> pic_menu = panel_prev_next(
    [](int32_t item) { pt.pic = selector_step(pt.pic, item == 1 ? 1 : -1, picplasma.list.count); });
wt_int_def pic_field = panel_int("", -4, 0, &pt.pic);

const gui_placement picplasma_rows[] = {
    {wt_bar, 1, 0, &v1_bar},  {wt_bar, 6, 0, &v2_bar},  {wt_bar, 11, 0, &v3_bar},
    {wt_bar, 16, 0, &v4_bar}, {wt_bar, 21, 0, &v5_bar}, {wt_bar, 26, 0, &v6_bar},
    {wt_bar, 31, 0, &v7_bar}, {wt_bar, 36, 0, &v8_bar}, {wt_text_menu, 20, 10, &pic_menu},
    {wt_int, 20, 11, &pic_field}, {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void picplasma_panel(source_call* rec) {
  pic_field.max = picplasma.list.count - 1;
  panel_pair_build(rec, &picplasma.panel, "PICPLASMA", picplasma_rows);
}

#define PP_I(n, f) {n, offsetof(picplasma_state, f), 0, 0, 100000}
const field_line picplasma_lines[] = {
    PP_I("v1", sway_period), PP_I("v2", sway_width),   PP_I("v3", base_step), PP_I("v4", step_period),
    PP_I("v5", row_period),  PP_I("v6", row_strength), PP_I("v7", step_amp),  PP_I("v8", step_gain),
    {nullptr, 0, 0, 0, 0},
};
#undef PP_I

void picplasma_defaults(picplasma_state* st) {
  std::memset(st, 0, sizeof *st);
  st->pic = picplasma.list.count ? 0 : -2;
  st->reserved = -1;
  st->sway_period = 5000;
  st->sway_width = 1024;
  st->base_step = 4;
  st->step_period = 3000;
  st->row_period = 4000;
  st->row_strength = 16;
  st->step_amp = 24;
  st->step_gain = 1024;
}

void picplasma_input(const source_call* rec, picplasma_state* st) {
  const char key = source_key(rec);
  if (key == 'Q') st->pic = selector_step(st->pic, -1, picplasma.list.count);
  if (key == 'W') st->pic = selector_step(st->pic, 1, picplasma.list.count);
}

// The per-row step table: a rise from 0 to step over blue 0..127 and a fall
// back to 0 over 128..255.
void step_table(int64_t* table, int64_t step) {
  for (int64_t i = 0; i < 128; ++i) {
    table[i] = i * step / 127;
    table[128 + i] = (127 - i) * step / 127;
  }
}

// One row's walk through the picture: the index it is at and its steps.
struct plasma_walk {
  int64_t i;
  int64_t table[256];
};

// N rows side by side: each pixel's next index waits on that pixel's load,
// so one row alone is a chain of dependent loads; N chains in flight hide
// the latency. Every row takes the same steps as it would alone.
template <int N>
void walk_rows(uint32_t* const* rows, const plasma_walk* wk, int32_t W, const uint32_t* src, int64_t end) {
  int64_t i[N];
  for (int k = 0; k < N; ++k) i[k] = wk[k].i;
  for (int32_t x = 0; x < W; ++x) {
    for (int k = 0; k < N; ++k) {
      if (uint64_t(i[k]) >= uint64_t(end)) i[k] = 0;  // past the end or negative
      const uint32_t v = src[i[k]];
      rows[k][x] = v;
      i[k] += 1 + wk[k].table[v & 0xFF];
    }
  }
}

constexpr int PLASMA_ROWS = 8;

void picplasma_render(source_call* rec, const picplasma_state* st) {
  picture p{};
  if (!picture_resolve(rec->slot, st->pic, &picplasma.list, &p)) return;
  const int64_t w = p.width, h = p.height, end = w * h;
  if (w <= 0 || h <= 0 || !p.pixels) return;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(p.pixels);
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  const int64_t T = rec_clock;
  const int64_t a1 = st->sway_width / 2;
  const int64_t x0 = int64_t(double(a1) + double(a1) * periodic_sin(T, st->sway_period));
  const int64_t a7 = st->step_amp / 2;
  uint32_t* out = *rec->frame;
  plasma_walk wk[PLASMA_ROWS];
  uint32_t* rows[PLASMA_ROWS];
  for (int32_t y0 = 0; y0 < H; y0 += PLASMA_ROWS) {
    const int n = std::min(PLASMA_ROWS, H - y0);
    for (int k = 0; k < n; ++k) {
      const int32_t y = y0 + k;
      wk[k].i = (y % h) * w + x0;
      const int64_t a6 = int64_t(st->row_strength) * y / 2;
      const int64_t d = int64_t(double(a6) + double(a6) * periodic_sin(T, st->row_period));
      const int64_t e = int64_t(double(a7) + double(a7) * periodic_sin(T - d, st->step_period));
      // Formed in 64 bits; the walk only moves forward.
      const int64_t step = std::max<int64_t>(0, st->base_step + ((int64_t(st->step_gain) * e) >> 10));
      step_table(wk[k].table, step);
      rows[k] = out + int64_t(y) * W;
    }
    if (n == PLASMA_ROWS)
      walk_rows<PLASMA_ROWS>(rows, wk, W, src, end);
    else
      for (int k = 0; k < n; ++k) walk_rows<1>(rows + k, wk + k, W, src, end);
  }
}

void picplasma_apply(const source_call* rec, picplasma_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (!std::strcmp(f.name, "pic"))
    picture_value_apply(&st->pic, f.value, &picplasma.list, "Picplasma: image %s not found");
  else
    field_lines_apply(&f, st, picplasma_lines);
}

}  // namespace

void src_picplasma(uint8_t msg, source_call* rec) {
  picplasma_state* st = static_cast<picplasma_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      picplasma_defaults(&picplasma.templ);
      break;
    case MSG_INPUT:
      picplasma_input(rec, st);
      break;
    case MSG_RENDER:
      picplasma_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      picture_value_write(rec, "pic", st->pic, &picplasma.list);
      field_lines_write(rec, st, picplasma_lines);
      break;
    case MSG_APPLY_LINE:
      picplasma_apply(rec, st);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&picplasma.list, rec->name ? rec->name : PICPLASMA_OWNER, nullptr);
      break;
    case MSG_NOTIFY:
      picture_list_notify(&picplasma.list, rec, nullptr);
      break;
    case MSG_BUILD_GUI:
      picplasma_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &picplasma.templ, sizeof(picplasma_state));
}

void picplasma_reset() {
  panel_release(&picplasma.panel);
  picture_list_reset(&picplasma.list);
  std::memset(&picplasma.templ, 0, sizeof picplasma.templ);
}
