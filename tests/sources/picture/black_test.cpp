// The black source: keys, encoders, the fill and its state lines.
#include <algorithm>

#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

// Laid over the deck's state by state<levels>, so the order and types of the fields have to match
// the source's own.
struct levels {
  int32_t red, green, blue;
  bool operator==(const levels&) const = default;
};

class Black : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    load({"black"});
    attach(0, "black");
  }
  static levels& lv() { return *state<levels>(0); }
};

TEST_F(Black, KeysSetOneLevelEach) {
  const struct {
    char key;
    levels expect;
  } rows[] = {
      {'Q', {0, 9, 9}}, {'W', {64, 9, 9}}, {'E', {128, 9, 9}}, {'R', {192, 9, 9}}, {'T', {255, 9, 9}},
      {'A', {9, 0, 9}}, {'S', {9, 64, 9}}, {'D', {9, 128, 9}}, {'F', {9, 192, 9}}, {'G', {9, 255, 9}},
      {'Z', {9, 9, 0}}, {'X', {9, 9, 64}}, {'C', {9, 9, 128}}, {'V', {9, 9, 192}}, {'B', {9, 9, 255}},
      {'Y', {9, 9, 9}}, {'1', {9, 9, 9}},
  };
  for (const auto& r : rows) {
    // No key stores 9, so a channel that should have stayed alone shows any change.
    lv() = {9, 9, 9};
    key(0, r.key);
    EXPECT_EQ(lv(), r.expect) << r.key;
    lv() = {9, 9, 9};
    key(0, r.key, 1);  // with Ctrl nothing changes
    EXPECT_EQ(lv(), (levels{9, 9, 9})) << r.key;
  }
}

TEST_F(Black, EncodersGrowTheLevelsAndTheRenderClampsThem) {
  // Each step adds 8: 40 * 8 = 320. The encoder lets the level pass 255, and the render writes the
  // clamped value back to the state.
  encoder(0, 0, 40);
  EXPECT_EQ(lv().red, 320);
  encoder(0, 1, 3, 1);  // left Ctrl: steps of 16
  EXPECT_EQ(lv().green, 48);
  encoder(1, 2, 5);  // another deck's bank
  EXPECT_EQ(lv().blue, 0);
  render(0);
  EXPECT_EQ(lv(), (levels{255, 48, 0}));
  EXPECT_EQ(at(0, 0, 0), 0x00FF3000u);
  EXPECT_EQ(at(0, W - 1, H - 1), 0x00FF3000u);
}

TEST_F(Black, BlackClearsAndAnyColourFillsEveryPixel) {
  // Junk in the frame first, since a frame that was already black would hide a missing clear.
  std::fill(out[0].begin(), out[0].end(), 0xAABBCCDDu);
  render(0);
  EXPECT_EQ(std::count(out[0].begin(), out[0].begin() + W * H, 0u), W * H);
  lv() = {0, 0, 1};
  render(0);
  EXPECT_EQ(std::count(out[0].begin(), out[0].begin() + W * H, 1u), W * H);
}

TEST_F(Black, StateLinesClampAndRoundTrip) {
  // The short name sets the same level as red_level, the name that write uses.
  apply(0, "red,300");
  apply(0, "blue_level,-7");
  apply(0, "green_level,77");
  apply(0, "purple,5");
  EXPECT_EQ(lv(), (levels{255, 77, 0}));
  EXPECT_EQ(write(0), (std::vector<std::string>{"red_level,255", "green_level,77", "blue_level,0"}));
  attach(1, "black");
  for (const std::string& l : write(0)) apply(1, l);
  EXPECT_EQ(*state<levels>(1), lv());
  attach(2, "black");
  // Deck 2 starts at 0 although decks 0 and 1 hold other levels, so the state is not shared.
  EXPECT_EQ(*state<levels>(2), (levels{0, 0, 0}));
}

}  // namespace
