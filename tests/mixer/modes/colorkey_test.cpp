// The colour-key mode: picking, clearing, keying, and its input B apart
// from A on every fader.
#include "mixer/modes/colorkey.h"

#include "tests/mixer/modes/frames_fixture.h"

namespace mixer_test {
namespace {

class ColourKey : public ModeFrames {
 protected:
  void SetUp() override {
    ModeFrames::SetUp();
    colorkey_set = static_cast<uint8_t*>(std::calloc(COLORKEY_SET_BYTES, 1));
  }
  static int set_count() { return int(std::count(colorkey_set, colorkey_set + COLORKEY_SET_BYTES, 1)); }
  static void key(char k) {
    input_state in{};
    in.type = 2;
    in.lctrl = 1;
    in.key = k;
    send("colorkey", MIX_INPUT, 0, "", 0, &in);
  }
  static void click(int x, int y, uint8_t left = 1) {
    input_state in{};
    in.type = 3;
    in.x = x;
    in.y = y;
    in.left = left;
    send("colorkey", MIX_INPUT, 0, "", 0, &in);
  }
};

TEST_F(ColourKey, EmptySetShowsBAtAnyLevel) {
  for (const int level : {0, 1, 128, 255}) {
    sized(8, 4, 0x11, px(1, 2, 3));
    send("colorkey", MIX_RENDER, level);
    EXPECT_EQ(asked, "AB");
    asked.clear();
    EXPECT_EQ(frame_a[9], px(1, 2, 3)) << level;
  }
}

TEST_F(ColourKey, PickingKeysTheColoursCell) {
  frame_b[5] = px(0x41, 0x80, 0xFF);
  frame_b[6] = px(0x43, 0x81, 0xFC);
  frame_b[7] = px(0x44, 0x81, 0xFC);
  key('X');
  EXPECT_EQ(colorkey.colorkey_picking, 1);
  EXPECT_EQ(pointer_pick, 1);
  click(5, 0);
  EXPECT_EQ(set_count(), 0);  // picked at the next render
  send("colorkey", MIX_RENDER, 77);
  EXPECT_EQ(set_count(), 1);
  EXPECT_EQ(colorkey.colorkey_pick_x, -1);
  EXPECT_EQ(frame_a[5], 0u);  // keyed: A shows
  EXPECT_EQ(frame_a[6], 0u);  // same cell
  EXPECT_EQ(frame_a[7], px(0x44, 0x81, 0xFC));
  send("colorkey", MIX_RENDER, 77);  // no click: nothing added
  EXPECT_EQ(set_count(), 1);
  // Ctrl+C clears and keeps pick mode; Ctrl+Z ends it.
  key('C');
  EXPECT_EQ(set_count(), 0);
  EXPECT_EQ(colorkey.colorkey_picking, 1);
  key('Z');
  EXPECT_EQ(colorkey.colorkey_picking, 0);
  EXPECT_EQ(pointer_pick, 0);
  click(1, 1);  // pick mode off: nothing stored
  EXPECT_EQ(colorkey.colorkey_pick_x, -1);
  key('X');
  click(1, 1, 0);  // no button
  EXPECT_EQ(colorkey.colorkey_pick_x, -1);
}

TEST_F(ColourKey, LeavingTheModeEndsPickingAndKeepsTheSet) {
  fader_set_mode("colorkey");
  key('X');
  click(2, 2);
  send("colorkey", MIX_RENDER, 10);
  EXPECT_EQ(set_count(), 1);
  fader_set_mode("cross");
  EXPECT_EQ(colorkey.colorkey_picking, 0);
  EXPECT_EQ(pointer_pick, 0);
  EXPECT_EQ(set_count(), 1);
}

TEST_F(ColourKey, OutlineWhereKeyedMeetsShown) {
  sized(5, 3, 0xA, 0xB);
  frame_b[7] = 0xC;
  colorkey_set[colorkey_cell(0xB)] = 1;
  mixer.fader_outline = 1;
  mixer.fader_outline_rgb[1] = 0x77;
  send("colorkey", MIX_RENDER, 128);
  EXPECT_EQ(frame_a[7], 0xCu);       // shown
  EXPECT_EQ(frame_a[6], 0x7700u);    // keyed beside a shown pixel
  EXPECT_EQ(frame_a[8], 0x7700u);
  EXPECT_EQ(frame_a[2], 0xAu);       // first row: outside the range
  EXPECT_EQ(frame_a[12], 0xAu);      // keyed, no shown neighbour
}

// Providers shaped like the mixer frame's for faders 2 and 3: at level 255
// the B provider copies its deck into the main frame (and for the master
// also into the output frame) and returns the main frame; below it returns
// the deck frame. Fader 3's A is the main frame, or with "master_last" the
// output frame.
namespace fake {
int level;
bool master;
std::vector<uint32_t> deck;
uint32_t* a_main() { return gfx_frame; }
uint32_t* a_out() { return gfx_frame2; }
uint32_t* b_deck() {
  if (level != 255) return deck.data();
  std::memcpy(gfx_frame, deck.data(), deck.size() * 4);
  if (master) std::memcpy(gfx_frame2, deck.data(), deck.size() * 4);
  return gfx_frame;
}
}  // namespace fake

TEST_F(ColourKey, FadersTwoAndThreeKeyTheirOwnB) {
  for (const int fader : {1, 2})
    for (const bool last : {false, true})
      for (const int level : {128, 255}) {
        if (fader == 1 && last) continue;
        SCOPED_TRACE(testing::Message() << "fader " << fader + 1 << " last " << last << " level " << level);
        sized(4, 3);
        fake::level = level;
        fake::master = fader == 2;
        fake::deck.assign(12, 0x00BBBBBB);
        fake::deck[0] = 0x00CCCCCC;  // keyed
        colorkey_set[colorkey_cell(0x00CCCCCC)] = 1;
        std::vector<uint32_t> up(13, 0x5);
        deck_frames[1] = up.data();
        std::vector<uint32_t>& a_frame = last ? out_ : frame_a;
        std::fill(a_frame.begin(), a_frame.end(), 0xAA);
        uint32_t* const a_ptr = a_frame.data();
        fader_input_a = last ? fake::a_out : fake::a_main;
        fader_input_b = fake::b_deck;
        fader_frame_a = last ? &gfx_frame2 : &gfx_frame;
        send("colorkey", MIX_RENDER, level, "", uint8_t(fader));
        deck_frames[1] = nullptr;
        EXPECT_EQ(last ? gfx_frame2 : gfx_frame, a_ptr);
        EXPECT_EQ(a_frame[0], 0xAAu);        // keyed: A shows
        EXPECT_EQ(a_frame[1], 0x00BBBBBBu);  // the fader's own B
        EXPECT_EQ(up, std::vector<uint32_t>(13, 0x5));  // no deck frame written
      }
}

TEST_F(ColourKey, PickPositionIsKeptInTheFrame) {
  key('X');
  click(500, -20);
  frame_b[7] = px(9, 9, 9);  // (7, 0): the clamped corner
  send("colorkey", MIX_RENDER, 128);
  EXPECT_EQ(colorkey_set[colorkey_cell(px(9, 9, 9))], 1);
}

}  // namespace
}  // namespace mixer_test
