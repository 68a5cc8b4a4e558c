// The three fader panels: one builder over the fader index makes FADER1 and
// derives FADER2 and FADER3 from it by renaming the bound parameters.
#include <cstdio>
#include <cstring>

#include "core/script/records.h"
#include "core/startup/clock.h"
#include "gui/core/cells.h"
#include "gui/core/colours.h"
#include "gui/core/draw.h"
#include "gui/core/state.h"
#include "gui/windows/mixer_bind.h"
#include "gui/windows/mixer_gen.h"
#include "gui/windows/mixer_panels.h"
#include "gui/windows/mixer_windows.h"
#include "mixer/mixer.h"
#include "mixer/modes/fader.h"
#include "mixer/modes/modes.h"
#include "posteffects/pipeline.h"

// Builds the fader panels and serves their widgets while they run. fader_panel_build fills one
// panel's definitions and its placement rows, binding each widget to a field by a name derived
// from FADER1's. The mode table links a mode's name to its label and to its item in the mode
// radio, with -1 for modes that have no item; the text line and the radio both read the current
// mode through it. The map number is shared by the number field, the wheel handler and the
// thumbnail update, which copies a picture only when that number changes.
const gui_mix_mode gui_mix_modes[GUI_MIX_MODES + 1] = {
    {"cross", "CROSS     ", 0},        {"strobo", "STROBO    ", 14},        {"stripe", "STRIPE    ", -1},
    {"fatstripe", "FSTRIPE   ", -1},   {"shift1", "SHIFT~1~    ", -1},      {"shift2", "SHIFT~2~    ", -1},
    {"map", "MAP       ", 8},          {"lumakey", "LUMAKEY   ", 1},         {"lumashade", "LUMASHADE ", 2},
    {"1hstripe", "~1~HSTRIPE  ", -1},  {"1vstripe", "~1~VSTRIPE  ", -1},      {"mapalfa", "MAPALFA   ", 9},
    {"mapalfarot", "MAPALFAROT", 10},  {"movebox", "MOVEBOX   ", 11},        {"hstripes", "HSTRIPES  ", -1},
    {"vstripes", "VSTRIPES  ", -1},    {"flash", "FLASH     ", 15},         {"lumacut", "LUMACUT   ", 12},
    {"lumacutinv", "LUMACUTINV", 13},  {"add", "ADD       ", 4},           {"addsatur", "ADDSATUR  ", 5},
    {"dif", "DIF       ", 6},          {"offset", "OFFSET    ", 7},         {"colorkey", "COLORKEY  ", -1},
    {"colorize", "COLORIZE  ", 3},     {"alfa", "ALFA      ", -1},          {nullptr, nullptr, 0},
};

gui_window mixer_fader_windows[3];
picture fader_thumbs[3];
// Placement rows point into these panels, and fader_of recognises a thumbnail by its address here,
// so the panels must stay where they are.
fader_panel fader_panels[3];

namespace {

constexpr int THUMB_W = 32, THUMB_H = 24;

// What differs between the three panels besides the bound names.
struct fader_texts {
  const char* level;
  const char* level_help;
  const char* title;
  const char* gen_label;
  // The record name that fader_mode_set stores a mode change under. Like the parameter names, the
  // first fader's has no digit.
  const char* record;
  void (*set_mode)(const char* name);
};
const fader_texts texts[3] = {
    {"~169~~167~~167~~170~#06#CROSSFADE#10#~1~",
     "[s1s2mix] = (source1) <crossfade1> (source2) // transmission with fader1 between source1 and source2",
     "~150~~167~~167~~167~~167~~167~~140~fader1", "#04#CF~1~GEN~241~", "fader", fader_set_mode},
    {"~169~~167~~167~~170~#06#CROSSFADE#20#~2~",
     "{finalmix} = [s1s2mix] <crossfade2> (source3) // transmission with fader2 between [s1s2mix] and source3 ",
     "~150~~167~~167~~167~~167~~167~~140~fader2", "#04#CF~2~GEN~241~", "fader2", fader2_set_mode},
    {"~169~~167~~167~~170~#00#MASTER#06#FADE",
     "{finalmix} = [s1s2mix] <crossfade3> (source3) // transmission with fader3 between [s1s2mix] and source3 ",
     "~150~~167~~167~~167~~167~~167~~140~fader3", "#04#CF~3~GEN~241~", "fader3", fader3_set_mode},
};

// FADER1's parameter name as fader f binds it: "cross_fade..." takes the
// fader's digit after "cross_fade", "fader_..." after "fader".
struct bound_name {
  char text[64];
  // With f = 1, "cross_fade_gen" becomes "cross_fade2_gen"; with f = 2, "fader_map" becomes
  // "fader3_map". Fader 0, and names with neither prefix, keep the base text.
  bound_name(int f, const char* base) {
    const char* rest = base;
    const char* head = "";
    if (f > 0 && !std::strncmp(base, "cross_fade", 10)) head = "cross_fade", rest = base + 10;
    else if (f > 0 && !std::strncmp(base, "fader_", 6)) head = "fader", rest = base + 5;
    if (*head) std::snprintf(text, sizeof text, "%s%d%s", head, f + 1, rest);
    else std::snprintf(text, sizeof text, "%s", base);
  }
};

// The caller wants only the field, so the range starts at the full int32_t limits and the narrowed
// result is dropped.
int32_t* field(int f, const char* base) {
  int32_t min = INT32_MIN, max = INT32_MAX;
  return mixer_bound(bound_name(f, base).text, &min, &max);
}

void bind(mixer_choice* c, int f, const char* base, choice_rule rule, choice_labels labels) {
  mixer_choice_bind(c, field(f, base), rule, labels);
}

// Looks up the fader's current mode by name on each call, so a mode set from elsewhere shows up
// too. A name outside the table gives null, which the callers must handle.
const gui_mix_mode* mode_row(int fader) {
  const char* name = *fader_fields_of(fader).mode;
  for (const gui_mix_mode* m = gui_mix_modes; m->name; m++)
    if (!std::strcmp(m->name, name)) return m;
  return nullptr;
}

// The radio's callbacks take no fader argument, so the fader index is fixed as a template
// parameter and each fader has its own pair.
template <int F>
int32_t radio_get() {
  return fader_mode_get(F);
}
template <int F>
void radio_set(int32_t index) {
  fader_mode_set(F, index);
}
constexpr int32_t (*radio_gets[3])() = {radio_get<0>, radio_get<1>, radio_get<2>};
constexpr void (*radio_sets[3])(int32_t) = {radio_set<0>, radio_set<1>, radio_set<2>};

// An item's position in this list is the radio number in gui_mix_modes: "add" is the fifth item,
// index 4, and the table gives 4 to "add". Reordering one without the other would select the wrong
// mode.
wt_radio_of<16> mode_radio(int f) {
  return {{1, 16, -1, radio_gets[f], radio_sets[f], 1, 0},
          {{0, 0, "crs", ""},  {0, 1, "lum", ""},  {0, 2, "lsh", ""},  {0, 3, "col", ""},
           {5, 0, "add", ""},  {5, 1, "ads", ""},  {5, 2, "dif", ""},  {5, 3, "off", ""},
           {10, 0, "map", ""}, {10, 1, "mpa", ""}, {10, 2, "mar", ""}, {10, 3, "box", ""},
           {15, 0, "lmc", ""}, {15, 1, "lci", ""}, {15, 2, "str", ""}, {15, 3, "fls", ""}}};
}

int fader_of(const wt_picture_def* def) {
  for (int f = 0; f < 3; f++)
    if (def == &fader_panels[f].thumb) return f;
  return -1;
}

// The map bounds while maps are loaded; without any the fields stay at 0.
int32_t last_map() { return fadermap_count > 0 ? fadermap_count - 1 : 0; }

}  // namespace

const char* fader_mode_text(uintptr_t fader, uint8_t* /*force*/) {
  static char buffer[64];
  const gui_mix_mode* m = fader < 3 ? mode_row(int(fader)) : nullptr;
  std::snprintf(buffer, sizeof buffer, "~154~#01#%s", m ? m->label : "???");
  return buffer;
}

// Gives -1 both for an unlisted mode and for a listed one without a radio item, such as "cross"'s
// neighbour "stripe".
int32_t fader_mode_get(int fader) {
  const gui_mix_mode* m = mode_row(fader);
  return m ? m->radio : -1;
}

void fader_mode_set(int fader, int32_t index) {
  const gui_mix_mode* m = gui_mix_modes;
  while (m->name && m->radio != index) m++;
  // Reaching the null-named end row means that no mode has this index, and the fader is left as it
  // is.
  if (!m->name) return;
  const int32_t i = mixmode_index(m->name);
  if (i < 0) return;
  // The mode is set before the fields are read below, so that the record carries the new mode and
  // not the previous one.
  texts[fader].set_mode(mix_modes[i].name);
  const fader_fields& ff = fader_fields_of(fader);
  // Room for two texts of MIXER_TEXT characters, the comma and the terminator.
  char text[2 * MIXER_TEXT + 2];
  // A mode with a parameter is recorded as "mode,param", and one with an empty parameter as the
  // mode name alone.
  if ((*ff.param)[0]) std::snprintf(text, sizeof text, "%s,%s", *ff.mode, *ff.param);
  else std::snprintf(text, sizeof text, "%s", *ff.mode);
  record_add(rec_clock_load(), texts[fader].record, text, 1);
}

void fader_map_wheel(wt_picture_def* def) {
  const int f = fader_of(def);
  if (f < 0 || fadermap_count <= 0 || gui_in.wheel == 0 || !gui_hit(0, 0, THUMB_W - 1, THUMB_H - 1)) return;
  // While the third map is on, FADER1's wheel works only with the fader at either end, 0 or 255;
  // at any level between them the map stays put.
  if (f == 0 && mixer.fader_map_3rd != 0 && mixer.cross_fade != 0 && mixer.cross_fade != 255) return;
  int32_t* map = fader_panels[f].map.value;
  // The sum is taken in 64 bits so that it cannot overflow, and the second modulo brings negative
  // remainders back into range. With 10 maps, map 0 and wheel -1 give (-1 + 10) % 10 = 9.
  const int64_t n = fadermap_count;
  *map = int32_t(((int64_t(*map) + gui_in.wheel) % n + n) % n);
}

void fader_map_thumb_update(wt_picture_def* def) {
  const int f = fader_of(def);
  if (f < 0) return;
  const int32_t index = *fader_panels[f].map.value;
  if (index == fader_thumb_shown[f]) return;
  // Noted before the checks below, so an index whose picture is refused is not tried again until
  // the index changes or fader_invert_click clears this entry.
  fader_thumb_shown[f] = index;
  // An index past the list keeps the last picture.
  if (index < 0 || index >= fadermap_count) return;
  const picture& src = fadermaps[index].thumb;
  picture* dst = def->pic;
  // The copy has a fixed size of 32 * 24 = 768 bytes, so only an 8-bit source of exactly that size
  // is accepted. The target must have room for as many.
  if (!src.pixels || src.type != PIC_8BIT || src.width != THUMB_W || src.height != THUMB_H || !dst->pixels) return;
  std::memcpy(dst->pixels, src.pixels, size_t(THUMB_W) * THUMB_H);
  def->redraw = gui_redraw_frames;
}

void fader_invert_click() {
  mixer.fader_invert = 1;
  // Forgetting the shown indices makes the next update copy all three thumbnails again, although
  // their map numbers have not changed.
  for (int32_t& shown : fader_thumb_shown) shown = -1;
}

// Definitions are filled first and then placed by pointer, in the order of the add calls. FADER1
// uses 24 rows of its own and the others 21; the generator block adds 11 and the end mark one
// more, so p.rows needs 36 entries.
void fader_panel_build(int f) {
  fader_panel& p = fader_panels[f];
  const fader_texts& t = texts[f];
  int rows = 0;
  // Does not check for room, so a widget added to a panel needs a larger p.rows if the array is
  // full.
  auto add = [&](int32_t type, int32_t x, int32_t y, void* def) { p.rows[rows++] = {uint32_t(type), x, y, def}; };

  if (f == 0) {
    p.backdrop = wt_custom_def{0, mixer_backdrop_draw, nullptr, nullptr, 0};
    add(wt_custom, 0, 0, &p.backdrop);
  }
  p.level_bar = mixer_bar(bound_name(f, "cross_fade").text, BAR_VERTICAL, 5, 8, 0, 255, "");
  p.level_bar.help = "^HELP^";
  add(wt_bar, 1, 1, &p.level_bar);
  p.level_int = mixer_int(bound_name(f, "cross_fade").text, 0, 255, t.level);
  p.level_int.help = t.level_help;
  add(wt_int, 2, 9, &p.level_int);
  p.mode_text = wt_text_line_def{};
  p.mode_text.get_text = fader_mode_text;
  // fader_mode_text gets this word back and uses it as the fader index.
  p.mode_text.user = uint32_t(f);
  p.mode_text.help = "";
  add(wt_text_line, 6, 1, &p.mode_text);
  p.mode_mark = {"~155~"};
  add(wt_label, 6, 2, &p.mode_mark);
  p.title = {t.title};
  add(wt_label, 6, 3, &p.title);
  bind(&p.gen_on, f, "cross_fade_gen", RULE_SWITCH, LABELS_GEN);
  add(wt_choice, 7, 4, &p.gen_on);
  bind(&p.seq, f, "fader_seq_play", RULE_PLAIN, LABELS_SEQ);
  add(wt_choice, 7, 6, &p.seq);
  p.modes = mode_radio(f);
  add(wt_radio, 1, 11, &p.modes);
  bind(&p.outline, f, "fader_outline", RULE_SWITCH, {"#04#OLN~166~#05#~160~~161~", "#04#OLN~166~#01#~162~~163~"});
  add(wt_choice, 7, 19, &p.outline);
  p.outline_mark = {"#04#~169~"};
  add(wt_label, 6, 19, &p.outline_mark);
  p.outline_colour = wt_colour_def{field(f, "fader_outline_r"), field(f, "fader_outline_g"),
                                   field(f, "fader_outline_b"), -1, "^HELP^", 0, {}, 0, 0};
  add(wt_colour, 1, 19, &p.outline_colour);
  bind(&p.outline_fade, f, "fader_outline_fade", RULE_SWITCH, LABELS_FAD);
  add(wt_choice, 7, 21, &p.outline_fade);
  // The outline direction treats a stored 0 as item 0, whereas rotate_dir below, under
  // RULE_SIGN_B, treats it as item 1.
  bind(&p.outline_dir, f, "fader_outline_fade_dir", RULE_SIGN_A, LABELS_DIR);
  add(wt_choice, 7, 22, &p.outline_dir);
  bind(&p.mix, f, "fader_mix", RULE_SWITCH, {"#04#MIX~166~#00#~136~~137~", "#04#MIX~166~#00#~138~~139~"});
  add(wt_choice, 1, 25, &p.mix);
  p.key_level = mixer_bar(bound_name(f, "fader_key_level").text, BAR_HORIZONTAL, 2, 1, 0, 127, "#04#KL");
  add(wt_bar, 11, 25, &p.key_level);
  if (f == 0) {
    p.glyphs = {{4, nullptr}, {{0, 0, "~142~", ""}, {1, 0, "~143~", ""}, {2, 0, "~144~", ""}, {3, 0, "~145~", ""}}};
    add(wt_text_menu, 15, 25, &p.glyphs);
  }
  // The upper bound reflects the maps loaded at this moment; fader_maps_bound sets it again for
  // all panels when the count has changed.
  p.map = mixer_int(bound_name(f, "fader_map").text, 0, last_map(), "#04#~169~FMAP");
  add(wt_int, 1, 16, &p.map);
  if (f == 0) {
    bind(&p.map_3rd, f, "fader_map_3rd", RULE_SWITCH, LABELS_MS3);
    bind(&p.rotate_gen, f, "fader_rotate_gen", RULE_PLAIN, LABELS_GEN);
    // FADER1 has two switches for cell (13, 16), so one pair widget holds both. The other faders
    // have no third-map switch and place rotate_gen there directly.
    p.map_pair = {&p.map_3rd.head, &p.rotate_gen.head, 0};
    add(wt_cycle_pair, 13, 16, &p.map_pair);
  } else {
    bind(&p.rotate_gen, f, "fader_rotate_gen", RULE_PLAIN, LABELS_GEN);
    add(wt_choice, 13, 16, &p.rotate_gen);
  }
  p.rotate_add = mixer_int(bound_name(f, "fader_rotate_add").text, 0, 512, "#02#~169~lrot~166~");
  add(wt_int, 1, 17, &p.rotate_add);
  bind(&p.rotate, f, "fader_rotate", RULE_SWITCH, {"#05#~160~~161~", "#01#~162~~163~"});
  add(wt_choice, 10, 17, &p.rotate);
  bind(&p.rotate_dir, f, "fader_rotate_dir", RULE_SIGN_B, LABELS_DIR);
  add(wt_choice, 13, 17, &p.rotate_dir);
  p.thumb = wt_picture_def{&fader_thumbs[f], "^HELP^", fader_map_wheel, fader_map_thumb_update, 0};
  add(wt_picture, 15, 19, &p.thumb);
  if (f == 0) {
    p.invert = {"~141~", fader_invert_click, ""};
    add(wt_button, 18, 18, &p.invert);
  }
  param_gen* gens[3] = {&mixer.cross_fade_gen, &mixer.cross_fade2_gen, &mixer.cross_fade3_gen};
  int32_t min = 0, freq_max = 128;
  // Called only to narrow freq_max to the parameter's range, with 128 as the ceiling. The field
  // itself reaches the block through gens[f].
  mixer_bound(bound_name(f, "cross_fade_gen_freq").text, &min, &freq_max);
  gen_block_build(&p.gen, p.rows + rows, gens[f], 1, 27, t.gen_label, freq_max);
  // The block wrote its rows directly behind the panel's, outside add, so the count must move past
  // them before the end mark is written. For FADER1 that is 24 + 11 = 35.
  rows += GEN_BLOCK_ROWS;
  p.rows[rows] = {GUI_PLACEMENT_END, 0, 0, nullptr};
  p.row_count = rows;
}

void fader_maps_bound() {
  for (fader_panel& p : fader_panels) p.map.max = last_map();
}

// ---- backdrop ----

namespace {

void dotted_row(int32_t x1, int32_t x2, int32_t y, int32_t step) { gui_line_dotted(x1, y, x2, y, step, WHITE); }
void dotted_col(int32_t x, int32_t y1, int32_t y2, int32_t step) { gui_line_dotted(x, y1, x, y2, step, WHITE); }

}  // namespace

// Paints in layers: black ground and patterns first, then the frames and dotted dividers over
// them. With gui_shift set there are three fader columns of 160 pixels instead of two, which moves
// the master area from x + 320 to x + 480.
void mixer_backdrop_draw(int32_t x, int32_t y, wt_custom_def* /*def*/) {
  const bool wide = gui_shift != 0;
  const int32_t w = 160 * (wide ? 1 : 0);
  const int32_t r = x + (wide ? 480 : 320);  // the master area
  gui_fill_rect(x, y, 640, 264, BLACK);
  gui_pattern_frame(x + 1, y + 1, 158, 262, 0);
  gui_pattern_frame(x + 160, y + 1, 159, 262, 1);
  if (wide) gui_pattern_frame(x + 320, y + 1, 159, 262, 2);
  gui_pattern_frame(r, y + 1, 319, 210, 2);

  gui_rect(x, y, 160, 264, WHITE);
  dotted_row(x, x + 319 + w, y + 83, 2);
  dotted_row(x, x + 319 + w, y + 123, 2);
  const int columns = wide ? 3 : 2;
  for (int k = 0; k < columns; k++)
    for (int32_t d : {40, 80, 120}) dotted_col(x + 160 * k + d, y + 83, y + 123, 4);

  for (int k = 0; k < columns; k++) {
    const int32_t c = x + 160 * k;
    dotted_row(c, c + 112, y + 147, 2);
    dotted_col(c + 112, y + 147, y + 211, 2);
    dotted_row(c + 112, c + 159, y + 183, 2);
    dotted_row(c, c + 112, y + 195, 2);
    dotted_col(c + 64, y + 195, y + 211, 2);
  }
  dotted_row(x, x + 319 + w, y + 211, 2);

  // Each frame starts on its neighbour's last pixel column, so adjoining areas share a single
  // line: this one spans x + 159 to x + 319, where the next begins.
  gui_rect(x + 159, y, 161, 264, WHITE);
  if (wide) gui_rect(x + 319, y, 321, 264, WHITE);
  gui_rect(r - 1, y, 321, 264, WHITE);

  for (int32_t dy : {51, 99, 147}) dotted_row(r - 1, r + 319, y + dy, 2);
  dotted_col(r + 159, y, y + 51, 4);
  dotted_col(r + 159, y + 51, y + 99, 4);
  dotted_col(r + 159, y + 99, y + 211, 2);
  gui_line(r + 159, y + 211, r + 159, y + 263, WHITE);
  gui_line(r - 1, y + 211, r + 319, y + 211, WHITE);
  dotted_row(r - 1, r + 319, y + 195, 2);
  // These two lines erase the right and bottom edges of the master frame's lower right quarter, so
  // they must come after the frame is drawn.
  gui_line(r + 319, y + 212, r + 319, y + 263, BLACK);
  gui_line(r + 160, y + 263, r + 319, y + 263, BLACK);
}
