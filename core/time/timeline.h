#pragma once
// The timeline: the show's running order, up to 1,024 timed preset changes,
// each inserting a state script at its time, optionally with a scene
// cross-fade, played against the record clock together with the music of
// player 7. Starting turns the entries into event records ("insert" and
// "fx_scene_fade"), sets the record clock to the start time and starts the
// music there; the records player does the rest. Stopping clears the record
// list, the clock and the music.
//
// The table comes from the "TIMELINE" typed list in the data pack
// ("timeline.lvd", or the "timeline" key's file); the music from the
// "timeline_music" key's file path.
//
// Engine thread; the table edits come from the GUI's preset panel.
#include <cstdint>

struct picture;

constexpr int32_t TIMELINE_ENTRIES = 1024;

// The scene transitions by index, as the list's "xfade_type" names them.
inline constexpr char timeline_fade_kinds[] = "cross|adds|blow|stripe_shift|block_move|motion|adds_blur";
constexpr uint8_t TIMELINE_FADE_MOTION = 5;  // starts half its length early

struct timeline_entry {
  int32_t time;       // record-clock time of the change, ms
  uint8_t fade;       // 1: a scene cross-fade goes with it
  uint8_t active;     // 0: kept in the table, skipped when playing
  int32_t fade_time;  // length of the cross-fade, ms
  uint8_t fade_kind;  // index into timeline_fade_kinds
  int32_t bank;       // preset bank and slot it came from (0 from the file)
  int32_t slot;
  picture* thumb;     // that preset's thumbnail
  char* name;         // the state script to insert
};

struct timeline_module {
  timeline_entry timeline[TIMELINE_ENTRIES];
  uint8_t name_owned[TIMELINE_ENTRIES];  // the entry's name is a heap copy of the file's text
  int32_t timeline_count;
  int32_t timeline_selected;  // the entry selected in the timeline window
  uint8_t timeline_running;
  uint8_t timeline_loop;
  int32_t timeline_loop_start;
  int32_t timeline_loop_end;
  uint8_t timeline_music_ready;  // player 7 holds the timeline's music
  uint8_t timeline_music_on;     // the music plays with the timeline (the window's switch)
};
extern timeline_module tl;

// Time under the timeline window's cursor, ms: where new entries go. The
// GUI's timeline window moves it and puts it back to 0.
extern int32_t timeline_cursor;

// The GUI's timeline ruler, which draws again after a table edit, and the
// preset banks the entries come from. The host binds the GUI's and the
// banks' (timeline_services_bind); until then the ruler does nothing and
// the banks are empty: no preset is used or found by name, every one has no
// name and an empty thumbnail.
struct timeline_services {
  void (*ruler_refresh)();
  picture* (*preset_thumb)(int32_t bank, int32_t slot);
  char* (*preset_name_any)(int32_t bank, int32_t slot);
  int32_t (*preset_find_name)(const char* name, int32_t* bank, int32_t* slot);  // 0 found, 1 none
  uint8_t (*preset_used)(int32_t bank, int32_t slot);
};
extern timeline_services timeline_svc;
void timeline_services_bind(const timeline_services& calls);

// Loads the table and opens the music (engine initialisation).
void timeline_init();
void timeline_start();
void timeline_stop();
// Starts (and re-aligns the beat) when stopped, else stops.
void timeline_toggle();
// Restarts a loop that ends after it starts once the record clock reaches
// its end (no caller yet;
// its place is once a frame after the records player).
void timeline_loop_check();

// Table edits of the preset panel. An entry for preset (bank, slot) at
// timeline_cursor; nothing when the table is full.
void timeline_add_preset(int32_t bank, int32_t slot);
// The same for the first used preset of that name; nothing when none has it.
void timeline_add_named(const char* name);
// The selected entry takes the preset's bank, slot, thumbnail and name;
// nothing without a selected entry or for an unused preset.
void timeline_set_preset(int32_t bank, int32_t slot);

// Tests: the heap names released, the module as at process start (no
// selection, the music switch on), the bound services.
void timeline_reset();
