/*
 * Opens an EGL display, creates an OpenGL 4.5 core context on it with neither config nor surface,
 * and binds or unbinds that context on the calling thread. The constructor either ends with both
 * handles set or throws, so the other methods use them unchecked. Those methods bind the desktop
 * OpenGL API first and then compare the thread's current context with their own before changing
 * anything. Failures while opening or binding become Error texts that carry the EGL error name
 * where EGL reports one.
 */
#include "myrel/graphics/gfx/internal/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <string>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

namespace {

std::string EglErrorName(EGLint error) {
  switch (error) {
    case EGL_NOT_INITIALIZED:
      return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
      return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
      return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
      return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
      return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
      return "EGL_BAD_CONTEXT";
    case EGL_BAD_DISPLAY:
      return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
      return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER:
      return "EGL_BAD_PARAMETER";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%04X", error);
      return text;
    }
  }
}

[[noreturn]] void Missing(const std::string& what) { throw Error("no OpenGL 4.5 device: " + what); }

// Pads both list and name with spaces so that only whole words match: "EGL_KHR_image" is not found
// in a list holding just "EGL_KHR_image_base". A null list, which eglQueryString returns on
// failure, counts as empty.
bool HasExtension(const char* list, const std::string& name) {
  if (list == nullptr) return false;
  const std::string all = std::string(" ") + list + " ";
  return all.find(" " + name + " ") != std::string::npos;
}

// The surfaceless display of Mesa, then the default one.
EGLDisplay OpenDisplay() {
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
      EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      // A surfaceless display that cannot be initialised is no error yet: control falls through to
      // the default display.
      if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    }
  }
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY) Missing("no EGL display (neither Mesa's surfaceless platform nor a default display)");
  if (!eglInitialize(display, nullptr, nullptr)) {
    Missing("the EGL display cannot be initialised (" + EglErrorName(eglGetError()) + ")");
  }
  return display;
}

}  // namespace

// The display is shared by every context of the process and is never terminated: that would end
// the other devices' contexts too.
EglContext::EglContext() {
  EGLDisplay display = OpenDisplay();
  m_Display = display;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  // The first extension lets eglMakeCurrent take a context with no surfaces, the second lets
  // eglCreateContext take no config.
  if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") ||
      !HasExtension(extensions, "EGL_KHR_no_config_context")) {
    Missing(
        "the EGL display offers no context without a surface (EGL_KHR_surfaceless_context, "
        "EGL_KHR_no_config_context)");
  }
  // The bound API decides which kind of context eglCreateContext makes, and a thread starts out
  // with OpenGL ES bound.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    Missing("EGL offers no desktop OpenGL (" + EglErrorName(eglGetError()) + ")");
  }
  const EGLint attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    Missing("the driver offers no OpenGL 4.5 core context (" + EglErrorName(eglGetError()) + ")");
  }
  m_Context = context;
}

EglContext::~EglContext() {
  eglBindAPI(EGL_OPENGL_API);
  // EGL only marks a context for deletion while it is current somewhere, so it is unbound from
  // this thread before being destroyed.
  if (eglGetCurrentContext() == m_Context) eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(m_Display, m_Context);
}

void EglContext::MakeCurrent() {
  // The current context is kept per thread and per client API, so each thread binds the API first.
  eglBindAPI(EGL_OPENGL_API);
  if (eglGetCurrentContext() == m_Context) return;
  if (!eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context)) {
    throw Error("the OpenGL context cannot be made current (" + EglErrorName(eglGetError()) + ")");
  }
}

void EglContext::Release() {
  eglBindAPI(EGL_OPENGL_API);
  // A different context that is current on this thread is left in place.
  if (eglGetCurrentContext() == m_Context) eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace Myrel::ContentManagement::gfx
