/*
 * Disassembles or summarises one shader entry of an archive. Both verbs share the options that
 * pick the entry, and both go through ReadChosen, which opens the archive, settles the bank,
 * selects the entry and builds a Shader from it. The disassembler then turns the program into a
 * listing with a completeness flag. An incomplete program still has its partial result printed and
 * flushed before an Error is thrown, so output and failure can occur together.
 */
#include <cstdio>
#include <optional>
#include <string>

#include "myrel/common/Error.h"
#include "myrel/graphics/gfx/ShaderDisassembler.h"
#include "myrel/text/Shader.h"
#include "tools/myrel/ArchiveCommands.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/Verb.h"

namespace Myrel::Cli {

namespace {

using namespace Myrel::Archives;
using Myrel::ContentManagement::Shader;
namespace gfx = Myrel::ContentManagement::gfx;

struct EntryChoice {
  std::string file;
  std::string bank;
  std::optional<uint32_t> id;
  std::string symbol;
};

// Nothing but the file is required by the parser. Whether the ID, symbol and bank given are enough
// to pick an entry is settled later, in ReadChosen.
void AddEntryChoice(CLI::App& verb, EntryChoice& o) {
  verb.add_option("FILE", o.file, "The shader archive")->required();
  verb.add_option("--id", o.id, "The entry, by ID");
  verb.add_option("--symbol", o.symbol, "The entry, by symbol name");
  verb.add_option("--bank", o.bank, "The bank, by name or index (may be left out when the archive has one bank)");
}

// The chosen entry's shader, read whole, and how errors name the entry.
struct ChosenShader {
  // Optional so that the struct can be created before there is an entry to build from. ReadChosen
  // fills it before returning, and the verbs dereference it without a check.
  std::optional<Shader> shader;
  std::string entryLabel;  // "entry 'SH_VS' (ID 1) in shaders.big"
};

ChosenShader ReadChosen(const EntryChoice& o) {
  auto archive = OpenArchive(ArchiveFormat::BIG, o.file, OpenMode::ReadOnly);
  // The bank must be settled first, since the entry is looked up inside that bank and its label
  // goes into the selection call.
  const int32_t index = ResolveBankChoice(ArchiveFormat::BIG, *archive, o.bank);
  const std::string bankLabel = BankLabel(ArchiveFormat::BIG, *archive, index, "");
  AssetEntry& entry = SelectEntry((*archive)[index], bankLabel + " of " + o.file, o.id, o.symbol);
  ChosenShader chosen;
  // The archive and its entry reference belong to this function, so the shader and the label are
  // built here, before the archive goes away.
  chosen.shader.emplace(entry);
  chosen.entryLabel = EntryLabel(entry) + " in " + o.file;
  return chosen;
}

// The caller supplies the parentheses around the reason, as the text is joined on unchanged.
[[noreturn]] void FailIncomplete(const ChosenShader& chosen, const std::string& why) {
  throw Error("the shader program of " + chosen.entryLabel + " could not be read to its end " + why);
}

// ---- disasm --------------------------------------------------------------------------------

struct DisasmOptions : EntryChoice {
  bool html = false;
  bool json = false;
};

void Disassemble(const DisasmOptions& o) {
  const ChosenShader chosen = ReadChosen(o);
  const auto listing = gfx::ShaderDisassembler::Disassemble(
      chosen.shader->Program(), o.html ? gfx::ShaderListingStyle::Html : gfx::ShaderListingStyle::PlainText);
  if (o.json) {
    // A shader without a tag is shown with an empty string, not null.
    PrintJson({{"tag", chosen.shader->Tag().value_or("")}, {"listing", listing.Text}, {"complete", listing.Complete}});
  } else {
    // Written with fputs because a percent sign in the listing must not be taken as a format.
    std::fputs(listing.Text.c_str(), stdout);
  }
  // Pushes the listing out before the exception below can lead to an error message.
  std::fflush(stdout);
  // The listing up to the fault is printed all the same; its last line says what was wrong.
  if (!listing.Complete) FailIncomplete(chosen, "(see the listing's last line)");
}

// ---- info ----------------------------------------------------------------------------------

struct InfoOptions : EntryChoice {
  bool json = false;
};

// Any kind other than Pixel is called vertex. Info calls this only when a version was recognised.
std::string KindName(gfx::ShaderKind kind) { return kind == gfx::ShaderKind::Pixel ? "pixel" : "vertex"; }

// The reason on the listing's last line, without its comment mark.
std::string StopReason(const std::string& text) {
  // Drops the final character, taken to be the closing newline, so that the search below finds the
  // start of the last line. "ps_2_0\n// bad token\n" gives "bad token".
  std::string last = text.substr(0, text.size() - 1);
  // With no newline left, rfind returns npos and adding 1 wraps to 0, which keeps the whole text.
  last = last.substr(last.rfind('\n') + 1);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  return last.rfind("// ", 0) == 0 ? last.substr(3) : last;
}

void Info(const InfoOptions& o) {
  const ChosenShader chosen = ReadChosen(o);
  const Shader& shader = *chosen.shader;
  const auto listing = gfx::ShaderDisassembler::Disassemble(shader.Program());
  const auto& version = listing.Version;
  if (o.json) {
    // An unknown version leaves "kind" and "version" as null, so the document has the same keys
    // for every shader.
    PrintJson({{"tag", shader.Tag().value_or("")},
               {"kind", version ? Json(KindName(version->Kind)) : Json()},
               {"version", version ? Json(version->Number) : Json()},
               {"length", shader.Program().size()},
               {"instructions", listing.InstructionCount}});
  } else {
    std::printf("tag:          %s\n", shader.Tag().value_or("").c_str());
    std::printf("kind:         %s\n", version ? KindName(version->Kind).c_str() : "unknown");
    std::printf("version:      %s\n", version ? (version->Number + " (" + version->Profile + ")").c_str() : "unknown");
    std::printf("length:       %zu bytes\n", shader.Program().size());
    std::printf("instructions: %u\n", listing.InstructionCount);
  }
  std::fflush(stdout);
  // What could be read is printed all the same; the instructions are counted up to the fault.
  if (!listing.Complete) FailIncomplete(chosen, "(" + StopReason(listing.Text) + ")");
}

void DefineShader(CLI::App& noun) {
  noun.require_subcommand(1);
  noun.footer(
      "Example: myrel shader disasm shaders.big --symbol SH_PS_DIFFUSE\n"
      "Example: myrel shader info shaders.big --symbol SH_VS_TRANSFORM --json");

  auto [disasm, da] = DefineVerb(noun, "disasm", "Print the assembly listing of one shader entry",
                                 "myrel shader disasm shaders.big --id 3 --html > diffuse.html", Disassemble);
  AddEntryChoice(disasm, da);
  disasm.add_flag("--html", da.html, "Print the colour-coded listing as HTML");
  disasm.add_flag("--json", da.json,
                  "Print {\"tag\", \"listing\", \"complete\"}: the entry's tag, the listing (as HTML with --html) and "
                  "whether the program was read to its end");

  auto [info, io] = DefineVerb(noun, "info", "Show the tag, kind, version, length and instruction count of one shader",
                               "myrel shader info shaders.big --symbol SH_VS_TRANSFORM --json", Info);
  // Binds the same selection options as disasm, but to this verb's own struct, so the two verbs
  // share no values.
  AddEntryChoice(info, io);
  info.add_flag("--json", io.json,
                "Print {\"tag\", \"kind\", \"version\", \"length\", \"instructions\"}: kind \"vertex\" or \"pixel\", "
                "version as \"2.0\", \"2.x\" or \"3.sw\" (both null when the version token is unknown), the "
                "program's length in bytes and its instruction count (declarations and definitions included, "
                "comment blocks not)");
}

// Constructing this static object registers the noun during program start-up; DefineShader is
// passed along to set up its verbs.
const RegisterNoun kShader({"shader", "Disassemble and describe the Direct3D 9 shader programs of shader entries", 71,
                            DefineShader});

}  // namespace

}  // namespace Myrel::Cli
