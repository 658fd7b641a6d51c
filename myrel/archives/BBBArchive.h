#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/BBBBank.h"
#include "myrel/archives/BBBHeader.h"
#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

// A BBB archive: a 12-byte header with the bank table right behind it, entry data from the end
// of the header area, then each bank's entry table.
class MYREL_ARCHIVES_API BBBArchive : public AssetArchive {
 public:
  // An archive created in memory: no file, no banks.
  explicit BBBArchive(int32_t type);
  // Opens `filename` (held open until Close) and reads every bank header and entry header.
  explicit BBBArchive(const std::string& filename, OpenMode mode = OpenMode::ReadWrite);
  ~BBBArchive() override;

  int32_t ContentType() const override { return m_SourceHeader.ContentType; }
  const BBBHeader& Header() const { return m_SourceHeader; }
  const std::optional<BBBHeader>& RecompileHeader() const { return m_RecompileHeader; }

  BBBBank& operator[](int32_t index) const;

  // Only BBBBank objects belong in a BBB archive.
  int32_t AddBank(std::unique_ptr<AssetBank> ent) override;

  void Recompile(const std::string& newfile) override;
  void Dispose() override;

 private:
  BBBBank& Bank(size_t index) const { return static_cast<BBBBank&>(*m_Banks[index]); }

  BBBHeader m_SourceHeader;
  std::optional<BBBHeader> m_RecompileHeader;
};

}  // namespace Myrel::Archives
