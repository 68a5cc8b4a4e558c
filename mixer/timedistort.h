#pragma once
// Time distortion: a grey map decides per pixel how many frames back the
// shown pixel comes from. The last 17 frames stay in a ring shared by every
// user (the mixer's output and the copper source); each call stores one frame
// and advances the ring. The map is a fader map scaled by the level, or
// ("framemap") the luma of the frame itself.
#include <cstdint>

constexpr int TD_RING = 17;

struct time_distort_state {
  int32_t td_index;         // the ring slot that receives the next frame, 0..16
  int32_t td_map_cache[2];  // level and map index td_map was built from; -1 none
  int32_t time_distort_filled;  // the mixer's filled flag: 0 seeds the ring
  // Seeding stores one frame: until the ring has gone round once, the slots
  // not yet written since the seed read as the seed's slot.
  int32_t td_seed;     // the slot that holds the seed frame
  int32_t td_written;  // slots written since the seed, 1..17 (17: all hold their own frame)
};
extern time_distort_state td;

// Stores the frame in the ring (seeding all 17 slots with it first while
// *filled is 0, then setting it) and, at a level above 0, distorts the frame
// in place. The seed costs one frame's copy: the slots share it until each
// receives a frame of its own.
// The level is time_distort, or with time_distort_gen time_distort plus the
// global generator kept within 0..127. Callers on several threads (the
// copper decks on the render workers) take turns: one lock covers the ring,
// td and the map.
void time_distort_apply(uint32_t* frame, int32_t* filled);
// The distortion proper at that level, with the frame just stored at
// td_index: map value v takes 16ths between the frames v / 16 + 1 and
// v / 16 + 2 back (the top band blends towards the current frame); type 2
// takes whole frames.
void time_distort_render(int32_t level, uint32_t* frame);

void time_distort_reset();

// The ring's pages cost a fault each on their first write, 20-40 ms for a
// 1080p slot, which would fall on the first 17 frames after switching the
// distortion on. A background worker of the lowest priority writes every
// page of mixer_bufs.td_ring once, each back with the byte it held, under
// the ring's lock a megabyte at a time, so the ring is warm before it is
// needed. Start does nothing without a ring or while a worker runs; stop
// ends and joins it (before the ring is freed).
void time_distort_warm_start();
void time_distort_warm_stop();
// The worker has written every page of the ring (tests).
bool time_distort_warm_done();
