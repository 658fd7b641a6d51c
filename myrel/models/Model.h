#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/models/ModelLOD.h"
#include "myrel/models/ModelSubHeader.h"

namespace Myrel::Archives {
class AssetEntry;
class BIGArchive;
}  // namespace Myrel::Archives

namespace Myrel::ContentManagement {

// A model asset entry: its sub-header and its levels of detail, which lie back to back in the
// entry's data as the sub-header's LOD sizes cut it. Edits stay in the levels until
// CompileToEntry writes them, with a regenerated sub-header, into an entry.
class MYREL_CM_API Model {
 public:
  // Reads the sub-header and every level of detail of `ent`; `textures` is handed to each level.
  // Raises Myrel::FormatError, naming the entry and the offset in its sub-header or data, when
  // the sub-header is short, its LOD sizes run past the data or a level does not load.
  explicit Model(Archives::AssetEntry& ent, Archives::BIGArchive* textures = nullptr);
  ~Model();

  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  uint32_t LODCount() const { return static_cast<uint32_t>(m_LODs.size()); }
  // The level at `index`, or none when `index`, taken as unsigned, is not below LODCount.
  ModelLOD* LODs(int32_t index) const;
  // Replaces the level at `index`; an index out of range is ignored.
  void SetLODs(int32_t index, std::unique_ptr<ModelLOD> lod);

  // LOD 0's texture archive; setting hands the archive to every level.
  Archives::BIGArchive* TextureArchive() const;
  void SetTextureArchive(Archives::BIGArchive* textures);

  const ModelSubHeader& SubHeader() const;

  // Writes every level back to back as `ent`'s data, records their sizes and the textures the
  // materials use (base, bump map and reflect IDs, level by level and material by material) in
  // the sub-header, and sets it as `ent`'s sub-header. Raises Myrel::Error, leaving `ent` and
  // the sub-header unchanged, when the levels need more than the 1,048,576-byte compile buffer
  // or use more than 256 textures.
  void CompileToEntry(Archives::AssetEntry& ent);

  // Releases the sub-header and the levels (every view refers to nothing afterwards); the model
  // is not used after that. Calling it again does nothing.
  void Dispose();

 private:
  void RequireNotDisposed() const;

  std::vector<std::unique_ptr<ModelLOD>> m_LODs;
  std::unique_ptr<ModelSubHeader> m_SubHeader;
};

}  // namespace Myrel::ContentManagement
