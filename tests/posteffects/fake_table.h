#pragma once
// A recording effect table: effect e is on while fake_on[e] is set, and its
// process records (deck, e).
#include <array>
#include <mutex>
#include <utility>
#include <vector>

#include "posteffects/effects.h"

namespace fake_fx {

inline std::array<uint8_t, PFX_EFFECTS> on{};
inline std::mutex mu;
inline std::vector<std::pair<int, int>> runs;  // (deck, effect)

template <int E>
void process(source_call* c) {
  std::lock_guard<std::mutex> l(mu);
  runs.emplace_back(c->slot, E);
}
template <int E>
uint8_t is_on(const posteffect_settings*) {
  return on[E];
}

template <size_t... E>
std::array<posteffect_row, PFX_EFFECTS> make(std::index_sequence<E...>) {
  return {posteffect_row{posteffect_table[E].display, posteffect_table[E].name, process<E>, is_on<E>}...};
}
inline const std::array<posteffect_row, PFX_EFFECTS> table = make(std::make_index_sequence<PFX_EFFECTS>());

inline void install() {
  on.fill(0);
  runs.clear();
  posteffect_rows = table.data();
}

inline std::vector<int> effects_of(int deck) {
  std::vector<int> out;
  for (auto& r : runs)
    if (r.first == deck) out.push_back(r.second);
  return out;
}

}  // namespace fake_fx
