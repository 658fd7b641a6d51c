/*
 * Cuts an asset entry into levels of detail and puts them back together. The constructor parses
 * the sub-header first, because its sizes decide which slice of the data each level loads from;
 * CompileToEntry goes the other way through ModelCompiler. The sub-header pointer also marks
 * whether the model is usable: once Dispose has reset it, SubHeader and CompileToEntry raise an
 * error.
 */
#include "myrel/models/Model.h"

#include <stdexcept>

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/common/Error.h"
#include "myrel/models/ModelCompiler.h"

namespace Myrel::ContentManagement {

namespace {

// "graphics.big: entry 'MESH_HERO' (ID 7)", for errors that name where the bytes came from.
std::string DescribeEntry(const Archives::AssetEntry& ent) {
  const std::string& file = ent.Archive().OriginalFileName();
  return (file.empty() ? std::string() : file + ": ") + "entry '" + ent.DevSymbolName() + "' (ID " +
         std::to_string(ent.ID()) + ")";
}

}  // namespace

Model::Model(Archives::AssetEntry& ent, Archives::BIGArchive* textures) {
  const std::string entry = DescribeEntry(ent);
  const std::vector<uint8_t> subHeader = ent.SubHeader();
  m_SubHeader = std::make_unique<ModelSubHeader>(subHeader, entry + " sub-header");
  const std::span<const uint8_t> data(ent.GetData(), ent.Length());
  const std::string source = entry + " data";
  const auto ranges = m_SubHeader->LODRanges(data.size(), source);
  for (size_t i = 0; i < ranges.size(); ++i) {
    const auto [offset, length] = ranges[i];
    // The slice's offset goes along so that a level can report positions within the entry's whole
    // data instead of within its slice.
    m_LODs.push_back(std::make_unique<ModelLOD>(data.subspan(offset, length), textures,
                                                source + ", LOD " + std::to_string(i), offset));
  }
}

Model::~Model() { Dispose(); }

ModelLOD* Model::LODs(int32_t index) const {
  // A negative index wraps to a huge one, -1 to 4294967295, so the single comparison rejects it
  // too.
  const auto i = static_cast<uint32_t>(index);
  return i < m_LODs.size() ? m_LODs[i].get() : nullptr;
}

void Model::SetLODs(int32_t index, std::unique_ptr<ModelLOD> lod) {
  const auto i = static_cast<uint32_t>(index);
  // Tested before the null check, so a null level at a bad index is ignored rather than raised.
  if (i >= m_LODs.size()) return;
  if (!lod) throw std::invalid_argument("model: a level of detail cannot be replaced by none");
  m_LODs[i] = std::move(lod);
}

Archives::BIGArchive* Model::TextureArchive() const { return m_LODs.empty() ? nullptr : m_LODs[0]->TextureArchive(); }

void Model::SetTextureArchive(Archives::BIGArchive* textures) {
  for (auto& lod : m_LODs) lod->SetTextureArchive(textures);
}

const ModelSubHeader& Model::SubHeader() const {
  RequireNotDisposed();
  return *m_SubHeader;
}

void Model::CompileToEntry(Archives::AssetEntry& ent) {
  RequireNotDisposed();
  std::vector<CompiledModel*> lods;
  for (auto& lod : m_LODs) lods.push_back(&lod->GetCompiledModel());
  // Compiled into a copy, so that a failure leaves the sub-header as it was.
  ModelSubHeader subHeader = *m_SubHeader;
  const std::vector<uint8_t> data = ModelCompiler::Compile(lods, subHeader);
  const std::vector<uint8_t> subHeaderBytes = subHeader.WriteToBuffer();
  // Both byte vectors are complete before the entry is touched, so levels that do not fit are
  // reported while it still holds its old data.
  ent.SetData(data);
  ent.SetSubHeader(subHeaderBytes);
  *m_SubHeader = std::move(subHeader);
}

// The destructor runs this too, possibly a second time: the loop then finds no levels and the
// reset has nothing to free.
void Model::Dispose() {
  for (auto& lod : m_LODs) lod->Dispose();
  m_LODs.clear();
  m_SubHeader.reset();
}

void Model::RequireNotDisposed() const {
  if (!m_SubHeader) throw Error("model: used after Dispose");
}

}  // namespace Myrel::ContentManagement
