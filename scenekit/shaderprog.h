#pragma once
// Numbered GLSL program slots, each built from a vertex and a fragment file.
// Compile and link results are printed to the standard output, never acted
// on. GL context thread only; GLEW must be initialised (scenekit_gl_init).
#include <cstdint>
#include <memory>

constexpr int SHADERPROG_SLOTS = 128;

struct shaderprog {
  uint32_t fragment_ids[SHADERPROG_SLOTS];  // in ARB mode the slot's ARB fragment program
  uint32_t vertex_ids[SHADERPROG_SLOTS];
  uint32_t reserved[SHADERPROG_SLOTS];
  uint32_t program_ids[SHADERPROG_SLOTS];
  uint8_t use_arb;  // ARB fragment programs instead of GLSL; nothing sets it
  uint8_t slot_used[SHADERPROG_SLOTS];
  // Every slot empty: its names are 0, so an empty slot binds program 0.
  shaderprog();
};

void shaderprog_init(shaderprog& p);
// Compiles both files and links them into the slot's program (0 to 127, not
// checked); prints each path and its compile log. A file that cannot be read
// is compiled as an empty text.
void shader_compile_link(shaderprog& p, const char* vertex_path, const char* fragment_path, int32_t slot);
// The whole file, zero-terminated; null (and "Cannot open shader source
// file." on the standard output) when it cannot be opened.
std::unique_ptr<char[]> shader_read_source(const char* path);
void shader_use(const shaderprog& p, int32_t slot);
void shader_unuse(const shaderprog& p);
// Sets a float uniform of the slot's program by name; a name the program
// lacks, or an empty slot, changes nothing.
void shader_set_float(const shaderprog& p, int32_t slot, const char* name, float value);
// Tests: sees every shader_set_float (slot, name, value), empty slots
// included; null unless a test sets it.
extern void (*shader_set_float_hook)(int32_t slot, const char* name, float value);
