#pragma once

#include <cstdint>
#include <string>

#include "myrel/models/Material.h"
#include "myrel/models/Model.h"
#include "myrel/models/ModelLOD.h"

namespace Myrel::ContentManagement {

// The entry types of models, whose materials name textures.
inline bool IsModelType(uint32_t type) { return type == 1 || type == 2 || type == 4 || type == 5; }

// The three textures of a material that a mod package records by name, each under the key
// "LOD" l ".MAT" m "." kind (LOD0.MAT1.BaseTexture), and how to read and set the material's ID.
struct TextureSlot {
  const char* kind;
  uint32_t (Material::*get)() const;
  void (Material::*set)(uint32_t);
};

inline constexpr TextureSlot kTextureSlots[] = {
    {"BaseTexture", &Material::BASE_Texture_ID, &Material::SetBASE_Texture_ID},
    {"BumpMapTexture", &Material::BUMPMAP_Texture_ID, &Material::SetBUMPMAP_Texture_ID},
    {"SpecularMapTexture", &Material::REFLECT_Texture_ID, &Material::SetREFLECT_Texture_ID},
};

inline std::string TextureKey(uint32_t lod, uint32_t material, const TextureSlot& slot) {
  return "LOD" + std::to_string(lod) + ".MAT" + std::to_string(material) + "." + slot.kind;
}

// Calls visit(key, id) for each texture slot of each material of the model that holds an ID (0
// is none), levels and materials in order.
template <class Visit>
void ForEachMaterialTexture(Model& model, Visit visit) {
  for (uint32_t l = 0; l < model.LODCount(); ++l) {
    ModelLOD& lod = *model.LODs(static_cast<int32_t>(l));
    for (int32_t m = 0; m < lod.MaterialCount(); ++m) {
      const Material material = *lod.Materials(static_cast<uint32_t>(m));
      for (const TextureSlot& slot : kTextureSlots) {
        const uint32_t id = (material.*slot.get)();
        if (id != 0) visit(TextureKey(l, static_cast<uint32_t>(m), slot), id);
      }
    }
  }
}

}  // namespace Myrel::ContentManagement
