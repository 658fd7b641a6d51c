/*
 * Creates the device under a mutex and publishes its pointer atomically, so later calls take no
 * lock.
 */
#include "myrel/graphics/internal/LazyDevice.h"

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

gfx::Device& LazyDevice::Get() {
  if (gfx::Device* device = m_Device.load(std::memory_order_acquire)) return *device;
  const std::lock_guard lock(m_Creation);
  // Another thread may have stored a device while this one waited.
  if (gfx::Device* device = m_Device.load(std::memory_order_acquire)) return *device;
  std::unique_ptr<gfx::Device> made = m_Make();
  if (!made) throw Error("no OpenGL 4.5 device: none was made");
  m_Device.store(made.get(), std::memory_order_release);
  return *made.release();
}

}  // namespace Myrel::ContentManagement
