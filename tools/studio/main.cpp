// myrel-studio: the desktop editor. Opens the installation folder given on the command line, or
// none until File > Open.
#include <CLI/CLI.hpp>
#include <QApplication>
#include <cstdio>
#include <string>

#include "tools/studio/StudioWindow.h"

int main(int argc, char** argv) {
  CLI::App app("Browse, preview, edit and package an installation's files in one window", "myrel-studio");
  std::string dir;
  // The folder is positional and optional, and dir stays empty without it. A path that is no
  // folder becomes a parse error.
  app.add_option("DIR", dir, "The installation's folder (names.bin, game.bin, graphics.big, ...)")
      ->check(CLI::ExistingDirectory);
  app.footer(
      "Example:\n  myrel-studio sample\n\n"
      "File > Save writes every changed file of the folder, each atomically, after showing the list.");
  try {
    // Parsed before the QApplication exists, so help and errors work without a display.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // CallForHelp is itself a ParseError, so its handler has to stand first; exit prints the help
    // and returns 0.
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "myrel-studio: %s\nRun with --help for more information.\n", error.what());
    return 2;
  }
  QApplication application(argc, argv);
  Myrel::Studio::StudioWindow window;
  window.show();
  if (!dir.empty()) window.Open(dir);
  return QApplication::exec();
}
