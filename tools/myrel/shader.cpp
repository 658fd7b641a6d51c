#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "myrel/archives/BIGArchive.h"
#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/ShaderDisassembler.h"
#include "myrel/text/Shader.h"
#include "tools/myrel/ArchiveCommands.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"

namespace Myrel::Cli {

namespace {

using namespace Myrel::Archives;
using Myrel::ContentManagement::Shader;
namespace gfx = Myrel::ContentManagement::gfx;

struct DisasmOptions {
  std::string file;
  std::string bank = "0";
  std::optional<uint32_t> id;
  std::string symbol;
  bool html = false;
};

void Disassemble(const DisasmOptions& o) {
  auto archive = OpenArchive(ArchiveFormat::BIG, o.file, OpenMode::ReadOnly);
  const int32_t index = ResolveBankChoice(ArchiveFormat::BIG, *archive, o.bank);
  const auto& bank = static_cast<const BIGBank&>((*archive)[index]);
  const std::string name = bank.Name().empty() ? std::to_string(index) : bank.Name();
  AssetEntry& entry = SelectEntry(bank, name + " of " + o.file, o.id, o.symbol);

  const Shader shader(entry);
  const auto listing = gfx::ShaderDisassembler::Disassemble(
      shader.Program(), o.html ? gfx::ShaderListingStyle::Html : gfx::ShaderListingStyle::PlainText);
  std::fputs(listing.Text.c_str(), stdout);
  std::fflush(stdout);
  // The listing up to the fault is printed all the same; its last line says what was wrong.
  if (!listing.Complete) {
    throw Error("the shader program of entry '" + entry.DevSymbolName() + "' (ID " + std::to_string(entry.ID()) +
                ") in " + o.file + " could not be read to its end (see the listing's last line)");
  }
}

void DefineShader(CLI::App& noun) {
  noun.require_subcommand(1);
  noun.footer("Example: myrel shader disasm shaders.big --symbol SH_BLOOM");

  auto* disasm = noun.add_subcommand("disasm", "Print the assembly listing of one shader entry");
  auto o = std::make_shared<DisasmOptions>();
  disasm->add_option("FILE", o->file, "The shader archive")->required();
  disasm->add_option("--id", o->id, "The entry, by ID");
  disasm->add_option("--symbol", o->symbol, "The entry, by symbol name");
  disasm->add_option("--bank", o->bank, "The bank, by name or index (default: 0)");
  disasm->add_flag("--html", o->html, "Print the colour-coded listing as HTML");
  disasm->footer("Example: myrel shader disasm shaders.big --id 3 --html > bloom.html");
  disasm->callback([o] { Disassemble(*o); });
}

const RegisterNoun kShader({"shader", "Disassemble the Direct3D 9 shader programs of shader entries", 71,
                            DefineShader});

}  // namespace

}  // namespace Myrel::Cli
