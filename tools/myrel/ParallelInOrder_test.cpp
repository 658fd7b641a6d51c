/*
 * Runs ParallelInOrder with work of uneven length on one and on several threads and records what
 * reaches the consumer. The tests cover the order of results, exceptions from either callback, the
 * bound on waiting results and an empty range.
 */
#include "tools/myrel/ParallelInOrder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Myrel::Cli {
namespace {

// Items finish out of order (later ones sooner), so that order comes from the consumer alone.
void Pause(size_t i) { std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 500)); }

TEST(ParallelInOrder, ResultsComeInOrderWhateverTheThreads) {
  for (const unsigned threads : {1u, 2u, 8u, 64u}) {
    std::vector<size_t> consumed;
    // Collects the threads that ran work. Several of them insert at once, hence the mutex;
    // `consumed` needs none, since consume runs on the calling thread alone.
    std::set<std::thread::id> workers;
    std::mutex mutex;
    ParallelInOrder(
        200, threads,
        [&](size_t i) {
          Pause(i);
          const std::lock_guard lock(mutex);
          workers.insert(std::this_thread::get_id());
          return i * i;
        },
        [&](size_t i, size_t square) {
          EXPECT_EQ(square, i * i);
          consumed.push_back(i);
        });
    std::vector<size_t> expected(200);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    EXPECT_EQ(consumed, expected) << threads << " threads";
    if (threads == 1) {
      EXPECT_EQ(workers, std::set{std::this_thread::get_id()}) << "one thread is the calling thread";
    } else {
      EXPECT_FALSE(workers.contains(std::this_thread::get_id())) << threads << " threads";
    }
  }
}

// Items 0 to 36 are consumed before item 37 raises its exception, which makes 37 results. One
// thread has started 38 items by then; with eight, the window of 64 keeps workers below item 38 +
// 64 = 102.
TEST(ParallelInOrder, AFailedItemIsRaisedInItsTurn) {
  for (const unsigned threads : {1u, 8u}) {
    std::vector<size_t> consumed;
    std::atomic<size_t> started = 0;
    try {
      ParallelInOrder(
          1000, threads,
          [&](size_t i) {
            ++started;
            Pause(i);
            if (i == 37) throw std::runtime_error("item 37");
            return i;
          },
          [&](size_t i, size_t) { consumed.push_back(i); });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "item 37");
    }
    EXPECT_EQ(consumed.size(), 37u) << "every item before it, and none after, " << threads << " threads";
    EXPECT_LT(started.load(), 1000u) << "no further work starts, " << threads << " threads";
  }
}

// The consumer throws at item 5, when six items count as consumed, so with a window of 64 no item
// from 70 on has started.
TEST(ParallelInOrder, AFailingConsumerStopsTheWork) {
  std::atomic<size_t> started = 0;
  EXPECT_THROW(ParallelInOrder(
                   1000, 8,
                   [&](size_t i) {
                     ++started;
                     return i;
                   },
                   [&](size_t i, size_t) {
                     if (i == 5) throw std::logic_error("consumer");
                   }),
               std::logic_error);
  EXPECT_LT(started.load(), 1000u);
}

TEST(ParallelInOrder, OnlyAFewResultsWaitAtOnce) {
  const unsigned threads = 4;
  std::atomic<int> waiting = 0, most = 0;
  ParallelInOrder(
      500, threads,
      [&](size_t i) {
        const int now = ++waiting;
        // Raises `most` to `now` without a lock. A failed exchange reloads `seen`, and the loop
        // ends once another thread has stored a value at least as large.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        return i;
      },
      [&](size_t i, size_t) {
        if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a slow writer
        --waiting;
      });
  EXPECT_LE(most.load(), static_cast<int>(9 * threads));  // the window, and the items being worked on
}

// With no items the worker count is min(8, 0) = 0, so the plain loop is taken and runs zero times.
TEST(ParallelInOrder, NoItemsNoCalls) {
  ParallelInOrder(
      0, 8, [](size_t) -> int { throw std::logic_error("work"); },
      [](size_t, int) { throw std::logic_error("consume"); });
}

}  // namespace
}  // namespace Myrel::Cli
