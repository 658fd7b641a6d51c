#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::Archives {
class AssetEntry;
}

namespace Myrel::ContentManagement {

// A shader entry: one compiled Direct3D 9 shader program and a short text tag, with the
// program's colour-coded disassembly for display. Shaders are only read, never written.
//
// Entry data, little-endian:
//   u32 n          byte length of the program
//   n bytes        the program (Direct3D 9 token stream)
//   4 bytes        not read
//   8-bit text     the tag (Windows-1252), ending with one zero byte
class MYREL_CM_API Shader {
 public:
  // Reads the entry's data (from its archive's file when it is not in memory) as FromBytes
  // does, naming the entry and the offset in its data in errors.
  explicit Shader(Archives::AssetEntry& ent);

  // Reads an entry's data and disassembles the program at once; `source` names the entry in
  // errors. Data that ends before the tag's terminator raises Myrel::FormatError. A program the
  // disassembler cannot read to its end still gives a listing, up to that point and followed
  // by a line saying what was wrong.
  static Shader FromBytes(std::span<const uint8_t> data, const std::string& source = "shader entry");

  // A program with a layout string: neither is kept, giving an empty shader whose Disassembly
  // is empty and whose Tag is unset.
  Shader(const uint8_t* data, uint32_t length, std::string_view layout);
  Shader(std::span<const uint8_t> data, std::string_view layout);

  // The listing in HTML colour markup (see the README), up to its first zero byte.
  std::string Disassembly() const;
  const std::optional<std::string>& Tag() const { return m_Tag; }
  // The copy of the program, e.g. for a plain-text listing.
  std::span<const uint8_t> Program() const { return m_Data; }

  // Frees the program copy and the listing; may be called twice.
  void Dispose();

 private:
  Shader() = default;

  std::vector<uint8_t> m_Data;
  std::optional<std::string> m_Tag;
  std::string m_Disassembly;
  uint32_t m_DisassemblyLen = 0;  // bytes of the listing, its terminator included
};

}  // namespace Myrel::ContentManagement
