#pragma once
// Tools of the tool slots: clipboard, generators, launchpad and shaders.
//
// A tool is a registry row like a source: one entry function over its
// template state that reports the template and its size after every
// message, receives message 2 every frame while it sits in the tool deck
// and builds its panel at message 11. Everything here runs on the engine
// thread.
#include <cstdint>

#include "core/decks/source.h"

void src_clipboard(uint8_t msg, source_call* rec);
void src_generators(uint8_t msg, source_call* rec);
void src_launchpad(uint8_t msg, source_call* rec);
void src_shaders(uint8_t msg, source_call* rec);

// ---- clipboard ---------------------------------------------------------------
// The panel's choices; the tool's template, which the paste reads.
struct clipboard_state {
  uint8_t lead;         // read by nothing
  uint8_t src_from[4];  // per target deck: the copied deck whose source and state it takes
  uint8_t pfx_from[4];  // per target deck: the copied deck whose effect settings it takes
  uint8_t paste_mixer;
  uint8_t paste_src[4];
  uint8_t paste_pfx[4];
};

// What one copy holds: the mixer block and, per deck 0..3, its source,
// state and effect settings. Buffers are allocated at the first copy and
// kept for the run.
struct clipboard_store {
  uint8_t clip_has_data;
  int32_t clip_source[4];  // registry row, -1 for an empty deck
  void* clip_state[4];     // max_state_size bytes each
  void* clip_pfx[4];       // fx_chain_size bytes each
  void* clip_mixer;        // one mixer_state
};

extern clipboard_store clipboard;
extern clipboard_state clipboard_template;

// The panel menu: 0 copies now, 1 asks the frame tick for a paste once a
// copy exists; other items do nothing.
void clipboard_menu(int32_t item);
// The paste of the frame tick, by the template's choices.
void clipboard_frame();
// Raised by "paste", cleared by the frame tick after clipboard_frame.
extern uint8_t clipboard_paste_pending;

// ---- generators ----------------------------------------------------------------
// "POSTEFFECTS n generators" for the GUI's effect deck (n = deck + 1).
const char* generators_title_text(uintptr_t user, uint8_t* force);

// ---- launchpad -----------------------------------------------------------------
struct launchpad_state {
  uint8_t auto_on;
  uint8_t auto_fade;
  int32_t interval;       // ms
  int32_t interval_rand;  // ms
  uint8_t fade_kind;      // scene fade row 0..2
  int32_t fade_time;      // ms
  uint8_t fft_on;
  int32_t gain[3];
  int32_t band[3];    // first spectrum bin of each band
  uint8_t target[3];  // 0 rand, 1 sin, 2 freq of mixer generator k
};
struct launchpad_module {
  launchpad_state templ;
  int32_t last_trigger;   // rec_clock of the last trigger
  int32_t next_interval;  // ms
};
extern launchpad_module launchpad;

// ---- shaders -------------------------------------------------------------------
struct shaders_module {
  uint8_t templ;
  uint32_t* shader_frame;  // frame-sized; the GL stage reads back into it
  uint8_t shader_index;    // the name cycle's own index
  char name[33];           // the name callback's 32 characters
};
extern shaders_module shaders_tool;

// The name of list entry i padded to 32 characters; makes i current when
// it is not.
const char* shader_name_text(int32_t i);
void shader_reload_click();
void shader_reset_click();

// Tests: each tool's module back to its start, its panels released and its
// buffers freed.
void clipboard_reset();
void generators_reset();
void launchpad_reset();
void shaders_tool_reset();
