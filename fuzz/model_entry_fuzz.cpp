// A model entry of a BIG archive with arbitrary sub-header and data: the first two bytes give the
// sub-header's length, the sub-header follows, the rest is the entry's data. Building the Model
// either raises an error of ours or gives levels whose material and sub-mesh views work until
// their lists change and raise afterwards; what loads compiles back into the entry, and the
// compiled entry loads again to levels that write the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/Error.h"
#include "myrel/models/Model.h"

using namespace Myrel::ContentManagement;
using Myrel::Archives::AssetEntry;
using Myrel::Archives::BIGArchive;
using Myrel::Archives::BIGBank;

namespace {

// Reads every field through fresh views, then changes the lists and checks that the old views
// refuse to be used.
void ExerciseViews(ModelLOD& lod) {
  for (uint32_t i = 0; i < static_cast<uint32_t>(lod.MaterialCount()); ++i) {
    const Material m = *lod.Materials(i);
    if (m.ID() != lod.GetCompiledModel().Materials()[i].ID) std::abort();
    (void)m.Name();
  }
  for (uint32_t i = 0; i < static_cast<uint32_t>(lod.SubMeshCount()); ++i) (void)lod.SubMeshes(i)->MaterialID();
  if (lod.MaterialCount() == 0) return;
  const Material first = *lod.Materials(0);
  const uint32_t id = first.ID();
  lod.RemoveMaterial(id);
  if (first.IsValid()) std::abort();
  try {
    (void)first.ID();
    std::abort();
  } catch (const Myrel::Error&) {
  }
  // Equal IDs may be stored; only the last of them was removed.
  const bool stillListed = lod.GetCompiledModel().GetMaterialFromID(id) != nullptr;
  const auto again = lod.AddMaterial(id);
  if (again.has_value() == stillListed || (again && again->ID() != id)) std::abort();
}

std::vector<std::vector<uint8_t>> SavedLODs(const Model& model) {
  std::vector<std::vector<uint8_t>> saved;
  for (uint32_t i = 0; i < model.LODCount(); ++i) saved.push_back(model.LODs(static_cast<int32_t>(i))->Save());
  return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 20) return -1;
  const size_t headerLength = std::min<size_t>(data[0] | (data[1] << 8), size - 2);

  BIGArchive archive(510);
  archive.AddBank(std::make_unique<BIGBank>("GBANK_FUZZ", 1, 4, archive));
  auto& bank = archive[0];
  auto owned = std::make_unique<AssetEntry>("MESH_FUZZ", 1, 5, bank);
  owned->SetSubHeader(data + 2, static_cast<uint32_t>(headerLength));
  owned->SetData(data + 2 + headerLength, static_cast<uint32_t>(size - 2 - headerLength));
  AssetEntry& entry = bank.Entries(bank.AddEntry(std::move(owned)));

  std::unique_ptr<Model> model;
  try {
    model = std::make_unique<Model>(entry);
  } catch (const Myrel::FormatError&) {
    return 0;
  }
  if (model->LODCount() != model->SubHeader().LODCount()) std::abort();
  if (model->LODs(-1) != nullptr || model->LODs(static_cast<int32_t>(model->LODCount())) != nullptr) std::abort();

  std::vector<std::vector<uint8_t>> saved;
  try {
    saved = SavedLODs(*model);
    model->CompileToEntry(entry);
  } catch (const Myrel::Error&) {
    return 0;  // past the compile buffer or the texture list, or a model the format cannot hold
  }
  // The views are exercised on a copy of the last level, made from its written bytes, so that
  // the model compiled above stays the one that was read.
  ModelLOD scratch(saved.back());
  ExerciseViews(scratch);

  const Model reloaded(entry);
  if (reloaded.LODCount() != model->LODCount()) std::abort();
  if (SavedLODs(reloaded) != saved) std::abort();
  if (!(reloaded.SubHeader().textureIds == model->SubHeader().textureIds)) std::abort();
  return 0;
}
