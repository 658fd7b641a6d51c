/*
 * Keeps keys with one or more values in a plain list and converts it to and from bytes. Add and
 * Find share one comparison of keys, so lookups, merging and the check for repeated keys agree on
 * what counts as the same key. Deserialize rebuilds the list through Add, after checking each
 * count against the bytes left.
 */
#include "myrel/modpackage/NameValueCollection.h"

#include <algorithm>

#include "myrel/common/ByteReader.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {

namespace {

// Spelled as characters so that there is no terminator and sizeof gives 4.
constexpr char kMagic[] = {'M', 'N', 'V', 'C'};

// Folds just A to Z, independent of locale; bytes of non-ASCII UTF-8 letters must match exactly.
// The sizes are compared first because std::equal reads as many bytes of b as a has.
bool SameKey(const std::string& a, const std::string& b) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
         });
}

void WriteText(ByteWriter& out, const std::string& text) {
  out.WriteU32(static_cast<uint32_t>(text.size()));
  out.WriteString(text);
}

std::string ReadText(ByteReader& in) {
  const uint32_t length = in.ReadU32();
  return in.ReadCountedString(length);
}

// A count of items of at least `smallest` bytes each that the bytes left can hold.
uint32_t ReadCount(ByteReader& in, size_t smallest, const char* what) {
  const uint64_t at = in.AbsoluteOffset();
  const uint32_t count = in.ReadU32();
  // Dividing avoids the overflow a multiplication could have: with 20 bytes left and items of at
  // least 8, a count of 3 is refused.
  if (count > in.Remaining() / smallest) {
    throw FormatError(
        in.Source(), at,
        std::string("the ") + what + " count " + std::to_string(count) + " runs past the end of the data");
  }
  return count;
}

}  // namespace

// The pointer goes into m_Items, so a later Add may invalidate it.
const NameValueCollection::Item* NameValueCollection::Find(const std::string& key) const {
  for (const Item& item : m_Items) {
    if (SameKey(item.key, key)) return &item;
  }
  return nullptr;
}

void NameValueCollection::Add(const std::string& key, const std::string& value) {
  for (Item& item : m_Items) {
    if (SameKey(item.key, key)) {
      item.values.push_back(value);
      return;
    }
  }
  m_Items.push_back({key, {value}});
}

// An absent key gives no value, which differs from a key whose value is empty text. Values
// containing commas can be told apart only through GetValues.
std::optional<std::string> NameValueCollection::Get(const std::string& key) const {
  const Item* item = Find(key);
  if (item == nullptr) return std::nullopt;
  std::string joined;
  for (size_t i = 0; i < item->values.size(); ++i) {
    if (i > 0) joined += ',';
    joined += item->values[i];
  }
  return joined;
}

std::vector<std::string> NameValueCollection::GetValues(const std::string& key) const {
  const Item* item = Find(key);
  return item != nullptr ? item->values : std::vector<std::string>{};
}

std::vector<uint8_t> NameValueCollection::Serialize() const {
  ByteWriter out;
  out.WriteString(std::string_view(kMagic, sizeof kMagic));
  out.WriteU32(kVersion);
  out.WriteU32(static_cast<uint32_t>(m_Items.size()));
  for (const Item& item : m_Items) {
    WriteText(out, item.key);
    out.WriteU32(static_cast<uint32_t>(item.values.size()));
    for (const std::string& value : item.values) WriteText(out, value);
  }
  return out.Take();
}

NameValueCollection NameValueCollection::Deserialize(std::span<const uint8_t> bytes, const std::string& source) {
  ByteReader in(bytes, source);
  // The size test comes first so that the comparison cannot run past short input.
  if (in.Remaining() < sizeof kMagic || !std::equal(kMagic, kMagic + sizeof kMagic, bytes.begin())) {
    throw FormatError(source, 0, "not a name-value collection (no MNVC signature)");
  }
  in.Skip(sizeof kMagic);
  const uint32_t version = in.ReadU32();
  if (version != kVersion) {
    throw FormatError(source, 4, "name-value collection version " + std::to_string(version) + " is not 1");
  }
  NameValueCollection collection;
  // A key takes at least its length and its value count, 4 bytes each.
  const uint32_t keys = ReadCount(in, 8, "key");
  for (uint32_t k = 0; k < keys; ++k) {
    const uint64_t at = in.AbsoluteOffset();
    const std::string key = ReadText(in);
    // Add would silently merge the two, including spellings that differ just in case.
    if (collection.Contains(key)) throw FormatError(source, at, "the key '" + key + "' appears twice");
    const uint32_t values = ReadCount(in, 4, "value");
    // Keys enter the collection through Add, so one without values would vanish unnoticed.
    if (values == 0) throw FormatError(source, at, "the key '" + key + "' has no value");
    for (uint32_t v = 0; v < values; ++v) collection.Add(key, ReadText(in));
  }
  if (!in.AtEnd()) throw FormatError(source, in.AbsoluteOffset(), "bytes after the last key");
  return collection;
}

}  // namespace Myrel::ContentManagement
