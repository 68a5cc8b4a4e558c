// The crypto source's entry: its pictures, the walk keys and the level
// encoders, the three level lines and the panel pair.
#include "sources/production/crypto.h"

#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/text.h"
#include "core/decks/input_state.h"
#include "sources/production/sources.h"

crypto_module crypto;

namespace {

const char* const k_pictures[5] = {"crypto\\dot.png", "crypto\\minus.png", "crypto\\signs.png", "crypto\\ltcc.png",
                                   "crypto\\ltcpriv.tga"};

// The rows hold addresses inside the module, so they stay valid while panel_defs fills in the bars
// and the menu. That must happen before the panel is built, and again after crypto_reset has
// zeroed them.
const gui_placement crypto_rows[] = {
    {wt_bar, 1, 0, &crypto.ang_bar},
    {wt_bar, 7, 0, &crypto.pos_bar},
    {wt_text_menu, 1, 10, &crypto.snap_menu},
    {GUI_PLACEMENT_END, 0, 0, nullptr},
};

// State-line names, long and short.
struct level_name {
  const char* name;
  int32_t level;  // 0 red, 1 green, 2 blue
};
const level_name k_level_names[] = {{"red_level", 0}, {"green_level", 1}, {"blue_level", 2},
                                    {"red", 0},       {"green", 1},       {"blue", 2}};

// level must be 0 to 2, as it is not checked; the callers pass a level from k_level_names or an
// encoder number below 3.
int32_t* level_of(crypto_state* st, int32_t level) {
  int32_t* levels[3] = {&st->red_level, &st->green_level, &st->blue_level};
  return levels[level];
}

void panel_defs() {
  crypto_state& t = crypto.crypto_template;
  crypto.ang_bar = panel_bar("ang", 2052, 0, 320, &t.panel_ang);
  crypto.pos_bar = panel_bar("pos", 2052, 0, 27, &t.panel_pos);
  crypto.snap_menu = wt_text_menu_of<1>{{1, crypto_snap_click}, {{0, 0, "~175~snap~134~", "^HELP^"}}};
}

}  // namespace

void crypto_load() {
  // In the order of k_pictures: the same index picks the file and the picture it fills.
  picture* pics[5] = {&crypto.dot, &crypto.minus, &crypto.signs, &crypto.unused, &crypto.key};
  for (int i = 0; i < 5; ++i) load_picture(k_pictures[i], pics[i], -1, -1);
}

void crypto_snap_click(int32_t index) {
  // Sets a flag in the template and does no export itself.
  if (index == 0) crypto.crypto_template.export_flag = 1;
}

void crypto_apply_line(crypto_state* st, const char* line) {
  state_fields f;
  state_split(line, &f);
  // Both spellings of a level lead to the same field. A line with an unknown name changes nothing,
  // and values are held to 0..255, unlike those turned in by the encoders.
  for (const level_name& n : k_level_names)
    if (!std::strcmp(n.name, f.name)) {
      *level_of(st, n.level) = atoi_clamp(f.value, 0, 255);
      return;
    }
}

void crypto_input(source_call* rec) {
  auto* st = static_cast<crypto_state*>(rec->state);
  // A key ends the call, so the encoders are not asked in the same message. Keys act on the slot's
  // state and are dropped without one, while the encoders change the template.
  if (const char key = source_key(rec)) {
    if (!st) return;
    if (key == ' ') crypto_walk_step(st);
    if (key == 'S') crypto_choice_advance_all(st);
    if (key == 'D') crypto_bit_dump_check(st);
    return;
  }
  // An encoder delta of 3 moves a level by 24, or by 48 with left control held.
  const int32_t step = rec->input && rec->input->lctrl ? 16 : 8;
  for (int32_t e = 0; e < 3; ++e) {
    int32_t delta = 0;
    if (!source_encoder(rec, e, &delta)) continue;
    int32_t* level = level_of(&crypto.crypto_template, e);
    *level = int32_t(uint32_t(*level) + uint32_t(delta * step));  // unclamped; wraps rather than overflow
  }
}

void src_crypto(uint8_t msg, source_call* rec) {
  auto* st = static_cast<crypto_state*>(rec->state);
  switch (msg) {
    case MSG_LOAD:
      crypto_load();
      break;
    case MSG_ATTACH:
      crypto_seed_puzzle_build();
      break;
    case MSG_INPUT:
      crypto_input(rec);
      break;
    case MSG_RENDER:
      if (st) crypto_render(*rec->frame, st);
      break;
    case MSG_WRITE_STATE:
      if (!st) break;
      // The names written here must stay in k_level_names, or crypto_apply_line will not find them
      // when the lines are read back.
      state_write(rec, "red_level,%d", st->red_level);
      state_write(rec, "green_level,%d", st->green_level);
      state_write(rec, "blue_level,%d", st->blue_level);
      break;
    case MSG_APPLY_LINE:
      if (st) crypto_apply_line(st, rec->line);
      break;
    case MSG_BUILD_GUI:
      panel_defs();
      panel_pair_build(rec, &crypto.panel, "BLACK", crypto_rows);
      break;
    default:
      break;
  }
  source_report(rec, &crypto.crypto_template, sizeof(crypto_state));
}

void crypto_reset() {
  panel_release(&crypto.panel);
  for (picture* p : {&crypto.dot, &crypto.minus, &crypto.signs, &crypto.unused, &crypto.key, &crypto.star_pic})
    if (p->pixels) free_loaded(p);
  for (picture& p : crypto.exodus_pics)
    if (p.pixels) free_loaded(&p);
  for (picture& p : crypto.sign_labels)
    if (p.pixels) free_loaded(&p);
  // Must come after the releases, as it wipes the picture pointers. It also empties the sentence,
  // so the next crypto_morse_layout starts from the original text.
  std::memset(static_cast<void*>(&crypto), 0, sizeof crypto);
}
