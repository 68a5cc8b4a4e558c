/*
 * Walks nested list files depth first, recursing from inside the line callback with one state
 * shared by every level, so the bounds and the stack of open lists hold for the walk as a whole.
 */
#include "sources/picture/walk.h"

#include <algorithm>

#include "core/base/asset.h"

void list_walk(list_walk_state* w, const list_node& list, const list_rules& rules, const list_steps& steps) {
  std::string key = asset_lower_name(list.name.c_str());
  if (std::find(w->reading.begin(), w->reading.end(), key) != w->reading.end()) {
    if (steps.skipped) steps.skipped(list, false);
    return;
  }
  // A list named by many paths is read once for each, up to the bound.
  if (w->lists_read >= LIST_WALK_READS) {
    if (!w->capped && steps.skipped) steps.skipped(list, true);
    w->capped = 1;
    return;
  }
  w->reading.push_back(std::move(key));
  ++w->lists_read;
  steps.read(list, [&](const char* line) {
    // Tested before each line, so when a nested walk meets a bound, the lists around it stop at
    // their next line too.
    if (w->entries >= rules.entries_max || w->capped) return false;
    list_node nested;
    switch (rules.kind(line, list, &nested)) {
      case list_line_kind::none:
        break;
      case list_line_kind::list:
        list_walk(w, nested, rules, steps);
        break;
      case list_line_kind::entry:
        if (steps.entry(line, list)) ++w->entries;
        break;
    }
    return true;
  });
  w->reading.pop_back();
}
