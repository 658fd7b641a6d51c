#include <memory>
#include <string>
#include <vector>

#include "myrel/archives/AssetEntry.h"
#include "tools/sample/SampleWriters.h"

namespace Myrel::Samples {

namespace {

using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::BIGBank;

// A shader entry's data: the program's length and tokens, four bytes the reader skips, the tag.
std::vector<uint8_t> ShaderData(const std::vector<uint32_t>& tokens, const std::string& tag) {
  std::vector<uint8_t> out;
  AppendU32(out, static_cast<uint32_t>(4 * tokens.size()));
  for (const uint32_t token : tokens) AppendU32(out, token);
  AppendU32(out, 0);
  out.insert(out.end(), tag.begin(), tag.end());
  out.push_back(0);
  return out;
}

struct ShaderDesc {
  std::string symbol;
  std::string tag;
  std::vector<uint32_t> tokens;
};

const std::vector<ShaderDesc>& Shaders() {
  static const std::vector<ShaderDesc> shaders = {
      // vs_2_0; dcl_position v0; m4x4 oPos, v0, c0; mov oT0.xy, v1
      {"SH_VS_TRANSFORM",
       "Transform",
       {0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x03000014, 0xC00F0000, 0x90E40000, 0xA0E40000, 0x02000001,
        0xE0030000, 0x90E40001, 0x0000FFFF}},
      // vs_1_1; mov oPos, v0
      {"SH_VS_PASS", "Pass-through", {0xFFFE0101, 0x00000001, 0xC00F0000, 0x90E40000, 0x0000FFFF}},
      // ps_2_0; dcl t0.xy; dcl_2d s0; texld r0, t0, s0; mov oC0, r0
      {"SH_PS_DIFFUSE",
       "Diffuse",
       {0xFFFF0200, 0x0200001F, 0x80000000, 0xB0030000, 0x0200001F, 0x90000000, 0xA00F0800, 0x03000042, 0x800F0000,
        0xB0E40000, 0xA0E40800, 0x02000001, 0x800F0800, 0x80E40000, 0x0000FFFF}},
  };
  return shaders;
}

}  // namespace

void WriteShaders(const std::filesystem::path& path) {
  BIGArchive archive(0);
  BIGBank& bank = AddBank(archive, "SHADERS", 1);
  uint32_t id = 1;
  for (const auto& shader : Shaders()) {
    auto entry = std::make_unique<AssetEntry>(shader.symbol, id++, kShaderType, bank);
    entry->SetData(ShaderData(shader.tokens, shader.tag));
    bank.AddEntry(std::move(entry));
  }
  SaveWithTypeTables(archive, path);
}

}  // namespace Myrel::Samples
