// The GL scene source's panel: two identical "ASD" windows over the
// template's fields.
#include "sources/scenekit/glscene.h"

namespace {

// The bars, the pad and the toggles below are given addresses of this template's fields, so they
// work on glscene.templ directly, without a callback.
glscene_state& t = glscene.templ;

// This number goes through glscene_fx_get and glscene_fx_set instead of a field address, so a
// change runs code.
wt_int_cb_def fx_field{"#02#~169~fx", 0, 9, glscene_fx_get, glscene_fx_set, -1, "^HELP^"};
wt_text_menu_of<1> restart_menu{{1, glscene_restart}, {{0, 0, "#09#>r<", "^HELP^"}}};
wt_bar_def sl1_bar = panel_bar("sl1", 0x803, 0, 1024, &t.sl1);
// The per bars begin at 1 where the sl and amp bars begin at 0, which keeps a per field from being
// dragged to zero.
wt_bar_def sld1_per_bar = panel_bar("t", 0x801, 1, 10000, &t.sld1_per);
wt_bar_def sld1_amp_bar = panel_bar("a", 0x801, 0, 1024, &t.sld1_amp);
wt_bar_def sl2_bar = panel_bar("sl2", 0x803, 0, 1024, &t.sl2);
wt_bar_def sld2_per_bar = panel_bar("t", 0x801, 1, 10000, &t.sld2_per);
wt_bar_def sld2_amp_bar = panel_bar("a", 0x801, 0, 1024, &t.sld2_amp);
wt_bar_def sl3_bar = panel_bar("sl3", 0x803, 0, 1024, &t.sl3);
wt_bar_def sld3_per_bar = panel_bar("t", 0x801, 1, 10000, &t.sld3_per);
wt_bar_def sld3_amp_bar = panel_bar("a", 0x801, 0, 1024, &t.sld3_amp);
wt_bar_def time_per_bar = panel_bar("t", 0x801, 1, 10000, &t.time_per);
wt_bar_def time_amp_bar = panel_bar("a", 0x801, 0, 1024, &t.time_amp);
wt_bar_def time2_per_bar = panel_bar("t", 0x801, 1, 10000, &t.time2_per);
wt_bar_def time2_amp_bar = panel_bar("a", 0x801, 0, 1024, &t.time2_amp);
// The pad is 65 x 65 pixels, as the other sources' pads; the right button
// centres it.
wt_xy_def speed_pad = panel_pad(65, 65, -2000, 2000, -2000, 2000, 0, 0, &t.speed, &t.scratch);
wt_int_def speed_mul_field = panel_int("#02#~169~spd mul", 1, 255, &t.speed_mul);
wt_int_def time_wrap_field = panel_int("#02#~169~time wrap", 1, 999, &t.time_wrap);
wt_bar_def time_shift_bar = panel_bar("start ", 0x120, 0, 120000, &t.time_shift);
wt_toggle_def keep_time_toggle =
    panel_toggle(&t.keep_time, "keep time~166~#05#~160~~161~", "keep time~166~#01#~162~~163~");
wt_toggle_def pause_toggle = panel_toggle(&t.pause, "pause~166~#05#~160~~161~", "pause~166~#01#~162~~163~");

// The widget function and the definition in a row must be of the same kind, as wt_bar with a
// wt_bar_def. The sl groups are 6 apart: 1, 4, 5, then 7, 10, 11, then 13, 16, 17. No count is
// passed along with the table, so the GUI_PLACEMENT_END row has to stay last.
const gui_placement glscene_rows[] = {
    {wt_int_cb, 1, 0, &fx_field},
    {wt_text_menu, 1, 1, &restart_menu},
    {wt_bar, 1, 3, &sl1_bar},
    {wt_bar, 4, 3, &sld1_per_bar},
    {wt_bar, 5, 3, &sld1_amp_bar},
    {wt_bar, 7, 3, &sl2_bar},
    {wt_bar, 10, 3, &sld2_per_bar},
    {wt_bar, 11, 3, &sld2_amp_bar},
    {wt_bar, 13, 3, &sl3_bar},
    {wt_bar, 16, 3, &sld3_per_bar},
    {wt_bar, 17, 3, &sld3_amp_bar},
    {wt_bar, 23, 3, &time_per_bar},
    {wt_bar, 24, 3, &time_amp_bar},
    {wt_bar, 25, 3, &time2_per_bar},
    {wt_bar, 26, 3, &time2_amp_bar},
    {wt_xy, 30, 0, &speed_pad},
    {wt_int, 30, 10, &speed_mul_field},
    {wt_int, 13, 0, &time_wrap_field},
    {wt_bar, 7, 13, &time_shift_bar},
    {wt_toggle, 1, 15, &keep_time_toggle},
    {wt_toggle, 20, 15, &pause_toggle},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

}  // namespace

// Both windows get the same rows, and so the same definitions and template fields: an edit in one
// changes what the other works on.
void glscene_panels_build(source_call* rec) { panel_pair_build(rec, &glscene.panel, "ASD", glscene_rows); }
