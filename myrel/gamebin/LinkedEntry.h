#pragma once

#include <memory>
#include <string>

#include "myrel/archives/AssetEntry.h"
#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/databases/GameBINEntry.h"
#include "myrel/databases/NamesBINEntry.h"

namespace Myrel::ContentManagement::GameBIN {

// What a linked number refers to: an asset entry, a game definition record or a name of the
// names table. Non-owning for assets and names (valid while their archive is open); records are
// shared.
class MYREL_CM_API LinkedEntry {
 public:
  explicit LinkedEntry(Archives::AssetEntry& asset) : m_Asset(&asset) {}
  explicit LinkedEntry(std::shared_ptr<Archives::GameBINEntry> record) : m_Record(std::move(record)) {}
  explicit LinkedEntry(const Archives::NamesBINEntry& name) : m_Name(&name) {}

  // Exactly one of the three is set.
  Archives::AssetEntry* Asset() const { return m_Asset; }
  const std::shared_ptr<Archives::GameBINEntry>& Record() const { return m_Record; }
  const Archives::NamesBINEntry* Name() const { return m_Name; }

  // The name an editor shows: an asset's symbol name, a record's or a names entry's name.
  std::string ShownName() const {
    if (m_Asset != nullptr) return m_Asset->DevSymbolName();
    if (m_Record != nullptr) return m_Record->Name();
    return m_Name->Name();
  }

 private:
  Archives::AssetEntry* m_Asset = nullptr;
  std::shared_ptr<Archives::GameBINEntry> m_Record;
  const Archives::NamesBINEntry* m_Name = nullptr;
};

}  // namespace Myrel::ContentManagement::GameBIN
