/*
 * Sizes a mesh's two buffers once, with three indices per face.
 */
#include "myrel/graphics/gfx/Mesh.h"

namespace Myrel::ContentManagement::gfx {

Mesh::Mesh(uint32_t faces, uint32_t vertices) : m_Vertices(vertices), m_Indices(size_t{faces} * 3) {}

}  // namespace Myrel::ContentManagement::gfx
