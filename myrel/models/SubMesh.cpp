/*
 * Resolves a view to its record in a model it does not keep alive. The constructor notes the
 * model's sub-mesh generation, and later access locks the weak pointer and compares that number,
 * so a changed list is noticed even when the index would still fit.
 */
#include "myrel/models/SubMesh.h"

#include <stdexcept>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

SubMesh::SubMesh(const std::shared_ptr<CompiledModel>& model, uint32_t index)
    : m_Model(model), m_Index(index), m_Generation(model ? model->SubMeshGeneration() : 0) {
  if (!model || index >= model->SubMeshCount()) {
    throw std::out_of_range("sub-mesh " + std::to_string(index) + ": no such sub-mesh");
  }
}

bool SubMesh::IsValid() const {
  const auto model = m_Model.lock();
  return model && model->SubMeshGeneration() == m_Generation && m_Index < model->SubMeshCount();
}

// The lock ends on return, so the caller must keep the model alive while using the reference.
SUBM& SubMesh::Record() const {
  const auto model = m_Model.lock();
  if (!model) throw Error("sub-mesh " + std::to_string(m_Index) + ": the level of detail it belonged to is gone");
  if (model->SubMeshGeneration() != m_Generation || m_Index >= model->SubMeshCount()) {
    throw Error("sub-mesh " + std::to_string(m_Index) +
                ": the sub-mesh list changed after this view was made; take a new view from the level of detail");
  }
  return model->SubMesh(m_Index);
}

}  // namespace Myrel::ContentManagement
