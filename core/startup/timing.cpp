#include "core/startup/timing.h"

#include "core/base/runstate.h"
#include "core/decks/input_state.h"
#include "core/script/jump.h"
#include "core/script/player.h"
#include "core/startup/engine.h"
#include "core/startup/services.h"
#include "core/time/tempo.h"
#include "mixer/control/info.h"
#include "plat/timer.h"

// Written by the hot keys and the sources windows, served once a frame.

void frame_timing() {
  engine_settings_block& es = engine_settings;
  if (avi_saving.load(std::memory_order_relaxed) || es.fixed_step) {
    const double step = 1000.0 / es.fps_video;
    rec_clock_f += step;
    frame_clock_f += step;
    rec_clock_store(static_cast<int32_t>(rec_clock_f));
    frame_clock = static_cast<int32_t>(frame_clock_f);
  } else {
    if (timer_ref == UINT32_MAX) timer_ref = timer_ms();
    // Differences in u32 so the timer may wrap; the clocks wrap with it.
    rec_clock_store(static_cast<int32_t>(timer_ms() - timer_ref + static_cast<uint32_t>(clock_offset)));
    frame_clock = static_cast<int32_t>(timer_ms() - start_base);
    rec_clock_f = rec_clock;
    frame_clock_f = frame_clock;
  }
  frame_elapsed = static_cast<int32_t>(static_cast<uint32_t>(rec_clock) - static_cast<uint32_t>(prev_rec_clock));

  engine_svc.mixer_gens_step();
  engine_svc.decks_animate(frame_elapsed);

  tempo_state& t = tempo_clock;
  if (t.bpm_sync == 0 && t.bpm > 0) {
    t.tick_period = static_cast<double>(60000 / (t.bpm * 24));
    while (frame_clock_f > t.next_tick + t.tick_period) {
      t.next_tick += t.tick_period;
      t.tick = (t.tick + 1) % 24;
      t.tick_count += 1;
    }
  }
}

namespace {

// The deck request of the selected channel, then cleared.
void serve_deck_request() {
  deck_request_block& d = deck_request;
  if (d.channel >= DECK_REQUEST_CHANNELS) return;
  deck_request_entry& r = d.req[d.channel];
  switch (r.kind) {
    case 1: engine_svc.slot_copy(r.from, r.to, r.with_fx); break;
    case 2: engine_svc.slot_swap(r.from, r.to, r.with_fx); break;
    case 3: engine_svc.decks_rotate(r.rotate_mode, r.with_fx); break;
    default: break;
  }
  r.kind = 0;
}

// PrintScreen by the modifiers held: a snapshot, a state snapshot, frame
// saving or the fixed-step toggle. Other combinations keep the request for
// a later frame.
void serve_printscreen() {
  if (!printscreen_request.load(std::memory_order_acquire)) return;
  const input_state& in = input;
  const bool ctrl = in.lctrl || in.rctrl;
  const bool alt = in.lalt || in.ralt;
  const bool saving = avi_saving.load(std::memory_order_relaxed) != 0;
  if (!ctrl && !alt) {
    printscreen_request = 0;
    screen_snap_request = 1;
    if (gui_active) gui_snap_notice = 1;
  } else if (in.lctrl && in.lalt) {
    state_snap_request = 1;
    if (gui_active) gui_state_snap_notice = 1;
    printscreen_request = 0;
  } else if (in.lctrl && !alt && !saving) {
    printscreen_request = 0;
    avi_saving = 1;
    avi_frame_count = 0;
  } else if (in.rctrl && !saving) {
    printscreen_request = 0;
    engine_settings.fixed_step ^= 1;
    clock_rebase();
  }
}

}  // namespace

void frame_tick() {
  // Two frames in one millisecond count as one millisecond apart.
  const int32_t prev = rec_clock == prev_rec_clock ? prev_rec_clock - 1 : prev_rec_clock;
  fps_now = static_cast<float>(1000.0 / (static_cast<double>(rec_clock) - prev));
  prev_rec_clock = rec_clock;

  engine_svc.midi_input();
  engine_svc.rec_mixer_changes();
  engine_svc.triggers_check(0, engine_svc.parse_trigger_data);
  engine_svc.presets_tick(rec_clock);  // a due preset's lines play in this frame
  records_play(rec_clock, engine_svc.trigger_cmd, engine_svc.exec_record, engine_svc.triggers_in_walk);
  engine_svc.mixer_frame(frame_elapsed);
  info_overlay_frame();
  serve_deck_request();
  if (clipboard_paste_pending) {
    engine_svc.clipboard_frame();
    clipboard_paste_pending = 0;
  }
  serve_printscreen();
  engine_svc.input_reset();

  if (live_ctl.replay_loop && rec_clock >= live_ctl.loop_end) {
    clock_offset = live_ctl.loop_start;
    records_jump(live_ctl.loop_start, rec_clock);
    timer_ref = timer_ms();
    prev_rec_clock += live_ctl.loop_start - rec_clock;
  }

  screen_snap_request = 0;
  state_snap_request = 0;
  hotkeys_save_request = 0;
}

void timing_reset() {
  clock_vars_reset();
  control_reset();
  start_base = 0;
  frame_elapsed = 0;
  fps_now = 0.0f;
}
