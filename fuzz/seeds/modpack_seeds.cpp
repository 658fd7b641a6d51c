/*
 * Makes two mod packages for the modpack_apply target by running the real packaging code against a
 * generated sample installation. Everything happens in a fresh temporary directory: the sample is
 * written there, its databases and archives are opened, the packages are saved and read back as
 * bytes, and the directory is removed.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/seeds/Seeds.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/modpackage/MyrelModPackage.h"
#include "tools/sample/Sample.h"

namespace Myrel::Fuzz {

namespace {

namespace fs = std::filesystem;
using namespace Myrel::Archives;
using ContentManagement::MyrelModPackage;

// A file that cannot be opened yields an empty seed, not an error.
Seed Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Seed(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An empty package, and one of a creature with its model, the model's texture, a text and a
// name, made from the sample installation.
std::vector<Seed> PackageSeeds() {
  // mkdtemp replaces the six X characters in place, so pattern holds the real directory name only
  // after the call succeeds.
  std::string pattern = (fs::temp_directory_path() / "myrel-seeds-XXXXXX").string();
  // With no directory the list is empty, and main then makes the target's folder but writes no
  // seed into it.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  const fs::path dir = pattern;
  Samples::Sample(1).WriteTo(dir / "sample");
  const fs::path s = dir / "sample";
  std::vector<Seed> seeds;
  {
    // The inner block closes the databases and archives before the packages are read back and the
    // directory is deleted.
    MyrelModPackage().Save((dir / "empty.mod").string());
    NamesBINArchive names(s / "names.bin");
    GameBINArchive game(s / "game.bin", names);
    GameBINArchive script(s / "script.bin", names);
    ContentManagement::GameBIN::DefinitionDB defs(s / "definitions.xml");
    BIGArchive graphics((s / "graphics.big").string(), OpenMode::ReadOnly);
    BIGArchive textures((s / "textures.big").string(), OpenMode::ReadOnly);
    BIGArchive text((s / "text.big").string(), OpenMode::ReadOnly);
    // It is given the addresses of the objects above, so it is declared after them and destroyed
    // before them.
    ContentManagement::GameBIN::LinkReferences refs;
    refs.SetNames(&names);
    refs.SetGame(&game);
    refs.SetScript(&script);
    refs.SetGraphics(&graphics);
    refs.SetTextures(&textures);
    refs.SetText(&text);
    MyrelModPackage package;
    package.AddGameBINEntity(game.GetEntryByName("WOLF_001"), defs, refs);
    package.AddScriptBINEntity(script.GetEntryByName("SCRIPT_WOLF_001"), defs, refs);
    package.AddAssetEntry(*graphics[0].FindEntryBySymbolName("MESH_WOLF"), refs);
    package.AddAssetEntry(*textures[1].FindEntryBySymbolName("TEX_ORB"), refs);
    package.AddAssetEntry(*text[0].FindEntryBySymbolName("TXT_LINE_0005"), refs);
    package.AddName("WOLF_PACK");
    package.Save((dir / "wolf.mod").string());
  }
  seeds.push_back(Slurp(dir / "empty.mod"));
  seeds.push_back(Slurp(dir / "wolf.mod"));
  // With an error code remove_all reports failure without throwing, so a failed cleanup does not
  // lose seeds already in memory.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return seeds;
}

const RegisterSeeds kSeeds("modpack_apply", PackageSeeds);

}  // namespace

}  // namespace Myrel::Fuzz
