/*
 * Checks how names turn into bytes, pictures, lines and folder listings, from loose files under
 * dat and from a pack. Pack tests build the pack in memory, write it as lumenvortex.dat and call
 * datapack_open before the first lookup, since lookups go by what that call read. Picture tests
 * put fake decoders in place of the real ones; these record their arguments in a shared list, from
 * which the tests read the reader chosen and the place it was sent to. Beside results, the tests
 * watch the logged lines, the alloc_error flag and the gfx_image_bytes counter.
 */
#include "core/base/asset.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "gfx/picture.h"
#include "plat/fs.h"
#include "tests/core/base/pack_fixture.h"

namespace {

using namespace pack_test;

class asset : public scratch {};

// --- Whole files -----------------------------------------------------------

TEST_F(asset, LoadFileFromDiskOrPackNeverBoth) {
  write_file("dat/notes.txt", "on disk");
  char* text = nullptr;
  // Relative names are lower-cased for the disk too.
  EXPECT_EQ(load_file("DAT\\Notes.TXT", &text, 1), 7);
  EXPECT_STREQ(text, "on disk");
  std::free(text);

  // With 0 as the last argument only the pack is searched, and the file of that name on disk is no
  // fallback. The pointer, still holding the block just freed, must come back null.
  EXPECT_EQ(load_file("dat\\notes.txt", &text, 0), -1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(count_logged("Datapack file not found: dat\\notes.txt"), 1);

  EXPECT_EQ(load_file("dat\\missing.txt", &text, 1), -1);
  EXPECT_EQ(count_logged("FILEREAD ERROR: dat\\missing.txt"), 1);
}

TEST_F(asset, LoadFileFromDiskCountsTheBlock) {
  write_file("a.txt", "12345");
  char* text = nullptr;
  const int64_t before = gfx_image_bytes;
  alloc_error = 1;  // a failure before the load is not visible after it
  EXPECT_EQ(load_file("a.txt", &text, 1), 5);
  // Five characters and the terminator that load_file adds; the result counts only the characters.
  EXPECT_EQ(gfx_image_bytes - before, 6);
  EXPECT_EQ(alloc_error, 0);
  std::free(text);
}

// Packed entries whose contents cannot be trusted.
struct bad_entry_case {
  const char* what;
  // Edits the bytes of a finished pack in place, before the test writes it to disk.
  void (*damage)(std::vector<uint8_t>* pack);
};

// Finds the length field of a pack's entry: the masked number stored 69 bytes before the end is a
// distance back from the end, and the field lies 64 bytes past the place it leads to. The
// functions below use it on packs of one entry.
size_t entry0(const std::vector<uint8_t>& p) { return p.size() - (pack_get_u32(p.data() + p.size() - 69) ^ PACK_DISTANCE_MASK) + 64; }
// Byte 10 lies past the four bytes of the length, which stays correct, so the error has to come
// from inflating. An XOR with a nonzero value is sure to change the byte.
void damaged_stream(std::vector<uint8_t>* p) { (*p)[entry0(*p) + 10] ^= 0x55; }
// One more byte for the terminator would make this length 0 in 32 bits, and a tiny block would be
// allocated for a long text.
void length_wraps(std::vector<uint8_t>* p) { pack_put_u32(p->data() + entry0(*p), 0xFFFFFFFFu ^ PACK_LENGTH_MASK); }
void length_too_small(std::vector<uint8_t>* p) { pack_put_u32(p->data() + entry0(*p), 3u ^ PACK_LENGTH_MASK); }
// Still positive as a signed 32-bit number, so a sign check does not catch it. Deflate grows data
// by about 1032 to 1 at most, and the stream of a 3000-byte text cannot come near 2 GB.
void length_beyond_stream(std::vector<uint8_t>* p) { pack_put_u32(p->data() + entry0(*p), 0x7FFFFF00u ^ PACK_LENGTH_MASK); }
// One more than the 3000 bytes the test packs, so the stream ends a byte early.
void length_above_content(std::vector<uint8_t>* p) { pack_put_u32(p->data() + entry0(*p), 3001u ^ PACK_LENGTH_MASK); }

const bad_entry_case bad_entries[] = {
    {"damaged zlib stream", damaged_stream},
    {"length that wraps past 32 bits", length_wraps},
    {"length below the stream's content", length_too_small},
    {"length no stream of its size can inflate to", length_beyond_stream},
    {"length above the stream's content", length_above_content},
};

TEST_F(asset, BadPackedEntriesGiveFilereadError) {
  std::string text(3000, 'x');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  for (const bad_entry_case& c : bad_entries) {
    logged().clear();
    std::vector<uint8_t> pack = build({{"Big.txt", bytes_of(text), PACK_FORM_PACKED}});
    c.damage(&pack);
    write_file("lumenvortex.dat", pack);
    ASSERT_EQ(datapack_open(""), 0) << c.what;
    // Starts as a pointer that is not null, so the null check below shows that load_file itself
    // wrote to it.
    char* out = reinterpret_cast<char*>(1);
    const int64_t before = gfx_image_bytes;
    EXPECT_EQ(load_file("BIG.TXT", &out, 0), -1) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
    // The limit of 65536 leaves room for a counted block of the text's real size, about 3000
    // bytes, while a block of the claimed 2 GB would break it.
    EXPECT_LT(gfx_image_bytes - before, 1 << 16) << c.what << ": refused before the allocation";
    EXPECT_EQ(count_logged("FILEREAD ERROR: BIG.TXT"), 1) << c.what;
    EXPECT_EQ(alloc_error, 0) << c.what;

    // The readers in place get nothing of it either.
    asset_file f = asset_open("BIG.TXT");
    EXPECT_EQ(f.fd, -1) << c.what;
    EXPECT_EQ(f.left, 0) << c.what;
    // The first line came from load_file, the second from asset_open.
    EXPECT_EQ(count_logged("FILEREAD ERROR: BIG.TXT"), 2) << c.what;
    asset_close(&f);
  }
}

// A packed entry opened in place is inflated only up to a bound that no
// list or data file read that way comes near; load_file takes it.
TEST_F(asset, AssetOpenRefusesAPackedEntryPastItsBound) {
  // One byte above the limit. The content is all zeros, so the entry is small in the pack and only
  // its inflated size is large.
  write_file("lumenvortex.dat", build({{"huge.dat", std::vector<uint8_t>(ASSET_INFLATE_MAX + 1), PACK_FORM_PACKED}}));
  ASSERT_EQ(datapack_open(""), 0);
  EXPECT_EQ(asset_open("huge.dat").fd, -1);
  EXPECT_EQ(count_logged("FILEREAD ERROR: huge.dat"), 1);
  EXPECT_EQ(asset_exists("huge.dat"), 1);  // the entry is there; its reader refuses it
  char* out = nullptr;
  EXPECT_EQ(load_file("huge.dat", &out, 0), ASSET_INFLATE_MAX + 1);
  std::free(out);
}

TEST_F(asset, EntryShorterThanItsLengthField) {
  // Two bytes stored plain are fewer than the four that a length field takes, so reading the
  // length would run past the entry.
  write_file("lumenvortex.dat", build({{"ab.txt", bytes_of("ab"), PACK_FORM_PLAIN}}));
  ASSERT_EQ(datapack_open(""), 0);
  char* out = nullptr;
  EXPECT_EQ(load_file("ab.txt", &out, 0), -1);
  EXPECT_EQ(count_logged("FILEREAD ERROR: ab.txt"), 1);
}

TEST_F(asset, FailedAllocationIsReported) {
  write_file("lumenvortex.dat", build({{"t.txt", bytes_of("some text"), PACK_FORM_PACKED}}));
  ASSERT_EQ(datapack_open(""), 0);
  char* out = nullptr;
  // Makes just the next request fail. The failure is reported by -1 and the logged line, with
  // alloc_error back at 0, and the same call succeeds afterwards because the injected failure is
  // used up.
  alloc_fail_next(1);
  EXPECT_EQ(load_file("t.txt", &out, 0), -1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(count_logged("FILEREAD ERROR: t.txt"), 1);
  EXPECT_EQ(alloc_error, 0);
  EXPECT_EQ(load_file("t.txt", &out, 0), 9);
  std::free(out);
}

// --- Pictures through fake readers ------------------------------------------

struct reader_call {
  // Readers without a size argument record 0 for it. The resampler's entry uses the fields
  // differently: path holds the source size as text, such as 400x300, and offset and size hold the
  // destination's width and height.
  std::string reader, path;
  int32_t offset, size;
};

std::vector<reader_call> calls;
// The size of the picture the fakes pretend to read. Tests set it before a load, and the fixture
// puts it back to 4 x 2.
int32_t fake_w = 4, fake_h = 2;

// The pixels come from calloc because whoever ends up with the picture releases them with free.
void fill(picture* pic) {
  pic->type = PIC_32BIT;
  pic->width = fake_w;
  pic->height = fake_h;
  pic->pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(fake_w) * fake_h, 4));
}

int32_t fake_tga(const char* path, int32_t offset, picture* pic) {
  calls.push_back({"tga_read", path, offset, 0});
  // Of the fakes only this one looks at the disk. The call is recorded first, so a failed try
  // shows up in the list too.
  if (!fs_exists(path)) return -1;
  fill(pic);
  return 0;
}
// Sets type and size but leaves pixels alone, as a header read has none to give.
int32_t fake_tga_header(const char* path, int32_t offset, picture* pic) {
  calls.push_back({"tga_read_header", path, offset, 0});
  pic->type = PIC_32BIT;
  pic->width = fake_w;
  pic->height = fake_h;
  return 0;
}
int32_t fake_packed_tga(const char* path, int32_t offset, int32_t size, picture* pic) {
  calls.push_back({"pic_load_packed_tga", path, offset, size});
  fill(pic);
  return 0;
}
int32_t fake_packed_stb(const char* path, int32_t offset, int32_t size, picture* pic) {
  calls.push_back({"pic_load_packed_stb", path, offset, size});
  fill(pic);
  return 0;
}
int32_t fake_stb(const char* path, int32_t offset, picture* pic) {
  calls.push_back({"pic_load_stb", path, offset, 0});
  fill(pic);
  return 0;
}
int32_t fake_jpeg(const char* path, int32_t offset, int32_t size, picture* pic) {
  calls.push_back({"jpeg_load_file", path, offset, size});
  fill(pic);
  // Success is 1 here and 0 in the tga and stb fakes; load_picture has to turn both into 0 for its
  // caller.
  return 1;
}
// Decodes at half size whenever the half holds the size asked.
int32_t fake_jpeg_reduced(const char* path, int32_t offset, int32_t size, picture* pic, int32_t min_w,
                          int32_t min_h, int32_t* full_w, int32_t* full_h) {
  calls.push_back({"jpeg_load_reduced " + std::to_string(min_w) + "x" + std::to_string(min_h), path, offset, size});
  *full_w = fake_w;
  *full_h = fake_h;
  // For 800 x 600 and a wanted 300 x 200, 800 >= 600 and 600 >= 400 hold, so it decodes 400 x 300.
  // For 500 x 400, 800 >= 1000 fails and the picture comes whole. A wanted height of 0 always
  // passes, leaving the width to decide.
  const bool half = fake_w >= 2 * min_w && fake_h >= 2 * min_h;
  const int32_t w = fake_w, h = fake_h;
  // fill takes its size from the globals, so they are halved for that one call and then put back;
  // otherwise the next load would start from the half.
  if (half) fake_w /= 2, fake_h /= 2;
  fill(pic);
  fake_w = w, fake_h = h;
  return 1;
}
void fake_resample(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t*, int32_t sw, int32_t sh, int32_t,
                   int32_t) {
  calls.push_back({"resample", std::to_string(sw) + "x" + std::to_string(sh), dw, dh});
  dst[int64_t{dw} * dh - 1] = 0x123456;  // the whole destination is there
}

class pictures : public asset {
 protected:
  void SetUp() override {
    // Overriding SetUp replaces the base version, so it has to be called by hand, before anything
    // here needs the scratch folder.
    asset::SetUp();
    calls.clear();
    fake_w = 4;
    fake_h = 2;
    // The braces set the slots not assigned below to null, and the header test relies on
    // pic_info_stb being one of them.
    picture_readers r{};
    r.tga_read = fake_tga;
    r.tga_read_header = fake_tga_header;
    r.pic_load_packed_tga = fake_packed_tga;
    r.pic_load_packed_stb = fake_packed_stb;
    r.pic_load_stb = fake_stb;
    r.jpeg_load_file = fake_jpeg;
    r.jpeg_load_reduced = fake_jpeg_reduced;
    r.gfx_resample_bilinear_rgb = fake_resample;
    asset_set_picture_readers(&r);  // pic_info_stb and the 8-bit resampler stay failing
  }
  picture pic{};
  // Works after a failed load as well, since free ignores null. Clearing the picture keeps one
  // row's size and pointer from passing for the next row's result.
  void release() {
    std::free(pic.pixels);
    pic = picture{};
  }
};

TEST_F(pictures, DataFolderPictureAfterPackMiss) {
  write_file("dat/pics/logo.tga", "tga bytes");
  EXPECT_EQ(load_picture("pics\\Logo.TGA", &pic, 0, -1), 0);
  EXPECT_EQ(count_logged("Datapack picture not found: pics\\logo.tga"), 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].reader, "tga_read");
  EXPECT_EQ(calls[0].path, "dat\\pics\\logo.tga");
  release();
}

TEST_F(pictures, ReaderChosenByLastThreeCharacters) {
  struct row {
    const char* name;
    const char* reader;  // null: no reader, FILEREAD ERROR
  };
  // For x.jpeg the three characters are "peg", so that ending needs a match of its own beside jpg.
  // The name "ga" has fewer than three, and must be refused without reading before its start. None
  // of these files exists: the fakes for jpeg and stb do not look.
  const row rows[] = {
      {"x.jpeg", "jpeg_load_file"}, {"x.JPG", "jpeg_load_file"}, {"x.png", "pic_load_stb"},
      {"x.bmp", "pic_load_stb"},    {"x.tif", nullptr},          {"ga", nullptr},
  };
  for (const row& r : rows) {
    calls.clear();
    logged().clear();
    const int32_t result = load_picture(r.name, &pic, 0, -1);
    if (r.reader) {
      EXPECT_EQ(result, 0) << r.name;
      ASSERT_EQ(calls.size(), 1u) << r.name;
      EXPECT_EQ(calls[0].reader, r.reader) << r.name;
      EXPECT_EQ(calls[0].offset, 0) << r.name;
      EXPECT_EQ(calls[0].size, 0) << r.name;
    } else {
      EXPECT_EQ(result, 1) << r.name;
      EXPECT_TRUE(calls.empty()) << r.name;
      EXPECT_EQ(count_logged(std::string("FILEREAD ERROR: ") + r.name), 1) << r.name;
    }
    release();
  }
}

TEST_F(pictures, PackEntriesReachThePackedReaders) {
  write_file("lumenvortex.dat", build({{"p\\a.tga", bytes_of("tga"), PACK_FORM_PACKED},
                                       {"p\\b.gif", bytes_of("gif!"), PACK_FORM_PACKED},
                                       {"p\\c.jpg", bytes_of("jpeg data"), PACK_FORM_PLAIN}}));
  ASSERT_EQ(datapack_open(""), 0);
  // Each reader gets the entry's own size beside its place: what follows it
  // in the pack is not the picture's.
  const char* names[] = {"P\\A.TGA", "p\\b.gif", "p\\c.jpg", "p\\C.JPG"};
  // The two jpg rows name the same entry. A height of -1 asks for the own size and leads to the
  // plain reader; a height of 1 leads to the reduced one.
  const int32_t want_h[] = {-1, -1, -1, 1};
  const char* readers[] = {"pic_load_packed_tga", "pic_load_packed_stb", "jpeg_load_file", "jpeg_load_reduced 2x1"};
  const char* lower[] = {"p\\a.tga", "p\\b.gif", "p\\c.jpg", "p\\c.jpg"};
  for (int i = 0; i < 4; i++) {
    calls.clear();
    EXPECT_EQ(load_picture(names[i], &pic, 2, want_h[i]), 0);
    // A row with a wanted size may add a resample call, so the test looks at the first call only.
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0].reader, readers[i]);
    EXPECT_EQ(calls[0].path, "lumenvortex.dat");
    EXPECT_EQ(calls[0].offset, pack_entry_offset(lower[i]));
    EXPECT_EQ(calls[0].size, pack_entry_size(lower[i]));
    release();
  }
  // Every name was found in the pack, so no miss is logged on the way.
  EXPECT_TRUE(logged().empty());
}

TEST_F(pictures, ResamplesOnlyWhenBothSidesDiffer) {
  struct row {
    int32_t w, h, want_w, want_h;
    int32_t out_w, out_h;
  };
  const row rows[] = {
      {640, 480, 640, 360, 640, 480},  // the width already matches
      {800, 600, 640, 360, 640, 360},
      {800, 600, 640, -1, 800, 600},   // own size asked
      {640, 480, 640, 480, 640, 480},
  };
  write_file("dat/p.tga", "x");
  for (const row& r : rows) {
    calls.clear();
    fake_w = r.w;
    fake_h = r.h;
    // release() does not lower the counter, so each row measures from its own starting value.
    const int64_t before = gfx_image_bytes;
    EXPECT_EQ(load_picture("p.tga", &pic, r.want_w, r.want_h), 0);
    EXPECT_EQ(pic.width, r.out_w);
    EXPECT_EQ(pic.height, r.out_h);
    EXPECT_EQ(calls.size(), r.out_w == r.w ? 1u : 2u);
    // Counted once, at the size the picture ends with.
    EXPECT_EQ(gfx_image_bytes - before, int64_t{r.out_w} * r.out_h * 4);
    release();
  }
}

// A JPEG with a size asked goes to the reduced reader; whether it is
// resampled is decided on its own size, and the resample reads what was
// decoded. The reduced read for a caller that fits the picture itself
// reports the own size and counts the decoded pixels.
TEST_F(pictures, JpegWithAWantedSizeIsReadReduced) {
  struct row {
    int32_t want_w, want_h;
    const char* resampled_from;  // null: not resampled
    int32_t out_w, out_h;
  } rows[] = {
      {300, 200, "400x300", 300, 200},  // decoded at half, then resampled
      {500, 400, "800x600", 500, 400},  // the half is too small: whole
      {800, 100, nullptr, 800, 600},    // the width matches: whole, exact
  };
  write_file("dat/p.jpg", "x");
  fake_w = 800;
  fake_h = 600;
  for (const row& r : rows) {
    calls.clear();
    EXPECT_EQ(load_picture("p.jpg", &pic, r.want_w, r.want_h), 0);
    ASSERT_EQ(calls.size(), r.resampled_from ? 2u : 1u);
    EXPECT_EQ(calls[0].reader, "jpeg_load_reduced " + std::to_string(r.want_w) + "x" + std::to_string(r.want_h));
    if (r.resampled_from) {
      EXPECT_EQ(calls[1].path, r.resampled_from);
    }
    EXPECT_EQ(pic.width, r.out_w);
    EXPECT_EQ(pic.height, r.out_h);
    release();
  }
  calls.clear();
  int32_t full_w = 0, full_h = 0;
  const int64_t before = gfx_image_bytes;
  // 800 >= 640 holds and the height of 0 sets no limit, so the half, 400 x 300, comes back without
  // a resample. That counts 480000 bytes, while full_w and full_h still give 800 x 600.
  EXPECT_EQ(load_picture_reduced("p.jpg", &pic, 320, 0, &full_w, &full_h), 0);
  EXPECT_EQ(calls[0].reader, "jpeg_load_reduced 320x0");
  EXPECT_EQ(pic.width, 400);
  EXPECT_EQ(full_w, 800);
  EXPECT_EQ(full_h, 600);
  EXPECT_EQ(gfx_image_bytes - before, 400 * 300 * 4);
  release();
  // Other kinds come whole, with their own size.
  write_file("dat/p.tga", "x");
  EXPECT_EQ(load_picture_reduced("p.tga", &pic, 320, 0, &full_w, &full_h), 0);
  EXPECT_EQ(pic.width, 800);
  EXPECT_EQ(full_w, 800);
  EXPECT_EQ(full_h, 600);
  release();
}

TEST_F(pictures, FailedResampleKeepsThePictureLoaded) {
  write_file("dat/p.tga", "x");
  fake_w = 8;
  fake_h = 8;
  // The injected failure hits whichever request comes next. Without this line the log's first
  // block, taken when the pack miss is logged, would use it up, and the resample would succeed.
  log_line("the log's own blocks are taken before the failing request");
  alloc_fail_next(1);
  // The result is 1 although the picture is there at its own 8 x 8 size, so a caller has to free
  // the pixels even on this error.
  EXPECT_EQ(load_picture("p.tga", &pic, 4, 4), 1);
  EXPECT_EQ(pic.width, 8);
  EXPECT_NE(pic.pixels, nullptr);
  EXPECT_EQ(count_logged("FILEREAD ERROR: p.tga"), 1);
  EXPECT_EQ(alloc_error, 0);
  release();
}

TEST_F(pictures, HeaderReadsOnlyWhatItNeeds) {
  write_file("dat/h.tga", "x");
  EXPECT_EQ(load_picture_header("H.tga", &pic), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].reader, "tga_read_header");
  EXPECT_EQ(pic.width, 4);

  // A png inside the pack has its header read by decoding the whole entry, so pixels and their
  // count have to be undone before the call returns.
  write_file("lumenvortex.dat", build({{"h.png", bytes_of("png"), PACK_FORM_PACKED}}));
  ASSERT_EQ(datapack_open(""), 0);
  calls.clear();
  const int64_t before = gfx_image_bytes;
  EXPECT_EQ(load_picture_header("h.png", &pic), 0);
  EXPECT_EQ(calls[0].reader, "pic_load_packed_stb");
  EXPECT_EQ(pic.pixels, nullptr);  // decoded and released again
  EXPECT_EQ(gfx_image_bytes, before);

  // pic_info_stb is not connected in this fixture: the header read fails.
  EXPECT_EQ(load_picture_header("other.png", &pic), 1);
  EXPECT_EQ(count_logged("FILEREAD PIC HEADER ERROR: other.png"), 1);
}

// Uses the plain asset fixture because the pictures fixture would connect the fakes.
TEST_F(asset, UnconnectedReadersFail) {
  write_file("dat/p.tga", "x");
  picture pic{};
  EXPECT_EQ(load_picture("p.tga", &pic, 0, -1), 1);
  EXPECT_EQ(count_logged("FILEREAD ERROR: p.tga"), 1);
}

// --- Opening and creating ----------------------------------------------------

TEST_F(asset, AssetOpenPrefersThePackThenTheDataFolder) {
  write_file("dat/only.bin", "disk");
  // Lies outside the scratch folder, so the test has to remove it itself further down.
  write_file("/tmp/lv_full_path_probe.bin", "full");
  write_file("lumenvortex.dat", build({{"x\\both.bin", bytes_of("pack bytes"), PACK_FORM_PLAIN}}));
  write_file("dat/x/both.bin", "disk bytes");
  ASSERT_EQ(datapack_open(""), 0);
  struct row {
    const char* name;
    const char* bytes;  // null: -1
  };
  // x\both.bin exists in the pack and on disk with different first bytes, which shows that the
  // pack wins.
  const row rows[] = {{"X\\Both.bin", "pack"}, {"ONLY.bin", "disk"},
                      {"/tmp/lv_full_path_probe.bin", "full"}, {"missing", nullptr}};
  for (const row& r : rows) {
    asset_file f = asset_open(r.name);
    EXPECT_EQ(asset_exists(r.name), r.bytes ? 1 : 0) << r.name;
    if (!r.bytes) {
      EXPECT_EQ(f.fd, -1) << r.name;
      continue;
    }
    ASSERT_GE(f.fd, 0) << r.name;
    // Four bytes are read into five zeroed ones, so the last stays as the terminator for the
    // string compare.
    char buf[5] = {};
    asset_read(&f, buf, 4);
    asset_close(&f);
    EXPECT_STREQ(buf, r.bytes) << r.name;
  }
  EXPECT_EQ(asset_size("x\\both.bin"), 10);
  EXPECT_EQ(asset_size("only.bin"), 4);
  EXPECT_EQ(asset_size("missing"), -1);
  std::filesystem::remove("/tmp/lv_full_path_probe.bin");

  // A pack that has gone away sets the error flag.
  std::filesystem::remove("lumenvortex.dat");
  // The pack's listing is still in memory, so the name is found but its file cannot be opened. The
  // result is a failure with the flag set, not the copy in dat/x.
  EXPECT_EQ(asset_open("x\\both.bin").fd, -1);
  EXPECT_EQ(alloc_error, 1);
}

TEST_F(asset, FileCreateNumbersExistingNames) {
  write_file("dat/rec.lvt", "0");
  write_file("dat/rec001.lvt", "1");
  std::string created;
  // With 0 for overwriting, an existing name gets a three-digit number before its dot: rec.lvt and
  // rec001.lvt are taken, so the file becomes rec002.lvt.
  int fd = file_create("rec.lvt", 0, 1, &created);
  ASSERT_GE(fd, 0);
  fs_close(fd);
  EXPECT_TRUE(std::filesystem::exists("dat/rec002.lvt"));
  EXPECT_EQ(created, "rec002.lvt");  // the name it got, without the folder
  fd = file_create("new.lvt", 0, 1, &created);
  fs_close(fd);
  EXPECT_EQ(created, "new.lvt");

  write_file("dat/rec", "no dot");
  // Without a dot the number goes at the end and a dot still follows it, giving "rec001.".
  fd = file_create("rec", 0, 1);
  ASSERT_GE(fd, 0);
  fs_close(fd);
  EXPECT_TRUE(std::filesystem::exists("dat/rec001."));

  EXPECT_EQ(file_create("no\\such\\folder\\x", 0, 1), -1);
}

// Reads the mode bits instead of trying to write, because root may write to a read-only file. A
// missing file gives false as well.
bool owner_writable(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && (st.st_mode & S_IWUSR);
}

TEST_F(asset, OverwriteReplacesReadOnlyFilesAndChmodMapsTheWriteBit) {
  write_file("dat/locked.lvs", "old contents");
  EXPECT_EQ(dat_chmod("locked.lvs", 0x100), 0);
  EXPECT_FALSE(owner_writable("dat/locked.lvs"));

  const int fd = file_create("locked.lvs", 1, 1);
  ASSERT_GE(fd, 0);
  // Shorter than the old contents, so bytes left over from them would show in the compare below.
  fs_write(fd, "new", 3);
  fs_close(fd);
  const std::vector<uint8_t> now = read_file("dat/locked.lvs");
  EXPECT_EQ(std::string(now.begin(), now.end()), "new");

  // Locked again first, so that 0x180 has something to change. The two modes differ in 0x80, the
  // bit that decides whether the owner may write.
  EXPECT_EQ(dat_chmod("locked.lvs", 0x100), 0);
  EXPECT_EQ(dat_chmod("locked.lvs", 0x180), 0);
  EXPECT_TRUE(owner_writable("dat/locked.lvs"));
  EXPECT_EQ(dat_chmod("absent.lvs", 0x180), -1);

  file_delete("locked.lvs", 1);
  EXPECT_FALSE(std::filesystem::exists("dat/locked.lvs"));
  file_delete("locked.lvs", 1);  // a missing file is no error
}

// --- Line readers ---------------------------------------------------------

struct line_case {
  const char* what;
  std::string text;
  std::vector<std::string> lines;  // delivered with result 1, then 0
};

// The buffer holds 128, so 200 characters come as 127 and 73, each with a terminator. Byte 15 ends
// a line like LF, but alone it gives no line, where a lone LF gives an empty one. The literals are
// broken after \x0f because c and d are hex digits and would become part of the escape.
const line_case line_cases[] = {
    {"CR dropped, LF ends", std::string("a\r\nb"), {"a", "b"}},
    {"200 characters", std::string(200, 'z'), {std::string(127, 'z'), std::string(73, 'z')}},
    {"byte 15 splits", std::string("ab\x0f" "cd"), {"ab", "cd"}},
    {"byte 15 alone", std::string("\x0f"), {}},
    {"empty lines count", std::string("\n\nx"), {"", "", "x"}},
    {"CR inside a line", std::string("a\rb\n"), {"ab"}},
};

TEST(line_readers, MemReadLine) {
  for (const line_case& c : line_cases) {
    const int32_t len = static_cast<int32_t>(c.text.size());
    int32_t pos = 0;
    char out[128];
    for (const std::string& want : c.lines) {
      EXPECT_EQ(mem_read_line(c.text.data(), &len, &pos, out, 128, 0), 1) << c.what;
      EXPECT_EQ(std::string(out), want) << c.what;
    }
    // Once the lines are used up, a call returns 0, empties the buffer and leaves pos at the end,
    // so the last line cannot be taken for a new one.
    EXPECT_EQ(mem_read_line(c.text.data(), &len, &pos, out, 128, 0), 0) << c.what;
    EXPECT_STREQ(out, "") << c.what;
    EXPECT_EQ(pos, len) << c.what;
  }
}

TEST_F(asset, FileReadLineTrimsAndStopsAtByte15) {
  write_file("dat/lines.txt", std::string("  Hello \nAB\x0f" "C\n"));
  asset_file f = asset_open("lines.txt");
  ASSERT_GE(f.fd, 0);
  char out[128];
  // The trim argument also lower-cases: "  Hello " becomes "hello", while AB, read with 0, keeps
  // its capitals.
  EXPECT_EQ(file_read_line(&f, out, 128, 1), 1);
  EXPECT_STREQ(out, "hello");
  EXPECT_EQ(file_read_line(&f, out, 128, 0), 1);
  EXPECT_STREQ(out, "AB");
  EXPECT_EQ(file_read_line(&f, out, 128, 0), 1);
  EXPECT_STREQ(out, "C");
  EXPECT_EQ(file_read_line(&f, out, 128, 0), 0);
  asset_close(&f);
}

// The lines of a file, by either reader, with or without trimming.
std::vector<std::string> lines_of(const char* name, bool by_block, uint8_t trim) {
  std::vector<std::string> lines;
  asset_file in = asset_open(name);
  if (in.fd < 0) return {"does not open"};
  file_lines f;
  // Opened for either reader, so this call must not move the file's position: file_read_line still
  // has to start at the first byte.
  file_lines_open(&f, &in);
  char line[128];
  while (by_block ? file_lines_read(&f, line, 128, trim) : file_read_line(&in, line, 128, trim)) lines.push_back(line);
  // Adds what the buffer holds after the read that returned 0, so the readers are compared on that
  // too.
  lines.push_back(std::string("end ") + line);
  asset_close(&in);
  return lines;
}

// The block reader hands out file_read_line's lines, also across its block
// boundary, with and without trimming; from a pack entry stored packed as
// from the data folder.
TEST_F(asset, FileLinesReadAsFileReadLine) {
  std::string text = "  Hello \nAB\x0f" "C\r\n";
  // The x run fills the text up to 4090 bytes, which puts byte 4096 inside the word "Across", so
  // that line starts before it and ends after it.
  text += std::string(4090 - text.size(), 'x') + "\n  Across The Block\r\n" + std::string(300, 'y') + "\nLast";
  write_file("dat/block.txt", text);
  write_file("lumenvortex.dat", build({{"packed.txt", bytes_of(text), PACK_FORM_PACKED}}));
  ASSERT_EQ(datapack_open(""), 0);
  for (const uint8_t trim : {uint8_t{0}, uint8_t{1}}) {
    const std::vector<std::string> want = lines_of("block.txt", false, trim);
    // There are 42: three short lines, 33 from the 4075 x, the line across the boundary, three
    // from the 300 y, "Last", and the closing "end" entry.
    EXPECT_GT(want.size(), 40u);  // the long runs of x and y give lines of 127
    EXPECT_EQ(lines_of("block.txt", true, trim), want);
    EXPECT_EQ(lines_of("packed.txt", false, trim), want);
    EXPECT_EQ(lines_of("packed.txt", true, trim), want);
  }
}

TEST(line_readers, BufferedReaderKeepsByte15AndNeverTrims) {
  const std::string text = "  A\x0f" "b \r\n" + std::string(30, 'q');
  // Taken from the heap because the reader takes the block over: the test never frees it, and
  // line_reader_close leaves the buffer null.
  char* block = static_cast<char*>(std::malloc(text.size()));
  std::memcpy(block, text.data(), text.size());
  line_reader r{};
  line_reader_open_text(&r, &block, static_cast<int32_t>(text.size()));
  // Room for 20 characters and the terminator, so the 30 q come as 20 and 10. In the first line
  // only the CR is dropped; the spaces stay.
  char out[21];
  EXPECT_EQ(line_reader_read(&r, out, 21), 1);
  EXPECT_EQ(std::string(out), "  A\x0f" "b ");
  EXPECT_EQ(line_reader_read(&r, out, 21), 1);
  EXPECT_EQ(std::string(out), std::string(20, 'q'));
  EXPECT_EQ(line_reader_read(&r, out, 21), 1);
  EXPECT_EQ(std::string(out), std::string(10, 'q'));
  EXPECT_EQ(line_reader_read(&r, out, 21), 0);
  line_reader_close(&r);
  EXPECT_EQ(r.buffer, nullptr);
}

TEST_F(asset, BufferedReaderOnADescriptorReadsBlockByBlock) {
  write_file("blocks.txt", "one\ntwo\nthree");
  line_reader r{};
  r.fd = fs_open("blocks.txt", FS_READ);
  // With three bytes at a time, "one" fills the first block and its LF opens the second, and "two"
  // and "three" are cut between blocks. The total of 13 is the whole file's length.
  r.capacity = 3;
  r.buffer = static_cast<char*>(std::malloc(3));
  r.total = 13;
  char out[16];
  for (const char* want : {"one", "two", "three"}) {
    EXPECT_EQ(line_reader_read(&r, out, 16), 1);
    EXPECT_STREQ(out, want);
  }
  EXPECT_EQ(line_reader_read(&r, out, 16), 0);
  line_reader_close(&r);
}

// --- Folders ---------------------------------------------------------------

std::vector<std::string> listed;
// The callback has no argument for a caller's own data, so the names go to a global list, which
// the test clears first.
void collect(const char* folder, const char* name) { listed.push_back(std::string(folder) + "|" + name); }

TEST_F(asset, FolderSearches) {
  write_file("dat/pics/a1.tga", "x");
  write_file("dat/pics/a2.tga", "x");
  write_file("dat/pics/b10.tga", "x");
  write_file("dat/pics/Sub/deep/c.TGA", "x");
  write_file("dat/pics/sub2/d.txt", "x");

  struct row {
    const char* pattern;
    int32_t count;
    const char* first;
  };
  // Matching ignores case, so s* finds both Sub and sub2, and *.* finds names without a dot too.
  // The 7 are ".", "..", Sub, a1.tga, a2.tga, b10.tga and sub2; c.TGA lies deeper and is not
  // counted.
  const row rows[] = {
      {"pics\\a?.tga", 2, "a1.tga"}, {"pics\\*.tga", 3, "a1.tga"}, {"pics\\s*", 2, "Sub"},
      {"pics\\*", 7, "."},           {"pics\\*.*", 7, "."},        {"pics\\z*", 0, nullptr},
      {"nowhere\\*", 0, nullptr},
  };
  for (const row& r : rows) {
    EXPECT_EQ(dir_count(r.pattern, 0), r.count) << r.pattern;
    uint8_t is_dir = 7;
    const char* first = dir_get_entry(r.pattern, 0, 0, &is_dir);
    if (r.first) {
      EXPECT_STREQ(first, r.first) << r.pattern;
    } else {
      EXPECT_EQ(first, nullptr) << r.pattern;
    }
    // The count is the first index past the end, and asking for it gives null, also when nothing
    // matched and it is 0.
    EXPECT_EQ(dir_get_entry(r.pattern, r.count, 0, &is_dir), nullptr) << r.pattern;
  }
  // Neither 0 nor 1, so the checks below show that the call set it.
  uint8_t is_dir = 7;
  // Sorted by name, byte for byte: ".", "..", "Sub", "a1.tga", ...
  EXPECT_STREQ(dir_get_entry("pics\\*", 2, 0, &is_dir), "Sub");
  EXPECT_EQ(is_dir, 1);
  // A last argument of 1 takes the pattern as it stands, where 0 puts the data folder in front.
  EXPECT_STREQ(dir_get_entry("dat\\pics\\*", 3, 1, &is_dir), "a1.tga");
  EXPECT_EQ(is_dir, 0);
  // One search gives the same listing as counting and fetching.
  const std::vector<dir_entry> all = dir_entries("pics\\*", 0);
  ASSERT_EQ(int32_t(all.size()), dir_count("pics\\*", 0));
  for (int32_t i = 0; i < int32_t(all.size()); ++i) {
    EXPECT_EQ(all[size_t(i)].name, dir_get_entry("pics\\*", i, 0, &is_dir));
    EXPECT_EQ(all[size_t(i)].is_dir, is_dir);
  }
  EXPECT_TRUE(dir_entries("nowhere\\*", 0).empty());
  // The flag works the other way round from the folder searches: here 1 means inside the data
  // folder and 0 takes the path as given.
  EXPECT_EQ(file_exists("pics\\b*.tga", 1), 1);
  EXPECT_EQ(file_exists("pics\\b*.jpg", 1), 0);
  EXPECT_EQ(file_exists("dat\\pics", 0), 1);

  listed.clear();
  EXPECT_EQ(dir_list("pics", nullptr, collect, 0), 5);
  EXPECT_EQ(count_logged("dir: Sub"), 1);
  EXPECT_EQ(count_logged("dir: deep"), 1);
  EXPECT_NE(std::find(listed.begin(), listed.end(), "pics|a1.tga"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "dat\\pics\\Sub\\deep|c.tga"), listed.end());
}

TEST_F(asset, DrivesAndCurrentFolder) {
  EXPECT_EQ(drives_mask(), 0u);
  char out[4096];
  const int32_t len = current_dir(out, sizeof out);
  EXPECT_EQ(len, static_cast<int32_t>(std::strlen(out)));
  EXPECT_EQ(std::filesystem::path(out), std::filesystem::current_path());
  char tiny[2];
  // A path that does not fit gives 0 instead of a shortened path.
  EXPECT_EQ(current_dir(tiny, sizeof tiny), 0);
}

}  // namespace
