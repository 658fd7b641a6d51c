/*
 * Registers the noun `big`: DefineArchiveVerbs supplies its verbs for ArchiveFormat::BIG, and the
 * footer adds an example to its help.
 */
#include "tools/myrel/ArchiveCommands.h"
#include "tools/myrel/Noun.h"

namespace Myrel::Cli {

namespace {

void DefineBig(CLI::App& big) {
  DefineArchiveVerbs(big, ArchiveFormat::BIG);
  big.footer("Example: myrel big info graphics.big");
}

const RegisterNoun kBig({"big", "Inspect, extract, pack and edit BIG archives (named banks of asset entries)", 10,
                         DefineBig});

}  // namespace

}  // namespace Myrel::Cli
