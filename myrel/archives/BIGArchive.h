#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/BIGBank.h"
#include "myrel/archives/BIGHeader.h"
#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

// A BIG archive: a 16-byte header, entry data, each bank's entry table, and the bank table of
// named banks at the end, where the header points.
class MYREL_ARCHIVES_API BIGArchive : public AssetArchive {
 public:
  // An archive created in memory: no file, no banks.
  explicit BIGArchive(int32_t type);
  // Opens `filename` (held open until Close) and reads every bank record and entry header.
  explicit BIGArchive(const std::string& filename, OpenMode mode = OpenMode::ReadWrite);
  ~BIGArchive() override;

  int32_t ContentType() const override { return m_SourceHeader.ContentType; }
  const BIGHeader& Header() const { return m_SourceHeader; }
  const std::optional<BIGHeader>& RecompileHeader() const { return m_RecompileHeader; }

  BIGBank& operator[](int32_t index) const;
  // The first bank whose name is exactly `name`; nullptr when none.
  BIGBank* operator[](const std::string& name) const;
  BIGBank* FindBankByID(uint32_t id) const;
  BIGBank* FindBankByName(const std::string& name) const;

  // Only BIGBank objects belong in a BIG archive.
  int32_t AddBank(std::unique_ptr<AssetBank> ent) override;

  void Recompile(const std::string& newfile) override;
  void Dispose() override;

 private:
  BIGBank& Bank(size_t index) const { return static_cast<BIGBank&>(*m_Banks[index]); }

  BIGHeader m_SourceHeader;
  std::optional<BIGHeader> m_RecompileHeader;
};

}  // namespace Myrel::Archives
