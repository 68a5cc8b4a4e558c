/*
 * Tests the pack writer from the item list to the finished bytes. Some cases call pack_build in
 * memory and check its limits or compare its output with a pack assembled here by hand from zlib's
 * own calls. Others write the result to lumenvortex.dat, open it with datapack_open and read the
 * entries back through the engine's readers, so that writer and readers are held to the same
 * layout. The last covers the text list that names a pack's entries and sources.
 */
#include "tools/mkpack/pack_writer.h"

#include <zlib.h>

#include "tests/core/base/pack_fixture.h"

namespace {

using namespace pack_test;

TEST(pack_writer, RefusesWhatTheFormatCannotHold) {
  std::vector<uint8_t> out;
  std::string error;
  // One entry more than the limit. All share the name "x", so the accepted build of 1024 below
  // also shows that pack_build does not refuse duplicate names.
  std::vector<pack_item> many(1025, pack_item{"x", {}, PACK_FORM_PLAIN});
  EXPECT_FALSE(pack_build(many, &out, &error));
  EXPECT_EQ(error, "more than 1024 entries");
  many.resize(1024);
  out.clear();
  EXPECT_TRUE(pack_build(many, &out, &error));

  // Lengths 0 and 256 lie just outside the accepted range of 1 to 255; the upper end is tried
  // below.
  for (const std::string& name : {std::string(), std::string(256, 'n')}) {
    out.clear();
    EXPECT_FALSE(pack_build({{name, {}, PACK_FORM_PLAIN}}, &out, &error)) << name.size();
  }
  out.clear();
  EXPECT_TRUE(pack_build({{std::string(255, 'n'), {}, PACK_FORM_PLAIN}}, &out, &error));
}

TEST(pack_writer, FormsByExtension) {
  struct row {
    const char* name;
    pack_form form;
  };
  // The upper-case JPG shows that case does not matter in the extension, and a name without one
  // falls to the packed form.
  const row rows[] = {{"a\\b.JPG", PACK_FORM_PLAIN}, {"x.jpeg", PACK_FORM_PLAIN}, {"f.ttf", PACK_FORM_PLAIN},
                      {"m.3ds", PACK_FORM_PLAIN},    {"p.tga", PACK_FORM_PACKED}, {"noext", PACK_FORM_PACKED}};
  for (const row& r : rows) EXPECT_EQ(pack_form_for(r.name), r.form) << r.name;
}

// The entries of one pack are stored one after another behind the banner,
// each packed one as its length and zlib's level 9 stream of its bytes
// (compress2's, scrambled): whatever entries came before it in the pack.
TEST(pack_writer, EveryPackedEntryHoldsTheLevelNineStreamOfItsBytes) {
  std::vector<uint8_t> noise(100000);
  uint32_t x = 7;
  // A fixed seed and wrapping unsigned arithmetic give the same bytes on every run. The low bits
  // of such a generator repeat after short cycles, so bits 16 to 23 are taken.
  for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  std::string lines;
  for (int i = 0; i < 4000; ++i) lines += "00:00:" + std::to_string(i % 60) + ".000,mixer,cross_fade," + std::to_string(i) + "\r\n";
  // The first and last items hold the same bytes with large, empty, plain and noisy ones between
  // them, so compressor state carried from one entry to the next would make the last stream
  // differ.
  const std::vector<pack_item> items = {{"a.lvs", bytes_of("log,a\r\n"), PACK_FORM_PACKED},
                                        {"empty.txt", {}, PACK_FORM_PACKED},
                                        {"lines.lvs", bytes_of(lines), PACK_FORM_PACKED},
                                        {"p.jpg", bytes_of("plain"), PACK_FORM_PLAIN},
                                        {"noise.dat", noise, PACK_FORM_PACKED},
                                        {"b.lvs", bytes_of("log,a\r\n"), PACK_FORM_PACKED}};
  std::vector<uint8_t> want(pack_banner, pack_banner + PACK_BANNER_LEN);
  for (const pack_item& item : items) {
    if (item.form == PACK_FORM_PLAIN) {
      want.insert(want.end(), item.bytes.begin(), item.bytes.end());
      continue;
    }
    // compressBound gives the worst-case size; compress2 then sets len to the size really used,
    // and the vector is cut to that.
    uLongf len = compressBound(static_cast<uLong>(item.bytes.size()));
    std::vector<uint8_t> z(len);
    ASSERT_EQ(compress2(z.data(), &len, item.bytes.data(), static_cast<uLong>(item.bytes.size()), 9), Z_OK);
    z.resize(len);
    pack_descramble(z.data(), static_cast<int32_t>(z.size()));
    uint8_t head[4];
    // The stored length is that of the unpacked bytes, masked, not that of the stream that
    // follows.
    pack_put_u32(head, static_cast<uint32_t>(item.bytes.size()) ^ PACK_LENGTH_MASK);
    want.insert(want.end(), head, head + 4);
    want.insert(want.end(), z.begin(), z.end());
  }
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(pack_build(items, &out, &error)) << error;
  // Only the banner and entries are compared, as the pack goes on after them. The size check must
  // come first, because std::equal reads want.size() bytes from out.
  ASSERT_GE(out.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
}

class pack_auto : public scratch {};

// Each file of an "auto" pack reads back as its text, to its own end,
// through the reader the engine uses for it: the lists read in place line
// by line (the slider's, combos, clip lists, the voxel loader's file) and
// m42's events as bytes, the other texts through the pack's decoder. The
// entries lie one after another, so a reader running on past its entry's
// end reads the next one's lines.
TEST_F(pack_auto, EveryFileReadsBackThroughItsOwnReader) {
  enum reader { LINES, BYTES, DECODED };
  struct row {
    const char* name;
    reader by;
  };
  const row rows[] = {{"slider\\list.txt", LINES},          {"Slider\\Bank A\\LIST.TXT", LINES},
                      {"lumenvortex\\combos\\glow.cmb", LINES}, {"aviplay\\list.txt", LINES},
                      {"aviplay\\hd.txt", LINES},           {"demos\\m42\\inst.dat", BYTES},
                      {"izoload.dat", LINES},                {"noise\\list.txt", DECODED},
                      {"lumenvortex\\coltab.dat", DECODED},   {"slider\\a\\notes.txt", DECODED}};
  const std::string text = "1,a,5,5\n2,b,5,5\n";
  std::vector<pack_item> items;
  for (const row& r : rows) items.push_back({r.name, bytes_of(text), pack_form_for(r.name)});
  write_file("lumenvortex.dat", build(items));
  ASSERT_EQ(datapack_open(""), 0);
  for (const row& r : rows) {
    std::string got;
    if (r.by == LINES) {
      asset_file f = asset_open(r.name);
      ASSERT_GE(f.fd, 0) << r.name;
      // The line arrives without its newline, so the loop adds one back to make the result
      // comparable with the text.
      char line[64];
      while (file_read_line(&f, line, sizeof line, 1)) got += std::string(line) + "\n";
      asset_close(&f);
    } else if (r.by == BYTES) {
      ASSERT_TRUE(read_asset(r.name, &got)) << r.name;
    } else {
      // The caller owns the buffer load_file hands back and must free it. Its length comes from
      // the return value, so no terminator is relied on.
      char* out = nullptr;
      const int32_t n = load_file(r.name, &out, 0);
      ASSERT_GE(n, 0) << r.name;
      got.assign(out, static_cast<size_t>(n));
      std::free(out);
    }
    EXPECT_EQ(got, text) << r.name;
  }
}

class pack_list : public scratch {};

TEST_F(pack_list, ListLinesAndTheirErrors) {
  write_file("in/list.txt",
             "# comment\n\n"
             "packed | Scripts\\A.LVT | a.lvt\n"
             "auto|pics\\p.jpg|/abs/p.jpg\n");
  std::vector<pack_list_line> lines;
  std::string error;
  ASSERT_TRUE(pack_read_list("in/list.txt", &lines, &error)) << error;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].name, "Scripts\\A.LVT");
  // A relative source is resolved against the list's own folder, so a.lvt becomes in/a.lvt, while
  // an absolute path stays as written. Spaces around the bars are dropped.
  EXPECT_EQ(lines[0].source, "in/a.lvt");
  EXPECT_EQ(lines[0].form, PACK_FORM_PACKED);
  EXPECT_EQ(lines[1].source, "/abs/p.jpg");
  // The "auto" form is already settled when the list is read, here from the .jpg extension.
  EXPECT_EQ(lines[1].form, PACK_FORM_PLAIN);

  write_file("bad.txt", "zipped|a|b\n");
  EXPECT_FALSE(pack_read_list("bad.txt", &lines, &error));
  EXPECT_EQ(error, "bad.txt:1: unknown form 'zipped'");
  // A line with two fields instead of three is refused.
  write_file("bad.txt", "packed|a\n");
  EXPECT_FALSE(pack_read_list("bad.txt", &lines, &error));
  EXPECT_FALSE(pack_write_file({{"a", "missing.bin", PACK_FORM_PACKED}}, "out.dat", "", &error));
  EXPECT_EQ(error, "cannot read missing.bin");
  // A source that cannot be read must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists("out.dat"));
}

}  // namespace
