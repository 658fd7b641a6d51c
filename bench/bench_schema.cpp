// Decoding and re-encoding every record of a generated game definition database (60,000 PC
// records of six definition types with a CDef listing, strings, floats and nested arrays)
// through its definition types, beside a plain copy of the same record bytes. The ratio is what
// the schema costs per byte over moving the bytes.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "bench/Ratio.h"
#include "myrel/databases/GameBINArchive.h"
#include "myrel/databases/NamesBINArchive.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/Link.h"
#include "testing/SchemaBuilder.h"

namespace {

using Myrel::Archives::GameBINArchive;
using Myrel::Archives::GameBINEntry;
using Myrel::Archives::NamesBINArchive;
using Myrel::ContentManagement::GameBIN::ArrayMember;
using Myrel::ContentManagement::GameBIN::Control;
using Myrel::ContentManagement::GameBIN::DefinitionType;
using Myrel::ContentManagement::GameBIN::Link;
using Myrel::ContentManagement::GameBIN::LinkDestination;
using Myrel::ContentManagement::GameBIN::Member;
using Myrel::ContentManagement::GameBIN::MemberCollection;
using Myrel::ContentManagement::GameBIN::MemberType;
using Myrel::Testing::SchemaBuilder;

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

struct Fixture {
  NamesBINArchive names{NamesImage(), "names.bin"};
  GameBINArchive db{GameBINArchive::Header{0, 1, 0, 0, 0, 0, 0, 0, 0}, names};
  std::map<std::string, std::unique_ptr<DefinitionType>> types;
  size_t bytes = 0;

  Fixture() {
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

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

// The road of an edit without the edit: each record read into its definition type and written
// back into the record.
void SchemaDecodeEncode(benchmark::State& state) {
  Fixture& fixture = Data();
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

// The same bytes copied out of each record and back into it.
void CopyRecords(benchmark::State& state) {
  Fixture& fixture = Data();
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

BENCHMARK(SchemaDecodeEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRecords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return Myrel::Bench::RunAndCompare(argc, argv, {{"SchemaDecodeEncode", "CopyRecords", 40.0}});
}
