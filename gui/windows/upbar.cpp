/*
 * Builds the top strip from widget definitions that point into the shared upbar block, and
 * supplies the callbacks that drive them. Click callbacks flip engine flags or raise requests;
 * update callbacks read that state back, repaint the 32-bit icon pictures from the loaded files
 * and set redraw so the widget is drawn again. Because clicks and painting meet only in the state,
 * a change made elsewhere shows on the strip too. upbar_window_create has to run before the
 * callbacks have pictures to paint, and upbar_reset frees those pictures before it clears the
 * block.
 */
#include "gui/windows/upbar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/engine_settings.h"
#include "core/config/ini.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "core/time/tempo.h"
#include "gui/core/cells.h"
#include "gui/core/markup.h"
#include "gui/core/state.h"
#include "gui/core/window.h"
#include "gui/windows/main_screen.h"
#include "mixer/frame.h"

int32_t gui_snap_notice;
int32_t gui_state_snap_notice;

upbar_block upbar;

namespace {

// Indices into ICON_FILES and upbar.files alike, so the order here and in the file table must stay
// the same.
enum : int { ICO_FPS_OFF, ICO_FPS_ON, ICO_REC_ON, ICO_REC_OFF, ICO_SNAP, ICO_PRESET, ICO_OFF, ICO_MONOSCOPE, ICO_TAVREL, ICO_SETUP, ICO_STRUCTURE, ICO_LOCK };
constexpr const char* ICON_FILES[UPBAR_ICON_FILES] = {
    "lumenvortex\\gui\\ico_fps25_off.tga", "lumenvortex\\gui\\ico_fps25_on.tga",  "lumenvortex\\gui\\ico_rec_on.tga",
    "lumenvortex\\gui\\ico_rec_off.tga",   "lumenvortex\\gui\\ico_snap.tga",       "lumenvortex\\gui\\ico_preset.tga",
    "lumenvortex\\gui\\ico_off.tga",       "lumenvortex\\gui\\ico_monoscope.tga",  "lumenvortex\\gui\\ico_tavrel.tga",
    "lumenvortex\\gui\\ico_setup.tga",     "lumenvortex\\gui\\ico_structure.tga",  "lumenvortex\\gui\\ico_lock.tga",
};

// The frame-rate colours from 0 to 32 frames a second.
constexpr uint32_t FPS_RAMP[33] = {
    0xFF0000, 0xFF0000, 0xFF1200, 0xFF2500, 0xFF3700, 0xFF4900, 0xFF5B00, 0xFF6E00, 0xFF7F00, 0xFF9200, 0xFFA400,
    0xFFB600, 0xFFC800, 0xFFDB00, 0xFFEC00, 0xFFFF00, 0xE8FF00, 0xD1FF00, 0xBAFF00, 0xA2FF00, 0x8BFF00, 0x74FF00,
    0x5DFF00, 0x46FF00, 0x2FFF00, 0x17FF00, 0x00FF00, 0x2BFF2A, 0x55FF55, 0x80FF80, 0xAAFFAA, 0xD4FFD5, 0xFFFFFF,
};

// The quit question's three characters per 100-wide phase slot while it is new.
constexpr const char* QUIT_FIRST[13] = {"  Y", " Y/", "Y/N", "/N ", "N  ", "   ", "Y  ", " / ", "  N", "   ", "Y/N", "   ", "Y/N"};
// One round of the quit question in ms. It is halved to a phase of 0 to 1399, so each of its 14
// slots lasts 200 ms.
constexpr int32_t QUIT_PERIOD = 2800;
constexpr int32_t QUIT_FIRST_MS = 5600;

uint32_t* pixels_of(picture& p) { return reinterpret_cast<uint32_t*>(p.pixels); }

// Copies the overlap of a loaded picture into an icon: a missing or smaller
// file leaves the rest of the icon as it was.
void icon_copy(picture& icon, const picture& src, int32_t rows_from = 0, int32_t rows_to = -1) {
  if (!icon.pixels || !src.pixels || src.type != PIC_32BIT) return;
  const int32_t w = std::min(icon.width, src.width);
  // rows_to is inclusive and -1 means the whole icon. A given rows_to is not held against
  // icon.height, so the caller must keep it below that: 13 to 15 fits a 16-row icon.
  const int32_t h = std::min(rows_to < 0 ? icon.height : rows_to + 1, src.height);
  const uint32_t* s = reinterpret_cast<const uint32_t*>(src.pixels);
  for (int32_t y = std::max(rows_from, 0); y < h; y++)
    std::memcpy(pixels_of(icon) + y * icon.width, s + y * src.width, size_t(w) * 4);
}

void icon_clear(picture& icon) {
  if (icon.pixels) std::memset(icon.pixels, 0, size_t(icon.width) * icon.height * 4);
}

// A copy of the quit icon's file with the green byte scaled by num / 160.
void quit_tint(int32_t num) {
  // Starting again from the loaded file keeps the scaling from building up over repeated calls.
  icon_copy(upbar.quit_icon, upbar.files[ICO_OFF]);
  if (!upbar.quit_icon.pixels) return;
  uint32_t* p = pixels_of(upbar.quit_icon);
  for (int32_t i = 0; i < upbar.quit_icon.width * upbar.quit_icon.height; i++) {
    // The clamp keeps the result within one byte: a green of 200 with num 80 gives 100, and num
    // 160 leaves it at 200.
    const uint32_t g = (p[i] >> 8 & 255) * uint32_t(std::clamp(num, 0, 160)) / 160;
    p[i] = (p[i] & 0xFFFF00FFu) | g << 8;
  }
}

// The text column of the question under the quit icon: the window's column 81 plus the icon's
// column 44, shifted like the window. It has to follow any change to either in
// upbar_window_create.
int32_t quit_column() { return 125 + 20 * gui_shift; }

// The three full pages: opening one closes the others.
struct full_page {
  uint8_t* open;
  gui_window* window;
};
// Flips the chosen page's flag first and then acts on the new value. which is 0 for the menu, 1
// for the structure page and 2 for the about page.
void page_switch(int which) {
  const full_page pages[3] = {{&menu_open, &menu_window}, {&structure_open, &structure_window}, {&about_open, &about_window}};
  const full_page& p = pages[which];
  *p.open ^= 1;
  if (!*p.open) {
    gui_window_hide(p.window);
    return;
  }
  // The other pages go before the new one is shown, so at most one flag stays set after an
  // opening.
  for (int i = 0; i < 3; i++) {
    if (i == which || !*pages[i].open) continue;
    *pages[i].open = 0;
    gui_window_hide(pages[i].window);
  }
  gui_window_show(p.window);
}

bool left_click_in(int32_t x2, int32_t y2) { return gui_in.left_click && gui_hit(0, 0, x2, y2); }

// Repaints only when the setting differs from the one last painted, which also catches changes
// that did not come from a click.
void fixed_step_icon_update(wt_picture_def* def) {
  if (engine_settings.fixed_step == upbar.fixed_step_shown) return;
  def->redraw = gui_redraw_frames;
  icon_copy(upbar.fixed_icon, upbar.files[engine_settings.fixed_step ? ICO_FPS_ON : ICO_FPS_OFF]);
  upbar.fixed_step_shown = engine_settings.fixed_step;
}

void record_icon_update(wt_picture_def* def) {
  // Read once, so that the comparison, the choice of picture and the remembered value agree.
  // States 1 and 2 share one picture.
  const uint8_t state = avi_saving;
  if (state == upbar.record_shown) return;
  icon_copy(upbar.record_icon, upbar.files[state == 0 ? ICO_REC_ON : ICO_REC_OFF]);
  upbar.record_shown = state;
  def->redraw = gui_redraw_frames;
}

void snapshot_icon_update(wt_picture_def* def) {
  snap_icon_animate(&gui_snap_notice, &upbar.snap_icon, &upbar.files[ICO_SNAP], def);
}
void state_snapshot_icon_update(wt_picture_def* def) {
  snap_icon_animate(&gui_state_snap_notice, &upbar.state_icon, &upbar.files[ICO_PRESET], def);
}

// Divides the position by 8 to get character cells and marks five of them in one row, the width
// fps_text pads the number to.
void fps_cells_invalidate(int32_t x, int32_t y, wt_custom_def* def) {
  gui_invalidate(x / 8, y / 8, 5, 1);
  def->pixel_redraw += gui_redraw_frames;
}

const char* upbar_clock_text(uintptr_t, uint8_t*) {
  static char text[16];
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

void beat_light_click(uintptr_t) { tempo_sync_reset(); }

}  // namespace

// The format needs two %s, padding first and number second. 7.5 prints as "7.5", three characters,
// so the padding is "00"; 60 gets "0" and 999 gets none.
void fps_text(char* out, const char* format, float fps) {
  char number[32];
  std::snprintf(number, sizeof number, "%.1f", std::min(fps, 999.0f));
  const size_t n = std::strlen(number);
  char pad[8] = "";
  if (n < 5) std::snprintf(pad, sizeof pad, "%.*s", int(5 - n), "0000");
  std::sprintf(out, format, pad, number);
}

// Turns the frame rate into a colour and a bar height, moves the graph one pixel left and draws
// the new bar in the freed right column.
void fps_graph_update(wt_picture_def* def) {
  picture& g = upbar.graph;
  if (!g.pixels) return;
  int32_t n = static_cast<int32_t>(fps_now);
  if (n < 0) n = 1;
  // These values stand for 32 frames a second and more: a white bar over all 31 rows.
  uint32_t colour = 0xFFFFFF, dim = 0x404040;
  int32_t bar = 31;
  if (n <= 31) {
    // A frame rate set back below zero would give a negative fraction.
    const int32_t f = std::clamp(static_cast<int32_t>((fps_now - float(n)) * 128.0f), 0, 127);
    // n is at most 31 here, so n + 1 reaches at most the ramp's last entry, 32.
    const uint32_t a = FPS_RAMP[n], b = FPS_RAMP[n + 1];
    int32_t c[3];
    for (int k = 0; k < 3; k++) {
      const int32_t ca = int32_t(a >> (16 - 8 * k) & 255), cb = int32_t(b >> (16 - 8 * k) & 255);
      // Blends the two ramp colours by the fraction. At 10.5 frames n is 10 and f is 64, so green
      // goes from 164 towards 182 and lands on 164 + 18 * 64 / 127 = 173.
      c[k] = ca + ((cb - ca) * f) / 127;
    }
    colour = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
    // The pixel on top of the bar starts from the background grey 0x40 and changes with the
    // fraction. The mask 0xBF limits what green and blue add, so 0x40 + 0xBF = 0xFF cannot carry
    // into the next channel.
    const int32_t dr = 0x40 + ((c[0] - 0x40) * f) / 127;
    const int32_t dg = 0x40 + ((c[1] & 0xBF) * f) / 127;
    const int32_t db = 0x40 + ((c[2] & 0xBF) * f) / 127;
    dim = uint32_t(dr) << 16 | uint32_t(dg) << 8 | uint32_t(db);
    bar = n + 1;
  }
  // 13 is 0x0d, the colour code upbar_fps_text puts before the number, so the digits take the
  // colour of the newest bar.
  gui_set_fg(13, colour);
  uint32_t* p = pixels_of(g);
  for (int32_t y = 0; y < UPBAR_GRAPH_H; y++) {
    uint32_t* row = p + y * UPBAR_GRAPH_W;
    // Source and destination overlap, which memmove allows and memcpy does not.
    std::memmove(row, row + 1, (UPBAR_GRAPH_W - 1) * 4);
    const int32_t from_bottom = UPBAR_GRAPH_H - 1 - y;
    // At 10.5 frames bar is 11: rows 0 to 10 from the bottom get the full colour, row 11 the dim
    // one, and the rest the background.
    row[UPBAR_GRAPH_W - 1] = from_bottom < bar ? colour : from_bottom == bar ? dim : 0x404040;
  }
  def->redraw = gui_redraw_frames;
}

// Moves one step per call: the symbol slides down, is cut shorter at the bottom edge, vanishes,
// and then reappears in place. Started at 1, the counter runs to 14, then -1, then 0, which is 15
// calls in all.
void snap_icon_animate(int32_t* counter, picture* icon, const picture* source, wt_picture_def* def) {
  const int32_t c = *counter;
  if (c == 0) return;
  def->redraw = gui_redraw_frames;
  icon_clear(*icon);
  // The bottom rows 13 to 15 stay in place during the whole animation, so they are put back right
  // after the clear and before the early return.
  icon_copy(*icon, *source, 13, 15);
  const int32_t step = c + 1;
  // The symbol is 11 rows high. From step 4 on its last row stays at row 14: step 4 draws rows 4
  // to 14, step 14 only row 14.
  const int32_t rows = step < 4 ? 11 : 15 - step;
  // -1 asks for one more pass. It computes step 0, draws all 11 rows at their own height and
  // leaves the counter at 0, idle.
  if (step >= 15) {
    *counter = -1;
    return;
  }
  *counter = step;
  if (!icon->pixels || !source->pixels || source->type != PIC_32BIT) return;
  const uint32_t* s = reinterpret_cast<const uint32_t*>(source->pixels);
  const int32_t x_end = std::min({16, icon->width, source->width});
  for (int32_t r = 0; r < rows && r < source->height; r++) {
    const int32_t y = c + 1 + r;
    if (y < 0 || y >= icon->height) continue;
    // Column 0 and, on a 17-wide icon, column 16 stay clear in the symbol's rows.
    for (int32_t x = 1; x < x_end; x++) pixels_of(*icon)[y * icon->width + x] = s[r * source->width + x];
  }
}

// Runs the question from engine_state: state 1 opens it, a return to 0 wipes the text and starts a
// fade, and in between the icon pulses. The fade's first step is drawn on the next call.
void quit_icon_update(wt_picture_def* def) {
  const int32_t px = quit_column();
  if (engine_state == 1 && upbar.quit_prompt_time == -1) {
    upbar.quit_prompt_time = rec_clock;
    upbar.quit_fading = 0;
  }
  if (upbar.quit_prompt_time != -1 && engine_state == 0) {
    gui_markup_print(px, 3, "   ");
    upbar.quit_prompt_time = -1;
    upbar.quit_fading = 1;
    upbar.quit_fade_step = 1;
    return;
  }
  if (upbar.quit_prompt_time != -1) {
    const int32_t t = rec_clock - upbar.quit_prompt_time;
    // The record clock may be set back while the question is open.
    const int32_t phase = (t % QUIT_PERIOD + QUIT_PERIOD) % QUIT_PERIOD / 2;
    // The green level falls from 159 at phase 0 to 0 at phase 699, then climbs from 0 at 700 back
    // to 159 at 1399.
    const int32_t level = phase < 700 ? (111840 - 160 * phase) / 700 : (160 * phase - 112000) / 700;
    const int32_t slot = phase / 100;
    const char* text = "   ";
    // Slot 13 stays blank and ends each round. The letters of QUIT_FIRST run for the first two
    // rounds, 5600 ms; afterwards the question builds up as Y, Y/ and then Y/N.
    if (slot < 13) text = t >= 0 && t < QUIT_FIRST_MS ? QUIT_FIRST[slot] : slot == 0 ? "Y  " : slot == 1 ? "Y/ " : "Y/N";
    gui_markup_print(px, 3, "%s", text);
    quit_tint(level);
    def->redraw = gui_redraw_frames;
    // Kept so that the fade can start from the level the pulse had reached when the question
    // closed.
    upbar.quit_level = level;
    return;
  }
  if (upbar.quit_fading) {
    // Goes from the stored level to 160 in seven steps. From 90, step 1 gives 70 * 1 / 7 + 90 =
    // 100 and step 7 gives 160, the icon's own green.
    quit_tint((160 - upbar.quit_level) * upbar.quit_fade_step / 7 + upbar.quit_level);
    def->redraw = gui_redraw_frames;
    if (++upbar.quit_fade_step >= 8) upbar.quit_fading = 0;
  }
}

void quit_click(wt_picture_def*) {
  if (!gui_in.left_click) return;
  // The icon counts only while no question is open. The answers lie at pixel rows 24 to 31, which
  // is text row 3: Y covers the first 8 pixels and N the third 8, while the slash between them
  // does nothing.
  if (gui_hit(0, 0, 23, 16) && engine_state == 0) engine_state = ini_has("fastquit") ? 2 : 1;
  else if (engine_state == 1 && gui_hit(0, 24, 7, 31)) engine_state = 2;
  else if (engine_state == 1 && gui_hit(16, 24, 23, 31)) engine_state = 0;
}

void menu_switch_click(wt_picture_def*) {
  if (left_click_in(16, 15)) page_switch(0);
}
void structure_switch_click(wt_picture_def*) {
  if (left_click_in(20, 15)) page_switch(1);
}
void about_switch_click(wt_picture_def*) {
  if (left_click_in(16, 16)) page_switch(2);
}

// The first click starts a recording with its frame count at zero. Any later click only sets 2,
// even when it is already 2; the way back to 0 is not taken here.
void record_click(wt_picture_def*) {
  if (!left_click_in(15, 15)) return;
  if (avi_saving == 0) {
    avi_saving = 1;
    avi_frame_count = 0;
  } else {
    avi_saving = 2;
  }
}

void snapshot_click(wt_picture_def*) {
  if (!left_click_in(16, 15)) return;
  printscreen_request = 0;
  screen_snap_request = 1;
  // The animation is started at 1, since 0 means idle, and only while the GUI is active. The
  // snapshot itself is requested either way.
  if (gui_active) gui_snap_notice = 1;
}

void state_snapshot_click(wt_picture_def*) {
  if (!left_click_in(16, 15)) return;
  gui_state_snap_notice = 1;
  state_snap_request = 1;
}

void fixed_step_click(wt_picture_def*) {
  if (!left_click_in(15, 15)) return;
  engine_settings.fixed_step ^= 1;
  // Called after the flip, so the clock is rebased with the new setting already in place.
  clock_rebase();
}

void monoscope_click(wt_picture_def*) {
  if (left_click_in(31, 23)) monoscope_on ^= 1;
}

const char* upbar_fps_text(uintptr_t, uint8_t*) {
  static char text[96];
  fps_text(text, "#05#%s#0d#%s#00#~169~~170~#02#FPS", fps_now);
  return text;
}

const char* record_count_text(uintptr_t, uint8_t*) {
  static char text[16];
  // Four blanks, as wide as the four-digit count, so that they cover the digits of the last
  // recording.
  if (avi_saving == 0) return "    ";
  std::snprintf(text, sizeof text, "%04d", int(avi_frame_count));
  return text;
}

const char* beat_light_text(uintptr_t, uint8_t*) {
  const int32_t tick = tempo_clock.tick;
  return tick < 3 ? "#01#~144~" : tick == 3 ? "#04#~144~" : "#0C#~144~";
}

const char* tap_light_text(uintptr_t, uint8_t*) {
  // A tap at 1000 ms shows the first colour up to and including 1080 ms.
  return tempo_clock.tap_last_ms + 80 < frame_clock ? "#0C#~250~" : "#01#~250~";
}

void tap_light_click(uintptr_t) {
  // Taps count only while the tempo sync switch is off.
  if (tempo_clock.bpm_sync == 0) bpm_tap();
}

// Starts with upbar_reset, so a second call releases the old window and pictures before it builds
// new ones.
void upbar_window_create() {
  upbar_reset();
  gfx_picture_alloc32(&upbar.graph, UPBAR_GRAPH_W, UPBAR_GRAPH_H);
  // The same grey, 0x404040, that fps_graph_update uses as background, so the empty graph looks
  // like one that has scrolled.
  if (upbar.graph.pixels) std::memset(upbar.graph.pixels, 0x40, size_t(UPBAR_GRAPH_W) * UPBAR_GRAPH_H * 4);
  gfx_picture_alloc32(&upbar.fixed_icon, 16, 16);
  gfx_picture_alloc32(&upbar.record_icon, 16, 16);
  gfx_picture_alloc32(&upbar.snap_icon, 17, 16);
  gfx_picture_alloc32(&upbar.state_icon, 17, 16);
  gfx_picture_alloc32(&upbar.quit_icon, 24, 17);
  for (int i = 0; i < UPBAR_ICON_FILES; i++)
    if (load_picture(ICON_FILES[i], &upbar.files[i], -1, -1) != 0) upbar.files[i] = picture{};
  icon_copy(upbar.quit_icon, upbar.files[ICO_OFF]);

  auto pic = [](picture* p, void (*click)(wt_picture_def*), void (*update)(wt_picture_def*)) {
    return wt_picture_def{p, "^HELP^", click, update, -1};
  };
  auto line = [](const char* (*get)(uintptr_t, uint8_t*), void (*click)(uintptr_t)) {
    wt_text_line_def d{};
    d.get_text = get;
    d.on_click = click;
    d.help = "^HELP^";
    return d;
  };
  upbar.cells = wt_custom_def{-1, fps_cells_invalidate, nullptr, nullptr, -1};
  upbar.fps = line(upbar_fps_text, nullptr);
  upbar.graph_def = pic(&upbar.graph, nullptr, fps_graph_update);
  upbar.fixed_def = pic(&upbar.fixed_icon, fixed_step_click, fixed_step_icon_update);
  // Pictures that do not change are shown straight from the loaded files and need no update
  // callback; the others have a copy of their own to paint on.
  upbar.monoscope_def = pic(&upbar.files[ICO_MONOSCOPE], monoscope_click, nullptr);
  upbar.clock = line(upbar_clock_text, nullptr);
  upbar.record_def = pic(&upbar.record_icon, record_click, record_icon_update);
  upbar.record_count = line(record_count_text, nullptr);
  upbar.snap_def = pic(&upbar.snap_icon, snapshot_click, snapshot_icon_update);
  upbar.state_def = pic(&upbar.state_icon, state_snapshot_click, state_snapshot_icon_update);
  upbar.menu_def = pic(&upbar.files[ICO_SETUP], menu_switch_click, nullptr);
  upbar.structure_def = pic(&upbar.files[ICO_STRUCTURE], structure_switch_click, nullptr);
  upbar.about_def = pic(&upbar.files[ICO_TAVREL], about_switch_click, nullptr);
  upbar.quit_def = pic(&upbar.quit_icon, quit_click, quit_icon_update);
  upbar.beat = line(beat_light_text, beat_light_click);
  upbar.tap = line(tap_light_text, tap_light_click);
  upbar.bpm = wt_int_def{"#00#~169~~170~#02#BPM", 1, 999, &tempo_clock.bpm, -1, "^HELP^", -1};
  upbar.bpm_sync = wt_toggle_def{&tempo_clock.bpm_sync, -1, "#01#~135~", "^HELP^", "#01#~132~", "^HELP^"};

  gui_window_create(&upbar_window, "UPBAR", 81 + 20 * gui_shift, 0, 47, 5);
  gui_window_register(&upbar_window);
  // The cells entry shares its place with the frame-rate text, whose cells it marks. The end entry
  // closes the table and must stay last.
  const gui_placement rows[] = {
      {wt_custom, 0, 4, &upbar.cells},          {wt_text_line, 0, 4, &upbar.fps},
      {wt_picture, 0, 0, &upbar.graph_def},     {wt_picture, 11, 0, &upbar.fixed_def},
      {wt_picture, 14, 0, &upbar.monoscope_def}, {wt_text_line, 12, 4, &upbar.clock},
      {wt_picture, 21, 0, &upbar.record_def},   {wt_text_line, 20, 2, &upbar.record_count},
      {wt_picture, 25, 0, &upbar.snap_def},     {wt_picture, 29, 0, &upbar.state_def},
      {wt_picture, 34, 0, &upbar.menu_def},     {wt_picture, 37, 0, &upbar.structure_def},
      {wt_picture, 41, 0, &upbar.about_def},    {wt_picture, 44, 0, &upbar.quit_def},
      {wt_text_line, 31, 3, &upbar.beat},       {wt_text_line, 33, 3, &upbar.tap},
      {wt_int, 34, 3, &upbar.bpm},              {wt_toggle, 42, 3, &upbar.bpm_sync},
      {GUI_PLACEMENT_END, 0, 0, nullptr},
  };
  gui_window_add_table(&upbar_window, rows);
  gui_window_show(&upbar_window);
}

// The window goes first because its widgets point at the pictures and definitions here. The
// pictures are freed before the block is cleared, since clearing drops the pointers to them.
void upbar_reset() {
  gui_window_release(&upbar_window);
  for (picture* p : {&upbar.graph, &upbar.fixed_icon, &upbar.record_icon, &upbar.snap_icon, &upbar.state_icon,
                     &upbar.quit_icon})
    if (p->pixels) free_loaded(p);
  for (picture& p : upbar.files)
    if (p.pixels) free_loaded(&p);
  upbar = upbar_block{};
  // Zero would read as a question opened at clock time 0, so the cleared block needs -1 set by
  // hand.
  upbar.quit_prompt_time = -1;
  menu_open = structure_open = about_open = 0;
  gui_snap_notice = gui_state_snap_notice = 0;
}
