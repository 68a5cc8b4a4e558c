// The poemviz panel: two cloned windows of bars, switches and buttons bound to
// the template, the selected banner's line and the layout menu.
#include <cstdio>

#include "sources/3d/colours.h"
#include "sources/picture/frame.h"
#include "sources/production/poemviz.h"

// ---- actions on the template -------------------------------------------------------

void poemviz_reset_pos() {
  // Back to plain values: the amplitudes (pos_xa, rot_xa and so on) at 0 flatten the waves, and
  // the periods go to 1, the lowest value their bars allow. The steady spins in rot_xadd, rot_yadd
  // and rot_zadd are left running; poemviz_reset_rot stops those.
  poemviz_state& t = poemviz.templ;
  t.x = t.y = -1;
  t.alfa_max = 255;
  t.hor_s = 0;
  // The depth window 0 to 512: the renderer skips a word whose rotated depth falls outside it.
  t.hor_e = 512;
  t.scale = 512;
  // With scale_time 0 the renderer takes scale itself as the focal length and adds no wave.
  t.scale_time = t.scale_amp = 0;
  t.pos_x = t.pos_xa = t.pos_y = t.pos_ya = t.pos_z = t.pos_za = 0;
  t.pos_xs = t.pos_ys = t.pos_zs = 1;
  t.rot_x = t.rot_xa = t.rot_y = t.rot_ya = t.rot_z = t.rot_za = 0;
  t.rot_xs = t.rot_ys = t.rot_zs = 1;
  t.offset_x = t.offset_z = 0;
  t.focal = 512.0f;
}

// An add of 0 means no spin in poemviz_angle; the base angles and their waves stay as they are.
void poemviz_reset_rot() { poemviz.templ.rot_xadd = poemviz.templ.rot_yadd = poemviz.templ.rot_zadd = 0; }

void poemviz_reset_shift() { poemviz.templ.shift_x = poemviz.templ.shift_y = poemviz.templ.shift_z = 0; }

// Zero is the neutral value, not an empty size: a line then runs from word to word in full, and a
// circle's radius is (0 + 256) * half the glyph width / 256, which is that half width.
void poemviz_reset_scales() { poemviz.templ.line_scale = poemviz.templ.circ_scale = 0; }

// The first four of the viewer's shared colours, each channel's low byte.
void poemviz_take_colours() {
  // col1 and col2 are the ends of the words' gradient, col3 colours the lines and col4 the
  // circles. The bytes are copied, so a later change of the shared colours needs another press.
  uint8_t* to[4] = {poemviz.templ.col1, poemviz.templ.col2, poemviz.templ.col3, poemviz.templ.col4};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 3; ++k) to[c][k] = uint8_t(colour_bands[c][k]);
}

void poemviz_layout_menu(int32_t item) {
  // An item outside the four cells of layout_menu changes nothing, so templ.layout keeps the last
  // valid choice.
  if (item < 0 || item > 3) return;
  // param1 and param2 go in as they stand at the moment of the pick.
  poemviz_layout(poemviz.templ.banner, item, poemviz.templ.param1, poemviz.templ.param2);
  poemviz.templ.layout = item;
}

const char* poemviz_gui_label() {
  // The index may be -1, the lowest value of banner_field, so it is checked before it reaches the
  // banner array.
  const int32_t i = poemviz.templ.banner;
  if (i < 0 || i >= poemviz.poemviz_banner_count)
    std::snprintf(poemviz.label, sizeof poemviz.label, "%-24s", "~181~no text");
  else
    std::snprintf(poemviz.label, sizeof poemviz.label, "~181~%-20.20s", poemviz.poemviz_banners[i].name);
  // The text lives in one buffer of the module, so the next call overwrites what an earlier caller
  // still points at.
  return poemviz.label;
}

// ---- widgets -------------------------------------------------------------------------

namespace {

// The tables below store addresses of the template's fields, so the widgets work on the template
// directly.
poemviz_state& pt = poemviz.templ;

// The three sizes pack height * 256 + width: 8 * 256 + 1 = 2049, 256 + 6 = 262, 256 + 3 = 259.
constexpr int32_t TALL = 2049;  // a bar 1 x 8 cells
constexpr int32_t FLAT = 262;   // a bar 6 x 1 cells
constexpr int32_t SHORT = 259;  // a bar 3 x 1 cells

// The word has to be a string literal, since it is joined to the markup at compile time to make
// the switch's two captions.
#define PV_SWITCH(word, field) panel_toggle(&pt.field, word "~166~#05#~160~~161~", word "~166~#01#~162~~163~")

// Each position or rotation group runs base, period, amplitude, and a rotation adds its spin time;
// only the first bar carries a label. Positions are in tenths, so 10000 moves the words by 1000
// units. The order must match top_columns entry by entry.
wt_bar_def top_bars[] = {
    panel_bar("posx", TALL, -10000, 10000, &pt.pos_x), panel_bar("", TALL, 1, 20000, &pt.pos_xs),
    panel_bar("", TALL, 0, 500, &pt.pos_xa),
    panel_bar("posy", TALL, -10000, 10000, &pt.pos_y), panel_bar("", TALL, 1, 20000, &pt.pos_ys),
    panel_bar("", TALL, 0, 500, &pt.pos_ya),
    panel_bar("posz", TALL, -20000, 20000, &pt.pos_z), panel_bar("", TALL, 1, 20000, &pt.pos_zs),
    panel_bar("", TALL, 0, 1000, &pt.pos_za),
    panel_bar("rotxa", TALL, 0, 1024, &pt.rot_x), panel_bar("", TALL, 1, 20000, &pt.rot_xs),
    panel_bar("", TALL, 0, 500, &pt.rot_xa), panel_bar("", TALL, -100000, 100000, &pt.rot_xadd),
    panel_bar("rotya", TALL, 0, 1024, &pt.rot_y), panel_bar("", TALL, 1, 20000, &pt.rot_ys),
    panel_bar("", TALL, 0, 500, &pt.rot_ya), panel_bar("", TALL, -100000, 100000, &pt.rot_yadd),
    panel_bar("rotza", TALL, 0, 1024, &pt.rot_z), panel_bar("", TALL, 1, 20000, &pt.rot_zs),
    panel_bar("", TALL, 0, 500, &pt.rot_za), panel_bar("", TALL, -100000, 100000, &pt.rot_zadd),
    panel_bar("hs", TALL, 0, 5000, &pt.hor_s), panel_bar("he", TALL, 0, 5000, &pt.hor_e),
    panel_bar("sc", TALL, 1, 4096, &pt.scale), panel_bar("t", TALL, 1, 40000, &pt.scale_time),
    panel_bar("*", TALL, 0, 1000, &pt.scale_fmul), panel_bar("a", TALL, 1, 1024, &pt.scale_amp),
};
// Columns of the top bars: the groups one column apart.
const int32_t top_columns[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 16, 18, 19, 20, 21, 23, 24, 25, 26,
                               29, 32, 35, 38, 41, 44};

// The f, * and a bars are a wave's period, its phase step per word and its amplitude. Font size
// 256 draws a word at three times its picture's size at the near end of the depth range and at its
// own size at the far end.
wt_bar_def mid_bars[] = {
    panel_bar("fnt", TALL, 0, 511, &pt.font_scale),      panel_bar("f", TALL, 0, 40000, &pt.font_scale_freq),
    panel_bar("*", TALL, 1, 1000, &pt.font_scale_fmul),  panel_bar("a", TALL, 0, 256, &pt.font_scale_amp),
    panel_bar("f", TALL, 0, 40000, &pt.mid_x_freq),      panel_bar("*", TALL, 1, 1000, &pt.mid_x_fmul),
    panel_bar("a", TALL, 0, 512, &pt.mid_x_amp),         panel_bar("f", TALL, 0, 40000, &pt.mid_y_freq),
    panel_bar("*", TALL, 1, 1000, &pt.mid_y_fmul),       panel_bar("a", TALL, 0, 512, &pt.mid_y_amp),
    panel_bar("sx", TALL, -512, 512, &pt.shift_x),       panel_bar("sy", TALL, -512, 512, &pt.shift_y),
    panel_bar("sz", TALL, -512, 512, &pt.shift_z),       panel_bar("alf", TALL, 0, 255, &pt.alfa_max),
    panel_bar("f", TALL, 1, 20000, &pt.alfa_freq),       panel_bar("*", TALL, 1, 1000, &pt.alfa_fmul),
    panel_bar("a", TALL, 0, 256, &pt.alfa_amp),          panel_bar("c", TALL, 0, 255, &pt.circ_alfa),
    panel_bar("l", TALL, 0, 255, &pt.line_alfa),
};
// The gap between columns 25 and 36 leaves room for the switches that fixed_rows puts at columns
// 28 and 29 beside these bars.
const int32_t mid_columns[] = {1, 5, 6, 7, 10, 11, 12, 14, 15, 16, 19, 22, 25, 36, 40, 41, 42, 44, 45};

// Fits poemviz_gui_label to the text line's callback; both arguments are ignored because the label
// depends on the template alone.
const char* label_line(uintptr_t, uint8_t*) { return poemviz_gui_label(); }
wt_text_line_def banner_line{{}, label_line, 0, nullptr, "^HELP^", 21};
// The upper limit here only holds until poemviz_gui_build sets it from the number of banners,
// which is why this definition is not const.
wt_int_def banner_field = panel_int("~181~text", -1, -1, &pt.banner);
wt_button_def pos_button{"#09#~175~r~134~pos", poemviz_reset_pos, "^HELP^"};
wt_button_def rot_button{"#09#~175~r~134~rot", poemviz_reset_rot, "^HELP^"};
wt_button_def shift_button{"#09#~175~r~134~shf", poemviz_reset_shift, "^HELP^"};
wt_button_def scales_button{"#09#~175~r~134~", poemviz_reset_scales, "^HELP^"};
wt_button_def colour_button{"col", poemviz_take_colours, "^HELP^"};

// On, depth is measured over the whole window hor_s to hor_e; off, over the span the visible words
// really fill.
wt_toggle_def glz_switch = PV_SWITCH("glz", global_z);
wt_toggle_def inva_switch = PV_SWITCH("inva", alfa_inv);
// On, brightness follows half a sine over the depth range and peaks in its middle, in place of the
// straight ramp that inva turns round.
wt_toggle_def mid_switch = PV_SWITCH("mid", alfa_mid);
wt_toggle_def grad_switch = PV_SWITCH("grad", col_grad);
// Type 0 runs the gradient by brightness, 1 by the word's rotated x and 2 by its rotated y.
wt_cycle_of<3> grad_types{{3, &pt.grad_type, -1}, {{"#00#zet", "^HELP^"}, {"#00#hor", "^HELP^"}, {"#00#ver", "^HELP^"}}};
wt_toggle_def swap_switch = PV_SWITCH("swap", grad_swap);

wt_toggle_def circ_switch = PV_SWITCH("circ", circ);
// At -256 the radius is 0; at 1024 it is (1024 + 256) / 256 = 5 times half the glyph width.
wt_bar_def circ_scale_bar = panel_bar("sc", FLAT, -256, 1024, &pt.circ_scale);
wt_toggle_def full_switch = PV_SWITCH("f", circ_full);
wt_toggle_def circ_glob_switch = PV_SWITCH("ga", circ_alfa_glob);
wt_bar_def param1_bar = panel_bar("p1", FLAT, 0, 255, &pt.param1);
wt_text_menu_of<4> layout_menu{{4, poemviz_layout_menu},
                               {{0, 0, "#09#1", "^HELP^"},
                                {2, 0, "#09#2", "^HELP^"},
                                {4, 0, "#09#3", "^HELP^"},
                                {6, 0, "#09#4", "^HELP^"}}};
wt_toggle_def line_switch = PV_SWITCH("line", line);
// At 128 both ends move in by half the length and the line shrinks to its middle; at -256 it
// slides forward by two lengths.
wt_bar_def line_scale_bar = panel_bar("sc", FLAT, -256, 128, &pt.line_scale);
// At 0 the line is drawn plain; from 1 up the value is the step of the dotted line.
wt_bar_def line_n_bar = panel_bar("n", SHORT, 0, 255, &pt.line_n);
wt_toggle_def line_glob_switch = PV_SWITCH("ga", line_alfa_glob);
wt_bar_def param2_bar = panel_bar("p2", FLAT, 0, 255, &pt.param2);
#undef PV_SWITCH

constexpr int TOP_BARS = sizeof top_bars / sizeof top_bars[0];
constexpr int MID_BARS = sizeof mid_bars / sizeof mid_bars[0];
// build_rows reads both arrays with one index, so a bar added without its column must stop the
// build here.
static_assert(TOP_BARS == sizeof top_columns / sizeof top_columns[0]);
static_assert(MID_BARS == sizeof mid_columns / sizeof mid_columns[0]);

const gui_placement fixed_rows[] = {
    {wt_text_line, 1, 9, &banner_line},     {wt_int, 22, 9, &banner_field},       {wt_button, 31, 9, &pos_button},
    {wt_button, 39, 9, &rot_button},        {wt_toggle, 29, 11, &glz_switch},     {wt_toggle, 28, 13, &inva_switch},
    {wt_toggle, 29, 14, &mid_switch},       {wt_toggle, 28, 16, &grad_switch},    {wt_cycle, 28, 17, &grad_types},
    {wt_toggle, 28, 18, &swap_switch},      {wt_button, 14, 19, &scales_button},  {wt_button, 20, 19, &shift_button},
    {wt_toggle, 1, 20, &circ_switch},       {wt_bar, 11, 20, &circ_scale_bar},    {wt_toggle, 18, 20, &full_switch},
    {wt_toggle, 23, 20, &circ_glob_switch}, {wt_bar, 31, 20, &param1_bar},        {wt_text_menu, 38, 20, &layout_menu},
    {wt_toggle, 1, 21, &line_switch},       {wt_bar, 11, 21, &line_scale_bar},    {wt_bar, 19, 21, &line_n_bar},
    {wt_toggle, 23, 21, &line_glob_switch}, {wt_bar, 31, 21, &param2_bar},        {wt_button, 43, 21, &colour_button},
};
constexpr int FIXED_ROWS = sizeof fixed_rows / sizeof fixed_rows[0];

// The bars' rows written after them, then the end row.
gui_placement panel_rows[TOP_BARS + MID_BARS + FIXED_ROWS + 1];

// Fills the same static array on every call, so the returned pointer stays valid and a repeated
// call writes the same rows again.
const gui_placement* build_rows() {
  int n = 0;
  for (int k = 0; k < TOP_BARS; ++k) panel_rows[n++] = {wt_bar, top_columns[k], 0, &top_bars[k]};
  for (int k = 0; k < MID_BARS; ++k) panel_rows[n++] = {wt_bar, mid_columns[k], 10, &mid_bars[k]};
  for (const gui_placement& r : fixed_rows) panel_rows[n++] = r;
  // The + 1 in the array's size is for this row.
  panel_rows[n] = {GUI_PLACEMENT_END, 0, 0, nullptr};
  return panel_rows;
}

}  // namespace

const gui_placement* poemviz_panel_rows() { return build_rows(); }

void poemviz_gui_build(source_call* rec) {
  // Set before the panel is built, at each build. With no banners the limit is -1, which leaves
  // "no text" as the one choice.
  banner_field.max = poemviz.poemviz_banner_count - 1;
  panel_pair_build(rec, &poemviz.panel, "POEMVIZ", build_rows());
}
