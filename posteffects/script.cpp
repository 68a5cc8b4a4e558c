// The line reader of the post-effect script language and its keyword rows.
#include "posteffects/script.h"

#include <atomic>
#include <cstring>

#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/text.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "mixer/modes/fader.h"
#include "posteffects/effects.h"
#include "posteffects/pipeline.h"
#include "posteffects/posteffects.h"
#include "posteffects/script_table.h"

// Reads a settings field as an int32_t by its byte offset and size. A one-byte field comes back as
// 0 to 255 without sign, a four-byte one is copied with memcpy, so no aligned or typed access is
// assumed. With another size, such as the 0 of an unused argument, the result is 0.
int32_t pfx_field_get(const posteffect_settings* s, pfx_field f) {
  const auto* p = reinterpret_cast<const uint8_t*>(s) + f.at;
  if (f.size == 1) return *p;
  int32_t v = 0;
  if (f.size == 4) std::memcpy(&v, p, 4);
  return v;
}

// Counterpart of pfx_field_get. A one-byte field keeps just the low eight bits, so 256 would be
// stored as 0; callers clamp or convert the value first. A size other than 1 or 4 writes nothing.
void pfx_field_set(posteffect_settings* s, pfx_field f, int32_t v) {
  auto* p = reinterpret_cast<uint8_t*>(s) + f.at;
  if (f.size == 1) *p = uint8_t(v);
  else if (f.size == 4) std::memcpy(p, &v, 4);
}

// Members of one generator by script name: offset inside param_gen, size in bytes, and the upper
// limit act_gen clamps to (the lower one is 0). The size has to match the member's type, since get
// and set copy exactly that many bytes. The null name ends the scan.
const pfx_gen_field pfx_gen_fields[] = {
    {"wave", offsetof(param_gen, wave), 4, 7},   {"rand", offsetof(param_gen, rand), 4, 127},
    {"sin", offsetof(param_gen, sin), 4, 127},   {"freq", offsetof(param_gen, freq), 4, 128},
    {"off", offsetof(param_gen, off), 4, 127},   {"len", offsetof(param_gen, len), 4, 127},
    {"inv", offsetof(param_gen, inv), 1, 1},     {"neg", offsetof(param_gen, neg), 1, 1},
    {"hold", offsetof(param_gen, hold), 4, 127}, {nullptr, 0, 0, 0},
};

// Turns a member of generator n into an offset from the start of the whole block, so the ordinary
// field get and set work on it. n counts from 0 and is not checked here; act_gen checks the
// script's number before it subtracts 1. The sum has to fit in 16 bits.
pfx_field pfx_gen_field_of(int32_t n, const pfx_gen_field& g) {
  const size_t at = offsetof(posteffect_settings, gen) + size_t(n) * sizeof(param_gen) + g.at;
  return {uint16_t(at), g.size};
}

// Holds the count the service reports between 0 and FADERMAP_MAX, so an index below the result is
// also below FADERMAP_MAX and a negative count reads as no maps.
int32_t pfx_grad_map_count() {
  const int32_t n = pfx_svc.fader_map_count();
  return n < 0 ? 0 : n > FADERMAP_MAX ? FADERMAP_MAX : n;
}

// Returns null for an index outside the present count. The count is asked for on each call, so a
// caller that loops up to an earlier count still has to test for null.
const char* pfx_grad_map_name(int32_t i) {
  return i >= 0 && i < pfx_grad_map_count() ? fadermaps[i].label : nullptr;
}

namespace {

using S = posteffect_settings;

bool empty(const char* t) { return *t == 0; }

// An empty text passes too, because the loop finds nothing to object to. The word form in
// arg_apply relies on this to turn away both numbers and a missing argument; digit_name_index
// tests for empty separately. A sign is not a digit, so "-5" fails.
bool all_digits(const char* t) {
  for (; *t; ++t)
    if (*t < '0' || *t > '9') return false;
  return true;
}

// The index of the list name that is exactly the digits of text, or -1.
int32_t digit_name_index(const char* text, const char* list) {
  // For the list "8|8_interpol|8_smooth|16|16_interpol|16_smooth" the text "16" gives 3 and "8"
  // gives 0, while "5" gives -1. The comparison is exact, so "016" is not taken for "16".
  if (empty(text) || !all_digits(text)) return -1;
  char name[32];
  // The index is passed as a uint8_t, so 256 would wrap round to the first name; the bound stops
  // before that if the list has not ended earlier.
  for (int i = 0; i < 256; ++i) {
    if (option_name(name, nullptr, uint8_t(i), list) == 0) return -1;
    if (std::strcmp(name, text) == 0) return i;
  }
  return -1;
}

// Upper end of a range; lo - 1 when the list it counts is empty.
int32_t range_hi(int32_t lo, int32_t hi) {
  // The HI_ values stand in a table row where a plain limit would be and are resolved when a line
  // runs, because frame size and list counts are run-time values. With a frame 640 wide,
  // HI_WIDTH_1 becomes 639. Other values pass through as they are, so a plain limit must not equal
  // one of the markers.
  switch (hi) {
    case HI_WIDTH_1: return gfx_frame_width - 1;
    case HI_HEIGHT_1: return gfx_frame_height - 1;
    case HI_HEIGHT: return gfx_frame_height;
    case HI_FONTS_1: return pfx.pfx_font_count > 0 ? pfx.pfx_font_count - 1 : lo - 1;
    case HI_MAPS_1: return pfx.pfx_offset_map_count > 0 ? pfx.pfx_offset_map_count - 1 : lo - 1;
    default: return hi;
  }
}

// One argument into its field in the argument's form.
void arg_apply(S* s, const pfx_arg& a, const char* text) {
  // A row has room for three arguments, and run_keyword passes the unused ones here as well; their
  // zero size marks them as having no field.
  if (!a.field.size) return;
  switch (a.form) {
    case ARG_NUMBER: {
      const int32_t hi = range_hi(a.lo, a.hi);
      // An upper end below the lower one means there is no valid value, and the field stays as it
      // was. With no fonts loaded, font_face has the range 0 to -1; with a frame 24 high,
      // kaleido_size has 32 to 24.
      if (hi >= a.lo) pfx_field_set(s, a.field, atoi_clamp(text, a.lo, hi));
      break;
    }
    case ARG_BOOL: pfx_field_set(s, a.field, parse_bool(text)); break;
    case ARG_GEN: pfx_field_set(s, a.field, parse_off_or_mode(text)); break;
    // The text is ignored: the value comes from the row itself, so "red_75%" stores 191 whatever
    // follows it on the line.
    case ARG_SET: pfx_field_set(s, a.field, a.lo); break;
    case ARG_WORDS:
      // Only the words themselves; a number or an empty text is no word.
      if (all_digits(text)) break;
      [[fallthrough]];
    case ARG_OPTIONS: {
      // A name made of digits ("16" of mosaic816_type, as the writer writes
      // it) is that name, not an index past the list.
      int32_t v = digit_name_index(text, a.list);
      // A match by digits is final and skips option_parse, which would otherwise see the same text
      // as a number.
      if (v < 0) {
        // option_parse works on a one-byte copy that starts from the present value. The field
        // itself may be of another width, so the result goes back through pfx_field_set.
        uint8_t u = uint8_t(pfx_field_get(s, a.field));
        // Text that option_parse refuses leaves the switch before the write below, which is how an
        // unknown word changes nothing.
        if (!option_parse(&u, text, a.list)) break;
        v = u;
      }
      pfx_field_set(s, a.field, v);
      break;
    }
    default: break;
  }
}

// The module-wide lens and twirl strengths; the render workers read them.
void level_store(int32_t& level, int32_t v) { std::atomic_ref<int32_t>(level).store(v, std::memory_order_relaxed); }

// Actions of keywords that are not one field.

void act_init(const pfx_line& l) {
  // The deck's own defaults are restored even when no block copy follows, as happens when the line
  // is run on the template itself.
  pfx_deck_defaults(l.deck);
  // The template can be the block being edited. Copying it onto itself would give memcpy
  // overlapping ranges, which is undefined, so that case is left out.
  if (l.s && l.s != &pfx.pfx_template) std::memcpy(l.s, &pfx.pfx_template, sizeof *l.s);
}

// Handles "gen,number,member,value". The script numbers generators from 1 and the array from 0, so
// "gen,2,freq,200" writes freq of gen[1], clamped from 200 to 128. A number outside 1 to PFX_GENS
// or an unknown member name changes nothing.
void act_gen(const pfx_line& l) {
  const int32_t n = crt_atoi(l.args[0]);
  if (n < 1 || n > PFX_GENS) return;
  for (const pfx_gen_field* g = pfx_gen_fields; g->name; ++g) {
    if (std::strcmp(g->name, l.args[1]) != 0) continue;
    pfx_field_set(l.s, pfx_gen_field_of(n - 1, *g), atoi_clamp(l.args[2], 0, g->hi));
    return;
  }
}

// Handles "pipeline,name,x,y" by storing a position, each coordinate held to 0 to 360, for the
// effect of that name. posteffect_rows and pipeline_pos share one index, so their order has to
// agree. The dirty flag is raised on a match and left alone for an unknown name.
void act_pipeline(const pfx_line& l) {
  const int32_t x = atoi_clamp(l.args[1], 0, 360), y = atoi_clamp(l.args[2], 0, 360);
  for (int i = 0; i < PFX_EFFECTS; ++i) {
    if (std::strcmp(posteffect_rows[i].name, l.args[0]) != 0) continue;
    l.s->pipeline_pos[i] = {x, y};
    pipeline_gui_dirty = 1;
  }
}

// The loop ends at a difference or at the end of the shorter text. The last comparison is then
// true only if both ended together, so "ab" does not match "abc".
bool same_text_blind(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (char_lower(*a) != char_lower(*b)) return false;
  return *a == *b;
}

// Takes an index or a label. An integer is tried first and clamped into the list, so a label that
// is itself an integer cannot be chosen by name. A label that matches nothing is logged and the
// setting stays.
void act_grad_map_pic(const pfx_line& l) {
  const char* a = l.args[0];
  const int32_t n = pfx_grad_map_count();
  if (is_integer(a)) {
    // With no maps the upper limit would be -1, so the old index is kept.
    if (n > 0) l.s->grad_map_pic = atoi_clamp(a, 0, n - 1);
    return;
  }
  // Labels are upper case and lines arrive lower-cased: compared blind to
  // case, so written names come back.
  for (int32_t i = 0; i < n; ++i) {
    const char* name = pfx_grad_map_name(i);
    // pfx_grad_map_name asks for the count again and may return null even though i is below n,
    // hence the test before the comparison.
    if (name && same_text_blind(name, a)) {
      l.s->grad_map_pic = i;
      return;
    }
  }
  log_printf("Posteffects grad map: offset map image %s not found", a);
}

// Takes an index or an image name. A name is resolved to a picture through the image cache, and
// that picture is then looked for among the overlay entries by pointer; if two entries lead to the
// same picture, the first one wins.
void act_overlay_pic(const pfx_line& l) {
  const char* a = l.args[0];
  const int32_t n = pfx.pfx_overlay_count;
  if (is_integer(a)) {
    if (n > 0) l.s->overlay_pic = atoi_clamp(a, 0, n - 1);
    return;
  }
  // A picture that is in the cache but not in the overlay list falls through to the message below,
  // just like a name the cache does not know.
  if (const picture* pic = imgcache_find(a)) {
    for (int32_t i = 0; i < n; ++i) {
      if (imgcache_picture(pfx.pfx_overlay_list[i]) != pic) continue;
      l.s->overlay_pic = i;
      return;
    }
  }
  // The message is limited to blocks with the overlay switched on; with it off, an unmatched name
  // is passed over silently. The stored index is unchanged either way.
  if (l.s->overlay) log_printf("Posteffects overlay map: image %s not found", a);
}

// "lens" and "twirl": one switch, the mode telling which; the value is the
// module-wide strength.
void lens_or_twirl(const pfx_line& l, uint8_t mode, int32_t& level) {
  // Three outcomes: 0 switches off, 1 switches on and keeps the strength, and other text switches
  // on and is read as the strength. So "lens,120" selects the lens at 120, and "lens,on" selects
  // it at the level already set.
  const int on_off = parse_on_off(l.args[0]);
  if (on_off == 0) {
    // Both effects share this switch, so "twirl,off" also ends a running lens. The mode and the
    // strengths stay for the next switch-on.
    l.s->lens_twirl = 0;
    return;
  }
  l.s->lens_twirl = 1;
  l.s->lens_twirl_mode = mode;
  if (on_off != 1) level_store(level, atoi_clamp(l.args[0], 0, 255));
}

// Mode 0 is the lens and mode 1 the twirl. As there is one mode field, choosing either replaces
// the other.
void act_lens(const pfx_line& l) { lens_or_twirl(l, 0, pfx.lens_level); }
void act_twirl(const pfx_line& l) { lens_or_twirl(l, 1, pfx.twirl_level); }
// Changes the strength without touching the switch or the mode. The value lies outside the
// settings block, so it holds for every deck and is not brought back by copying a block.
void act_lens_level(const pfx_line& l) { level_store(pfx.lens_level, atoi_clamp(l.args[0], 0, 255)); }
void act_twirl_level(const pfx_line& l) { level_store(pfx.twirl_level, atoi_clamp(l.args[0], 0, 255)); }

// Clamps once and gives the three channels the same level, so "rgb_level,300" leaves red, green
// and blue at 255.
void act_rgb_level(const pfx_line& l) {
  const int32_t v = atoi_clamp(l.args[0], 0, 255);
  l.s->red_level = l.s->green_level = l.s->blue_level = v;
}

// Runs after the argument is stored, so the table is built from the clamped size in the block and
// not from the text of the line.
void after_zoom_size(const pfx_line& l) { pfx_zoom_table_build(l.deck, l.s->zoom_size); }

// Every switch-on hands the frame count to the gapper.
void after_gapper(const pfx_line& l) {
  // This hook is also called when the line switches the gapper off, so the state has to be tested.
  // The new count is already stored by then: "gapper,8" puts 8 in both fields, and "gapper,on"
  // copies the count that was there.
  if (l.switched == 1) l.s->gapper_frames_next = l.s->gapper_frames;
}

// Row builders.

constexpr pfx_arg num(pfx_field f, int32_t lo, int32_t hi) { return {f, ARG_NUMBER, lo, hi, nullptr}; }
// The limits 0 and 1 only describe the field; arg_apply does not read them for this form, as
// parse_bool supplies the value.
constexpr pfx_arg boolean(pfx_field f) { return {f, ARG_BOOL, 0, 1, nullptr}; }
// Accepts list words but no plain numbers. The options form below differs in that digits which are
// not a name in the list still go to option_parse.
constexpr pfx_arg words(pfx_field f, const char* list) { return {f, ARG_WORDS, 0, 0, list}; }
constexpr pfx_arg options(pfx_field f, const char* list) { return {f, ARG_OPTIONS, 0, 0, list}; }
constexpr pfx_arg mode(pfx_field f) { return {f, ARG_GEN, 0, 0, nullptr}; }
// The constant travels in lo, which is where arg_apply takes it from for this form.
constexpr pfx_arg set(pfx_field f, int32_t v) { return {f, ARG_SET, v, v, nullptr}; }

// A row for a plain setting. Starting from an empty row leaves the switch form at SW_NONE and the
// other two arguments without a field, which sends it down the argument path of run_keyword.
constexpr pfx_keyword param(const char* w, pfx_arg a) {
  pfx_keyword k{};
  k.word = w;
  k.arg[0] = a;
  return k;
}

// Three arguments on one line, as in "high_color,255,128,0", each clamped to 0 to 255 into its own
// field.
constexpr pfx_keyword colour(const char* w, pfx_field r, pfx_field g, pfx_field b) {
  pfx_keyword k = param(w, num(r, 0, 255));
  k.arg[1] = num(g, 0, 255);
  k.arg[2] = num(b, 0, 255);
  return k;
}

// A row whose first argument is read as a switch. The form decides what text that is neither on
// nor off does; see switch_value.
constexpr pfx_keyword toggle(const char* w, uint8_t form, pfx_field f) {
  pfx_keyword k{};
  k.word = w;
  k.sw = form;
  k.sw_field = f;
  return k;
}

// Tells what an empty first argument does to the value of a switch: GIVEN leaves the stored value
// alone, ALWAYS applies the empty text in the argument's own form.
enum : uint8_t { ALWAYS = 0, GIVEN = 1 };

// The first argument of the line serves both as the switch and as the value, so "dither,40,2"
// switches on, stores level 40 and then type 2. The second field is optional, and the empty
// default is skipped when applied.
constexpr pfx_keyword valued(const char* w, pfx_field f, pfx_arg value, uint8_t given, pfx_arg second = {}) {
  pfx_keyword k = toggle(w, SW_SWITCH_VALUE, f);
  k.arg[0] = value;
  k.given_only = given;
  k.arg[1] = second;
  return k;
}

// run_keyword returns straight after act, so the switch, argument, also and after members have no
// effect on such a row.
constexpr pfx_keyword action(const char* w, void (*act)(const pfx_line&)) {
  pfx_keyword k{};
  k.word = w;
  k.act = act;
  return k;
}

// Names a second field that receives the same value as the main one: the 0 or 1 of a switch, or
// the stored number of a plain setting.
constexpr pfx_keyword also(pfx_keyword k, pfx_field f) {
  k.also = f;
  return k;
}

// Adds a hook that runs once the row's fields are written, so it can read the new values from the
// block.
constexpr pfx_keyword after(pfx_keyword k, void (*fn)(const pfx_line&)) {
  k.after = fn;
  return k;
}

// Keeps the rows below short and is undefined after the table, so the one-letter macro does not
// reach the code that follows.
#define F PFX_FIELD

// The place of a word in a list is the number stored in the settings, so new words belong at the
// end; moving one would change what stored numbers mean.
constexpr const char* MIX10 = "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv";
// The ten words of MIX10 in the same order with one more at the end, so 0 to 9 mean the same in
// both lists. The overlay uses this one.
constexpr const char* MIX11 = "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv|alfa";
constexpr const char* UP_DOWN = "up|down";
constexpr const char* LUMA_RGB = "luma|rgb";
constexpr const char* V3D_TYPES = "line_luma|line_rgb|wire_luma|wire_rgb|alfa_luma";
constexpr const char* STRETCH_TYPES = "hor|ver|skew_hor|skew_ver";
constexpr const char* COPPER_TYPES = "left|right|top|bottom|all|left_right|top_bottom";
constexpr const char* SQR_HOR_VER = "sqr|hor|ver";
constexpr const char* MOSAIC816_TYPES = "8|8_interpol|8_smooth|16|16_interpol|16_smooth";
// Shared by emboss and difference, so a change here affects both keywords.
constexpr const char* EMBOSS_TYPES = "normal|light|shadow";
constexpr const char* LUMA_TYPES = "light_luma|dark_luma|light_rgb|dark_rgb";
constexpr const char* COUNTOUR_TYPES = "cntr_luma|light_luma|dark_luma|cntr_rgb|light_rgb|dark_rgb";
constexpr const char* SORT_TYPES = "rgb_asc|rgb_dsc|gray_asc|gray_dsc";

}  // namespace

// One row per keyword, searched from the top until the empty row at the end, which must stay last.
// A value usually has two ways in: the effect's switch line, such as "zoom,100", and its own line,
// such as "zoom_size,100". Their ranges and word lists are given separately in each row and have
// to be kept equal by hand.
const pfx_keyword pfx_keywords[] = {
    // Chain and generators.
    action("init", act_init),
    action("reset", act_init),
    param("allfx_on", set(F(allfx_on), 1)),
    param("allfx_off", set(F(allfx_on), 0)),
    param("plusfx_on", set(F(plusfx_on), 1)),
    param("plusfx_off", set(F(plusfx_on), 0)),
    param("plusfx_pos", num(F(plusfx_pos), 0, 3)),
    action("gen", act_gen),
    action("pipeline", act_pipeline),
    // Geometry.
    toggle("flip_hor", SW_FLAG_EMPTY_ON, F(flip_hor)),
    toggle("flip_ver", SW_FLAG_EMPTY_ON, F(flip_ver)),
    toggle("mirror_hor", SW_FLAG_EMPTY_ON, F(mirror_hor)),
    toggle("mirror_ver", SW_FLAG_EMPTY_ON, F(mirror_ver)),
    toggle("mirror_hor_cross", SW_FLAG_EMPTY_ON, F(mirror_hor_cross)),
    toggle("mirror_ver_cross", SW_FLAG_EMPTY_ON, F(mirror_ver_cross)),
    valued("zoom", F(zoom), num(F(zoom_size), 0, 640), GIVEN),
    after(param("zoom_size", num(F(zoom_size), 0, 640)), after_zoom_size),
    param("zoom_size_gen", mode(F(zoom_size_gen))),
    toggle("zoom_aa", SW_SWITCH, F(zoom_aa)),
    also(toggle("zoom2x", SW_SWITCH, F(zoom2x)), F(zoom2x_dir)),
    param("zoom2x_mouse", boolean(F(zoom2x_mouse))),
    param("zoom2x_pos_x", num(F(zoom2x_pos_x), 0, HI_WIDTH_1)),
    param("zoom2x_pos_y", num(F(zoom2x_pos_y), 0, HI_HEIGHT_1)),
    param("pos_x", num(F(pos_x), 0, HI_WIDTH_1)),
    param("pos_y", num(F(pos_y), 0, HI_HEIGHT_1)),
    param("pos_gen", mode(F(pos_gen))),
    param("shift_x", num(F(shift_x), -64, 64)),
    param("shift_y", num(F(shift_y), -64, 64)),
    param("shift_delay", num(F(shift_delay), 0, 255)),
    action("twirl", act_twirl),
    action("twirl_level", act_twirl_level),
    action("lens", act_lens),
    action("lens_level", act_lens_level),
    valued("vertical3d", F(vertical3d), num(F(vertical3d_size), 0, 255), GIVEN,
           options(F(vertical3d_type), V3D_TYPES)),
    param("vertical3d_type", options(F(vertical3d_type), V3D_TYPES)),
    param("vertical3d_size", num(F(vertical3d_size), 0, 255)),
    param("vertical3d_size_gen", mode(F(vertical3d_size_gen))),
    valued("3dsphere", F(_3dsphere), num(F(_3dsphere_size), 0, 255), GIVEN, words(F(_3dsphere_type), "light|dark")),
    param("3dsphere_size", num(F(_3dsphere_size), 0, 255)),
    param("3dsphere_type", words(F(_3dsphere_type), "light|dark")),
    param("3dsphere_size_gen", mode(F(_3dsphere_size_gen))),
    toggle("3dplane", SW_SWITCH, F(_3dplane)),
    param("3dplane_angle_x", num(F(_3dplane_angle_x), 0, 511)),
    param("3dplane_angle_y", num(F(_3dplane_angle_y), 0, 511)),
    param("3dplane_angle_z", num(F(_3dplane_angle_z), 0, 511)),
    param("3dplane_angle_gen", mode(F(_3dplane_angle_gen))),
    param("3dplane_angle_control", words(F(_3dplane_angle_control), "x|y|z")),
    param("3dplane_scale", num(F(_3dplane_scale), 0, 255)),
    param("3dplane_pos_x", num(F(_3dplane_pos_x), -64, 64)),
    param("3dplane_pos_y", num(F(_3dplane_pos_y), -64, 64)),
    valued("stretch", F(stretch), num(F(stretch_level), 0, 255), GIVEN, words(F(stretch_type), STRETCH_TYPES)),
    param("stretch_type", words(F(stretch_type), STRETCH_TYPES)),
    param("stretch_level", num(F(stretch_level), 0, 255)),
    param("stretch_level_gen", mode(F(stretch_level_gen))),
    valued("tile", F(tile), num(F(tile_size), 0, 255), GIVEN),
    param("tile_size", num(F(tile_size), 0, 255)),
    param("tile_size_gen", mode(F(tile_size_gen))),
    valued("kaleido", F(kaleido), num(F(kaleido_size), 32, HI_HEIGHT), GIVEN, words(F(kaleido_type), "v1|v2")),
    param("kaleido_type", words(F(kaleido_type), "v1|v2")),
    param("kaleido_size", num(F(kaleido_size), 32, HI_HEIGHT)),
    param("kaleido_size_gen", mode(F(kaleido_size_gen))),
    param("kaleido_rot", num(F(kaleido_rot), -64, 64)),
    param("kaleido_pos_x", num(F(kaleido_pos_x), -64, 64)),
    param("kaleido_pos_y", num(F(kaleido_pos_y), -64, 64)),
    // Colour and tone.
    toggle("nega", SW_FLAG_EMPTY_ON, F(nega)),
    also(toggle("strobo_nega", SW_FLAG, F(strobo)), F(strobo_fade_dir)),
    also(toggle("strobo", SW_FLAG, F(strobo)), F(strobo_fade_dir)),
    param("strobo_delay", num(F(strobo_delay), 0, 255)),
    param("strobo_xfd", boolean(F(strobo_xfd))),
    toggle("gray", SW_SWITCH, F(gray)),
    valued("trashhold", F(trashhold), num(F(trashhold_level), 0, 255), GIVEN, words(F(trashhold_mix), LUMA_RGB)),
    param("trashhold_mix", words(F(trashhold_mix), LUMA_RGB)),
    param("trashhold_level", num(F(trashhold_level), 0, 255)),
    param("trashhold_level_gen", mode(F(trashhold_level_gen))),
    colour("high_color", F(high_color_r), F(high_color_g), F(high_color_b)),
    colour("low_color", F(low_color_r), F(low_color_g), F(low_color_b)),
    valued("posterize", F(posterize), num(F(posterize_level), 0, 255), ALWAYS),
    param("posterize_level", num(F(posterize_level), 0, 255)),
    param("posterize_level_gen", mode(F(posterize_level_gen))),
    valued("dither", F(dither), num(F(dither_level), 0, 127), ALWAYS, num(F(dither_type), 0, 4)),
    param("dither_type", num(F(dither_type), 0, 4)),
    param("dither_level", num(F(dither_level), 0, 127)),
    param("dither_level_gen", mode(F(dither_level_gen))),
    valued("hue", F(hue), num(F(hue_level), 0, 383), ALWAYS),
    param("hue_level", num(F(hue_level), 0, 383)),
    param("hue_level_gen", mode(F(hue_level_gen))),
    param("red_level", num(F(red_level), 0, 255)),
    param("red_on", set(F(red_level), 255)),
    param("red_75%", set(F(red_level), 191)),
    param("red_50%", set(F(red_level), 127)),
    param("red_25%", set(F(red_level), 63)),
    param("red_off", set(F(red_level), 0)),
    param("red_level_gen", mode(F(red_level_gen))),
    param("green_level", num(F(green_level), 0, 255)),
    param("green_on", set(F(green_level), 255)),
    param("green_75%", set(F(green_level), 191)),
    param("green_50%", set(F(green_level), 127)),
    param("green_25%", set(F(green_level), 63)),
    param("green_off", set(F(green_level), 0)),
    param("green_level_gen", mode(F(green_level_gen))),
    param("blue_level", num(F(blue_level), 0, 255)),
    param("blue_on", set(F(blue_level), 255)),
    param("blue_75%", set(F(blue_level), 191)),
    param("blue_50%", set(F(blue_level), 127)),
    param("blue_25%", set(F(blue_level), 63)),
    param("blue_off", set(F(blue_level), 0)),
    param("blue_level_gen", mode(F(blue_level_gen))),
    action("rgb_level", act_rgb_level),
    valued("gamma", F(gamma), num(F(gamma_level), 0, 255), GIVEN),
    param("gamma_level", num(F(gamma_level), 0, 255)),
    param("gamma_level_gen", mode(F(gamma_level_gen))),
    valued("saturation", F(saturation), num(F(saturation_level), 0, 127), GIVEN),
    param("saturation_level", num(F(saturation_level), 0, 127)),
    param("saturation_level_gen", mode(F(saturation_level_gen))),
    valued("copper", F(copper), num(F(copper_level), 0, 255), GIVEN, words(F(copper_type), COPPER_TYPES)),
    param("copper_type", words(F(copper_type), COPPER_TYPES)),
    param("copper_level", num(F(copper_level), 0, 255)),
    param("copper_level_gen", mode(F(copper_level_gen))),
    toggle("copper_shade", SW_FLAG, F(copper_shade)),
    valued("histodistort", F(histodistort), num(F(histodistort_level), 0, 320), GIVEN),
    param("histodistort_level", num(F(histodistort_level), 0, 320)),
    param("histodistort_level_gen", mode(F(histodistort_level_gen))),
    valued("anaglyph", F(anaglyph), num(F(anaglyph_level), 0, 320), GIVEN, words(F(anaglyph_type), "r-b|r-g")),
    param("anaglyph_level", num(F(anaglyph_level), 0, 320)),
    param("anaglyph_level_gen", mode(F(anaglyph_level_gen))),
    param("anaglyph_type", words(F(anaglyph_type), "r-b|r-g")),
    toggle("crt", SW_SWITCH, F(crt)),
    param("crt_type", options(F(crt_type), "v1|v2|v3")),
    valued("grad_map", F(grad_map), num(F(grad_map_level), 0, 255), GIVEN),
    action("grad_map_pic", act_grad_map_pic),
    param("grad_map_inv", num(F(grad_map_inv), 0, 1)),
    param("grad_map_level", num(F(grad_map_level), 0, 255)),
    param("grad_map_level_dir", words(F(grad_map_level_dir), UP_DOWN)),
    param("grad_map_level_gen", mode(F(grad_map_level_gen))),
    param("grad_map_fader", options(F(grad_map_fader), MIX10)),
    colour("grad_high_color", F(grad_high_color_r), F(grad_high_color_g), F(grad_high_color_b)),
    colour("grad_low_color", F(grad_low_color_r), F(grad_low_color_g), F(grad_low_color_b)),
    param("grad_interval", num(F(grad_interval), 0, 256)),
    param("grad_interval_pos", num(F(grad_interval_pos), 0, 255)),
    param("grad_interval_type", options(F(grad_interval_type), "saw|trg|sin|sqr|rnd")),
    param("grad_interval_gen", mode(F(grad_interval_gen))),
    param("grad_interval_pos_gen", mode(F(grad_interval_pos_gen))),
    // Filters and textures.
    valued("mosaic", F(mosaic), num(F(mosaic_size), 0, 255), GIVEN),
    param("mosaic_type", options(F(mosaic_type), SQR_HOR_VER)),
    param("mosaic_size", num(F(mosaic_size), 0, 255)),
    param("mosaic_size_gen", mode(F(mosaic_size_gen))),
    valued("mosaic816", F(mosaic816), options(F(mosaic816_type), MOSAIC816_TYPES), GIVEN),
    param("mosaic816_type", options(F(mosaic816_type), MOSAIC816_TYPES)),
    valued("vectorize", F(vectorize), num(F(vectorize_level), 200, 1000), GIVEN),
    param("vectorize_level", num(F(vectorize_level), 200, 1000)),
    param("vectorize_level_gen", mode(F(vectorize_level_gen))),
    param("vectorize_type", words(F(vectorize_type), "wire_luma|flat_luma")),
    valued("blur", F(blur), num(F(blur_size), 1, 6), GIVEN),
    param("blur_size", num(F(blur_size), 1, 6)),
    valued("font", F(font), num(F(font_face), 0, HI_FONTS_1), ALWAYS, words(F(font_mix), LUMA_RGB)),
    param("font_face", num(F(font_face), 0, HI_FONTS_1)),
    param("font_mix", words(F(font_mix), LUMA_RGB)),
    valued("emboss", F(emboss), words(F(emboss_type), EMBOSS_TYPES), ALWAYS),
    param("emboss_type", words(F(emboss_type), EMBOSS_TYPES)),
    param("emboss_level", num(F(emboss_level), 0, 127)),
    param("emboss_x", num(F(emboss_x), -32, 32)),
    param("emboss_y", num(F(emboss_y), -32, 32)),
    valued("difference", F(difference), words(F(difference_type), EMBOSS_TYPES), ALWAYS),
    param("difference_type", words(F(difference_type), EMBOSS_TYPES)),
    valued("luma_pixel", F(luma_pixel), num(F(luma_pixel_size), 0, 255), GIVEN, words(F(luma_pixel_type), LUMA_TYPES)),
    param("luma_pixel_type", words(F(luma_pixel_type), LUMA_TYPES)),
    param("luma_pixel_size", num(F(luma_pixel_size), 0, 255)),
    param("luma_pixel_size_gen", mode(F(luma_pixel_size_gen))),
    valued("luma_blur", F(luma_blur), num(F(luma_blur_size), 0, 255), GIVEN, words(F(luma_blur_type), LUMA_TYPES)),
    param("luma_blur_type", words(F(luma_blur_type), LUMA_TYPES)),
    param("luma_blur_size", num(F(luma_blur_size), 0, 255)),
    param("luma_blur_size_gen", mode(F(luma_blur_size_gen))),
    valued("emboss_blur", F(emboss_blur), num(F(emboss_blur_size), 0, 255), GIVEN),
    param("emboss_blur_size", num(F(emboss_blur_size), 0, 255)),
    param("emboss_blur_size_gen", mode(F(emboss_blur_size_gen))),
    valued("pixelate_interpol", F(pixelate_interpol), num(F(pixelate_interpol_size), 0, 255), GIVEN),
    param("pixelate_interpol_size", num(F(pixelate_interpol_size), 0, 255)),
    param("pixelate_interpol_size_gen", mode(F(pixelate_interpol_size_gen))),
    valued("offset", F(offset), num(F(offset_level), 0, 255), GIVEN),
    param("offset_antialias", boolean(F(offset_antialias))),
    param("offset_map", num(F(offset_map), 0, HI_MAPS_1)),
    param("offset_level", num(F(offset_level), 0, 255)),
    param("offset_level_gen", mode(F(offset_level_gen))),
    valued("gausian", F(gausian), num(F(gausian_size), 0, 255), GIVEN),
    param("gausian_size", num(F(gausian_size), 0, 255)),
    param("gausian_type", num(F(gausian_type), 0, 2)),
    param("gausian_size_gen", mode(F(gausian_size_gen))),
    valued("modulo", F(modulo), num(F(modulo_type), 0, 0), GIVEN),
    param("modulo_type", num(F(modulo_type), 0, 0)),
    valued("countour", F(countour), num(F(countour_step), 16, 255), GIVEN, words(F(countour_type), COUNTOUR_TYPES)),
    param("countour_type", words(F(countour_type), COUNTOUR_TYPES)),
    param("countour_step", num(F(countour_step), 16, 255)),
    param("countour_step_gen", mode(F(countour_step_gen))),
    valued("raster", F(raster), num(F(raster_type), 0, 7), GIVEN),
    param("raster_type", num(F(raster_type), 0, 7)),
    valued("median", F(median), num(F(median_level), 0, 127), ALWAYS, options(F(median_type), "hor|ver")),
    param("median_type", options(F(median_type), "hor|ver")),
    param("median_level", num(F(median_level), 0, 127)),
    param("median_level_gen", mode(F(median_level_gen))),
    toggle("sharpen", SW_SWITCH, F(sharpen)),
    toggle("rgb_split", SW_SWITCH, F(rgb_split)),
    param("rgb_split_level", num(F(rgb_split_level), 0, 127)),
    param("rgb_split_level_type", options(F(rgb_split_level_type), "int|rot|int+rot")),
    param("rgb_split_level_gen", mode(F(rgb_split_level_gen))),
    param("rgb_split_rx", num(F(rgb_split_rx), -9999, 9999)),
    param("rgb_split_ry", num(F(rgb_split_ry), -9999, 9999)),
    param("rgb_split_r_wrap", num(F(rgb_split_r_wrap), 0, 1)),
    param("rgb_split_r_gen", mode(F(rgb_split_r_gen))),
    param("rgb_split_gx", num(F(rgb_split_gx), -9999, 9999)),
    param("rgb_split_gy", num(F(rgb_split_gy), -9999, 9999)),
    param("rgb_split_g_wrap", num(F(rgb_split_g_wrap), 0, 1)),
    param("rgb_split_g_gen", mode(F(rgb_split_g_gen))),
    param("rgb_split_bx", num(F(rgb_split_bx), -9999, 9999)),
    param("rgb_split_by", num(F(rgb_split_by), -9999, 9999)),
    param("rgb_split_b_wrap", num(F(rgb_split_b_wrap), 0, 1)),
    param("rgb_split_b_gen", mode(F(rgb_split_b_gen))),
    valued("block_swap", F(block_swap), num(F(block_swap_rand), 0, 512), GIVEN),
    param("block_swap_size", num(F(block_swap_size), 16, 512)),
    param("block_swap_size_gen", mode(F(block_swap_size_gen))),
    param("block_swap_type", options(F(block_swap_type), SQR_HOR_VER)),
    param("block_swap_rand", num(F(block_swap_rand), 0, 512)),
    param("block_swap_rand_gen", mode(F(block_swap_rand_gen))),
    param("block_swap_rand_type", options(F(block_swap_rand_type), "all|hor|ver")),
    param("block_swap_rand_seed", num(F(block_swap_rand_seed), 0, 256)),
    valued("pixel_sort", F(pixel_sort), options(F(pixel_sort_type), SORT_TYPES), GIVEN),
    param("pixel_sort_type", options(F(pixel_sort_type), SORT_TYPES)),
    // Frame memory and overlay.
    valued("feedback", F(feedback), num(F(feedback_level), 0, 255), GIVEN, options(F(feedback_fader), MIX10)),
    param("feedback_fader", options(F(feedback_fader), MIX10)),
    param("feedback_level", num(F(feedback_level), 0, 255)),
    param("feedback_level_dir", words(F(feedback_level_dir), UP_DOWN)),
    param("feedback_level_gen", mode(F(feedback_level_gen))),
    valued("merge", F(merge), num(F(merge_level), 0, 255), GIVEN, options(F(merge_fader), MIX10)),
    param("merge_fader", options(F(merge_fader), MIX10)),
    param("merge_level", num(F(merge_level), 0, 255)),
    param("merge_level_dir", words(F(merge_level_dir), UP_DOWN)),
    param("merge_level_gen", mode(F(merge_level_gen))),
    toggle("merge_swap", SW_SWITCH, F(merge_swap)),
    after(valued("gapper", F(gapper), num(F(gapper_frames), 2, 64), GIVEN), after_gapper),
    also(param("gapper_frames", num(F(gapper_frames), 2, 64)), F(gapper_frames_next)),
    param("gapper_xfd", boolean(F(gapper_xfd))),
    valued("overlay", F(overlay), num(F(overlay_level), 0, 255), GIVEN, options(F(overlay_fader), MIX11)),
    action("overlay_pic", act_overlay_pic),
    param("overlay_fader", options(F(overlay_fader), MIX11)),
    param("overlay_level", num(F(overlay_level), 0, 255)),
    param("overlay_level_dir", words(F(overlay_level_dir), UP_DOWN)),
    param("overlay_level_gen", mode(F(overlay_level_gen))),
    param("overlay_pic_len", num(F(overlay_pic_len), 0, 999)),
    param("overlay_pic_len_gen", mode(F(overlay_pic_len_gen))),
    param("overlay_pos_x", num(F(overlay_pos_x), -9999, 9999)),
    param("overlay_pos_y", num(F(overlay_pos_y), -9999, 9999)),
    param("overlay_pos_gen", mode(F(overlay_pos_gen))),
    // Painter settings.
    toggle("gpf_on", SW_FLAG, F(gpf_on)),
    toggle("gpf_fill", SW_FLAG, F(gpf_fill)),
    param("gpf_shader", num(F(gpf_shader), 0, 4)),
    param("gpf_alfa", num(F(gpf_alfa), 0, 255)),
    param("gpf_pixel_start_dist", num(F(gpf_pixel_start_dist), 0, 255)),
    param("gpf_pixel_dist", num(F(gpf_pixel_dist), 0, 255)),
    param("gpf_pixel_similiar", num(F(gpf_pixel_similiar), 1, 128)),
    param("gpf_angle_start", num(F(gpf_angle_start), 0, 359)),
    param("gpf_angle_start_rand", num(F(gpf_angle_start_rand), 0, 359)),
    param("gpf_arc_length", num(F(gpf_arc_length), 0, 359)),
    param("gpf_dist_fade", num(F(gpf_dist_fade), 0, 100)),
    param("gpf_steps", num(F(gpf_steps), 0, 5000)),
    param("gpf_walk_steps", num(F(gpf_walk_steps), 0, 500)),
    pfx_keyword{},
};

#undef F

// The match is exact, including case. The returned pointer refers to the static table, so it stays
// valid and is not to be freed; null means the word is no keyword.
const pfx_keyword* pfx_keyword_find(const char* word) {
  for (const pfx_keyword* k = pfx_keywords; k->word; ++k)
    if (std::strcmp(k->word, word) == 0) return k;
  return nullptr;
}

// The field that best stands for a keyword: the switch itself for switch rows, otherwise the first
// argument. An action row has neither, so its result has size 0.
pfx_field pfx_keyword_main(const pfx_keyword* k) { return k->sw ? k->sw_field : k->arg[0].field; }

namespace {

// The new value of a switch for its first argument, -1 for no change.
int32_t switch_value(uint8_t form, const char* a) {
  // For "flip_hor" without an argument the empty-on form gives 1. SW_FLAG passes the parse result
  // through, so unrecognised text can mean no change. The remaining forms take anything but off as
  // on, which lets the number in "zoom,100" switch the zoom on.
  const int on_off = parse_on_off(a);
  switch (form) {
    case SW_FLAG_EMPTY_ON: return empty(a) ? 1 : on_off;
    case SW_FLAG: return on_off;
    default: return on_off == 0 ? 0 : 1;
  }
}

// Carries out one row on one line. An action takes over completely; otherwise the main field is
// written first, then its companion and values, and the hook comes last because it reads what was
// stored.
void run_keyword(const pfx_keyword* k, pfx_line& l) {
  if (k->act) {
    k->act(l);
    return;
  }
  S* s = l.s;
  if (k->sw == SW_NONE) {
    for (int i = 0; i < 3; ++i) arg_apply(s, k->arg[i], l.args[i]);
    // The companion is copied from the stored field, not parsed from the text again, so it gets
    // the clamped number: "gapper_frames,100" puts 64 in both gapper_frames and
    // gapper_frames_next.
    if (k->also.size) pfx_field_set(s, k->also, pfx_field_get(s, k->arg[0].field));
  } else {
    // Kept in the line so that the hook can tell a switch-on from a switch-off.
    l.switched = switch_value(k->sw, l.args[0]);
    // Leaves before the first write, so a line with no valid switch text changes no field and runs
    // no hook.
    if (l.switched < 0) return;
    pfx_field_set(s, k->sw_field, l.switched);
    if (k->also.size) pfx_field_set(s, k->also, l.switched);
    // A literal "on" restores the effect with its stored values, and the second argument is then
    // skipped too. "feedback,120,add" sets level 120 and fader 4, while "feedback,on,add" sets
    // neither.
    if (k->sw == SW_SWITCH_VALUE && l.switched == 1 && parse_on_off(l.args[0]) != 1) {
      if (!(k->given_only && empty(l.args[0]))) arg_apply(s, k->arg[0], l.args[0]);
      // An empty second argument keeps the stored value even in rows marked ALWAYS; that mark
      // covers the first argument alone.
      if (!empty(l.args[1])) arg_apply(s, k->arg[1], l.args[1]);
    }
  }
  // Reached by plain settings and by both directions of a switch; for a plain setting, switched is
  // still the -1 it started with.
  if (k->after) k->after(l);
}

}  // namespace

// Splits the line into a keyword and up to three arguments, finds the row and runs it. The state
// pointer is cast unchecked, so the caller has to pass a posteffect_settings block. Refused lines
// simply return, with no result for the caller.
void posteffects_command(source_call* call) {
  auto* s = static_cast<S*>(call->state);
  if (!s || !call->line) return;
  // The first argument has the large buffer because it may be an image name; the second and third
  // hold numbers or short words of up to 15 characters.
  char word[32], a1[512], a2[16], a3[16];
  // A field longer than its buffer is outside the language: the line is
  // ignored rather than read cut.
  if (field_first(call->line, word) >= sizeof word || field_second(call->line, a1) >= sizeof a1 ||
      field_third(call->line, a2) >= sizeof a2 || field_fourth(call->line, a3) >= sizeof a3)
    return;
  const pfx_keyword* k = pfx_keyword_find(word);
  if (!k) return;
  // The arguments point into the local buffers, so an action or hook must not keep them after it
  // returns.
  pfx_line l{s, call->slot, {a1, a2, a3}, -1};
  run_keyword(k, l);
}

void pfx_zoom_table_build(int32_t deck, int32_t size) {
  // The deck number comes unchecked from the script call, and a deck may have no table; both cases
  // are left alone.
  if (deck < 0 || deck >= PFX_DECKS || !pfx.pfx_zoom_table[deck]) return;
  int32_t* table = pfx.pfx_zoom_table[deck];
  // The 16.16 products need 64 bits: a size of 640 with a height of 1080 already gives 640 * 1080
  // * 65536, about 45 billion.
  const int64_t w = gfx_frame_width, h = gfx_frame_height, s = size;
  // Width and height are divisors below, so an unset frame size has to leave here.
  if (w <= 0 || h <= 0) return;
  // The size is a margin in pixels at the left and right; top and bottom get it scaled by h / w,
  // so the picture keeps its proportions. For 640 by 480 and size 160, ystart is 120 in 16.16 and
  // both steps are 32768, half a source pixel per output pixel, which doubles the picture.
  const int64_t ystart = s * h * 65536 / w;
  const int64_t ystep = (h * 65536 - 2 * ystart) / h;
  const int64_t xstep = (w - 2 * s) * 65536 / w;
  // Sizes past half the width mirror the zoom and run outside the frame:
  // every source position is held inside it.
  auto inside = [](int64_t v, int64_t n) { return v < 0 ? 0 : v >= n ? n - 1 : v; };
  for (int64_t y = 0; y < h; ++y) {
    // The source row is the same for a whole output row and is worked out once. The division drops
    // the 16 fraction bits, so the nearest lower pixel is taken without blending.
    const int64_t sy = inside((ystart + y * ystep) / 65536, h);
    int32_t* row = table + y * w;
    for (int64_t x = 0; x < w; ++x) {
      // With width 640 and size 640 the step is -65536: x = 0 asks for column 640 and is held at
      // 639, and x = 639 gives column 1, a mirrored row.
      const int64_t sx = inside((s * 65536 + x * xstep) / 65536, w);
      // Four bytes per pixel turn the pixel index into a byte offset. In the 640 by 480 example
      // with size 160, output (0, 0) reads source (160, 120), so the entry is (120 * 640 + 160) *
      // 4 = 307840. The table needs room for w * h entries.
      row[x] = int32_t((sy * w + sx) * 4);
    }
  }
}
