// The first page of post-effect controls: colour levels, flips and mirrors,
// zoom and zoom 2x, blur, position and shift, mosaic, threshold, dither,
// posterize, colours, offset maps, feedback, emboss, difference, raster,
// text font, screenshot and the generators 1 and 2.
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/windows/pfx_build.h"
#include "posteffects/pipeline.h"

namespace {


// Holds the placements that pfx_set1_table builds and returns. It sits at namespace scope because
// the table has to outlive the call; a local vector would be gone before the caller read it.
std::vector<gui_placement> page;

// ---- zoom 2x preview ----

void zoom_preview_update(wt_picture_def* d) {
  const posteffect_settings& s = pfx_work();
  const int32_t w1 = gfx_frame_width - 1, h1 = gfx_frame_height - 1;
  // Scales the position to the top-left corner of a 16 by 12 box, in 64 bits so the product can't
  // overflow. In a frame 320 wide, position 160 gives 160 * 16 / 319 = 8 and position 319 gives
  // 16, so the box then ends at column 31. A frame one pixel wide gives 0 instead of a division by
  // zero.
  const int32_t bx = w1 > 0 ? int32_t(int64_t(s.zoom2x_pos_x) * 16 / w1) : 0;
  const int32_t by = h1 > 0 ? int32_t(int64_t(s.zoom2x_pos_y) * 12 / h1) : 0;
  if (bx == pfxw.zoom_shown_x && by == pfxw.zoom_shown_y) return;
  pfxw.zoom_shown_x = bx;
  pfxw.zoom_shown_y = by;
  picture& p = pfxw.zoom_preview;
  if (!p.pixels) return;
  std::memset(p.pixels, 64, size_t(p.width) * p.height);
  auto put = [&p](int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < p.width && y < p.height) p.pixels[y * p.width + x] = 128;
  };
  // The opposite edges lie 11 rows and 15 columns apart. put drops points outside the picture, so
  // a box near the border is clipped.
  for (int32_t k = 0; k < 16; k++) put(bx + k, by), put(bx + k, by + 11);
  for (int32_t k = 0; k < 12; k++) put(bx, by + k), put(bx + 15, by + k);
  d->redraw = gui_redraw_frames;
}

void zoom_preview_input(wt_picture_def*) {
  posteffect_settings& s = pfx_work();
  // A held left button moves the position only inside the 32 by 24 preview and while zoom2x_mouse
  // is off. Column 0 then scales to 0 and column 31 to the last frame column; zoom_preview_update
  // does the reverse mapping.
  if (!gui_in.left || s.zoom2x_mouse || !gui_hit(0, 0, 31, 23)) return;
  s.zoom2x_pos_x = int32_t(int64_t(gfx_frame_width - 1) * gui_in.x / 31);
  s.zoom2x_pos_y = int32_t(int64_t(gfx_frame_height - 1) * gui_in.y / 23);
}

// ---- emboss pad: a centre cross and a ring of radius 12 ----

void emboss_backdrop(wt_xy_def* d) {
  pfx_pad_centre(d);
  picture& p = d->pic;
  // The ring reaches 12 pixels each way from (12, 12), so it needs columns and rows 0 to 24. put8
  // checks no bounds and relies on this guard.
  if (!p.pixels || p.width < 25 || p.height < 25) return;
  auto put8 = [&p](int32_t x, int32_t y) {
    const int32_t pts[8][2] = {{x, y}, {y, x}, {-x, y}, {-y, x}, {x, -y}, {y, -x}, {-x, -y}, {-y, -x}};
    for (const auto& q : pts) p.pixels[(12 + q[1]) * p.width + 12 + q[0]] = 128;
  };
  // Integer midpoint circle: one octant is walked from (12, 0) and put8 mirrors each point eight
  // ways. err starts at -11 and runs -8, -3, 4 as y rises, so x stays 12 up to y = 3 and becomes
  // 11 at y = 4. The walk stops once y passes x, where the octants meet.
  int32_t x = 12, y = 0, err = 1 - 12;
  while (x >= y) {
    put8(x, y);
    y++;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      x--;
      err += 2 * (y - x) + 1;
    }
  }
}

// ---- POSITION resets ----

void position_reset(int32_t item) {
  posteffect_settings& s = pfx_work();
  // The order is tied to the reset menu in pfx_set1_table: item 1 clears pos_x and item 4 clears
  // shift_y. Reordering one side alone would make a button reset the wrong field. Items outside 0
  // to 4 do nothing.
  int32_t* fields[4] = {&s.pos_x, &s.pos_y, &s.shift_x, &s.shift_y};
  if (item == 0) {
    for (int32_t* f : fields) *f = 0;
  } else if (item >= 1 && item <= 4) {
    *fields[item - 1] = 0;
  }
}

// ---- offset map preview ----

void offset_preview_update(wt_picture_def* d) {
  const int32_t i = pfx_work().offset_map;
  if (i == pfxw.offset_shown) return;
  pfxw.offset_shown = i;
  // Points the preview at the map's own thumbnail instead of copying pixels. An index outside the
  // table leaves it without a picture.
  d->pic = i >= 0 && i < pfx.pfx_offset_map_count ? &pfx.pfx_offset_maps[i].thumb : nullptr;
  d->redraw = gui_redraw_frames;
}

void offset_preview_input(wt_picture_def*) {
  if (gui_hit(0, 0, 31, 23)) pfx_wheel_wrap(&pfx_work().offset_map, pfx.pfx_offset_map_count);
}

// ---- font faces: the name centred in eight cells ----

const char* font_face_name(int32_t i) {
  if (i < 0 || i >= pfx.pfx_font_count) return "";
  const char* name = pfx.pfx_font_table[i].name;
  // The text is kept in one shared buffer and rebuilt when the name differs from the last one, so
  // a pointer from an earlier call shows the newest face. The test of the first character keeps an
  // empty buffer from passing as finished text.
  if (std::strcmp(name, pfxw.font_name_shown) == 0 && pfxw.font_face_text[0]) return pfxw.font_face_text;
  std::snprintf(pfxw.font_name_shown, sizeof pfxw.font_name_shown, "%s", name);
  const int32_t len = int32_t(std::strlen(name));
  // The odd free cell goes to the right: a name of 5 gets (8 - 5) / 2 = 1 cell before it and cells
  // 6 and 7 after it. A name of 8 or more gets no padding, as neither loop then runs.
  const int32_t before = (8 - len) / 2;
  std::string text = "#0a#";
  int32_t cell = 0;
  for (; cell < before; cell++) text += cell % 2 ? "~182~" : "~183~";
  text += "#00#";
  text += name;
  text += "#0a#";
  for (cell += len; cell < 8; cell++) text += cell % 2 ? "~182~" : "~183~";
  std::snprintf(pfxw.font_face_text, sizeof pfxw.font_face_text, "%s", text.c_str());
  return pfxw.font_face_text;
}

// ---- snap, screenshot, the switches with companions ----

void snap_click() {
  pfx_work().fader_snap = 1;
  for (int32_t& v : fader_thumb_shown) v = -1;
}

int32_t screenshot_get() { return pfx_work().screenshot_held; }
// Switching on only files a request in screenshot_take, while screenshot_get reads
// screenshot_held, so this call alone does not light the switch. Switching off clears
// screenshot_held and leaves a filed request as it is.
void screenshot_set(int32_t on) {
  if (on) pfx_work().screenshot_take = 1;
  else pfx_work().screenshot_held = 0;
}

int32_t strobo_get() { return pfx_work().strobo; }
// The switch and its fade direction get the same 0 or 1 in one step. A plain toggle is bound to a
// single field, which is why the page uses a choice with these accessors here and for zoom2x.
void strobo_set(int32_t on) { pfx_work().strobo = pfx_work().strobo_fade_dir = uint8_t(on ? 1 : 0); }
int32_t zoom2x_get() { return pfx_work().zoom2x; }
void zoom2x_set(int32_t on) { pfx_work().zoom2x = pfx_work().zoom2x_dir = uint8_t(on ? 1 : 0); }
// The stored size counts from 1 and the radio buttons from 0: size 6 is button 5, and button 0
// stores size 1. The bar bound directly to blur_size therefore runs from 1 to 6.
int32_t blur_size_get() { return pfx_work().blur_size - 1; }
void blur_size_set(int32_t i) { pfx_work().blur_size = i + 1; }

// ---- page frame ----

constexpr pfx_separators SEPARATORS = {{6, 10, 16, 28, 38, 46}, {23, 33}, {33, 42, 44}, {34}, 10, 1};

}  // namespace

// One builder lays out the page head, the controls, the generator panels and the shared rows, and
// done() closes the table. Plain controls receive the address of a field in the settings from
// pfx_work(); those that write a second field or use another scale go through get and set
// functions.
const gui_placement* pfx_set1_table() {
  posteffect_settings& s = pfx_work();
  pfx_page_builder b(&page);
  pfx_set_page_head(b, &SEPARATORS);

  b.toggle(33, 1, &s.gray, PFX_SW("#0e#GRAY~166~"));
  b.toggle(33, 3, &s.nega, PFX_SW("#0e#NEGA~166~"));
  b.choice(33, 5, strobo_get, strobo_set, {PFX_SW("#0e#STROBO~166~")});
  b.toggle(41, 1, &s.strobo_xfd, PFX_SW("#03#xf~166~"));
  b.label(41, 3, "#02#dly~199~~184~");
  b.label(45, 4, "#02#~198~");
  b.number(43, 5, &s.strobo_delay, 0, 255, "");

  b.bar(1, 1, &s.red_level, 0, 255, " #47#r");
  b.bar(5, 1, &s.green_level, 0, 255, " #57#g");
  b.bar(9, 1, &s.blue_level, 0, 255, " #60#b");
  b.label(13, 1, "#0e#LEVELS");
  b.number(13, 2, &s.red_level, 0, 255, "#02#~169~#47#r#02#ed");
  b.link(23, 2, &s.red_level_gen, 1, 2);
  b.number(13, 3, &s.green_level, 0, 255, "#02#~169~#57#g#02#reen");
  b.link(23, 3, &s.green_level_gen, 1, 2);
  b.number(13, 4, &s.blue_level, 0, 255, "#02#~169~#60#b#02#lue");
  b.link(23, 4, &s.blue_level_gen, 1, 2);

  b.toggle(33, 11, &s.blur, PFX_SW("#0e#BLUR~166~"));
  b.radio(38, 13, blur_size_get, blur_size_set, {"1", " 10", "2", " 12", "4", "124"}, 2);
  b.bar(33, 13, &s.blur_size, 1, 6);

  b.choice(1, 11, zoom2x_get, zoom2x_set, {PFX_SW("#0e#ZOOM~2~X~166~")});
  b.preview(1, 13, &pfxw.zoom_preview, zoom_preview_input, zoom_preview_update);
  // What the builder returns for the two position fields is kept in pfx_ranged, so they stay
  // reachable after the build. Their bounds here are fixed at 320 by 240, whereas the preview
  // scales by the real frame size.
  pfx_ranged.zoom2x_x = b.number_fmt(6, 13, &s.zoom2x_pos_x, 0, 319, "%04d#02#~169~x");
  pfx_ranged.zoom2x_y = b.number_fmt(6, 14, &s.zoom2x_pos_y, 0, 239, "%04d#02#~169~y");
  b.toggle(6, 15, &s.zoom2x_mouse, PFX_SW("#03#mse~166~"));
  b.bar(17, 11, &s.zoom_size, 0, 640);
  b.number(17, 15, &s.zoom_size, 0, 640, "#0e#~169~~170~ZOOM");
  b.toggle(21, 11, &s.zoom, PFX_SW("#0e#~159~~166~"));
  b.toggle(26, 11, &s.zoom_aa, PFX_SW("#03#aa~166~"));
  b.link(21, 13, &s.zoom_size_gen, 1, 2);

  b.label(1, 7, "#0e#FLIP");
  b.toggle(1, 9, &s.flip_hor, PFX_SW("#03#hor~166~"));
  b.toggle(8, 9, &s.flip_ver, PFX_SW("#03#ver~166~"));
  b.label(17, 7, "#0e#MIRROR");
  b.toggle(17, 9, &s.mirror_hor, PFX_SW("#03#hor~166~"));
  b.toggle(24, 9, &s.mirror_ver, PFX_SW("#03#ver~166~"));
  b.label(33, 7, "#0e#MIRROR SMOOTH");
  b.toggle(33, 9, &s.mirror_hor_cross, PFX_SW("#03#hor~166~"));
  b.toggle(40, 9, &s.mirror_ver_cross, PFX_SW("#03#ver~166~"));

  b.toggle(33, 17, &s.emboss, PFX_SW("#0e#EMBOSS~166~"));
  b.radio(33, 19, pfx_get<&posteffect_settings::emboss_type>, pfx_set<&posteffect_settings::emboss_type>,
          {"embonly", "srclite", "srcshad"}, 1);
  b.bar(33, 23, &s.emboss_level, 0, 127);
  b.number(33, 27, &s.emboss_level, 0, 127, "#02#~169~light");
  // emboss_backdrop draws its ring only on a pad of at least 25 by 25. The 65 values per axis are
  // more than the pad's pixels, so the number fields beside it are needed for single steps.
  b.pad(37, 23, &s.emboss_x, &s.emboss_y, -32, 32, -32, 32, 25, 25, emboss_backdrop);
  b.label(41, 24, "#02#pos");
  b.number(41, 24, &s.emboss_x, -32, 32, "#02#~169~x");
  b.number(41, 25, &s.emboss_y, -32, 32, "#02#~169~y");
  b.toggle(33, 29, &s.difference, PFX_SW("#0e#DIFFERENCE~166~"));
  b.radio(33, 31, pfx_get<&posteffect_settings::difference_type>, pfx_set<&posteffect_settings::difference_type>,
          {"difonly", "srclite", "srcshad"}, 1);

  b.label(17, 17, "#0e#POSITION");
  // Item offsets count from the menu's corner at column 25, row 17: offset row 2 lands on row 19
  // beside the position x field, and offset row 9 on row 26 beside shift y.
  wt_text_menu_of<5> resets{{5, position_reset},
                            {{0, 0, "#09#~165~~135~rst~134~", "^HELP^"},
                             {3, 2, "#09#~135~r~134~", "^HELP^"},
                             {3, 3, "#09#~135~r~134~", "^HELP^"},
                             {2, 8, "#09#~165~~135~r~134~", "^HELP^"},
                             {2, 9, "#09#~165~~135~r~134~", "^HELP^"}}};
  b.add(wt_text_menu, 25, 17, resets);
  pfx_ranged.pos_pad = b.pad(17, 19, &s.pos_x, &s.pos_y, 0, 639, 0, 479, 33, 25, nullptr);
  pfx_ranged.pos_x = b.number_fmt(22, 19, &s.pos_x, 0, 639, "%04d#02#~169~x");
  pfx_ranged.pos_y = b.number_fmt(22, 20, &s.pos_y, 0, 479, "%04d#02#~169~y");
  b.link(22, 21, &s.pos_gen, 12, 34);
  b.pad(17, 24, &s.shift_x, &s.shift_y, -64, 64, -64, 64, 33, 33, pfx_pad_cross);
  b.label(22, 23, "#0e#shift");
  b.number(22, 25, &s.shift_x, -64, 64, "#02#~169~x");
  b.number(22, 26, &s.shift_y, -64, 64, "#02#~169~y");
  b.number(22, 27, &s.shift_delay, 0, 255, "#02#~169~dly");

  b.knob(17, 29, &s.mosaic_size, 0, 255);
  b.number(17, 32, &s.mosaic_size, 0, 255, "~169~~170~#0e#MOSAIC");
  b.toggle(20, 29, &s.mosaic, PFX_SW("#0e#~159~~166~"));
  b.link(25, 29, &s.mosaic_size_gen, 1, 2);
  b.cycle(21, 30, &s.mosaic_type, {"#00#SQR", "#00#HOR", "#00#VER"});
  b.toggle(17, 34, &s.mosaic816, PFX_SW("#0e#MOSAIC ~8~/~1~~6~~166~"));
  b.radio(17, 36, pfx_get<&posteffect_settings::mosaic816_type>, pfx_set<&posteffect_settings::mosaic816_type>,
          {" 8", "8in", "8sm", "16", "16i", "16s"}, 3);

  b.number(1, 27, &s.trashhold_level, 0, 255, "~169~~170~#0e#TRASHHOLD");
  b.knob(1, 24, &s.trashhold_level, 0, 255);
  b.toggle(4, 24, &s.trashhold, PFX_SW("#0e#~159~~166~"));
  b.link(9, 24, &s.trashhold_level_gen, 1, 2);
  b.toggle(9, 25, &s.trashhold_mix, PFX_MIX("#03#mix~166~"));
  b.number(1, 32, &s.dither_level, 0, 127, "~169~~170~#0e#DITHER");
  b.knob(1, 29, &s.dither_level, 0, 127);
  b.toggle(4, 29, &s.dither, PFX_SW("#0e#~159~~166~"));
  b.link(9, 29, &s.dither_level_gen, 1, 2);
  b.cycle(4, 30, &s.dither_type,
          {"#0a#~183~#00#~4~X~4~V~1~#0a#~182~", "#0a#~183~#00#~4~X~4~V~2~#0a#~182~",
           "#0a#~183~~182~#00#~8~X~8~#0a#~183~~182~", "#0a#~183~#00#~1~~6~X~1~~6~#0a#~182~", "~1~~6~X~1~~6~RN"});
  b.number(1, 37, &s.posterize_level, 0, 255, "~169~~170~#0e#POSTERIZE");
  b.knob(1, 34, &s.posterize_level, 0, 255);
  b.toggle(4, 34, &s.posterize, PFX_SW("#0e#~159~~166~"));
  b.link(9, 34, &s.posterize_level_gen, 1, 2);

  b.label(1, 17, "#0e#FRNT~167~~156~");
  b.colour(2, 18, &s.high_color_r, &s.high_color_g, &s.high_color_b);
  b.label(9, 17, "#0e#BCGR~167~~156~");
  b.colour(10, 18, &s.low_color_r, &s.low_color_g, &s.low_color_b);

  b.toggle(1, 39, &s.offset, PFX_SW("#0e#OFFSET~166~"));
  pfx_ranged.offset_map = b.number(10, 41, &s.offset_map, 0, 0, "#02#~169~~158~");
  b.toggle(10, 43, &s.offset_antialias, PFX_SW("#03#aa~166~"));
  b.bar(1, 41, &s.offset_level, 0, 255);
  b.number(1, 45, &s.offset_level, 0, 255, "#02#~169~lvl");
  b.link(9, 45, &s.offset_level_gen, 1, 2);
  // No picture is given here because offset_preview_update supplies the thumbnail; the zoom
  // preview, in contrast, gets a picture of its own to draw into.
  b.preview(5, 41, nullptr, offset_preview_input, offset_preview_update);
  b.label(11, 39, "#02#map~146~");
  b.label(14, 40, "#02#~157~");

  b.toggle(33, 39, &s.feedback, PFX_SW("#0e#FEEDBACK~166~"));
  b.bar(33, 41, &s.feedback_level, 0, 255);
  b.number(33, 45, &s.feedback_level, 0, 255, "#02#~169~level");
  b.cycle(37, 41, &s.feedback_fader, PFX_FADERS);
  b.toggle(37, 42, &s.feedback_level_dir, PFX_DIR);
  b.link(37, 43, &s.feedback_level_gen, 1, 2);
  b.toggle(33, 35, &s.raster, PFX_SW("#0e#RASTER~166~"));
  b.cycle(33, 37, &s.raster_type,
          {"#00#~2~X~2~V~1~", "#00#~2~X~2~V~2~", "#00#~2~X~2~V~3~", "#00#~4~X~4~V~1~", "#00#~4~X~4~V~2~",
           "#00#~4~X~4~V~3~", "#00#~4~X~4~V~4~", "#00#~8~X~8~V~1~"});

  b.toggle(17, 39, &s.font, PFX_SW("#0e#FONT~166~"));
  b.toggle(25, 39, &s.font_mix, PFX_MIX("#03#mix~166~"));
  pfx_ranged.font_face =
      b.add(wt_cycle_named, 17, 41, wt_cycle_named_def{0, &s.font_face, -1, font_face_name, nullptr, nullptr});
  b.add(wt_button, 18, 43, wt_button_def{"#09#~133~SNAP~2~FMAP~134~", snap_click, "^HELP^"});
  b.choice(17, 45, screenshot_get, screenshot_set, {PFX_SW("#0e#SCREENSHOT~166~")});

  pfx_gen_panels(b, 0);
  b.rows(pfx_set_shared_rows);
  return b.done();
}
