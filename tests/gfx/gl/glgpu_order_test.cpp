// The frames a run of passes gives back, against the stage's double-buffered
// order kept on this side: whatever happens between two passes, each pass
// maps what the pass before read back, drawn from the frame given two passes
// earlier.
#include <optional>

#include "gfx/raster/kernels.h"
#include "tests/gfx/gl/gl_fixture.h"

namespace {

// Slot 0 inverts the colour, slot 1 rotates the channels: the output
// depends on the input and on the program.
const char* const INVERT_SHADER =
    "uniform sampler2D image;uniform vec2 iResolution;"
    "void main(void){vec4 c=texture2D(image,gl_FragCoord.xy/iResolution.xy);gl_FragColor=vec4(1.0-c.rgb,c.a);}";
const char* const ROTATE_SHADER =
    "uniform sampler2D image;uniform vec2 iResolution;"
    "void main(void){gl_FragColor=texture2D(image,gl_FragCoord.xy/iResolution.xy).gbra;}";

uint32_t invert_pixel(uint32_t p) { return p ^ 0x00FFFFFFu; }
uint32_t rotate_pixel(uint32_t p) { return (p & 0xFF000000u) | (p & 0xFFFF) << 8 | (p >> 16 & 0xFF); }
uint32_t (*const order_programs[2])(uint32_t) = {invert_pixel, rotate_pixel};

using order_frame = std::optional<std::vector<uint32_t>>;  // empty: not known

// The stage's buffers and the order of a pass, on this side.
struct order_model {
  order_frame unpack[2], pack[2], framebuffer;
  int index = 0;
  int program = 0;

  // A fresh stage: buffers of unknown content, the framebuffer cleared red.
  void open(size_t pixels) {
    unpack[0] = unpack[1] = pack[0] = pack[1] = std::nullopt;
    framebuffer = std::vector<uint32_t>(pixels, 0xFFFF0000u);
  }
  void prime(const std::vector<uint32_t>& f) {
    for (int j = 0; j < 2; j++) {
      unpack[1 - j] = f;
      pack[j] = framebuffer;
    }
  }
  // The pixels the pass maps.
  order_frame pass(const std::vector<uint32_t>& f) {
    index = (index + 1) % 2;
    const int other = 1 - index;
    order_frame texture = unpack[index];
    unpack[other] = f;
    if (texture) {
      for (uint32_t& p : *texture) p = order_programs[program](p);
    }
    framebuffer = texture;
    pack[index] = framebuffer;
    return pack[other];
  }
};

void keep_blend(uint32_t**, uint32_t**, int32_t, uint8_t, uint8_t, uint8_t) {}

class GlOrderTest : public GlTest {
 protected:
  void open_stage() {
    ASSERT_EQ(gl_output_init(W, H), 1);
    glgpu_compile(0, INVERT_SHADER);
    glgpu_compile(1, ROTATE_SHADER);
    model.open(W * H);
  }
  void prime() {
    std::vector<uint32_t> f = random_frame();
    gl_readback_frame(f.data());
    gl_stage_prime();  // draws ahead once a stage opening: the pixels stay the model's
    model.prime(f);
  }
  // Binds a framebuffer of another user of the context, cleared green, and
  // a texture of its own, as a GL scene loading between two passes leaves
  // them.
  void foreign_binding() {
    gl_base_api& gl = gl_window.gl;
    const std::vector<uint32_t> green(W * H, 0xFF00FF00u);
    gl.GenTextures(1, &foreign_tex);
    gl.BindTexture(GL_TEXTURE_2D, foreign_tex);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_BGRA, GL_UNSIGNED_BYTE, green.data());
    gl.GenRenderbuffers(1, &foreign_rb);
    gl.BindRenderbuffer(GL_RENDERBUFFER, foreign_rb);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    gl.GenFramebuffers(1, &foreign_fb);
    gl.BindFramebuffer(GL_FRAMEBUFFER, foreign_fb);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, foreign_rb);
    gl.ClearColor(0, 1, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
  }
  // The passes neither drew into that framebuffer nor read from it.
  void foreign_kept() {
    gl_base_api& gl = gl_window.gl;
    gl.BindFramebuffer(GL_FRAMEBUFFER, foreign_fb);
    std::vector<uint32_t> seen(W * H);
    gl.ReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, seen.data());
    EXPECT_EQ(seen, std::vector<uint32_t>(W * H, 0xFF00FF00u));
  }

  order_model model;
  GLuint foreign_fb = 0, foreign_rb = 0, foreign_tex = 0;
};

// One step of a run.
enum order_op : uint8_t {
  op_present,       // a frame through gl_present at point 0
  op_present_skip,  // the same with the skip flag
  op_present_grab,  // the same with a grab requested
  op_level,         // the mix level to arg
  op_point,         // the mix point to arg
  op_on,            // the stage on (arg 1) or off
  op_select,        // the program of slot arg
  op_prime,         // gl_readback_frame with a fresh frame
  op_swap,          // gl_swap between passes
  op_reopen,        // closed, a present while closed, opened and primed again
  op_foreign,       // another user's framebuffer bound
  op_foreign_kept,  // that framebuffer as it was left
};

TEST_F(GlOrderTest, PassesFollowTheDoubleBufferedOrderThroughEveryChange) {
  glgpu.blend = keep_blend;
  open_stage();
  prime();
  const struct {
    order_op op;
    int32_t arg;
  } steps[] = {
      // Mix levels, a swap between passes and a program switch.
      {op_present, 0}, {op_present, 0}, {op_present, 0}, {op_level, 200}, {op_present, 0}, {op_swap, 0},
      {op_present, 0}, {op_level, 90}, {op_present, 0}, {op_select, 1}, {op_present, 0}, {op_present, 0},
      // The stage off for two frames, then elsewhere in the pipeline.
      {op_present, 0}, {op_on, 0}, {op_present, 0}, {op_present, 0}, {op_on, 1}, {op_present, 0},
      {op_point, 3}, {op_present, 0}, {op_present, 0}, {op_point, 0}, {op_present, 0},
      // A skipped pass, a grab, the priming between passes.
      {op_present_skip, 0}, {op_present, 0}, {op_present_grab, 0}, {op_level, 255}, {op_prime, 0},
      {op_present, 0}, {op_present, 0}, {op_present, 0}, {op_select, 0}, {op_present, 0},
      // Closed and opened again, another user's framebuffer left bound.
      {op_reopen, 0}, {op_present, 0}, {op_present, 0}, {op_present, 0}, {op_foreign, 0}, {op_present, 0},
      {op_present, 0}, {op_foreign, 0}, {op_prime, 0}, {op_present, 0}, {op_present, 0}, {op_foreign_kept, 0},
      {op_reopen, 0}, {op_present, 0}, {op_present, 0}, {op_present, 0},
  };
  shader_mix& s = shader_mix_state;
  std::vector<uint32_t> grab(W * H);
  int step = 0, compared = 0;
  for (const auto& st : steps) {
    SCOPED_TRACE("step " + std::to_string(step++));
    switch (st.op) {
      case op_level: s.mix_level = st.arg; break;
      case op_point: s.mix_point = uint8_t(st.arg); break;
      case op_on: s.on = uint8_t(st.arg); break;
      case op_select:
        glgpu_select(st.arg);
        model.program = st.arg;
        break;
      case op_prime: prime(); break;
      case op_swap: gl_swap(); break;
      case op_foreign: foreign_binding(); break;
      case op_foreign_kept: foreign_kept(); break;
      case op_reopen: {
        gl_output_close();
        std::vector<uint32_t> f = random_frame(), out = f;
        gl_present(0, 0, out.data(), 0);
        EXPECT_EQ(out, f) << "closed";
        open_stage();
        prime();
        break;
      }
      case op_present:
      case op_present_skip:
      case op_present_grab: {
        const uint8_t skip = st.op == op_present_skip;
        if (st.op == op_present_grab) {
          s.grab_buffer = grab.data();
          s.grab_request = 1;
        }
        const std::vector<uint32_t> f = random_frame();
        std::vector<uint32_t> out = f;
        gl_present(0, 0, out.data(), skip);
        if (!s.on || s.mix_point != 0) {
          EXPECT_EQ(out, f) << "no pass";
          break;
        }
        const order_frame mapped = model.pass(f);
        if (!mapped) break;
        if (st.op == op_present_grab) {
          EXPECT_EQ(grab, *mapped);
          EXPECT_EQ(s.grab_done, 1);
        }
        std::vector<uint32_t> want = skip ? f : *mapped;
        if (!skip && s.mix_level != 255) {
          want = f;
          pix_xfade(want.data(), mapped->data(), s.mix_level, W * H);
        }
        EXPECT_EQ(out, want);
        compared++;
        break;
      }
    }
  }
  EXPECT_GT(compared, 25) << "the run compares what it means to";
}

}  // namespace
