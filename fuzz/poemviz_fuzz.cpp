// The poemviz source's list ("poemviz\list.txt") up to a line "#text", and
// a text file "poemviz\t.txt" of the rest, loaded by the source from a pack
// of the two and DejaVu Sans as "fonts\sans.ttf". Each of the four decks
// shows a loaded banner, its words placed by one of the four layouts, with
// lines and circles on every other deck.
#include <climits>
#include <string>

#include "core/decks/slots.h"
#include "core/startup/clock.h"
#include "fuzz/fuzz.h"
#include "gfx/text/ft.h"
#include "sources/production/poemviz.h"
#include "sources/production/sources.h"

int fuzz_poemviz(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  poemviz_reset();
  rec_clock_store(0);
  const int32_t row = fuzz_engine_load_text("poemviz", data, size);
  if (row >= 0) {
    const int32_t decks[4] = {row, row, row, row};
    fuzz_engine_decks(decks);
    const int32_t count = poemviz.poemviz_banner_count;
    for (int32_t d = 0; d < 4 && count > 0; ++d) {
      const std::string name = poemviz.poemviz_banners[d % count].name;
      fuzz_engine_apply(slot_call, d, "banner," + name);
      fuzz_engine_apply(slot_call, d, "show");
      poemviz_layout(d % count, d, 64, 32);
      for (const char* line : {"line,1", "circ,1", "circ_full,1", "line_n,3"})
        if (d % 2) fuzz_engine_apply(slot_call, d, line);
    }
    for (int32_t clock : {0, 500, 30000, INT32_MAX}) {
      rec_clock_store(clock);
      fuzz_engine_frame(false);
    }
    fuzz_engine_unload(row);
  }
  rec_clock_store(0);
  ft_done();
  poemviz_reset();
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_poemviz)
