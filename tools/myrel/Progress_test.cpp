/*
 * Compares the exact bytes that Progress writes to a memory stream, with the terminal flag and the
 * interval set by each test so that the outcome does not hang on timing.
 */
#include "tools/myrel/Progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace Myrel::Cli {
namespace {

using std::chrono::hours;
using std::chrono::nanoseconds;

// What the progress writes, into memory.
class Captured {
 public:
  // The stream writes to m_Buffer and m_Size through these pointers. Both are declared before
  // m_File, so their initial values are set before the stream opens and cannot overwrite its own.
  Captured() : m_File(::open_memstream(&m_Buffer, &m_Size)) {}
  ~Captured() {
    // Closing comes first because it may still update the buffer, which is then the caller's to
    // free.
    std::fclose(m_File);
    std::free(m_Buffer);
  }
  std::FILE* File() const { return m_File; }
  std::string Text() const {
    // The buffer and size are current only after a flush.
    std::fflush(m_File);
    return std::string(m_Buffer, m_Size);
  }

 private:
  char* m_Buffer = nullptr;
  size_t m_Size = 0;
  std::FILE* m_File;
};

const std::string kClear = "\r\x1b[K";

TEST(Progress, OneLineRewrittenInPlaceAndTakenAwayAtTheEnd) {
  Captured out;
  {
    // A zero interval makes each Step draw, and the inner scope ends the progress before the text
    // is read.
    Progress progress("extracting entry", 3, out.File(), true, nanoseconds(0));
    progress.Step();
    progress.Step(2);
  }
  EXPECT_EQ(out.Text(), "\rextracting entry 1 of 3\x1b[K\rextracting entry 3 of 3\x1b[K" + kClear);
}

TEST(Progress, NothingWhereThereIsNoTerminal) {
  Captured out;
  {
    Progress progress("decoding record", 2, out.File(), false, nanoseconds(0));
    progress.Step();
    progress.Clear();
    progress.Step();
  }
  EXPECT_EQ(out.Text(), "");
}

TEST(Progress, DrawnAtMostOncePerInterval) {
  Captured out;
  {
    // A run shorter than the interval shows nothing at all, not even a line to clear.
    Progress progress("exporting texture", 1000, out.File(), true, hours(1));
    for (int i = 0; i < 1000; ++i) progress.Step();
  }
  EXPECT_EQ(out.Text(), "");
}

TEST(Progress, ClearTakesTheLineAwayUntilTheNextStep) {
  Captured out;
  Progress progress("decoding record", 2, out.File(), true, nanoseconds(0));
  progress.Clear();
  EXPECT_EQ(out.Text(), "") << "no line yet, nothing to clear";
  progress.Step();
  progress.Clear();
  progress.Clear();
  EXPECT_EQ(out.Text(), "\rdecoding record 1 of 2\x1b[K" + kClear);
  progress.Step();
  EXPECT_EQ(out.Text(), "\rdecoding record 1 of 2\x1b[K" + kClear + "\rdecoding record 2 of 2\x1b[K");
}

}  // namespace
}  // namespace Myrel::Cli
