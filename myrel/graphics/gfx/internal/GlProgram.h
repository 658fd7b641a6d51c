#pragma once

#include <string>

#include "myrel/graphics/gfx/internal/Gl.h"

namespace Myrel::ContentManagement::gfx {

// A linked GLSL program of a vertex and a fragment stage, with its uniforms found by name.
class GlProgram {
 public:
  // Raises Myrel::Error with the compiler's or linker's log, naming `what`.
  GlProgram(const char* vertexSource, const char* fragmentSource, const std::string& what);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  GLuint Name() const { return m_Program; }
  // -1 for a uniform the program does not use (OpenGL ignores it then).
  GLint Uniform(const char* name) const { return glGetUniformLocation(m_Program, name); }

 private:
  GLuint m_Program = 0;
};

}  // namespace Myrel::ContentManagement::gfx
