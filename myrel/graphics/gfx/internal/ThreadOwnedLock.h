#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Myrel::ContentManagement::gfx {

// A re-entrant lock that knows the thread holding it, so that a release by any other thread is
// refused (std::recursive_mutex leaves that undefined) and the holder can tell its first
// acquisition and its last release, where the device binds and unbinds its context.
class ThreadOwnedLock {
 public:
  // Waits while another thread holds the lock. Returns true for the thread's first acquisition.
  bool Acquire();
  // Returns true for the release that frees the lock. Raises Myrel::Error, changing nothing, on a
  // thread that does not hold it.
  bool Release();
  bool HeldByThisThread() const { return m_Owner.load() == std::this_thread::get_id(); }
  // Raises Myrel::Error on a thread that does not hold the lock.
  void RequireHeld() const;
  // How often the holder acquired the lock; for the holder only.
  uint32_t Depth() const { return m_Depth; }

 private:
  std::recursive_mutex m_Mutex;
  std::atomic<std::thread::id> m_Owner{};
  uint32_t m_Depth = 0;  // touched by the holder only
};

}  // namespace Myrel::ContentManagement::gfx
