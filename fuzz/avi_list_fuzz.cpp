// The clip player's list file ("aviplay\list.txt") read line by line into
// the clip table, with three clips on disk for its names and wildcards to
// find: "a.avi" and "b.avi" in the player's folder, "c.avi" below it.
#include "core/base/asset.h"
#include "fuzz/fuzz.h"
#include "plat/fs.h"
#include "sources/media/aviplay/clip.h"
#include "sources/media/aviplay/list.h"

int fuzz_avi_list(const uint8_t* data, size_t size) {
  fuzz_begin();
  avi_clip_reset();
  aviplay_list_reset();
  for (const char* clip : {"dat/aviplay/a.avi", "dat/aviplay/b.avi", "dat/aviplay/clips/c.avi"}) fuzz_write(clip, "");
  fuzz_write("dat/aviplay/list.txt", data, size);
  const int fd = asset_open("aviplay\\list.txt");
  if (fd >= 0) {
    aviplay_list_read(fd);
    fs_close(fd);
  }
  avi_clip_reset();
  aviplay_list_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_avi_list)
