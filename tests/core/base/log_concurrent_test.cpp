/*
 * Four writers append to the log while a reader walks it backwards, then the finished list is
 * checked for intact links and exact counts.
 */
#include "core/base/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/runstate.h"
#include "plat/title.h"

namespace {
// Atomic because the sink is called while four threads log. Relaxed order is enough: the joins
// come before the final read.
std::atomic<int> g_titles{0};
void count_title(const char*) { g_titles.fetch_add(1, std::memory_order_relaxed); }

TEST(LogConcurrent, FourThreadsKeepTheListIntact) {
  log_reset();
  runstate_reset();
  int window = 0;
  // Titles are set only while a window exists, and the test counts them.
  main_window = &window;
  g_titles = 0;
  title_set_sink(&count_title);

  // A reader walks the newest lines while the writers append, as the log
  // window does.
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load(std::memory_order_acquire)) {
      log_node* n = log_tail();
      for (int k = 0; n && k < 32; ++k, n = n->prev.load(std::memory_order_acquire)) {
        const char* t = n->text.load(std::memory_order_acquire);
        // The tail is the empty node that waits for the next line, so its text may be null.
        if (k > 0) {
          ASSERT_NE(t, nullptr);
        }
      }
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([] {
      for (int i = 0; i < 1000; ++i) log_line("worker line %d", i);
    });
  for (auto& t : writers) t.join();
  done = true;
  reader.join();

  std::map<std::string, int> per_text;
  int nodes = 0;
  log_node* tail = log_tail();
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail->text.load(), nullptr);
  for (log_node* n = tail; n->prev.load(); n = n->prev.load()) {
    log_node* p = n->prev.load();
    ASSERT_EQ(p->next.load(), n);
    ++per_text[p->text.load()];
    ++nodes;
  }
  // Needs a ring of at least 4001 nodes, as one stays empty.
  EXPECT_EQ(nodes, 4000);
  ASSERT_EQ(per_text.size(), 5u);
  // The writers share one rotation of five texts: 4000 / 5 = 800.
  for (auto& [text, count] : per_text) EXPECT_EQ(count, 800) << '"' << text << '"';
  EXPECT_EQ(g_titles.load(), 4000);

  title_set_sink(nullptr);
  runstate_reset();
  log_reset();
}
}  // namespace
