// The GL shader stage: context and framebuffer, programs, and the pass with
// its two pairs of pixel buffers.
#include "gfx/gl/glgpu.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/base/alloc.h"
#include "core/base/log.h"
#include "gfx/gl/shader_state.h"
#include "gfx/picture.h"
#include "gfx/raster/kernels.h"
#include "plat/timer.h"

glgpu_state glgpu;
gl_output_window gl_window;
void* gl_output_hwnd;

const char* const glgpu_vertex_text =
    "uniform vec4 fpar[4];void main(void){gl_Position=gl_Vertex; return;vec3 "
    "d=normalize(fpar[1].xyz-fpar[0].xyz);vec3 r=normalize(cross(d,vec3(0.0,1.0,0.0)));vec3 u=cross(r,d);vec3 "
    "e=vec3(gl_Vertex.x*1.333,gl_Vertex.y,.75);gl_TexCoord[0].xyz=mat3(r,u,d)*e;gl_TexCoord[1]=vec4(.5)+gl_Vertex*.5;}";

const char* const glgpu_builtin_fragment =
    "uniform sampler2D image;uniform vec4 fpar[4];float iGlobalTime = 0;vec2 iResolution = "
    "vec2(1920.0,1080.0);vec2 iMouse = vec2(900,400);void main(void) {    vec2 wc = "
    "gl_FragCoord.xy/iResolution.xy;\tgl_FragColor = texture2D(image, wc);}";

namespace {

std::mutex glgpu_select_lock;

#define GL_ROW(api, field) \
  { "gl" #field, offsetof(api, field) }

const gl_entry_row base_rows[] = {
    GL_ROW(gl_base_api, Clear),
    GL_ROW(gl_base_api, ClearColor),
    GL_ROW(gl_base_api, Viewport),
    GL_ROW(gl_base_api, GenTextures),
    GL_ROW(gl_base_api, DeleteTextures),
    GL_ROW(gl_base_api, BindTexture),
    GL_ROW(gl_base_api, TexParameteri),
    GL_ROW(gl_base_api, TexImage2D),
    GL_ROW(gl_base_api, TexSubImage2D),
    GL_ROW(gl_base_api, ReadPixels),
    GL_ROW(gl_base_api, Rects),
    GL_ROW(gl_base_api, GenFramebuffers),
    GL_ROW(gl_base_api, DeleteFramebuffers),
    GL_ROW(gl_base_api, BindFramebuffer),
    GL_ROW(gl_base_api, CheckFramebufferStatus),
    GL_ROW(gl_base_api, GenRenderbuffers),
    GL_ROW(gl_base_api, DeleteRenderbuffers),
    GL_ROW(gl_base_api, BindRenderbuffer),
    GL_ROW(gl_base_api, RenderbufferStorage),
    GL_ROW(gl_base_api, FramebufferRenderbuffer),
    GL_ROW(gl_base_api, FramebufferTexture2D),
    GL_ROW(gl_base_api, Flush),
    GL_ROW(gl_base_api, Finish),
    {nullptr, 0},
};

const gl_entry_row shader_rows[] = {
    GL_ROW(gl_shader_api, CreateProgram),
    GL_ROW(gl_shader_api, CreateShader),
    GL_ROW(gl_shader_api, ShaderSource),
    GL_ROW(gl_shader_api, CompileShader),
    GL_ROW(gl_shader_api, AttachShader),
    GL_ROW(gl_shader_api, LinkProgram),
    GL_ROW(gl_shader_api, UseProgram),
    GL_ROW(gl_shader_api, Uniform4fv),
    GL_ROW(gl_shader_api, Uniform2fv),
    GL_ROW(gl_shader_api, Uniform1fv),
    GL_ROW(gl_shader_api, Uniform1i),
    GL_ROW(gl_shader_api, GetUniformLocation),
    GL_ROW(gl_shader_api, GetObjectParameterivARB),
    GL_ROW(gl_shader_api, GetInfoLogARB),
    {nullptr, 0},
};

const gl_entry_row buffer_rows[] = {
    GL_ROW(gl_buffer_api, GenBuffersARB),
    GL_ROW(gl_buffer_api, BindBufferARB),
    GL_ROW(gl_buffer_api, BufferDataARB),
    GL_ROW(gl_buffer_api, BufferSubDataARB),
    GL_ROW(gl_buffer_api, DeleteBuffersARB),
    GL_ROW(gl_buffer_api, GetBufferParameterivARB),
    GL_ROW(gl_buffer_api, MapBufferARB),
    GL_ROW(gl_buffer_api, UnmapBufferARB),
    {nullptr, 0},
};

#undef GL_ROW

constexpr const char* init_error = "Error initializing GLGPU shaders";

// The first of the post-effect blend modes: a plain cross-fade.
constexpr uint8_t MODE_CROSS = 0;

void* resolve_one(const char* name) {
  if (glgpu.resolver) return glgpu.resolver(name);
  return gl_window.backend->proc_address(name);
}

// Fills the struct at base from the table, in order; 0 at the first name
// that does not resolve.
int resolve(const gl_entry_row* rows, void* base) {
  for (const gl_entry_row* r = rows; r->name; r++) {
    void* p = resolve_one(r->name);
    if (!p) return 0;
    std::memcpy(static_cast<char*>(base) + r->offset, &p, sizeof p);
  }
  return 1;
}

// Mesa's software renderers: the pixel buffers live in this process's
// memory, so a buffer orphaned for the next upload is a fresh zero-filled
// frame-sized allocation each frame, and waiting on the renderer costs
// nothing an orphan would save.
bool software_renderer() {
  using get_string_fn = const unsigned char* (*)(GLenum);
  const auto get_string = reinterpret_cast<get_string_fn>(resolve_one("glGetString"));
  const char* r = get_string ? reinterpret_cast<const char*>(get_string(GL_RENDERER)) : nullptr;
  return r && (std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe") || std::strstr(r, "swrast"));
}

constexpr glgpu_services unbound_services = {
    [](uint32_t**, uint32_t**, int32_t, uint8_t, uint8_t) {},
    [](int32_t*, int32_t*) {},
};
// The host binds it from a static initializer, which may run before this
// file's own: constinit keeps it set before any code runs.
constinit glgpu_services bound_services = unbound_services;

void blend_default(uint32_t** dst, uint32_t** src, int32_t level, uint8_t mode, uint8_t dir, uint8_t) {
  bound_services.mode_blend(dst, src, level, mode, dir);
}

// A source without a #version line is GLSL 1.10 to Mesa, which refuses the
// lenient texts the list is written in (a float set from an int); 1.20
// takes them.
bool has_version(const char* text) {
  for (const char* p = text; *p;) {
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '#') {
      p++;
      while (*p == ' ' || *p == '\t') p++;
      if (std::strncmp(p, "version", 7) == 0) return true;
    }
    while (*p && *p != '\n') p++;
    if (*p) p++;
  }
  return false;
}

void set_source(GLuint shader, const char* text) {
  const GLchar* texts[2] = {"#version 120\n", text};
  if (has_version(text)) glgpu.sh.ShaderSource(shader, 1, &texts[1], nullptr);
  else glgpu.sh.ShaderSource(shader, 2, texts, nullptr);
}

void report(GLuint object, GLenum status, int32_t slot) {
  GLint ok = 0;
  glgpu.sh.GetObjectParameterivARB(object, status, &ok);
  char text[1024];
  GLsizei n = 0;
  glgpu.sh.GetInfoLogARB(object, sizeof text, &n, text);
  text[n < 0 ? 0 : n < GLsizei(sizeof text) ? n : GLsizei(sizeof text) - 1] = 0;
  if (!ok) log_line("shader: %s error: %s", shader_name(slot), text);
}

void build_program(int32_t slot, const char* fragment) {
  gl_shader_api& sh = glgpu.sh;
  GLuint program = sh.CreateProgram();
  glgpu.program[slot] = program;
  GLuint vs = sh.CreateShader(GL_VERTEX_SHADER);
  GLuint fs = sh.CreateShader(GL_FRAGMENT_SHADER);
  set_source(vs, glgpu_vertex_text);
  set_source(fs, fragment);
  sh.CompileShader(vs);
  sh.CompileShader(fs);
  sh.AttachShader(program, fs);
  sh.AttachShader(program, vs);
  sh.LinkProgram(program);
  report(vs, GL_OBJECT_COMPILE_STATUS_ARB, slot);
  report(fs, GL_OBJECT_COMPILE_STATUS_ARB, slot);
  report(program, GL_OBJECT_LINK_STATUS_ARB, slot);
}

// The texture, the pixel buffers and the scratch frame; the programs go
// with the context.
void stage_release() {
  if (glgpu.texture[0]) gl_window.gl.DeleteTextures(2, glgpu.texture);
  if (glgpu.unpack[0]) glgpu.buf.DeleteBuffersARB(2, glgpu.unpack);
  if (glgpu.pack[0]) glgpu.buf.DeleteBuffersARB(2, glgpu.pack);
  glgpu.texture[0] = glgpu.texture[1] = 0;
  glgpu.unpack[0] = glgpu.unpack[1] = 0;
  glgpu.pack[0] = glgpu.pack[1] = 0;
  std::free(glgpu.scratch);
  glgpu.scratch = nullptr;
}

// The storage of the textures and the pack buffers (see glgpu.stored). On
// a software renderer this is some 100 ms of fresh pages at 1920 x 1080,
// which the start-up's wait takes (the priming) instead of the opening.
void stage_store() {
  if (glgpu.stored) return;
  glgpu.stored = 1;
  gl_base_api& gl = gl_window.gl;
  for (const GLuint texture : glgpu.texture) {
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, glgpu.width, glgpu.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  }
  gl.BindTexture(GL_TEXTURE_2D, 0);
  for (const GLuint pack : glgpu.pack) {
    glgpu.buf.BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, pack);
    glgpu.buf.BufferDataARB(GL_PIXEL_PACK_BUFFER_ARB, glgpu.frame_bytes, nullptr, GL_STREAM_READ_ARB);
  }
  glgpu.buf.BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
}

// The three transfers of a pass and of the priming.

// Texture swizzles (GL 3.3): which of the stored channels a sampler reads
// as red and as blue.
constexpr GLenum GL_TEXTURE_SWIZZLE_R = 0x8E42, GL_TEXTURE_SWIZZLE_B = 0x8E44;
constexpr GLenum GL_RED = 0x1903, GL_BLUE = 0x1905;

// Texture j takes the frame: in GL_RGBA order (see glgpu.rgba_order) as
// the frame's bytes stand, straight from the frame (the driver's one copy:
// its memory is this process's), its sampling exchanging red and blue back;
// else through unpack buffer j, orphaned (see glgpu.orphan) and filled with
// the frame. A buffer that cannot be mapped keeps its old content for this
// frame, and so does the texture.
void unpack_fill(int j, const uint32_t* frame) {
  gl_base_api& gl = gl_window.gl;
  gl.BindTexture(GL_TEXTURE_2D, glgpu.texture[j]);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, glgpu.rgba_order ? GL_BLUE : GL_RED);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, glgpu.rgba_order ? GL_RED : GL_BLUE);
  if (glgpu.rgba_order) {
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, glgpu.width, glgpu.height, GL_RGBA, GL_UNSIGNED_BYTE, frame);
    return;
  }
  glgpu.buf.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, glgpu.unpack[j]);
  if (glgpu.orphan || !(glgpu.unpack_sized >> j & 1)) {
    glgpu.buf.BufferDataARB(GL_PIXEL_UNPACK_BUFFER_ARB, glgpu.frame_bytes, nullptr, GL_STREAM_DRAW_ARB);
    glgpu.unpack_sized |= uint8_t(1 << j);
  }
  if (void* p = glgpu.buf.MapBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, GL_WRITE_ONLY_ARB)) {
    std::memcpy(p, frame, size_t(glgpu.frame_bytes));
    glgpu.buf.UnmapBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB);
  }
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, glgpu.width, glgpu.height, glgpu.format, GL_UNSIGNED_BYTE, nullptr);
  glgpu.buf.BindBufferARB(GL_PIXEL_UNPACK_BUFFER_ARB, 0);
}

// The framebuffer into pack buffer j, in the frame's byte order.
void pack_read(int j) {
  glgpu.buf.BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, glgpu.pack[j]);
  gl_window.gl.ReadPixels(0, 0, glgpu.width, glgpu.height, glgpu.format, GL_UNSIGNED_BYTE, nullptr);
}

// The stage's framebuffer for drawing and reading: another user of the
// context (a GL scene loading its own framebuffers) may have left its own
// bound, and the stage must neither draw into it nor read from it.
void bind_stage_framebuffer() { gl_window.gl.BindFramebuffer(GL_FRAMEBUFFER, gl_window.framebuffer); }

// The last pass's drawing into the pack buffer it belongs to (see
// glgpu.read_pending).
void pack_settle() {
  if (!glgpu.read_pending) return;
  glgpu.read_pending = 0;
  bind_stage_framebuffer();
  pack_read(glgpu.index);
}

// The read-back pixels of two passes ago into the frame.
void mix_into(uint32_t* frame, const uint32_t* mapped) {
  shader_mix& s = shader_mix_state;
  const int32_t level = s.mix_level;
  const int32_t count = glgpu.width * glgpu.height;
  const size_t bytes = size_t(glgpu.frame_bytes);
  const uint32_t* shaded = mapped;
  if (level == 255) {
    // The cross-fade at 255 of a frame onto its own copy leaves it as it is.
    std::memcpy(frame, mapped, bytes);
  } else if (!glgpu.blend && s.mix_fader == MODE_CROSS && !s.mix_dir && int64_t(gfx_width()) * gfx_height() == count) {
    // The cross blend fades the whole frame by the level as the stage's own
    // cross-fade does: the two fades in one pass, straight from the mapping
    // (the same pixels as two whole-frame passes over a copy).
    pix_xfade_twice(frame, mapped, level, count);
  } else {
    // The blend may write into its source: give it a copy it owns.
    std::memcpy(glgpu.scratch, mapped, bytes);
    shaded = glgpu.scratch;
    uint32_t* dst = frame;
    uint32_t* src = glgpu.scratch;
    (glgpu.blend ? glgpu.blend : blend_default)(&dst, &src, level, s.mix_fader, s.mix_dir, s.mix_gen);
    pix_xfade(frame, shaded, level, count);
  }
  if (s.grab_request) {
    std::memcpy(s.grab_buffer, shaded, bytes);
    s.grab_request = 0;
    s.grab_done = 1;
  }
}

// The colour of the bound framebuffer, width x height: on a software
// renderer a texture (*texture), else an RGBA8 renderbuffer (*renderbuffer).
// An unsized RGBA texture given as GL_BGRA words is kept in that order,
// which a renderbuffer of a sized format is not: the stage's read-back in
// GL_BGRA is then a copy of rows rather than an exchange of red and blue in
// every pixel.
void attach_colour(gl_base_api& gl, bool software, int32_t width, int32_t height, GLuint* texture,
                   GLuint* renderbuffer) {
  if (software) {
    gl.GenTextures(1, texture);
    gl.BindTexture(GL_TEXTURE_2D, *texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
  } else {
    gl.GenRenderbuffers(1, renderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, *renderbuffer);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *renderbuffer);
  }
}

// One drawing with the program over the stage's texture 0 into a framebuffer
// of one pixel of the stage's format, made for it: the renderer makes its
// code for the program and the stage's state now instead of in the first
// pass that uses it (on a software renderer some 15 ms a program, 100 ms
// more for its first drawing of all). The stage's own framebuffer keeps
// what it holds and is bound again. The drawing is waited for before its
// framebuffer is deleted: a flush returns while a software renderer's
// threads may still draw into it. The wait falls in the priming or in a
// program's compiling, never in a pass.
void draw_ahead(GLuint program) {
  gl_base_api& gl = gl_window.gl;
  GLuint texture = 0, renderbuffer = 0, framebuffer = 0;
  gl.GenFramebuffers(1, &framebuffer);
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  attach_colour(gl, gl_window.color_texture != 0, 1, 1, &texture, &renderbuffer);
  glgpu.sh.UseProgram(program);
  gl.BindTexture(GL_TEXTURE_2D, glgpu.texture[0]);
  gl.Rects(-1, -1, 1, 1);
  gl.Finish();
  bind_stage_framebuffer();
  gl.DeleteFramebuffers(1, &framebuffer);
  if (texture) gl.DeleteTextures(1, &texture);
  if (renderbuffer) gl.DeleteRenderbuffers(1, &renderbuffer);
}

}  // namespace

int32_t glwindow_init(gl_output_window* win, int32_t width, int32_t height) {
  if (win->backend->open(width, height) != 0) return 0;
  win->context = 1;
  if (!resolve(base_rows, &win->gl)) return 0;
  gl_base_api& gl = win->gl;
  gl.GenFramebuffers(1, &win->framebuffer);
  gl.BindFramebuffer(GL_FRAMEBUFFER, win->framebuffer);
  attach_colour(gl, software_renderer(), width, height, &win->color_texture, &win->renderbuffer);
  if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return 0;
  gl.Viewport(0, 0, width, height);
  return 1;
}

void gl_window_destroy(gl_output_window* win) {
  if (!win->context) return;
  if (win->framebuffer) win->gl.DeleteFramebuffers(1, &win->framebuffer);
  if (win->renderbuffer) win->gl.DeleteRenderbuffers(1, &win->renderbuffer);
  if (win->color_texture) win->gl.DeleteTextures(1, &win->color_texture);
  win->framebuffer = 0;
  win->renderbuffer = 0;
  win->color_texture = 0;
  win->backend->close();
  win->context = 0;
}

int32_t gl_output_init(int32_t width, int32_t height) {
  log_line("> glshaders < init");
  gl_window.backend = glgpu.backend ? glgpu.backend : glctx_pick();
  if (!glwindow_init(&gl_window, width, height)) {
    gl_window_destroy(&gl_window);
    log_line("glwindow_init error");
    return 0;
  }
  gl_output_hwnd = nullptr;
  gl_window.gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl_window.gl.ClearColor(1, 0, 0, 1);
  gl_window.gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl_window.backend->swap();
  if (!glshaders_init(width, height)) {
    stage_release();
    gl_window_destroy(&gl_window);
    log_line("glshaders_init error");
    return 0;
  }
  glgpu.open = 1;
  // A software renderer draws on threads of its own beside the engine's:
  // on few processors they yield to the engine's threads (see
  // glctx_renderer_threads_yield) by five steps of nice; on two processors
  // three did less for the shader scene's frames, and ten or more starved
  // the drawing until the next frame waited on it.
  if (!glgpu.orphan) glctx_renderer_threads_yield(5);
  return 1;
}

int32_t glshaders_init(int32_t width, int32_t height) {
  if (!resolve(shader_rows, &glgpu.sh)) {
    log_printf("%s (1)", init_error);
    return 0;
  }
  std::memset(glgpu.program, 0, sizeof glgpu.program);
  glgpu.unpack[0] = glgpu.unpack[1] = 0;
  glgpu.pack[0] = glgpu.pack[1] = 0;
  glgpu.texture[0] = glgpu.texture[1] = 0;
  glgpu.format = GL_BGRA;
  glgpu.width = width;
  glgpu.height = height;
  glgpu.frame_bytes = width * 4 * height;
  glgpu.orphan = !software_renderer();
  glgpu.rgba_order = !glgpu.orphan;

  build_program(0, glgpu_builtin_fragment);

  gl_base_api& gl = gl_window.gl;
  gl.GenTextures(2, glgpu.texture);
  for (const GLuint texture : glgpu.texture) {
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
  }
  gl.BindTexture(GL_TEXTURE_2D, 0);

  if (!resolve(buffer_rows, &glgpu.buf)) {
    log_printf("%s (2)", init_error);
    return 0;
  }
  glgpu.buf.GenBuffersARB(2, glgpu.unpack);
  glgpu.buf.GenBuffersARB(2, glgpu.pack);
  glgpu.stored = 0;
  glgpu.unpack_sized = 0;
  if (!ALLOC_MEM(&glgpu.scratch, glgpu.frame_bytes, 0)) return 0;
  return 1;
}

void glgpu_compile(int32_t slot, const char* fragment) {
  if (!glgpu.open) return;
  build_program(slot, fragment);
  // Before the priming the programs are drawn ahead there, all at once.
  if (glgpu.primed) draw_ahead(glgpu.program[slot]);
}

void glgpu_select(int32_t slot) {
  // Sources rendering on different workers may select in one frame.
  std::lock_guard<std::mutex> hold(glgpu_select_lock);
  shader_mix_state.current = slot;
  shader_params_load();
}

void gl_draw_frame(int32_t time_ms, uint32_t* frame, uint8_t skip) {
  shader_mix& s = shader_mix_state;
  for (int k = 0; k < 4; k++) glgpu.iparam[k] = float(s.param[k]) * 0.001953125f;
  glgpu.iresolution[0] = float(glgpu.width);
  glgpu.iresolution[1] = float(glgpu.height);
  glgpu.imouse[0] = float(s.mouse_x);
  glgpu.imouse[1] = float(s.mouse_y);
  glgpu.itime = float(time_ms * 0.001);

  gl_shader_api& sh = glgpu.sh;
  const GLuint program = glgpu.program[s.current];
  sh.UseProgram(program);
  sh.Uniform2fv(sh.GetUniformLocation(program, "iResolution"), 1, glgpu.iresolution);
  sh.Uniform2fv(sh.GetUniformLocation(program, "iMouse"), 1, glgpu.imouse);
  sh.Uniform1fv(sh.GetUniformLocation(program, "iTime"), 1, &glgpu.itime);
  sh.Uniform4fv(sh.GetUniformLocation(program, "iParam"), 1, glgpu.iparam);

  // The drawing of the last pass goes into the pack buffer it belongs to
  // before anything else touches the buffers; this pass's drawing is only
  // issued and flushed, so the renderer's threads work on it while this
  // frame is stored, mixed and the next one is made. Nothing is copied
  // between the read-back and the flush, where the renderer waits: the
  // drawing takes the texture filled in the pass before, and this frame goes
  // into the other buffer and texture, which the drawing does not use, once
  // it is flushed.
  stage_store();
  pack_settle();
  glgpu.index = (glgpu.index + 1) % 2;
  const int other = (glgpu.index + 1) % 2;
  gl_window.gl.BindTexture(GL_TEXTURE_2D, glgpu.texture[glgpu.index]);
  bind_stage_framebuffer();
  gl_window.gl.Rects(-1, -1, 1, 1);
  gl_window.gl.Flush();
  glgpu.read_pending = 1;
  unpack_fill(other, frame);

  glgpu.buf.BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, glgpu.pack[other]);
  if (void* p = glgpu.buf.MapBufferARB(GL_PIXEL_PACK_BUFFER_ARB, GL_READ_ONLY_ARB)) {
    if (!skip) mix_into(frame, static_cast<const uint32_t*>(p));
    glgpu.buf.UnmapBufferARB(GL_PIXEL_PACK_BUFFER_ARB);
  }
  glgpu.buf.BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
}

void gl_present(int32_t point, int32_t time_ms, uint32_t* frame, uint8_t skip) {
  shader_mix& s = shader_mix_state;
  if (!s.on || s.mix_point != point || !glgpu.open) return;
  bound_services.pointer(&s.mouse_x, &s.mouse_y);
  shader_params_store();
  // The swap comes before the pass's drawing: it shows nothing of it (the
  // stage draws into its own framebuffer), and a windowed processor-side
  // renderer finishes every drawing issued before it swaps, which then is
  // the last pass's, done by now.
  if (!skip) gl_window.backend->swap();
  gl_draw_frame(time_ms, frame, skip);
  sleep_ms(1);
}

void gl_readback_frame(uint32_t* frame) {
  if (!glgpu.open) return;
  stage_store();
  pack_settle();
  bind_stage_framebuffer();
  for (int j = 0; j < 2; j++) {
    unpack_fill(1 - j, frame);
    pack_read(j);
    glgpu.buf.BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, glgpu.pack[1 - j]);
    if (glgpu.buf.MapBufferARB(GL_PIXEL_PACK_BUFFER_ARB, GL_READ_ONLY_ARB))
      glgpu.buf.UnmapBufferARB(GL_PIXEL_PACK_BUFFER_ARB);
  }
  glgpu.buf.BindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
}

void gl_stage_prime() {
  if (!glgpu.open || glgpu.primed) return;
  // Here rather than in the first pass of a shader scene: a renderer's
  // first drawing, which sets itself up (on a software renderer some 100 ms
  // of the calling thread), each program's code (some 15 ms a program) and
  // the first write of every page of the scratch frame (some 25 ms at
  // 1920 x 1080), and the storage of the textures and pack buffers, which
  // the drawings ahead sample as the passes will. Slot 0 holds the built-in
  // program from the opening on.
  stage_store();
  for (int slot = 0; slot < GLGPU_SLOTS; slot++)
    if (glgpu.program[slot]) draw_ahead(glgpu.program[slot]);
  std::memset(glgpu.scratch, 0, size_t(glgpu.frame_bytes));
  glgpu.primed = 1;
}

void gl_swap() {
  if (glgpu.open) gl_window.backend->swap();
  sleep_ms(1);
}

void gl_output_close() {
  if (!glgpu.open) return;
  stage_release();
  gl_window_destroy(&gl_window);
  glgpu.open = 0;
  glgpu.primed = 0;
  glgpu.stored = 0;
  glgpu.unpack_sized = 0;
  glgpu.read_pending = 0;
}

void glgpu_reset() {
  gl_output_close();
  glgpu = glgpu_state{};
  gl_window = gl_output_window{};
  gl_output_hwnd = nullptr;
}

void glgpu_services_bind(const glgpu_services& services) { bound_services = services; }
