// A vector video file (".vec") as the vectvid source's first video: the
// frame index is built from the bytes, and the four decks play it for a few
// frames. The video the source loaded comes back afterwards.
#include <vector>

#include "core/decks/source.h"
#include "fuzz/fuzz.h"
#include "sources/media/vectvid/vectvid.h"

int fuzz_vec(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  const int32_t row = fuzz_engine_row("vectvid");
  if (source_rows[row].entry != src_vectvid) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  vector_video& v = vectvid.videos[0];
  const vector_video loaded = v;
  v.data = bytes.data();
  v.size = int32_t(bytes.size());
  vectvid_index(&v);
  const int32_t decks[4] = {row, row, row, row};
  fuzz_engine_decks(decks);
  for (int f = 0; f < 8; ++f) fuzz_engine_frame(false);
  fuzz_engine_end();
  v = loaded;
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_vec)
