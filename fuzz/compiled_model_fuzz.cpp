// CompiledModel over arbitrary bytes: loading either raises an error of ours or gives a model that
// writes back, and the written bytes load again to an equal model that writes the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/models/CompiledModel.h"

using Myrel::ContentManagement::CompiledModel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return -1;
  std::vector<uint8_t> written;
  try {
    CompiledModel model(std::span<const uint8_t>(data, size));
    if (model.BytesConsumed() > size) std::abort();
    try {
      written = model.SaveToBuffer();
    } catch (const Myrel::Error&) {
      // A model the format cannot hold again, e.g. bone names that shared bytes and no longer
      // start below offset 65536 once each is stored on its own.
      return 0;
    }
  } catch (const Myrel::FormatError&) {
    return 0;
  }
  CompiledModel again{std::span<const uint8_t>(written)};
  if (again.BytesConsumed() != written.size()) std::abort();
  if (again.SaveToBuffer() != written) std::abort();
  // Faces and vertices of every sub-mesh decode or fail cleanly.
  for (uint32_t i = 0; i < again.SubMeshCount(); ++i) {
    const auto& subMesh = again.SubMesh(i);
    try {
      auto vertices = subMesh.GetVertices();
      std::vector<Myrel::ContentManagement::VertexBones> bones;
      try {
        bones = subMesh.GetVertexBones();
      } catch (const Myrel::Error&) {
      }
      subMesh.GetFaces(bones.empty() ? nullptr : &bones);
    } catch (const Myrel::Error&) {
    }
  }
  return 0;
}
