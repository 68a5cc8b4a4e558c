#pragma once
// The six deck slots and the operations through which the rest of the engine
// talks to a module in a slot, and the effect chains of decks 0-3.
#include <cstdint>

#include "core/decks/source.h"

struct deck_slot {
  char name[16];
  char short_name[16];
  int32_t source;    // registry index of the module, -1 empty
  char pending[32];  // module waiting to be put in by a function key
  void* state;       // private state block, max_state_size bytes
  uint8_t fx;        // last fx_out of the deck's effect chain
  uint8_t changed;   // the module replied changed
  uint8_t level;     // 0-100, 100 at start
  uint8_t fixed_tick;  // the module's fixed_tick reply to message 1
};

enum : int {
  DECK_DOWN = 0,
  DECK_UP = 1,
  DECK_RIGHT = 2,
  DECK_MASTER = 3,
  DECK_TOOL = 4,
  DECK_TOOL2 = 5,
  DECK_SLOTS = 6,
  DECK_CHAINS = 4,  // decks 0-3 own an effect chain
};

// down, up, right, master, tool, tool2
extern deck_slot deck_slots[DECK_SLOTS];

// Exchange buffer of slot_swap (max_state_size bytes).
extern void* swap_state;

// One effect-chain block per deck 0-3, fx_chain_size bytes each, and the
// post-effects module's own settings block through which chains are edited.
extern void* fx_chain[DECK_CHAINS];
extern uint32_t fx_chain_size;
extern void* fx_work;

// Keyboard focus: 0-3 one deck, 4 decks 0 and 1, 8 the tool slot; any other
// value focuses no deck.
extern int32_t deck_focus;

// The master deck runs its effect chain ("master_with_fx").
extern uint8_t master_with_fx;

// Sends msg to the module in the slot with the slot's state and a private
// input copy; honours close and changed. Slots outside 0-5 are ignored.
void slot_call(int slot, uint8_t msg, source_call* rec);

// Message 4 to the deck's module, then the deck's effect chain. A null frame
// means gfx_frame. Decks above 4 only clear the frame.
void render_deck(int deck, uint32_t** frame);

// Message 4 only, no effect chain; decks outside 0-3 only clear the frame.
void render_deck_plain(int deck, uint32_t** frame);

// Message 1 to the module just written into the slot's source; copies the
// template into the slot.
void slot_attach(int slot);

// Message 7, then the slot is empty.
void slot_clear(int slot);

// Puts a registry row into the slot: the old module leaves, the new one
// attaches.
void slot_put(int slot, int32_t row);

// The deck requests of the frame tick.
void slot_copy(uint8_t from, uint8_t to, uint8_t with_fx);
void slot_swap(uint8_t a, uint8_t b, uint8_t with_fx);
void decks_rotate(uint8_t mode, uint8_t with_fx);

// The slot's state over its module's template, and back.
void slot_state_save_default(int slot);
void slot_state_load_default(int slot);

// Sends msg to the post-effects module for the deck's chain (decks 0-3).
void pfx_deck_call(int deck, uint8_t msg, source_call* rec);
// fx_chain[deck] into fx_work, and back (decks 0-3).
void pfx_chain_get(int deck);
void pfx_chain_put(int deck);
// The deck's chain back to defaults.
void pfx_deck_reset(int deck);

// The channel deck (0-3) whose name or short name is the text, or -1.
int deck_by_name(const char* name);

// A close reply that arrives off the engine thread (a render worker) only
// marks the leave; the engine thread applies the marked leaves with this
// after the workers have handed over their frames: message 7, slot emptied.
void decks_apply_leaves();

// Marks the calling thread as the engine thread (sources_init does it too).
void decks_engine_thread_here();

// The deck requests of the hot keys and the GUI's two sides, one channel a
// side, served by the frame tick for the selected channel: kind 1 copy,
// 2 swap, 3 rotate (rotate_mode 1: the master deck too).
struct deck_request_entry {
  uint8_t kind;
  uint8_t with_fx;
  uint8_t rotate_mode;
  uint8_t from;
  uint8_t to;
};
constexpr int DECK_REQUEST_CHANNELS = 2;
struct deck_request_block {
  uint8_t channel;  // the selected request channel
  deck_request_entry req[DECK_REQUEST_CHANNELS];
};
extern deck_request_block deck_request;

// The registry row whose panel each GUI side last showed (-1 none); the
// render of a deck tells its source whether a side shows it.
extern int32_t side_source[2];

// Services of neighbouring modules that the loader and the slots call. The
// graphics library's are the real functions; the post-effects module's do
// nothing until the host binds them (deck_services_bind); tests put
// recording fakes in their place.
struct deck_services {
  source_entry posteffects_handler;
  void (*combo_load_all)();
  void (*imgcache_init)();
  void (*gfx_static_init)();
  void (*gfx_static_free)();
};
extern deck_services deck_svc;
// The post-effects module's handler and combo loader (the host, at start-up);
// decks_reset goes back to them.
void deck_services_bind(source_entry posteffects_handler, void (*combo_load_all)());

// Empty slots, no state blocks or chains, a fresh registry and the bound
// services (tests; the process starts in this state).
void decks_reset();
