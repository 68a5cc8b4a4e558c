#include "core/base/alloc.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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

// The VmFlags of the mapping holding addr, from /proc/self/smaps; "" when
// no mapping holds it.
std::string vm_flags_at(uintptr_t addr) {
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-' && line.find(':') > line.find(' ')) {
      inside = addr >= lo && addr < hi;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

// Large blocks come back zero-filled to the last byte, also when the heap
// hands back memory a freed block left dirty.
TEST_F(Alloc, LargeBlocksAreZeroAfterDirtyOnes) {
  for (const int32_t size : {int32_t(HEAP_HUGE_PAGE), int32_t(HEAP_HUGE_PAGE) + 1, 1920 * 1081 * 4 + 13}) {
    for (int round = 0; round < 3; ++round) {
      unsigned char* p = nullptr;
      ASSERT_EQ(ALLOC_MEM(&p, size, 0), 1);
      for (int32_t i = 0; i < size; ++i)
        if (p[i]) FAIL() << size << " byte " << i << " round " << round;
      std::memset(p, 0xA5, size_t(size));
      std::free(p);
      // A small block between: the next large one may start elsewhere in
      // the memory just freed.
      void* q = std::malloc(size_t(64) << round);
      ASSERT_NE(q, nullptr);
      std::free(q);
    }
  }
}

// A cleared range reads zero first byte to last, the bytes around it keep
// their values, and the block takes writes again: short ranges, and ranges
// over whole pages with ragged ends.
TEST_F(Alloc, ZeroedRangeReadsZeroAndLeavesItsNeighbours) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t block = 6 * page + 300;
  struct {
    size_t from, bytes;
  } cases[] = {{5, 40}, {page - 8, 16}, {7, 3 * page + 5}, {0, 2 * page}, {page, 4 * page + 299}, {0, 0}};
  for (const auto& c : cases) {
    unsigned char* p = nullptr;
    ASSERT_EQ(ALLOC_MEM(&p, int32_t(block), 0), 1);
    unsigned char* base = p;
    std::memset(base, 0xA5, block);
    heap_zero(base + c.from, c.bytes);
    for (size_t i = 0; i < block; ++i) {
      const bool inside = i >= c.from && i < c.from + c.bytes;
      if (base[i] != (inside ? 0 : 0xA5)) FAIL() << c.from << "+" << c.bytes << " byte " << i;
    }
    std::memset(base + c.from, 0x5A, c.bytes);
    for (size_t i = c.from; i < c.from + c.bytes; ++i)
      if (base[i] != 0x5A) FAIL() << c.from << "+" << c.bytes << " rewrite " << i;
    std::free(p);
  }
}

// A frame-sized block's whole 2 MB pages are advised as huge pages, so its
// first writes fault once per 2 MB; blocks below a huge page are left alone.
TEST_F(Alloc, LargeBlocksAskForHugePages) {
  if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
    GTEST_SKIP() << "no transparent huge pages in this kernel";
  struct {
    int32_t size;
    bool advised;
  } cases[] = {{1920 * 1081 * 4, true}, {int32_t(HEAP_HUGE_PAGE) - 4096, false}};
  for (auto& c : cases) {
    unsigned char* p = nullptr;
    ASSERT_EQ(ALLOC_MEM(&p, c.size, 0), 1);
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t inner = (at + HEAP_HUGE_PAGE - 1) & ~(HEAP_HUGE_PAGE - 1);
    const std::string flags = vm_flags_at(c.advised ? inner : at);
    ASSERT_NE(flags, "") << c.size;
    EXPECT_EQ(flags.find(" hg") != std::string::npos, c.advised) << c.size << ": " << flags;
    // Still zero-filled, first byte to last.
    EXPECT_EQ(p[0] | p[c.size / 2] | p[c.size - 1], 0) << c.size;
    std::free(p);
  }
}
}  // namespace

namespace {
// What the ahead-release hook lets go of, and how often it was asked.
void* ahead_block = nullptr;
int ahead_asked = 0;
bool release_ahead() {
  ++ahead_asked;
  if (!ahead_block) return false;
  picture_pixels_free(ahead_block);
  ahead_block = nullptr;
  return true;
}
}  // namespace

// A request past the ceiling first asks the hook to let go of pictures held
// ahead: when it released enough, the request is granted with nothing
// logged, flagged or counted as a refusal; else it is refused once, as
// without the hook. A request that fits never asks.
TEST_F(Alloc, ARefusalFirstLetsGoOfThePicturesHeldAhead) {
  struct hook_case {
    const char* what;
    int32_t ahead;  // bytes the hook can let go of, 0 for none
    int32_t asked;  // beside 30 held under a ceiling of 100
    bool granted;
  } cases[] = {{"enough let go", 60, 50, true}, {"too little let go", 20, 75, false}, {"nothing to let go", 0, 75, false}};
  for (const bool hold : {false, true})
    for (const hook_case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (hold ? ", a read held" : ", an allocation"));
      alloc_reset();
      log_reset();
      picture_pixels_set_ceiling(100);
      void* own = nullptr;
      ASSERT_EQ(picture_pixels_alloc(&own, 30, 0), 1);
      ahead_block = nullptr;
      if (c.ahead) {
        ASSERT_EQ(picture_pixels_alloc(&ahead_block, c.ahead, 0), 1);
      }
      picture_pixels_set_ahead_release(release_ahead);
      ahead_asked = 0;
      const uint64_t refusals = picture_ceiling_refusals().count;
      void* block = nullptr;
      bool ok;
      if (hold) {
        block = std::malloc(size_t(c.asked));
        ok = picture_pixels_hold(block, c.asked, true);
        if (!ok) {
          std::free(block);
          block = nullptr;
        }
      } else {
        ok = picture_pixels_alloc(&block, c.asked, 0) == 1;
      }
      EXPECT_EQ(ok, c.granted);
      EXPECT_EQ(ahead_asked, 1);
      EXPECT_EQ(picture_ceiling_refusals().count - refusals, c.granted ? 0u : 1u);
      EXPECT_EQ(alloc_error.load(), c.granted ? 0 : 1);
      EXPECT_EQ(log_texts(), c.granted ? 0 : 1);
      EXPECT_EQ(picture_pixels_held(), 30 + (c.granted ? c.asked : 0));  // what was ahead is let go
      picture_pixels_free(block);
      picture_pixels_free(ahead_block);
      picture_pixels_free(own);
    }
  // Within the ceiling the hook is not asked.
  alloc_reset();
  picture_pixels_set_ahead_release(release_ahead);
  ahead_asked = 0;
  void* small = nullptr;
  ASSERT_EQ(picture_pixels_alloc(&small, 10, 0), 1);
  picture_pixels_free(small);
  EXPECT_EQ(ahead_asked, 0);
}
