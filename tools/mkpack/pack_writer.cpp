/*
 * Reads a list of entries, packs their files in memory and writes the result, optionally behind a
 * copy of a program. pack_read_list turns list text into lines, and pack_write_file loads each
 * source and hands the items to pack_build. The pack is laid out as banner, entry data, a zero
 * word, the directory and a trailer ending in the banner again. Directory records hold sizes but
 * no offsets, so data and records must stay in the same order. Failures return false and leave a
 * message in the caller's error string.
 */
#include "tools/mkpack/pack_writer.h"

#include <fnmatch.h>
#include <zlib.h>

#include <cstring>
#include <fstream>

#include "core/base/pack_format.h"

namespace {

void put_u32(std::vector<uint8_t>* out, uint32_t v) {
  uint8_t b[4];
  pack_put_u32(b, v);
  out->insert(out->end(), b, b + 4);
}

// Returns false so that a caller can report and leave in one expression; a null error drops the
// message.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// One deflate state for a whole pack, reset between its entries: a fresh
// one an entry costs a quarter of a MiB of tables, allocated and cleared
// each time, for entries mostly a few hundred bytes long. The bytes are
// compress2's at level 9: the same stream, in one call with room for all.
class deflater {
 public:
  // A constructor cannot return failure, so ok_ keeps it until compress reports it, and the
  // destructor ends only a state that was set up.
  deflater() { ok_ = deflateInit(&z_, 9) == Z_OK; }
  ~deflater() {
    if (ok_) deflateEnd(&z_);
  }
  // A copy would share zlib's internal state, and both destructors would then free it.
  deflater(const deflater&) = delete;
  deflater& operator=(const deflater&) = delete;

  bool compress(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    if (!ok_ || deflateReset(&z_) != Z_OK) return false;
    // compressBound gives the worst-case size, so a single Z_FINISH call can reach Z_STREAM_END;
    // any other result counts as failure. The buffer is cut to total_out afterwards.
    out->resize(compressBound(static_cast<uLong>(in.size())));
    z_.next_in = const_cast<Bytef*>(in.data());
    z_.avail_in = static_cast<uInt>(in.size());
    z_.next_out = out->data();
    z_.avail_out = static_cast<uInt>(out->size());
    if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
    out->resize(z_.total_out);
    return true;
  }

 private:
  // Zero-initialised because deflateInit reads zalloc, zfree and opaque; null there selects zlib's
  // own allocator.
  z_stream z_{};
  bool ok_ = false;
};

// Appends the masked uncompressed length, then the scrambled deflate stream. Only the stream is
// scrambled; the length has its own mask.
bool packed_form(const pack_item& item, deflater& d, std::vector<uint8_t>* stored, std::string* error) {
  if (item.bytes.size() >= INT32_MAX) return fail(error, "entry too large: " + item.name);
  std::vector<uint8_t> z;
  if (!d.compress(item.bytes, &z)) return fail(error, "compress failed: " + item.name);
  pack_descramble(z.data(), static_cast<int32_t>(z.size()));  // scrambling is the same XOR
  put_u32(stored, static_cast<uint32_t>(item.bytes.size()) ^ PACK_LENGTH_MASK);
  stored->insert(stored->end(), z.begin(), z.end());
  return true;
}

// In one read of the file's size: the program a pack is appended to is tens
// of megabytes, which a byte-at-a-time copy took seconds over in a checked
// build.
bool read_whole(const std::string& path, std::vector<uint8_t>* bytes) {
  // Opening at the end makes tellg the file size. An empty file succeeds without a read, and a
  // short read fails through gcount.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0 || !in.seekg(0)) return false;
  bytes->resize(static_cast<size_t>(size));
  return size == 0 || in.read(reinterpret_cast<char*>(bytes->data()), size).gcount() == size;
}

// Text after the last dot with ASCII letters lowered: "Logo.JPG" gives "jpg", a name without a dot
// gives "".
std::string lower_ext(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// Dropping '\r' as well lets lists with CRLF line ends parse like others.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

}  // namespace

pack_form pack_form_for(const std::string& name) {
  static const char* const plain_exts[] = {"jpg", "jpeg", "ttf", "3ds", nullptr};
  // Files the engine reads through asset_open: stored plain they are read in
  // place, stored packed they are inflated whole first, which reads the same
  // but costs more. '*' spans folders; case does not count.
  static const char* const read_in_place[] = {
      "slider\\list.txt",   "slider\\*\\list.txt",   "lumenvortex\\combos\\*.cmb",
      "aviplay\\*.txt",     "demos\\m42\\inst.dat", "izoload.dat",
      nullptr};
  const std::string ext = lower_ext(name);
  for (const char* const* e = plain_exts; *e; e++)
    if (ext == *e) return PACK_FORM_PLAIN;
  // FNM_NOESCAPE keeps the backslashes in the patterns literal; without it they would quote the
  // next character and the folder separators would not match.
  for (const char* const* p = read_in_place; *p; p++)
    if (::fnmatch(*p, name.c_str(), FNM_NOESCAPE | FNM_CASEFOLD) == 0) return PACK_FORM_PLAIN;
  return PACK_FORM_PACKED;
}

// Appends to whatever out already holds. On failure out may keep a partly built pack, so the
// caller must discard it.
bool pack_build(const std::vector<pack_item>& items, std::vector<uint8_t>* out, std::string* error) {
  if (items.size() > PACK_MAX_ENTRIES) return fail(error, "more than 1024 entries");
  const size_t start = out->size();
  out->insert(out->end(), pack_banner, pack_banner + PACK_BANNER_LEN);

  std::vector<uint32_t> sizes;
  deflater d;
  for (const pack_item& item : items) {
    // The name must be shorter than its field, which leaves at least one zero byte after it before
    // masking.
    if (item.name.empty() || item.name.size() >= PACK_NAME_LEN)
      return fail(error, "bad entry name: '" + item.name + "'");
    const size_t before = out->size();
    if (item.form == PACK_FORM_PACKED) {
      if (!packed_form(item, d, out, error)) return false;
    } else {
      out->insert(out->end(), item.bytes.begin(), item.bytes.end());
    }
    // The stored size, including the length word of a packed entry: 100 bytes deflated to 60 are
    // recorded as 64.
    sizes.push_back(static_cast<uint32_t>(out->size() - before));
  }
  put_u32(out, 0);  // the filler the reader skips

  uint32_t fold = PACK_FOLD_EMPTY;
  for (size_t i = 0; i < items.size(); i++) {
    uint8_t rec[PACK_DIR_ENTRY_LEN] = {};
    std::memcpy(rec, items[i].name.data(), items[i].name.size());
    // Masks the whole field, zero padding included.
    for (int32_t p = 0; p < PACK_NAME_LEN; p++) rec[p] ^= pack_name_byte(p);
    const uint8_t flag = items[i].form == PACK_FORM_PACKED ? PACK_FLAG_PACKED : PACK_FLAG_PLAIN;
    // The mask depends on the entry's index, so a record cannot be moved to another position
    // unchanged.
    pack_put_u32(rec + PACK_NAME_LEN, sizes[i] ^ pack_size_mask(static_cast<int32_t>(i)));
    rec[PACK_NAME_LEN + 4] = flag ^ PACK_FLAG_MASK;
    // Folds the unmasked size and flag, in directory order.
    fold = pack_fold(fold, sizes[i], flag);
    out->insert(out->end(), rec, rec + sizeof rec);
  }

  // Counts from the leading banner through the trailer; program bytes before start are left out.
  const uint64_t distance = out->size() - start + PACK_TRAILER_LEN;
  if (distance > INT32_MAX) return fail(error, "pack larger than 2 GB");
  put_u32(out, fold);
  put_u32(out, static_cast<uint32_t>(items.size()) ^ PACK_COUNT_MASK);
  put_u32(out, static_cast<uint32_t>(distance) ^ PACK_DISTANCE_MASK);
  out->push_back(PACK_VERSION);
  out->insert(out->end(), pack_banner, pack_banner + PACK_BANNER_LEN);
  return true;
}

bool pack_read_list(const std::string& list_path, std::vector<pack_list_line>* lines, std::string* error) {
  std::ifstream in(list_path);
  if (!in) return fail(error, "cannot read list " + list_path);
  const size_t slash = list_path.rfind('/');
  // Relative sources are taken from the list's folder: with "packs/base.txt", "img/a.jpg" becomes
  // "packs/img/a.jpg".
  const std::string base = slash == std::string::npos ? "" : list_path.substr(0, slash + 1);
  std::string text;
  for (int number = 1; std::getline(in, text); number++) {
    text = trimmed(text);
    if (text.empty() || text[0] == '#') continue;
    const size_t a = text.find('|');
    // A missing first bar carries npos into b, so one test covers both. Further bars stay part of
    // the source.
    const size_t b = a == std::string::npos ? a : text.find('|', a + 1);
    if (b == std::string::npos)
      return fail(error, list_path + ":" + std::to_string(number) + ": expected form|name|source");
    const std::string form = trimmed(text.substr(0, a));
    pack_list_line line{trimmed(text.substr(a + 1, b - a - 1)), trimmed(text.substr(b + 1)),
                        PACK_FORM_PACKED};
    if (form == "plain") line.form = PACK_FORM_PLAIN;
    else if (form == "auto") line.form = pack_form_for(line.name);
    else if (form != "packed")
      return fail(error, list_path + ":" + std::to_string(number) + ": unknown form '" + form + "'");
    if (!line.source.empty() && line.source[0] != '/') line.source = base + line.source;
    lines->push_back(line);
  }
  return true;
}

bool pack_write_file(const std::vector<pack_list_line>& lines, const std::string& out_path,
                     const std::string& program_path, std::string* error) {
  std::vector<pack_item> items;
  for (const pack_list_line& line : lines) {
    pack_item item{line.name, {}, line.form};
    if (!read_whole(line.source, &item.bytes)) return fail(error, "cannot read " + line.source);
    items.push_back(std::move(item));
  }
  std::vector<uint8_t> out;
  // The program is loaded first, so pack_build places the pack directly behind it.
  if (!program_path.empty() && !read_whole(program_path, &out))
    return fail(error, "cannot read program " + program_path);
  if (!pack_build(items, &out, error)) return false;
  // Written beside the target and renamed afterwards, so a failed write leaves an existing output
  // as it was. The inner block closes the stream before the rename.
  const std::string tmp = out_path + ".part";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!o) return fail(error, "cannot write " + tmp);
  }
  if (std::rename(tmp.c_str(), out_path.c_str()) != 0) return fail(error, "cannot write " + out_path);
  return true;
}
