#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/databases/GameBINEntry.h"
#include "myrel/gamebin/ArrayMember.h"
#include "myrel/gamebin/Control.h"
#include "myrel/gamebin/Member.h"

namespace Myrel::ContentManagement::GameBIN {

// The layout of one kind of game database record:
//   3 flag bytes (0 = false, anything else = true)
//   with a CDef listing: uint16 count, then per entry uint32 CDefName (names table enumeration
//     value), int32 CDefDataEntry and int32 InheritedEntryID (record indexes)
//   each control in order: its header, then its members
// Bytes after the last control are not part of the layout.
class MYREL_CM_API DefinitionType {
 public:
  // The largest record that Write encodes.
  static constexpr int32_t kMaxRecordSize = 1048576;

  // A type without controls; with a CDef listing whose restrictions are not anchored.
  DefinitionType(bool hascdeflisting, std::string name);
  // Each control copied, same name and listing flag, a new empty CDef listing with anchored
  // restrictions; the flags start false.
  explicit DefinitionType(const DefinitionType& deftype);
  DefinitionType& operator=(const DefinitionType&) = delete;
  ~DefinitionType();

  // Appends a control; the type owns it.
  void AddControl(std::unique_ptr<Control> control);

  const std::string& Name() const { return m_Name; }
  bool HasCDefListing() const { return m_HasCDefListing; }
  // The list is fixed; the controls in it are editable.
  const std::vector<std::unique_ptr<Control>>& Controls() const { return m_Controls; }
  // None without a CDef listing.
  ArrayMember* CDefs() { return m_CDefs.get(); }
  const ArrayMember* CDefs() const { return m_CDefs.get(); }
  const Member* CDefCount() const { return m_CDefCount.get(); }

  bool Bool1() const { return m_Bool1; }
  bool Bool2() const { return m_Bool2; }
  bool Bool3() const { return m_Bool3; }
  void SetBool1(bool value) { m_Bool1 = value; }
  void SetBool2(bool value) { m_Bool2 = value; }
  void SetBool3(bool value) { m_Bool3 = value; }

  // Decodes a record of at most `length` bytes; returns the bytes consumed. Values decoded
  // before a failure stay. Failures are RecordErrors giving where the failing item starts.
  int32_t ReadIn(const uint8_t* data, int32_t length, bool IsXBox);
  int32_t ReadIn(std::span<const uint8_t> record, bool isXBox);
  // Decodes a database record's bytes in its database's format.
  int32_t ReadIn(const Archives::GameBINEntry& ent);
  // Encodes a record into at most `length` bytes; returns the bytes written. Flags are written
  // as 0 or 1 and the CDef count is set from the listing's entries.
  int32_t Write(uint8_t* data, int32_t length, bool IsXBox);
  // The record's bytes, at most kMaxRecordSize of them (larger fails with the underrun of the
  // first member that no longer fits).
  std::vector<uint8_t> Write(bool isXBox);
  // Encodes in the record's format and replaces its data with the bytes written; on failure the
  // record keeps its old data. A record longer than its schema loses the bytes beyond it.
  void Write(Archives::GameBINEntry& ent);
  // Like Write(ent), but the bytes of the record's old data beyond its schema follow the bytes
  // written, so that an edit keeps what the schema does not describe. `consumed` is what ReadIn
  // returned for the record's current data (std::out_of_range when outside it).
  void WriteKeepingTail(Archives::GameBINEntry& ent, int32_t consumed);

  // Decodes the record into this type, then lists each control and its items, CR LF line
  // breaks. Flags and the CDef listing are not listed.
  std::string Print(std::span<const uint8_t> record, bool isXBox);
  std::string Print(const Archives::GameBINEntry& ent);

 private:
  static std::shared_ptr<const MemberCollection> CDefEntry(const std::string& typeName, bool anchored);
  void BuildCDefListing(std::unique_ptr<Member> count, const MemberCollection& entry);

  bool m_Bool1 = false;
  bool m_Bool2 = false;
  bool m_Bool3 = false;
  bool m_HasCDefListing;
  std::string m_Name;
  std::unique_ptr<Member> m_CDefCount;
  std::unique_ptr<ArrayMember> m_CDefs;
  // The template of a listing entry in copies of this type, which all share it.
  std::shared_ptr<const MemberCollection> m_CopiesCDefEntry;
  std::vector<std::unique_ptr<Control>> m_Controls;
};

}  // namespace Myrel::ContentManagement::GameBIN
