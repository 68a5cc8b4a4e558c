// A geoplay vector video (points, strokes, frame ends with their colour
// blocks) as the only video of the source's list, loaded by the source and
// played by the four decks, two as a mosaic and two as strokes.
#include <string>

#include "core/decks/slots.h"
#include "fuzz/fuzz.h"
#include "sources/media/geoplay/geoplay.h"

int fuzz_geoplay(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  geoplay_reset();
  const int32_t row = fuzz_engine_load(
      "geoplay", {{"geoplay\\list.txt", "v.vec\r\n"}, {"geoplay\\v.vec", std::string(reinterpret_cast<const char*>(data), size)}});
  if (row >= 0) {
    const int32_t decks[4] = {row, row, row, row};
    fuzz_engine_decks(decks);
    for (int deck : {DECK_RIGHT, DECK_MASTER}) fuzz_engine_apply(slot_call, deck, "disp_type,1");
    for (int f = 0; f < 6; ++f) fuzz_engine_frame(false);
    fuzz_engine_unload(row);
  }
  geoplay_reset();
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_geoplay)
