/*
 * Loads an XML listing of controls and definition types into memory and hands out copies of them
 * by name or ID. Load parses the bytes, then reads the controls, and only then the definition
 * types, because each type resolves its control references against the controls already loaded.
 * The raw pointer lists are filled last, from the objects the database owns. Lookups scan in
 * document order and return a new copy, or null when nothing matches, so callers can change the
 * result without touching the database.
 */
#include "myrel/gamebin/DefinitionDB.h"

#include <pugixml.hpp>

#include <cstring>
#include <optional>

#include "myrel/common/Error.h"
#include "myrel/common/Files.h"
#include "myrel/gamebin/ArrayMember.h"
#include "myrel/gamebin/internal/EnumNames.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {

constexpr const char* kListingElement = "MyrelExplorerDefinitionListing";

// Reads the attributes of one element, failing with the element's offset in the file.
class ElementReader {
 public:
  // Keeps references only, so the node and the source name must outlive the reader.
  ElementReader(const pugi::xml_node& node, const std::string& source) : m_Node(node), m_Source(source) {}

  [[noreturn]] void Fail(const std::string& detail) const {
    // pugixml gives a negative offset when it has no position for the node; 0 is reported then,
    // since the cast would otherwise yield a huge number.
    const ptrdiff_t offset = m_Node.offset_debug();
    std::string element = m_Node.name();
    if (const pugi::xml_attribute name = m_Node.attribute("name")) element += " \"" + std::string(name.value()) + "\"";
    throw FormatError(m_Source, offset < 0 ? 0 : static_cast<uint64_t>(offset), element + ": " + detail);
  }

  std::optional<std::string> Optional(const char* name) const {
    const pugi::xml_attribute attribute = m_Node.attribute(name);
    // A missing attribute gives nullopt, while one that is present but empty gives an empty
    // string, so Required accepts name="".
    if (!attribute) return std::nullopt;
    return std::string(attribute.value());
  }

  std::string Required(const char* name) const {
    auto value = Optional(name);
    if (!value) Fail(std::string("the required attribute \"") + name + "\" is missing");
    return *value;
  }

  // Hexadecimal digits only: no prefix, sign or blanks; at most FFFFFFFF.
  uint32_t Hex(const std::string& text) const {
    // Without this test an empty text would skip the loop and come out as ID 0.
    if (text.empty()) Fail("an empty id");
    uint64_t value = 0;
    for (const char c : text) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) Fail("the id \"" + text + "\" is not hexadecimal digits");
      // For "1A" the value goes from 1 to 1 * 16 + 10 = 26.
      value = value * 16 + static_cast<uint64_t>(digit);
      // Tested after each digit, so the 64-bit value cannot overflow however long the text is;
      // "100000000" fails at its ninth digit.
      if (value > 0xFFFFFFFFu) Fail("the id \"" + text + "\" exceeds 32 bits");
    }
    return static_cast<uint32_t>(value);
  }

  bool Boolean(const char* name) const {
    const std::string text = Required(name);
    // The trimmed view points into text, which has to stay alive while it is compared. The error
    // message quotes the untrimmed text.
    const std::string_view trimmed = EnumNames::TrimBlanks(text);
    if (EnumNames::EqualIgnoringCase(trimmed, "true")) return true;
    if (EnumNames::EqualIgnoringCase(trimmed, "false")) return false;
    Fail(std::string("\"") + name + "\" is \"" + text + "\", neither true nor false");
  }

  template <typename Parse>
  auto Parsed(const char* name, Parse parse) const {
    const std::string text = Required(name);
    try {
      return parse(text);
    } catch (const FormatError&) {
      // A FormatError already carries a source and an offset and passes unchanged. Other Errors
      // from the parser are raised again through Fail, which adds this element's position.
      throw;
    } catch (const Error& e) {
      Fail(std::string("\"") + name + "\": " + e.what());
    }
  }

 private:
  const pugi::xml_node& m_Node;
  const std::string& m_Source;
};

bool IsElement(const pugi::xml_node& node, const char* name) {
  return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

}  // namespace

// The source name is set before loading because the errors raised while loading quote it.
DefinitionDB::DefinitionDB(const std::filesystem::path& filename) : m_Source(filename.string()) {
  Load(ReadWholeFile(filename));
}

std::unique_ptr<DefinitionDB> DefinitionDB::FromText(std::string_view xml, std::string source) {
  std::unique_ptr<DefinitionDB> database(new DefinitionDB());
  database->m_Source = std::move(source);
  database->Load(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
  return database;
}

DefinitionDB::~DefinitionDB() { Dispose(); }

void DefinitionDB::Dispose() {
  // These lists hold raw pointers into the owning lists below, so they are emptied before the
  // objects they point to are destroyed.
  m_ReadOnlyControls.clear();
  m_ReadOnlyDefinitions.clear();
  m_Controls.clear();
  m_Definitions.clear();
}

void DefinitionDB::Load(std::span<const uint8_t> bytes) {
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size());
  if (!result) throw FormatError(m_Source, static_cast<uint64_t>(result.offset), result.description());
  LoadDefs(document);
  // Runs only after LoadDefs has succeeded. The pointers refer to the heap objects themselves, not
  // to slots in the owning vector.
  for (const auto& control : m_Controls) m_ReadOnlyControls.push_back(control.get());
  for (const auto& type : m_Definitions) m_ReadOnlyDefinitions.push_back(type.get());
}

void DefinitionDB::LoadDefs(const pugi::xml_document& document) {
  const pugi::xml_node listing = document.document_element();
  // Well-formed XML with a different root element is not an error; the database just stays empty.
  if (!IsElement(listing, kListingElement)) return;
  // All controls first, so that definition types may come before them in the document.
  if (const pugi::xml_node controls = listing.child("ControlStructures")) LoadControls(controls);
  if (const pugi::xml_node types = listing.child("DefinitionTypes")) LoadDefinitionTypes(types);
}

void DefinitionDB::LoadControls(const pugi::xml_node& section) {
  for (const pugi::xml_node& node : section.children()) {
    if (!IsElement(node, "Control")) continue;
    const ElementReader element(node, m_Source);
    std::string name = element.Required("name");
    const uint32_t id = element.Hex(element.Required("id"));
    auto control = std::make_unique<Control>(id, std::move(name));
    // Members are loaded at depth 0, the level from which array nesting is counted. A control
    // without children passes a null node, and the loop there does not run.
    LoadMemberCollection(node.first_child(), control->Members(), 0);
    m_Controls.push_back(std::move(control));
  }
}

void DefinitionDB::LoadDefinitionTypes(const pugi::xml_node& section) {
  for (const pugi::xml_node& node : section.children()) {
    if (!IsElement(node, "DefinitionType")) continue;
    const ElementReader element(node, m_Source);
    const std::string name = element.Required("name");
    auto type = std::make_unique<DefinitionType>(element.Boolean("hasCDefListing"), name);
    for (const pugi::xml_node& instance : node.children()) {
      if (!IsElement(instance, "ControlInstance")) continue;
      const ElementReader reference(instance, m_Source);
      const auto idText = reference.Optional("id");
      const auto nameText = reference.Optional("name");
      if (!idText && !nameText) reference.Fail("needs an \"id\" or a \"name\" attribute");
      // The ID decides when both attributes are present, and the name is then not compared.
      // GetControl returns a copy, so each definition type owns its own instance of a shared
      // control.
      auto control = idText ? GetControl(reference.Hex(*idText)) : GetControl(*nameText);
      if (!control) {
        throw Error("Error reading DefinitionType[" + name +
                    "].  ControlInstance referenced non-existing Control structure.  " +
                    (idText ? "ID = " + *idText : "Name = " + *nameText));
      }
      type->AddControl(std::move(control));
    }
    m_Definitions.push_back(std::move(type));
  }
}

// Walks a node and its following siblings, adding members and arrays in document order, and calls
// itself for the contents of an array. Nodes that are neither Member nor Array are skipped.
void DefinitionDB::LoadMemberCollection(const pugi::xml_node& first, MemberCollection& collection, int depth) {
  for (pugi::xml_node node = first; node; node = node.next_sibling()) {
    const ElementReader element(node, m_Source);
    if (IsElement(node, "Member")) {
      std::string name = element.Required("name");
      const MemberType type = element.Parsed("type", ParseMemberType);
      // The link stays null for a member without a Link child.
      std::shared_ptr<const GameBIN::Link> link;
      if (const pugi::xml_node linkNode = node.child("Link")) {
        const ElementReader linkElement(linkNode, m_Source);
        const LinkDestination to = linkElement.Parsed("to", ParseLinkDestination);
        link = std::make_shared<const GameBIN::Link>(to, linkElement.Optional("restriction"));
      }
      collection.AddMember(std::make_unique<Member>(type, std::move(name), element.Optional("comments"), link));
    } else if (IsElement(node, "Array")) {
      std::string name = element.Required("name");
      const std::string countName = element.Required("elementcount");
      // The collection holds only what has been read so far, so the count member must come before
      // its array. An array nested in a template is looked up in that template's own list.
      Member* count = collection.GetMemberByName(countName);
      if (count == nullptr) {
        element.Fail("the elementcount \"" + countName + "\" names no earlier Member of the same list");
      }
      // Bounds the recursion. An array directly in a control is at depth 0, so up to
      // kMaxArrayDepth arrays can nest before the next one fails.
      if (depth >= kMaxArrayDepth) {
        element.Fail("arrays nest deeper than " + std::to_string(kMaxArrayDepth) + " levels");
      }
      auto arr = std::make_unique<ArrayMember>(std::move(name), element.Optional("comments"), *count);
      // The template is filled while this function still owns the array, before ownership passes
      // to the collection.
      LoadMemberCollection(node.first_child(), arr->ElementMembers(), depth + 1);
      collection.AddArrayMember(std::move(arr));
    }
  }
}

// Names are compared exactly, including case. Loading does not reject duplicates, so of two types
// with the same name the earlier one is returned.
std::unique_ptr<DefinitionType> DefinitionDB::GetDefinition(std::string_view name) const {
  for (const auto& type : m_Definitions) {
    if (type->Name() == name) return std::make_unique<DefinitionType>(*type);
  }
  return nullptr;
}

std::unique_ptr<Control> DefinitionDB::GetControl(uint32_t id) const {
  for (const auto& control : m_Controls) {
    // As with names, the first control carrying the ID wins if the document repeats it.
    if (control->ID() == id) return std::make_unique<Control>(*control);
  }
  return nullptr;
}

std::unique_ptr<Control> DefinitionDB::GetControl(std::string_view name) const {
  for (const auto& control : m_Controls) {
    if (control->Name() == name) return std::make_unique<Control>(*control);
  }
  return nullptr;
}

}  // namespace Myrel::ContentManagement::GameBIN
