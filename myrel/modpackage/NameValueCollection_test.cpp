/*
 * Pins down how NameValueCollection treats keys, values and stored bytes. The first test looks up
 * keys in mixed spelling, the second sends a collection through Serialize and Deserialize, the
 * third fixes the exact bytes, and the last damages such bytes and checks the FormatError. Offsets
 * expected there follow from the layout in the third test, so a change of the byte form has to be
 * carried into both.
 */
#include "myrel/modpackage/NameValueCollection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement {
namespace {

using Bytes = std::vector<uint8_t>;

// Three Adds give two keys, since the second and third differ only in case. Get joins the values
// of a key with commas while GetValues keeps them apart; for a missing key the first gives no
// value and the second an empty list.
TEST(NameValueCollection, KeysIgnoreCaseAndKeepEveryValue) {
  NameValueCollection keys;
  keys.Add("312.Model", "MESH_WOLF");
  keys.Add("LOD0.MAT1.BaseTexture", "t_stone");
  keys.Add("lod0.mat1.basetexture", "t_moss");
  EXPECT_EQ(keys.Count(), 2);
  EXPECT_EQ(keys.Get("LOD0.MAT1.BASETEXTURE"), "t_stone,t_moss");
  EXPECT_EQ(keys.GetValues("lod0.MAT1.BaseTexture"), (std::vector<std::string>{"t_stone", "t_moss"}));
  EXPECT_EQ(keys.Items()[1].key, "LOD0.MAT1.BaseTexture");  // the spelling first added
  EXPECT_EQ(keys.Get("312.model"), "MESH_WOLF");
  EXPECT_FALSE(keys.Get("312.Weapon").has_value());
  EXPECT_TRUE(keys.GetValues("312.Weapon").empty());
}

TEST(NameValueCollection, ReadsBackEveryKeyWithEveryValue) {
  NameValueCollection keys;
  keys.Add(".CDefs.0.CDefName", "CWolfDef");
  keys.Add("A", "");
  keys.Add("a", "Zoë, the baker");
  keys.Add("", "empty key");
  const Bytes bytes = keys.Serialize();
  const NameValueCollection back = NameValueCollection::Deserialize(bytes);
  // "A" and "a" fold into one key, and the empty key counts as a key. ASSERT stops the test here,
  // before the loop could index past a shorter list.
  ASSERT_EQ(back.Count(), 3);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.Items()[i].key, keys.Items()[i].key);
    // Compared as lists because a value may itself hold a comma: the joined text of "A" could not
    // be split back into its two values.
    EXPECT_EQ(back.Items()[i].values, keys.Items()[i].values);
  }
  EXPECT_EQ(back.Serialize(), bytes);
}

TEST(NameValueCollection, TheByteForm) {
  NameValueCollection keys;
  keys.Add("K", "v1");
  keys.Add("k", "w");
  const Bytes expected = {'M', 'N', 'V', 'C', 1,   0,   0, 0, 1, 0, 0,  0,  // magic, version, one key
                          1,   0,   0,   0,   'K', 2,   0, 0, 0,            // "K", two values
                          2,   0,   0,   0,   'v', '1', 1, 0, 0, 0, 'w'};   // "v1", "w"
  EXPECT_EQ(keys.Serialize(), expected);
  EXPECT_EQ(NameValueCollection().Serialize(), (Bytes{'M', 'N', 'V', 'C', 1, 0, 0, 0, 0, 0, 0, 0}));
}

// The good bytes number 26: header 0 to 11, key length at 12, 'K' at 16, value count at 17, value
// length at 21 and 'v' at 25.
TEST(NameValueCollection, DamagedBytesAreRefusedWithTheirOffset) {
  NameValueCollection keys;
  keys.Add("K", "v");
  const Bytes good = keys.Serialize();
  struct Case {
    const char* what;
    Bytes bytes;
    uint64_t offset;
  };
  Bytes trailing = good;
  trailing.push_back(0);
  Bytes hugeCount = good;
  // Byte 8 is the low byte of the key count, so the header now claims 255 keys.
  hugeCount[8] = 0xFF;
  Bytes noValues = good;
  noValues[17] = 0;
  // Cuts off the value's length and byte, so the only damage left is the count of zero.
  noValues.resize(21);
  Bytes twice = {'M', 'N', 'V', 'C', 1, 0, 0, 0, 2, 0, 0, 0};
  // Each round appends 13 bytes, the key "k" with one empty value, so the second copy starts at 12
  // + 13 = 25.
  for (int i = 0; i < 2; ++i) twice.insert(twice.end(), {1, 0, 0, 0, 'k', 1, 0, 0, 0, 0, 0, 0, 0});
  const Case cases[] = {
      {"no signature", {'M', 'N', 'V'}, 0},
      {"another version", {'M', 'N', 'V', 'C', 2, 0, 0, 0, 0, 0, 0, 0}, 4},
      {"a key count past the end", hugeCount, 8},
      {"a value cut short", Bytes(good.begin(), good.end() - 1), 25},
      {"a key without values", noValues, 12},
      {"a key twice", twice, 25},
      {"bytes after the last key", trailing, good.size()},
  };
  for (const Case& c : cases) {
    try {
      NameValueCollection::Deserialize(c.bytes, "metadata");
      ADD_FAILURE() << c.what << ": read";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.Source(), "metadata") << c.what;
      EXPECT_EQ(e.Offset(), c.offset) << c.what << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace Myrel::ContentManagement
