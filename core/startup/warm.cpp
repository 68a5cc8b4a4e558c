#include "core/startup/warm.h"

#include <array>
#include <atomic>

#include "core/base/pages.h"
#include "core/input/gui_host.h"
#include "core/decks/slots.h"
#include "gfx/picture.h"
#include "mixer/finish/transitions.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "posteffects/kernels/projected.h"
#include "posteffects/kernels/ring_blur.h"
#include "sources/picture/picblur.h"
#include "sources/production/sources.h"

frames_warm_state frames_warm;

namespace {

// The main frame, the shown frame, the transition's frame and the three
// role buffers of each of the four decks.
constexpr int WARM_SHARED_FRAMES = 3 + 3 * DECK_CHAINS;
// The mixer's deck frames and those of the frame before.
constexpr int WARM_MIXER_FRAMES = 8;
// The down and up decks, which the cross-fader mixes.
constexpr int WARM_FADER_DECKS = 2;

// The shared frames the decks and the mixer write while the engine plays,
// each once. The spares, gfx_frame_work and the tool slots' buffers are
// left cold: only a tool, a thumbnail or the GUI writes them, and a show
// then pays their first touch instead of carrying it from the start.
int play_frames(uint32_t* out[WARM_SHARED_FRAMES]) {
  int n = 0;
  auto add = [&](uint32_t* p) {
    if (!p) return;
    for (int i = 0; i < n; ++i)
      if (out[i] == p) return;
    out[n++] = p;
  };
  add(gfx_frame_main());
  add(gfx_frame2);
  add(gfx_frame_xf);
  for (uint8_t role : {FRAME_ROLE_WORK, FRAME_ROLE_KEEP, FRAME_ROLE_AUX})
    for (int slot = 0; slot < DECK_CHAINS; ++slot) add(*slot_frame(role, slot));
  return n;
}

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
  uint32_t* held[WARM_SHARED_FRAMES + WARM_MIXER_FRAMES];
  int n = play_frames(held);
  // The mixer's deck frames and those of the frame before are as large and
  // as idle until the first frame; its tool frame only a tool's view shows.
  for (uint32_t* f : deck_frames)
    if (f) held[n++] = f;
  for (uint32_t* f : deck_frames_prev)
    if (f) held[n++] = f;
  if (n == 0) return;
  const size_t bytes = size_t(gfx_frame_width) * 4 * size_t(gfx_frame_height + 1);
  // Slot 0's ring blurs read a copy of the frame divided by 8, made now
  // and first touched here too. The logo screen's glow on slot 0 samples
  // the frame itself; the first deck's blur effects read the copy.
  size_t blur_bytes = 0;
  uint32_t* blur = ring_blur_reserve(0, &blur_bytes);
  // Its coverage bytes, made now too: the logo's faces first write them in
  // its first frame, each under that frame's mark, and they are cleared only
  // when the marks run out.
  size_t covered_bytes = 0;
  uint8_t* covered = tavrel_covered_reserve(&covered_bytes);
  // And its fire, which the logo clears when it attaches in that frame.
  size_t fire_bytes = 0;
  uint32_t* fire = tavrel_fire_buffer(&fire_bytes);
  w.stop.store(false);
  w.pages.store(0);
  // The transition's copy of the frame before, written at the first scene
  // change, the blur's frame, written when the blur comes on, the motion
  // fade's first kept frame, written in the fade's first frame, and the
  // history a render source fills in the frame it arrives: frame-sized,
  // without the spare row.
  uint32_t* mixer_held[3 + HISTORY_FRAMES];
  int mixer_n = 0;
  for (uint32_t* f : {xf_old_frame, mixer_bufs.mblur_buffer, xf_motion_store.frames[0]})
    if (f) mixer_held[mixer_n++] = f;
  for (uint32_t* f : history_frames)
    if (f) mixer_held[mixer_n++] = f;
  const size_t mixer_bytes = size_t(gfx_frame_width) * 4 * size_t(gfx_frame_height);
  // picblur's work pictures of the cross-fader's two decks: a deck's first
  // picblur frame scales its picture into the whole of it. Those of the
  // other two decks stay cold, as the GUI's buffers do.
  uint32_t* pictures[PICBLUR_DECKS] = {};
  int pictures_n = 0;
  for (int d = 0; d < WARM_FADER_DECKS; ++d)
    if (picblur.work[d].pixels) pictures[pictures_n++] = reinterpret_cast<uint32_t*>(picblur.work[d].pixels);
  const size_t picture_bytes = size_t(picblur.work_w) * 4 * size_t(picblur.work_h);
  // The kaleidoscope's scratch of the same two decks, made ready at the
  // frame's size: a deck's first copied tiling would grow it from nothing.
  std::array<void*, 2 * WARM_FADER_DECKS> kaleido{};
  std::array<size_t, 2 * WARM_FADER_DECKS> kaleido_bytes{};
  int kaleido_n = 0;
  for (int d = 0; d < WARM_FADER_DECKS; ++d)
    kaleido_n += kaleido_reserve(d, kaleido.data() + kaleido_n, kaleido_bytes.data() + kaleido_n);
  // The windowed GUI host's surface, which the first frame's presentation
  // fills with the shown frame.
  // Its header holds the rows negated (top-down).
  const int64_t surface_w = gui_dib.header.width, surface_h = -int64_t(gui_dib.header.height);
  uint32_t* surface = gui_dib.ready && surface_w > 0 && surface_h > 0 ? gui_dib.bits : nullptr;
  const size_t surface_bytes = surface ? size_t(surface_w) * 4 * size_t(surface_h) : 0;
  w.worker = std::thread([n, bytes, buffers = std::to_array(held), mixer_n, mixer_bytes,
                          mixer = std::to_array(mixer_held), blur, blur_bytes, pictures_n, picture_bytes,
                          pics = std::to_array(pictures), surface, surface_bytes, covered, covered_bytes,
                          fire, fire_bytes, kaleido, kaleido_bytes, kaleido_n] {
    size_t pages = frames_touch(buffers.data(), n, bytes, frames_warm.stop);
    pages += frames_touch(&surface, surface ? 1 : 0, surface_bytes, frames_warm.stop);
    pages += frames_touch(pics.data(), pictures_n, picture_bytes, frames_warm.stop);
    pages += frames_touch(&blur, blur ? 1 : 0, blur_bytes, frames_warm.stop);
    if (covered) pages += page_walk(covered, covered_bytes, frames_warm.stop);
    if (fire) pages += page_walk(fire, fire_bytes, frames_warm.stop);
    pages += frames_touch(mixer.data(), mixer_n, mixer_bytes, frames_warm.stop);
    for (int i = 0; i < kaleido_n; ++i) pages += page_walk(kaleido[i], kaleido_bytes[i], frames_warm.stop);
    frames_warm.pages.store(pages);
  });
}

void frames_warm_stop() {
  frames_warm_state& w = frames_warm;
  if (!w.worker.joinable()) return;
  w.stop.store(true);
  w.worker.join();
}
