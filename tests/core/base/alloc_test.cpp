#include "core/base/alloc.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/base/log.h"
#include "gfx/picture.h"
#include "tests/support/log_capture.h"

namespace {
int log_texts() {
  int n = 0;
  if (log_node* t = log_tail())
    for (log_node* p = t->prev.load(); p; p = p->prev.load()) ++n;
  return n;
}

class Alloc : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_reset();
    log_reset();
  }
  void TearDown() override {
    alloc_reset();
    log_reset();
  }
};

TEST_F(Alloc, ZeroFilledBlocksCountedOnlyWhenAsked) {
  struct {
    int32_t size, counted;
    int64_t grows;
  } cases[] = {{1000, 1, 1000}, {1000, 0, 0}, {0, 1, 0}, {1, 7, 1}};
  for (auto& c : cases) {
    int64_t before = gfx_image_bytes.load();
    unsigned char* p = nullptr;
    ASSERT_EQ(ALLOC_MEM(&p, c.size, c.counted), 1);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < c.size; ++i) ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(gfx_image_bytes.load() - before, c.grows) << c.size << "/" << c.counted;
    std::free(p);
  }
  EXPECT_EQ(alloc_error.load(), 0);
  EXPECT_EQ(log_texts(), 0);
}

TEST_F(Alloc, FreeLoadedSubtractsPixelBytesByType) {
  struct {
    uint8_t type;
    int64_t bytes;
  } cases[] = {{PIC_32BIT, 1228800}, {PIC_8BIT, 307200}, {PIC_NONE, 307200}};
  for (auto& c : cases) {
    picture pic{};
    pic.type = c.type;
    pic.width = 640;
    pic.height = 480;
    ASSERT_EQ(ALLOC_MEM(&pic.pixels, int32_t(c.bytes), 1), 1);
    int64_t before = gfx_image_bytes.load();
    free_loaded(&pic);
    EXPECT_EQ(before - gfx_image_bytes.load(), c.bytes) << int(c.type);
  }
  EXPECT_EQ(gfx_image_bytes.load(), 0);
}

TEST_F(Alloc, FailureLeavesNullSetsTheFlagAndLogsOnce) {
  struct {
    int32_t size;
    bool inject;
  } cases[] = {{4096, true}, {-5, false}};
  for (auto& c : cases) {
    alloc_reset();
    log_reset();
    log_capture cap;
    if (c.inject) alloc_fail_next(1);
    int* p = reinterpret_cast<int*>(&cases);  // must come back null
    EXPECT_EQ(ALLOC_MEM(&p, c.size, 1), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(alloc_error.load(), 1);
    EXPECT_EQ(gfx_image_bytes.load(), 0);
    EXPECT_EQ(cap.messages(), std::vector<std::string>{"ALLOC_MEM ERROR [size:" + std::to_string(c.size) + "]"});
    EXPECT_EQ(log_texts(), 1);  // the spinner advanced once
  }
  // The injection is used up: the next request succeeds.
  void* q = nullptr;
  EXPECT_EQ(ALLOC_MEM(&q, 8, 0), 1);
  std::free(q);
}

TEST_F(Alloc, TextCopyIsItsOwnBlockOrNullUnflagged) {
  for (const char* text : {"", "fader2_param_seq 3"}) {
    char* copy = heap_text_copy(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    std::free(copy);
  }
  log_capture cap;
  alloc_fail_next(1);
  EXPECT_EQ(heap_text_copy("x"), nullptr);
  EXPECT_EQ(alloc_error.load(), 0);
  EXPECT_TRUE(cap.messages().empty());
  EXPECT_EQ(gfx_image_bytes.load(), 0);
}
}  // namespace
