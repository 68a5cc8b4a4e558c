#include "core/time/timeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/confman.h"
#include "core/config/ini.h"
#include "core/script/interp.h"
#include "core/script/records.h"
#include "core/startup/clock.h"
#include "core/time/music.h"
#include "core/time/tempo.h"
#include "gfx/picture.h"
#include "mixer/state.h"

timeline_module tl = [] {
  timeline_module m{};
  m.timeline_selected = -1;
  m.timeline_music_on = 1;
  return m;
}();
int32_t timeline_cursor;

namespace {

// The defaults until the host binds the GUI's ruler and the preset banks:
// nothing to redraw, and banks with no preset in them.
void ruler_refresh_default() {}
picture no_preset_thumb;
picture* preset_thumb_default(int32_t, int32_t) { return &no_preset_thumb; }
char* preset_name_any_default(int32_t, int32_t) { return nullptr; }
int32_t preset_find_name_default(const char*, int32_t*, int32_t*) { return 1; }
uint8_t preset_used_default(int32_t, int32_t) { return 0; }

constexpr timeline_services timeline_defaults = {ruler_refresh_default, preset_thumb_default,
                                                  preset_name_any_default, preset_find_name_default,
                                                  preset_used_default};
timeline_services timeline_bound = timeline_defaults;

}  // namespace

timeline_services timeline_svc = timeline_defaults;

namespace {

constexpr int32_t TIMELINE_PLAYER = 7;
constexpr size_t PRESET_TEXT = 128;     // the "preset" column, terminator included
constexpr size_t FADE_KIND_TEXT = 16;   // the "xfade_type" column

void names_release() {
  for (int32_t i = 0; i < TIMELINE_ENTRIES; ++i)
    if (tl.name_owned[i]) std::free(tl.timeline[i].name);
}

void scene_fade_cancel() { xf_request.state = 0; }

bool music_playing() { return tl.timeline_music_ready && tl.timeline_music_on; }

// The records each entry's last start placed (their serials), so that a
// start again (the loop's restart, a start while running) plays them again
// instead of placing a second copy of each beside the first: a copy would
// play every scene twice over at a jump, and the list would grow by the
// whole timeline at every pass.
struct placed_records {
  uint32_t scenes[TIMELINE_ENTRIES];
  uint32_t fades[TIMELINE_ENTRIES];
};
placed_records placed;

// The entry's record with these fields: the one the last start placed when
// it is still in the list as it was, waiting again or done as a new one
// would be; else a new one. Null when none could be added.
event_record* timeline_record(uint32_t* serial, int32_t time, const char* cmd, const char* args, uint8_t done) {
  event_record* r = records_held(*serial);
  if (r && r->time == time && r->cmd && !std::strcmp(r->cmd, cmd) && r->args && args && !std::strcmp(r->args, args)) {
    records_set_done(r, done);
    return r;
  }
  r = record_place(time, cmd, args, done, true);
  *serial = records_hold(r);
  return r;
}

// Steps 1 to 5 of a start: the records of every active entry, the clock and
// the music.
void timeline_play() {
  scene_fade_cancel();
  const int32_t start = ini_has("timeline_time") ? ini_get_int("timeline_time") : 0;
  for (int32_t i = 0; i < tl.timeline_count; ++i) {
    const timeline_entry& e = tl.timeline[i];
    if (!e.active) continue;
    const uint8_t done = tl.timeline_loop && e.time < tl.timeline_loop_start ? 1 : 0;
    event_record* scene = timeline_record(&placed.scenes[i], e.time, "insert", e.name, done);
    if (scene) scene->scene = 1;  // a jump finds the scene in force by it
    if (!e.fade) continue;
    char kind[FADE_KIND_TEXT];
    option_name(kind, nullptr, e.fade_kind, timeline_fade_kinds);
    char args[64];
    std::snprintf(args, sizeof args, "%d,%s,10", e.fade_time, kind);
    const int32_t at = e.fade_kind == TIMELINE_FADE_MOTION ? rec_time_add(e.time, -(e.fade_time >> 1)) : e.time;
    timeline_record(&placed.fades[i], at, "fx_scene_fade", args, done);
  }
  tl.timeline_running = 1;
  const int32_t clock = tl.timeline_loop ? tl.timeline_loop_start : start;
  clock_set(clock);
  // The list it starts with may hold records a replay file's start skipped
  // before the logo source was loaded, or none after a stop.
  logo_screen_follow_records();
  if (music_playing()) {
    music_run(TIMELINE_PLAYER);
    music_seek(TIMELINE_PLAYER, clock / 1000);  // whole seconds
  }
}

void entry_from_preset(timeline_entry* e, int32_t index, int32_t bank, int32_t slot) {
  if (tl.name_owned[index]) std::free(e->name);
  tl.name_owned[index] = 0;
  e->bank = bank;
  e->slot = slot;
  e->thumb = timeline_svc.preset_thumb(bank, slot);
  e->name = timeline_svc.preset_name_any(bank, slot);  // the preset's own text, shared
  timeline_svc.ruler_refresh();
}

}  // namespace

void timeline_services_bind(const timeline_services& calls) {
  timeline_bound = calls;
  timeline_svc = calls;
}

void timeline_reset() {
  timeline_svc = timeline_bound;
  names_release();
  std::memset(&tl, 0, sizeof tl);
  placed = placed_records{};
  tl.timeline_selected = -1;
  tl.timeline_music_on = 1;
}

void timeline_init() {
  timeline_reset();
  if (ini_has("timeline_music")) {
    const char* file = ini_get_str("timeline_music");
    if (music_open(TIMELINE_PLAYER, file) == 0)
      tl.timeline_music_ready = 1;
    else
      log_printf("> timeline < error init sound file: %s", file);
  }
  if (ini_has("timeline")) confman_timeline.file = ini_get_str("timeline");

  tl.timeline_count = 0;
  if (!confman_open(&confman_timeline)) {
    confman_close(&confman_timeline);
    return;
  }
  // The row variables carry over: a field that a row lacks, or that fails
  // its column's test, keeps the previous row's value.
  char preset[PRESET_TEXT] = "";
  int32_t time = 0;
  uint8_t fade = 0;
  int32_t fade_time = 0;
  char fade_text[FADE_KIND_TEXT] = "";
  uint8_t active = 0;
  uint8_t kind = 0;
  void* dests[] = {preset, &time, &fade, &fade_time, fade_text, &active};
  for (int c = 0; confman_timeline_cols[c].type != CONFMAN_END; ++c) confman_timeline_cols[c].dest = dests[c];

  while (tl.timeline_count < TIMELINE_ENTRIES && confman_read_row(&confman_timeline, confman_timeline_cols)) {
    option_parse(&kind, fade_text, timeline_fade_kinds);
    const int32_t i = tl.timeline_count;
    tl.timeline[i] =
        timeline_entry{time, fade, active, fade_time, kind, 0, 0, timeline_svc.preset_thumb(0, 0), strdup(preset)};
    tl.name_owned[i] = 1;
    tl.timeline_count += 1;
  }
  confman_close(&confman_timeline);
  for (int c = 0; confman_timeline_cols[c].type != CONFMAN_END; ++c) confman_timeline_cols[c].dest = nullptr;
}

void timeline_start() { timeline_play(); }

void timeline_stop() {
  if (music_playing()) music_stop(TIMELINE_PLAYER);
  records_clear();
  logo_screen_follow_records();
  scene_fade_cancel();
  clock_set(0);
  tl.timeline_running = 0;
}

void timeline_toggle() {
  if (tl.timeline_running) {
    timeline_stop();
    return;
  }
  timeline_play();
  tempo_sync_reset();
}

void timeline_loop_check() {
  // A loop without length would start again, and queue its records again,
  // every frame.
  if (tl.timeline_running && tl.timeline_loop && tl.timeline_loop_end > tl.timeline_loop_start &&
      rec_clock >= tl.timeline_loop_end)
    timeline_play();
}

void timeline_add_preset(int32_t bank, int32_t slot) {
  if (tl.timeline_count >= TIMELINE_ENTRIES) return;
  const int32_t i = tl.timeline_count;
  timeline_entry* e = &tl.timeline[i];
  *e = timeline_entry{timeline_cursor, 0, 1, 0, 0, 0, 0, nullptr, nullptr};
  tl.timeline_count += 1;
  entry_from_preset(e, i, bank, slot);
}

void timeline_add_named(const char* name) {
  int32_t bank = 0, slot = 0;
  if (tl.timeline_count < TIMELINE_ENTRIES && timeline_svc.preset_find_name(name, &bank, &slot) == 0)
    timeline_add_preset(bank, slot);
}

void timeline_set_preset(int32_t bank, int32_t slot) {
  const int32_t i = tl.timeline_selected;
  if (i < 0 || i >= tl.timeline_count || !timeline_svc.preset_used(bank, slot)) return;
  entry_from_preset(&tl.timeline[i], i, bank, slot);
}
