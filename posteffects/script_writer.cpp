// The state writer: a settings block as script lines. Each line's value
// comes from the keyword row of the same name, so the writer and the reader
// cannot disagree about fields or lists.
#include <atomic>
#include <string>

#include "core/base/text.h"
#include "gfx/imgcache.h"
#include "posteffects/effects.h"
#include "posteffects/posteffects.h"
#include "posteffects/script.h"
#include "posteffects/script_table.h"

namespace {

using S = posteffect_settings;

// Line kinds.
enum : uint8_t {
  // Carries no value, so the keyword row's field plays no part in it.
  W_ALONE,    // the keyword alone, every time
  W_ON,       // the keyword alone, when the row's switch or field is not 0
  W_ON_LINE,  // "keyword,on", when the row's switch is not 0
  W_OFF,      // the keyword alone, when the row's field is 0
  W_NUM,      // "keyword,%d"
  W_SET,      // "keyword,%d" when the value is not 0
  W_ONOFF,    // "keyword,on" or "keyword,off"
  W_OPTION,   // "keyword,name" from the row's list; an index past it gives ""
  W_COLOUR,   // "keyword,%d,%d,%d"
  W_LEVEL,    // a colour level as its shortcut where it has one
  W_LENS,     // lens or twirl with the module-wide strength, while lens_twirl is on
  W_POS_GEN,  // pos_gen, 0 as "off"
  // "keyword,name" for the fader map, so the text holds a name and not an index into the loaded
  // list.
  W_GRAD_PIC,
  // "keyword,name" with the name the image cache gives the picture; an index outside the overlay
  // list gives no line.
  W_OVERLAY_PIC,
  // "gen,number,field,value" for every script field of every generator, zeros included.
  W_GENS,
  // "pipeline,effect,x,y", one line for each row of the effect table.
  W_PIPELINE,
};

// One entry of the written state. The word is both the text sent and the key for pfx_keyword_find,
// so the value's field, the option list and the colour parts come from the keyword row and are not
// repeated here. The kind has to suit that row: W_OPTION reads arg[0].list, and W_COLOUR reads the
// fields of arg[1] and arg[2] as well as the main one.
struct write_row {
  uint8_t kind;
  const char* word;
  pfx_field when;  // written only while this field is not 0
};

// Keeps the conditions in the table short; undefined again right after it.
#define F PFX_FIELD
// Size 0 means no field, so write_row_line skips the test and no condition holds the row back.
constexpr pfx_field ALWAYS{0, 0};

// Lines go out in this order, with init ahead of every setting, and the walk ends at the null
// word, so new rows belong before that one. W_NUM rows are written even while their effect is off,
// which keeps the level of a disabled effect. A condition drops a line whatever its own value is:
// _3dplane_angle_control starts at 2, yet it is left out while _3dplane_angle_gen is 0.
const write_row write_rows[] = {
    {W_ALONE, "init", ALWAYS},
    {W_OFF, "allfx_off", ALWAYS},
    {W_ON, "plusfx_on", ALWAYS},
    {W_NUM, "plusfx_pos", F(plusfx_on)},
    {W_ON, "nega", ALWAYS},
    // "strobo" alone switches nothing (a flag): the line carries "on".
    {W_ON_LINE, "strobo", ALWAYS},
    {W_NUM, "strobo_delay", ALWAYS},
    {W_ONOFF, "strobo_xfd", ALWAYS},
    {W_ON, "flip_hor", ALWAYS},
    {W_ON, "flip_ver", ALWAYS},
    {W_ON, "mirror_hor", ALWAYS},
    {W_ON, "mirror_ver", ALWAYS},
    {W_ON, "mirror_hor_cross", ALWAYS},
    {W_ON, "mirror_ver_cross", ALWAYS},
    {W_NUM, "zoom", ALWAYS},
    {W_NUM, "zoom_size", ALWAYS},
    {W_ONOFF, "zoom_aa", ALWAYS},
    {W_SET, "zoom_size_gen", ALWAYS},
    {W_ON, "zoom2x", ALWAYS},
    {W_NUM, "zoom2x_mouse", ALWAYS},
    {W_NUM, "zoom2x_pos_x", ALWAYS},
    {W_NUM, "zoom2x_pos_y", ALWAYS},
    {W_NUM, "mosaic", ALWAYS},
    {W_OPTION, "mosaic_type", ALWAYS},
    {W_NUM, "mosaic_size", ALWAYS},
    {W_SET, "mosaic_size_gen", ALWAYS},
    {W_ON, "mosaic816", ALWAYS},
    {W_OPTION, "mosaic816_type", ALWAYS},
    {W_ON, "vectorize", ALWAYS},
    {W_NUM, "vectorize_level", ALWAYS},
    {W_SET, "vectorize_level_gen", ALWAYS},
    {W_OPTION, "vectorize_type", ALWAYS},
    {W_ON, "blur", ALWAYS},
    {W_NUM, "blur_size", ALWAYS},
    {W_NUM, "pos_x", ALWAYS},
    {W_NUM, "pos_y", ALWAYS},
    {W_POS_GEN, "pos_gen", ALWAYS},
    {W_NUM, "shift_x", ALWAYS},
    {W_NUM, "shift_y", ALWAYS},
    {W_NUM, "shift_delay", ALWAYS},
    {W_ON, "gray", ALWAYS},
    {W_ON, "trashhold", ALWAYS},
    {W_OPTION, "trashhold_mix", ALWAYS},
    {W_NUM, "trashhold_level", ALWAYS},
    {W_SET, "trashhold_level_gen", ALWAYS},
    {W_COLOUR, "high_color", ALWAYS},
    {W_COLOUR, "low_color", ALWAYS},
    {W_ON, "posterize", ALWAYS},
    {W_NUM, "posterize_level", ALWAYS},
    {W_SET, "posterize_level_gen", ALWAYS},
    {W_ON, "dither", ALWAYS},
    {W_NUM, "dither_type", ALWAYS},
    {W_NUM, "dither_level", ALWAYS},
    {W_SET, "dither_level_gen", ALWAYS},
    {W_LENS, "lens", F(lens_twirl)},
    {W_ON, "font", ALWAYS},
    {W_NUM, "font_face", ALWAYS},
    {W_OPTION, "font_mix", ALWAYS},
    {W_ON, "hue", ALWAYS},
    {W_NUM, "hue_level", ALWAYS},
    {W_SET, "hue_level_gen", ALWAYS},
    {W_LEVEL, "red_level", ALWAYS},
    {W_SET, "red_level_gen", ALWAYS},
    {W_LEVEL, "green_level", ALWAYS},
    {W_SET, "green_level_gen", ALWAYS},
    {W_LEVEL, "blue_level", ALWAYS},
    {W_SET, "blue_level_gen", ALWAYS},
    {W_ON, "vertical3d", ALWAYS},
    {W_OPTION, "vertical3d_type", ALWAYS},
    {W_NUM, "vertical3d_size", ALWAYS},
    {W_SET, "vertical3d_size_gen", ALWAYS},
    {W_ON, "3dsphere", ALWAYS},
    {W_OPTION, "3dsphere_type", ALWAYS},
    {W_NUM, "3dsphere_size", ALWAYS},
    {W_SET, "3dsphere_size_gen", ALWAYS},
    {W_ON, "emboss", ALWAYS},
    {W_OPTION, "emboss_type", ALWAYS},
    {W_NUM, "emboss_level", ALWAYS},
    {W_NUM, "emboss_x", ALWAYS},
    {W_NUM, "emboss_y", ALWAYS},
    {W_ON, "difference", ALWAYS},
    {W_OPTION, "difference_type", ALWAYS},
    {W_ON, "luma_pixel", ALWAYS},
    {W_OPTION, "luma_pixel_type", ALWAYS},
    {W_NUM, "luma_pixel_size", ALWAYS},
    {W_SET, "luma_pixel_size_gen", ALWAYS},
    {W_ON, "luma_blur", ALWAYS},
    {W_OPTION, "luma_blur_type", ALWAYS},
    {W_NUM, "luma_blur_size", ALWAYS},
    {W_SET, "luma_blur_size_gen", ALWAYS},
    {W_ON, "emboss_blur", ALWAYS},
    {W_NUM, "emboss_blur_size", ALWAYS},
    {W_SET, "emboss_blur_size_gen", ALWAYS},
    {W_ON, "pixelate_interpol", ALWAYS},
    {W_NUM, "pixelate_interpol_size", ALWAYS},
    {W_SET, "pixelate_interpol_size_gen", ALWAYS},
    {W_ON, "offset", ALWAYS},
    {W_ONOFF, "offset_antialias", ALWAYS},
    {W_NUM, "offset_map", ALWAYS},
    {W_NUM, "offset_level", ALWAYS},
    {W_SET, "offset_level_gen", ALWAYS},
    {W_ON, "gausian", ALWAYS},
    {W_NUM, "gausian_size", ALWAYS},
    {W_NUM, "gausian_type", ALWAYS},
    {W_SET, "gausian_size_gen", ALWAYS},
    {W_ON, "modulo", ALWAYS},
    {W_NUM, "modulo_type", ALWAYS},
    {W_ON, "countour", ALWAYS},
    {W_OPTION, "countour_type", ALWAYS},
    {W_NUM, "countour_step", ALWAYS},
    {W_SET, "countour_step_gen", ALWAYS},
    {W_ON, "feedback", ALWAYS},
    {W_OPTION, "feedback_fader", ALWAYS},
    {W_NUM, "feedback_level", ALWAYS},
    {W_OPTION, "feedback_level_dir", ALWAYS},
    {W_SET, "feedback_level_gen", ALWAYS},
    {W_ON, "merge", ALWAYS},
    {W_OPTION, "merge_fader", ALWAYS},
    {W_NUM, "merge_level", ALWAYS},
    {W_OPTION, "merge_level_dir", ALWAYS},
    {W_SET, "merge_level_gen", ALWAYS},
    {W_ON, "merge_swap", ALWAYS},
    {W_ON, "gamma", ALWAYS},
    {W_NUM, "gamma_level", ALWAYS},
    {W_SET, "gamma_level_gen", ALWAYS},
    {W_ON, "gapper", ALWAYS},
    {W_NUM, "gapper_frames", ALWAYS},
    {W_ONOFF, "gapper_xfd", ALWAYS},
    {W_ON, "saturation", ALWAYS},
    {W_NUM, "saturation_level", ALWAYS},
    {W_SET, "saturation_level_gen", ALWAYS},
    {W_ON, "3dplane", ALWAYS},
    {W_NUM, "3dplane_angle_x", ALWAYS},
    {W_NUM, "3dplane_angle_y", ALWAYS},
    {W_NUM, "3dplane_angle_z", ALWAYS},
    {W_SET, "3dplane_angle_gen", ALWAYS},
    {W_OPTION, "3dplane_angle_control", F(_3dplane_angle_gen)},
    {W_NUM, "3dplane_scale", ALWAYS},
    {W_NUM, "3dplane_pos_x", ALWAYS},
    {W_NUM, "3dplane_pos_y", ALWAYS},
    {W_ON, "raster", ALWAYS},
    {W_NUM, "raster_type", ALWAYS},
    {W_ON, "stretch", ALWAYS},
    {W_OPTION, "stretch_type", ALWAYS},
    {W_NUM, "stretch_level", ALWAYS},
    {W_SET, "stretch_level_gen", ALWAYS},
    {W_ON, "tile", ALWAYS},
    {W_NUM, "tile_size", ALWAYS},
    {W_SET, "tile_size_gen", ALWAYS},
    {W_ON, "copper", ALWAYS},
    {W_OPTION, "copper_type", ALWAYS},
    {W_NUM, "copper_level", ALWAYS},
    {W_SET, "copper_level_gen", ALWAYS},
    {W_ONOFF, "copper_shade", ALWAYS},
    {W_ON, "kaleido", ALWAYS},
    {W_OPTION, "kaleido_type", ALWAYS},
    {W_NUM, "kaleido_size", ALWAYS},
    {W_SET, "kaleido_size_gen", ALWAYS},
    {W_NUM, "kaleido_rot", ALWAYS},
    {W_NUM, "kaleido_pos_x", ALWAYS},
    {W_NUM, "kaleido_pos_y", ALWAYS},
    {W_ON, "histodistort", ALWAYS},
    {W_NUM, "histodistort_level", ALWAYS},
    {W_SET, "histodistort_level_gen", ALWAYS},
    {W_ON, "anaglyph", ALWAYS},
    {W_NUM, "anaglyph_level", ALWAYS},
    {W_SET, "anaglyph_level_gen", ALWAYS},
    {W_OPTION, "anaglyph_type", ALWAYS},
    {W_ON, "median", ALWAYS},
    {W_OPTION, "median_type", ALWAYS},
    {W_NUM, "median_level", ALWAYS},
    {W_SET, "median_level_gen", ALWAYS},
    {W_ON, "crt", ALWAYS},
    {W_NUM, "crt_type", ALWAYS},
    {W_ON, "sharpen", ALWAYS},
    {W_ON, "pixel_sort", ALWAYS},
    {W_OPTION, "pixel_sort_type", ALWAYS},
    {W_ON, "rgb_split", ALWAYS},
    {W_NUM, "rgb_split_level", ALWAYS},
    {W_OPTION, "rgb_split_level_type", ALWAYS},
    {W_SET, "rgb_split_level_gen", ALWAYS},
    {W_NUM, "rgb_split_rx", ALWAYS},
    {W_NUM, "rgb_split_ry", ALWAYS},
    {W_SET, "rgb_split_r_gen", ALWAYS},
    {W_NUM, "rgb_split_r_wrap", ALWAYS},
    {W_NUM, "rgb_split_gx", ALWAYS},
    {W_NUM, "rgb_split_gy", ALWAYS},
    {W_SET, "rgb_split_g_gen", ALWAYS},
    {W_NUM, "rgb_split_g_wrap", ALWAYS},
    {W_NUM, "rgb_split_bx", ALWAYS},
    {W_NUM, "rgb_split_by", ALWAYS},
    {W_SET, "rgb_split_b_gen", ALWAYS},
    {W_NUM, "rgb_split_b_wrap", ALWAYS},
    {W_ON, "grad_map", ALWAYS},
    {W_GRAD_PIC, "grad_map_pic", ALWAYS},
    {W_NUM, "grad_map_inv", ALWAYS},
    {W_NUM, "grad_map_level", ALWAYS},
    {W_OPTION, "grad_map_level_dir", ALWAYS},
    {W_SET, "grad_map_level_gen", ALWAYS},
    {W_OPTION, "grad_map_fader", ALWAYS},
    {W_COLOUR, "grad_high_color", ALWAYS},
    {W_COLOUR, "grad_low_color", ALWAYS},
    {W_NUM, "grad_interval", ALWAYS},
    {W_NUM, "grad_interval_pos", ALWAYS},
    {W_OPTION, "grad_interval_type", ALWAYS},
    {W_SET, "grad_interval_gen", ALWAYS},
    {W_SET, "grad_interval_pos_gen", ALWAYS},
    {W_ON, "overlay", ALWAYS},
    {W_OVERLAY_PIC, "overlay_pic", ALWAYS},
    {W_OPTION, "overlay_fader", ALWAYS},
    {W_NUM, "overlay_level", ALWAYS},
    {W_OPTION, "overlay_level_dir", ALWAYS},
    {W_SET, "overlay_level_gen", ALWAYS},
    {W_NUM, "overlay_pic_len", ALWAYS},
    {W_SET, "overlay_pic_len_gen", ALWAYS},
    {W_NUM, "overlay_pos_x", ALWAYS},
    {W_NUM, "overlay_pos_y", ALWAYS},
    {W_SET, "overlay_pos_gen", ALWAYS},
    {W_ON, "block_swap", ALWAYS},
    {W_NUM, "block_swap_size", ALWAYS},
    {W_SET, "block_swap_size_gen", ALWAYS},
    {W_OPTION, "block_swap_type", ALWAYS},
    {W_NUM, "block_swap_rand", ALWAYS},
    {W_SET, "block_swap_rand_gen", ALWAYS},
    {W_OPTION, "block_swap_rand_type", ALWAYS},
    {W_NUM, "block_swap_rand_seed", ALWAYS},
    {W_NUM, "gpf_on", ALWAYS},
    {W_NUM, "gpf_fill", ALWAYS},
    {W_NUM, "gpf_shader", ALWAYS},
    {W_NUM, "gpf_alfa", ALWAYS},
    {W_NUM, "gpf_pixel_start_dist", ALWAYS},
    {W_NUM, "gpf_pixel_dist", ALWAYS},
    {W_NUM, "gpf_pixel_similiar", ALWAYS},
    {W_NUM, "gpf_angle_start", ALWAYS},
    {W_NUM, "gpf_angle_start_rand", ALWAYS},
    {W_NUM, "gpf_arc_length", ALWAYS},
    {W_NUM, "gpf_dist_fade", ALWAYS},
    {W_NUM, "gpf_steps", ALWAYS},
    {W_NUM, "gpf_walk_steps", ALWAYS},
    {W_GENS, "gen", ALWAYS},
    {W_PIPELINE, "pipeline", ALWAYS},
    {0, nullptr, ALWAYS},
};
#undef F

// Lines are built in a growing string: names have no length limit.
struct line_out {
  // Gets each finished line without a line break. The pointer leads into text, which the next
  // start overwrites, so a receiver that keeps a line has to copy it.
  void (*write_line)(const char* line);
  std::string text;

  // Replaces whatever the previous line left in the buffer. Every line has to begin here, or its
  // arguments would be appended to the line before.
  line_out& start(const char* word) {
    text = word;
    return *this;
  }
  // The comma goes in front of the argument, so an empty one still leaves its comma:
  // start("font_mix").add("") gives "font_mix,". A null pointer is not allowed.
  line_out& add(const char* s) {
    text += ',';
    text += s;
    return *this;
  }
  // The temporary string lives until the other add has copied its characters.
  line_out& add(int32_t v) { return add(std::to_string(v).c_str()); }
  void send() { write_line(text.c_str()); }
};

// Reads a strength that lives in the module-wide pfx and not in the settings block. The atomic
// read gives a whole value if another thread stores one atomically at the same time; relaxed order
// is enough because a single number is wanted and nothing else is read on the strength of it.
int32_t level_load(const int32_t& level) {
  return std::atomic_ref<const int32_t>(level).load(std::memory_order_relaxed);
}

const char* shortcut_of(int32_t v) {
  switch (v) {
    case 0: return "_off";
    case 63: return "_25%";
    case 127: return "_50%";
    case 191: return "_75%";
    case 255: return "_on";
    default: return nullptr;
  }
}

// For "red_level", 127 is written as "red_50%" and 128 as "red_level,128".
void write_levels(line_out& o, const char* word, int32_t v) {
  const char* shortcut = shortcut_of(v);
  if (!shortcut) {
    o.start(word).add(v).send();
    return;
  }
  // The word must contain an underscore: without one, find returns npos and resize throws.
  std::string name(word);
  name.resize(name.find('_'));  // "red_level" -> "red"
  o.start((name + shortcut).c_str()).send();
}

// Writes no line, one line or a block of lines for a table entry, always from the field that the
// keyword row names.
void write_row_line(line_out& o, const S* s, const write_row& r) {
  if (r.when.size && !pfx_field_get(s, r.when)) return;
  const pfx_keyword* k = pfx_keyword_find(r.word);
  // A word without a keyword row, or a row without a main field, reads as 0: W_NUM then writes 0
  // and W_OFF writes its keyword, while W_ON and W_SET stay silent. W_OPTION and W_COLOUR use k
  // directly, so their words must be in the keyword table.
  const pfx_field main = k ? pfx_keyword_main(k) : pfx_field{0, 0};
  const int32_t v = main.size ? pfx_field_get(s, main) : 0;
  switch (r.kind) {
    case W_ALONE: o.start(r.word).send(); break;
    case W_ON: if (v) o.start(r.word).send(); break;
    case W_ON_LINE: if (v) o.start(r.word).add("on").send(); break;
    case W_OFF: if (!v) o.start(r.word).send(); break;
    case W_NUM: o.start(r.word).add(v).send(); break;
    // Generator mode 3 gives "mosaic_size_gen,3"; mode 0, no generator, gives no line.
    case W_SET: if (v) o.start(r.word).add(v).send(); break;
    case W_ONOFF: o.start(r.word).add(v ? "on" : "off").send(); break;
    case W_OPTION: {
      char name[64];
      // The index is narrowed to a byte, so only 0..255 reach the list unchanged. An index past
      // the list still produces a line, the keyword with a bare comma behind it.
      option_name(name, nullptr, uint8_t(v), k->arg[0].list);
      o.start(r.word).add(name).send();
      break;
    }
    case W_COLOUR:
      // v is the first colour part only while the keyword row has no switch, because
      // pfx_keyword_main prefers a switch to the first argument. The default high colour gives
      // "high_color,255,255,255".
      o.start(r.word).add(v).add(pfx_field_get(s, k->arg[1].field)).add(pfx_field_get(s, k->arg[2].field)).send();
      break;
    case W_LEVEL: write_levels(o, r.word, v); break;
    case W_LENS:
      // One settings switch covers two effects, and the mode picks which pair of lines is written.
      // The strength comes from pfx, so it is the same whichever block is being written.
      if (s->lens_twirl_mode == 0) {
        o.start("lens").send();
        o.start("lens_level").add(level_load(pfx.lens_level)).send();
      } else {
        o.start("twirl").send();
        o.start("twirl_level").add(level_load(pfx.twirl_level)).send();
      }
      break;
    case W_POS_GEN:
      // "pos_gen,0" would read back as mode 1; "off" reads as 0.
      if (v) o.start(r.word).add(v).send();
      else o.start(r.word).add("off").send();
      break;
    case W_GRAD_PIC:
      // An index outside the fader-map list names no map: no line.
      if (const char* name = pfx_grad_map_name(s->grad_map_pic)) o.start(r.word).add(name).send();
      break;
    case W_OVERLAY_PIC:
      // Both ends are tested before the index reaches the list, so an empty list or a negative
      // index writes nothing.
      if (s->overlay_pic >= 0 && s->overlay_pic < pfx.pfx_overlay_count)
        o.start(r.word).add(imgcache_name_of(imgcache_picture(pfx.pfx_overlay_list[s->overlay_pic]))).send();
      break;
    case W_GENS:
      // Records count from 0 but script lines from 1, so record 0 is written as "gen,1,..." and
      // record 5 as "gen,6,...".
      for (int32_t n = 0; n < PFX_GENS; ++n)
        for (const pfx_gen_field* g = pfx_gen_fields; g->name; ++g)
          o.start(r.word).add(n + 1).add(g->name).add(pfx_field_get(s, pfx_gen_field_of(n, *g))).send();
      break;
    case W_PIPELINE:
      // i is the effect-table row, which ties the name to its place. The run order in s->pipeline
      // is not written; the y values carry it.
      for (int i = 0; i < PFX_EFFECTS; ++i)
        o.start(r.word).add(posteffect_rows[i].name).add(s->pipeline_pos[i].x).add(s->pipeline_pos[i].y).send();
      break;
    default: break;
  }
}

}  // namespace

// Sends the whole block through call->write_line, one call per line, before it returns.
// call->state is untyped, so it has to point to a posteffect_settings; the block is only read.
void posteffects_write_state(source_call* call) {
  const auto* s = static_cast<const S*>(call->state);
  // Without a block or a receiver nothing is written, and the caller gets no sign of it.
  if (!s || !call->write_line) return;
  line_out o{call->write_line, {}};
  // One line_out serves all rows, so its buffer is reused from line to line.
  for (const write_row* r = write_rows; r->word; ++r) write_row_line(o, s, *r);
}
