#pragma once
// The kit's GL start-up: GLEW's entry points and the extensions the kit
// draws with. Run once on the context's thread with the context current,
// before the first kit call that draws.

struct scenekit_gl_state {
  bool ready;           // the last scenekit_gl_init succeeded
  bool draw_instanced;  // EXT_draw_instanced exists (else meshes draw with glDrawElements)
  // Tests: runs between glewInit and the entry-point check.
  void (*after_glew)();
};
extern scenekit_gl_state scenekit_gl;

// True when GLEW is loaded and the context has GL 2.0,
// EXT_framebuffer_object, EXT_framebuffer_blit, EXT_framebuffer_multisample
// and ARB_multitexture.
bool scenekit_gl_init();
void scenekit_gl_reset();
