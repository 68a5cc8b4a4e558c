// The engine thread: start-up, the frame loop and the shut-down.
#include "core/startup/engine.h"

#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/config/ini.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/startup/services.h"
#include "core/startup/startup.h"
#include "core/startup/timing.h"
#include "core/startup/warm.h"
#include "core/startup/workers.h"
#include "core/time/timeline.h"
#include "gfx/picture.h"
#include "gfx/tables.h"
#include "mixer/frame.h"
#include "mixer/start_jobs.h"
#include "mixer/timedistort.h"
#include "posteffects/effects/maps.h"
#include "posteffects/posteffects.h"
#include "plat/shell.h"
#include "plat/title.h"

uint32_t limiter_last = 0;

void engine_reset() {
  frames_warm_stop();
  pfx_sphere_wait();
  mixer_start_wait();
  engine_settings = engine_settings_block{};
  fps_sum = 0.0f;
  frame_count = 0;
  all_decks = 0;
  limiter_last = 0;
}

void frame_limit() {
  const engine_settings_block& es = engine_settings;
  if (es.fixed_step || es.fps_nolimit) return;
  const uint32_t wait = 1000u / static_cast<uint32_t>(es.fps_max > 0 ? es.fps_max : 1);
  uint32_t now = engine_svc.timer_ms();
  // Unsigned differences, so a timer that wraps past 0xFFFFFFFF still waits.
  // The thread sleeps while more than LIMITER_SPIN_MS remain (a sleep may
  // overrun by a scheduler tick) and spins only through the rest, so the
  // frame still ends on the whole millisecond.
  while (now - limiter_last < wait) {
    const uint32_t left = wait - (now - limiter_last);
    if (left > LIMITER_SPIN_MS) engine_svc.sleep_ms(left - LIMITER_SPIN_MS);
    now = engine_svc.timer_ms();
  }
  limiter_last = now;
}

void engine_frame() {
  engine_svc.queued_msgs_drain();
  engine_svc.keyboard_input();
  if (!displays_suspended) engine_svc.mouse_input();
  std::memset(mixer.deck_rendered, 0, sizeof mixer.deck_rendered);
  const engine_settings_block& es = engine_settings;
  glgpu_on = es.gl_stage;
  frame_timing();
  render_decks();
  // Fader snaps taken while the decks rendered reach their maps now, before
  // any reader of this frame's mix.
  pfx_fader_snap_publish();
  // No worker runs now: the scene source's map reaches its readers whole.
  engine_svc.scene_maps_step();
  const int32_t gl_point = shader_mix_state.mix_point;
  if (es.gl_stage && gl_point >= 5 && gl_point <= 7)
    engine_svc.gl_present(gl_point, rec_clock, deck_frames[gl_point - 4], 0);
  engine_svc.mixer_fades_swap();
  frame_tick();
  frame_count += 1;
  fps_sum += fps_now;
  engine_svc.displays_present();
  frame_limit();
}

namespace {

// Deck down's modifiers: none held when the loop starts.
void clear_modifiers() {
  input_state& in = input;
  in.mods = 0;
  in.ctrl = in.lctrl = in.rctrl = 0;
  in.alt = in.lalt = in.ralt = 0;
  in.shift = 0;
  in.lwin = 0;
}

// "auto": as many workers as the processors this process may use allow; a
// set count no more than that: a worker beyond them only waits for one.
uint8_t resolve_render_mode(uint8_t mode) {
  const unsigned n = engine_svc.processor_count();
  const uint8_t fit = n >= 4 ? 4 : n >= 2 ? 2 : 0;
  return mode < fit ? mode : fit;
}

}  // namespace

// The wait between the start of the inner loop and the timeline's start.
constexpr uint32_t START_WAIT_MS = 2000;

int engine_thread() {
  engine_settings_block& es = engine_settings;
  while (!engine_start_flag.load(std::memory_order_acquire)) engine_svc.sleep_ms(1);
  print_banner();
  // Pure work of the sources' and the mixer's start-up runs on helpers from
  // here, beside the GL output's start, the slowest step of all.
  engine_svc.sources_early();
  mixer_start_early();

  bool gl_open = false;
  if (ini_has("glgpu")) {
    gl_open = engine_svc.gl_output_init(gfx_frame_width, gfx_frame_height) != 0;
    if (!gl_open) {
      log_line("> glshaders < error - disabled");
      ini_remove("glgpu");
    }
  }
  const bool loader = !ini_has("noloader");
  if (loader) engine_svc.splash_show();

  bool frames_ok = false;
  bool sound = false;
  if (!alloc_error.load()) {
    // The fader maps and the motion-blur mask are fitted to the frame on a
    // helper through the wait.
    mixer_start_defer();
    frames_ok = engine_init() == 0;
    es.render_mode = resolve_render_mode(es.render_mode);
    if (es.render_mode) log_printf("> core < using %d render threats", es.render_mode);
    if (!alloc_error.load() && !ini_has("nosound")) {
      sound = true;
      log_line("> sound < init");
      engine_svc.sound_init();
      if (ini_has("music") && engine_svc.music_open(0, ini_get_str("music")) != 0)
        log_printf("> sound < error replay sound file: %s", ini_get_str("music"));
    }
  }

  if (!frames_ok) {
    gfxlib_wait();
    mixer_start_wait();
    engine_svc.sources_early_end();
    // Without every frame buffer the loop would draw into null buffers:
    // close what was started and end with a failure.
    log_line("> core < frame buffers missing - engine stopped");
    if (loader) engine_svc.splash_close();
    if (sound) engine_svc.music_release_all();
    if (gl_open) engine_svc.gl_output_close();
    return 1;
  }

  void* tray = engine_svc.tray_create();
  if (!tray) log_line("> windows < error CreateWindowEx");
  tray_window.store(tray, std::memory_order_release);

  engine_svc.sources_init();
  // The sphere tables are needed from the first frame on: their helper goes
  // on filling them through the wait.
  pfx_sphere_fill_defer();
  engine_svc.posteffects_start();
  if (es.gui_windowed_mode) engine_svc.gui_windowed_engine();

  mouse_raw = mouse_raw_record{320, 240, 0, 0, 0, 0};
  if (!es.gui_windowed_mode) {
    splash_clear = 1;
    shell_cursor(0);
    clear_modifiers();
  }
  if (loader) engine_svc.splash_close();
  engine_svc.displays_init();

  log_printf(". memory usage: %d MB", static_cast<int>(gfx_image_bytes.load() >> 20));
  log_line("> LUMENVORTEX < inner loop start");
  engine_in_loop.store(1, std::memory_order_release);
  title_set(lv_title_text);

  // The dot sprites were being filled since the graphics library started.
  gfxlib_wait();
  workers_start(es.render_mode);
  if (ini_has("timeline_play")) engine_svc.timeline_start();
  frames_warm_start();
  // The time distortion's ring (17 frames) is warmed in the background for
  // play at the controls, where the distortion may come on at any moment.
  // A show its timeline plays runs what its scripts say: the ring stays
  // cold, and a script that switches the distortion on pays its first
  // touch in the frames that follow.
  if (tl.timeline_count == 0) time_distort_warm_start();
  // The wait's two seconds count from here: the GL stage's renderer sets
  // itself up within them, off the frame path of the first shader scene.
  const uint32_t wait_from = engine_svc.timer_ms();
  if (gl_open) {
    // Both buffer pairs start from a black frame, which makes the stage's
    // storage. A fresh heap block is only read: its pages stay the
    // kernel's shared zero pages.
    if (void* black = heap_calloc(size_t(gfx_frame_width) * size_t(gfx_frame_height) * 4)) {
      engine_svc.gl_readback_frame(static_cast<uint32_t*>(black));
      std::free(black);
    }
    engine_svc.gl_stage_prime();
  }
  // So is the first presentation's window surface.
  engine_svc.displays_prime();
  const uint32_t waited = engine_svc.timer_ms() - wait_from;
  engine_svc.sleep_ms(waited < START_WAIT_MS ? START_WAIT_MS - waited : 0);
  frames_warm_stop();
  pfx_sphere_wait();
  mixer_start_wait();
  engine_svc.timeline_start();

  all_decks = 1;
  engine_running.fetch_add(1, std::memory_order_acq_rel);
  if (ini_has("music")) engine_svc.music_run(0);

  while (engine_state.load(std::memory_order_acquire) != ENGINE_QUIT) engine_frame();

  engine_svc.osc_shutdown();
  if (!ini_has("nosound")) engine_svc.music_release_all();
  engine_exit();
  engine_svc.midi_inputs_close();
  engine_svc.launchpad_leds_off();
  log_printf("> core < average fps: %f", frame_count ? static_cast<double>(fps_sum / frame_count) : 0.0);
  if (es.gl_stage && gl_open) engine_svc.gl_output_close();
  engine_svc.sleep_ms(1);
  engine_svc.displays_release();
  workers_stop();
  tray_window.store(nullptr, std::memory_order_release);
  if (tray) engine_svc.tray_destroy(tray);
  engine_in_loop.store(0, std::memory_order_release);
  engine_running.fetch_sub(1, std::memory_order_acq_rel);
  return 0;
}
