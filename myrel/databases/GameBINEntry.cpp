/*
 * Creates, renames, refills and empties a record whose strings and bytes are reached through raw
 * pointers, either to borrowed memory or to memory the record holds itself. What the record owns
 * sits in a separate block made on first need. Each replacement stores the new owner there and
 * then points the raw field at it, so the two must change together. A rename also rekeys the
 * record and then tells the database that lists it, if there is one.
 */
#include "myrel/databases/GameBINEntry.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "myrel/common/CodePage.h"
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

// The name is copied, not moved, because NameCRC reads it in the same argument list, whose order
// of evaluation is not fixed.
GameBINEntry::GameBINEntry(std::string definition, std::string name, bool isxbox, std::span<const uint8_t> data,
                           int32_t datalen)
    : GameBINEntry(std::move(definition), name, NameCRC(name), isxbox, data, datalen) {}

GameBINEntry::GameBINEntry(std::string definition, std::string name, uint32_t nameEnum, bool isxbox,
                           std::span<const uint8_t> data, int32_t datalen)
    : GameBINEntry(SharedDefinition{}, std::make_shared<const std::string>(std::move(definition)),
                   std::make_shared<const std::string>(std::move(name)), nameEnum, isxbox, CopyOf(data, datalen),
                   datalen) {}

// The raw pointers are read before the shared pointers are moved away: m_Owners is declared after
// them, and members are initialised in declaration order.
GameBINEntry::GameBINEntry(SharedDefinition, std::shared_ptr<const std::string> definition,
                           std::shared_ptr<const std::string> name, uint32_t nameEnum, bool isxbox,
                           std::shared_ptr<uint8_t> data, int32_t length)
    : m_IsXBox(isxbox),
      m_NameEnum(nameEnum),
      m_Data(data.get()),
      m_Length(length),
      m_Definition(definition.get()),
      m_Name(name.get()),
      m_Owners(std::make_unique<Owners>(Owners{std::move(data), std::move(definition), std::move(name)})) {}

GameBINEntry::Owners& GameBINEntry::OwnersOf() const {
  if (!m_Owners) m_Owners = std::make_unique<Owners>();
  return *m_Owners;
}

const std::string& GameBINEntry::DecodeStoredName() const {
  auto& owner = OwnersOf().name;
  // m_StoredName stays set, so the 8-bit form can still be read after decoding; SetName is what
  // drops it.
  owner = std::make_shared<const std::string>(CodePage::ToUtf8(StoredName()));
  m_Name = owner.get();
  return *m_Name;
}

void GameBINEntry::SetDefinition(std::string definition) {
  auto& owner = OwnersOf().definition;
  owner = std::make_shared<const std::string>(std::move(definition));
  m_Definition = owner.get();
}

GameBINEntry::~GameBINEntry() { Dispose(); }

void GameBINEntry::SetName(std::string name) {
  // The old name stays alive until the database's index has moved the record off it.
  const std::string* oldName = &Name();
  auto& owner = OwnersOf().name;
  const auto oldOwner = std::exchange(owner, std::make_shared<const std::string>(std::move(name)));
  m_Name = owner.get();
  m_StoredName = nullptr;
  m_StoredNameLength = 0;
  // The old key is kept for the call below, because the record already carries its new name and
  // key when the database hears of the rename.
  const uint32_t oldEnum = std::exchange(m_NameEnum, NameCRC(*m_Name));
  if (m_Owner != nullptr) m_Owner->EntryRenamed(*this, *oldName, oldEnum);
}

std::vector<uint8_t> GameBINEntry::Data() const {
  if (m_Length == 0) return {};
  return std::vector<uint8_t>(m_Data, m_Data + m_Length);
}

void GameBINEntry::SetData(std::span<const uint8_t> data) {
  // Copied before the old bytes are let go, so the span may lie inside this record's own data, and
  // a throw leaves the record as it was.
  auto copy = CopyOf(data, static_cast<int64_t>(data.size()));
  auto& owner = OwnersOf().data;
  owner = std::move(copy);
  m_Data = owner.get();
  m_Length = static_cast<int32_t>(data.size());
  m_IsNew = true;
}

void GameBINEntry::SetData(const uint8_t* data, uint32_t length) {
  if (data == nullptr && length > 0) throw Error("record data: a null buffer of " + std::to_string(length) + " bytes");
  SetData(std::span<const uint8_t>(data, length));
}

void GameBINEntry::Dispose() {
  // Borrowed bytes have no owner here, so for them only the pointer is dropped. Name, definition
  // and IsNew stay.
  if (m_Owners) m_Owners->data.reset();
  m_Data = nullptr;
  m_Length = 0;
}

}  // namespace Myrel::Archives
