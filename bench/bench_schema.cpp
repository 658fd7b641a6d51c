// Decoding and re-encoding every record of the sample installation's game definition databases
// through the definition type the record names in the sample's definitions.xml, beside a plain
// copy of the same record bytes out of each record and back. game.bin holds 13·scale PC records
// (weapons, creatures with a CDef listing and an array of texture layers, and the creatures'
// CDef data records); game_xbox.bin holds the same records in the XBox format, decoded as XBox.
// The ratio is what the schema costs per byte over moving the bytes: once with a fresh copy of
// the definition type per record, as `myrel gamebin dump` decodes, and once (PC) with one copy
// kept per definition type. `--scale N` chooses the sample (default 4608: 59,904 records in
// each database).
//
// A last pair keeps a hand-made schema: arrays nested inside array elements, with strings in
// them, which the sample's records do not have.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "bench/Ratio.h"
#include "bench/SampleInstallation.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/DefinitionDB.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/Link.h"
#include "testing/SchemaBuilder.h"

namespace {

namespace fs = std::filesystem;
using Myrel::Archives::GameBINArchive;
using Myrel::Archives::GameBINEntry;
using Myrel::Archives::NamesBINArchive;
using Myrel::ContentManagement::GameBIN::ArrayMember;
using Myrel::ContentManagement::GameBIN::Control;
using Myrel::ContentManagement::GameBIN::DefinitionDB;
using Myrel::ContentManagement::GameBIN::DefinitionType;
using Myrel::ContentManagement::GameBIN::Link;
using Myrel::ContentManagement::GameBIN::LinkDestination;
using Myrel::ContentManagement::GameBIN::Member;
using Myrel::ContentManagement::GameBIN::MemberCollection;
using Myrel::ContentManagement::GameBIN::MemberType;
using Myrel::Testing::SchemaBuilder;

constexpr uint32_t kDefaultScale = 4608;
uint32_t g_Scale = kDefaultScale;

// ---- The sample installation's databases -------------------------------------------------------

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "bench_schema: %s\n", message.c_str());
  std::exit(1);
}

// One database of the sample with the listing its records follow, and one kept copy of each
// definition type its records name.
struct SampleDatabase {
  SampleDatabase(const fs::path& dir, const char* file)
      : listing(dir / "definitions.xml"), names(dir / "names.bin"), game(dir / file, names) {
    for (int32_t i = 0; i < game.EntryCount(); ++i) {
      const GameBINEntry& entry = *game.Entries(i);
      bytes += static_cast<size_t>(entry.Length());
      keptFor.push_back(&KeptType(entry.Definition(), file));
      CheckRoundTrip(entry, *listing.GetDefinition(entry.Definition()), file, i);
      CheckRoundTrip(entry, *keptFor.back(), file, i);
    }
  }

  DefinitionType& KeptType(const std::string& definition, const char* file) {
    auto& type = kept[definition];
    if (!type) type = listing.GetDefinition(definition);
    if (!type) Fail(std::string(file) + ": the listing has no definition type " + definition);
    return *type;
  }

  // Every record must decode to its last byte and encode back to the same bytes, or the
  // benchmark would time failures or shortened records.
  static void CheckRoundTrip(const GameBINEntry& entry, DefinitionType& type, const char* file, int32_t index) {
    if (type.ReadIn(entry) != entry.Length() || type.Write(entry.IsXBox()) != entry.Data()) {
      Fail(std::string(file) + ": record " + std::to_string(index) + " does not round-trip");
    }
  }

  DefinitionDB listing;
  NamesBINArchive names;
  GameBINArchive game;
  std::map<std::string, std::unique_ptr<DefinitionType>> kept;
  std::vector<DefinitionType*> keptFor;  // by record index
  size_t bytes = 0;
};

// Both databases are loaded at the first use of either, so that where their records lie in
// memory does not depend on which benchmarks ran before.
SampleDatabase& Sample(const char* file) {
  static const auto databases = [] {
    const fs::path& dir = Myrel::Bench::SampleInstallation(g_Scale);
    std::map<std::string, std::unique_ptr<SampleDatabase>> loaded;
    for (const char* name : {"game.bin", "game_xbox.bin"}) loaded[name] = std::make_unique<SampleDatabase>(dir, name);
    return loaded;
  }();
  return *databases.at(file);
}

void CountRecords(benchmark::State& state, const SampleDatabase& sample) {
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(sample.game.EntryCount()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(sample.bytes);
}

// As `myrel gamebin dump` reads a record, then written back: the definition type the record
// names, looked up in the listing (a fresh copy), decodes the record in its database's format
// and encodes it back into the record.
void DecodeEncodeSample(benchmark::State& state, const char* file) {
  SampleDatabase& sample = Sample(file);
  for (auto _ : state) {
    for (int32_t i = 0; i < sample.game.EntryCount(); ++i) {
      GameBINEntry& entry = *sample.game.Entries(i);
      const auto type = sample.listing.GetDefinition(entry.Definition());
      type->ReadIn(entry);
      type->Write(entry);
    }
  }
  CountRecords(state, sample);
}

// The same with one copy of each definition type kept for all its records: the schema's
// decoding and encoding alone, without the lookup and the copy.
void DecodeEncodeSampleKeptTypes(benchmark::State& state, const char* file) {
  SampleDatabase& sample = Sample(file);
  for (auto _ : state) {
    for (int32_t i = 0; i < sample.game.EntryCount(); ++i) {
      GameBINEntry& entry = *sample.game.Entries(i);
      DefinitionType& type = *sample.keptFor[static_cast<size_t>(i)];
      type.ReadIn(entry);
      type.Write(entry);
    }
  }
  CountRecords(state, sample);
}

// The same bytes copied out of each record and back into it.
void CopySample(benchmark::State& state, const char* file) {
  SampleDatabase& sample = Sample(file);
  std::vector<uint8_t> scratch;
  for (auto _ : state) {
    for (int32_t i = 0; i < sample.game.EntryCount(); ++i) {
      GameBINEntry& entry = *sample.game.Entries(i);
      scratch.assign(entry.GetData(), entry.GetData() + entry.Length());
      entry.SetData(scratch);
    }
  }
  CountRecords(state, sample);
}

void SchemaDecodeEncode(benchmark::State& state) { DecodeEncodeSample(state, "game.bin"); }
void SchemaDecodeEncodeKeptTypes(benchmark::State& state) { DecodeEncodeSampleKeptTypes(state, "game.bin"); }
void CopyRecords(benchmark::State& state) { CopySample(state, "game.bin"); }
void SchemaDecodeEncodeXBox(benchmark::State& state) { DecodeEncodeSample(state, "game_xbox.bin"); }
void CopyRecordsXBox(benchmark::State& state) { CopySample(state, "game_xbox.bin"); }

BENCHMARK(SchemaDecodeEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(SchemaDecodeEncodeKeptTypes)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(SchemaDecodeEncodeXBox)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRecordsXBox)->Unit(benchmark::kMillisecond);

// ---- Nested arrays, built by hand --------------------------------------------------------------
//
// The sample's arrays hold plain members only. These six definition types nest an array inside
// each element of another and put strings into array elements, the deepest decoding path of the
// schema: 60,000 PC records of random content, decoded and encoded through a kept copy of their
// type as above, beside the same plain copy.

constexpr int kTypes = 6;
constexpr int kRecords = 60000;

std::unique_ptr<DefinitionType> Schema(int index) {
  const auto model = std::make_shared<Link>(LinkDestination::ModelID, "^BLD");
  const auto texture = std::make_shared<Link>(LinkDestination::MainTextureID, std::nullopt);
  DefinitionType source(true, "CType" + std::to_string(index) + "Def");
  auto body = std::make_unique<Control>(0x10000000u + static_cast<uint32_t>(index), "Body");
  SchemaBuilder members(body->Members());
  members.Add(MemberType::INT, "Health")
      .Add(MemberType::UINT, "Model", model)
      .Add(MemberType::FLOAT, "Speed")
      .Add(MemberType::DOUBLE, "Mass")
      .Add(MemberType::STRING, "Label")
      .Add(MemberType::USHORT, "Flags")
      .Add(MemberType::CHAR, "Level")
      .Add(MemberType::BYTE, "ItemCount");
  members.Array("Items", "ItemCount")
      .Add(MemberType::UINT, "Item")
      .Add(MemberType::FLOAT, "Weight")
      .Add(MemberType::STRING, "Tag");
  auto look = std::make_unique<Control>(0x20000000u + static_cast<uint32_t>(index), "Look");
  SchemaBuilder lookMembers(look->Members());
  lookMembers.Add(MemberType::USHORT, "LayerCount");
  SchemaBuilder layer = lookMembers.Array("Layers", "LayerCount");
  layer.Add(MemberType::INT, "Texture", texture).Add(MemberType::FLOAT, "Scale").Add(MemberType::BYTE, "SubCount");
  layer.Array("Sub", "SubCount").Add(MemberType::SHORT, "V");
  source.AddControl(std::move(body));
  source.AddControl(std::move(look));
  return std::make_unique<DefinitionType>(source);  // a copy, as the definition database hands out
}

std::string RandomText(MemberType type, std::mt19937& random) {
  switch (type) {
    case MemberType::INT:
      return std::to_string(static_cast<int32_t>(random()));
    case MemberType::UINT:
      return std::to_string(random());
    case MemberType::SHORT:
      return std::to_string(static_cast<int16_t>(random()));
    case MemberType::USHORT:
      return std::to_string(static_cast<uint16_t>(random()));
    case MemberType::CHAR:
      return std::to_string(static_cast<int8_t>(random()));
    case MemberType::BYTE:
      return std::to_string(static_cast<uint8_t>(random()));
    case MemberType::STRING:
      return std::string(random() % 24, static_cast<char>('A' + random() % 26));
    case MemberType::FLOAT:
    case MemberType::DOUBLE:
      return std::to_string(static_cast<double>(random() % 100000) / 64.0);
  }
  return "0";
}

void Fill(MemberCollection& items, std::mt19937& random) {
  for (int32_t i = 0; i < items.Count(); ++i) {
    const auto item = items.Item(i);
    if (Member* const* member = std::get_if<Member*>(&item)) {
      (*member)->SetValue(RandomText((*member)->Type(), random));
      continue;
    }
    ArrayMember& arr = *std::get<ArrayMember*>(item);
    const uint32_t count = random() % 5;
    for (uint32_t e = 0; e < count; ++e) {
      arr.Elements().push_back(arr.CreateElement());
      Fill(*arr.Elements().back(), random);
    }
  }
}

std::vector<uint8_t> RandomRecord(int type, std::mt19937& random) {
  auto schema = Schema(type);
  schema->SetBool1(random() % 2 == 0);
  for (uint32_t c = random() % 3; c > 0; --c) {
    schema->CDefs()->Elements().push_back(schema->CDefs()->CreateElement());
    Fill(*schema->CDefs()->Elements().back(), random);
  }
  for (const auto& control : schema->Controls()) Fill(control->Members(), random);
  return schema->Write(false);
}

std::vector<uint8_t> NamesImage() {
  std::vector<uint8_t> image(20, 0);
  image[8] = 1;
  const char name[] = "CType0Def";
  image.insert(image.end(), {1, 0, 0, 0});
  image.insert(image.end(), name, name + sizeof name);
  return image;
}

struct NestedFixture {
  NamesBINArchive names{NamesImage(), "names.bin"};
  GameBINArchive db{GameBINArchive::Header{0, 1, 0, 0, 0, 0, 0, 0, 0}, names};
  std::map<std::string, std::unique_ptr<DefinitionType>> types;
  size_t bytes = 0;

  NestedFixture() {
    std::mt19937 random(2024);
    for (int t = 0; t < kTypes; ++t) {
      auto schema = Schema(t);
      const std::string name = schema->Name();
      types.emplace(name, std::move(schema));
    }
    for (int i = 0; i < kRecords; ++i) {
      const int type = static_cast<int>(random() % kTypes);
      const auto data = RandomRecord(type, random);
      bytes += data.size();
      db.AddEntry("RECORD_" + std::to_string(i), "CType" + std::to_string(type) + "Def", data);
    }
  }
};

NestedFixture& NestedData() {
  static NestedFixture fixture;
  return fixture;
}

void NestedSchemaDecodeEncode(benchmark::State& state) {
  NestedFixture& fixture = NestedData();
  std::vector<DefinitionType*> typeOf;
  for (int32_t i = 0; i < fixture.db.EntryCount(); ++i)
    typeOf.push_back(fixture.types.at(fixture.db.Entries(i)->Definition()).get());
  for (auto _ : state) {
    for (int32_t i = 0; i < fixture.db.EntryCount(); ++i) {
      GameBINEntry& entry = *fixture.db.Entries(i);
      typeOf[static_cast<size_t>(i)]->ReadIn(entry);
      typeOf[static_cast<size_t>(i)]->Write(entry);
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(fixture.db.EntryCount()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(fixture.bytes);
}

void CopyNestedRecords(benchmark::State& state) {
  NestedFixture& fixture = NestedData();
  std::vector<uint8_t> scratch;
  for (auto _ : state) {
    for (int32_t i = 0; i < fixture.db.EntryCount(); ++i) {
      GameBINEntry& entry = *fixture.db.Entries(i);
      scratch.assign(entry.GetData(), entry.GetData() + entry.Length());
      entry.SetData(scratch);
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(fixture.db.EntryCount()), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(NestedSchemaDecodeEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyNestedRecords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  g_Scale = Myrel::Bench::TakeScale(argc, argv, kDefaultScale);
  return Myrel::Bench::RunAndCompare(argc, argv,
                                     {{"SchemaDecodeEncode", "CopyRecords", 40.0},
                                      {"SchemaDecodeEncodeKeptTypes", "CopyRecords", 40.0},
                                      {"SchemaDecodeEncodeXBox", "CopyRecordsXBox", 40.0},
                                      {"NestedSchemaDecodeEncode", "CopyNestedRecords", 40.0}});
}
