#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "myrel/archives/AssetArchive.h"
#include "myrel/archives/BBBBank.h"
#include "myrel/archives/BBBHeader.h"
#include "myrel/archives/CopyOnWriteHeader.h"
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

  int32_t ContentType() const override { return Header().ContentType; }
  // The file header as it stands: the one read from the file (or built for an archive created
  // in memory), or its edited copy once Magic or Version was set.
  const BBBHeader& Header() const { return m_Header.Current(); }
  const BBBHeader& SourceHeader() const { return *m_Header.Source(); }
  const std::optional<BBBHeader>& RecompileHeader() const { return m_Header.Recompiled(); }

  // The magic and version a recompile writes: "BBBB" and 117 in archives created in memory,
  // carried over from the file otherwise. Setting them does not count as a modification.
  uint32_t Magic() const { return Header().Magic; }
  void SetMagic(uint32_t value) { m_Header.Edit().Magic = value; }
  uint32_t Version() const { return Header().Version; }
  void SetVersion(uint32_t value) { m_Header.Edit().Version = value; }

  BBBBank& operator[](int32_t index) const;

  // Only BBBBank objects belong in a BBB archive.
  int32_t AddBank(std::unique_ptr<AssetBank> ent) override;

  void Recompile(const std::string& newfile) override;
  void Dispose() override;

 private:
  BBBBank& Bank(size_t index) const { return static_cast<BBBBank&>(*m_Banks[index]); }

  CopyOnWriteHeader<BBBHeader> m_Header;
};

}  // namespace Myrel::Archives
