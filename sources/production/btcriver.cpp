// The btcriver source: the data file's rows, their due times, the river of
// circles, the notes of deck "right" and the logo flash of deck "up".
#include "sources/production/btcriver.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/input/midi_ports.h"
#include "core/startup/clock.h"
#include "gfx/frames.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/circle.h"
#include "gfx/raster/pixel.h"
#include "sources/clock_since.h"
#include "sources/production/levels.h"
#include "sources/production/sources.h"

// Zero at start-up, and btcriver_reset brings it back to that. river_load takes a null river_rows
// to mean that the rows must still be allocated.
river_module river;

// General MIDI percussion, by voice.
const int32_t river_drum_notes[RIVER_VOICES] = {36, 38, 43, 47, 50, 37, 39, 42, 46, 49, 51};

namespace {

const uint8_t k_white[3] = {255, 255, 255};
constexpr int32_t k_fade_ms = 5000;

// The level helpers are handed only the place of red_level, so green and blue must follow it
// without a gap.
static_assert(offsetof(river_state, blue_level) == offsetof(river_state, red_level) + 8);
const level_lines k_river_levels = level_lines_at(offsetof(river_state, red_level));

wt_bar_def river_red_bar = panel_bar("  r", 2053, 0, 255, &river.river_template.red_level);
wt_bar_def river_green_bar = panel_bar("  g", 2053, 0, 255, &river.river_template.green_level);
wt_bar_def river_blue_bar = panel_bar("  b", 2053, 0, 255, &river.river_template.blue_level);
const gui_placement k_river_panel_rows[] = {
    {wt_bar, 1, 0, &river_red_bar},
    {wt_bar, 7, 0, &river_green_bar},
    {wt_bar, 13, 0, &river_blue_bar},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// A value packs two sizes: the hundred millions, times 4, give the disc, and the two digits below
// them the ring. 250000000 gives a disc of 8 and a ring of 50.
int32_t disc_of(int32_t v) { return 4 * (v / 100000000); }
int32_t ring_of(int32_t v) { return (v % 100000000) / 1000000; }

// Relaxed order is enough because born_ms announces no other data; a reader needs a whole value
// and nothing more.
int32_t born(const river_row& r) { return std::atomic_ref<const int32_t>(r.born_ms).load(std::memory_order_relaxed); }
void set_born(river_row& r, int32_t now) { std::atomic_ref<int32_t>(r.born_ms).store(now, std::memory_order_relaxed); }

int32_t clamp_i32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// A data byte kept below 128, so no receiver reads it as a status byte.
uint8_t data_byte(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 127)); }

void send(uint8_t status, int64_t d1, int64_t d2) { midi_note_send(status, data_byte(d1), data_byte(d2)); }
// 0x99 and 0x89 are note on and note off on MIDI channel 10, the percussion channel. The melody
// uses channel 1, with 0x90 and 0x80.
void drum_on(int32_t note, int64_t velocity) { send(0x99, note, velocity); }
void drum_off(int32_t note) { send(0x89, note, 80); }

// Every voice sounding: note 36 is struck again instead.
void drum_fallback() {
  // The voice's drum_on_ms is left alone, so the new strike is still released by the time of the
  // earlier one.
  drum_off(36);
  drum_on(36, 80);
}

void melody_start(river_state* st, int32_t note, int64_t velocity, int32_t now) {
  // One melodic note sounds at a time. The old one must be released before melody_note is
  // overwritten, since that field is the sole record of which note to release.
  if (st->melody_on_ms != -1) send(0x80, st->melody_note, 0);
  st->melody_note = note;
  send(0x90, note, velocity);
  st->melody_on_ms = now;
}

// The first column characters k .. k + 31 give a coordinate; a column
// shorter than 64 characters counts each missing character as '0'.
int32_t column_sum(const char* col, int32_t len, int32_t from) {
  int32_t sum = 1;
  for (int32_t n = 0; n < 32; ++n) {
    const int32_t c = from + n < len ? int32_t(static_cast<signed char>(col[from + n])) : '0';
    // Each character's distance from '0' is weighted by its place, 1 to 32. "12" gives 1 + 1 * 1 +
    // 2 * 2 = 6, and missing characters add nothing.
    sum += (c - 48) * (n + 1);
  }
  return sum;
}

// Field index of the line into out (cut at RIVER_FIELD_MAX - 1 characters);
// a missing field is empty.
void column(const char* line, int index, char* out) {
  const char* p = line;
  // strchr gives null when the line has too few commas, which ends the loop. Quotes have no
  // meaning here: a comma inside them still splits the field.
  for (int i = 0; i < index && p; ++i) {
    p = std::strchr(p, ',');
    if (p) ++p;
  }
  int32_t n = 0;
  if (p)
    for (; p[n] && p[n] != ',' && n < RIVER_FIELD_MAX - 1; ++n) out[n] = p[n];
  out[n] = 0;
}

// Milliseconds from the pass's start at which row r is due.
int64_t due_ms(const river_state* st, const river_row& r) {
  // In 64 bits, because a span beyond about 24.8 days in milliseconds no longer fits an int32_t.
  // With base 1000, a row at second 1005 with offset 493 is due at 5493.
  return (int64_t(r.time_s) - st->base_time_s) * 1000 + r.offset_ms;
}

void draw_pair(uint32_t* frame, int32_t x, int32_t y, int32_t v, uint8_t alpha) {
  if (const int32_t d = disc_of(v)) gfx_fill_circle(frame, x, y, d, k_white, alpha);
  if (const int32_t r = ring_of(v)) gfx_circle(frame, x, y, r, k_white, alpha);
}

// The parts of a record start their search for a free voice at 0, 2 and 5, so they tend to sound
// as different drums. Each strike that finds a voice replaces the melodic note, so the last such
// strike is the one heard on.
void sound_row(river_state* st, const river_row& row) {
  const int32_t disc7 = disc_of(row.value7), ring7 = ring_of(row.value7), whole9 = row.value9 / 100000000;
  if (disc7) river_play_drum(st, 0, disc7);
  if (ring7) river_play_drum(st, 2, ring7);
  if (whole9) {
    river_play_drum(st, 0, whole9);
    // ring7 may be 0 here, and the drum is then struck at its lowest velocity, 40.
    river_play_drum(st, 5, ring7);
  }
}

void silence_old_notes(river_state* st, int32_t now) {
  for (int v = 0; v < RIVER_VOICES; ++v) {
    // After a clock set back the difference is negative, so the note is held until the clock
    // catches up. Clearing the time also frees the voice, which is why river_render calls this
    // before it strikes new notes.
    if (st->drum_on_ms[v] == -1 || int64_t(now) - st->drum_on_ms[v] <= 600) continue;
    st->drum_on_ms[v] = -1;
    drum_off(river_drum_notes[v]);
  }
  if (st->melody_on_ms != -1 && int64_t(now) - st->melody_on_ms > 50) {
    send(0x80, st->melody_note, 0);
    st->melody_on_ms = -1;
  }
}

void logo_flash(river_state* st, uint32_t* frame, int32_t now) {
  gfx_blit_add_scaled(frame, 0, 0, -1, -1, &river.river_logo, 0, 0, 128);
  // The next flash lies at least 5 and less than 605 seconds ahead, in steps of 10 ms.
  st->next_logo_ms = clamp_i32(int64_t(now) + 5000 + 10 * (crt_rand() % 60000));
  // Voices 9 and 10 are the cymbals, notes 49 and 51. The upward search of river_play_drum can
  // take them too, so both may be busy; then note 36 is struck and no melodic note starts.
  const int voice = st->drum_on_ms[9] == -1 ? 9 : st->drum_on_ms[10] == -1 ? 10 : -1;
  if (voice < 0) {
    drum_fallback();
    return;
  }
  st->drum_on_ms[voice] = now;
  drum_on(river_drum_notes[voice], 103);
  melody_start(st, 68, 127, now);
}

}  // namespace

void river_parse_line(const char* line, river_row* row) {
  char c0[RIVER_FIELD_MAX], c1[RIVER_FIELD_MAX], c7[RIVER_FIELD_MAX], c8[RIVER_FIELD_MAX], c9[RIVER_FIELD_MAX];
  column(line, 0, c0);
  column(line, 1, c1);
  column(line, 7, c7);
  column(line, 8, c8);
  column(line, 9, c9);
  // Positions are worked out once, for the frame size at load. Neither size may be 0, as both are
  // divisors below.
  const int32_t W = gfx_frame_width, H = gfx_frame_height;
  row->time_s = crt_atoi(c0);
  row->value7 = crt_atoi(c7);
  row->value9 = crt_atoi(c9);
  row->offset_ms = 0;
  const int32_t len = int32_t(std::strlen(c1));
  row->x = column_sum(c1, len, 0) % W;
  row->y = column_sum(c1, len, 32) % H;
  // Uses row->x, so it must come after it. An empty field 8 gives 0, its first character being the
  // terminator.
  row->x8 = int32_t(static_cast<signed char>(c8[0])) * row->x % W;
}

void river_parse_text(const char* text, int32_t size) {
  char line[RIVER_LINE_MAX];
  int32_t pos = 0;
  // Rows are appended from river_row_count on, which river_load sets to 0 first. Lines beyond
  // RIVER_ROWS are still read but dropped.
  while (mem_read_line(text, &size, &pos, line, RIVER_LINE_MAX, 0))
    if (river.river_row_count < RIVER_ROWS) river_parse_line(line, &river.river_rows[river.river_row_count++]);
}

// The last run of equal seconds has no later second: it is spread over one
// second, as if the next second followed. Differences are formed in 64 bits.
void river_spread_times() {
  river_row* rows = river.river_rows;
  const int32_t count = river.river_row_count;
  for (int32_t s = 0; s < count;) {
    int32_t n = 0;
    while (s + n + 1 < count && rows[s + n + 1].time_s == rows[s].time_s) ++n;
    if (n > 0) {
      const int32_t j = s + n + 1;
      const int64_t d = j < count ? (int64_t(rows[j].time_s) - rows[s].time_s) * 1000 : 1000;
      // The first row of a run keeps offset 0. Three rows at second 10 with the next at 13 give n
      // = 2 and d = 3000, so the other two get 993 and 1993. Only neighbouring rows form a run, so
      // equal seconds must stand together in the file.
      for (int32_t m = 1; m <= n; ++m) rows[s + m].offset_ms = clamp_i32(int64_t(m) * d / (n + 1) - 7);
    }
    s += n + 1;
  }
}

int river_load() {
  river.river_row_count = 0;
  if (!river.river_rows && !ALLOC_MEM(&river.river_rows, int32_t(sizeof(river_row) * RIVER_ROWS), 1)) return 0;
  // The array is kept over a reload, so the old rows are wiped. It also has to be zeroed when no
  // row follows, because river_render reads rows[0] at the end of a pass even with a count of 0.
  std::memset(static_cast<void*>(river.river_rows), 0, sizeof(river_row) * RIVER_ROWS);
  char* text = nullptr;
  const int32_t size = load_file("btcriver\\data.csv", &text, 0);
  if (size < 0) return 0;
  river_parse_text(text, size);
  river_spread_times();
  std::free(text);
  if (river.river_logo.pixels) free_loaded(&river.river_logo);
  // Blanked before the load, so that no field of the old picture outlives its pixels. The result
  // of loading the logo is not checked: the source loads without it.
  river.river_logo = picture{};
  load_picture("btcriver\\logo.tga", &river.river_logo, -1, -1);
  return 1;
}

void river_reset() {
  // Playback fields only: the three levels keep their values. The free and silent marks are -1
  // because 0 is a valid row index and a valid clock time.
  river_state& t = river.river_template;
  const int32_t now = rec_clock;
  t.next_row = 0;
  t.pass_start_ms = now;
  t.base_time_s = river.river_rows ? river.river_rows[0].time_s : 0;
  std::fill(std::begin(t.active), std::end(t.active), -1);
  t.next_logo_ms = clamp_i32(int64_t(now) + 1000);
  std::fill(std::begin(t.drum_on_ms), std::end(t.drum_on_ms), -1);
  t.melody_on_ms = -1;
}

void river_play_drum(river_state* st, int32_t first, int32_t v) {
  int voice = first;
  while (voice < RIVER_VOICES && st->drum_on_ms[voice] != -1) ++voice;
  if (voice >= RIVER_VOICES) {
    drum_fallback();
    return;
  }
  const int32_t now = rec_clock;
  st->drum_on_ms[voice] = now;
  // v = 50 gives 63, halved to 31, so velocity 71; the highest is 40 + 63 = 103. The melody for
  // the same v is note 62 at velocity 31.
  drum_on(river_drum_notes[voice], 40 + std::min<int64_t>(127, int64_t(v) * 127 / 100) / 2);
  melody_start(st, (v & 15) + 60, std::min<int64_t>(127, int64_t(v) * 127 / 200), now);
}

void river_render(river_state* st, uint32_t* frame, uint8_t slot) {
  gfx_clear_frame(frame);
  river_row* rows = river.river_rows;
  if (!rows) return;
  const int32_t now = rec_clock;
  silence_old_notes(st, now);

  const int64_t elapsed = int64_t(now) - st->pass_start_ms;
  int32_t r = std::max(st->next_row, 0);
  // A late frame catches up on all rows that fell due since the last one. The test is strict, so
  // the first row of a pass waits until the clock has moved on.
  for (; r < river.river_row_count && due_ms(st, rows[r]) < elapsed; ++r) {
    river_row& row = rows[r];
    draw_pair(frame, row.x, row.y, row.value7, 255);
    if (slot == 2) sound_row(st, row);
    // With all 64 places taken, the row is still drawn and sounded in this frame but does not fade
    // afterwards.
    for (int32_t& place : st->active)
      if (place == -1) {
        place = r;
        break;
      }
    // The birth belongs to the shared row, not to the slot: another deck reaching the same row
    // later restarts its fade here as well.
    set_born(row, now);
  }

  for (int32_t& place : st->active) {
    // A reload can leave fewer rows than a slot's places point to, so the index is checked on each
    // frame.
    if (place < 0 || place >= river.river_row_count) continue;
    const river_row& row = rows[place];
    // A row whose birth lies after a clock set back keeps its first look
    // until the clock passes its birth again.
    const int64_t age = clock_since(now, born(row));
    if (age >= k_fade_ms) {
      place = -1;
      continue;
    }
    // At an age of 2500 ms alpha is 64 - 32 = 32 and dx is 25. The value7 pair drifts right and
    // the value9 pair left, 10 pixels a second each.
    const uint8_t alpha = uint8_t(64 - age * 64 / k_fade_ms);
    const int32_t dx = int32_t(age / 100);
    draw_pair(frame, row.x + dx, row.y, row.value7, alpha);
    draw_pair(frame, row.x - dx - row.x8 / 4 - 50, row.y, row.value9, alpha);
  }

  // The active places are kept when the table starts over, so the last rows go on fading into the
  // new pass.
  if (r >= river.river_row_count) {
    st->next_row = 0;
    st->pass_start_ms = now;
    st->base_time_s = rows[0].time_s;
  } else {
    st->next_row = r;
  }

  if (slot == 1 && now > st->next_logo_ms) logo_flash(st, frame, now);
}

void src_btcriver(uint8_t msg, source_call* rec) {
  auto* st = static_cast<river_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      if (!river_load()) rec->error = 1;
      break;
    case MSG_ATTACH:
      river_reset();
      break;
    case MSG_INPUT:
      levels_input(rec, &river.river_template.red_level);
      break;
    case MSG_RENDER:
      if (st) river_render(st, *rec->frame, rec->slot);
      break;
    case MSG_WRITE_STATE:
      if (st) field_lines_write(rec, st, k_river_levels.lines);
      break;
    case MSG_APPLY_LINE:
      if (st && rec->line) {
        state_fields f;
        state_split(rec->line, &f);
        field_lines_apply(&f, st, k_river_levels.names);
      }
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &river.panel, "BLACK", k_river_panel_rows, false);
      break;
    default:
      break;
  }
  source_report(rec, &river.river_template, sizeof(river_state));
}

void btcriver_reset() {
  // What the module owns is released before the memset wipes the pointers to it. After this
  // river_load can start afresh.
  panel_release(&river.panel);
  std::free(river.river_rows);
  if (river.river_logo.pixels) free_loaded(&river.river_logo);
  std::memset(static_cast<void*>(&river), 0, sizeof river);
}
