// The combo fade: each frame of a running fade the deck's live settings are
// computed from the block it had when the fade started and the target
// combo's block. Levels and positions move, switches of effects that can be
// blended stay on and report how they blend, most other switches change at
// half time. Fields no rule names keep their live value until the end copies
// the whole target over the deck.
#include "core/decks/slots.h"
#include "posteffects/combos/combos.h"
#include "posteffects/posteffects.h"

namespace {

// The time axis of one step: e ticks done of t, half time h. Products are
// taken in 64 bits; every division truncates toward zero.
struct fade_time {
  int32_t e, t, h;
  int32_t part(int32_t a, int32_t b) const { return int32_t(a + int64_t(b - a) * e / t); }
  bool first_half() const { return e < h; }
};

// S0: interpolate.
void lerp(const fade_time& f, int32_t* l, int32_t b, int32_t g) { *l = f.part(b, g); }

// S1: the before value until half time, then the target's.
template <class T>
void half(const fade_time& f, T* l, T b, T g) {
  *l = f.first_half() ? b : g;
}

// S2: a level whose off side counts at the rest level.
void switched(const fade_time& f, uint8_t* s, uint8_t bs, uint8_t gs, int32_t* v, int32_t bv, int32_t gv,
              int32_t rest) {
  *v = f.part(bs ? bv : rest, gs ? gv : rest);
  *s = bs ? bs : gs;
}

// S3: a switched level with a mode.
template <class M>
void switched_mode(const fade_time& f, uint8_t* s, uint8_t bs, uint8_t gs, M* m, M bm, M gm, int32_t* v, int32_t bv,
                   int32_t gv, int32_t rest) {
  if (bs && gs && bm != gm && bv && gv) {
    if (f.first_half()) {
      *v = int32_t(bv + int64_t(rest - bv) * f.e / f.h);
      *m = bm;
    } else {
      *v = int32_t(rest + int64_t(gv - rest) * (f.e - f.h) / f.h);
      *m = gm;
    }
    return;
  }
  const int32_t b = bs ? bv : rest, g = gs ? gv : rest;
  *v = f.part(b, g);
  *s = bs ? bs : gs;
  *m = g && gs ? gm : bm;
}

// S4: a switch that a delux fade keeps on and blends (state 1 out, 2 in).
void delux_switch(const fade_time& f, uint8_t delux, uint8_t* s, uint8_t bs, uint8_t gs, uint8_t* state) {
  if (!delux) {
    half(f, s, bs, gs);
    *state = 0;
    return;
  }
  *s = bs ? bs : gs;
  *state = bs && !gs ? 1 : !bs && gs ? 2 : 0;
}

// Generators 1..4: the four amounts fall to 0 at half time, then rise to the
// target's.
void gen_amount(const fade_time& f, int32_t* l, int32_t b, int32_t g) {
  *l = f.first_half() ? int32_t(b - int64_t(b) * f.e / f.h) : int32_t(int64_t(g) * (f.e - f.h) / f.h);
}

}  // namespace

combo_module combos;

void combo_fade_switched_level(int32_t* level, int32_t level_b, int32_t level_g, uint8_t* sw, uint8_t sw_b,
                               uint8_t sw_g, uint8_t* mode, uint8_t mode_b, uint8_t mode_g, int32_t e, int32_t t) {
  if (t <= 0) return;
  const fade_time f{e, t, t / 2};
  if (f.h <= 0) return;
  switched_mode(f, sw, sw_b, sw_g, mode, mode_b, mode_g, level, level_b, level_g, 0);
}

void combo_fade_step(int32_t deck) {
  if (deck < 0 || deck >= PFX_DECKS) return;
  auto* l = static_cast<posteffect_settings*>(fx_chain[deck]);
  const combo_player& p = pfx.combo_players[deck];
  if (!l || p.fade_target < 0 || p.fade_target >= COMBO_ROWS) return;
  const posteffect_settings* gp = pfx.combo_table[p.fade_target].settings;
  const int32_t t = 10 * p.fade_time;
  // Without a combo or a length the fade's end does all there is to do.
  if (!gp || t < 2) return;
  const posteffect_settings& b = p.before;
  const posteffect_settings& g = *gp;
  const fade_time f{p.fade_elapsed, t, t / 2};
  const uint8_t delux = p.autochange_fade_delux;

#define S0(x) lerp(f, &l->x, b.x, g.x)
#define S1(x) half(f, &l->x, b.x, g.x)
#define S2(sw, v, rest) switched(f, &l->sw, b.sw, g.sw, &l->v, b.v, g.v, rest)
#define S3(sw, m, v, rest) switched_mode(f, &l->sw, b.sw, g.sw, &l->m, b.m, g.m, &l->v, b.v, g.v, rest)
#define S4(sw, state) delux_switch(f, delux, &l->sw, b.sw, g.sw, &l->state)

  lerp(f, &l->pos_x, b.pos_x, p.target_pos_x);
  lerp(f, &l->pos_y, b.pos_y, p.target_pos_y);
  S0(high_color_r);
  S0(high_color_g);
  S0(high_color_b);
  S0(low_color_r);
  S0(low_color_g);
  S0(low_color_b);
  S0(red_level);
  S0(green_level);
  S0(blue_level);
  S0(strobo_delay);
  S1(strobo_xfd);
  S1(gray);
  S1(nega);
  S1(strobo);
  S0(zoom2x_pos_x);
  S0(zoom2x_pos_y);
  S1(zoom2x);
  l->zoom2x_dir = l->zoom2x;
  S2(zoom, zoom_size, 0);
  S2(mosaic, mosaic_size, 0);
  S1(mosaic816);
  S1(mosaic816_type);
  S2(hue, hue_level, 0);
  S2(posterize, posterize_level, 0);
  S2(saturation, saturation_level, 64);
  S2(gamma, gamma_level, 127);
  S2(pixelate_interpol, pixelate_interpol_size, 0);
  S2(gausian, gausian_size, 4);
  S2(emboss_blur, emboss_blur_size, 0);
  S2(tile, tile_size, 0);
  S1(blur);
  S1(blur_size);
  S0(trashhold_level);
  S4(trashhold, trashhold_fade);
  S1(trashhold_mix);
  S0(dither_level);
  S4(dither, dither_fade);
  S1(dither_type);

  // Difference: a delux fade holds the side that has it on and blends.
  if (delux && b.difference && !g.difference) {
    l->difference = b.difference;
    l->difference_type = b.difference_type;
    l->difference_fade = 1;
  } else if (delux && !b.difference && g.difference) {
    l->difference = g.difference;
    l->difference_type = g.difference_type;
    l->difference_fade = 2;
  } else {
    S1(difference);
    S1(difference_type);
    l->difference_fade = 0;
  }

  struct flip_field {
    uint8_t posteffect_settings::*sw;
    uint8_t posteffect_settings::*state;
  };
  static constexpr flip_field flips[] = {
      {&posteffect_settings::flip_hor, &posteffect_settings::flip_hor_fade},
      {&posteffect_settings::flip_ver, &posteffect_settings::flip_ver_fade},
      {&posteffect_settings::mirror_hor, &posteffect_settings::mirror_hor_fade},
      {&posteffect_settings::mirror_ver, &posteffect_settings::mirror_ver_fade},
      {&posteffect_settings::mirror_hor_cross, &posteffect_settings::mirror_hor_cross_fade},
      {&posteffect_settings::mirror_ver_cross, &posteffect_settings::mirror_ver_cross_fade},
  };
  for (const flip_field& k : flips) {
    const uint8_t bs = b.*k.sw, gs = g.*k.sw;
    if (!delux) {
      half(f, &(l->*k.sw), bs, gs);
      l->*k.state = 0;
    } else if (bs && !gs) {
      l->*k.sw = bs;
      l->*k.state = 1;
    } else if (!bs && gs) {
      l->*k.sw = gs;
      l->*k.state = 2;
    } else {
      l->*k.sw = bs;
      l->*k.state = 0;
    }
  }

  S3(feedback, feedback_fader, feedback_level, 0);
  S3(merge, merge_fader, merge_level, 0);
  S3(emboss, emboss_type, emboss_level, 0);
  S3(offset, offset_map, offset_level, 0);
  S3(luma_blur, luma_blur_type, luma_blur_size, 0);
  S3(luma_pixel, luma_pixel_type, luma_pixel_size, 0);
  S3(vertical3d, vertical3d_type, vertical3d_size, 0);
  S3(_3dsphere, _3dsphere_type, _3dsphere_size, 0);
  S3(stretch, stretch_type, stretch_level, 0);
  S3(copper, copper_type, copper_level, 0);
  S1(copper_shade);
  S3(vectorize, vectorize_type, vectorize_level, 200);
  S3(kaleido, kaleido_type, kaleido_size, 256);
  S0(kaleido_rot);
  S0(kaleido_pos_x);
  S0(kaleido_pos_y);
  // Contour uses the same schedule, resting at step 16.
  S3(countour, countour_type, countour_step, 16);
  l->_3dplane = b._3dplane | g._3dplane;
  S0(_3dplane_angle_x);
  S0(_3dplane_angle_y);
  S0(_3dplane_angle_z);
  S0(_3dplane_scale);
  S0(_3dplane_pos_x);
  S0(_3dplane_pos_y);
  S1(font);
  S1(font_face);
  S1(font_mix);
  S1(raster);
  S1(raster_type);
  S1(modulo);
  S1(modulo_type);

  S1(zoom_size_gen);
  S1(mosaic_size_gen);
  S1(vectorize_level_gen);
  S1(trashhold_level_gen);
  S1(posterize_level_gen);
  S1(dither_level_gen);
  S1(red_level_gen);
  S1(green_level_gen);
  S1(blue_level_gen);
  S1(hue_level_gen);
  S1(vertical3d_size_gen);
  S1(_3dsphere_size_gen);
  S1(luma_pixel_size_gen);
  S1(luma_blur_size_gen);
  S1(emboss_blur_size_gen);
  S1(pixelate_interpol_size_gen);
  S1(offset_level_gen);
  S1(gausian_size_gen);
  S1(countour_step_gen);
  S1(feedback_level_gen);
  S1(gamma_level_gen);
  S1(merge_level_gen);
  S1(saturation_level_gen);
  S1(histodistort_level_gen);
  S1(copper_level_gen);
  S1(kaleido_size_gen);
  S1(tile_size_gen);
  S1(_3dplane_angle_gen);
  S1(_3dplane_angle_control);

#undef S0
#undef S1
#undef S2
#undef S3
#undef S4

  for (int i = 0; i < 4; ++i) {
    gen_amount(f, &l->gen[i].rand, b.gen[i].rand, g.gen[i].rand);
    gen_amount(f, &l->gen[i].sin, b.gen[i].sin, g.gen[i].sin);
    gen_amount(f, &l->gen[i].freq, b.gen[i].freq, g.gen[i].freq);
    gen_amount(f, &l->gen[i].hold, b.gen[i].hold, g.gen[i].hold);
  }
  for (int i = 0; i < PFX_EFFECTS; ++i) {
    lerp(f, &l->pipeline_pos[i].x, b.pipeline_pos[i].x, g.pipeline_pos[i].x);
    lerp(f, &l->pipeline_pos[i].y, b.pipeline_pos[i].y, g.pipeline_pos[i].y);
  }
  combos.gui_redraw = 1;
}
