/*
 * Gives the targets a working folder, writes their inputs there as files, and packs, splits and
 * decodes those inputs for them. fuzz_begin must come first: the writers take relative paths,
 * which land in the temporary folder only once it has become the working folder. The file-scope
 * state outlives each input, so the folder and the list of pictures already written carry over,
 * while the engine's services are reset on every call.
 */
#include "fuzz/fuzz.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "gfx/files/gif.h"
#include "gfx/files/gif_anim.h"
#include "gfx/files/readers.h"
#include "gfx/picture.h"
#include "tools/mkpack/pack_writer.h"

namespace {

constexpr const char* FUZZ_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct fuzz_state {
  std::string folder;  // the private temporary folder, once made
  std::set<std::string> pictures;  // picture files written there
};
fuzz_state fuzz;

}  // namespace

void fuzz_begin() {
  if (fuzz.folder.empty()) {
    // mkdtemp overwrites the six X's in place, so it needs a writable string; afterwards tmpl
    // holds the real path.
    std::string tmpl = (std::filesystem::temp_directory_path() / "lv_fuzz_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    fuzz.folder = tmpl;
    std::filesystem::current_path(fuzz.folder);
    // The folder goes with the process.
    std::atexit([] {
      // With an error code remove_all reports failure instead of throwing; an exception leaving an
      // exit handler would terminate the process.
      std::error_code ec;
      std::filesystem::remove_all(fuzz.folder, ec);
    });
  }
  alloc_reset();
  log_reset();
  datapack_reset();
  asset_reset();
  pic_readers_connect();
}

void fuzz_write(const std::string& path, const uint8_t* data, size_t size) {
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  // Truncation keeps the tail of a longer earlier input out of this one. The unnamed stream is
  // closed at the end of the statement, so a reader can open the file straight after.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void fuzz_write(const std::string& path, const std::string& text) {
  fuzz_write(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::pair<std::string, std::string> fuzz_split(const uint8_t* data, size_t size, const std::string& marker) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string line = "\n" + marker + "\n";
  // The marker needs a line feed on both sides. With "#mtl", the input "a\n#mtl\nb" is cut at 1
  // and gives "a\n" and "b".
  const size_t cut = text.find(line);
  if (cut == std::string::npos) return {text, std::string()};
  return {text.substr(0, cut + 1), text.substr(cut + line.size())};
}

std::vector<std::string> fuzz_lines(const uint8_t* data, size_t size) {
  std::vector<std::string> out;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    // Steps over the line feed, so "a\r\n\nb\n" gives "a", "" and "b", with no empty line after
    // the last feed.
    at = end + 1;
  }
  return out;
}

void fuzz_open_pack(const std::vector<std::pair<std::string, std::string>>& entries,
                    const std::vector<std::string>& packed) {
  std::vector<pack_item> items;
  for (const auto& [name, text] : entries) {
    const bool is_packed = std::find(packed.begin(), packed.end(), name) != packed.end();
    items.push_back({name, std::vector<uint8_t>(text.begin(), text.end()),
                     is_packed ? PACK_FORM_PACKED : pack_form_for(name)});
  }
  std::vector<uint8_t> pack;
  std::string error;
  // The pack comes from the target's own entries, so a failure to build or open it stops the run.
  if (!pack_build(items, &pack, &error)) std::abort();
  fuzz_write("lumenvortex.dat", pack.data(), pack.size());
  if (datapack_open("") != 0) std::abort();
}

std::string fuzz_tga(int32_t w, int32_t h) {
  std::string t(18, '\0');
  t[2] = 2;  // true colour, uncompressed
  // Sizes are stored low byte first: a width of 300 becomes 0x2C, 0x01.
  t[12] = char(w & 0xFF), t[13] = char(w >> 8);
  t[14] = char(h & 0xFF), t[15] = char(h >> 8);
  t[16] = 32;
  t[17] = 0x28;  // eight alpha bits, top row first
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) t += {char(x * 7), char(y * 5), char(x + y), char(0xFF)};
  return t;
}

void fuzz_tga_files(const std::vector<std::string>& paths, int32_t w, int32_t h) {
  const std::string tga = fuzz_tga(w, h);
  for (const std::string& path : paths)
    if (fuzz.pictures.insert(path).second) fuzz_write(path, tga);
}

const std::string& fuzz_font() {
  static const std::string bytes = [] {
    std::ifstream in(FUZZ_FONT, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.empty()) std::abort();  // fonts-dejavu-core is needed
    return b;
  }();
  return bytes;
}

std::vector<std::pair<int32_t, int32_t>> fuzz_gif_frames(const char* path) {
  gif_record* rec = gif_read_file(path);
  int32_t count = 0;
  picture** frames = gif_frames_to_pictures(&count, rec);
  std::vector<std::pair<int32_t, int32_t>> sizes;
  // With a count of 0 the loop is skipped. Each picture's contents go before its own block, and
  // the array of pointers last.
  for (int32_t i = 0; i < count; ++i) {
    sizes.emplace_back(frames[i]->width, frames[i]->height);
    free_loaded(frames[i]);
    std::free(frames[i]);
  }
  std::free(frames);
  gif_delete(rec);
  return sizes;
}

void fuzz_load_picture(const char* name, const uint8_t* data, size_t size) {
  fuzz_write(std::string("dat/") + name, data, size);
  for (int32_t want : {-1, 48}) {
    picture pic{};
    // As the program's callers do: a load that failed may keep what it read.
    if (load_picture(name, &pic, 64, want) == 0)
      free_loaded(&pic);
    else
      picture_read_undo(&pic);
  }
  picture info{};
  load_picture_header(name, &info);
  // Zeroed at the start, so freeing is harmless when the header read set no pixels.
  std::free(info.pixels);
}
