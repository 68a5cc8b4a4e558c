#pragma once
// The post-effect module: the chain of 60 effects that runs on each of the
// four decks (0 down, 1 up, 2 right, 3 master) after the deck's source has
// rendered. The core drives it like a source through posteffects_handler,
// one deck per call: the call's slot is the deck and its state the deck's
// settings block (the core owns the four blocks, fx_chain). The module owns
// the template block, the per-deck effect buffers, the start-up tables and
// the combo players.
//
// Message 4 runs on the thread that renders the deck and holds that deck's
// lock (pfx_deck_lock) while it applies a chain; every other message runs on
// the engine thread.
#include <cstdint>
#include <mutex>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "posteffects/settings.h"

constexpr int PFX_DISTORT_SIDE = 440;  // the lens and twirl square
constexpr int PFX_DISTORT_CELLS = PFX_DISTORT_SIDE * PFX_DISTORT_SIDE;
constexpr int PFX_EMBOSS_MAP_BYTES = 512 * 512;
constexpr int PFX_MAX_FONTS = 32;
constexpr int PFX_MAX_OFFSET_MAPS = 32;
constexpr int PFX_OVERLAY_MAX = 512;
constexpr int PFX_SPHERE_W = 1280;
constexpr int PFX_SPHERE_H = 960;
constexpr int PFX_LEVEL_START = 64;  // lens_level and twirl_level at program start
constexpr int COMBO_POSITIONS = 450;
constexpr int COMBO_DEFAULT = 450;  // the row holding the default settings
constexpr int COMBO_ROWS = 451;

// A post-effect bitmap font.
struct pfx_font_record {
  uint8_t* bits;     // the font file: glyph after glyph, (width / 8) x height bytes each
  char name[16];     // file name cut at its first '.' within 8 characters, else after 8
  uint8_t map[256];  // brightness -> glyph index
  int32_t width;     // glyph size in pixels
  int32_t height;
  int32_t glyph_count;  // whole glyphs in the file, at least 1
};

// An offset map: two frame-sized 8-bit maps, a 32 x 24 thumbnail for the GUI
// and the full-strength remap table (byte offsets of the source pixels).
struct pfx_offset_map {
  picture x_map;
  picture y_map;
  picture thumb;
  int32_t* remap;
};

// A saved effect set-up.
struct combo_entry {
  uint8_t used;
  char name[64];  // upper case
  char description[67];
  picture label;  // 8-bit, 7 rows, the name in the built-in font 0
  picture icon;
  posteffect_settings* settings;  // null for a free position
};

// One deck's combo state. Time is counted in 20 ms ticks.
struct combo_player {
  uint8_t gui_flag[COMBO_POSITIONS];
  uint8_t selected[COMBO_POSITIONS];  // the autochange selection
  uint8_t autochange;
  int32_t autochange_mode;  // 0 upward, 1 downward, 2 pingpong, 3 rand
  int32_t autochange_time;  // seconds a combo stays, 1..255
  int32_t last_step;
  uint8_t autochange_fade;
  uint8_t fading;
  int32_t fade_target;   // combo position, COMBO_DEFAULT for the defaults
  int32_t fade_time;     // units of 10 ticks
  int32_t fade_elapsed;  // ticks
  int32_t fade_pos;      // 0..255
  uint8_t fade_manual;   // the position is driven from outside; the fade never ends by itself
  uint8_t autochange_fade_delux;
  uint8_t gui_page;
  posteffect_settings before;  // the deck's settings when the fade started
  int32_t autochange_clock;
  int32_t target_pos_x;  // the target's scroll position when the fade ends
  int32_t target_pos_y;
};

struct posteffects_module {
  posteffect_settings pfx_template;  // defaults of message 1 and the GUI's work copy
  // Per-deck buffers, allocated by message 0 and kept for the run.
  uint32_t* pfx_hold_frame[PFX_DECKS];
  int32_t* pfx_zoom_table[PFX_DECKS];
  uint8_t* emboss_light_map[PFX_DECKS];
  int32_t* pfx_offset_table[PFX_DECKS];
  uint32_t* pfx_feedback_frame[PFX_DECKS];
  uint32_t* pfx_merge_frame[PFX_DECKS];
  uint32_t* pfx_gapper_frames[2][PFX_DECKS];
  int32_t* pfx_twirl_table[PFX_DECKS];  // 440 x 440 source offsets, equal for every deck
  int32_t* pfx_lens_table[PFX_DECKS];
  // Start-up tables.
  uint8_t pfx_grey_palette[768];
  pfx_font_record pfx_font_table[PFX_MAX_FONTS];
  int32_t pfx_font_count;
  int32_t* pfx_row_bytes;  // y x frame width x 4
  int32_t* pfx_sphere_u;   // 1280 x 960
  int32_t* pfx_sphere_v;
  pfx_offset_map pfx_offset_maps[PFX_MAX_OFFSET_MAPS];
  int32_t pfx_offset_map_count;
  int32_t pfx_overlay_list[PFX_OVERLAY_MAX];  // picture-cache indices
  int32_t pfx_overlay_count;
  uint8_t pfx_gens_all;  // the configuration has "posteffects_gens_all"
  // Set by message 0 while every deck's offset table, feedback and merge
  // frame still holds the zeros it was allocated with, so message 1 need not
  // zero them again (and first touch them all at start-up); the first
  // message that may write or move them clears it (through atomic_ref: the
  // decks render on several threads).
  uint8_t deck_buffers_zero;
  // Lens and twirl strengths, shared by every deck and untouched by resets;
  // script lines store them and the decks' render threads load them, both
  // through atomic_ref.
  int32_t lens_level;
  int32_t twirl_level;
  // The strengths each deck's lens and twirl maps were built for (the maps
  // of start-up stand for PFX_LEVEL_START).
  int32_t lens_built[PFX_DECKS];
  int32_t twirl_built[PFX_DECKS];
  combo_player combo_players[PFX_DECKS];
  combo_entry combo_table[COMBO_ROWS];
};

extern posteffects_module pfx;

// Held by every message-4 apply for the deck in the call's slot, so a chain
// borrowed by another deck's plusfx never overlaps the deck's own apply.
extern std::mutex pfx_deck_lock[PFX_DECKS];

// Services of neighbouring modules; tests put fakes in their place.
struct posteffects_services {
  int32_t (*midi_map_changed)(const char* mapping);  // non-zero: a fresh value arrived
  int32_t (*midi_map_value)(const char* mapping);    // 0..127, -1 unassigned or not fresh
  int32_t (*fader_map_count)();                      // loaded fader maps
  void (*combo_fade_step)(int32_t deck);             // combo_fade_step
};
extern posteffects_services pfx_svc;
// The services back to the module's own defaults.
void pfx_services_reset();

// The entry function. Every code 0..255 is accepted; after every message the
// call carries default_state = the template, state_size and fx_out = the
// template's screenshot_held.
void posteffects_handler(uint8_t msg, source_call* call);

// Message 0: buffers, start-up tables, fonts, offset maps, picture list,
// combo reset.
void posteffects_init();
// Message 0 fills the sphere, distortion and offset remap tables on helpers
// and waits for them at its end; after pfx_sphere_fill_defer the next
// message 0 returns with the helpers still filling, and pfx_sphere_wait joins
// them (the start-up does so after its wait, before the first frame).
// pfx_sphere_wait also ends the deferral.
void pfx_sphere_fill_defer();
void pfx_sphere_wait();
// Message 1 for a deck: the template to defaults, the deck's combo player
// reset, its offset, feedback and merge buffers cleared.
void pfx_deck_defaults(int32_t deck);
// Message 2: scroll, autochange, combo fade and generators of the deck.
void posteffects_frame_step(source_call* call);
// Message 3: one key or MIDI controller event on the deck's settings.
void posteffects_input(source_call* call);
// Message 4, callable directly.
void posteffects_apply_all(source_call* call);

// Effects switched on in the deck's block (fx_chain[deck]).
int32_t posteffects_count_active(int32_t deck);
// Up to four display texts of effects that are on, each followed by "\n",
// in the block's pipeline order; out must hold four texts.
void posteffects_active_names(int32_t deck, char* out);

// The player back to its reset values.
void combo_player_reset(int32_t deck);
// Position n (0..449, or COMBO_DEFAULT) to a deck: at once, or as a fade when
// the deck's autochange_fade is on. A position without a combo changes
// nothing.
void combo_apply(int32_t deck, int32_t n);
// One step of a running combo fade (blends the before block toward the
// target into the deck's block).
void combo_fade_step(int32_t deck);

// Fills a 440 x 440 lens (twirl 0) or twirl table at the strength factor
// (start-up: lens 1, twirl 2).
void pfx_distort_table_build(int32_t* table, uint8_t twirl, double factor);
// The picture-cache indices the overlay effect may show (at most 512).
void pfx_overlay_list_refresh();
// The brightness map of a loaded font from its glyph bits.
void pfx_font_build_map(int32_t face, int32_t glyph_count, uint8_t width, uint8_t height);

// Releases what message 0 allocated and puts the module, its locks aside, and
// its services back to the start (tests).
void posteffects_reset();
