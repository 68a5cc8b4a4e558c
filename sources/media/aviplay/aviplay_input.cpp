// The live controls of the aviplay source: clip keys, banks, loop points,
// speed nudges, scratching, MIDI notes, controllers, encoders and touchpad.
#include <cstdio>
#include <cstring>

#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/decks/input_state.h"
#include "core/startup/clock.h"
#include "plat/fs.h"
#include "gui/windows/sources_windows.h"
#include "sources/media/aviplay/aviplay.h"
#include "sources/media/aviplay/list.h"
#include "sources/media/aviplay/panel.h"
#include "sources/picture/frame.h"

namespace {

// Turns one input event at a time into changes of the deck's state, which the render reads later,
// and of the clip table that all decks share. aviplay_input sorts events by type; key presses go
// to aviplay_key_down, which picks banks and clips and hands left Ctrl keys to clip_key. clip_key
// indexes the table unchecked, so input_clip_of has to confirm the deck's clip first. A change of
// direction or the end of scratching goes through rebase, so that playing continues from the shown
// frame.
avi_clip* input_clip_of(const aviplay_state* st) {
  return st->clip >= 0 && st->clip < avi_clip_count ? &avi_clip_table[st->clip] : nullptr;
}

// A clip chosen by hand ends group cycling.
void open_by_hand(source_call* rec, aviplay_state* st, int32_t i) {
  st->group_countdown = 0;
  aviplay_open(rec, i);
}

// Ties the present frame to the present clock. Without it, time already elapsed would be counted
// again under the new direction or after a scratch, and the picture would jump.
void rebase(aviplay_state* st) {
  st->time_base = rec_clock_load();
  st->base_frame = st->frame;
}

void switch_scratch(aviplay_state* st) {
  if (st->scratch_mode) {
    st->scratch_mode = 0;
    rebase(st);
  } else {
    st->scratch_mode = 1;
    st->scratch_pos = st->frame;
  }
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// "_ _ <path>" appended to avi_list.txt in the working folder; skipped when
// the file can be neither opened nor made.
void list_append(const avi_clip& c) {
  const int fd = fs_open("avi_list.txt", FS_APPEND);
  if (fd < 0) return;
  char line[160];
  // A path holds at most 127 characters, so the line is at most 132 bytes and n never exceeds the
  // buffer. The two underscores are what aviplay_list_line reads as automatic placement.
  const int n = std::snprintf(line, sizeof line, "_ _ %s\n", c.path);
  fs_write(fd, line, n);
  fs_close(fd);
}

// Needs a valid st->clip. The switch acts on the shared clip, so other decks playing it change
// too. The rate follows the count of fields: 25 fps becomes 50 and goes back to 25.
void deinterlace_switch(aviplay_state* st) {
  avi_clip& c = avi_clip_table[st->clip];
  {
    // Decks rendering the clip on other threads hold their own references.
    std::lock_guard<std::mutex> hold(avi_clip_lock);
    c.stretch_map.reset();
    c.deinterlace_buf.reset();
    c.deinterlace = !c.deinterlace;
    c.fps = c.deinterlace ? c.fps * 2 : c.fps / 2;
  }
  // Runs after the lock is dropped because avi_clip_build_maps takes the same non-recursive mutex.
  // Until it finishes, the render finds null buffers and draws the frame unmapped.
  avi_clip_build_maps(st->clip);
}

// Left Ctrl with a letter, on a deck with a clip.
void clip_key(source_call* rec, aviplay_state* st, char key) {
  avi_clip& c = avi_clip_table[st->clip];
  // A deinterlaced clip counts its position in fields, two a frame, so field 101 becomes frame 50
  // for the loop points.
  const int32_t half = c.deinterlace ? st->frame >> 1 : st->frame;
  switch (key) {
    case 'A': st->xfade = !st->xfade; break;
    case 'E': st->keep_position = !st->keep_position; break;
    case 'R':
      st->base_frame = st->frame = aviplay_random_position(st);
      st->time_base = rec_clock_load();
      break;
    case 'W': st->rewind_forward = 250; break;
    case 'Q': st->rewind_backward = 500; break;
    case 'T': st->rand_frame = 1; break;
    case 'P': c.pingpong = !c.pingpong; break;
    case 'L': c.loop = !c.loop; break;
    case 'X': st->mouse_pos = 1; break;
    case 'G':
      if (!c.group[0]) break;
      if (st->group_countdown != 0) {
        st->group_countdown = 0;
      } else {
        st->group_countdown = st->group_interval;
        // Both arrays are 32 bytes, so the whole name goes over with its terminator.
        std::memcpy(st->group_name, c.group, sizeof st->group_name);
      }
      break;
    case 'V':
      st->vector_recording = !st->vector_recording;
      // Only switching off closes the output; the file is opened by the first shape drawn while
      // recording.
      if (!st->vector_recording) aviplay_vector_close();
      log_printf("vector save: %d", st->vector_recording);
      break;
    case 'S': list_append(c); break;
    case 'D': deinterlace_switch(st); break;
    case 'F': c.field = !c.field; break;
    case 'I':
      // A new start must lie at least two frames before the end, otherwise the key does nothing;
      // 'O' keeps the same gap from the other side. The 64-bit subtraction cannot overflow.
      if (int64_t(st->frame_end) - half > 1) st->frame_start = half;
      break;
    case 'O':
      if (int64_t(half) - st->frame_start > 1) st->frame_end = half;
      break;
    case 'Y': st->frame_start = 0; break;
    case 'U': st->frame_end = c.frames - 1; break;
    default: break;
  }
  static_cast<void>(rec);
}

bool digit(char k, int32_t* d) {
  if (k < '0' || k > '9') return false;
  *d = k - '0';
  return true;
}

}  // namespace

// Digits choose a bank by the modifiers held: none 0 to 9, left Ctrl 10 to 19, left Alt 20 to 29,
// both 30 to 39, Shift 40 to 49, all three 50 to 59. Higher banks are reached with plus and minus.
void aviplay_key_down(source_call* rec, aviplay_state* st) {
  const input_state* in = rec->input;
  const char key = in->key;
  int32_t d;
  if (!in->ctrl && !in->lalt && !in->shift) {
    if (digit(key, &d)) {
      st->bank = d;
      return;
    }
    // The loop goes on after a match, so of two clips sharing bank and key the later one in the
    // table is opened last.
    for (int32_t i = 0; i < avi_clip_count; i++) {
      const avi_clip& c = avi_clip_table[i];
      if (!c.failed && c.bank == st->bank && c.key == key) open_by_hand(rec, st, i);
    }
  }
  if (key == ' ' && !in->ctrl) {
    if (in->alt) {
      switch_scratch(st);
    } else {
      st->direction = 1 - st->direction;
      rebase(st);
    }
  }
  const bool lctrl_only = in->lctrl && !in->lalt && !in->shift;
  if (key == '+' || key == '-') {
    if (lctrl_only) {
      st->bank += key == '+' ? 10 : -10;
      // Banks wrap within 0 to 99: 95 plus 10 gives 5, and 3 minus 10 gives 93.
      if (st->bank >= 100) st->bank -= 100;
      if (st->bank < 0) st->bank += 100;
    } else if (key == '+') {
      st->bank = (st->bank + 1) % 100;
    } else if (--st->bank < 0) {
      st->bank = 99;
    }
  }
  if (lctrl_only) {
    if (digit(key, &d)) {
      st->bank = 10 + d;
      return;
    }
    if (input_clip_of(st)) clip_key(rec, st, key);
  }
  if (in->lalt && !in->lctrl && !in->shift) {
    if (key == 'G') st->shape_mode = !st->shape_mode;
    if (digit(key, &d)) st->bank = 20 + d;
  }
  if (in->lalt && in->lctrl) {
    if (!in->shift && digit(key, &d)) st->bank = 30 + d;
    if (in->shift && digit(key, &d)) st->bank = 50 + d;
    if (in->shift && key == 'T' && input_clip_of(st)) aviplay_thumb_regenerate(rec);
  }
  if (in->shift && !in->lctrl && !in->lalt && digit(key, &d)) st->bank = 40 + d;
}

void aviplay_input(source_call* rec) {
  auto* st = static_cast<aviplay_state*>(rec->state);
  const input_state* in = rec->input;
  if (!in) return;
  switch (in->type) {
    case 2:
      aviplay_key_down(rec, st);
      break;
    case 1:
      if (!in->lctrl) break;
      // These four undo what clip_key set when the key went down, so the effects last while the
      // key is held.
      if (in->key == 'W') st->rewind_forward = 0;
      if (in->key == 'Q') st->rewind_backward = 0;
      if (in->key == 'T') st->rand_frame = 0;
      if (in->key == 'X') st->mouse_pos = 0;
      break;
    case 5:
      for (int32_t i = 0; i < avi_clip_count; i++)
        if (avi_clip_table[i].midi_note == in->midi_note) {
          open_by_hand(rec, st, i);
          break;
        }
      break;
    case 4: {
      // Only the full value 127 opens a clip, and the first match wins. The break leaves just the
      // loop, so the encoders below are still read.
      if (in->midi_value == 127)
        for (int32_t i = 0; i < avi_clip_count; i++)
          if (avi_clip_table[i].midi == in->midi_cc) {
            open_by_hand(rec, st, i);
            break;
          }
      int32_t delta;
      if (source_encoder(rec, 0, &delta)) st->fps_scale = clamp(st->fps_scale + delta, -128, 128);
      if (source_encoder(rec, 2, &delta)) {
        // Computed in 64 bits, then limited to the int32_t range; a negative result becomes 100. A
        // running countdown is cut to a shortened interval.
        int64_t p = st->group_interval + int64_t(delta) * (in->lctrl ? 1000 : 100);
        st->group_interval = p < 0 ? 100 : int32_t(p > INT32_MAX ? INT32_MAX : p);
        if (st->group_countdown > st->group_interval) st->group_countdown = st->group_interval;
      }
      const picblur_services& svc = aviplay.svc;
      if (svc.touchpad_is_target && svc.touchpad_is_target(rec->slot)) {
        if (svc.midi_map_changed("midi_touchpad_x")) {
          const int32_t v = svc.midi_map_value("midi_touchpad_x");
          if (v >= 64) {
            st->rewind_backward = 0;
            // Values 60 to 67 are a rest zone in the middle. Outside it the speed grows by 3 a
            // step: 68 gives 3 and 127 gives 180 forward, 59 gives 3 and 0 gives 180 backward. The
            // opposite direction is cleared first.
            st->rewind_forward = v < 68 ? 0 : 3 * v - 201;
          } else {
            st->rewind_forward = 0;
            st->rewind_backward = v > 59 ? 0 : 180 - 3 * v;
          }
        }
        if (svc.midi_map_changed("midi_touchpad_y")) {
          const int32_t v = svc.midi_map_value("midi_touchpad_y");
          st->frame_offset = v <= 48 ? v - 47 : v >= 80 ? v - 79 : 0;
        }
      }
      break;
    }
    case 3:
      if (in->middle) switch_scratch(st);
      if (st->scratch_mode) {
        // The modifiers multiply: one wheel notch with left Ctrl and Shift moves 100 positions.
        st->scratch_step = in->wheel * (in->lctrl ? 4 : 1) * (in->shift ? 25 : 1);
        // The step buttons light up on the panels showing the deck.
        for (int32_t k = 0; k < 2 && gui_active && st->scratch_step; k++)
          if (side_deck[k] == rec->slot) aviplay_panel.slot[k].flash[st->scratch_step < 0 ? 0 : 1] = 4;
      }
      break;
    default:
      break;
  }
}
