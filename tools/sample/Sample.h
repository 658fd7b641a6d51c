#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Myrel::Samples {

// A small installation of our own, drawn and written in code through the libraries' public
// writers, so that every verb has files to work on. The same scale always gives the same bytes.
class Sample {
 public:
  struct File {
    std::string name;
    std::string about;  // one line for README.txt
  };

  // `scale` (1 or more) multiplies the counts of entries and the sizes of textures.
  explicit Sample(uint32_t scale);

  // The parts WriteTo writes one after the other (some of them several files).
  static constexpr int kParts = 7;

  // Writes every file into `dir` (made when missing), README.txt last, and returns them in the
  // order written. `partWritten`, when given, is called after each of the kParts parts.
  std::vector<File> WriteTo(const std::filesystem::path& dir, const std::function<void()>& partWritten = {}) const;

 private:
  uint32_t m_Scale;
};

}  // namespace Myrel::Samples
