/*
 * Resolves the engine's asset names to bytes, pictures, lines of text and folder listings. A name
 * is lower-cased and looked up in the data pack; pictures and opened handles fall back to the
 * "dat\" folder, while load_file reads either the pack or the disk as its caller says. Packed
 * entries are inflated whole by inflate_entry, for load_file and asset_open alike, and pictures go
 * through a table of reader functions that fail until asset_set_picture_readers fills it. The line
 * readers differ in where the next byte comes from and share one loop, read_line. The reader table
 * and the last folder entry's name live in one shared state, which asset_reset returns to its
 * start.
 */
#include "core/base/asset.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/datapack.h"
#include "core/base/log.h"
#include "core/base/picture.h"
#include "core/base/text.h"
#include "plat/fs.h"

namespace {

int32_t fail_path(const char*, int32_t, picture*) { return -1; }
int32_t fail_packed(const char*, int32_t, int32_t, picture*) { return -1; }
// The JPEG readers signal failure with 0, unlike the other readers, whose failure is -1. Returning
// -1 here would pass for a loaded picture in read_picture, which tests for 0.
int32_t fail_jpeg(const char*, int32_t, int32_t, picture*) { return 0; }
int32_t fail_jpeg_reduced(const char*, int32_t, int32_t, picture*, int32_t, int32_t, int32_t*, int32_t*) {
  return 0;
}
// Keeps the resampler slots callable, so load_picture needs no null test before the call. The
// destination is left as it came.
void no_resample_rgb(uint32_t*, int32_t, int32_t, const uint32_t*, int32_t, int32_t, int32_t, int32_t) {}
void no_resample8(uint8_t*, int32_t, int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t) {}

// Filled by position, in the order of the fields of picture_readers. Several neighbours have the
// same signature, so the compiler does not notice two that are swapped.
constexpr picture_readers failing_readers = {
    fail_path, fail_path, fail_packed, fail_packed, fail_path, fail_path, fail_jpeg,
    no_resample_rgb, no_resample8, fail_jpeg_reduced,
};

// One instance serves every caller. The name in dir_name changes when dir_get_entry finds an
// entry, and a pointer it returned earlier is then no longer good.
struct asset_state {
  picture_readers readers = failing_readers;
  std::string dir_name;  // dir_get_entry's shared result
};

asset_state assets;

// A colon counts wherever it stands in the name, not only after a drive letter.
bool is_full_path(const char* name) { return name[0] == '/' || std::strchr(name, ':'); }

std::string lowered(const char* name) {
  std::string s(name);
  for (char& c : s) c = static_cast<char>(char_lower(c));
  return s;
}

std::string in_dat(const std::string& name) { return "dat\\" + name; }

// Names under the data folder are lower case; paths given as they are stay.
std::string dat_or_given(const char* name, bool under_dat) {
  return under_dat ? in_dat(lowered(name)) : std::string(name);
}

// The common exit of a failed file load. The flag is cleared even when ALLOC_MEM has just set it,
// so the caller learns of the failure from -1 and the log, not from alloc_error.
int32_t file_fail(const char* name) {
  log_printf("FILEREAD ERROR: %s", name);
  alloc_error = 0;
  return -1;
}

int32_t load_from_disk(const char* name, char** out) {
  // A relative name is lower-cased but gets no "dat\" in front, unlike the names the other loaders
  // look up.
  const std::string path = is_full_path(name) ? std::string(name) : lowered(name);
  const int fd = fs_open(path.c_str(), FS_READ);
  if (fd < 0) return file_fail(name);
  const int64_t len = fs_length(fd);
  // The block is one byte longer than the file, so a length of INT32_MAX is refused: adding 1
  // would leave the int32_t range. The heap gives zeroed memory, so that extra byte is the text's
  // closing 0.
  if (len < 0 || len >= INT32_MAX || !ALLOC_MEM(out, static_cast<int32_t>(len + 1), 1)) {
    fs_close(fd);
    return file_fail(name);
  }
  const bool read_all = fs_read(fd, *out, len) == len;
  fs_close(fd);
  // A short read counts as failure. The block is released here and *out cleared, because on -1 the
  // caller has nothing to free.
  if (!read_all) {
    std::free(*out);
    *out = nullptr;
    return file_fail(name);
  }
  return static_cast<int32_t>(len);
}

// Inflates the packed entry `index` from fd, which stands at the entry's
// first byte: masked length, then the scrambled zlib stream. A length above
// max, or a stream that does not inflate to exactly its length, is damage.
// The unpacked size, *out as load_file gives it; or -1, logged.
int32_t inflate_entry(int fd, const char* name, int32_t index, uint32_t max, char** out) {
  const int32_t size = pack_entry_size_at(index);
  uint8_t head[PACK_LENGTH_LEN];
  // An entry shorter than its length word would make packed_len negative below.
  if (size < PACK_LENGTH_LEN || fs_read(fd, head, sizeof head) != PACK_LENGTH_LEN) return file_fail(name);
  const uint32_t unpacked = pack_get_u32(head) ^ PACK_LENGTH_MASK;
  const int32_t packed_len = size - PACK_LENGTH_LEN;
  uint8_t* packed = nullptr;
  // The length word is tested before anything is allocated for it, so a damaged one costs no
  // memory. The test against max also keeps unpacked + 1 in range for the second allocation.
  if (unpacked > max || !pack_length_fits(unpacked, packed_len) || !ALLOC_MEM(&packed, packed_len, 1))
    return file_fail(name);
  if (fs_read(fd, packed, packed_len) != packed_len) {
    std::free(packed);
    return file_fail(name);
  }
  pack_descramble(packed, packed_len);
  // One byte more than the stream should give; it stays zero and ends the text.
  if (!ALLOC_MEM(out, static_cast<int32_t>(unpacked + 1), 1)) {
    std::free(packed);
    return file_fail(name);
  }
  // uncompress takes the room in got and leaves the bytes written there. A stream that is too long
  // gives an error, but one that ends early still gives Z_OK, so the size has to be compared as
  // well.
  uLongf got = unpacked;
  const int z = uncompress(reinterpret_cast<Bytef*>(*out), &got, packed, static_cast<uLong>(packed_len));
  std::free(packed);
  if (z != Z_OK || got != unpacked) {
    std::free(*out);
    *out = nullptr;
    return file_fail(name);
  }
  return static_cast<int32_t>(got);
}

int32_t load_from_pack(const char* name, int32_t index, char** out) {
  if (pack_entry_size_at(index) < PACK_LENGTH_LEN) return file_fail(name);
  const int fd = fs_open(pack_path(), FS_READ);
  if (fd < 0) return file_fail(name);
  // Entry offsets count back from the end of the pack: in a pack of 1000 bytes an entry with
  // offset 300 starts at byte 700.
  const int64_t at = pack_file_size() - pack_entry_offset_at(index);
  const int32_t got = fs_seek(fd, at, SEEK_SET) == at ? inflate_entry(fd, name, index, PACK_UNPACKED_MAX, out)
                                                      : file_fail(name);
  fs_close(fd);
  return got;
}

// Which reader a picture name goes to, by its last three characters.
enum pic_kind { PIC_KIND_NONE, PIC_KIND_TGA, PIC_KIND_JPEG, PIC_KIND_STB };

struct pic_kind_row {
  const char* ext;
  pic_kind kind;
};

constexpr pic_kind_row pic_kinds[] = {
    {"tga", PIC_KIND_TGA}, {"jpg", PIC_KIND_JPEG}, {"peg", PIC_KIND_JPEG},
    {"png", PIC_KIND_STB}, {"gif", PIC_KIND_STB},  {"psd", PIC_KIND_STB},
    {"pic", PIC_KIND_STB}, {"hdr", PIC_KIND_STB},  {"bmp", PIC_KIND_STB},
    {nullptr, PIC_KIND_NONE},
};

// Compares the last three characters only, without looking for a dot. That is why "jpeg" is found
// through the row "peg". The name must already be lower case, since strcmp tells cases apart.
pic_kind kind_of(const std::string& lower) {
  if (lower.size() < 3) return PIC_KIND_NONE;
  const char* tail = lower.c_str() + lower.size() - 3;
  for (const pic_kind_row* r = pic_kinds; r->ext; r++)
    if (std::strcmp(r->ext, tail) == 0) return r->kind;
  return PIC_KIND_NONE;
}

// Where a picture comes from: a pack entry, or the data folder path.
struct pic_source {
  std::string lower;
  int32_t index;  // pack entry, or -1
  std::string path;
};

// Looks in the pack without logging a miss. The path is filled only when the pack lacks the name,
// so index must be tested before path is used.
pic_source locate_picture(const char* name) {
  pic_source src{lowered(name), -1, {}};
  src.index = pack_find(src.lower.c_str());
  if (src.index < 0) src.path = in_dat(src.lower);
  return src;
}

// A miss in the pack is logged but is not yet a failure: the result then carries the data folder
// path, and the reader decides whether the picture exists.
pic_source find_picture(const char* name) {
  const pic_source src = locate_picture(name);
  if (src.index < 0) log_printf("Datapack picture not found: %s", src.lower.c_str());
  return src;
}

// Runs the full reader for the picture; true when it loaded. With min_w or
// min_h above 0 a JPEG may be decoded reduced (jpeg_load_reduced); *full_w,
// *full_h (when not null) get the picture's own size.
bool read_picture(const pic_source& src, pic_kind kind, picture* pic, int32_t min_w = 0, int32_t min_h = 0,
                  int32_t* full_w = nullptr, int32_t* full_h = nullptr) {
  // Picks the path, offset and size for either source. A plain file is read with offset 0, meaning
  // from its start, and size 0.
  const picture_readers& r = assets.readers;
  const bool packed = src.index >= 0;
  const char* path = packed ? pack_path() : src.path.c_str();
  const int32_t offset = packed ? pack_entry_offset_at(src.index) : 0;
  const int32_t size = packed ? pack_entry_size_at(src.index) : 0;
  switch (kind) {
    case PIC_KIND_TGA:
      if ((packed ? r.pic_load_packed_tga(path, offset, size, pic) : r.tga_read(path, 0, pic)) == -1) return false;
      break;
    case PIC_KIND_JPEG:
      // The reduced reader sets full_w and full_h itself, as the width in pic may be that of the
      // smaller decode. The other readers leave the picture at its own size, so it is copied from
      // pic at the end.
      if (min_w > 0 || min_h > 0)
        return r.jpeg_load_reduced(path, offset, size, pic, min_w, min_h, full_w, full_h) != 0;
      if (r.jpeg_load_file(path, offset, size, pic) == 0) return false;
      break;
    case PIC_KIND_STB:
      if ((packed ? r.pic_load_packed_stb(path, offset, size, pic) : r.pic_load_stb(path, 0, pic)) < 0) return false;
      break;
    case PIC_KIND_NONE: return false;
  }
  if (full_w) *full_w = pic->width;
  if (full_h) *full_h = pic->height;
  return true;
}

// The picture loaders' counterpart of file_fail, with 1 as the failure result. The message is the
// log's format string and must take exactly one text argument.
int32_t picture_fail(const char* message, const char* name) {
  log_printf(message, name);
  alloc_error = 0;
  return 1;
}

// The size a picture of this type would have at w x h, before its record is changed. The first
// factor is widened, so 30000 x 30000 at 4 bytes gives 3,600,000,000 rather than an overflow.
int64_t pixel_bytes(const picture* pic, int32_t w, int32_t h) {
  return int64_t{w} * h * (pic->type == PIC_32BIT ? 4 : 1);
}


// Shared by the readers that stop at a byte-15 or at the end of the input.
// next() gives the next byte, or -1 at the end.
template <class Next>
int32_t read_line(Next next, char* out, int32_t max, bool stop_at_15) {
  // With no room even for the closing 0, out is not touched. Callers must not read it then, which
  // is why they test max before trimming.
  if (max < 1) return 0;
  int32_t n = 0;
  int32_t result = 0;
  // Stops one short of max to leave room for the 0. The rest of a long line comes with the next
  // call: with max 4, "abcde" is handed out as "abc" and then "de".
  while (n < max - 1) {
    const int c = next();
    // The byte 15 is consumed, so a further call goes on with what follows it.
    if (c < 0 || (stop_at_15 && c == 15)) break;
    if (c == 13) continue;
    if (c == 10) {
      result = 1;
      break;
    }
    out[n++] = static_cast<char>(c);
  }
  out[n] = 0;
  // An empty line ended by LF gives 1, and so does a last line without LF. Only an end reached
  // with no character stored gives 0.
  return (result || n > 0) ? 1 : 0;
}

}  // namespace

void asset_reset() {
  assets.readers = failing_readers;
  assets.dir_name.clear();
}

void asset_set_picture_readers(const picture_readers* readers) {
  // Starts from the failing table, so an entry left null does not keep a reader from an earlier
  // call.
  assets.readers = failing_readers;
  if (!readers) return;
  picture_readers& r = assets.readers;
  if (readers->tga_read) r.tga_read = readers->tga_read;
  if (readers->tga_read_header) r.tga_read_header = readers->tga_read_header;
  if (readers->pic_load_packed_tga) r.pic_load_packed_tga = readers->pic_load_packed_tga;
  if (readers->pic_load_packed_stb) r.pic_load_packed_stb = readers->pic_load_packed_stb;
  if (readers->pic_load_stb) r.pic_load_stb = readers->pic_load_stb;
  if (readers->pic_info_stb) r.pic_info_stb = readers->pic_info_stb;
  if (readers->jpeg_load_file) r.jpeg_load_file = readers->jpeg_load_file;
  if (readers->gfx_resample_bilinear_rgb) r.gfx_resample_bilinear_rgb = readers->gfx_resample_bilinear_rgb;
  if (readers->gfx_resample_bilinear8) r.gfx_resample_bilinear8 = readers->gfx_resample_bilinear8;
  if (readers->jpeg_load_reduced) r.jpeg_load_reduced = readers->jpeg_load_reduced;
}

std::string asset_lower_name(const char* name) { return lowered(name); }

file_facts picture_file_facts(const char* name, const char* disk) {
  file_facts f;
  // Declared outside the block below because disk may point into its text until the file is
  // opened.
  std::string path;
  if (!disk) {
    const pic_source src = locate_picture(name);
    if (src.index >= 0) {
      f.pack_offset = pack_entry_offset_at(src.index);
      f.pack_size = pack_entry_size_at(src.index);
      return f;
    }
    path = src.path;
    disk = path.c_str();
  }
  const int fd = fs_open(disk, FS_READ);
  if (fd < 0) return f;
  struct stat st {};
  if (fs_fstat(fd, &st) == 0) {
    f.disk_size = st.st_size;
    // Seconds and nanoseconds in one number: 2 s and 5 ns become 2000000005. The first factor is
    // widened before the multiplication.
    f.disk_mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  fs_close(fd);
  return f;
}

int32_t load_file(const char* name, char** out, uint8_t from_disk) {
  // Cleared before any lookup, so every early failure below returns with *out null and no flag
  // left from an earlier load.
  alloc_error = 0;
  *out = nullptr;
  if (from_disk) return load_from_disk(name, out);
  const std::string lower = lowered(name);
  const int32_t index = pack_find(lower.c_str());
  // There is no fallback to the data folder here; the caller asks for the disk through from_disk.
  if (index < 0) {
    log_printf("Datapack file not found: %s", lower.c_str());
    return -1;
  }
  return load_from_pack(name, index, out);
}

int32_t load_picture_reduced(const char* name, picture* pic, int32_t min_w, int32_t min_h, int32_t* full_w,
                             int32_t* full_h) {
  const pic_source src = find_picture(name);
  // The hold is asked for only after a successful read. If the ceiling refuses, picture_hold_read
  // has already undone the read, so there are no pixels to release here.
  if (!read_picture(src, kind_of(src.lower), pic, min_w, min_h, full_w, full_h) || !picture_hold_read(pic, true))
    return picture_fail("FILEREAD ERROR: %s", name);
  gfx_image_bytes += picture_pixel_bytes(pic);
  return 0;
}

int32_t load_picture(const char* name, picture* pic, int32_t want_w, int32_t want_h) {
  const pic_source src = find_picture(name);
  const pic_kind kind = kind_of(src.lower);
  // A picture resampled anyway may be decoded reduced, as long as the
  // decoded size still holds the wanted one; the test stays on its own size.
  const bool wanted = want_h != -1;
  // Gets the picture's own size, whatever size it was decoded at. A 1600 x 1200 JPEG wanted at 400
  // x 300 may be decoded smaller, yet the test below still compares 1600 with 400 and 1200 with
  // 300.
  int32_t full_w = 0, full_h = 0;
  if (!read_picture(src, kind, pic, wanted ? want_w : 0, wanted ? want_h : 0, &full_w, &full_h) || !picture_hold_read(pic, true))
    return picture_fail("FILEREAD ERROR: %s", name);

  // Both sides must differ: a 640 x 480 picture wanted at 640 x 400 stays as it is.
  if (wanted && full_w != want_w && full_h != want_h) {
    // For a 32-bit picture at 400 x 300 this is 480,000. The range is tested before the cast to
    // int32_t. The block is allocated uncounted, since the finished picture is added to
    // gfx_image_bytes once at the end.
    const int64_t bytes = pixel_bytes(pic, want_w, want_h);
    uint8_t* scaled = nullptr;
    if (want_w <= 0 || want_h <= 0 || bytes > INT32_MAX ||
        !picture_pixels_alloc(&scaled, static_cast<int32_t>(bytes), 0))
      return picture_fail("FILEREAD ERROR: %s", name);
    if (pic->type == PIC_32BIT)
      assets.readers.gfx_resample_bilinear_rgb(reinterpret_cast<uint32_t*>(scaled), want_w, want_h,
                                               reinterpret_cast<const uint32_t*>(pic->pixels),
                                               pic->width, pic->height, 0, 0);
    else
      assets.readers.gfx_resample_bilinear8(scaled, want_w, want_h, pic->pixels, pic->width,
                                            pic->height, 0, 0);
    // The old pixels are the resampler's source, so they can go only now; until then both blocks
    // count against the ceiling. The new size is stored with the new block because
    // picture_pixel_bytes works from the record.
    picture_pixels_free(pic->pixels);
    pic->pixels = scaled;
    pic->width = want_w;
    pic->height = want_h;
  }
  gfx_image_bytes += picture_pixel_bytes(pic);
  return 0;
}

int32_t load_picture_header(const char* name, picture* pic) {
  const pic_source src = find_picture(name);
  const pic_kind kind = kind_of(src.lower);
  bool ok;
  // Only plain TGA and stb files have a header reader. A pack entry or a JPEG is decoded in full
  // and its pixels are dropped again.
  if (src.index < 0 && kind == PIC_KIND_TGA) {
    ok = assets.readers.tga_read_header(src.path.c_str(), 0, pic) != -1;
  } else if (src.index < 0 && kind == PIC_KIND_STB) {
    ok = assets.readers.pic_info_stb(src.path.c_str(), 0, pic) >= 0;
  } else {
    ok = read_picture(src, kind, pic);
    if (ok) {
      // Plain free is right here: read_picture alone neither holds the pixels against the ceiling
      // nor counts them.
      std::free(pic->pixels);
      pic->pixels = nullptr;
    }
  }
  if (!ok) return picture_fail("FILEREAD PIC HEADER ERROR: %s", name);
  return 0;
}

namespace {

// A data-folder file, or a full path: read to its own end.
asset_file whole_file(int fd) { return {fd, fd < 0 ? 0 : INT64_MAX}; }

// asset_open short of inflating: a packed entry's handle reads its stored
// bytes. *index gets the pack entry, or -1 for a file.
asset_file open_in_place(const char* name, int32_t* index) {
  *index = -1;
  if (is_full_path(name)) return whole_file(fs_open(name, FS_READ));
  alloc_error = 0;
  const std::string lower = lowered(name);
  *index = pack_find(lower.c_str());
  if (*index < 0) return whole_file(fs_open(in_dat(lower).c_str(), FS_READ));
  const int fd = fs_open(pack_path(), FS_READ);
  const int64_t at = pack_file_size() - pack_entry_offset_at(*index);
  // An entry was found but the pack does not open, which is flagged, unlike a file missing from
  // the data folder.
  if (fd < 0) {
    alloc_error = 1;
    return {-1, 0};
  }
  if (fs_seek(fd, at, SEEK_SET) != at) {
    fs_close(fd);
    return {-1, 0};
  }
  // Limits the handle to the entry's own bytes; a negative size becomes 0, so nothing is read.
  return {fd, std::max<int64_t>(pack_entry_size_at(*index), 0)};
}

}  // namespace

asset_file asset_open(const char* name) {
  int32_t index;
  const asset_file f = open_in_place(name, &index);
  // Files, plain entries and failed opens are returned as they are. For a packed entry the
  // descriptor stands at its length word, where inflate_entry has to begin.
  if (f.fd < 0 || index < 0 || pack_entry_flag_at(index) != PACK_FLAG_PACKED) return f;
  char* held = nullptr;
  const int32_t len = inflate_entry(f.fd, name, index, ASSET_INFLATE_MAX, &held);
  fs_close(f.fd);
  if (len < 0) return {-1, 0};
  // Even an empty entry has a block, of one zero byte, so a non-null held marks a handle read from
  // memory.
  return {ASSET_FD_HELD, len, held, len};
}

int64_t asset_read(asset_file* f, void* buf, int64_t len) {
  if (f->held) {
    const int64_t n = std::clamp<int64_t>(len, 0, f->left);
    // The read position is not stored but follows from held_len - left: with 100 bytes held and 30
    // left, copying starts at byte 70.
    std::memcpy(buf, f->held + (f->held_len - f->left), static_cast<size_t>(n));
    f->left -= n;
    return n;
  }
  // Without the limit a read near the end of a pack entry would run on into the bytes after it. An
  // error is passed on and leaves the count unchanged.
  const int64_t n = fs_read(f->fd, buf, std::min(len, f->left));
  if (n > 0) f->left -= n;
  return n;
}

void asset_close(asset_file* f) {
  // held is tested first because fd is then ASSET_FD_HELD, which must not reach fs_close. The
  // handle is reset afterwards, so closing it twice does nothing more.
  if (f->held) std::free(f->held);
  else if (f->fd >= 0) fs_close(f->fd);
  *f = {-1, 0};
}

int32_t asset_exists(const char* name) {
  int32_t index;
  asset_file f = open_in_place(name, &index);
  if (f.fd < 0) return 0;
  asset_close(&f);
  return 1;
}

int32_t asset_size(const char* name) {
  const std::string lower = lowered(name);
  const int32_t index = pack_find(lower.c_str());
  // For a packed entry this is the stored size with its length word, not the size load_file
  // returns.
  if (index >= 0) return pack_entry_size_at(index);
  const int64_t len = fs_file_length(in_dat(lower).c_str());
  return len < 0 || len > INT32_MAX ? -1 : static_cast<int32_t>(len);
}

void file_delete(const char* name, uint8_t in_dat_flag) {
  const std::string path = dat_or_given(name, in_dat_flag);
  // Takes off the write protection before unlinking. Neither result is looked at, so a file that
  // is not there is no error.
  fs_set_writable(path.c_str(), true);
  fs_unlink(path.c_str());
}

int file_create(const char* name, uint8_t overwrite, uint8_t in_dat_flag, std::string* created) {
  // The name is noted before the file is made, so created is set even when the result is -1.
  auto create = [&](const std::string& n) {
    if (created) *created = n;
    return fs_create_rw(dat_or_given(n.c_str(), in_dat_flag).c_str());
  };
  if (overwrite) {
    file_delete(name, in_dat_flag);
    return create(name);
  }
  // asset_exists looks in the pack as well, so a name used there also counts as taken.
  if (!asset_exists(name)) return create(name);
  const std::string whole(name);
  const size_t dot = whole.rfind('.');
  const std::string base = dot == std::string::npos ? whole : whole.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : whole.substr(dot + 1);
  // "shot.bmp" becomes "shot001.bmp", then "shot002.bmp". Three digits are a minimum, so 999 is
  // followed by 1000, and the buffer holds the 20 digits of the largest uint64_t.
  for (uint64_t n = 1;; n++) {
    char number[24];
    std::snprintf(number, sizeof number, "%03llu", static_cast<unsigned long long>(n));
    const std::string candidate = base + number + "." + ext;
    if (!asset_exists(candidate.c_str())) return create(candidate);
  }
}

int32_t file_exists(const char* pattern, uint8_t in_dat_flag) {
  return fs_dir_search(dat_or_given(pattern, in_dat_flag).c_str()).empty() ? 0 : 1;
}

int32_t dat_chmod(const char* name, int32_t mode) {
  return fs_set_writable(in_dat(lowered(name)).c_str(), (mode & 0x80) != 0);
}

int32_t file_read_line(asset_file* file, char* out, int32_t max, uint8_t trim_flag) {
  const int32_t r = read_line(
      [file]() {
        uint8_t c;
        // One byte per read leaves the file just behind the line, so the caller can go on reading
        // from there.
        return asset_read(file, &c, 1) == 1 ? static_cast<int>(c) : -1;
      },
      out, max, true);
  if (trim_flag && max > 0) trim(out);
  return r;
}

// Equal len and pos mean an empty block, so the first line read fetches one. The file is only
// borrowed: it must stay open while lines are read, and the caller closes it.
void file_lines_open(file_lines* f, asset_file* file) {
  f->file = file;
  f->len = f->pos = 0;
}

int32_t file_lines_read(file_lines* f, char* out, int32_t max, uint8_t trim_flag) {
  const int32_t r = read_line(
      [f]() {
        if (f->pos == f->len) {
          const int64_t n = asset_read(f->file, f->block, sizeof f->block);
          if (n <= 0) return -1;
          f->len = static_cast<int32_t>(n);
          f->pos = 0;
        }
        // The cast to uint8_t keeps bytes of 128 and above positive; as a signed char they would
        // look like the -1 that ends the input.
        return static_cast<int>(static_cast<uint8_t>(f->block[f->pos++]));
      },
      out, max, true);
  if (trim_flag && max > 0) trim(out);
  return r;
}

int32_t mem_read_line(const char* text, const int32_t* len, int32_t* pos, char* out, int32_t max,
                      uint8_t trim_flag) {
  const int32_t r = read_line(
      [&]() { return *pos < *len ? static_cast<int>(static_cast<uint8_t>(text[(*pos)++])) : -1; },
      out, max, true);
  if (trim_flag && max > 0) trim(out);
  return r;
}

// *text is not cleared, so the caller's pointer still names the block and must not be freed as
// well.
void line_reader_open_text(line_reader* reader, char** text, int32_t length) {
  reader->buffer = *text;
  reader->fd = -1;
  reader->capacity = length;
  reader->total = length;
  reader->filled = 0;
  reader->pos = 0;
  reader->in_memory = 1;
}

int32_t line_reader_read(line_reader* reader, char* out, int32_t max) {
  return read_line(
      [reader]() -> int {
        if (reader->pos >= reader->total || !reader->buffer) return -1;
        if (reader->in_memory) return static_cast<uint8_t>(reader->buffer[reader->pos++]);
        // pos and filled count from the start of the whole input, not of the block. With capacity
        // 4096 and total 5000, the second read at pos 4096 asks for the remaining 904 bytes.
        if (reader->pos >= reader->filled) {  // bring the next block in
          if (reader->capacity <= 0) return -1;
          const int32_t want = std::min(reader->capacity, reader->total - reader->filled);
          if (fs_read(reader->fd, reader->buffer, want) != want) return -1;
          reader->filled += want;
        }
        // Each block before the last is full, so blocks start at multiples of capacity and the
        // remainder is the place in the buffer: pos 4096 is byte 0 of the second block. The
        // capacity test above also keeps this from dividing by 0.
        return static_cast<uint8_t>(reader->buffer[reader->pos++ % reader->capacity]);
      },
      out, max, false);
}

void line_reader_close(line_reader* reader) {
  std::free(reader->buffer);
  // With the buffer null, a later line_reader_read reports the end of the input and a second close
  // frees nothing.
  reader->buffer = nullptr;
  if (!reader->in_memory && reader->fd >= 0) fs_close(reader->fd);
  reader->fd = -1;
}

int32_t dir_count(const char* pattern, uint8_t as_given) {
  return static_cast<int32_t>(fs_dir_search(dat_or_given(pattern, !as_given).c_str()).size());
}

const char* dir_get_entry(const char* pattern, int32_t index, uint8_t as_given, uint8_t* is_dir) {
  const std::vector<fs_dir_entry> found = fs_dir_search(dat_or_given(pattern, !as_given).c_str());
  // Outside the range, is_dir and the shared name keep what they had.
  if (index < 0 || static_cast<size_t>(index) >= found.size()) return nullptr;
  assets.dir_name = found[index].name;
  if (is_dir) *is_dir = found[index].is_dir ? 1 : 0;
  return assets.dir_name.c_str();
}

std::vector<dir_entry> dir_entries(const char* pattern, uint8_t as_given) {
  std::vector<dir_entry> out;
  for (fs_dir_entry& e : fs_dir_search(dat_or_given(pattern, !as_given).c_str()))
    out.push_back({std::move(e.name), uint8_t(e.is_dir ? 1 : 0)});
  return out;
}

int32_t dir_list(const char* folder, void* ignored, void (*callback)(const char* folder, const char* name),
                 uint8_t as_given) {
  const std::string prefixed = dat_or_given(folder, !as_given);
  int32_t files = 0;
  for (const fs_dir_entry& e : fs_dir_search((prefixed + "\\*.*").c_str())) {
    // Entering "." or ".." would walk the same folders without end.
    if (e.name == "." || e.name == "..") continue;
    if (e.is_dir) {
      log_printf("dir: %s", e.name.c_str());
      // Found names are used as found: the search already gave their case.
      files += dir_list((prefixed + "\\" + e.name).c_str(), ignored, callback, 1);
    } else {
      // The callback gets the folder as this call got it: the caller's own text at the top, and
      // the path built below, including "dat\" when it was added, for subfolders. A null callback
      // just counts.
      if (callback) callback(folder, lowered(e.name.c_str()).c_str());
      files++;
    }
  }
  return files;
}

uint32_t drives_mask() { return 0; }

int32_t current_dir(char* out, int32_t size) { return fs_current_dir(out, size); }
