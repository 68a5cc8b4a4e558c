// The engine's initialisation and exit: configuration into settings, the
// frame buffers, the replay file and the start of the modules.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/script/cmdline.h"
#include "core/script/interp.h"
#include "core/script/records.h"
#include "core/startup/engine.h"
#include "core/startup/services.h"
#include "core/startup/timing.h"
#include "core/time/tempo.h"
#include "gfx/frames.h"
#include "gfx/picture.h"
#include "mixer/mixer.h"
#include "plat/timer.h"

namespace {

// The position in this list is the mode number. read_output_mode turns that number back into its
// entry and splits it at the x, so every entry must read width, x, height and fit its 16-byte
// buffer.
constexpr char output_modes[] =
    "640x480|768x576|800x480|800x600|1024x576|1024x600|1024x768|1152x768|1152x864|1280x720|1280x768|"
    "1280x800|1280x864|1280x960|1280x1024|1366x768|1440x900|1440x960|1440x1050|1440x1080|1600x900|"
    "1600x1200|1680x1050|1920x1080|1920x1200|2560x1200|2560x1440|2560x1600|3840x2160";
// Must equal the number of entries above: read_output_mode accepts just the modes below it.
constexpr int OUTPUT_MODES = 29;

// Kept so that engine_init can run all its steps first and report the failure in its return value.
int frames_failed = 0;  // frame buffers the last replay_setup could not have

// "<none>" -1, "output" 0, "gui" 1; an absent key or another value -1.
int32_t display_role(const char* key) {
  if (ini_value_is(key, "output")) return 0;
  if (ini_value_is(key, "gui")) return 1;
  return -1;
}

// A display left without a role stays at -1 as long as the other has one: display_primary=gui
// alone gives roles 1 and -1, which sets gui_single_display.
void read_display_roles(engine_settings_block& es) {
  es.display_role_primary = display_role("display_primary");
  es.display_role_secondary = display_role("display_secondary");
  // Neither display has a role: the GUI goes to the primary and the output to the secondary.
  if (es.display_role_primary == -1 && es.display_role_secondary == -1) {
    es.display_role_primary = 1;
    es.display_role_secondary = 0;
  }
  gui_active = es.display_role_primary == 1 || es.display_role_secondary == 1;
  es.gui_single_display = es.display_role_primary == 1 && es.display_role_secondary == -1;
  if (ini_has("gui_windowed")) {
    es.gui_windowed_mode = 1;
    es.display_role_primary = 1;
    es.display_role_secondary = -1;
  }
}

// A listed output_mode wins and is not clamped, so 3840x2160 passes although the separate keys
// stop at 2560 and 1920. Without one, width and height each fall back to the frame's own size
// independently.
void read_output_mode(engine_settings_block& es) {
  uint8_t mode = 0;
  if (ini_has("output_mode") && option_parse(&mode, ini_get_str("output_mode"), output_modes) && mode < OUTPUT_MODES) {
    char entry[16];
    option_name(entry, sizeof entry, nullptr, mode, output_modes);
    es.output_width = field_int(entry, 0, 'x');
    es.output_height = field_int(entry, 1, 'x');
  } else {
    es.output_width = ini_has("output_mode_width") ? ini_get_int_clamped("output_mode_width", 320, 2560) : gfx_frame_width;
    es.output_height =
        ini_has("output_mode_height") ? ini_get_int_clamped("output_mode_height", 200, 1920) : gfx_frame_height;
  }
}

void read_output_options(engine_settings_block& es) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  es.output_nostretch = ini_has("output_mode_nostretch");
  // Picks the centred columns of the frame that have the output's aspect. A 1280x720 frame on a
  // 1024x768 output uses 720 * 1024 / 768 = 960 columns, so x0 is 160 and x1 is 1120.
  if (ini_has("output_mode_keep_aspect")) {
    es.output_keep_aspect = 1;
    // May be negative: the output is wider than the frame's aspect. The
    // display output guards its use.
    es.output_x0 = (w - h * es.output_width / es.output_height) >> 1;
    es.output_x1 = w - es.output_x0;
  }
  es.output_row_first = ini_has("output_scanline_start") ? ini_get_int_clamped("output_scanline_start", 0, h - 1) : 0;
  es.output_row_last = ini_has("output_scanline_end") ? ini_get_int_clamped("output_scanline_end", 0, h - 1) : h - 1;
  // An end above the start keeps the end and drops the start: 500 and 100 become rows 0 to 100.
  if (es.output_row_last < es.output_row_first) es.output_row_first = 0;
}

// 4 by default; "auto" 255; else "render_cores" (preferred) or "render_mth"
// clamped to 0..8: 0-1 no workers, 2-3 two threads, 4-8 four.
uint8_t read_render_mode() {
  // 255 is no thread count: resolve_render_mode in the engine thread lowers it to what the
  // processors allow, as it does any count too high for them.
  if (ini_value_is("render_cores", "auto")) return 255;
  const char* key = ini_has("render_cores") ? "render_cores" : ini_has("render_mth") ? "render_mth" : nullptr;
  if (!key) return 4;
  const int n = ini_get_int_clamped(key, 0, 8);
  return n < 2 ? 0 : n < 4 ? 2 : 4;
}

// Starts a module and lets the system breathe between them.
void start_module(void (*fn)()) {
  fn();
  sleep_ms(1);
}

}  // namespace

void replay_setup() {
  crt_srand(timer_ms());
  frames_failed = gfx_frames_alloc();

  if (ini_has("replay")) {
    const char* name = ini_get_str("replay");
    log_printf("> REPLAY < %s", name);
    engine_svc.records_load(name);
    int32_t start = records_find_cmd("start");
    if (start == -1) start = 0;
    // All three clock values take the start time together, so the real-time and the fixed-step
    // clock both begin there.
    rec_clock_store(start);
    rec_clock_f = start;
    clock_offset = start;
  }
  if (ini_has("restart")) {
    if (ini_has("restart_time")) {
      // Replaces the offset that a "start" record gave, and so also decides how far the records
      // are skipped below.
      clock_offset = ini_get_int("restart_time");
      record_add(clock_offset, "restart", nullptr, 1);
      log_printf(">> RESTART = %d", clock_offset);
    } else {
      log_line("!! NO_RESTART_TIME !!");
    }
  }
  // A "tavrel" record passed over here counts for the logo screen when the
  // timeline starts, the logo source loaded by then.
  if (clock_offset > 0) records_skip_until(clock_offset - 1);

  std::snprintf(engine_settings.state_dir, sizeof engine_settings.state_dir, "%s",
                ini_has("state_dir") ? ini_get_str("state_dir") : "state");
  if (ini_has("saveavi")) avi_saving = 1;
  gfx_frame = gfx_frame_main();
  start_base = timer_ms();
  tempo_reset();
}

int engine_init() {
  engine_settings_block& es = engine_settings;
  // The block is zeroed before replay_setup, which already writes state_dir into it. fps_video
  // then stays 0 until it is read near the end; clock_frame_of counts with 25 meanwhile.
  es = engine_settings_block{};
  gui_active = 0;
  if (!getcwd(es.cwd, sizeof es.cwd)) es.cwd[0] = 0;
  es.display_role_primary = -1;
  es.display_role_secondary = -1;

  replay_setup();

  log_printf("> engine < init %dx%d", gfx_frame_width, gfx_frame_height);
  read_display_roles(es);
  read_output_mode(es);
  read_output_options(es);

  es.fixed_step = ini_has("fps25");
  es.fps_nolimit = ini_has("fps_nolimit");
  // frame_limit divides 1000 by this: the default 50 gives frames of 20 ms.
  es.fps_max = ini_has("fps_max") ? ini_get_int_clamped("fps_max", 1, 99) : 50;
  es.log_on = ini_has("log");
  es.snap_period = 4;

  // Held across the module starts and module_state_init and written back after them, so a change
  // they make to it does not last.
  const int32_t overcontrol = overcontrol_row;
  start_module(engine_svc.gfxlib_init);
  start_module(engine_svc.ft_init);
  start_module(engine_svc.faders_init);
  start_module(engine_svc.mixer_init);
  start_module(engine_svc.mixer_reset);
  start_module(engine_svc.midi_mapper_init);
  start_module(engine_svc.presets_clear);
  start_module(engine_svc.timeline_init);

  // The engine thread removes "glgpu" when the GL output fails to open, so the stage is switched
  // on only with an open output.
  if (ini_has("glgpu")) es.gl_stage = 1;
  if (es.gl_stage) engine_svc.glshaders_load();

  if (ini_has("output_shader")) {
    picture& pic = output_shader;
    load_picture(ini_get_str("output_shader"), &pic, -1, -1);
    // A picture that does not match the frame's size and depth is released, and its pointer
    // cleared so that nothing reaches the freed pixels.
    if (pic.type != PIC_32BIT || pic.width != gfx_frame_width || pic.height != gfx_frame_height) {
      log_printf("! output_shader in wrong format, needed in RGB and render resolution (%dx%d)!", gfx_frame_width,
                 gfx_frame_height);
      if (pic.pixels) free_loaded(&pic);
      pic.pixels = nullptr;
    }
  }
  if (ini_has("output_shift_x")) output_shift_x = ini_get_int_clamped("output_shift_x", 0, gfx_frame_width - 1);
  if (ini_has("output_shift_y")) output_shift_y = ini_get_int_clamped("output_shift_y", 0, gfx_frame_height - 1);

  input_state_reset();
  input.x = gfx_frame_width >> 1;
  input.y = gfx_frame_height >> 1;
  // Each channel starts at the frame's centre like the pointer, 640,360 for a 1280x720 frame.
  for (int c = 0; c < INPUT_CHANNELS; ++c) {
    input.chan_x[c] = gfx_frame_width >> 1;
    input.chan_y[c] = gfx_frame_height >> 1;
  }
  es.info_show = ini_has("info_show");
  // Disarms the replay loop; live control itself is switched on further down, once the modules
  // have started.
  live_ctl = live_control_block{};
  module_state_init();
  view_mode = 0;
  overcontrol_row = overcontrol;

  interactive_on = ini_has("interactive");
  rec_norecord = ini_has("norecord");
  app_switch_on = ini_has("app_switch_on");
  mac_keyb = ini_has("mac_keyb");
  master_with_fx = ini_has("master_with_fx");
  master_last = ini_has("master_last");

  // fps_video goes before saveavi_fps. The lower limit of 1 matters: clock_rebase divides by this
  // value.
  es.fps_video = ini_has("fps_video")   ? ini_get_int_clamped("fps_video", 1, 1000)
                 : ini_has("saveavi_fps") ? ini_get_int_clamped("saveavi_fps", 1, 1000)
                                          : 25;
  es.render_mode = read_render_mode();

  live_ctl.live_control = 1;
  // The first frame records no mixer change.
  mixer_params_sync();
  sleep_ms(1);
  es.simd_paths = 1;

  rec_insert_base = -1;
  tempo_clock.bpm = ini_has("bpm") ? ini_get_int_clamped("bpm", 1, 999) : 90;
  tempo_clock.beat_start_ms = static_cast<int32_t>(timer_ms());
  tempo_clock.tick = 0;
  // With any value but "int" or "ext", bpm_sync keeps what it held.
  if (ini_value_is("bpm_sync", "int")) tempo_clock.bpm_sync = 0;
  if (ini_value_is("bpm_sync", "ext")) tempo_clock.bpm_sync = 1;
  es.timeline_midi_start = ini_has("timeline_midi_start_play");
  // Needs the value 1, while the switches above only ask whether their key is present.
  es.gen_old = ini_get_int("gen_old") == 1;
  return frames_failed != 0;
}

// The recording is written before the sources and the scene are freed; "norecord" wins over
// "record". The engine thread calls this after its last frame, with the render workers not yet
// stopped.
void engine_exit() {
  if (ini_has("record") && !ini_has("norecord")) engine_svc.records_save(ini_get_str("record"));
  engine_svc.sources_free();
  engine_svc.scene_free();
}
