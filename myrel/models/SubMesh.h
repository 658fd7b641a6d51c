#pragma once

#include <cstdint>
#include <memory>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/models/CompiledModel.h"

namespace Myrel::ContentManagement {

// A view of one sub-mesh of a level of detail. Like Material, it owns nothing and raises
// Myrel::Error once the model's sub-mesh list changed or the model was released or replaced.
class MYREL_CM_API SubMesh {
 public:
  // The view of sub-mesh `index` of `model`; std::out_of_range when there is no such sub-mesh.
  SubMesh(const std::shared_ptr<CompiledModel>& model, uint32_t index);

  bool IsValid() const;
  uint32_t Index() const { return m_Index; }

  uint32_t MaterialID() const { return Record().MaterialID; }
  void SetMaterialID(uint32_t value) { Record().MaterialID = value; }
  uint32_t DestroyableMeshLevel() const { return Record().DestroyableMeshLevel; }

  // The sub-mesh record itself (geometry, groups, cloth), after the same check.
  SUBM& Record() const;

 private:
  std::weak_ptr<CompiledModel> m_Model;
  uint32_t m_Index;
  uint64_t m_Generation;
};

}  // namespace Myrel::ContentManagement
