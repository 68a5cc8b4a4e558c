#include "core/startup/warm.h"

#include <array>
#include <atomic>

#include "core/base/pages.h"
#include "gfx/picture.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "posteffects/kernels/ring_blur.h"

frames_warm_state frames_warm;

namespace {

constexpr int WARM_MIXER_FRAMES = 9;

}  // namespace

size_t frames_touch(uint32_t* const* buffers, int count, size_t bytes, const std::atomic<bool>& stop) {
  const size_t pixel_bytes = bytes / sizeof(uint32_t) * sizeof(uint32_t);  // whole pixels only
  size_t pages = 0;
  for (int b = 0; b < count; ++b) pages += page_walk(buffers[b], pixel_bytes, stop);
  return pages;
}

void frames_warm_start() {
  frames_warm_state& w = frames_warm;
  if (w.worker.joinable()) return;
  uint32_t* held[GFX_FRAME_BUFFERS + WARM_MIXER_FRAMES];
  int n = gfx_frames_held(held);
  // The mixer's deck frames, those of the frame before and its tool frame
  // are as large and as idle until the first frame.
  for (uint32_t* f : deck_frames)
    if (f) held[n++] = f;
  for (uint32_t* f : deck_frames_prev)
    if (f) held[n++] = f;
  if (tool_frame) held[n++] = tool_frame;
  if (n == 0) return;
  const size_t bytes = size_t(gfx_frame_width) * 4 * size_t(gfx_frame_height + 1);
  // The logo screen's glow blurs on slot 0 from the first frame on: its
  // copy of the frame, made now, is first touched here too.
  size_t blur_bytes = 0;
  uint32_t* blur = ring_blur_reserve(0, &blur_bytes);
  w.stop.store(false);
  w.pages.store(0);
  // The transition's copy of the frame before, written at the first scene
  // change, the blur's frame, written when the blur comes on, and the
  // history a render source fills in the frame it arrives: frame-sized,
  // without the spare row.
  uint32_t* mixer_held[2 + HISTORY_FRAMES];
  int mixer_n = 0;
  for (uint32_t* f : {xf_old_frame, mixer_bufs.mblur_buffer})
    if (f) mixer_held[mixer_n++] = f;
  for (uint32_t* f : history_frames)
    if (f) mixer_held[mixer_n++] = f;
  const size_t mixer_bytes = size_t(gfx_frame_width) * 4 * size_t(gfx_frame_height);
  w.worker = std::thread([n, bytes, buffers = std::to_array(held), mixer_n, mixer_bytes,
                          mixer = std::to_array(mixer_held), blur, blur_bytes] {
    size_t pages = frames_touch(buffers.data(), n, bytes, frames_warm.stop);
    pages += frames_touch(&blur, blur ? 1 : 0, blur_bytes, frames_warm.stop);
    frames_warm.pages.store(pages + frames_touch(mixer.data(), mixer_n, mixer_bytes, frames_warm.stop));
  });
}

void frames_warm_stop() {
  frames_warm_state& w = frames_warm;
  if (!w.worker.joinable()) return;
  w.stop.store(true);
  w.worker.join();
}
