#pragma once

#include <string>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Math.h"

namespace Myrel::ContentManagement::gfx {

// A mesh's material: colours (r, g, b, a), specular power and the file name of its texture.
struct MYREL_CM_API MeshMaterial {
  Vector4 diffuse;
  Vector4 ambient;
  Vector4 specular;
  Vector4 emissive;
  float power = 0;
  std::string textureFilename;  // empty: none
  bool operator==(const MeshMaterial&) const = default;
};

}  // namespace Myrel::ContentManagement::gfx
