// EGL backend of the GL context: Mesa's surfaceless platform, desktop
// OpenGL, no config and no surface. The display stays initialised once made
// (a later open takes it again): terminating it unloads Mesa's driver while
// the driver still holds blocks of its own.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "plat/glctx.h"

namespace {

struct egl_state {
  EGLDisplay display;
  EGLContext context;
};
egl_state egl{EGL_NO_DISPLAY, EGL_NO_CONTEXT};

void egl_close() {
  if (egl.display == EGL_NO_DISPLAY) return;
  eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (egl.context != EGL_NO_CONTEXT) eglDestroyContext(egl.display, egl.context);
  eglReleaseThread();
  egl = {EGL_NO_DISPLAY, EGL_NO_CONTEXT};
}

int egl_open(int, int) {
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) return -1;
  egl.display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (egl.display == EGL_NO_DISPLAY) return -1;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(egl.display, &major, &minor)) {
    egl.display = EGL_NO_DISPLAY;
    return -1;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    egl_close();
    return -1;
  }
  // The stage's texts use the fixed-function built-ins.
  const EGLint attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  egl.context = eglCreateContext(egl.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (egl.context == EGL_NO_CONTEXT ||
      !eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl.context)) {
    egl_close();
    return -1;
  }
  return 0;
}

void egl_swap() {}

void* egl_proc_address(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

}  // namespace

const glctx_backend glctx_egl = {"egl", egl_open, egl_close, egl_swap, egl_proc_address};
