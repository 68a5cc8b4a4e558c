// Preset banks: state scripts kept in memory with their thumbnails and
// MIDI notes, and the one pending preset.
#include "mixer/control/presets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/script/cmdline.h"
#include "core/script/records.h"
#include "core/script/triggers.h"
#include "core/startup/clock.h"
#include "gfx/files/tga.h"

preset_bank preset_banks[PRESET_BANKS];
preset_pending_state preset_pending;

namespace {

constexpr int32_t PRESET_LINE_MAX = 128;  // as "insert" reads a script

// The last dropped script, and the paths the window layer handed over for
// the engine thread.
struct preset_drops {
  char* text;
  std::mutex lock;
  std::vector<std::string> posted;
};
preset_drops drops;

preset_entry& entry(int32_t bank, int32_t slot) { return preset_banks[bank].entries[slot]; }

// Tga pixels and palettes come from the plain heap.
void thumb_free(picture* pic) {
  picture_read_undo(pic);
  *pic = picture{};
}

// Walks the used entries of the banks of one kind in bank and slot order;
// 0 and the address of the first that fits, else 1.
template <class Fit>
int32_t find_used(uint8_t kind, int32_t* bank, int32_t* slot, Fit fit) {
  const int32_t first = preset_bank_index(kind, 0);
  for (int32_t b = first; b < PRESET_BANKS; b++)
    for (int32_t s = 0; s < PRESET_SLOTS; s++) {
      const preset_entry& e = entry(b, s);
      if (e.used && fit(e)) {
        *bank = b - first;
        *slot = s;
        return 0;
      }
    }
  return 1;
}

// The midi_note field of the script: the third field of its first line
// that holds "midi_note", clamped to 0..255.
uint8_t script_note(const char* script) {
  char line[REC_FILTER_MAX];
  if (!script_find_key(script, "midi_note", line, nullptr, nullptr)) return PRESET_NO_NOTE;
  char value[REC_FILTER_MAX];
  field_third(line, value, sizeof value);
  return uint8_t(atoi_clamp(value, 0, 255));
}

// The record playing now, if one asked for it, counts as adding the lines.
// A late one, which a jump left to play after the frame straight play
// played it in, asks in straight play's frame the walk has come to, and
// the walk queues the lines where straight play's tick did
// (presets_tick_at).
void make_pending(const preset_entry& e, int32_t due) {
  preset_pending.script = e.script;
  preset_pending.due_ms = due;
  preset_pending.by = records_adding_hold();
  const event_record* by = records_held(preset_pending.by);
  preset_pending.late = by && by->late;
  preset_pending.asked_ms = preset_pending.late ? records_walk_frame() : rec_clock;
}

void run_posted_drops() {
  std::vector<std::string> paths;
  {
    std::lock_guard<std::mutex> l(drops.lock);
    paths.swap(drops.posted);
  }
  for (const std::string& p : paths) preset_drop(p.c_str());
}

}  // namespace

void presets_clear() {
  for (preset_bank& b : preset_banks) b = preset_bank{};
  preset_pending = preset_pending_state{};
}

void preset_find_free(uint8_t kind, int32_t* bank, int32_t* slot) {
  const int32_t first = preset_bank_index(kind, 0);
  for (int32_t b = first; b < PRESET_BANKS; b++)
    for (int32_t s = 0; s < PRESET_SLOTS; s++)
      if (!entry(b, s).used) {
        *bank = b - first;
        *slot = s;
        return;
      }
  *bank = *slot = -1;
}

int32_t preset_find_by_name(uint8_t kind, const char* name, int32_t* bank, int32_t* slot) {
  return find_used(kind, bank, slot, [name](const preset_entry& e) { return std::strcmp(e.name, name) == 0; });
}

int32_t preset_bank_index(uint8_t kind, int32_t n) {
  for (int32_t b = 0; b < PRESET_BANKS; b++)
    if (preset_banks[b].kind == kind) return b + n;
  return 0;
}

int32_t preset_add(uint8_t kind, char* name, char* script, const picture* thumb, uint8_t note) {
  int32_t bank, slot;
  preset_find_free(kind, &bank, &slot);
  if (bank < 0) return 1;
  preset_entry& e = entry(preset_bank_index(kind, bank), slot);
  e.used = 1;
  e.name = name;
  e.script = script;
  e.thumbnail = *thumb;
  e.midi_note = note;
  return 0;
}

int32_t preset_replace(uint8_t kind, const char* name, char* script, const picture* thumb, uint8_t note) {
  int32_t bank, slot;
  if (preset_find_by_name(kind, name, &bank, &slot)) return 1;
  preset_entry& e = entry(preset_bank_index(kind, bank), slot);
  if (preset_pending.script == e.script) preset_pending.script = script;  // a pending preset stays valid
  std::free(e.script);
  if (e.thumbnail.pixels) thumb_free(&e.thumbnail);
  e.script = script;
  e.thumbnail = *thumb;
  e.midi_note = note;
  return 0;
}

int32_t launcher_add_preset(const char* path, uint8_t replace) {
  char* script = nullptr;
  if (load_file(path, &script, 1) < 0) {
    log_printf("launcher add preset: error loading %s", path);
    return 1;
  }
  char* name = strdup(path);
  std::string tga(std::strlen(path) + 8, '\0');
  tga.resize(path_copy_ext(tga.data(), tga.size(), path, ".tga"));
  picture thumb{};
  if (tga_read(tga.c_str(), 0, &thumb) < 0) thumb = picture{};
  const uint8_t note = script_note(script);
  const int32_t failed = replace ? preset_replace(0, name, script, &thumb, note) : preset_add(0, name, script, &thumb, note);
  if (failed || replace) std::free(name);  // a replaced preset keeps its name
  if (failed) {
    std::free(script);
    thumb_free(&thumb);
  }
  return failed;
}

int32_t preset_find_name(const char* name, int32_t* bank, int32_t* slot) {
  return preset_find_by_name(0, name, bank, slot);
}

int32_t preset_find_note(uint8_t note, int32_t* bank, int32_t* slot) {
  return find_used(0, bank, slot, [note](const preset_entry& e) { return e.midi_note == note; });
}

int32_t preset_count_marked() {
  int32_t n = 0;
  for (const preset_bank& b : preset_banks)
    for (const preset_entry& e : b.entries) n += e.used && e.autochange;
  return n;
}

int32_t preset_find_marked(int32_t n, int32_t* bank, int32_t* slot) {
  return find_used(0, bank, slot, [&n](const preset_entry& e) { return e.autochange && n-- == 0; });
}

char* preset_name(int32_t bank, int32_t slot) { return entry(bank, slot).used ? entry(bank, slot).name : nullptr; }
char* preset_name_any(int32_t bank, int32_t slot) { return entry(bank, slot).name; }
uint8_t preset_used(int32_t bank, int32_t slot) { return entry(bank, slot).used; }
picture* preset_thumb(int32_t bank, int32_t slot) { return &entry(bank, slot).thumbnail; }
uint8_t preset_autochange_flag(int32_t bank, int32_t slot) { return entry(bank, slot).autochange; }
void preset_set_autochange_flag(int32_t bank, int32_t slot, uint8_t value) { entry(bank, slot).autochange = value; }

void preset_command(const char* name) {
  int32_t bank, slot;
  // A late record asks at its own time, as straight play asked then.
  if (preset_find_name(name, &bank, &slot) == 0) make_pending(entry(bank, slot), records_now());
}

void preset_trigger(int32_t bank, int32_t slot, int32_t delay_ms) {
  const preset_entry& e = entry(bank, slot);
  if (e.used) make_pending(e, records_now() + delay_ms);
}

void preset_set_pending(char* script) {
  preset_pending.script = script;
  preset_pending.by = records_adding_hold();
  preset_pending.asked_ms = rec_clock;
  preset_pending.late = 0;
}

void preset_drop(const char* path) {
  if (!path_has_ext(path, "lvs")) return;
  if (preset_pending.script == drops.text) preset_pending.script = nullptr;
  std::free(drops.text);
  drops.text = nullptr;
  load_file(path, &drops.text, 1);
  log_printf("PRESET DROP %s", path);
  preset_set_pending(drops.text);
}

void preset_drop_post(const char* path) {
  std::lock_guard<std::mutex> l(drops.lock);
  drops.posted.emplace_back(path);
}

void preset_note_input(uint8_t note) {
  int32_t bank, slot;
  if (preset_find_note(note, &bank, &slot) == 0) preset_trigger(bank, slot, 0);
}

namespace {

// The pending script's lines queued, by straight play's tick in frame
// `tick`, and the script no longer pending.
void pending_queue(int32_t tick) {
  const char* text = preset_pending.script;
  const int32_t size = int32_t(std::strlen(text));
  int32_t time = preset_pending.due_ms;
  int32_t pos = 0;
  char line[PRESET_LINE_MAX];
  // The lines are the asking record's. Played again (a loop's pass, a
  // jump's scene), it asks again, and the lines of its play before go
  // first, with the triggers they installed: no second copy. A late
  // record's lines are late up to the frame playing now, and a one-shot
  // among them starts no earlier than the frame straight play queued them
  // in.
  event_record* by = records_held(preset_pending.by);
  if (by) records_drop_queued(by, triggers_owner_gone);
  const bool late = by && by->late;
  const int32_t late_until = std::max(records_jump_time(), rec_clock == INT32_MIN ? rec_clock : rec_clock - 1);
  const records_adding_as adding(by, late ? tick : INT32_MIN, late ? late_until : INT32_MIN, tick,
                                 records_detail::PHASE_TICK);
  preset_pending.script = nullptr;
  while (mem_read_line(text, &size, &pos, line, PRESET_LINE_MAX, 1)) rec_queue_line(&time, line, 0);
}

// Straight play's tick that queues the pending preset: the first frame
// after the one it was asked for in that reaches its due time.
int32_t tick_frame() {
  return std::max(clock_frame_after(preset_pending.asked_ms), clock_frame_of(preset_pending.due_ms));
}

// The pending preset queued by its tick when that comes by `frame`.
void tick_by(int32_t frame) {
  if (!preset_pending.script) return;
  const int32_t tick = tick_frame();
  if (tick <= frame) pending_queue(tick);
}

}  // namespace

void presets_tick(int32_t now) {
  run_posted_drops();
  if (preset_pending.script && now >= preset_pending.due_ms)
    pending_queue(preset_pending.late ? std::min(tick_frame(), now) : now);
}

void presets_settle(int32_t t) { tick_by(t); }

int32_t presets_tick_frame() { return preset_pending.script && preset_pending.late ? tick_frame() : INT32_MAX; }

void presets_tick_at(int32_t frame) {
  if (preset_pending.late) tick_by(frame);
}

void presets_reset() {
  for (preset_bank& b : preset_banks)
    for (preset_entry& e : b.entries) {
      std::free(e.name);
      std::free(e.script);
      thumb_free(&e.thumbnail);
    }
  presets_clear();
  std::free(drops.text);
  drops.text = nullptr;
  std::lock_guard<std::mutex> l(drops.lock);
  drops.posted.clear();
}
