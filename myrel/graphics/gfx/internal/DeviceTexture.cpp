/*
 * Gathers texture names under a mutex from whichever threads drop them, and hands the whole batch
 * over at once.
 */
#include "myrel/graphics/gfx/internal/DeviceTexture.h"

#include <utility>

namespace Myrel::ContentManagement::gfx {

void TextureTrash::Add(uint32_t name) {
  const std::lock_guard lock(m_Mutex);
  m_Names.push_back(name);
}

std::vector<uint32_t> TextureTrash::Take() {
  const std::lock_guard lock(m_Mutex);
  return std::exchange(m_Names, {});
}

}  // namespace Myrel::ContentManagement::gfx
