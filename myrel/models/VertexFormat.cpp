/*
 * Holds the table of vertex layouts and looks them up by stride and code together, since neither
 * is unique alone. The pointers and span handed out refer to static storage.
 */
#include "myrel/models/VertexFormat.h"

#include <array>

namespace Myrel::ContentManagement {

namespace {

// Values follow the field order of VertexFormat. Vertex_28_6, for example, has a packed position
// at 0, bones at 4, a packed normal at 12 and packed texture coordinates at 16.
constexpr std::array<VertexFormat, 9> kFormats = {{
    {"Vertex_12_4", 12, 4, false, 0, false, 0, false, 4, false, 8},
    {"Vertex_20_4", 20, 4, false, 0, true, 4, false, 12, false, 16},
    {"Vertex_20_6", 20, 6, false, 0, false, 0, false, 4, false, 8},
    {"Vertex_28_6", 28, 6, false, 0, true, 4, false, 12, false, 16},
    {"Vertex_20_20", 20, 20, true, 0, false, 0, false, 12, false, 16},
    {"Vertex_28_20", 28, 20, true, 0, true, 12, false, 20, false, 24},
    {"Vertex_28_22", 28, 22, true, 0, false, 0, false, 12, false, 16},
    {"Vertex_36_22", 36, 22, true, 0, true, 12, false, 20, false, 24},
    {"Vertex_36_4", 36, 4, true, 0, false, 0, true, 12, true, 24},
}};

}  // namespace

const VertexFormat* VertexFormat::Find(uint32_t stride, uint32_t code) {
  for (const auto& format : kFormats) {
    if (format.stride == stride && format.code == code) return &format;
  }
  return nullptr;
}

std::span<const VertexFormat> VertexFormat::All() { return kFormats; }

}  // namespace Myrel::ContentManagement
