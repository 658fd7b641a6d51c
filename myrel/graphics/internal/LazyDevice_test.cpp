/*
 * Checks that LazyDevice calls its maker again after a failure, but only once when several threads
 * ask together.
 */
#include "myrel/graphics/internal/LazyDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "myrel/common/Error.h"
#include "testing/ErrorMessage.h"

namespace Myrel::ContentManagement {
namespace {

using namespace std::chrono_literals;

TEST(LazyDevice, AFailedCreationRecordsNothingAndIsTriedAgain) {
  int attempts = 0;
  LazyDevice lazy([&] {
    if (++attempts == 1) throw Error("no OpenGL 4.5 device: none here");
    return gfx::Device::Create();
  });
  EXPECT_EQ(lazy.Made(), nullptr);
  EXPECT_THROW(lazy.Get(), Error);
  EXPECT_EQ(lazy.Made(), nullptr);
  gfx::Device& device = lazy.Get();
  EXPECT_EQ(attempts, 2);
  // A repeated call must give the same object without running the maker, so the count stays at 2.
  EXPECT_EQ(&lazy.Get(), &device);
  EXPECT_EQ(lazy.Made(), &device);
  EXPECT_EQ(attempts, 2);
}

TEST(LazyDevice, TwoFirstCallersAtOnceMakeOneDevice) {
  std::atomic<int> attempts = 0;
  LazyDevice lazy([&] {
    ++attempts;
    std::this_thread::sleep_for(50ms);  // both callers arrive while it is being made
    return gfx::Device::Create();
  });
  std::vector<gfx::Device*> got(4);
  std::vector<std::thread> threads;
  // Each thread writes a slot of its own, and `got` has its full size beforehand, so the captured
  // references stay valid until the joins.
  for (auto& slot : got) threads.emplace_back([&] { slot = &lazy.Get(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(attempts, 1);
  for (gfx::Device* device : got) EXPECT_EQ(device, got[0]);
}

}  // namespace
}  // namespace Myrel::ContentManagement
