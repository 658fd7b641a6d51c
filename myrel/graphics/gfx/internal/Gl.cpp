/*
 * Puts OpenGL error codes into words and, in builds without NDEBUG, throws the first one recorded.
 */
#include "myrel/graphics/gfx/internal/Gl.h"

#include <cstdio>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

std::string GlErrorName(GLenum error) {
  switch (error) {
    case GL_INVALID_ENUM:
      return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
      return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
      return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
      return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
      return "GL_OUT_OF_MEMORY";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%04X", error);
      return text;
    }
  }
}

void CheckGl([[maybe_unused]] const char* call) {
#ifndef NDEBUG
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  // glGetError clears one recorded error per call; the rest are drained so that the next check
  // does not blame its own call for them.
  while (glGetError() != GL_NO_ERROR) {
  }
  throw Error(std::string("OpenGL error ") + GlErrorName(error) + " in " + call);
#endif
}

}  // namespace Myrel::ContentManagement::gfx
