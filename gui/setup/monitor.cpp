// The MIDI monitor of the set-up screen's MIDI pages and the controller
// learn. The monitor reads the controller log of the MIDI input handling:
// each entry's controller, value and device, and the option row the
// controller is assigned to. A learn gives a row the controller of seven
// messages in a row.
#include "gui/setup/monitor.h"

#include <cstdio>
#include <cstring>

#include "core/input/midi_in.h"
#include "core/startup/clock.h"
#include "gfx/text/font.h"
#include "gui/core/cells.h"
#include "gui/core/colours.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/setup/options.h"
#include "gui/setup/setup.h"

namespace {

constexpr int32_t PIXEL_X = SETUP_MONITOR_COL * 8;
constexpr int32_t PIXEL_Y = (SETUP_MONITOR_ROW + 4) * 8;  // the pages sit four rows down
constexpr int WORK_W = 208, WORK_H = 6;
constexpr int LEARN_RUN = 7;  // messages of one controller that make a learn

constexpr uint8_t HEADER_RGB[3] = {128, 192, 255};
constexpr uint8_t HINT_RGB[3] = {192, 64, 32};
constexpr uint8_t DEVICE_RGB[3] = {128, 128, 128};
constexpr uint8_t PAGE_RGB[2][3] = {{190, 235, 255}, {178, 251, 255}};

constexpr const char* HINTS[3] = {"NO MIDI DEVICE FOUND - PLUG YOUR", "MIDI CONTROLLER & PRESS KEY 'M'",
                                  "TO RECONNENT MIDI DEVICE(S)."};
constexpr char HEADER[] = "\7\7\7\7cc\7\7\7\7\7\7 \7\7data\7\7\7 dv  \7\7translation";
constexpr char OFF_TEXT[] = "  ^+^0#07#~221~";
// Steps of 20 rec_clock ticks in a cycle of 100; ACTIVE_COLOURS steps the same way in a cycle of
// 60.
constexpr const char* WAIT_COLOURS[5] = {"01", "04", "09", "04", "00"};
constexpr const char* ACTIVE_COLOURS[3] = {"01", "04", "09"};

// The 8-bit work picture the texts are rendered into (255 on 0).
struct work_picture {
  uint8_t pixels[WORK_W * WORK_H];
  picture pic;
};
work_picture work;

// The returned picture is the shared one, so it must be blitted before the next call. The text
// goes through %s so that a percent sign in it isn't taken as a format.
picture* work_text(uint8_t font, const char* text) {
  work.pic = picture{PIC_8BIT, WORK_W, WORK_H, work.pixels, nullptr, nullptr, 0};
  std::memset(work.pixels, 0, sizeof work.pixels);
  font_printf_pic(&work.pic, 255, 0, 0, font, "%s", text);
  return &work.pic;
}

void work_clear() { std::memset(work.pixels, 0, sizeof work.pixels); }

// For a positive m the result stays within 0 to m - 1 even when v is negative, so it can index a
// table: -30 in 100 gives 70.
int32_t floor_mod(int32_t v, int32_t m) { return (v % m + m) % m; }

bool midi_open() { return midi_in.open != 0; }

// A learn is over once seven messages of one controller arrived after its
// start (the oldest of them may be older).
void learn_detect() {
  // learn is 0 when idle, 1 while waiting and 2 once a controller was found.
  setup_monitor_block& m = setup_monitor;
  const int32_t n = midi_in.log_count;
  if (m.learn != 1 || n < LEARN_RUN || !m.learn_row) return;
  // The oldest of the seven names the controller and the other six must match it: with 10 entries,
  // entry 3 sets it and 4 to 9 are compared.
  const int32_t c = midi_in.log[n - LEARN_RUN].cc;
  for (int32_t i = n - LEARN_RUN + 1; i < n; i++)
    if (midi_in.log[i].cc != c || midi_in.log[i].time <= m.learn_time) return;
  m.learn = 2;
  // The row takes the controller at once; its learning flag stays set until setup_learn_text ends
  // the display.
  m.learn_row->value = c;
}

void draw_entries(int32_t x, int32_t y) {
  picture* head = work_text(0, HEADER);
  gui_blit8_grey(x + 8, y + 2, WORK_W, WORK_H, head, 0, 0);
  work_clear();
  gui_blit8_grey(x + 8, y + 14, WORK_W, WORK_H, &work.pic, 0, 0);
  const int32_t n = midi_in.log_count < MIDI_LOG_ENTRIES ? midi_in.log_count : MIDI_LOG_ENTRIES;
  for (int32_t i = 0; i < n; i++) {
    const midi_log_entry& e = midi_in.log[i];
    const int32_t yi = y + 21 + 7 * i;
    char text[32];
    // One text holds all three values; the blits below cut it at 0, 30 and 52 pixels to colour the
    // columns separately.
    std::snprintf(text, sizeof text, "%02X   %02X  %01X", unsigned(e.cc & 0xFF), unsigned(e.value & 0xFF),
                  unsigned(e.device & 0xF));
    picture* p = work_text(1, text);
    gui_blit8_tint(x + 11, yi, 12, WORK_H, p, 0, 0, WHITE);
    gui_blit8_tint(x + 38, yi, 12, WORK_H, p, 30, 0, HEADER_RGB);
    gui_blit8_tint(x + 60, yi, 7, WORK_H, p, 52, 0, DEVICE_RGB);
    work_clear();
    if (e.translation[0]) {
      gui_blit8_grey(x + 80, yi, 140, WORK_H, work_text(0, e.translation), 0, 0);
      work_clear();
    } else {
      // Covers a translation that an earlier entry may have left on this line.
      gui_fill_rect(x + 80, yi, 140, 6, BLACK);
    }
  }
  // Detection runs from the drawing, so a learn can't complete while the entries aren't drawn.
  learn_detect();
  const uint8_t* rgb = PAGE_RGB[setup.setup_page == 3 ? 1 : 0];
  for (int32_t dx : {28, 58, 70}) gui_fill_rect(x + dx, y - 2, 2, 548, rgb);
}

}  // namespace

setup_monitor_block setup_monitor;
wt_custom_def setup_monitor_def;
wt_hook_def setup_monitor_hook;

void setup_monitor_reset() {
  setup_monitor = setup_monitor_block{};
  // Differs from both 0 and 1, so the first draw paints the background.
  setup_monitor.shown_open = -1;
  setup_monitor_def = wt_custom_def{0, setup_monitor_draw, setup_monitor_cells, nullptr, 0};
  setup_monitor_hook = wt_hook_def{HOOK_DRAW | HOOK_UPDATE | HOOK_INPUT, setup_monitor_update};
  work_clear();
}

namespace {
struct monitor_init {
  monitor_init() { setup_monitor_reset(); }
} init_monitor;
}  // namespace

void setup_monitor_draw(int32_t x, int32_t y, wt_custom_def*) {
  if (x != PIXEL_X || y != PIXEL_Y) return;
  setup_monitor_block& m = setup_monitor;
  if (m.shown_open != midi_in.open) {
    gui_fill_rect(x, y, 223, 8, HEADER_RGB);
    gui_fill_rect(x, y + 16, 223, 520, BLACK);
    m.shown_open = midi_in.open;
  }
  if (!midi_open()) {
    for (int i = 0; i < 3; i++) {
      gui_blit8_tint(x + 6, y + 21 + 7 * i, WORK_W, WORK_H, work_text(1, HINTS[i]), 0, 0, HINT_RGB);
      work_clear();
    }
    return;
  }
  draw_entries(x, y);
}

void setup_monitor_cells(int32_t col, int32_t row, wt_custom_def*) { gui_fill_char(col, row, 20, 74, ' ', 0); }

void setup_monitor_update(uint32_t) {
  setup_monitor_block& m = setup_monitor;
  if (!midi_open() || midi_in.msg_count == m.shown_total) return;
  m.shown_total = midi_in.msg_count;
  setup_monitor_def.pixel_redraw = gui_redraw_frames;
  const int32_t n = midi_in.log_count < MIDI_LOG_ENTRIES ? midi_in.log_count : MIDI_LOG_ENTRIES;
  for (int32_t i = 0; i < n; i++) {
    midi_log_entry& e = midi_in.log[i];
    // A translated entry is done and doesn't mark its row active again. One without a translation
    // is tried again when the next message arrives.
    if (e.translation[0]) continue;
    for (setup_option* table : setup_midi_tables)
      for (setup_option* r = table; r->key; ++r) {
        // The search goes on after a match: all switched-on rows with this controller are marked
        // active, and the last one's name stays in the entry.
        if (!r->on || r->kind == SK_SPACER || r->value != e.cc) continue;
        r->active = 1;
        r->active_time = rec_clock;
        // Drops the first five characters of the key: a key of 12 leaves 7, one of 5 or fewer an
        // empty text.
        std::snprintf(e.translation, sizeof e.translation, "%s", std::strlen(r->key) > 5 ? r->key + 5 : "");
      }
  }
}

// Starts a learn when the left button is down over pixels 16 to 40 of the widget. Another one is
// refused until setup_learn_text has set learn back to 0.
void setup_learn_click(setup_option* row) {
  setup_monitor_block& m = setup_monitor;
  if (!midi_open() || !gui_in.left || !gui_hit(16, 0, 40, 7) || m.learn != 0) return;
  m.learn = 1;
  m.learn_row = row;
  row->learning = 1;
  m.learn_time = rec_clock;
}

// With an open input the result lives in setup_monitor.text, which the next call overwrites. The
// call also ends learns and activity marks that have run out, so they last until their row is
// asked for again.
const char* setup_learn_text(setup_option* row, uint8_t* changed) {
  setup_monitor_block& m = setup_monitor;
  if (!midi_open()) return "    ^+^0#07#~221~";
  const int32_t now = rec_clock;
  char learn[64];
  if (row->learning) {
    const int32_t e = now - m.learn_time;
    if (m.learn == 2) {
      // Colour 13 shifts with the elapsed time: at 100 ticks its three bytes are 155, 146 and 25.
      gui_set_fg(13, uint32_t(255 - (e & 127)) << 16 | uint32_t(96 + ((e >> 1) & 127)) << 8 | uint32_t((e >> 2) & 255));
      std::snprintf(learn, sizeof learn, "#0d#^0^+~213~~214~~215~");
    } else {
      std::snprintf(learn, sizeof learn, "#%s#^0^+~213~~214~~215~", WAIT_COLOURS[floor_mod(e, 100) / 20]);
    }
    *changed = 1;
    // Both limits count from the click: a wait is given up after 4000 ticks, and a controller
    // found at 3000 stays on display until 7000. Once over, the row falls through to its normal
    // text.
    if ((m.learn != 2 && e > 4000) || (m.learn == 2 && e > 7000)) {
      row->learning = 0;
      m.learn = 0;
      m.learn_row = nullptr;
    } else {
      const bool lit = floor_mod(e, 300) < 150;
      std::snprintf(m.text, sizeof m.text, "#%s#~%s~#0F# %s", lit ? "01" : "04", lit ? "144" : "147", learn);
      return m.text;
    }
  }
  std::snprintf(learn, sizeof learn, "#09#^0~213~~214~~215~");
  const char* t = row->on ? learn : OFF_TEXT;
  if (row->active) {
    // At 45 ticks the glyph is 128 and the colour 09; from 50 the glyph is 147, and past 250 the
    // mark is cleared after this last text.
    const int32_t a = now - row->active_time;
    const char* glyph = a < 50 ? "128" : "147";
    if (a > 250) row->active = 0;
    std::snprintf(m.text, sizeof m.text, "#%s#~%s~#0F# %s", ACTIVE_COLOURS[floor_mod(a, 60) / 20], glyph, t);
    return m.text;
  }
  std::snprintf(m.text, sizeof m.text, "#0F#~147~ %s", t);
  return m.text;
}
