#pragma once
// The crypto source: a seed-phrase puzzle drawn as glyphs around an emblem,
// a key walk over a small graph written as SVG text, a few drawing and
// layout routines for further puzzle pictures, and a self-playing shooter.
//
// The template is module-wide; the engine copies it into a slot when the
// source enters one. Render reads the slot's seed-phrase data and writes
// only the slot's svg_text_a and the frame; the walk keys write the slot's
// walk fields and svg_text_b on the engine thread.
#include <cstdint>

#include "core/decks/source.h"
#include "gfx/picture.h"
#include "sources/picture/frame.h"

constexpr int32_t CRYPTO_WORDS = 1626;
constexpr int32_t CRYPTO_GROUPS = 25;
constexpr int32_t CRYPTO_CANDIDATES = 256;
constexpr int32_t CRYPTO_NODES = 28;
constexpr int32_t CRYPTO_KEY_BITS = 256;
constexpr int32_t CRYPTO_SVG_SIZE = 262144;  // bytes, the terminating zero included
constexpr int32_t CRYPTO_CIRCLES = 64;
constexpr int32_t CRYPTO_LETTER_ROWS = 84;
constexpr int32_t CRYPTO_EXODUS_PICTURES = 33;

struct crypto_circle {
  int32_t x, y, tries;
};

struct crypto_reveal {
  uint8_t* bits;
  uint8_t* shown;
  int32_t byte_count;
  int32_t shown_count;
};

struct crypto_morse {
  int32_t width[32], x[32], y[32];
  int32_t group_count;
  int32_t order[32];
};

struct word_group {
  int32_t word_index;  // CRYPTO_WORDS when the word is not in the list
  int32_t count;
  int32_t real_pos;
};

struct walk_node {
  int32_t x, y;  // design coordinates, written unscaled into the SVG
  int32_t edge[8];
  int32_t enabled[8];
  int32_t choice;
  int32_t edge_count;
  int32_t edge_dist[8];
  uint8_t label;
};

struct exodus_debris {
  int32_t dx, dy, start;
};

struct exodus_bomb {
  int32_t active;
  float x, y;
  int32_t time;
};

struct exodus_enemy {
  int32_t active;
  int32_t gone;
  float x, y;
  int32_t start_time;
  int32_t dir[10];
  int32_t phase;
  int32_t phase_start;
  uint8_t bomb_mask;
  int32_t destroyed;
  exodus_debris debris[16];
  int32_t destroy_time;
  exodus_bomb bombs[8];
};

struct exodus_move {
  int32_t dir;  // -1 left, 0 stay, 1 right; -2 ends the script
  int32_t time_left;
  int32_t fire;
};

struct exodus_game {
  exodus_enemy enemies[7];
  float ship_x;
  float ship_y;  // height above the base line
  int32_t move_index;
  int32_t move_count;
  int32_t shot_active;
  int32_t shot_x;
  int32_t shot_y;
  int32_t kills;
  int32_t last_kill_time;
  int32_t fire_time;
  exodus_move moves[32];
};

struct crypto_state {
  int32_t red_level;
  int32_t green_level;
  int32_t blue_level;
  crypto_circle circles[CRYPTO_CIRCLES];
  int32_t circle_count;
  int32_t panel_ang;
  int32_t panel_pos;
  int32_t export_flag;
  char svg_text_a[CRYPTO_SVG_SIZE];
  char letter_rows[CRYPTO_LETTER_ROWS];
  int32_t letter_row;
  crypto_reveal reveal;
  crypto_morse morse;
  int32_t exodus_start;
  char svg_text_b[CRYPTO_SVG_SIZE];
  walk_node nodes[CRYPTO_NODES];
  uint8_t key_bits[CRYPTO_KEY_BITS];
  uint8_t walk_steps[CRYPTO_KEY_BITS];
  int32_t walk_end[CRYPTO_KEY_BITS];
  int32_t node_count;
  int32_t walk_pos;
  int32_t steps_left;
  int32_t walk_node_now;
  uint8_t solved_bits[CRYPTO_KEY_BITS];
  exodus_game exodus;
  int32_t dict_size;
  int32_t candidates[CRYPTO_CANDIDATES];
  int32_t candidate_total;
  word_group groups[CRYPTO_GROUPS];
};

constexpr int32_t CRYPTO_SENTENCE_LEN = 116;
constexpr int32_t CRYPTO_SIGNS = 30;

struct crypto_module {
  crypto_state crypto_template;
  picture dot, minus, signs, unused, key;
  picture exodus_pics[CRYPTO_EXODUS_PICTURES];
  picture star_pic;  // the "*" of the Morse layout
  picture sign_labels[CRYPTO_SIGNS];  // the sign records' labels rendered
  char sentence[CRYPTO_SENTENCE_LEN + 1];  // swapped in place by each layout
  source_panel panel;
  wt_bar_def ang_bar, pos_bar;
  wt_text_menu_of<1> snap_menu;
};

extern crypto_module crypto;

// The word list (sorted, lower case, ended by a null entry).
extern const char* const crypto_word_list[CRYPTO_WORDS + 1];

// ---- seed-phrase puzzle and render -------------------------------------------
int32_t crypto_word_index(const char* word);
void crypto_seed_puzzle_build();
void crypto_render(uint32_t* frame, crypto_state* st);
void crypto_midline_segment(uint32_t* frame, const crypto_state* st, int32_t k, int32_t first, int32_t n,
                            int32_t dx, int32_t dy, int32_t s);
// The design-to-frame mapping of one point.
void crypto_map(int32_t x, int32_t y, int32_t s, int32_t dx, int32_t dy, int32_t* out_x, int32_t* out_y);

// ---- SVG text --------------------------------------------------------------------
// Appends formatted text, cut so that the buffer keeps at most
// CRYPTO_SVG_SIZE - 1 characters.
void svg_append(char* buf, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Writes the head (replacing the buffer's text).
void svg_header(char* buf, int32_t width, int32_t height);
void svg_line(char* buf, double x1, double y1, double x2, double y2, const char* stroke);
void svg_circle(char* buf, double cx, double cy, double r, const char* stroke, const char* fill);
void svg_text(char* buf, double x, double y, const char* fill, const char* text);
void svg_comment(char* buf, const char* text);

// ---- key walk --------------------------------------------------------------------
void crypto_walk_step(crypto_state* st);
void crypto_choice_advance(walk_node* n);
void crypto_choice_advance_all(crypto_state* st);
void crypto_bit_dump_check(crypto_state* st);
int32_t crypto_walk_solve(crypto_state* st, int32_t pos, int32_t depth, int32_t target);
void crypto_walk_build();
// The key text (version prefix and 64 hex digits) into out (at least 67
// bytes); the log sees it masked.
void crypto_key_hex(const crypto_state* st, char* out);
uint32_t crc32_update(uint32_t crc, const int32_t* values, int32_t count);

// ---- source ------------------------------------------------------------------------
void crypto_load();
void crypto_input(source_call* rec);
void crypto_apply_line(crypto_state* st, const char* line);
void crypto_snap_click(int32_t index);

// ---- exodus ----------------------------------------------------------------------
void exodus_init();
void exodus_update(crypto_state* st, int32_t dt);
void exodus_render(uint32_t* frame, const crypto_state* st);

// ---- drawing and layout routines -----------------------------------------------
void crypto_circle_chain(crypto_state* st, uint32_t* frame, int32_t n, double x, double y, double r,
                         const char* chars, int32_t index, int32_t tries, double rotation, int32_t start_offset,
                         const char* markers, int32_t svg);
void crypto_word_tree(crypto_state* st, uint32_t* frame, int32_t node, double x, double y, double length,
                      double angle, const char* const* words, int32_t branch, int32_t svg);
int32_t crypto_too_close(const crypto_state* st, int32_t x, int32_t y, int32_t r);
void crypto_bit_boxes(uint32_t* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value, int32_t parity,
                      int32_t order);
void crypto_bit_reveal(crypto_state* st, uint32_t* frame);
void crypto_morse_layout();
int32_t crypto_morse_group(uint32_t* frame, int32_t x, int32_t y, const char* text, int32_t g, int32_t measure);
// Pairs (node, distance) of every node from node n, nearest first.
struct crypto_node_pair {
  int32_t node;
  float dist;
};
void crypto_node_distances(int32_t n, crypto_node_pair* out);
void crypto_graph_auto_edges();
void crypto_emblem_outline(uint32_t* frame, int32_t dx, int32_t dy, int32_t scale);
