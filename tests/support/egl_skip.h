#pragma once
// GL tests run on Mesa's EGL surfaceless platform; where no EGL display can
// be made they skip, except under CI (LV_REQUIRE_GL set), where that fails.
#include <gtest/gtest.h>

#include <cstdlib>

#include "plat/glctx.h"

inline bool egl_available() {
  if (glctx_egl.open(1, 1) != 0) return false;
  glctx_egl.close();
  return true;
}

// In a SetUp: skips the test when no EGL display can be made; under CI
// (LV_REQUIRE_GL set) that is a failure instead.
#define LV_EGL_OR_SKIP()                                                                        \
  do {                                                                                          \
    if (!egl_available()) {                                                                     \
      if (std::getenv("LV_REQUIRE_GL")) FAIL() << "no EGL display can be made (Mesa surfaceless platform)"; \
      GTEST_SKIP() << "no EGL display can be made (Mesa surfaceless platform): GL stage not tested";   \
    }                                                                                           \
  } while (0)
