// Gradient map, picture overlay and fader snap. Both mixing effects build a
// picture in the deck's work frame and mix it into the frame with one of the
// post-effect mix modes; the fader snap captures the frame as a fader map.
#include "posteffects/effects/maps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/crt.h"
#include "core/base/runstate.h"
#include "core/base/text.h"
#include "gfx/imgcache.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/pixel.h"
#include "gfx/raster/thumb.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "posteffects/effects.h"
#include "posteffects/effects/shared.h"
#include "posteffects/kernels/blend.h"
#include "posteffects/posteffects.h"

namespace {

// Modes up to MIX_LAST go to pfx_blend_slot, except MIX_OFFSET, which needs a third buffer.
// MIX_ALFA lies past that range and is handled by the overlay alone.
constexpr uint8_t MIX_LUMASHADE = 2, MIX_OFFSET = 7, MIX_LAST = 9, MIX_ALFA = 10;

// Captures waiting for the engine thread, one per deck.
struct snap_module {
  uint8_t* capture[PFX_DECKS];  // frame-sized grey, allocated at the first snap
  // Counted in pixels, which equals bytes for the grey capture; 0 means there is no buffer.
  size_t capture_size[PFX_DECKS];
  int32_t target[PFX_DECKS];  // fader map of the capture
  // Set once the capture is filled and cleared by pfx_fader_snap_publish.
  uint8_t pending[PFX_DECKS];
};
snap_module snaps;

size_t frame_pixels() { return size_t(gfx_frame_width) * size_t(gfx_frame_height); }

// The size test matters as much as the index test: callers walk frame_pixels() bytes of the map,
// so a map of another size would be read or written out of bounds.
bool fadermap_ok(int32_t i) {
  return i >= 0 && i < fadermap_count && i < FADERMAP_MAX && fadermaps[i].map.pixels &&
         fadermaps[i].map.width == gfx_frame_width && fadermaps[i].map.height == gfx_frame_height;
}

// The picture P in the deck's work frame mixed into the frame at level L:
// direction 0 mixes P into the frame, any other mixes the frame into P
// (inverse level but for lumashade) and shows that, leaving the entering
// frame in the work frame.
void mix_picture(source_call* call, int32_t level, uint8_t dir, uint8_t mix) {
  // Holds the address of the deck's pointer, not the frame itself, so that buffers can change
  // places without copying pixels.
  uint32_t** work = pfx_deck_swap_frame(call->slot);
  uint32_t** a = dir ? work : call->frame;
  uint32_t** b = dir ? call->frame : work;
  // Reversing the roles of the two pictures needs the complementary level: level 200 with a
  // direction set mixes the frame into P at 55.
  const int32_t f = dir && mix != MIX_LUMASHADE ? 255 - level : level;
  if (mix == MIX_OFFSET) {
    uint32_t** aux = pfx_deck_aux_frame(call->slot);
    // The result goes to the aux frame, a buffer apart from both inputs. With a direction set it
    // is then swapped into the work slot, so that the exchange at the end shows it; otherwise it
    // is exchanged with the frame directly.
    pfx_blend_offset(*aux, *a, *b, f);
    if (dir)
      swap_ptr(work, aux);
    else
      pfx_frame_exchange(call, aux);
  } else if (mix <= MIX_LAST) {
    pfx_blend_slot(a, b, f, mix, 0, call->slot);
  }
  if (dir) pfx_frame_exchange(call, work);
}

// t = 0 gives from and t = n gives to. From 10 to 110 with t = 64 and n = 256 it is 10 + 100 * 64
// / 256 = 35.
int32_t channel(int32_t from, int32_t to, int32_t t, int32_t n) { return (from + (to - from) * t / n) & 255; }

}  // namespace

// Fills 256 colours that run between from and to with period n, starting at phase p; both arrays
// hold red, green, blue. An unknown type leaves t at 0, so the whole table is the from colour.
void grad_table_build(uint32_t* table, const int32_t* from, const int32_t* to, int32_t n, int32_t p, uint8_t type) {
  if (n < 1) n = 1;
  const int32_t half = n / 2;
  // Brings a negative phase into 0 to n - 1 as well: p = -1 with n = 256 starts at 255.
  int32_t q = ((p % n) + n) % n;
  for (int e = 0; e < 256; ++e) {
    const int32_t s = q + 1;
    int32_t t = 0;
    switch (type) {
      case 0: t = s; break;
      // Up and down again: n = 8 gives 2, 4, 6, 8, 6, 4, 2, 0 for s = 1 to 8. For an odd n the
      // last step would be -1, which the max holds at 0.
      case 1: t = s < half ? 2 * s : std::max(0, n + 2 * half - 2 * s); break;
      // A sine around half, so t stays between 0 and 2 * half.
      case 2: t = int32_t(std::trunc(std::sin(s * 6.283185306 / n) * half)) + half; break;
      case 3: t = s < half ? 0 : n; break;
      // Random entries reach at most n - 1, so the pure to colour does not occur.
      case 4: t = crt_rand() % n; break;
      default: break;
    }
    table[e] = uint32_t(channel(from[0], to[0], t, n)) << 16 | uint32_t(channel(from[1], to[1], t, n)) << 8 |
               uint32_t(channel(from[2], to[2], t, n));
    q = s % n;
  }
}

void pfx_grad_map(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  int32_t n = s->grad_interval;
  // Generator numbers start at 1, hence the - 1 in the index; 0 or a number past PFX_GENS leaves
  // the stored value as it is.
  if (s->grad_interval_gen >= 1 && s->grad_interval_gen <= PFX_GENS)
    n = param_add_wrap(n, &s->gen[s->grad_interval_gen - 1], 1, 256, 0);
  if (n == 0) n = 1;
  int32_t p = s->grad_interval_pos;
  if (s->grad_interval_pos_gen >= 1 && s->grad_interval_pos_gen <= PFX_GENS)
    p = param_add_wrap(p, &s->gen[s->grad_interval_pos_gen - 1], 0, 255, 0);
  const int32_t low[3] = {s->grad_low_color_r, s->grad_low_color_g, s->grad_low_color_b};
  const int32_t high[3] = {s->grad_high_color_r, s->grad_high_color_g, s->grad_high_color_b};
  uint32_t table[256];
  // Inversion swaps the two end colours and leaves the shape of the curve alone.
  grad_table_build(table, s->grad_map_inv ? high : low, s->grad_map_inv ? low : high, n, p, s->grad_interval_type);

  if (!fadermap_ok(s->grad_map_pic)) return;  // no map to paint through
  const uint8_t* m = fadermaps[s->grad_map_pic].map.pixels;
  uint32_t* work = *pfx_deck_swap_frame(call->slot);
  const size_t count = frame_pixels();
  // Each map byte picks one of the 256 table entries, so no map value can index outside the table.
  // The picture has to be in the swap frame because mix_picture looks for it there.
  for (size_t k = 0; k < count; ++k) work[k] = table[m[k]];

  const int32_t level = pfx_driven(call, &s->grad_map_level, s->grad_map_level_gen, 0, 255);
  if (level) mix_picture(call, level, s->grad_map_level_dir, s->grad_map_fader);
}
uint8_t pfx_grad_map_is_on(const posteffect_settings* s) { return s->grad_map; }

void pfx_overlay(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  const int32_t count = pfx.pfx_overlay_count;
  if (count <= 0) return;
  int32_t k = 0;
  const uint8_t g = s->overlay_pic_len_gen;
  if (g && s->overlay_pic_len) {
    // The touchpad is asked first, and the generator steps in only when touchpad_map returns
    // false.
    const int32_t top = s->overlay_pic_len + 1;
    if (!touchpad_map(call->slot, &k, g, 0, top) && g >= 1 && g <= PFX_GENS)
      k = param_add_wrap(0, &s->gen[g - 1], 0, top, 1);
  }
  // The run of pictures wraps within the list.
  int32_t i = int32_t((int64_t(s->overlay_pic) + k) % count);
  // The remainder keeps the sign of the sum, so a negative one is moved up: with 5 pictures, 4 + 3
  // gives index 2 and -1 gives index 4. The 64-bit sum cannot overflow.
  if (i < 0) i += count;
  const picture* pic = imgcache_picture(pfx.pfx_overlay_list[i]);
  if (!pic || !pic->pixels) return;
  // Centres the picture, then adds the stored offset. A picture larger than the frame starts at a
  // negative position: 640 - 800 gives -80.
  int32_t x = ((gfx_frame_width - pic->width) >> 1) + s->overlay_pos_x;
  int32_t y = ((gfx_frame_height - pic->height) >> 1) + s->overlay_pos_y;
  pfx_gen_position(s, call->slot, s->overlay_pos_gen, &x, &y, -9999, 9999);
  const int32_t level = pfx_driven(call, &s->overlay_level, s->overlay_level_gen, 0, 255);
  if (!level) return;
  const bool grey = pic->type == PIC_8BIT;
  // This mode blends straight into the frame at the given level, so neither the work frame nor the
  // direction is used.
  if (s->overlay_fader == MIX_ALFA) {
    if (grey)
      gfx_blit8_alpha(*call->frame, x, y, -1, -1, pic, 0, 0, level);
    else
      gfx_blit_alpha(*call->frame, x, y, -1, -1, pic, 0, 0, 1, 0, level);
    return;
  }
  uint32_t* work = *pfx_deck_swap_frame(call->slot);
  // The picture may cover only part of the frame, so old content of the work frame would otherwise
  // be mixed in around it.
  gfx_clear_frame(work);
  if (grey)
    gfx_blit8(work, x, y, -1, -1, pic, 0, 0);
  else
    gfx_blit(work, x, y, -1, -1, pic, 0, 0);
  mix_picture(call, level, s->overlay_level_dir, s->overlay_fader);
}
uint8_t pfx_overlay_is_on(const posteffect_settings* s) { return s->overlay; }

void pfx_fader_snap(source_call* call) {
  posteffect_settings* s = pfx_settings_of(call);
  // A one-shot request: it is cleared before any check, so a snap that cannot be taken is dropped,
  // not repeated on the next frame.
  s->fader_snap = 0;
  const int32_t target = mixer.fader_map;
  const int32_t deck = call->slot;
  if (!fadermap_ok(target)) return;
  const size_t count = frame_pixels();
  // Reallocates only when the frame size changed. The size is recorded after the allocation
  // succeeded, so a failure leaves 0 and the next snap tries again.
  if (snaps.capture_size[deck] != count) {
    std::free(snaps.capture[deck]);
    snaps.capture[deck] = nullptr;
    snaps.capture_size[deck] = 0;
    if (!ALLOC_MEM(&snaps.capture[deck], int32_t(count), 0) || !snaps.capture[deck]) return;
    snaps.capture_size[deck] = count;
  }
  const uint32_t* f = *call->frame;
  const uint8_t* grey = pfx.pfx_grey_palette;
  uint8_t* out = snaps.capture[deck];
  for (size_t k = 0; k < count; ++k) {
    const uint32_t c = f[k];
    // The palette is indexed by the plain sum of the three channels, 0 to 765, so it must cover
    // that whole range.
    out[k] = grey[(c & 255) + (c >> 8 & 255) + (c >> 16 & 255)];
  }
  snaps.target[deck] = target;
  snaps.pending[deck] = 1;
}
uint8_t pfx_fader_snap_is_on(const posteffect_settings* s) { return s->fader_snap; }

// Copies waiting captures into their fader maps. A second snap of a deck before this call replaces
// the first, as each deck has one buffer.
void pfx_fader_snap_publish() {
  for (int d = 0; d < PFX_DECKS; ++d) {
    if (!snaps.pending[d]) continue;
    snaps.pending[d] = 0;
    const int32_t t = snaps.target[d];
    // The map or the frame size may have changed since the capture, so both are checked again; a
    // capture that no longer fits is dropped, its flag being cleared already. fadermap_own comes
    // last and must succeed before the map's pixels are written.
    if (!fadermap_ok(t) || snaps.capture_size[d] != frame_pixels() || !fadermap_own(t)) continue;
    std::memcpy(fadermaps[t].map.pixels, snaps.capture[d], snaps.capture_size[d]);
    if (gui_active && fadermaps[t].thumb.pixels) gfx_thumb32x24_8(fadermaps[t].map.pixels, fadermaps[t].thumb.pixels);
  }
}

// Frees the buffers and zeroes the record, pending flags included, so a later publish finds
// nothing to copy and the next snap allocates anew.
void pfx_fader_snap_reset() {
  for (uint8_t*& p : snaps.capture) std::free(p);
  snaps = snap_module{};
}
