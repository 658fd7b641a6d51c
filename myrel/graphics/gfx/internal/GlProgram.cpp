/*
 * Compiles a vertex and a fragment shader, links them and owns the resulting program name until
 * destruction. When compiling or linking fails, the GL objects made so far are deleted before the
 * throw, because the destructor does not run for an object whose constructor threw.
 */
#include "myrel/graphics/gfx/internal/GlProgram.h"

#include <vector>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

namespace {

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // OpenGL reports 0 when there is no log; the extra zeroed byte keeps the text terminated even
  // then.
  std::vector<char> log(static_cast<size_t>(length) + 1);
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  return log.data();
}

GLuint Compile(GLenum stage, const char* source, const std::string& what) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    const std::string log = ShaderLog(shader);
    glDeleteShader(shader);
    throw Error("the " + what + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                " shader does not compile: " + log);
  }
  return shader;
}

}  // namespace

GlProgram::GlProgram(const char* vertexSource, const char* fragmentSource, const std::string& what) {
  const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource, what);
  GLuint fragment = 0;
  try {
    fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, what);
  } catch (...) {
    // Compile deletes only the shader that failed, so the finished vertex shader is freed here.
    glDeleteShader(vertex);
    throw;
  }
  m_Program = glCreateProgram();
  glAttachShader(m_Program, vertex);
  glAttachShader(m_Program, fragment);
  glLinkProgram(m_Program);
  // Deleting an attached shader only flags it; it goes when the program does, so the shader names
  // need not be kept.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(m_Program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length) + 1);
    glGetProgramInfoLog(m_Program, length, nullptr, log.data());
    glDeleteProgram(m_Program);
    throw Error("the " + what + " program does not link: " + std::string(log.data()));
  }
  CheckGl("glLinkProgram");
}

GlProgram::~GlProgram() { glDeleteProgram(m_Program); }

}  // namespace Myrel::ContentManagement::gfx
