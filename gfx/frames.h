#pragma once
// The shared frame buffers: 27 frame-sized 32-bit buffers allocated once by
// the engine's initialisation, each with one spare row below the frame. The
// main frame is where gfx_frame points after the set-up; gfx_frame2 is the
// finished frame the displays show.
//
// The per-slot buffers of the decks come from gfx_frames_a and gfx_frames_b
// through slot_frame, in three roles of six slots: work (the work and swap
// frame of a slot; the mixer's tmp_frame is slot 0's), keep (a slot's kept
// frame) and aux (a slot's temporary and auxiliary frame). Distinct roles
// never share a buffer, and gfx_frame_work and gfx_frame_xf are none of
// them.
#include <cstdint>

#include "gfx/picture.h"  // gfx_frame, gfx_frame2

extern uint32_t* gfx_frame_work;
extern uint32_t* gfx_frame_xf;
constexpr int GFX_FRAMES_A = 13;
constexpr int GFX_FRAMES_B = 5;
constexpr int GFX_FRAMES_SPARE = 5;
constexpr int GFX_FRAME_BUFFERS = 27;
extern uint32_t* gfx_frames_a[GFX_FRAMES_A];
extern uint32_t* gfx_frames_b[GFX_FRAMES_B];
extern uint32_t* gfx_frame_spare[GFX_FRAMES_SPARE];

enum : uint8_t {
  FRAME_ROLE_WORK = 0,  // deck_work_frame, deck_hold_frame, deck_scratch_a, deck_swap_frame, slot_work_frames, slot_buf_a, slot_work_frame
  FRAME_ROLE_KEEP = 1,  // deck_keep_frame, deck_last_frame, slot_keep_frame
  FRAME_ROLE_AUX = 2,   // deck_temp_frame, deck_scratch_b, deck_aux_frame, slot_work_frames2, slot_buf_b
};
constexpr int FRAME_ROLE_SLOTS = 6;

// The pointer variable of a role's buffer for slot 0-5 (swap_ptr exchanges
// these in place); null for a role or slot out of range.
uint32_t** slot_frame(uint8_t role, int slot);

// Allocates the 27 buffers in their fixed order through ALLOC_MEM, counted:
// gfx_frame_width x 4 x (gfx_frame_height + 1) bytes each, zero-filled. A
// failed one stays null (the allocator logs it and sets alloc_error) and the
// others are still tried. Returns the number that failed.
int gfx_frames_alloc();
// The main frame of the set-up.
uint32_t* gfx_frame_main();

// Every buffer once, wherever pointer exchanges have left it, in the
// allocation order; null ones left out. Returns how many were written to out.
int gfx_frames_held(uint32_t* out[GFX_FRAME_BUFFERS]);

// Releases every buffer once, wherever pointer exchanges have left it, and
// clears the pointers, gfx_frame too when it held one of them (tests).
void gfx_frames_free();
