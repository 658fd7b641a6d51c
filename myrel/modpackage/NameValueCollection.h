#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"

namespace Myrel::ContentManagement {

// Text keys mapped to text values, as the link metadata of a mod package carries them. Keys are
// compared without regard to the case of ASCII letters; a key added twice keeps both values, in
// the order added, and Get joins them with a comma. Keys keep the spelling they were first added
// with and the order in which they first appeared.
//
// Byte form (all numbers little-endian uint32, texts UTF-8 without terminator):
//   "MNVC", version 1, key count, then per key: key length, key bytes, value count (1 or more),
//   then per value: value length, value bytes.
// Nothing may follow the last key.
class MYREL_CM_API NameValueCollection {
 public:
  struct Item {
    std::string key;
    std::vector<std::string> values;
  };

  static constexpr uint32_t kVersion = 1;

  NameValueCollection() = default;

  void Add(const std::string& key, const std::string& value);
  // Every value of the key joined by commas; none when the key is absent.
  std::optional<std::string> Get(const std::string& key) const;
  // Every value of the key in the order added; empty when the key is absent.
  std::vector<std::string> GetValues(const std::string& key) const;
  bool Contains(const std::string& key) const { return Find(key) != nullptr; }
  const std::vector<Item>& Items() const { return m_Items; }
  int32_t Count() const { return static_cast<int32_t>(m_Items.size()); }

  std::vector<uint8_t> Serialize() const;
  // Reads the byte form; Myrel::FormatError naming `source` and the offset when the bytes are not
  // one (wrong magic or version, a count or length past the end, bytes after the last key).
  static NameValueCollection Deserialize(std::span<const uint8_t> bytes,
                                         const std::string& source = "name-value collection");

 private:
  const Item* Find(const std::string& key) const;
  std::vector<Item> m_Items;
};

}  // namespace Myrel::ContentManagement
