/*
 * Turns entries of the data pack into file images, decoded pictures or lines of text. An entry is
 * located by its distance from the end of the pack, read whole, descrambled and inflated into a
 * heap buffer; the picture and text readers all go through that one step and free the buffer once
 * they are done. Callers that have a name instead of a position get an index from pack_find, which
 * is handed the lower-cased name, and take offset and size from it.
 */
#include "gfx/files/packed.h"

#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/datapack.h"
#include "core/base/pack_format.h"
#include "gfx/files/stb.h"
#include "gfx/files/tga.h"
#include "plat/fs.h"

uint8_t* pack_entry_inflate(const char* path, int32_t offset, int32_t entry_size,
                            uint32_t* out_size) {
  *out_size = 0;
  // The offset counts back from the end of the file, so an entry longer than its offset would run
  // past that end: offset 100 with size 120 is refused. Four bytes is the size word alone.
  if (entry_size < 4 || offset < entry_size) return nullptr;
  int fd = fs_open(path, FS_READ);
  if (fd < 0) return nullptr;
  int64_t length = fs_length(fd);
  int64_t start = length - offset;
  const int64_t data_size = entry_size - 4;
  uint8_t word[4];
  // An entry of exactly 4 bytes has no stream; asking for 1 byte then keeps a null pointer meaning
  // a failed allocation.
  auto* packed = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(data_size > 0 ? data_size : 1)));
  bool ok = packed && length >= offset && fs_seek(fd, start, SEEK_SET) == start &&
            fs_read(fd, word, 4) == 4 && fs_read(fd, packed, data_size) == data_size;
  fs_close(fd);
  if (!ok) {
    std::free(packed);
    return nullptr;
  }
  uint32_t size = (static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                   static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24) ^
                  PACK_LENGTH_MASK;
  pack_descramble(packed, static_cast<int32_t>(data_size));
  auto* image = size > 0 && pack_length_fits(size, data_size) ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
  // uncompress takes the room in the buffer through got and returns the length written there, so
  // it must be set first.
  uLongf got = size;
  // The size word only sizes the buffer; an entry whose stream inflates to
  // another length is damaged.
  if (!image || uncompress(image, &got, packed, static_cast<uLong>(data_size)) != Z_OK || got != size) {
    std::free(image);
    std::free(packed);
    return nullptr;
  }
  std::free(packed);
  *out_size = size;
  return image;
}

namespace {

// Inflates the entry and hands the file image to a decoder.
template <typename Decode>
int packed_decode(const char* path, int32_t offset, int32_t entry_size, picture* pic, Decode decode) {
  uint32_t size = 0;
  uint8_t* image = pack_entry_inflate(path, offset, entry_size, &size);
  if (!image) return -1;
  int result = decode(image, size, pic);
  // The image goes as soon as decode returns, so a decoder must not leave pic pointing into it.
  std::free(image);
  return result;
}

}  // namespace

int pic_load_packed_tga(const char* path, int32_t offset, int32_t entry_size, picture* pic) {
  return packed_decode(path, offset, entry_size, pic, [](const uint8_t* image, uint32_t size, picture* p) {
    return tga_decode(image, size, p, true);
  });
}

int pic_load_packed_stb(const char* path, int32_t offset, int32_t entry_size, picture* pic) {
  return packed_decode(path, offset, entry_size, pic, [](const uint8_t* image, uint32_t size, picture* p) {
    return pic_decode_stb(image, static_cast<int32_t>(size), p);
  });
}

bool pack_list_lines(const char* list, int32_t line_max, uint8_t trim, const std::function<bool(const char* line)>& fn) {
  const int32_t at = pack_find(asset_lower_name(list).c_str());
  if (at < 0 || line_max < 1) return false;
  uint32_t size = 0;
  char* text =
      reinterpret_cast<char*>(pack_entry_inflate(pack_path(), pack_entry_offset_at(at), pack_entry_size_at(at), &size));
  if (!text) return false;
  const int32_t len = int32_t(size);
  int32_t pos = 0;
  // One buffer serves each line in turn, so fn has to copy text it wants to keep.
  std::vector<char> line(static_cast<size_t>(line_max));
  while (mem_read_line(text, &len, &pos, line.data(), line_max, trim))
    if (!fn(line.data())) break;
  std::free(text);
  return true;
}

namespace {

// The pack's index of a TGA entry named name, or -1.
int32_t packed_tga_index(const char* name) {
  const std::string lower = asset_lower_name(name);
  // The length test comes first because size() - 3 would wrap on a shorter name.
  if (lower.size() < 3 || lower.compare(lower.size() - 3, 3, "tga") != 0) return -1;
  return pack_find(lower.c_str());
}

}  // namespace

bool pack_has_tga(const char* name) { return packed_tga_index(name) >= 0; }

bool pack_tga_decode(const char* name, picture* pic) {
  const int32_t index = packed_tga_index(name);
  if (index < 0) return false;
  // Decoding goes to a local picture, so *pic stays as it was on each path that returns false.
  picture loaded{};
  // The decoder releases what it made when it fails.
  if (pic_load_packed_tga(pack_path(), pack_entry_offset_at(index), pack_entry_size_at(index), &loaded) == -1)
    return false;
  // Past the picture ceiling the helper lets it go: the load then meets the
  // ceiling itself and says so.
  if (!picture_hold_read(&loaded, false)) return false;
  *pic = loaded;
  return true;
}
