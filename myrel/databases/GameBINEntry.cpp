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
    : GameBINEntry(SharedDefinition{}, std::make_shared<const std::string>(std::move(definition)),
                   std::make_shared<const std::string>(std::move(name)), nameEnum, isxbox, CopyOf(data, datalen),
                   datalen) {}

GameBINEntry::GameBINEntry(SharedDefinition, std::shared_ptr<const std::string> definition,
                           std::shared_ptr<const std::string> name, uint32_t nameEnum, bool isxbox,
                           std::shared_ptr<uint8_t> data, int32_t length)
    : m_IsXBox(isxbox),
      m_NameEnum(nameEnum),
      m_Data(data.get()),
      m_Length(length),
      m_Definition(definition.get()),
      m_Name(name.get()),
      m_DataOwner(std::move(data)),
      m_DefinitionOwner(std::move(definition)),
      m_NameOwner(std::move(name)) {}

GameBINEntry::GameBINEntry(SharedDefinition, const std::string& definition, const std::string& name, uint32_t nameEnum,
                           bool isxbox, uint8_t* data, int32_t length)
    : m_IsXBox(isxbox),
      m_NameEnum(nameEnum),
      m_Data(data),
      m_Length(length),
      m_Definition(&definition),
      m_Name(&name) {}

void GameBINEntry::SetDefinition(std::string definition) {
  m_DefinitionOwner = std::make_shared<const std::string>(std::move(definition));
  m_Definition = m_DefinitionOwner.get();
}

GameBINEntry::~GameBINEntry() { Dispose(); }

void GameBINEntry::SetName(std::string name) {
  // The old name stays alive until the database's index has moved the record off it.
  const auto oldOwner = std::exchange(m_NameOwner, std::make_shared<const std::string>(std::move(name)));
  const std::string* oldName = std::exchange(m_Name, m_NameOwner.get());
  const uint32_t oldEnum = std::exchange(m_NameEnum, NameCRC(*m_Name));
  if (m_Owner != nullptr) m_Owner->EntryRenamed(*this, *oldName, oldEnum);
}

std::vector<uint8_t> GameBINEntry::Data() const {
  if (m_Length == 0) return {};
  return std::vector<uint8_t>(m_Data, m_Data + m_Length);
}

void GameBINEntry::SetData(std::span<const uint8_t> data) {
  m_DataOwner = CopyOf(data, static_cast<int64_t>(data.size()));
  m_Data = m_DataOwner.get();
  m_Length = static_cast<int32_t>(data.size());
  m_IsNew = true;
}

void GameBINEntry::SetData(const uint8_t* data, uint32_t length) {
  if (data == nullptr && length > 0) throw Error("record data: a null buffer of " + std::to_string(length) + " bytes");
  SetData(std::span<const uint8_t>(data, length));
}

void GameBINEntry::Dispose() {
  m_DataOwner.reset();
  m_Data = nullptr;
  m_Length = 0;
}

}  // namespace Myrel::Archives
