#include "myrel/databases/GameBINEntry.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "myrel/common/Error.h"
#include "myrel/common/NameCRC.h"
#include "myrel/databases/GameBINArchive.h"

namespace Myrel::Archives {

namespace {

std::shared_ptr<uint8_t> CopyOf(std::span<const uint8_t> data, int64_t length) {
  if (length < 0 || static_cast<uint64_t>(length) > data.size()) {
    throw std::out_of_range("record data of " + std::to_string(length) + " bytes asked from a buffer of " +
                            std::to_string(data.size()));
  }
  if (length > std::numeric_limits<int32_t>::max()) {
    throw std::out_of_range("record data of " + std::to_string(length) + " bytes is too long");
  }
  if (length == 0) return nullptr;
  const auto copy = std::make_shared<uint8_t[]>(static_cast<size_t>(length));
  std::memcpy(copy.get(), data.data(), static_cast<size_t>(length));
  return {copy, copy.get()};
}

}  // namespace

GameBINEntry::GameBINEntry(std::string definition, std::string name, bool isxbox, std::span<const uint8_t> data,
                           int32_t datalen)
    : GameBINEntry(std::move(definition), name, NameCRC(name), isxbox, data, datalen) {}

GameBINEntry::GameBINEntry(std::string definition, std::string name, uint32_t nameEnum, bool isxbox,
                           std::span<const uint8_t> data, int32_t datalen)
    : m_IsXBox(isxbox),
      m_NameEnum(nameEnum),
      m_Data(CopyOf(data, datalen)),
      m_Length(datalen),
      m_Definition(std::make_shared<const std::string>(std::move(definition))),
      m_Name(std::make_shared<const std::string>(std::move(name))) {}

GameBINEntry::GameBINEntry(SharedDefinition, std::shared_ptr<const std::string> definition,
                           std::shared_ptr<const std::string> name, uint32_t nameEnum, bool isxbox,
                           std::shared_ptr<uint8_t> data, int32_t length)
    : m_IsXBox(isxbox),
      m_NameEnum(nameEnum),
      m_Data(std::move(data)),
      m_Length(length),
      m_Definition(std::move(definition)),
      m_Name(std::move(name)) {}

void GameBINEntry::SetDefinition(std::string definition) {
  m_Definition = std::make_shared<const std::string>(std::move(definition));
}

GameBINEntry::~GameBINEntry() { Dispose(); }

void GameBINEntry::SetName(std::string name) {
  const auto oldName = std::exchange(m_Name, std::make_shared<const std::string>(std::move(name)));
  const uint32_t oldEnum = std::exchange(m_NameEnum, NameCRC(*m_Name));
  if (m_Owner != nullptr) m_Owner->EntryRenamed(*this, *oldName, oldEnum);
}

std::vector<uint8_t> GameBINEntry::Data() const {
  if (m_Length == 0) return {};
  return std::vector<uint8_t>(m_Data.get(), m_Data.get() + m_Length);
}

void GameBINEntry::SetData(std::span<const uint8_t> data) {
  m_Data = CopyOf(data, static_cast<int64_t>(data.size()));
  m_Length = static_cast<int32_t>(data.size());
  m_IsNew = true;
}

void GameBINEntry::SetData(const uint8_t* data, uint32_t length) {
  if (data == nullptr && length > 0) throw Error("record data: a null buffer of " + std::to_string(length) + " bytes");
  SetData(std::span<const uint8_t>(data, length));
}

void GameBINEntry::Dispose() {
  m_Data.reset();
  m_Length = 0;
}

}  // namespace Myrel::Archives
