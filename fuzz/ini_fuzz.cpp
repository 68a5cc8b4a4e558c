// Configuration lines, one a line of the input, then every row read back by
// its key in each form the modules ask for.
#include <algorithm>
#include <string>

#include "core/config/ini.h"
#include "fuzz/fuzz.h"

int fuzz_ini(const uint8_t* data, size_t size) {
  fuzz_begin();
  ini_reset();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    ini_add_line(text.substr(at, end - at).c_str());
    at = end + 1;
  }
  for (int i = 0; i < ini_count(); ++i) {
    const std::string key = ini_row_at(i)->key;
    ini_get_str(key.c_str());
    ini_get_bool(key.c_str());
    ini_get_int(key.c_str());
    ini_get_int_clamped(key.c_str(), -5, 5);
    ini_is_number(key.c_str());
    ini_value_is(key.c_str(), "on");
  }
  if (ini_count() > 0) ini_remove(ini_row_at(0)->key);
  ini_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_ini)
