// The mixer's state block, its table of named parameters with their
// converters, and the block's start-up and reset.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/config/ini.h"
#include "core/script/interp.h"
#include "mixer/finish/mblur.h"
#include "mixer/finish/overlays.h"
#include "mixer/finish/transitions.h"
#include "mixer/frame.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "mixer/start_jobs.h"
#include "mixer/timedistort.h"

// Keeps the mixer's named parameters and its working buffers, and takes both through start-up,
// reset and release. Each table row ties a name to the address of a field in the mixer block, with
// a range, a last-seen value and, for a few rows, functions that turn text into the number or
// back. mixer_init sizes the buffers from the frame, so the frame size must be set before it runs.
// mixer_reset gives the block its defaults, and mixer_free first waits for background jobs and
// then clears block and buffers, so both calls are needed again before further use.
mixer_buffers mixer_bufs;
// mixer_init and the early decoding helper both use this constant. The helper's picture is matched
// by exact name, so a different spelling in one place would make the load read the file again.
const char mblur_mask_name[] = "lumenvortex\\motionblur\\mask.tga";

namespace {

// The rotate-position converter of one fader: the integer goes into the
// parameter and, as a float, into the running position the mixer frame turns.
int32_t rotate_pos_to(float* posf, int32_t* pos, const char* text, int32_t min, int32_t max) {
  // Both copies of the position are set, because the frame turns the float one: changing the
  // integer alone would be lost at the next turn. The rows pass 0..255, which a float holds
  // exactly, so the way back to an integer loses nothing.
  const int32_t v = atoi_clamp(text, min, max);
  *posf = static_cast<float>(v);
  *pos = static_cast<int32_t>(*posf);
  return v;
}

}  // namespace

// A converter receives just the text and the row's range, not the row itself, so each fader needs
// its own function to reach its own pair of fields.
int32_t rotate_pos_set(const char* text, int32_t min, int32_t max) {
  return rotate_pos_to(&mixer.fader_rotate_posf, &mixer.fader_rotate_pos, text, min, max);
}
int32_t rotate_pos2_set(const char* text, int32_t min, int32_t max) {
  return rotate_pos_to(&mixer.fader2_rotate_posf, &mixer.fader2_rotate_pos, text, min, max);
}
int32_t rotate_pos3_set(const char* text, int32_t min, int32_t max) {
  return rotate_pos_to(&mixer.fader3_rotate_posf, &mixer.fader3_rotate_pos, text, min, max);
}

// The row's range is ignored, since the real limit is the length of the loaded list: with 40 maps
// the text "99" gives 39. Integers are tried first, so a map whose name is a plain number cannot
// be reached by that name. With an empty list even a number falls through to the search, is logged
// as not found and gives 0.
int32_t fadermap_index(const char* text, int32_t, int32_t) {
  if (fadermap_count > 0 && is_integer(text)) return atoi_clamp(text, 0, fadermap_count - 1);
  // The comparison is exact, including case, and the first of two equal names wins. Entries
  // without a name are passed over.
  for (int32_t i = 0; i < fadermap_count; ++i)
    if (fadermaps[i].name && !std::strcmp(fadermaps[i].name, text)) return i;
  log_printf("fadermap %s not found", text);
  // Unknown names select the first map instead of keeping the current one.
  return 0;
}

// The reverse of fadermap_index. A name that is not a number leads back to its map even after the
// list has been reordered, which a written index would not. The buffer must hold MIXER_PRINT_SIZE
// bytes; a longer name is cut.
void fadermap_name(int32_t value, char* out) {
  // An index without an entry (an empty list, or a value written past the
  // list by MIDI or the GUI) prints as its number.
  if (value >= 0 && value < fadermap_count && fadermaps[value].name)
    std::snprintf(out, MIXER_PRINT_SIZE, "%s", fadermaps[value].name);
  else
    std::snprintf(out, MIXER_PRINT_SIZE, "%d", value);
}

// 122 rows in the order the state writer and the recorder walk them.
mixer_param mixer_params[MIXER_PARAM_ROWS + 1] = {
    {"cross_fade", &mixer.cross_fade, -1, 0, 255, nullptr, nullptr},
    {"cross_fade2", &mixer.cross_fade2, -1, 0, 255, nullptr, nullptr},
    {"cross_fade3", &mixer.cross_fade3, -1, 0, 255, nullptr, nullptr},
    {"fader_map", &mixer.fader_map, -1, 0, 255, fadermap_index, fadermap_name},
    {"fader_map_3rd", &mixer.fader_map_3rd, -1, 0, 1, nullptr, nullptr},
    {"fader2_map", &mixer.fader2_map, -1, 0, 255, fadermap_index, fadermap_name},
    {"fader3_map", &mixer.fader3_map, -1, 0, 255, fadermap_index, fadermap_name},
    {"blur", &mixer.blur, -1, 0, 127, nullptr, nullptr},
    {"contrast", &mixer.contrast, -1, 0, 127, nullptr, nullptr},
    {"brightness", &mixer.brightness, -1, 0, 127, nullptr, nullptr},
    {"colorize", &mixer.colorize, -1, 0, 127, nullptr, nullptr},
    {"colorize_color", &mixer.colorize_color, -1, 0, 255, nullptr, nullptr},
    {"key_down", &mixer.key_down, -1, 0, 255, nullptr, nullptr},
    {"key_up", &mixer.key_up, -1, 0, 255, nullptr, nullptr},
    {"key_color", &mixer.key_color, -1, 0, 255, nullptr, nullptr},
    {"blur_gen", &mixer.blur_gen, -1, 0, 1, nullptr, nullptr},
    {"time_distort_gen", &mixer.time_distort_gen, -1, 0, 1, nullptr, nullptr},
    {"contrast_gen", &mixer.contrast_gen, -1, 0, 1, nullptr, nullptr},
    {"brightness_gen", &mixer.brightness_gen, -1, 0, 1, nullptr, nullptr},
    {"colorize_gen", &mixer.colorize_gen, -1, 0, 1, nullptr, nullptr},
    {"colorize_color_gen", &mixer.colorize_color_gen, -1, 0, 1, nullptr, nullptr},
    {"cross_fade_gen", &mixer.cross_fade_gen.on, -1, 0, 1, nullptr, nullptr},
    {"cross_fade_gen_wave", &mixer.cross_fade_gen.wave, -1, 0, 7, nullptr, nullptr},
    {"cross_fade_gen_rand", &mixer.cross_fade_gen.rand, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_sin", &mixer.cross_fade_gen.sin, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_freq", &mixer.cross_fade_gen.freq, -1, 0, 128, nullptr, nullptr},
    {"cross_fade_gen_off", &mixer.cross_fade_gen.off, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_len", &mixer.cross_fade_gen.len, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_hold", &mixer.cross_fade_gen.hold, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen", &mixer.cross_fade2_gen.on, -1, 0, 1, nullptr, nullptr},
    {"cross_fade2_gen_wave", &mixer.cross_fade2_gen.wave, -1, 0, 7, nullptr, nullptr},
    {"cross_fade2_gen_rand", &mixer.cross_fade2_gen.rand, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_sin", &mixer.cross_fade2_gen.sin, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_freq", &mixer.cross_fade2_gen.freq, -1, 0, 128, nullptr, nullptr},
    {"cross_fade2_gen_off", &mixer.cross_fade2_gen.off, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_len", &mixer.cross_fade2_gen.len, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_hold", &mixer.cross_fade2_gen.hold, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen", &mixer.cross_fade3_gen.on, -1, 0, 1, nullptr, nullptr},
    {"cross_fade3_gen_wave", &mixer.cross_fade3_gen.wave, -1, 0, 7, nullptr, nullptr},
    {"cross_fade3_gen_rand", &mixer.cross_fade3_gen.rand, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_sin", &mixer.cross_fade3_gen.sin, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_freq", &mixer.cross_fade3_gen.freq, -1, 0, 128, nullptr, nullptr},
    {"cross_fade3_gen_off", &mixer.cross_fade3_gen.off, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_len", &mixer.cross_fade3_gen.len, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_hold", &mixer.cross_fade3_gen.hold, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_wave", &mixer.mouse_gen.wave, -1, 0, 7, nullptr, nullptr},
    {"mouse_gen_rand", &mixer.mouse_gen.rand, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_sin", &mixer.mouse_gen.sin, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_freq", &mixer.mouse_gen.freq, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_off", &mixer.mouse_gen.off, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_len", &mixer.mouse_gen.len, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_hold", &mixer.mouse_gen.hold, -1, 0, 127, nullptr, nullptr},
    {"gen_wave", &mixer.global_gen.wave, -1, 0, 7, nullptr, nullptr},
    {"gen_rand", &mixer.global_gen.rand, -1, 0, 127, nullptr, nullptr},
    {"gen_sin", &mixer.global_gen.sin, -1, 0, 127, nullptr, nullptr},
    {"gen_freq", &mixer.global_gen.freq, -1, 0, 127, nullptr, nullptr},
    {"gen_off", &mixer.global_gen.off, -1, 0, 127, nullptr, nullptr},
    {"gen_len", &mixer.global_gen.len, -1, 0, 127, nullptr, nullptr},
    {"gen_hold", &mixer.global_gen.hold, -1, 0, 127, nullptr, nullptr},
    {"time_distort", &mixer.time_distort, -1, 0, 255, nullptr, nullptr},
    {"time_distort_map", &mixer.time_distort_map, -1, 0, 255, fadermap_index, fadermap_name},
    {"fader_mix", &mixer.fader_mix, -1, 0, 1, nullptr, nullptr},
    {"fader_invert", &mixer.fader_invert, -1, 0, 1, nullptr, nullptr},
    {"fader_outline", &mixer.fader_outline, -1, 0, 1, nullptr, nullptr},
    {"fader_outline_fade", &mixer.fader_outline_fade, -1, 0, 1, nullptr, nullptr},
    {"fader_outline_fade_dir", &mixer.fader_outline_fade_dir, -1, -1, 1, nullptr, nullptr},
    {"fader_rotate", &mixer.fader_rotate, -1, 0, 1, nullptr, nullptr},
    {"fader_rotate_gen", &mixer.fader_rotate_gen, -1, 0, 1, nullptr, nullptr},
    {"fader_rotate_add", &mixer.fader_rotate_add, -1, 0, 127, nullptr, nullptr},
    {"fader_rotate_dir", &mixer.fader_rotate_dir, -1, -1, 1, nullptr, nullptr},
    {"fader_rotate_pos", &mixer.fader_rotate_pos, -1, 0, 255, rotate_pos_set, nullptr},
    {"fader_seq_play", &mixer.fader_seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader_seq_delay", &mixer.fader_seq_delay, -1, 0, 127, nullptr, nullptr},
    {"fader2_mix", &mixer.fader2_mix, -1, 0, 1, nullptr, nullptr},
    {"fader2_invert", &mixer.fader2_invert, -1, 0, 1, nullptr, nullptr},
    {"fader2_outline", &mixer.fader2_outline, -1, 0, 1, nullptr, nullptr},
    {"fader2_outline_fade", &mixer.fader2_outline_fade, -1, 0, 1, nullptr, nullptr},
    {"fader2_outline_fade_dir", &mixer.fader2_outline_fade_dir, -1, -1, 1, nullptr, nullptr},
    {"fader2_rotate", &mixer.fader2_rotate, -1, 0, 1, nullptr, nullptr},
    {"fader2_rotate_gen", &mixer.fader2_rotate_gen, -1, 0, 1, nullptr, nullptr},
    {"fader2_rotate_add", &mixer.fader2_rotate_add, -1, 0, 127, nullptr, nullptr},
    {"fader2_rotate_dir", &mixer.fader2_rotate_dir, -1, -1, 1, nullptr, nullptr},
    {"fader2_rotate_pos", &mixer.fader2_rotate_pos, -1, 0, 255, rotate_pos2_set, nullptr},
    {"fader2_seq_play", &mixer.fader2_seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader2_seq_delay", &mixer.fader2_seq_delay, -1, 0, 127, nullptr, nullptr},
    {"fader3_mix", &mixer.fader3_mix, -1, 0, 1, nullptr, nullptr},
    {"fader3_invert", &mixer.fader3_invert, -1, 0, 1, nullptr, nullptr},
    {"fader3_outline", &mixer.fader3_outline, -1, 0, 1, nullptr, nullptr},
    {"fader3_outline_fade", &mixer.fader3_outline_fade, -1, 0, 1, nullptr, nullptr},
    {"fader3_outline_fade_dir", &mixer.fader3_outline_fade_dir, -1, -1, 1, nullptr, nullptr},
    {"fader3_rotate", &mixer.fader3_rotate, -1, 0, 1, nullptr, nullptr},
    {"fader3_rotate_gen", &mixer.fader3_rotate_gen, -1, 0, 1, nullptr, nullptr},
    {"fader3_rotate_add", &mixer.fader3_rotate_add, -1, 0, 127, nullptr, nullptr},
    {"fader3_rotate_dir", &mixer.fader3_rotate_dir, -1, -1, 1, nullptr, nullptr},
    {"fader3_rotate_pos", &mixer.fader3_rotate_pos, -1, 0, 255, rotate_pos3_set, nullptr},
    {"fader3_seq_play", &mixer.fader3_seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader3_seq_delay", &mixer.fader3_seq_delay, -1, 0, 127, nullptr, nullptr},
    {"fader_key_level", &mixer.fader_key_level, -1, 0, 127, nullptr, nullptr},
    {"fader2_key_level", &mixer.fader2_key_level, -1, 0, 127, nullptr, nullptr},
    {"fader3_key_level", &mixer.fader3_key_level, -1, 0, 127, nullptr, nullptr},
    {"blur_seq_play", &mixer.blur_seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader_outline_r", &mixer.fader_outline_r, -1, 0, 255, nullptr, nullptr},
    {"fader_outline_g", &mixer.fader_outline_g, -1, 0, 255, nullptr, nullptr},
    {"fader_outline_b", &mixer.fader_outline_b, -1, 0, 255, nullptr, nullptr},
    {"fader2_outline_r", &mixer.fader2_outline_r, -1, 0, 255, nullptr, nullptr},
    {"fader2_outline_g", &mixer.fader2_outline_g, -1, 0, 255, nullptr, nullptr},
    {"fader2_outline_b", &mixer.fader2_outline_b, -1, 0, 255, nullptr, nullptr},
    {"fader3_outline_r", &mixer.fader3_outline_r, -1, 0, 255, nullptr, nullptr},
    {"fader3_outline_g", &mixer.fader3_outline_g, -1, 0, 255, nullptr, nullptr},
    {"fader3_outline_b", &mixer.fader3_outline_b, -1, 0, 255, nullptr, nullptr},
    {"time_distort_type", &mixer.time_distort_type, -1, 0, 3, nullptr, nullptr},
    {"gray", &mixer.gray, -1, 0, 1, nullptr, nullptr},
    {"key_level_clear", &mixer.key_level_clear, -1, 0, 1, nullptr, nullptr},
    {"effect_row_start", &mixer.effect_row_start, -1, 0, 255, nullptr, nullptr},
    {"effect_row_start_add", &mixer.effect_row_start_add, -1, 0, 255, nullptr, nullptr},
    {"effect_row_start_add_rand", &mixer.effect_row_start_add_rand, -1, 0, 255, nullptr, nullptr},
    {"effect_row_pos", &mixer.effect_row_pos, -1, 0, 255, nullptr, nullptr},
    {"effect_row_pos_add", &mixer.effect_row_pos_add, -1, 0, 255, nullptr, nullptr},
    {"effect_row_pos_add_rand", &mixer.effect_row_pos_add_rand, -1, 0, 255, nullptr, nullptr},
    {"effect_row_size", &mixer.effect_row_size, -1, 0, 255, nullptr, nullptr},
    {"effect_row_size_rand", &mixer.effect_row_size_rand, -1, 0, 255, nullptr, nullptr},
    {"midi_note", &mixer.midi_note, -1, 0, 255, nullptr, nullptr},
    {nullptr, nullptr, -1, 0, 0, nullptr, nullptr},
};

// A linear search with exact case that stops at the row with the null name. The result points into
// the table itself, so a write through it changes the live row, and an unknown name gives null,
// which the caller has to test.
mixer_param* mixer_param_find(const char* name) {
  for (mixer_param* p = mixer_params; p->name; ++p)
    if (!std::strcmp(p->name, name)) return p;
  return nullptr;
}

// Makes every row's last value equal to its current one, so a later comparison of the two reports
// just the changes made after this call. mixer_reset does not do this itself: after it, rows whose
// value it altered still hold the old last value.
void mixer_params_sync() {
  for (mixer_param* p = mixer_params; p->name; ++p) p->last = *p->value;
}

// The order matters at the end: all loads that can use an early decoded picture must come before
// mixer_start_early_end, and the jobs they queue are handed over by the flush before it.
void mixer_init() {
  log_line("> mixer < init");
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  // Takes the early helper's decoded picture if there is one. While jobs are deferred, a picture
  // of another size is only queued for resampling, so its pixels are not final until the helper
  // has run. The result is not tested: start-up goes on without a mask, and mixer_free checks for
  // that.
  mixer_load_picture(mblur_mask_name, &mixer_bufs.mblur_mask, w, h);
  ALLOC_MEM(&mixer_bufs.mblur_buffer, w * h * 4, 1);
  // The product is computed in 32 bits, which holds up to about 31.5 million pixels. A frame of
  // 1920 x 1080 needs 141,004,800 bytes.
  ALLOC_MEM(&mixer_bufs.td_ring, w * h * 68, 1);
  ALLOC_MEM(&mixer_bufs.td_map, w * h, 1);
  // Indexed by the sum of two bytes, the table gives that sum limited to 255 without a branch: 200
  // + 100 = 300 gives 255. Two bytes reach 510 at most, so the index stays inside the 512 entries.
  for (int i = 0; i < 512; ++i) mixer_bufs.sat_add_table[i] = static_cast<uint8_t>(i < 256 ? i : 255);
  // Indexed by the sum of three bytes, at most 765, it gives their average rounded down: 90 + 120
  // + 30 = 240 gives 80.
  for (int i = 0; i < 768; ++i) mixer_bufs.gray_lut[i] = static_cast<uint8_t>(i / 3);
  for (int n = 1; n <= MIXER_FKEYS; ++n) {
    char key[16];  // room for any int after "cf"
    std::snprintf(key, sizeof key, "f%d", n);
    // Keys count from 1 and slots from 0, so "f1" fills slot 0. A key missing from the settings
    // leaves its slot as it was, which is empty at first start and after mixer_free. Names that
    // are too long are cut to fit.
    if (ini_has(key)) std::snprintf(mixer_bufs.fkey_source_names[n - 1], MIXER_FKEY_NAME, "%s", ini_get_str(key));
    std::snprintf(key, sizeof key, "cf%d", n);
    if (ini_has(key)) std::snprintf(mixer_bufs.cfkey_source_names[n - 1], MIXER_FKEY_NAME, "%s", ini_get_str(key));
  }
  mixer_frame_init();
  xfmotion_init();
  fx_overlays_alloc();
  // Starts one helper for all jobs queued so far, such as the mask's resample, and returns without
  // waiting. With nothing queued it does nothing.
  mixer_start_flush();
  // Joins the early helper and frees the pictures that no load has taken. If this came earlier,
  // later loads would have to read and decode their files again.
  mixer_start_early_end();
}

namespace {

// A scanline band height: the key clamped to 1..height / 2, else 60 rows.
int32_t band_height(const char* key) {
  // The limit of half the height keeps two configured bands from covering more than the frame
  // together: with 480 rows a setting of 300 counts as 240. The frame height must be known by the
  // time this is called.
  return ini_has(key) ? ini_get_int_clamped(key, 1, gfx_frame_height / 2) : 60;
}

}  // namespace

// Clears the block and then sets the fields whose start value is not 0, so a new field starts at 0
// unless a line is added here. The buffers and the table's last values are left alone.
void mixer_reset() {
  // This works as long as the block is plain data; a member with a constructor, such as a
  // std::string, would be destroyed by it.
  std::memset(&mixer, 0, sizeof mixer);
  // About the middle of the row's range 0..127; the 0 left by the clearing would be its lowest
  // end.
  mixer.brightness = 64;
  for (int32_t* add : {&mixer.fader_rotate_add, &mixer.fader2_rotate_add, &mixer.fader3_rotate_add}) *add = 32;
  for (int32_t* dir : {&mixer.fader_rotate_dir, &mixer.fader2_rotate_dir, &mixer.fader3_rotate_dir,
                       &mixer.fader_outline_fade_dir, &mixer.fader2_outline_fade_dir,
                       &mixer.fader3_outline_fade_dir})
    *dir = 1;
  // The generators are reset after the clearing, because their defaults would otherwise be wiped
  // out again.
  for (param_gen* g : {&mixer.cross_fade_gen, &mixer.cross_fade2_gen, &mixer.cross_fade3_gen,
                       &mixer.global_gen, &mixer.mouse_gen})
    gen_reset(g);
  // Set after gen_reset so that its defaults cannot undo it. The global and mouse generators are
  // not switched on here, and the table has no on/off row for them either.
  mixer.cross_fade_gen.on = mixer.cross_fade2_gen.on = mixer.cross_fade3_gen.on = 1;
  for (int f = 0; f < MIXER_FADERS; ++f) {
    const fader_fields& ff = fader_fields_of(f);
    mixer_text_set(*ff.mode, "cross");
    // The history is filled as well, so stepping back through it right after a reset finds a valid
    // mode name and not an empty text.
    for (auto& entry : *ff.mode_history) mixer_text_set(entry, "cross");
  }
  mixer_text_set(mixer.blur_mode, "motion");
  for (auto& entry : mixer.blur_history) mixer_text_set(entry, "motion");
  // The presence of the key is enough to switch this on; its value is not read.
  if (ini_has("output_scanline_blank")) mixer.scanline_blank = 1;
  mixer.scanline_blank_top = band_height("output_scanline_blank_top_hei");
  mixer.scanline_blank_bottom = band_height("output_scanline_blank_bottom_hei");
  // These levels start at full, because 0 from the clearing would be the lowest setting. The note
  // starts at 255, above MIDI's highest note 127, so it equals no real note.
  mixer.generators_master_level = 127;
  mixer.master_level = 255;
  mixer.midi_note = 255;
}

// Gives the script interpreter its way into the mixer: the reference writes straight into the
// global service record. The interpreter gets the parameter table itself, not a copy, so both
// sides see the same values and last values. Script commands that use these entries need this call
// to have run first.
void mixer_commands_bind() {
  interp_services& s = interp_svc;
  s.mixer_params = mixer_params;
  s.fader_set_mode = fader_set_mode;
  s.fader2_set_mode = fader2_set_mode;
  s.fader3_set_mode = fader3_set_mode;
  s.blur_select = blur_select;
  s.scene_fade = xf_request_start;
  s.overlay_start = fx_overlay_start;
  s.overlay_switch = fx_overlay_switch;
}

void mixer_free() {
  // Has to come first: a queued resample still writes into picture pixels, and freeing them before
  // it has finished would let it write into released memory. The wait also runs jobs not yet
  // started, joins the early helper and ends deferring.
  mixer_start_wait();
  mixer_frame_free();
  // The mask may be missing after a failed load. The plain buffers below need no such test, since
  // std::free accepts null.
  if (mixer_bufs.mblur_mask.pixels) free_loaded(&mixer_bufs.mblur_mask);
  std::free(mixer_bufs.mblur_buffer);
  // Must stay ahead of the two releases below, so that nothing it has to stop outlives td_ring and
  // td_map.
  time_distort_warm_stop();
  std::free(mixer_bufs.td_ring);
  std::free(mixer_bufs.td_map);
  xfmotion_reset();
  fx_overlays_reset();
  // Clearing the pointers keeps a second call from freeing the same memory twice. The lookup
  // tables and the function-key names go with them, so mixer_init has to fill them again.
  std::memset(&mixer_bufs, 0, sizeof mixer_bufs);
  std::memset(&mixer, 0, sizeof mixer);
  // Puts the rows back to the -1 they have in the table at program start. The block itself is now
  // all zero, not at its defaults; those come from mixer_reset.
  for (mixer_param* p = mixer_params; p->name; ++p) p->last = -1;
}
