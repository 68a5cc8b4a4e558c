// The engine the deck, command and post-effect targets play on: set up once
// a process, as its tests do, and shared by every input.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/config/ini.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "fuzz/fuzz.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "gfx/text/ft.h"
#include "mixer/modes/fader.h"

namespace {

// A small frame keeps an input cheap; every source and effect takes the
// frame size from these two at load.
constexpr int32_t ENGINE_W = 160, ENGINE_H = 120;

struct fuzz_engine_state {
  bool up = false;
  std::vector<uint8_t> mul_table;
  std::vector<uint32_t> main_frame;
  std::vector<uint32_t> prev[4];  // the decks' frames before, for sources that read them
  std::vector<uint32_t> out[4];   // each deck's output
  uint32_t* out_ptr[4] = {};
  std::vector<int32_t> rows;  // source rows that loaded
  std::vector<std::string> config;  // the configuration's rows after the set-up, as lines
};
fuzz_engine_state fuzz_engine;

}  // namespace

void fuzz_engine_begin() {
#ifdef LV_BUILT_PACK
  // The data pack the build makes, open again after a target that opened
  // another or none.
  if (std::strcmp(pack_path(), LV_BUILT_PACK) != 0) datapack_open(LV_BUILT_PACK);
#endif
  if (fuzz_engine.up) return;
  fuzz_engine.up = true;
  fuzz_begin();
#ifdef LV_BUILT_PACK
  if (datapack_open(LV_BUILT_PACK) != 0) std::abort();
#endif
  gfx_frame_width = ENGINE_W;
  gfx_frame_height = ENGINE_H;
  const size_t pixels = size_t(ENGINE_W) * (ENGINE_H + 1);
  fuzz_engine.mul_table.assign(size_t(GFX_MUL_ROWS) * 256, 0);
  gfx_mul_table_build(fuzz_engine.mul_table.data());
  gfx_mul_table = fuzz_engine.mul_table.data();
  fuzz_engine.main_frame.assign(pixels, 0);
  gfx_frame = fuzz_engine.main_frame.data();
  if (gfx_frames_alloc() != 0) std::abort();
  for (int d = 0; d < 4; ++d) {
    fuzz_engine.prev[d].assign(pixels, 0x203040u * uint32_t(d + 1));
    deck_frames_prev[d] = fuzz_engine.prev[d].data();
    fuzz_engine.out[d].assign(pixels, 0);
    fuzz_engine.out_ptr[d] = fuzz_engine.out[d].data();
  }
  // Every visual source is enabled; the tools, which own windows of their
  // own, are not. Sources whose data is missing log it and stay off.
  for (int i = 0; source_rows[i].entry; ++i)
    if (source_rows[i].kind & SOURCE_KIND_SOURCE) ini_add_line((std::string("source_") + source_rows[i].name).c_str());
  sources_init();
  posteffects_start();
  for (int i = 0; source_rows[i].entry; ++i)
    if (source_rows[i].state == SOURCE_LOADED && (source_rows[i].kind & SOURCE_KIND_SOURCE)) fuzz_engine.rows.push_back(i);
  if (fuzz_engine.rows.empty()) std::abort();
  for (int i = 0; i < ini_count(); ++i)
    fuzz_engine.config.push_back(std::string(ini_row_at(i)->key) + "=" + ini_row_at(i)->value);
  log_reset();
}

const std::vector<int32_t>& fuzz_engine_rows() { return fuzz_engine.rows; }

int32_t fuzz_engine_row(const char* name) {
  for (int32_t row : fuzz_engine.rows)
    if (!std::strcmp(source_rows[row].name, name)) return row;
  return fuzz_engine.rows.front();
}

void fuzz_engine_decks(const int32_t rows[4]) {
  for (int d = 0; d < DECK_SLOTS; ++d) slot_clear(d);
  for (int d = 0; d < 4; ++d) {
    slot_put(d, rows[d]);
    pfx_deck_reset(d);
  }
}

void fuzz_engine_mixed_decks() {
  const int32_t rows[4] = {fuzz_engine_row("plasma"), fuzz_engine_row("noise"), fuzz_engine_row("copper"),
                           fuzz_engine_row("picwave")};
  fuzz_engine_decks(rows);
}

void fuzz_engine_frame(bool with_fx) {
  for (int d = 0; d < 4; ++d) {
    source_call rec;
    rec.time_step = 20;
    slot_call(d, MSG_TIME_STEP, &rec);
    if (with_fx)
      render_deck(d, &fuzz_engine.out_ptr[d]);
    else
      render_deck_plain(d, &fuzz_engine.out_ptr[d]);
  }
}

namespace {

int32_t row_named(const char* name) {
  int32_t row = 0;
  while (source_rows[row].entry && std::strcmp(source_rows[row].name, name) != 0) ++row;
  return row;
}

// Message 0 to the row from the pack open now; -1 when it refuses.
int32_t load_row(int32_t row) {
  source_row& r = source_rows[row];
  source_call rec;
  rec.name = r.name;
  r.entry(MSG_LOAD, &rec);
  // The deck slots' blocks were sized at start-up by every row's reply.
  if (rec.error || int64_t(rec.state_size) > max_state_size) return -1;
  r.state = SOURCE_LOADED;
  r.default_state = rec.default_state;
  r.state_size = rec.state_size;
  return row;
}

}  // namespace

int32_t fuzz_engine_load(const char* name, const std::vector<std::pair<std::string, std::string>>& entries,
                         const std::vector<std::string>& packed) {
  const int32_t row = row_named(name);
  if (!source_rows[row].entry || source_rows[row].state == SOURCE_LOADED) return -1;
  fuzz_open_pack(entries, packed);
  return load_row(row);
}

int32_t fuzz_engine_reload(const char* name, void (*reset)(),
                           const std::vector<std::pair<std::string, std::string>>& entries,
                           const std::vector<std::string>& packed) {
  const int32_t row = row_named(name);
  if (!source_rows[row].entry) return -1;
  fuzz_engine_unload(row);
  reset();
  return fuzz_engine_load(name, entries, packed);
}

void fuzz_engine_restore(const char* name, void (*reset)()) {
  const int32_t row = row_named(name);
  if (!source_rows[row].entry) return;
  fuzz_engine_unload(row);
  reset();
  if (std::find(fuzz_engine.rows.begin(), fuzz_engine.rows.end(), row) == fuzz_engine.rows.end()) return;
#ifdef LV_BUILT_PACK
  if (datapack_open(LV_BUILT_PACK) != 0) std::abort();
#endif
  if (load_row(row) < 0) std::abort();
}

int32_t fuzz_engine_load_text(const char* name, const uint8_t* data, size_t size) {
  ft_init();
  const auto [list, text] = fuzz_split(data, size, "#text");
  const std::string folder = std::string(name) + "\\";
  return fuzz_engine_load(name, {{folder + "list.txt", list}, {folder + "t.txt", text}, {"fonts\\sans.ttf", fuzz_font()}});
}

void fuzz_engine_unload(int32_t row) {
  fuzz_engine_end();
  source_rows[row].state = SOURCE_OFF;
  source_rows[row].default_state = nullptr;
  source_rows[row].state_size = 0;
}

void fuzz_engine_apply(deck_call_fn call, int slot, const std::string& line) {
  source_call rec;
  rec.line = line.c_str();
  call(slot, MSG_APPLY_LINE, &rec);
}

std::vector<std::string> fuzz_engine_write(deck_call_fn call, int slot) {
  static std::vector<std::string>* into;
  std::vector<std::string> lines;
  into = &lines;
  source_call rec;
  rec.write_line = [](const char* line) { into->emplace_back(line); };
  call(slot, MSG_WRITE_STATE, &rec);
  return lines;
}

void fuzz_engine_config(const std::vector<std::string>& lines) {
  ini_reset();
  for (const std::string& line : fuzz_engine.config) ini_add_line(line.c_str());
  for (const std::string& line : lines) ini_add_line(line.c_str());
}

void fuzz_engine_end() {
  for (int d = 0; d < DECK_SLOTS; ++d) slot_clear(d);
}
