/*
 * One macro list pairs each GL function pointer type with its name, and three expansions keep the
 * parts in step: extern declarations here, then null definitions and the lookups of LoadFunctions
 * in the source file. The pointers are globals in Engine::gl, one set for the whole program.
 * LoadFunctions has to succeed, with a context current, before the first GL call, because until
 * then they are null. Loading again overwrites the same set, so it describes one context at a
 * time.
 */
#pragma once
// The GL entry points the renderer uses, loaded at run time from the current context so one
// build serves an OpenGL ES 3.0 context and a desktop 3.3 core context alike.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

// X is a macro taking (type, name), expanded once per row with nothing between the rows, so X must
// supply its own semicolon or block. Adding a row declares, defines and loads a function with no
// other edit. It also makes that function mandatory, since loading fails at the first name the
// context cannot supply. The name must be spelled exactly as the GL entry point, because its text
// is what gets looked up. The PFNGL types come from the GLES header, whose own prototypes are
// switched off above so they do not clash with these variables.
#define RH_GL_FUNCTIONS(X)                                           \
    X(PFNGLGETSTRINGPROC, glGetString)                               \
    X(PFNGLGETERRORPROC, glGetError)                                 \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                           \
    X(PFNGLVIEWPORTPROC, glViewport)                                 \
    X(PFNGLSCISSORPROC, glScissor)                                   \
    X(PFNGLENABLEPROC, glEnable)                                     \
    X(PFNGLDISABLEPROC, glDisable)                                   \
    X(PFNGLCLEARCOLORPROC, glClearColor)                             \
    X(PFNGLCLEARPROC, glClear)                                       \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                               \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                               \
    X(PFNGLCOLORMASKPROC, glColorMask)                               \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)               \
    X(PFNGLCULLFACEPROC, glCullFace)                                 \
    X(PFNGLFRONTFACEPROC, glFrontFace)                               \
    X(PFNGLCREATESHADERPROC, glCreateShader)                         \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                         \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                       \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                           \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                 \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                         \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                       \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                         \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)             \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                           \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                         \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)               \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                             \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)             \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                               \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                               \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                               \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                               \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                               \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                 \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                 \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                             \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                       \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                             \
    X(PFNGLBUFFERDATAPROC, glBufferData)                             \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                       \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                   \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)             \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                   \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)   \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray) \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)           \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                     \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                             \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                         \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                           \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                     \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                           \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                       \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                             \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                       \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                     \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                           \
    X(PFNGLREADPIXELSPROC, glReadPixels)                             \
    X(PFNGLFINISHPROC, glFinish)

namespace Engine::gl {

// Only declares; the single definition of each pointer is in GlFunctions.cpp, so many sources can
// include this header without duplicate symbols. The glClear row becomes "extern PFNGLCLEARPROC
// glClear;", a variable that is called with the same syntax as a function.
#define RH_GL_DECLARE(type, name) extern type name;
RH_GL_FUNCTIONS(RH_GL_DECLARE)
#undef RH_GL_DECLARE

// Fills every pointer from the current context; false names the first entry point missing.
bool LoadFunctions(void* (*getProc)(const char* name), const char** missing);

}  // namespace Engine::gl
