/*
 * Drives the aviplay source through its messages and compares the deck state that results with
 * numbers worked out beforehand. A test first puts clips in the table, then attaches a deck and
 * loads a clip with a "file" line, a key or a controller event. Positions come from the record
 * clock, which moves only when a test stores a new value, so a step's result depends on the clock,
 * the deck's time_base and its base_frame. Clip table, fake files and log are shared by the decks
 * of a test. A deck still holding a clip is sent MSG_LEAVE before the test ends, which gives back
 * its reference and its reader.
 */
#include <fstream>
#include <iterator>

#include "sources/media/aviplay/panel.h"

#include "tests/sources/media/aviplay/source_fixture.h"

namespace aviplay_test {
namespace {

using strs = std::vector<std::string>;

// Binary mode keeps the line ends as they are on disk, so the comparison covers the exact bytes. A
// file that cannot be opened reads as an empty string.
std::string file_text(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// ---- state lines and decks sharing a clip -----------------------------------

TEST_F(AviSource, AnEmptyDeckWritesOnlyItsOptions) {
  auto d = fresh();
  // Options that are off or zero leave no line, while fps_scale and bank are written even at 0.
  EXPECT_EQ(lines(*d), (strs{"nofile", "fps_scale,0", "bank,0"}));
  d->s.rand_frame = d->s.mouse_pos = 1;
  d->s.rewind_backward = 500;
  d->s.bank = 7;
  EXPECT_EQ(lines(*d), (strs{"nofile", "rewind_backward,500", "rand_frame", "mouse_pos", "fps_scale,0", "bank,7"}));
  // Clip lines on an empty deck change nothing.
  for (const char* l : {"loop", "noloop", "pingpong", "rand_seek", "file,none.avi"}) apply(*d, l);
  EXPECT_EQ(d->s.clip, -1);
  // Speed is held to -128 .. 128: 500 becomes 128 and -500 becomes -128, while 77 passes
  // unchanged.
  const std::pair<const char*, int32_t> speeds[] = {{"fps_scale,500", 128}, {"fps_scale,-500", -128}, {"fps_scale,77", 77}};
  for (const auto& [line, v] : speeds) {
    apply(*d, line);
    EXPECT_EQ(d->s.fps_scale, v) << line;
  }
}

TEST_F(AviSource, WrittenLinesRestoreADeckAndPrevKeepsThePosition) {
  const int32_t a = clip("a.avi", 100);
  const int32_t b = clip("b.avi", 100);
  std::snprintf(avi_clip_table[b].name, sizeof avi_clip_table[b].name, "beta");
  auto d = fresh();
  apply(*d, "file,a.avi");
  ASSERT_EQ(d->s.clip, a);
  d->s.frame = 42;
  apply(*d, "dir_backward");
  apply(*d, "fps_scale,64");
  apply(*d, "rewind_forward,250");
  // The file line has to come first: clip lines such as "loop" do nothing on a deck without a
  // clip.
  const strs w = lines(*d);
  EXPECT_EQ(w, (strs{"file,a.avi", "frame,42", "frame_start,0", "frame_end,99", "dir_backward", "loop",
                     "rewind_forward,250", "fps_scale,64", "bank,0"}));
  auto e = fresh(1);
  // The clock is set before the lines are applied, so the restored deck counts from 5000 with
  // frame 42 as its base.
  rec_clock_store(5000);
  for (const std::string& l : w) apply(*e, l);
  EXPECT_EQ(e->s.clip, a);
  EXPECT_EQ((std::vector<int32_t>{e->s.base_frame, e->s.time_base, e->s.direction, e->s.fps_scale, e->s.frame_start,
                                  e->s.frame_end, e->s.rewind_forward}),
            (std::vector<int32_t>{42, 5000, 1, 64, 0, 99, 250}));

  // A display name with "prev" keeps the stream frame last fetched.
  d->s.fetched = 37;
  // fetched is 37 while frame is 42, so the result shows which of the two "prev" carries over to
  // the new clip.
  apply(*d, "file,beta,prev");
  EXPECT_EQ(d->s.clip, b);
  EXPECT_EQ(d->s.frame, 37);
  EXPECT_EQ(d->s.base_frame, 37);
  send(*d, MSG_LEAVE);
  send(*e, MSG_LEAVE);
}

TEST_F(AviSource, CopiedAndPastedDecksCountTheClipWithReadersOfTheirOwn) {
  const int32_t i = clip("d.avi", 10, 0, 8, 6);
  avi_clip& c = avi_clip_table[i];
  c.deinterlace = 1;
  auto a = fresh(0), b = fresh(1), p = fresh(2);
  apply(*a, "file,d.avi");
  // Taken while the deck holds the clip, so it still names the clip and an open reader after the
  // decks have left.
  const aviplay_state snapshot = a->s;
  // The plain assignment also copies the reader of the first deck. MSG_COPIED and MSG_PASTED must
  // give the copy a reader of its own, otherwise two decks would share one file and close it
  // twice.
  b->s = a->s;
  send(*b, MSG_COPIED);
  p->s = a->s;
  send(*p, MSG_PASTED);
  EXPECT_EQ(c.references, 3);
  EXPECT_EQ(avi_fake_files.opens, 3);
  EXPECT_NE(b->s.reader.file, a->s.reader.file);
  EXPECT_NE(p->s.reader.file, b->s.reader.file);
  for (auto* d : {a.get(), b.get(), p.get()}) send(*d, MSG_LEAVE);
  // The last deck to leave takes the count to 0 and frees the clip's deinterlace buffer; three
  // closes match the three opens.
  EXPECT_EQ(c.references, 0);
  EXPECT_EQ(c.deinterlace_buf, nullptr);
  EXPECT_EQ(avi_fake_files.closes, 3);

  // A state pasted after every deck left the clip: the deck counts it,
  // the buffers are made again and it renders.
  p->s = snapshot;
  send(*p, MSG_PASTED);
  EXPECT_EQ(c.references, 1);
  ASSERT_NE(c.deinterlace_buf, nullptr);
  render(*p);
  // The 8 x 6 clip fills the 16 x 12 frame at twice its size, so column 2 shows clip column 1.
  EXPECT_EQ(p->at(2, 0), fake_px(1, 0, 0));
  send(*p, MSG_LEAVE);
  EXPECT_EQ(c.references, 0);

  // A copied clip that cannot open leaves the deck empty.
  avi_fake_files.clips["d.avi"].fail_step = AVI_STEP_FILE;
  b->s = snapshot;
  send(*b, MSG_COPIED);
  // The snapshot names a clip, but the failed open must clear it without leaving a reference
  // counted.
  EXPECT_EQ(b->s.clip, -1);
  EXPECT_EQ(c.references, 0);
}

// ---- the clock --------------------------------------------------------------

TEST_F(AviSource, SpeedsPlayTheClipRateScaled) {
  clip("long.avi", 100000);
  // The factor is 1 + speed / 128 on 25 frames a second: -64 gives 0.5, so 12.5 frames after 1000
  // ms, and -128 stands still.
  const std::pair<int32_t, float> cases[] = {{0, 25.0f}, {128, 50.0f}, {-64, 12.5f}, {-128, 0.0f}};
  for (const auto& [speed, frames] : cases) {
    auto d = fresh();
    apply(*d, "file,long.avi");
    // Both fields are set because a change of fps_scale alone reaches speed only at a later step.
    d->s.speed = d->s.fps_scale = speed;
    d->s.time_base = 0;
    step(*d, 1000);
    EXPECT_FLOAT_EQ(d->s.exact_frame, frames) << speed;
    EXPECT_EQ(d->s.frame, int32_t(frames));
    // Backward from 100.
    d->s.base_frame = 100;
    // The clock and time_base stay as they were, so the same second now counts down from 100: at
    // speed 128, 100 - 50 = 50.
    d->s.direction = 1;
    step(*d, 1000);
    EXPECT_FLOAT_EQ(d->s.exact_frame, 100 - frames) << speed;
    send(*d, MSG_LEAVE);
  }
}

TEST_F(AviSource, ASpeedLineActsOneStepLaterWithoutAJump) {
  clip("long.avi", 100000);
  auto d = fresh();
  apply(*d, "file,long.avi");
  step(*d, 1000);
  EXPECT_EQ(d->s.frame, 25);
  apply(*d, "fps_scale,128");
  step(*d, 1000);
  EXPECT_EQ(d->s.frame, 25);
  EXPECT_EQ(d->s.pending_speed, 128);
  // The new speed takes over here and the clock is re-based at frame 25. The next second then adds
  // 50 frames and gives 75; doubling the speed over the whole time since 0 would give 100.
  step(*d, 1000);
  EXPECT_EQ(d->s.speed, 128);
  EXPECT_EQ(d->s.frame, 25);
  step(*d, 2000);
  EXPECT_EQ(d->s.frame, 75);
  send(*d, MSG_LEAVE);
}

TEST_F(AviSource, LoopEndsWrapTurnAndRestart) {
  // With 100 frames the last is 99. Forward, 101 wraps to 1; backward in a loop from 10, 8 wraps
  // to 98. Pingpong turns instead: 100 becomes 99 going backward, -1 becomes 1 going forward.
  // Deinterlaced positions count fields, two to a frame, so 198 is still inside and 199 restarts
  // at 0.
  struct Case {
    const char* name;
    bool pingpong, deinterlace;
    int32_t start, base, direction;
    int32_t frame, base_after, direction_after;
  } cases[] = {
      {"forward loop", false, false, 0, 101, 0, 1, 0, 0},
      {"backward loop", false, false, 10, 8, 1, 98, 98, 1},
      {"pingpong at the end", true, false, 0, 100, 0, 99, 99, 1},
      {"pingpong at the start", true, false, 0, -1, 1, 1, 1, 0},
      {"fields before the end", false, true, 0, 198, 0, 198, 198, 0},
      {"fields past the end", false, true, 0, 199, 0, 0, 0, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // Empties the table so that each case has a single clip with unaltered flags.
    avi_clip_reset();
    const int32_t i = clip("c.avi", 100);
    avi_clip_table[i].pingpong = t.pingpong;
    avi_clip_table[i].deinterlace = t.deinterlace;
    auto d = fresh();
    apply(*d, "file,c.avi");
    d->s.frame_start = t.start;
    d->s.base_frame = t.base;
    d->s.direction = t.direction;
    d->s.time_base = 3000;
    // The clock equals time_base, so no time passes and the result comes from the end handling of
    // base_frame alone.
    step(*d, 3000);
    EXPECT_EQ(d->s.frame, t.frame);
    EXPECT_EQ(d->s.base_frame, t.base_after);
    EXPECT_EQ(d->s.direction, t.direction_after);
    send(*d, MSG_LEAVE);
  }
}

TEST_F(AviSource, ClipEndsEmptyTheDeckOrHandOver) {
  const int32_t once = clip("once.avi", 10);
  // Without loop the clip ends: 1000 ms at 25 frames a second is frame 25, past the last frame 9.
  avi_clip_table[once].loop = 0;
  const int32_t g1 = clip("g1.avi", 10), g2 = clip("g2.avi", 10);
  for (int32_t g : {g1, g2}) std::snprintf(avi_clip_table[g].group, 32, "grp");
  const int32_t self = clip("self.avi", 10);
  std::snprintf(avi_clip_table[self].name, 32, "self");
  std::snprintf(avi_clip_table[self].next, 32, "self");

  auto d = fresh();
  apply(*d, "file,once.avi");
  step(*d, 1000);
  EXPECT_EQ(d->s.clip, -1);
  EXPECT_EQ(avi_clip_table[once].references, 0);

  // Group cycling running: a clip of the group starts instead.
  apply(*d, "file,once.avi");
  d->s.group_countdown = 5000;
  std::snprintf(d->s.group_name, 32, "grp");
  step(*d, 2000);
  // Either clip of the group may be picked, so both are accepted. The countdown starts again at
  // 10000 instead of going on from 5000.
  EXPECT_TRUE(d->s.clip == g1 || d->s.clip == g2);
  EXPECT_EQ(d->s.group_countdown, 10000);

  // A next name that finds only the clip itself is logged at every step.
  apply(*d, "file,self.avi");
  step(*d, 3000);
  step(*d, 3020);
  EXPECT_EQ(d->s.clip, self);
  // The failed search neither empties the deck nor wraps the position, so the frame runs on past
  // the last one, 9.
  EXPECT_GT(d->s.frame, 9);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "AVIPLAY: next file self not found"), 2);
  send(*d, MSG_LEAVE);
}

TEST_F(AviSource, LoopPointsOutOfOrderAreHeldInsideTheClip) {
  // Stored as given; used as 11 .. 11 (a loop of one position) instead of
  // a modulo by zero.
  clip("c.avi", 100);
  auto d = fresh();
  apply(*d, "file,c.avi");
  apply(*d, "frame_start,11");
  apply(*d, "frame_end,10");
  key(*d, 'R', LC);
  EXPECT_EQ(d->s.frame, 11);
  d->s.base_frame = 50;
  // Stepping at the deck's own time_base adds no time, leaving base_frame 50 as the only input.
  step(*d, d->s.time_base);
  EXPECT_EQ(d->s.frame, 10);  // ((50 - 11) mod 1) + 11 - 1
  apply(*d, "frame_start,-40");
  apply(*d, "frame_end,4000");
  apply(*d, "rand_seek");
  EXPECT_GE(d->s.frame, 0);
  EXPECT_LE(d->s.frame, 99);
  // The stored point keeps its value of -40; the limits apply where it is used.
  EXPECT_EQ(d->s.frame_start, -40);
  send(*d, MSG_LEAVE);
}

// ---- live controls ------------------------------------------------------------

TEST_F(AviSource, BankKeys) {
  // Banks run 0 .. 99 and wrap. Plus and minus move by 1, or by 10 with left Ctrl: 95 + 10 = 105
  // gives 5, and 3 - 10 gives 93. On digits the modifiers choose the tens: left Ctrl 10, left Alt
  // 20, both 30, Shift 40, all three 50, so 7 with all three is bank 57.
  struct Case {
    int32_t bank;
    char key;
    uint8_t mods;
    int32_t after;
  } cases[] = {
      {95, '+', LC, 5}, {3, '-', LC, 93}, {0, '-', 0, 99}, {99, '+', 0, 0}, {40, '+', SH, 41},
      {0, '7', 0, 7},   {0, '7', LC, 17}, {0, '7', LA, 27}, {0, '7', LA | LC, 37}, {0, '7', SH, 47},
      {0, '7', LA | LC | SH, 57},
  };
  auto d = fresh();
  for (const Case& t : cases) {
    d->s.bank = t.bank;
    key(*d, t.key, t.mods);
    EXPECT_EQ(d->s.bank, t.after) << t.bank << " " << t.key << " " << int(t.mods);
  }
}

TEST_F(AviSource, ClipKeysNotesAndControllers) {
  const int32_t q1 = clip("q1.avi"), q2 = clip("q2.avi"), other = clip("w.avi");
  for (int32_t i : {q1, q2}) avi_clip_table[i].key = 'Q';
  avi_clip_table[other].key = 'Q';
  avi_clip_table[other].bank = 1;
  avi_clip_table[q1].midi_note = 60;
  avi_clip_table[other].midi = 20;
  auto d = fresh();
  // Clip keys need a clip.
  key(*d, 'W', LC);
  key(*d, 'R', LC);
  EXPECT_EQ(d->s.rewind_forward, 0);
  d->s.group_countdown = 700;
  key(*d, 'Q');
  // Both clips on this key in bank 0 are opened in turn, hence two opens, and the later one stays.
  // The clip on the same key in bank 1 is left alone. Choosing by key also stops the group
  // countdown.
  EXPECT_EQ(d->s.clip, q2);
  EXPECT_EQ(avi_fake_files.opens, 2);
  EXPECT_EQ(d->s.group_countdown, 0);

  input_state in{};
  in.type = 5;
  in.midi_note = 60;
  event(*d, in);
  EXPECT_EQ(d->s.clip, q1);

  // Value 100 opens nothing but moves the encoders.
  in = input_state{};
  in.type = 4;
  in.midi_cc = 20;
  in.midi_value = 100;
  in.enc_moved[0] = in.enc_moved[2] = 1;
  in.enc_delta[0] = 5;
  in.enc_delta[2] = -120;
  event(*d, in);
  EXPECT_EQ(d->s.clip, q1);
  EXPECT_EQ(d->s.fps_scale, 5);
  EXPECT_EQ(d->s.group_interval, 100);
  in.midi_value = 127;
  in.enc_delta[0] = 127;
  event(*d, in);
  EXPECT_EQ(d->s.clip, other);
  // The encoder adds its delta to the speed: 5 + 127 = 132, held at 128. The same event, now at
  // value 127, also opens the clip of controller 20.
  EXPECT_EQ(d->s.fps_scale, 128);
  send(*d, MSG_LEAVE);
}

// The touchpad's mapped values as the MIDI mapper would report them.
int32_t pad_x = -1, pad_y = -1;
int32_t pad_target(int32_t) { return 1; }
// A negative value means the axis has not changed, so a test can silence one axis while it moves
// the other.
int32_t pad_changed(const char* m) { return std::string(m) == "midi_touchpad_x" ? pad_x >= 0 : pad_y >= 0; }
int32_t pad_value(const char* m) { return std::string(m) == "midi_touchpad_x" ? pad_x : pad_y; }

TEST_F(AviSource, TouchpadNudgesAndOffsets) {
  aviplay.svc = picblur_services{pad_target, pad_changed, pad_value};
  auto d = fresh();
  input_state in{};
  in.type = 4;
  // 60 .. 67 is the rest zone; outside it the rewind is three times the distance from its edge:
  // (127 - 67) * 3 = 180 forward, (60 - 59) * 3 = 3 backward.
  struct X {
    int32_t v, forward, backward;
  } xs[] = {{127, 180, 0}, {68, 3, 0}, {67, 0, 0}, {64, 0, 0}, {60, 0, 0}, {59, 0, 3}, {0, 0, 180}};
  pad_y = -1;
  for (const X& t : xs) {
    pad_x = t.v;
    // Starting both at 9 shows that the rest zone writes zeros and that a nudge one way clears the
    // other.
    d->s.rewind_forward = d->s.rewind_backward = 9;
    event(*d, in);
    EXPECT_EQ(d->s.rewind_forward, t.forward) << t.v;
    EXPECT_EQ(d->s.rewind_backward, t.backward) << t.v;
  }
  pad_x = -1;
  // 49 .. 79 gives 0. Lower values give v - 47, so 0 becomes -47; higher ones give v - 79, so 127
  // becomes 48.
  const std::pair<int32_t, int32_t> ys[] = {{0, -47}, {48, 1}, {49, 0}, {79, 0}, {80, 1}, {127, 48}};
  for (const auto& [v, offset] : ys) {
    pad_y = v;
    event(*d, in);
    EXPECT_EQ(d->s.frame_offset, offset) << v;
  }
}

TEST_F(AviSource, LoopPointAndRandomKeys) {
  const int32_t i = clip("c.avi", 100);
  auto d = fresh();
  apply(*d, "file,c.avi");
  d->s.frame = 10;
  // The end lies one frame after the current one, so the start key is refused and the start stays
  // 0. Once the end is back at 99, the same key sets 10.
  d->s.frame_end = 11;
  key(*d, 'I', LC);
  EXPECT_EQ(d->s.frame_start, 0);
  key(*d, 'O', LC);
  EXPECT_EQ(d->s.frame_end, 10);
  key(*d, 'U', LC);
  EXPECT_EQ(d->s.frame_end, 99);
  key(*d, 'I', LC);
  EXPECT_EQ(d->s.frame_start, 10);
  // A two-frame loop gives both of its frames.
  d->s.frame_start = 0;
  d->s.frame_end = 1;
  bool seen[2] = {};
  // Forty draws make it practically certain that a fair choice between two frames shows both.
  for (int k = 0; k < 40; k++) {
    key(*d, 'R', LC);
    ASSERT_TRUE(d->s.frame == 0 || d->s.frame == 1);
    seen[d->s.frame] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  // Deinterlacing doubles the rate and the range; the halved position
  // sets the loop points.
  avi_clip_table[i].deinterlace = 0;
  key(*d, 'D', LC);
  EXPECT_EQ(avi_clip_table[i].deinterlace, 1);
  EXPECT_DOUBLE_EQ(avi_clip_table[i].fps, 50.0);
  EXPECT_NE(avi_clip_table[i].deinterlace_buf, nullptr);
  // Position 41 counts fields, so the loop start becomes 41 / 2 = 20 in frames.
  d->s.frame = 41;
  d->s.frame_end = 99;
  key(*d, 'I', LC);
  EXPECT_EQ(d->s.frame_start, 20);
  key(*d, 'D', LC);
  EXPECT_DOUBLE_EQ(avi_clip_table[i].fps, 25.0);
  EXPECT_EQ(avi_clip_table[i].deinterlace_buf, nullptr);
  // Held keys end on release under left Ctrl.
  key(*d, 'W', LC);
  key(*d, 'T', LC);
  EXPECT_EQ(d->s.rewind_forward, 250);
  // Without left Ctrl this release must not end the rewind, so it stays at 250.
  key_up(*d, 'W');
  EXPECT_EQ(d->s.rewind_forward, 250);
  key_up(*d, 'W', LC);
  key_up(*d, 'T', LC);
  EXPECT_EQ(d->s.rewind_forward, 0);
  EXPECT_EQ(d->s.rand_frame, 0);
  send(*d, MSG_LEAVE);
}

TEST_F(AviSource, ListAndVectorKeys) {
  clip("dat\\aviplay\\c.avi", 100);
  auto d = fresh();
  apply(*d, "file,dat\\aviplay\\c.avi");
  key(*d, 'S', LC);
  key(*d, 'S', LC);
  // Each press appends a line to the list and keeps the earlier ones, even for a clip already
  // there.
  EXPECT_EQ(file_text("avi_list.txt"), "_ _ dat\\aviplay\\c.avi\n_ _ dat\\aviplay\\c.avi\n");
  std::filesystem::remove("avi_list.txt");
  std::filesystem::create_directory("avi_list.txt");  // cannot be opened as a file
  // The list cannot be opened now; the key press must get through that and leave the directory in
  // place.
  key(*d, 'S', LC);
  EXPECT_TRUE(std::filesystem::is_directory("avi_list.txt"));

  key(*d, 'V', LC);
  EXPECT_EQ(d->s.vector_recording, 1u);
  // Recording needs a picture to write, so one small vector picture is handed over before the
  // descriptor is checked. The second key press closes the file.
  aviplay_vector_emit(4, 0, 0, 8, 6, 0, 0, reinterpret_cast<const uint8_t*>("\1\2\3"), 5);
  ASSERT_NE(vector_save_fd, -1);
  key(*d, 'V', LC);
  EXPECT_EQ(vector_save_fd, -1);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "vector save: 1"), 1);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "vector save: 0"), 1);
  send(*d, MSG_LEAVE);
}

TEST_F(AviSource, MiddleButtonAndWheelScratch) {
  clip("c.avi", 1000);
  auto d = fresh();
  apply(*d, "file,c.avi");
  d->s.frame = 300;
  input_state in{};
  in.type = 3;
  in.middle = 1;
  in.wheel = -2;
  in.lctrl = in.shift = 1;
  gui_active = 1;
  event(*d, in);
  EXPECT_EQ(d->s.scratch_mode, 1);
  EXPECT_EQ(d->s.scratch_pos, 300);
  // Each wheel notch counts 100 frames with left Ctrl and Shift held, so -2 gives -200 and the
  // next step moves from 300 to 100.
  EXPECT_EQ(d->s.scratch_step, -200);
  EXPECT_EQ(aviplay_panel.slot[0].flash[0], 4);
  step(*d, 0);
  EXPECT_EQ(d->s.frame, 100);
  // Leaving scratch mode re-bases the clock at the position.
  in.wheel = 0;
  rec_clock_store(777);
  // The middle button is still set in this event and switches scratch mode off again. Re-basing at
  // 777 keeps the time spent scratching from counting as playback.
  event(*d, in);
  EXPECT_EQ(d->s.scratch_mode, 0);
  EXPECT_EQ(d->s.time_base, 777);
  send(*d, MSG_LEAVE);
}

}  // namespace
}  // namespace aviplay_test
