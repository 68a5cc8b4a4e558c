#pragma once
// The decks' neighbour services as a test without pictures, combos or
// static graphics wants them: `chain` runs the effect chains, the loaders
// do nothing.
#include "core/decks/slots.h"

inline void deck_services_quiet(source_entry chain) {
  deck_svc.posteffects_handler = chain;
  deck_svc.combo_load_all = [] {};
  deck_svc.imgcache_init = [] {};
  deck_svc.gfx_static_init = [] {};
  deck_svc.gfx_static_free = [] {};
}
