#include "tools/myrel/FileKind.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "myrel/common/Error.h"

namespace Myrel::Cli {

namespace fs = std::filesystem;

namespace {

// Reads little-endian numbers at given offsets of a file of known length.
class Probe {
 public:
  explicit Probe(const fs::path& path) : m_File(path, std::ios::binary) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    m_Size = error ? 0 : size;
  }
  bool Open() const { return static_cast<bool>(m_File) && m_Size > 0; }
  uint64_t Size() const { return m_Size; }

  std::optional<uint32_t> U32(uint64_t at) {
    const auto bytes = Read(at, 4);
    if (!bytes) return std::nullopt;
    return (*bytes)[0] | ((*bytes)[1] << 8) | ((*bytes)[2] << 16) | (static_cast<uint32_t>((*bytes)[3]) << 24);
  }
  std::optional<uint8_t> U8(uint64_t at) {
    const auto bytes = Read(at, 1);
    if (!bytes) return std::nullopt;
    return (*bytes)[0];
  }

 private:
  std::optional<std::array<uint8_t, 4>> Read(uint64_t at, size_t count) {
    if (at + count > m_Size) return std::nullopt;
    std::array<uint8_t, 4> bytes{};
    m_File.clear();
    m_File.seekg(static_cast<std::streamoff>(at));
    m_File.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    if (!m_File) return std::nullopt;
    return bytes;
  }

  std::ifstream m_File;
  uint64_t m_Size = 0;
};

constexpr uint32_t kBIGMagic = 0x42474942;  // "BIGB" as stored
constexpr uint32_t kBBBMagic = 0x42424242;  // "BBBB"

// Record count at 9, the main table of 12 bytes a record, the block count, the block table of 8
// bytes a block whose last record is (record count, compressed length), the compressed length,
// then exactly that many bytes.
bool IsGameDatabase(Probe& probe) {
  const auto records = probe.U32(9);
  if (!records) return false;
  const uint64_t blockTableAt = 13 + uint64_t{12} * *records;
  const auto blocks = probe.U32(blockTableAt);
  if (!blocks || *blocks == 0) return false;
  const uint64_t lengthAt = blockTableAt + 4 + uint64_t{8} * *blocks;
  const auto length = probe.U32(lengthAt);
  const auto lastFirst = probe.U32(lengthAt - 8);
  const auto lastOffset = probe.U32(lengthAt - 4);
  if (!length || !lastFirst || !lastOffset) return false;
  if (*lastFirst != *records || *lastOffset != *length || lengthAt + 4 + *length != probe.Size()) return false;
  // The first block starts the records and the compressed area.
  return *blocks == 1 || (probe.U32(blockTableAt + 4) == 0u && probe.U32(blockTableAt + 8) == 0u);
}

// A 20-byte header whose next offset (at 12) is what the next appended name would receive, which
// is the file's length less 16, then the names, each at least a 4-byte key and a zero byte.
bool IsNamesTable(Probe& probe) {
  const auto count = probe.U32(8);
  const auto nextOffset = probe.U32(12);
  if (!count || !nextOffset || probe.Size() < 20) return false;
  if (*nextOffset != probe.Size() - 16) return false;
  if (*count == 0) return probe.Size() == 20;
  return uint64_t{5} * *count <= probe.Size() - 20 && probe.U8(probe.Size() - 1) == uint8_t{0};
}

std::string_view NounOf(FileKind kind) {
  switch (kind) {
    case FileKind::BIG:
      return "big";
    case FileKind::BBB:
      return "bbb";
    case FileKind::NamesTable:
      return "names";
    case FileKind::GameDatabase:
      return "gamebin";
    case FileKind::Unknown:
      break;
  }
  return "";
}

// Whether a file of another kind given to `noun` is more likely given in the wrong place than to
// the wrong noun: `gamebin` takes databases, names tables and link archives, each by an option of
// its own.
bool TakesSeveralKinds(std::string_view noun) { return noun == "gamebin"; }

std::string_view KindName(FileKind kind) {
  switch (kind) {
    case FileKind::BIG:
      return "a BIG archive";
    case FileKind::BBB:
      return "a BBB archive";
    case FileKind::NamesTable:
      return "a names table";
    case FileKind::GameDatabase:
      return "a game definition database";
    case FileKind::Unknown:
      break;
  }
  return "a file of no kind we know";
}

}  // namespace

FileKind SniffFileKind(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return FileKind::Unknown;
  Probe probe(path);
  if (!probe.Open()) return FileKind::Unknown;
  const auto magic = probe.U32(0);
  if (magic == kBIGMagic) return FileKind::BIG;
  if (magic == kBBBMagic) return FileKind::BBB;
  if (IsGameDatabase(probe)) return FileKind::GameDatabase;
  if (IsNamesTable(probe)) return FileKind::NamesTable;
  return FileKind::Unknown;
}

std::string_view DescribeFileKind(FileKind kind) {
  switch (kind) {
    case FileKind::BIG:
      return "a BIG archive (magic BIGB)";
    case FileKind::BBB:
      return "a BBB archive (magic BBBB)";
    default:
      return KindName(kind);
  }
}

void RequireFileKind(const fs::path& path, FileKind expected, std::string_view noun) {
  const FileKind found = SniffFileKind(path);
  if (found == expected || found == FileKind::Unknown) return;
  std::string message = path.string() + " is " + std::string(DescribeFileKind(found));
  if (TakesSeveralKinds(noun)) {
    message += ", not " + std::string(KindName(expected));
  } else {
    message += "; use 'myrel " + std::string(NounOf(found)) + "'";
  }
  throw Error(message);
}

}  // namespace Myrel::Cli
