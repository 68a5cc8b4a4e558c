// The picture browser on a scratch tree: the list and its cursor, folders,
// opening pictures into the view and handing them to the picture cache.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "gfx/imgcache.h"
#include "tests/gui/tools/picture_tools_fixture.h"

namespace {

using tools_test::ToolTest;
namespace fs = std::filesystem;

// A PNG of w x h: red x, green y, blue 7; with alpha, the left half clear.
void write_png(const fs::path& p, int w, int h, bool alpha) {
  const int comp = alpha ? 4 : 3;
  std::vector<uint8_t> px(size_t(w) * h * comp);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &px[(size_t(y) * w + x) * comp];
      q[0] = uint8_t(x), q[1] = uint8_t(y), q[2] = 7;
      if (alpha) q[3] = x < w / 2 ? 0 : 255;
    }
  ASSERT_NE(stbi_write_png(p.c_str(), w, h, comp, px.data(), w * comp), 0);
}

class BrowserTest : public ToolTest {
 public:
  void SetUp() override {
    ToolTest::SetUp();
    enable({"browser"}, {"noise"});
    attach_tool("browser");
    ASSERT_NE(slot(), nullptr);
  }
  void TearDown() override {
    // Pictures handed to the cache belong to no one: release them here,
    // with the picture the slot's state holds.
    imgcache_reset();
    if (slot() && slot()->pic_loaded) free_loaded(&slot()->pic_data);
    for (picture* p : handed_) {
      free_loaded(p);
      std::free(p);
    }
    ToolTest::TearDown();
  }
  static browser_state* slot() { return state<browser_state>(DECK_TOOL); }
  // The slot's path set to folder (absolute, ending in '/') and listed.
  static void go(const fs::path& folder) {
    std::string p = fs::absolute(folder).string();
    if (p.back() != '/') p += '/';
    std::strcpy(slot()->path, p.c_str());
    browser_list_build(slot());
  }
  static void keys(const char* ks) {
    for (const char* k = ks; *k; ++k) key(DECK_TOOL, *k);
  }
  static void enter() {
    input.type = 2;
    input.enter = 1;
    source_call rec;
    slot_call(DECK_TOOL, MSG_INPUT, &rec);
    input_state_reset();
  }
  // The panel's way: "add.png" of a fresh folder opened into the template.
  void open_in_template() {
    fs::create_directory("p");
    write_png("p/add.png", W, H, false);
    std::strcpy(browser_template()->path, (fs::absolute("p").string() + "/").c_str());
    browser_list_build(browser_template());
    browser_cursor_move(1);
    browser_open(browser_template());
  }
  // Moves the cursor onto the entry of that name and opens it.
  static void open(const char* name) {
    for (int32_t i = 0; i < browser_count; ++i)
      if (!std::strcmp(browser_list[i].name, name)) {
        browser_cursor_move(i - browser_cursor());
        browser_open(slot());
        return;
      }
    ADD_FAILURE() << name;
  }
  std::vector<picture*> handed_;
};

TEST_F(BrowserTest, LoadStartsAtTheRoot) {
  EXPECT_STREQ(browser_template()->path, "/");
  EXPECT_STREQ(slot()->path, "/");
  browser_list_build(slot());
  ASSERT_GT(browser_count, 1);
  EXPECT_STREQ(browser_list[0].name, "[/]");
  EXPECT_EQ(browser_list[0].flags, BROWSE_DRIVE);
  EXPECT_EQ(browser_cursor(), 1);
}

TEST_F(BrowserTest, CursorScrollsAndStopsAtTheEnds) {
  fs::create_directory("many");
  for (int i = 0; i < 37; ++i) std::ofstream("many/f" + std::to_string(100 + i) + ".txt");
  go("many");
  ASSERT_EQ(browser_count, 39);  // "[/]", ".." and 37 files
  EXPECT_EQ(browser_cursor(), 1);
  EXPECT_EQ(browser_list[1].flags & ~BROWSE_CURSOR, BROWSE_PARENT);
  browser_cursor_move(36);
  EXPECT_EQ(browser_top, 0);
  keys("A");
  EXPECT_EQ(browser_cursor(), 38);
  EXPECT_EQ(browser_top, 1);
  keys("P");
  EXPECT_EQ(browser_cursor(), 38);
  browser_cursor_move(5 - 38);
  keys("O");
  EXPECT_EQ(browser_cursor(), 0);
  EXPECT_EQ(browser_top, 0);
  keys("Q");
  EXPECT_EQ(browser_cursor(), 0);
}

TEST_F(BrowserTest, SpaceTagsAllButFolders) {
  fs::create_directories("t/sub");
  std::ofstream("t/file.png");
  go("t");  // "[/]", "..", "file.png", "sub"
  keys(" ");  // on "..": tagged, then down
  EXPECT_EQ(browser_list[1].flags, BROWSE_PARENT | BROWSE_TAGGED);
  EXPECT_EQ(browser_cursor(), 2);
  keys(" ");  // on a file
  EXPECT_TRUE(browser_list[2].flags & BROWSE_TAGGED);
  keys(" ");  // on a folder: only down (already the last)
  EXPECT_EQ(browser_list[3].flags, BROWSE_DIR | BROWSE_CURSOR);
  EXPECT_TRUE(browser_dirty);
}

TEST_F(BrowserTest, FoldersAreEnteredAndLeft) {
  fs::create_directories("d/sub");
  const std::string root = fs::current_path().string() + "/";
  go("d");
  open("sub");
  EXPECT_EQ(std::string(slot()->path), root + "d/sub/");
  EXPECT_EQ(browser_list, nullptr);  // dropped, built by the next update
  browser_list_build(slot());
  // Only "." and "..": the cursor is on "..".
  ASSERT_EQ(browser_count, 2);
  EXPECT_EQ(browser_cursor(), 1);
  enter();
  EXPECT_EQ(std::string(slot()->path), root + "d/");
  std::strcpy(slot()->path, "/tmp/");
  browser_list_build(slot());
  open("..");
  EXPECT_STREQ(slot()->path, "/");
  std::strcpy(slot()->path, (root + "d/sub/").c_str());
  browser_list_build(slot());
  open("[/]");
  EXPECT_STREQ(slot()->path, "/");
}

TEST_F(BrowserTest, ShortNames) {
  char out[64];
  browser_short_name("abcdefghij12345ABCDEFGHIJ", out);  // 25 characters
  EXPECT_STREQ(out, "abcdefghij..ABCDEFGHIJ");
  browser_short_name("twenty-one-characters", out);
  EXPECT_STREQ(out, "twenty-one-characters");
}

TEST_F(BrowserTest, LargePicturePansToItsLastPixels) {
  fs::create_directory("p");
  write_png("p/big.png", 2 * W, 2 * H, false);
  go("p");
  open("big.png");
  ASSERT_EQ(slot()->pic_loaded, 1);
  EXPECT_EQ(slot()->pic_data.alpha_mode, 0);
  pointer(DECK_TOOL, W - 1, H - 1, true);
  render_tool();
  // The bottom-right quarter: pixel (0, 0) of the view is (W, H) of the picture.
  EXPECT_EQ(tool_at(0, 0) & 0xFFFFFF, uint32_t(W) << 16 | uint32_t(H) << 8 | 7);
  EXPECT_EQ(tool_at(W - 1, H - 1) & 0xFFFFFF, uint32_t(2 * W - 1) << 16 | uint32_t(2 * H - 1) << 8 | 7);
  pointer(DECK_TOOL, 0, 0, true);
  render_tool();
  EXPECT_EQ(tool_at(0, 0) & 0xFFFFFF, 7u);
}

TEST_F(BrowserTest, AlphaPictureIsDrawnOverAmber) {
  fs::create_directory("p");
  write_png("p/alpha.png", W, H, true);
  go("p");
  open("alpha.png");
  ASSERT_EQ(slot()->pic_data.alpha_mode, 2);
  render_tool();
  EXPECT_EQ(tool_at(1, 1) & 0xFFFFFF, 0xFFC000u);
  EXPECT_EQ(tool_at(W - 1, 1) & 0xFFFFFF, uint32_t(W - 1) << 16 | 1u << 8 | 7);
}

TEST_F(BrowserTest, UndecodableFileKeepsThePicture) {
  fs::create_directory("p");
  write_png("p/good.png", W, H, false);
  std::ofstream("p/bad.png") << "not a picture";
  go("p");
  open("good.png");
  const uint8_t* px = slot()->pic_data.pixels;
  open("bad.png");
  EXPECT_TRUE(logged("browser: no pic file " + std::string(slot()->path) + "bad.png"));
  EXPECT_EQ(slot()->pic_data.pixels, px);
  EXPECT_NE(std::string(slot()->pic_name).find("good.png"), std::string::npos);
}

TEST_F(BrowserTest, AddHandsThePictureToTheCache) {
  open_in_template();
  ASSERT_EQ(browser_template()->pic_loaded, 1);
  const int32_t before = imgcache_count();
  browser_menu(5);
  ASSERT_EQ(imgcache_count(), before + 1);
  EXPECT_EQ(imgcache_count_other("browser"), before);
  picture* cached = imgcache_find(browser_template()->pic_name);
  ASSERT_NE(cached, nullptr);
  handed_.push_back(cached);
  EXPECT_EQ(browser_template()->pic_loaded, 0);
  browser_menu(5);  // nothing left to add
  EXPECT_EQ(imgcache_count(), before + 1);
  source_call rec;
  rec.state = browser_template();
  uint32_t* f = tool_ptr;
  rec.frame = &f;
  src_browser(MSG_RENDER, &rec);
  EXPECT_EQ(tool_at(3, 3), 0u);
}

TEST_F(BrowserTest, FullCacheKeepsThePictureAndTellsNobody) {
  static uint32_t dot = 0;
  static picture tiny{PIC_32BIT, 1, 1, reinterpret_cast<uint8_t*>(&dot), nullptr, nullptr, 0};
  while (imgcache_count() < IMGCACHE_MAX) ASSERT_EQ(imgcache_add(&tiny, "tiny", "other"), 1);
  open_in_template();
  browser_menu(5);
  EXPECT_EQ(browser_template()->pic_loaded, 1);
  EXPECT_NE(browser_template()->pic_data.pixels, nullptr);
  // Noise (whose own pictures are missing here) heard of nothing: its list
  // is still empty, so picture 0 names nothing.
  attach(0, "noise");
  apply(0, "pic,0");
  const std::vector<std::string> lines = write(0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "pic,-1"), lines.end());
  imgcache_reset();  // the tiny entries are not the test's to free
}

TEST_F(BrowserTest, LongPathsAreRefused) {
  // Folders nested past the path's 2,048 bytes.
  const std::string part(240, 'x');
  fs::path deep = fs::absolute("long");
  for (int i = 0; i < 9; ++i) deep /= part;
  fs::create_directories(deep);
  go("long");
  for (int i = 0; i < 9; ++i) {
    open(part.c_str());
    if (!browser_list) browser_list_build(slot());
  }
  EXPECT_LT(std::strlen(slot()->path), size_t(BROWSER_PATH));
  bool refused = false;
  for (const std::string& m : log_messages()) refused |= m.rfind("browser: path too long", 0) == 0;
  EXPECT_TRUE(refused);
  // Entries are listed from one search: a rebuild after the folder changed
  // lists what is there now.
  fs::create_directory("c");
  std::ofstream("c/one");
  go("c");
  EXPECT_EQ(browser_count, 3);
  fs::remove("c/one");
  go("c");
  EXPECT_EQ(browser_count, 2);
}

}  // namespace
