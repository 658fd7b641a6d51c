#pragma once

// The OpenGL 4.5 core functions, called directly: libOpenGL exports every core entry point and
// dispatches it to the context current on the calling thread.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <string>

namespace Myrel::ContentManagement::gfx {

// In debug builds raises Myrel::Error naming `call` and the error when OpenGL recorded one since
// the last check; in other builds does nothing.
void CheckGl(const char* call);

// "GL_INVALID_OPERATION" or the number.
std::string GlErrorName(GLenum error);

}  // namespace Myrel::ContentManagement::gfx
