// The picture lists of the sources that read theirs line by line and hold
// no pictures after start-up (picblur, rotozoom, picliner; noise and
// alfapic are not loaded again, as other sources take their pictures at
// start-up): the first byte picks the source, the rest up to a line
// "#bank" is its list ("NAME\list.txt", picblur's "pictures\list.txt"),
// what follows the list of its folders "a" and "b", which picblur's bank
// lines open. Each folder holds a small picture "p.tga" and a frame-sized
// "f.tga" on disk. The source is loaded again from a pack of the lists and
// every deck shows it for two frames; then it loads from the built pack as
// at start-up.
#include <string>
#include <utility>
#include <vector>

#include "core/decks/slots.h"
#include "fuzz/fuzz.h"
#include "gfx/picture.h"
#include "sources/picture/sources.h"

namespace {

struct list_source {
  const char* name;
  const char* folder;
  void (*reset)();
};
const list_source list_sources[] = {
    {"picblur", "pictures", picblur_reset},
    {"rotozoom", "rotozoom", rotozoom_reset},
    {"picliner", "picliner", picliner_reset},
};

}  // namespace

int fuzz_picture_lists(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz_engine_begin();
  const list_source& s = list_sources[data[0] % std::size(list_sources)];
  const auto [list, bank] = fuzz_split(data + 1, size - 1, "#bank");
  const std::string dir = std::string(s.folder) + "\\", disk = std::string("dat/") + s.folder + "/";
  for (const std::string& sub : {std::string(), std::string("a/"), std::string("b/")}) {
    fuzz_tga_files({disk + sub + "p.tga"}, 4, 4);
    fuzz_tga_files({disk + sub + "f.tga"}, gfx_frame_width, gfx_frame_height);
  }
  const int32_t row = fuzz_engine_reload(
      s.name, s.reset, {{dir + "list.txt", list}, {dir + "a\\list.txt", bank}, {dir + "b\\list.txt", bank}});
  if (row >= 0) {
    const int32_t decks[4] = {row, row, row, row};
    fuzz_engine_decks(decks);
    for (int32_t d = 0; d < 4; ++d) fuzz_engine_apply(slot_call, d, "pic," + std::to_string(d));
    for (int f = 0; f < 2; ++f) fuzz_engine_frame(false);
  }
  fuzz_engine_restore(s.name, s.reset);
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_picture_lists)
