/*
 * Loads a folder's manifest once, in the constructor, and resolves the file names it holds. A
 * parse error is stored, and Document and Object raise it when called. Names are checked as text
 * first; the reading methods then leave it to ReadRegularFileInFolder to check what is on disk.
 */
#include "tools/myrel/Manifest.h"

#include <vector>

#include "myrel/common/Files.h"
#include "tools/myrel/ErrorText.h"
#include "tools/myrel/MessageText.h"

namespace Myrel::Cli {

namespace fs = std::filesystem;

namespace {

// A relative path without "..": whatever its spelling, it names something inside the folder.
bool StaysInside(const std::string& name) {
  const fs::path relative(name);
  if (name.empty() || !relative.is_relative() || relative.has_root_name()) return false;
  for (const fs::path& part : relative) {
    // Refuses even a/../b.bin, which looks as if it stays inside: if "a" is a link, ".." leads to
    // the parent of its target.
    if (part == "..") return false;
  }
  return true;
}

// No "." and no empty parts (a doubled or trailing separator).
bool IsPlainlySpelled(const std::string& name) {
  for (const fs::path& part : fs::path(name)) {
    // Iterating a path merges doubled separators, so records//x.bin passes, while records/ ends in
    // an empty part and is refused.
    if (part == "." || part.empty()) return false;
  }
  return true;
}

}  // namespace

// m_Where is built from m_Folder, not from the moved parameter, which relies on m_Folder being
// declared first.
Manifest::Manifest(fs::path folder) : m_Folder(std::move(folder)), m_Where((m_Folder / kFileName).string()) {
  const std::vector<uint8_t> text = ReadRegularFileInFolder(m_Folder, kFileName);
  try {
    m_Document = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    m_ParseError = JsonErrorText(e);
  }
}

const Json& Manifest::Document() const {
  if (m_ParseError) throw Error(m_Where + ": " + *m_ParseError);
  return m_Document;
}

const Json& Manifest::Object() const {
  // Text that failed to parse gets this same message, without the parser's own.
  if (m_ParseError || !m_Document.is_object()) throw Error(m_Where + ": not a JSON object");
  return m_Document;
}

fs::path Manifest::FileInFolder(const fs::path& folder, const std::string& name, const std::string& label) {
  if (!StaysInside(name)) {
    throw Error(label + " '" + Printable(name) + "' must be a relative path inside " + folder.string());
  }
  return folder / name;
}

std::vector<uint8_t> Manifest::ReadFileInFolder(const fs::path& folder, const std::string& name,
                                                const std::string& label) {
  FileInFolder(folder, name, label);
  return ReadRegularFileInFolder(folder, name);
}

std::vector<uint8_t> Manifest::ReadPlainFile(const std::string& name, const std::string& what) const {
  PlainFileInFolder(name, what);
  return ReadRegularFileInFolder(m_Folder, name);
}

fs::path Manifest::PlainFileInFolder(const std::string& name, const std::string& what) const {
  if (!StaysInside(name) || !IsPlainlySpelled(name)) {
    throw Error(what + ": '" + Printable(name) + "' is not a plain path inside the folder");
  }
  return m_Folder / name;
}

const Json& RequiredField(const Json& object, const char* key, Json::value_t type, const std::string& what) {
  const auto found = object.find(key);
  if (found == object.end()) throw Error(what + " has no \"" + key + "\"");
  // The match is exact: the parser stores 7 as number_unsigned and -7 as number_integer, so
  // neither passes for the other.
  if (found->type() != type) throw Error(what + ": \"" + key + "\" has the wrong type");
  return *found;
}

}  // namespace Myrel::Cli
