/*
 * Draws the operator's display on top of a finished frame, reading the mixer, input, MIDI, record
 * and log state afresh on each call. Control runs from info_overlay_frame through info_overlay to
 * info_overlay_body, which calls one helper per group of items. Text and lines go into the buffer
 * passed in, while icons go into gfx_frame, so the two must be the same frame for the picture to
 * line up. Between calls only the frame-rate history, the icons and their loaded flag are kept, in
 * info.
 */
#include "mixer/control/info.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/engine_settings.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/input/keys.h"
#include "core/input/midi_ports.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/line.h"
#include "gfx/text/font.h"
#include "mixer/control/hotkeys.h"
#include "mixer/control/midi_map.h"
#include "mixer/mixer.h"

info_overlay_block info;

const char* const info_icon_names[INFO_ICONS] = {
    "lumenvortex\\info\\cursor.tga",  "lumenvortex\\info\\loop_start.tga", "lumenvortex\\info\\loop_end.tga",
    "lumenvortex\\info\\loop_run.tga", "lumenvortex\\info\\focus0.tga",    "lumenvortex\\info\\focus1.tga",
    "lumenvortex\\info\\focus2.tga",  "lumenvortex\\info\\focus4.tga",      "lumenvortex\\info\\focus5.tga",
    "lumenvortex\\info\\focus6.tga",  "lumenvortex\\info\\volume_on.tga",   "lumenvortex\\info\\volume_off.tga",
};

namespace {

constexpr uint8_t COLOUR_A[3] = {0xFF, 0xFF, 0xFF};
constexpr uint8_t COLOUR_B[3] = {0x80, 0x00, 0x00};
constexpr uint8_t COLOUR_C[3] = {0x00, 0xFF, 0x00};
// Rows are 8 pixels apart and run upwards from y 400, so 32 of them end at y 152.
constexpr int HUD_LINES = 32;

// The fixed "%s" makes a percent sign in a source name or log line print as itself and not act as
// a format.
void draw_text(uint32_t* buf, int32_t x, int32_t y, uint8_t font, const char* text) {
  font_printf(buf, x, y, font, "%s", text);
}

// Formats first and hands the finished string to info_svc.text, so a replaced hook sees the final
// words. Text beyond 255 characters is cut.
void print(uint32_t* buf, int32_t x, int32_t y, uint8_t font, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
void print(uint32_t* buf, int32_t x, int32_t y, uint8_t font, const char* fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  info_svc.text(buf, x, y, font, text);
}

void icons_load() {
  info_overlay_block& o = info;
  // The flag is set before loading, so a missing icon is not searched for again on every frame. It
  // stays an empty picture, which icon() skips.
  if (o.icons_loaded) return;
  o.icons_loaded = 1;
  for (int i = 0; i < INFO_ICONS; ++i)
    if (asset_exists(info_icon_names[i]) != 1 || load_picture(info_icon_names[i], &o.icons[i], -1, -1) != 0)
      o.icons[i] = picture{};
}

// An icon at (x, y) in gfx_frame with black as the key; a missing one draws
// nothing.
void icon(int which, int32_t x, int32_t y) {
  const picture& p = info.icons[which];
  if (!p.pixels || p.type != PIC_8BIT || !gfx_frame) return;
  gfx_blit8_key(gfx_frame, x, y, p.width, p.height, &p, 0, 0, 0);
}

const char* source_name(int deck) {
  // A negative source means the deck has none, and a row without an entry counts as none too.
  const int32_t s = deck_slots[deck].source;
  return s >= 0 && source_rows[s].entry ? source_rows[s].name : "<none>";
}

void loop_items(uint32_t* buf) {
  const live_control_block& l = live_ctl;
  if (l.loop_start) icon(INFO_ICON_LOOP_START, 144, 464);
  if (l.loop_end) icon(INFO_ICON_LOOP_END, 168, 464);
  if (l.replay_loop) {
    icon(INFO_ICON_LOOP_RUN, 128, 464);
    // This guards the division below against an empty or reversed loop.
    if (l.loop_end > l.loop_start) {
      // Progress in sixteenths, in 64 bits so the product cannot overflow. With a loop from 1000
      // to 5000 and the clock at 3000, 2000 * 16 / 4000 gives 8 strokes. The stroke loop stops at
      // 16 when the clock is past the end.
      const int64_t n = (int64_t{rec_clock} - l.loop_start) * 16 / (int64_t{l.loop_end} - l.loop_start);
      for (int64_t i = 0; i < n && i < 16; ++i)
        gfx_line(buf, static_cast<int32_t>(152 + i), 466, static_cast<int32_t>(152 + i), 469, COLOUR_A);
    }
  }
  if (l.live_control) gfx_line(buf, 128, 473, 135, 473, COLOUR_A);
}

void fader_items(uint32_t* buf) {
  const mixer_state& m = mixer;
  print(buf, 450, 473, 0, "fader 1: %s (%s) %d", m.fader_mode, m.fader_mode_param, m.fader_history_index);
  print(buf, 450, 465, 0, "fader 2: %s (%s) %d", m.fader2_mode, m.fader2_mode_param, m.fader2_history_index);
  for (int i = 0; i < MIXER_HISTORY; ++i) {
    const int32_t y = 408 + 8 * i;
    info_svc.text(buf, 432, y, 0, m.fader_mode_history[i]);
    info_svc.text(buf, 482, y, 0, m.fader_param_history[i]);
    info_svc.text(buf, 532, y, 0, m.fader2_mode_history[i]);
    info_svc.text(buf, 582, y, 0, m.fader2_param_history[i]);
  }
  gfx_line(buf, 0, 464, 3, 464, COLOUR_A);
  gfx_line(buf, 3, 464, 3, 479, COLOUR_A);
  gfx_line(buf, 3, 479, 0, 479, COLOUR_A);
  gfx_line(buf, 0, 479, 0, 464, COLOUR_A);
  // The bar grows upwards from y 479, one pixel per 16 steps: a cross_fade of 240 puts its top at
  // 464, level with the frame's upper edge.
  const int32_t top = 479 - m.cross_fade / 16;
  gfx_line(buf, 1, 479, 1, top, COLOUR_A);
  gfx_line(buf, 2, 479, 2, top, COLOUR_A);
}

void key_items(uint32_t* buf) {
  const input_state& in = input;
  struct word {
    const char* text;
    uint8_t held;
  };
  const word words[] = {{"aleft", in.lalt}, {"aright", in.ralt}, {"alt", in.alt},       {"shift", in.shift},
                        {"cleft", in.lctrl}, {"cright", in.rctrl}, {"control", in.ctrl}};
  int32_t y = 0;
  for (const word& w : words) {
    if (w.held) info_svc.text(buf, 0, y, 0, w.text);
    // The row advances for words that are not held too, so each modifier keeps its own place on
    // screen.
    y += 8;
  }
  print(buf, 0, 80, 0, "vk: %04x - sc: %04x | %04x", static_cast<unsigned char>(in.key), in.keycode & 0xFFFF,
        key_flags & 0xFFFF);
}

void midi_items(uint32_t* buf) {
  const midi_ports_block& p = midi_ports;
  if (p.in_count == 0) {
    info_svc.text(buf, 580, 32, 0, "no midi");
    return;
  }
  for (int i = 0; i < p.in_count; ++i) info_svc.text(buf, 580, 32 + 6 * i, 0, p.in_names[i]);
}

// Takes one sample per call, so the graph moves at the rate the overlay is drawn. The newest value
// enters at the right.
void fps_graph(uint32_t* buf) {
  uint8_t* h = info.fps_history;
  for (int i = 0; i + 1 < INFO_FPS_HISTORY; ++i) h[i] = h[i + 1];
  h[INFO_FPS_HISTORY - 1] = static_cast<uint8_t>(static_cast<int32_t>(fps_now));
  for (int i = 0; i < INFO_FPS_HISTORY; ++i) {
    // The graph is 128 pixels high and higher rates are clipped to its top; 60 frames per second
    // draws from y 128 up to 68.
    const int32_t top = h[i] > 128 ? 0 : 128 - h[i];
    gfx_line(buf, 256 + i, 128, 256 + i, top, COLOUR_A);
  }
  for (int32_t y = 128; y >= 8; y -= 10) gfx_line(buf, 256, y, 384, y, COLOUR_B);
  int32_t prev = -1;
  // The smoothed curve averages groups of 8 samples from the newest back. The first group, 120 to
  // 127, only sets prev; the second, ending at 119, draws from x 383 to 375.
  for (int j = 127; j >= 7; j -= 8) {
    int32_t sum = 0;
    for (int k = j - 7; k <= j; ++k) sum += h[k];
    const int32_t a = sum >> 3;
    if (prev >= 0) gfx_line(buf, j + 264, 128 - prev, j + 256, 128 - a, COLOUR_C);
    prev = a;
  }
}

}  // namespace

info_services info_svc = {draw_text};

void info_overlay(uint32_t* buf) {
  const hotkeys_block& h = hotkeys_state;
  icons_load();
  if (h.pointer_cursor_switch) icon(INFO_ICON_CURSOR, input.x - 5, input.y - 5);
  if (h.info_switch || engine_settings.info_show) info_overlay_body(buf);
}

void info_overlay_body(uint32_t* buf) {
  const hotkeys_block& h = hotkeys_state;
  icons_load();
  loop_items(buf);
  // Maps a deck number to its offset from INFO_ICON_FOCUS0, with -1 for decks without an icon.
  // Deck 4 gives 3, which is the focus4 picture, because there is none for deck 3.
  static constexpr int focus_icons[9] = {0, 1, 2, -1, 3, 4, 5, -1, -1};
  if (deck_focus >= 0 && deck_focus < 9 && focus_icons[deck_focus] >= 0)
    icon(INFO_ICON_FOCUS0 + focus_icons[deck_focus], 632, 464);
  info_svc.text(buf, 7, 466, 0, source_name(1));
  info_svc.text(buf, 7, 473, 0, source_name(0));
  info_svc.text(buf, 7, 449, 0, source_name(2));
  info_svc.text(buf, 7, 441, 0, source_name(3));
  fader_items(buf);
  if (engine_state.load() == ENGINE_CLOSE_REQUESTED) info_svc.text(buf, 300, 473, 0, "esc? (y/n)");
  midi_items(buf);
  // Before zero the clock shows as 00:00:00.000. A value of 3723004 prints as 01:02:03.004.
  const int32_t t = rec_clock < 0 ? 0 : rec_clock;
  print(buf, 588, 473, 0, "%02d:%02d:%02d.%03d", t / 3600000, t / 60000 % 60, t / 1000 % 60, t % 1000);
  key_items(buf);
  hud_records(buf);
  hud_log(buf);
  print(buf, 580, 0, 0, "fps=%.1f", static_cast<double>(fps_now));
  // The underscore blinks on the record clock: shown for the first 250 ms of each 500, then a
  // blank.
  if (h.command_active) print(buf, 0, 432, 1, "> %s%c", h.command_text, rec_clock % 500 < 250 ? '_' : ' ');
  if (caps_mode) info_svc.text(buf, 290, 473, 0, "CONTROL OFF");
  fps_graph(buf);
}

void hud_records(uint32_t* buf) {
  info_svc.text(buf, 0, 416, 0, "^^^ record");
  if (rec_head == &rec_first) return;
  // The newest record not later than now, then older ones upwards.
  const event_record* r = &rec_first;
  while (r->next && r->next != rec_head && r->next->time <= rec_clock) r = r->next;
  // The walk starts at rec_first without testing its time, so the first record is listed even when
  // it is still ahead of the clock.
  for (int k = 0; k < HUD_LINES && r && r != rec_head; ++k, r = r->prev) {
    char stamp[REC_STAMP_SIZE];
    rec_time_format(stamp, r->time);
    if (r->args) print(buf, 0, 400 - 8 * k, 1, "%s,%s,%s\r\n", stamp, r->cmd ? r->cmd : "", r->args);
    else print(buf, 0, 400 - 8 * k, 1, "%s,%s\r\n", stamp, r->cmd ? r->cmd : "");
    if (r == &rec_first) break;
  }
}

void hud_log(uint32_t* buf) {
  info_svc.text(buf, 320, 416, 0, "^^^ log");
  const log_node* tail = log_tail();
  // Printing starts one node before the tail, so the tail itself is not shown.
  const log_node* n = tail ? tail->prev.load() : nullptr;
  for (int k = 0; k < HUD_LINES && n; ++k, n = n->prev.load()) {
    const char* text = n->text.load();
    info_svc.text(buf, 320, 400 - 8 * k, 1, text ? text : "");
  }
}

// Step i lights when the volume is above 10 * i: 35 lights four steps, 0 none and 100 all ten.
void hud_volume_meter() {
  icons_load();
  for (int i = 0; i < 10; ++i)
    icon(midi_mapper.master_volume > 10 * i ? INFO_ICON_VOLUME_ON : INFO_ICON_VOLUME_OFF, 546 + 9 * i, 4);
}

void info_overlay_frame() {
  const hotkeys_block& h = hotkeys_state;
  if (!h.info_switch && !engine_settings.info_show && !h.pointer_cursor_switch) return;
  if (!gfx_frame2) return;
  // Icons are drawn into gfx_frame whatever buffer is passed, so the shown frame takes its place
  // for the call. The second swap must follow on the same path, or the mixer would go on with the
  // frames exchanged.
  std::swap(gfx_frame, gfx_frame2);
  info_overlay(gfx_frame);
  std::swap(gfx_frame, gfx_frame2);
}

void info_overlay_reset() {
  info_overlay_block& o = info;
  // The pictures are released before the block is overwritten, as it holds the only handles to
  // them. Clearing icons_loaded with it makes the next overlay load them again.
  for (picture& p : o.icons) picture_read_undo(&p);
  o = info_overlay_block{};
  info_svc = {draw_text};
}
