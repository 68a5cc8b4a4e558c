#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <string>

#include "gfx/raster/kernels.h"
#include "gfx/tables.h"
#include "posteffects/kernels/blend.h"
#include "tests/support/log_capture.h"
#include "tests/gfx/gl/gl_fixture.h"

namespace {

// Uploads orphan their buffer, or on Mesa's software renderer (the one the
// tests run on) rewrite it in place; the frame goes up in its own byte order
// or, on that renderer, with red and blue exchanged as GL_RGBA, and comes
// back from that renderer's colour texture in its own order: the same frames
// come back every way.
TEST_F(GlTest, EachPassReturnsTheFrameOfTwoPassesBefore) {
  open_primed();
  EXPECT_EQ(glgpu.orphan, 0);
  EXPECT_EQ(glgpu.rgba_order, 1);
  EXPECT_NE(gl_window.color_texture, 0u);
  EXPECT_EQ(gl_window.renderbuffer, 0u);
  bool first = true;
  for (const uint8_t rgba : {1, 0})
    for (const uint8_t orphan : {0, 1}) {
      glgpu.orphan = orphan;
      glgpu.rgba_order = rgba;
      std::vector<std::vector<uint32_t>> given;
      for (int k = 1; k <= 6; k++) {
        given.push_back(random_frame());
        std::vector<uint32_t> out = pass(given.back());
        if (k == 2 && first) {
          EXPECT_EQ(out, std::vector<uint32_t>(W * H, 0)) << "the priming's black";
        } else if (k >= 3) {
          EXPECT_EQ(out, given[k - 3]) << "pass " << k << ", orphan " << int(orphan) << ", rgba " << int(rgba);
        }
      }
      first = false;
    }
}

TEST_F(GlTest, FrameKeepsItsOrientation) {
  open_primed();
  std::vector<uint32_t> f(W * H, 0x00808080);
  std::fill(f.begin(), f.begin() + W, 0x00FF0000);  // top row red
  std::fill(f.end() - W, f.end(), 0x000000FF);      // bottom row blue
  pass(f);
  pass(random_frame());
  std::vector<uint32_t> out = pass(random_frame());
  EXPECT_EQ(out[0], 0x00FF0000u);
  EXPECT_EQ(out[W * H - 1], 0x000000FFu);
  EXPECT_EQ(out, f);
}

TEST_F(GlTest, ReopenKeepsThePingPongIndexAndTheLatency) {
  open_primed();
  pass(random_frame());
  const int32_t index = glgpu.index;
  gl_output_close();
  EXPECT_EQ(gl_window.context, 0);
  open_primed();
  EXPECT_EQ(glgpu.index, index);
  std::vector<uint32_t> f1 = random_frame();
  pass(f1);
  EXPECT_EQ(pass(random_frame()), std::vector<uint32_t>(W * H, 0));
  EXPECT_EQ(pass(random_frame()), f1);
}

// The software renderer's threads, found by the name Mesa's llvmpipe gives
// them (here a thread of the test's own: the tests run the renderer without
// threads), run five steps of nice below the thread that opened the stage,
// which keeps its own; a second opening leaves them there, not five lower.
TEST_F(GlTest, RendererThreadsYieldToTheOpeningThread) {
  errno = 0;
  const int own = getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  std::atomic<int> id{0};
  std::atomic<bool> stop{false};
  std::thread renderer([&] {
    pthread_setname_np(pthread_self(), "llvmpipe-7");
    id = static_cast<int>(gettid());
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!id) std::this_thread::yield();
  for (int opening = 0; opening < 2; opening++) {
    open_primed();
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(id.load())), std::min(own + 5, 19)) << opening;
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), own);
    gl_output_close();
  }
  stop = true;
  renderer.join();
}

// The textures and pack buffers get their storage from the stage's first
// use, whichever it is, and again after a reopening: from the third pass on
// every pass returns the frame of two passes before, and GL reports no
// error (a buffer or texture used without storage would).
TEST_F(GlTest, StorageComesWithTheFirstUseOfEachOpening) {
  enum first_use { READBACK, PRIME, PASS };
  for (const bool reopened : {false, true})
    for (const first_use use : {READBACK, PRIME, PASS}) {
      const std::string name = std::string(reopened ? "reopened, " : "") +
                               (use == READBACK ? "read-back" : use == PRIME ? "priming" : "pass") + " first";
      if (reopened) {
        open_primed();
        pass(random_frame());
        gl_output_close();
      }
      ASSERT_EQ(gl_output_init(W, H), 1) << name;
      glgpu_compile(0, PASS_SHADER);
      std::vector<uint32_t> black(W * H, 0);
      if (use == READBACK) gl_readback_frame(black.data());
      if (use == PRIME) gl_stage_prime();
      auto get_error = reinterpret_cast<GLenum (*)()>(gl_window.backend->proc_address("glGetError"));
      ASSERT_NE(get_error, nullptr);
      get_error();
      std::vector<std::vector<uint32_t>> given;
      for (int k = 1; k <= 5; k++) {
        given.push_back(random_frame());
        std::vector<uint32_t> out = pass(given.back());
        if (k >= 3) {
          EXPECT_EQ(out, given[k - 3]) << name << ", pass " << k;
        }
      }
      EXPECT_EQ(get_error(), GLenum(0)) << name << ": no GL error";
      gl_output_close();
    }
}

// Writes the uniform values into the first three pixels, scaled so each
// lands on a whole byte.
const char* const UNIFORM_SHADER =
    "uniform vec2 iResolution;uniform vec2 iMouse;uniform float iTime;uniform vec4 iParam;\n"
    "void main(void){\n"
    "  float x = gl_FragCoord.x;\n"
    "  if (x < 1.0) gl_FragColor = vec4(iTime * 100.0, iParam.x * 100.0, iParam.y * 100.0, iParam.z * 100.0) / 255.0;\n"
    "  else if (x < 2.0) gl_FragColor = vec4(iParam.w * 100.0, iResolution.x, iResolution.y, iMouse.x) / 255.0;\n"
    "  else gl_FragColor = vec4(iMouse.y, 0, 0, 0) / 255.0;\n"
    "}\n";

struct rgba {
  int r, g, b, a;
  bool operator==(const rgba&) const = default;
};
rgba split(uint32_t p) { return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255), int(p >> 24)}; }

TEST_F(GlTest, UniformsAreSetInThePassThatSelectsAProgram) {
  open_primed();
  std::strcpy(shader_list[1].name, "uniforms");
  glgpu_compile(1, UNIFORM_SHADER);
  const int32_t params[4] = {512, 256, 0, 1024};
  std::memcpy(shader_list[1].param, params, sizeof params);
  input.chan_x[7] = 10;
  input.chan_y[7] = 20;
  pass(random_frame());
  glgpu_select(1);
  EXPECT_EQ(shader_mix_state.current, 1);
  EXPECT_EQ(shader_mix_state.param[1], 256);
  pass(random_frame(), 1500);
  // A pass draws the previous pass's frame with its own values, and the
  // drawing comes back in the next pass, which itself draws other values.
  std::memset(shader_mix_state.param, 0, sizeof shader_mix_state.param);
  input.chan_x[7] = 0;
  std::vector<uint32_t> out = pass(random_frame(), 0);
  EXPECT_EQ(split(out[0]), (rgba{150, 100, 50, 0}));     // iTime 1.5, iParam 1, 0.5, 0
  EXPECT_EQ(split(out[1]), (rgba{200, W, H, 10}));       // iParam.w 2, iResolution, iMouse.x
  EXPECT_EQ(split(out[2]), (rgba{20, 0, 0, 0}));         // iMouse.y
  EXPECT_EQ(shader_mix_state.mouse_x, 0);
  // Each present stored the live parameters back into the entry.
  EXPECT_EQ(shader_list[1].param[0], 0);
}

TEST_F(GlTest, PresentElsewhereOrSwitchedOffDoesNothing) {
  open_primed();
  pass(random_frame());
  struct {
    uint8_t on;
    uint8_t mix_point;
    int32_t point;
  } cases[] = {{0, 0, 0}, {1, 2, 0}, {1, 0, 5}};
  for (const auto& c : cases) {
    shader_mix_state.on = c.on;
    shader_mix_state.mix_point = c.mix_point;
    shader_mix_state.mouse_x = -7;
    shader_mix_state.param[0] = 99;
    input.chan_x[7] = 11;
    const int32_t index = glgpu.index;
    std::vector<uint32_t> f = random_frame();
    std::vector<uint32_t> out = f;
    gl_present(c.point, 0, out.data(), 0);
    EXPECT_EQ(out, f);
    EXPECT_EQ(glgpu.index, index);
    EXPECT_EQ(shader_mix_state.mouse_x, -7);
    EXPECT_EQ(input.x, 0);
    EXPECT_EQ(shader_list[0].param[0], 0) << "no parameter store";
  }
  // The matching point runs.
  shader_mix_state.on = 1;
  shader_mix_state.mix_point = 3;
  std::vector<uint32_t> f = random_frame();
  gl_present(3, 0, f.data(), 0);
  EXPECT_EQ(shader_mix_state.mouse_x, 11);
  EXPECT_EQ(shader_list[0].param[0], 99);
}

struct blend_call {
  uint32_t* dst;
  uint32_t* src;
  int32_t level;
  uint8_t mode, dir, gen;
};
std::vector<blend_call> blend_calls;
void record_blend(uint32_t** dst, uint32_t** src, int32_t level, uint8_t mode, uint8_t dir, uint8_t gen) {
  blend_calls.push_back({*dst, *src, level, mode, dir, gen});
}

TEST_F(GlTest, BelowFullLevelBlendsThenCrossFadesOnACopy) {
  open_primed();
  glgpu.blend = record_blend;
  std::vector<uint32_t> prev2 = random_frame(), prev1 = random_frame();
  pass(prev2);
  pass(prev1);
  shader_mix_state.mix_level = 100;
  shader_mix_state.mix_gen = 34;
  for (uint8_t dir = 0; dir < 2; dir++)
    for (uint8_t mode = 0; mode < 10; mode++) {
      shader_mix_state.mix_fader = mode;
      shader_mix_state.mix_dir = dir;
      blend_calls.clear();
      std::vector<uint32_t> frame = random_frame(), given = frame, want = frame;
      pix_xfade(want.data(), prev2.data(), 100, W * H);  // the blend double leaves the frame
      gl_present(0, 0, frame.data(), 0);
      ASSERT_EQ(blend_calls.size(), 1u);
      const blend_call& c = blend_calls[0];
      EXPECT_EQ(c.level, 100);
      EXPECT_EQ(c.mode, mode);
      EXPECT_EQ(c.dir, dir);
      EXPECT_EQ(c.gen, 34);
      EXPECT_EQ(c.src, glgpu.scratch) << "the blend's source is the copy, never the mapping";
      EXPECT_EQ(frame, want) << "mode " << int(mode) << " dir " << int(dir);
      prev2 = prev1;
      prev1 = given;
    }
}

TEST_F(GlTest, EveryBlendModeAndDirectionRunsOnTheCopy) {
  open_primed();
  // The luma modes read the product table.
  std::vector<uint8_t> mul(GFX_MUL_ROWS * 256);
  gfx_mul_table_build(mul.data());
  uint8_t* saved_mul = gfx_mul_table;
  gfx_mul_table = mul.data();
  shader_mix_state.mix_level = 200;
  std::vector<uint32_t> prev2 = random_frame(), prev1 = random_frame();
  pass(prev2);
  pass(prev1);
  for (uint8_t dir = 0; dir < 2; dir++)
    for (uint8_t mode = 0; mode < 10; mode++) {
      shader_mix_state.mix_fader = mode;
      shader_mix_state.mix_dir = dir;
      std::vector<uint32_t> frame = random_frame();
      // The post-effect blend of the frame with the output two passes back,
      // then the stage's own cross-fade at the same level.
      std::vector<uint32_t> want = frame, back = prev2;
      uint32_t *pw = want.data(), *pb = back.data();
      pfx_blend(&pw, &pb, 200, mode, dir);
      pix_xfade(want.data(), back.data(), 200, W * H);
      std::vector<uint32_t> given = frame;
      gl_present(0, 0, frame.data(), 0);
      EXPECT_EQ(frame, want) << "mode " << int(mode) << " dir " << int(dir);
      prev2 = prev1;
      prev1 = given;
    }
  gfx_mul_table = saved_mul;
}

TEST_F(GlTest, GrabTakesTheReadBackPixels) {
  open_primed();
  std::vector<uint32_t> grab(W * H, 0), f1 = random_frame();
  pass(f1);
  pass(random_frame());
  shader_mix_state.grab_buffer = grab.data();
  shader_mix_state.grab_request = 1;
  pass(random_frame());
  EXPECT_EQ(grab, f1);
  EXPECT_EQ(shader_mix_state.grab_request, 0);
  EXPECT_EQ(shader_mix_state.grab_done, 1);
}

// The cross blend over a frame of several thousand pixels, an odd count
// (the fade takes pixels in pairs, the last one stays): the same pixels as
// the two whole-frame fades, and a grab in the same pass takes the whole
// read-back frame.
TEST_F(GlTest, CrossBlendOverALargeFrameFadesEveryPixelOnce) {
  constexpr int32_t w = 131, h = 47;
  gfx_frame_width = w;
  gfx_frame_height = h;
  ASSERT_EQ(gl_output_init(w, h), 1);
  glgpu_compile(0, PASS_SHADER);
  auto frame_of = [&] {
    std::vector<uint32_t> v(size_t(w) * h);
    for (auto& p : v) p = uint32_t(rng());
    return v;
  };
  std::vector<uint32_t> prev2 = frame_of(), prev1 = frame_of();
  gl_readback_frame(prev2.data());
  gl_stage_prime();
  for (std::vector<uint32_t> f : {prev2, prev1}) gl_present(0, 0, f.data(), 0);
  shader_mix_state.mix_level = 200;
  for (const uint8_t grab : {0, 1}) {
    std::vector<uint32_t> grabbed(size_t(w) * h, 0);
    shader_mix_state.grab_buffer = grabbed.data();
    shader_mix_state.grab_request = grab;
    std::vector<uint32_t> frame = frame_of(), given = frame, want = frame;
    pix_xfade(want.data(), prev2.data(), 200, w * h);
    pix_xfade(want.data(), prev2.data(), 200, w * h);
    gl_present(0, 0, frame.data(), 0);
    EXPECT_EQ(frame, want) << "grab " << int(grab);
    if (grab) {
      EXPECT_EQ(grabbed, prev2);
    }
    prev2 = prev1;
    prev1 = given;
  }
}

TEST_F(GlTest, SkipFlagLeavesTheFrame) {
  open_primed();
  pass(random_frame());
  pass(random_frame());
  std::vector<uint32_t> f = random_frame(), out = f;
  gl_present(0, 0, out.data(), 1);
  EXPECT_EQ(out, f);
}

TEST_F(GlTest, ShaderTextsCompileAndAFailedSlotStillRuns) {
  log_capture cap;
  ASSERT_EQ(gl_output_init(W, H), 1);
  std::strcpy(shader_list[1].name, "lenient");
  std::strcpy(shader_list[2].name, "broken");
  glgpu_compile(1, "uniform sampler2D image;float x = 0;void main(void){gl_FragColor=vec4(x);}");
  glgpu_compile(2, "void main(void){gl_FragColor = vec4(1.0) +;}");
  int errors = 0;
  for (const std::string& m : cap.messages())
    if (m.rfind("shader: ", 0) == 0) {
      errors++;
      EXPECT_EQ(m.rfind("shader: broken error: ", 0), 0u) << m;
      EXPECT_GT(m.size(), std::string("shader: broken error: ").size()) << "with the info log";
    }
  EXPECT_GE(errors, 1);
  EXPECT_NE(glgpu.program[2], 0u);
  glgpu_select(2);
  std::vector<uint32_t> f = random_frame();
  for (int k = 0; k < 3; k++) gl_present(0, 0, f.data(), 0);
}

TEST_F(GlTest, VersionLineIsKept) {
  log_capture cap;
  ASSERT_EQ(gl_output_init(W, H), 1);
  std::strcpy(shader_list[1].name, "versioned");
  // texture() exists from 1.30 on; a second #version line in front would
  // be an error.
  glgpu_compile(1, "  #version 130\nuniform sampler2D image;void main(void){gl_FragColor=texture(image,vec2(0.0));}");
  for (const std::string& m : cap.messages()) EXPECT_NE(m.rfind("shader: ", 0), 0u) << m;
}

// Resolvers that refuse one entry point; everything else comes from the
// context.
const char* refused;
void* refuse_one(const char* name) {
  if (std::strcmp(name, refused) == 0) return nullptr;
  return gl_window.backend->proc_address(name);
}

TEST_F(GlTest, MissingEntryPointsFailTheOpenAndReleaseEverything) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"glLinkProgram", "Error initializing GLGPU shaders (1)"},
      {"glMapBufferARB", "Error initializing GLGPU shaders (2)"},
  };
  for (const auto& c : cases) {
    log_capture cap;
    refused = c.name;
    glgpu.resolver = refuse_one;
    EXPECT_EQ(gl_output_init(W, H), 0) << c.name;
    EXPECT_TRUE(cap.has(c.message)) << c.name;
    EXPECT_TRUE(cap.has("glshaders_init error")) << c.name;
    EXPECT_EQ(glgpu.open, 0);
    EXPECT_EQ(gl_window.context, 0);
    EXPECT_EQ(gl_window.framebuffer, 0u);
    EXPECT_EQ(glgpu.texture[0], 0u);
    EXPECT_EQ(glgpu.texture[1], 0u);
    EXPECT_EQ(glgpu.unpack[0], 0u);
    EXPECT_EQ(glgpu.scratch, nullptr);
    // Nothing may reach GL while closed.
    std::vector<uint32_t> f = random_frame(), out = f;
    gl_present(0, 0, out.data(), 0);
    gl_readback_frame(out.data());
    EXPECT_EQ(out, f);
  }
  glgpu.resolver = nullptr;
  EXPECT_EQ(gl_output_init(W, H), 1) << "a later open starts afresh";
}

void* null_map(GLenum, GLenum) { return nullptr; }
void* no_mapping(const char* name) {
  if (std::strcmp(name, "glMapBufferARB") == 0) return reinterpret_cast<void*>(null_map);
  return gl_window.backend->proc_address(name);
}

TEST_F(GlTest, NullMappingSkipsTheCopy) {
  glgpu.resolver = no_mapping;
  open_primed();
  std::vector<uint32_t> grab(W * H, 7);
  shader_mix_state.grab_buffer = grab.data();
  shader_mix_state.grab_request = 1;
  for (int k = 0; k < 3; k++) {
    std::vector<uint32_t> f = random_frame();
    EXPECT_EQ(pass(f), f);
  }
  EXPECT_EQ(shader_mix_state.grab_request, 1);
  EXPECT_EQ(grab[0], 7u);
}

// The drawings and deletions the stage makes, with the context's own entry
// points beneath: a deletion while a drawing may still go on (issued, and
// not waited for since) is counted.
struct draw_watch {
  void (*rects)(GLshort, GLshort, GLshort, GLshort);
  void (*finish)();
  void (*delete_framebuffers)(GLsizei, const GLuint*);
  void (*delete_textures)(GLsizei, const GLuint*);
  void (*delete_renderbuffers)(GLsizei, const GLuint*);
  bool drawing = false;
  int drawn = 0, deleted_while_drawing = 0;
  void deleting() { deleted_while_drawing += drawing; }
} watch;
void watched_rects(GLshort x1, GLshort y1, GLshort x2, GLshort y2) {
  watch.rects(x1, y1, x2, y2);
  watch.drawing = true;
  watch.drawn++;
}
void watched_finish() {
  watch.finish();
  watch.drawing = false;
}
void watched_delete_framebuffers(GLsizei n, const GLuint* names) {
  watch.deleting();
  watch.delete_framebuffers(n, names);
}
void watched_delete_textures(GLsizei n, const GLuint* names) {
  watch.deleting();
  watch.delete_textures(n, names);
}
void watched_delete_renderbuffers(GLsizei n, const GLuint* names) {
  watch.deleting();
  watch.delete_renderbuffers(n, names);
}
void* watching(const char* name) {
  void* real = gl_window.backend->proc_address(name);
  const struct {
    const char* name;
    void* stored;
    void* wrapper;
  } rows[] = {
      {"glRects", &watch.rects, reinterpret_cast<void*>(watched_rects)},
      {"glFinish", &watch.finish, reinterpret_cast<void*>(watched_finish)},
      {"glDeleteFramebuffers", &watch.delete_framebuffers, reinterpret_cast<void*>(watched_delete_framebuffers)},
      {"glDeleteTextures", &watch.delete_textures, reinterpret_cast<void*>(watched_delete_textures)},
      {"glDeleteRenderbuffers", &watch.delete_renderbuffers, reinterpret_cast<void*>(watched_delete_renderbuffers)},
  };
  for (const auto& r : rows)
    if (real && std::strcmp(name, r.name) == 0) {
      std::memcpy(r.stored, &real, sizeof real);
      return r.wrapper;
    }
  return real;
}

// A drawing ahead (the priming's, and a program's compiled after it while a
// pass's drawing is still going on) deletes its one-pixel framebuffer only
// once the renderer has drawn into it: a software renderer's threads would
// otherwise draw into freed storage.
TEST_F(GlTest, DrawingAheadIsWaitedForBeforeItsTargetIsDeleted) {
  watch = {};
  glgpu.resolver = watching;
  open_primed();
  EXPECT_GT(watch.drawn, 0) << "the priming draws ahead";
  pass(random_frame());
  ASSERT_TRUE(watch.drawing) << "a pass only issues its drawing";
  const int drawn = watch.drawn;
  glgpu_compile(1, PASS_SHADER);
  EXPECT_EQ(watch.drawn, drawn + 1) << "a program compiled after the priming is drawn ahead";
  EXPECT_EQ(watch.deleted_while_drawing, 0);
}

}  // namespace
