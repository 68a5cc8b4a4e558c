// The page walk over fresh anonymous memory, where the kernel says which
// pages are mapped: every page once including a last partial one, the
// values kept, and a stop raised during a run ending the walk after it.
#include "core/base/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// A private anonymous mapping of small pages: none of them is mapped before
// it is written.
struct fresh_pages {
  size_t bytes;
  unsigned char* p;
  explicit fresh_pages(size_t n)
      : bytes(n), p(static_cast<unsigned char*>(mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
    if (p != MAP_FAILED) madvise(p, n, MADV_NOHUGEPAGE);
  }
  ~fresh_pages() { munmap(p, bytes); }
  // Which pages the process has mapped (1) or not (0).
  std::vector<unsigned char> mapped() const {
    std::vector<unsigned char> v((bytes + PAGE_WALK_PAGE - 1) / PAGE_WALK_PAGE);
    mincore(p, bytes, v.data());
    for (unsigned char& m : v) m &= 1;
    return v;
  }
};

// Raises stop while the walk holds it for its `runs`-th run.
struct stop_in_run {
  std::atomic<bool>& stop;
  int runs;
  int taken = 0, held = 0;
  void lock() {
    ++held;
    if (++taken == runs) stop = true;
  }
  void unlock() { --held; }
};

}  // namespace

TEST(page_walk, EveryPageOnceIncludingAPartialLast) {
  ASSERT_EQ(sysconf(_SC_PAGESIZE), long(PAGE_WALK_PAGE));
  struct walk_case {
    size_t bytes;
    size_t pages;
  };
  const walk_case cases[] = {
      {1, 1},
      {PAGE_WALK_PAGE, 1},
      {PAGE_WALK_PAGE + 1, 2},                 // one byte into the second page
      {PAGE_WALK_RUN, 256},                    // exactly one run
      {2 * PAGE_WALK_RUN + 5000, 514},         // two runs and a partial third
  };
  for (const walk_case& c : cases) {
    fresh_pages mem(c.bytes);
    ASSERT_NE(mem.p, MAP_FAILED);
    std::atomic<bool> stop{false};
    EXPECT_EQ(page_walk(mem.p, c.bytes, stop), c.pages) << c.bytes;
    EXPECT_EQ(mem.mapped(), std::vector<unsigned char>(c.pages, 1)) << c.bytes;
  }
}

TEST(page_walk, ValuesKept) {
  std::vector<unsigned char> buf(PAGE_WALK_RUN + 3 * PAGE_WALK_PAGE + 7);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
  const std::vector<unsigned char> before = buf;
  std::atomic<bool> stop{false};
  EXPECT_EQ(page_walk(buf.data(), buf.size(), stop), 260u);
  EXPECT_EQ(buf, before);
}

TEST(page_walk, EmptyOrStoppedTouchesNothing) {
  std::atomic<bool> stop{false};
  unsigned char none = 0;
  stop_in_run lock{stop, 0};
  EXPECT_EQ(page_walk(&none, 0, stop, lock), 0u);
  EXPECT_EQ(lock.taken, 0);  // no run, not even a lock

  fresh_pages mem(PAGE_WALK_RUN);
  ASSERT_NE(mem.p, MAP_FAILED);
  stop = true;
  EXPECT_EQ(page_walk(mem.p, mem.bytes, stop), 0u);
  EXPECT_EQ(mem.mapped(), std::vector<unsigned char>(256, 0));
}

TEST(page_walk, StopRaisedDuringARunEndsAfterIt) {
  const size_t bytes = 3 * PAGE_WALK_RUN + PAGE_WALK_PAGE;
  for (int runs : {1, 2, 4}) {
    fresh_pages mem(bytes);
    ASSERT_NE(mem.p, MAP_FAILED);
    std::atomic<bool> stop{false};
    stop_in_run lock{stop, runs};
    const size_t pages = runs == 4 ? 769 : size_t(runs) * 256;
    EXPECT_EQ(page_walk(mem.p, bytes, stop, lock), pages) << runs;
    EXPECT_EQ(lock.taken, runs);
    EXPECT_EQ(lock.held, 0);
    std::vector<unsigned char> want(769, 0);
    std::fill(want.begin(), want.begin() + long(pages), 1);
    EXPECT_EQ(mem.mapped(), want) << runs;
  }
}
