/*
 * Checks Model and ModelLOD from archive entry to objects and back. Compile and MemoryArchive make
 * entries out of compiled models, a Model is built on an entry, and CompileToEntry puts the result
 * back, where the bytes are compared. Further tests cover damaged entries, failed compiles that
 * must change nothing, and the Material and SubMesh views. Those views are handles into a LOD's
 * lists and must raise an error, not reach into stale memory, once their list has changed or their
 * owner is gone.
 */
#include "myrel/models/Model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/ByteWriter.h"
#include "myrel/common/Error.h"
#include "myrel/models/ModelCompiler.h"
#include "testing/ArchiveBuilder.h"
#include "testing/ModelBuilder.h"
#include "testing/TempDir.h"

namespace Myrel::ContentManagement {
namespace {

using Archives::AssetEntry;
using Archives::BIGArchive;
using Archives::BIGBank;
using testing::ElementsAre;
using testing::HasSubstr;
using Bytes = std::vector<uint8_t>;

// A sub-header of N = `sizes.size()` LOD sizes with LOD values `values` (N of them when N >= 1).
Bytes SubHeaderBytes(const std::vector<uint32_t>& sizes, const std::vector<uint32_t>& values,
                     const std::vector<uint32_t>& textures) {
  ByteWriter out(0);
  for (uint8_t i = 0; i < 44; ++i) out.WriteU8(static_cast<uint8_t>(0x40 + i));
  out.WriteU32(static_cast<uint32_t>(sizes.size()));
  for (uint32_t s : sizes) out.WriteU32(s);
  for (uint32_t v : values) out.WriteU32(v);
  out.WriteU32(static_cast<uint32_t>(textures.size()));
  for (uint32_t t : textures) out.WriteU32(t);
  return out.Take();
}

// The entry data and sub-header of the LODs compiled back to back.
struct EntryBytes {
  Bytes subHeader;
  Bytes data;
};

EntryBytes Compile(std::vector<CompiledModel>& lods, const std::vector<uint32_t>& values) {
  std::vector<uint32_t> sizes;
  Bytes data;
  for (size_t i = 0; i < lods.size(); ++i) {
    const Bytes bytes = lods[i].SaveToBuffer();
    // The last LOD gets no size, because it takes the rest of the data; a caller therefore passes
    // one value fewer than there are LODs.
    if (i + 1 < lods.size()) sizes.push_back(static_cast<uint32_t>(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  // The texture IDs 1 and 2 are fixed whatever the materials use, so a test can tell the list that
  // was read from the one that CompileToEntry makes.
  return {SubHeaderBytes(sizes, values, {1, 2}), data};
}

// One BIG bank in memory holding entries made from bytes.
class MemoryArchive {
 public:
  MemoryArchive() : m_Archive(510) { m_Archive.AddBank(std::make_unique<BIGBank>("GBANK_MODELS", 1, 4, m_Archive)); }
  AssetEntry& Add(const EntryBytes& bytes, uint32_t id = 7) {
    auto& bank = m_Archive[0];
    auto entry = std::make_unique<AssetEntry>("MESH_HERO", id, 5, bank);
    entry->SetSubHeader(bytes.subHeader);
    entry->SetData(bytes.data);
    // AddEntry gives the index under which the bank now owns the entry. The reference returned is
    // into that bank, so the MemoryArchive has to outlive it.
    return bank.Entries(bank.AddEntry(std::move(entry)));
  }
  BIGArchive& Archive() { return m_Archive; }

 private:
  BIGArchive m_Archive;
};

CompiledModel WithBaseTextures(std::initializer_list<std::array<uint32_t, 2>> materials) {
  CompiledModel model;
  uint32_t id = 0;
  for (const auto& [base, bump] : materials) {
    // IDs count up from 1, so each material of a model is distinct and none is refused as a
    // duplicate.
    MTRL* m = model.AddMaterial(++id);
    m->BASE_Texture_ID = base;
    m->BUMPMAP_Texture_ID = bump;
  }
  return model;
}

uint32_t U32At(const Bytes& bytes, size_t at) {
  uint32_t v;
  // Copies the bytes because the position need not be aligned for a uint32_t; they are taken in
  // the byte order of the host.
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Follows four LODs through a real file: build, read, compile into the entry, write a second
// archive and read that one. The inner block closes the first archive before the second is opened.
TEST(Model, LoadsEveryLODOfAnEntryReadFromAFileAndCompilesBack) {
  Testing::ModelBuilder builder;
  std::vector<CompiledModel> lods;
  lods.push_back(builder.Full(4, 12));
  lods.push_back(builder.Full(2, 6));
  lods.push_back(builder.Full(0, 3));
  lods.push_back(builder.Full(1, 3));
  const EntryBytes bytes = Compile(lods, {0x11111111, 0x22222222, 0x33333333});

  Testing::TempDir dir;
  Testing::ArchiveDesc desc;
  desc.contentType = 510;
  Testing::BankDesc bank{"GBANK_MODELS", 1, 4, 0, {}, std::nullopt};
  bank.entries.push_back({0, 7, 5, "MESH_HERO", 0, 0, {}, bytes.subHeader, bytes.data, {}});
  desc.banks.push_back(bank);
  Testing::WriteBytes(dir / "in.big", Testing::BuildBIG(desc));

  {
    BIGArchive archive((dir / "in.big").string(), Archives::OpenMode::ReadOnly);
    AssetEntry& entry = archive[0].Entries(0);
    Model model(entry, &archive);
    ASSERT_EQ(model.LODCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(model.LODs(static_cast<int32_t>(i))->GetCompiledModel() == lods[i]) << "LOD " << i;
      EXPECT_EQ(model.LODs(static_cast<int32_t>(i))->TextureArchive(), &archive);
    }
    // Changes the entry in memory only; Recompile then writes the archive with it to a new file.
    model.CompileToEntry(entry);
    archive.Recompile((dir / "out.big").string());
  }

  BIGArchive again((dir / "out.big").string(), Archives::OpenMode::ReadOnly);
  AssetEntry& entry = again[0].Entries(0);
  Model reloaded(entry);
  ASSERT_EQ(reloaded.LODCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(reloaded.LODs(static_cast<int32_t>(i))->GetCompiledModel() == lods[i]) << "LOD " << i;
  }
  const ModelSubHeader& subHeader = reloaded.SubHeader();
  // The first LOD value is kept; the others are regenerated whatever was read.
  const Bytes written = entry.SubHeader();
  // Three sizes take 12 bytes behind the 48-byte head, so the values lie at 60, 64 and 68.
  EXPECT_EQ(U32At(written, 48 + 12), 0x11111111u);
  EXPECT_EQ(U32At(written, 48 + 16), 0x3CCCCCCDu);
  EXPECT_EQ(U32At(written, 48 + 20), 0x3D0CCCCDu);
  EXPECT_TRUE(std::equal(written.begin(), written.begin() + 44, bytes.subHeader.begin()));
  std::vector<const CompiledModel*> pointers;
  for (const auto& lod : lods) pointers.push_back(&lod);
  EXPECT_EQ(subHeader.textureIds, ModelCompiler::TextureList(pointers));
  EXPECT_EQ(entry.Data(), bytes.data);  // unchanged models compile to the same bytes
}

TEST(Model, OneLODWithoutSizesSpansTheData) {
  CompiledModel lod = WithBaseTextures({{5, 0}, {9, 0}});
  const Bytes data = lod.SaveToBuffer();
  // The list holds just the base textures of the two materials, so that compiling has to reproduce
  // the sub-header byte for byte.
  const Bytes subHeader = SubHeaderBytes({}, {}, {5, 9});
  ASSERT_EQ(subHeader.size(), 60u);
  MemoryArchive archive;
  AssetEntry& entry = archive.Add({subHeader, data});
  Model model(entry);
  ASSERT_EQ(model.LODCount(), 1u);
  EXPECT_EQ(model.LODs(0)->MaterialCount(), 2);
  model.CompileToEntry(entry);
  EXPECT_EQ(entry.SubHeader(), subHeader);
  EXPECT_EQ(entry.Data(), data);
}

TEST(Model, CompileToEntryListsTheTexturesOfEveryLOD) {
  struct Case {
    std::vector<CompiledModel> lods;
    std::vector<uint32_t> expected;
  };
  std::vector<Case> cases;
  cases.emplace_back();
  // The texture shared by two materials is listed once.
  cases.back().lods.push_back(WithBaseTextures({{5, 0}, {5, 0}, {9, 0}}));
  cases.back().expected = {5, 9};
  cases.emplace_back();
  // A material with the same texture as base and as bump map lists it twice, so repeats are not
  // dropped in general.
  cases.back().lods.push_back(WithBaseTextures({{7, 7}}));
  cases.back().expected = {7, 7};
  cases.emplace_back();
  cases.back().lods.push_back(WithBaseTextures({{3, 0}}));
  // The base texture 3 is known from the first LOD and is not repeated, the bump map 4 is new, and
  // IDs of 0 add nothing.
  cases.back().lods.push_back(WithBaseTextures({{3, 4}, {0, 0}}));
  cases.back().expected = {3, 4};
  for (auto& c : cases) {
    MemoryArchive archive;
    // A single LOD has no sizes and so gets an empty list of values.
    AssetEntry& entry = archive.Add(Compile(c.lods, std::vector<uint32_t>(c.lods.size() - 1, 0)));
    Model model(entry);
    model.CompileToEntry(entry);
    EXPECT_EQ(model.SubHeader().textureIds, c.expected);
    EXPECT_EQ(ModelSubHeader(entry.SubHeader()).textureIds, c.expected);
  }
}

TEST(Model, LODIndexesOutOfRangeGiveNoneAndAreIgnored) {
  std::vector<CompiledModel> lods(2);
  lods[0].modelName = "near";
  lods[1].modelName = "far";
  MemoryArchive archive;
  AssetEntry& entry = archive.Add(Compile(lods, {0}));
  Model model(entry);
  EXPECT_EQ(model.LODs(-1), nullptr);
  // Index 2 is one past the last LOD; like -1 it yields null and does not raise.
  EXPECT_EQ(model.LODs(2), nullptr);
  EXPECT_EQ(model.LODs(1)->GetCompiledModel().modelName, "far");

  CompiledModel replacement;
  replacement.modelName = "new";
  model.SetLODs(1, std::make_unique<ModelLOD>(std::move(replacement)));
  // Both calls must be ignored: they neither replace a LOD nor append one, which the count below
  // confirms.
  model.SetLODs(-1, std::make_unique<ModelLOD>(CompiledModel()));
  model.SetLODs(2, std::make_unique<ModelLOD>(CompiledModel()));
  ASSERT_EQ(model.LODCount(), 2u);
  EXPECT_EQ(model.LODs(1)->GetCompiledModel().modelName, "new");
  model.CompileToEntry(entry);
  // Reads the entry through a new Model, so the replaced LOD is seen to have reached the stored
  // bytes.
  EXPECT_EQ(Model(entry).LODs(1)->GetCompiledModel().modelName, "new");
}

TEST(Model, TextureArchiveGoesToEveryLOD) {
  std::vector<CompiledModel> one(1), three(3);
  MemoryArchive archive;
  Model single(archive.Add(Compile(one, {})));
  EXPECT_EQ(single.TextureArchive(), nullptr);
  single.SetTextureArchive(&archive.Archive());
  EXPECT_EQ(single.TextureArchive(), &archive.Archive());
  EXPECT_EQ(single.LODs(0)->TextureArchive(), &archive.Archive());

  Model several(archive.Add(Compile(three, {0, 0}), 8), &archive.Archive());
  BIGArchive other(510);
  // The LODs already had an archive from the constructor, so this checks that it is replaced in
  // each of them.
  several.SetTextureArchive(&other);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(several.LODs(i)->TextureArchive(), &other);
}

TEST(Model, DamagedEntriesRaiseFormatErrorsNamingTheEntry) {
  std::vector<CompiledModel> lods(2);
  lods[1].AddMaterial(3)->name = "some material";
  const EntryBytes good = Compile(lods, {0});
  struct Case {
    const char* what;
    EntryBytes bytes;
    const char* message;
  };
  EntryBytes shortHeader = good;
  // Ends after the 48-byte head and two bytes, in the middle of the only LOD size.
  shortHeader.subHeader.resize(50);
  EntryBytes sizesPastData = good;
  // One byte more than the whole data, so that LOD 0 already fails at offset 0.
  const uint32_t huge = static_cast<uint32_t>(good.data.size()) + 1;
  std::memcpy(sizesPastData.subHeader.data() + 48, &huge, 4);
  EntryBytes cutLOD = good;
  // The ranges remain valid, as the last LOD simply becomes 3 bytes shorter. The error arises only
  // when that LOD is parsed, and so its message names LOD 1.
  cutLOD.data.resize(cutLOD.data.size() - 3);
  const Case cases[] = {
      {"short sub-header", shortHeader, "entry 'MESH_HERO' (ID 7) sub-header: offset"},
      {"LOD sizes past the data", sizesPastData, "entry 'MESH_HERO' (ID 7) data: offset 0: LOD 0 of"},
      {"truncated last LOD", cutLOD, "entry 'MESH_HERO' (ID 7) data, LOD 1: offset"},
  };
  for (const Case& c : cases) {
    MemoryArchive archive;
    AssetEntry& entry = archive.Add(c.bytes);
    try {
      Model model(entry);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const FormatError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.what;
    }
  }
}

TEST(Model, CompileFailuresLeaveTheEntryAndSubHeaderAsTheyWere) {
  std::vector<CompiledModel> lods(1);
  MemoryArchive archive;
  AssetEntry& entry = archive.Add(Compile(lods, {}));
  const Bytes subHeader = entry.SubHeader();
  const Bytes data = entry.Data();
  Model model(entry);
  // More than the compile buffer holds: one sub-mesh of incompressible vertex bytes.
  SUBM& big = model.LODs(0)->GetCompiledModel().AddSubMesh();
  big.vertexStride = 4;
  // Vertex count times stride equals the size of the compile buffer, so the vertices alone fill it
  // and the rest of the model has no room.
  big.vertexCount = ModelCompiler::kCompileBufferSize / 4;
  big.vertexData.resize(ModelCompiler::kCompileBufferSize);
  // Random bytes do not shrink under compression, and the fixed seed makes each run use the same
  // ones.
  std::mt19937 random(3);
  for (auto& b : big.vertexData) b = static_cast<uint8_t>(random());
  EXPECT_THROW(model.CompileToEntry(entry), Error);
  // More than 256 textures.
  model.LODs(0)->GetCompiledModel().ClearSubMeshes();
  // The sub-meshes are cleared first so that this failure stems from the 257 textures, one above
  // the limit, and not from the size.
  for (uint32_t id = 1; id <= 257; ++id) model.LODs(0)->AddMaterial(id)->SetBASE_Texture_ID(id);
  EXPECT_THROW(model.CompileToEntry(entry), Error);
  EXPECT_EQ(entry.SubHeader(), subHeader);
  EXPECT_EQ(entry.Data(), data);
  // Still the list that Compile stored, so neither failed attempt replaced the model's own
  // sub-header.
  EXPECT_EQ(model.SubHeader().textureIds, std::vector<uint32_t>({1, 2}));
}

TEST(ModelLOD, MaterialViewsReadAndWriteEveryField) {
  CompiledModel compiled;
  compiled.AddMaterial(4)->name = "caf\xE9";
  ModelLOD lod(compiled.SaveToBuffer());
  ASSERT_EQ(lod.MaterialCount(), 1);
  EXPECT_FALSE(lod.Materials(1).has_value());
  Material m = *lod.Materials(0);
  EXPECT_EQ(m.ID(), 4u);
  // Names are stored with one byte per character and handed out as UTF-8: the single byte E9 comes
  // back as a two-byte character, and SetName converts the other way.
  EXPECT_EQ(m.Name(), "caf\u00e9");
  m.SetName("stra\u00dfe");
  m.SetID(9);
  m.SetBASE_Texture_ID(1205);
  m.SetBUMPMAP_Texture_ID(1206);
  m.SetREFLECT_Texture_ID(1207);
  m.SetUnknown1(11);
  m.SetMax_Texture_Layers(2);
  // This and the maximum values below use the top bit of their fields, so a narrowing or signed
  // conversion on the way would show.
  m.SetGlow_Strength(0x80000000u);
  m.SetCloth_Enable(1);
  m.SetAlpha_Enabled(255);
  m.SetUnknown3(3);
  m.SetUnknown4(0xFFFF);
  // The length is given because a plain literal would end at the zero byte. The refused name must
  // leave the earlier one in place, as the comparison at the end expects.
  EXPECT_THROW(m.SetName(std::string("a\0b", 3)), Error);

  // The span covers a temporary buffer that lives until the end of this declaration, long enough
  // for the constructor to parse it.
  const CompiledModel again(std::span<const uint8_t>(lod.Save()));
  MTRL expected;
  expected.ID = 9;
  // The final 'e' is written as \x65 because a hex escape takes all hex digits that follow, and an
  // 'e' right behind DF would become part of it.
  expected.name = "stra\xDF\x65";
  expected.BASE_Texture_ID = 1205;
  expected.BUMPMAP_Texture_ID = 1206;
  expected.REFLECT_Texture_ID = 1207;
  expected.Unknown1 = 11;
  expected.Max_Texture_Layers = 2;
  expected.Glow_Strength = 0x80000000u;
  expected.Cloth_Enable = 1;
  expected.Alpha_Enabled = 255;
  expected.Unknown3 = 3;
  expected.Unknown4 = 0xFFFF;
  ASSERT_EQ(again.MaterialCount(), 1u);
  EXPECT_TRUE(again.Materials()[0] == expected);
}

TEST(ModelLOD, AddAndRemoveMaterials) {
  ModelLOD lod{CompiledModel()};
  for (uint32_t id : {1u, 2u, 3u}) ASSERT_TRUE(lod.AddMaterial(id).has_value());
  // An ID already in use gives no view and adds nothing, as the unchanged count shows.
  EXPECT_FALSE(lod.AddMaterial(2).has_value());
  EXPECT_EQ(lod.MaterialCount(), 3);
  lod.RemoveMaterial(2);
  ASSERT_EQ(lod.MaterialCount(), 2);
  EXPECT_EQ(lod.Materials(0)->ID(), 1u);
  EXPECT_EQ(lod.Materials(1)->ID(), 3u);
  const auto added = lod.AddMaterial(8);
  // The removal closed the gap, so the new material goes to index 2, behind IDs 1 and 3.
  EXPECT_EQ(added->Index(), 2u);
  EXPECT_EQ(added->Name(), "");
}

TEST(ModelLOD, ViewsRaiseOnceTheirListChanged) {
  Testing::ModelBuilder builder;
  auto lod = std::make_unique<ModelLOD>(builder.Full(2, 3));
  Material material = *lod->Materials(2);
  SubMesh subMesh = *lod->SubMeshes(1);
  EXPECT_EQ(subMesh.MaterialID(), 200u);
  subMesh.SetMaterialID(100);
  EXPECT_EQ(lod->GetCompiledModel().SubMesh(1).MaterialID, 100u);
  EXPECT_EQ(subMesh.DestroyableMeshLevel(), 2u);
  EXPECT_FALSE(lod->SubMeshes(static_cast<uint32_t>(lod->SubMeshCount())).has_value());

  // Adding makes the vector move; removing another material shifts this one.
  lod->RemoveMaterial(100);
  EXPECT_FALSE(material.IsValid());
  EXPECT_THROW(material.ID(), Error);
  EXPECT_THROW(material.SetBASE_Texture_ID(1), Error);
  // Once 100 is removed, 200 and 300 have moved down to indexes 0 and 1. The old view at index 2
  // would point past the end, so a new one has to be fetched.
  Material fresh = *lod->Materials(1);
  EXPECT_EQ(fresh.ID(), 300u);
  lod->AddMaterial(400);
  EXPECT_THROW(fresh.Name(), Error);
  EXPECT_FALSE(lod->AddMaterial(400).has_value());  // a miss changes nothing ...
  Material stays = *lod->Materials(0);
  lod->RemoveMaterial(999);  // ... nor does removing an ID nobody has
  EXPECT_EQ(stays.ID(), 200u);

  // Changes the list through the compiled model and not through the LOD; the view has to notice
  // that as well.
  lod->GetCompiledModel().ClearSubMeshes();
  EXPECT_THROW(subMesh.MaterialID(), Error);

  // A replaced compiled model, and a released LOD, leave the views pointing at nothing.
  Material beforeImport = *lod->Materials(0);
  lod->SetCompiledModel(builder.Full(1, 3));
  EXPECT_THROW(beforeImport.ID(), Error);
  SubMesh lastOne = *lod->SubMeshes(0);
  // The view outlives its LOD, so IsValid has to answer without touching the destroyed object.
  lod.reset();
  EXPECT_FALSE(lastOne.IsValid());
  EXPECT_THROW(lastOne.SetMaterialID(1), Error);
}

TEST(Model, ViewsOfAModelRaiseOnceItIsReleased) {
  std::vector<CompiledModel> lods(2);
  lods[1].AddMaterial(5);
  MemoryArchive archive;
  AssetEntry& entry = archive.Add(Compile(lods, {0}));
  auto model = std::make_unique<Model>(entry);
  Material material = *model->LODs(1)->Materials(0);
  // Replacing a LOD releases the former one, and with it the validity of views into it.
  model->SetLODs(1, std::make_unique<ModelLOD>(CompiledModel()));
  EXPECT_THROW(material.ID(), Error);

  Material second = *model->LODs(0)->AddMaterial(6);
  model->Dispose();
  // Dispose may be repeated. Afterwards the model gives out no LODs and refuses to compile, so the
  // entry cannot be overwritten by an emptied model.
  model->Dispose();
  EXPECT_EQ(model->LODs(0), nullptr);
  EXPECT_THROW(second.ID(), Error);
  EXPECT_THROW(model->CompileToEntry(entry), Error);
  Material third = *Model(entry).LODs(1)->Materials(0);  // the model is gone at the semicolon
  EXPECT_THROW(third.ID(), Error);
}

TEST(ModelLOD, SaveUsesTheRoomGiven) {
  Testing::ModelBuilder builder;
  ModelLOD lod(builder.Full(2, 6));
  const Bytes expected = lod.Save();
  // Eight spare bytes of 0xEE follow the room that is needed; the last one shows that Save does
  // not fill the rest.
  Bytes room(expected.size() + 8, 0xEE);
  uint32_t length = static_cast<uint32_t>(room.size());
  lod.Save(room.data(), &length);
  EXPECT_EQ(length, expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), room.begin()));
  EXPECT_EQ(room.back(), 0xEE);
  uint32_t tooSmall = static_cast<uint32_t>(expected.size() - 1);
  EXPECT_THROW(lod.Save(room.data(), &tooSmall), Error);
  // After Save the length is the number of bytes written, not the room, so the spare bytes are not
  // parsed.
  const ModelLOD fromPointer(room.data(), length);
  EXPECT_TRUE(fromPointer.GetCompiledModel() == lod.GetCompiledModel());
}

}  // namespace
}  // namespace Myrel::ContentManagement
