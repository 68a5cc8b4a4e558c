#pragma once
// State snapshots: the whole live state of the engine written as a state
// script, a text of command lines without time stamps that the "insert"
// command plays back, with a 40 x 40 TGA thumbnail beside it; the script
// then joins the launcher's record pages and the preset banks.
//
// Every source, effect chain and the shader stage report their state as
// state lines ("name,value") through the call record's write_line, which is
// state_line_write here: each line goes out behind state_prefix.
//
// No caller in this build (the frame tick clears the request unserved).
// Engine thread only.
#include <cstdint>

struct source_call;

constexpr int32_t STATE_THUMB_SIZE = 40;
constexpr int32_t STATE_PREFIX_SIZE = 64;

struct state_writer {
  int state_file;                       // descriptor while state_snap writes, else -1
  char state_prefix[STATE_PREFIX_SIZE]; // what goes before every line, such as "state,down"
};
extern state_writer state_w;

// The neighbours the writer hands the finished script to, and the shader
// stage's state writer. Until the host binds the launcher's, the preset
// banks', the shader stage's and the GUI's (state_services_bind) the
// defaults do nothing: the script joins no page or bank, and no shader
// lines are written. Tests put fakes in their place.
struct state_services {
  void (*launcher_records_reload)(const char* path);
  void (*launcher_records_add)(const char* path);
  int32_t (*launcher_add_preset)(const char* path, uint8_t replace);
  void (*shader_write_state)(source_call* call);
  void (*scene_fade_gui_refresh)();  // the presets grid shows the new thumbnail
};
extern state_services state_svc;
void state_services_bind(const state_services& calls);

// Writes a snapshot of the output frame (gfx_frame_width x gfx_frame_height
// pixels). With a name the script of that path is rewritten and its
// thumbnail replaced; with null a new "lvx-<date>-<time>.lvs" goes into the
// state folder.
void state_snap(const uint32_t* frame, const char* name);
// state_prefix, ",", the line and CR LF into the script.
void state_line_write(const char* line);

// Tests: no file, empty prefix, the bound services.
void state_reset();
