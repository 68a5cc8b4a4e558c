// The model viewer's panel: one window of 86 widgets over the template. Our
// own layout in the panel's 45 x 22 cells: each model has a band of 30
// one-cell-wide level bars (rows 0..4 for the first model, 7..11 for the
// second; a caption under the first bar of each group) and a row below it
// with the model and texture numbers, the four mode switches and the
// spin-stop button; the merge bars, switches, output level, background
// switches and "col" fill the rows from 14 down.
#include <cstddef>
#include <cstdint>

#include "sources/3d/colours.h"
#include "sources/3d/view3d.h"

namespace {

constexpr int32_t BAR_1X4 = 1025;  // style word: 1 x 4 cells
constexpr int32_t MODEL_SLIDERS = 30;
constexpr int32_t MODEL_BAND = 7;  // rows from the first model's band to the second's

// A level bar over a field of one model.
struct model_slider {
  const char* caption;
  size_t field;  // offset in view3d_model
  int32_t min, max;
  int32_t x;
};
#define MS(c, f, lo, hi, x) {c, offsetof(view3d_model, f), lo, hi, x}
const model_slider model_sliders[MODEL_SLIDERS] = {
    MS("posx", pos_x, -10000, 10000, 1),     MS("", pos_xs, 1, 20000, 2),       MS("", pos_xa, 0, 500, 3),
    MS("posy", pos_y, -10000, 10000, 5),     MS("", pos_ys, 1, 20000, 6),       MS("", pos_ya, 0, 500, 7),
    MS("posz", pos_z, -10000, 10000, 9),     MS("", pos_zs, 1, 20000, 10),      MS("", pos_za, 0, 500, 11),
    MS("rotxa", rot_x, 0, 1024, 13),         MS("", rot_xs, 1, 20000, 14),      MS("", rot_xa, 0, 500, 15),
    MS("", rot_xadd, -40000, 40000, 16),     MS("rotya", rot_y, 0, 1024, 18),   MS("", rot_ys, 1, 20000, 19),
    MS("", rot_ya, 0, 500, 20),              MS("", rot_yadd, -40000, 40000, 21), MS("rotza", rot_z, 0, 1024, 23),
    MS("", rot_zs, 1, 20000, 24),            MS("", rot_za, 0, 500, 25),        MS("", rot_zadd, -40000, 40000, 26),
    MS("hs", hor_s, 0, 2000, 28),            MS("he", hor_e, 0, 2000, 30),      MS("sc", scale, 1, 4096, 32),
    MS("t", scale_time, 1, 20000, 34),       MS("a", scale_amp, 1, 4096, 36),   MS("a", model_alfa, 0, 255, 38),
    MS("l", model_line, 1, 128, 40),         MS("l", model_flat_level, 0, 255, 42), MS("a", model_dots_alfa, 0, 255, 44),
};
#undef MS

// A mode switch of one model, on the row under its band.
struct model_switch {
  const char* off;
  const char* on;
  size_t field;
  int32_t x;
};
const model_switch model_switches[4] = {
    {"o~166~#05#~160~~161~", "o~166~#01#~162~~163~", offsetof(view3d_model, model_on), 17},
    {"f~166~#05#~160~~161~", "f~166~#01#~162~~163~", offsetof(view3d_model, model_flat), 22},
    {"t~166~#05#~160~~161~", "t~166~#01#~162~~163~", offsetof(view3d_model, model_tmap), 27},
    {"*~166~#05#~160~~161~", "*~166~#01#~162~~163~", offsetof(view3d_model, model_dots), 32},
};

struct view3d_panel_defs {
  wt_bar_def model_bars[2][MODEL_SLIDERS];
  wt_int_def model_field[2], texture_field[2];
  wt_toggle_def model_toggles[2][4];
  wt_button_def stop_spin[2];
  wt_bar_def merge_bars[4];
  wt_toggle_def merge_toggles[3];
  wt_button_def colours;
  wt_toggle_def keep_bg, clear_bg;
  wt_bar_def levels;
  gui_placement rows[86];  // 85 widgets after the frame and the end row
};
view3d_panel_defs vp;

template <class T>
T* field_of(view3d_model* m, size_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(m) + offset);
}

// Fills the definitions over the template and the placement table.
void view3d_panel_defs_build() {
  view3d_state& t = view3d.templ;
  int n = 0;
  auto place = [&n](uint32_t type, int32_t x, int32_t y, void* def) { vp.rows[n++] = gui_placement{type, x, y, def}; };
  for (int k = 0; k < 2; ++k) {
    view3d_model* m = &t.obj[k];
    const int32_t y = k * MODEL_BAND;
    for (int i = 0; i < MODEL_SLIDERS; ++i) {
      const model_slider& s = model_sliders[i];
      vp.model_bars[k][i] = panel_bar(s.caption, BAR_1X4, s.min, s.max, field_of<int32_t>(m, s.field));
      if (i == 27) {  // the models' own numbers and switches come before their mode bars
        vp.model_field[k] = panel_int("mod", 0, view3d.model_count - 1, &m->model);
        vp.texture_field[k] = panel_int("txt", -4, view3d.textures.count - 1, &m->model_txt);
        place(wt_int, 1, y + 5, &vp.model_field[k]);
        place(wt_int, 9, y + 5, &vp.texture_field[k]);
        for (int j = 0; j < 4; ++j) {
          const model_switch& w = model_switches[j];
          vp.model_toggles[k][j] = panel_toggle(field_of<uint8_t>(m, w.field), w.off, w.on);
          place(wt_toggle, w.x, y + 5, &vp.model_toggles[k][j]);
        }
      }
      place(wt_bar, s.x, y, &vp.model_bars[k][i]);
    }
    if (k == 0) {
      vp.merge_toggles[0] = panel_toggle(&t.merge_on, "m~166~#05#~160~~161~", "m~166~#01#~162~~163~");
      vp.merge_toggles[1] = panel_toggle(&t.merge_dir, "d~166~#05#~160~~161~", "d~166~#01#~162~~163~");
      vp.merge_toggles[2] = panel_toggle(&t.merge_dots, "*~166~#05#~160~~161~", "*~166~#01#~162~~163~");
      vp.merge_bars[0] = panel_bar("a", BAR_1X4, 0, 255, &t.merge_alfa);
      vp.merge_bars[1] = panel_bar("s", BAR_1X4, 0, 96, &t.merge_skip);
      vp.merge_bars[2] = panel_bar("l", BAR_1X4, 1, 128, &t.merge_line);
      vp.merge_bars[3] = panel_bar("a", BAR_1X4, 0, 255, &t.merge_dots_alfa);
      for (int j = 0; j < 3; ++j) place(wt_toggle, 1 + 5 * j, 20, &vp.merge_toggles[j]);
      for (int j = 0; j < 4; ++j) place(wt_bar, 1 + 2 * j, 14, &vp.merge_bars[j]);
    }
  }
  vp.colours = wt_button_def{"col", view3d_reset_colours, "^HELP^"};
  vp.stop_spin[0] = wt_button_def{"#09#~175~r~134~", view3d_stop_spin1, "^HELP^"};
  vp.stop_spin[1] = wt_button_def{"#09#~175~r~134~", view3d_stop_spin2, "^HELP^"};
  place(wt_button, 42, 21, &vp.colours);
  place(wt_button, 37, 5, &vp.stop_spin[0]);
  place(wt_button, 37, 5 + MODEL_BAND, &vp.stop_spin[1]);
  vp.keep_bg = panel_toggle(&t.keep_bg, "kb~166~#05#~160~~161~", "kb~166~#01#~162~~163~");
  vp.clear_bg = panel_toggle(&t.clear_bg, "cb~166~#05#~160~~161~", "cb~166~#01#~162~~163~");
  vp.levels = panel_bar("l", BAR_1X4, 0, 255, &t.levels);
  place(wt_toggle, 24, 20, &vp.keep_bg);
  place(wt_toggle, 30, 20, &vp.clear_bg);
  place(wt_bar, 20, 14, &vp.levels);
  vp.rows[n] = gui_placement{GUI_PLACEMENT_END, 0, 0, nullptr};
}

}  // namespace

void view3d_reset_colours() {
  for (int k = 0; k < 5; ++k)
    for (int c = 0; c < 3; ++c) view3d.templ.colour[k][c] = uint8_t(colour_bands[k][c]);
}

void view3d_stop_spin1() { view3d.templ.obj[0].rot_xadd = view3d.templ.obj[0].rot_yadd = view3d.templ.obj[0].rot_zadd = 0; }
void view3d_stop_spin2() { view3d.templ.obj[1].rot_xadd = view3d.templ.obj[1].rot_yadd = view3d.templ.obj[1].rot_zadd = 0; }

void view3d_build_panel(source_call* rec) {
  view3d_panel_defs_build();
  panel_single_build(rec, &view3d.panel, "BLACK", vp.rows, false);
}
