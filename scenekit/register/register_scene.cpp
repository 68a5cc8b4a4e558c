/*
 * Draws one frame of the demo scene offscreen and copies the picture into client memory.
 * register_init must run first, since it makes the framebuffers and buffers that every frame uses.
 * register_render then binds fbo_draw, updates the globals register_pos_y and register_pulse,
 * calls the pass that fx selects and ends in fbo_readback. The globals are written before the pass
 * because passes read them directly. scene_pixels hands the finished picture to the outside
 * through scene_current.
 */
#include "scenekit/register/register_scene.h"

#include <GL/glew.h>

#include <cmath>

float register_pulse = 0.0f;
float register_pos_y = 0.0f;
register_scene* scene_current = nullptr;
objmesh scene_objmesh;

// The position is the fx number, so entries cannot be reordered or removed. Entry 8 is null: fx 8
// draws nothing, yet its frame still adds to the pulse and is read back.
const register_pass_fn register_passes[REGISTER_PASSES] = {
    register_pass_rows,    register_pass_sequence,      register_pass_chevron, register_pass_layers,
    register_pass_room,    register_pass_wire_row,      register_pass_lattice_small,
    register_pass_spin,    nullptr,                     register_pass_lattice,
};

void register_reset() {
  register_pulse = 0.0f;
  register_pos_y = 0.0f;
  scene_current = nullptr;
}

void register_scene::render_frame(int32_t fx, float ttime, float ttimebeat, float slider0, float slider1,
                                  float pos_y) {
  register_render(*this, fx, ttime, ttimebeat, slider0, slider1, pos_y);
}

void register_init(register_scene& s, int32_t width, int32_t height) {
  shader_compile_link(s.programs, "dat//demos//pelja//v_register2.cpp", "dat//demos//pelja//f_register2.cpp", 9);
  s.width = width;
  s.height = height;
  // fbo_create sizes the storage from s.width and s.height, so both must be set by now.
  fbo_create(s);
  s.reserved = 0;
  objmesh_load(s.meshes[11], "dat//demos//pelja//yelt_room_test.obj", false);
}

void register_render(register_scene& s, int32_t fx, float ttime, float ttimebeat, float slider0, float slider1,
                     float pos_y) {
  // The passes' common opening clears and draws into whatever framebuffer is bound, so this has to
  // precede the pass.
  fbo_bind(s);
  // chosen_body reads this global and not the pass argument; stored after the pass, it would pick
  // the figure from the previous frame's value.
  register_pos_y = pos_y;
  // The passes read the live pointer: a fresh record would hand them unset
  // values.
  scene_input dat;
  dat.mouse_u = framedriver_main.mouse_u;
  dat.mouse_v = framedriver_main.mouse_v;
  dat.mouse_x = framedriver_main.mouse_x;
  dat.mouse_y = framedriver_main.mouse_y;
  // 534.0703 = 2 * 3.14159 * 85: peaks 85 times a minute of beat time.
  float p = static_cast<float>(std::sin(static_cast<double>(ttimebeat) * 534.0703 / 60));
  // The negative half of the sine becomes 0, so the pulse stands still for half of each beat.
  if (p < 0.0f) p = 0.0f;
  if (p > 1.0f) p = 1.0f;
  // The fifth power sharpens the beat: p = 1 adds 1, while p = 0.5 adds only 0.03125. The sum
  // grows once a frame, so its speed depends on the frame rate.
  register_pulse += static_cast<float>(std::pow(static_cast<double>(p), 5.0));
  // The range is tested before the table is indexed. When no pass runs, nothing clears fbo_draw,
  // and the readback returns what it already held.
  if (fx >= 0 && fx < REGISTER_PASSES && register_passes[fx])
    register_passes[fx](s, dat, slider0, slider1, pos_y, ttime, ttimebeat);
  shader_unuse(s.programs);
  fbo_readback(s, 0);
}

void fbo_create(register_scene& s) {
  const GLsizei w = s.width, h = s.height;
  uint32_t* const buffers[3] = {&s.rb_colour0, &s.rb_colour1, &s.rb_depth};
  const GLenum formats[3] = {GL_RGBA8, GL_RGBA8, GL_DEPTH_COMPONENT24};
  for (int i = 0; i < 3; ++i) {
    glGenRenderbuffersEXT(1, buffers[i]);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, *buffers[i]);
    // Zero samples gives single-sampled storage, which fbo_readback needs: glReadPixels cannot
    // read a multisampled framebuffer.
    glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, 0, formats[i], w, h);
  }
  glGenFramebuffersEXT(1, &s.fbo_draw);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, s.fbo_draw);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, s.rb_colour0);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_RENDERBUFFER_EXT, s.rb_colour1);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, s.rb_depth);
  glGenFramebuffersEXT(1, &s.fbo_resolve);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, s.fbo_resolve);
  // Four bytes a pixel, a negative side counting as 0: 640 x 480 gives 1,228,800 bytes.
  // make_unique zero-fills them, so the picture is all zeros until the first readback.
  const size_t bytes = size_t(w > 0 ? w : 0) * 4 * size_t(h > 0 ? h : 0);
  s.readback[0] = std::make_unique<uint8_t[]>(bytes);
  s.readback[1] = std::make_unique<uint8_t[]>(bytes);
  glGenTextures(1, &s.fbo_texture);
  glBindTexture(GL_TEXTURE_2D, s.fbo_texture);
  // Only level 0 is given below, so the filter must be one without mipmaps; GL's default would
  // leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, s.fbo_resolve);
  // fbo_resolve stays bound on return; fbo_bind selects fbo_draw again before anything is drawn.
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, s.fbo_texture, 0);
}

void fbo_bind(register_scene& s) {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, s.fbo_draw);
  const GLenum both[2] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT};
  // Draw buffers belong to the framebuffer object and start as attachment 0 alone, so attachment 1
  // receives output only through this call.
  glDrawBuffers(2, both);
  glViewport(0, 0, s.width, s.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
}

namespace {

// One attachment of fbo_draw onto fbo_resolve, colour only. The status is
// asked for around the blit and, like every GL result here, not acted on.
void resolve(const register_scene& s, GLenum attachment, bool status_before) {
  // Read and draw targets are bound apart so that the blit can go between two framebuffers.
  // fbo_draw stays the read target afterwards, which fbo_readback relies on.
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, s.fbo_draw);
  glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, s.fbo_resolve);
  glDrawBuffer(attachment);
  glReadBuffer(attachment);
  if (status_before) glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  glBlitFramebufferEXT(0, 0, s.width, s.height, 0, 0, s.width, s.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
}

}  // namespace

void fbo_readback(register_scene& s, uint8_t which) {
  resolve(s, GL_COLOR_ATTACHMENT0_EXT, true);
  if (which) resolve(s, GL_COLOR_ATTACHMENT1_EXT, false);
  // The reads come from fbo_draw, still the read framebuffer.
  glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
  // Rows are multiples of four bytes, so GL's default pack alignment adds no padding. The width
  // and height must still be those fbo_create used, or the write no longer fits the buffer.
  glReadPixels(0, 0, s.width, s.height, GL_BGRA, GL_UNSIGNED_BYTE, s.readback[0].get());
  if (which) {
    glReadBuffer(GL_COLOR_ATTACHMENT1_EXT);
    glReadPixels(0, 0, s.width, s.height, GL_BGRA, GL_UNSIGNED_BYTE, s.readback[1].get());
  }
  // GL_FRAMEBUFFER_EXT sets the read and draw targets together, ending the split made by resolve.
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  shader_unuse(s.programs);
}

// The scene keeps ownership. Each fbo_readback overwrites the same bytes, and another fbo_create
// frees them, so a held pointer must not outlive that.
uint8_t* scene_pixels() { return scene_current ? scene_current->readback[0].get() : nullptr; }
