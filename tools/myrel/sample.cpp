/*
 * Generates a sample installation in a folder and lists the files it made, as text or JSON. The
 * noun has no verbs: DefineSample ties the options directly to WriteSample, which generates into a
 * FolderOutput and then commits it.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "tools/myrel/FolderOutput.h"
#include "tools/myrel/Inputs.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/OutputOption.h"
#include "tools/myrel/Progress.h"
#include "tools/myrel/Verb.h"
#include "tools/sample/Sample.h"

namespace Myrel::Cli {

namespace {

struct SampleOptions {
  std::string dir;
  uint32_t scale = 1;
  std::string layout = "default";
  bool json = false;
};

void WriteSample(const SampleOptions& options) {
  const Inputs inputs;
  // The generator writes to folder.Path(), not to options.dir directly. If it throws, Commit is
  // never reached.
  FolderOutput folder(options.dir, inputs);
  std::vector<Samples::Sample::File> files;
  {
    // The inner scope ends the progress display before the commit and the report.
    Progress progress("writing the sample, part", Samples::Sample::kParts);
    // The parser admits just two layout names, so anything other than "shuffled" here is
    // "default".
    const auto layout =
        options.layout == "shuffled" ? Samples::Sample::Layout::Shuffled : Samples::Sample::Layout::Default;
    // The callback advances the progress display, whose total is kParts.
    files = Samples::Sample(options.scale, layout).WriteTo(folder.Path(), [&] { progress.Step(); });
  }
  folder.Commit();
  if (options.json) {
    Json report = WriteReport(options.dir);
    report["files"] = Json::array();
    for (const auto& file : files) report["files"].push_back({{"name", file.name}, {"about", file.about}});
    PrintJson(report);
    return;
  }
  for (const auto& file : files) std::printf("%s  %s\n", file.name.c_str(), file.about.c_str());
  std::printf("wrote %zu files in %s\n", files.size(), options.dir.c_str());
}

void DefineSample(CLI::App& sample) {
  SampleOptions& o = DefineRun(sample, "myrel sample -o sample-dir --scale 4", WriteSample);
  DefineOutput(sample, o.dir, "The folder to write (made when missing; files in it are replaced)", "DIR");
  // The range check runs during parsing, so WriteSample gets a scale from 1 to 8192 when the
  // option is given, and 1 otherwise.
  sample.add_option("--scale", o.scale, "Multiply the counts of entries and the sizes of textures")
      ->check(CLI::Range(1u, 8192u));
  sample
      .add_option("--layout", o.layout,
                  "default, or shuffled: the same content with every asset ID, record position and names offset "
                  "different, as another installation would hold it")
      ->check(CLI::IsMember({"default", "shuffled"}));
  sample.add_flag("--json", o.json,
                  "Print {\"output\", \"changed\": [], \"files\": [{\"name\", \"about\"}]}: the folder written and "
                  "each file in it");
}

const RegisterNoun kSample({"sample", "Write a small sample installation of our own, the same bytes on every run", 1,
                            DefineSample});

}  // namespace

}  // namespace Myrel::Cli
