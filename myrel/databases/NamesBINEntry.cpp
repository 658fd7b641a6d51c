/*
 * Constructs table entries from UTF-8 text, from stored 8-bit bytes or from text already shared,
 * computing the key from the name unless one is given.
 */
#include "myrel/databases/NamesBINEntry.h"

#include <utility>

#include "myrel/common/CodePage.h"
#include "myrel/common/NameCRC.h"

namespace Myrel::Archives {

namespace {
std::shared_ptr<const std::string> TextOfBytes(std::span<const uint8_t> name) {
  return std::make_shared<const std::string>(
      CodePage::ToUtf8({reinterpret_cast<const char*>(name.data()), name.size()}));
}
}  // namespace

// Members are initialised in declaration order, m_Enum before m_Name, so the CRC reads `name`
// before it is moved away.
NamesBINEntry::NamesBINEntry(uint32_t offset, std::string name)
    : m_Offset(offset), m_Enum(NameCRC(name)), m_Name(std::make_shared<const std::string>(std::move(name))) {}

// The key comes from the bytes as stored, not from their UTF-8 conversion.
NamesBINEntry::NamesBINEntry(uint32_t offset, std::span<const uint8_t> name)
    : m_Offset(offset), m_Enum(NameCRCOfBytes(name)), m_Name(TextOfBytes(name)) {}

NamesBINEntry::NamesBINEntry(uint32_t offset, uint32_t enumval, std::span<const uint8_t> name)
    : m_Offset(offset), m_Enum(enumval), m_Name(TextOfBytes(name)) {}

NamesBINEntry::NamesBINEntry(uint32_t offset, uint32_t enumval, std::shared_ptr<const std::string> name)
    : m_Offset(offset), m_Enum(enumval), m_Name(std::move(name)) {}

}  // namespace Myrel::Archives
