#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/gamebin/Control.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/MemberCollection.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace Myrel::ContentManagement::GameBIN {

// The schema of the game database records, loaded from an XML definition listing:
//
//   <MyrelExplorerDefinitionListing>
//     <ControlStructures>
//       <Control name="Body" id="1A2B">               id in hexadecimal digits only
//         <Member name="Count" type="byte" comments="..."/>
//         <Member name="Model" type="UINT"><Link to="ModelID" restriction="^BLD_"/></Member>
//         <Array name="Items" elementcount="Count">  counted by an earlier Member of this list
//           <Member name="Item" type="int"/>
//         </Array>
//       </Control>
//     </ControlStructures>
//     <DefinitionTypes>
//       <DefinitionType name="CREATURE" hasCDefListing="true">
//         <ControlInstance id="1A2B"/>                or name="Body"
//       </DefinitionType>
//     </DefinitionTypes>
//   </MyrelExplorerDefinitionListing>
//
// Control instances may refer to controls whatever the order of the two sections. Lookups take
// the first match in document order and hand out blank deep copies owned by the caller; the
// database never changes after loading.
class MYREL_CM_API DefinitionDB {
 public:
  // Arrays nest to at most this depth.
  static constexpr int kMaxArrayDepth = 100;

  // Loads the listing; all or nothing. A file that cannot be read raises std::system_error; a
  // malformed document, a missing required attribute or an unparsable value raises
  // Myrel::FormatError with the offset in the file; a control instance that names no control
  // raises Myrel::Error "Error reading DefinitionType[...]...".
  explicit DefinitionDB(const std::filesystem::path& filename);
  // The same for a listing held in memory; `source` names it in errors.
  static std::unique_ptr<DefinitionDB> FromText(std::string_view xml, std::string source = "definition listing");
  ~DefinitionDB();
  DefinitionDB(const DefinitionDB&) = delete;
  DefinitionDB& operator=(const DefinitionDB&) = delete;

  // A blank copy of the first definition type named exactly `name`, or none.
  std::unique_ptr<DefinitionType> GetDefinition(std::string_view name) const;
  // A blank copy of the first control with this ID or exactly this name, or none.
  std::unique_ptr<Control> GetControl(uint32_t id) const;
  std::unique_ptr<Control> GetControl(std::string_view name) const;
  // The database's own controls in document order (not copies).
  const std::vector<const Control*>& Controls() const { return m_ReadOnlyControls; }
  // The database's own definition types in document order, to list them (not copies; read
  // records with the copies GetDefinition hands out).
  const std::vector<const DefinitionType*>& Definitions() const { return m_ReadOnlyDefinitions; }

  // Empties both lists; the database is not used afterwards.
  void Dispose();

 private:
  DefinitionDB() = default;
  void Load(std::span<const uint8_t> bytes);
  void LoadDefs(const pugi::xml_document& document);
  void LoadControls(const pugi::xml_node& section);
  void LoadDefinitionTypes(const pugi::xml_node& section);
  void LoadMemberCollection(const pugi::xml_node& first, MemberCollection& collection, int depth);

  std::string m_Source;
  std::vector<std::unique_ptr<Control>> m_Controls;
  std::vector<const Control*> m_ReadOnlyControls;
  std::vector<std::unique_ptr<DefinitionType>> m_Definitions;
  std::vector<const DefinitionType*> m_ReadOnlyDefinitions;
};

}  // namespace Myrel::ContentManagement::GameBIN
