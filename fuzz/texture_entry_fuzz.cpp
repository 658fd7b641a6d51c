// A texture entry from arbitrary bytes: the first byte gives the sub-header's length, the
// sub-header follows, the rest is the entry's data. Decoding either succeeds or raises an error
// of ours; a texture that decodes with every frame present writes back into an entry that
// decodes to the same top levels.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/Texture.h"
#include "myrel/graphics/gfx/internal/DDS.h"

using namespace Myrel::ContentManagement;
using Myrel::Archives::AssetEntry;

namespace {

struct Scratch {
  Scratch() : archive(0) {
    auto owned = std::make_unique<Myrel::Archives::BIGBank>("GBANK_FUZZ", 1, 1, archive);
    bank = owned.get();
    archive.AddBank(std::move(owned));
  }
  AssetEntry& Entry() {
    bank->AddEntry(std::make_unique<AssetEntry>("TEX_FUZZ", bank->GetNewID(), 1, *bank));
    return bank->Entries(bank->EntryCount() - 1);
  }
  Myrel::Archives::BIGArchive archive;
  Myrel::Archives::BIGBank* bank;
};

bool AllFramesPresent(const Texture& texture) {
  for (int32_t k = 0; k < texture.FrameCount(); ++k) {
    if (texture.FrameTexture(k) == nullptr) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return -1;
  const size_t headerLength = std::min<size_t>(data[0], size - 1);
  Scratch scratch;
  AssetEntry& entry = scratch.Entry();
  entry.SetSubHeader(std::span<const uint8_t>(data + 1, headerLength));
  entry.SetData(std::span<const uint8_t>(data + 1 + headerLength, size - 1 - headerLength));

  std::unique_ptr<Texture> texture;
  try {
    texture = std::make_unique<Texture>(entry);
  } catch (const Myrel::Error&) {
    return 0;
  }
  for (int32_t k = 0; k < texture->FrameCount(); ++k) {
    const auto dds = texture->SaveToFileInMemory(TextureFileType::DDS, k);
    if (texture->FrameTexture(k) == nullptr) {
      if (!dds.empty()) std::abort();
      continue;
    }
    const auto surface = gfx::DDS::Read(dds, "saved.dds");
    if (surface.Width != static_cast<uint32_t>(texture->Width())) std::abort();
  }
  const uint16_t code = texture->SubHeader().FormatCode;
  if (!AllFramesPresent(*texture) || (code != 31 && code != 32)) return 0;

  AssetEntry& written = scratch.Entry();
  texture->ApplyToEntry(written);
  const Texture again(written);
  if (again.FrameCount() != texture->FrameCount()) std::abort();
  for (int32_t k = 0; k < again.FrameCount(); ++k) {
    const auto a = again.FrameTexture(k)->LevelData(0), b = texture->FrameTexture(k)->LevelData(0);
    if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) std::abort();
  }
  return 0;
}
