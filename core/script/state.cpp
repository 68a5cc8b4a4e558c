#include "core/script/state.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/log.h"
#include "core/base/runstate.h"
#include "core/base/text.h"
#include "core/config/engine_settings.h"
#include "core/decks/input_state.h"
#include "core/decks/slots.h"
#include "core/decks/source.h"
#include "core/input/gui_shared.h"
#include "core/script/interp.h"
#include "gfx/files/tga.h"
#include "gfx/gl/shader_state.h"
#include "gfx/picture.h"
#include "gfx/raster/resample.h"
#include "mixer/state.h"
#include "plat/fs.h"

namespace {

// The defaults until the host binds the launcher, the preset banks, the
// shader stage and the GUI's presets grid: the script joins no record page
// or bank, the stage writes no lines, nothing shows the thumbnail.
void launcher_records_reload_default(const char*) {}
void launcher_records_add_default(const char*) {}
int32_t launcher_add_preset_default(const char*, uint8_t) { return 1; }
void shader_write_state_default(source_call*) {}
void scene_fade_gui_refresh_default() {}

constexpr state_services state_defaults = {launcher_records_reload_default, launcher_records_add_default,
                                           launcher_add_preset_default, shader_write_state_default,
                                           scene_fade_gui_refresh_default};
state_services state_bound = state_defaults;
constexpr state_writer no_file = {-1, {}};

const char* const state_deck_words[DECK_CHAINS] = {"down", "up", "right", "master"};

// The fader and blur texts of the mixer block, in script order: a current
// text gives one line, a history eight, each behind its index.
struct text_row {
  const char* command;
  char (mixer_state::*text)[MIXER_TEXT];
  char (mixer_state::*history)[MIXER_HISTORY][MIXER_TEXT];
};
const text_row text_rows[] = {
    {"fader", &mixer_state::fader_mode, nullptr},
    {"fader_param", &mixer_state::fader_mode_param, nullptr},
    {"fader_seq", nullptr, &mixer_state::fader_mode_history},
    {"fader_param_seq", nullptr, &mixer_state::fader_param_history},
    {"fader2", &mixer_state::fader2_mode, nullptr},
    {"fader2_param", &mixer_state::fader2_mode_param, nullptr},
    {"fader2_seq", nullptr, &mixer_state::fader2_mode_history},
    {"fader2_param_seq", nullptr, &mixer_state::fader2_param_history},
    {"fader3", &mixer_state::fader3_mode, nullptr},
    {"fader3_param", &mixer_state::fader3_mode_param, nullptr},
    {"blur", &mixer_state::blur_mode, nullptr},
    {"blur_seq", nullptr, &mixer_state::blur_history},
    {nullptr, nullptr, nullptr},
};

void set_prefix(const char* command, const char* word = nullptr) {
  std::snprintf(state_w.state_prefix, sizeof state_w.state_prefix, word ? "%s,%s" : "%s", command, word);
}

// One line of this writer's own: command, ",", the arguments.
void own_line(const char* command, const char* args) {
  set_prefix(command);
  state_line_write(args);
}

// Message 5 with state_line_write as the record's writer.
source_call writer_call(uint8_t slot) {
  source_call rec;
  rec.slot = slot;
  rec.write_line = state_line_write;
  return rec;
}

// The centred square of the frame (of its shorter side), resampled to the
// thumbnail and written as a 24-bit TGA.
void thumb_write(const uint32_t* frame, const char* path) {
  const int32_t w = gfx_frame_width, h = gfx_frame_height;
  int32_t x0 = 0, y0 = 0, sw = w, sh = h;
  if (w >= h) {
    x0 = (w - h) / 2;
    sw = w - 2 * x0;
  } else {
    y0 = (h - w) / 2;
    sh = h - 2 * y0;
  }
  picture thumb{};
  if (!gfx_picture_alloc32(&thumb, STATE_THUMB_SIZE, STATE_THUMB_SIZE)) return;
  uint32_t* dst = reinterpret_cast<uint32_t*>(thumb.pixels);
  gfx_resample_bilinear_opaque(dst, STATE_THUMB_SIZE, STATE_THUMB_SIZE, frame + static_cast<size_t>(y0) * w + x0, sw,
                               sh, w);
  tga_write(path, dst, STATE_THUMB_SIZE, STATE_THUMB_SIZE, PIC_32BIT, 0);
  free_loaded(&thumb);
}

void lines_write() {
  char args[MIXER_PRINT_SIZE + 64];
  // 1: the decks' sources and their state lines.
  for (int d = 0; d < DECK_CHAINS; ++d) {
    const int32_t row = deck_slots[d].source;
    std::snprintf(args, sizeof args, "%s,%s", state_deck_words[d], row >= 0 ? source_rows[row].name : "<none>");
    own_line("source", args);
    if (row < 0) continue;
    set_prefix("state", state_deck_words[d]);
    source_call rec = writer_call(static_cast<uint8_t>(d));
    slot_call(d, MSG_WRITE_STATE, &rec);
  }
  // 2 to 6: fader and blur texts.
  for (const text_row* t = text_rows; t->command; ++t) {
    if (t->text) {
      own_line(t->command, mixer.*(t->text));
      continue;
    }
    for (int i = 0; i < MIXER_HISTORY; ++i) {
      std::snprintf(args, sizeof args, "%d,%s", i, (mixer.*(t->history))[i]);
      own_line(t->command, args);
    }
  }
  // 7: the pointer.
  std::snprintf(args, sizeof args, "%d,%d", input.x, input.y);
  own_line("mouse_position", args);
  std::snprintf(args, sizeof args, "%d,%d", input.left, input.right);
  own_line("mouse_buttons", args);
  std::snprintf(args, sizeof args, "%d", input.wheel);
  own_line("mouse_wheel", args);
  own_line("mouse_wheel_button", input.middle ? "1" : "0");
  // 8: every row of the parameter table, a row listed twice written twice.
  for (const mixer_param* p = interp_svc.mixer_params; p && p->name; ++p) {
    mixer_param_text(p, args, sizeof args);
    own_line("value", args);
  }
  // 9: the shader stage.
  if (shader_mix_state.on) {
    set_prefix("shader");
    source_call rec = writer_call(0);
    state_svc.shader_write_state(&rec);
  }
  // 10: the engine switches.
  own_line("engine", master_last ? "master_last,1" : "master_last,0");
  own_line("engine", master_with_fx ? "master_with_fx,1" : "master_with_fx,0");
  // 11: the decks' effect chains.
  for (int d = 0; d < DECK_CHAINS; ++d) {
    set_prefix("posteffect", state_deck_words[d]);
    source_call rec = writer_call(static_cast<uint8_t>(d));
    pfx_deck_call(d, MSG_WRITE_STATE, &rec);
  }
}

}  // namespace

state_writer state_w = no_file;
state_services state_svc = state_defaults;

void state_services_bind(const state_services& calls) {
  state_bound = calls;
  state_svc = calls;
}

void state_reset() {
  if (state_w.state_file >= 0) fs_close(state_w.state_file);
  state_w = no_file;
  state_svc = state_bound;
}

void state_line_write(const char* line) {
  if (state_w.state_file < 0) return;
  const std::string text = std::string(state_w.state_prefix) + "," + line + "\r\n";
  fs_write(state_w.state_file, text.data(), static_cast<int64_t>(text.size()));
}

void state_snap(const uint32_t* frame, const char* name) {
  char script[512];
  char thumb[520];  // room for the script path and ".tga"
  if (name) {
    std::snprintf(script, sizeof script, "%s", name);
    path_copy_ext(thumb, name, ".tga");
    // A name without an extension keeps the thumbnail off the script itself.
    if (std::strcmp(thumb, script) == 0) std::snprintf(thumb, sizeof thumb, "%s.tga", script);
  } else {
    char stamp[14];
    date_time_string(stamp);
    std::snprintf(script, sizeof script, "%s\\lvx-%s.lvs", engine_settings.state_dir, stamp);
    std::snprintf(thumb, sizeof thumb, "%s\\lvx-%s.tga", engine_settings.state_dir, stamp);
  }

  // The script first: the old thumbnail goes only once the new script can
  // be written, so a failed update loses nothing.
  state_w.state_file = file_create(script, 1, 0);
  if (state_w.state_file < 0) {
    log_printf("ERROR (state_snap) >> can't create %s file", script);
    return;
  }
  log_line("> STATE %s < %s", name ? "UPDATE" : "SAVE", script);
  if (name) file_delete(thumb, 0);
  thumb_write(frame, thumb);

  lines_write();
  fs_close(state_w.state_file);
  state_w.state_file = -1;

  if (name) {
    state_svc.launcher_records_reload(script);
    state_svc.launcher_add_preset(script, 1);
  } else {
    state_svc.launcher_records_add(script);
    state_svc.launcher_add_preset(script, 0);
  }
  // The presets grid shows the new or changed thumbnail.
  if (gui_active && gui_second_column) state_svc.scene_fade_gui_refresh();
}
