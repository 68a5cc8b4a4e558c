// The clipboard tool over the deck fakes' counting registry: the copy of
// decks, chains and mixer, the paste's choices, its messages and the panel.
#include <cstring>
#include <string>
#include <vector>

#include "tests/gui/tools/control_tools_fixture.h"

namespace {

using namespace tools_test;

// Bytes 4.. of a fake's state block: the fakes count calls in bytes 0..3.
constexpr size_t MARK_AT = 4, MARK_BYTES = 12;

// Puts the clipboard tool over four decks that differ in module, state bytes and effect bytes, so
// a test can tell from a deck's content which deck it came from. A test copies with menu item 0,
// alters the live decks or the choices in the template, pastes through the helper, then compares
// blocks and the messages the fakes recorded.
class Clipboard : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    fakes::load_all();
    call(src_clipboard, MSG_LOAD);
    call(src_clipboard, MSG_ATTACH);
    for (int d = 0; d < 4; ++d) {
      // Deck d gets registry row d, and its mark is 0x10, 0x20, 0x30 or 0x40; the effect chains
      // carry 0x50 to 0x53.
      slot_put(d, d);
      mark_state(d, uint8_t(0x10 * (d + 1)));
      std::memset(static_cast<uint8_t*>(fx_chain[d]) + MARK_AT, 0x50 + d, fakes::FX_SIZE - MARK_AT);
    }
    // Filling the decks may itself send messages; dropping them lets the tests compare the whole
    // list against what copy and paste send.
    fakes::calls.clear();
  }
  // Leaves the call counter in front of the mark untouched, so the counter can still be compared
  // across a paste.
  static void mark_state(int d, uint8_t v) {
    std::memset(static_cast<uint8_t*>(deck_slots[d].state) + MARK_AT, v, MARK_BYTES);
  }
  // Reads with row 0's size whichever module holds the deck, so the fakes' blocks must be at least
  // that long. The call counter is included.
  static std::vector<uint8_t> state_of(int d) {
    const uint8_t* p = static_cast<const uint8_t*>(deck_slots[d].state);
    return {p, p + fakes::mods[0].state_size};
  }
  // Skips the first four bytes, which a message to the chain may change, so equal settings compare
  // equal.
  static std::vector<uint8_t> chain_of(int d) {
    const uint8_t* p = static_cast<const uint8_t*>(fx_chain[d]);
    return {p + MARK_AT, p + fakes::FX_SIZE};
  }
  // A click on "paste" served by the next frame tick.
  static void paste() {
    clipboard_menu(1);
    // A click only queues the paste; the decks change in the frame tick. The flag is cleared here
    // by hand, since the tick is called directly.
    ASSERT_EQ(clipboard_paste_pending, 1);
    clipboard_frame();
    clipboard_paste_pending = 0;
  }
  // Each call reads "who:message@slot": "1:7@1" is row 1's module told to leave deck 1.
  static std::vector<std::string> messages() {
    std::vector<std::string> v;
    for (const fakes::call& c : fakes::calls)
      v.push_back(std::to_string(c.who) + ":" + std::to_string(c.msg) + "@" + std::to_string(c.slot));
    return v;
  }
};

TEST_F(Clipboard, NothingChosenOrNothingCopiedPastesNothing) {
  clipboard_menu(1);  // before any copy
  EXPECT_EQ(clipboard_paste_pending, 0);

  // The copy holds 77 and the live mixer then moves to 12, so a mixer pasted without being chosen
  // would show as 77.
  mixer.cross_fade = 77;
  std::vector<uint8_t> before[4];
  for (int d = 0; d < 4; ++d) before[d] = state_of(d);
  clipboard_menu(0);
  mixer.cross_fade = 12;
  paste();
  EXPECT_TRUE(fakes::calls.empty());
  EXPECT_EQ(mixer.cross_fade, 12);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(deck_slots[d].source, d);
    EXPECT_EQ(state_of(d), before[d]);
  }
  clipboard_menu(7);  // an item past the menu
  EXPECT_EQ(clipboard_paste_pending, 0);
}

TEST_F(Clipboard, ASourceGoesOverWithItsStateAsAtTheCopy) {
  const std::vector<uint8_t> at_copy = state_of(0);
  clipboard_menu(0);
  // Deck 0 now holds 0xEE while the copy holds 0x10, so the paste must read the clipboard's bytes
  // and not the live deck.
  mark_state(0, 0xEE);  // changed after the copy
  const std::vector<uint8_t> deck0 = state_of(0);
  clipboard_template.paste_src[1] = 1;
  clipboard_template.src_from[1] = 0;
  paste();
  // The module that held deck 1 leaves; the pasted state is announced with
  // message 16, never attached.
  EXPECT_EQ(messages(), (std::vector<std::string>{"1:7@1", "0:16@1"}));
  EXPECT_EQ(deck_slots[1].source, 0);
  std::vector<uint8_t> pasted = state_of(1);
  EXPECT_TRUE(std::equal(pasted.begin() + MARK_AT, pasted.end(), at_copy.begin() + MARK_AT));
  // The counter travels with the state, and message 16 is the one call that reaches the pasted
  // block: a copied count of n becomes n + 1.
  EXPECT_EQ(fakes::counter_of(deck_slots[1].state), fakes::counter_of(at_copy.data()) + 1);
  EXPECT_EQ(state_of(0), deck0);
  EXPECT_EQ(deck_slots[0].source, 0);
}

// The pending mark is a flag, not a count: this click and the one inside the helper leave it at 1,
// and deck 2 hears one leave and one message 16.
TEST_F(Clipboard, TwoClicksInOneFramePasteOnce) {
  clipboard_menu(0);
  clipboard_template.paste_src[2] = 1;
  clipboard_template.src_from[2] = 0;
  clipboard_menu(1);
  paste();
  EXPECT_EQ(messages(), (std::vector<std::string>{"2:7@2", "0:16@2"}));
}

TEST_F(Clipboard, AnEmptyCopiedDeckEmptiesTheTargetAfterItsLeave) {
  slot_clear(2);
  // Drops whatever clearing deck 2 recorded, leaving only the paste's messages.
  fakes::calls.clear();
  clipboard_menu(0);
  clipboard_template.paste_src[3] = 1;
  clipboard_template.src_from[3] = 2;
  paste();
  // No message 16 follows the leave, because an empty deck brings no module to announce.
  EXPECT_EQ(messages(), (std::vector<std::string>{"3:7@3"}));
  EXPECT_EQ(deck_slots[3].source, -1);
}

TEST_F(Clipboard, EffectSettingsGoToTheChainWithMessage16) {
  const std::vector<uint8_t> chain0 = chain_of(0), chain1 = chain_of(1);
  clipboard_menu(0);
  // Overwrites the source chain after the copy; deck 2 must still receive the earlier 0x50 bytes.
  std::memset(fx_chain[0], 0x99, fakes::FX_SIZE);
  clipboard_template.paste_pfx[2] = 1;
  clipboard_template.pfx_from[2] = 0;
  paste();
  EXPECT_EQ(chain_of(2), chain0);
  EXPECT_EQ(chain_of(1), chain1);
  const auto fx = fakes::of(fakes::FX);
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_EQ(fx[0].msg, MSG_PASTED);
  EXPECT_EQ(fx[0].slot, 2);
  // The message carries the live chain of deck 2, not the clipboard's buffer.
  EXPECT_EQ(fx[0].state, fx_chain[2]);
  EXPECT_EQ(fakes::of(0).size() + fakes::of(1).size() + fakes::of(2).size() + fakes::of(3).size(), 0u);
}

TEST_F(Clipboard, TheMixerAloneComesBackAsAtTheCopy) {
  mixer.cross_fade = 200;
  mixer.cross_fade3 = 10;
  std::strcpy(mixer.fader_mode, "lumakey");
  mixer.contrast = 40;
  mixer.colorize_color = 3;
  mixer.global_gen.sin = 90;
  mixer.mouse_gen.inv = 1;
  const mixer_state at_copy = mixer;
  clipboard_menu(0);
  mixer = mixer_state{};
  // Brightness was not touched before the copy, so the paste must also undo a field changed only
  // afterwards. The byte comparison below covers the whole structure.
  mixer.brightness = 5;
  const std::vector<uint8_t> deck1 = state_of(1);
  clipboard_template.paste_mixer = 1;
  paste();
  EXPECT_EQ(std::memcmp(&mixer, &at_copy, sizeof mixer), 0);
  EXPECT_TRUE(fakes::calls.empty());
  EXPECT_EQ(state_of(1), deck1);
}

// Attaching restores the template, with no choice set and each deck pointing at itself, but leaves
// the copied data alone. That is why the paste at the end works without a new copy.
TEST_F(Clipboard, AttachResetsTheChoicesAndTheCopyStillPastes) {
  clipboard_menu(0);
  clipboard_template.paste_src[1] = 1;
  clipboard_template.src_from[1] = 3;
  clipboard_template.paste_mixer = 1;
  source_call rec = call(src_clipboard, MSG_ATTACH);
  const clipboard_state start = {0, {0, 1, 2, 3}, {0, 1, 2, 3}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}};
  EXPECT_EQ(std::memcmp(&clipboard_template, &start, sizeof start), 0);
  EXPECT_EQ(rec.default_state, &clipboard_template);
  EXPECT_EQ(rec.state_size, sizeof(clipboard_state));
  clipboard_template.paste_src[2] = 1;
  clipboard_template.src_from[2] = 0;
  paste();
  EXPECT_EQ(deck_slots[2].source, 0);
}

// Every deck from one copied deck, deck 0 into itself: each deck's module
// leaves once for each paste it hears of.
TEST_F(Clipboard, OneDeckIntoAllFourLeavesEachOldModuleOnce) {
  clipboard_menu(0);
  for (int d = 0; d < 4; ++d) {
    clipboard_template.paste_src[d] = 1;
    clipboard_template.src_from[d] = 0;
  }
  paste();
  // Targets are served in deck order, each leave directly before its message 16. Deck 0 takes its
  // own copy and still goes through both steps.
  EXPECT_EQ(messages(), (std::vector<std::string>{"0:7@0", "0:16@0", "1:7@1", "0:16@1", "2:7@2", "0:16@2",
                                                  "3:7@3", "0:16@3"}));
  for (int d = 0; d < 4; ++d) EXPECT_EQ(deck_slots[d].source, 0);
  // Pressing "paste" again repeats the same paste.
  fakes::calls.clear();
  paste();
  // Row 0 now holds all four decks, so it receives every leave as well as every message 16.
  EXPECT_EQ(fakes::of(0, MSG_LEAVE).size(), 4u);
  EXPECT_EQ(fakes::of(0, MSG_PASTED).size(), 4u);
}

TEST_F(Clipboard, LaterCopiesReplaceTheWholeCopy) {
  clipboard_menu(0);
  void* first = clipboard.clip_state[0];
  // Deck 0 changes module as well as state, so a second copy that refreshed only one of them would
  // be caught.
  slot_put(0, 3);
  mark_state(0, 0x77);
  const std::vector<uint8_t> second = state_of(0);
  clipboard_menu(0);
  EXPECT_EQ(clipboard.clip_state[0], first);  // the buffers are kept
  EXPECT_EQ(clipboard.clip_source[0], 3);
  clipboard_template.paste_src[1] = 1;
  clipboard_template.src_from[1] = 0;
  paste();
  EXPECT_EQ(deck_slots[1].source, 3);
  std::vector<uint8_t> pasted = state_of(1);
  EXPECT_TRUE(std::equal(pasted.begin() + MARK_AT, pasted.end(), second.begin() + MARK_AT));
}

// Both panels point at the same template fields, so a choice made in one is the choice the other
// shows and the paste reads.
TEST_F(Clipboard, PanelPairBindsTheTemplate) {
  source_call rec = call(src_clipboard, MSG_BUILD_GUI);
  ASSERT_NE(rec.panel, nullptr);
  ASSERT_NE(rec.panel2, nullptr);
  EXPECT_NE(rec.panel, rec.panel2);
  for (gui_window* w : {rec.panel, rec.panel2}) {
    EXPECT_STREQ(w->title, "CLIPBOARD");
    EXPECT_EQ(widgets_of(w).size(), 20u);
    EXPECT_EQ(widgets_of(w)[0]->type, wt_custom);
    auto* menu = widget_def<wt_text_menu_def>(w, wt_text_menu, 1, 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->on_click, clipboard_menu);
    EXPECT_EQ(widget_def<wt_toggle_def>(w, wt_toggle, 11, 3)->value, &clipboard_template.paste_mixer);
    // Each deck takes two rows: its source choice and, one below, its effect choice, with the
    // cycle in column 1 and the toggle in column 13. Deck 2, for example, uses rows 11 and 12.
    const int rows[4] = {5, 8, 11, 14};
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(widget_def<wt_cycle_def>(w, wt_cycle, 1, rows[d])->value, &clipboard_template.src_from[d]);
      EXPECT_EQ(widget_def<wt_toggle_def>(w, wt_toggle, 13, rows[d])->value, &clipboard_template.paste_src[d]);
      EXPECT_EQ(widget_def<wt_cycle_def>(w, wt_cycle, 1, rows[d] + 1)->value, &clipboard_template.pfx_from[d]);
      EXPECT_EQ(widget_def<wt_toggle_def>(w, wt_toggle, 13, rows[d] + 1)->value, &clipboard_template.paste_pfx[d]);
    }
  }
}

}  // namespace
