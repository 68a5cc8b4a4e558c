#include "core/script/jump.h"

#include <cstdint>
#include <vector>

#include "core/decks/slots.h"
#include "core/script/interp.h"
#include "core/script/records.h"
#include "core/script/triggers.h"

namespace {

constexpr int64_t EARLIEST = INT32_MIN;
constexpr int64_t LATEST = int64_t{INT32_MAX} + 1;

// The show's scenes among the inserts of their own: the timeline's entries;
// in a list without them, every insert of its own.
struct scene_rule {
  bool timeline;
  bool is_scene(const event_record* r) const { return !timeline || r->scene; }
};

scene_rule scene_rule_of_list() {
  bool timeline = false;
  records_scripts_each(EARLIEST, LATEST, false, [&timeline](event_record* r) {
    timeline = r->scene;
    return !timeline;
  });
  return {timeline};
}

// The last scene timed from lo up to but not including hi, done or any.
event_record* last_scene(const scene_rule& rule, int64_t lo, int64_t hi, bool done_only) {
  event_record* found = nullptr;
  records_scripts_each(lo, hi, true, [&](event_record* r) {
    if (!rule.is_scene(r) || (done_only && !records_is_done(r))) return true;
    found = r;
    return false;
  });
  return found;
}

}  // namespace

// What a jump to t does, step by step:
//  1. The records. Back (t before `from`): every record from t on waits
//     again and plays when the clock reaches it, a loop's pass, and the
//     triggers their lines armed wait for those lines to arm them. Forward:
//     the time triggers waiting for a time before t are done without
//     firing, as the skip passes records (the scripts in force install
//     theirs again); a preset asked for in this frame queues its lines
//     first, as straight play had them by t; then every record before t
//     not yet played is done without playing (the skip, which marks none:
//     the next pass starts behind them, records_is_done).
//     The walk that runs the jump, if one does, ends with it: what the
//     jump leaves to play plays in the next frame, in list order, the
//     records at t itself late, as straight play played them at t.
//  2. The scene in force and the scripts layered over it. The scene in
//     force at t is the last scene before t: a timeline entry's script, or,
//     in a list without the timeline's, the last insert of its own (one no
//     record's play added). It plays again, on show or not, and with it
//     every insert of its own timed from its time up to t, scenes of its
//     time among them: a script a records file, a typed or an OSC line
//     layers over the scene neither hides it nor is lost, whether at one
//     time it lies before or after the scene in the list. They wait again,
//     late, and the next frame's walk plays them in list order, as straight
//     play played them, with all they queue in turn. Before the first scene
//     the channel decks are emptied, as at the start, and the inserts
//     before t play. A scene waiting at t itself plays when the clock is
//     there, with all that follows, so nothing plays now.
//  3. What those scripts start. Everything a script played again queues,
//     by any road and at any depth, is its own: played again it plays those
//     records again instead of queuing them anew (or, for a record that
//     queues them in a later frame, a preset or a trigger, anew in their
//     places); what lies at or before t among them is late
//     (records_mark_jump), so a one-shot effect one of them starts (an
//     overlay, a flash, a transition) starts at straight play's time: it
//     runs only where straight play would still be running it at t, from
//     where straight play has it. A late line that acts rather than sets,
//     and that straight play played before t, acts once in all:
//      - what asks for its moment, whose moment is past, asks nothing
//        (records_acted_before_jump): "log", "time", "date", "screen_snap",
//        "screenshot", "state_snap", and the word "set" says on a
//        replaced value;
//      - what outlasts its moment acts as this run left it
//        (records_played_again, the record's memory of what this run did
//        with it). The key and pointer lines (send_to_focus):
//          A key or pointer line this run has not played (a jump from
//          before it) sends its event as straight play did. One it played
//          re-makes only what the replay undid, never twice: its event
//          goes again to the sources a "source" line has put since the
//          jump began, which never had it. In an effect chain each setting
//          its last play changed keeps its value where it holds or where
//          something other than a line changed it, and takes that play's
//          value back where a line after it in the show (of an earlier
//          pass) changed it; where a line before it in the show (the
//          replay's own among them), or any line since the jump began,
//          changed one of them, the chain gets the event again, as
//          straight play gives it to what that line left. Left
//          approximate: a line that sets a setting to the value it has
//          counts as not changing it; a setting is a byte of the chain's
//          block, and what the event does outside the block (a chain
//          reset's defaults) is not made again; a source a "state" line
//          set again, or that the setup window or a drop put, gets no
//          second event.
//        "trigger_remove" removes again only the entry of the line whose
//        entry it removed; "$define", "record" and "timeline_delete_up"
//        do nothing more;
//      - a jump forward does not jump, and its skip holds as this pass
//        made it (cmd_goto): what its own jump passed over before its
//        target, or, after a jump that landed in its stretch, what lay
//        before the landing (what played there stays played); one that
//        has not skipped in this pass skips as straight play did, up to
//        t. A jump back to at or before its line begins a new pass for it.
//        Whatever skip passes over a line, what an earlier pass's play of
//        it queued (a nested script's lines, a sequence's steps, at any
//        time) is passed over with it: straight play of this pass never
//        queued it.
//     The walk that plays them
//     plays straight play's frames in turn (triggers_in_walk): a time
//     trigger a late line arms fires, and a preset a late line asks for
//     queues its lines, in the frame straight play's check and tick did,
//     after that frame's lines, once. A line a late script queues behind
//     the record playing it (a scene's line timed before the scene's
//     start, a goto among them) plays where straight play played it, in
//     the frame after the script's, before that frame's records
//     (records_walk_back): so such a goto skips its stretch whenever the
//     scene plays again, its own jump's play of it included. The
//     timeline's own transition records, outside the scripts, stay
//     skipped.
//  4. The logo screen follows the list's played "tavrel" records.
// What earlier scenes' scripts left (effect chains, mixer values, the
// sources' state) is not rebuilt, and after a jump back what later scenes
// set stays as they left it. The jump costs what it plays again: the
// scripts are looked up by time, and their records through their families.
void records_jump(int32_t t, int32_t from) {
  records_mark_jump(t);
  interp_jump_began();
  const scene_rule rule = scene_rule_of_list();
  const event_record* shown = last_scene(rule, EARLIEST, LATEST, true);
  // A scene at t itself counts here, and below, once it waits, stops the
  // jump from playing anything.
  const event_record* in_force = last_scene(rule, EARLIEST, int64_t{t} + 1, false);
  const bool any_scene = in_force || last_scene(rule, int64_t{t} + 1, LATEST, false);
  // The inserts of their own from the scene's time to t, kept findable
  // while the jump queues what it settles first.
  std::vector<uint32_t> scripts;
  records_scripts_each(in_force ? in_force->time : EARLIEST, t, false, [&scripts](event_record* r) {
    if (const uint32_t serial = records_hold(r)) scripts.push_back(serial);
    return true;
  });
  records_walk_stop();
  if (t < from) {
    records_rearm_from(t);
    triggers_rewound(t);
  } else {
    // A preset asked for in this frame comes first: straight play had
    // queued its lines by t.
    triggers_passed(t);
    interp_svc.presets_settle(t);
    records_skip_until(t == INT32_MIN ? t : t - 1);
  }
  records_mark_late_at(t);
  bool waiting_at_t = false;
  records_scripts_each(t, int64_t{t} + 1, false, [&](event_record* r) {
    waiting_at_t = rule.is_scene(r) && !records_is_done(r);
    return !waiting_at_t;
  });
  if (!waiting_at_t) {
    if (any_scene && !in_force && shown)
      for (int deck = DECK_DOWN; deck < DECK_CHAINS; ++deck) slot_clear(deck);
    for (uint32_t serial : scripts)
      if (event_record* r = records_held(serial)) records_make_late(r);
  }
  logo_screen_follow_records();
}
