// Text, text group and shader entries over arbitrary data: reading either succeeds or raises a
// FormatError, and what was read writes back to bytes that read back to the same thing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "myrel/common/Error.h"
#include "myrel/text/BIGText.h"
#include "myrel/text/BIGTextGroup.h"
#include "myrel/text/Shader.h"

using Myrel::ContentManagement::BIGText;
using Myrel::ContentManagement::BIGTextGroup;
using Myrel::ContentManagement::Shader;

namespace {

void CheckText(std::span<const uint8_t> data) {
  BIGText text;
  try {
    text = BIGText::FromBytes(data);
  } catch (const Myrel::FormatError&) {
    return;
  }
  const auto written = text.ToBytes();
  // Apart from the renumbered modifier indices, the writer reproduces what it read.
  if (written.size() > data.size()) std::abort();
  const auto again = BIGText::FromBytes(written);
  if (again.ToBytes() != written) std::abort();

  // Every field survives the trip through its UTF-8 property. The content does when it stores
  // no carriage return (setting the content removes them by design): each stored line feed
  // reads as CR LF, so the content then holds as many CRs as LFs.
  const std::string content = text.Content();
  const bool storesCarriageReturns =
      std::count(content.begin(), content.end(), '\r') != std::count(content.begin(), content.end(), '\n');
  BIGText edited = text;
  edited.SetContent(content);
  edited.SetSoundFile(*text.SoundFile());
  edited.SetSpeaker(*text.Speaker());
  edited.SetIdentifier(text.Identifier());
  edited.SetModifiers(text.Modifiers());
  if (!storesCarriageReturns && edited.ToBytes() != written) std::abort();
}

void CheckGroup(std::span<const uint8_t> data) {
  BIGTextGroup group;
  try {
    group = BIGTextGroup::FromBytes(data);
  } catch (const Myrel::FormatError&) {
    return;
  }
  const auto written = group.ToBytes();
  if (written.size() > data.size() || !std::equal(written.begin(), written.end(), data.begin())) std::abort();
}

void CheckShader(std::span<const uint8_t> data) {
  try {
    const auto shader = Shader::FromBytes(data);
    if (!shader.Tag()) std::abort();
    (void)shader.Disassembly();
  } catch (const Myrel::FormatError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  CheckText(bytes);
  CheckGroup(bytes);
  CheckShader(bytes);
  return 0;
}
