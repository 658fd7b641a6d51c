#include <cstdio>
#include <string>

#include "tools/myrel/FolderOutput.h"
#include "tools/myrel/Inputs.h"
#include "tools/myrel/Noun.h"
#include "tools/myrel/Output.h"
#include "tools/myrel/Verb.h"
#include "tools/sample/Sample.h"

namespace Myrel::Cli {

namespace {

struct SampleOptions {
  std::string dir;
  uint32_t scale = 1;
};

void WriteSample(const SampleOptions& options) {
  const Inputs inputs;
  FolderOutput folder(options.dir, inputs);
  const auto files = Samples::Sample(options.scale).WriteTo(folder.Path());
  folder.Commit();
  for (const auto& file : files) std::printf("%s  %s\n", file.name.c_str(), file.about.c_str());
  std::printf("wrote %zu files in %s\n", files.size(), options.dir.c_str());
}

void DefineSample(CLI::App& sample) {
  SampleOptions& o = DefineRun(sample, "myrel sample sample-dir --scale 4", WriteSample);
  sample.add_option("DIR", o.dir, "The folder to write (made when missing; files in it are replaced)")->required();
  sample.add_option("--scale", o.scale, "Multiply the counts of entries and the sizes of textures")
      ->check(CLI::Range(1u, 8192u));
}

const RegisterNoun kSample({"sample", "Write a small sample installation of our own, the same bytes on every run", 1,
                            DefineSample});

}  // namespace

}  // namespace Myrel::Cli
