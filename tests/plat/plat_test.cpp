/*
 * Checks the platform layer: the processor count, the clocks and the file calls. The timer tests
 * swap in a fake source where exact values matter and set lower bounds alone on the real clock.
 * The file tests work on real files in a temporary folder that becomes the working folder for the
 * length of a test, since the names they pass are relative. The fake clock and the failing rename
 * are process-wide switches, so a test that turns one on turns it off again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "plat/cpus.h"
#include "plat/fs.h"
#include "plat/timer.h"
#include "tests/support/affinity.h"

TEST(Cpus, CountTheAffinityMaskNotTheMachine) {
  const int all = pinned_cpus::usable();
  ASSERT_GT(all, 0);
  EXPECT_EQ(cpus_usable(), unsigned(all));
  for (const int k : {1, 2, 3}) {
    // A machine with fewer processors than k cannot show the smaller mask, so the loop ends early.
    if (k > all) break;
    pinned_cpus pin(k);
    if (!pin.ok()) GTEST_SKIP() << "the system refuses a smaller affinity mask";
    EXPECT_EQ(cpus_usable(), unsigned(k));
  }
}

TEST(Timer, FakeSourceDrivesTheClock) {
  timer_fake_on(1000);
  EXPECT_EQ(timer_ms(), 1000u);
  timer_fake_advance(16);
  EXPECT_EQ(timer_ms(), 1016u);
  timer_fake_off();
}

TEST(Timer, DifferenceAcrossTheWrap) {
  timer_fake_on(0xFFFFFFF0u);
  uint32_t before = timer_ms();
  timer_fake_advance(32);
  EXPECT_EQ(timer_ms(), 0x10u);
  // Unsigned subtraction wraps too: 0x10 - 0xFFFFFFF0 is 32, so elapsed times stay right across
  // the overflow.
  EXPECT_EQ(timer_ms() - before, 32u);
  timer_fake_off();
}

TEST(Timer, RealClockIsMonotonic) {
  uint32_t a = timer_ms();
  sleep_ms(2);
  // A sleep may overrun, so there is no upper bound, and whole milliseconds allow one less than
  // was slept.
  EXPECT_GE(static_cast<uint32_t>(timer_ms() - a), 1u);
}

TEST(Timer, CounterCountsNanoseconds) {
  EXPECT_EQ(timer_counter_frequency(), 1000000000);
  const int64_t a = timer_counter();
  sleep_ms(2);
  EXPECT_GE(timer_counter() - a, 1000000);
}

class FsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("lv_fs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "dat" / "pics");
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The old working folder comes back first, so the process is not left standing in a deleted
    // one.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

TEST_F(FsTest, BackslashNamesReachPosixPaths) {
  EXPECT_EQ(fs_path("dat\\pics\\a.tga"), "dat/pics/a.tga");
  int fd = fs_open("dat\\pics\\a.tga", FS_WRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fs_write(fd, "hello", 5), 5);
  fs_close(fd);
  EXPECT_TRUE(std::filesystem::exists("dat/pics/a.tga"));
  EXPECT_EQ(fs_file_length("dat\\pics\\a.tga"), 5);

  fd = fs_open("dat\\pics\\a.tga", FS_READ);
  ASSERT_GE(fd, 0);
  char buf[8] = {};
  EXPECT_EQ(fs_length(fd), 5);
  // Three before the end of five bytes is offset 2. The read asks for 8 and gets the 3 that are
  // left, and the zeroed buffer ends the string.
  EXPECT_EQ(fs_seek(fd, -3, SEEK_END), 2);
  EXPECT_EQ(fs_read(fd, buf, 8), 3);
  EXPECT_STREQ(buf, "llo");
  fs_close(fd);

  EXPECT_EQ(fs_open("dat\\pics\\a.tga", FS_WRITE_NEW), -1);
  EXPECT_EQ(fs_chmod("dat\\pics\\a.tga", 0444), 0);
  // POSIX asks for write permission on the folder, not on the file, so a read-only file can go.
  EXPECT_EQ(fs_unlink("dat\\pics\\a.tga"), 0);
  EXPECT_FALSE(fs_exists("dat\\pics\\a.tga"));
  EXPECT_EQ(fs_file_length("dat\\pics\\a.tga"), -1);
  EXPECT_EQ(fs_open("dat\\pics\\missing", FS_READ), -1);
}

TEST_F(FsTest, LinkRenameAndSync) {
  int fd = fs_open("dat\\a.ini", FS_WRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fs_write(fd, "one", 3), 3);
  EXPECT_EQ(fs_fsync(fd), 0);
  fs_close(fd);
  EXPECT_EQ(fs_fsync_dir("dat\\a.ini"), 0);
  // The file itself need not exist, because the name only leads to its folder.
  EXPECT_EQ(fs_fsync_dir("a.ini"), 0);  // the working folder
  EXPECT_EQ(fs_fsync_dir("missing\\a.ini"), -1);
  EXPECT_EQ(fs_fsync(-1), -1);

  EXPECT_EQ(fs_link("dat\\a.ini", "dat\\a.bak"), 0);
  EXPECT_EQ(fs_link("dat\\a.ini", "dat\\a.bak"), -1);  // the new name exists
  EXPECT_EQ(fs_file_length("dat\\a.bak"), 3);
  EXPECT_EQ(fs_rename("dat\\a.bak", "dat\\b.ini"), 0);
  EXPECT_FALSE(fs_exists("dat\\a.bak"));
  EXPECT_EQ(fs_file_length("dat\\b.ini"), 3);
  fs_rename_fails = true;
  EXPECT_EQ(fs_rename("dat\\b.ini", "dat\\c.ini"), -1);
  fs_rename_fails = false;
  EXPECT_TRUE(fs_exists("dat\\b.ini"));
  EXPECT_EQ(fs_rename("dat\\missing", "dat\\c.ini"), -1);
}
