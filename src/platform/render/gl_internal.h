// Internal, no promise of stability: the OpenGL functions the renderer uses, loaded through
// SDL once a context exists. Only the subset shared by OpenGL ES 3.0 and OpenGL 3.3 core.
#pragma once
#include <GL/glcorearb.h>

namespace ob::gl {

// One entry per function: pointer type, the name used in this namespace, and the symbol the driver
// knows it by. The list does nothing by itself; whoever expands it passes a macro as X, which is
// applied to each entry in turn. With a declaring macro, X(PFNGLCLEARPROC, Clear, "glClear")
// becomes the variable Clear. A driver lacking one of these makes load() return false, so a
// function outside the shared subset belongs in the optional list. Each line but the last ends in
// a backslash; a // comment inside would swallow the entries after it.
#define OB_GL_FUNCTIONS(X)                                                   \
  X(PFNGLGETSTRINGPROC, GetString, "glGetString")                            \
  X(PFNGLGETERRORPROC, GetError, "glGetError")                               \
  X(PFNGLGETINTEGERVPROC, GetIntegerv, "glGetIntegerv")                      \
  X(PFNGLVIEWPORTPROC, Viewport, "glViewport")                               \
  X(PFNGLSCISSORPROC, Scissor, "glScissor")                                  \
  X(PFNGLENABLEPROC, Enable, "glEnable")                                     \
  X(PFNGLDISABLEPROC, Disable, "glDisable")                                  \
  X(PFNGLCLEARCOLORPROC, ClearColor, "glClearColor")                         \
  X(PFNGLCLEARPROC, Clear, "glClear")                                        \
  X(PFNGLBLENDFUNCPROC, BlendFunc, "glBlendFunc")                            \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate, "glBlendFuncSeparate")    \
  X(PFNGLDEPTHMASKPROC, DepthMask, "glDepthMask")                            \
  X(PFNGLDEPTHFUNCPROC, DepthFunc, "glDepthFunc")                            \
  X(PFNGLCULLFACEPROC, CullFace, "glCullFace")                               \
  X(PFNGLFRONTFACEPROC, FrontFace, "glFrontFace")                            \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset, "glPolygonOffset")                \
  X(PFNGLGENBUFFERSPROC, GenBuffers, "glGenBuffers")                         \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, "glDeleteBuffers")                \
  X(PFNGLBINDBUFFERPROC, BindBuffer, "glBindBuffer")                         \
  X(PFNGLBUFFERDATAPROC, BufferData, "glBufferData")                         \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays, "glGenVertexArrays")          \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays, "glDeleteVertexArrays") \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray, "glBindVertexArray")          \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, "glEnableVertexAttribArray") \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, "glVertexAttribPointer") \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor, "glVertexAttribDivisor") \
  X(PFNGLCREATESHADERPROC, CreateShader, "glCreateShader")                   \
  X(PFNGLSHADERSOURCEPROC, ShaderSource, "glShaderSource")                   \
  X(PFNGLCOMPILESHADERPROC, CompileShader, "glCompileShader")                \
  X(PFNGLGETSHADERIVPROC, GetShaderiv, "glGetShaderiv")                      \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, "glGetShaderInfoLog")       \
  X(PFNGLDELETESHADERPROC, DeleteShader, "glDeleteShader")                   \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram, "glCreateProgram")                \
  X(PFNGLATTACHSHADERPROC, AttachShader, "glAttachShader")                   \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation, "glBindAttribLocation") \
  X(PFNGLLINKPROGRAMPROC, LinkProgram, "glLinkProgram")                      \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv, "glGetProgramiv")                   \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, "glGetProgramInfoLog")    \
  X(PFNGLUSEPROGRAMPROC, UseProgram, "glUseProgram")                         \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram, "glDeleteProgram")                \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, "glGetUniformLocation") \
  X(PFNGLUNIFORM1IPROC, Uniform1i, "glUniform1i")                            \
  X(PFNGLUNIFORM1FPROC, Uniform1f, "glUniform1f")                            \
  X(PFNGLUNIFORM2FPROC, Uniform2f, "glUniform2f")                            \
  X(PFNGLUNIFORM3FPROC, Uniform3f, "glUniform3f")                            \
  X(PFNGLUNIFORM4FPROC, Uniform4f, "glUniform4f")                            \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv, "glUniformMatrix4fv")       \
  X(PFNGLGENTEXTURESPROC, GenTextures, "glGenTextures")                      \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures, "glDeleteTextures")             \
  X(PFNGLBINDTEXTUREPROC, BindTexture, "glBindTexture")                      \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D, "glTexImage2D")                         \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri, "glTexParameteri")                \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture, "glActiveTexture")                \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap, "glGenerateMipmap")             \
  X(PFNGLPIXELSTOREIPROC, PixelStorei, "glPixelStorei")                      \
  X(PFNGLREADPIXELSPROC, ReadPixels, "glReadPixels")                         \
  X(PFNGLDRAWELEMENTSPROC, DrawElements, "glDrawElements")                   \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced, "glDrawElementsInstanced")

// Loaded when the driver has them, null when not: programs kept between runs in the driver's own
// binary form (OpenGL ES 3.0, or OpenGL 4.1 and ARB_get_program_binary).
#define OB_GL_OPTIONAL_FUNCTIONS(X)                                          \
  X(PFNGLPROGRAMBINARYPROC, ProgramBinary, "glProgramBinary")                \
  X(PFNGLGETPROGRAMBINARYPROC, GetProgramBinary, "glGetProgramBinary")       \
  X(PFNGLPROGRAMPARAMETERIPROC, ProgramParameteri, "glProgramParameteri")

// Turns an entry into a namespace variable: the one for glClear becomes `inline PFNGLCLEARPROC
// Clear = nullptr;`, called as gl::Clear(mask). `inline` lets several source files include this
// header and still share one pointer for the whole program; without it each would define its own
// and linking would fail. The symbol text goes unused here, but the parameter must stay because
// the entries pass three arguments. The semicolon is part of the macro, so the expansions below
// carry none.
#define OB_GL_DECLARE(type, name, symbol) inline type name = nullptr;
// Every pointer starts out null, and calling through a null one is undefined behaviour, so load()
// has to succeed with a context current before any of these is used. For the optional ones even
// that is not enough: test each for null before calling it. The pointers are plain mutable
// globals, one set for the whole program and not one per context. Leaving off the gl prefix gives
// short names such as Enable and Clear, which the enclosing namespace keeps apart from other code.
OB_GL_FUNCTIONS(OB_GL_DECLARE)
OB_GL_OPTIONAL_FUNCTIONS(OB_GL_DECLARE)
#undef OB_GL_DECLARE

// Loads every function from the current context; false (with a warning) if one of the required is
// missing. The optional ones are null where the driver has none.
bool load();

}  // namespace ob::gl
