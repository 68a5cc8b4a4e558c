#pragma once
// The build-time asset generator: data files of the engine that are made
// rather than drawn. The build runs the assetgen command and packs its output
// with mkpack.
#include <cstdint>
#include <string>
#include <vector>

// "lumenvortex\coltab.dat": 256 rows of 256 bytes, row r column c =
// min(255, c * r / 127). Rows 0..127 scale a byte by r / 127 (the blend
// weights); rows 128..255 brighten it, saturating.
std::vector<uint8_t> assetgen_coltab();

// "lumenvortex\dotcol.tga": a 32-bit TGA of 32 x 1 pixels holding the 32 dot
// sprite colours (alpha 255).
std::vector<uint8_t> assetgen_dotcol();

// The picture sources' runtime data: "noise\list.txt" with two 640 x 480
// 32-bit pictures (grain, bands) and "alfapic\list.txt" with two 256 x 256
// 32-bit pictures whose alpha holds a soft disc and a ring.
std::vector<uint8_t> assetgen_noise_list();
std::vector<uint8_t> assetgen_noise_grain();
std::vector<uint8_t> assetgen_noise_bands();
std::vector<uint8_t> assetgen_alfapic_list();
std::vector<uint8_t> assetgen_alfapic_disc();
std::vector<uint8_t> assetgen_alfapic_ring();
// "pictures\pelja\list.txt" with a 320 x 240 picture and a bank loaded on
// demand ("dusk") with a 400 x 300 picture.
std::vector<uint8_t> assetgen_picblur_list();
std::vector<uint8_t> assetgen_picblur_glow();
std::vector<uint8_t> assetgen_picblur_dusk_list();
std::vector<uint8_t> assetgen_picblur_dusk();

// The maker-logo screen's data under "lumenvortex\tavrel\": the ".3d" logo
// mesh, the 256 x 256 32-bit texture, the 8-bit picture font and the badge.
std::vector<uint8_t> assetgen_tavrel_mesh();
std::vector<uint8_t> assetgen_tavrel_texture();
std::vector<uint8_t> assetgen_tavrel_font();
std::vector<uint8_t> assetgen_tavrel_badge();

// "lumenvortex\gui\guidev7.fnt": the GUI's 256 glyphs of 8 x 8 pixels, one
// byte a row, most significant bit left: the built-in 8 x 8 font with the
// GUI's own symbols (gui_font.cpp) drawn over its codes, glyph 255 blank.
std::vector<uint8_t> assetgen_gui_font();
// The post-effect windows' artwork: "lumenvortex\gui\wpesel_sub.tga" (the
// deck tabs), "wpe_pipe_in.tga", "wpe_pipe_out.tga", "wpe_pipe_order.tga"
// (the diagram's marks), "wpe_combo_sel.tga" (64 x 24, keyed on grey 128)
// and "wpe_combo_seln.tga" (the delete-mark glyphs at x 0, 3 and 6).
std::vector<uint8_t> assetgen_pfx_tabs();
std::vector<uint8_t> assetgen_pfx_pipe_in();
std::vector<uint8_t> assetgen_pfx_pipe_out();
std::vector<uint8_t> assetgen_pfx_pipe_order();
std::vector<uint8_t> assetgen_combo_sel();
std::vector<uint8_t> assetgen_combo_seln();
// "lumenvortex\gui\wsrc_tabs.tga" (sources_art.cpp): the sources windows'
// deck tabs, 288 x 16, the selected looks over the plain ones.
std::vector<uint8_t> assetgen_sources_tabs();

// The clip player's panel artwork under "lumenvortex\gui\aviplay\"
// (aviplay_art.cpp; tests pack them): "buttons.tga" and "banks.tga" hold ten
// 11 x 11 buttons side by side in four looks 11 rows apart (normal, on,
// hovered, on and hovered); "icons.tga" 29 x 19 the loop end (0, 0) and
// loop start (10, 0) handles of 6 x 19 and the position handle (20, 0) of
// 9 x 16; "info.tga" 24 x 9 the sound (0, 0), previous (9, 0), next (13, 0)
// and group (18, 1) marks on black; "corrupt.tga" 36 x 27.
std::vector<uint8_t> assetgen_aviplay_buttons();
std::vector<uint8_t> assetgen_aviplay_banks();
std::vector<uint8_t> assetgen_aviplay_icons();
std::vector<uint8_t> assetgen_aviplay_info();
std::vector<uint8_t> assetgen_aviplay_corrupt();

// The presets and timeline windows' pictures under "lumenvortex\gui\"
// (gui_windows.cpp): "pst.tga" 376 x 8 and "tml.tga" 1568 x 8 title strips;
// "pst_sel.tga" a 40 x 40 overlay keyed on (128, 128, 128); "pst_noicon.tga"
// 40 x 40; "tml_cur.tga" 21 x 11 markers on black; "tml_buttons.tga" four
// 11 x 11 buttons in four looks 11 rows apart. All 32-bit.
std::vector<uint8_t> assetgen_presets_title();
std::vector<uint8_t> assetgen_presets_marked();
std::vector<uint8_t> assetgen_presets_noicon();
std::vector<uint8_t> assetgen_timeline_title();
std::vector<uint8_t> assetgen_timeline_markers();
std::vector<uint8_t> assetgen_timeline_buttons();

// The main screen's pictures under "lumenvortex\gui\" (main_screen_art.cpp):
// the upbar's icons n = 0..11 "ico_fps25_off.tga", "ico_fps25_on.tga" (16 x
// 16), "ico_rec_on.tga", "ico_rec_off.tga" (16 x 16), "ico_snap.tga",
// "ico_preset.tga" (17 x 16), "ico_off.tga" (24 x 17), "ico_monoscope.tga"
// (32 x 24), "ico_tavrel.tga" (17 x 17), "ico_setup.tga" (17 x 16),
// "ico_structure.tga" (21 x 16), "ico_lock.tga" (16 x 16); the INFOVIEW
// tabs "winfoview_sel.tga" (152 x 14); the preview's page strip
// "wmain_pages.tga" (644 x 16), view page tabs "wmain_tabs.tga" (519 x 18)
// and pointer markers "wmain_markers.tga" (77 x 11, black see-through).
// All 32-bit.
std::vector<uint8_t> assetgen_upbar_icon(int n);
std::vector<uint8_t> assetgen_infoview_tabs();
std::vector<uint8_t> assetgen_main_page_strip();
std::vector<uint8_t> assetgen_main_page_tabs();
std::vector<uint8_t> assetgen_main_markers();

// The show: pictures (pictures.cpp), meshes (meshes.cpp) and font files
// (fonts.cpp). Sizes and types are those their readers assume.
std::vector<uint8_t> assetgen_noise_plasma();
std::vector<uint8_t> assetgen_noise_marble();
// The splash's title "LUMENVORTEX" and subtitle "loading the show" are
// drawn in these inks (0xAARRGGBB).
constexpr uint32_t ASSETGEN_SPLASH_TITLE_INK = 0xFFF0F4FFu;
constexpr uint32_t ASSETGEN_SPLASH_SUBTITLE_INK = 0xFFB0C8FFu;
std::vector<uint8_t> assetgen_splash();
std::vector<uint8_t> assetgen_splash_mask();
std::vector<uint8_t> assetgen_testcard();
std::vector<uint8_t> assetgen_testcard_digits();
std::vector<uint8_t> assetgen_corner();
std::vector<uint8_t> assetgen_fadermap_radial();
std::vector<uint8_t> assetgen_fadermap_wave();
std::vector<uint8_t> assetgen_fadermap_spiral();
std::vector<uint8_t> assetgen_fadermap_clouds();
std::vector<uint8_t> assetgen_motionblur_mask();
std::vector<uint8_t> assetgen_emboss_light();
std::vector<uint8_t> assetgen_offset_swirl_x();
std::vector<uint8_t> assetgen_offset_swirl_y();
std::vector<uint8_t> assetgen_offset_ripple_x();
std::vector<uint8_t> assetgen_offset_ripple_y();
std::vector<uint8_t> assetgen_alfapic_star();
std::vector<uint8_t> assetgen_picblock_round();
std::vector<uint8_t> assetgen_setup_backdrop();
std::vector<uint8_t> assetgen_combo_noicon();
std::vector<uint8_t> assetgen_combo_icon_glow();
std::vector<uint8_t> assetgen_combo_icon_edges();
std::vector<uint8_t> assetgen_combo_icon_drift();
std::vector<uint8_t> assetgen_mixer_colour_bar();
std::vector<uint8_t> assetgen_mixer_key_bar();
std::vector<uint8_t> assetgen_browse_dunes();
std::vector<uint8_t> assetgen_browse_reef();
std::vector<uint8_t> assetgen_picblur_anim();
std::vector<uint8_t> assetgen_mesh_torus();
std::vector<uint8_t> assetgen_mesh_knot();
std::vector<uint8_t> assetgen_mesh_morph_ball();
std::vector<uint8_t> assetgen_mesh_morph_star();
std::vector<uint8_t> assetgen_mesh_morph_blob();
std::vector<uint8_t> assetgen_mesh_shell_3ds();
std::vector<uint8_t> assetgen_pe_font_8x8();
std::vector<uint8_t> assetgen_pe_font_8x16();
std::vector<uint8_t> assetgen_pe_font_16x16();

// The live controls (control.cpp): the info overlay's 8-bit icons under
// "lumenvortex\info\", keyed on black, sized for their places in the
// overlay (cursor 11 x 11, loop icons 16 x 16, focus icons 8 x 16, volume
// icons 8 x 8); the launcher list "lumenvortex\launcher\list.txt" and the
// source scripts (n = 0..7) and record scripts (n = 0..3) its cells name.
std::vector<uint8_t> assetgen_info_cursor();
std::vector<uint8_t> assetgen_info_loop_start();
std::vector<uint8_t> assetgen_info_loop_end();
std::vector<uint8_t> assetgen_info_loop_run();
std::vector<uint8_t> assetgen_info_focus0();
std::vector<uint8_t> assetgen_info_focus1();
std::vector<uint8_t> assetgen_info_focus2();
std::vector<uint8_t> assetgen_info_focus4();
std::vector<uint8_t> assetgen_info_focus5();
std::vector<uint8_t> assetgen_info_focus6();
std::vector<uint8_t> assetgen_info_volume_on();
std::vector<uint8_t> assetgen_info_volume_off();
std::vector<uint8_t> assetgen_launcher_list();
std::vector<uint8_t> assetgen_launcher_source(int n);
std::vector<uint8_t> assetgen_launcher_record(int n);


struct assetgen_file {
  const char* pack_name;  // the name its reader asks for, '\\' separated
  const char* file;       // path under the output folder (or the run folder)
  std::vector<uint8_t> (*make)();
  uint8_t disk;           // 1: a file beside the program, not in the pack
};

// The generated files, ended by a row with a null pack name.
extern const assetgen_file assetgen_files[];

// Writes every generated file: pack files into out_dir (the build's list for
// mkpack, assets.list.in, names them), disk files into run_dir (skipped when
// run_dir is empty). Folders are made as needed. False with a reason in
// *error when a file cannot be written.
bool assetgen_write(const std::string& out_dir, const std::string& run_dir, std::string* error);
