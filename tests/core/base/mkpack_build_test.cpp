// The pack that the build appended to a copy of pack_host with mkpack.
#include <cstdlib>

#include "tests/core/base/pack_fixture.h"

namespace {

using namespace pack_test;

class built_pack : public scratch {};

TEST_F(built_pack, AppendedPackReadsBack) {
  const std::vector<uint8_t> host = read_file(LV_PACKED_HOST);
  ASSERT_FALSE(host.empty());
  write_file("my host", host);  // a quoted path with a space, as the start-up may pass it
  ASSERT_EQ(datapack_open("\"my host\""), 0);
  EXPECT_STREQ(pack_path(), "my host");
  EXPECT_EQ(pack_file_size(), static_cast<int64_t>(host.size()));
  ASSERT_EQ(pack_entry_count(), 4);
  // The program's own bytes come first, untouched.
  EXPECT_EQ(host[0], 0x7f);
  EXPECT_EQ(pack_file_size() - pack_entry_offset_at(0) - PACK_BANNER_LEN,
            static_cast<int64_t>(host.size()) - (pack_get_u32(host.data() + host.size() - 69) ^ PACK_DISTANCE_MASK));

  struct row {
    const char* name;
    const char* source;
    bool packed;
  };
  const row rows[] = {
      {"Scripts\\Hello.TXT", "hello.txt", true},
      {"empty.txt", "empty.txt", true},
      {"pics\\photo.jpg", "photo.jpg", false},
      {"lumenvortex\\shaders\\list.txt", "list.txt", true},
  };
  for (const row& r : rows) {
    const std::vector<uint8_t> want = read_file(std::string(LV_PACK_FIXTURES) + "/" + r.source);
    std::string got;
    if (r.packed) {
      char* text = nullptr;
      const int32_t size = load_file(r.name, &text, 0);
      ASSERT_GE(size, 0) << r.name;
      got.assign(text, static_cast<size_t>(size));
      std::free(text);
    } else {
      ASSERT_TRUE(read_asset(r.name, &got)) << r.name;
    }
    EXPECT_TRUE(got == std::string(want.begin(), want.end())) << r.name;
  }
}

}  // namespace
