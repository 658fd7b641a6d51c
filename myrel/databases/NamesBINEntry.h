#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

// One name of the names table: its position in the table (Offset, counted from the end of the
// 20-byte header), its 32-bit key (Enum) and its text (UTF-8; stored as 8-bit Windows-1252).
class MYREL_ARCHIVES_API NamesBINEntry {
 public:
  // The key is the name CRC of the name.
  NamesBINEntry(uint32_t offset, std::string name);
  NamesBINEntry(uint32_t offset, std::span<const uint8_t> name);
  // The key as given (a name loaded from a file keeps the key stored with it).
  NamesBINEntry(uint32_t offset, uint32_t enumval, std::span<const uint8_t> name);
  // The key and the text as given, the text shared.
  NamesBINEntry(uint32_t offset, uint32_t enumval, std::shared_ptr<const std::string> name);

  uint32_t Offset() const { return m_Offset; }
  uint32_t Enum() const { return m_Enum; }
  const std::string& Name() const { return *m_Name; }
  // The name's text as a shared string, for records that carry the name without a copy.
  const std::shared_ptr<const std::string>& SharedName() const { return m_Name; }

 private:
  uint32_t m_Offset;
  uint32_t m_Enum;
  std::shared_ptr<const std::string> m_Name;
};

}  // namespace Myrel::Archives
