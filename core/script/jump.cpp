#include "core/script/jump.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/decks/slots.h"
#include "core/script/interp.h"
#include "core/script/player.h"
#include "core/script/records.h"

namespace {

bool is_insert(const event_record* r) {
  return r->cmd && (!std::strcmp(r->cmd, "insert") || !std::strcmp(r->cmd, "insert+") ||
                    !std::strcmp(r->cmd, "insert_rand"));
}

// A script that no record's play inserted: a timeline entry's, a records
// file's, a typed or an OSC line's.
bool is_own_insert(const event_record* r) { return !r->parent && is_insert(r); }

// The show's scenes: the timeline's entries; in a list without them, every
// insert of its own.
struct scene_rule {
  bool timeline;
  bool is_scene(const event_record* r) const { return timeline ? r->scene != 0 : is_own_insert(r); }
};

scene_rule scene_rule_of_list() {
  for (const event_record* r = &rec_first; r != rec_head; r = r->next)
    if (r->scene) return {true};
  return {false};
}

// The scripts a jump to t plays again, in list order (see records_jump).
std::vector<event_record*> scripts_in_force(int32_t t, const scene_rule& rule, const event_record* shown,
                                            const std::vector<event_record*>& passed_over, bool* before_first) {
  // The last scene before t, and the first of the scenes of its time.
  event_record* last = nullptr;
  event_record* first_of_time = nullptr;
  bool any_scene = false;
  for (event_record* r = &rec_first; r != rec_head; r = r->next) {
    if (!rule.is_scene(r)) continue;
    any_scene = true;
    if (r->time > t) continue;
    if (r->time == t && !r->done) return {};  // it plays once the clock is there, and what follows
    if (!last || last->time != r->time) first_of_time = r;
    last = r;
  }
  *before_first = any_scene && !last;
  if (last && last == shown) return passed_over;
  std::vector<event_record*> scripts;
  bool from_here = !last;  // before the first scene: every insert before t
  for (event_record* r = &rec_first; r != rec_head; r = r->next) {
    if (r == first_of_time) from_here = true;
    if (from_here && r->time < t && is_own_insert(r)) scripts.push_back(r);
  }
  return scripts;
}

}  // namespace

// What a jump to t does, step by step:
//  1. The records. Back (t before `from`): every record from t on waits
//     again and plays when the clock reaches it, a loop's pass; the walk
//     that runs the jump, if one does, plays on at t, so what it moved
//     after t waits too. Forward: every record before t not yet played is
//     done without playing (the skip). Records at t itself play when the
//     clock is there.
//  2. The scene in force and the scripts after it. The scene in force at t
//     is the last scene before t: a timeline entry's script, or, in a list
//     without the timeline's, the last insert of its own (one no record's
//     play added); scenes of one time all count. When it is not the scene
//     on show, it plays again, and after it every insert of its own up to
//     t, in list order: a script a records file, a typed or an OSC line
//     layers over the scene neither hides it nor is lost. When it is the
//     scene on show, only the inserts of their own that the skip passed
//     over unplayed play. Before the first scene the channel decks are
//     emptied, as at the start, and the inserts before t play. A scene
//     waiting at t itself plays when the clock is there, with all that
//     follows, so nothing plays now.
//  3. What those scripts start. A script played again plays the records its
//     first play queued instead of queuing them again; they play in the
//     walk, in list order, those before t at once. A one-shot effect among
//     them (an overlay, a flash, a transition) starts at its record's time,
//     so it runs only where straight play would still be running it at t,
//     from where straight play has it (records_mark_late); the timeline's
//     own transition records, outside the scripts, stay skipped.
//  4. The logo screen follows the list's played "tavrel" records.
// What earlier scenes' scripts left (effect chains, mixer values, the
// sources' state) is not rebuilt, and after a jump back what later scenes
// set stays as they left it.
void records_jump(int32_t t, int32_t from) {
  const scene_rule rule = scene_rule_of_list();
  const event_record* shown = nullptr;  // the last scene played
  std::vector<event_record*> passed_over;
  for (event_record* r = &rec_first; r != rec_head; r = r->next) {
    if (r->done && rule.is_scene(r)) shown = r;
    if (t >= from && !r->done && r->time < t && is_own_insert(r)) passed_over.push_back(r);
  }
  if (t < from) {
    records_rearm_from(t);
    records_walk_play_on_at(t);
  } else {
    records_skip_until(t == INT32_MIN ? t : t - 1);
  }
  bool before_first = false;
  const std::vector<event_record*> scripts = scripts_in_force(t, rule, shown, passed_over, &before_first);
  if (before_first && shown)
    for (int deck = DECK_DOWN; deck < DECK_CHAINS; ++deck) slot_clear(deck);
  for (event_record* r : scripts) records_play_again(r, exec_record);
  records_mark_late(t);
  logo_screen_follow_records();
}
