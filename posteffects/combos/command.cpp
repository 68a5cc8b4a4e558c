// The "combo" command of the command language, for one deck.
#include <cstring>

#include "core/base/crt.h"
#include "core/base/text.h"
#include "posteffects/combos/combos.h"
#include "posteffects/posteffects.h"

namespace {

constexpr int32_t COMBO_RANDOM_DRAWS = 100;
// "select" and "apply" reach the first page of positions only.
constexpr int32_t COMBO_COMMAND_LAST = 49;

// The index of a name is the value stored in autochange_mode, so the order matters; the null ends
// the search.
const char* const autochange_modes[] = {"upward", "downward", "pingpong", "rand", nullptr};

bool used(int32_t n) { return pfx.combo_table[n].used != 0; }

// Up to 100 draws of rand() mod 450 for a used position (and a selected one
// when `selected` is given); -1 when none came.
int32_t draw_position(const uint8_t* selected) {
  // Draws may repeat, so -1 can come back even though a usable position exists: with one used
  // position in 450, 100 even draws find it about one time in five.
  for (int32_t i = 0; i < COMBO_RANDOM_DRAWS; ++i) {
    const int32_t n = crt_rand() % COMBO_POSITIONS;
    if (used(n) && (!selected || selected[n])) return n;
  }
  return -1;
}

void select(combo_player& p, const char* a, const char* b) {
  const uint8_t v = uint8_t(parse_bool(b));
  if (!std::strcmp(a, "all")) {
    // Unused positions keep their selected flag; only used ones take the new value.
    for (int32_t i = 0; i < COMBO_POSITIONS; ++i)
      if (used(i)) p.selected[i] = v;
    return;
  }
  const int32_t n = atoi_clamp(a, 0, COMBO_COMMAND_LAST);
  if (used(n)) p.selected[n] = v;
}

void apply(int32_t deck, const combo_player& p, const char* a) {
  // Stays -1 unless a branch finds a position, so a failed draw or an unused number leaves the
  // deck as it is.
  int32_t n = -1;
  // An empty argument ends here instead of being read as a number.
  if (!*a) return;
  if (!std::strcmp(a, "rnd"))
    n = draw_position(nullptr);
  else if (!std::strcmp(a, "rnd_sel"))
    n = draw_position(p.selected);
  else if (!std::strcmp(a, "def"))
    n = COMBO_DEFAULT;
  else if (!used(n = atoi_clamp(a, 0, COMBO_COMMAND_LAST)))
    n = -1;
  if (n >= 0) combo_apply(deck, n);
}

}  // namespace

void combo_command(source_call* call) {
  const int32_t deck = call->slot;
  if (deck >= PFX_DECKS || !call->line) return;
  combo_player& p = pfx.combo_players[deck];
  char cmd[32], a[32], b[32];
  field_n(call->line, cmd, 0, ',', 1);
  field_n(call->line, a, 1, ',', 1);
  field_n(call->line, b, 2, ',', 1);
  // The command names are compared exactly, case included; an unknown one matches no branch and
  // changes nothing.
  if (!std::strcmp(cmd, "select")) {
    select(p, a, b);
  } else if (!std::strcmp(cmd, "apply")) {
    apply(deck, p, a);
  } else if (!std::strcmp(cmd, "autochange")) {
    p.autochange = uint8_t(parse_bool(a));
  } else if (!std::strcmp(cmd, "autochange_time")) {
    p.autochange_time = atoi_clamp(a, 1, 255);
  } else if (!std::strcmp(cmd, "autochange_mode")) {
    // An unknown mode name matches no entry and keeps the current mode; "pingpong" stores 2.
    for (int32_t i = 0; autochange_modes[i]; ++i)
      if (!std::strcmp(a, autochange_modes[i])) p.autochange_mode = i;
  } else if (!std::strcmp(cmd, "autochange_fade")) {
    p.autochange_fade = uint8_t(parse_bool(a));
  } else if (!std::strcmp(cmd, "autochange_fade_delux")) {
    p.autochange_fade_delux = uint8_t(parse_bool(a));
  }
}
