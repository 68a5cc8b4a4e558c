// The window shell on its fake backend: the owning thread serves what other
// threads post, events reach the procedures, and a blocked owner never
// blocks a title.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "plat/shell.h"

namespace {

std::vector<std::string> messages;
void recording_proc(const shell_msg& m) {
  messages.push_back(std::to_string(m.message) + "," + std::to_string(m.wparam));
}

std::string calls() {
  char buf[4096];
  shell_fake_calls(buf, sizeof buf);
  return buf;
}

class shell_test : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_fake_reset();
    messages.clear();
    ASSERT_EQ(shell_open(&shell_fake), 0);
  }
  void TearDown() override {
    shell_close();
    shell_fake_reset();
  }
};

}  // namespace

TEST_F(shell_test, OtherThreadsWindowOperationsAreServedByTheOwner) {
  std::atomic<void*> made{nullptr};
  std::atomic<bool> done{false};
  std::thread other([&] {
    void* w = shell_window_create("out", 0, 0, 10, 10, SHELL_VISIBLE, recording_proc);
    made = w;
    shell_window_title(w, "spin 1");
    shell_window_title(w, "spin 2");  // replaces the first while it waits
    shell_window_destroy(w);
    done = true;
  });
  while (!done) {
    shell_serve();
    shell_wait(1);
  }
  other.join();
  EXPECT_NE(made.load(), nullptr);
  // The owner may serve the first title before the second arrives.
  const std::string c = calls();
  EXPECT_TRUE(c == "create out\ntitle spin 2\ndestroy out\n" ||
              c == "create out\ntitle spin 1\ntitle spin 2\ndestroy out\n")
      << c;
}

TEST_F(shell_test, CloseAndQuitReachTheProcedures) {
  void* a = shell_window_create("a", 0, 0, 1, 1, SHELL_HIDDEN, recording_proc);
  void* tray = shell_window_create("tray", 0, 0, -1, -1, SHELL_VIRTUAL, recording_proc);
  EXPECT_EQ(shell_native_of(tray), nullptr);
  shell_post_close(a);
  shell_post_close(nullptr);  // the system's quit: every window
  EXPECT_EQ(shell_pump(1), 1);
  EXPECT_EQ(messages, (std::vector<std::string>{"274,61536"}));
  EXPECT_EQ(shell_pump(100), 1);
  EXPECT_EQ(messages.size(), 3u);
  shell_fake_focus(shell_native_of(a));
  EXPECT_EQ(shell_focused(), a);
  shell_window_destroy(a);
  EXPECT_EQ(shell_focused(), nullptr);
  shell_window_destroy(tray);
}

TEST_F(shell_test, ATitleNeverBlocksTheSender) {
  void* w = shell_window_create("w", 0, 0, 1, 1, SHELL_HIDDEN, nullptr);
  std::thread other([w] {
    for (int i = 0; i < 1000; ++i) shell_window_title(w, "t");
    shell_cursor(0);
  });
  other.join();  // nobody served meanwhile
  shell_serve();
  EXPECT_EQ(calls(), "create w\ntitle t\ncursor 0\n");
  shell_window_destroy(w);
}
