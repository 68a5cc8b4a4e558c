#include "gfx/frames.h"

#include <cstdlib>

#include "core/base/alloc.h"
#include "gfx/picture.h"

uint32_t* gfx_frame_work = nullptr;
uint32_t* gfx_frame_xf = nullptr;
uint32_t* gfx_frames_a[GFX_FRAMES_A];
uint32_t* gfx_frames_b[GFX_FRAMES_B];
uint32_t* gfx_frame_spare[GFX_FRAMES_SPARE];

namespace {

uint32_t* main_frame = nullptr;

struct slot_frame_row {
  uint8_t role;
  int8_t slot;
  uint32_t** ptr;  // null ends the table
};

// Which buffer serves each role and slot.
const slot_frame_row slot_frames[] = {
    {FRAME_ROLE_WORK, 0, &gfx_frames_a[0]},  {FRAME_ROLE_WORK, 1, &gfx_frames_a[1]},
    {FRAME_ROLE_WORK, 2, &gfx_frames_a[2]},  {FRAME_ROLE_WORK, 3, &gfx_frames_a[3]},
    {FRAME_ROLE_WORK, 4, &gfx_frames_a[4]},  {FRAME_ROLE_WORK, 5, &gfx_frames_a[5]},
    {FRAME_ROLE_KEEP, 0, &gfx_frames_a[6]},  {FRAME_ROLE_KEEP, 1, &gfx_frames_a[7]},
    {FRAME_ROLE_KEEP, 2, &gfx_frames_a[8]},  {FRAME_ROLE_KEEP, 3, &gfx_frames_a[9]},
    {FRAME_ROLE_KEEP, 4, &gfx_frames_a[10]}, {FRAME_ROLE_KEEP, 5, &gfx_frames_a[11]},
    {FRAME_ROLE_AUX, 0, &gfx_frames_a[12]},  {FRAME_ROLE_AUX, 1, &gfx_frames_b[0]},
    {FRAME_ROLE_AUX, 2, &gfx_frames_b[1]},   {FRAME_ROLE_AUX, 3, &gfx_frames_b[2]},
    {FRAME_ROLE_AUX, 4, &gfx_frames_b[3]},   {FRAME_ROLE_AUX, 5, &gfx_frames_b[4]},
    {0, 0, nullptr},
};

// Every buffer in its allocation order.
uint32_t** const alloc_order[GFX_FRAME_BUFFERS] = {
    &main_frame,         &gfx_frame2,         &gfx_frame_xf,       &gfx_frame_work,
    &gfx_frame_spare[0], &gfx_frame_spare[1], &gfx_frame_spare[2], &gfx_frame_spare[3],
    &gfx_frame_spare[4], &gfx_frames_a[0],    &gfx_frames_b[0],    &gfx_frames_a[1],
    &gfx_frames_b[1],    &gfx_frames_a[2],    &gfx_frames_b[2],    &gfx_frames_a[3],
    &gfx_frames_b[3],    &gfx_frames_a[4],    &gfx_frames_b[4],    &gfx_frames_a[12],
    &gfx_frames_a[5],    &gfx_frames_a[6],    &gfx_frames_a[7],    &gfx_frames_a[8],
    &gfx_frames_a[9],    &gfx_frames_a[10],   &gfx_frames_a[11],
};

}  // namespace

uint32_t** slot_frame(uint8_t role, int slot) {
  for (const slot_frame_row* r = slot_frames; r->ptr; ++r)
    if (r->role == role && r->slot == slot) return r->ptr;
  return nullptr;
}

int gfx_frames_alloc() {
  const int32_t bytes = gfx_frame_width * 4 * (gfx_frame_height + 1);
  int failed = 0;
  for (uint32_t** p : alloc_order)
    if (!ALLOC_MEM(p, bytes, 1)) ++failed;
  return failed;
}

uint32_t* gfx_frame_main() { return main_frame; }

// Mix modes and sources deliver by exchanging pointer variables, so at the
// end a buffer may sit in another variable than the one it was allocated
// for. Only gfx_frame lies outside this set while the main frame's variable
// keeps its first buffer: after gfx_frame took part in an exchange, that
// buffer is also held by the variable it went to, and the one gfx_frame
// holds now is in none of them. Each buffer is released once.
int gfx_frames_held(uint32_t* out[GFX_FRAME_BUFFERS]) {
  int n = 0;
  auto add = [&](uint32_t* p) {
    for (int i = 0; i < n; ++i)
      if (out[i] == p) return false;
    out[n++] = p;
    return true;
  };
  bool main_shared = false;
  for (uint32_t** p : alloc_order)
    if (*p && !add(*p) && *p == main_frame) main_shared = true;
  // main_frame comes first, so a repeat of its buffer shows up on a later
  // variable; the buffer gfx_frame holds then is in none of them. A buffer
  // too many cannot be: 27 variables name at most 27 buffers.
  if (main_shared && gfx_frame && n < GFX_FRAME_BUFFERS) add(gfx_frame);
  return n;
}

void gfx_frames_free() {
  uint32_t* held[GFX_FRAME_BUFFERS];
  const int n = gfx_frames_held(held);
  for (int i = 0; i < n; ++i) {
    std::free(held[i]);
    if (gfx_frame == held[i]) gfx_frame = nullptr;
  }
  for (uint32_t** p : alloc_order) *p = nullptr;
}
