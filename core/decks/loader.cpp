// Loading and freeing the registry's modules, and the start of the
// post-effects module with its four deck chains.
#include <cstdio>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "plat/timer.h"

namespace {

constexpr int64_t MIB = 1048576;
constexpr int64_t MEMORY_REPORT_MIB = 32;  // growth above this is logged

const char* kind_word(const source_row& row) { return (row.kind & SOURCE_KIND_SOURCE) ? "SOURCE" : "TOOL"; }

// "source_<name>" for a visual source, "tool_<name>" for a tool; false for a
// row of neither kind.
bool row_key(const source_row& row, char* key, size_t size) {
  if (row.kind & SOURCE_KIND_SOURCE)
    std::snprintf(key, size, "source_%s", row.name);
  else if (row.kind & SOURCE_KIND_TOOL)
    std::snprintf(key, size, "tool_%s", row.name);
  else
    return false;
  return true;
}

// Message 0 to one row. The record is the loader's one record across the
// rows; only error, has_window and name are set before each call.
void load_row(int index, source_call* rec) {
  source_row& row = source_rows[index];
  rec->error = 0;
  rec->has_window = 0;
  rec->name = row.name;
  const int64_t before = gfx_image_bytes.load(std::memory_order_relaxed);
  row.entry(MSG_LOAD, rec);
  const int64_t grown = (gfx_image_bytes.load(std::memory_order_relaxed) - before) / MIB;
  if (row.state != SOURCE_OFF && grown > MEMORY_REPORT_MIB)
    log_line("%s > %s < use %d MB", kind_word(row), row.name, int(grown));
  if (int64_t(rec->state_size) > max_state_size) max_state_size = int32_t(rec->state_size);
  if (rec->error) {
    row.state = SOURCE_OFF;
    log_printf("source > %s < skipping due to error", row.name);
  } else {
    row.default_state = rec->default_state;
    row.state_size = rec->state_size;
    if (row.kind & SOURCE_KIND_TOOL) {
      if (rec->has_window) row.kind |= SOURCE_KIND_WINDOW;
      ++tools_loaded;
    }
    char key[96];
    std::snprintf(key, sizeof key, "source_%s_overcontrol", row.name);
    if (ini_has(key)) overcontrol_row = index;
  }
  sleep_ms(1);  // lets the loader thread animate the splash
}

// A zero-filled block; a failure is logged and raises alloc_error, which ends
// the start-up.
void* zero_block(uint32_t size) {
  void* block = nullptr;
  ALLOC_MEM(&block, size ? int32_t(size) : 1, 0);
  return block;
}

}  // namespace

void sources_init() {
  decks_engine_thread_here();
  const bool sources_off = ini_has("sources_off");
  source_call rec;
  for (int i = 0; source_rows[i].entry; ++i) {
    source_row& row = source_rows[i];
    char key[96];
    const bool enabled = !sources_off && row_key(row, key, sizeof key) && ini_has(key);
    if (enabled) {
      if (row.state == SOURCE_OFF) {
        log_line("%s > %s < loading", kind_word(row), row.name);
        row.state = SOURCE_LOADED;
      } else if (row.state == SOURCE_INIT_ONLY) {
        row.state = SOURCE_OFF;
      }
    } else if (row.state == SOURCE_INIT_ONLY) {
      row.state = SOURCE_OFF;
    } else {
      continue;
    }
    load_row(i, &rec);
  }
  for (int i = 0; source_rows[i].entry; ++i) {
    if (source_rows[i].state == SOURCE_OFF) continue;
    rec.name = source_rows[i].name;
    source_rows[i].entry(MSG_ALL_LOADED, &rec);
  }
  const uint32_t size = uint32_t(max_state_size);
  for (auto& s : deck_slots) s.state = zero_block(size);
  swap_state = zero_block(size);
  deck_svc.imgcache_init();
}

void posteffects_start() {
  source_call rec;
  log_line("> posteffects < init");
  deck_svc.posteffects_handler(MSG_LOAD, &rec);
  for (int deck = 0; deck < DECK_CHAINS; ++deck) {
    rec.slot = uint8_t(deck);
    deck_svc.posteffects_handler(MSG_ATTACH, &rec);
    fx_chain[deck] = zero_block(rec.state_size);
    if (fx_chain[deck] && rec.default_state && rec.state_size)
      std::memcpy(fx_chain[deck], rec.default_state, rec.state_size);
  }
  fx_chain_size = rec.state_size;
  fx_work = rec.default_state;
  log_line(". loading combos");
  deck_svc.combo_load_all();
  // Deck 0 starts from fresh defaults after the combos were read into it.
  rec.slot = 0;
  deck_svc.posteffects_handler(MSG_ATTACH, &rec);
  if (fx_chain[0] && rec.default_state && fx_chain_size)
    std::memcpy(fx_chain[0], rec.default_state, rec.state_size < fx_chain_size ? rec.state_size : fx_chain_size);
  log_line("> 3dsystem < init");
  deck_svc.gfx_static_init();
}

void sources_free() {
  source_call rec;
  for (int i = 0; source_rows[i].entry; ++i) {
    source_row& row = source_rows[i];
    if (row.state == SOURCE_OFF) continue;
    row.state = SOURCE_OFF;
    rec.name = row.name;
    row.entry(MSG_FREE, &rec);
    row.default_state = nullptr;
    row.state_size = 0;
  }
  deck_svc.posteffects_handler(MSG_FREE, &rec);
  deck_svc.gfx_static_free();
}

void sources_notify(uint8_t code, void* data) {
  source_call rec;
  for (int i = 0; source_rows[i].entry; ++i) {
    if (source_rows[i].state == SOURCE_OFF) continue;
    rec.notify_code = code;
    rec.notify_data = data;
    rec.name = source_rows[i].name;
    source_rows[i].entry(MSG_NOTIFY, &rec);
  }
}
