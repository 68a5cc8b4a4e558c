// The aviplay source's entry function, the deck template, the state lines,
// a deck copied from another, and the deck clock.
#include "sources/media/aviplay/aviplay.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "plat/fs.h"
#include "sources/media/aviplay/list.h"
#include "sources/media/aviplay/panel.h"
#include "sources/picture/frame.h"

aviplay_module aviplay;

namespace {

// Default answers that aviplay_reset puts into aviplay.svc, so its function pointers can be called
// with no mapper behind them.
int32_t no_target(int32_t) { return 0; }
int32_t no_change(const char*) { return 0; }
int32_t no_value(const char*) { return -1; }

aviplay_state* deck_of(source_call* rec) { return static_cast<aviplay_state*>(rec->state); }

// Null for a null state, for -1 and for an index past the current table, so callers test the
// pointer and not the index.
avi_clip* clip_of(const aviplay_state* st) {
  return st && st->clip >= 0 && st->clip < avi_clip_count ? &avi_clip_table[st->clip] : nullptr;
}

void attach() {
  aviplay_state& t = aviplay.templ;
  t = aviplay_state{};
  t.xfade = uint8_t(aviplay_xfd_flag);
  t.bank = aviplay_bank_start_value;
  // Negative loop points are held to the clip by aviplay_loop_range: with -1 in both, the range is
  // the single position 0 until real points are stored.
  t.frame_start = -1;
  t.frame_end = -1;
  t.group_interval = 10000;
  t.pending_speed = -1;
  t.xfade_start = -1;
  t.xfade_ms = aviplay_xfd_ms;
  t.clip = -1;
  t.frame = 0;
  t.xfade_capture = -1;
}

// A state copied from another deck holds that deck's reader: this deck
// counts the clip and opens its own.
void copied(aviplay_state* st) {
  // Cleared without closing: the handle in the copied bytes still belongs to the other deck, and
  // closing it here would take the file away from that deck.
  st->reader = avi_reader{};
  st->pixels = nullptr;
  avi_clip* c = clip_of(st);
  if (!c) {
    st->clip = -1;
    return;
  }
  if (c->failed) {
    c->open = 0;
    st->clip = -1;
    return;
  }
  avi_reader fresh;
  if (avi_open(c->path, &fresh) != 0) {
    log_printf("AVI %s UNKNOWN CODEC", c->path);
    c->failed = 1;
    c->open = 0;
    st->clip = -1;
    return;
  }
  if (fresh.length < 2) {
    log_printf("AVI AT LEAST 2 FRAMES LONG :-) (%s)", c->path);
    avi_read_close(&fresh);
    c->failed = 1;
    c->open = 0;
    st->clip = -1;
    return;
  }
  // Counted only after the file has opened and proved long enough, so the failing returns above
  // have no reference to give back. The count is atomic because it is changed outside
  // avi_clip_lock.
  std::atomic_ref<int32_t>(c->references).fetch_add(1);
  bool build;
  {
    std::lock_guard<std::mutex> hold(avi_clip_lock);
    c->width = fresh.width;
    c->height = fresh.height;
    // Deinterlacing gives two positions per frame, so the rate doubles as well: 25 becomes 50.
    // This has to agree with the doubling in aviplay_loop_range, or playback would run at half
    // speed.
    c->fps = c->deinterlace ? fresh.fps * 2 : fresh.fps;
    c->frames = fresh.length;
    c->open = 1;
    st->reader = fresh;
    // A state pasted from a deck that has since let the clip go finds its
    // buffers freed.
    build = !c->stretch_map && !c->deinterlace_buf;
  }
  if (build) avi_clip_build_maps(st->clip);
}

// The file line goes first because apply_line sets loop, noloop and pingpong on the clip the deck
// holds at that moment. Loop points are written only where they differ from the clip's own.
void write_lines(source_call* rec, const aviplay_state* st) {
  if (const avi_clip* c = clip_of(st)) {
    state_write(rec, "file,%s", c->path);
    state_write(rec, "frame,%d", st->frame);
    if (st->frame_start != c->start_frame) state_write(rec, "frame_start,%d", st->frame_start);
    if (st->frame_end != c->end_frame) state_write(rec, "frame_end,%d", st->frame_end);
    state_write(rec, st->direction ? "dir_backward" : "dir_forward");
    state_write(rec, c->loop ? "loop" : "noloop");
    if (c->pingpong) state_write(rec, "pingpong");
    if (c->deinterlace) state_write(rec, "deinterlace");
  } else {
    state_write(rec, "nofile");
  }
  if (st->rewind_forward) state_write(rec, "rewind_forward,%d", st->rewind_forward);
  if (st->rewind_backward) state_write(rec, "rewind_backward,%d", st->rewind_backward);
  if (st->rand_frame) state_write(rec, "rand_frame");
  if (st->mouse_pos) state_write(rec, "mouse_pos");
  state_write(rec, "fps_scale,%d", st->fps_scale);
  state_write(rec, "bank,%d", st->bank);
}

// The first clip whose file or display name is name, other than skip.
int32_t clip_named(const char* name, int32_t skip) {
  // Case is ignored and the first match wins when names repeat. Passing -1 as skip leaves no clip
  // out.
  for (int32_t i = 0; i < avi_clip_count; i++)
    if (i != skip && (!strcasecmp(avi_clip_table[i].path, name) || !strcasecmp(avi_clip_table[i].name, name)))
      return i;
  return -1;
}

void apply_line(source_call* rec, aviplay_state* st) {
  if (!rec->line) return;
  state_fields f;
  state_split(rec->line, &f);
  const char* n = f.name;
  avi_clip* c = clip_of(st);
  auto is = [n](const char* word) { return !std::strcmp(n, word); };
  if (is("nofile")) {
    avi_clip_release(rec);
  } else if (is("file")) {
    const int32_t i = clip_named(f.value, -1);
    if (i < 0) return;
    // Read before aviplay_open, which may change the state. With "prev" as third field the new
    // clip carries on from the frame last fetched.
    const int32_t last = st->fetched;
    aviplay_open(rec, i);
    if (st->clip == i && !std::strcmp(f.third, "prev")) st->base_frame = st->frame = last;
  } else if (is("frame")) {
    // aviplay_step works out the position as base_frame plus the time since time_base, so both are
    // set together. With an old time_base the deck would land past the requested frame.
    st->time_base = rec_clock_load();
    st->base_frame = crt_atoi(f.value);
  } else if (is("frame_start")) {
    st->frame_start = crt_atoi(f.value);
  } else if (is("frame_end")) {
    st->frame_end = crt_atoi(f.value);
  } else if (is("dir_forward")) {
    st->direction = 0;
  } else if (is("dir_backward")) {
    st->direction = 1;
  } else if (is("loop")) {
    // Looping and ping-pong are kept on the clip and not on the deck, so a change here reaches
    // every deck that shows the clip.
    if (c) c->loop = 1;
  } else if (is("noloop")) {
    if (c) c->loop = 0;
  } else if (is("pingpong")) {
    if (c) c->pingpong = 1;
  } else if (is("rewind_forward")) {
    st->rewind_forward = crt_atoi(f.value);
  } else if (is("rewind_backward")) {
    st->rewind_backward = crt_atoi(f.value);
  } else if (is("rand_frame")) {
    st->rand_frame = 1;
  } else if (is("rand_seek")) {
    if (!c) return;
    st->time_base = rec_clock_load();
    st->base_frame = st->frame = aviplay_random_position(st);
  } else if (is("mouse_pos")) {
    st->mouse_pos = 1;
  } else if (is("fps_scale")) {
    // The range maps to a speed of (value + 128) / 128: -128 stands still, 0 is normal speed and
    // 128 is double.
    st->fps_scale = atoi_clamp(f.value, -128, 128);
  } else if (is("bank")) {
    st->bank = crt_atoi(f.value);
  } else if (is("load")) {
    // The value as written: a full path keeps its case.
    const char* v = std::strchr(rec->line, ',');
    // Taken from the raw line, from after the first comma up to the next one. Without a comma the
    // precision is 0 and the value is empty.
    char value[AVIPLAY_LINE];
    std::snprintf(value, sizeof value, "%.*s", v ? int(std::strcspn(v + 1, ",")) : 0, v ? v + 1 : "");
    if (avi_clip_count < AVI_CLIPS) aviplay_list_line(value, nullptr, aviplay_keys);
  }
}

// The deck runs out of clip: empty, still, and the next group clip when
// group cycling runs.
void stop(source_call* rec, aviplay_state* st) {
  avi_clip_release(rec);
  st->scratch_mode = 0;
  st->rewind_backward = 0;
  st->rewind_forward = 0;
  if (st->group_countdown != 0) aviplay_group_turn(rec, st);
}

// The ends of the loop range, after the position moved.
void ends(source_call* rec, aviplay_state* st, bool export_stop) {
  int32_t in, out;
  if (!aviplay_loop_range(st, &in, &out)) return;
  const avi_clip& c = avi_clip_table[st->clip];
  const int32_t now = rec_clock_load();
  // Both ends count, so 10 to 19 spans 10. aviplay_loop_range keeps out at or above in, so the
  // modulo below never divides by zero.
  const int64_t span = int64_t(out) - in + 1;
  const bool forward = st->frame > out;
  if (!forward && st->frame >= in) return;
  if (export_stop) {
    st->export_stop = 0;
    avi_saving = 2;
  }
  // A follow-on clip goes before looping: the loop flag is looked at only when no name is set for
  // the end that was passed.
  const char* follow = forward ? c.next : c.prev;
  if (follow[0]) {
    const int32_t i = clip_named(follow, st->clip);
    if (i < 0) {
      if (forward) log_printf("AVIPLAY: next file %s not found", follow);
      else log_printf("AVIPLAY: prev file %s not found for %s", follow, c.path);
      return;
    }
    aviplay_open(rec, i);
    // Running backward into the previous clip starts at its last position and keeps going
    // backward. If the open did not take, the deck is left as it is.
    if (forward || st->clip != i) return;
    int32_t nin = 0, nout = 0;
    aviplay_loop_range(st, &nin, &nout);
    st->time_base = now;
    st->direction = 1;
    st->base_frame = st->frame = nout;
    return;
  }
  if (!c.loop) {
    stop(rec, st);
    return;
  }
  st->time_base = now;
  if (c.pingpong) {
    st->direction = forward ? 1 : 0;
    // With a range of 0 to 9 the deck turns back at 9 and turns forward again at 1.
    st->base_frame = st->frame = forward ? out : in + 1;
    return;
  }
  if (forward) {
    // Carries the overshoot into the next pass. With a range of 10 to 19, position 22 gives (22 -
    // 19) % 10 + 10 - 1 = 12.
    st->frame = int32_t((int64_t(st->frame) - out) % span + in - 1);
    st->base_frame = in;
    // A forward nudge can push a backward-playing deck over this end; the deck then keeps its own
    // direction.
    if (st->rewind_forward == 0) st->direction = 0;
  } else {
    // The mirror of the forward wrap: with a range of 10 to 19, position 7 gives 19 - 3 + 1 = 17.
    st->base_frame = st->frame = int32_t(out - (int64_t(in) - st->frame) % span + 1);
    if (st->rewind_backward == 0) st->direction = 1;
  }
  // Reached only on a loop wrap, as ping-pong turns and follow-on clips have returned by now. Each
  // wrap starts the crossfade afresh.
  if (st->xfade) st->xfade_start = now;
  st->xfade_capture = -1;
}

}  // namespace

bool aviplay_loop_range(const aviplay_state* st, int32_t* in, int32_t* out) {
  const avi_clip* c = clip_of(st);
  if (!c) return false;
  // A trimmed length of 0 still gives last = 0, so a range always holds at least one position.
  // With a length of 100, points -1 and 250 become 0 and 99, or 0 and 198 when deinterlacing.
  const int32_t last = st->trim_length > 0 ? st->trim_length - 1 : 0;
  int32_t a = st->frame_start < 0 ? 0 : st->frame_start > last ? last : st->frame_start;
  int32_t b = st->frame_end < a ? a : st->frame_end > last ? last : st->frame_end;
  if (c->deinterlace) a *= 2, b *= 2;
  *in = a;
  *out = b;
  return true;
}

int32_t aviplay_random_position(const aviplay_state* st) {
  int32_t in, out;
  if (!aviplay_loop_range(st, &in, &out)) return st->frame;
  return in + crt_rand() % (out - in + 1);
}

void aviplay_open(source_call* rec, int32_t clip) { avi_clip_open(rec, clip); }

void aviplay_group_turn(source_call* rec, aviplay_state* st) {
  int32_t n = 0;
  for (int32_t i = 0; i < avi_clip_count; i++)
    if (!std::strcmp(avi_clip_table[i].group, st->group_name)) n++;
  if (n == 0) {
    st->group_countdown = 0;
    return;
  }
  // The second pass counts k down on matching clips only: with three members and k = 2, the third
  // is opened. The draw may pick the clip already showing.
  int32_t k = crt_rand() % n;
  for (int32_t i = 0; i < avi_clip_count; i++)
    if (!std::strcmp(avi_clip_table[i].group, st->group_name) && k-- == 0) {
      aviplay_open(rec, i);
      break;
    }
  st->group_countdown = st->group_interval;
}

// Order matters here: the group turn may swap the clip, so the clip is looked up after it; nudges
// and speed changes then adjust the time base before the position is computed, and ends corrects
// that position last.
void aviplay_step(source_call* rec, aviplay_state* st) {
  if (st->group_countdown != 0) {
    st->group_countdown -= rec->time_step;
    if (st->group_countdown <= 0) aviplay_group_turn(rec, st);
  }
  const avi_clip* c = clip_of(st);
  if (!c) return;
  if (st->export_stop && avi_saving == 0) st->export_stop = 0;
  const bool export_stop = st->export_stop;
  const int32_t now = rec_clock_load();
  // Nudges move the time base and not the frame. Moving it 40 ms back adds 40 ms of elapsed time,
  // which is forward in normal play; the sign flips in backward play, where elapsed time is
  // subtracted.
  if (st->rewind_forward) st->time_base += st->direction == 0 ? -st->rewind_forward : st->rewind_forward;
  if (st->rewind_backward) st->time_base += st->direction == 0 ? st->rewind_backward : -st->rewind_backward;
  // A new speed is taken only when it is unchanged on the following step, so a control still
  // moving keeps replacing the pending value. Time and frame are rebased with it, otherwise the
  // new rate would apply to all the time already played and the picture would jump.
  if (st->fps_scale == st->pending_speed) {
    st->speed = st->fps_scale;
    st->time_base = now;
    st->base_frame = st->frame;
    st->pending_speed = -1;
  }
  if (st->fps_scale != st->speed) st->pending_speed = st->fps_scale;
  if (!st->scratch_mode) {
    // At 25 fps a speed of 64 gives 192 / 128 * 25 = 37.5 positions a second. At -128 the rate is
    // 0, and the test below then avoids the division and holds the deck at its base.
    const double rate = (st->speed + 128) * 0.0078125 * c->fps;
    const double d = rate > 0 ? (int64_t(now) - st->time_base) / (1000.0 / rate) : 0.0;
    const double base = double(float(st->frame_offset) + float(st->base_frame));
    st->exact_frame = float(base + (st->direction == 0 ? d : -d));
    st->frame = trunc_i32(st->exact_frame);
  } else {
    // While scratching the clock has no part in the position. The step is cleared once added, so
    // one movement counts once.
    st->scratch_pos += st->scratch_step;
    st->frame = st->scratch_pos + st->frame_offset;
    st->scratch_step = 0;
  }
  ends(rec, st, export_stop);
}

void src_aviplay(uint8_t msg, source_call* rec) {
  aviplay_state* st = deck_of(rec);
  switch (msg) {
    case MSG_LOAD:
      aviplay_load();
      break;
    case MSG_ATTACH:
      attach();
      break;
    case MSG_TIME_STEP:
      if (st && st->clip != -1) aviplay_step(rec, st);
      break;
    case MSG_INPUT:
      if (st) aviplay_input(rec);
      break;
    case MSG_RENDER:
      if (st) aviplay_render(rec);
      break;
    case MSG_WRITE_STATE:
      if (st) write_lines(rec, st);
      break;
    case MSG_APPLY_LINE:
      if (st) apply_line(rec, st);
      break;
    case MSG_LEAVE:
      if (st) avi_clip_release(rec);
      break;
    case MSG_COPIED:
    case MSG_PASTED:
      if (st) copied(st);
      break;
    case MSG_FREE:
      avi_lib_exit();
      break;
    case MSG_BUILD_GUI:
      aviplay_panel_create(rec);
      break;
    default:
      break;
  }
  // Runs after every message, so on MSG_ATTACH the template reported is the one attach has just
  // filled.
  source_report(rec, &aviplay.templ, sizeof(aviplay_state));
  rec->changed = aviplay.templ.direct_stream;
}

void aviplay_reset() {
  aviplay_thumbs_free();
  avi_clip_reset();
  // The start values set by attach, such as -1 for no clip, return with the next MSG_ATTACH.
  aviplay.templ = aviplay_state{};
  aviplay.svc = picblur_services{no_target, no_change, no_value};
  aviplay_panel_release();
  aviplay.vector_frames = aviplay.vector_triangles = aviplay.vector_lines = 0;
  aviplay.vector_end_x = aviplay.vector_end_y = -1;
}
