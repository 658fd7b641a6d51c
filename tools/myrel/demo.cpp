/*
 * Tours the program by running it on a sample installation that its first step writes. RunDemo
 * picks the folder, then runs the steps of Tour one after another, each as a child process of the
 * same executable, with its command line printed first. Later steps read files that earlier ones
 * wrote to the `out` folder, so their order matters. A failed step is counted and the tour goes
 * on; the summary comes last, and any failure then ends in an Error.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "myrel/common/Error.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/OutputOption.h"
#include "tools/myrel/Verb.h"

extern char** environ;

namespace Myrel::Cli {

namespace {

namespace fs = std::filesystem;

// One command of the tour: what it shows, and the arguments of myrel.
struct Step {
  std::string what;
  std::vector<std::string> args;
};

// Runs this same myrel program with `args`, its output going straight to ours; true on exit 0.
bool RunMyrel(const std::vector<std::string>& args) {
  // On Linux this link leads to the running executable, so the steps use this very build, whatever
  // `myrel` the PATH would find.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("myrel"));
  // The pointers lead into the strings of `args`, which stay alive until the child has ended. The
  // casts are there because posix_spawn takes char* although it does not change the strings.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // The child writes to the same output directly. Text still in our buffers would otherwise appear
  // after the child's, and the step's heading below its result.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  // A child ended by a signal has no exit status, so WIFEXITED is asked first and such an end
  // counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Only for the command line shown to the reader; RunMyrel passes each argument as it is, with no
// shell in between.
std::string Quoted(const std::string& arg) {
  return arg.find_first_of(" \"'") == std::string::npos ? arg : "\"" + arg + "\"";
}

bool RunStep(const Step& step) {
  std::printf("\n== %s\n$ myrel", step.what.c_str());
  for (const auto& arg : step.args) std::printf(" %s", Quoted(arg).c_str());
  std::printf("\n");
  const bool ok = RunMyrel(step.args);
  if (!ok) std::printf("!! this step failed\n");
  return ok;
}

std::vector<char> Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  // A file that is missing reads as empty, so without the existence tests two missing files would
  // count as the same.
  const bool same = fs::exists(a) && fs::exists(b) && Contents(a) == Contents(b);
  std::printf("%s and %s: %s\n", a.filename().c_str(), b.filename().c_str(), same ? "byte-identical" : "DIFFERENT");
  return same;
}

fs::path FreshTemporaryFolder() {
  // mkdtemp replaces the six X characters in place and creates the folder, so `pattern` is the
  // real path afterwards. Nothing here removes the folder; the summary tells the user where it is.
  std::string pattern = (fs::temp_directory_path() / "myrel-demo-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw Error("cannot make a temporary folder in " + pattern);
  return pattern;
}

// Lists what the steps wrote, a folder as the number of files in it.
void PrintWritten(const fs::path& out) {
  std::vector<std::string> written;
  for (const auto& item : fs::directory_iterator(out)) {
    std::string name = item.path().filename().string();
    if (item.is_directory()) {
      const auto files =
          std::count_if(fs::recursive_directory_iterator(item.path()), fs::recursive_directory_iterator(),
                        [](const fs::directory_entry& e) { return e.is_regular_file(); });
      name += "/ (" + std::to_string(files) + " files)";
    }
    written.push_back(name);
  }
  // A directory iterator gives names in no set order, so they are sorted to keep the list steady
  // between runs.
  std::sort(written.begin(), written.end());
  std::printf("the steps wrote %zu items in %s:\n", written.size(), out.c_str());
  for (const auto& name : written) std::printf("  %s\n", name.c_str());
  std::printf("pictures to open in an image viewer:\n");
  for (const auto& name : written) {
    if (fs::path(name).extension() == ".png") std::printf("  %s\n", (out / name).c_str());
  }
}

// The control of the sample listing that holds a creature's health. Key paths name a control by
// its name, or by its ID in decimal (285212672) or in hexadecimal (0x11000000).
constexpr const char* kCreatureBody = "CreatureBody";

// Builds the commands without running them. `in` names a file of the sample and `out` a result
// under `out`; `db` and `links` hold options that several files' worth of lookups need, and `with`
// appends them to a command.
std::vector<Step> Tour(const fs::path& dir) {
  const auto in = [&](const std::string& file) { return (dir / file).string(); };
  const auto out = [&](const std::string& file) { return (dir / "out" / file).string(); };
  const std::vector<std::string> db = {"--names", in("names.bin"), "--defs", in("definitions.xml")};
  const std::vector<std::string> links = {"--textures", in("textures.big"), "--text",   in("text.big"),
                                          "--graphics", in("graphics.big"), "--script", in("script.bin")};
  const auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  return {
      {"List an archive: banks and entries of the textures", {"big", "info", in("textures.big")}},
      {"Extract it, each entry's data to a file", {"big", "extract", in("textures.big"), "-o", out("textures")}},
      {"Pack the folder back into an archive", {"big", "pack", out("textures"), "-o", out("textures-packed.big")}},
      {"Export a texture as PNG",
       {"texture", "export", in("textures.big"), "--bank", "GBANK_MAIN_PC", "--symbol", "TEX_BANNER", "-o",
        out("banner.png")}},
      {"Import the PNG as a new texture",
       {"texture", "import", in("textures.big"), "--bank", "GBANK_MAIN_PC", "--symbol", "TEX_BANNER_COPY", "--add",
        out("banner.png"), "-o", out("textures-new.big")}},
      {"Show the new texture",
       {"texture", "info", out("textures-new.big"), "--bank", "GBANK_MAIN_PC", "--symbol", "TEX_BANNER_COPY"}},
      {"Show a model's structure: bones, helpers, materials, sub-meshes",
       {"model", "info", in("graphics.big"), "--bank", "MBANK_ALLMESHES", "--symbol", "MESH_WOLF"}},
      {"Preview a model on the graphics device: the house, turned to show two walls",
       {"model", "preview", in("graphics.big"), "--bank", "MBANK_ALLMESHES", "--symbol", "MESH_HOUSE", "--textures",
        in("textures.big"), "--rotation", "0.6", "-o", out("house-preview.png")}},
      {"Preview the wolf in a pose of its walk, half a second in",
       {"model", "preview", in("graphics.big"), "--bank", "MBANK_ALLMESHES", "--symbol", "MESH_WOLF", "--textures",
        in("textures.big"), "--anim-symbol", "ANIM_WOLF_WALK", "--time", "0.5", "--rotation", "0.6", "-o",
        out("wolf-walk.png")}},
      {"Show a game record", with({"gamebin", "show", in("game.bin"), "--record", "WOLF_001"}, db)},
      {"Edit it: more health (a member is named by its key path: the control, by its name or ID, then the member)",
       with({"gamebin", "set", in("game.bin"), "--record", "WOLF_001", std::string(kCreatureBody) + ".Health=999", "-o",
             out("game.bin"), "--names-out", out("names.bin")},
            db)},
      {"Show it again, with what its links name", with({"gamebin", "show", out("game.bin"), "--names", out("names.bin"),
                                                        "--defs", in("definitions.xml"), "--record", "WOLF_001"},
                                                       links)},
      {"List the texts", {"text", "list", in("text.big")}},
      {"Edit a text",
       {"text", "set", in("text.big"), "--symbol", "TXT_LINE_0001", "--content", "Halt! Show me your papers.",
        "--speaker", "Captain", "-o", out("text.big")}},
      {"Show the edited text", {"text", "show", out("text.big"), "--symbol", "TXT_LINE_0001"}},
      {"Disassemble a pixel shader", {"shader", "disasm", in("shaders.big"), "--symbol", "SH_PS_DIFFUSE"}},
  };
}

void RunDemo(const std::string& given) {
  const fs::path dir = given.empty() ? FreshTemporaryFolder() : fs::path(given);
  // Creates `dir` too when it does not exist, and accepts folders that are already there.
  fs::create_directories(dir / "out");
  int failed = RunStep({"Write the sample installation", {"sample", "-o", dir.string()}}) ? 0 : 1;
  for (const Step& step : Tour(dir)) {
    if (!RunStep(step)) ++failed;
    // Each step of Tour has at least a noun and a verb, so at(1) finds one. The comparison can
    // only follow the pack step, and a difference counts as a failure of its own.
    if (step.args.at(1) == "pack") {
      std::printf("\n== Compare the packed archive with the original\n");
      if (!SameBytes(dir / "textures.big", dir / "out" / "textures-packed.big")) ++failed;
    }
  }
  std::printf("\n== Summary\nthe sample installation is in %s\n", dir.c_str());
  PrintWritten(dir / "out");
  // Thrown after the summary, so the user still sees what was written; with 1 failure the message
  // says "1 step", with 2 "2 steps".
  if (failed != 0) throw Error(std::to_string(failed) + " step" + (failed == 1 ? "" : "s") + " of the demo failed");
  std::printf("every step worked\n");
}

void DefineDemo(CLI::App& demo) {
  // The options are a single std::string, deduced from RunDemo's parameter. Left empty, it makes
  // RunDemo choose a temporary folder.
  std::string& dir = DefineRun(demo, "myrel demo -o demo-out", RunDemo);
  DefineOutput(demo, dir, "Where to write the sample installation (a new temporary folder when not given)", "DIR",
               false);
}

const RegisterNoun kDemo({"demo", "Write the sample installation and tour the main jobs on it", 0, DefineDemo});

}  // namespace

}  // namespace Myrel::Cli
