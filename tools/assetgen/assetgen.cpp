/*
 * Makes the engine's generated data files in memory and writes them to disk. The table
 * assetgen_files ties a pack name and an output path to a maker, a function without arguments that
 * returns the whole file as bytes. assetgen_write walks the table in order, calls the maker and
 * writes the result under the output or the run folder, stopping at the first failure. The picture
 * makers here mostly fill a 32-bit canvas through a per-pixel function and hand it to tga_of,
 * while the mesh, font strip and colour table are put together byte by byte. An empty vector means
 * that a maker failed.
 */
#include "tools/assetgen/assetgen.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gfx/files/gif_anim.h"
#include "gfx/files/tga.h"
#include "gfx/tables.h"
#include "gfx/text/font.h"
#include "tools/assetgen/draw.h"

namespace {

// The launcher's scripts by their place in the generator's tables.
template <int N>
std::vector<uint8_t> launcher_src() {
  // The table's make field is a plain function pointer without arguments, so the index is fixed as
  // a template argument: launcher_src<3> is a function of its own that calls
  // assetgen_launcher_source(3).
  return assetgen_launcher_source(N);
}
// The same adapter for the record scripts, which the table uses with 0 to 3.
template <int N>
std::vector<uint8_t> launcher_rec() {
  return assetgen_launcher_record(N);
}

// The index and the file name are paired only by hand in the table, and the on/off order differs
// between pairs: 0 is fps25 off and 1 is on, but 2 is rec on and 3 is rec off.
template <int N>
std::vector<uint8_t> upbar_icon() {
  return assetgen_upbar_icon(N);
}

}  // namespace

// Columns are pack name, path on disk, maker and disk flag. Rows flagged 0 go flat into the output
// folder under a file name that may differ from the pack name; rows flagged 1 keep their folders
// under the run folder. The null row at the end must stay last, since the walk has no count and
// stops at the first null pack name.
const assetgen_file assetgen_files[] = {
    {"lumenvortex\\coltab.dat", "coltab.dat", assetgen_coltab, 0},
    {"lumenvortex\\dotcol.tga", "dotcol.tga", assetgen_dotcol, 0},
    {"noise\\list.txt", "noise_list.txt", assetgen_noise_list, 0},
    {"noise\\grain.tga", "noise_grain.tga", assetgen_noise_grain, 0},
    {"noise\\bands.tga", "noise_bands.tga", assetgen_noise_bands, 0},
    {"noise\\plasma.tga", "noise_plasma.tga", assetgen_noise_plasma, 0},
    {"noise\\marble.tga", "noise_marble.tga", assetgen_noise_marble, 0},
    {"alfapic\\list.txt", "alfapic_list.txt", assetgen_alfapic_list, 0},
    {"alfapic\\disc.tga", "alfapic_disc.tga", assetgen_alfapic_disc, 0},
    {"alfapic\\ring.tga", "alfapic_ring.tga", assetgen_alfapic_ring, 0},
    {"alfapic\\star.tga", "alfapic_star.tga", assetgen_alfapic_star, 0},
    {"pictures\\pelja\\list.txt", "picblur_list.txt", assetgen_picblur_list, 0},
    {"pictures\\pelja\\glow.tga", "picblur_glow.tga", assetgen_picblur_glow, 0},
    {"pictures\\pelja\\dusk\\list.txt", "picblur_dusk_list.txt", assetgen_picblur_dusk_list, 0},
    {"pictures\\pelja\\dusk\\dusk.tga", "picblur_dusk.tga", assetgen_picblur_dusk, 0},
    {"lumenvortex\\splash.tga", "splash.tga", assetgen_splash, 0},
    {"lumenvortex\\splash_mask.tga", "splash_mask.tga", assetgen_splash_mask, 0},
    {"lumenvortex\\mixer\\testcard.tga", "testcard.tga", assetgen_testcard, 0},
    {"lumenvortex\\mixer\\testcard_digits.tga", "testcard_digits.tga", assetgen_testcard_digits, 0},
    {"lumenvortex\\mixer\\corner.tga", "corner.tga", assetgen_corner, 0},
    {"lumenvortex\\fadermaps\\radial.tga", "fadermap_radial.tga", assetgen_fadermap_radial, 0},
    {"lumenvortex\\fadermaps\\wave.tga", "fadermap_wave.tga", assetgen_fadermap_wave, 0},
    {"lumenvortex\\fadermaps\\spiral.tga", "fadermap_spiral.tga", assetgen_fadermap_spiral, 0},
    {"lumenvortex\\fadermaps\\clouds.tga", "fadermap_clouds.tga", assetgen_fadermap_clouds, 0},
    {"lumenvortex\\motionblur\\mask.tga", "motionblur_mask.tga", assetgen_motionblur_mask, 0},
    {"lumenvortex\\posteffects\\emboss_light.tga", "emboss_light.tga", assetgen_emboss_light, 0},
    {"lumenvortex\\posteffects\\offset\\swirl_x.tga", "offset_swirl_x.tga", assetgen_offset_swirl_x, 0},
    {"lumenvortex\\posteffects\\offset\\swirl_y.tga", "offset_swirl_y.tga", assetgen_offset_swirl_y, 0},
    {"lumenvortex\\posteffects\\offset\\ripple_x.tga", "offset_ripple_x.tga", assetgen_offset_ripple_x, 0},
    {"lumenvortex\\posteffects\\offset\\ripple_y.tga", "offset_ripple_y.tga", assetgen_offset_ripple_y, 0},
    {"lumenvortex\\posteffects\\font\\mono8x8.fnt", "pe_font_8x8.fnt", assetgen_pe_font_8x8, 0},
    {"lumenvortex\\posteffects\\font\\mono8x16.fnt", "pe_font_8x16.fnt", assetgen_pe_font_8x16, 0},
    {"lumenvortex\\posteffects\\font\\mono16.fnt", "pe_font_16x16.fnt", assetgen_pe_font_16x16, 0},
    {"picblock\\round.tga", "picblock_round.tga", assetgen_picblock_round, 0},
    {"3dview\\torus.3d", "torus.3d", assetgen_mesh_torus, 0},
    {"3dview\\knot.3d", "knot.3d", assetgen_mesh_knot, 0},
    {"3dview\\ball.3d", "morph_ball.3d", assetgen_mesh_morph_ball, 0},
    {"3dview\\star.3d", "morph_star.3d", assetgen_mesh_morph_star, 0},
    {"3dview\\blob.3d", "morph_blob.3d", assetgen_mesh_morph_blob, 0},
    {"3dview\\shell.3ds", "shell.3ds", assetgen_mesh_shell_3ds, 0},
    {"lumenvortex\\tavrel\\tavrel.3d", "tavrel_mesh.3d", assetgen_tavrel_mesh, 0},
    {"lumenvortex\\tavrel\\txt3.tga", "tavrel_txt3.tga", assetgen_tavrel_texture, 0},
    {"lumenvortex\\tavrel\\fontterminal12.tga", "tavrel_font.tga", assetgen_tavrel_font, 0},
    {"lumenvortex\\tavrel\\lvx_logo.tga", "tavrel_badge.tga", assetgen_tavrel_badge, 0},
    {"lumenvortex\\gui\\guidev7.fnt", "gui_font.fnt", assetgen_gui_font, 0},
    {"lumenvortex\\gui\\wpe_combo_noicon.tga", "wpe_combo_noicon.tga", assetgen_combo_noicon, 0},
    {"lumenvortex\\gui\\wmix_ccol.tga", "wmix_ccol.tga", assetgen_mixer_colour_bar, 0},
    {"lumenvortex\\gui\\wmix_keycl.tga", "wmix_keycl.tga", assetgen_mixer_key_bar, 0},
    {"lumenvortex\\gui\\pst.tga", "gui_pst.tga", assetgen_presets_title, 0},
    {"lumenvortex\\gui\\pst_sel.tga", "gui_pst_sel.tga", assetgen_presets_marked, 0},
    {"lumenvortex\\gui\\pst_noicon.tga", "gui_pst_noicon.tga", assetgen_presets_noicon, 0},
    {"lumenvortex\\gui\\tml.tga", "gui_tml.tga", assetgen_timeline_title, 0},
    {"lumenvortex\\gui\\tml_cur.tga", "gui_tml_cur.tga", assetgen_timeline_markers, 0},
    {"lumenvortex\\gui\\tml_buttons.tga", "gui_tml_buttons.tga", assetgen_timeline_buttons, 0},
    {"lumenvortex\\gui\\wpesel_sub.tga", "wpesel_sub.tga", assetgen_pfx_tabs, 0},
    {"lumenvortex\\gui\\wpe_pipe_in.tga", "wpe_pipe_in.tga", assetgen_pfx_pipe_in, 0},
    {"lumenvortex\\gui\\wpe_pipe_out.tga", "wpe_pipe_out.tga", assetgen_pfx_pipe_out, 0},
    {"lumenvortex\\gui\\wpe_pipe_order.tga", "wpe_pipe_order.tga", assetgen_pfx_pipe_order, 0},
    {"lumenvortex\\gui\\wpe_combo_sel.tga", "wpe_combo_sel.tga", assetgen_combo_sel, 0},
    {"lumenvortex\\gui\\wpe_combo_seln.tga", "wpe_combo_seln.tga", assetgen_combo_seln, 0},
    {"lumenvortex\\gui\\wsrc_tabs.tga", "wsrc_tabs.tga", assetgen_sources_tabs, 0},
    {"lumenvortex\\gui\\ico_fps25_off.tga", "ico_fps25_off.tga", upbar_icon<0>, 0},
    {"lumenvortex\\gui\\ico_fps25_on.tga", "ico_fps25_on.tga", upbar_icon<1>, 0},
    {"lumenvortex\\gui\\ico_rec_on.tga", "ico_rec_on.tga", upbar_icon<2>, 0},
    {"lumenvortex\\gui\\ico_rec_off.tga", "ico_rec_off.tga", upbar_icon<3>, 0},
    {"lumenvortex\\gui\\ico_snap.tga", "ico_snap.tga", upbar_icon<4>, 0},
    {"lumenvortex\\gui\\ico_preset.tga", "ico_preset.tga", upbar_icon<5>, 0},
    {"lumenvortex\\gui\\ico_off.tga", "ico_off.tga", upbar_icon<6>, 0},
    {"lumenvortex\\gui\\ico_monoscope.tga", "ico_monoscope.tga", upbar_icon<7>, 0},
    {"lumenvortex\\gui\\ico_tavrel.tga", "ico_tavrel.tga", upbar_icon<8>, 0},
    {"lumenvortex\\gui\\ico_setup.tga", "ico_setup.tga", upbar_icon<9>, 0},
    {"lumenvortex\\gui\\ico_structure.tga", "ico_structure.tga", upbar_icon<10>, 0},
    {"lumenvortex\\gui\\ico_lock.tga", "ico_lock.tga", upbar_icon<11>, 0},
    {"lumenvortex\\gui\\winfoview_sel.tga", "winfoview_sel.tga", assetgen_infoview_tabs, 0},
    {"lumenvortex\\gui\\wmain_pages.tga", "wmain_pages.tga", assetgen_main_page_strip, 0},
    {"lumenvortex\\gui\\wmain_tabs.tga", "wmain_tabs.tga", assetgen_main_page_tabs, 0},
    {"lumenvortex\\gui\\wmain_markers.tga", "wmain_markers.tga", assetgen_main_markers, 0},
    {"pelja.tga", "pelja.tga", assetgen_setup_backdrop, 0},
    {"lumenvortex\\info\\cursor.tga", "info_cursor.tga", assetgen_info_cursor, 0},
    {"lumenvortex\\info\\loop_start.tga", "info_loop_start.tga", assetgen_info_loop_start, 0},
    {"lumenvortex\\info\\loop_end.tga", "info_loop_end.tga", assetgen_info_loop_end, 0},
    {"lumenvortex\\info\\loop_run.tga", "info_loop_run.tga", assetgen_info_loop_run, 0},
    {"lumenvortex\\info\\focus0.tga", "info_focus0.tga", assetgen_info_focus0, 0},
    {"lumenvortex\\info\\focus1.tga", "info_focus1.tga", assetgen_info_focus1, 0},
    {"lumenvortex\\info\\focus2.tga", "info_focus2.tga", assetgen_info_focus2, 0},
    {"lumenvortex\\info\\focus4.tga", "info_focus4.tga", assetgen_info_focus4, 0},
    {"lumenvortex\\info\\focus5.tga", "info_focus5.tga", assetgen_info_focus5, 0},
    {"lumenvortex\\info\\focus6.tga", "info_focus6.tga", assetgen_info_focus6, 0},
    {"lumenvortex\\info\\volume_on.tga", "info_volume_on.tga", assetgen_info_volume_on, 0},
    {"lumenvortex\\info\\volume_off.tga", "info_volume_off.tga", assetgen_info_volume_off, 0},
    {"lumenvortex\\launcher\\list.txt", "launcher_list.txt", assetgen_launcher_list, 0},
    {"lumenvortex\\launcher\\sources\\noise.lvs", "launcher_src_noise.lvs", launcher_src<0>, 0},
    {"lumenvortex\\launcher\\sources\\render.lvs", "launcher_src_render.lvs", launcher_src<1>, 0},
    {"lumenvortex\\launcher\\sources\\picplasma.lvs", "launcher_src_picplasma.lvs", launcher_src<2>, 0},
    {"lumenvortex\\launcher\\sources\\picwave.lvs", "launcher_src_picwave.lvs", launcher_src<3>, 0},
    {"lumenvortex\\launcher\\sources\\picmaze.lvs", "launcher_src_picmaze.lvs", launcher_src<4>, 0},
    {"lumenvortex\\launcher\\sources\\genetron.lvs", "launcher_src_genetron.lvs", launcher_src<5>, 0},
    {"lumenvortex\\launcher\\sources\\qd-3d.lvs", "launcher_src_qd-3d.lvs", launcher_src<6>, 0},
    {"lumenvortex\\launcher\\sources\\alfapic.lvs", "launcher_src_alfapic.lvs", launcher_src<7>, 0},
    {"lumenvortex\\launcher\\records\\sweep.lvt", "launcher_rec_sweep.lvt", launcher_rec<0>, 0},
    {"lumenvortex\\launcher\\records\\blend.lvt", "launcher_rec_blend.lvt", launcher_rec<1>, 0},
    {"lumenvortex\\launcher\\records\\glow.lvt", "launcher_rec_glow.lvt", launcher_rec<2>, 0},
    {"lumenvortex\\launcher\\records\\flash.lvt", "launcher_rec_flash.lvt", launcher_rec<3>, 0},
    {"lumenvortex\\combos\\lvx-glow.tga", "dat/lumenvortex/combos/lvx-glow.tga", assetgen_combo_icon_glow, 1},
    {"lumenvortex\\combos\\lvx-edges.tga", "dat/lumenvortex/combos/lvx-edges.tga", assetgen_combo_icon_edges, 1},
    {"lumenvortex\\combos\\lvx-drift.tga", "dat/lumenvortex/combos/lvx-drift.tga", assetgen_combo_icon_drift, 1},
    {"pictures\\pelja\\browse\\dunes.jpg", "dat/pictures/pelja/browse/dunes.jpg", assetgen_browse_dunes, 1},
    {"pictures\\pelja\\browse\\reef.jpg", "dat/pictures/pelja/browse/reef.jpg", assetgen_browse_reef, 1},
    {"pictures\\pelja\\orbit.gif", "dat/pictures/pelja/orbit.gif", assetgen_picblur_anim, 1},
    {nullptr, nullptr, nullptr, 0},
};

std::vector<uint8_t> assetgen_coltab() {
  std::vector<uint8_t> t(GFX_COLTAB_BYTES);
  // Row r starts at r * 256, so the loops fill indices 0 to 255 * 256 + 255 = 65535 and
  // GFX_COLTAB_BYTES must be at least 65536.
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) t[r * 256 + c] = gfx_coltab_byte(r, c);
  return t;
}

std::vector<uint8_t> assetgen_dotcol() {
  std::vector<uint8_t> f(TGA_HEADER_BYTES);
  // Type 2 is TGA's uncompressed true colour. The width given here has to equal the number of
  // colours appended below, or the header and the pixel data disagree.
  tga_header_fill(f.data(), 2, GFX_DOT_COLOURS, 1, 32);
  for (uint32_t c : gfx_dot_colours_builtin) {
    // TGA stores a pixel as blue, green, red, alpha, which is the colour's low byte first. The top
    // byte of the table's value is dropped for a fixed 255: 0x00FF8020 becomes 20 80 FF FF.
    const uint8_t px[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255};
    f.insert(f.end(), px, px + 4);
  }
  return f;
}


// The names match the rows under "noise\\" in assetgen_files, so renaming a picture means changing
// both places.
std::vector<uint8_t> assetgen_noise_list() { return text_bytes("# the noise source's pictures\ngrain.tga\nbands.tga\nplasma.tga\nmarble.tga\n"); }



std::vector<uint8_t> assetgen_alfapic_list() { return text_bytes("disc.tga\nring.tga\nstar.tga\n"); }

// Soft shapes whose alpha carries the outline, so that the layers blend.
std::vector<uint8_t> assetgen_alfapic_disc() {
  canvas32 c(256, 256);
  canvas_fill(c, [](int32_t x, int32_t y) {
    // The centre lies between pixels 127 and 128, which keeps the shape symmetrical on an
    // even-sized canvas. d is 0 there, 1 at radius 128 and about 1.41 in the corners.
    const double d = std::hypot(x - 127.5, y - 127.5) / 128;
    // The factor 400 overshoots 255 on purpose of the clamp: alpha stays full up to d = 0.3625,
    // about radius 46, then falls to 0 at radius 128. Beyond that the value is negative and the
    // clamp holds it at 0.
    const uint32_t a = clamp_byte((1 - d) * 400);
    return a << 24 | uint32_t(clamp_byte(255 - d * 80)) << 16 | uint32_t(clamp_byte(160 + d * 60)) << 8 | 40u;
  });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_alfapic_ring() {
  canvas32 c(256, 256);
  canvas_fill(c, [](int32_t x, int32_t y) {
    // The distance is measured from a circle of radius 90, not from the centre, so alpha is 255 on
    // that circle and reaches 0 at radii 60 and 120. At radius 105, d is 0.5 and alpha about 127.
    const double d = std::fabs(std::hypot(x - 127.5, y - 127.5) - 90) / 30;
    const uint32_t a = clamp_byte((1 - d) * 255);
    return a << 24 | 0x30u << 16 | uint32_t(clamp_byte(120 + x / 2)) << 8 | uint32_t(clamp_byte(255 - y / 3));
  });
  return tga_of(c);
}

// The dusk bank has its own list and picture in the pack, but orbit.gif and the browse folder's
// pictures are disk rows of the table. With an empty run folder they are not written, though this
// list still names them.
std::vector<uint8_t> assetgen_picblur_list() { return text_bytes("a glow.tga\nbank,1,dusk,noload\no orbit.gif\nb <browse> browse\n"); }
std::vector<uint8_t> assetgen_picblur_dusk_list() { return text_bytes("d dusk.tga\n"); }

// A warm glow and a dusk sky for the picblur source's main list and its
// bank loaded on demand.
std::vector<uint8_t> assetgen_picblur_glow() {
  canvas32 c(320, 240);
  canvas_fill(c, [](int32_t x, int32_t y) {
    // The corner (0, 0) is exactly 200 from the centre (a 160-120-200 triangle), so d runs from 0
    // to 1 over the picture. Red falls from 255 to 55 and green from 180 to 20.
    const double d = std::hypot(x - 160.0, y - 120.0) / 200;
    return 0xFF000000u | uint32_t(clamp_byte(255 - d * 200)) << 16 | uint32_t(clamp_byte(180 - d * 160)) << 8 |
           uint32_t(clamp_byte(60 + x / 8));
  });
  return tga_of(c);
}

std::vector<uint8_t> assetgen_picblur_dusk() {
  canvas32 c(400, 300);
  canvas_fill(c, [](int32_t x, int32_t y) {
    // Integer steps down the 300 rows take red from 40 to 189 and blue from 200 to 51, while green
    // rises from 20 to 69 across the width. No channel reaches its clamp.
    return 0xFF000000u | uint32_t(clamp_byte(40 + y / 2)) << 16 | uint32_t(clamp_byte(20 + x / 8)) << 8 |
           uint32_t(clamp_byte(200 - y / 2));
  });
  return tga_of(c);
}

namespace {

// Shifting the value out low byte first gives the same file whatever the host's byte order: 0x180
// becomes 80 01 00 00.
void put_u32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
}
// memcpy takes the float's bit pattern without breaking the aliasing rules, and put_u32 then fixes
// the byte order. It relies on a 4-byte float.
void put_f32(std::vector<uint8_t>& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put_u32(b, v);
}

}  // namespace

// A torus of 32 x 12 quads (768 faces), ring radius 14 and tube radius 4,
// lying in the file's x-y plane (z is up), the texture wrapped once.
std::vector<uint8_t> assetgen_tavrel_mesh() {
  constexpr int N = 32, M = 12;
  std::vector<uint8_t> b;
  put_u32(b, 1);
  // Vertices are (32 + 1) * (12 + 1) = 429. The row and column at the seams are stored twice, at
  // the same place but with texture coordinate 1 instead of 0; with shared vertices the last quads
  // would squeeze the whole texture backwards into one step.
  put_u32(b, (N + 1) * (M + 1));
  put_u32(b, 2 * N * M);
  for (int i = 0; i <= N; ++i)
    for (int j = 0; j <= M; ++j) {
      const double a = 2 * M_PI * i / N, t = 2 * M_PI * j / M;
      const double r = 14 + 4 * std::cos(t);
      // Five floats a vertex, 20 bytes: position x, y, z, then the two texture coordinates. The
      // vertex order, j running fastest, is what the index function below counts on.
      for (double v : {r * std::cos(a), r * std::sin(a), 4 * std::sin(t), double(i) / N, double(j) / M})
        put_f32(b, float(v));
    }
  // Maps a grid point to its vertex number: at(2, 3) is 2 * 13 + 3 = 29. The highest is 428; a
  // finer grid must stay within 65536 vertices, because faces store 16-bit indices.
  auto at = [](int i, int j) { return uint32_t(i * (M + 1) + j); };
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < M; ++j) {
      // Splits the quad along one diagonal, with both triangles going round in the same direction
      // so that they face the same side. For i = j = 0 they are 0, 13, 14 and 0, 14, 1.
      const uint32_t q[2][3] = {{at(i, j), at(i + 1, j), at(i + 1, j + 1)}, {at(i, j), at(i + 1, j + 1), at(i, j + 1)}};
      for (const auto& f : q) {
        for (uint32_t k : f) b.push_back(uint8_t(k)), b.push_back(uint8_t(k >> 8));
        // Two zero bytes fill the face record up to 8 bytes after its three 16-bit indices.
        b.push_back(0), b.push_back(0);
      }
    }
  return b;
}

// 256 x 256 bands of warm colour for the scrolling texture window.
std::vector<uint8_t> assetgen_tavrel_texture() {
  canvas32 c(256, 256);
  canvas_fill(c, [](int32_t x, int32_t y) {
    // band swings between 0 and 1 with a period of about 64 rows, so nearly four whole bands fit
    // the 256 rows and the top and bottom edges almost meet. The inner sine bends the bands
    // sideways by up to 2 radians.
    const double band = 0.5 + 0.5 * std::sin(y * 0.098 + std::sin(x * 0.05) * 2);
    // Noise of 0 to 31, added to red and blue but not to green. Red can reach 90 + 150 + 31 = 271,
    // so the clamp is needed.
    const uint32_t g = grain(uint32_t(x), uint32_t(y)) & 31;
    return 0xFF000000u | uint32_t(clamp_byte(90 + band * 150 + g)) << 16 | uint32_t(clamp_byte(30 + band * 90)) << 8 |
           uint32_t(clamp_byte(20 + (1 - band) * 60 + g));
  });
  return tga_of(c);
}

// The picture font of the text drawer: codes 32..126 of the 8 x 14 built-in
// font side by side in an 8-bit strip, ink 255, each glyph followed by a
// marker column of 127, and a marker row below the glyphs.
std::vector<uint8_t> assetgen_tavrel_font() {
  const font_record& f = font_records[5];
  constexpr int first = 32, last = 126, cell = 8;
  // 95 codes of 9 columns, the ninth being the separator, make the strip 855 pixels wide. The
  // extra row holds the marker under the glyphs.
  const int32_t w = (last - first + 1) * (cell + 1), h = f.glyph_height + 1;
  std::vector<uint8_t> out(TGA_HEADER_BYTES);
  tga_header_fill(out.data(), 3, w, h, 8);
  for (int32_t y = h - 1; y >= 0; --y)  // rows bottom-up
    for (int32_t x = 0; x < w; ++x) {
      // Splits the strip's column into character and column within its cell: x = 20 gives code 32
      // + 2 = 34 and col 2.
      const int code = first + x / (cell + 1), col = x % (cell + 1);
      uint8_t v = 0;
      if (y == h - 1) {
        // In the marker row only the leftmost pixel is 127, the rest 0.
        v = x == 0 ? 127 : 0;
      } else if (col == cell) {
        // Likewise only the top pixel of a separator column is 127; below it the column is 0, the
        // same as the paper.
        v = y == 0 ? 127 : 0;
      } else {
        // Glyphs lie one after another, glyph_height rows each, counted from first_code, which
        // must not be above 32. Only the first byte of a row is read, enough for a cell 8 wide.
        const uint8_t bits = f.bits[f.bytes_per_row * (f.glyph_height * (code - f.first_code) + y)];
        // The most significant bit is the leftmost pixel, so col 0 tests bit 7.
        v = (bits >> (7 - col)) & 1 ? 255 : 0;
      }
      out.push_back(v);
    }
  return out;
}

// The small badge beside the credits: a framed plate that fades to the right.
std::vector<uint8_t> assetgen_tavrel_badge() {
  canvas32 c(64, 24);
  canvas_fill(c, [](int32_t x, int32_t y) {
    const bool frame = x == 0 || y == 0 || x == 63 || y == 23;
    // The plate fades from 98 at x = 1 to 7 at x = 62. Green takes three quarters and blue a third
    // of the value, so the frame's 160 becomes 160, 120, 53.
    const uint32_t v = frame ? 160 : uint32_t(clamp_byte(100 - x * 1.5));
    return 0xFF000000u | v << 16 | (v * 3 / 4) << 8 | v / 3;
  });
  return tga_of(c);
}

// The picblur folder's GIF animation: a glowing dot orbiting a ring, eight
// frames. The animation writer works on a file, so the bytes come back
// through a scratch file.
std::vector<uint8_t> assetgen_picblur_anim() {
  const int32_t w = 160, h = 120;
  // The calls pass no handle, so the animation under construction lives in the writer itself:
  // begin, add frames, write, free must run in this order, and only one animation can be built at
  // a time.
  gifanim_begin(w, h, 0);
  for (int f = 0; f < 8; ++f) {
    canvas32 c(w, h);
    // Steps of 45 degrees. Frame 8 would be frame 0 again, so leaving it out lets the loop close
    // without a doubled picture.
    const double a = f * 2 * 3.141592653589793 / 8;
    canvas_fill(c, [a](int32_t x, int32_t y) {
      const double ring = std::fabs(std::hypot(x - 80.0, y - 60.0) - 40) / 4;
      const double dot = std::hypot(x - 80 - 40 * std::cos(a), y - 60 - 40 * std::sin(a)) / 14;
      // Both shapes are added together. fmax cuts each at 0 outside its reach (4 pixels beside the
      // ring, 14 around the dot), as a negative share would otherwise darken the other shape.
      return argb(255 * std::fmax(0, 1 - dot) + 40 * std::fmax(0, 1 - ring), 120 * std::fmax(0, 1 - dot),
                  200 * std::fmax(0, 1 - ring) + 30);
    });
    for (uint32_t& p : c.px) p &= 0x00FFFFFFu;
    gifanim_add_frame(c.px.data(), 10);
  }
  // A writable array, not a string constant, because mkstemp replaces the X's in place.
  char path[] = "/tmp/assetgen-gif-XXXXXX";
  const int fd = mkstemp(path);
  std::vector<uint8_t> bytes;
  if (fd >= 0) {
    // mkstemp is needed only to create the file under a unique name; the writer and the reader
    // below open it by path.
    close(fd);
    // When the scratch file cannot be made or written, bytes stays empty, which assetgen_write
    // reports as an error for this row.
    if (gifanim_write(path)) {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(path);
  }
  // Outside the branches, so the frames are released on failure too.
  gifanim_free();
  return bytes;
}

bool assetgen_write(const std::string& out_dir, const std::string& run_dir, std::string* error) {
  for (const assetgen_file* a = assetgen_files; a->pack_name; ++a) {
    if (a->disk && run_dir.empty()) continue;
    const std::filesystem::path path = std::filesystem::path(a->disk ? run_dir : out_dir) / a->file;
    // The error code is not looked at: if the folder is missing afterwards, opening the file fails
    // and the check below reports it. An existing folder is no error.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::vector<uint8_t> bytes = a->make();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that did not open also fails here, since write does nothing on it. The flush pushes
    // out buffered bytes, so that a full disk is noticed now and not lost in the destructor. The
    // error pointer must not be null; files written before the failing row stay in place.
    if (bytes.empty() || !out.flush()) {
      *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}
