// The clip player's list file ("aviplay\list.txt"), a pack entry read in
// place as the program reads it, line by line into the clip table; the
// entry after it holds a clip line of its own. Three clips on disk for its
// names and wildcards to find: "a.avi" and "b.avi" in the player's folder,
// "c.avi" below it.
#include <string>

#include "core/base/asset.h"
#include "fuzz/fuzz.h"
#include "sources/media/aviplay/clip.h"
#include "sources/media/aviplay/list.h"

int fuzz_avi_list(const uint8_t* data, size_t size) {
  fuzz_begin();
  avi_clip_reset();
  aviplay_list_reset();
  for (const char* clip : {"dat/aviplay/a.avi", "dat/aviplay/b.avi", "dat/aviplay/clips/c.avi"}) fuzz_write(clip, "");
  fuzz_open_pack({{"aviplay\\list.txt", std::string(reinterpret_cast<const char*>(data), size)},
                  {"aviplay\\next.txt", "1 q a.avi\r\n"}});
  asset_file list = asset_open("aviplay\\list.txt");
  if (list.fd >= 0) {
    aviplay_list_read(&list);
    asset_close(&list);
  }
  avi_clip_reset();
  aviplay_list_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_avi_list)
