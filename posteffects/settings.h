#pragma once
// One deck's post-effect settings: the switches and parameters of the 60
// effects, six parameter generators, the run order of the effects and their
// places in the pipeline diagram. Plain data without pointers, so a block is
// copied, compared and swapped as a unit. Fields are named after the script
// keywords that set them; a keyword that begins with a digit gets a leading
// underscore here ("3dsphere" is _3dsphere).
//
// A switch is a u8 that is 0 or 1. A generator-mode byte (the _gen fields)
// ties the parameter beside it to the generators: 0 none, 1..6 one generator
// added to a single value, 12, 34, 56 a generator pair for an (x, y)
// position, 75 the touchpad as a position, 76 and 77 the touchpad's x or y as
// a single value.
#include <cstdint>
#include <type_traits>

#include "core/time/gen.h"

constexpr int PFX_EFFECTS = 60;
constexpr int PFX_GENS = 6;
constexpr int PFX_DECKS = 4;

struct pfx_position {
  int32_t x;
  int32_t y;
};

struct posteffect_settings {
  uint8_t allfx_on;
  uint8_t plusfx_on;
  uint8_t plusfx_pos;
  uint8_t nega;
  uint8_t strobo;
  uint8_t strobo_count;
  int32_t strobo_delay;
  uint8_t strobo_xfd;
  uint8_t strobo_fade_dir;
  uint8_t strobo_fade;
  uint8_t flip_hor;
  uint8_t flip_ver;
  uint8_t mirror_hor;
  uint8_t mirror_ver;
  uint8_t mirror_hor_cross;
  uint8_t mirror_ver_cross;
  uint8_t zoom;
  int32_t zoom_size;
  uint8_t zoom_size_gen;
  int32_t zoom_cache;
  uint8_t zoom_aa;
  uint8_t zoom2x;
  int32_t zoom2x_pos_x;
  int32_t zoom2x_pos_y;
  uint8_t zoom2x_mouse;
  uint8_t zoom2x_dir;
  uint8_t zoom2x_step;
  uint8_t mosaic;
  uint8_t mosaic_type;
  int32_t mosaic_size;
  uint8_t mosaic_size_gen;
  uint8_t mosaic816;
  uint8_t mosaic816_type;
  uint8_t vectorize;
  int32_t vectorize_level;
  uint8_t vectorize_level_gen;
  uint8_t vectorize_type;
  uint8_t blur;
  int32_t blur_size;
  uint8_t screenshot_take;
  uint8_t screenshot_held;
  int32_t pos_x;
  int32_t pos_y;
  uint8_t pos_gen;
  int32_t shift_x;
  int32_t shift_y;
  int32_t shift_delay;
  uint8_t gray;
  uint8_t trashhold;
  uint8_t trashhold_mix;
  int32_t trashhold_level;
  uint8_t trashhold_level_gen;
  int32_t high_color_r;
  int32_t low_color_r;
  int32_t high_color_g;
  int32_t low_color_g;
  int32_t high_color_b;
  int32_t low_color_b;
  uint8_t posterize;
  int32_t posterize_level;
  uint8_t posterize_level_gen;
  uint8_t dither;
  uint8_t dither_type;
  int32_t dither_level;
  uint8_t dither_level_gen;
  uint8_t fader_snap;
  uint8_t lens_twirl;
  uint8_t lens_twirl_mode;
  uint8_t font;
  uint8_t font_face;
  uint8_t font_mix;
  int32_t red_level;
  uint8_t red_level_gen;
  int32_t green_level;
  uint8_t green_level_gen;
  int32_t blue_level;
  uint8_t blue_level_gen;
  uint8_t hue;
  int32_t hue_level;
  uint8_t hue_level_gen;
  uint8_t vertical3d;
  uint8_t vertical3d_size_gen;
  uint8_t vertical3d_type;
  int32_t vertical3d_size;
  uint8_t _3dsphere;
  uint8_t _3dsphere_size_gen;
  uint8_t _3dsphere_type;
  int32_t _3dsphere_size;
  uint8_t emboss;
  uint8_t emboss_type;
  int32_t emboss_level;
  int32_t emboss_cache_level;
  int32_t emboss_x;
  int32_t emboss_y;
  int32_t emboss_cache_x;
  int32_t emboss_cache_y;
  uint8_t difference;
  uint8_t difference_type;
  uint8_t luma_pixel;
  uint8_t luma_pixel_type;
  int32_t luma_pixel_size;
  uint8_t luma_pixel_size_gen;
  uint8_t luma_blur;
  uint8_t luma_blur_type;
  int32_t luma_blur_size;
  uint8_t luma_blur_size_gen;
  uint8_t emboss_blur;
  int32_t emboss_blur_size;
  uint8_t emboss_blur_size_gen;
  uint8_t pixelate_interpol;
  int32_t pixelate_interpol_size;
  uint8_t pixelate_interpol_size_gen;
  uint8_t offset;
  uint8_t offset_antialias;
  int32_t offset_level;
  int32_t offset_cache_level;
  uint8_t offset_level_gen;
  int32_t offset_map;
  int32_t offset_cache_map;
  uint8_t gausian;
  int32_t gausian_size;
  uint8_t gausian_type;
  uint8_t gausian_size_gen;
  uint8_t modulo;
  uint8_t modulo_type;
  uint8_t countour;
  int32_t countour_step;
  uint8_t countour_step_gen;
  uint8_t countour_type;
  uint8_t feedback;
  int32_t feedback_level;
  uint8_t feedback_level_gen;
  uint8_t feedback_level_dir;
  uint8_t feedback_fader;
  uint8_t gapper;
  uint8_t gapper_xfd;
  int32_t gapper_frames;
  int32_t gapper_frames_next;
  uint8_t window_only_1;  // window-only settings: no keyword, writer line or effect
  uint8_t gapper_count;
  uint8_t gapper_ready;
  uint8_t gamma;
  int32_t gamma_level;
  uint8_t gamma_level_gen;
  uint8_t merge;
  int32_t merge_level;
  uint8_t merge_level_gen;
  uint8_t merge_level_dir;
  uint8_t merge_fader;
  uint8_t merge_swap;
  uint8_t window_only_2;
  uint8_t saturation;
  int32_t saturation_level;
  uint8_t saturation_level_gen;
  uint8_t median;
  uint8_t median_type;
  int32_t median_level;
  uint8_t median_level_gen;
  uint8_t sharpen;
  uint8_t crt;
  uint8_t crt_type;
  uint8_t pixel_sort;
  uint8_t pixel_sort_type;
  uint8_t rgb_split;
  int32_t rgb_split_level;
  uint8_t rgb_split_level_gen;
  uint8_t rgb_split_level_type;
  int32_t rgb_split_rx;
  int32_t rgb_split_ry;
  int32_t rgb_split_gx;
  int32_t rgb_split_gy;
  int32_t rgb_split_bx;
  int32_t rgb_split_by;
  uint8_t rgb_split_r_gen;
  uint8_t rgb_split_g_gen;
  uint8_t rgb_split_b_gen;
  uint8_t rgb_split_r_wrap;
  uint8_t rgb_split_g_wrap;
  uint8_t rgb_split_b_wrap;
  int32_t grad_high_color_r;
  int32_t grad_low_color_r;
  int32_t grad_high_color_g;
  int32_t grad_low_color_g;
  int32_t grad_high_color_b;
  int32_t grad_low_color_b;
  uint8_t grad_map;
  uint8_t grad_map_inv;
  int32_t grad_map_level;
  uint8_t grad_map_level_gen;
  uint8_t grad_map_level_dir;
  uint8_t grad_map_fader;
  int32_t grad_map_pic;
  uint8_t window_only_3[12];  // VECTOR GRAD: map, inv, dir, level
  int32_t grad_interval;
  uint8_t grad_interval_gen;
  uint8_t grad_interval_type;
  int32_t grad_interval_pos;
  uint8_t grad_interval_pos_gen;
  uint8_t overlay;
  int32_t overlay_pic;
  int32_t overlay_pic_len;
  uint8_t overlay_pic_len_gen;
  int32_t overlay_level;
  uint8_t overlay_level_gen;
  uint8_t overlay_level_dir;
  uint8_t overlay_fader;
  int32_t overlay_pos_x;
  int32_t overlay_pos_y;
  uint8_t overlay_pos_gen;
  uint8_t block_swap;
  int32_t block_swap_size;
  uint8_t block_swap_type;
  uint8_t block_swap_size_gen;
  int32_t block_swap_rand;
  uint8_t block_swap_rand_type;
  uint8_t block_swap_rand_gen;
  int32_t block_swap_rand_seed;
  uint8_t window_only_4a[32];  // CORRECTIONS and KEY
  uint8_t hologram;
  uint8_t window_only_4b[8];  // PUSH RGB and POP
  int32_t combo_fade_level;
  uint8_t trashhold_fade;
  uint8_t dither_fade;
  uint8_t difference_fade;
  uint8_t flip_hor_fade;
  uint8_t flip_ver_fade;
  uint8_t mirror_hor_fade;
  uint8_t mirror_ver_fade;
  uint8_t mirror_hor_cross_fade;
  uint8_t mirror_ver_cross_fade;
  uint8_t _3dplane_angle_control;
  uint8_t histodistort;
  int32_t histodistort_level;
  uint8_t histodistort_level_gen;
  uint8_t tile;
  int32_t tile_size;
  uint8_t tile_size_gen;
  uint8_t kaleido;
  int32_t kaleido_size;
  uint8_t kaleido_size_gen;
  int32_t kaleido_rot;
  int32_t kaleido_pos_x;
  int32_t kaleido_pos_y;
  uint8_t kaleido_type;
  uint8_t anaglyph;
  int32_t anaglyph_level;
  uint8_t anaglyph_level_gen;
  uint8_t anaglyph_type;
  uint8_t _3dplane;
  uint8_t _3dplane_angle_gen;
  int32_t _3dplane_angle_x;
  int32_t _3dplane_angle_y;
  int32_t _3dplane_angle_z;
  int32_t _3dplane_scale;
  int32_t _3dplane_pos_x;
  int32_t _3dplane_pos_y;
  uint8_t raster;
  uint8_t raster_type;
  uint8_t stretch;
  int32_t stretch_level;
  uint8_t stretch_level_gen;
  uint8_t stretch_type;
  uint8_t copper;
  int32_t copper_level;
  uint8_t copper_level_gen;
  uint8_t copper_type;
  uint8_t copper_shade;
  uint8_t rotate_90;
  uint8_t rotate_90_dir;
  uint8_t rotate_90_stretch;
  uint8_t gpf_on;
  uint8_t gpf_fill;
  uint8_t gpf_shader;
  int32_t gpf_alfa;
  int32_t gpf_pixel_start_dist;
  int32_t gpf_pixel_dist;
  int32_t gpf_pixel_similiar;
  int32_t gpf_angle_start;
  int32_t gpf_angle_start_rand;
  int32_t gpf_arc_length;
  int32_t gpf_dist_fade;
  int32_t gpf_steps;
  int32_t gpf_walk_steps;
  param_gen gen[PFX_GENS];             // numbered 1..6 in script lines
  uint32_t pipeline[PFX_EFFECTS];      // run order: effect-table rows
  pfx_position pipeline_pos[PFX_EFFECTS];  // diagram place of each row; y decides the order
};
static_assert(std::is_trivially_copyable_v<posteffect_settings>);

// Clears the block and stores the defaults for a frame of w x h: the cache
// fields -1, zoom2x centre (w >> 1, h >> 1), every generator through
// gen_reset, pipeline 0..59 and every position (0, 0).
void pfx_settings_defaults(posteffect_settings* s, int32_t w, int32_t h);

// The six cache fields -1, so zoom, emboss and offset rebuild their tables.
void pfx_caches_reset(posteffect_settings* s);

// The value an effect uses for a single-value parameter whose stored value
// is *base: mode 1..6 adds the first output of that generator (param_add_wrap:
// clamped to [min, max], or wrapped into it when wrap is set); 76 and 77 give
// the stored value as it was and let the touchpad, when it is aimed at the
// deck, write its new value into *base for the next frame; 0 and every other
// mode give the stored value. Only the touchpad writes *base.
int32_t pfx_gen_value(const posteffect_settings* s, int32_t deck, int32_t* base, uint8_t mode, int32_t min,
                      int32_t max, int32_t wrap);

// The same for a position: 12, 34, 56 add generators 1/2, 3/4, 5/6 to x and
// y, wrapped into [min, max]; 75 takes both from the touchpad; a single-value
// mode leaves the position as it is.
void pfx_gen_position(const posteffect_settings* s, int32_t deck, uint8_t mode, int32_t* x, int32_t* y,
                      int32_t min, int32_t max);
