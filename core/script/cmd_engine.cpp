// Script, clock and engine commands.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/base/text.h"
#include "core/script/cmdline.h"
#include "core/script/interp.h"
#include "core/script/interp_cmds.h"
#include "core/script/jump.h"
#include "core/script/records.h"
#include "core/script/triggers.h"
#include "core/startup/clock.h"
#include "core/startup/control.h"
#include "gfx/gl/shader_state.h"

namespace {

constexpr int32_t SCRIPT_LINE_MAX = 128;

int32_t saturate(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v));
}

// A time argument: a time stamp, the record's time plus or minus a macro
// value, or a plain integer.
int32_t time_arg(const event_record* r, const char* text) {
  if (rec_is_time_stamp(text)) return rec_time_parse(text);
  if (text[0] == '+') return saturate(int64_t{r->time} + define_value(text + 1));
  if (text[0] == '-') return saturate(int64_t{r->time} - define_value(text + 1));
  return crt_atoi(text);
}

}  // namespace

bool queued_again(const event_record* r) {
  if (!records_rearm_queued(r)) return false;
  logo_screen_follow_records();  // a "tavrel" among them is to play again
  return true;
}

void cmd_insert(event_record* r, int relative) {
  const char* name = args_whole(r);
  if (!relative) shader_mix_state.on = 0;  // a script without a shader line leaves the stage off
  if (queued_again(r)) return;
  if (!records_walk_script_allowed(name)) return;
  char* text = nullptr;
  const int32_t size = load_file(name, &text, 0);
  if (size < 0 || !text) {
    log_printf("script > can't insert %s", name);
    return;
  }
  records_walk_script_read(size);
  int32_t time = r->time;
  if (relative) rec_insert_base = r->time;
  int32_t pos = 0;
  char line[SCRIPT_LINE_MAX];
  while (mem_read_line(text, &size, &pos, line, SCRIPT_LINE_MAX, 1)) rec_queue_line(&time, line, 0);
  rec_insert_base = -1;
  std::free(text);
}

void cmd_insert_rand(event_record* r, int) {
  shader_mix_state.on = 0;  // as "insert" does, whatever it picks
  // A new pick at every play: the lines of the one before go, and the
  // triggers they installed with them; the new ones take their places.
  records_drop_queued(r, triggers_owner_gone);
  const std::string folder = args_whole(r);
  const std::string pattern = folder + "\\*.lvs";
  const int32_t count = dir_count(pattern.c_str(), 0);
  if (count <= 0) {
    log_printf("WARNING (insert_rand) >> no *.lvs files here %s", folder.c_str());
    return;
  }
  const char* entry = dir_get_entry(pattern.c_str(), crt_rand() % count, 0, nullptr);
  if (!entry) return;
  std::string path = folder + "\\" + entry;
  char cmd[] = "insert";
  event_record insert{};
  insert.time = r->time;
  insert.cmd = cmd;
  insert.args = path.data();
  exec_record(&insert);
}

void cmd_cmd(event_record* r, int) {
  if (!r->args || queued_again(r)) return;
  int32_t time = records_now();  // the record clock, or a late record's own time
  rec_queue_line(&time, r->args, 1);  // trims and lower-cases the text in place
}

// A $define this run played takes no second row when played again.
void cmd_define(event_record* r, int) {
  const arg_field name = args_field(r, 0);
  if (records_played_again(r) && define_exists(("$" + std::string(name.s)).c_str())) return;
  define_add(name.s, crt_atoi(args_field(r, 1).s));
}

// A late jump that straight play made before the new time, or made already,
// is not made again: the show goes on from where the jump that played it
// again left it. Its skip holds as this pass made it: what its own jump
// passed over before its target (the records that had not played, the time
// triggers due before it and the preset its frame had pending), or, where
// a jump landed in its stretch since, what lay before the landing; the
// lines from the landing on played and play again. One that has not
// skipped in this pass skips as straight play did, up to the new time.
// The records played again there stay passed over
// (records_pass_over_again). A jump to the time of day has no target to
// read again: it passes nothing.
void cmd_goto(event_record* r, int) {
  const char* text = args_whole(r);
  const bool time_of_day = !std::strcmp(text, "<realtime>");
  if (records_acted_before_jump(r)) {
    int32_t end = time_of_day ? r->time : time_arg(r, text);
    if (end <= r->time) return;
    records_skip_end(r, &end);
    const int32_t until = std::min(end, records_jump_time());
    records_keep_skip_end(r, until);
    triggers_passed_again(until);
    interp_svc.presets_settle(until);
    if (records_pass_over_again(until)) logo_screen_follow_records();
    return;
  }
  const int32_t t = time_of_day ? time_of_day_ms() : time_arg(r, text);
  if (t > r->time) records_keep_skip_end(r, t);
  clock_set(t);
  records_jump(t, r->time);
}

// A cut this run made stays as it was made: cut again it would take the
// records placed since.
void cmd_timeline_delete_up(event_record* r, int) {
  if (records_played_again(r)) return;
  records_cut_after(r->args ? time_arg(r, r->args) : r->time);
  logo_screen_follow_records();
}

void cmd_nothing(event_record*, int) {}

void cmd_music_stop(event_record*, int) { interp_svc.music_stop(0); }

void cmd_module_position(event_record* r, int) {
  module_state.position = crt_atoi(args_field(r, 0).s);
  module_state.row = crt_atoi(args_field(r, 1).s);
  // What the triggers queued at the first play plays again, once.
  if (!queued_again(r)) interp_svc.triggers_check(2, interp_svc.parse_trigger_data);
}

void cmd_module_instrument(event_record* r, int) {
  const int32_t n = crt_atoi(args_field(r, 0).s);
  if (n < 0 || n >= MODULE_INSTRUMENTS) return;
  instrument_state& in = module_state.instruments[n];
  const arg_field what = args_field(r, 1);
  if (!std::strcmp(what.s, "on")) {
    in.on = 1;
    in.struck = 1;
    // Played again, it plays what its triggers queued the first time, and
    // its strike is used up as then.
    if (!queued_again(r))
      interp_svc.triggers_check(1, interp_svc.parse_trigger_data);
    else
      triggers_check_replayed(TRIG_MODULE_INSTRUMENT);
  } else if (!std::strcmp(what.s, "note")) {
    in.note = crt_atoi(args_field(r, 2).s);
  } else if (!std::strcmp(what.s, "volume")) {
    in.volume = crt_atoi(args_field(r, 2).s);
  }
}

// What a line asks of the moment it plays (a log line, a snapshot) belongs
// to straight play's frame: a late line that straight play played before
// the jump's new time asks nothing now.
void cmd_log(event_record* r, int) {
  if (!records_acted_before_jump(r)) log_line("%s", args_whole(r));
}

void cmd_time(event_record* r, int) {
  if (records_acted_before_jump(r)) return;
  char text[14];
  date_time_string(text);
  log_line("%s", text);
}

void cmd_screen_snap(event_record* r, int) {
  if (records_acted_before_jump(r)) return;
  printscreen_request = 0;
  screen_snap_request = 1;
  if (*interp_svc.gui_shown) *interp_svc.snap_notice = 1;
}

void cmd_state_snap(event_record* r, int) {
  if (!records_acted_before_jump(r)) state_snap_request = 1;
}

// Played again, the saving this run switched on is on; saving under way
// goes on with its count.
void cmd_record(event_record* r, int) {
  if (records_played_again(r) && avi_saving) return;
  printscreen_request = 0;
  avi_saving = 1;
  avi_frame_count = 0;
}

void cmd_end(event_record*, int) { engine_state = ENGINE_QUIT; }
