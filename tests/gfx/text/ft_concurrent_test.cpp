/*
 * Renders the same jobs first on one thread and then on two at once, and demands identical pixels.
 * The threads share the font cache, while each has its own picture and its own result list, so the
 * test itself needs no lock.
 */
#include <gtest/gtest.h>

#include <thread>

#include "gfx/text/ft.h"
#include "tests/gfx/text/ft_fixture.h"

namespace {

using ft_test::ft_scratch;

struct job {
  const char* text;
  const char* font;
  uint8_t size;
};

const job jobs[] = {{"Lumen\nVortex", "sans.ttf", 24},
                    {"0123 456", "mono.ttf", 11},
                    {"deck two", "sans.ttf", 17},
                    {"WAVE\n\nline", "disk.ttf", 30}};

std::vector<uint8_t> pixels_of(const picture& p) {
  return {p.pixels, p.pixels + static_cast<size_t>(p.width) * static_cast<size_t>(p.height)};
}

TEST_F(ft_scratch, two_threads_render_what_one_thread_renders) {
  std::vector<std::vector<uint8_t>> alone;
  for (const job& j : jobs) {
    picture* p = make_picture();
    ASSERT_EQ(render(p, j.text, j.font, j.size, 1.0f, 1.25f, 3, 2), 0);
    alone.push_back(pixels_of(*p));
  }
  ft_done();  // start again with an empty cache, so the threads also race to open faces
  ft_init();

  std::vector<std::vector<uint8_t>> results[2];
  auto worker = [&](int t) {
    for (int round = 0; round < 5; ++round)
      for (size_t k = 0; k < std::size(jobs); ++k) {
        // Thread t starts at job t, so the two begin with different fonts, and result i of thread
        // t belongs to job (i % 4 + t) % 4.
        const job& j = jobs[(k + static_cast<size_t>(t)) % std::size(jobs)];
        picture p{};
        // A failed render ends the thread early; the size check after the joins reports it.
        if (render(&p, j.text, j.font, j.size, 1.0f, 1.25f, 3, 2) != 0) return;
        results[t].push_back(pixels_of(p));
        std::free(p.pixels);
      }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  for (int t = 0; t < 2; ++t) {
    ASSERT_EQ(results[t].size(), 5 * std::size(jobs));
    for (size_t i = 0; i < results[t].size(); ++i)
      EXPECT_EQ(results[t][i],
                alone[(i % std::size(jobs) + static_cast<size_t>(t)) % std::size(jobs)])
          << t << ":" << i;
  }
  // Four jobs name three fonts, and opening them from two threads must not add duplicates.
  EXPECT_EQ(ft_font_count(), 3);
}

}  // namespace
