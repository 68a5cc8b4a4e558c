#include "core/base/datapack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/log.h"
#include "plat/fs.h"

namespace {

struct pack_dir_row {
  char name[PACK_NAME_LEN];
  int32_t size;
  int32_t offset;
  uint8_t flag;
};

struct datapack_state {
  std::string path;
  int64_t file_size = 0;
  int32_t count = 0;
  uint32_t check = 0;
  pack_dir_row dir[PACK_MAX_ENTRIES];
};

datapack_state pack;

enum open_result { OPEN_OK, OPEN_MISSING, OPEN_VERSION, OPEN_HEADER, OPEN_REFUSED };

bool read_at(int fd, int64_t pos, void* buf, int64_t len) {
  return fs_seek(fd, pos, SEEK_SET) == pos && fs_read(fd, buf, len) == len;
}

void lower_ascii(char* s) {
  for (; *s; s++)
    if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s - 'A' + 'a');
}

// Reads and checks the pack in the file at pack.path. Fills the directory
// only when the whole pack is accepted.
open_result read_pack(int fd) {
  const int64_t e = fs_length(fd);
  uint8_t trailer[PACK_TRAILER_LEN];
  if (e < PACK_TRAILER_LEN || !read_at(fd, e - PACK_TRAILER_LEN, trailer, sizeof trailer))
    return OPEN_VERSION;
  const uint32_t check = pack_get_u32(trailer);
  const uint32_t count = pack_get_u32(trailer + 4) ^ PACK_COUNT_MASK;
  const uint32_t distance = pack_get_u32(trailer + 8) ^ PACK_DISTANCE_MASK;
  if (trailer[12] < PACK_VERSION || std::memcmp(trailer + 13, pack_banner, PACK_BANNER_LEN) != 0)
    return OPEN_VERSION;

  // The banner at S; a distance that cannot reach a banner inside the file
  // is the same as a wrong banner.
  const int64_t fixed = PACK_BANNER_LEN + PACK_FILLER_LEN + PACK_TRAILER_LEN;
  uint8_t banner[PACK_BANNER_LEN];
  if (distance < fixed || distance > e || distance > INT32_MAX ||
      !read_at(fd, e - distance, banner, sizeof banner) ||
      std::memcmp(banner, pack_banner, PACK_BANNER_LEN) != 0)
    return OPEN_HEADER;
  const int64_t start = e - distance;

  // Past this point the pack is ours: a bad directory refuses it outright.
  const int64_t dir_bytes = int64_t{PACK_DIR_ENTRY_LEN} * count;
  if (count > PACK_MAX_ENTRIES || dir_bytes + fixed > distance) {
    log_line("datapack header");
    return OPEN_REFUSED;
  }
  const int64_t data_len = distance - dir_bytes - fixed;

  // Touch pass: one byte of every 1,024 of the entries' area, front to back,
  // taken by reading the stretch that holds them in blocks of up to a MiB
  // (a read per byte costs two calls into the system each); a small pack
  // gets a block of its own size, unfilled, as it is only read into.
  if (data_len > PACK_BANNER_LEN) {
    const int64_t last = PACK_BANNER_LEN + (data_len - PACK_BANNER_LEN - 1) / 1024 * 1024;
    int64_t left = last - PACK_BANNER_LEN + 1;
    const int64_t block_len = std::min<int64_t>(left, int64_t{1} << 20);
    const auto block = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(block_len));
    bool more = fs_seek(fd, start + PACK_BANNER_LEN, SEEK_SET) == start + PACK_BANNER_LEN;
    while (more && left > 0) {
      const int64_t n = std::min(left, block_len);
      more = fs_read(fd, block.get(), n) == n;
      left -= n;
    }
  }
  uint8_t filler[PACK_FILLER_LEN];
  read_at(fd, e - PACK_TRAILER_LEN - PACK_FILLER_LEN - dir_bytes, filler, sizeof filler);

  std::string raw(static_cast<size_t>(dir_bytes), '\0');
  if (fs_read(fd, raw.data(), dir_bytes) != dir_bytes) {
    log_line("datapack header");
    return OPEN_REFUSED;
  }
  uint32_t fold = PACK_FOLD_EMPTY;
  for (uint32_t i = 0; i < count; i++) {
    auto* rec = reinterpret_cast<uint8_t*>(raw.data()) + i * PACK_DIR_ENTRY_LEN;
    pack_dir_row& row = pack.dir[i];
    for (int32_t p = 0; p < PACK_NAME_LEN; p++)
      row.name[p] = static_cast<char>(rec[p] ^ pack_name_byte(p));
    row.name[PACK_NAME_LEN - 1] = 0;  // a name without its NUL ends here
    lower_ascii(row.name);
    const uint32_t size = pack_get_u32(rec + PACK_NAME_LEN) ^ pack_size_mask(static_cast<int32_t>(i));
    row.flag = rec[PACK_NAME_LEN + 4] ^ PACK_FLAG_MASK;
    row.size = static_cast<int32_t>(size);
    fold = pack_fold(fold, size, row.flag);
  }
  if (fold != check) {
    log_line("datapack crc");
    return OPEN_REFUSED;
  }

  // Offsets from the last entry back to the first; every entry must lie in
  // [S + 64, E - 81 - 261 x count].
  int64_t offset = PACK_TRAILER_LEN + PACK_FILLER_LEN + dir_bytes;
  for (int64_t i = int64_t{count} - 1; i >= 0; i--) {
    const uint32_t size = static_cast<uint32_t>(pack.dir[i].size);
    offset += size;
    if (size > INT32_MAX || offset > distance - PACK_BANNER_LEN) {
      log_line("datapack header");
      return OPEN_REFUSED;
    }
    pack.dir[i].offset = static_cast<int32_t>(offset);
  }
  pack.count = static_cast<int32_t>(count);
  pack.check = check;
  pack.file_size = e;
  return OPEN_OK;
}

open_result open_file(const std::string& path) {
  pack.path = path;
  const int fd = fs_open(path.c_str(), FS_READ);
  if (fd < 0) return OPEN_MISSING;
  open_result r = read_pack(fd);
  fs_close(fd);
  if (r != OPEN_OK) pack.count = 0;
  return r;
}

}  // namespace

void datapack_reset() {
  pack.path.clear();
  pack.file_size = 0;
  pack.count = 0;
  pack.check = 0;
}

int32_t datapack_open(const char* text) {
  datapack_reset();
  std::string path(text ? text : "");
  if (!path.empty() && path[0] == '"') path.erase(0, 1);
  const size_t quote = path.find('"');
  if (quote != std::string::npos) path.resize(quote);

  switch (open_file(path)) {
    case OPEN_OK: return 0;
    case OPEN_REFUSED: datapack_reset(); return -1;
    default: break;  // the program's file holds no pack of ours
  }
  datapack_reset();
  switch (open_file("lumenvortex.dat")) {
    case OPEN_OK: return 0;
    case OPEN_MISSING: datapack_reset(); return 0;
    case OPEN_VERSION: log_line("datapack version"); break;
    case OPEN_HEADER: log_line("datapack header"); break;
    case OPEN_REFUSED: break;
  }
  datapack_reset();
  return -1;
}

int32_t pack_find(const char* name) {
  if (!name || std::strlen(name) >= PACK_NAME_LEN) return -1;
  for (int32_t i = 0; i < pack.count; i++)
    if (std::strcmp(pack.dir[i].name, name) == 0) return i;
  return -1;
}

int32_t pack_entry_offset(const char* name) {
  const int32_t i = pack_find(name);
  return i < 0 ? 0 : pack.dir[i].offset;
}

int32_t pack_entry_size(const char* name) {
  const int32_t i = pack_find(name);
  return i < 0 ? -1 : pack.dir[i].size;
}

const char* pack_path() { return pack.path.c_str(); }
int64_t pack_file_size() { return pack.file_size; }
int32_t pack_entry_count() { return pack.count; }

static bool valid_index(int32_t index) { return index >= 0 && index < pack.count; }
const char* pack_entry_name(int32_t index) { return valid_index(index) ? pack.dir[index].name : ""; }
int32_t pack_entry_offset_at(int32_t index) { return valid_index(index) ? pack.dir[index].offset : 0; }
int32_t pack_entry_size_at(int32_t index) { return valid_index(index) ? pack.dir[index].size : -1; }
uint8_t pack_entry_flag_at(int32_t index) { return valid_index(index) ? pack.dir[index].flag : 0; }
