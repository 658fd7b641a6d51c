// A model entry's sub-header and data from arbitrary bytes: the first two bytes give the
// sub-header's length, the sub-header follows, the rest is the entry's data. The sub-header and
// every LOD either load or raise an error of ours; what loads compiles back, and the compiled
// entry loads again to the same LODs.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/models/CompiledModel.h"
#include "myrel/models/ModelCompiler.h"
#include "myrel/models/ModelSubHeader.h"

using namespace Myrel::ContentManagement;

namespace {

std::vector<std::unique_ptr<CompiledModel>> LoadLODs(const ModelSubHeader& subHeader, std::span<const uint8_t> data) {
  std::vector<std::unique_ptr<CompiledModel>> lods;
  for (const auto& [offset, length] : subHeader.LODRanges(data.size(), "entry data")) {
    lods.push_back(std::make_unique<CompiledModel>(data.subspan(offset, length), "entry data", offset));
  }
  return lods;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 20) return -1;
  const size_t headerLength = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  const std::span<const uint8_t> header(data + 2, headerLength);
  const std::span<const uint8_t> entry(data + 2 + headerLength, size - 2 - headerLength);

  ModelSubHeader subHeader;
  std::vector<std::unique_ptr<CompiledModel>> lods;
  try {
    subHeader = ModelSubHeader(header);
    if (subHeader.WriteToBuffer().size() != subHeader.Size()) std::abort();
    lods = LoadLODs(subHeader, entry);
  } catch (const Myrel::FormatError&) {
    return 0;
  }

  std::vector<CompiledModel*> pointers;
  for (auto& lod : lods) pointers.push_back(lod.get());
  std::vector<uint8_t> compiled;
  try {
    compiled = ModelCompiler::Compile(pointers, subHeader);
  } catch (const Myrel::Error&) {
    return 0;  // past the compile buffer or the texture list, or a model the format cannot hold
  }
  ModelSubHeader again(subHeader.WriteToBuffer());
  // Without LOD sizes the first LOD value is the texture count's bytes, which is not written.
  if (subHeader.lodSizes.empty()) again.lodValue0 = subHeader.lodValue0;
  if (!(again == subHeader)) std::abort();
  const auto reloaded = LoadLODs(again, compiled);
  if (reloaded.size() != lods.size()) std::abort();
  for (size_t i = 0; i < lods.size(); ++i) {
    if (reloaded[i]->SaveToBuffer() != lods[i]->SaveToBuffer()) std::abort();
  }
  return 0;
}
