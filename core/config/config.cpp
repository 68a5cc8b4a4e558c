/*
 * Feeds configuration rows from fixed tables to ini_add_line, one at a time and in table order.
 * config_builtin adds its own table, then the display rows picked by the command-line switches,
 * then the rows a test has registered; the switches must therefore be parsed before it runs.
 * config_defaults adds only the first-run table and ignores the switches.
 */
#include "core/config/config.h"

#include "core/base/runstate.h"
#include "core/config/ini.h"

namespace {
// add_rows stops at the null entry, so it must stay last.
const char* const builtin_rows[] = {
    "fastquit",
    "no_shutdown_logo",
    "master_with_fx",
    "mmx",
    "replay=timeline-pelja.lvt",
    "res_x=1280",
    "res_y=720",
    "render_mth=4",
    "fps_max=60",
    "glgpu",
    "bpm=125",
    "bpm_sync=int",
    "preset_xfmotion_frames=0",
    "source_qd-3d",
    "source_noise",
    "source_render",
    "source_picplasma",
    "source_picwave",
    "source_picmaze",
    "source_picblock",
    "source_picblur",
    "source_mtadist",
    "source_qd-schm",
    "source_genetron",
    "source_alfapic",
    "picblur_dir=pelja",
    "sound_device=0",
    "timeline_music=pelja.mp3",
    "timeline=timeline-pelja.lvd",
    nullptr,
};

const char* const first_run_rows[] = {
    "log",
    "master_with_fx",
    "fps_nolimit",
    "mmx",
    "interactive",
    "resolution=800x600",
    "render_cores=4",
    "display_primary=gui",
    "display_secondary=output",
    "source_painter",
    "source_copper",
    "source_render",
    "tool_painter",
    "replay=welcome.lvs",
    nullptr,
};

// Rows a test appends to the built-in configuration.
struct config_state {
  // Only the pointer is kept, so the array must outlive the config_builtin call; null means no
  // extra rows.
  const char* const* test_rows;
};
config_state config = {nullptr};

void add_rows(const char* const* rows) {
  for (; *rows; ++rows) ini_add_line(*rows);
}
}  // namespace

int config_builtin(const char* /*file_name*/) {
  add_rows(builtin_rows);
  // cmd_windowed wins over cmd_display. With the start values 0 and 1 the second branch is taken.
  if (cmd_windowed) {
    ini_add_line("display_primary=output");
    ini_add_line("gui_windowed");
  } else if (cmd_display) {
    ini_add_line("display_secondary=output");
  } else {
    ini_add_line("display_primary=output");
  }
  if (config.test_rows) add_rows(config.test_rows);
  return 0;
}

void config_test_rows(const char* const* rows) { config.test_rows = rows; }

void config_defaults() { add_rows(first_run_rows); }
