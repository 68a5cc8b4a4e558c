// The configuration error report and the option tables it reads.
#include <filesystem>

#include "tests/gui/setup/setup_fixture.h"

namespace {

using ReportTest = SetupTest;

// Checks the shipped option tables and the text that config_error_report builds from them in
// setup.report. The tests switch rows on or off or change their texts, run the report, and compare
// it with HEADER, a line for each problem and a closing summary, along with the error count. The
// last test reaches the report through a key press instead of a direct call.
constexpr char HEADER[] = "*** CONFIG #F1#LUMENVORTEX.INI#F7# ERROR REPORT ***\n \n";
const char* const CHECKED[] = {"avi_dir", "snap_dir", "state_dir", "replay", "output_shader", "gui_wallpaper"};

// Gives a test a report without errors to start from, so that each row it switches on adds a known
// problem.
void all_checks_off() {
  for (const char* k : CHECKED) setup_option_find(setup_options_engine, k)->on = 0;
}

TEST_F(ReportTest, TablesAsShipped) {
  // A row with a null key ends each table, and the row constants leave that end row out.
  int n = 0;
  while (setup_options_engine[n].key) n++;
  EXPECT_EQ(n, SETUP_ENGINE_ROWS);
  n = 0;
  while (setup_options_sources[n].key) n++;
  EXPECT_EQ(n, SETUP_SOURCES_ROWS);
  EXPECT_STREQ(setup_options_engine[67].key, "launchpad_load_states");
  EXPECT_STREQ(setup_options_sources[54].key, "gifmaker_hei");
  const setup_option* r = setup_option_find(setup_options_engine, "loader_priority");
  EXPECT_EQ(r->kind, SK_INT);
  EXPECT_STREQ(r->spec, "%02d,1,5,3");
  EXPECT_EQ(setup_option_find(setup_options_engine, "display_secondary")->value, 2);
  EXPECT_EQ(setup_option_find(setup_options_sources, "source_render")->flags, 0x59);
  EXPECT_STREQ(setup_option_find(setup_options_engine, "timeline")->title, "Timeline");
}

TEST_F(ReportTest, ShippedTablesTestTheThreeFolders) {
  open_screen();
  config_error_report();
  std::string want = HEADER;
  want += "* INVALID OUTPUT DIRECTORY for saving AVI video files: avi\n";
  want += "* INVALID OUTPUT DIRECTORY for saving TGA image snapshots: snap\n";
  want += "* INVALID OUTPUT DIRECTORY for saving LVS files (lumenvortex's presents): states\n";
  want += "\n#FD#[! ^O3^O ERRORS FOUND !]\n";
  EXPECT_EQ(std::string(setup.report), want);
  EXPECT_EQ(setup.setup_report_errors, 3);
  EXPECT_EQ(setup.setup_report_rows, 1);
  EXPECT_EQ(setup.setup_report_time, rec_clock);
  for (const char* d : {"avi", "snap", "states"}) std::filesystem::create_directory(d);
  // The second run replaces the first report: the text starts at HEADER again and holds none of
  // the three earlier lines.
  config_error_report();
  EXPECT_EQ(std::string(setup.report), std::string(HEADER) + "\n#F3#NO ERRORS FOUND");
}

TEST_F(ReportTest, SummaryCountsProblems) {
  open_screen();
  all_checks_off();
  config_error_report();
  EXPECT_EQ(std::string(setup.report), std::string(HEADER) + "\n#F3#NO ERRORS FOUND");
  setup_option_find(setup_options_engine, "gui_wallpaper")->on = 1;
  config_error_report();
  EXPECT_EQ(std::string(setup.report),
            std::string(HEADER) +
                "* MISSING IMAGE FILE for gui wallpaper (higher than 1024x768 mode): dat\\lumenvortex\\wallpaper.tga\n"
                "\n#FD#[! ^O1^O ERROR FOUND !]\n");
  // The shipped replay text names nothing that can be found, so the count goes from 1 to 2 and the
  // summary turns plural. Pointing it at a pack entry brings the count back to 1, the wallpaper.
  setup_option* replay = setup_option_find(setup_options_engine, "replay");
  replay->on = 1;
  config_error_report();
  EXPECT_NE(std::string(setup.report).find("^O2^O ERRORS FOUND"), std::string::npos);
  replay->text = "other.txt";  // an entry of the data pack
  config_error_report();
  EXPECT_EQ(setup.setup_report_errors, 1);
}

TEST_F(ReportTest, LongTextsStayInTheirBuffers) {
  open_screen();
  const std::string longer(400, 'x');
  for (const char* k : CHECKED) {
    setup_option* r = setup_option_find(setup_options_engine, k);
    r->on = 1;
    r->text = longer.c_str();
  }
  std::snprintf(setup.config_file_name, sizeof setup.config_file_name, "%s", std::string(255, 'c').c_str());
  config_error_report();
  EXPECT_EQ(setup.setup_report_errors, 6);
  const std::string report = setup.report;
  // A path of 400 characters is cut to 127: a run of 127 before the line end is present, a run of
  // 128 is not.
  EXPECT_NE(report.find(std::string(127, 'x') + "\n"), std::string::npos);
  EXPECT_EQ(report.find(std::string(128, 'x')), std::string::npos);
  EXPECT_NE(report.find("ERRORS FOUND"), std::string::npos);
}

TEST_F(ReportTest, AltF5ReportsAndShowsTheReportPage) {
  open_screen();
  all_checks_off();
  gui_in = gui_input_record{};
  gui_in.event = 1;
  // 0x74 is the virtual key of F5 and 0x3F its scan code.
  gui_in.vkey = 0x74;
  gui_in.scan = 0x3F;
  gui_in.alt = 1;
  gui_input();
  // Pages count from 0, so Alt+F5 selects page 4, and the tab strip's selection has to follow it.
  EXPECT_EQ(setup.setup_page, 4);
  EXPECT_EQ(setup_defs.tabs.head.selected, 4);
  EXPECT_EQ(std::string(setup.report).rfind(HEADER, 0), 0u);
  EXPECT_EQ(setup.pages[4].shown, 1);
}

}  // namespace
