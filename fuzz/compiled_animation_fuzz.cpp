// CompiledAnimation over arbitrary bytes, taken both as unpacked bytes and as an entry's data (a
// word and a raw LZO stream): parsing either raises an error of ours or gives an animation whose
// every key decodes, and which binds to a frame tree and plays.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "myrel/animation/Animation.h"
#include "myrel/common/Error.h"
#include "myrel/models/ModelLOD.h"

using namespace Myrel::ContentManagement;

namespace {

// A skinned skeleton whose bone names fuzzed sequences may hit: "a" and "b" under the root.
ModelLOD& Skeleton() {
  static ModelLOD lod = [] {
    CompiledModel model;
    model.isSkinned = 1;
    for (const char* bone : {"root", "a", "b"}) model.AddBone(bone);
    model.boneSubChunk1[0].parentIndex = -1;
    model.boneSubChunk1[1].parentIndex = 0;
    model.boneSubChunk1[2].parentIndex = 1;
    return ModelLOD(std::move(model));
  }();
  return lod;
}

void Play(CompiledAnimation animation) {
  for (const AOBJ& object : animation.objects) {
    for (const XSEQ& s : object.sequences) {
      for (uint32_t k = 0; k < s.KeyCount(); ++k) {
        try {
          s.RotationKey(k);
          s.TranslationKey(k);
        } catch (const std::out_of_range&) {
          std::abort();  // the reader lets no key reach past its tables
        }
      }
    }
  }
  Animation player(std::move(animation));
  player.AnimateModel(Skeleton());
  player.AdvanceTime(0.4);
  player.AdvanceTime(1000.25);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return -1;
  const std::span<const uint8_t> bytes(data, size);
  try {
    Play(CompiledAnimation::Parse(bytes, "fuzz"));
  } catch (const Myrel::FormatError&) {
  }
  try {
    Play(CompiledAnimation::FromEntryData(bytes, "fuzz"));
  } catch (const Myrel::Error&) {
  }
  return 0;
}
