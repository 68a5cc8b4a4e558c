#include "core/decks/slots.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "core/base/runstate.h"
#include "core/decks/input_state.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"

namespace {
constexpr deck_slot initial_slots[DECK_SLOTS] = {
    {"down", "s1", -1, "", nullptr, 0, 0, 100, 0},  {"up", "s2", -1, "", nullptr, 0, 0, 100, 0},
    {"right", "s3", -1, "", nullptr, 0, 0, 100, 0}, {"master", "mst", -1, "", nullptr, 0, 0, 100, 0},
    {"tool", "tl", -1, "", nullptr, 0, 0, 100, 0},  {"tool2", "tl", -1, "", nullptr, 0, 0, 100, 0},
};
}  // namespace

deck_slot deck_slots[DECK_SLOTS] = {initial_slots[0], initial_slots[1], initial_slots[2],
                                    initial_slots[3], initial_slots[4], initial_slots[5]};
void* swap_state = nullptr;
void* fx_chain[DECK_CHAINS] = {};
uint32_t fx_chain_size = 0;
void* fx_work = nullptr;
int32_t deck_focus = 0;
uint8_t master_with_fx = 0;
deck_request_block deck_request;
int32_t side_source[2] = {-1, -1};

namespace {
// Until the host binds the post-effects module: no chains, no combos.
void no_effects(uint8_t, source_call*) {}
void no_combos() {}
constexpr deck_services unbound_services = {no_effects, no_combos, imgcache_init, gfx_static_init, gfx_static_free};
// The host binds both from a static initializer, which may run before this
// file's own: constinit keeps them set before any code runs.
constinit deck_services bound_services = unbound_services;
}  // namespace

constinit deck_services deck_svc = unbound_services;

void deck_services_bind(source_entry posteffects_handler, void (*combo_load_all)()) {
  bound_services.posteffects_handler = posteffects_handler;
  bound_services.combo_load_all = combo_load_all;
  deck_svc = bound_services;
}

namespace {

// Leaves asked for by a close reply on a render worker, applied by the engine
// thread in decks_apply_leaves.
std::atomic<uint8_t> leave_pending[DECK_SLOTS];
std::atomic<std::thread::id> engine_thread;

bool valid_slot(int slot) { return slot >= 0 && slot < DECK_SLOTS; }
bool valid_chain(int deck) { return deck >= 0 && deck < DECK_CHAINS && fx_chain[deck]; }

source_entry slot_entry(int slot) { return source_rows[deck_slots[slot].source].entry; }

void slot_empty(int slot) {
  deck_slots[slot].source = -1;
  deck_slots[slot].pending[0] = 0;
}

// A private copy of the global input state with the slot's pointer channel
// selected; the module may change it freely.
void input_copy(input_state* copy, int slot) {
  *copy = input;
  input_select_channel(copy, slot + 3);
}

// Message 7 to the module that asked to leave, then the slot is empty. On a
// render worker the slot table is read by other threads, so the leave is only
// marked there and the engine thread carries it out.
void slot_leave(int slot, source_call* rec) {
  rec->close = 0;
  const std::thread::id engine = engine_thread.load(std::memory_order_relaxed);
  if (engine != std::thread::id() && engine != std::this_thread::get_id()) {
    leave_pending[slot].store(1, std::memory_order_relaxed);
    return;
  }
  slot_clear(slot);
}

// The replies every slot operation honours.
void slot_replies(int slot, source_call* rec) {
  if (rec->close) slot_leave(slot, rec);
  if (rec->changed) deck_slots[slot].changed = 1;
}

// Message 4 to the deck's module into *target, or a cleared frame when the
// deck is empty.
void slot_render(int deck, source_call* rec, uint32_t** target) {
  rec->close = 0;
  rec->changed = 0;
  rec->slot = uint8_t(deck);
  rec->frame = target;
  if (deck_slots[deck].source == -1) {
    gfx_clear_frame(*target);
    return;
  }
  input_state copy;
  input_copy(&copy, deck);
  rec->input = &copy;
  rec->state = deck_slots[deck].state;
  slot_entry(deck)(MSG_RENDER, rec);
  rec->input = nullptr;
  slot_replies(deck, rec);
}

// msg to the post-effects module with the deck's chain; fx_out goes to the
// deck's fx. A forwarded chain on a render worker stores into another deck's
// fx, which that deck's worker may store at the same time.
void chain_call(int deck, uint8_t msg, source_call* rec) {
  input_state copy;
  input_copy(&copy, deck);
  rec->slot = uint8_t(deck);
  rec->input = &copy;
  rec->state = fx_chain[deck];
  deck_svc.posteffects_handler(msg, rec);
  rec->input = nullptr;
  std::atomic_ref<uint8_t>(deck_slots[deck].fx).store(rec->fx_out, std::memory_order_relaxed);
}

uint8_t deck_focused(int deck) {
  int value = deck == DECK_TOOL ? 8 : deck;
  return deck_focus == value || ((deck == 0 || deck == 1) && deck_focus == 4);
}

uint32_t** frame_target(uint32_t** frame) { return frame ? frame : &gfx_frame; }

void clear_target(uint32_t** frame) { gfx_clear_frame(frame ? *frame : nullptr); }

// The state blocks exist once sources_init allocated them.
bool blocks_ready() {
  if (!swap_state) return false;
  for (auto& s : deck_slots)
    if (!s.state) return false;
  return true;
}

}  // namespace

void slot_call(int slot, uint8_t msg, source_call* rec) {
  rec->close = 0;
  rec->changed = 0;
  if (!valid_slot(slot) || deck_slots[slot].source == -1) return;
  input_state copy;
  input_copy(&copy, slot);
  rec->input = &copy;
  rec->slot = uint8_t(slot);
  rec->state = deck_slots[slot].state;
  slot_entry(slot)(msg, rec);
  rec->input = nullptr;
  slot_replies(slot, rec);
}

void render_deck(int deck, uint32_t** frame) {
  if (deck < 0 || deck > DECK_TOOL) {
    clear_target(frame);
    return;
  }
  uint32_t** target = frame_target(frame);
  source_call rec;
  rec.focused = deck_focused(deck);
  rec.selected_a = 0;
  rec.selected_b = 0;
  rec.level = deck_slots[deck].level;
  slot_render(deck, &rec, target);
  rec.next_deck = -1;
  if (deck == DECK_TOOL || !valid_chain(deck)) return;
  if (deck == DECK_MASTER && !master_with_fx) return;
  chain_call(deck, MSG_RENDER, &rec);
  // The chain may forward into another deck's chain on the same frame; only
  // this one forward is followed.
  if (rec.next_deck != -1 && valid_chain(rec.next_deck)) chain_call(rec.next_deck, MSG_RENDER, &rec);
}

void render_deck_plain(int deck, uint32_t** frame) {
  if (deck < 0 || deck > DECK_MASTER) {
    clear_target(frame);
    return;
  }
  uint32_t** target = frame_target(frame);
  source_call rec;
  rec.focused = deck_focused(deck);
  rec.level = deck_slots[deck].level;
  if (gui_active) {
    rec.selected_a = deck_slots[deck].source == side_source[0];
    rec.selected_b = deck_slots[deck].source == side_source[1];
  }
  slot_render(deck, &rec, target);
}

void slot_attach(int slot) {
  if (!valid_slot(slot) || deck_slots[slot].source == -1) return;
  deck_slot& s = deck_slots[slot];
  if (!blocks_ready()) {  // no state block to copy the template into
    slot_empty(slot);
    return;
  }
  input_select_channel(&input, slot + 3);
  source_call rec;
  rec.fixed_tick = 0;
  rec.slot = uint8_t(slot);
  slot_entry(slot)(MSG_ATTACH, &rec);
  s.fixed_tick = rec.fixed_tick;
  const source_row& row = source_rows[s.source];
  if (row.default_state && row.state_size) std::memcpy(s.state, row.default_state, row.state_size);
}

void slot_clear(int slot) {
  if (!valid_slot(slot)) return;
  source_call rec;
  slot_call(slot, MSG_LEAVE, &rec);
  slot_empty(slot);
}

void slot_put(int slot, int32_t row) {
  if (!valid_slot(slot)) return;
  slot_clear(slot);
  deck_slots[slot].source = row;
  slot_attach(slot);
}

void slot_copy(uint8_t from, uint8_t to, uint8_t with_fx) {
  if (!valid_slot(from) || !valid_slot(to)) return;
  source_call rec;
  slot_call(to, MSG_LEAVE, &rec);
  slot_empty(to);
  deck_slot& t = deck_slots[to];
  t.source = deck_slots[from].source;
  if (t.source != -1) {
    const uint32_t size = source_rows[t.source].state_size;
    if (size) std::memmove(t.state, deck_slots[from].state, size);
  }
  slot_call(to, MSG_COPIED, &rec);
  if (with_fx && valid_chain(from) && valid_chain(to)) {
    std::memmove(fx_chain[to], fx_chain[from], fx_chain_size);
    rec.copy_from = from;
    chain_call(to, MSG_COPIED, &rec);
  }
}

void slot_swap(uint8_t a, uint8_t b, uint8_t with_fx) {
  if (!valid_slot(a) || !valid_slot(b)) return;
  source_call rec;
  rec.swap_a = a;
  rec.swap_b = b;
  // A module in both slots hears of the exchange once.
  const bool same = deck_slots[a].source == deck_slots[b].source;
  slot_call(a, MSG_SWAP, &rec);
  if (!same) slot_call(b, MSG_SWAP, &rec);
  if (a != b) {
    deck_slot& sa = deck_slots[a];
    deck_slot& sb = deck_slots[b];
    if (blocks_ready() && max_state_size > 0) {
      std::memcpy(swap_state, sa.state, size_t(max_state_size));
      std::memcpy(sa.state, sb.state, size_t(max_state_size));
      std::memcpy(sb.state, swap_state, size_t(max_state_size));
    }
    std::swap(sa.source, sb.source);
    std::swap(sa.pending, sb.pending);
    std::swap(sa.fx, sb.fx);
    std::swap(sa.changed, sb.changed);
    std::swap(sa.level, sb.level);
    std::swap(sa.fixed_tick, sb.fixed_tick);
  }
  if (with_fx && valid_chain(a) && valid_chain(b)) {
    chain_call(a, MSG_SWAP, &rec);
    std::swap(fx_chain[a], fx_chain[b]);
  }
}

void decks_rotate(uint8_t mode, uint8_t with_fx) {
  const uint8_t four = mode > 1 ? 1 : mode;
  const int decks = 3 + four;
  source_call rec;
  rec.rotate_four = four;
  for (int i = 0; i < decks; ++i) slot_call(i, MSG_ROTATE, &rec);
  // One place toward higher indices, the last deck taking part wrapping to 0.
  // Whole records move, names included.
  const deck_slot last = deck_slots[decks - 1];
  for (int i = decks - 1; i > 0; --i) deck_slots[i] = deck_slots[i - 1];
  deck_slots[0] = last;
  if (!with_fx) return;
  for (int i = 0; i < decks; ++i)
    if (!valid_chain(i)) return;
  for (int i = 0; i < decks; ++i) chain_call(i, MSG_ROTATE, &rec);
  void* const last_chain = fx_chain[decks - 1];
  for (int i = decks - 1; i > 0; --i) fx_chain[i] = fx_chain[i - 1];
  fx_chain[0] = last_chain;
}

void slot_state_save_default(int slot) {
  if (!valid_slot(slot) || deck_slots[slot].source == -1) return;
  const source_row& row = source_rows[deck_slots[slot].source];
  if (row.default_state && row.state_size) std::memcpy(row.default_state, deck_slots[slot].state, row.state_size);
}

void slot_state_load_default(int slot) {
  if (!valid_slot(slot) || deck_slots[slot].source == -1) return;
  const source_row& row = source_rows[deck_slots[slot].source];
  if (row.default_state && row.state_size) std::memcpy(deck_slots[slot].state, row.default_state, row.state_size);
}

void pfx_deck_call(int deck, uint8_t msg, source_call* rec) {
  if (!valid_chain(deck)) return;
  chain_call(deck, msg, rec);
}

void pfx_chain_get(int deck) {
  if (valid_chain(deck) && fx_work) std::memcpy(fx_work, fx_chain[deck], fx_chain_size);
}

void pfx_chain_put(int deck) {
  if (valid_chain(deck) && fx_work) std::memcpy(fx_chain[deck], fx_work, fx_chain_size);
}

void pfx_deck_reset(int deck) {
  if (!valid_chain(deck)) return;
  source_call rec;
  chain_call(deck, MSG_ATTACH, &rec);
  if (fx_work) std::memcpy(fx_chain[deck], fx_work, fx_chain_size);
}

int deck_by_name(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < DECK_CHAINS; ++i)
    if (!std::strcmp(name, deck_slots[i].name) || !std::strcmp(name, deck_slots[i].short_name)) return i;
  return -1;
}

void decks_apply_leaves() {
  for (int slot = 0; slot < DECK_SLOTS; ++slot) {
    if (leave_pending[slot].exchange(0, std::memory_order_relaxed)) slot_clear(slot);
  }
}

void decks_engine_thread_here() { engine_thread.store(std::this_thread::get_id(), std::memory_order_relaxed); }

void decks_reset() {
  for (int i = 0; i < DECK_SLOTS; ++i) {
    deck_slot& s = deck_slots[i];
    std::free(s.state);
    s = initial_slots[i];
    leave_pending[i].store(0, std::memory_order_relaxed);
  }
  std::free(swap_state);
  swap_state = nullptr;
  for (auto& c : fx_chain) {
    std::free(c);
    c = nullptr;
  }
  fx_chain_size = 0;
  fx_work = nullptr;
  deck_focus = 0;
  master_with_fx = 0;
  deck_svc = bound_services;
  sources_reset();
  engine_thread.store(std::thread::id(), std::memory_order_relaxed);
}

