// A typed list file read through each of the engine's list descriptors
// (the bytes are the default file of every one), every row into the
// destinations of its columns; then a row of the same text read by itself.
#include <string>
#include <vector>

#include "core/config/confman.h"
#include "fuzz/fuzz.h"

namespace {

// Destinations for one descriptor's columns: a text column's capacity, four
// bytes for a number.
struct confman_dests {
  std::vector<std::vector<char>> room;
  explicit confman_dests(confman_col* cols) {
    for (confman_col* c = cols; c->type != CONFMAN_END; ++c) {
      room.emplace_back(c->len > 4 ? c->len : 4);
      c->dest = room.back().data();
    }
  }
};

}  // namespace

int fuzz_confman(const uint8_t* data, size_t size) {
  fuzz_begin();
  confman_reset();
  const std::pair<confman_desc*, confman_col*> lists[] = {{&confman_shaders, confman_shaders_cols},
                                                         {&confman_pe_font, confman_pe_font_cols},
                                                         {&confman_pe_offset, confman_pe_offset_cols},
                                                         {&confman_swfplay, confman_swfplay_cols},
                                                         {&confman_timeline, confman_timeline_cols}};
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [desc, cols] : lists) entries.push_back({std::string(desc->dir) + desc->file, text});
  fuzz_open_pack(entries);
  for (const auto& [desc, cols] : lists) {
    confman_dests dests(cols);
    if (confman_open(desc))
      while (confman_read_row(desc, cols)) {
      }
    confman_close(desc);
    confman_parse_row(text.c_str(), cols);
  }
  confman_reset();
  return 0;
}

LV_FUZZ_ENTRY(fuzz_confman)
