// The banner source's list ("banner\list.txt") up to a line "#text", and a
// text file "banner\t.txt" of the rest, loaded by the source from a pack of
// the two and DejaVu Sans as "fonts\sans.ttf". Each of the four decks shows
// a loaded banner as its first and the next as its second, at a few clocks
// of the reveal.
#include <climits>
#include <string>

#include "core/decks/slots.h"
#include "core/startup/clock.h"
#include "fuzz/fuzz.h"
#include "gfx/text/ft.h"
#include "sources/picture/banner.h"
#include "sources/picture/sources.h"

int fuzz_banner(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  banner_reset();
  rec_clock_store(0);
  const int32_t row = fuzz_engine_load_text("banner", data, size);
  if (row >= 0) {
    const int32_t decks[4] = {row, row, row, row};
    fuzz_engine_decks(decks);
    for (int32_t d = 0; d < 4 && banner_count() > 0; ++d) {
      const banner_entry* first = banner_at(d % banner_count());
      const banner_entry* second = banner_at((d + 1) % banner_count());
      for (const std::string& line : {"banner," + first->name, "banner2," + second->name, std::string("show"),
                                      std::string("show2"), std::string("pos2_x,") + std::to_string(40 * d - 60)})
        fuzz_engine_apply(slot_call, d, line);
    }
    for (int32_t clock : {0, 300, 2000, 40000, INT32_MAX}) {
      rec_clock_store(clock);
      fuzz_engine_frame(false);
    }
    fuzz_engine_unload(row);
  }
  rec_clock_store(0);
  ft_done();
  banner_reset();
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_banner)
