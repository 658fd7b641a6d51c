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

  // Default: the IDs, record order and names offsets the sample was drawn with. Shuffled: the
  // same content as another installation would hold it, every asset ID, record position and
  // names offset different and every reference renumbered to match, so that what goes by name
  // (mod packages) can be tried from one layout to the other.
  enum class Layout { Default, Shuffled };

  // `scale` (1 or more) multiplies the counts of entries and the sizes of textures.
  explicit Sample(uint32_t scale, Layout layout = Layout::Default);

  // The parts WriteTo writes one after the other (some of them several files).
  static constexpr int kParts = 7;

  // Writes every file into `dir` (made when missing), README.txt last, and returns them in the
  // order written. `partWritten`, when given, is called after each of the kParts parts.
  std::vector<File> WriteTo(const std::filesystem::path& dir, const std::function<void()>& partWritten = {}) const;

 private:
  uint32_t m_Scale;
  Layout m_Layout;
};

}  // namespace Myrel::Samples
