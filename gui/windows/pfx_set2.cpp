// The second page of post-effect controls: hue, saturation, gapper,
// histogram distortion, lens or twirl, vectorize, stretch, tile, anaglyph,
// copper, the pixel, luma and emboss blurs, gaussian blur, contour, the 3D
// effects, merge, modulo, gamma, kaleidoscope and the generators 3 and 4.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/windows/pfx_build.h"

namespace {

// Used by both the luma pixel and the luma blur type cycles, so a change to the order or the
// wording shows up in both controls.
constexpr const char* LIGHT_DARK[4] = {"lite~136~~137~", "dark~136~~137~", "lite~138~~190~", "dark~138~~190~"};

// Kept apart from the first page's vector, so building one page leaves the other's placements
// alone.
std::vector<gui_placement> set2_page;

// ---- gapper: switching on restarts its frame counters ----

int32_t gapper_get() { return pfx_work().gapper; }
void gapper_set(int32_t on) {
  posteffect_settings& s = pfx_work();
  s.gapper = uint8_t(on ? 1 : 0);
  // Switching on clears both counters even if the gapper was on already; switching off leaves them
  // where they stopped.
  if (on) s.gapper_count = s.gapper_ready = 0;
}

// ---- lens or twirl: one bar over the module-wide level the mode picks ----

int32_t& lens_twirl_level() { return pfx_work().lens_twirl_mode ? pfx.twirl_level : pfx.lens_level; }
// The level lives in pfx, outside the page's settings. The atomic access gives a whole value if
// another thread uses the field through atomic_ref too; relaxed order promises nothing about other
// data. The mode is read first, by an ordinary read, and decides which level is meant.
int32_t lens_twirl_get() { return std::atomic_ref<int32_t>(lens_twirl_level()).load(std::memory_order_relaxed); }
void lens_twirl_set(int32_t v) { std::atomic_ref<int32_t>(lens_twirl_level()).store(v, std::memory_order_relaxed); }

// ---- 3D plane: the angle of the chosen axis ----

int32_t& plane_angle() {
  // Returns a reference so that the getter and the setter share one choice of axis. The axis is
  // looked up at each call: after a switch the same knob shows another angle and the previous one
  // keeps its value. Any control value other than 1 or 2 means the x axis.
  posteffect_settings& s = pfx_work();
  switch (s._3dplane_angle_control) {
    case 1: return s._3dplane_angle_y;
    case 2: return s._3dplane_angle_z;
    default: return s._3dplane_angle_x;
  }
}
int32_t plane_angle_get() { return plane_angle(); }
void plane_angle_set(int32_t v) { plane_angle() = v; }

// ---- gamma: the value text and the curve preview ----

const char* gamma_text(uintptr_t, uint8_t*) {
  const int32_t v = pfx_work().gamma_level;
  // Two slopes meet at 128: level 0 gives 0.000, 64 gives 0.500, 128 gives 1.000, 192 gives 2.000
  // and 255 gives 2.984. The upper half climbs twice as fast.
  const double g = v <= 128 ? 1.0 + (v - 128) / 128.0 : 1.0 + 2.0 * (v - 128) / 128.0;
  std::snprintf(pfxw.gamma_text, sizeof pfxw.gamma_text, "#02#~231~=#00#%.03f", g);
  return pfxw.gamma_text;
}

// Expects a picture of 24 by 24 with pixels: the row stride and the last row, 23, are fixed in the
// code, and only the clearing uses the picture's own size. The caller checks the pixels.
void gamma_curve_draw(picture* p, int32_t v) {
  std::memset(p->pixels, 64, size_t(p->width) * p->height);
  // A dim diagonal from bottom left to top right serves as the reference for exponent 1; the curve
  // is drawn over it in a brighter value.
  for (int32_t k = 0; k < 24; k++) p->pixels[(23 - k) * 24 + k] = 128;
  // The curve's midpoint is 129, one above the text's.
  const double g = v <= 128 ? 1.0 + (v - 129) / 128.0 : 1.0 + 2.0 * (v - 129) / 128.0;
  int32_t prev = -1;
  for (int32_t x = 0; x < 24; x++) {
    // Row 0 is the top, so x = 23 always ends there. At v = 0 the exponent is -1/128 and x = 1
    // gives about 23 - 23.57 = -0.57; trunc turns that into minus zero, which passes the >= 0
    // test, so the point lands on the top row and not the bottom one.
    const double yf = std::trunc(23.0 - 23.0 * std::pow(x / 23.0, g));
    // At a negative exponent x = 0 gives no finite row: the bottom row.
    const int32_t y = std::isfinite(yf) && yf >= 0 ? int32_t(yf) : 23;
    p->pixels[y * 24 + x] = 255;
    // Joins steep parts: when the curve climbs from row 10 to row 6, rows 7 to 9 of the new column
    // are filled, which avoids gaps between the points. prev is -1 in the first column, so nothing
    // is joined there.
    if (prev >= 0 && y <= prev - 2)
      for (int32_t r = y + 1; r < prev; r++) p->pixels[r * 24 + x] = 255;
    prev = y;
  }
}

void gamma_preview_update(wt_picture_def* d) {
  const int32_t v = pfx_work().gamma_level;
  // A picture without pixels returns before gamma_shown is updated, so the level still counts as
  // new and is drawn once the pixels exist.
  if (v == pfxw.gamma_shown || !pfxw.gamma_preview.pixels) return;
  pfxw.gamma_shown = v;
  gamma_curve_draw(&pfxw.gamma_preview, v);
  d->redraw = gui_redraw_frames;
}

// ---- page frame ----

constexpr pfx_separators SET2_SEPARATORS = {{46}, {5, 10, 15, 20, 26, 31, 36, 41}, {5, 10, 15, 20, 26, 31, 36, 41}, {8, 10, 14, 22, 35}, 0, 1};

// Knob, number field, switch and generator link of a level block; the knob
// three rows above the field.
void level_block(pfx_page_builder& b, int32_t x, int32_t y, int32_t* level, int32_t lo, int32_t hi, uint8_t* on,
                 uint8_t* gen, const char* label) {
  // With x = 1 and y = 6 the knob is on row 6, the field on row 9, the switch at column 4 and the
  // link at column 9. Knob and field write the same level and share its bounds.
  b.knob(x, y, level, lo, hi);
  b.number(x, y + 3, level, lo, hi, label);
  b.toggle(x + 3, y, on, PFX_SW("#0e#~159~~166~"));
  b.link(x + 8, y, gen, 3, 4);
}

}  // namespace

// Follows the same order as the first page: head, controls, generator panels, shared rows, then
// done(). The placements refer to fields of the settings from pfx_work(), apart from those with
// callbacks.
const gui_placement* pfx_set2_table() {
  posteffect_settings& s = pfx_work();
  pfx_page_builder b(&set2_page);
  pfx_set_page_head(b, &SET2_SEPARATORS);

  b.toggle(33, 1, &s.merge, PFX_SW("#0e#MERGE~166~"));
  b.bar(33, 3, &s.merge_level, 0, 255);
  b.number(33, 7, &s.merge_level, 0, 255, "#02#~169~level");
  b.cycle(37, 3, &s.merge_fader, PFX_FADERS);
  b.toggle(37, 4, &s.merge_level_dir, PFX_DIR);
  b.link(37, 5, &s.merge_level_gen, 3, 4);
  b.toggle(33, 9, &s.merge_swap, PFX_SW("#0e#MERGE SWAP~166~"));

  b.knob(1, 11, &s.gapper_frames, 2, 64);
  b.number(1, 14, &s.gapper_frames, 2, 64, "~169~~170~#0e#GAPPER");
  // The gapper can't use level_block, whose switch writes its field directly: this one has to go
  // through gapper_set to restart the counters.
  b.choice(4, 11, gapper_get, gapper_set, {PFX_SW("#0e#~159~~166~")});
  b.link(9, 11, &s.window_only_1, 3, 4);
  b.toggle(9, 12, &s.gapper_xfd, PFX_SW("#03#xfd~166~"));

  level_block(b, 1, 6, &s.saturation_level, 0, 127, &s.saturation, &s.saturation_level_gen,
              "~169~~170~#0e#SATURE");
  level_block(b, 1, 1, &s.hue_level, 0, 383, &s.hue, &s.hue_level_gen, "~169~~170~#0e#HUE");

  b.bar(33, 41, &s.kaleido_size, 32, 480);
  b.number(33, 45, &s.kaleido_size, 32, 480, "#02#~169~size");
  b.toggle(33, 36, &s.kaleido, PFX_SW("#0e#KALEIDO~166~"));
  b.link(33, 39, &s.kaleido_size_gen, 3, 4);
  b.cycle(33, 38, &s.kaleido_type, {"v1", "v2"});
  b.knob(41, 38, &s.kaleido_rot, -64, 64);
  b.number(41, 41, &s.kaleido_rot, -64, 64, "#02#~169~r");
  b.pad(37, 41, &s.kaleido_pos_x, &s.kaleido_pos_y, -64, 64, -64, 64, 25, 25, pfx_pad_centre);
  b.label(41, 44, "#02#pos");
  b.number(41, 42, &s.kaleido_pos_x, -64, 64, "#02#~169~x");
  b.number(41, 43, &s.kaleido_pos_y, -64, 64, "#02#~169~y");

  level_block(b, 17, 11, &s.tile_size, 0, 255, &s.tile, &s.tile_size_gen, "~169~~170~#0e#TILE");
  b.toggle(33, 11, &s.modulo, PFX_SW("#0e#MODULO~166~"));
  b.cycle(33, 13, &s.modulo_type, {"v1", "v2", "v3"});

  b.knob(17, 1, &s.vectorize_level, 200, 999);
  b.number(17, 4, &s.vectorize_level, 200, 1000, "~169~~170~#0e#VECTORIZE");
  b.toggle(20, 1, &s.vectorize, PFX_SW("#0e#~159~~166~"));
  b.link(25, 1, &s.vectorize_level_gen, 3, 4);
  b.cycle(21, 2, &s.vectorize_type, {"wire~136~~137~", "flat~136~~137~"});

  level_block(b, 1, 16, &s.histodistort_level, 0, 320, &s.histodistort, &s.histodistort_level_gen,
              "~169~~170~#0e#HISTO-DST");

  // The mode chosen here redirects the bar and the number field below, since both read and write
  // through lens_twirl_level. Each mode keeps its own level.
  b.cycle_cb(5, 22, pfx_get<&posteffect_settings::lens_twirl_mode>, pfx_set<&posteffect_settings::lens_twirl_mode>,
             {"lens#0a#~182~", "twirl"});
  b.bar_cb(1, 21, lens_twirl_get, lens_twirl_set, 0, 255);
  b.number_cb(1, 25, lens_twirl_get, lens_twirl_set, 0, 255, "#0e#~169~~170~LENS/TWRL");
  b.toggle(5, 21, &s.lens_twirl, PFX_SW("#0e#~159~~166~"));

  b.bar(17, 21, &s.copper_level, 0, 255);
  b.number(17, 25, &s.copper_level, 0, 255, "#0e#~169~~170~COPPER");
  b.toggle(21, 21, &s.copper, PFX_SW("#0e#~159~~166~"));
  b.cycle(21, 22, &s.copper_type, {"lft", "rgt", "top", "btm", "all", "l+r", "t+b"});
  b.link(21, 23, &s.copper_level_gen, 3, 4);
  b.toggle(26, 21, &s.copper_shade, PFX_SW("#03#sh~166~"));

  b.toggle(33, 15, &s.gamma, PFX_SW("#0e#GAMMA~166~"));
  b.bar(33, 17, &s.gamma_level, 0, 255);
  b.number(33, 21, &s.gamma_level, 0, 255, "#02#~169~level");
  // The line takes its text from gamma_text, so the shown exponent follows the level set by the
  // bar or the number field.
  b.add(wt_text_line, 37, 19, wt_text_line_def{{}, gamma_text, 0, nullptr, "^HELP^", 14});
  b.preview(42, 15, &pfxw.gamma_preview, nullptr, gamma_preview_update);

  level_block(b, 17, 27, &s.pixelate_interpol_size, 0, 255, &s.pixelate_interpol, &s.pixelate_interpol_size_gen,
              "~169~~170~#0e#PIXEL INT");

  b.toggle(33, 23, &s._3dplane, PFX_SW("#0e#~3~D PLANE~166~"));
  b.add(wt_knob_cb, 33, 25, wt_knob_cb_def{"", 0, 511, plane_angle_get, plane_angle_set, -1, "^HELP^", 0, {}});
  b.number_cb(33, 28, plane_angle_get, plane_angle_set, 0, 511, "#02#~169~rotate");
  b.link(38, 25, &s._3dplane_angle_gen, 3, 4);
  // The label order has to match plane_angle: x is 0 and falls to its default case, y is 1 and z
  // is 2. The knob and the rotate field then act on that axis.
  b.cycle(37, 26, &s._3dplane_angle_control, {"x-ax", "y-ax", "z-ax"});
  b.bar(33, 30, &s._3dplane_scale, 0, 255);
  b.number(33, 34, &s._3dplane_scale, 0, 255, "#02#~169~scale");
  b.pad(37, 30, &s._3dplane_pos_x, &s._3dplane_pos_y, -64, 64, -64, 64, 25, 25, pfx_pad_centre);
  b.label(41, 30, "#02#pos");
  b.number(41, 31, &s._3dplane_pos_x, -64, 64, "#02#~169~x");
  b.number(41, 32, &s._3dplane_pos_y, -64, 64, "#02#~169~y");

  level_block(b, 17, 32, &s.luma_pixel_size, 0, 255, &s.luma_pixel, &s.luma_pixel_size_gen,
              "~169~~170~#0e#LUMA PIX");
  b.cycle(21, 33, &s.luma_pixel_type, LIGHT_DARK);
  level_block(b, 1, 27, &s.luma_blur_size, 0, 255, &s.luma_blur, &s.luma_blur_size_gen, "~169~~170~#0e#LUMA BLUR");
  b.cycle(5, 28, &s.luma_blur_type, LIGHT_DARK);
  level_block(b, 1, 32, &s.emboss_blur_size, 0, 255, &s.emboss_blur, &s.emboss_blur_size_gen,
              "~169~~170~#0e#EMBOSS BL");
  level_block(b, 1, 37, &s.gausian_size, 0, 255, &s.gausian, &s.gausian_size_gen, "~169~~170~#0e#GAUSS. BL");
  b.cycle(5, 38, &s.gausian_type, {"hor", "ver", "gau"});
  // The step starts at 16, unlike the neighbouring blocks that start at 0, so neither the knob nor
  // the field offers a smaller one.
  level_block(b, 17, 37, &s.countour_step, 16, 255, &s.countour, &s.countour_step_gen, "~169~~170~#0e#CONTOUR");
  b.cycle(21, 38, &s.countour_type,
          {"cntr~136~~137~", "lite~136~~137~", "shad~136~~137~", "cntr~138~~190~", "lite~138~~190~",
           "shad~138~~190~"});
  level_block(b, 1, 42, &s.vertical3d_size, 0, 255, &s.vertical3d, &s.vertical3d_size_gen,
              "~169~~170~#0e#VERTIC ~3~D");
  b.cycle(5, 43, &s.vertical3d_type,
          {"line~136~~137~", "line~138~~190~", "wire~136~~137~", "wire~138~~190~", "alfa~136~~137~"});
  level_block(b, 17, 42, &s._3dsphere_size, 0, 255, &s._3dsphere, &s._3dsphere_size_gen,
              "~169~~170~#0e#RADIAL ~3~D");
  b.choice(22, 43, pfx_get<&posteffect_settings::_3dsphere_type>, pfx_set<&posteffect_settings::_3dsphere_type>,
           {"#09#~175~lite~134~", "#09#~175~dark~134~"});
  level_block(b, 17, 6, &s.stretch_level, 0, 255, &s.stretch, &s.stretch_level_gen, "~169~~170~#0e#STRETCH");
  b.cycle(21, 7, &s.stretch_type, {"horizn", "vertic", "skwhor", "skwver"});
  b.knob(17, 16, &s.anaglyph_level, 0, 255);
  b.number(17, 19, &s.anaglyph_level, 0, 320, "~169~~170~#0e#ANAGLYPH");
  b.toggle(20, 16, &s.anaglyph, PFX_SW("#0e#~159~~166~"));
  b.link(25, 16, &s.anaglyph_level_gen, 3, 4);
  b.cycle(21, 17, &s.anaglyph_type, {"r-b", "r-g"});

  // The first page passes 0 and this one 2, in line with generators 1 and 2 there and 3 and 4
  // here.
  pfx_gen_panels(b, 2);
  b.rows(pfx_set_shared_rows);
  return b.done();
}
