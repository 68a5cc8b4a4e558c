// The model viewer's state lines: the names a line may set, with their
// clamps, and the fixed order in which a deck's state is written.
#include <climits>
#include <cstring>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "core/startup/clock.h"
#include "gfx/imgcache.h"
#include "sources/3d/view3d.h"
#include "sources/picture/fields.h"

namespace {

// Turns a deck's view3d_state into named text lines and back. Tables tie a line's name to a
// field's offset and bounds, and both directions share them, so a name written is one that can be
// applied. view3d_write_lines walks the tables in a fixed order, adding the model and texture
// lines that need a lookup by name. view3d_apply_line splits one line, tries the names with
// special handling first, then hands the rest to apply_tables and stamps the start times that the
// renderer measures from. The dot values live in the global view3d_dots rather than in the deck's
// state.
constexpr int32_t L = 100000;  // the usual clamp
// The wider clamp, for the second model's line, on and tmap lines and for the pos_x_add family.
constexpr int32_t L2 = 900000;

#define S_I(n, f, lo, hi) {n, offsetof(view3d_state, f), 0, lo, hi}
// The 1 marks a one-byte field and the 0 in S_I an int32_t one, so the macro must match the
// field's type. The bounds may be wider than a byte holds.
#define S_B(n, f, lo, hi) {n, offsetof(view3d_state, f), 1, lo, hi}
// The tables are passed without a length, so the null name is what ends them.
#define END {nullptr, 0, 0, 0, 0}

const field_line general_lines[] = {
    S_B("keep_bg", keep_bg, 0, 1), S_B("clear_bg", clear_bg, 0, 1),
    S_I("levels", levels, 0, 255), S_B("overlay", overlay, 0, 255),
    END,
};

// The model fields written before the texture, and after it.
#define MODEL_HEAD(k, sfx, lim_on, lim_level)                                                  \
  S_I("model" sfx "_line", obj[k].model_line, -lim_on, lim_on),                                \
      S_B("model" sfx "_on", obj[k].model_on, -lim_on, lim_on),                                \
      S_B("model" sfx "_flat", obj[k].model_flat, -L, L),                                      \
      S_I("model" sfx "_flat_level", obj[k].model_flat_level, lim_level, lim_level ? L : 255), \
      S_B("model" sfx "_tmap", obj[k].model_tmap, -lim_on, lim_on), END

// The suffix sits in the middle of the model names but at the end of the others: the second model
// has "model2_alfa" and "pos_xs2".
#define MODEL_TAIL(k, sfx, n)                                                                        \
  S_I("model" sfx "_alfa", obj[k].model_alfa, -L, L), S_B("model" sfx "_dots", obj[k].model_dots, -L, L), \
      S_I("model" sfx "_dots_alfa", obj[k].model_dots_alfa, -L, L),                                  \
      S_I("pos_x" n, obj[k].pos_x, -L, L), S_I("pos_xs" n, obj[k].pos_xs, -L, L),                   \
      S_I("pos_xa" n, obj[k].pos_xa, -L, L), S_I("pos_y" n, obj[k].pos_y, -L, L),                   \
      S_I("pos_ys" n, obj[k].pos_ys, -L, L), S_I("pos_ya" n, obj[k].pos_ya, -L, L),                 \
      S_I("pos_z" n, obj[k].pos_z, -L, L), S_I("pos_zs" n, obj[k].pos_zs, -L, L),                   \
      S_I("pos_za" n, obj[k].pos_za, -L, L), S_I("rot_x" n, obj[k].rot_x, -L, L),                   \
      S_I("rot_xs" n, obj[k].rot_xs, -L, L), S_I("rot_xa" n, obj[k].rot_xa, -L, L),                 \
      S_I("rot_xadd" n, obj[k].rot_xadd, -L, L), S_I("rot_y" n, obj[k].rot_y, -L, L),               \
      S_I("rot_ys" n, obj[k].rot_ys, -L, L), S_I("rot_ya" n, obj[k].rot_ya, -L, L),                 \
      S_I("rot_yadd" n, obj[k].rot_yadd, -L, L), S_I("rot_z" n, obj[k].rot_z, -L, L),               \
      S_I("rot_zs" n, obj[k].rot_zs, -L, L), S_I("rot_za" n, obj[k].rot_za, -L, L),                 \
      S_I("rot_zadd" n, obj[k].rot_zadd, -L, L), S_I("hor_s" n, obj[k].hor_s, -L, L),               \
      S_I("hor_e" n, obj[k].hor_e, -L, L), S_I("scale" n, obj[k].scale, -L, L),                     \
      S_I("scale_time" n, obj[k].scale_time, -L, L), S_I("scale_amp" n, obj[k].scale_amp, -L, L), END

// The first model's flat level clamps to 0..255, the second's to -L..L.
const field_line model_head[2][6] = {{MODEL_HEAD(0, "", L, 0)}, {MODEL_HEAD(1, "2", L2, -L)}};
// 29 lines and the end row. A field added to MODEL_TAIL needs the 30 raised with it, and its place
// in the macro is its place in the written text.
const field_line model_tail[2][30] = {{MODEL_TAIL(0, "", "")}, {MODEL_TAIL(1, "2", "2")}};
#undef MODEL_HEAD
#undef MODEL_TAIL

const field_line merge_lines[] = {
    S_B("merge_on", merge_on, -L, L),     S_I("merge_line", merge_line, -L, L),
    S_B("merge_dir", merge_dir, -L, L),   S_I("merge_alfa", merge_alfa, -L, L),
    S_I("merge_skip", merge_skip, -L, L), S_B("merge_dots", merge_dots, -L, L),
    S_I("merge_dots_alfa", merge_dots_alfa, -L, L), END,
};

#define COL(n, i) S_B("col" #n "_r", colour[i][0], 0, L), S_B("col" #n "_g", colour[i][1], 0, L), \
                  S_B("col" #n "_b", colour[i][2], 0, L)
// Names count from 1, indices from 0. The renderer takes col1 and col2 for the two models' wire
// lines, col3 for the merge lines, and col4 and col5 for the flat faces.
const field_line colour_lines[] = {COL(1, 0), COL(2, 1), COL(3, 2), COL(4, 3), COL(5, 4), END};
#undef COL

// f goes inside the distort names and m is the whole morph stem, so the second set gives
// "fft2_distort", "distort2_level" and "obj2_morph_speed". Speed is held to at least 1.
#define DISTORT(k, f, m)                                                                        \
  S_B("fft" f "_distort", distort[k].fft_distort, -L, L),                                       \
      S_I("distort" f "_level", distort[k].distort_level, -L, L),                               \
      S_I("distort" f "_type", distort[k].distort_type, -L, L),                                 \
      S_I("distort" f "_style", distort[k].distort_style, -L, L),                               \
      S_B("distort" f "_component", distort[k].distort_component, -L, L),                      \
      S_B("distort" f "_dir", distort[k].distort_dir, -L, L), S_B(m, distort[k].obj_morph, 0, 1), \
      S_I(m "_type", distort[k].obj_morph_type, 0, 255),                                        \
      S_I(m "_level", distort[k].obj_morph_level, -L, L),                                       \
      S_I(m "_speed", distort[k].obj_morph_speed, 1, L), END
const field_line distort_lines[2][11] = {{DISTORT(0, "", "obj_morph")}, {DISTORT(1, "2", "obj2_morph")}};
#undef DISTORT

// The bounds are the whole int32_t range, so these values are in effect not clamped.
const field_line render_lines[] = {
    S_I("render_effect", render_effect[0], INT_MIN, INT_MAX),
    S_I("render2_effect", render_effect[1], INT_MIN, INT_MAX),
    S_I("render_effect_level", render_effect_level[0], INT_MIN, INT_MAX),
    S_I("render2_effect_level", render_effect_level[1], INT_MIN, INT_MAX),
    END,
};

// Lines that are applied but never written.
const field_line unwritten_lines[] = {
    S_I("master_rot_x", master_rot_x, -L, L),   S_I("master_rot_y", master_rot_y, -L, L),
    S_I("master_rot_z", master_rot_z, -L, L),   S_I("master_pos_x", master_pos_x, -L, L),
    S_I("master_pos_y", master_pos_y, -L, L),   S_I("master_pos_z", master_pos_z, -L, L),
    S_I("master_scale", master_scale, -L, L),   S_I("master_hor_s", master_hor_s, -L, L),
    S_B("master_on", master_on, 0, 1),          S_B("master_obj1_on", master_obj_on[0], 0, 1),
    S_B("master_obj2_on", master_obj_on[1], 0, 1), S_I("master_morph_time", master_morph_time, 0, L),
    S_I("show_effect_obj1_time", show_effect_time[0], 0, L),
    S_I("show_effect_obj2_time", show_effect_time[1], 0, L),
    S_I("pos_x_add", pos_add[0], -L2, L2),      S_I("pos_y_add", pos_add[1], -L2, L2),
    S_I("pos_z_add", pos_add[2], -L2, L2),
    END,
};
#undef S_I
#undef S_B

// The dot values, relative to view3d_dots.
#define D_I(n, set, f) {"dot" #n "_" #f, (set) * sizeof(view3d_dot_params) + offsetof(view3d_dot_params, f), 0, -10000, 10000}
#define D_B(n, set, f) {"dot" #n "_" #f, (set) * sizeof(view3d_dot_params) + offsetof(view3d_dot_params, f), 1, -10000, 10000}
#define DOTS(n, set)                                                                                   \
  D_I(n, set, col), D_I(n, set, size), D_B(n, set, size_wrap), D_I(n, set, sin), D_I(n, set, amp),       \
      D_I(n, set, mul), D_I(n, set, zsub), D_I(n, set, size_sin), D_I(n, set, size_amp), D_I(n, set, size_mul)
// Sets 1 and 2 are the dots of the two models and set 3 those of the merge. An offset counts whole
// sets first: "dot2_amp" lies one view3d_dot_params plus the offset of amp into the array.
const field_line dot_lines[] = {DOTS(1, 0), DOTS(2, 1), DOTS(3, 2), END};
#undef DOTS
#undef D_I
#undef D_B
#undef END

// The range test keeps a stale or negative index from reading outside model_copy_first.
const char* model_name(int32_t model) {
  if (model < 0 || model >= view3d.model_count) return "";
  return view3d.model_copy_first[model][0].name;
}

// "model" and "model2": a model name, else an index in range.
void model_apply(int32_t* model, const char* value, bool first) {
  // Names are tried before indices, so a model named "3" wins over the model at index 3. Of equal
  // names the first is taken.
  for (int32_t i = 0; i < view3d.model_count; ++i)
    if (!std::strcmp(value, view3d.model_copy_first[i][0].name)) {
      *model = i;
      return;
    }
  const bool integer = is_integer(value);
  const int32_t v = crt_atoi(value);
  // A number out of range leaves the model as it was. With 5 models, "7" is logged for the first
  // model but passed over silently for the second; a value that is no integer is logged for both.
  if (integer && v >= 0 && v < view3d.model_count)
    *model = v;
  else if (first || !integer)
    log_printf("3dview: model %s not found", value);
}

// "model_txt" and "model2_txt": a deck frame, a cached picture's name or an
// index.
void texture_apply(int32_t* txt, const char* value) {
  const int32_t v = crt_atoi(value);
  // Negative numbers select deck frames, which the renderer decodes as -txt - 1: -1 is deck 0 and
  // -3 is deck 2. They are stored without a range check here; the renderer draws no texture for
  // one below SELECTOR_MIN.
  if (v < 0) {
    *txt = v;
    return;
  }
  // A cached picture ends the search even when it is not in the viewer's texture list; the field
  // then keeps its value and the text is not tried as an index.
  if (const picture* pic = imgcache_find(value)) {
    const int32_t index = picture_list_index(&view3d.textures, pic);
    if (index >= 0) *txt = index;
    return;
  }
  // v is not negative here. An index at or past the end of the list is ignored without a message.
  if (!is_integer(value))
    log_printf("3dview: texture image %s not found", value);
  else if (v < view3d.textures.count)
    *txt = v;
}

bool apply_tables(const state_fields* f, view3d_state* st) {
  // These tables hold offsets into view3d_state. The search stops at the first table that takes
  // the line.
  for (const field_line* t : {general_lines, model_head[0], model_tail[0], model_head[1], model_tail[1], merge_lines,
                              colour_lines, distort_lines[0], distort_lines[1], render_lines, unwritten_lines})
    if (field_lines_apply(f, st, t)) return true;
  // The dot offsets count from view3d_dots, so this table must not join the list above. The array
  // is shared, so a dot line given for one deck changes the dots of all decks.
  return field_lines_apply(f, view3d_dots, dot_lines) != 0;
}

}  // namespace

void view3d_write_lines(const source_call* rec, const view3d_state* st) {
  field_lines_write(rec, st, general_lines);
  for (int k = 0; k < 2; ++k) {
    const char* sfx = k ? "2" : "";
    // Written by name, which model_apply looks up first, so the line still finds its model if the
    // list's order differs when it is read.
    state_write(rec, "model%s,%s", sfx, model_name(st->obj[k].model));
    field_lines_write(rec, st, model_head[k]);
    char name[16];
    std::snprintf(name, sizeof name, "model%s_txt", sfx);
    picture_value_write(rec, name, st->obj[k].model_txt, &view3d.textures);
    field_lines_write(rec, st, model_tail[k]);
  }
  field_lines_write(rec, st, merge_lines);
  field_lines_write(rec, st, colour_lines);
  field_lines_write(rec, view3d_dots, dot_lines);
  field_lines_write(rec, st, distort_lines[0]);
  field_lines_write(rec, st, distort_lines[1]);
  field_lines_write(rec, st, render_lines);
}

// Applies one line to st. Names are compared whole, so "show_effect_obj1_time" does not match
// "show_effect_obj1" and goes on to the tables.
void view3d_apply_line(const source_call* rec, view3d_state* st) {
  state_fields f;
  state_split(rec->line, &f);
  const char* n = f.name;
  // The same clock view3d_render reads, so the stamps below can be subtracted from its time.
  const int32_t now = rec_clock;
  for (int k = 0; k < 2; ++k) {
    const char* sfx = k ? "2" : "";
    char name[32];  // room for any int after "show_effect_obj"
    std::snprintf(name, sizeof name, "model%s", sfx);
    if (!std::strcmp(n, name)) return model_apply(&st->obj[k].model, f.value, k == 0);
    std::snprintf(name, sizeof name, "model%s_txt", sfx);
    if (!std::strcmp(n, name)) return texture_apply(&st->obj[k].model_txt, f.value);
    std::snprintf(name, sizeof name, "show_effect_obj%d", k + 1);
    if (!std::strcmp(n, name)) {
      // Only the low 8 bits are kept, so 256 counts as off. The duration comes from the separate
      // _time line; if it is 0 or less, view3d_show_effect switches the effect off at the next
      // frame drawn.
      st->show_effect[k] = uint8_t(crt_atoi(f.value));
      st->show_effect_start[k] = now;
      return;
    }
  }
  // Starts the move from the stored values to the current ones, so master_morph_store must come
  // before the lines that set the new values. With 100 stored, 300 current and a time of 1000, the
  // renderer shows 150 after 250.
  if (!std::strcmp(n, "master_morph")) {
    st->master_morph_start = now;
  } else if (!std::strcmp(n, "master_morph_store")) {
    // The first model's values go at 0 and the second's at VIEW3D_XFORM. They are copied as one
    // run of int32_t, and morph_values reads them by fixed index (0 is the scale, 5 pos_x), so the
    // order of those fields in view3d_model must not change.
    if (rec->slot < VIEW3D_SLOTS)
      for (int k = 0; k < 2; ++k)
        std::memcpy(&view3d.master_morph_saved[rec->slot][k * VIEW3D_XFORM], view3d_xform(&st->obj[k]),
                    VIEW3D_XFORM * sizeof(int32_t));
  } else if (!std::strcmp(n, "new_interpol")) {
    // Acts on the first model only. The index is checked before it is used, and a negative
    // sequence index means the model has no sequence to reset.
    const int32_t m = st->obj[0].model;
    if (m >= 0 && m < view3d.model_count && view3d.model_sequence_index[m] >= 0)
      view3d.sequences[view3d.model_sequence_index[m]].start.store(-1);
  } else if (apply_tables(&f, st)) {
    // Lines that also note when they were given.
    if (!std::strcmp(n, "obj_morph")) st->distort[0].morph_start = now;
    // Stamped whatever the value, so giving the line again restarts the time.
    if (!std::strcmp(n, "obj2_morph")) st->distort[1].morph_start = now;
    for (int a = 0; a < 3; ++a) {
      // Builds "pos_x_add", "pos_y_add" and "pos_z_add" in turn. The renderer adds elapsed time
      // divided by pos_add to the first model's position: a value of 100 moves it 50 units in 5000
      // clock units. Repeating the line sets that drift back to zero.
      const char axis[] = {'p', 'o', 's', '_', char('x' + a), '_', 'a', 'd', 'd', 0};
      if (!std::strcmp(n, axis)) st->drift_start[a] = now;
    }
  }
}
