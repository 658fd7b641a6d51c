// What the model round-trip programs share: reporting differences, and the walk over every LOD
// of every model of a graphics archive, with a fresh folder for the files each writes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "myrel/archives/AssetBank.h"
#include "myrel/archives/AssetEntry.h"
#include "myrel/archives/BIGArchive.h"
#include "myrel/models/Model.h"

namespace Myrel::Testing::RoundTrip {

inline int g_failures = 0;
// Where the comparison is, printed before each difference.
inline std::string g_where;

inline void Fail(const std::string& what) {
  std::printf("%s: %s\n", g_where.c_str(), what.c_str());
  ++g_failures;
}

// Runs `visit(lod, stem)` for every LOD of every model (symbol MESH_...) of the
// archive named by argv[1], with `stem` a path in the emptied folder argv[2] to write files by;
// returns the program's exit status: 2 for a wrong call, 1 for no model or a difference.
template <class Visit>
int ForEveryModelLOD(int argc, char** argv, const char* program, Visit visit) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s GRAPHICS.big FOLDER\n", program);
    return 2;
  }
  const std::filesystem::path folder = argv[2];
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  Archives::BIGArchive archive(argv[1], Archives::OpenMode::ReadOnly);
  int models = 0;
  for (int32_t bank = 0; bank < archive.Count(); ++bank) {
    for (int32_t e = 0; e < archive[bank].EntryCount(); ++e) {
      Archives::AssetEntry& entry = archive[bank].Entries(e);
      if (entry.DevSymbolName().rfind("MESH_", 0) != 0) continue;
      ++models;
      ContentManagement::Model model(entry);
      for (uint32_t l = 0; l < model.LODCount(); ++l) {
        g_where = entry.DevSymbolName() + " LOD " + std::to_string(l);
        const std::string stem = (folder / (entry.DevSymbolName() + "-" + std::to_string(l))).string();
        visit(*model.LODs(static_cast<int32_t>(l)), stem);
      }
    }
  }
  if (models == 0) {
    std::printf("no models in %s\n", argv[1]);
    return 1;
  }
  return g_failures == 0 ? 0 : 1;
}

}  // namespace Myrel::Testing::RoundTrip
