// The .X reader over arbitrary bytes (text, binary and compressed), then what is built on what it
// read: every mesh's indices and skin weights stay within its vertices, the tree written back as
// a text file reads again with the same frames, meshes and triangles, and the model import walks
// it into a compiled model that saves.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/XFileReader.h"
#include "myrel/graphics/gfx/XFileWriter.h"
#include "myrel/models/ModelLOD.h"

using namespace Myrel::ContentManagement;

namespace {

struct Counts {
  size_t frames = 0, meshes = 0, faces = 0;
  bool operator==(const Counts&) const = default;
};

void Walk(const gfx::Frame* frame, Counts& counts) {
  for (; frame != nullptr; frame = frame->pFrameSibling.get()) {
    ++counts.frames;
    if (frame->pMeshContainer) {
      const gfx::MeshContainer& c = *frame->pMeshContainer;
      ++counts.meshes;
      counts.faces += c.mesh.GetNumFaces();
      const uint32_t vertices = c.mesh.GetNumVertices();
      if (vertices > gfx::XFileReader::kMaxVertices) std::abort();
      for (uint16_t i : c.mesh.Indices()) {
        if (i >= vertices) std::abort();
      }
      if (c.materialIndices.size() != c.mesh.GetNumFaces()) std::abort();
      if (c.skinInfo) {
        for (uint32_t b = 0; b < c.skinInfo->GetNumBones(); ++b) {
          for (uint32_t v : c.skinInfo->BoneVertices(b)) {
            if (v >= vertices) std::abort();
          }
        }
      }
    }
    Walk(frame->pFrameFirstChild.get(), counts);
  }
}

const std::string& ScratchFile() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("xfile_fuzz-" + std::to_string(::getpid()) + ".x")).string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  gfx::FrameAllocator allocator;
  gfx::XFileReader::Hierarchy read;
  try {
    read = gfx::XFileReader::LoadMeshHierarchy(file, "fuzz.x", allocator);
  } catch (const Myrel::FormatError&) {
    return 0;
  }
  Counts counts;
  Walk(read.root.get(), counts);
  const std::string text = gfx::XFileWriter::SaveMeshHierarchyToText(*read.root, read.controller.get());
  const std::span<const uint8_t> rewritten(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  gfx::XFileReader::Hierarchy again;
  try {
    again = gfx::XFileReader::LoadMeshHierarchy(rewritten, "rewritten.x", allocator);
  } catch (const Myrel::FormatError& e) {
    // The writer nests a mesh's parts a level or two deeper than a file may have put them.
    if (e.Detail().find("nested more than") != std::string::npos) return 0;
    std::abort();
  }
  Counts againCounts;
  Walk(again.root.get(), againCounts);
  if (!(againCounts == counts)) std::abort();

  std::ofstream(ScratchFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  ModelLOD lod{CompiledModel()};
  try {
    if (!lod.ImportXFile(ScratchFile())) std::abort();  // no reporter: a failure raises
  } catch (const Myrel::Error&) {
    return 0;  // a palette past 86 bones, a skinned level given a plain mesh
  }
  lod.Save();
  return 0;
}
