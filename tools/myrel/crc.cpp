/*
 * Prints the NameCRC of each name given, as text lines or as one JSON array. The noun has no
 * verbs: DefineRun attaches PrintCrcs to it directly.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "myrel/common/NameCRC.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

struct CrcOptions {
  std::vector<std::string> names;
  bool json = false;
};

void PrintCrcs(const CrcOptions& options) {
  if (options.json) {
    Json list = Json::array();
    // Here the CRC is a plain number; the text form below writes it as eight hexadecimal digits
    // with leading zeros. Both keep the order of the names and any repeats.
    for (const auto& name : options.names) list.push_back({{"name", name}, {"crc", NameCRC(name)}});
    PrintJson(list);
    return;
  }
  for (const auto& name : options.names) std::printf("0x%08X  %s\n", NameCRC(name), name.c_str());
}

void DefineCrc(CLI::App& crc) {
  CrcOptions& o = DefineRun(crc, "myrel crc abc\n(prints 0xCA6598D0  abc)", PrintCrcs);
  crc.add_option("NAME", o.names, "Names to key (taken in their 8-bit form)")->required();
  crc.add_flag("--json", o.json, "Print [{\"name\": ..., \"crc\": ...}]");
}

const RegisterNoun kCrc({"crc", "Print the name CRC that keys names, records, bones and helpers", 90, DefineCrc});

}  // namespace

}  // namespace Myrel::Cli
