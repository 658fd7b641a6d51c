/*
 * Defines small commands with the helpers of Verb.h, parses argument lists and checks what ran and
 * with which options. The run functions leave their results in the shared g_Ran, so a test that
 * reads it must first clear it. Arguments go to the parser in reverse order.
 */
#include "tools/myrel/Verb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Myrel::Cli {
namespace {

// One line for each run, in the order of the runs; it outlives the CLI::App that RunBig builds
// anew for each call.
std::vector<std::string> g_Ran;

struct CopyOptions {
  std::string in, out;
  bool json = false;
};

void Copy(const CopyOptions& o) { g_Ran.push_back("copy " + o.in + " " + o.out + (o.json ? " json" : "")); }

// `myrel big` with a verb from a function and one from a lambda; runs the command line `args`.
void RunBig(std::vector<std::string> args) {
  CLI::App app("test", "myrel");
  CLI::App& noun = *app.add_subcommand("big", "archives");
  auto [copy, co] = DefineVerb(noun, "copy", "Copy an archive", "myrel big copy a.big b.big", Copy);
  copy.add_option("IN", co.in)->required();
  copy.add_option("OUT", co.out)->required();
  copy.add_flag("--json", co.json);
  const std::string what = "count";
  // A lambda gives nothing to deduce the options from, so int is named here. Its value starts at
  // 0, because make_shared<int>() value-initialises it.
  auto [count, n] = DefineVerb<int>(noun, "count", "Count entries", "myrel big count 3",
                                    [what](const int& value) { g_Ran.push_back(what + " " + std::to_string(value)); });
  count.add_option("N", n);

  EXPECT_EQ(copy.get_description(), "Copy an archive");
  EXPECT_EQ(copy.get_footer(), "Example: myrel big copy a.big b.big");
  EXPECT_EQ(count.get_footer(), "Example: myrel big count 3");
  std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
  // Parsing also calls the callback of the chosen verb, so g_Ran has its new line when this
  // returns.
  app.parse(args);
}

TEST(Verb, RunsTheChosenVerbWithTheOptionsItsArgumentsFilled) {
  g_Ran.clear();
  RunBig({"big", "copy", "a.big", "b.big", "--json"});
  RunBig({"big", "count", "3"});
  // N is not required, so the verb still runs and reports the initial 0.
  RunBig({"big", "count"});
  EXPECT_EQ(g_Ran, (std::vector<std::string>{"copy a.big b.big json", "count 3", "count 0"}));
}

TEST(Verb, ANounWithoutVerbsRunsItself) {
  g_Ran.clear();
  CLI::App app("test", "myrel");
  CLI::App& crc = *app.add_subcommand("crc", "keys");
  auto& names = DefineRun<std::vector<std::string>>(crc, "myrel crc abc",
                                                    [](const std::vector<std::string>& all) { g_Ran = all; });
  crc.add_option("NAME", names);
  // Last first again: this stands for the command line `crc abc def`, hence abc before def in the
  // result.
  app.parse(std::vector<std::string>{"def", "abc", "crc"});
  EXPECT_EQ(g_Ran, (std::vector<std::string>{"abc", "def"}));
  EXPECT_EQ(crc.get_footer(), "Example: myrel crc abc");
}

TEST(Verb, ARepeatableOptionTakesOneValueEachTime) {
  struct Case {
    std::vector<std::string> args;  // in order
    std::vector<std::string> banks;
    std::string dir;
  };
  const std::vector<Case> cases = {
      {{"a.big", "--bank", "A", "out"}, {"A"}, "out"},
      {{"a.big", "--bank", "A", "--bank", "B", "out"}, {"A", "B"}, "out"},
      {{"a.big", "out", "--bank", "A", "--bank", "B"}, {"A", "B"}, "out"},
      {{"--bank", "A", "a.big", "out"}, {"A"}, "out"},
  };
  for (const Case& c : cases) {
    CLI::App app("test", "myrel");
    std::string file, dir;
    std::vector<std::string> banks;
    app.add_option("FILE", file)->required();
    app.add_option("DIR", dir);
    AddRepeatableOption(app, "--bank", banks, "A bank");
    std::vector<std::string> args(c.args.rbegin(), c.args.rend());  // CLI11 takes the arguments last first
    app.parse(args);
    EXPECT_EQ(file, "a.big");
    EXPECT_EQ(banks, c.banks);
    EXPECT_EQ(dir, c.dir);
  }
}

}  // namespace
}  // namespace Myrel::Cli
