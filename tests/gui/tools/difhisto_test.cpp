// The frame-difference plot over tiny PNG frames in the working folder.
#include <stb/stb_image_write.h>

#include <filesystem>

#include "gfx/files/tga.h"
#include "gui/tools/difhisto.h"
#include "tests/gui/tools/picture_tools_fixture.h"

namespace {

using tools_test::ToolTest;

// Frame i of the sequence, w x h of one grey level.
void grey_frame(int i, int w, int h, uint8_t level) {
  std::filesystem::create_directory("difhisto");
  char name[64];
  std::snprintf(name, sizeof name, "difhisto/brennik_exp_%04d.png", i);
  const std::vector<uint8_t> px(size_t(w) * h * 3, level);
  ASSERT_NE(stbi_write_png(name, w, h, 3, px.data(), w * 3), 0);
}

class DifhistoTest : public ToolTest {
 public:
  // The plot read back; column x, row y as 0x00RRGGBB.
  uint32_t plot_at(int32_t x, int32_t y) const {
    return reinterpret_cast<const uint32_t*>(plot_.pixels)[size_t(y) * DIFHISTO_FRAMES + x] & 0xFFFFFF;
  }
  void run() {
    difhisto_run();
    ASSERT_EQ(tga_read("difoutput.tga", 0, &plot_), 0);
    ASSERT_EQ(plot_.width, DIFHISTO_FRAMES);
    ASSERT_EQ(plot_.height, DIFHISTO_HEIGHT);
  }
  // Bars up to value + 1 rows and a strip of the averages in column x.
  void expect_column(int32_t x, uint32_t red, uint32_t green, uint32_t blue) const {
    EXPECT_EQ(plot_at(x, 300), red << 16 | green << 8 | blue) << x;
    EXPECT_EQ(plot_at(x, 511), red << 16 | green << 8 | blue) << x;
    EXPECT_EQ(plot_at(x, 255), 0xFFFFFFu) << x;  // no average is below 0
    EXPECT_EQ(plot_at(x, 255 - int32_t(red)) & 0xFF0000, 0xFF0000u) << x;
    if (red < 255) {
      EXPECT_EQ(plot_at(x, 254 - int32_t(red)) & 0xFF0000, 0u) << x;
    }
  }
  void TearDown() override {
    std::free(plot_.pixels);
    ToolTest::TearDown();
  }

 private:
  picture plot_{};
};

TEST_F(DifhistoTest, DifferencesOfEachPairArePlotted) {
  grey_frame(0, 4, 3, 0);
  grey_frame(1, 4, 3, 0);    // identical: 0
  grey_frame(2, 4, 3, 255);  // black to white: 255
  grey_frame(3, 4, 3, 100);  // 155
  run();
  // Column 0 has no predecessor: a full red bar over a pure red strip.
  EXPECT_EQ(plot_at(0, 0), 0xFF0000u);
  EXPECT_EQ(plot_at(0, 400), 0xFF0000u);
  expect_column(0, 255, 0, 0);
  expect_column(1, 0, 0, 0);
  expect_column(2, 255, 255, 255);
  EXPECT_EQ(plot_at(2, 0), 0xFFFFFFu);
  expect_column(3, 155, 155, 155);
  expect_column(4, 0, 0, 0);
  expect_column(DIFHISTO_FRAMES - 1, 0, 0, 0);
  EXPECT_TRUE(logged("res 4 3"));
  EXPECT_TRUE(logged("errrorr difhisto\\brennik_exp_0004.png"));
}

TEST_F(DifhistoTest, MissingFirstFrameStillWritesThePlot) {
  run();
  EXPECT_TRUE(logged("errrorr difhisto\\brennik_exp_0000.png"));
  expect_column(0, 255, 0, 0);
  expect_column(1, 0, 0, 0);
}

// A frame of another size ends the sequence instead of being compared
// past the smaller frame's end.
TEST_F(DifhistoTest, FrameOfAnotherSizeEndsTheSequence) {
  grey_frame(0, 4, 3, 0);
  grey_frame(1, 4, 3, 255);
  grey_frame(2, 2, 2, 0);
  grey_frame(3, 2, 2, 255);
  run();
  expect_column(1, 255, 255, 255);
  expect_column(2, 0, 0, 0);
  expect_column(3, 0, 0, 0);
  EXPECT_TRUE(logged("difhisto: difhisto\\brennik_exp_0002.png is 2 x 2, not 4 x 3"));
}

}  // namespace
