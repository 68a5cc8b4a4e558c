#pragma once
// The GL shader stage. At the mix point chosen in the GL shader list a frame
// is uploaded into a texture through an unpack buffer, drawn through the
// selected GLSL program over the whole viewport and read back through a pack
// buffer, two of each used alternately, so the transfers never wait for the
// GPU within a frame. A pass only issues its drawing; the next pass reads it
// back first, so a renderer that draws on the processor (Mesa's llvmpipe)
// works while the engine goes on. The price is latency: a frame receives the
// shader output of the frame given two passes earlier. Nothing is shown; the
// frame goes on through the pipeline with the shader output in it.
//
// Every call that touches GL runs on the thread that opened the stage.
#include <cstdint>

#include "gfx/gl/glapi.h"
#include "plat/glctx.h"

constexpr int GLGPU_SLOTS = 64;

// Where the stage renders: the backend's context and a framebuffer object of
// the frame size, drawing into an RGBA8 renderbuffer or, on a software
// renderer, into a texture kept in the frame's own byte order.
struct gl_output_window {
  const glctx_backend* backend;  // chosen by gl_output_init
  uint8_t context;               // the backend's context is open
  int32_t fullscreen;            // kept for the record's shape; nothing sets it
  GLuint framebuffer;
  GLuint renderbuffer;
  // On a software renderer the framebuffer's colour is this texture,
  // stored as the frame's bytes stand (blue, green, red, alpha), so the
  // read-back in GL_BGRA is the driver's row copy; 0 with the renderbuffer.
  GLuint color_texture;
  gl_base_api gl;
};

// Resolves a GL entry point by name; null when it is missing.
using gl_resolver_fn = void* (*)(const char* name);

struct glgpu_state {
  gl_shader_api sh;
  int32_t index;  // ping-pong index 0 or 1; survives reopening
  GLuint program[GLGPU_SLOTS];
  GLuint unpack[2];
  GLuint pack[2];
  // One texture an unpack buffer, filled from it whenever the buffer is
  // filled: a pass only binds the one holding the frame of the pass before,
  // and the other is filled after the pass's drawing is flushed, while the
  // renderer draws (the drawing of the pass before, which read it, is done).
  GLuint texture[2];
  GLenum format;  // upload format, GL_BGRA
  int32_t width;
  int32_t height;
  int32_t frame_bytes;  // width x 4 x height
  float iparam[4];
  float iresolution[2];
  float imouse[2];
  float itime;
  gl_buffer_api buf;
  // Frame-sized copy of the read-back pixels: the blend writes into its
  // source, and the mapping is read-only.
  uint32_t* scratch;
  uint8_t open;  // gl_output_init succeeded and the stage is not closed
  uint8_t primed;  // gl_stage_prime ran since the stage opened
  // The textures and pack buffers have their frame-sized storage: made by
  // the stage's first use (a read-back, the priming or a pass) rather than
  // by its opening, since a driver may clear every page of it.
  uint8_t stored;
  // Bit j: unpack buffer j has its storage, made by its first filling.
  uint8_t unpack_sized;
  // The last pass's drawing is still to be read into pack[index]: a pass
  // issues its draw and returns, and the next pass (or the priming) reads
  // it first, so the renderer draws while the engine goes on with its frame.
  uint8_t read_pending;
  // Uploads orphan their buffer first; not on a software renderer, where
  // the whole buffer is rewritten in place (the same pixels either way).
  uint8_t orphan;
  // The texture is filled in GL_RGBA order, straight from the frame,
  // without the unpack buffer, its sampling swizzled to exchange red and
  // blue back. On a software renderer, whose textures keep that order in
  // memory, the driver then copies rows instead of converting every pixel,
  // and the upload is its one copy (the same pixels). The framebuffer is
  // always read in GL_BGRA, the frame's order (see
  // gl_output_window.color_texture).
  uint8_t rgba_order;
  // The entry-point resolver; null: the backend's own. Tests put one here
  // that refuses a name.
  gl_resolver_fn resolver;
  // The backend gl_output_init opens; null: glctx_pick().
  const glctx_backend* backend;
  // The blend below level 255; null: the bound mode blend
  // (glgpu_services), which does not read the generator. Tests record the
  // arguments here.
  void (*blend)(uint32_t** dst, uint32_t** src, int32_t level, uint8_t mode, uint8_t dir, uint8_t gen);
};

// What the stage takes from the layers above the graphics library: the host
// binds the post-effects' blend and the engine's pointer at start-up; tests
// that run passes bind them themselves. glgpu_reset keeps the bound ones.
struct glgpu_services {
  // The whole-frame blend with the post-effect mix modes (pfx_blend) below
  // level 255. Default: leaves both frames as they are.
  void (*mode_blend)(uint32_t** dst, uint32_t** src, int32_t level, uint8_t mode, uint8_t swap);
  // The pointer the shaders get as iMouse, in frame pixels: the input
  // record's tool channel (input_tool_pointer). Default: leaves *x and *y.
  void (*pointer)(int32_t* x, int32_t* y);
};
void glgpu_services_bind(const glgpu_services& services);

extern glgpu_state glgpu;
extern gl_output_window gl_window;
extern void* gl_output_hwnd;  // no native window is published: always null

// The vertex text of every program and the built-in fragment text of slot 0.
extern const char* const glgpu_vertex_text;
extern const char* const glgpu_builtin_fragment;

// 1 when the stage is open at width x height, 0 when it failed (everything
// made so far is released).
int32_t gl_output_init(int32_t width, int32_t height);
int32_t glwindow_init(gl_output_window* win, int32_t width, int32_t height);
int32_t glshaders_init(int32_t width, int32_t height);
// Builds the program of a slot from a fragment source.
void glgpu_compile(int32_t slot, const char* fragment);
// Makes a slot the shader list's current entry; no GL call.
void glgpu_select(int32_t slot);
// Runs the pass when point is the selected mix point and the stage is on.
void gl_present(int32_t point, int32_t time_ms, uint32_t* frame, uint8_t skip);
void gl_draw_frame(int32_t time_ms, uint32_t* frame, uint8_t skip);
// Fills both buffer pairs with a frame.
void gl_readback_frame(uint32_t* frame);
// Lets the renderer set itself up and make the code of every compiled
// program now, off the frame path (the start-up's wait), by drawing each
// once into a framebuffer of one pixel, and writes the scratch frame's
// pages. A program compiled later is drawn ahead when it is compiled. Once
// a stage opening.
void gl_stage_prime();
void gl_swap();
void gl_output_close();
void gl_window_destroy(gl_output_window* win);

// Tests: the stage closed if open, every field back to its start (the
// ping-pong index too), resolver, backend and blend to their defaults.
void glgpu_reset();
