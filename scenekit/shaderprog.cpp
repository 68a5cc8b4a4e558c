/*
 * Builds GLSL programs from pairs of source files and keeps their GL names in numbered slots,
 * where program name 0 means empty. shader_compile_link fills a slot, shader_use makes its program
 * current, and only then may shader_set_float write to it. Failures do not stop the caller: an
 * unreadable file or a bad compile shows only in the printed text.
 */
#include "scenekit/shaderprog.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#include "plat/fs.h"

shaderprog::shaderprog() { shaderprog_init(*this); }

// Makes no GL call, so a shaderprog can be constructed before a context exists.
void shaderprog_init(shaderprog& p) {
  std::memset(p.fragment_ids, 0, sizeof p.fragment_ids);
  std::memset(p.vertex_ids, 0, sizeof p.vertex_ids);
  std::memset(p.reserved, 0, sizeof p.reserved);
  std::memset(p.program_ids, 0, sizeof p.program_ids);
  p.use_arb = 0;
  std::memset(p.slot_used, 0, sizeof p.slot_used);
}

std::unique_ptr<char[]> shader_read_source(const char* path) {
  FILE* f = fs_fopen(path, "rb");
  if (!f) {
    std::fputs("Cannot open shader source file.\n", stdout);
    return nullptr;
  }
  std::fseek(f, 0, SEEK_END);
  // The file is opened in binary mode so that this offset equals the number of bytes to read. A
  // failed ftell gives -1, treated below as an empty file.
  long n = std::ftell(f);
  if (n < 0) n = 0;
  std::fseek(f, 0, SEEK_SET);
  auto text = std::make_unique<char[]>(static_cast<size_t>(n) + 1);
  const size_t got = std::fread(text.get(), 1, static_cast<size_t>(n), f);
  // The terminator goes after the bytes actually read: if 7 of 10 arrive, the text ends at element
  // 7.
  text[got] = '\0';
  std::fclose(f);
  return text;
}

namespace {

// Creates and compiles one shader from a file and prints the path and the
// compile log.
GLuint compile(GLenum type, const char* path) {
  const std::unique_ptr<char[]> text = shader_read_source(path);
  const GLchar* source = text ? text.get() : "";
  const GLuint shader = glCreateShader(type);
  // With a null length array GL reads up to the terminating zero, which both the loaded text and
  // the empty fallback have.
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  char log[1001];
  GLsizei len = 0;
  glGetShaderInfoLog(shader, 1000, &len, log);
  // len stays 0 if GL does not write it, giving an empty log; the clamp keeps the index within the
  // 1001 bytes.
  log[len < 0 ? 0 : len > 1000 ? 1000 : len] = '\0';
  std::printf("%s\n%s\n", path, log);
  return shader;
}

}  // namespace

void shader_compile_link(shaderprog& p, const char* vertex_path, const char* fragment_path, int32_t slot) {
  p.slot_used[slot] = 1;
  p.vertex_ids[slot] = compile(GL_VERTEX_SHADER, vertex_path);
  p.slot_used[slot] = 1;
  p.fragment_ids[slot] = compile(GL_FRAGMENT_SHADER, fragment_path);
  const GLuint program = glCreateProgram();
  p.program_ids[slot] = program;
  glAttachShader(program, p.fragment_ids[slot]);
  glAttachShader(program, p.vertex_ids[slot]);
  glLinkProgram(program);
}

void shader_use(const shaderprog& p, int32_t slot) {
  if (p.use_arb) {
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, p.fragment_ids[slot]);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
  } else {
    glUseProgram(p.program_ids[slot]);
  }
}

void shader_unuse(const shaderprog& p) {
  if (p.use_arb)
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
  else
    glUseProgram(0);
}

void (*shader_set_float_hook)(int32_t slot, const char* name, float value) = nullptr;

void shader_set_float(const shaderprog& p, int32_t slot, const char* name, float value) {
  if (shader_set_float_hook) shader_set_float_hook(slot, name, value);
  // Program 0 has no uniforms: looking one up there is a GL error.
  if (p.program_ids[slot] == 0) return;
  const GLint where = glGetUniformLocation(p.program_ids[slot], name);
  // glUniform1f writes to the current program, but the location belongs to the slot's program, so
  // shader_use must have selected the same slot. A location of -1 means the program has no active
  // uniform of that name.
  if (where != -1) glUniform1f(where, value);
}
