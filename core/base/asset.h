#pragma once
// Asset and file access: whole files and pictures from the data pack (or the
// data folder "dat\"), files the engine writes, the three line readers every
// text format is read with, and folder listings.
//
// Names are the engine's own: relative paths with '\' separators. A name that
// contains ':' or begins with '/' is a full path and is used unchanged. The
// loaders look up a lower-cased copy; the dat\ tree is lower case.
#include <cstdint>
#include <string>
#include <vector>

struct picture;

// Reads a whole file: from the data pack, or with from_disk set from the
// path itself (relative names lower-cased); never both. Returns the size and
// sets *out to a counted ALLOC_MEM block of size + 1 bytes ending in 0 (the
// caller frees it with std::free), or -1 with *out null.
int32_t load_file(const char* name, char** out, uint8_t from_disk);

// The name a relative name is looked up under in the pack and the data
// folder: names that differ only in case are the same file.
std::string asset_lower_name(const char* name);

// Which file a read reads: its pack entry's place, or its size and
// modification time on disk. A pack entry or file that is not there has
// pack_size or disk_size -1.
struct file_facts {
  int32_t pack_offset = 0, pack_size = -1;
  int64_t disk_size = -1, disk_mtime_ns = 0;
  bool operator==(const file_facts&) const = default;
};
// The facts of the file a picture name loads from, found as load_picture
// finds it (its pack entry, else "dat\" + the name lower-cased); with disk,
// of that file on disk instead (a reader that opens a path of its own).
// Looked up without reading the file.
file_facts picture_file_facts(const char* name, const char* disk = nullptr);

// Loads a picture from the pack, else from "dat\" + lower-cased name, by the
// name's last three characters (tga; jpg/peg; png, gif, psd, pic, hdr, bmp).
// With want_h != -1 a picture whose width and height both differ from the
// wanted ones is resampled to want_w x want_h; a JPEG of twice that size or
// more is decoded reduced first (load_picture_reduced). Pixel bytes are added to
// gfx_image_bytes once. The pixels are held against the picture ceiling
// (picture_pixels_hold): a picture past it fails as a reader out of memory
// fails, with "ALLOC_MEM ERROR" before the load's own message. 0 on success,
// 1 on failure.
int32_t load_picture(const char* name, picture* pic, int32_t want_w, int32_t want_h);

// load_picture without its resample, for a caller that fits the picture to
// a size of its own of at least min_w x min_h: a JPEG may come decoded at
// 1/2, 1/4 or 1/8 of its size (jpeg_load_reduced), any other picture at its
// own. *full_w and *full_h get the picture's own size. 0 on success, 1 on
// failure.
int32_t load_picture_reduced(const char* name, picture* pic, int32_t min_w, int32_t min_h, int32_t* full_w,
                             int32_t* full_h);

// Type, width, height and alpha mode only; the pixel pointer is left null.
int32_t load_picture_header(const char* name, picture* pic);

// The picture readers and resamplers of the graphics library. The graphics
// library connects the real ones; until then (and after asset_reset) every
// reader fails. Results as the readers give them: 0 or -1 (a packed or plain
// TGA read answers anything but -1 for a loaded picture), and 1 or 0 for
// jpeg_load_file. Offsets count back from the end of the file, 0 = from the
// start; a size is a pack entry's own bytes, which its reader reads and
// measures the entry by (the rest of the pack is not the picture's). Pixel
// blocks come from the C heap.
struct picture_readers {
  int32_t (*tga_read)(const char* path, int32_t offset, picture* pic);
  int32_t (*tga_read_header)(const char* path, int32_t offset, picture* pic);
  int32_t (*pic_load_packed_tga)(const char* path, int32_t offset, int32_t size, picture* pic);
  int32_t (*pic_load_packed_stb)(const char* path, int32_t offset, int32_t size, picture* pic);
  int32_t (*pic_load_stb)(const char* path, int32_t offset, picture* pic);
  int32_t (*pic_info_stb)(const char* path, int32_t offset, picture* pic);
  int32_t (*jpeg_load_file)(const char* path, int32_t offset, int32_t size, picture* pic);
  // (dst, dst w, dst h, src, src w, src h, src row length or 0, dst row length or 0)
  void (*gfx_resample_bilinear_rgb)(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src,
                                    int32_t sw, int32_t sh, int32_t src_row, int32_t dst_row);
  void (*gfx_resample_bilinear8)(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src,
                                 int32_t sw, int32_t sh, int32_t src_row, int32_t dst_row);
  // jpeg_load_file decoding at a reduced scale: (path, offset, size, pic,
  // min w, min h, full w out, full h out); 1 or 0.
  int32_t (*jpeg_load_reduced)(const char* path, int32_t offset, int32_t size, picture* pic, int32_t min_w,
                               int32_t min_h, int32_t* full_w, int32_t* full_h);
};

// Installs readers (copied); a null entry, or a null table, fails.
void asset_set_picture_readers(const picture_readers* readers);

// An asset open for reading: a descriptor at the asset's next byte and the
// bytes of the asset still to read. A pack entry stored plain is read in
// place and ends where the entry ends, not at the end of the pack file the
// descriptor reads; a file of the data folder, or a full path, ends at its
// own end. A pack entry stored packed is inflated whole when it opens and
// read from memory: fd is then ASSET_FD_HELD, a sign of an open asset that
// is no descriptor, and left counts down the unpacked bytes.
struct asset_file {
  int fd;                  // -1 when the asset did not open
  int64_t left;            // bytes of the asset not yet read
  char* held = nullptr;    // a packed entry's unpacked bytes, or null; asset_close frees them
  int64_t held_len = 0;
};
inline constexpr int ASSET_FD_HELD = INT32_MAX;

// The largest unpacked size of a packed entry asset_open inflates. What is
// read through a handle are lists and small data files (m42's event table,
// the largest, is 280,248 bytes); a larger length word is damage, refused
// before anything is allocated for it.
inline constexpr int32_t ASSET_INFLATE_MAX = 4 << 20;

// A pack entry, else "dat\" + lower-cased name; fd -1 when neither opens.
// A pack that cannot be opened sets alloc_error. A packed entry that does not
// inflate to the length it gives, or whose length is above
// ASSET_INFLATE_MAX, is refused as load_file refuses it ("FILEREAD ERROR:
// name"): the reader never gets its compressed bytes.
asset_file asset_open(const char* name);
// As fs_read, no further than the asset's end: bytes read, 0 at the end.
int64_t asset_read(asset_file* f, void* buf, int64_t len);
void asset_close(asset_file* f);
// 1 when the pack entry or the file opens; a packed entry is not inflated to
// answer, so one asset_open refuses as damaged still counts.
int32_t asset_exists(const char* name);
int32_t asset_size(const char* name);    // pack size, else file length, else -1

// Creates "dat\" + name (in_dat) or name for reading and writing. With
// overwrite an existing file is replaced, read-only or not; without it an
// existing name becomes base001.ext, base002.ext, ... Descriptor or -1;
// created, when given, receives the name the file was created under.
int file_create(const char* name, uint8_t overwrite, uint8_t in_dat, std::string* created = nullptr);
void file_delete(const char* name, uint8_t in_dat);
// 1 when the pattern ('*', '?') matches at least one entry, folders included.
int32_t file_exists(const char* pattern, uint8_t in_dat);
// On "dat\" + name: writable when mode has 0x80, read-only otherwise.
int32_t dat_chmod(const char* name, int32_t mode);

// Line readers: CR is dropped, LF ends the line, a line is cut after max - 1
// characters. 1 when a line was delivered, 0 when the input ended first.
// With trim the line is trimmed and lower-cased. In file_read_line and
// mem_read_line byte 15 ends the line as the end of the input would.
int32_t file_read_line(asset_file* file, char* out, int32_t max, uint8_t trim);
// file_read_line's lines read a block at a time instead of a byte at a
// time; the file's position runs ahead of the lines.
struct file_lines {
  asset_file* file;
  int32_t len, pos;  // bytes in the block, the next one to hand out
  char block[4096];
};
void file_lines_open(file_lines* f, asset_file* file);
int32_t file_lines_read(file_lines* f, char* out, int32_t max, uint8_t trim);
int32_t mem_read_line(const char* text, const int32_t* len, int32_t* pos, char* out, int32_t max,
                      uint8_t trim);

// The buffered reader of the typed list files; never trims, byte 15 is an
// ordinary character.
struct line_reader {
  char* buffer;     // the whole text, or the current block
  int32_t fd;       // -1 for none
  int32_t capacity;
  int32_t filled;   // bytes brought into the buffer so far
  int32_t pos;      // next character of the whole input
  int32_t total;
  uint8_t in_memory;
};

// The reader takes over *text (released by line_reader_close).
void line_reader_open_text(line_reader* reader, char** text, int32_t length);
int32_t line_reader_read(line_reader* reader, char* out, int32_t max);
void line_reader_close(line_reader* reader);

// Folders. as_given 0 puts the pattern under "dat\". Entries are sorted by
// name, so dir_get_entry indexes are stable between calls.
int32_t dir_count(const char* pattern, uint8_t as_given);
// Name of entry `index` in a buffer the next call overwrites, or null; is_dir
// (when not null) gets 1 for a folder.
const char* dir_get_entry(const char* pattern, int32_t index, uint8_t as_given, uint8_t* is_dir);
// Every entry of one search, sorted by name: a listing that cannot change
// between counting and fetching.
struct dir_entry {
  std::string name;
  uint8_t is_dir;
};
std::vector<dir_entry> dir_entries(const char* pattern, uint8_t as_given);
// Counts the files of a tree, calling callback(folder, lower-cased name) for
// each; "." and ".." are skipped, subfolders logged as "dir: %s".
int32_t dir_list(const char* folder, void* ignored, void (*callback)(const char* folder, const char* name),
                 uint8_t as_given);

uint32_t drives_mask();  // no drive letters here: 0
int32_t current_dir(char* out, int32_t size);

// Failing picture readers and an empty folder buffer.
void asset_reset();
