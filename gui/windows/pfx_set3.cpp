// The third page of post-effect controls: median, pixel sort, CRT raster,
// RGB split, gradient map and vector gradient, gradient shade, sharpen,
// corrections, key, overlay, push RGB, block swap and the generators 5
// and 6. The vector gradient, corrections, key and push RGB settings have
// no script keyword and live in the window-only bytes of the settings.
#include "gfx/imgcache.h"
#include "gui/core/cells.h"
#include "gui/core/state.h"
#include "gui/windows/pfx_build.h"
#include "mixer/modes/fader.h"

namespace {

// Builds the widget table of the SET 3 page and supplies the small callbacks its widgets need.
// pfx_set3_table points the controls straight at fields of the settings work copy, or at getter
// and setter pairs where a byte has to serve a control that works in int32_t, so an edit lands in
// the work copy at once. The preview callbacks swap a thumbnail when its index differs from the
// one remembered in pfxw, and let the wheel step that index. Controls limited by a loaded count
// are built with a maximum of 0 and recorded in pfx_ranged, to get their real limits later.
constexpr const char* FADERS_ALPHA[11] = {"CRS", "LUM", "LSH", "COL", "ADD", "ADS",
                                          "DIF", "OFF", "LMC", "LCI", "ALF"};
constexpr const char* CHANNELS[7] = {"~183~R~182~", "~183~G~182~", "~183~B~182~", "RG~182~", "GB~182~", "RB~182~",
                                     "RGB"};

// The builder fills this vector, and static storage keeps the rows alive after the builder itself
// has gone.
std::vector<gui_placement> set3_page;

using S = posteffect_settings;
// The byte is chosen by template argument because bar_cb and number_cb take plain function
// pointers, which cannot carry an index. VG_GET<VG_LEVEL> and VG_SET<VG_LEVEL>, for example, both
// work on byte 4 of window_only_3.
template <int I>
constexpr auto VG_GET = pfx_get_byte<&S::window_only_3, I>;
template <int I>
constexpr auto VG_SET = pfx_set_byte<&S::window_only_3, I>;
template <int I>
constexpr auto W4_GET = pfx_get_byte<&S::window_only_4a, I>;
template <int I>
constexpr auto W4_SET = pfx_set_byte<&S::window_only_4a, I>;

// ---- previews: fader maps (one shared cache) and overlay pictures ----

int32_t fader_maps() { return pfx_svc.fader_map_count(); }

void fader_preview_show(wt_picture_def* d, int32_t i) {
  // The update runs again and again, so an unchanged index must leave here without asking for a
  // repaint. caches_reset puts -1 in the remembered index, which makes the first valid map count
  // as a change.
  if (i == pfxw.fader_map_shown) return;
  pfxw.fader_map_shown = i;
  // The index must be below both the loaded count and the array size before it may address
  // fadermaps; anything else clears the picture.
  d->pic = i >= 0 && i < fader_maps() && i < FADERMAP_MAX ? &fadermaps[i].thumb : nullptr;
  d->redraw = gui_redraw_frames;
}
void grad_preview_update(wt_picture_def* d) { fader_preview_show(d, pfx_work().grad_map_pic); }
void grad_preview_input(wt_picture_def*) {
  if (gui_hit(0, 0, 31, 23)) pfx_wheel_wrap(&pfx_work().grad_map_pic, fader_maps());
}
void vector_preview_update(wt_picture_def* d) { fader_preview_show(d, pfx_work().window_only_3[VG_MAP]); }
void vector_preview_input(wt_picture_def*) {
  if (!gui_hit(0, 0, 31, 23)) return;
  // The setting is one byte but pfx_wheel_wrap works through an int32_t pointer, so the value goes
  // through a local copy and is narrowed again afterwards. Passing the byte's own address would
  // touch its neighbours in window_only_3.
  int32_t v = pfx_work().window_only_3[VG_MAP];
  pfx_wheel_wrap(&v, fader_maps());
  pfx_work().window_only_3[VG_MAP] = uint8_t(v);
}

void overlay_preview_update(wt_picture_def* d) {
  const int32_t i = pfx_work().overlay_pic;
  if (i == pfxw.overlay_shown) return;
  pfxw.overlay_shown = i;
  // Two lookups lead to the thumbnail: overlay_pic selects a slot of pfx_overlay_list, and that
  // slot holds an image cache index. Each index is checked against its own count, so an unlisted
  // overlay or a stale entry shows no picture.
  const bool listed = i >= 0 && i < pfx.pfx_overlay_count && i < PFX_OVERLAY_MAX;
  const int32_t entry = listed ? pfx.pfx_overlay_list[i] : -1;
  d->pic = entry >= 0 && entry < imgcache_count() ? imgcache_thumb(entry) : nullptr;
  d->redraw = gui_redraw_frames;
}
void overlay_preview_input(wt_picture_def*) {
  if (gui_hit(0, 0, 31, 23)) pfx_wheel_wrap(&pfx_work().overlay_pic, pfx.pfx_overlay_count);
}

// ---- fit the block size to the frame ----

void block_fit() {
  // Lowers the block size one step at a time until whole blocks fill the frame, and never raises
  // it. With a 640 x 480 frame and a size of 100, type 0 stops at 80, which divides both sides,
  // while type 2 looks at the height alone and stops at 96. The search ends at 16 whether or not
  // 16 fits, and a size already at or below 16 is left as it is, so the remainder is never taken
  // by zero.
  posteffect_settings& s = pfx_work();
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  auto fits = [&](int32_t n) {
    // The cases follow the order of the type button on the page: 0 is SQR and needs both sides, 1
    // is HOR and 2 is VER.
    switch (s.block_swap_type) {
      case 1: return w % n == 0;
      case 2: return h % n == 0;
      default: return w % n == 0 && h % n == 0;
    }
  };
  while (s.block_swap_size > 16 && !fits(s.block_swap_size)) s.block_swap_size--;
}

// ---- page frame: no bottom strip on this page ----

constexpr pfx_separators SET3_SEPARATORS = {{46}, {5, 10, 14, 34}, {12, 25, 32, 34}, {17, 19, 25, 32}, 0, 0};

// One RGB split colour: pad, wrap switch, x and y fields, pair link.
void split_block(pfx_page_builder& b, int32_t row, const char* label, int32_t* x, int32_t* y, uint8_t* wrap,
                 uint8_t* gen) {
  b.label(14, row, label);
  // The pad and the two number fields below share the same x and y, so their limits of -96 to 96
  // have to be changed together.
  b.pad(1, row, x, y, -96, 96, -96, 96, 33, 33, pfx_pad_cross);
  b.toggle(6, row, wrap, PFX_SW("#02#wrap~166~"));
  b.number(6, row + 1, x, -96, 96, "#02#~169~x");
  b.number(6, row + 2, y, -96, 96, "#02#~169~y");
  b.link(6, row + 3, gen, 56, 12);
}

// Four bars, a switch and four fields with their links: CORRECTIONS or KEY.
template <int ON, int V0, int G0>
void value_block(pfx_page_builder& b, int32_t row, const char* off, const char* on, const char* const (&bars)[4],
                 const char* const (&fields)[4], const int32_t (&hi)[4]) {
  // The template arguments are byte positions in window_only_4a. The four values must be
  // consecutive from V0 and their links consecutive from G0, as the enum lays them out. For KEY,
  // V0 is 10 and G0 is 14, so the last bar edits byte 13 and its link is byte 17. Inserting an
  // enum entry inside either run would shift controls onto the wrong bytes.
  uint8_t* bytes = pfx_work().window_only_4a;
  constexpr int32_t (*GETS[4])() = {W4_GET<V0>, W4_GET<V0 + 1>, W4_GET<V0 + 2>, W4_GET<V0 + 3>};
  constexpr void (*SETS[4])(int32_t) = {W4_SET<V0>, W4_SET<V0 + 1>, W4_SET<V0 + 2>, W4_SET<V0 + 3>};
  // Bars stand four columns apart, at columns 1, 5, 9 and 13, which leaves column 17 for the
  // switch and the fields.
  for (int32_t k = 0; k < 4; k++) b.bar_cb(1 + 4 * k, row, GETS[k], SETS[k], 0, hi[k], bars[k]);
  b.toggle(17, row, bytes + ON, off, on);
  for (int32_t k = 0; k < 4; k++) {
    b.number_cb(17, row + 1 + k, GETS[k], SETS[k], 0, hi[k], fields[k]);
    b.link(25, row + 1 + k, bytes + G0 + k, 5, 6);
  }
}

}  // namespace

const gui_placement* pfx_set3_table() {
  // The widgets keep addresses inside this object, so the work copy has to stay where it is for as
  // long as the page exists.
  posteffect_settings& s = pfx_work();
  pfx_page_builder b(&set3_page);
  pfx_set_page_head(b, &SET3_SEPARATORS);

  b.number(1, 4, &s.median_level, 0, 127, "~169~~170~#0e#MEDIAN");
  b.knob(1, 1, &s.median_level, 0, 127);
  b.toggle(4, 1, &s.median, PFX_SW("#0e#~159~~166~"));
  b.link(9, 1, &s.median_level_gen, 5, 6);
  b.cycle(5, 2, &s.median_type, {"#0a##00#HOR#0a#", "#0a##00#VER#0a#"});
  b.toggle(1, 6, &s.pixel_sort, PFX_SW("#0e#PIXEL SORT~166~"));
  b.cycle(1, 8, &s.pixel_sort_type, {"#00#ASC~1~", "#00#DES~1~", "#00#ASC~2~", "#00#DES~2~"});
  b.toggle(1, 11, &s.crt, PFX_SW("#0e#CRT RASTER~166~"));
  b.cycle(1, 13, &s.crt_type, {"#00#V~1~", "#00#V~2~", "#00#V~3~"});

  b.number(1, 18, &s.rgb_split_level, 0, 127, "~169~~170~#0e#RGB SPLIT");
  b.knob(1, 15, &s.rgb_split_level, 0, 127);
  b.toggle(4, 15, &s.rgb_split, PFX_SW("#0e#~159~~166~"));
  b.link(9, 15, &s.rgb_split_level_gen, 5, 6);
  b.cycle(5, 16, &s.rgb_split_level_type,
          {"#0a#~183~#00#INT#0a#~182~", "#0a#~183~#00#ROT#0a#~182~", "#0a##00#I+ROT#0a#"});
  // Six buttons beside the pads that do nothing.
  b.add(wt_text_menu, 12, 21,
        wt_text_menu_of<6>{{6, nullptr},
                           {{0, 0, "#09#~135~r~134~", "^HELP^"},
                            {0, 1, "#09#~135~r~134~", "^HELP^"},
                            {0, 5, "#09#~135~r~134~", "^HELP^"},
                            {0, 6, "#09#~135~r~134~", "^HELP^"},
                            {0, 10, "#09#~135~r~134~", "^HELP^"},
                            {0, 11, "#09#~135~r~134~", "^HELP^"}}});
  split_block(b, 20, "#47#r", &s.rgb_split_rx, &s.rgb_split_ry, &s.rgb_split_r_wrap, &s.rgb_split_r_gen);
  split_block(b, 25, "#57#g", &s.rgb_split_gx, &s.rgb_split_gy, &s.rgb_split_g_wrap, &s.rgb_split_g_gen);
  split_block(b, 30, "#60#b", &s.rgb_split_bx, &s.rgb_split_by, &s.rgb_split_b_wrap, &s.rgb_split_b_gen);

  b.label(17, 26, "#0e#GRADIENT SHADE");
  b.number(17, 28, &s.grad_interval, 1, 256, "#02#~169~interval");
  b.cycle(17, 29, &s.grad_interval_type, {"saw", "trg", "sin", "sqr", "rnd"});
  b.link(25, 29, &s.grad_interval_gen, 5, 6);
  b.number(17, 30, &s.grad_interval_pos, 0, 255, "#02#~169~pos");
  b.link(25, 30, &s.grad_interval_pos_gen, 6, 5);
  b.label(40, 26, "#0e#END~167~~156~");
  b.colour(40, 27, &s.grad_high_color_r, &s.grad_high_color_g, &s.grad_high_color_b);
  b.label(33, 26, "#0e#STR~167~~156~");
  b.colour(33, 27, &s.grad_low_color_r, &s.grad_low_color_g, &s.grad_low_color_b);

  b.toggle(17, 1, &s.grad_map, PFX_SW("#0e#GRAD MAP~166~"));
  b.bar(17, 7, &s.grad_map_level, 0, 255);
  b.number(17, 11, &s.grad_map_level, 0, 255, "#02#~169~level");
  b.cycle(21, 7, &s.grad_map_fader, PFX_FADERS);
  b.toggle(21, 8, &s.grad_map_level_dir, PFX_DIR);
  b.link(21, 9, &s.grad_map_level_gen, 5, 6);
  b.preview(17, 3, nullptr, grad_preview_input, grad_preview_update);
  // The number of maps is not fixed when the page is built, so the maximum starts at 0 and the
  // widget is kept in pfx_ranged for the later range update. The vector map and the overlay
  // picture below are handled alike.
  pfx_ranged.grad_map = b.number(22, 3, &s.grad_map_pic, 0, 0, "#02#~169~map");
  b.toggle(22, 4, &s.grad_map_inv, PFX_SW("#02#inv~166~"));

  // Switches and cycle buttons take the address of a byte directly; the level and map controls
  // need the accessor pairs, because bars and number fields work in int32_t.
  uint8_t* vg = s.window_only_3;
  b.toggle(17, 13, vg + VG_ON, PFX_SW("#0e#VECTOR GRAD~166~"));
  b.bar_cb(17, 20, VG_GET<VG_LEVEL>, VG_SET<VG_LEVEL>, 0, 255);
  b.number_cb(17, 24, VG_GET<VG_LEVEL>, VG_SET<VG_LEVEL>, 0, 255, "#02#~169~level");
  b.cycle(21, 20, vg + VG_MIX, PFX_FADERS);
  b.toggle(21, 21, vg + VG_DIR, PFX_DIR);
  b.link(21, 22, &s.window_only_2, 5, 6);
  b.preview(17, 15, nullptr, vector_preview_input, vector_preview_update);
  pfx_ranged.vector_map = b.number_cb(22, 15, VG_GET<VG_MAP>, VG_SET<VG_MAP>, 0, 0, "#02#~169~map");
  b.toggle(22, 16, vg + VG_INV, PFX_SW("#02#inv~166~"));

  b.toggle(17, 33, &s.sharpen, PFX_SW("#0e#SHARPEN~166~"));
  // The first limit is 128 where the others are 255, and value_block applies it to both the bar
  // and the field of that value.
  value_block<CR_ON, CR_CON, CR_CON_GEN>(b, 35, PFX_SW("#0e#CORRECTIONS~166~"),
                                         {"#02#cor", "#02#brt", "#02#crz", "#02#col"},
                                         {"#02#~169~con", "#02#~169~brt", "#02#~169~crz", "#02#~169~col"},
                                         {128, 255, 255, 255});
  value_block<KEY_ON, KEY_LOW, KEY_LOW_GEN>(b, 41, PFX_SW("#0e#KEY~166~"),
                                            {"#02#low", "#02#hi", "#02#col", "#02#fad"},
                                            {"#02#~169~low", "#02#~169~hi", "#02#~169~col", "#02#~169~fad"},
                                            {255, 255, 255, 255});

  b.toggle(33, 1, &s.overlay, PFX_SW("#0e#OVERLAY~166~"));
  b.preview(33, 3, nullptr, overlay_preview_input, overlay_preview_update);
  pfx_ranged.overlay_pic = b.number(38, 3, &s.overlay_pic, 0, 0, "#02#~169~PIC");
  b.number(38, 4, &s.overlay_pic_len, 0, 999, "#02#~169~len");
  b.link(38, 5, &s.overlay_pic_len_gen, 5, 6);
  b.bar(33, 7, &s.overlay_level, 0, 255);
  b.number(33, 11, &s.overlay_level, 0, 255, "#02#~169~level");
  b.cycle(37, 7, &s.overlay_fader, FADERS_ALPHA);
  b.toggle(37, 8, &s.overlay_level_dir, PFX_DIR);
  b.link(37, 9, &s.overlay_level_gen, 5, 6);
  b.pad(33, 13, &s.overlay_pos_x, &s.overlay_pos_y, -960, 960, -960, 960, 33, 33, pfx_pad_cross);
  b.label(38, 13, "#02#pos");
  // The format pads to four characters, sign included, so 5 shows as 0005 and -960 still fits.
  b.number_fmt(38, 14, &s.overlay_pos_x, -960, 960, "%04d#02#~169~x");
  b.number_fmt(38, 15, &s.overlay_pos_y, -960, 960, "%04d#02#~169~y");
  b.link(38, 16, &s.overlay_pos_gen, 56, 12);

  uint8_t* push = s.window_only_4b;
  b.toggle(33, 18, push + PUSH_ON, PFX_SW("#0e#PUSH RGB~166~"));
  b.label(33, 20, "#0e#POP");
  b.toggle(33, 22, push + PUSH_R, PFX_SW("#47#r#0e#~166~"));
  // Each source byte holds an index into CHANNELS, so reordering that array would change what
  // stored settings mean.
  b.cycle(38, 22, push + PUSH_R_SRC, CHANNELS);
  b.toggle(33, 23, push + PUSH_G, PFX_SW("#57#g#0e#~166~"));
  b.cycle(38, 23, push + PUSH_G_SRC, CHANNELS);
  b.toggle(33, 24, push + PUSH_B, PFX_SW("#60#b#0e#~166~"));
  b.cycle(38, 24, push + PUSH_B_SRC, CHANNELS);

  b.toggle(33, 33, &s.block_swap, PFX_SW("#0e#BLOCK SWAP~166~"));
  b.number(33, 39, &s.block_swap_rand, 0, 512, "#02#~169~shuffle");
  b.bar(33, 35, &s.block_swap_rand, 0, 255);
  b.cycle(37, 35, &s.block_swap_rand_type, {"#0a##00#ALL#0a#", "#0a##00#HOR#0a#", "#0a##00#VER#0a#"});
  b.link(37, 36, &s.block_swap_rand_gen, 5, 6);
  b.number(37, 37, &s.block_swap_rand_seed, 0, 256, "#02#~169~seed");
  // The lower limit of 16 is also where block_fit stops, so the button cannot leave a size that
  // this field and the knob do not allow.
  b.number(33, 44, &s.block_swap_size, 16, 512, "#02#~169~blck size");
  b.knob(33, 41, &s.block_swap_size, 16, 512);
  b.cycle(37, 41, &s.block_swap_type, {"#0a##00#SQR#0a#", "#0a##00#HOR#0a#", "#0a##00#VER#0a#"});
  b.link(37, 42, &s.block_swap_size_gen, 5, 6);
  b.add(wt_button, 44, 42, wt_button_def{"#09#a", block_fit, "^HELP^"});

  pfx_gen_panels(b, 4);
  b.rows(pfx_set_shared_rows);
  return b.done();
}
