#pragma once
// The picblur source: one picture per deck from a table shared by all decks,
// panned by the deck's pointer, jittered, swung on an orbit, trailed in the
// deck's kept frame and drawn through a colour cut.
//
// The table's entries are appended only. Entries of "noload" banks, GIF
// animations and browsed files keep their pixels only while some deck holds
// them: a deck's hold is a byte of its slot state, users counts the holds,
// and the pixels load once under the entry's lock and go when the last hold
// is released.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/decks/source.h"
#include "gfx/files/gif.h"
#include "gfx/picture.h"
#include "sources/picture/early.h"
#include "sources/picture/frame.h"
#include "sources/picture/walk.h"

constexpr int32_t PICBLUR_MAX = 1024;
constexpr int32_t PICBLUR_DECKS = 4;
// The list files one load reads at most, the main list counted: lists that
// name each other over and over are read once for each bank line that names
// them. The start-up's helper walks the lists with the same walk.
constexpr int32_t PICBLUR_LIST_READS = LIST_WALK_READS;
// A browsed folder's file is named by its folder and its name, up to here.
constexpr int32_t PICBLUR_BROWSED_PATH = 300;

struct picblur_entry {
  uint8_t is_folder;
  uint8_t is_gif;
  uint8_t bank;
  uint8_t deferred;
  picture pic;
  gif_record* gif;
  picture** frames;
  int32_t frame_count;
  uint8_t hotkey;
  char name[128];
  char path[128];
  char alias[32];
  char folder[128];
  int32_t folder_index;
  // A browsed folder's file, whole: the path a browse line's file and the
  // files a browse steps to are read from, and the name such an entry is
  // shared by; path holds it cut to its field, as a list line's is.
  char browsed[PICBLUR_BROWSED_PATH];
  // The entry whose pixels this one shows, or -1 for its own: a list line
  // naming a file an earlier line named shares that line's picture or GIF,
  // its holds included, and keeps only its hotkey, bank and names; so do a
  // "load" line and a browse line naming a file an entry holds. A browsed
  // folder gets pixels of its own before it changes file: one that shared
  // stops sharing, and one that others share hands its picture on to them.
  int32_t shares;
  std::atomic<int32_t> users;
  std::atomic<uint32_t> generation;  // a browse voids every hold taken before it
  std::mutex lock;                   // held while the pixels load or go
};

struct picblur_state {
  int32_t pic;
  uint8_t is_gif;
  uint8_t bank;
  uint8_t refresh;
  uint8_t load_failed;
  float pos_x, pos_y;
  int32_t shift_size, rand_size, rot_size;
  float rot_pos;
  int32_t rot_speed;
  int32_t blur;
  uint8_t blur_flash, fire, flash;
  int32_t color_cut, color_cut_type;
  uint8_t color_cut_rand;
  uint8_t red, green, blue;
  int32_t scale, last_scale, last_pic;
  uint8_t last_slot;
  uint8_t scale_anim;
  int32_t scale_anim_min, cur_scale;
  uint8_t anim_started;
  int32_t scale_anim_time, anim_start;
  float gif_pos;
  int32_t gif_frame;
  int32_t gif_speed;
  // The deck's hold on a deferred entry's pixels, and the entry's generation
  // when it was taken.
  uint8_t held;
  uint32_t held_generation;
};

// Services of the MIDI mapper; tests put fakes in their place.
struct picblur_services {
  int32_t (*touchpad_is_target)(int32_t deck);
  int32_t (*midi_map_changed)(const char* mapping);
  int32_t (*midi_map_value)(const char* mapping);
};

struct picblur_module {
  picblur_entry entries[PICBLUR_MAX];
  int32_t count;
  picture work[PICBLUR_DECKS];  // outside the picture ceiling (gfx_work_picture_alloc32)
  int32_t work_w, work_h;  // the size every work picture was allocated at
  uint8_t work_stale[PICBLUR_DECKS];  // the deck rebuilds at its next render
  int32_t scale_wid[PICBLUR_DECKS], scale_hei[PICBLUR_DECKS];
  uint8_t max_logged;
  // The load's walk of the lists: those being read (a bank line naming one
  // of them would read it again without end) and, for the tests, the list
  // files the last load read.
  list_walk_state walk;
  // The files the ceiling refused to the lines (list, "load" and browse
  // lines alike), each refused again unread until a release or a raised
  // ceiling makes the room its read needs, or the file changes.
  ceiling_refusals refused;
  uint8_t simd = 1;  // the trail blend takes the cross-fade kernel (the engine always sets it)
  picblur_services svc;
  picblur_state templ;
  source_panel panel;
  panel_previews thumbs;  // picblur_thumbs
  early_pictures early;   // the list's pictures decoded beside the start-up
};
extern picblur_module picblur;

void picblur_load_list(const char* prefix, int32_t bank, uint8_t noload);
void picblur_work_alloc();
// The entry whose pixels entry i shows: itself, or the one it shares.
picblur_entry* picblur_pixels_of(int32_t i);
void picblur_select(picblur_state* st, int32_t i);
void picblur_release(picblur_state* st);
// 1 when the deck may draw; 0 when it failed (the cross is to be drawn).
int picblur_take(picblur_state* st);
void picblur_add_file(const char* value);
void picblur_browse(picblur_state* st, int32_t step);
void picblur_render(source_call* rec, picblur_state* st);
