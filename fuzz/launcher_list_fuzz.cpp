// The launcher's list file, with a pack that holds a source and a record
// script for its lines to place.
#include "core/config/ini.h"
#include "fuzz/fuzz.h"
#include "mixer/control/launcher.h"

int fuzz_launcher_list(const uint8_t* data, size_t size) {
  fuzz_begin();
  ini_reset();
  launcher_reset();
  fuzz_open_pack({{"lumenvortex\\launcher\\sources\\a.lvs", "source,s1,a"},
                  {"lumenvortex\\launcher\\records\\a", "mixer,fader1,0"}});
  fuzz_write("dat/lumenvortex/launcher/list.txt", data, size);
  launcher_list_load();
  launcher_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_launcher_list)
