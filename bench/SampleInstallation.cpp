/*
 * Gives benchmarks a shared folder of sample data, whose size follows a scale taken from the
 * command line. TakeScale strips the option from the arguments, and SampleInstallation writes the
 * folder on the first request for a scale and returns the same path afterwards. An Installation
 * object owns each folder from its writing to its removal.
 */
#include "bench/SampleInstallation.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include "tools/sample/Sample.h"

namespace Myrel::Bench {

namespace {

namespace fs = std::filesystem;

// Rejects text without digits, trailing characters ("12x" stops at the x), zero and values beyond
// 32 bits, ending the program with status 2.
uint32_t ParseScale(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || value == 0 || value > UINT32_MAX) {
    std::fprintf(stderr, "--scale wants a whole number of 1 or more, not \"%s\"\n", text);
    std::exit(2);
  }
  return static_cast<uint32_t>(value);
}

class Installation {
 public:
  explicit Installation(uint32_t scale) {
    const fs::path root = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The process id keeps programs running at the same time out of each other's folders.
    m_Dir = root / ("myrel-bench-sample-" + std::to_string(::getpid()) + "-" + std::to_string(scale));
    const auto start = std::chrono::steady_clock::now();
    try {
      Samples::Sample(scale).WriteTo(m_Dir);
    } catch (const std::exception& e) {
      // Nothing removes the folder when the error ends the program.
      std::error_code ignored;
      fs::remove_all(m_Dir, ignored);
      std::fprintf(stderr, "cannot write the sample installation at scale %u: %s\n", scale, e.what());
      std::exit(1);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "sample installation at scale %u written in %.2f s: %s\n", scale, took.count(), m_Dir.c_str());
  }
  // A copy would remove the folder while the other object still stands for it.
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;
  ~Installation() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_Dir, ignored);
  }
  const fs::path& Dir() const { return m_Dir; }

 private:
  fs::path m_Dir;
};

}  // namespace

// Moves the kept arguments forward in place, so "prog --scale 8 --x" becomes "prog --x" with argc
// 2. The last scale given wins, and a final "--scale" without a value stays among the arguments.
uint32_t TakeScale(int& argc, char** argv, uint32_t fallback) {
  uint32_t scale = fallback;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--scale=", 8) == 0) {
      scale = ParseScale(argv[i] + 8);
    } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      scale = ParseScale(argv[++i]);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return scale;
}

const fs::path& SampleInstallation(uint32_t scale) {
  static std::map<uint32_t, std::unique_ptr<Installation>> installations;  // removed at exit
  // The first request for a scale inserts a null pointer, which the next line fills. Later
  // insertions don't move the Installation, so returned paths stay valid until exit.
  auto& installation = installations[scale];
  if (!installation) installation = std::make_unique<Installation>(scale);
  return installation->Dir();
}

}  // namespace Myrel::Bench
