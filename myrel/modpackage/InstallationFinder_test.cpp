/*
 * Writes one small installation and checks both searches on it: by name or content, and by what
 * links to a name.
 */
#include "myrel/modpackage/InstallationFinder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/InstallationContent.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement {
namespace {

TEST(InstallationFinder, FindsByNameAndContentAndWhatLinksToAName) {
  const Testing::TempDir dir;
  // The ID base of 10 shows up again below, where TEX_STONE has ID 12.
  Testing::InstallationContent{}.Write(dir.Path(), 10, false);
  const Installation install(Installation::FindFiles(dir.Path()));
  const InstallationFinder finder(install);
  std::vector<std::string> found;
  // The needle is captured by value, so the matcher stays valid after this call returns. The
  // comparison is case-sensitive.
  const auto contains = [](std::string needle) {
    return [needle](std::string_view text) { return text.find(needle) != std::string_view::npos; };
  };
  for (const auto& m : finder.Find(contains("O"), false)) found.push_back(m.fileName + " " + m.name);
  EXPECT_EQ(found, (std::vector<std::string>{"names.bin WOLF", "game.bin WOLF", "graphics.big MESH_ROCK",
                                             "textures.big TEX_MOSS", "textures.big TEX_STONE", "text.big TXT_HELLO"}));
  found.clear();
  // Lower-case "bear" does not match the record name BEAR, so only the label "Brown bear" is
  // found, through its member.
  for (const auto& m : finder.Find(contains("bear"), true)) found.push_back(m.name + " " + m.path + " " + m.content);
  EXPECT_EQ(found, std::vector<std::string>{"BEAR 16.Label Brown bear"});

  std::vector<std::string> uses;
  for (const auto& u : finder.LinksTo("TEX_STONE")) uses.push_back(u.owner + " " + u.path + " = " + u.value);
  // The record and the model store the same number, 12, and both lead to TEX_STONE.
  EXPECT_EQ(uses, (std::vector<std::string>{"BEAR 16.Skin = 12", "MESH_ROCK LOD0.MAT0.BaseTexture = 12"}));
  uses.clear();
  for (const auto& u : finder.LinksTo("WOLF")) uses.push_back(u.owner + " " + u.path + " " + u.destination);
  // No texture is called WOLF, so the result comes from record links alone.
  EXPECT_EQ(uses, std::vector<std::string>{"BEAR 16.Friend GameBINEntryID"});
}

}  // namespace
}  // namespace Myrel::ContentManagement
