/*
 * Builds packs in memory, writes them as a program file or as lumenvortex.dat, opens them with
 * datapack_open and checks what the lookups and loaders then return. The opened directory is
 * shared state that the lookups and loaders read, so each test opens its pack first and a later
 * open replaces the earlier one. Damage is made by editing the built bytes at positions counted
 * from the end of the file, which also works when a program's bytes come first.
 */
#include "core/base/datapack.h"

#include <cctype>
#include <cstdlib>

#include "core/base/crt.h"
#include "plat/fs.h"
#include "tests/core/base/pack_fixture.h"

namespace {

using namespace pack_test;

class datapack : public scratch {};

// Two bytes in three come from a generator with a fixed seed, so each run gets the same data. The
// third is the low byte of its index: b[3] is 3 and b[258] is 2.
std::vector<uint8_t> noise_bytes(size_t n) {
  crt_srand(7);
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i % 3 ? crt_rand() : i);
  return b;
}

// Built once and kept for the whole run, so the reference stays valid. The round trip test relies
// on item 2 being the plain one. Names carry capitals on purpose, for the tests of letter case.
const std::vector<pack_item>& round_trip_items() {
  static const std::vector<pack_item> items = {
      {"Empty.TXT", {}, PACK_FORM_PACKED},
      {"data\\Blob.BIN", noise_bytes(1 << 20), PACK_FORM_PACKED},
      {"pics\\Photo.JPG", bytes_of("not really a jpeg, read in place"), PACK_FORM_PLAIN},
      {"scripts\\run.lvt", bytes_of("00:00:01.000 fade,1\r\nEOF\r\n"), PACK_FORM_PACKED},
  };
  return items;
}

// tolower is undefined for negative values other than EOF, hence the cast to unsigned char first.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Loads through load_file and frees the block. A missing entry leaves -1 in size and gives an
// empty string, so callers that must tell it from an empty entry look at size.
std::string load(const char* name, int32_t* size) {
  char* text = nullptr;
  *size = load_file(name, &text, 0);
  std::string s = text ? std::string(text, static_cast<size_t>(*size)) : "";
  if (text) {
    // The block is one byte longer than the size: a zero follows the content.
    EXPECT_EQ(text[*size], 0);
    std::free(text);
  }
  return s;
}

TEST_F(datapack, RoundTripOfPlainAndPackedEntries) {
  const auto& items = round_trip_items();
  const std::vector<uint8_t> pack = build(items);
  write_file("lumenvortex.dat", pack);

  EXPECT_EQ(datapack_open("no-such-program"), 0);
  EXPECT_STREQ(pack_path(), "lumenvortex.dat");
  EXPECT_EQ(pack_file_size(), static_cast<int64_t>(pack.size()));
  ASSERT_EQ(pack_entry_count(), 4);

  // Offsets count back from the end: the last entry sits just before the
  // filler and the directory, each earlier one before the next.
  const int32_t n = pack_entry_count();
  // From the end of the file: a 77-byte trailer, one 261-byte record per entry, then 4 bytes of
  // filler. With 4 entries that is 81 + 1044 = 1125 bytes behind the last entry's data.
  EXPECT_EQ(pack_entry_offset_at(n - 1), 81 + 261 * n + pack_entry_size_at(n - 1));
  for (int32_t i = n - 2; i >= 0; i--)
    EXPECT_EQ(pack_entry_offset_at(i), pack_entry_offset_at(i + 1) + pack_entry_size_at(i));
  // This pack has no program in front of it, so the first entry begins right behind the start
  // banner.
  EXPECT_EQ(pack_file_size() - pack_entry_offset_at(0), PACK_BANNER_LEN);

  for (const pack_item& item : items) {
    if (item.form != PACK_FORM_PACKED) continue;
    int32_t size;
    // The counter keeps growing across loads, so the test compares the difference.
    const int64_t before = gfx_image_bytes;
    const std::string got = load(item.name.c_str(), &size);
    EXPECT_EQ(size, static_cast<int32_t>(item.bytes.size())) << item.name;
    EXPECT_TRUE(got == std::string(item.bytes.begin(), item.bytes.end())) << item.name;
    // The scrambled stream and the result block are both counted.
    const int32_t stored = pack_entry_size(lower(item.name).c_str());
    // Four bytes of the stored entry are left out of the count, and the result block includes its
    // closing zero. The empty entry therefore still adds stored - 4 + 1.
    EXPECT_EQ(gfx_image_bytes - before, (stored - 4) + size + 1) << item.name;
  }

  // The plain entry is read in place, to its own end.
  std::string plain;
  ASSERT_TRUE(read_asset("PICS\\photo.jpg", &plain));
  EXPECT_TRUE(plain == std::string(items[2].bytes.begin(), items[2].bytes.end()));
}

TEST_F(datapack, LookupsCompareNamesUnchanged) {
  write_file("lumenvortex.dat", build(round_trip_items()));
  ASSERT_EQ(datapack_open(""), 0);
  // The directory holds the name in lower case although the item was built as Photo.JPG. For an
  // absent name the offset is 0 and the size is -1.
  EXPECT_GT(pack_entry_offset("pics\\photo.jpg"), 0);
  EXPECT_EQ(pack_entry_offset("Pics\\Photo.JPG"), 0);
  EXPECT_EQ(pack_entry_size("Pics\\Photo.JPG"), -1);
  // The loaders lower-case their copy, so any case finds the entry.
  int32_t size;
  EXPECT_EQ(load("SCRIPTS\\Run.LVT", &size), "00:00:01.000 fade,1\r\nEOF\r\n");
  // A name longer than 255 characters is absent, never cut into another.
  const std::string longer = std::string(300, 'a');
  EXPECT_EQ(pack_entry_size(longer.c_str()), -1);
}

// One small pack: a program's bytes, then the pack.
std::vector<uint8_t> program_with_pack(const std::vector<pack_item>& items) {
  // The literal is split because E is a hex digit: written in one piece, the escape would run on
  // into it.
  return build(items, bytes_of("\x7f" "ELF pretend program bytes"));
}

// The two packs hold different names, so a lookup tells which file was opened.
const std::vector<pack_item> one_entry = {{"a.txt", bytes_of("from the pack"), PACK_FORM_PACKED}};
const std::vector<pack_item> other_entry = {{"b.txt", bytes_of("separate"), PACK_FORM_PACKED}};

TEST_F(datapack, AppendedPackIsUsed) {
  write_file("prog", program_with_pack(one_entry));
  write_file("lumenvortex.dat", build(other_entry));
  EXPECT_EQ(datapack_open("prog"), 0);
  EXPECT_STREQ(pack_path(), "prog");
  int32_t size;
  EXPECT_EQ(load("a.txt", &size), "from the pack");
  // The separate file is not merged in: once the program's own pack is used, its entries are
  // absent.
  EXPECT_EQ(pack_entry_size("b.txt"), -1);
}

TEST_F(datapack, QuotedProgramPath) {
  write_file("my prog", program_with_pack(one_entry));
  // The quotes end the path, and the arguments after them are ignored.
  EXPECT_EQ(datapack_open("\"my prog\" --fullscreen"), 0);
  EXPECT_STREQ(pack_path(), "my prog");
  EXPECT_GT(pack_entry_offset("a.txt"), 0);
}

TEST_F(datapack, ProgramWithoutPackFallsBackToSeparateFile) {
  // 500 bytes leave room for a 77-byte trailer, so the length alone does not rule out a pack.
  write_file("prog", bytes_of(std::string(500, 'p')));
  write_file("lumenvortex.dat", build(other_entry));
  EXPECT_EQ(datapack_open("prog"), 0);
  EXPECT_STREQ(pack_path(), "lumenvortex.dat");
  EXPECT_GT(pack_entry_offset("b.txt"), 0);
  EXPECT_EQ(pack_entry_size("a.txt"), -1);
}

TEST_F(datapack, NoPackAnywhereGivesAnEmptyDirectory) {
  // Four bytes are shorter than the trailer itself. Finding no pack is not an error: the open
  // returns 0, and each later load reports its own miss.
  write_file("prog", bytes_of("tiny"));
  EXPECT_EQ(datapack_open("prog"), 0);
  EXPECT_STREQ(pack_path(), "");
  EXPECT_EQ(pack_entry_count(), 0);
  EXPECT_EQ(pack_entry_offset("a.txt"), 0);
  EXPECT_EQ(pack_entry_size("a.txt"), -1);
  int32_t size;
  load("a.txt", &size);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(count_logged("Datapack file not found: a.txt"), 1);
}

TEST_F(datapack, EmptyPackWithEmptyFoldIsAccepted) {
  write_file("lumenvortex.dat", build({}));
  EXPECT_EQ(datapack_open("prog"), 0);
  // The path tells an empty pack from no pack at all, since both have zero entries.
  EXPECT_STREQ(pack_path(), "lumenvortex.dat");
  EXPECT_EQ(pack_entry_count(), 0);
}

// A damaged pack in either file: what datapack_open answers and logs, and
// which file it then uses.
struct damage_case {
  const char* what;
  void (*damage)(std::vector<uint8_t>* pack);
  bool in_program;     // damaged pack appended to the program, a good one beside it
  int32_t result;
  const char* message;  // logged once, or null for none
  const char* path;     // pack_path afterwards
};

// Byte 12 of the trailer, which starts 77 bytes before the end.
void old_version(std::vector<uint8_t>* p) { (*p)[p->size() - 77 + 12] = 2; }
// Passes false and expects the crc message, whereas entry_outside and negative_size pass true and
// expect the header one.
void size_changed(std::vector<uint8_t>* p) { set_entry_size(p, 0, 5, false); }
// The trailer stores, masked, the distance from the end of the file back to the start banner.
// Unmasking it finds the banner's first byte, also behind a program.
void bad_start_banner(std::vector<uint8_t>* p) {
  (*p)[p->size() - (pack_get_u32(p->data() + p->size() - 69) ^ PACK_DISTANCE_MASK)]++;
}
void bad_trailer_banner(std::vector<uint8_t>* p) { p->back() ^= 1; }
// The entry count is stored masked, 73 bytes before the end.
void too_many_entries(std::vector<uint8_t>* p) { pack_put_u32(p->data() + p->size() - 73, 1025 ^ PACK_COUNT_MASK); }
void entry_outside(std::vector<uint8_t>* p) { set_entry_size(p, 0, 5000, true); }
// As a signed 32-bit number this is -2147483647.
void negative_size(std::vector<uint8_t>* p) { set_entry_size(p, 0, 0x80000001u, true); }
// Puts the start banner 100 bytes before the beginning of the file.
void distance_too_far(std::vector<uint8_t>* p) {
  pack_put_u32(p->data() + p->size() - 69, static_cast<uint32_t>(p->size() + 100) ^ PACK_DISTANCE_MASK);
}

// An appended pack with a wrong version or start banner counts as no pack, so the separate file is
// used and nothing is logged. Once those match, further damage is an error, even with a good pack
// beside it. A damaged separate pack has nothing to fall back on and gives -1.
const damage_case damage_cases[] = {
    {"separate pack of version 2", old_version, false, -1, "datapack version", ""},
    {"separate pack, trailer banner", bad_trailer_banner, false, -1, "datapack version", ""},
    {"separate pack, one size changed", size_changed, false, -1, "datapack crc", ""},
    {"appended pack, one size changed", size_changed, true, -1, "datapack crc", ""},
    {"separate pack, banner at the start", bad_start_banner, false, -1, "datapack header", ""},
    {"appended pack, banner at the start", bad_start_banner, true, 0, nullptr, "lumenvortex.dat"},
    {"appended pack of version 2", old_version, true, 0, nullptr, "lumenvortex.dat"},
    {"separate pack, distance past the file", distance_too_far, false, -1, "datapack header", ""},
    {"separate pack, 1025 entries", too_many_entries, false, -1, "datapack header", ""},
    {"appended pack, 1025 entries", too_many_entries, true, -1, "datapack header", ""},
    {"entry outside the data area", entry_outside, false, -1, "datapack header", ""},
    {"appended, entry outside the data area", entry_outside, true, -1, "datapack header", ""},
    {"entry size above 2 GB", negative_size, false, -1, "datapack header", ""},
};

TEST_F(datapack, DamagedPacks) {
  const std::vector<pack_item> items = {{"a.txt", bytes_of("from the pack"), PACK_FORM_PACKED},
                                        {"b.txt", bytes_of("second"), PACK_FORM_PLAIN}};
  for (const damage_case& c : damage_cases) {
    // The log is emptied for each case because the checks count messages.
    logged().clear();
    std::vector<uint8_t> bad = c.in_program ? program_with_pack(items) : build(items);
    c.damage(&bad);
    // A program left from an earlier case would be opened in place of the separate pack under
    // test.
    std::filesystem::remove("prog");
    if (c.in_program) {
      write_file("prog", bad);
      write_file("lumenvortex.dat", build(other_entry));
    } else {
      write_file("lumenvortex.dat", bad);
    }
    EXPECT_EQ(datapack_open("prog"), c.result) << c.what;
    EXPECT_STREQ(pack_path(), c.path) << c.what;
    if (c.message) {
      EXPECT_EQ(count_logged(c.message), 1) << c.what;
      EXPECT_EQ(pack_entry_count(), 0) << c.what;
    } else {
      EXPECT_TRUE(logged().empty()) << c.what;
      // Both packs hold a b.txt, so it is the path check above that proves which file is in use.
      EXPECT_GT(pack_entry_offset("b.txt"), 0) << c.what;
    }
  }
}

TEST_F(datapack, NameWithoutTerminatorEndsAtItsLastByte) {
  std::vector<uint8_t> pack = build({{"x", bytes_of("data"), PACK_FORM_PLAIN}});
  // The single directory record sits right before the trailer.
  uint8_t* rec = pack.data() + pack.size() - 77 - 261;
  // Each name byte is stored XORed with a value that depends on its position. Filling the whole
  // field with n leaves no zero to end the name.
  for (int p = 0; p < PACK_NAME_LEN; p++) rec[p] = static_cast<uint8_t>('n' ^ pack_name_byte(p));
  write_file("lumenvortex.dat", pack);
  ASSERT_EQ(datapack_open(""), 0);
  EXPECT_EQ(std::string(pack_entry_name(0)), std::string(255, 'n'));
  EXPECT_EQ(pack_entry_size(std::string(255, 'n').c_str()), 4);
}

// Every single damaged byte of a small pack is refused or read without a
// fault: the sanitizers watch the loaders walk whatever the directory says.
TEST_F(datapack, EveryDamagedByteIsHandled) {
  const std::vector<pack_item> items = {{"a.txt", bytes_of("packed text, packed text, packed"), PACK_FORM_PACKED},
                                        {"b.jpg", bytes_of("plain"), PACK_FORM_PLAIN}};
  const std::vector<uint8_t> good = build(items);
  for (size_t i = 0; i < good.size(); i++) {
    // One flip changes a single bit, the other inverts the whole byte.
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0xFF}}) {
      std::vector<uint8_t> bad = good;
      bad[i] ^= flip;
      write_file("lumenvortex.dat", bad);
      if (datapack_open("") != 0) continue;
      for (int32_t e = 0; e < pack_entry_count(); e++) {
        char* text = nullptr;
        // Both loaders run on both entries whatever their form. A damaged entry may load or fail,
        // but the size and the pointer must agree.
        const int32_t size = load_file(pack_entry_name(e), &text, 0);
        if (size >= 0) {
          EXPECT_EQ(text[size], 0);
          std::free(text);
        } else {
          EXPECT_EQ(text, nullptr);
        }
        std::string plain;
        read_asset(pack_entry_name(e), &plain);
      }
    }
  }
}

}  // namespace
