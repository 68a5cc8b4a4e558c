#pragma once
// The few OpenGL types, values and entry-point shapes the shader stage uses.
// Every entry point is resolved by name at run time through the context's
// resolver, so nothing here links against a GL library.
#include <cstddef>
#include <cstdint>

using GLenum = uint32_t;
using GLuint = uint32_t;
using GLint = int32_t;
using GLsizei = int32_t;
using GLbitfield = uint32_t;
using GLfloat = float;
using GLshort = int16_t;
using GLchar = char;
using GLboolean = uint8_t;
using GLsizeiptr = ptrdiff_t;
using GLintptr = ptrdiff_t;
using GLhandleARB = uint32_t;

enum : GLenum {
  GL_DEPTH_BUFFER_BIT = 0x0100,
  GL_COLOR_BUFFER_BIT = 0x4000,
  GL_UNSIGNED_BYTE = 0x1401,
  GL_TEXTURE_2D = 0x0DE1,
  GL_RENDERER = 0x1F01,
  GL_NEAREST = 0x2600,
  GL_TEXTURE_MAG_FILTER = 0x2800,
  GL_TEXTURE_MIN_FILTER = 0x2801,
  GL_TEXTURE_WRAP_S = 0x2802,
  GL_TEXTURE_WRAP_T = 0x2803,
  GL_RGBA = 0x1908,
  GL_RGBA8 = 0x8058,
  GL_BGRA = 0x80E1,
  GL_UNSIGNED_INT_8_8_8_8_REV = 0x8367,
  GL_MIRRORED_REPEAT = 0x8370,
  GL_READ_ONLY_ARB = 0x88B8,
  GL_WRITE_ONLY_ARB = 0x88B9,
  GL_STREAM_DRAW_ARB = 0x88E0,
  GL_STREAM_READ_ARB = 0x88E1,
  GL_PIXEL_PACK_BUFFER_ARB = 0x88EB,
  GL_PIXEL_UNPACK_BUFFER_ARB = 0x88EC,
  GL_FRAGMENT_SHADER = 0x8B30,
  GL_VERTEX_SHADER = 0x8B31,
  GL_OBJECT_COMPILE_STATUS_ARB = 0x8B81,
  GL_OBJECT_LINK_STATUS_ARB = 0x8B82,
  GL_FRAMEBUFFER_COMPLETE = 0x8CD5,
  GL_COLOR_ATTACHMENT0 = 0x8CE0,
  GL_FRAMEBUFFER = 0x8D40,
  GL_RENDERBUFFER = 0x8D41,
};

// The fixed-function and framebuffer entry points the context and the pass
// use besides the stage's own shader and buffer entry points.
struct gl_base_api {
  void(*Clear)(GLbitfield mask);
  void(*ClearColor)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
  void(*Viewport)(GLint x, GLint y, GLsizei w, GLsizei h);
  void(*GenTextures)(GLsizei n, GLuint* names);
  void(*DeleteTextures)(GLsizei n, const GLuint* names);
  void(*BindTexture)(GLenum target, GLuint name);
  void(*TexParameteri)(GLenum target, GLenum pname, GLint value);
  void(*TexImage2D)(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                             GLenum format, GLenum type, const void* data);
  void(*TexSubImage2D)(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                                GLenum type, const void* data);
  void(*ReadPixels)(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* data);
  void(*Rects)(GLshort x1, GLshort y1, GLshort x2, GLshort y2);
  void(*GenFramebuffers)(GLsizei n, GLuint* names);
  void(*DeleteFramebuffers)(GLsizei n, const GLuint* names);
  void(*BindFramebuffer)(GLenum target, GLuint name);
  GLenum(*CheckFramebufferStatus)(GLenum target);
  void(*GenRenderbuffers)(GLsizei n, GLuint* names);
  void(*DeleteRenderbuffers)(GLsizei n, const GLuint* names);
  void(*BindRenderbuffer)(GLenum target, GLuint name);
  void(*RenderbufferStorage)(GLenum target, GLenum internal, GLsizei w, GLsizei h);
  void(*FramebufferRenderbuffer)(GLenum target, GLenum attachment, GLenum rb_target, GLuint rb);
  void(*FramebufferTexture2D)(GLenum target, GLenum attachment, GLenum tex_target, GLuint texture, GLint level);
  void(*Flush)();
  void(*Finish)();
};

// The GL 2.0 shader entry points, in the order they are resolved.
struct gl_shader_api {
  GLuint(*CreateProgram)();
  GLuint(*CreateShader)(GLenum type);
  void(*ShaderSource)(GLuint shader, GLsizei count, const GLchar* const* texts, const GLint* lengths);
  void(*CompileShader)(GLuint shader);
  void(*AttachShader)(GLuint program, GLuint shader);
  void(*LinkProgram)(GLuint program);
  void(*UseProgram)(GLuint program);
  void(*Uniform4fv)(GLint location, GLsizei count, const GLfloat* v);
  void(*Uniform2fv)(GLint location, GLsizei count, const GLfloat* v);
  void(*Uniform1fv)(GLint location, GLsizei count, const GLfloat* v);
  void(*Uniform1i)(GLint location, GLint v);
  GLint(*GetUniformLocation)(GLuint program, const GLchar* name);
  void(*GetObjectParameterivARB)(GLhandleARB object, GLenum pname, GLint* out);
  void(*GetInfoLogARB)(GLhandleARB object, GLsizei cap, GLsizei* length, GLchar* log);
};

// The pixel buffer entry points, in the order they are resolved.
struct gl_buffer_api {
  void(*GenBuffersARB)(GLsizei n, GLuint* names);
  void(*BindBufferARB)(GLenum target, GLuint name);
  void(*BufferDataARB)(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
  void(*BufferSubDataARB)(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
  void(*DeleteBuffersARB)(GLsizei n, const GLuint* names);
  void(*GetBufferParameterivARB)(GLenum target, GLenum pname, GLint* out);
  void*(*MapBufferARB)(GLenum target, GLenum access);
  GLboolean(*UnmapBufferARB)(GLenum target);
};

// One row of a resolve table: the entry point's name and where its address
// goes (a byte offset into the table's struct). A null name ends the table.
struct gl_entry_row {
  const char* name;
  size_t offset;
};
