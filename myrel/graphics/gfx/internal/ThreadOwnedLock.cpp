/*
 * Counts nested acquisitions over a recursive mutex and publishes the holder's id for the
 * ownership check.
 */
#include "myrel/graphics/gfx/internal/ThreadOwnedLock.h"

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

bool ThreadOwnedLock::Acquire() {
  m_Mutex.lock();
  if (m_Depth++ > 0) return false;
  m_Owner.store(std::this_thread::get_id());
  return true;
}

void ThreadOwnedLock::RequireHeld() const {
  if (!HeldByThisThread()) throw Error("the device is unlocked by a thread that does not hold its lock");
}

bool ThreadOwnedLock::Release() {
  RequireHeld();
  const bool last = --m_Depth == 0;
  // Cleared before the unlock; afterwards this store could wipe the next holder's id.
  if (last) m_Owner.store(std::thread::id{});
  m_Mutex.unlock();
  return last;
}

}  // namespace Myrel::ContentManagement::gfx
