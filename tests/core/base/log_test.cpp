/*
 * Writes lines through log_line, log_printf and print_banner, then looks at them from three sides:
 * the node list, the window titles and the messages an observer captures. The list holds spinner
 * texts in rotation, while the formatted message goes to the observer. The log, allocator and run
 * state are global, so the fixture resets them around each test.
 */
#include "core/base/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "core/base/alloc.h"
#include "core/base/runstate.h"
#include "plat/title.h"
#include "tests/support/log_capture.h"

namespace {
// Filled by the title sink and cleared by the fixture before each test.
std::vector<std::string> g_titles;
void record_title(const char* t) { g_titles.push_back(t); }

// Texts of the list, oldest first, found by walking from the tail through prev.
std::vector<std::string> list_texts() {
  std::vector<std::string> out;
  log_node* t = log_tail();
  // There is no tail when the list could not be allocated, which reads as an empty list.
  if (!t) return out;
  // The tail is the empty node for the next line, so the texts start at its predecessor.
  EXPECT_EQ(t->text.load(), nullptr);
  EXPECT_EQ(t->next.load(), nullptr);
  for (log_node* n = t->prev.load(); n; n = n->prev.load()) {
    EXPECT_NE(n->text.load(), nullptr);
    out.push_back(n->text.load());
  }
  std::reverse(out.begin(), out.end());
  return out;
}

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    log_reset();
    alloc_reset();
    runstate_reset();
    g_titles.clear();
    title_set_sink(&record_title);
  }
  void TearDown() override {
    // The sink is global and would go on recording after this test.
    title_set_sink(nullptr);
    log_reset();
    alloc_reset();
    runstate_reset();
  }
};

// There are five texts, so the sixth message gets the first one again.
TEST_F(Log, KeepsSpinnerTextsInRotationNotMessages) {
  for (int i = 0; i < 6; ++i) log_line("message %d", i);
  std::vector<std::string> want = {"<-------", " --              --", " || << -------- >>",
                                   "           > -- >", " < --- < --- <", "<-------"};
  EXPECT_EQ(list_texts(), want);
}

TEST_F(Log, TitleFollowsSpinnerOnlyOutsideTheLoopWithAWindow) {
  int window = 0;
  struct {
    uint8_t in_loop;
    void* window;
    bool titled;
  } cases[] = {{0, nullptr, false}, {0, &window, true}, {1, &window, false}, {1, nullptr, false}};
  for (auto& c : cases) {
    g_titles.clear();
    engine_in_loop = c.in_loop;
    main_window = c.window;
    // The list grows from case to case, so its growth is compared, not its length.
    size_t before = list_texts().size();
    log_line("x");
    EXPECT_EQ(list_texts().size(), before + 1);  // appended either way
    EXPECT_EQ(g_titles.size(), c.titled ? 1u : 0u) << int(c.in_loop) << " " << c.window;
  }
  // The title shows the text just appended.
  engine_in_loop = 0;
  main_window = &window;
  log_line("y");
  ASSERT_EQ(g_titles.size(), 1u);
  EXPECT_EQ(g_titles[0], list_texts().back());
}

TEST_F(Log, ObserverSeesFormattedMessages) {
  log_capture cap;
  log_line("ALLOC_MEM ERROR [size:%d]", 12);
  log_printf("load %s", "dat\\a.tga");
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"ALLOC_MEM ERROR [size:12]", "load dat\\a.tga"}));
}

TEST_F(Log, PrintfCutsAt127Characters) {
  log_capture cap;
  std::string longarg(300, 'x');
  log_printf("[%s]", longarg.c_str());
  ASSERT_EQ(cap.messages().size(), 1u);
  std::string m = cap.messages()[0];
  EXPECT_EQ(m.size(), 127u);
  // The opening bracket and 126 letters fill the 127 characters; the closing bracket is cut off.
  EXPECT_EQ(m, "[" + std::string(126, 'x'));
  EXPECT_EQ(list_texts().size(), 1u);
}

TEST_F(Log, BannerIsSevenLinesOf48) {
  for (const char* config : {"", "lumenvortex.ini"}) {
    log_capture cap;
    print_banner(config);
    auto lines = cap.messages();
    ASSERT_EQ(lines.size(), 7u);
    for (auto& l : lines) EXPECT_EQ(l.size(), 48u) << '"' << l << '"';
    EXPECT_EQ(lines[0], std::string(48, '*'));
    EXPECT_EQ(lines[6], std::string(48, '*'));
    for (int i : {1, 2}) {
      EXPECT_NE(lines[i].find("LumenVortex"), std::string::npos);
      EXPECT_EQ(lines[i].front(), '*');
      EXPECT_EQ(lines[i].back(), '*');
    }
    // 26 characters of text, 21 spaces and the closing star make 48.
    EXPECT_EQ(lines[3], "*     build: 0.8.42.0 beta" + std::string(21, ' ') + "*");
    // The name and its padding share 33 columns: the 15 characters of lumenvortex.ini get 18
    // spaces.
    EXPECT_EQ(lines[4], "*    config: " + std::string(config) +
                            std::string(33 - std::string(config).size(), ' ') + " *");
    EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(\* execution: \d\d/\d\d/\d\d \* \d\d:\d\d:\d\d {15}\*)")))
        << lines[5];
  }
  // The list is not reset between the two banners, so both sets of seven lines are in it.
  EXPECT_EQ(list_texts().size(), 14u);
}

TEST_F(Log, RingReusesTheOldestNodeWhenFull) {
  const int lines = LOG_RING_NODES + 10;
  for (int i = 0; i < lines; ++i) log_line("x");
  auto texts = list_texts();
  // One node of the ring is the empty tail, so a full ring holds one text fewer than its nodes.
  ASSERT_EQ(texts.size(), size_t(LOG_RING_NODES - 1));
  // The newest text is the one of the last line; going back, the rotation holds.
  int pos = (lines - 1) % LOG_SPINNER_TEXTS;
  for (size_t k = texts.size(); k-- > 0;) {
    ASSERT_EQ(texts[k], log_spinner[pos]) << k;
    // Steps back without going negative: with five texts, position 0 becomes 4.
    pos = (pos + LOG_SPINNER_TEXTS - 1) % LOG_SPINNER_TEXTS;
  }
  // Links agree in both directions.
  for (log_node* n = log_tail(); n->prev.load(); n = n->prev.load()) ASSERT_EQ(n->prev.load()->next.load(), n);
}

TEST_F(Log, StopsForTheRunWhenTheListCannotBeAllocated) {
  // Must come before log_reset, whose allocation is the one that fails.
  alloc_fail_next(1);
  log_reset();  // allocates the list anew
  log_capture cap;
  EXPECT_EQ(log_failed.load(), 1);
  EXPECT_EQ(log_tail(), nullptr);
  log_line("first");
  log_line("second");  // no retry: the heap would answer now
  EXPECT_EQ(log_tail(), nullptr);
  // The observer still gets each message although the list is gone.
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{"first", "second"}));
}
}  // namespace
