#pragma once
// The poemviz source: texts ("banners") shown word by word in space. At load
// each banner's words become grey glyph pictures scattered in a cube of side
// 1,024 about the origin; while the source plays the words drift, the whole
// banner turns and wobbles, and each frame the words are projected and drawn
// with a size and brightness that follow their depth, optionally joined by
// lines within a sentence and marked by circles.
//
// The banner table, its words and their glyphs are module data shared by
// every deck holding the source; the engine thread appends banners and moves
// words (time step, layouts) between frames while renders only read them.
// A render keeps the projected points of the words in its slot's own buffer
// and scales glyphs into its slot's own scratch picture, so decks render at
// once without sharing a written byte.
#include <cstdint>
#include <string>
#include <vector>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"

constexpr int32_t POEMVIZ_BANNERS = 128;
constexpr int32_t POEMVIZ_WORD_MAX = 1024;  // characters kept of a word
constexpr int32_t POEMVIZ_NAME_MAX = 31;    // characters of a display name
constexpr int32_t POEMVIZ_TIME_SHOW_MAX = 9999999;
constexpr int32_t POEMVIZ_SLOTS = 4;  // decks with a scratch picture

struct poemviz_word {
  uint16_t* text;   // the characters, then a zero unit
  ::picture picture;  // 8-bit glyphs; no pixels when rendering failed
  int32_t length;   // bytes: 2 a character
  float x, y, z;    // place in the banner's cube
  poemviz_word* next;
  uint8_t sentence_end;  // ended by '.', '!' or '?'
};

struct poemviz_banner {
  uint8_t loaded;      // the text file was read
  uint8_t* text;       // the whole file as loaded
  int32_t text_size;   // bytes, less 2 with "unicode"
  poemviz_word* words;  // text order; null when none
  // The path and font keep their whole text: a cut name could open another
  // file.
  std::string path;  // "poemviz\" + the file field
  char name[POEMVIZ_NAME_MAX + 1];
  char key;          // hot key, upper case
  std::string font;  // "fonts\" + the font option; empty without one
  int32_t size;
  float spacing;
  float shift;
  uint8_t unicode;
};

struct poemviz_state {
  int32_t banner;  // -1 none
  int32_t layout;
  int32_t show_time;
  int32_t time_show;
  int32_t x, y;
  uint8_t show_flag;
  float angle_x, angle_y, angle_z;     // render scratch
  float offset_x, offset_y, offset_z;  // render scratch
  float focal;                         // render scratch
  int32_t alfa_max, alfa_freq, alfa_fmul, alfa_amp;
  int32_t scale, scale_time, scale_fmul, scale_amp;
  int32_t hor_s, hor_e;
  int32_t pos_x, pos_xs, pos_xa, pos_y, pos_ys, pos_ya, pos_z, pos_zs, pos_za;
  int32_t rot_x, rot_xs, rot_xa, rot_xadd, rot_y, rot_ys, rot_ya, rot_yadd, rot_z, rot_zs, rot_za, rot_zadd;
  int32_t shift_x, shift_y, shift_z;
  float z_min, z_max, x_min, x_max, y_min, y_max;  // render scratch
  uint8_t global_z, line, circ, circ_full, alfa_inv, alfa_mid, line_alfa_glob, circ_alfa_glob;
  int32_t line_alfa, circ_alfa, line_n, line_scale, circ_scale;
  int32_t mid_x, mid_y, mid_x_freq, mid_x_fmul, mid_x_amp, mid_y_freq, mid_y_fmul, mid_y_amp;
  int32_t font_scale, font_scale_freq, font_scale_fmul, font_scale_amp;
  uint8_t col1[3], col2[3], col3[3], col4[3];
  uint8_t col_grad, grad_type, grad_swap;
  int32_t param1, param2;
};

// A word as one render sees it: turned and moved, then projected.
struct poemviz_point {
  float rx, ry, rz;
  float sx, sy;  // whole numbers
};

struct poemviz_module {
  poemviz_banner poemviz_banners[POEMVIZ_BANNERS];  // never moves: renders read it
  int32_t poemviz_banner_count;
  picture poemviz_scratch[POEMVIZ_SLOTS];  // 8-bit, 2W x H / 2
  std::vector<poemviz_point> points[POEMVIZ_SLOTS];
  poemviz_state templ;
  source_panel panel;
  char label[32];  // the panel's banner line
};

extern poemviz_module poemviz;



// Appends a banner from one list line (the caller checks the table has room),
// whether or not its text can be read.
void poemviz_parse_banner(const char* line);
// Splits a banner's loaded text into glyph words from the current walk
// accumulators; a failed allocation ends the words there.
void poemviz_split_words(poemviz_banner* b);
// Places the words of banner index by layout 0..3; nothing for no banner.
void poemviz_layout(int32_t index, int32_t layout, int32_t param1, int32_t param2);

void poemviz_defaults(poemviz_state* st);
void poemviz_time_step(poemviz_state* st, int32_t t);
void poemviz_input(const source_call* rec, poemviz_state* st);
void poemviz_load_param(const char* line, poemviz_state* st);
void poemviz_save_params(const source_call* rec, const poemviz_state* st);
// Draws one frame of the slot's state into frame.
void poemviz_render(poemviz_state* st, uint8_t slot, uint32_t* frame);

// The panel's actions on the template.
void poemviz_reset_pos();
void poemviz_reset_rot();
void poemviz_reset_shift();
void poemviz_reset_scales();
void poemviz_take_colours();
void poemviz_layout_menu(int32_t item);
// The banner line of the panel.
const char* poemviz_gui_label();
void poemviz_gui_build(source_call* rec);
// The widgets of one panel window (tests).
const gui_placement* poemviz_panel_rows();
