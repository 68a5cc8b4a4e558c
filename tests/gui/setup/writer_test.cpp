// The configuration writer: the whole file written from the shipped rows,
// the value text of each kind, rows filled from the configuration, and the
// save that keeps the previous file and leaves it whole when it fails.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config/ini.h"
#include "plat/fs.h"
#include "plat/midi.h"
#include "tests/gui/setup/setup_fixture.h"

namespace {

// Calls config_save and compares the bytes of the files it leaves. A test changes option rows
// directly or passes configuration lines to configured, which fills the rows from the store; saved
// then writes lumenvortex.ini and reads it back. MIDI names come from fake ports, so the expected
// text does not depend on the machine. The last test makes saves fail at different steps and
// checks what remains on disk.
void spill(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

class WriterTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // Drops the "fastquit" line that the base fixture adds, which would otherwise count as
    // configured.
    ini_reset();
    midi_fake_reset();
    midi_api = &midi_fake;
    // The name lists are built from the ports, so this has to follow the switch to the fake.
    setup_midi_names_rebuild();
  }
  void TearDown() override {
    midi_api = &midi_rtmidi;
    midi_fake_reset();
    SetupTest::TearDown();
  }
  std::string saved() {
    // This calls the real writer; the fixture's recorder is only bound in setup_svc. EXPECT is
    // used because a gtest ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(config_save(), 0);
    return file_bytes("lumenvortex.ini");
  }
  // The configuration as the start-up leaves it in the store.
  static void configured(std::initializer_list<const char*> lines) {
    ini_reset();
    for (const char* l : lines) ini_add_line(l);
    // This row marks the store as read from a file. Without it setup_options_fill leaves the rows
    // as shipped, so it has to be added before the fill.
    ini_add_line("%config=lumenvortex.ini");
    setup_options_fill();
    setup_fkeys_read();
  }
};

TEST_F(WriterTest, ShippedRowsWriteTheDefaultFile) {
  std::string want;
  std::istringstream golden(file_bytes(LV_SETUP_GOLDEN "/defaults.ini"));
  // getline strips the LF, and the CR LF that the writer uses is put back here.
  for (std::string line; std::getline(golden, line);) want += line + "\r\n";
  // file_bytes gives "" for a file it cannot read, so this catches a missing golden file before
  // the comparison.
  ASSERT_GT(want.size(), 1000u);
  const std::string got = saved();
  EXPECT_EQ(got, want);
  EXPECT_FALSE(fs_exists("lumenvortex.ini.bak"));  // a first save keeps nothing
  EXPECT_FALSE(fs_exists("lumenvortex.ini.tmp"));

  // The second save keeps the first as the only copy.
  setup_option_find(setup_options_engine, "fastquit")->on = 1;
  const std::string second = saved();
  EXPECT_NE(second.find("\r\nfastquit\r\n"), std::string::npos);
  EXPECT_EQ(file_bytes("lumenvortex.ini.bak"), got);
  // After a third save the backup holds the second file: one .bak is overwritten each time, with
  // no chain of copies.
  saved();
  EXPECT_EQ(file_bytes("lumenvortex.ini.bak"), second);
  EXPECT_FALSE(fs_exists("lumenvortex.ini.bak.bak"));
}

TEST_F(WriterTest, RowsWriteTheirKindsValues) {
  struct row_case {
    const char* name;
    void (*arrange)();
    const char* lines;  // CR LF lines expected in the file, in order
    const char* absent;  // a text the file must not hold, or null
  };
  // Expected lines start with CR LF where a match must begin at a line's start, so that "fastquit"
  // is not found inside ";fastquit", the form of a row that is off. Controller numbers are held to
  // 0..255: 300 is written as 255 and -4 as 0.
  const row_case cases[] = {
      {"capture key f3", [] { setup_option_find(setup_options_sources, "source_capture")->value = 3; },
       "source_capture\r\nf3=capture\r\n;capture_device=0\r\n", nullptr},
      {"capture without a key", [] {}, "source_capture\r\n;capture_device=0\r\n", "=capture"},
      {"f3 set to aviplay", [] { configured({"f3=aviplay", "source_aviplay"}); },
       "\r\nsource_aviplay\r\nf3=aviplay\r\n", nullptr},
      {"ctrl-f1 set to render", [] { configured({"cf1=render"}); }, "\r\n;source_render\r\ncf1=render\r\n",
       nullptr},
      {"cores auto", [] { setup_option_find(setup_options_engine, "render_cores")->value = 0; },
       "\r\nrender_cores=auto\r\n", nullptr},
      {"cores 4", [] { setup_option_find(setup_options_engine, "render_cores")->value = 3; },
       "\r\nrender_cores=4\r\n", nullptr},
      {"lists' values outside", [] {
         // For render_cores, value 3 is written as 4 in the case above, and value 4 is already
         // past the list. The row is then written as its bare name, without "=".
         setup_option_find(setup_options_engine, "display_primary")->value = 3;
         setup_option_find(setup_options_engine, "display_secondary")->value = 200;
         setup_option_find(setup_options_engine, "render_cores")->value = 4;
         setup_option_find(setup_options_engine, "bpm_sync")->value = 2;
       }, "\r\nrender_cores\r\n", nullptr},
      {"displays outside", [] {
         // A negative index is treated like one past the end: the name alone is written.
         setup_option_find(setup_options_engine, "display_primary")->value = 3;
         setup_option_find(setup_options_engine, "display_secondary")->value = -1;
         setup_option_find(setup_options_engine, "bpm_sync")->value = 2;
       }, "\r\ndisplay_primary\r\ndisplay_secondary\r\n", ";bpm_sync="},
      {"configured values", [] { configured({"fps_max=30", "fastquit"}); },
       "\r\n;master_last\r\n;master_with_fx\r\n;glgpu\r\n;interactive\r\nfastquit\r\n", "fps_max=60"},
      {"configured integer", [] { configured({"fps_max=30", "bpm_sync=ext", "gui_mode=1920x1200"}); },
       "\r\nfps_max=30\r\n", nullptr},
      {"configured lists", [] { configured({"bpm_sync=ext", "gui_mode=1920x1200", "resolution=1280x720"}); },
       "\r\nresolution=1280x720\r\n;render_cores=auto\r\n", nullptr},
      {"configured list names", [] { configured({"bpm_sync=ext", "gui_mode=1920x1200"}); },
       "\r\ngui_mode=1920x1200\r\n", nullptr},
      {"unknown name keeps entry 0", [] { configured({"output_mode=7x7", "bpm_sync=ext"}); },
       "\r\noutput_mode=640x480\r\n", nullptr},
      {"off integer shows its default", [] {
         // loader_priority is not among the configured lines, so its row is off and its default 3
         // stands behind the ";".
         configured({"bpm_sync=ext"});
       }, "\r\n;loader_priority=3\r\n", nullptr},
      {"controllers clamped", [] { configured({"midi_mixer_xfade=300", "midi_mixer_xfade2=-4", "midi_bpm_tap=17"}); },
       "\r\nmidi_mixer_xfade=255\r\nmidi_mixer_xfade2=0\r\n", nullptr},
      {"switch controller", [] { configured({"midi_bpm_tap=17"}); }, "\r\nmidi_bpm_tap=17\r\n", nullptr},
      {"off text keeps its default", [] { configured({"snap_dir", "state_dir=saved"}); },
       "\r\nstate_dir=saved\r\n;avi_dir=avi\r\nsnap_dir=\r\n", nullptr},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty store and the shipped rows, so no value carries over from
    // the case before.
    ini_reset();
    setup_options_reset();
    c.arrange();
    const std::string file = saved();
    EXPECT_NE(file.find(c.lines), std::string::npos) << file.substr(0, 600);
    if (c.absent) {
      EXPECT_EQ(file.find(c.absent), std::string::npos);
    }
  }
  configured({"f3=aviplay", "cf1=render"});
  // The row's value holds its key: 3 for F3, 11 for Ctrl+F1.
  EXPECT_EQ(setup_option_find(setup_options_sources, "source_aviplay")->value, 3);
  EXPECT_EQ(setup_option_find(setup_options_sources, "source_render")->value, 11);
}

TEST_F(WriterTest, WithoutAConfigurationTheRowsStayAsShipped) {
  ini_add_line("fps_max=30");  // no "%config" row: the store is not a file's
  setup_options_fill();
  EXPECT_EQ(setup_option_find(setup_options_engine, "fps_max")->value, 60);
  EXPECT_EQ(setup_option_find(setup_options_engine, "log")->on, 1);
}

TEST_F(WriterTest, TheScreenSavesTheConfigurationItStartedWith) {
  ini_add_line("fps_max=30");
  ini_add_line("f2=typer");
  ini_add_line("%config=lumenvortex.ini");
  // Opening the screen fills the rows here; the test makes no fill call of its own.
  open_screen();
  const std::string file = saved();
  EXPECT_NE(file.find("\r\nfps_max=30\r\n"), std::string::npos);
  // log is on as shipped, but a configuration that does not name it switches it off.
  EXPECT_NE(file.find("\r\n;log\r\n"), std::string::npos);
  // A key line alone does not switch its source on: the source row keeps its ";" while the key
  // line is written without one.
  EXPECT_NE(file.find("\r\n;source_typer\r\nf2=typer\r\n"), std::string::npos);
}

TEST_F(WriterTest, LongTextsAndDeviceNamesAreWrittenWhole) {
  const std::string text60(60, 't');
  configured({("state_dir=" + text60).c_str()});
  const std::string device(300, 'd');
  midi_fake_ports.out_ports = {device};
  // SetUp built the lists before this port existed, so they have to be built again.
  setup_midi_names_rebuild();
  setup_option* out = setup_option_find(setup_options_engine, "midi_launch_device_out");
  out->on = 1;
  // The value is an index into the list of outputs, here its only device.
  out->value = 0;
  const std::string file = saved();
  EXPECT_NE(file.find("\r\nstate_dir=" + text60 + "\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\nmidi_launch_device_out=" + device + "\r\n"), std::string::npos);
  // The list of inputs is empty: its one choice is the extra name.
  EXPECT_NE(file.find("\r\n;midi_control_device=midi not found\r\n"), std::string::npos);
  EXPECT_EQ(setup_midi_count(SK_MIDI_IN), 1);
  // With one real output the count stays 1: the extra name is added only to an empty list.
  EXPECT_EQ(setup_midi_count(SK_MIDI_OUT), 1);
}

TEST_F(WriterTest, FailedSavesLeaveTheFilesAsTheyWere) {
  spill("lumenvortex.ini", "old\r\n");
  spill("lumenvortex.ini.bak", "older\r\n");
  // A plain file used as a folder name, so that nothing can be created below it.
  spill("plain", "a file");
  struct failure {
    const char* name;
    const char* config;  // the configuration's name
    void (*arrange)();
    void (*restore)();
  };
  const failure failures[] = {
      {"folder is a file", "plain/lumenvortex.ini", [] {}, [] {}},
      {"temporary name taken by a folder", "lumenvortex.ini",
       [] { std::filesystem::create_directory("lumenvortex.ini.tmp"); },
       [] { std::filesystem::remove("lumenvortex.ini.tmp"); }},
      {"final rename", "lumenvortex.ini", [] { fs_rename_fails = true; }, [] { fs_rename_fails = false; }},
  };
  for (const failure& f : failures) {
    SCOPED_TRACE(f.name);
    std::snprintf(setup.config_file_name, sizeof setup.config_file_name, "%s", f.config);
    f.arrange();
    log_capture log;
    const int err = config_save();
    // Restoring comes before the checks: the folder holding the temporary name must be gone before
    // the test that no temporary file is left, and a failing rename must not reach later saves.
    f.restore();
    EXPECT_NE(err, 0);
    // The returned value is an errno code, and the log line carries its text.
    EXPECT_TRUE(log.has(std::string("config save failed: ") + std::strerror(err)));
    EXPECT_EQ(file_bytes("lumenvortex.ini"), "old\r\n");
    // The backup is compared only in the first two cases; for a failed final rename just the main
    // file is required to be unchanged.
    if (std::string(f.name) != "final rename") {
      EXPECT_EQ(file_bytes("lumenvortex.ini.bak"), "older\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists("lumenvortex.ini.tmp"));
    // "plain" is a file, and exists answers false for a path below it instead of throwing.
    EXPECT_FALSE(std::filesystem::exists("plain/lumenvortex.ini.tmp"));
  }
}

}  // namespace
