// Picblur's lists loaded with the start-up's helper beside the load and
// without it. The input is the main list ("pictures\list.txt") up to a line
// "#list NAME", which starts the list of folder NAME ("#bank" starts those
// of folders "a", "b", "c" ... in turn); a line "@N TEXT" stands for N lines
// of TEXT (N up to 2,048), each "%" in it replaced by the line's number from
// 1, so that short inputs make long lists and many folders. Each folder, the
// main one too, holds a small packed picture "p.tga". The load with the
// helper must make the plain load's entries, read no more lists than it,
// decode no more pictures than there are entries holding whole pixels of
// their own (an entry naming a file an earlier one holds shares them; a
// "noload" bank's hold none) and leave no decoded picture untaken, whether
// the table fills or not; then
// picblur loads from the built pack as at start-up.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/decks/source.h"
#include "fuzz/fuzz.h"
#include "sources/picture/picblur.h"
#include "sources/picture/sources.h"

namespace {

// What a load left in picblur's table.
std::vector<std::string> picblur_entries() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < picblur.count; ++i) {
    const picblur_entry& e = picblur.entries[i];
    out.push_back(std::string(e.path) + " " + std::to_string(e.bank) + " " + std::to_string(e.pic.width) + "x" +
                  std::to_string(e.pic.height) + " " + std::to_string(e.pic.type) + " " + std::to_string(e.deferred) +
                  (e.pic.pixels ? " pixels" : ""));
  }
  return out;
}

// The pack's entries the input describes.
std::vector<std::pair<std::string, std::string>> early_pack(const uint8_t* data, size_t size) {
  constexpr int32_t REPEAT_MAX = 2048, LINES_MAX = 40000;
  constexpr size_t TEXT_MAX = size_t(1) << 21;
  constexpr size_t FOLDERS_MAX = 500, FOLDER_MAX = 200;  // two entries each, within the pack's 1,024
  std::vector<std::pair<std::string, std::string>> lists = {{"", ""}};
  size_t cur = 0;  // the list the lines go to
  int32_t lines = 0;
  size_t bytes = 0;
  char next_bank = 'a';
  for (const std::string& line : fuzz_lines(data, size)) {
    if (line == "#bank" || line.rfind("#list ", 0) == 0) {
      // Folder names as the pack finds them, short enough for its entries;
      // a folder named again goes on with its list, and past the pack's
      // room the lines go on to the list before.
      std::string folder = line == "#bank" ? std::string(1, next_bank < 'z' ? next_bank++ : 'z') : line.substr(6);
      folder = asset_lower_name(folder.substr(0, FOLDER_MAX).c_str());
      auto at = std::find_if(lists.begin(), lists.end(), [&](const auto& l) { return l.first == folder; });
      if (at == lists.end() && lists.size() < FOLDERS_MAX) at = lists.insert(lists.end(), {folder, ""});
      if (at != lists.end()) cur = size_t(at - lists.begin());
      continue;
    }
    int32_t n = 1;
    std::string text = line;
    if (line.size() > 1 && line[0] == '@') {
      const size_t space = line.find(' ');
      n = std::min(crt_atoi(line.substr(1, space).c_str()), REPEAT_MAX);
      text = space == std::string::npos ? std::string() : line.substr(space + 1);
    }
    for (int32_t k = 1; k <= n && lines < LINES_MAX && bytes < TEXT_MAX; ++k, ++lines) {
      std::string out;
      for (char c : text) out += c == '%' ? std::to_string(k) : std::string(1, c);
      bytes += out.size() + 1;
      lists[cur].second += out + "\n";
    }
  }
  const std::string tga = fuzz_tga(4, 3);
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [folder, text] : lists) {
    const std::string at = folder.empty() ? "pictures\\" : "pictures\\" + folder + "\\";
    entries.push_back({at + "list.txt", text});
    entries.push_back({at + "p.tga", tga});
  }
  return entries;
}

}  // namespace

int fuzz_picblur_early(const uint8_t* data, size_t size) {
  fuzz_engine_begin();
  const int32_t row = fuzz_engine_reload("picblur", picblur_reset, early_pack(data, size));
  if (row >= 0) {
    const std::vector<std::string> plain = picblur_entries();
    const int32_t lists_read = picblur.walk.lists_read;
    picblur_reset();
    picblur_early_start();
    source_call rec;
    src_picblur(MSG_LOAD, &rec);
    const early_pictures& e = picblur.early;
    int32_t owned = 0;
    for (int32_t i = 0; i < picblur.count; ++i) owned += picblur.entries[i].shares < 0 && !picblur.entries[i].deferred;
    if (picblur_entries() != plain || picblur.walk.lists_read != lists_read ||
        picblur.walk.lists_read > PICBLUR_LIST_READS || e.lists_read > lists_read || e.decoded > owned ||
        e.untaken != 0)
      std::abort();
  }
  fuzz_engine_restore("picblur", picblur_reset);
  return 0;
}

LV_FUZZ_ENGINE_ENTRY(fuzz_picblur_early)
