// myrel-record-editor: opens one record of a game definition database in the record editor and
// saves it on request. The smallest real host of the editor controls.
#include <CLI/CLI.hpp>
#include <QApplication>
#include <cstdio>
#include <exception>
#include <string>

#include "tools/record-editor/RecordEditorWindow.h"
#include "tools/record-editor/RecordSession.h"

namespace {

// An empty string or path stands for an option that was not given; main and the session test for
// that.
struct Options {
  std::string db, names, defs, record, output, namesOutput;
  Myrel::RecordEditor::LinkArchives links;
};

void DefineOptions(CLI::App& app, Options& options) {
  // ExistingFile makes a missing input a parse error, reported before any window or session
  // exists.
  app.add_option("DB", options.db, "Game definition database file")->required()->check(CLI::ExistingFile);
  app.add_option("--names", options.names, "The names table the database refers to")
      ->required()
      ->check(CLI::ExistingFile);
  app.add_option("--defs", options.defs, "The XML definition listing")->required()->check(CLI::ExistingFile);
  app.add_option("--record", options.record, "The name of the record to edit")->required();
  // The link archives are optional and their paths are not checked while parsing. One that cannot
  // be read raises an exception when the session opens it, which main reports with exit code 1.
  app.add_option("--graphics", options.links.graphics, "BIG archive for ModelID and AnimationID links");
  app.add_option("--textures", options.links.textures, "BIG archive for MainTextureID and GUITextureID links");
  app.add_option("--text", options.links.text, "BIG archive for TextID and TextGroupID links");
  app.add_option("--effects", options.links.effects, "BIG archive for EffectID links");
  app.add_option("--frontend", options.links.frontend, "BIG archive for FrontEndTextureID links");
  app.add_option("--script", options.links.script, "Game definition database for ScriptBINEntryID links (same names)");
  app.add_option("--frontend-bin", options.links.frontendBin,
                 "Game definition database for FrontEndBINEntryID links (same names)");
  app.add_option("-o,--output", options.output, "Where Save writes the database (default: DB itself)");
  app.add_option("--names-out", options.namesOutput,
                 "Where Save writes the names table, to which saving may add names (default: the --names file)");
  app.footer(
      "Example:\n  myrel-record-editor game.bin --names names.bin --defs definitions.xml --record WOLF_001 "
      "--graphics graphics.big --textures textures.big --text text.big --script script.bin\n\n"
      "Save (Ctrl+S) writes both files atomically; without -o and --names-out it replaces the inputs.");
}

}  // namespace

// Exit codes: 2 for a bad command line, 1 for an exception while opening the record or running the
// window, otherwise what the event loop returns.
int main(int argc, char** argv) {
  CLI::App app("Edit one record of a game definition database in a window", "myrel-record-editor");
  Options options;
  DefineOptions(app, options);
  // Parsing comes before QApplication is constructed, so help and usage errors work without a
  // display.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // CallForHelp derives from ParseError, so its handler has to come first or a help request
    // would be reported as an error. app.exit prints the help text and returns 0.
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "myrel-record-editor: %s\nRun with --help for more information.\n", error.what());
    return 2;
  }
  QApplication application(argc, argv);
  try {
    // Declared before the window, and so destroyed after it, because the window keeps a reference
    // to the session.
    Myrel::RecordEditor::RecordSession session(options.db, options.names, options.defs, options.links, options.record);
    // Each output falls back to its own input independently: with -o new.bin and no --names-out,
    // the database goes to new.bin while the names table replaces the --names file.
    Myrel::RecordEditor::RecordEditorWindow window(session, options.output.empty() ? options.db : options.output,
                                                   options.namesOutput.empty() ? options.names : options.namesOutput);
    window.resize(900, 600);
    window.show();
    // Blocks until the event loop ends, by default when the last window closes, which File > Quit
    // brings about by closing this one.
    return QApplication::exec();
  } catch (const std::exception& failure) {
    // Reached mainly when the session cannot be opened; exceptions raised while saving are caught
    // in the window and shown there.
    std::fprintf(stderr, "myrel-record-editor: %s\n", failure.what());
    return 1;
  }
}
