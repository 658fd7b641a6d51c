#pragma once

// The writers of the sample installation, one for each file or group of files, and what they
// share. Each writes through the libraries' public writers only, as a host would.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "myrel/archives/BIGArchive.h"
#include "myrel/archives/BIGBank.h"

namespace Myrel::Samples {

// Entry types of the sample's banks.
constexpr uint32_t kTextureType = 0;
constexpr uint32_t kTextType = 0;
constexpr uint32_t kTextGroupType = 1;
constexpr uint32_t kShaderType = 2;
constexpr uint32_t kStaticModelType = 5;
constexpr uint32_t kAnimationType = 6;

// IDs that records link to.
constexpr uint32_t kHouseModel = 1;
constexpr uint32_t kWolfModel = 2;
constexpr uint32_t kGroundModel = 3;
constexpr uint32_t kWolfWalkAnimation = 4;
constexpr uint32_t kWolfIdleAnimation = 5;
constexpr uint32_t kWolfHowlAnimation = 6;
constexpr uint32_t kFirstGuiTexture = 101;
constexpr uint32_t kTextsPerScale = 24;

void WriteTextures(const std::filesystem::path& path, uint32_t scale);
void WriteTexts(const std::filesystem::path& path, uint32_t scale);
// names.bin, game.bin, game_xbox.bin, script.bin, frontend.bin and definitions.xml.
void WriteDatabases(const std::filesystem::path& dir, uint32_t scale);
void WriteModels(const std::filesystem::path& path, uint32_t scale);
// MESH_WOLF's animations, compiled into `bank`: ANIM_WOLF_WALK, ANIM_WOLF_IDLE, ANIM_WOLF_HOWL.
void AddWolfAnimations(Archives::BIGBank& bank);
void WriteShaders(const std::filesystem::path& path);
// level.wad and level.stb.
void WriteLevels(const std::filesystem::path& dir, uint32_t scale);
// Rewrites the installation in `dir` in the shuffled layout (see Sample::Layout).
void ShuffleLayout(const std::filesystem::path& dir);

// How much larger pictures and meshes grow with the scale: the scale rounded up to a power of
// two, at most 32, so that the largest texture stays 4096 pixels wide.
uint32_t SideFactor(uint32_t scale);

// "PREFIX_007": record, placement and tile names.
std::string Numbered(const char* prefix, uint32_t number);
void AppendU32(std::vector<uint8_t>& out, uint32_t value);

// A new BIG bank in `archive` with the sample's block size.
Archives::BIGBank& AddBank(Archives::BIGArchive& archive, const std::string& name, uint32_t id);

// A bank made in memory is written without a type table unless asked for one; the game's
// archives have them, so every bank is asked, and a repack of the result gives the same bytes.
template <class Archive>
void SaveWithTypeTables(Archive& archive, const std::filesystem::path& path) {
  for (int32_t b = 0; b < archive.Count(); ++b) archive[b].SetWritesTypeTable(true);
  archive.Recompile(path.string());
}

}  // namespace Myrel::Samples
