// The launchpad tool: from the tool deck it starts a random marked cell of
// the launcher's record pages at random intervals, optionally with a scene
// fade, and turns three bands of the sound spectrum into values of the
// first three mixer generators.
#include "core/base/crt.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gui/tools/tools.h"
#include "gui/widgets/panel_frame.h"
#include "mixer/control/launcher.h"
#include "mixer/finish/transitions.h"
#include "mixer/mixer.h"

// Each time step runs up to two independent jobs, switched by their own toggles: one starts a
// random launcher cell when enough time has passed and may request a fade, the other turns
// spectrum bands into generator values. Both work directly on the template the panel edits, not on
// a state from the call record. The load message fills in the defaults.
launchpad_module launchpad;

namespace {

source_panel launchpad_panel;

// The band starts 0, 256 and 512 lie one band width apart, so the three bands cover bins 0 to 767
// without overlap.
constexpr launchpad_state launchpad_defaults = {0, 0, 10000, 0, 0, 250, 0, {0, 0, 0}, {0, 256, 512}, {0, 0, 0}};

void launchpad_trigger() {
  launchpad_state& t = launchpad.templ;
  // The interval is worked out again on each call, random part included. With 10000 and a random
  // range of 500 it falls between 10000 and 10499; a range of 0 is skipped, as the remainder would
  // divide by zero.
  launchpad.next_interval = t.interval;
  if (t.interval_rand > 0) launchpad.next_interval += crt_rand() % t.interval_rand;
  const int32_t now = rec_clock_load();
  // A clock set back (a timeline stop) would otherwise hold the triggers
  // until it passed the old time again.
  if (now < launchpad.last_trigger) launchpad.last_trigger = now;
  // The subtraction is done in 64 bits so it cannot overflow. An elapsed time equal to the
  // interval still waits.
  if (int64_t(now) - launchpad.last_trigger <= launchpad.next_interval) return;
  launchpad.last_trigger = now;
  launcher_records_random();
  if (!t.auto_fade) return;
  xf_request.row = t.fade_kind;
  xf_request.duration_ms = t.fade_time;
  xf_request.param = 100;
  xf_request.start_at = -1;
  xf_request.state = 3;
}

// The sum of the 256 bins from first on; bins past the spectrum add nothing.
float band_sum(int32_t first) {
  float sum = 0.0f;
  const int64_t end = int64_t(first) + 256;
  // A negative start skips the missing bins but keeps the end: -56 sums bins 0 to 199. With 512
  // bins, a start of 400 sums 400 to 511.
  for (int64_t i = first < 0 ? 0 : first; i < end && i < spectrum_count; ++i) sum += sound_spectrum[i];
  return sum;
}

void launchpad_spectrum() {
  const launchpad_state& t = launchpad.templ;
  param_gen* gens[3] = {&mixer.cross_fade_gen, &mixer.cross_fade2_gen, &mixer.cross_fade3_gen};
  for (int k = 0; k < 3; ++k) {
    const float sum = band_sum(t.band[k]);
    // A gain of 0 leaves the generator's field as it is instead of writing 0, so that band gives
    // up control.
    if (t.gain[k] == 0) continue;
    const float v = float(t.gain[k]) * sum;
    // Limits the level to 0..128 before converting, as a float too large for an integer has no
    // defined result. Gain 50 with sum 1.5 gives 75; gain 1000 with sum 0.5 gives 500, held at
    // 128.
    const int32_t level = v >= 128.0f ? 128 : v > 0.0f ? int32_t(v) : 0;
    // This order must match the RND, SIN, FRQ entries of target_cycles, whose index is stored in
    // target.
    int32_t* fields[3] = {&gens[k]->rand, &gens[k]->sin, &gens[k]->freq};
    if (t.target[k] < 3) *fields[t.target[k]] = level;
  }
}

// ---- panel ---------------------------------------------------------------------
launchpad_state& lt = launchpad.templ;

wt_toggle_def launch_auto_toggle = panel_toggle(&lt.auto_on, "randomize~166~#05#~160~~161~", "randomize~166~#01#~162~~163~");
wt_toggle_def fade_toggle = panel_toggle(&lt.auto_fade, "crossfade~166~#05#~160~~161~", "crossfade~166~#01#~162~~163~");
wt_toggle_def fft_toggle = panel_toggle(&lt.fft_on, "fft~166~#05#~160~~161~", "fft~166~#01#~162~~163~");
wt_cycle_of<3> kind_cycle{{3, &lt.fade_kind, -1}, {{"CROSS", ""}, {"ADDSA", ""}, {"BLOOW", ""}}};
wt_bar_def time_bar = panel_bar("time", 2052, 100, 30000, &lt.interval);
wt_bar_def trnd_bar = panel_bar("trnd", 2052, 1, 10000, &lt.interval_rand);
wt_bar_def fade_bar = panel_bar("fade", 2052, 100, 5000, &lt.fade_time);
wt_bar_def gain_bars[3] = {panel_bar("mul1", 2052, 0, 10000, &lt.gain[0]), panel_bar("mul2", 2052, 0, 10000, &lt.gain[1]),
                           panel_bar("mul3", 2052, 0, 10000, &lt.gain[2])};
wt_bar_def band_bars[3] = {panel_bar("pos1", 2052, 0, 768, &lt.band[0]), panel_bar("pos2", 2052, 0, 768, &lt.band[1]),
                           panel_bar("pos3", 2052, 0, 768, &lt.band[2])};
wt_cycle_of<3> target_cycles[3] = {
    {{3, &lt.target[0], -1}, {{"F1 RND", ""}, {"F1 SIN", ""}, {"F1 FRQ", ""}}},
    {{3, &lt.target[1], -1}, {{"F2 RND", ""}, {"F2 SIN", ""}, {"F2 FRQ", ""}}},
    {{3, &lt.target[2], -1}, {{"F3 RND", ""}, {"F3 SIN", ""}, {"F3 FRQ", ""}}},
};

const gui_placement launchpad_rows[] = {
    {wt_toggle, 1, 1, &launch_auto_toggle},    {wt_toggle, 15, 1, &fade_toggle},     {wt_toggle, 30, 1, &fft_toggle},
    {wt_cycle, 7, 13, &kind_cycle},     {wt_bar, 1, 3, &time_bar},            {wt_bar, 6, 3, &trnd_bar},
    {wt_bar, 11, 3, &fade_bar},         {wt_bar, 16, 3, &gain_bars[0]},       {wt_bar, 21, 3, &gain_bars[1]},
    {wt_bar, 26, 3, &gain_bars[2]},     {wt_bar, 31, 3, &band_bars[0]},       {wt_bar, 36, 3, &band_bars[1]},
    {wt_bar, 41, 3, &band_bars[2]},     {wt_cycle, 18, 13, &target_cycles[0]}, {wt_cycle, 18, 14, &target_cycles[1]},
    {wt_cycle, 18, 15, &target_cycles[2]}, {GUI_PLACEMENT_END, 0, 0, nullptr},
};

}  // namespace

void src_launchpad(uint8_t msg, source_call* rec) {
  switch (msg) {
    case MSG_LOAD:
      rec->has_window = 1;
      launchpad.templ = launchpad_defaults;
      break;
    case MSG_TIME_STEP:
      if (launchpad.templ.auto_on) launchpad_trigger();
      if (launchpad.templ.fft_on) launchpad_spectrum();
      break;
    case MSG_BUILD_GUI:
      panel_single_build(rec, &launchpad_panel, "LAUNCHPAD", launchpad_rows, false);
      break;
    default:
      break;
  }
  source_report(rec, &launchpad.templ, sizeof(launchpad_state));
}

// The module returns to its initial values, not to launchpad_defaults; those come back with the
// next load message.
void launchpad_reset() {
  panel_release(&launchpad_panel);
  launchpad = launchpad_module{};
}
