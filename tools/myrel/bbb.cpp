/*
 * Registers the noun `bbb`: DefineArchiveVerbs supplies its verbs for ArchiveFormat::BBB, and the
 * footer adds an example to its help.
 */
#include "tools/myrel/ArchiveCommands.h"
#include "tools/myrel/Noun.h"

namespace Myrel::Cli {

namespace {

void DefineBbb(CLI::App& bbb) {
  DefineArchiveVerbs(bbb, ArchiveFormat::BBB);
  bbb.footer("Example: myrel bbb info level.wad");
}

const RegisterNoun kBbb({"bbb", "Inspect, extract, pack and edit BBB archives (unnamed, block-aligned banks)", 11,
                         DefineBbb});

}  // namespace

}  // namespace Myrel::Cli
