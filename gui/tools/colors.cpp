// The colours tool. It keeps no state of its own: the panel is bound to the
// model viewer's colour bands and dot groups, so both panel copies, the
// viewer's state lines and the picture sources' "col" buttons share one set
// of numbers.
#include "gui/tools/colors.h"

#include "gui/widgets/panel_frame.h"
#include "sources/3d/colours.h"

namespace {

struct colors_module {
  uint8_t templ;  // the one-byte state nothing reads
  source_panel panel;
};
colors_module colors;

wt_colour_def band_picker(int32_t* band) { return wt_colour_def{&band[0], &band[1], &band[2], -1, "^HELP^", 0, {}, 0, 0}; }
wt_colour_def band_pickers[5] = {band_picker(col1), band_picker(col2), band_picker(col3), band_picker(col4),
                                 band_picker(col5)};

// The widgets of one dot group, at rows r .. r + 3.
struct dot_widgets {
  wt_int_def col, size;
  wt_bar_def sin, amp, mul;
  wt_toggle_def wrap;
  wt_bar_def size_sin, size_amp, size_mul, zsub;
};
constexpr int32_t FLAT_BAR = 268;  // 12 cells wide, one high
dot_widgets dot_widgets_of(view3d_dot_params* d, const char* col_label, const char* size_label) {
  return {panel_int(col_label, 0, 31, &d->col),
          panel_int(size_label, 0, 39, &d->size),
          panel_bar("sin", FLAT_BAR, 1, 20000, &d->sin),
          panel_bar("amp", FLAT_BAR, 0, 39, &d->amp),
          panel_bar("mul", FLAT_BAR, 1, 20000, &d->mul),
          panel_toggle(&d->size_wrap, "size wrap~166~#05#~160~~161~", "size wrap~166~#01#~162~~163~"),
          panel_bar("ssn", FLAT_BAR, 1, 20000, &d->size_sin),
          panel_bar("sam", FLAT_BAR, 0, 39, &d->size_amp),
          panel_bar("sml", FLAT_BAR, 1, 20000, &d->size_mul),
          panel_bar("z--", FLAT_BAR, 1, 512, &d->zsub)};
}
dot_widgets dots1 = dot_widgets_of(&view3d_dots[0], "#02#~169~dot1 col", "#02#~169~dot1 size");
dot_widgets dots2 = dot_widgets_of(&view3d_dots[1], "#02#~169~dot2 col", "#02#~169~dot2 size");
dot_widgets dots3 = dot_widgets_of(&view3d_dots[2], "#02#~169~dot3 col", "#02#~169~dot3 size");

#define DOT_ROWS(g, r)                                                                                         \
  {wt_int, 1, r, &g.col}, {wt_int, 1, r + 2, &g.size}, {wt_bar, 18, r, &g.sin}, {wt_bar, 18, r + 1, &g.amp},   \
      {wt_bar, 18, r + 2, &g.mul}, {wt_toggle, 15, r + 3, &g.wrap}, {wt_bar, 33, r, &g.size_sin},               \
      {wt_bar, 33, r + 1, &g.size_amp}, {wt_bar, 33, r + 2, &g.size_mul}, {wt_bar, 33, r + 3, &g.zsub}
const gui_placement colors_rows[] = {
    {wt_colour, 1, 0, &band_pickers[0]},  {wt_colour, 7, 0, &band_pickers[1]}, {wt_colour, 13, 0, &band_pickers[2]},
    {wt_colour, 19, 0, &band_pickers[3]}, {wt_colour, 25, 0, &band_pickers[4]}, DOT_ROWS(dots1, 7),
    DOT_ROWS(dots2, 12),                  DOT_ROWS(dots3, 17),                 {GUI_PLACEMENT_END, 0, 0, nullptr},
};
#undef DOT_ROWS

}  // namespace

void src_colors(uint8_t msg, source_call* rec) {
  if (msg == MSG_BUILD_GUI) panel_pair_build(rec, &colors.panel, "QD-COLORS", colors_rows);
  source_report(rec, &colors.templ, 1);
}

void colors_reset() {
  panel_release(&colors.panel);
  colors.templ = 0;
}
