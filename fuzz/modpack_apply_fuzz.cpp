// MyrelModPackage over arbitrary bytes: open the package, list the link metadata of every
// metadata bank, and apply it in memory to a fresh copy of the sample installation.
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/ArchiveFuzz.h"
#include "myrel/archives/BBBArchive.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/common/Error.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/modpackage/MyrelModPackage.h"
#include "tools/sample/Sample.h"

namespace {

namespace fs = std::filesystem;
using namespace Myrel::Archives;
using Myrel::ContentManagement::MyrelModPackage;
using Myrel::ContentManagement::NameValueCollection;
using Myrel::ContentManagement::GameBIN::DefinitionDB;
using Myrel::ContentManagement::GameBIN::LinkReferences;

// The sample installation is written on the first call only and every later input opens the same
// files, so a run that changed them on disk would affect the runs after it.
const fs::path& SampleFolder() {
  static const fs::path folder = [] {
    const fs::path dir = Myrel::Fuzz::ScratchFolder() / "sample";
    Myrel::Samples::Sample(1).WriteTo(dir);
    return dir;
  }();
  return folder;
}

// The sample installation opened afresh: Apply changes what it is given.
struct Installation {
  // Members are initialised in the order they are declared: dir has to come before everything
  // opened from it, and names before the three databases that are loaded against it.
  const fs::path& dir = SampleFolder();
  NamesBINArchive names{dir / "names.bin"};
  GameBINArchive game{dir / "game.bin", names}, script{dir / "script.bin", names},
      frontEnd{dir / "frontend.bin", names};
  DefinitionDB defs{dir / "definitions.xml"};
  BIGArchive graphics{(dir / "graphics.big").string(), OpenMode::ReadOnly};
  BIGArchive textures{(dir / "textures.big").string(), OpenMode::ReadOnly};
  BIGArchive text{(dir / "text.big").string(), OpenMode::ReadOnly};
  BBBArchive wad{(dir / "level.wad").string(), OpenMode::ReadOnly};
  BBBArchive stb{(dir / "level.stb").string(), OpenMode::ReadOnly};
  LinkReferences refs;

  // refs keeps company with pointers to this object's own members, so an Installation must stay
  // where it was built; in a copy they would still point into the first object.
  Installation() {
    refs.SetNames(&names);
    refs.SetGame(&game);
    refs.SetScript(&script);
    refs.SetFrontEndBIN(&frontEnd);
    refs.SetGraphics(&graphics);
    refs.SetTextures(&textures);
    refs.SetText(&text);
    refs.SetFinalQuorneWAD(&wad);
    refs.SetFinalQuorneSTB(&stb);
  }
};

void ListMetadata(MyrelModPackage& package) {
  for (const char* name :
       {"GameBINLinkMetaData", "ScriptBINLinkMetaData", "FrontEndBINLinkMetaData", "graphicsLinkMetaData"}) {
    BIGBank* bank = package.Archive().FindBankByName(name);
    if (bank == nullptr) continue;
    for (int32_t i = 0; i < bank->EntryCount(); ++i) {
      // The try sits inside the loop so that one entry that fails to parse does not keep the
      // entries after it from being read.
      try {
        NameValueCollection::Deserialize(bank->Entries(i).Data());
      } catch (const Myrel::Error&) {
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return -1;
  // The package is opened by path, so the bytes go through a file, under the same name for every
  // input.
  const fs::path input = Myrel::Fuzz::ScratchFolder() / "input.mod";
  Myrel::Fuzz::WriteInput(input, data, size);
  std::unique_ptr<MyrelModPackage> package;
  try {
    package = std::make_unique<MyrelModPackage>(input.string());
  } catch (const Myrel::Error&) {
    return 0;
  }
  ListMetadata(*package);
  // Opened only once the package has loaded, so that rejected inputs do not pay for opening the
  // whole installation.
  Installation target;
  // Apply may stop halfway with an error of ours, which is accepted because target is dropped
  // afterwards. An exception of another type escapes and ends the run as a crash.
  try {
    package->Apply(target.defs, target.refs);
  } catch (const Myrel::Error&) {
  }
  return 0;
}
