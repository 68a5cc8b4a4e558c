// The text-field functions every parser rests on, over each line of the
// input: fields and tokens by number, numbers, switches, option lists and
// path parts, into destinations of a tight and of a roomy size.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/base/text.h"
#include "fuzz/fuzz.h"

int fuzz_text(const uint8_t* data, size_t size) {
  fuzz_begin();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const char* l = line.c_str();
    char small[8], big[256];
    for (int n = -1; n < 6; ++n) {
      field_n(l, small, n, ',', 1);
      field_n(l, big, n, ' ', 0);
      token_n(l, small, n, ' ', '"');
      token_n(l, big, n, ',', '\'');
      field_int(l, n, ',');
    }
    field_first(l, small), field_second(l, big), field_third(l, small), field_fourth(l, big), field_fifth(l, small);
    is_integer(l), parse_hex(l), atoi_clamp(l, -100, 100), parse_bool(l), parse_on_off(l), parse_off_or_mode(l);
    uint8_t option = 0;
    option_parse(&option, l, "off|slow|fast");
    option_parse(&option, "fast", l);
    option_name(small, "key", option, l);
    option_name(big, nullptr, uint8_t(line.size()), l);
    path_has_ext(l, ".tga");
    path_file_name(small, l), path_dir(big, l);
    path_copy_ext(small, l, ".jpg");
    std::snprintf(big, sizeof big, "%s", l);
    path_set_ext(big, "gif");
    trim(line.data());
  }
  return 0;
}

LV_FUZZ_ENTRY(fuzz_text)
