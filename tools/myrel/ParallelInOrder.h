#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Myrel::Cli {

// The threads to use when the user gives none: one per processor.
inline unsigned DefaultThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

// Runs work(i) for i = 0 ... count - 1 on up to `threads` threads (never more than there are
// items) and hands each result to consume(i, result) on the calling thread, in order of i, as soon
// as it and every result before it are done, so that whatever consume writes or prints comes out
// exactly as one thread would make it. At most eight results per thread wait to be consumed, so
// that memory stays flat however many items there are.
//
// An exception from work(i) is raised here when item i's turn comes, after every earlier result
// was consumed, as the loop on one thread would raise it; an exception from consume is raised at
// once. Either way no further work starts, and every thread is joined before it leaves.
//
// `threads` 1 is that loop: work(i) then consume(i, result), on the calling thread alone. The
// work of two items must touch nothing in common that is not safe to use from two threads.
template <class Work, class Consume>
void ParallelInOrder(size_t count, unsigned threads, Work work, Consume consume) {
  using Result = decltype(work(size_t{0}));
  const size_t workers = std::min<size_t>(std::max(threads, 1u), count);
  if (workers <= 1) {
    for (size_t i = 0; i < count; ++i) consume(i, work(i));
    return;
  }

  // Items may take some microseconds each, so the threads meet as seldom as they can. A worker
  // claims the next item by counting and marks its slot done; only when the consumer is asleep
  // waiting for that very item does it take the lock to wake it. The consumer takes what is done
  // without a lock and sleeps only for an item not done yet. A worker whose item lies beyond the
  // window sleeps until half the window is free again, and the consumer wakes such workers once
  // per half window, not once per item.
  struct Slot {
    std::optional<Result> result;
    std::exception_ptr failure;
    std::atomic<bool> done = false;
  };
  constexpr size_t kNobody = static_cast<size_t>(-1);
  const size_t window = 8 * workers;  // items claimed ahead of the one being consumed
  const size_t halfWindow = window / 2;
  std::vector<Slot> slots(count);
  std::atomic<size_t> next = 0;      // the next item to claim
  std::atomic<size_t> consumed = 0;  // items handed to consume
  std::atomic<bool> stop = false;
  std::atomic<size_t> awaited = kNobody;  // the item the consumer sleeps for
  std::atomic<size_t> workersAsleep = 0;  // for a place in the window
  std::mutex mutex;                       // for the sleeping and waking
  std::condition_variable resultDone, placeFreed;

  const auto run = [&] {
    for (;;) {
      const size_t i = next.fetch_add(1);
      if (i >= count || stop.load()) return;
      if (i >= consumed.load() + window) {
        std::unique_lock lock(mutex);
        ++workersAsleep;
        placeFreed.wait(lock, [&] { return stop.load() || i + halfWindow < consumed.load() + window; });
        --workersAsleep;
      }
      if (stop.load()) return;
      Slot& slot = slots[i];
      try {
        slot.result.emplace(work(i));
      } catch (...) {
        slot.failure = std::current_exception();
      }
      slot.done.store(true);
      if (awaited.load() == i) {
        { const std::lock_guard lock(mutex); }  // the consumer is asleep, or about to see `done`
        resultDone.notify_one();
      }
    }
  };

  // Stops and joins the threads however this function is left.
  struct Pool {
    std::atomic<bool>& stop;
    std::mutex& mutex;
    std::condition_variable& placeFreed;
    std::vector<std::thread> threads;
    ~Pool() {
      {
        const std::lock_guard lock(mutex);
        stop.store(true);
      }
      placeFreed.notify_all();
      for (std::thread& thread : threads) thread.join();
    }
  } pool{stop, mutex, placeFreed, {}};
  pool.threads.reserve(workers);
  for (size_t t = 0; t < workers; ++t) pool.threads.emplace_back(run);

  for (size_t i = 0; i < count; ++i) {
    Slot& slot = slots[i];
    if (!slot.done.load()) {
      std::unique_lock lock(mutex);
      awaited.store(i);
      resultDone.wait(lock, [&] { return slot.done.load(); });
      awaited.store(kNobody);
    }
    consumed.store(i + 1);
    if (workersAsleep.load() != 0 && (i + 1) % halfWindow == 0) {
      { const std::lock_guard lock(mutex); }  // a worker is asleep, or about to see `consumed`
      placeFreed.notify_all();
    }
    if (slot.failure) std::rethrow_exception(slot.failure);
    Result result = std::move(*slot.result);
    slot.result.reset();
    consume(i, std::move(result));
  }
}

}  // namespace Myrel::Cli
