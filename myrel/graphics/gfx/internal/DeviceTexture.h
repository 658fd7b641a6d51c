#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Myrel::ContentManagement::gfx {

// Texture names whose owners are gone, deleted by the device the next time its context is
// current. An owner may go on any thread, with or without the device's lock.
class TextureTrash {
 public:
  void Add(uint32_t name);
  std::vector<uint32_t> Take();

 private:
  std::mutex m_Mutex;
  std::vector<uint32_t> m_Names;
};

// The device's copy of a GfxTexture: one OpenGL texture holding its levels. Kept with the
// GfxTexture (so a texture drawn again is not uploaded again) and by the device while it is set.
struct DeviceTexture {
  DeviceTexture(uint32_t name, std::shared_ptr<TextureTrash> trash) : Name(name), Trash(std::move(trash)) {}
  ~DeviceTexture() { Trash->Add(Name); }
  DeviceTexture(const DeviceTexture&) = delete;
  DeviceTexture& operator=(const DeviceTexture&) = delete;

  const uint32_t Name;
  const std::shared_ptr<TextureTrash> Trash;  // also tells which device made it
};

}  // namespace Myrel::ContentManagement::gfx
