// Every kernel once over the engine's own frame buffers at the sizes the
// output offers, with the decks' swap-frame exchanges (ASan and UBSan check
// that nothing reaches past a buffer).
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/text.h"
#include "posteffects/kernels/blend.h"
#include "posteffects/kernels/blur.h"
#include "posteffects/kernels/box_table.h"
#include "posteffects/kernels/difference.h"
#include "posteffects/kernels/median.h"
#include "posteffects/kernels/modulo.h"
#include "posteffects/kernels/pattern_blur.h"
#include "posteffects/kernels/ring_blur.h"
#include "posteffects/kernels/shift.h"
#include "posteffects/kernels/tables.h"
#include "posteffects/kernels/tone.h"
#include "posteffects/kernels/zoom.h"
#include "tests/posteffects/kernels/pfx_kernels_fixture.h"

namespace {

class EngineFrames : public PfxKernelTest {
 protected:
  // A failed ASSERT leaves the test body before its own cleanup, so the buffers and tables are
  // released here as well. gfx_frame is a plain global and is cleared so that it does not outlive
  // the buffers.
  void TearDown() override {
    gfx_frames_free();
    kernel_tables_reset();
    diff_table_reset();
    pfx_zoom_reset();
    alloc_reset();
    gfx_frame = nullptr;
    PfxKernelTest::TearDown();
  }
};

TEST_F(EngineFrames, EveryKernelOnEngineBuffers) {
  mul_table();
  // 1280 divides evenly by 16, but 1366 leaves 6 pixels over, so loops that take several pixels at
  // a time also have to finish a partial step at the row end.
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1366, 768}}) {
    frame(w, h);
    for (uint8_t role : {FRAME_ROLE_WORK, FRAME_ROLE_AUX})
      for (int s = 0; s < FRAME_ROLE_SLOTS; ++s) *slot_frame(role, s) = nullptr;
    // The work and aux slots were set to null just before, so what they hold from here on comes
    // from this call and not from the fixture.
    ASSERT_EQ(gfx_frames_alloc(), 0);
    gfx_frame = gfx_frame_main();
    const int64_t n = int64_t(w) * h;
    for (int64_t i = 0; i < n; ++i) gfx_frame[i] = uint32_t(crt_rand()) << 17 ^ uint32_t(crt_rand());
    // The exchanges go through the buffers' own pointer variables, so every
    // buffer keeps exactly one owner.
    uint32_t** deckp = slot_frame(FRAME_ROLE_KEEP, 1);
    std::memcpy(*deckp, gfx_frame, size_t(n) * 4);
    // Used only by the difference kernels, which write the deck's frame into it. They take the
    // buffer itself, so a plain pointer is enough, unlike deckp, through which kernels may
    // exchange buffers.
    uint32_t* prev = *slot_frame(FRAME_ROLE_KEEP, 2);
    diff_table_init();
    box_divide_tables_init();
    sphere_tables_init();
    ASSERT_EQ(vec_init(1000, 0, 0, w - 1, h - 1), 1);

    for (int s = 1; s <= 6; ++s) blur_apply(deckp, 1, s);
    frame_box_average(*deckp, gfx_frame_work);
    blur_gausian(deckp, 255, 1);
    box_blur_table(0, 1, 16);
    swap_ptr(&gfx_frame, slot_frame(FRAME_ROLE_WORK, 1));
    luma_blur_apply(deckp, 1, 0, 255);
    luma_blur_rgb(deckp, 1, 1, 255);
    emboss_blur_kernel(deckp, 1, 255);
    pixelate_interpol_kernel(*deckp, 1);
    frame_interpolate_halves();
    difference_rgb(prev, 1, *deckp);
    difference_gray(prev, 2, *deckp);
    luma_pixel_luma(deckp, 1, 1, 255);
    luma_pixel_rgb(deckp, 1, 0, 255);
    // w - 1 and h - 1 are the largest shifts that still leave one pixel of overlap.
    frame_shift(gfx_frame_work, *deckp, w - 1, h - 1);
    // Works on the last row, where running past the row end leaves the buffer, with a negative
    // shift of almost three whole rows that has to be wrapped more than once.
    row_rotate_channel(reinterpret_cast<uint8_t*>(*deckp + int64_t(h - 1) * w) + 2,
                       reinterpret_cast<uint8_t*>(gfx_frame_work + int64_t(h - 1) * w) + 2, -3 * w + 2);
    row_shift_wrap(reinterpret_cast<uint8_t*>(*deckp) + 1, reinterpret_cast<uint8_t*>(gfx_frame_work) + 1, 2 * w - 1);
    modulo_kernel(*deckp, 0);
    anaglyph_kernel(deckp, 1, 320);
    hue_rotate(*deckp, 300, -1);
    frame_negate(*deckp);
    tile_seam_blend(*deckp, 255);
    median_kernel(gfx_frame_work, *deckp, 127, 0);
    median_kernel(gfx_frame_work, *deckp, 127, 1);
    pixel_sort_kernel(*deckp, 0);
    pixel_sort_kernel(*deckp, 3);
    // The last margin is just under half the width: 635 for 1280 and 678 for 1366.
    for (int margin : {0, 100, w / 2 - 5}) pfx_zoom_lanczos(gfx_frame_work, *deckp, margin, 1);
    // Both buffers are passed by the address of their pointer, so an exchange in one round carries
    // over into the next.
    for (uint8_t mode = 0; mode < 11; ++mode)
      for (uint8_t swap : {0, 1}) pfx_blend(deckp, &gfx_frame_xf, 200, mode, swap);

    gfx_frame = nullptr;
    gfx_frames_free();
    kernel_tables_reset();
  }
}

}  // namespace
