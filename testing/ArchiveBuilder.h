#pragma once

// Builds BIG and BBB archive files from a description, for tests. The layout is written here
// independently of the library's writers (header, packed data, entry tables, bank table), so a
// reader is tested against bytes it did not produce itself.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Myrel::Testing {

struct EntryDesc {
  uint32_t magic = 0;
  uint32_t id = 0;
  uint32_t type = 0;
  std::string symbol;  // 8-bit bytes as stored
  uint32_t devFileType = 0;
  uint32_t devCRC = 0;
  std::vector<std::string> sources;
  std::vector<uint8_t> subHeader;
  std::vector<uint8_t> data;
  std::optional<uint32_t> length;  // recorded Length when it should differ from data.size()
};

struct BankDesc {
  std::string name;  // BIG only
  uint32_t id = 0;   // BIG only
  uint32_t blockSize = 1;
  uint32_t reserved = 0;  // BBB only
  std::vector<EntryDesc> entries;
  // The type table to write; when absent, one pair per distinct type in order of first use.
  std::optional<std::vector<std::pair<uint32_t, uint32_t>>> types;
};

struct ArchiveDesc {
  int32_t contentType = 0;
  std::optional<uint32_t> version;  // 101 for BIG, 117 for BBB when absent
  std::vector<BankDesc> banks;
  std::optional<uint32_t> magic;  // "BIGB" or "BBBB" when absent
};

class ArchiveBytes {
 public:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Str(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
  void Raw(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  void Patch(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  std::vector<uint8_t> bytes;
};

inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

namespace Detail {

inline std::vector<std::pair<uint32_t, uint32_t>> TypesOf(const BankDesc& bank) {
  if (bank.types) return *bank.types;
  std::vector<std::pair<uint32_t, uint32_t>> types;
  for (const EntryDesc& e : bank.entries) {
    bool found = false;
    for (auto& t : types) {
      if (t.first == e.type) {
        ++t.second;
        found = true;
      }
    }
    if (!found) types.push_back({e.type, 1});
  }
  return types;
}

// Appends all entry data (packed, no fill) and returns each entry's offset, bank by bank.
inline std::vector<std::vector<uint32_t>> WriteData(ArchiveBytes& out, const ArchiveDesc& desc) {
  std::vector<std::vector<uint32_t>> offsets;
  for (const BankDesc& bank : desc.banks) {
    offsets.emplace_back();
    for (const EntryDesc& e : bank.entries) {
      offsets.back().push_back(static_cast<uint32_t>(out.bytes.size()));
      out.Raw(e.data);
    }
  }
  return offsets;
}

inline void WriteEntryTable(ArchiveBytes& out, const BankDesc& bank, const std::vector<uint32_t>& offsets) {
  const auto types = TypesOf(bank);
  out.U32(static_cast<uint32_t>(types.size()));
  for (const auto& t : types) {
    out.U32(t.first);
    out.U32(t.second);
  }
  for (size_t i = 0; i < bank.entries.size(); ++i) {
    const EntryDesc& e = bank.entries[i];
    out.U32(e.magic);
    out.U32(e.id);
    out.U32(e.type);
    out.U32(e.length.value_or(static_cast<uint32_t>(e.data.size())));
    out.U32(offsets[i]);
    out.U32(e.devFileType);
    out.U32(static_cast<uint32_t>(e.symbol.size()));
    out.Str(e.symbol);
    out.U32(e.devCRC);
    out.U32(static_cast<uint32_t>(e.sources.size()));
    for (const std::string& s : e.sources) {
      out.U32(static_cast<uint32_t>(s.size()));
      out.Str(s);
    }
    out.U32(static_cast<uint32_t>(e.subHeader.size()));
    out.Raw(e.subHeader);
  }
}

}  // namespace Detail

inline std::vector<uint8_t> BuildBIG(const ArchiveDesc& desc) {
  ArchiveBytes out;
  if (desc.magic) {
    out.U32(*desc.magic);
  } else {
    out.Str("BIGB");
  }
  out.U32(desc.version.value_or(101));
  out.U32(0);  // bank table offset, patched below
  out.U32(static_cast<uint32_t>(desc.contentType));
  const auto offsets = Detail::WriteData(out, desc);
  std::vector<std::pair<uint32_t, uint32_t>> tables;  // offset, length
  for (size_t b = 0; b < desc.banks.size(); ++b) {
    const uint32_t start = static_cast<uint32_t>(out.bytes.size());
    Detail::WriteEntryTable(out, desc.banks[b], offsets[b]);
    tables.push_back({start, static_cast<uint32_t>(out.bytes.size()) - start});
  }
  out.Patch(8, static_cast<uint32_t>(out.bytes.size()));
  out.U32(static_cast<uint32_t>(desc.banks.size()));
  for (size_t b = 0; b < desc.banks.size(); ++b) {
    const BankDesc& bank = desc.banks[b];
    out.Str(bank.name);
    out.bytes.push_back(0);
    out.U32(bank.id);
    out.U32(static_cast<uint32_t>(bank.entries.size()));
    out.U32(tables[b].first);
    out.U32(tables[b].second);
    out.U32(bank.blockSize);
  }
  return out.bytes;
}

inline std::vector<uint8_t> BuildBBB(const ArchiveDesc& desc) {
  ArchiveBytes out;
  if (desc.magic) {
    out.U32(*desc.magic);
  } else {
    out.Str("BBBB");
  }
  out.U32(desc.version.value_or(117));
  out.U32(static_cast<uint32_t>(desc.contentType));
  out.U32(static_cast<uint32_t>(desc.banks.size()));
  const size_t bankTable = out.bytes.size();
  out.bytes.resize(out.bytes.size() + 16 * desc.banks.size());
  const auto offsets = Detail::WriteData(out, desc);
  for (size_t b = 0; b < desc.banks.size(); ++b) {
    const BankDesc& bank = desc.banks[b];
    const size_t at = bankTable + 16 * b;
    out.Patch(at, bank.blockSize);
    out.Patch(at + 4, bank.reserved);
    out.Patch(at + 8, static_cast<uint32_t>(bank.entries.size()));
    out.Patch(at + 12, static_cast<uint32_t>(out.bytes.size()));
    Detail::WriteEntryTable(out, bank, offsets[b]);
  }
  return out.bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small archive with every header field set, used by many tests: two banks, the first with
// three entries of types 3, 1, 3 and a source list, the second empty.
inline ArchiveDesc SampleArchive() {
  ArchiveDesc desc;
  desc.contentType = 7;
  BankDesc meshes{"GBANK_MESHES", 11, 4, 0x5151, {}, std::nullopt};
  meshes.entries.push_back(
      {0xAB, 7, 3, "MESH_HERO", 2, 0xDEADBEEF, {"hero.max", "hero.tga"}, {1, 2, 3}, Bytes("hero!"), {}});
  meshes.entries.push_back({0, 8, 1, "TEX_\xE9T\xE9", 0, 0, {}, {}, Bytes("tex"), {}});
  meshes.entries.push_back({0, 9, 3, "MESH_VILLAIN", 0, 1, {"v.max"}, {9}, {}, {}});
  desc.banks.push_back(std::move(meshes));
  desc.banks.push_back(BankDesc{"GBANK_EMPTY", 12, 4, 0, {}, std::nullopt});
  return desc;
}

}  // namespace Myrel::Testing
