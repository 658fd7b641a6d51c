#pragma once

#include <algorithm>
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
// exactly as one thread would make it. At most a few results per thread wait to be consumed, so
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

  struct Slot {
    std::optional<Result> result;
    std::exception_ptr failure;
    bool done = false;
  };
  const size_t window = 4 * workers;  // items claimed ahead of the one being consumed
  std::vector<Slot> slots(count);
  std::mutex mutex;
  std::condition_variable changed;
  size_t next = 0;      // the next item to claim
  size_t consumed = 0;  // items handed to consume
  bool stop = false;

  const auto run = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || next >= count || next < consumed + window; });
      if (stop || next >= count) return;
      const size_t i = next++;
      lock.unlock();
      Slot slot;
      try {
        slot.result.emplace(work(i));
      } catch (...) {
        slot.failure = std::current_exception();
      }
      slot.done = true;
      lock.lock();
      slots[i] = std::move(slot);
      changed.notify_all();
    }
  };

  // Stops and joins the threads however this function is left.
  struct Pool {
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    std::vector<std::thread> threads;
    ~Pool() {
      {
        const std::lock_guard lock(mutex);
        stop = true;
      }
      changed.notify_all();
      for (std::thread& thread : threads) thread.join();
    }
  } pool{mutex, changed, stop, {}};
  pool.threads.reserve(workers);
  for (size_t t = 0; t < workers; ++t) pool.threads.emplace_back(run);

  for (size_t i = 0; i < count; ++i) {
    Slot slot;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return slots[i].done; });
      slot = std::move(slots[i]);
      slots[i] = Slot{};
      consumed = i + 1;
    }
    changed.notify_all();
    if (slot.failure) std::rethrow_exception(slot.failure);
    consume(i, std::move(*slot.result));
  }
}

}  // namespace Myrel::Cli
