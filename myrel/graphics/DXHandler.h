#pragma once

#include <cstdint>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Device.h"

namespace Myrel::ContentManagement {

// The one graphics device of the process (see gfx::Device), made on first use and kept until the
// process ends, with its re-entrant lock for a whole render sequence:
//
//   gfx::Device* device = DXHandler::LockDevice();
//   ... Clear, BeginScene, draws, EndScene, Present ...
//   DXHandler::UnlockDevice();
//
// or, in C++, a DXHandler::Lock for the scope. Where no EGL display or no OpenGL 4.5 core context
// can be had, every entry point raises Myrel::Error "no OpenGL 4.5 device: ..." naming what is
// missing, and the next call tries again. Decoding, encoding and saving textures need no device.
class MYREL_CM_API DXHandler {
 public:
  DXHandler() = default;

  // Makes the device unless it exists. Safe to call from several threads at once.
  static void Init();
  // Init, then waits for the lock (re-entrant for the thread holding it) and returns the device.
  // The same thread must call UnlockDevice.
  static gfx::Device* LockDevice();
  // Releases the lock once. Raises Myrel::Error on a thread that does not hold it.
  static void UnlockDevice();
  // Init, then waits until no other thread holds the lock, and returns the device without
  // keeping the lock. Returns at once on the thread that holds it.
  static gfx::Device* Device();
  static uintptr_t DeviceIntPtr() { return reinterpret_cast<uintptr_t>(Device()); }

  // Holds the device's lock for its scope.
  class MYREL_CM_API Lock {
   public:
    Lock() : m_Device(*LockDevice()) {}
    ~Lock() { UnlockDevice(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    gfx::Device& Device() const { return m_Device; }

   private:
    gfx::Device& m_Device;
  };
};

}  // namespace Myrel::ContentManagement
