#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "myrel/common/Error.h"
#include "tools/myrel/Output.h"

namespace Myrel::Cli {

// The manifest.json of a folder that `extract` or `export-all` wrote and `pack` or `import-all`
// reads back: the document, its fields, and the files it names inside the folder.
class Manifest {
 public:
  static constexpr const char* kFileName = "manifest.json";

  // Reads FOLDER/manifest.json; a file that cannot be read raises the file system's error at
  // once, text that is not JSON only when the document is first asked for.
  explicit Manifest(std::filesystem::path folder);

  const std::filesystem::path& Folder() const { return m_Folder; }
  // The manifest's path, which begins every message about what it holds.
  const std::string& Where() const { return m_Where; }

  // The document; text that is not JSON raises Error "WHERE: <the parser's message>".
  const Json& Document() const;
  // The document, which must be a JSON object: anything else raises Error "WHERE: not a JSON object".
  const Json& Object() const;

  // Runs `read`, reporting an error of the JSON library inside it (a missing key, a value of
  // another type) as Error "WHERE: <its message>".
  template <class Read>
  decltype(auto) Reading(Read&& read) const {
    try {
      return std::forward<Read>(read)();
    } catch (const Json::exception& e) {
      throw Error(m_Where + ": " + e.what());
    }
  }

  // The file `name` of the manifest, which must stay inside the folder: a relative path without
  // "..". Anything else raises Error "<label> 'NAME' must be a relative path inside FOLDER".
  std::filesystem::path FileInFolder(const std::string& name, const std::string& label) const {
    return FileInFolder(m_Folder, name, label);
  }
  static std::filesystem::path FileInFolder(const std::filesystem::path& folder, const std::string& name,
                                            const std::string& label);

  // The same for manifests that name files only plainly, as our own extract writes them: without
  // "." or empty parts either. Anything else raises Error "WHAT: 'NAME' is not a plain path inside
  // the folder".
  std::filesystem::path PlainFileInFolder(const std::string& name, const std::string& what) const;

  // The bytes of the file that FileInFolder or PlainFileInFolder names, which must be a regular
  // file inside the folder, never a link leading out of it, a FIFO or a device (see
  // ReadRegularFileInFolder).
  std::vector<uint8_t> ReadFile(const std::string& name, const std::string& label) const {
    return ReadFileInFolder(m_Folder, name, label);
  }
  static std::vector<uint8_t> ReadFileInFolder(const std::filesystem::path& folder, const std::string& name,
                                               const std::string& label);
  std::vector<uint8_t> ReadPlainFile(const std::string& name, const std::string& what) const;

 private:
  std::filesystem::path m_Folder;
  std::string m_Where;
  Json m_Document;
  std::optional<std::string> m_ParseError;
};

// The value of `key` in `object` as a T, or `fallback` when there is none; a value of another
// type raises the JSON library's error (see Manifest::Reading).
template <typename T>
T Field(const Json& object, const char* key, T fallback) {
  const auto it = object.find(key);
  return it == object.end() ? fallback : it->get<T>();
}

// The value of `key` in `object`, which must be there and be of `type` (an unsigned number also
// passing for a number): Error "WHAT has no "KEY"" or "WHAT: "KEY" has the wrong type".
const Json& RequiredField(const Json& object, const char* key, Json::value_t type, const std::string& what);

}  // namespace Myrel::Cli
