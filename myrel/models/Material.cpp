/*
 * Ties a view to the material list it was made from: it holds a weak reference, an index and the
 * list's generation, and Record compares them with the model's present state before handing out
 * the record that the accessors work on. IsValid applies the same test without raising.
 */
#include "myrel/models/Material.h"

#include <stdexcept>

#include "myrel/common/CodePage.h"
#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

Material::Material(const std::shared_ptr<CompiledModel>& model, uint32_t index)
    : m_Model(model), m_Index(index), m_Generation(model ? model->MaterialGeneration() : 0) {
  if (!model || index >= model->MaterialCount()) {
    throw std::out_of_range("material " + std::to_string(index) + ": no such material");
  }
}

bool Material::IsValid() const {
  const auto model = m_Model.lock();
  // An index below the count is not enough: one removal and one addition leave the count as it
  // was, while the index may name another material.
  return model && model->MaterialGeneration() == m_Generation && m_Index < model->MaterialCount();
}

MTRL& Material::Record() const {
  const auto model = m_Model.lock();
  if (!model) throw Error("material " + std::to_string(m_Index) + ": the level of detail it belonged to is gone");
  if (model->MaterialGeneration() != m_Generation || m_Index >= model->MaterialCount()) {
    throw Error("material " + std::to_string(m_Index) +
                ": the material list changed after this view was made; take a new view from the level of detail");
  }
  // The model stays alive as long as its level of detail, which the caller holds while using
  // the view; the lock only guards the check.
  return model->Materials()[m_Index];
}

std::string Material::Name() const { return CodePage::ToUtf8(Record().name); }

void Material::SetName(const std::string& value) {
  // Converted and checked before Record is reached, so a refused name leaves the old one in place.
  std::string stored = CodePage::FromUtf8(value);
  if (stored.find('\0') != std::string::npos) throw Error("material name cannot hold a zero byte");
  Record().name = std::move(stored);
}

}  // namespace Myrel::ContentManagement
