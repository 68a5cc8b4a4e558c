// The mtadist source: distorts one picture column by column. Each output
// column shows one picture column stretched about the picture's middle by
// two sine waves, one travelling across the columns and one bent by the
// sound spectrum; the picture scrolls sideways and folds at its right edge.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/base/crt.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/imgcache.h"
#include "sources/picture/fields.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

// Sizes the three per-column stack arrays in mtadist_render, about 80 KiB together, so raising it
// costs stack. A wider frame is refused at load and drawn black at render.
constexpr int32_t MTADIST_COLUMNS = 4096;
constexpr int32_t MTADIST_PICTURES = 128;

// All fields are int32_t because mtadist_lines reaches them by byte offset. Their order matters
// too: mtadist_defaults fills them by position, so a moved field would silently take another's
// default.
struct mtadist_state {
  int32_t div1_add, div1_mul, div2_add, div2_mul;
  int32_t time1, time1_mul, time1_amp;
  int32_t time2, time2_amp, time2_fft_mul;
  int32_t hor_shift_speed, hor_fft_mul;
  int32_t pic;
};

struct mtadist_module {
  picture_list list;
  mtadist_state templ;
  source_panel panel;
};
mtadist_module mtadist;

constexpr const char* MTADIST_OWNER = "mtadist";

// The field's own name becomes the key of its state line, so renaming a field also changes which
// lines are recognised.
#define MD_I(n, lo, hi) {#n, offsetof(mtadist_state, n), 0, lo, hi}
const field_line mtadist_lines[] = {
    MD_I(div1_add, 0, 64),      MD_I(div1_mul, 0, 4096),      MD_I(div2_add, 0, 64),
    MD_I(div2_mul, 0, 4096),    MD_I(time1, 1, 60000),        MD_I(time1_mul, 0, 64),
    MD_I(time1_amp, 0, 2048),   MD_I(time2, 1, 60000),        MD_I(time2_amp, 0, 2048),
    MD_I(time2_fft_mul, 1, 30000), MD_I(hor_shift_speed, 1, 128), MD_I(hor_fft_mul, 0, 60000),
    {nullptr, 0, 0, 0, 0},
};
#undef MD_I

// Reads the live list count, so the cap holds only if each accepted picture is counted before the
// next is tested.
int mtadist_fits(const picture* p) {
  return mtadist.list.count < MTADIST_PICTURES && p->width >= gfx_frame_width && p->height >= gfx_frame_height;
}

void mtadist_defaults(mtadist_state* st) {
  *st = mtadist_state{10, 256, 0, 256, 4000, 3, 360, 6000, 360, 5, 25, 5, 0};
}

// The spectrum value for a column group, the index kept inside the array.
float spectrum_at(const float* spec, int64_t i) { return spec[std::min<int64_t>(i, spectrum_count - 1)]; }

void mtadist_render(source_call* rec, const mtadist_state* st) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  uint32_t* F = *rec->frame;
  const size_t bytes = size_t(W) * H * 4;
  picture P{};
  if (mtadist.list.count == 0 || !picture_resolve(rec->slot, st->pic, &mtadist.list, &P) || !P.pixels ||
      P.width <= 0 || P.height <= 0 || W > MTADIST_COLUMNS || H <= 0) {
    std::memset(F, 0, bytes);
    return;
  }
  const float* spec = spectrum_bins();
  float S = 0;
  for (int i = 0; i < spectrum_count; ++i) S += spec[i];
  // The sum of the spectrum widens the column groups that share one bin. The factor is 1/256, so
  // with the defaults (256 and 10) a sum of 2.5 gives 12 columns per group. The floor of 1 keeps x
  // / d1 and x / d2 from dividing by zero.
  const int64_t d1 = std::max<int64_t>(1, int64_t(float(float(st->div1_mul) * 0.00390625f * S + float(st->div1_add))));
  const int64_t d2 = std::max<int64_t>(1, int64_t(float(float(st->div2_mul) * 0.00390625f * S + float(st->div2_add))));
  const int64_t now = rec_clock;
  const int64_t pw = P.width, ph = P.height;
  // A larger hor_shift_speed scrolls more slowly: at 25 the picture moves one column per 25 units
  // of the clock.
  const int64_t shift = (now / std::max(st->hor_shift_speed, 1)) % pw;

  int32_t col[MTADIST_COLUMNS];    // picture column of each output column
  int64_t step[MTADIST_COLUMNS];   // 16.16 row step
  int64_t pos[MTADIST_COLUMNS];    // 16.16 picture row of the current output row
  for (int32_t x = 0; x < W; ++x) {
    const double a1 = periodic_sin(int64_t(st->time1_mul) * x + now, st->time1);
    const int64_t t2 = int64_t(spectrum_at(spec, x / d1) * float(st->time2_fft_mul));
    const double a2 = periodic_sin(t2 + now, st->time2);
    // h is the number of picture rows spread over the frame's height, so a small h magnifies. The
    // upper limit is applied last and wins for pictures of 32 rows or fewer.
    int64_t h = int64_t(a1 * st->time1_amp + double(ph - H) + a2 * st->time2_amp);
    h = std::min(std::max<int64_t>(h, 32), ph - 1);
    int64_t c = int64_t(spectrum_at(spec, x / d2) * float(st->hor_fft_mul)) + shift + x;
    c = std::llabs(c);
    // Folds once at the right edge: with pw = 100, column 130 becomes 69. Beyond two widths the
    // result is negative, and the modulo and addition bring it back: 250 gives -51, then 49.
    if (c >= pw) c = 2 * pw - 1 - c;
    c %= pw;
    if (c < 0) c += pw;
    col[x] = int32_t(c);
    // With h = 540 and H = 1080 the step is 32768, half a picture row per output row. Rounding
    // down, together with the centred start below, keeps the last row read inside the picture.
    step[x] = (h << 16) / H;
    pos[x] = ((ph - h) >> 1) << 16;
  }
  // Row by row: the frame is written in memory order.
  const uint32_t* src = reinterpret_cast<const uint32_t*>(P.pixels);
  for (int32_t y = 0; y < H; ++y) {
    uint32_t* row = F + int64_t(y) * W;
    for (int32_t x = 0; x < W; ++x) {
      row[x] = src[(pos[x] >> 16) * pw + col[x]];
      // Each column keeps its own position between rows, which is what allows the row-by-row
      // order.
      pos[x] += step[x];
    }
  }
}

void mtadist_apply(const source_call* rec, mtadist_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  if (std::strcmp(f.name, "pic")) {
    field_lines_apply(&f, st, mtadist_lines);
    return;
  }
  // A value is tried as a picture name first. A cached picture that is not in this source's list
  // leaves the selection as it was.
  if (const picture* p = imgcache_find(f.value)) {
    const int32_t i = picture_list_index(&mtadist.list, p);
    if (i >= 0) st->pic = i;
    return;
  }
  const int32_t v = crt_atoi(f.value);
  // Negative selectors down to SELECTOR_MIN are accepted; a number outside the range is ignored.
  if (v >= SELECTOR_MIN && v < mtadist.list.count) st->pic = v;
}

// ---- panel ---------------------------------------------------------------------

mtadist_state& dt = mtadist.templ;
// The bars edit the template state directly, and their limits repeat those in mtadist_lines, so
// change both together.
wt_bar_def d1a_bar = panel_bar("d1a", 2051, 0, 64, &dt.div1_add);
wt_bar_def d1m_bar = panel_bar("d1m", 2051, 0, 4096, &dt.div1_mul);
wt_bar_def d2a_bar = panel_bar("d2a", 2051, 0, 64, &dt.div2_add);
wt_bar_def d2m_bar = panel_bar("d2m", 2051, 0, 4096, &dt.div2_mul);
wt_bar_def t1_bar = panel_bar("t_1", 2051, 1, 60000, &dt.time1);
wt_bar_def t1m_bar = panel_bar("t1m", 2051, 0, 64, &dt.time1_mul);
wt_bar_def t1a_bar = panel_bar("t1a", 2051, 0, 2048, &dt.time1_amp);
wt_bar_def t2_bar = panel_bar("t_2", 2051, 1, 60000, &dt.time2);
wt_bar_def t2a_bar = panel_bar("t2a", 2051, 0, 2048, &dt.time2_amp);
wt_bar_def t2m_bar = panel_bar("t2m", 2051, 1, 30000, &dt.time2_fft_mul);
wt_bar_def hs_bar = panel_bar("h_s", 2051, 1, 128, &dt.hor_shift_speed);
wt_bar_def hfm_bar = panel_bar("hfm", 2051, 0, 60000, &dt.hor_fft_mul);
wt_int_def pic_field = panel_int("", -4, 0, &dt.pic);

const gui_placement mtadist_rows[] = {
    {wt_bar, 1, 0, &d1a_bar},  {wt_bar, 5, 0, &d1m_bar},  {wt_bar, 9, 0, &d2a_bar},  {wt_bar, 13, 0, &d2m_bar},
    {wt_bar, 17, 0, &t1_bar},  {wt_bar, 21, 0, &t1m_bar}, {wt_bar, 25, 0, &t1a_bar}, {wt_bar, 29, 0, &t2_bar},
    {wt_bar, 33, 0, &t2a_bar}, {wt_bar, 37, 0, &t2m_bar}, {wt_bar, 1, 10, &hs_bar},  {wt_bar, 5, 10, &hfm_bar},
    {wt_int, 20, 10, &pic_field}, {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void mtadist_panel(source_call* rec) {
  // The list is filled after static setup, so the maximum is refreshed before each build; an empty
  // list gives -1.
  pic_field.max = mtadist.list.count - 1;
  panel_pair_build(rec, &mtadist.panel, "BLACK", mtadist_rows);
}

}  // namespace

void src_mtadist(uint8_t msg, source_call* rec) {
  mtadist_state* st = static_cast<mtadist_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      // The per-column arrays hold one entry per frame column.
      if (gfx_frame_width > MTADIST_COLUMNS) rec->error = 1;
      break;
    case MSG_ATTACH:
      // Defaults go into the template, not into rec->state.
      mtadist_defaults(&mtadist.templ);
      break;
    case MSG_INPUT: {
      const char key = source_key(rec);
      if (key == 'Q') st->pic = selector_step(st->pic, -1, mtadist.list.count);
      if (key == 'W') st->pic = selector_step(st->pic, 1, mtadist.list.count);
      break;
    }
    case MSG_RENDER:
      mtadist_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      // The picture has no entry in mtadist_lines, so it is written separately, as mtadist_apply
      // reads it separately.
      picture_value_write(rec, "pic", st->pic, &mtadist.list);
      field_lines_write(rec, st, mtadist_lines);
      break;
    case MSG_APPLY_LINE:
      mtadist_apply(rec, st);
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&mtadist.list, rec->name ? rec->name : MTADIST_OWNER, mtadist_fits);
      break;
    case MSG_BUILD_GUI:
      mtadist_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &mtadist.templ, sizeof(mtadist_state));
}

void mtadist_reset() {
  panel_release(&mtadist.panel);
  picture_list_reset(&mtadist.list);
  // Leaves zeros rather than the defaults, which return with the next MSG_ATTACH.
  std::memset(&mtadist.templ, 0, sizeof mtadist.templ);
}
