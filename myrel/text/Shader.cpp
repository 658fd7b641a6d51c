/*
 * Splits an entry into program and tag and disassembles the program while reading, so that
 * Disassembly only hands out stored text.
 */
#include "myrel/text/Shader.h"

#include "myrel/common/ByteReader.h"
#include "myrel/graphics/gfx/ShaderDisassembler.h"
#include "myrel/text/EntryData.h"

namespace Myrel::ContentManagement {

Shader Shader::FromBytes(std::span<const uint8_t> data, const std::string& source) {
  ByteReader reader(data, source);
  const uint32_t length = reader.ReadU32();
  reader.Require(length, "the shader program");
  const auto program = reader.ReadBytes(length);
  // Checked before the skip, so that a short gap is reported at its own start.
  reader.Require(4, "the 4 bytes between the shader program and its tag");
  reader.Skip(4);

  Shader shader;
  shader.m_Tag = reader.ReadZText();
  shader.m_Data.assign(program.begin(), program.end());
  shader.m_Disassembly = gfx::ShaderDisassembler::Disassemble(shader.m_Data, gfx::ShaderListingStyle::Html).Text;
  shader.m_DisassemblyLen = static_cast<uint32_t>(shader.m_Disassembly.size() + 1);
  return shader;
}

Shader::Shader(Archives::AssetEntry& ent) : Shader(FromBytes(EntryData(ent), EntryDataSource(ent))) {}

Shader::Shader(const uint8_t*, uint32_t, std::string_view) {}

Shader::Shader(std::span<const uint8_t>, std::string_view) {}

// With no zero byte, find gives npos and substr returns the whole listing.
std::string Shader::Disassembly() const { return m_Disassembly.substr(0, m_Disassembly.find('\0')); }

// The tag is left as it is, so Tag still answers afterwards.
void Shader::Dispose() {
  m_Data = {};
  m_Disassembly = {};
  m_DisassemblyLen = 0;
}

}  // namespace Myrel::ContentManagement
