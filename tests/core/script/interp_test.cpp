// Dispatch, and the deck, source and input commands.
#include "tests/core/script/interp_fixture.h"

namespace interp_test {
namespace {

using Dispatch = InterpTest;
using DeckCommands = InterpTest;
using InputCommands = InterpTest;

// A keyword has to match in full length and in case: one letter more, one letter less or a capital
// S each leave the decks, the sources and the binding untouched.
TEST_F(Dispatch, WholeWordsWithCaseKept) {
  run("sourcex", "down,noise");
  run("sourc", "down,noise");
  run("Source", "down,noise");
  for (const char* word : {"trigger", "set", "start", "midi", "midioff"}) run(word, "down,1");
  EXPECT_TRUE(seen_calls.empty());
  EXPECT_TRUE(services.empty());
  EXPECT_EQ(deck_slots[DECK_DOWN].source, -1);

  // The mapper is asked for the name first. Its answer here is -1, so the name is read as a number
  // instead, which gives controller 0.
  run("midiOFF", "fader_level,5");
  EXPECT_EQ(services, (std::vector<std::string>{"map fader_level", "midi 0 5 0000000"}));
}

// Loading a text lower-cases its lines, so Source becomes a keyword here although run rejects it
// with the capital, and midiOFF stops being one.
TEST_F(Dispatch, TextLinesArriveLowerCased) {
  records_load_text("Source,Down,Picwave\nmidiOFF,fader_level,5\n");
  records_play(0, nullptr, exec_record);
  EXPECT_EQ(deck_slots[DECK_DOWN].source, PICWAVE);
  EXPECT_TRUE(services.empty());  // "midioff" is no keyword
}

TEST_F(Dispatch, ReplayLoopWithoutLiveControlPassesOverTheHandsCommands) {
  struct gate_case {
    uint8_t loop, live;
    bool runs;
  };
  // Deck up gets its source directly, not by a command, so the key events have a receiver in every
  // round, even when the source command is passed over.
  slot_put(DECK_UP, PICWAVE);
  for (const gate_case& c : {gate_case{1, 0, false}, {1, 1, true}, {0, 0, true}, {0, 1, true}}) {
    SCOPED_TRACE(testing::Message() << "loop " << int(c.loop) << " live " << int(c.live));
    live_ctl.replay_loop = c.loop;
    live_ctl.live_control = c.live;
    // Deck down is emptied each round so that its slot tells whether this round's source command
    // ran, not an earlier one.
    slot_clear(DECK_DOWN);
    seen_calls.clear();
    run("source", "down,noise");
    run("key_down", "up,a");
    run("key_up", "up,a");
    run("state", "down,speed,5");  // not gated
    EXPECT_EQ(deck_slots[DECK_DOWN].source, c.runs ? NOISE : -1);
    int keys = 0;
    for (const seen& s : seen_calls) keys += s.msg == MSG_INPUT;
    EXPECT_EQ(keys, c.runs ? 4 : 0);  // source and chain of deck up, twice
  }
}

TEST_F(Dispatch, EveryKeywordWithoutArgumentsIsSafe) {
  slot_put(DECK_DOWN, NOISE);
  const char* words[] = {"source", "key_down", "key_up", "mixer", "value", "fader", "fader2", "fader3",
                         "fader_param", "fader_seq", "fader_param_seq", "fader2_param", "fader2_seq",
                         "fader2_param_seq", "fader3_param", "fader3_seq", "fader3_param_seq", "blur",
                         "blur_seq", "midiOFF", "mouse_position", "mouse_buttons", "mouse_wheel",
                         "mouse_wheel_button", "posteffect", "combo", "state", "insert", "insert+",
                         "insert_rand", "goto", "music", "music_play", "music_replay", "music_stop",
                         "module_position", "module_instrument", "log", "time", "date", "screen_snap",
                         "state_snap", "timeline_delete_up", "tavrel", "nop", "cmd", "record",
                         "screenshot", "eof", "fx_scene_fade", "fx_overlay", "$define", "preset", "shader",
                         "engine", "end"};
  // One record in the list makes both kinds of damage visible: a queued record would raise the
  // count to 2 and a cut would lower it to 0.
  record_add(0, "keep", nullptr, 0);
  for (const char* w : words) run(w, nullptr, 0);
  EXPECT_EQ(list_rows().size(), 1u);  // nothing queued, nothing cut
  for (const seen& s : seen_calls) {
    EXPECT_NE(s.msg, MSG_APPLY_LINE);  // no state, effect or combo line
    if (s.msg != MSG_INPUT) continue;
    EXPECT_NE(s.type, 1);  // the mouse commands deliver; the key commands without a key do not
    EXPECT_NE(s.type, 2);
  }
  // The quit request among the words needs no argument, so the engine state has changed by the end
  // of the loop.
  EXPECT_EQ(engine_state.load(), ENGINE_QUIT);
}

// The template word is 500 and a state line raises the slot's copy to 501. Entering the same
// source again, with s1 as another word for deck down, sends message 7 and then 1 and copies the
// template anew, so the word is back at 500.
TEST_F(DeckCommands, SourceEntersAndReentersWithAFreshState) {
  run("source", "down,noise");
  ASSERT_EQ(deck_slots[DECK_DOWN].source, NOISE);
  run("state", "down,speed,1");
  EXPECT_EQ(seen_calls.back().state_word, 501u);
  seen_calls.clear();
  run("source", "s1,noise");  // the same source again
  EXPECT_EQ(trace(), (std::vector<std::string>{"noise 7 0", "noise 1 0"}));
  EXPECT_EQ(*static_cast<uint32_t*>(deck_slots[DECK_DOWN].state), 500u);
}

TEST_F(DeckCommands, SourceFailures) {
  run("source", "down,noise");
  run("source", "up,picwave");
  seen_calls.clear();

  run("source", "left,noise");  // no such deck
  EXPECT_TRUE(seen_calls.empty());
  // The deck is emptied even though the lookup then fails, so a wrong name does not leave the old
  // source running.
  run("source", "up,nosuch");  // deck up emptied
  EXPECT_EQ(deck_slots[DECK_UP].source, -1);
  // Neither row may enter a deck: offrow was never loaded, and once was set to init-only after
  // loading. Both are logged like an unknown name, as is the unknown deck word above.
  run("source", "right,offrow");
  run("source", "mst,once");
  EXPECT_EQ(deck_slots[DECK_RIGHT].source, -1);
  EXPECT_EQ(deck_slots[DECK_MASTER].source, -1);
  EXPECT_EQ(fakes::logged(), (std::vector<std::string>{
                                 "Records: can't find source noise", "Records: can't find source nosuch",
                                 "Records: can't find source offrow", "Records: can't find source once"}));
  EXPECT_EQ(deck_slots[DECK_DOWN].source, NOISE);

  run("source", "down,<none>");
  run("source", "xx,<none>");
  EXPECT_EQ(deck_slots[DECK_DOWN].source, -1);
  EXPECT_EQ(fakes::logged().size(), 4u);
}

TEST_F(DeckCommands, StateLinesReachTheNamedDecks) {
  for (int d = 0; d < 4; ++d) slot_put(d, d % 2 ? PICWAVE : NOISE);
  struct state_case {
    const char* args;
    std::vector<int> decks;
  };
  // The source gets the text after the first comma, once per deck named, in slot order. An unknown
  // deck word, or a deck word with nothing after it, reaches no source.
  const state_case cases[] = {
      {"right,speed,40,2", {2}}, {"all,speed,40,2", {0, 1, 2, 3}}, {"s1s2,speed,40,2", {0, 1}},
      {"nosuch,speed,40,2", {}}, {"mst", {}},
  };
  for (const state_case& c : cases) {
    SCOPED_TRACE(c.args);
    seen_calls.clear();
    run("state", c.args);
    std::vector<int> decks;
    for (const seen& s : seen_calls) {
      EXPECT_EQ(s.msg, MSG_APPLY_LINE);
      EXPECT_EQ(s.line, "speed,40,2");
      decks.push_back(s.slot);
    }
    EXPECT_EQ(decks, c.decks);
  }
  // Commas and letters as they came; the field reader only reads the deck.
  seen_calls.clear();
  // Spaces and capitals around the deck word are ignored, while the rest of the line is passed on
  // unchanged, including the space before 4.
  run("state", " Down ,Speed, 4");
  ASSERT_EQ(seen_calls.size(), 1u);
  EXPECT_EQ(seen_calls[0].line, "Speed, 4");
}

TEST_F(DeckCommands, PostEffectAndComboLines) {
  gui_shown = 1;
  run("posteffect", "mst,blur,on");
  ASSERT_EQ(seen_calls.size(), 1u);
  EXPECT_EQ(seen_calls[0].who, FX);
  EXPECT_EQ(seen_calls[0].slot, DECK_MASTER);
  EXPECT_EQ(seen_calls[0].line, "blur,on");
  EXPECT_EQ(pfx_refresh, 1);

  pfx_refresh = 0;
  seen_calls.clear();
  // A post-effect line goes to a single deck. Words that name several decks reach no chain.
  run("posteffect", "all,blur,on");
  run("posteffect", "downup,blur,on");
  EXPECT_TRUE(seen_calls.empty());
  EXPECT_EQ(pfx_refresh, 1);  // raised even so

  pfx_refresh = 0;
  run("combo", "master,apply,3");
  // The combo command also takes a single deck, so only the master line before it, slot 3, is
  // recorded.
  run("combo", "all,apply,3");
  EXPECT_EQ(services, (std::vector<std::string>{"combo 3 apply,3"}));
  EXPECT_EQ(pfx_refresh, 1);

  pfx_refresh = 0;
  gui_shown = 0;
  run("combo", "s2,select,1");
  EXPECT_EQ(pfx_refresh, 0);  // no GUI shown
  EXPECT_EQ(services.back(), "combo 1 select,1");
}

TEST_F(InputCommands, KeyDownWithModifiers) {
  slot_put(DECK_DOWN, NOISE);
  // The key command adds its own modifiers to those held by the operator and takes away just its
  // own afterwards. Inside the event both Ctrl sides are down; after it rctrl is still 1, so ctrl
  // must stay 1 as well.
  input.rctrl = 1;  // the operator holds right Ctrl
  input.ctrl = 1;
  // The focus is on deck right while the key names deck down. The command has to move the focus
  // for the event and put it back, or the operator's next key would go to the wrong deck.
  deck_focus = 2;
  seen_calls.clear();
  run("key_down", "down,lctrl-a");
  ASSERT_EQ(trace(), (std::vector<std::string>{"noise 3 0", "fx 3 0"}));
  for (const seen& s : seen_calls) {
    EXPECT_EQ(s.type, 2);
    EXPECT_EQ(s.key, 'A');
    EXPECT_EQ(s.keycode, -1);
    EXPECT_EQ(s.ctrl, 1);
    EXPECT_EQ(s.lctrl, 1);
    EXPECT_EQ(s.rctrl, 1);  // kept
    EXPECT_EQ(s.shift, 0);
  }
  EXPECT_EQ(deck_focus, 2);
  EXPECT_EQ(mods_text(), "1010000");  // ctrl from right Ctrl, lctrl back to 0
}

TEST_F(InputCommands, KeyTextsAndDeckWords) {
  for (int d = 0; d < 4; ++d) slot_put(d, NOISE);
  struct key_case {
    const char* cmd;
    const char* args;
    int type, key;
    std::vector<int> decks;
    std::string mods;  // ctrl lctrl rctrl alt lalt ralt shift inside the event
  };
  // Dashes separate modifiers from the key, but a dash or plus standing last is the key itself. A
  // left or right modifier also sets the general one: ralt-shift-enter gives alt, ralt and shift
  // with key 13.
  const key_case cases[] = {
      {"key_up", "downup,space", 1, 32, {0, 1}, "0000000"},
      {"key_down", "up,ralt-shift-enter", 2, 13, {1}, "0001011"},
      {"key_down", "right,rctrl-lalt-7", 2, '7', {2}, "1011100"},
      {"key_down", "all,-", 2, '-', {0, 1, 2, 3}, "0000000"},
      {"key_down", "mst,shift-+", 2, '+', {3}, "0000001"},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.args);
    seen_calls.clear();
    run(c.cmd, c.args);
    // Sources and chains are collected apart, so each list has to match the named decks by itself,
    // whatever the order between the two.
    std::vector<int> sources, chains;
    for (const seen& s : seen_calls) {
      EXPECT_EQ(s.type, c.type);
      EXPECT_EQ(s.key, c.key);
      EXPECT_EQ(std::to_string(s.ctrl) + std::to_string(s.lctrl) + std::to_string(s.rctrl) +
                    std::to_string(s.alt) + std::to_string(s.lalt) + std::to_string(s.ralt) +
                    std::to_string(s.shift),
                c.mods);
      (s.who == FX ? chains : sources).push_back(s.slot);
    }
    EXPECT_EQ(sources, c.decks);
    EXPECT_EQ(chains, c.decks);
    EXPECT_EQ(mods_text(), "0000000");
    EXPECT_EQ(deck_focus, 0);
  }
  // An unknown deck word keeps the focus in force; an empty key sends nothing.
  deck_focus = 3;
  seen_calls.clear();
  run("key_down", "left,b");
  EXPECT_EQ(trace(), (std::vector<std::string>{"noise 3 3", "fx 3 3"}));
  seen_calls.clear();
  run("key_down", "down,");
  run("key_down", "down");
  EXPECT_TRUE(seen_calls.empty());
}

TEST_F(InputCommands, MouseCommandsReachTheFocusedDecks) {
  slot_put(DECK_DOWN, NOISE);
  slot_put(DECK_UP, PICWAVE);
  slot_put(DECK_TOOL, NOISE);
  // Focus 4 stands for decks down and up together, while 0 to 3 each stand for one slot.
  deck_focus = 4;
  seen_calls.clear();
  run("mouse_position", "120,45");
  run("mouse_buttons", "257,1");
  run("mouse_wheel", "-3");
  run("mouse_wheel_button", "1");
  ASSERT_EQ(seen_calls.size(), 16u);  // four commands, two decks, source and chain
  // Each mouse command changes its own fields and keeps the others, so the last event carries the
  // position, buttons, wheel and middle button of all four commands.
  const seen& last = seen_calls.back();
  EXPECT_EQ(last.x, 120);
  EXPECT_EQ(last.y, 45);
  EXPECT_EQ(last.left, 1);  // cut to 8 bits
  EXPECT_EQ(last.right, 1);
  EXPECT_EQ(last.wheel, -3);
  EXPECT_EQ(last.middle, 1);
  EXPECT_EQ(input.type, 3);
  // The focused decks also keep their own copy of the mouse state, at the slot number plus 3:
  // entries 3 and 4 for down and up.
  for (int ch : {3, 4}) {
    EXPECT_EQ(input.chan_x[ch], 120);
    EXPECT_EQ(input.chan_left[ch], 1);
  }
  EXPECT_EQ(input.chan_x[5], 0);  // deck right is not focused

  deck_focus = 8;  // the tool slot: its source only
  seen_calls.clear();
  run("mouse_position", "7,8");
  EXPECT_EQ(trace(), (std::vector<std::string>{"noise 3 4"}));
  EXPECT_EQ(seen_calls[0].x, 7);
  // Focus 9 stands for no slot, so the event reaches neither a source nor a chain.
  deck_focus = 9;
  seen_calls.clear();
  run("mouse_position", "7,8");
  EXPECT_TRUE(seen_calls.empty());
}

TEST_F(InputCommands, MidiOffFeedsTheMapper) {
  input.lalt = 1;  // held through the command; alt itself is cleared inside
  input.alt = 1;
  // An answer of 0 or more would replace the name, so fader_level becomes controller 21. With -1
  // the name is read as a number: 17 stays 17 and nosuch gives 0.
  map_controller_answer = 21;
  rec mapped("midiOFF", "fader_level,lctrl-shift-64");
  exec_record(&mapped.r);
  map_controller_answer = -1;
  rec numbered("midiOFF", "17,100");
  exec_record(&numbered.r);
  // The dash left after rctrl- is no minus sign here: the value arrives as 5, not -5.
  rec dashed("midiOFF", "nosuch,rctrl--5");
  exec_record(&dashed.r);
  EXPECT_EQ(services, (std::vector<std::string>{"map fader_level", "midi 21 64 1100101", "map 17",
                                                "midi 17 100 0000100", "map nosuch",
                                                "midi 0 5 1010100"}));
  EXPECT_EQ(mods_text(), "0001100");  // left Alt held again
}

}  // namespace
}  // namespace interp_test
