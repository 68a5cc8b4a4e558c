// The handler: replies, the per-frame step (scroll, autochange, combo fade),
// the apply and the buffer messages.
#include "tests/posteffects/fake_table.h"
#include "tests/posteffects/pfx_fixture.h"

namespace {

using S = posteffect_settings;

class Handler : public pfx_fixture {
 protected:
  void SetUp() override {
    pfx_fixture::SetUp();
    chains();
    fade_calls = 0;
    // Counting replaces the real fade step, so settings do not move gradually in these tests and a
    // change seen in the live block comes from the handler itself. The lambda needs no capture
    // because the counter is static, and for the same reason SetUp has to clear it for each test.
    pfx_svc.combo_fade_step = [](int32_t) { ++fade_calls; };
  }
  static inline int fade_calls = 0;

  static void step(int deck, uint8_t t) {
    source_call c = call_for(deck, t);
    posteffects_handler(MSG_TIME_STEP, &c);
  }
};

TEST_F(Handler, EveryCodeRepliesWithTheTemplate) {
  std::vector<int> codes;
  for (int c = 0; c <= 17; ++c) codes.push_back(c);
  codes.push_back(200);
  codes.push_back(255);
  gfx_frame_width = 64;
  gfx_frame_height = 48;
  for (int code : codes) {
    // The flag follows the lowest bit of the code, so a reply with a constant value would fail on
    // some codes.
    pfx.pfx_template.screenshot_held = uint8_t(code & 1);
    source_call c = call_for(1);
    c.state_size = 7;
    posteffects_handler(uint8_t(code), &c);
    EXPECT_EQ(c.default_state, &pfx.pfx_template) << code;
    EXPECT_EQ(c.state_size, sizeof(S)) << code;
    EXPECT_EQ(c.fx_out, pfx.pfx_template.screenshot_held) << code;
  }
}

TEST_F(Handler, UnlistedCodesChangeNothingElse) {
  // A scroll shift and a switched-on autochange are in place so that a code mistaken for a time
  // step would visibly change the block or the player.
  block(1)->pos_x = 17;
  block(1)->shift_x = 9;
  pfx.combo_players[1].autochange = 1;
  const S before = *block(1);
  const S tmpl = pfx.pfx_template;
  const combo_player player = pfx.combo_players[1];
  for (int code : {7, 11, 12, 13, 14, 17, 18, 100, 200, 255}) {
    source_call c = call_for(1, 5);
    posteffects_handler(uint8_t(code), &c);
    EXPECT_EQ(c.next_deck, -1) << code;
  }
  EXPECT_EQ(std::memcmp(block(1), &before, sizeof before), 0);
  EXPECT_EQ(std::memcmp(&pfx.pfx_template, &tmpl, sizeof tmpl), 0);
  EXPECT_EQ(std::memcmp(&pfx.combo_players[1], &player, sizeof player), 0);
}

TEST_F(Handler, ScrollAdvancesAndWrapsOnce) {
  struct scroll_case {
    int32_t pos, shift, delay;
    uint8_t t;
    int32_t x;
  };
  // The move is shift times ticks, wrapped at the width of 640: 600 + 64 x 3 = 792 gives 152, and
  // 10 - 192 = -182 gives 458. The delay weakens it, so 128 halves a shift of 64 to 32 and 255
  // leaves nothing. A shift of -3 at delay 200 rounds to no move.
  const scroll_case cases[] = {
      {0, 64, 0, 3, 192},     {10, -64, 0, 3, 640 - 182}, {0, 64, 128, 1, 32}, {600, 64, 0, 3, 152},
      {0, -1, 0, 1, 639},     {5, -3, 200, 1, 5},         {7, 64, 0, 0, 7},    {0, 64, 255, 1, 0},
  };
  for (const scroll_case& c : cases) {
    S* s = block(0);
    s->pos_x = c.pos;
    s->shift_x = c.shift;
    s->pos_y = c.pos % 480;
    s->shift_y = c.shift;
    s->shift_delay = c.delay;
    step(0, c.t);
    EXPECT_EQ(s->pos_x, c.x) << c.pos << " " << c.shift;
  }
  // y wraps at the frame height.
  block(0)->pos_y = 470;
  block(0)->shift_y = 5;
  block(0)->shift_delay = 0;
  step(0, 3);
  // 470 + 5 x 3 = 485, which is 5 past the height of 480.
  EXPECT_EQ(block(0)->pos_y, 5);
}

// Runs `ticks` frames of one tick on deck 0 and lists the combos applied
// (their pos_x marks), one entry per apply.
std::vector<int32_t> applied(int ticks) {
  std::vector<int32_t> seen;
  for (int i = 0; i < ticks; ++i) {
    pfx_fixture::block(0)->pos_y = 1;  // an apply brings the combo's 0
    source_call c = pfx_fixture::call_for(0, 1);
    posteffects_handler(MSG_TIME_STEP, &c);
    // pos_x alone could not show the same combo being applied twice in a row, which mode 2 does at
    // its ends. This works only for combos stored with pos_y 0 and no vertical shift.
    if (pfx_fixture::block(0)->pos_y == 0) seen.push_back(pfx_fixture::block(0)->pos_x);
  }
  return seen;
}

TEST_F(Handler, AutochangeModesWalkTheSelection) {
  struct mode_case {
    int32_t mode;
    int ticks;
    std::vector<int32_t> seen;
  };
  // Mode 0 walks up and starts over, mode 1 walks down, and mode 2 turns round with each end shown
  // twice. Applies fall on tick 1 and then on each multiple of 50, so 151 ticks hold four of them
  // and 251 hold six.
  const mode_case cases[] = {
      {0, 151, {3, 60, 200, 3}},
      {1, 151, {200, 60, 3, 200}},
      {2, 251, {3, 60, 200, 200, 60, 3}},
  };
  for (int n : {3, 60, 200}) put_combo(n, n);
  for (const mode_case& m : cases) {
    // Without the reset a mode would go on from the step and the elapsed time that the previous
    // mode left behind.
    combo_player_reset(0);
    combo_player& p = pfx.combo_players[0];
    p.autochange = 1;
    p.autochange_mode = m.mode;
    for (int n : {3, 60, 200}) p.selected[n] = 1;
    EXPECT_EQ(applied(m.ticks), m.seen) << m.mode;
  }
}

TEST_F(Handler, AutochangeStepsAtTheFullSecond) {
  for (int n : {3, 60}) put_combo(n, n);
  combo_player& p = pfx.combo_players[0];
  p.autochange = 1;
  p.selected[3] = p.selected[60] = 1;
  // The first apply does not restart the count, so the second comes at tick 50 and not 50 ticks
  // after the first.
  EXPECT_EQ(applied(49).size(), 1u);  // ticks 1..49 show 3
  EXPECT_EQ(applied(1), std::vector<int32_t>{60});  // tick 50
  EXPECT_EQ(pfx.pfx_template.pos_x, 60);  // the GUI's copy follows
}

TEST_F(Handler, RandomAutochangePicksOnlySelectedCombos) {
  for (int n : {3, 60, 200}) put_combo(n, n);
  put_combo(100, 100);  // loaded, not selected
  combo_player& p = pfx.combo_players[0];
  p.autochange = 1;
  p.autochange_mode = 3;
  for (int n : {3, 60, 200}) p.selected[n] = 1;
  // Forty seconds of 50 ticks give 40 applies on top of the one at tick 1. The draws are random,
  // so the count and the membership are checked but not the order.
  const std::vector<int32_t> seen = applied(50 * 40);
  EXPECT_EQ(seen.size(), 41u);  // ticks 1, 50, 100, ..., 2000
  for (int32_t n : seen) EXPECT_TRUE(n == 3 || n == 60 || n == 200) << n;
}

TEST_F(Handler, GeneratorsStepEveryFrameWithoutAFade) {
  gen_old = 1;  // free running: every step moves the phase
  put_combo(3, 3);
  combo_player& p = pfx.combo_players[0];
  p.autochange = 1;
  p.selected[3] = 1;
  step(0, 1);  // applies combo 3, then one step
  param_gen ref;
  gen_reset(&ref);
  // The reference takes the same 21 steps in the same order as the deck, which makes an exact
  // comparison of the float phases possible. Another apply within the loop would bring back the
  // combo's own phase and break the match.
  gen_step(&ref, 1, 1);
  for (int i = 0; i < 20; ++i) {  // same index: no apply, still a step
    step(0, 1);
    gen_step(&ref, 1, 1);
  }
  EXPECT_EQ(block(0)->gen[0].phase, ref.phase);
  EXPECT_EQ(block(0)->gen[5].phase, ref.phase);
}

TEST_F(Handler, FadeRunsFiftyTicksAndLandsOnTheTarget) {
  gen_old = 1;
  S* target = put_combo(7, 100);
  target->shift_x = 10;   // 100 + 10 x 50 = 600
  target->shift_y = -10;  // 0 - 500 wraps twice to 460
  target->mosaic_size = 99;
  combo_player& p = pfx.combo_players[0];
  p.autochange_fade = 1;
  p.autochange_fade_delux = 1;
  // Any value other than -1 will do; landing on the target must invalidate it.
  block(0)->zoom_cache = 4;
  combo_apply(0, 7);
  EXPECT_EQ(p.fading, 1);
  EXPECT_EQ(p.target_pos_x, 600);
  EXPECT_EQ(p.target_pos_y, 460);
  EXPECT_EQ(block(0)->mosaic_size, 0);  // the live block moves only through the fade
  block(0)->shift_x = 64;                // no scroll while the fade runs
  for (int i = 0; i < 49; ++i) {
    step(0, 1);
    // The position comes from the time elapsed before this step, so the first step shows 0, the
    // eleventh 51 and the last one in this loop 48 * 255 / 50 = 244.
    EXPECT_EQ(p.fade_pos, i * 255 / 50);
    EXPECT_EQ(block(0)->combo_fade_level, p.fade_pos);
    EXPECT_EQ(block(0)->pos_x, 0);
  }
  EXPECT_EQ(p.fading, 1);
  // The live generators keep running during the fade. On the landing step they are replaced and
  // left unstepped, unlike an apply without a fade, where the new generators step in the same
  // call.
  EXPECT_GT(block(0)->gen[0].phase, 0.0f);
  step(0, 1);
  // The landing step calls the fade hook too, so the count equals the full length of 50.
  EXPECT_EQ(fade_calls, 50);
  EXPECT_EQ(p.fading, 0);
  EXPECT_EQ(p.fade_pos, 0);
  EXPECT_EQ(block(0)->mosaic_size, 99);
  EXPECT_EQ(block(0)->pos_x, 600);
  EXPECT_EQ(block(0)->pos_y, 460);
  EXPECT_EQ(block(0)->zoom_cache, -1);
  EXPECT_EQ(block(0)->combo_fade_level, 0);
  EXPECT_EQ(block(0)->gen[0].phase, 0.0f);  // the target's generators, not stepped
}

TEST_F(Handler, ManualFadeNeverEnds) {
  put_combo(7, 100);
  combo_player& p = pfx.combo_players[0];
  p.autochange_fade = 1;
  combo_apply(0, 7);
  // Set after the apply, so an ordinary fade is already running when it becomes manual.
  p.fade_manual = 1;
  p.fade_pos = 51;
  // This makes 600 ticks, twelve times the length of a timed fade, and the hook is called once per
  // step however many ticks the step covers.
  for (int i = 0; i < 200; ++i) step(0, 3);
  EXPECT_EQ(p.fading, 1);
  EXPECT_EQ(fade_calls, 200);
  p.fade_pos = 255;
  // In manual mode the elapsed time follows the position, so 255 gives the full 50 even though no
  // tick passes, and the fade still stays open.
  step(0, 0);
  EXPECT_EQ(p.fade_elapsed, 50);
  EXPECT_EQ(p.fading, 1);
}

TEST_F(Handler, ZeroTimesNeitherDivideNorStall) {
  // An autochange time of 0 counts as one second.
  for (int n : {3, 60}) put_combo(n, n);
  combo_player& p = pfx.combo_players[0];
  p.autochange = 1;
  p.autochange_time = 0;
  p.selected[3] = p.selected[60] = 1;
  // A time of 0 taken literally would be due on every tick; here the second combo waits until tick
  // 50.
  EXPECT_EQ(applied(51), (std::vector<int32_t>{3, 60}));
  // A fade time of 0 ends the fade at its first step.
  combo_player_reset(0);
  p.autochange_fade = 1;
  p.fade_time = 0;
  combo_apply(0, 60);
  // Even a step of no ticks completes the fade, with one call of the hook before the target is
  // taken over.
  step(0, 0);
  EXPECT_EQ(fade_calls, 1);
  EXPECT_EQ(p.fading, 0);
  EXPECT_EQ(block(0)->pos_x, 60);
}

TEST_F(Handler, SelectedPositionWithoutACombo) {
  combo_player& p = pfx.combo_players[0];
  p.autochange = 1;
  p.selected[5] = 1;  // nothing loaded there
  block(0)->pos_x = 77;
  block(0)->mosaic_size = 12;
  pfx.pfx_template.pos_x = -3;
  // 120 ticks cover the first step and two full seconds, so the empty position comes up for
  // loading more than once.
  for (int i = 0; i < 120; ++i) step(0, 1);
  EXPECT_EQ(block(0)->pos_x, 77);
  EXPECT_EQ(block(0)->mosaic_size, 12);
  EXPECT_EQ(pfx.pfx_template.pos_x, -3);  // nothing loaded into the GUI's copy
  // The walk records its step although there was no combo to load.
  EXPECT_EQ(p.last_step, 0);
  combo_apply(0, COMBO_DEFAULT);  // no default combo stored either
  // These two numbers lie just outside the two ends of the combo range and must be ignored like an
  // empty position.
  combo_apply(0, -1);
  combo_apply(0, COMBO_ROWS);
  EXPECT_EQ(block(0)->pos_x, 77);
}

TEST_F(Handler, ApplyRunsEffectsThatAreOnInPipelineOrder) {
  fake_fx::install();
  for (int e : {5, 2, 40, 17}) fake_fx::on[e] = 1;
  S* s = block(1);
  // The order has to come from pipeline_pos and not from this array, which would give 40, 17, 5,
  // 2. A y of -5 puts 40 first and a y of 9 puts 17 last.
  for (int i = 0; i < PFX_EFFECTS; ++i) s->pipeline[i] = uint32_t(PFX_EFFECTS - 1 - i);
  s->pipeline_pos[40].y = -5;
  s->pipeline_pos[17].y = 9;
  source_call c = call_for(1);
  posteffects_handler(MSG_RENDER, &c);
  EXPECT_EQ(fake_fx::effects_of(1), (std::vector<int>{40, 2, 5, 17}));
  EXPECT_EQ(c.next_deck, -1);
}

TEST_F(Handler, AllEffectsOffAndPlusEffects) {
  fake_fx::install();
  fake_fx::on[3] = 1;
  S* s = block(0);
  s->allfx_on = 0;
  s->plusfx_on = 1;
  s->plusfx_pos = 2;
  source_call c = call_for(0);
  posteffects_handler(MSG_RENDER, &c);
  EXPECT_TRUE(fake_fx::runs.empty());
  // The request to go on to deck 2 is made even though this deck's own effects were skipped.
  EXPECT_EQ(c.next_deck, 2);
  // The forwarded apply runs the deck's effects even with its own switch off.
  block(2)->allfx_on = 0;
  source_call second = call_for(2);
  // An incoming next_deck equal to the deck's own number marks the call as forwarded. The fake
  // switches are shared by the decks, so effect 3 counts as on here as well.
  second.next_deck = 2;
  posteffects_handler(MSG_RENDER, &second);
  EXPECT_EQ(fake_fx::effects_of(2), std::vector<int>{3});
  EXPECT_EQ(second.next_deck, 2);  // its own plusfx is off: the reply is left
}

TEST_F(Handler, ActiveNamesAndCount) {
  fake_fx::install();
  for (int e : {59, 0, 10, 20, 30, 40}) fake_fx::on[e] = 1;
  // The buffer has room for four names of 32 bytes, so the list stops after four while the count
  // below still reports six. The old text shows that the buffer is overwritten, not appended to.
  char names[4 * 32] = "stale";
  posteffects_active_names(3, names);
  EXPECT_STREQ(names, "ROTATE 90\nZOOM2X\nSTROBO\nEMBOSS BLUR\n");
  // The names follow the pipeline array, so reversing it lists the highest effect numbers first.
  for (int i = 0; i < PFX_EFFECTS; ++i) block(3)->pipeline[i] = uint32_t(PFX_EFFECTS - 1 - i);
  posteffects_active_names(3, names);
  EXPECT_STREQ(names, "hologram\n3D PLANE\nEMBOSS BLUR\nSTROBO\n");
  EXPECT_EQ(posteffects_count_active(3), 6);
  fake_fx::on.fill(0);
  posteffects_active_names(3, names);
  EXPECT_STREQ(names, "");
  EXPECT_EQ(posteffects_count_active(3), 0);
}

TEST_F(Handler, TheRealTableHasItsRowsAndAnswersOff) {
  EXPECT_STREQ(posteffect_table[0].name, "rotate_90");
  EXPECT_STREQ(posteffect_table[13].name, "mosaic_8/16");
  EXPECT_STREQ(posteffect_table[57].display, "GRAP MAP");
  EXPECT_STREQ(posteffect_table[59].display, "hologram");
  // Of the defaults only the shift answers on: its position link is 12 (it
  // moves nothing while generators 1 and 2 stand still).
  EXPECT_EQ(posteffects_count_active(0), 1);
  char names[4 * 32] = "";
  posteffects_active_names(0, names);
  EXPECT_STREQ(names, "SHIFT\n");
  block(0)->pos_gen = 0;
  EXPECT_EQ(posteffects_count_active(0), 0);
}

// Frame-sized buffers with a fill that names buffer kind and deck.
class Buffers : public Handler {
 protected:
  void SetUp() override {
    Handler::SetUp();
    gfx_frame_width = 8;
    gfx_frame_height = 4;
    for (int d = 0; d < PFX_DECKS; ++d) {
      // In each fill byte the high digit names the kind of buffer and the low digit the deck, so
      // 0x52 is the feedback frame of deck 2.
      pfx.pfx_hold_frame[d] = filled<uint32_t>(0x10 + d);
      pfx.pfx_zoom_table[d] = filled<int32_t>(0x20 + d);
      pfx.emboss_light_map[d] = filled<uint8_t>(0x30 + d);
      pfx.pfx_offset_table[d] = filled<int32_t>(0x40 + d);
      pfx.pfx_feedback_frame[d] = filled<uint32_t>(0x50 + d);
      pfx.pfx_merge_frame[d] = filled<uint32_t>(0x60 + d);
      pfx.pfx_gapper_frames[0][d] = filled<uint32_t>(0x70 + d);
      pfx.pfx_gapper_frames[1][d] = filled<uint32_t>(0x80 + d);
      pfx.pfx_twirl_table[d] = filled<int32_t>(0x90 + d);
      pfx.pfx_lens_table[d] = filled<int32_t>(0xA0 + d);
    }
  }
  template <class T>
  static T* filled(int v) {
    // Four bytes per pixel are allocated even for the 8-bit light map, so one size serves each
    // kind.
    auto* p = static_cast<uint8_t*>(std::malloc(8 * 4 * 4));
    std::memset(p, v, 8 * 4 * 4);
    return reinterpret_cast<T*>(p);
  }
  template <class T>
  static int tag(T* p) {
    // The fill is uniform, so the first byte identifies the buffer; 0 means that it was cleared.
    return reinterpret_cast<uint8_t*>(p)[0];
  }
  // Tags of the seven buffer sets of a deck, then twirl and lens.
  static std::vector<int> tags(int d) {
    // The kinds are not in numeric order here: the high digits run 1, 5, 6, 2, 3, 7, 8, 4, 9, A.
    return {tag(pfx.pfx_hold_frame[d]),        tag(pfx.pfx_feedback_frame[d]), tag(pfx.pfx_merge_frame[d]),
            tag(pfx.pfx_zoom_table[d]),        tag(pfx.emboss_light_map[d]),   tag(pfx.pfx_gapper_frames[0][d]),
            tag(pfx.pfx_gapper_frames[1][d]),  tag(pfx.pfx_offset_table[d]),   tag(pfx.pfx_twirl_table[d]),
            tag(pfx.pfx_lens_table[d])};
  }
  static void caches_dirty(S* s) {
    s->zoom_cache = s->emboss_cache_level = s->emboss_cache_x = s->emboss_cache_y = 3;
    s->offset_cache_level = s->offset_cache_map = 3;
  }
  static bool caches_reset(const S* s) {
    return s->zoom_cache == -1 && s->emboss_cache_level == -1 && s->emboss_cache_x == -1 &&
           s->emboss_cache_y == -1 && s->offset_cache_level == -1 && s->offset_cache_map == -1;
  }
};

TEST_F(Buffers, CopyTakesOnlyTheBuffersOfEffectsThatAreOn) {
  // The switches are set on the receiving deck, and they decide which buffers are taken from deck
  // 1. The zoom, emboss and offset tables are not copied; resetting their cache keys makes them
  // count as out of date.
  S* s = block(2);
  s->screenshot_held = 1;
  s->merge = 1;
  caches_dirty(s);
  source_call c = call_for(2);
  c.copy_from = 1;
  posteffects_handler(MSG_COPIED, &c);
  EXPECT_EQ(tags(2), (std::vector<int>{0x11, 0x52, 0x61, 0x22, 0x32, 0x72, 0x82, 0x42, 0x92, 0xA2}));
  EXPECT_TRUE(caches_reset(s));
  s->screenshot_held = s->merge = 0;
  s->feedback = s->gapper = 1;
  posteffects_handler(MSG_COPIED, &c);
  // Hold and merge still carry deck 1's tags from the first copy; this time feedback and both
  // gapper frames follow.
  EXPECT_EQ(tags(2), (std::vector<int>{0x11, 0x51, 0x61, 0x22, 0x32, 0x71, 0x81, 0x42, 0x92, 0xA2}));
}

TEST_F(Buffers, SwapExchangesSevenSetsButNotTheDistortionTables) {
  source_call c = call_for(0);
  // Swapping a deck with itself must leave it as it was.
  c.swap_a = c.swap_b = 2;
  posteffects_handler(MSG_SWAP, &c);
  EXPECT_EQ(tags(2), (std::vector<int>{0x12, 0x52, 0x62, 0x22, 0x32, 0x72, 0x82, 0x42, 0x92, 0xA2}));
  c.swap_a = 0;
  c.swap_b = 3;
  posteffects_handler(MSG_SWAP, &c);
  // The two gapper frames count as one set. Twirl and lens keep the tags 0x90 and 0xA0 of deck 0.
  EXPECT_EQ(tags(0), (std::vector<int>{0x13, 0x53, 0x63, 0x23, 0x33, 0x73, 0x83, 0x43, 0x90, 0xA0}));
  EXPECT_EQ(tags(3), (std::vector<int>{0x10, 0x50, 0x60, 0x20, 0x30, 0x70, 0x80, 0x40, 0x93, 0xA3}));
}

TEST_F(Buffers, RotationMovesFrameBuffersOnceAndResetsEveryCache) {
  for (int four : {0, 1}) {
    SCOPED_TRACE(four);
    SetUp();
    for (int d = 0; d < 4; ++d) caches_dirty(block(d));
    const int decks = four ? 4 : 3;
    for (int d = 0; d < decks; ++d) {
      source_call c = call_for(d);
      c.rotate_four = uint8_t(four);
      // Each deck gets its own message, but the buffers may move only once per rotation; moving
      // them on each call would carry them round several places.
      posteffects_handler(MSG_ROTATE, &c);
      EXPECT_TRUE(caches_reset(block(d)));
    }
    // Deck 0 receives from the last deck that takes part, and the others from the deck before
    // them. The zoom, emboss, offset, twirl and lens buffers stay where they are.
    const int to0 = four ? 3 : 2;
    EXPECT_EQ(tags(0), (std::vector<int>{0x10 + to0, 0x50 + to0, 0x60 + to0, 0x20, 0x30, 0x70 + to0, 0x80 + to0,
                                         0x40, 0x90, 0xA0}));
    EXPECT_EQ(tags(1), (std::vector<int>{0x10, 0x50, 0x60, 0x21, 0x31, 0x70, 0x80, 0x41, 0x91, 0xA1}));
    EXPECT_EQ(tags(2), (std::vector<int>{0x11, 0x51, 0x61, 0x22, 0x32, 0x71, 0x81, 0x42, 0x92, 0xA2}));
    // With three decks rotating, deck 3 keeps its own buffers.
    const int at3 = four ? 2 : 3;
    EXPECT_EQ(tags(3), (std::vector<int>{0x10 + at3, 0x50 + at3, 0x60 + at3, 0x23, 0x33, 0x70 + at3, 0x80 + at3,
                                         0x43, 0x93, 0xA3}));
    if (!four) {
      EXPECT_FALSE(caches_reset(block(3)));  // the master kept out of it
    }
    TearDown();
  }
}

TEST_F(Buffers, PasteResetsCachesAndDefaultsClearThreeBuffers) {
  caches_dirty(block(1));
  source_call c = call_for(1);
  posteffects_handler(MSG_PASTED, &c);
  EXPECT_TRUE(caches_reset(block(1)));
  // Both values differ from the defaults, so the checks below prove that the player was reset.
  pfx.combo_players[1].autochange = 1;
  pfx.combo_players[1].fade_time = 9;
  posteffects_handler(MSG_ATTACH, &c);
  // The three zeros are the feedback frame, the merge frame and the offset table; the held picture
  // and the other buffers survive.
  EXPECT_EQ(tags(1), (std::vector<int>{0x11, 0, 0, 0x21, 0x31, 0x71, 0x81, 0, 0x91, 0xA1}));
  EXPECT_EQ(pfx.combo_players[1].autochange, 0);
  EXPECT_EQ(pfx.combo_players[1].fade_time, 5);
  EXPECT_EQ(pfx.combo_players[1].autochange_time, 1);
  EXPECT_EQ(pfx.combo_players[1].last_step, -1);
  EXPECT_EQ(tags(0)[1], 0x50);  // other decks keep theirs
}

}  // namespace
