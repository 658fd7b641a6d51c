#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "myrel/graphics/gfx/Device.h"

namespace Myrel::ContentManagement {

// A device made on first use by `make` and kept from then on: two threads asking first at the
// same moment make one device; a creation that fails records nothing, so the next call tries
// again.
class LazyDevice {
 public:
  using Maker = std::function<std::unique_ptr<gfx::Device>()>;

  explicit LazyDevice(Maker make) : m_Make(std::move(make)) {}

  LazyDevice(const LazyDevice&) = delete;
  LazyDevice& operator=(const LazyDevice&) = delete;
  ~LazyDevice() { delete m_Device.load(); }

  // Raises what `make` raises.
  gfx::Device& Get();
  // The device when it was made, nullptr before.
  gfx::Device* Made() const { return m_Device.load(std::memory_order_acquire); }

 private:
  Maker m_Make;
  std::mutex m_Creation;
  std::atomic<gfx::Device*> m_Device{nullptr};
};

}  // namespace Myrel::ContentManagement
