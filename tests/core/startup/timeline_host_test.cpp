// The timeline in the whole program: the host's binding of its preset banks
// and ruler, and the show end to end.
#include <cstring>
#include <string>
#include <vector>

#include "core/input/gui_shared.h"
#include "core/script/records.h"
#include "core/startup/services.h"
#include "core/startup/startup.h"
#include "core/time/music.h"
#include "core/time/timeline.h"
#include "gui/windows/timeline_windows.h"
#include "mixer/control/presets.h"
#include "mixer/modes/fader.h"
#include "tests/core/script/script_fixture.h"
#include "tests/core/startup/startup_fixture.h"

namespace {

// An entry from the preset panel takes the bank's own name and thumbnail
// and redraws the GUI's ruler; a used preset is found by its name.
TEST(TimelineHost, TableEditsReachThePresetBanksAndTheRuler) {
  timeline_reset();
  presets_reset();
  upper_calls_bind();
  timeline_redraw = 0;
  preset_entry& used = preset_banks[2].entries[5];
  used.used = 1;
  used.name = strdup("b.lvs");
  timeline_add_preset(2, 5);
  ASSERT_EQ(tl.timeline_count, 1);
  EXPECT_EQ(tl.timeline[0].name, used.name);
  EXPECT_EQ(tl.timeline[0].thumb, preset_thumb(2, 5));
  EXPECT_EQ(timeline_redraw, gui_redraw_frames);
  timeline_add_named("b.lvs");
  ASSERT_EQ(tl.timeline_count, 2);
  EXPECT_EQ(tl.timeline[1].bank, 2);
  EXPECT_EQ(tl.timeline[1].slot, 5);
  timeline_reset();
  presets_reset();
  timeline_redraw = 0;
}

// The show end to end: the whole process run in this process on the
// headless drivers with the built-in configuration, a pack holding the
// timeline, its scripts and the replay, and the fake music backend.
TEST(TimelineRun, TheShowRunsOnTheRecordClockWithItsMusic) {
  scratch_folder tmp;
  records_reset();
  timeline_reset();
  music_reset(&music_fake);
  music_fake_reset();
  tmp.write_pack({
      {"timeline-pelja.lvd", "a.lvs 0 0 0 cross 1\r\nb.lvs 1000 1 500 motion 1\r\n"},
      {"a.lvs", "nop\r\nnop\r\n"},
      {"b.lvs", "nop\r\n"},
      {"timeline-pelja.lvt", "00:00:02.000,end\r\n"},
  });
  const char* argv[] = {"lumenvortex", "fs", nullptr};
  EXPECT_EQ(lv_main(2, const_cast<char**>(argv)), 0);

  EXPECT_EQ(list_rows(), (std::vector<rec_row>{{0, "insert", "a.lvs", 1},
                                               {0, "nop", "-", 1},
                                               {0, "nop", "-", 1},
                                               {750, "fx_scene_fade", "500,motion,10", 1},
                                               {1000, "insert", "b.lvs", 1},
                                               {1000, "nop", "-", 1},
                                               {2000, "end", "-", 1}}));
  EXPECT_EQ(music_fake_log.calls, (std::vector<std::string>{"device_open", "load pelja.mp3 #1", "play #1",
                                                            "position 0.000", "halt", "release #1",
                                                            "device_close"}));
  records_reset();
  timeline_reset();
  music_reset();
  // The program leaves its deck frames to the process's exit; the tests
  // after this one in the process start from none.
  faders_free();
}

}  // namespace
