// The glTF reader over arbitrary bytes (.glb containers and glTF JSON, buffers only inline or in
// the container: the folder for files beside it is empty). What it reads must survive the writer
// and read back.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/GltfReader.h"
#include "myrel/graphics/gfx/GltfWriter.h"

using namespace Myrel::ContentManagement::gfx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FrameAllocator allocator;
  GltfReader::Hierarchy h;
  try {
    h = GltfReader::LoadMeshHierarchy(std::span(data, size), "fuzz.glb", "/nonexistent-myrel-fuzz", allocator);
  } catch (const Myrel::Error&) {
    return 0;
  } catch (const std::system_error&) {
    return 0;
  }
  const std::vector<uint8_t> again = GltfWriter::Glb(GltfWriter::Build(*h.root, h.controller.get(), {}, ""));
  try {
    GltfReader::LoadMeshHierarchy(again, "again.glb", "/nonexistent-myrel-fuzz", allocator);
  } catch (const Myrel::Error&) {
    std::abort();
  }
  return 0;
}
