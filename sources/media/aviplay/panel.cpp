// The aviplay panels' behaviour on the template state (the deck of the
// active panel slot, copied in before a pass and back after it).
#include "sources/media/aviplay/panel.h"

#include <cstdio>
#include <cstring>

#include "core/startup/clock.h"
#include "gui/windows/sources_windows.h"
#include "sources/media/aviplay/aviplay.h"

namespace {

// Position in this string is the cell number, ten to a row, so 'A' is cell 10; '?' marks a place
// without a key.
constexpr const char* CELL_KEYS = "QWERTYUIOPASDFGHJKL?ZXCVBNM???";
constexpr int32_t ROW_OFFSET[3] = {0, 7, 28};

aviplay_state& deck() { return aviplay.templ; }
aviplay_panel_slot& slot() { return aviplay_panel.slot[gui_side & 1]; }

// Null when the template's index is -1 or past the table's count; the callers test for that before
// touching clip fields.
avi_clip* shown_clip() {
  const int32_t i = deck().clip;
  return i >= 0 && i < avi_clip_count ? &avi_clip_table[i] : nullptr;
}

// Takes 64 bits so that a sum can be bounded before it is narrowed.
int32_t clamp(int64_t v, int32_t lo, int32_t hi) { return int32_t(v < lo ? lo : v > hi ? hi : v); }

// Frames of the trimmed clip less one, at least 1.
int64_t span() { return deck().trim_length - 1 > 1 ? deck().trim_length - 1 : 1; }

// The position in frames (fields halved).
int32_t position() {
  // For a deinterlaced clip the frame field counts fields, so 101 gives position 50; the loop
  // points are compared with this halved value.
  const avi_clip* c = shown_clip();
  return c && c->deinterlace ? deck().frame >> 1 : deck().frame;
}

// Time base and base frame move together, so elapsed time counts from the frame now shown and
// playback does not jump.
void rebase() {
  deck().time_base = rec_clock_load();
  deck().base_frame = deck().frame;
}

// Asking uses up the flash: a counter set to 4 answers true four times, then false.
bool flash(int32_t k) {
  if (slot().flash[k] <= 0) return false;
  slot().flash[k]--;
  return true;
}

source_call deck_call() {
  source_call rec;
  rec.state = &aviplay.templ;
  rec.slot = uint8_t(panel_shown_deck());
  return rec;
}

}  // namespace

aviplay_panels aviplay_panel;

// With bank_shown at -1 the next keyboard update rebuilds the cell map, and the emptied timecode
// text forces that picture to be drawn again.
void aviplay_panel_reset() {
  for (aviplay_panel_slot& s : aviplay_panel.slot) {
    for (int32_t& f : s.flash) f = 0;
    s.bank_shown = -1;
    s.current_cell = -1;
    for (int32_t& c : s.cells) c = -1;
    s.cell_time = 0;
    s.redraw = 0;
    s.timecode_shown[0] = 0;
  }
}

void aviplay_panel_title(char* out) {
  const avi_clip* c = shown_clip();
  std::snprintf(out, AVIPLAY_PANEL_TEXT, "~181~%-20.20s", c ? c->name : "no video");
}

void aviplay_panel_timecode(char* out) {
  const avi_clip* c = shown_clip();
  if (!c) {
    std::snprintf(out, AVIPLAY_PANEL_TEXT, "-- : -- : -- . ---");
    return;
  }
  const int64_t fps = int64_t(c->fps) > 1 ? int64_t(c->fps) : 1;
  // Widened before the multiplication, as a frame number times 1000 can pass 32 bits. Frame 100 at
  // 25 fps gives 4000 ms, shown as 00 : 00 : 04 . 000.
  const int64_t t = int64_t(deck().frame) * 1000 / fps;
  std::snprintf(out, AVIPLAY_PANEL_TEXT, "%02d : %02d : %02d . %03d", int(t / 3600000), int(t / 60000 % 60),
                int(t / 1000 % 60), int(t % 1000));
}

int32_t aviplay_transport_lit(int32_t button) {
  const aviplay_state& d = deck();
  const bool clip = shown_clip() != nullptr;
  switch (button) {
    case 0: return d.rewind_backward != 0;
    case 1: return d.rewind_forward != 0;
    case 2: return clip && d.direction == 1 && !d.scratch_mode;
    case 3: return clip && d.direction == 0 && !d.scratch_mode;
    case 4: return d.scratch_mode != 0;
    // The step and loop point buttons have no lasting state, so this query counts their flash
    // down; an extra call per draw would shorten it.
    case 5: return flash(0);
    case 6: return flash(1);
    case 7: return !clip;
    case 8: return flash(2);
    case 9: return flash(3);
    default: return 0;
  }
}

void aviplay_transport_click(int32_t button) {
  aviplay_state& d = deck();
  const bool clip = shown_clip() != nullptr;
  switch (button) {
    case 0:
      // Each nudge is a toggle and clears the opposite one, so the two are not set together.
      d.rewind_backward = d.rewind_backward ? 0 : 500;
      d.rewind_forward = 0;
      break;
    case 1:
      d.rewind_forward = d.rewind_forward ? 0 : 250;
      d.rewind_backward = 0;
      break;
    case 2:
    case 3:
      if (!clip) break;
      d.direction = button == 2 ? 1 : 0;
      d.scratch_mode = 0;
      rebase();
      break;
    case 4:
      d.scratch_mode = !d.scratch_mode;
      // Entering scratch mode records the current frame; leaving it rebases the clock so playback
      // resumes from where scratching ended.
      if (d.scratch_mode) d.scratch_pos = d.frame;
      else rebase();
      break;
    case 5:
    case 6:
      if (!d.scratch_mode) break;
      // Clicks add up in scratch_step until it is consumed; button - 5 picks flash counter 0 or 1.
      d.scratch_step += button == 5 ? -1 : 1;
      slot().flash[button - 5] = 4;
      break;
    case 7: {
      if (!clip) break;
      source_call rec = deck_call();
      avi_clip_release(&rec);
      d.scratch_mode = 0;
      d.rewind_forward = d.rewind_backward = 0;
      if (d.group_countdown != 0) aviplay_group_turn(&rec, &d);
      break;
    }
    case 8:
      // The new start is taken only if it lies at least two frames before the end: with the end at
      // 100, position 98 is accepted and 99 is not.
      if (int64_t(d.frame_end) - position() > 1) d.frame_start = position();
      slot().flash[2] = 4;
      break;
    case 9:
      if (int64_t(position()) - d.frame_start > 1) d.frame_end = position();
      slot().flash[3] = 4;
      break;
    default:
      break;
  }
}

int32_t aviplay_pad_x() {
  const aviplay_state& d = deck();
  // Half the nudge is the distance from the centre 64, so the button's 250 forward gives 189, held
  // at 127.
  return clamp(d.rewind_forward ? 64 + d.rewind_forward / 2 : 64 - d.rewind_backward / 2, 0, 127);
}

int32_t aviplay_pad_y() {
  const int32_t o = deck().frame_offset;
  return clamp(o == 0 ? 64 : o > 0 ? int64_t(o) + 80 : int64_t(o) + 48, 0, 127);
}

void aviplay_pad_set(int32_t x, int32_t y) {
  aviplay_state& d = deck();
  // Around the centre x 60 to 67 means no nudge. Outside it the speed grows by 2 a step: 68 gives
  // 2 forward and 127 gives 120, while 59 gives 2 backward and 0 gives 120.
  if (x >= 64) {
    d.rewind_backward = 0;
    d.rewind_forward = x < 68 ? 0 : 2 * x - 134;
  } else {
    d.rewind_forward = 0;
    d.rewind_backward = x > 59 ? 0 : 120 - 2 * x;
  }
  // The dead zone 48 to 80 is cut out, so the offset starts at 1 just outside it: 81 gives 1 and
  // 47 gives -1.
  d.frame_offset = y >= 48 && y <= 80 ? 0 : y < 48 ? y - 48 : y - 80;
}

bool aviplay_bar_span(int32_t* s, int32_t* e) {
  // Without a clip the outputs stay unset, so the caller must test the result first.
  if (!shown_clip()) return false;
  *s = int32_t(int64_t(deck().frame_start) * 159 / span());
  *e = int32_t(int64_t(deck().frame_end) * 159 / span());
  return true;
}

int32_t aviplay_handle_pos(int32_t handle, int32_t width) {
  if (!shown_clip()) return -1;
  const int64_t v = handle == 0 ? position() : handle == 1 ? deck().frame_start : deck().frame_end;
  return int32_t(v * (width - 1) / span());
}

void aviplay_handle_set(int32_t handle, int32_t pixel, int32_t width) {
  const avi_clip* c = shown_clip();
  // A width below 2 would make the divisor below zero or negative.
  if (!c || width < 2) return;
  aviplay_state& d = deck();
  const int32_t k = c->deinterlace ? 2 : 1;
  // Inverse of aviplay_handle_pos: with a span of 318 and a width of 160, pixel 80 becomes frame
  // 160. The factor k turns it back into fields where the frame field is written.
  const int32_t v = int32_t(span() * pixel / (width - 1));
  if (handle == 0) {
    if (d.scratch_mode) {
      // In scratch mode the drag does not move the frame itself; it sets the step to the whole
      // remaining distance, replacing any earlier step.
      d.scratch_step = v * k - d.frame;
    } else if (v >= d.frame_start && v <= d.frame_end) {
      d.time_base = rec_clock_load();
      d.base_frame = d.frame = v * k;
    }
  } else if (handle == 1) {
    // The start handle stops at the position, and a start that would reach the end is dropped; the
    // end handle mirrors this.
    const int32_t s = v < position() ? v : position();
    if (s < d.frame_end) d.frame_start = s;
  } else {
    const int32_t e = v > position() ? v : position();
    if (e > d.frame_start) d.frame_end = e;
  }
}

void aviplay_panel_wheel(int32_t x, int32_t y, int32_t wheel) {
  const bool over = (x >= 0 && x <= 79 && y >= 0 && y <= 59) || (x >= 88 && x <= 247 && y >= 0 && y <= 22);
  if (deck().scratch_mode && over && wheel) deck().scratch_step = wheel;
}

int32_t aviplay_cell_of(char key) {
  // Both must be refused before the search: '?' stands in the string as a filler, and strchr would
  // find a zero at the terminator.
  if (key == '?' || !key) return -1;
  const char* at = std::strchr(CELL_KEYS, key);
  return at ? int32_t(at - CELL_KEYS) : -1;
}

void aviplay_cell_place(int32_t cell, int32_t* x, int32_t* y) {
  *x = (cell % 10) * 36 + ROW_OFFSET[(cell / 10) % 3];
  *y = (cell / 10) * 27;
}

void aviplay_keyboard_update() {
  aviplay_panel_slot& s = slot();
  const aviplay_state& d = deck();
  const int32_t now = rec_clock_load();
  const int32_t before = s.current_cell;
  // The map is rebuilt only after a reset or a bank change; if two clips share a key, the later
  // one in the table takes the cell.
  if (s.bank_shown == -1 || s.bank_shown != d.bank) {
    for (int32_t& c : s.cells) c = -1;
    s.current_cell = -1;
    for (int32_t i = 0; i < avi_clip_count; i++) {
      const int32_t cell = avi_clip_table[i].bank == d.bank ? aviplay_cell_of(avi_clip_table[i].key) : -1;
      if (cell >= 0) s.cells[cell] = i;
    }
    // A negative clip must not be searched for, since -1 would match the empty cells.
    for (int32_t k = 0; k < AVIPLAY_CELLS && d.clip >= 0; k++)
      if (s.cells[k] == d.clip) {
        s.current_cell = k;
        s.cell_time = now;
      }
    s.bank_shown = d.bank;
    s.redraw = 1;
  }
  if (d.clip < 0) {
    s.current_cell = -1;
  } else if (s.current_cell < 0 || s.cells[s.current_cell] != d.clip) {
    // The clip changed within the same bank, so its cell is looked up again; a clip from another
    // bank has none and leaves -1.
    s.current_cell = -1;
    for (int32_t k = 0; k < AVIPLAY_CELLS; k++)
      if (s.cells[k] == d.clip) {
        s.current_cell = k;
        s.cell_time = now;
        break;
      }
  }
  if (s.current_cell != before) s.redraw = 1;
}

void aviplay_cell_click(int32_t cell) {
  if (cell < 0 || cell >= AVIPLAY_CELLS || slot().cells[cell] < 0) return;
  source_call rec = deck_call();
  avi_clip_open(&rec, slot().cells[cell]);
}

int32_t aviplay_bank_tens() {
  // The selector holds ten names: a bank outside 0..99 shows the nearest.
  return clamp(deck().bank / 10, 0, 9);
}

// Keeps the unit digit: bank 37 with choice 5 becomes 57.
void aviplay_bank_tens_set(int32_t choice) { deck().bank = deck().bank % 10 + 10 * clamp(choice, 0, 9); }

int32_t aviplay_bank_unit_lit(int32_t unit) { return deck().bank % 10 == unit; }

void aviplay_bank_unit_click(int32_t unit) { deck().bank = unit + 10 * (deck().bank / 10); }

void aviplay_bank_step(int32_t delta) {
  int32_t& b = deck().bank;
  // Only the sign of delta counts, and the bank wraps between 99 and 0.
  b += delta < 0 ? -1 : 1;
  if (b > 99) b = 0;
  if (b < 0) b = 99;
}

int32_t aviplay_clip_flag(int32_t which) {
  const avi_clip* c = shown_clip();
  return c ? (which == 0 ? c->pingpong : c->loop) : 0;
}

void aviplay_clip_flag_set(int32_t which, int32_t on) {
  // The flag is written into the clip table, so it belongs to the clip and not to the deck.
  if (avi_clip* c = shown_clip()) (which == 0 ? c->pingpong : c->loop) = on ? 1 : 0;
}
