#pragma once
// The aviplay source: its entry function, the deck clock that walks a clip
// (speed, direction, nudges, scratching, loops, ping-pong, follow-on and
// group clips), the live controls, the render that fits a decoded frame
// into the deck, the shape recording, and the clip thumbnails.
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/decks/source.h"
#include "sources/media/aviplay/clip.h"
#include "sources/picture/picblur.h"  // picblur_services: the MIDI mapper's queries

void src_aviplay(uint8_t msg, source_call* rec);

struct aviplay_module {
  aviplay_state templ;
  picblur_services svc;
  // Shape recording into vector_save_fd: one output for every deck, so the
  // shape callback and the frame end take vector_lock.
  std::mutex vector_lock;
  int32_t vector_frames;     // frame ends written
  int32_t vector_triangles;  // triangles of the current frame
  int32_t vector_lines;      // lines of the current frame
  int32_t vector_end_x, vector_end_y;  // end of the last recorded line (-1 none)
  std::vector<uint8_t> vector_out;     // bytes of the current frame, written at its end
};
extern aviplay_module aviplay;

// Message 2 for a deck with a clip.
void aviplay_step(source_call* rec, aviplay_state* st);
// Message 3.
void aviplay_input(source_call* rec);
void aviplay_key_down(source_call* rec, aviplay_state* st);
// Message 4.
void aviplay_render(source_call* rec);
// The render's fit of a decoded w x h frame (bottom-up) into the frame:
// through the clip's stretch map, doubled, or copied centred and clipped.
void aviplay_fit(uint32_t* frame, const uint32_t* src, const avi_clip& c, const int32_t* map);
// The shape callback while a deck records (kind 1 triangles, kind 4 lines).
void aviplay_vector_emit(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                         const uint8_t* rgb, int32_t level);
// Ends a recorded frame with the 30 x 17 colour thumbnail (bottom-up rows of
// a frame-sized buffer are not used: thumb is 30 x 17 top-down).
void aviplay_vector_frame_end(const uint32_t* thumb);
// Closes the vector output when it is open.
void aviplay_vector_close();

// The loop range of the deck's clip in positions: the loop points held
// inside the clip's trimmed length (out never below in), doubled when the
// clip deinterlaces. False without clip.
bool aviplay_loop_range(const aviplay_state* st, int32_t* in, int32_t* out);
// A random position of the loop range: in + rand() mod (out - in + 1).
int32_t aviplay_random_position(const aviplay_state* st);
// Opens clip i on the deck (group cycling left alone).
void aviplay_open(source_call* rec, int32_t clip);
// Opens a random clip of the deck's group and restarts the countdown; with
// no clip of that group the countdown stops.
void aviplay_group_turn(source_call* rec, aviplay_state* st);
// Thumbnail of the deck's clip from the deck's position, shown by every
// line naming the clip's file.
void aviplay_thumb_regenerate(source_call* rec);
// Releases every clip thumbnail's pixels, each block once however many
// lines show it.
void aviplay_thumbs_free();

// Tests: the template, the services and the recording back to the start.
void aviplay_reset();
