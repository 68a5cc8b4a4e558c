// The GL scene source's GL side: the scene built from its data files, its
// release, and the tick bracketed so the graphics library's stage finds its
// GL state as it left it.
#include <GL/glew.h>

#include <string>

#include "core/base/log.h"
#include "scenekit/body.h"
#include "scenekit/framedriver.h"
#include "scenekit/glinit.h"
#include "scenekit/register/register_scene.h"
#include "sources/scenekit/glscene.h"

// Meshes 3-5 are drawn by no pass.
const char* const glscene_mesh_files[GLSCENE_MESHES] = {
    "yelt_parts.obj", "yelt_ring.obj", "yelt_strip.obj", nullptr,          nullptr,          nullptr,
    "yelt_floor.obj", "yelt_wire.obj", "yelt_layers.obj", "yelt_cell.obj", "yelt_spin.obj",
};
const char* const glscene_body_files[2] = {"yelt_a.bvh", "yelt_b.bvh"};
const char* const glscene_vertex_file = "v_register2.cpp";
// Entry k is compiled into slot k + 1.
const char* const glscene_fragment_files[8] = {
    "f_glscene1.cpp", "f_glscene2.cpp", "f_glscene3.cpp", "f_glscene4.cpp",
    "f_glscene5.cpp", "f_glscene6.cpp", "f_glscene7.cpp", "f_glscene8.cpp",
};

namespace {

std::string data_path(const char* name) { return std::string(GLSCENE_DIR) + name; }

// The caller owns the body. A missing file is logged and gives null; other exceptions pass
// through.
body* load_body(const char* name) {
  const std::string path = data_path(name);
  try {
    return new body(path);
  } catch (const fileNotFound&) {
    log_printf("Glscene: %s not loaded", path.c_str());
    return nullptr;
  }
}

}  // namespace

void glscene_scene_build(int32_t width, int32_t height) {
  // The previous scene and bodies go first, since the pointers to them are overwritten below.
  glscene_scene_release();
  register_scene* s = new register_scene();
  register_init(*s, width, height);
  for (int i = 0; i < GLSCENE_MESHES; ++i)
    if (glscene_mesh_files[i]) objmesh_load(s->meshes[i], data_path(glscene_mesh_files[i]), false);
  const std::string vertex = data_path(glscene_vertex_file);
  // Slot 3 links the shared vertex file with entry 2 of the fragment list.
  for (int slot = 1; slot <= 8; ++slot)
    shader_compile_link(s->programs, vertex.c_str(), data_path(glscene_fragment_files[slot - 1]).c_str(), slot);
  for (int b = 0; b < 2; ++b) glscene.bodies[b] = load_body(glscene_body_files[b]);
  s->body_a = glscene.bodies[0];
  s->body_b = glscene.bodies[1];
  // This pointer is the one the release deletes through; scene_current and the driver's callback
  // merely refer to the same scene.
  glscene.scene = s;
  scene_current = s;
  framedriver_main.callback = s;
}

// May be called with no scene built, and again after a release. The global pointers are cleared
// only if they refer to this scene, and before it is deleted, so neither is left dangling.
void glscene_scene_release() {
  register_scene* s = glscene.scene;
  if (scene_current == s) scene_current = nullptr;
  if (framedriver_main.callback == s) framedriver_main.callback = nullptr;
  for (body*& b : glscene.bodies) {
    delete b;
    b = nullptr;
  }
  if (!s) return;
  glscene.scene = nullptr;
  // GL names are deleted only while the kit's GL is started; otherwise just the objects in memory
  // are freed.
  if (scenekit_gl.ready) {
    const GLuint framebuffers[] = {s->fbo_draw, s->fbo_resolve};
    const GLuint renderbuffers[] = {s->rb_colour0, s->rb_colour1, s->rb_depth};
    glDeleteFramebuffersEXT(2, framebuffers);
    glDeleteRenderbuffersEXT(3, renderbuffers);
    glDeleteTextures(1, &s->fbo_texture);
    for (int slot = 0; slot < SHADERPROG_SLOTS; ++slot) {
      if (s->programs.program_ids[slot]) glDeleteProgram(s->programs.program_ids[slot]);
      if (s->programs.vertex_ids[slot]) glDeleteShader(s->programs.vertex_ids[slot]);
      if (s->programs.fragment_ids[slot]) glDeleteShader(s->programs.fragment_ids[slot]);
    }
  }
  delete s;
}

namespace {

// Buffer bindings the tick must see at 0 (so glReadPixels writes to
// memory) and the stage gets back.
struct buffer_binding {
  GLenum target, query;
};
constexpr buffer_binding tick_buffers[] = {
    {GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING},
    {GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING},
    {GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING},
    {GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING},
};
// Modelview comes last, so the tick starts with that matrix mode selected.
constexpr GLenum matrix_modes[] = {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW};

}  // namespace

void glscene_tick(int32_t fx, float ttime, float ttimebeat, float slider0, float slider1, float pos_y) {
  if (!scenekit_gl.ready) {
    framedriver_tick_global(fx, ttime, ttimebeat, slider0, slider1, pos_y);
    return;
  }
  // buffers runs parallel to tick_buffers: entry i holds the binding queried through
  // tick_buffers[i], so the two lengths must stay equal.
  GLint draw_fb = 0, read_fb = 0, program = 0, active = 0, buffers[4] = {};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &draw_fb);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read_fb);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  for (int i = 0; i < 4; ++i) glGetIntegerv(tick_buffers[i].query, &buffers[i]);
  // The attribute stacks do not cover the framebuffer bindings or the program in use, which is why
  // those are queried above and bound again by hand. Nor do they save matrix contents, hence the
  // matrix pushes below.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  // The tick loads texture unit 0's matrix.
  glActiveTexture(GL_TEXTURE0);
  for (GLenum m : matrix_modes) {
    glMatrixMode(m);
    glPushMatrix();
  }
  for (const buffer_binding& b : tick_buffers) glBindBuffer(b.target, 0);

  framedriver_tick_global(fx, ttime, ttimebeat, slider0, slider1, pos_y);

  // Each texture unit has its own texture matrix stack, and the tick may leave another unit
  // active. The pop must meet the stack that was pushed.
  glActiveTexture(GL_TEXTURE0);
  for (GLenum m : matrix_modes) {
    glMatrixMode(m);
    glPopMatrix();
  }
  // The framebuffers first: the popped draw and read buffers belong to them.
  glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GLuint(draw_fb));
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, GLuint(read_fb));
  glPopClientAttrib();
  glPopAttrib();
  glUseProgram(GLuint(program));
  // Set only after the matrix pops, which needed unit 0.
  glActiveTexture(GLenum(active));
  // Comes after the client attribute pop, which can itself change buffer bindings, so the queried
  // values are the ones that remain.
  for (int i = 0; i < 4; ++i) glBindBuffer(tick_buffers[i].target, GLuint(buffers[i]));
}
