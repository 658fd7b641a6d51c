#pragma once

#include <memory>

namespace Myrel::ContentManagement::gfx {

// An OpenGL 4.5 core context of our own, without a window or surface: on Mesa's surfaceless
// platform when EGL offers it (no display server needed), on the default display otherwise. A
// context is current on at most one thread at a time: the device makes it current on the thread
// that takes its lock and releases it when that thread lets go.
class EglContext {
 public:
  // Raises Myrel::Error "no OpenGL 4.5 device: ..." naming what could not be had.
  EglContext();
  ~EglContext();
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  void MakeCurrent();
  void Release();

 private:
  void* m_Display = nullptr;
  void* m_Context = nullptr;
};

}  // namespace Myrel::ContentManagement::gfx
