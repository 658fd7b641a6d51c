#include "myrel/graphics/DXHandler.h"

#include "myrel/common/Error.h"
#include "myrel/graphics/internal/LazyDevice.h"

namespace Myrel::ContentManagement {

namespace {

// Never destroyed: the device lives until the process ends, so that nothing tears down the
// OpenGL context while the driver is being unloaded.
LazyDevice& TheDevice() {
  static LazyDevice* const device = new LazyDevice([] { return gfx::Device::Create(); });
  return *device;
}

}  // namespace

void DXHandler::Init() { TheDevice().Get(); }

gfx::Device* DXHandler::LockDevice() {
  gfx::Device& device = TheDevice().Get();
  device.Lock();
  return &device;
}

void DXHandler::UnlockDevice() {
  gfx::Device* device = TheDevice().Made();
  if (device == nullptr) throw Error("UnlockDevice before the device was made: no thread holds its lock");
  device->Unlock();
}

gfx::Device* DXHandler::Device() {
  gfx::Device& device = TheDevice().Get();
  device.Lock();
  device.Unlock();
  return &device;
}

}  // namespace Myrel::ContentManagement
