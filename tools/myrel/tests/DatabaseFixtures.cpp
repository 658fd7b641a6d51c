// Writes the names tables, databases and extracted folders that the names and gamebin cases of
// the myrel host read, laid out byte by byte (and some damaged on purpose).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/DatabaseBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace Myrel::Testing;

// Makes the parent folders itself, so nested paths need no setup. A file that cannot be opened
// also ends in the exception, because the write then fails too.
void Write(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const fs::path& path, const std::string& text) { Write(path, BytesOf(text)); }

// Offsets: Weapon 4, Creature 15, SWORD_01 28, HERO 41.
NamesTableDescription Names() {
  NamesTableDescription table;
  table.lead = {'N', 'A', 'M', 'E', 0, 0, 0, 1};
  // The offset just past the last name. Each name takes its length plus 5, so HERO at 41 ends at
  // 41 + 4 + 5 = 50; changing a name here shifts the offsets that PC() uses.
  table.nextOffset = 50;
  table.tail = {0, 0, 0, 0};
  table.names = {{0x11111111, "Weapon"}, {0x22222222, "Creature"}, {0x33333333, "SWORD_01"}, {0x44444444, "HERO"}};
  return table;
}

DatabaseDescription PC() {
  DatabaseDescription db;
  db.header = {0, 1, 0, 0, 0, 0, 0, 0, 0};
  // Definition offset comes first, then name offset: SWORD_01 is a Weapon, HERO a Creature. The
  // third record has no data, and its name offset matches no name in the table.
  db.records = {{4, 28, 0, {0xDE, 0xAD, 0xBE, 0xEF}}, {15, 41, 0, {1, 2, 3}}, {4, 0xFFFFFFFF, 1, {}}};
  // The counts 2 and 1 add up to the three records above.
  db.blocks = {{2, {}, {}}, {1, {}, {}}};
  return db;
}

DatabaseDescription XBox() {
  DatabaseDescription db;
  db.header = {0, 0xAA, 0, 0, 0, 0, 0, 0, 0};
  // The explicit length 6 keeps the terminating zero, which separates the name from the data bytes
  // 7, 7.
  Bytes first = BytesOf(std::string("ghost\0", 6));
  first.insert(first.end(), {7, 7});
  // The second record starts with a zero byte, so its name is empty and 9 is its only data.
  db.records = {{15, 0x12345678, 0, first}, {4, 0, 0, {0, 9}}};
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: database_fixtures DIR\n");
    return 2;
  }
  const fs::path dir = argv[1];
  // Deletes all that DIR holds, so it must be a folder kept for these fixtures.
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  Write(dir / "names.bin", BuildNamesTable(Names()));
  Write(dir / "empty-names.bin", BuildNamesTable({}));
  NamesTableDescription tooMany = Names();
  // Claims nine entries where Names() supplies four.
  tooMany.entryCount = 9;
  Write(dir / "short-names.bin", BuildNamesTable(tooMany));

  const Bytes pc = BuildDatabase(PC());
  Write(dir / "pc.bin", pc);
  Write(dir / "xbox.bin", BuildDatabase(XBox()));
  Write(dir / "truncated.bin", Bytes(pc.begin(), pc.end() - 3));
  DatabaseDescription damaged = PC();
  // Only the second block is damaged; the first, with two records, stays as in pc.bin.
  damaged.blocks[1].streamOverride = Bytes{0x78, 0x01, 0xFF, 0xFF};
  Write(dir / "bad-stream.bin", BuildDatabase(damaged));

  // An extracted folder with a record whose name and definition the table lacks.
  Write(dir / "folder/names.bin", BuildNamesTable(Names()));
  Write(dir / "folder/records/a.bin", {1, 2, 3});
  Write(dir / "folder/records/b.bin", {});
  // The header is the nine bytes of PC().header in hex, and the file paths are relative to this
  // folder.
  WriteText(dir / "folder/manifest.json", R"({"platform": "PC", "header": "000100000000000000", "names": "names.bin",
  "records": [{"file": "records/a.bin", "name": "SWORD_01", "definition": "Weapon"},
              {"file": "records/b.bin", "name": "NEW_RECORD", "definition": "NewType"}]})");
  // One whose manifest reaches outside its folder.
  Write(dir / "escape/names.bin", BuildNamesTable(Names()));
  // The path leads to the pc.bin written above, so a failure to read it cannot be put down to a
  // missing file.
  WriteText(dir / "escape/manifest.json", R"({"platform": "PC", "header": "000100000000000000", "names": "names.bin",
  "records": [{"file": "../pc.bin", "name": "x", "definition": "Weapon"}]})");
  return 0;
}
