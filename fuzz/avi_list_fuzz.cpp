// The clip player's list file ("aviplay\list.txt"), a pack entry read in
// place as the program reads it, line by line into the clip table; the
// entry after it holds a clip line of its own. Three clips on disk for its
// names and wildcards to find: "a.avi" and "b.avi" in the player's folder,
// "c.avi" below it. The list is read stored plain and stored packed, which
// must give the same clips (below the size asset_open inflates).
#include <cstdlib>
#include <string>

#include "core/base/asset.h"
#include "fuzz/fuzz.h"
#include "sources/media/aviplay/clip.h"
#include "sources/media/aviplay/list.h"

namespace {

// The clips the list gave, one line a clip.
std::string read_clips(const std::string& list_text, bool packed) {
  avi_clip_reset();
  aviplay_list_reset();
  fuzz_open_pack({{"aviplay\\list.txt", list_text}, {"aviplay\\next.txt", "1 q a.avi\r\n"}},
                 packed ? std::vector<std::string>{"aviplay\\list.txt"} : std::vector<std::string>{});
  asset_file list = asset_open("aviplay\\list.txt");
  if (list.fd >= 0) {
    aviplay_list_read(&list);
    asset_close(&list);
  }
  std::string got;
  for (int32_t i = 0; i < avi_clip_count; ++i)
    got += std::to_string(avi_clip_table[i].bank) + " " + avi_clip_table[i].key + " " + avi_clip_table[i].path + "\n";
  avi_clip_reset();
  aviplay_list_reset();
  return got;
}

}  // namespace

int fuzz_avi_list(const uint8_t* data, size_t size) {
  fuzz_begin();
  for (const char* clip : {"dat/aviplay/a.avi", "dat/aviplay/b.avi", "dat/aviplay/clips/c.avi"}) fuzz_write(clip, "");
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Past its bound a packed entry is refused: no clips.
  if (read_clips(text, false) != read_clips(text, true) && size <= size_t{ASSET_INFLATE_MAX}) std::abort();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_avi_list)
