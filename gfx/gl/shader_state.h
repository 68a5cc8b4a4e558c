#pragma once
// The GL shader list's entries and the GL stage's mixing settings: the
// state the stage reads and the shader list (mixer/control/shaders.h) fills.
#include <cstdint>

constexpr int SHADER_ENTRIES = 64;

// One shader of the list.
struct shader_entry {
  uint8_t loaded;  // 1 = its file was read
  char key;        // upper-case hot key
  char path[1024];  // shader folder and file name, to read it again
  char name[514];   // the list's file name; also the shader's name
  int32_t param[4];          // parameters as last used
  int32_t default_param[4];  // as read from the list
};

extern shader_entry shader_list[SHADER_ENTRIES];

// The mixing settings the GL stage reads.
struct shader_mix {
  uint8_t on;         // the GL stage applies the current shader
  int32_t count;      // entries 0..count-1 are filled
  int32_t current;    // index of the current shader
  int32_t mix_level;  // 0..255; 255: the shader's picture replaces the frame
  uint8_t mix_point;  // 0 "output", 1..3 "mix1".."mix3", 4..7 "src1".."src4"
  uint8_t mix_fader;  // blend mode 0..9 of the post-effect mix modes
  uint8_t mix_gen;    // generator handed to the blend: 0 off, 1..6, 12, 34, 56
  uint8_t mix_dir;    // 0 "up", 1 "down"
  int32_t mouse_x;    // pointer given to the shader, frame pixels
  int32_t mouse_y;
  int32_t param[4];   // live parameters, -512..512
  uint32_t* grab_buffer;  // frame-sized; the shaders tool's copy of the shader's picture
  int32_t grab_request;
  int32_t grab_done;
};

extern shader_mix shader_mix_state;

// The name of list entry i.
const char* shader_name(int32_t i);
// The current entry's parameters into the live ones, and back.
void shader_params_load();
void shader_params_store();
