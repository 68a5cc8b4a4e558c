// Loaders on several threads share the directory and nothing else: each
// read opens its own descriptor on the pack.
#include <cstdlib>
#include <thread>

#include "tests/core/base/pack_fixture.h"

namespace {

using namespace pack_test;

class pack_threads : public scratch {};

TEST_F(pack_threads, LoadersReadTheSamePackAtOnce) {
  std::vector<pack_item> items;
  // Lengths run from 4000 to 4007 and each entry repeats its own letter, so a short read or bytes
  // from another entry show up in the comparison. Odd entries are packed, even ones plain.
  for (int i = 0; i < 8; i++)
    items.push_back({"t" + std::to_string(i) + ".txt", bytes_of(std::string(4000 + i, char('a' + i))),
                     i % 2 ? PACK_FORM_PACKED : PACK_FORM_PLAIN});
  write_file("lumenvortex.dat", build(items));
  ASSERT_EQ(datapack_open(""), 0);

  // One slot per thread: each thread writes its own count without a lock, and the test reads them
  // after the joins.
  std::vector<int> bad(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&items, &bad, t] {
      for (int round = 0; round < 25; round++) {
        for (size_t i = 0; i < items.size(); i++) {
          const std::string want(items[i].bytes.begin(), items[i].bytes.end());
          std::string got;
          // A failed load leaves got empty, which counts as bad because no entry here is empty.
          if (items[i].form == PACK_FORM_PACKED) {
            char* text = nullptr;
            const int32_t size = load_file(items[i].name.c_str(), &text, 0);
            if (size > 0) got.assign(text, static_cast<size_t>(size));
            std::free(text);
          } else {
            read_asset(items[i].name.c_str(), &got);
          }
          bad[t] += got != want;
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; t++) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

}  // namespace
