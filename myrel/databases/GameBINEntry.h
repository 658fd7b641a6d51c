#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/common/ArchivesExport.h"

namespace Myrel::Archives {

class GameBINArchive;

// One record of a game definition database: its bytes, the name of the definition type that
// lays them out, and the record's own name (empty for a record without one) with its key.
// Records are shared (std::shared_ptr): the database lists them and callers may keep them.
// A loaded record keeps its bytes in the buffer of the block it was loaded from, shared with
// the other records of that block, until its data is replaced or disposed of; a record kept
// after its database is released keeps the memory of its block and of the blocks loaded beside
// it (2 MiB at most, unless one block needs more). A loaded XBox
// record turns its name into UTF-8 on the first call of Name(), so a record is used by one
// thread at a time, reading included.
class MYREL_ARCHIVES_API GameBINEntry {
 public:
  // Both copy `datalen` bytes of `data` (std::out_of_range when the span is shorter). The first
  // keys the record by the name CRC of `name`, the second by `nameEnum`.
  GameBINEntry(std::string definition, std::string name, bool isxbox, std::span<const uint8_t> data, int32_t datalen);
  GameBINEntry(std::string definition, std::string name, uint32_t nameEnum, bool isxbox, std::span<const uint8_t> data,
               int32_t datalen);
  // For the database loader: records share the strings of their definition and name with the
  // names table, and their bytes with their block, instead of copying them (`data` points at
  // the record's first byte; nullptr when `length` is 0). Only the database can make the tag.
  class SharedDefinition {
    friend class GameBINArchive;
    friend class GameBINEntry;
    SharedDefinition() = default;
  };
  GameBINEntry(SharedDefinition, std::shared_ptr<const std::string> definition, std::shared_ptr<const std::string> name,
               uint32_t nameEnum, bool isxbox, std::shared_ptr<uint8_t> data, int32_t length);
  // The same borrowing the strings and bytes, which must live as long as the record: the
  // database's loaded blocks hold their records together with what those borrow, so that
  // loading a record costs no allocation and no reference count of its own.
  // Inline, as the loader makes tens of thousands.
  GameBINEntry(SharedDefinition, const std::string& definition, const std::string& name, uint32_t nameEnum, bool isxbox,
               uint8_t* data, int32_t length)
      : m_IsXBox(isxbox),
        m_NameEnum(nameEnum),
        m_Data(data),
        m_Length(length),
        m_Definition(&definition),
        m_Name(&name) {}
  // The same for an XBox record, whose non-empty name is borrowed as stored in the block (8-bit,
  // without its zero byte) and turned into UTF-8 when first asked for: a save that writes it
  // back as it was never needs the UTF-8 form.
  GameBINEntry(SharedDefinition, const std::string& definition, std::string_view storedName, uint32_t nameEnum,
               bool isxbox, uint8_t* data, int32_t length)
      : m_IsXBox(isxbox),
        m_NameEnum(nameEnum),
        m_Data(data),
        m_Length(length),
        m_StoredNameLength(static_cast<uint32_t>(storedName.size())),
        m_StoredName(storedName.data()),
        m_Definition(&definition),
        m_Name(nullptr) {}
  ~GameBINEntry();
  GameBINEntry(const GameBINEntry&) = delete;
  GameBINEntry& operator=(const GameBINEntry&) = delete;

  bool IsXBox() const { return m_IsXBox; }
  void SetIsXBox(bool value) { m_IsXBox = value; }
  // Set when the data is replaced.
  bool IsNew() const { return m_IsNew; }
  int32_t Length() const { return m_Length; }
  uint32_t NameEnum() const { return m_NameEnum; }

  const std::string& Definition() const { return *m_Definition; }
  void SetDefinition(std::string definition);
  const std::string& Name() const { return m_Name != nullptr ? *m_Name : DecodeStoredName(); }
  // Also keys the record by the name CRC of the new name; the data is untouched (IsNew stays).
  void SetName(std::string name);

  // A copy of the data.
  std::vector<uint8_t> Data() const;
  // Replace the data with a copy and set IsNew.
  void SetData(std::span<const uint8_t> data);
  void SetData(const uint8_t* data, uint32_t length);
  // The record's own bytes, valid until the data is replaced or the record released.
  // nullptr when there are none.
  const uint8_t* GetData() const { return m_Data; }
  uint8_t* GetData() { return m_Data; }

  // Frees the data; may be called twice.
  void Dispose();

 private:
  friend class GameBINArchive;
  friend class GameBINWriter;

  const std::string& DecodeStoredName() const;
  // The name in its 8-bit form as loaded, while it has not been renamed; empty otherwise.
  std::string_view StoredName() const { return {m_StoredName, m_StoredNameLength}; }

  bool m_IsXBox;
  bool m_IsNew = false;
  uint32_t m_NameEnum;
  uint8_t* m_Data;  // the first of m_Length bytes
  int32_t m_Length;
  uint32_t m_StoredNameLength = 0;
  const char* m_StoredName = nullptr;
  const std::string* m_Definition;
  // nullptr until a stored name is first decoded.
  mutable const std::string* m_Name;
  // What keeps the bytes and strings above alive when the record does: its own copies or shares;
  // empty for what a record borrows. Held apart, and only by records that own something, so
  // that a loaded record, which borrows everything, stays small.
  struct Owners {
    std::shared_ptr<uint8_t> data;
    std::shared_ptr<const std::string> definition;
    std::shared_ptr<const std::string> name;
  };
  Owners& OwnersOf() const;
  mutable std::unique_ptr<Owners> m_Owners;

  // The database that lists the record, told of renames so that its name index stays right.
  GameBINArchive* m_Owner = nullptr;
  uint32_t m_Index = 0;
};

}  // namespace Myrel::Archives
