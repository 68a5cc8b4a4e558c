#include "scenekit/file_finder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "plat/fs.h"
#include "tests/scenekit/temp_cwd.h"

namespace {

class FinderTest : public ::testing::Test {
 protected:
  temp_cwd cwd{"finder"};
  file_finder f;
};

}  // namespace

TEST_F(FinderTest, NameAloneWithoutSearchDirs) {
  temp_cwd::write("x", "1");
  EXPECT_EQ(finder_path_of(f, "x"), "x");
  EXPECT_EQ(finder_dir_of(f, "x"), ".");
  EXPECT_EQ(finder_open(f, "x", "r"), nullptr);  // only an empty entry tries the name alone
  struct stat st;
  EXPECT_EQ(finder_stat(f, "x", &st), 0);
}

TEST_F(FinderTest, SearchDirsInOrderAndTheDirectoryCut) {
  temp_cwd::write("dat/demos/x", "12345");
  temp_cwd::write("other/x", "1");
  f.search_dirs = {"missing", "dat\\demos", "other"};
  EXPECT_EQ(finder_path_of(f, "x"), "dat\\demos/x");
  EXPECT_EQ(finder_dir_of(f, "x"), "dat");  // cut at the backslash first
  EXPECT_EQ(f.found_path, "dat\\demos/x");
  f.search_dirs = {"other"};
  EXPECT_EQ(finder_dir_of(f, "x"), "other");
  // Not found anywhere: empty, found_dir kept.
  EXPECT_EQ(finder_dir_of(f, "y"), "");
  EXPECT_EQ(f.found_dir, "other");
  EXPECT_EQ(finder_path_of(f, "y"), "");

  f.search_dirs = {"missing", "dat\\demos"};
  FILE* s = finder_open(f, "x", "rb");
  ASSERT_NE(s, nullptr);
  std::fclose(s);
  struct stat st;
  ASSERT_EQ(finder_stat(f, "x", &st), 1);
  EXPECT_EQ(st.st_size, 5);
}

TEST_F(FinderTest, EmptyEntryTriesRootThenTheNameAlone) {
  temp_cwd::write("lv_kit_finder_probe", "1");
  f.search_dirs = {""};
  // finder_path_of tries "/name" for the entry, then the name itself.
  EXPECT_EQ(finder_path_of(f, "lv_kit_finder_probe"), "lv_kit_finder_probe");
  FILE* s = finder_open(f, "lv_kit_finder_probe", "r");
  ASSERT_NE(s, nullptr);
  std::fclose(s);
  // "/" + an absolute name's tail: the root candidate is the one that opens.
  EXPECT_EQ(finder_path_of(f, "etc/passwd"), "/etc/passwd");
}

TEST_F(FinderTest, StatFailureIsReportedAndTheDescriptorClosed) {
  temp_cwd::write("d/x", "1");
  f.search_dirs = {"d"};
  struct stat st;
  testing::internal::CaptureStderr();
  EXPECT_EQ(finder_stat(f, "nowhere", &st), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // The lowest free descriptor before and after the failed read is the same
  // one: the read's descriptor was closed.
  testing::internal::CaptureStderr();
  const int probe = fs_open("d/x", FS_READ);
  fs_close(probe);
  fs_fstat_fails = true;
  const int got = finder_stat(f, "x", &st);
  fs_fstat_fails = false;
  const int next = fs_open("d/x", FS_READ);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_GE(probe, 0);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(err, "An fstat error occurred.\n");
  EXPECT_EQ(next, probe);
  fs_close(next);
}
