/*
 * Builds the sample installation by calling one writer per part in a fixed order and noting,
 * beside each, the files that writer leaves in the directory. The notes serve twice: they become
 * the text of README.txt and the list returned to the caller. A writer that gains or loses a file
 * therefore needs its entries here changed too.
 */
#include "tools/sample/Sample.h"

#include <fstream>
#include <stdexcept>

#include "tools/sample/SampleWriters.h"

namespace Myrel::Samples {

namespace {

namespace fs = std::filesystem;

// Lists each file's name with its description indented below. The stream is checked once at the
// end, since a failed open or write leaves it in a failed state.
void WriteReadme(const fs::path& path, const std::vector<Sample::File>& files, uint32_t scale) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "A sample installation written by `myrel sample` (scale " << scale << ").\n"
      << "Every file was drawn and written in code; the same scale always gives the same bytes.\n\n";
  for (const auto& file : files) out << file.name << "\n    " << file.about << "\n";
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// Zero is refused here because the counts are multiples of the scale, and the database writer also
// takes remainders by such counts.
Sample::Sample(uint32_t scale) : m_Scale(scale) {
  if (scale == 0) throw std::invalid_argument("the scale of a sample installation is 1 or more");
}

std::vector<Sample::File> Sample::WriteTo(const fs::path& dir, const std::function<void()>& partWritten) const {
  // Calling an empty std::function would throw, so the callback is tested on each use.
  const auto written = [&] {
    if (partWritten) partWritten();
  };
  fs::create_directories(dir);
  std::vector<File> files;
  WriteTextures(dir / "textures.big", m_Scale);
  written();
  files.push_back(
      {"textures.big", "textures: banks GBANK_GUI_PC and GBANK_MAIN_PC (DXT1 and DXT3, one with two frames)"});
  WriteTexts(dir / "text.big", m_Scale);
  written();
  files.push_back(
      {"text.big", "bank TEXT_ENGLISH_MAIN: texts with speakers, sound files and modifiers, and text groups"});
  // One part that writes six files, hence one callback for six entries.
  WriteDatabases(dir, m_Scale);
  written();
  files.push_back({"names.bin", "the names table of the record and definition type names of every database"});
  files.push_back({"game.bin", "game definition database, PC format: weapons, creatures with CDef listings and links"});
  files.push_back({"game_xbox.bin", "the same records in the XBox format"});
  files.push_back({"script.bin", "script database (PC format): the scripts the creatures run"});
  files.push_back({"frontend.bin", "front-end database (PC format): the menu screens"});
  files.push_back({"definitions.xml", "the definition listing that the records of every database follow"});
  WriteModels(dir / "graphics.big", m_Scale);
  written();
  files.push_back(
      {"graphics.big",
       "bank MBANK_ALLMESHES: MESH_HOUSE and MESH_GROUND, static models of two levels, and MESH_WOLF, a skinned one"});
  WriteShaders(dir / "shaders.big");
  written();
  files.push_back({"shaders.big", "bank SHADERS: hand-assembled vertex and pixel shaders"});
  WriteLevels(dir, m_Scale);
  written();
  files.push_back({"level.wad", "BBB archive, one bank: a height map and the placements of creatures and weapons"});
  files.push_back({"level.stb", "BBB archive, two banks: the placements again, block-aligned, and an empty bank"});
  // Added before the README is written, so that the README lists itself.
  files.push_back({"README.txt", "this file"});
  WriteReadme(dir / "README.txt", files, m_Scale);
  written();
  return files;
}

}  // namespace Myrel::Samples
