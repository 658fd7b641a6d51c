/*
 * Two chained builders for tests of records. SchemaBuilder adds members to a collection that it
 * only refers to, and Array hands back another builder for the members inside the array.
 * RecordBytes collects the matching bytes in the order of the calls; it knows nothing of the
 * schema, so the caller has to keep the two in step.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/gamebin/ArrayMember.h"
#include "myrel/gamebin/Control.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/Member.h"
#include "myrel/gamebin/MemberCollection.h"

namespace Myrel::Testing {

// Builds schemas in code: members, arrays counted by a named earlier member, controls.
class SchemaBuilder {
 public:
  using MemberType = ContentManagement::GameBIN::MemberType;
  using Member = ContentManagement::GameBIN::Member;
  using MemberCollection = ContentManagement::GameBIN::MemberCollection;
  using ArrayMember = ContentManagement::GameBIN::ArrayMember;
  using Link = ContentManagement::GameBIN::Link;

  // The collection must outlive the builder; copies of a builder add to the same one.
  explicit SchemaBuilder(MemberCollection& collection) : m_Collection(collection) {}

  SchemaBuilder& Add(MemberType type, std::string name, std::shared_ptr<const Link> link = nullptr) {
    m_Collection.AddMember(std::make_unique<Member>(type, std::move(name), std::nullopt, std::move(link)));
    return *this;
  }

  // An array counted by the member `countName` already added; returns a builder for its template.
  SchemaBuilder Array(std::string name, std::string_view countName) {
    // Looked up before anything is added, so a wrong name throws and leaves the schema unchanged.
    Member* count = m_Collection.GetMemberByName(countName);
    if (count == nullptr) throw std::logic_error("no count member " + std::string(countName));
    auto& arr = m_Collection.AddArrayMember(std::make_unique<ArrayMember>(std::move(name), std::nullopt, *count));
    // Calls chained after Array go into the element template. To continue with the outer members,
    // use the outer builder again.
    return SchemaBuilder(arr.ElementMembers());
  }

 private:
  MemberCollection& m_Collection;
};

// Little-endian record bytes written field by field.
class RecordBytes {
 public:
  RecordBytes& Bytes(std::initializer_list<uint8_t> bytes) {
    m_Data.insert(m_Data.end(), bytes);
    return *this;
  }
  RecordBytes& U8(uint8_t v) { return Raw(v); }
  RecordBytes& U16(uint16_t v) { return Raw(v); }
  RecordBytes& U32(uint32_t v) { return Raw(v); }
  RecordBytes& I32(int32_t v) { return Raw(v); }
  RecordBytes& F32(float v) { return Raw(v); }
  RecordBytes& F64(double v) { return Raw(v); }
  // Text with a closing zero byte and no length.
  RecordBytes& Z(std::string_view bytes) {
    m_Data.insert(m_Data.end(), bytes.begin(), bytes.end());
    m_Data.push_back(0);
    return *this;
  }
  RecordBytes& Flags(uint8_t a = 0, uint8_t b = 0, uint8_t c = 0) { return Bytes({a, b, c}); }
  // The ID goes in with its high byte first, unlike the numbers above. 0x1A2B3C4D gives 1A 2B 3C
  // 4D, or just 1A for Xbox.
  RecordBytes& Header(uint32_t id, bool isXBox) {
    if (isXBox) return U8(static_cast<uint8_t>(id >> 24));
    return Bytes({static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 8),
                  static_cast<uint8_t>(id)});
  }

  // Refers to the builder's own bytes, so it must not be kept longer than the builder.
  const std::vector<uint8_t>& Data() const { return m_Data; }
  operator const std::vector<uint8_t>&() const { return m_Data; }

 private:
  // Copies the value as it lies in memory, which is little-endian on a little-endian machine.
  template <typename T>
  RecordBytes& Raw(T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    m_Data.insert(m_Data.end(), bytes, bytes + sizeof(T));
    return *this;
  }

  std::vector<uint8_t> m_Data;
};

}  // namespace Myrel::Testing
