// The configuration error report: the folder and file names of six option
// rows tested, one line per problem, a header and a summary.
#include <cstdio>
#include <cstring>

#include "core/base/asset.h"
#include "core/startup/clock.h"
#include "gui/setup/options.h"
#include "gui/setup/setup.h"

namespace {

constexpr int LINE_BYTES = 256;  // "* ", the longest message and a 127-character text
constexpr int ROW_TEXT_MAX = 127;

// Writes at the current terminator, so the report must already be a terminated string;
// config_error_report empties it first. Text that no longer fits is cut at the end of the buffer.
void report_append(const char* text) {
  const size_t used = std::strlen(setup.report);
  std::snprintf(setup.report + used, sizeof setup.report - used, "%s", text);
}

// Changes ASCII a to z in place, colour codes included: "#fd#" becomes "#FD#". Problem lines don't
// pass through here, so file names keep their case.
void upper(char* text) {
  for (char* p = text; *p; p++)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 32);
}

// The row a check looks at: the engine table first, then the sources.
const setup_option* check_row(const char* key) {
  const setup_option* row = setup_option_find(setup_options_engine, key);
  if (!row) row = setup_option_find(setup_options_sources, key);
  // A row that is switched off counts as absent, so its file or folder goes untested.
  return row && row->on ? row : nullptr;
}

// The format goes to snprintf with one argument, so it must hold exactly one %s. A true result
// from passes means the text is good and adds nothing.
void check(const char* key, const char* format, bool (*passes)(const char* text)) {
  const setup_option* row = check_row(key);
  if (!row) return;
  char text[ROW_TEXT_MAX + 1];
  std::snprintf(text, sizeof text, "%s", setup_option_text(row));
  if (passes(text)) return;
  char message[LINE_BYTES];
  std::snprintf(message, sizeof message, format, text);
  char line[LINE_BYTES + 4];
  // A message has at most 255 characters; with "* ", the newline and the terminator that makes 259
  // of the 260 bytes.
  std::snprintf(line, sizeof line, "* %s\n", message);
  report_append(line);
  setup.setup_report_errors++;
}

bool folder_exists(const char* text) { return file_exists(text, 0) != 0; }
bool asset_there(const char* text) { return asset_exists(text) != 0; }

}  // namespace

void config_report_missing_file(const char* key, const char* format) { check(key, format, asset_there); }

void config_report_bad_folder(const char* key, const char* format) { check(key, format, folder_exists); }

void config_error_report() {
  // Count and text start afresh, since the report is rebuilt each time page 4 is selected.
  setup.setup_report_errors = 0;
  setup.report[0] = 0;
  setup.setup_report_rows = 1;
  setup.setup_report_time = rec_clock;

  char text[LINE_BYTES + SETUP_TEXT];
  std::snprintf(text, sizeof text, "*** config #F1#%s#F7# error report ***\n \n", setup.config_file_name);
  upper(text);
  report_append(text);

  // The order of these calls is the order of the lines in the report.
  config_report_bad_folder("avi_dir", "INVALID OUTPUT DIRECTORY for saving AVI video files: %s");
  config_report_bad_folder("snap_dir", "INVALID OUTPUT DIRECTORY for saving TGA image snapshots: %s");
  config_report_bad_folder("state_dir", "INVALID OUTPUT DIRECTORY for saving LVS files (lumenvortex's presents): %s");
  config_report_missing_file("replay", "MISSING REPLAY FILE for LVT timeline script recordings: dat\\%s");
  config_report_missing_file("output_shader", "MISSING IMAGE FILE for output shader: dat\\%s");
  config_report_missing_file("gui_wallpaper",
                             "MISSING IMAGE FILE for gui wallpaper (higher than 1024x768 mode): dat\\%s");

  report_append("\n");
  const int n = setup.setup_report_errors;
  // With n = 1 the line reads "1 ERROR FOUND", with n = 2 "2 ERRORS FOUND", once upper has run.
  if (n == 0) std::snprintf(text, sizeof text, "#F3#NO ERRORS FOUND");
  else std::snprintf(text, sizeof text, "#fd#[! ^O%d^o error%s found !]\n", n, n > 1 ? "s" : "");
  upper(text);
  report_append(text);
}
