// The lumatron source: two layers keyed by the brightness of a first
// picture. Layer 1 shows picture 1 where its brightness lies in band 1,
// layer 2 shows picture 2 where picture 1's brightness lies in band 2; each
// layer slides across the frame at its own speed. A picture is a frame-sized
// picture of another owner or the live frame of another deck.
#include <cstddef>
#include <cstring>

#include "gfx/frames.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/kernels.h"
#include "gfx/raster/pixel.h"
#include "sources/3d/colours.h"
#include "sources/picture/fields.h"
#include "sources/picture/frame.h"
#include "sources/picture/sources.h"

namespace {

struct lumatron_state {
  int32_t pic1, pic2;
  int32_t x1, y1, x2, y2;
  int32_t dx1, dy1;  // pixels per millisecond
  int32_t lo1, hi1;  // brightness band of layer 1 (low bytes)
  int32_t dx2, dy2;
  int32_t lo2, hi2;
  uint8_t keep_bg;
  uint8_t overlay;  // stored and written back only
  uint8_t col_r, col_g, col_b;
};

struct lumatron_module {
  picture_list list;
  lumatron_state templ;
  source_panel panel;
};
lumatron_module lumatron;

constexpr const char* LUMATRON_OWNER = "lumatron";

#define LT_B(n, f, lo, hi) {n, offsetof(lumatron_state, f), 1, lo, hi}
// In the order they are written, after the two pictures.
const field_line lumatron_lines[] = {
    LT_B("keep_bg", keep_bg, 0, 1), LT_B("overlay", overlay, 0, 1), LT_B("col_r", col_r, 0, 255),
    LT_B("col_g", col_g, 0, 255),   LT_B("col_b", col_b, 0, 255),   {nullptr, 0, 0, 0, 0},
};
#undef LT_B

void lumatron_defaults(lumatron_state* st) {
  *st = lumatron_state{};
  st->keep_bg = 1;
  st->col_r = st->col_g = st->col_b = 255;
}

int frame_sized(const picture* pic) { return pic->width == gfx_frame_width && pic->height == gfx_frame_height; }

// One position moved by step x speed, then brought back into 0 .. size - 1
// by one correction (a step past a whole size stays outside and is clipped).
int32_t slide(int32_t pos, int32_t speed, int32_t step, int32_t size) {
  int64_t p = int64_t(pos) + int64_t(step) * speed;
  if (p < 0)
    p += size;
  else if (p >= size)
    p -= size;
  return int32_t(p);  // a position far outside wraps in 32 bits and stays clipped away
}

void lumatron_step(const source_call* rec, lumatron_state* st) {
  const int32_t W = gfx_frame_width, H = gfx_frame_height, s = rec->time_step;
  st->x1 = slide(st->x1, st->dx1, s, W);
  st->y1 = slide(st->y1, st->dy1, s, H);
  st->x2 = slide(st->x2, st->dx2, s, W);
  st->y2 = slide(st->y2, st->dy2, s, H);
}

// pix_luma8 covers whole groups of eight columns; a frame width that is not
// a multiple of eight leaves pixels at the end of the run, taken here with
// the kernel's formula.
void luma_tail(uint8_t* luma, const uint32_t* src) {
  const int64_t n = int64_t(gfx_frame_width) * gfx_frame_height;
  for (int64_t i = int64_t(gfx_frame_width / 8) * 8 * gfx_frame_height; i < n; ++i) {
    const uint32_t v = src[i];
    luma[i] = uint8_t(((v & 255) * 28 + (v >> 8 & 255) * 151) / 256 + (v >> 16 & 255) * 76 / 256);
  }
}

void lumatron_render(source_call* rec, const lumatron_state* st) {
  uint32_t* frame = *rec->frame;
  const size_t bytes = size_t(gfx_frame_width) * gfx_frame_height * 4;
  uint32_t* keep = kept_frame(st->keep_bg, rec->slot);
  if (keep) std::memcpy(frame, keep, bytes);
  uint32_t** work = slot_frame(FRAME_ROLE_WORK, rec->slot);
  uint32_t** aux = slot_frame(FRAME_ROLE_AUX, rec->slot);
  picture p1{}, p2{};
  if (work && *work && aux && *aux && picture_resolve(rec->slot, st->pic1, &lumatron.list, &p1) &&
      picture_resolve(rec->slot, st->pic2, &lumatron.list, &p2) && frame_sized(&p1) && frame_sized(&p2)) {
    gfx_clear_frame(frame);
    uint8_t* luma = reinterpret_cast<uint8_t*>(*work);
    const uint32_t* src = reinterpret_cast<const uint32_t*>(p1.pixels);
    pix_luma8(luma, src);
    luma_tail(luma, src);
    // Each layer: its picture's pixels, opaque where picture 1's brightness
    // lies in the layer's band and clear elsewhere, blended by alpha.
    gfx_blit_alpha_band(frame, st->x1, st->y1, &p1, luma, uint8_t(st->lo1), uint8_t(st->hi1));
    gfx_blit_alpha_band(frame, st->x2, st->y2, &p2, luma, uint8_t(st->lo2), uint8_t(st->hi2));
  }
  if (keep) std::memcpy(keep, frame, bytes);
}

// "next" (1) steps a selector to (v + 1) mod count, the remainder taking the
// dividend's sign, so deck selectors step up toward the list; "prev" (0)
// steps down, below 0 to the last entry.
void selector_menu_step(int32_t* v, int32_t entry) {
  const int32_t count = lumatron.list.count;
  if (entry == 1) {
    if (count > 0) *v = int32_t((int64_t(*v) + 1) % count);
  } else if (entry == 0) {
    *v = *v - 1 < 0 ? count - 1 : *v - 1;
  }
}

// ---- panel ---------------------------------------------------------------------

lumatron_state& lt = lumatron.templ;
wt_int_def dx1_field = panel_int("-x", -32, 32, &lt.dx1);
wt_int_def dy1_field = panel_int("-y", -32, 32, &lt.dy1);
wt_bar_def lo1_bar = panel_bar("1s", 1026, 0, 255, &lt.lo1);
wt_bar_def hi1_bar = panel_bar("1e", 1026, 0, 255, &lt.hi1);
wt_int_def dx2_field = panel_int("-x", -32, 32, &lt.dx2);
wt_int_def dy2_field = panel_int("-y", -32, 32, &lt.dy2);
wt_bar_def lo2_bar = panel_bar("2s", 1026, 0, 255, &lt.lo2);
wt_bar_def hi2_bar = panel_bar("2e", 1026, 0, 255, &lt.hi2);
wt_toggle_def overlay_toggle =
    panel_toggle(&lt.overlay, "overlay~166~#05#~160~~161~", "overlay~166~#01#~162~~163~");
wt_toggle_def keep_toggle = panel_toggle(&lt.keep_bg, "keep bg~166~#05#~160~~161~", "keep bg~166~#01#~162~~163~");
wt_text_menu_of<2> pic1_menu = panel_prev_next(lumatron_pic1_step);
wt_int_def pic1_field = panel_int("", SELECTOR_MIN, 0, &lt.pic1);
wt_text_menu_of<2> pic2_menu = panel_prev_next(lumatron_pic2_step);
wt_int_def pic2_field = panel_int("", SELECTOR_MIN, 0, &lt.pic2);
wt_button_def col_button{"col", lumatron_col_take, "^HELP^"};

const gui_placement lumatron_rows[] = {
    {wt_int, 1, 2, &dx1_field},         {wt_int, 1, 3, &dy1_field},        {wt_bar, 1, 4, &lo1_bar},
    {wt_bar, 4, 4, &hi1_bar},           {wt_int, 6, 2, &dx2_field},        {wt_int, 6, 3, &dy2_field},
    {wt_bar, 6, 4, &lo2_bar},           {wt_bar, 10, 4, &hi2_bar},         {wt_toggle, 1, 11, &overlay_toggle},
    {wt_toggle, 1, 10, &keep_toggle},   {wt_text_menu, 20, 10, &pic1_menu}, {wt_int, 30, 10, &pic1_field},
    {wt_text_menu, 20, 11, &pic2_menu}, {wt_int, 30, 11, &pic2_field},     {wt_button, 43, 21, &col_button},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

void lumatron_panel(source_call* rec) {
  pic1_field.max = pic2_field.max = lumatron.list.count - 1;
  panel_pair_build(rec, &lumatron.panel, "lumatron", lumatron_rows);
}

}  // namespace

void lumatron_col_take() {
  lt.col_r = uint8_t(col1[0]), lt.col_g = uint8_t(col1[1]), lt.col_b = uint8_t(col1[2]);
}

void lumatron_pic1_step(int32_t entry) { selector_menu_step(&lumatron.templ.pic1, entry); }
void lumatron_pic2_step(int32_t entry) { selector_menu_step(&lumatron.templ.pic2, entry); }

void src_lumatron(uint8_t msg, source_call* rec) {
  lumatron_state* st = static_cast<lumatron_state*>(rec->state);
  switch (msg) {
    case MSG_ATTACH:
      lumatron_defaults(&lumatron.templ);
      break;
    case MSG_TIME_STEP:
      lumatron_step(rec, st);
      break;
    case MSG_INPUT:
      two_pictures_keys(rec, &st->pic1, &st->pic2, lumatron.list.count);
      break;
    case MSG_RENDER:
      lumatron_render(rec, st);
      break;
    case MSG_WRITE_STATE:
      two_pictures_write(rec, st->pic1, st->pic2, &lumatron.list);
      field_lines_write(rec, st, lumatron_lines);
      break;
    case MSG_APPLY_LINE:
      two_pictures_apply(rec, st, &st->pic1, &st->pic2, &lumatron.list, lumatron_lines,
                         "lumatron: image %s not found");
      break;
    case MSG_ALL_LOADED:
      picture_list_collect(&lumatron.list, rec->name ? rec->name : LUMATRON_OWNER, frame_sized);
      break;
    case MSG_BUILD_GUI:
      lumatron_panel(rec);
      break;
    default:
      break;
  }
  source_report(rec, &lumatron.templ, sizeof(lumatron_state));
}

void lumatron_reset() {
  panel_release(&lumatron.panel);
  picture_list_reset(&lumatron.list);
  lumatron.templ = lumatron_state{};
}
