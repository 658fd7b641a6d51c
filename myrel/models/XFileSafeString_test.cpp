/*
 * Checks the two name conversions separately with literal pairs, because escaping followed by
 * unescaping does not give back each name.
 */
#include "myrel/models/XFileSafeString.h"

#include <gtest/gtest.h>

namespace Myrel::ContentManagement {
namespace {

TEST(XFileSafeString, EscapesDigitsSpacesAndHashes) {
  struct Case {
    const char* name;
    const char* safe;
  } cases[] = {{"2 Handed#Sword", "X2-Handed_Sword"},
               {"root bone", "root-bone"},
               {"", ""},
               {"Scene Root", "Scene-Root"},
               {"9", "X9"},
               {"plain_name", "plain_name"}};
  for (const Case& c : cases) EXPECT_EQ(CopyXFileSafeString(c.name), c.safe) << c.name;
}

TEST(XFileSafeString, UndoesWhatCanBeUndone) {
  // "2 Handed#Sword" comes back with "_" in place of "#", and "Xbow" loses an "X" that was its
  // own. A lone "X" leaves an empty name.
  struct Case {
    const char* safe;
    const char* name;
  } cases[] = {{"X2-Handed_Sword", "2 Handed_Sword"}, {"Xbow", "bow"}, {"left-arm", "left arm"},
               {"Scene-Root", "Scene Root"},          {"", ""},        {"X", ""}};
  for (const Case& c : cases) EXPECT_EQ(StringFromXFileString(c.safe), c.name) << c.safe;
}

}  // namespace
}  // namespace Myrel::ContentManagement
