// Live keys and relative MIDI controllers on a deck's settings.
#include "tests/posteffects/pfx_fixture.h"

namespace {

using S = posteffect_settings;

// Drives the handler with hand-built input events. with_mods fills in the modifiers, key sends a
// type 2 event and turn a type 4 event, both as MSG_INPUT on behalf of one deck, and the tests
// then read the result from block(deck).
class Input : public pfx_fixture {
 protected:
  void SetUp() override {
    pfx_fixture::SetUp();
    chains();
  }

  // Modifier letters: R right Ctrl, L left Ctrl, S Shift, A left Alt, Z right Alt.
  static input_state with_mods(const char* mods) {
    // Value-initialised, so whatever the letters don't set stays zero; an empty string gives an
    // event with no modifiers. A Ctrl or Alt letter sets both its side's flag and the general one,
    // because the handler tells right Ctrl from left. "LR" therefore holds both sides at once.
    input_state in{};
    for (const char* m = mods; *m; ++m) {
      switch (*m) {
        case 'R': in.rctrl = in.ctrl = 1; break;
        case 'L': in.lctrl = in.ctrl = 1; break;
        case 'S': in.shift = 1; break;
        case 'A': in.lalt = in.alt = 1; break;
        case 'Z': in.ralt = in.alt = 1; break;
        default: break;
      }
    }
    return in;
  }

  static void key(int deck, const char* mods, char k) {
    input_state in = with_mods(mods);
    in.type = 2;
    in.key = k;
    // The event and the call live on this stack frame, so the pointer given to the handler is good
    // only until it returns.
    source_call c = call_for(deck);
    c.input = &in;
    posteffects_handler(MSG_INPUT, &c);
  }

  static void turn(int deck, const char* mods, int controller, int8_t step) {
    input_state in = with_mods(mods);
    in.type = 4;
    // Controllers are stored eight to a deck: deck 1, controller 7 is slot 15. Keep controller
    // within 0 to 7, or the step lands in another deck's slots.
    in.enc_delta[deck * 8 + controller] = step;
    // Marked as moved even when step is 0; the outline mapping test uses that to send a turn that
    // steps nothing.
    in.enc_moved[deck * 8 + controller] = 1;
    source_call c = call_for(deck);
    c.input = &in;
    posteffects_handler(MSG_INPUT, &c);
  }
};

// One key press and its effect on one byte field. The member pointer lets a single loop check
// switches and type numbers alike; other fields the key may change are not looked at.
struct byte_key_case {
  const char* mods;
  char key;
  uint8_t S::*field;
  uint8_t before, after;
};

// Plain toggles and cycles of the three key tables.
const byte_key_case byte_keys[] = {
    {"R", 'B', &S::blur, 0, 1},
    {"R", 'C', &S::vectorize, 0, 1},
    {"R", 'F', &S::font, 1, 0},
    {"R", 'G', &S::gray, 0, 1},
    {"R", 'H', &S::flip_hor, 0, 1},
    {"R", 'K', &S::mirror_hor_cross, 0, 1},
    {"R", 'L', &S::mirror_ver_cross, 0, 1},
    {"R", 'M', &S::mirror_ver, 0, 1},
    {"R", 'N', &S::mirror_hor, 0, 1},
    {"R", 'O', &S::mosaic816, 0, 1},
    {"R", 'P', &S::mosaic, 1, 0},
    {"R", 'V', &S::flip_ver, 0, 1},
    {"R", 'Z', &S::zoom, 1, 0},
    {"R", 'U', &S::mosaic816_type, 5, 0},
    {"RS", '3', &S::vertical3d, 0, 1},
    {"RS", '1', &S::vertical3d_type, 0, 4},
    {"RS", '1', &S::vertical3d_type, 3, 2},
    {"RS", '2', &S::vertical3d_type, 4, 0},
    {"RS", 'D', &S::feedback_fader, 9, 0},
    {"RS", 'E', &S::luma_blur_type, 2, 3},
    {"RS", 'E', &S::luma_blur_type, 3, 3},
    {"RS", 'W', &S::luma_blur_type, 1, 0},
    {"RS", 'W', &S::luma_blur_type, 0, 0},
    {"RS", 'F', &S::feedback, 0, 1},
    {"RS", 'G', &S::gausian, 0, 1},
    {"RS", 'H', &S::hue, 0, 1},
    {"RS", 'O', &S::offset, 0, 1},
    {"RS", 'T', &S::offset, 1, 0},
    {"RS", 'P', &S::mosaic_type, 2, 0},
    {"RS", 'Q', &S::luma_blur, 0, 1},
    {"RS", 'R', &S::pixelate_interpol, 0, 1},
    {"RS", 'S', &S::saturation, 0, 1},
    {"RS", 'V', &S::emboss_blur, 0, 1},
    {"RA", '0', &S::anaglyph, 0, 1},
    {"RA", '3', &S::_3dplane, 0, 1},
    {"RA", '8', &S::kaleido, 0, 1},
    {"RA", '9', &S::kaleido_type, 1, 0},
    {"RSA", 'A', &S::gamma, 0, 1},  // Shift either way under Alt
    {"RA", 'B', &S::copper_shade, 0, 1},
    {"RA", 'C', &S::copper, 0, 1},
    {"RZ", 'F', &S::gapper_xfd, 1, 0},
    {"RA", 'G', &S::gapper, 0, 1},
    {"RA", 'H', &S::histodistort, 0, 1},
    {"RA", 'J', &S::luma_pixel_type, 0, 0},
    {"RA", 'J', &S::luma_pixel_type, 2, 1},
    {"RA", 'K', &S::luma_pixel_type, 3, 3},
    {"RA", 'L', &S::luma_pixel, 0, 1},
    {"RA", 'M', &S::merge, 0, 1},
    {"RA", 'N', &S::merge_fader, 9, 0},
    {"RA", 'O', &S::countour, 0, 1},
    {"RA", 'P', &S::countour_type, 5, 0},
    {"RA", 'Q', &S::stretch, 0, 1},
    {"RA", 'R', &S::rotate_90, 0, 1},
    {"RA", 'T', &S::rotate_90_dir, 0, 1},
    {"RA", 'U', &S::modulo, 0, 1},
    {"RA", 'V', &S::copper_type, 6, 0},
    {"RA", 'W', &S::stretch_type, 3, 0},
    {"RA", 'X', &S::tile, 0, 1},
    {"RA", 'Y', &S::rotate_90_stretch, 0, 1},
    // Wrong modifiers: nothing happens.
    {"L", 'B', &S::blur, 0, 0},
    {"S", 'G', &S::gray, 0, 0},
    {"RS", 'C', &S::vectorize, 0, 0},
    {"RA", 'Z', &S::zoom, 1, 1},
};

TEST_F(Input, KeyTablesToggleAndCycle) {
  for (const byte_key_case& c : byte_keys) {
    // The starting value matters for the cycles. Key '1' steps vertical3d_type down and wraps, 3
    // to 2 and 0 to 4, while '2' takes 4 on to 0. In contrast 'E' and 'W' stop at the ends of
    // luma_blur_type: 3 stays 3 and 0 stays 0.
    block(0)->*c.field = c.before;
    key(0, c.mods, c.key);
    EXPECT_EQ(block(0)->*c.field, c.after) << c.mods << " " << c.key;
    // Puts back the row's starting value, which need not be the field's default, so that a toggled
    // switch does not carry over into later rows.
    block(0)->*c.field = c.before;
  }
}

// Has no starting value, since the loop gives every row the same one.
struct int_key_case {
  const char* mods;
  char key;
  int32_t S::*field;
  int32_t after;
};

TEST_F(Input, KeysThatSetNumbers) {
  const int_key_case cases[] = {
      {"R", '6', &S::blur_size, 1},  {"R", '7', &S::blur_size, 3},  {"R", '8', &S::blur_size, 5},
      {"RS", '6', &S::blur_size, 2}, {"RS", '7', &S::blur_size, 4}, {"RS", '8', &S::blur_size, 6},
      {"R", 'E', &S::shift_x, 0},    {"R", 'Q', &S::pos_x, 0},      {"R", 'R', &S::shift_y, 0},
      {"R", 'W', &S::pos_y, 0},
  };
  for (const int_key_case& c : cases) {
    // 33 is none of the expected results, so a key that does nothing fails its row, including
    // those that expect 0.
    block(0)->*c.field = 33;
    key(0, c.mods, c.key);
    EXPECT_EQ(block(0)->*c.field, c.after) << c.mods << " " << c.key;
  }
}

TEST_F(Input, PosterizeThresholdAndDitherExcludeEachOther) {
  S* s = block(0);
  // Both rivals are switched on first, so that one press of 'A' has to clear the two of them.
  s->trashhold = s->dither = 1;
  key(0, "R", 'A');
  EXPECT_EQ(s->posterize, 1);
  EXPECT_EQ(s->trashhold, 0);
  EXPECT_EQ(s->dither, 0);
  key(0, "R", 'A');
  // The fields are unsigned, so a sum of 0 means all three are off: switching posterize off does
  // not bring back what it had cleared.
  EXPECT_EQ(s->posterize + s->trashhold + s->dither, 0);
  key(0, "R", 'D');
  EXPECT_EQ(s->dither, 1);
  key(0, "R", 'T');
  EXPECT_EQ(s->trashhold, 1);
  EXPECT_EQ(s->dither, 0);
}

TEST_F(Input, DitherDigitsOnlyWhileDitherIsOn) {
  S* s = block(0);
  // Key '1' would choose type 0, so a type still at 2 shows that the digit was ignored while
  // dither is off.
  s->dither_type = 2;
  key(0, "R", '1');
  EXPECT_EQ(s->dither_type, 2);
  s->dither = 1;
  for (char k : {'1', '2', '3', '4', '5'}) {
    key(0, "R", k);
    // The type is the digit less one, '1' giving 0 and '5' giving 4.
    EXPECT_EQ(s->dither_type, k - '1');
  }
}

// Each of these keys stands for a switch plus one type value. It switches off only when the switch
// is on and already has that type; otherwise it selects its type and leaves the switch on.
TEST_F(Input, SwitchWithTypesAndModes) {
  struct type_case {
    char key;
    uint8_t S::*sw;
    uint8_t S::*type;
    uint8_t value;
  };
  const type_case cases[] = {
      {'4', &S::_3dsphere, &S::_3dsphere_type, 0}, {'5', &S::_3dsphere, &S::_3dsphere_type, 1},
      {'B', &S::emboss, &S::emboss_type, 0},       {'N', &S::emboss, &S::emboss_type, 1},
      {'M', &S::emboss, &S::emboss_type, 2},       {'J', &S::difference, &S::difference_type, 0},
      {'K', &S::difference, &S::difference_type, 1}, {'L', &S::difference, &S::difference_type, 2},
  };
  for (const type_case& c : cases) {
    S* s = block(1);
    s->*c.sw = 0;
    // Flipping the lowest bit gives a type that differs from the key's own: 0 becomes 1, 1 becomes
    // 0 and 2 becomes 3.
    s->*c.type = uint8_t(c.value ^ 1);
    key(1, "RS", c.key);  // off -> on with this type
    EXPECT_EQ(s->*c.sw, 1);
    EXPECT_EQ(s->*c.type, c.value);
    key(1, "RS", c.key);  // on with this type -> off
    EXPECT_EQ(s->*c.sw, 0);
    s->*c.sw = 1;
    s->*c.type = uint8_t(c.value ^ 1);
    key(1, "RS", c.key);  // on with another type -> this type, still on
    EXPECT_EQ(s->*c.sw, 1);
    EXPECT_EQ(s->*c.type, c.value) << c.key;
  }
  // Lens and twirl share one switch.
  S* s = block(1);
  key(1, "R", '0');
  EXPECT_EQ(s->lens_twirl, 1);
  // '0' stands for mode 0 and 'J' for mode 1. Pressing 'J' while mode 0 is on changes the mode and
  // keeps the switch on; a second 'J' switches it off.
  key(1, "R", 'J');
  EXPECT_EQ(s->lens_twirl, 1);
  EXPECT_EQ(s->lens_twirl_mode, 1);
  key(1, "R", 'J');
  EXPECT_EQ(s->lens_twirl, 0);
  key(1, "R", '0');
  EXPECT_EQ(s->lens_twirl, 1);
  EXPECT_EQ(s->lens_twirl_mode, 0);
  // The zoom target follows the zoom2x switch.
  key(1, "R", 'X');
  EXPECT_EQ(s->zoom2x, 1);
  EXPECT_EQ(s->zoom2x_dir, 1);
  key(1, "R", 'X');
  EXPECT_EQ(s->zoom2x_dir, 0);
}

TEST_F(Input, ScreenshotTakesAndReleases) {
  S* s = block(0);
  key(0, "R", 'S');
  EXPECT_EQ(s->screenshot_take, 1);
  s->screenshot_take = 0;  // the apply took the frame
  // Plays the apply step by hand: the request is gone and a frame is held. In this state the key
  // lets the frame go and must not ask for a new one in the same press.
  s->screenshot_held = 1;
  key(0, "R", 'S');
  EXPECT_EQ(s->screenshot_held, 0);
  EXPECT_EQ(s->screenshot_take, 0);
}

TEST_F(Input, FontAndOffsetKeysFollowTheLoadedCounts) {
  S* s = block(0);
  // Nothing loaded: the keys do nothing (no division, no index outside).
  s->font_face = 4;
  s->offset_map = 0;
  key(0, "R", '9');
  key(0, "RS", 'U');
  key(0, "RS", 'Y');
  EXPECT_EQ(s->font_face, 4);
  EXPECT_EQ(s->offset_map, 0);
  // With three loaded, font_face starts at 4, outside the range, and the next press brings it back
  // inside.
  pfx.pfx_font_count = 3;
  pfx.pfx_offset_map_count = 3;
  key(0, "R", '9');
  EXPECT_EQ(s->font_face, 2);  // 5 mod 3
  key(0, "R", '9');
  EXPECT_EQ(s->font_face, 0);
  // 255 + 1 wraps to 0 in eight bits, and 0 mod 3 is 0. Adding in a wider type would give 256 mod
  // 3, which is 1.
  s->font_face = 255;  // the 8-bit increment comes first
  key(0, "R", '9');
  EXPECT_EQ(s->font_face, 0);
  // 'Y' steps down and wraps from 0 to the last map, count - 1 = 2; 'U' steps up and wraps from 2
  // to 0.
  key(0, "RS", 'Y');
  EXPECT_EQ(s->offset_map, 2);
  key(0, "RS", 'U');
  EXPECT_EQ(s->offset_map, 0);
  key(0, "RS", 'U');
  EXPECT_EQ(s->offset_map, 1);
}

TEST_F(Input, ResetKeyRestoresTheDeck) {
  S* s = block(2);
  s->gray = 1;
  s->zoom_size = 40;
  s->pos_x = 9;
  // The reset reaches beyond the settings block: it must also stop this deck's combo player and
  // set its last step to -1.
  pfx.combo_players[2].autochange = 1;
  key(2, "R", 'I');
  // Left uninitialised, so the byte comparisons below rely on pfx_settings_defaults writing the
  // whole block, any padding included. The size passed has to match the frame size the handler
  // resets with.
  S fresh;
  pfx_settings_defaults(&fresh, 640, 480);
  EXPECT_EQ(std::memcmp(s, &fresh, sizeof fresh), 0);
  // The shared template is reset along with the deck's own block.
  EXPECT_EQ(std::memcmp(&pfx.pfx_template, &fresh, sizeof fresh), 0);
  EXPECT_EQ(pfx.combo_players[2].autochange, 0);
  EXPECT_EQ(pfx.combo_players[2].last_step, -1);
}

TEST_F(Input, RandomFlipsFollowTheSeededDraws) {
  crt_srand(77);
  int odd[4];
  for (int& o : odd) o = crt_rand() & 1;
  // Seeding again replays the same numbers for the handler. It must take exactly one draw per
  // field, in the order checked below; an extra draw ahead of any of them would shift the fields
  // after it.
  crt_srand(77);
  key(0, "RS", 'X');
  const S* s = block(0);
  EXPECT_EQ(s->flip_hor, odd[0]);
  EXPECT_EQ(s->flip_ver, odd[1]);
  EXPECT_EQ(s->mirror_hor_cross, odd[2]);
  EXPECT_EQ(s->mirror_ver_cross, odd[3]);
}

// The snap switch works with or without the GUI, but the shown fader positions are set to -1 only
// while gui_active is set. Shift makes no difference to the key.
TEST_F(Input, FaderSnapAsksTheGuiToRedrawItsFaders) {
  key(0, "RA", 'S');
  EXPECT_EQ(block(0)->fader_snap, 1);
  EXPECT_EQ(fader_thumb_shown[0], 0);
  gui_active = 1;
  // Cleared so that the 1 expected next has to come from the second press.
  block(0)->fader_snap = 0;
  key(0, "RSA", 'S');
  EXPECT_EQ(block(0)->fader_snap, 1);
  for (int32_t v : fader_thumb_shown) EXPECT_EQ(v, -1);
}

TEST_F(Input, SpaceSwitchesNegaAndStrobo) {
  S* s = block(0);
  // Left Ctrl toggles nega and right Ctrl toggles strobo, independently, so holding both changes
  // both in one event. strobo_fade_dir follows strobo, 1 when it goes on and 0 when it goes off.
  key(0, "LR", ' ');
  EXPECT_EQ(s->nega, 1);
  EXPECT_EQ(s->strobo, 1);
  EXPECT_EQ(s->strobo_fade_dir, 1);
  key(0, "R", ' ');
  EXPECT_EQ(s->nega, 1);
  EXPECT_EQ(s->strobo, 0);
  EXPECT_EQ(s->strobo_fade_dir, 0);
  // Shift and Alt do not block the left Ctrl toggle, whereas a space with no Ctrl does nothing.
  key(0, "LSA", ' ');
  EXPECT_EQ(s->nega, 0);
  key(0, "", ' ');
  EXPECT_EQ(s->nega, 0);
}

TEST_F(Input, OtherEventsChangeNothing) {
  const S before = *block(0);
  // Each event carries both a key that would toggle blur and a moved controller 7 of deck 0, so
  // the handler has to go by the type alone.
  for (int type : {1, 3, 5, -1}) {
    input_state in = with_mods("R");
    in.type = type;
    in.key = 'B';
    in.enc_moved[7] = 1;
    in.enc_delta[7] = 5;
    source_call c = call_for(0);
    c.input = &in;
    posteffects_handler(MSG_INPUT, &c);
  }
  EXPECT_EQ(std::memcmp(block(0), &before, sizeof before), 0);
}

// One controller turn and the field it should step. The values are wider than the int8_t step
// because fields scale it and keep their own ranges.
struct controller_case {
  const char* mods;
  int controller;
  int8_t step;
  int32_t S::*field;
  int32_t before, after;
};

// Modifier letters as in with_mods; the first matching row of a controller
// applies.
const controller_case controller_cases[] = {
    {"RS", 7, 3, &S::countour_step, 64, 67},
    {"RS", 7, 3, &S::countour_step, 254, 255},
    {"A", 7, 1, &S::high_color_b, 100, 116},
    {"AS", 7, 2, &S::low_color_b, 0, 32},
    {"AL", 7, 2, &S::zoom_size, 0, 2},  // left Alt with Ctrl falls through to the last row
    {"S", 7, 5, &S::_3dsphere_size, 0, 5},
    {"S", 7, -5, &S::_3dsphere_size, 3, 0},
    {"R", 7, -1, &S::blue_level, 255, 251},
    {"", 7, 5, &S::zoom_size, 638, 640},
    {"RS", 6, 3, &S::luma_pixel_size, 0, 6},
    {"A", 6, 1, &S::high_color_g, 0, 16},
    {"AS", 6, -1, &S::low_color_g, 0, 0},
    {"R", 6, 2, &S::green_level, 0, 8},
    {"S", 6, 7, &S::vertical3d_size, 0, 7},
    {"L", 6, 3, &S::mosaic_size, 250, 255},  // kept within 0..255
    {"", 6, -9, &S::mosaic_size, 4, 0},
    {"AL", 6, 2, &S::mosaic_size, 0, 8},  // left Alt with Ctrl: the step times 4
    {"RS", 5, 4, &S::pixelate_interpol_size, 0, 8},
    {"S", 5, 3, &S::shift_y, 0, -3},
    {"SL", 5, 3, &S::pos_y, 100, 88},  // Ctrl: not the shift row
    {"A", 5, 1, &S::high_color_r, 0, 16},
    {"AS", 5, 1, &S::low_color_r, 0, 16},
    {"RA", 5, 1, &S::red_level, 0, 4},
    {"", 5, 3, &S::pos_y, 100, 97},
    {"L", 5, 3, &S::pos_y, 100, 88},
    {"", 5, -3, &S::pos_y, -5, -2},
    {"RS", 4, 5, &S::luma_blur_size, 0, 5},
    {"R", 4, 5, &S::saturation_level, 64, 74},
    {"RA", 4, 100, &S::saturation_level, 64, 127},
    {"S", 4, 5, &S::shift_x, 0, 5},
    {"SL", 4, 20, &S::shift_x, 0, 64},
    {"RSA", 4, 1, &S::shift_x, 0, 1},
    {"Z", 4, 9, &S::gausian_size, 235, 239},
    {"", 4, 2, &S::pos_x, 0, 2},
    {"A", 4, 2, &S::pos_x, 0, 2},
    {"RS", 3, 2, &S::emboss_blur_size, 0, 2},
    {"R", 3, 1, &S::hue_level, 380, 0},
    {"R", 3, -1, &S::hue_level, 2, 382},
    {"", 3, 10, &S::feedback_level, 0, 20},
};

TEST_F(Input, ControllersStepTheirFields) {
  for (const controller_case& c : controller_cases) {
    S* s = block(1);
    s->*c.field = c.before;
    // Scaling and limits differ by field. With Ctrl, pos_y moves by four per step, 100 - 3 * 4 =
    // 88, against 97 without. zoom_size stops at the frame width, 638 + 5 giving 640. hue_level
    // wraps at 384 instead of stopping: 380 + 4 gives 0, and 2 - 4 gives 382.
    turn(1, c.mods, c.controller, c.step);
    EXPECT_EQ(s->*c.field, c.after) << c.mods << " " << c.controller << " " << int(c.step);
    // Restores the whole block, not just the tested field, so that nothing a turn changed reaches
    // the next row.
    pfx_settings_defaults(s, 640, 480);
  }
}

TEST_F(Input, ControllerThreeWithShiftStepsTheLevelsThatAreOn) {
  S* s = block(0);
  s->trashhold = 1;
  s->dither = 1;
  // Close to its upper end: the Ctrl step would pass 128, so the level stops there.
  s->dither_level = 126;
  turn(0, "SL", 3, 1);
  EXPECT_EQ(s->trashhold_level, 132);
  EXPECT_EQ(s->posterize_level, 64);  // off: untouched
  EXPECT_EQ(s->dither_level, 128);
  s->posterize = 1;
  // Without Ctrl the step counts once: trashhold_level goes from 132 to 32, while posterize_level
  // falls from 64 and stops at 2.
  turn(0, "S", 3, -100);
  EXPECT_EQ(s->posterize_level, 2);
  EXPECT_EQ(s->trashhold_level, 32);
}

TEST_F(Input, SeveralControllersAndTheDecksOwnBlock) {
  input_state in{};
  in.type = 4;
  // Deck 2 owns slots 16 to 23, so these are slots 23 and 19. Both controllers of one event must
  // take effect, feedback_level at two per step, 5 giving 10.
  in.enc_delta[2 * 8 + 7] = 4;
  in.enc_moved[2 * 8 + 7] = 1;
  in.enc_delta[2 * 8 + 3] = 5;
  in.enc_moved[2 * 8 + 3] = 1;
  in.enc_delta[0 * 8 + 4] = 9;  // deck 0's controller: not this deck's
  in.enc_moved[0 * 8 + 4] = 1;
  source_call c = call_for(2);
  c.input = &in;
  posteffects_handler(MSG_INPUT, &c);
  EXPECT_EQ(block(2)->zoom_size, 4);
  EXPECT_EQ(block(2)->feedback_level, 10);
  EXPECT_EQ(block(2)->pos_x, 0);
}

TEST_F(Input, OutlineMappingSetsTheContourStep) {
  // Static so that the lambdas below, which capture nothing, can reach them.
  static int32_t fresh = 0;
  static std::string asked;
  pfx_svc.midi_map_changed = [](const char* m) {
    asked = m;
    return fresh;
  };
  pfx_svc.midi_map_value = [](const char*) { return 5; };
  // A step of 0 still gets the mapping asked about without moving a field. As fresh is 0, the
  // mapped value 5 must not be taken.
  turn(0, "", 7, 0);
  EXPECT_EQ(block(0)->countour_step, 64);
  EXPECT_EQ(asked, "midi_posteffects_outline");
  fresh = 1;
  input_state in{};
  in.type = 4;  // a controller event without relative steps
  source_call c = call_for(0);
  c.input = &in;
  posteffects_handler(MSG_INPUT, &c);
  EXPECT_EQ(block(0)->countour_step, 5);  // below the script's 16: not clamped
  block(0)->countour_step = 64;
  // fresh is still 1 here, so a key event that asked about the mapping would turn the 64 into 5.
  key(0, "R", 'B');  // keys do not ask
  EXPECT_EQ(block(0)->countour_step, 64);
}

}  // namespace
