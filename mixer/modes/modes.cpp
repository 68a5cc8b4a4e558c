// The mix-mode table, the calling protocol's shared pieces and the plain
// blend members.
#include "mixer/modes/modes.h"

#include <cstring>

#include "core/decks/input_state.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "mixer/modes/kblend.h"
#include "mixer/modes/colorkey.h"
#include "mixer/modes/kblend_avx2.h"
#include "mixer/modes/luma.h"
#include "mixer/modes/mapwipe.h"
#include "mixer/modes/mode_frames.h"
#include "mixer/modes/spatial.h"

// Runs the mix modes that blend whole frames and holds the pieces other modes share. A mode gets a
// message and its arguments; on MIX_RENDER it draws its two sources through fader_input_a and
// fader_input_b, then blends B into A's pixels in place. Most blends here go through mix_inputs,
// which skips the blend at the end levels, while mix_alfa calls the inputs itself. The input
// pointers are shared state, so they must be set before a render message is sent.
mix_input_fn fader_input_a = fader_input_none;
mix_input_fn fader_input_b = fader_input_none;
uint32_t** fader_frame_a = nullptr;

namespace {


// A member whose render is one whole-frame kernel over A and B at the level.
template <void (*Kernel)(uint32_t* a, const uint32_t* b, int32_t level)>
void blend_member(uint8_t msg, mix_args* args) {
  // This group takes no text option, so activation empties whatever text the previous mode left.
  if (msg == MIX_ACTIVATE) args->param[0] = '\0';
  if (msg != MIX_RENDER) return;
  uint32_t *a, *b;
  // Kernel never sees level 0 or 255, because mix_inputs returns false for both.
  if (mix_inputs(args->level, &a, &b)) Kernel(a, b, args->level);
}

void cross_kernel(uint32_t* a, const uint32_t* b, int32_t level) { pix_xfade(a, b, level, mode_frames::frame_pixels()); }
void add_kernel(uint32_t* a, const uint32_t* b, int32_t level) { pix_mix_add_fold(a, b, level, -1); }
void addsatur_kernel(uint32_t* a, const uint32_t* b, int32_t level) { pix_mix_add(a, b, level, -1); }
void dif_kernel(uint32_t* a, const uint32_t* b, int32_t level) { pix_mix_sub_fold(a, b, level); }
void colorize_kernel(uint32_t* a, const uint32_t* b, int32_t level) { pix_mix_multiply(a, b, level); }

}  // namespace

// Stands in while no input is set, so the pointers can be called without a null test; it yields a
// null frame.
uint32_t* fader_input_none() { return nullptr; }
// Gives the address of the frame pointer, not the frame, and falls back to gfx_frame while
// fader_frame_a is null.
uint32_t** fader_result_frame() { return fader_frame_a ? fader_frame_a : &gfx_frame; }

bool mix_simd_ok() { return pix_kernels.path != PIX_PATH_SCALAR && gfx_mul_table_linear(); }

// Runs only the source that shows at an end level and then returns false, leaving *a and *b unset;
// callers may read them only after true. In between, A is run before B.
bool mix_inputs(int32_t level, uint32_t** a, uint32_t** b) {
  if (level == 0) {
    fader_input_a();
    return false;
  }
  if (level == 255) {
    fader_input_b();
    return false;
  }
  *a = fader_input_a();
  *b = fader_input_b();
  return true;
}

// Returns 0 for no key, which also covers a null input, another event type and left Ctrl not held.
char mix_key(const mix_args* args) {
  const input_state* in = args->input;
  return in && in->type == 2 && in->lctrl ? in->key : 0;
}

void mix_cross(uint8_t msg, mix_args* args) { blend_member<cross_kernel>(msg, args); }
void mix_add(uint8_t msg, mix_args* args) { blend_member<add_kernel>(msg, args); }
void mix_addsatur(uint8_t msg, mix_args* args) { blend_member<addsatur_kernel>(msg, args); }
void mix_dif(uint8_t msg, mix_args* args) { blend_member<dif_kernel>(msg, args); }
void mix_colorize(uint8_t msg, mix_args* args) { blend_member<colorize_kernel>(msg, args); }

void mix_alfa(uint8_t msg, mix_args* args) {
  if (msg == MIX_ACTIVATE) args->param[0] = '\0';
  if (msg != MIX_RENDER) return;
  // Only the level-0 shortcut: at 255 the pixels whose B alpha is below 255
  // still show some of A.
  uint32_t* a = fader_input_a();
  // A has already been run here, so B's input is skipped entirely.
  if (args->level == 0) return;
  mix_alfa_blend(a, fader_input_b(), args->level, mode_frames::frame_pixels());
}

void mix_alfa_blend(uint32_t* a, const uint32_t* b, int32_t level, int32_t count) {
  int32_t i = 0;
  if (mix_simd_ok()) {
    // The AVX2 form stops at a multiple of eight; the four-pixel loop and then the scalar loop
    // carry on from i.
    if (pix_kernels.path == PIX_PATH_AVX2) i = alfa_blend_avx2(a, b, level, count);
    const __m128i lv = _mm_set1_epi32(level);
    for (; i + 4 <= count; i += 4) {
      const __m128i bv = kblend::load(b + i);
      __m128i klo, khi;
      // A 16-bit multiply is enough, since 255 x 255 = 65025 still fits; shifted right by 9 that
      // gives 127, the top weight. Alpha 128 at level 255 gives 32640 >> 9 = 63.
      kblend::spread(_mm_srli_epi32(_mm_mullo_epi16(_mm_srli_epi32(bv, 24), lv), 9), &klo, &khi);
      kblend::store(a + i, kblend::blend4(kblend::load(a + i), bv, klo, khi, true));
    }
  }
  for (; i < count; ++i) {
    const int k = static_cast<int>(((b[i] >> 24) * static_cast<uint32_t>(level)) >> 9);
    a[i] = kblend::blend1(a[i], b[i], k, k, k, true);
  }
}

// 26 rows; the hot keys select by the key column, the GUI lists the names.
const mix_mode mix_modes[MIX_MODE_ROWS + 1] = {
    {mix_cross, "cross", '1'},         {mix_strobo, "strobo", '2'},
    {mix_stripe, "stripe", '3'},       {mix_fatstripe, "fatstripe", '4'},
    {mix_shift1, "shift1", '5'},       {mix_shift2, "shift2", '6'},
    {mix_map, "map", '7'},             {mix_lumakey, "lumakey", '8'},
    {mix_lumashade, "lumashade", '9'}, {mix_1hstripe, "1hstripe", 'Q'},
    {mix_1vstripe, "1vstripe", 'W'},   {mix_mapalfa, "mapalfa", 'E'},
    {mix_mapalfarot, "mapalfarot", 'R'}, {mix_movebox, "movebox", 'T'},
    {mix_hstripes, "hstripes", 'Y'},   {mix_vstripes, "vstripes", 'U'},
    {mix_flash, "flash", 'S'},         {mix_lumacut, "lumacut", 'G'},
    {mix_lumacutinv, "lumacutinv", 'H'}, {mix_add, "add", 'I'},
    {mix_addsatur, "addsatur", 'O'},   {mix_dif, "dif", 'P'},
    {mix_offset, "offset", 'F'},       {mix_colorkey, "colorkey", 'K'},
    {mix_colorize, "colorize", 'L'},   {mix_alfa, "alfa", 'A'},
    {nullptr, "", 0},
};

void mix_modes_reset() {
  fader_input_a = fader_input_none;
  fader_input_b = fader_input_none;
  fader_frame_a = nullptr;
  gfx_mul_table_changed();  // the table's check is made again
  spatial_modes_reset();
  colorkey_reset();
}
