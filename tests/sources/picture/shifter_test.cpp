// The shifter source: clearing, fading, scrolling, the twirl table and
// shift map, the fire blur, its inputs and its state lines.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/raster/raster_ops.h"
#include "mixer/mixer.h"
#include "sources/picture/shifter.h"
#include "tests/sources/picture/source_fixture.h"

namespace {

using namespace src_test;

// Fixture for one shifter on deck 1. A test loads it with ready(), fills the deck's frame with
// paint(), sets state by st(), keys or state lines, then renders and compares pixels with
// painted(). The source draws from the frame the deck already holds, so most loops paint again
// before each render; without that a row would start from the previous row's result.
class Shifter : public SourceTest {
 protected:
  static shifter_state& st(int d = 1) { return *state<shifter_state>(d); }
  void TearDown() override {
    // The fader is a mixer global that the fade test moves, so it goes back to 0 before the next
    // test.
    mixer.cross_fade_live = 0;
    SourceTest::TearDown();
  }
  void ready() {
    load({"shifter"});
    attach(1, "shifter");
  }
  // Deck 1's frame filled with place() values (distinct in every pixel of
  // a 64 x 48 frame).
  void paint() {
    for (int32_t y = 0; y < gfx_frame_height; ++y)
      for (int32_t x = 0; x < gfx_frame_width; ++x) out_ptr[1][y * gfx_frame_width + x] = place(x, y, 7) | 0x5A000000u;
  }
  static uint32_t painted(int32_t x, int32_t y) { return place(x, y, 7) | 0x5A000000u; }
  // Whether deck 1 shows the painted frame moved right by dx and down by dy.
  bool moved(int32_t dx, int32_t dy) const {
    const int32_t w = gfx_frame_width, h = gfx_frame_height;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (at(1, x, y) != painted(((x - dx) % w + w) % w, ((y - dy) % h + h) % h)) return false;
    return true;
  }
  // Each map holds one value throughout, so the expected move is the same for all pixels apart
  // from the clamping at the edges. The size and depth can be changed to make maps the source must
  // turn down.
  void maps(uint8_t tx, uint8_t ty, uint8_t shift, int32_t w = W, int32_t h = H, bool wide = false) {
    pack_tga("shifter\\twirl_x.tga", w, h, wide, [=](int32_t, int32_t) { return uint32_t(tx); });
    pack_tga("shifter\\twirl_y.tga", w, h, wide, [=](int32_t, int32_t) { return uint32_t(ty); });
    pack_tga("shifter\\shift.tga", w, h, wide, [=](int32_t, int32_t) { return uint32_t(shift); });
    open_pack();
  }
};

TEST_F(Shifter, DefaultsLeaveTheFrameAsItWas) {
  ready();
  paint();
  // The frame is painted once and fed back three times, so even a small change per frame would add
  // up and show.
  for (int f = 0; f < 3; ++f) {
    step(1, 20);
    render(1);
  }
  EXPECT_TRUE(moved(0, 0));
  EXPECT_EQ(st().fade_speed, 127);
  EXPECT_EQ(st().wrap, 1);
}

TEST_F(Shifter, ScrollFromShiftAndSmooth) {
  ready();
  const struct {
    // Smooth scales the shift down: of 10 pixels, 32 leaves 5 and 64 leaves none. A positive shift
    // moves the picture right or down, a negative one left or up.
    int32_t shift_x, shift_y, smooth, dx, dy;
  } rows[] = {{10, 0, 0, 10, 0}, {10, 0, 32, 5, 0}, {10, 0, 64, 0, 0}, {0, 10, 0, 0, 10}, {-3, -2, 0, -3, -2}};
  for (const auto& r : rows) {
    paint();
    st().shift_x = r.shift_x, st().shift_y = r.shift_y, st().smooth = r.smooth;
    render(1);
    EXPECT_TRUE(moved(r.dx, r.dy)) << r.shift_x << " " << r.shift_y << " smooth " << r.smooth;
  }
}

TEST_F(Shifter, VelocityAcceleratesAndWrapsByOneLessThanTheWidth) {
  ready();
  key(1, 'R');
  EXPECT_FLOAT_EQ(st().step_x, 0.25f);
  step(1, 20);
  EXPECT_FLOAT_EQ(st().pos_x, 0.25f);
  // The step adds the 0.25 set by R, giving 63.15. The correction takes off W - 1 = 63, not 64,
  // which leaves 0.15.
  apply(1, "pos_x,62.9");
  step(1, 20);  // 63.15: past W - 1
  render(1);
  EXPECT_NEAR(st().pos_x, 0.15f, 1e-4);
  // One correction a frame; a value beyond any frame is held to a million
  // pixels and scrolls by its remainder, and one that is no finite number
  // not at all.
  const struct {
    const char* line;
    // Rows the picture moves up, as a positive pos_y scrolls opposite to a positive shift_y. The
    // held million loses H - 1 once and scrolls by the remainder: with 48 rows, 999953 % 48 = 17.
    int32_t up;
  } lines[] = {{"pos_y,3000000000", (1000000 - (H - 1)) % H}, {"pos_y,nan", 0}, {"pos_x,inf", 0}};
  for (const auto& l : lines) {
    paint();
    // Both positions go back to 0 first, so that each line is judged without the one before it.
    apply(1, "pos_x,0");
    apply(1, "pos_y,0");
    apply(1, l.line);
    render(1);
    EXPECT_TRUE(moved(0, -l.up)) << l.line;
  }
}

TEST_F(Shifter, ClearCountAndClearKeys) {
  ready();
  // Numbers, from 1, of the frames that came out cleared. Painted pixels have 0x5A in the top byte
  // and so are not 0, which makes one zero pixel enough to tell.
  auto cleared_frames = [&](int frames) {
    std::vector<int> cleared;
    for (int f = 1; f <= frames; ++f) {
      paint();
      render(1);
      if (at(1, 5, 5) == 0) cleared.push_back(f);
    }
    return cleared;
  };
  apply(1, "clear_count,4");
  EXPECT_EQ(cleared_frames(9), (std::vector<int>{1, 5, 9}));
  key(1, '0');
  EXPECT_EQ(cleared_frames(3), std::vector<int>{});
  key(1, '4');
  // Set by key, the count lets four frames pass before the first clear, whereas the state line on
  // the fresh deck cleared at once.
  EXPECT_EQ(cleared_frames(9), (std::vector<int>{5, 9}));
  key(1, '0');
  key(1, 'I');
  EXPECT_EQ(cleared_frames(2), std::vector<int>{1});
  // Counts at the ends of the int range count down without overflow.
  for (const char* line : {"clear_count,-2147483648", "clear_count,2147483647"}) {
    apply(1, line);
    cleared_frames(2);
  }
  // W adds 1 to shift_x, so at the top of the range it must stay there and not overflow.
  apply(1, "shift_x,2147483647");
  key(1, 'W');
  EXPECT_EQ(st().shift_x, INT32_MAX);
}

TEST_F(Shifter, FadeRowHoldAndItsRange) {
  ready();
  const struct {
    const char* lines[2];
    int32_t fader;
    // The row is fade_speed + fade_satur held to 0..383: 100 + 9 gives 109, 1000 gives 383 and
    // -500 gives 0. The last case would overflow an int32_t if added before limiting. With hold
    // on, the fade runs only in the row whose fader is 1.
    int32_t row;  // -1: no fade
  } rows[] = {
      {{"fade_speed,64", "fade_satur,0"}, 0, 64},    {{"fade_speed,100", "fade_satur,9"}, 0, 109},
      {{"hold,1", "fade_speed,64"}, 0, -1},          {{"hold,1", "fade_speed,64"}, 1, 64},
      {{"fade_speed,1000", "fade_satur,0"}, 0, 383}, {{"fade_speed,-500", "fade_satur,0"}, 0, 0},
      {{"fade_speed,2147483647", "fade_satur,9"}, 0, 383},
  };
  for (const auto& r : rows) {
    // Attaching again brings back the default state. It is needed because hold, once set by a
    // line, cannot be cleared by one.
    attach(1, "shifter");
    for (const char* l : r.lines) apply(1, l);
    mixer.cross_fade_live = r.fader;
    paint();
    render(1);
    const uint32_t p = painted(9, 7);
    uint32_t want = p;
    if (r.row >= 0) {
      const uint8_t* t = gfx_mul_row(r.row);
      // Each colour byte goes through the table row by itself, and the top byte passes unchanged.
      want = (p & 0xFF000000u) | uint32_t(t[(p >> 16) & 0xFF]) << 16 | uint32_t(t[(p >> 8) & 0xFF]) << 8 | t[p & 0xFF];
    }
    EXPECT_EQ(at(1, 9, 7), want) << r.lines[0] << " " << r.lines[1] << " fader " << r.fader;
  }
}

TEST_F(Shifter, KeysAndCtrlKeys) {
  ready();
  // W and Q move shift_x by +1 and -1, so W, W, Q leaves 1. Z and A do the same to shift_y, so Z,
  // A, A leaves -1. Two presses of E take 0.25 each from step_x.
  for (char k : {'W', 'W', 'Q', 'Z', 'A', 'A', 'C', 'E', 'E', 'U'}) key(1, k);
  EXPECT_EQ(st().shift_x, 1);
  EXPECT_EQ(st().shift_y, -1);
  EXPECT_FLOAT_EQ(st().step_x, -0.5f);
  EXPECT_FLOAT_EQ(st().step_y, 0.25f);
  EXPECT_EQ(st().pulse_x, 1);
  EXPECT_EQ(st().pulse_y, -1);
  key(1, 'O');
  EXPECT_EQ(st().shift_x, 0);
  EXPECT_FLOAT_EQ(st().step_x, 0.0f);
  key(1, 'P');
  EXPECT_EQ(st().shift_y, 0);
  for (char k : {'7', 'C', 'X', 'Z', 'K'}) {
    // Set inside the loop so that Ctrl is down for each key, whatever the previous call left in
    // the input. With Ctrl, 7 sets fade_satur, while a plain digit sets the clear count.
    input.lctrl = 1;
    key(1, k, 1);
  }
  EXPECT_EQ(st().fade_satur, 7);
  EXPECT_EQ(st().fire + st().shift + st().twirl + st().twirl_hold, 4);
  EXPECT_EQ(st().shift_y, 0);  // Ctrl+Z is not the Z key
}

TEST_F(Shifter, EncodersAndTouchpad) {
  ready();
  encoder(1, 0, 2);
  EXPECT_FLOAT_EQ(st().step_x, 2.0f);
  // The last argument multiplies the turn by four, and this encoder counts downwards: one notch
  // gives -4.
  encoder(1, 1, 1, 1);
  EXPECT_FLOAT_EQ(st().step_y, -4.0f);
  // The encoder holds fade_speed to 0..127: a large turn down stops at 0, and 100 + 30 stops at
  // 127.
  encoder(1, 2, -100, 1);
  EXPECT_EQ(st().fade_speed, 0);
  encoder(1, 2, 100);
  EXPECT_EQ(st().fade_speed, 100);
  encoder(1, 2, 30);
  EXPECT_EQ(st().fade_speed, 127);

  // Static, because the lambdas passed to shifter_bind capture nothing and could not read ordinary
  // locals.
  static int32_t pad_x, pad_y;
  shifter_bind({[](int32_t d) { return int32_t(d == 1); }, [](const char*) { return int32_t(1); },
                [](const char* m) { return m[14] == 'x' ? pad_x : pad_y; }});
  const struct {
    int32_t v, shift_x;
  } rows[] = {{0, -61}, {61, 0}, {64, 0}, {65, 0}, {127, 62}};
  for (const auto& r : rows) {
    pad_x = r.v, pad_y = 0;
    encoder(1, 5, 1);
    EXPECT_EQ(st().shift_x, r.shift_x) << r.v;
    EXPECT_EQ(st().shift_y, 63);
  }
}

TEST_F(Shifter, DragOnTheSecondButton) {
  ready();
  apply(1, "pos_x,7");
  auto pointer = [&](int32_t x, int32_t y, uint8_t right) {
    input.type = 3;
    input.chan_x[4] = x, input.chan_y[4] = y, input.chan_right[4] = right;
    source_call rec;
    slot_call(1, MSG_INPUT, &rec);
    input_state_reset();
  };
  pointer(100, 100, 1);
  EXPECT_FLOAT_EQ(st().pos_x, 0.0f);
  // A drag moves the position by an eighth of the pointer's way: (180 - 100) / 8 = 10. Vertically
  // the sign turns, so 40 pixels up give +5.
  pointer(180, 60, 1);
  EXPECT_FLOAT_EQ(st().pos_x, 10.0f);
  EXPECT_FLOAT_EQ(st().pos_y, 5.0f);
  pointer(183, 60, 1);  // 3 / 8 rounds to 0
  EXPECT_FLOAT_EQ(st().pos_x, 10.0f);
  // The reference point follows the pointer even when the move rounds to 0, so small moves do not
  // add up.
  EXPECT_EQ(st().drag_x, 183);
  // Letting go ends the drag. Otherwise the jump from 183 to 50 would count as a move of -133 / 8.
  pointer(183, 60, 0);
  pointer(50, 50, 1);  // a new drag starts from rest
  EXPECT_FLOAT_EQ(st().pos_x, 0.0f);
}

TEST_F(Shifter, TwirlAndShiftMaps) {
  const struct {
    uint8_t tx, ty;
    // The source pixel is x + (tx - 128) / 32 and y + ty / 32, held inside the frame. For tx = 0,
    // column 10 reads 6 and column 2 reads 0, not -2; for ty = 32 the last row reads itself.
    int32_t x, y, from_x, from_y;
  } rows[] = {{0, 0, 10, 10, 6, 10}, {0, 0, 2, 3, 0, 3}, {128, 32, 10, 10, 10, 11}, {128, 32, 5, H - 1, 5, H - 1}};
  for (const auto& r : rows) {
    maps(r.tx, r.ty, 0);
    ready();
    paint();
    apply(1, "twirl");
    render(1);
    EXPECT_EQ(at(1, r.x, r.y), painted(r.from_x, r.from_y)) << int(r.tx) << "," << int(r.ty) << " at " << r.x;
    finish();
    start(W, H);
    // Emptied so that the next row's pack holds only its own maps.
    items.clear();
  }
  maps(0, 0, 3);
  ready();
  paint();
  apply(1, "shift");
  render(1);
  EXPECT_EQ(at(1, 10, 4), painted(7, 4));
  // The shift map counts back along the whole frame, not within a row: 4 * 64 + 1 - 3 = 254, which
  // is column 62 of row 3.
  EXPECT_EQ(at(1, 1, 4), painted(W - 2, 3));  // back into the row above
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(at(1, x, 0), painted(0, 0)) << x;  // before the frame: pixel 0
}

// Fade, twirl, shift map and fire in one frame: each pixel as the steps
// would leave it one after the other.
TEST_F(Shifter, FadeTwirlShiftAndFireTogether) {
  maps(0, 32, 3);
  ready();
  const uint8_t* row = gfx_mul_row(64);
  auto faded = [&](uint32_t p) {
    return (p & 0xFF000000u) | uint32_t(row[p >> 16 & 0xFF]) << 16 | uint32_t(row[p >> 8 & 0xFF]) << 8 | row[p & 0xFF];
  };
  auto twirled = [](int32_t i) {  // 4 pixels left, one row down, inside the frame
    return painted(std::max(i % W - 4, 0), std::min(i / W + 1, H - 1));
  };
  std::vector<uint32_t> want(W * H);
  // Built from the last step backwards: the shift map picks pixel i - 3 of the twirled picture,
  // and the fade acts on the colour found there.
  for (int32_t i = 0; i < W * H; ++i) want[i] = faded(twirled(std::max(i - 3, 0)));
  // The plain pass must come first, as the fire pass changes want in place.
  for (bool fire : {false, true}) {
    attach(1, "shifter");
    paint();
    for (const char* l : {"twirl", "shift", "fade_speed,64"}) apply(1, l);
    if (fire) {
      apply(1, "fire");
      // Working in place is right only from the top down: each pixel reads the three rows below
      // it, which are not yet changed.
      for (int32_t y = 0; y + 3 < H; ++y)
        for (int32_t x = 1; x < W - 1; ++x) {
          uint32_t v = want[y * W + x] & 0xFF000000u;
          for (int c = 0; c < 24; c += 8) {
            // Each part is quartered before adding, so four make at most 4 * 63 = 252 and nothing
            // carries into the next colour.
            auto b = [&](int32_t xx, int32_t yy) { return ((want[yy * W + xx] >> c) & 0xFF) >> 2; };
            v |= (b(x, y + 1) + b(x - 1, y + 2) + b(x + 1, y + 2) + b(x, y + 3)) << c;
          }
          want[y * W + x] = v;
        }
    }
    render(1);
    for (int32_t i = 0; i < W * H; ++i) ASSERT_EQ(at(1, i % W, i / W), want[i]) << "fire " << fire << " at " << i;
  }
}

// A missing map, one that is not 8-bit, and one of the frame's width but
// fewer rows turn their step off; the source loads and draws.
TEST_F(Shifter, UnfitMapsTurnTheirStepsOff) {
  const struct {
    const char* what;
    int32_t w, h;
    bool wide, none;
  } rows[] = {{"none", W, H, false, true}, {"32-bit", W, H, true, false}, {"short", W, H - 1, false, false}};
  for (const auto& r : rows) {
    // These values would move the picture visibly (twirl 2 right and 6 down, shift map 9 back), so
    // an unmoved frame proves both steps are off.
    if (!r.none) maps(200, 200, 9, r.w, r.h, r.wide);
    ready();
    EXPECT_GE(row_of("shifter"), 0);
    EXPECT_EQ(source_rows[row_of("shifter")].state, SOURCE_LOADED) << r.what;
    paint();
    apply(1, "twirl");
    apply(1, "shift");
    render(1);
    EXPECT_TRUE(moved(0, 0)) << r.what;
    finish();
    start(W, H);
    items.clear();
  }
}

TEST_F(Shifter, EveryWholeFrameStepLeavesTheDeckOnTheBufferItWrote) {
  // Twirl 128, 0 and shift 0 move nothing, but the steps still run and exchange buffers, which is
  // all this test looks at.
  maps(128, 0, 0);
  ready();
  uint32_t* const first = out_ptr[1];
  uint32_t* const work = *slot_frame(FRAME_ROLE_WORK, 1);
  st().shift_x = 1;
  render(1);  // scroll: one exchange
  EXPECT_EQ(out_ptr[1], work);
  EXPECT_EQ(*slot_frame(FRAME_ROLE_WORK, 1), first);
  apply(1, "twirl");
  render(1);  // scroll and twirl: two
  EXPECT_EQ(out_ptr[1], work);
  st().shift_x = 0;
  render(1);  // twirl alone
  EXPECT_EQ(out_ptr[1], first);
  apply(1, "shift");
  // Were the shift map a pass of its own, two exchanges would leave the deck on first.
  render(1);  // twirl and shift map: one pass
  EXPECT_EQ(out_ptr[1], work);
}

TEST_F(Shifter, FireFollowsTheRowsBelow) {
  finish();
  start(8, 8);
  ready();
  std::vector<uint32_t> f(64);
  crt_srand(5);
  for (auto& p : f) p = uint32_t(crt_rand()) << 17 ^ uint32_t(crt_rand());
  std::copy(f.begin(), f.end(), out_ptr[1]);
  apply(1, "fire");
  render(1);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      uint32_t want = f[y * 8 + x];
      // Fire needs three rows below and a column on either side. In an 8 x 8 frame that leaves
      // rows 0 to 4 and columns 1 to 6; the rest keep their pixels.
      if (y <= 4 && x >= 1 && x <= 6) {
        want &= 0xFF000000u;
        for (int c = 0; c < 24; c += 8) {
          auto b = [&](int32_t xx, int32_t yy) { return ((f[yy * 8 + xx] >> c) & 0xFF) >> 2; };
          want |= (b(x, y + 1) + b(x - 1, y + 2) + b(x + 1, y + 2) + b(x, y + 3)) << c;
        }
      }
      EXPECT_EQ(at(1, x, y), want) << x << "," << y;
    }
  finish();
  start(8, 3);
  ready();
  std::fill(out_ptr[1], out_ptr[1] + 24, 0x808080u);
  apply(1, "fire");
  render(1);
  EXPECT_EQ(at(1, 3, 0), 0x808080u);  // fewer than four rows: no fire
}

TEST_F(Shifter, StateLinesRoundTripAndFlagsOnlySet) {
  ready();
  // The flags come with values such as 0 and x on purpose: naming a flag turns it on whatever
  // follows the comma.
  for (const char* l : {"pos_x,1.5", "pos_y,-2.25", "shift_x,3", "shift_y,-4", "step_x,0.75", "step_y,-0.5", "pulse_x,1",
                        "pulse_y,-1", "fade_speed,90", "fade_satur,5", "hold,0", "clear_count,6", "twirl,0", "fire,x"})
    apply(1, l);
  const std::vector<std::string> lines = write(1);
  EXPECT_EQ(lines, (std::vector<std::string>{"pos_x,1.500000", "pos_y,-2.250000", "shift_x,3", "shift_y,-4",
                                             "step_x,0.750000", "step_y,-0.500000", "pulse_x,1", "pulse_y,-1",
                                             "fade_speed,90", "fade_satur,5", "wrap", "hold", "clear_count,6", "twirl",
                                             "fire"}));
  attach(2, "shifter");
  for (const std::string& l : lines) apply(2, l);
  // The fractions used are exact in binary and in six decimals, so writing them out and reading
  // them back loses nothing.
  EXPECT_EQ(write(2), lines);
  EXPECT_EQ(st(2).pulse_mode, 0);  // nothing sets it
  // Velocity and acceleration hold to a million pixels either way; a value
  // that is no finite number is the default 0.
  const struct {
    const char* value;
    float v;
  } bounded[] = {{"1e30", 1e6f}, {"-1e30", -1e6f}, {"nan", 0}, {"-inf", 0}};
  for (const auto& b : bounded) {
    SCOPED_TRACE(b.value);
    // The rows run on one deck without a reset: nan follows -1e6, so a result of 0 shows that the
    // line stored the default and was not just ignored.
    for (const char* name : {"pos_x,", "pos_y,", "step_x,", "step_y,"}) apply(2, std::string(name) + b.value);
    EXPECT_EQ(st(2).pos_x, b.v);
    EXPECT_EQ(st(2).pos_y, b.v);
    EXPECT_EQ(st(2).step_x, b.v);
    EXPECT_EQ(st(2).step_y, b.v);
  }
}

}  // namespace
