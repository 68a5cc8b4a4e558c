// The m42 source's event file ("demos\m42\inst.dat", 24-byte records read
// straight into the event table, the rest zero), a pack entry read in place
// as the program reads it, with another entry after it, played by the four
// decks at a few clocks. It is loaded stored packed and then stored plain,
// which must give the same events (below the size asset_open inflates).
// The events the source loaded come back afterwards.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/asset.h"
#include "core/decks/source.h"
#include "core/startup/clock.h"
#include "fuzz/fuzz.h"
#include "sources/3d/m42/m42.h"
#include "sources/3d/sources.h"

int fuzz_m42_events(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  const int32_t row = fuzz_engine_row("m42");
  if (source_rows[row].entry != src_m42) return 0;
  const auto loaded = std::make_unique<m42_event[]>(M42_EVENTS);
  std::memcpy(loaded.get(), m42.events, sizeof m42.events);
  const std::vector<std::pair<std::string, std::string>> entries = {
      {M42_EVENT_FILE, std::string(reinterpret_cast<const char*>(data), size)}, {"izoload.dat", std::string(96, '\x7f')}};
  fuzz_open_pack(entries, {M42_EVENT_FILE});
  m42_load();
  const auto from_packed = std::make_unique<m42_event[]>(M42_EVENTS);
  std::memcpy(from_packed.get(), m42.events, sizeof m42.events);
  fuzz_open_pack(entries);
  m42_load();
  // Past its bound a packed entry is refused: no events.
  if (size <= size_t{ASSET_INFLATE_MAX} && std::memcmp(from_packed.get(), m42.events, sizeof m42.events) != 0)
    std::abort();
  m42.event_cursor = 0;
  rec_clock_store(0);
  const int32_t decks[4] = {row, row, row, row};
  fuzz_engine_decks(decks);
  for (int32_t clock : {0, 20, 1000, 60000, 3600000, INT32_MAX}) {
    rec_clock_store(clock);
    fuzz_engine_frame(false);
  }
  fuzz_engine_end();
  rec_clock_store(0);
  std::memcpy(m42.events, loaded.get(), sizeof m42.events);
  m42.event_cursor = 0;
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_m42_events)
