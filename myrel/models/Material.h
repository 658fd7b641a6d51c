#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/models/CompiledModel.h"

namespace Myrel::ContentManagement {

// A view of one material of a level of detail: reads and writes go straight to the compiled
// model. The view owns nothing. Once the model's material list is added to, removed from or
// cleared, or the model itself is released or replaced, the view refers to nothing and every use
// raises Myrel::Error instead of reaching storage that may have moved.
class MYREL_CM_API Material {
 public:
  // The view of material `index` of `model` as the list stands now; std::out_of_range when there
  // is no such material.
  Material(const std::shared_ptr<CompiledModel>& model, uint32_t index);

  // False once the view refers to nothing.
  bool IsValid() const;
  uint32_t Index() const { return m_Index; }

  uint32_t ID() const { return Record().ID; }
  void SetID(uint32_t value) { Record().ID = value; }
  // The stored 8-bit name as UTF-8; writing converts back (a character without an 8-bit form
  // becomes '?'). A name holding a zero byte cannot be stored and is refused.
  std::string Name() const;
  void SetName(const std::string& value);
  uint32_t Padding() const { return Record().Padding; }
  uint32_t BASE_Texture_ID() const { return Record().BASE_Texture_ID; }
  void SetBASE_Texture_ID(uint32_t value) { Record().BASE_Texture_ID = value; }
  uint32_t BUMPMAP_Texture_ID() const { return Record().BUMPMAP_Texture_ID; }
  void SetBUMPMAP_Texture_ID(uint32_t value) { Record().BUMPMAP_Texture_ID = value; }
  uint32_t REFLECT_Texture_ID() const { return Record().REFLECT_Texture_ID; }
  void SetREFLECT_Texture_ID(uint32_t value) { Record().REFLECT_Texture_ID = value; }
  uint32_t Unknown1() const { return Record().Unknown1; }
  void SetUnknown1(uint32_t value) { Record().Unknown1 = value; }
  uint32_t Max_Texture_Layers() const { return Record().Max_Texture_Layers; }
  void SetMax_Texture_Layers(uint32_t value) { Record().Max_Texture_Layers = value; }
  uint32_t Glow_Strength() const { return Record().Glow_Strength; }
  void SetGlow_Strength(uint32_t value) { Record().Glow_Strength = value; }
  uint8_t Cloth_Enable() const { return Record().Cloth_Enable; }
  void SetCloth_Enable(uint8_t value) { Record().Cloth_Enable = value; }
  uint8_t Alpha_Enabled() const { return Record().Alpha_Enabled; }
  void SetAlpha_Enabled(uint8_t value) { Record().Alpha_Enabled = value; }
  uint8_t Unknown3() const { return Record().Unknown3; }
  void SetUnknown3(uint8_t value) { Record().Unknown3 = value; }
  uint16_t Unknown4() const { return Record().Unknown4; }
  void SetUnknown4(uint16_t value) { Record().Unknown4 = value; }

  // The material record itself, after the same check.
  MTRL& Record() const;

 private:
  std::weak_ptr<CompiledModel> m_Model;
  uint32_t m_Index;
  uint64_t m_Generation;
};

}  // namespace Myrel::ContentManagement
