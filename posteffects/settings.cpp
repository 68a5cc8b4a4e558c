/*
 * Fills a deck's settings block with its starting values and works out the parameters that a
 * generator or the touchpad drives. Defaults are laid over a cleared block, then the caches,
 * generators and pipeline get their own start. A single value comes back as a result, while a
 * position is changed in place.
 */
#include "posteffects/settings.h"

#include <cstring>

void pfx_caches_reset(posteffect_settings* s) {
  s->zoom_cache = -1;
  s->emboss_cache_level = -1;
  s->emboss_cache_x = -1;
  s->emboss_cache_y = -1;
  s->offset_cache_level = -1;
  s->offset_cache_map = -1;
}

void pfx_settings_defaults(posteffect_settings* s, int32_t w, int32_t h) {
  // Fields not named below stay 0, so a new field needs a line here only when its default differs.
  std::memset(s, 0, sizeof *s);
  s->allfx_on = 1;
  s->zoom = 1;
  s->zoom2x_pos_x = w >> 1;
  s->zoom2x_pos_y = h >> 1;
  s->zoom2x_mouse = 1;
  s->mosaic = 1;
  s->vectorize_level = 200;
  s->vectorize_type = 1;
  s->blur_size = 1;
  s->pos_gen = 12;
  s->trashhold_level = 128;
  s->high_color_r = s->high_color_g = s->high_color_b = 255;
  s->posterize_level = 64;
  s->red_level = s->green_level = s->blue_level = 255;
  s->emboss_level = 127;
  s->offset_antialias = 1;
  s->offset_level = 255;
  s->gausian_size = 32;
  s->countour_step = 64;
  s->gapper_xfd = 1;
  s->gapper_frames = 8;
  s->gapper_frames_next = 8;
  s->gamma_level = 128;
  s->saturation_level = 64;
  s->rgb_split_level = 127;
  s->grad_high_color_r = s->grad_high_color_g = s->grad_high_color_b = 255;
  s->grad_interval = 256;
  s->block_swap_size = 64;
  s->block_swap_rand_seed = 23;
  s->_3dplane_angle_control = 2;
  s->kaleido_size = 256;
  s->_3dplane_angle_x = s->_3dplane_angle_y = s->_3dplane_angle_z = 256;
  s->_3dplane_scale = 64;
  s->stretch_level = 128;
  s->gpf_alfa = 255;
  s->gpf_pixel_start_dist = 8;
  s->gpf_pixel_dist = 64;
  s->gpf_pixel_similiar = 1;
  s->gpf_angle_start_rand = 359;
  s->gpf_arc_length = 360;  // outside what the script accepts, as every reset leaves it
  s->gpf_dist_fade = 100;
  s->gpf_steps = 100;
  s->gpf_walk_steps = 50;
  // Has to follow the clear, which leaves zoom_cache at 0, the same as the default zoom_size.
  pfx_caches_reset(s);
  for (param_gen& g : s->gen) gen_reset(&g);
  for (int i = 0; i < PFX_EFFECTS; ++i) s->pipeline[i] = uint32_t(i);
}

int32_t pfx_gen_value(const posteffect_settings* s, int32_t deck, int32_t* base, uint8_t mode, int32_t min,
                      int32_t max, int32_t wrap) {
  const int32_t value = *base;
  // Modes count from 1 and records from 0: mode 3 uses gen[2].
  if (mode >= 1 && mode <= PFX_GENS) return param_add_wrap(value, &s->gen[mode - 1], min, max, wrap);
  touchpad_map(deck, base, mode, min, max);  // 76, 77; any other mode changes nothing
  return value;
}

// The results replace *x and *y, so a caller that must keep the stored position passes copies.
void pfx_gen_position(const posteffect_settings* s, int32_t deck, uint8_t mode, int32_t* x, int32_t* y,
                      int32_t min, int32_t max) {
  // gen_key_adjust acts on 12, 34, 56 and 75 only.
  gen_key_adjust(mode, x, y, s->gen, min, max, deck);
}
