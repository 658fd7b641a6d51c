/*
 * Checks that the process shares one device and that its lock is re-entrant on the holding thread,
 * blocks other threads and can be released only by its holder. The tests run on a real device, so
 * each fails where none can be made.
 */
#include "myrel/graphics/DXHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {
namespace {

using namespace std::chrono_literals;

TEST(DXHandler, MakesOneDeviceForEveryCall) {
  DXHandler::Init();
  DXHandler::Init();
  gfx::Device* device = DXHandler::Device();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(DXHandler::Device(), device);
  EXPECT_EQ(DXHandler::DeviceIntPtr(), reinterpret_cast<uintptr_t>(device));
  gfx::Device* fromOtherThread = nullptr;
  std::thread([&] { fromOtherThread = DXHandler::Device(); }).join();
  EXPECT_EQ(fromOtherThread, device);
  EXPECT_EQ(DXHandler::LockDevice(), device);
  DXHandler::UnlockDevice();
}

TEST(DXHandler, DeviceReturnsAtOnceOnTheHolderAndWaitsElsewhere) {
  gfx::Device* device = DXHandler::LockDevice();
  EXPECT_EQ(DXHandler::Device(), device);  // re-entrant: no deadlock
  {
    const DXHandler::Lock again;  // the scoped form, nested
    EXPECT_EQ(&again.Device(), device);
  }
  std::atomic<bool> returned = false;
  std::thread other([&] {
    DXHandler::Device();
    returned = true;
  });
  // A slow start of the other thread cannot fail this check, since the flag then stays false as
  // well.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(returned);
  DXHandler::UnlockDevice();
  other.join();
  EXPECT_TRUE(returned);
}

TEST(DXHandler, UnlockWithoutTheLockIsRefused) {
  DXHandler::Init();
  EXPECT_THROW(DXHandler::UnlockDevice(), Error);
  // This thread now holds the lock, so the other thread is refused for not being the holder.
  const DXHandler::Lock lock;
  std::thread([] { EXPECT_THROW(DXHandler::UnlockDevice(), Error); }).join();
}

}  // namespace
}  // namespace Myrel::ContentManagement
