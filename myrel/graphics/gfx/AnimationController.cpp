/*
 * Keeps a clock and a fixed number of tracks, and turns each track's position into matrices
 * written straight into memory the caller registered. Outputs and sets are taken up to the limits
 * given at construction; AdvanceTime then matches outputs to the animations of a track's set by
 * name. Tracks run in index order, so when two animate the same output the later track's matrix
 * stands.
 */
#include "myrel/graphics/gfx/AnimationController.h"

#include <stdexcept>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

AnimationController::AnimationController(uint32_t maxOutputs, uint32_t maxSets, uint32_t maxTracks, uint32_t)
    : m_MaxOutputs(maxOutputs), m_MaxSets(maxSets), m_Tracks(maxTracks) {}

void AnimationController::RegisterAnimationOutput(std::string name, Matrix* matrix) {
  if (m_Outputs.size() >= m_MaxOutputs) throw Error("animation controller: no room for output '" + name + "'");
  m_Outputs.push_back({std::move(name), matrix});
}

void AnimationController::RegisterAnimationSet(std::shared_ptr<KeyframedAnimationSet> set) {
  if (m_Sets.size() >= m_MaxSets) throw Error("animation controller: no room for another animation set");
  m_Sets.push_back(std::move(set));
}

AnimationController::Track& AnimationController::RequireTrack(uint32_t track) {
  if (track >= m_Tracks.size()) {
    throw std::out_of_range("animation track " + std::to_string(track) + " of " + std::to_string(m_Tracks.size()));
  }
  return m_Tracks[track];
}

void AnimationController::SetTrackAnimationSet(uint32_t track, std::shared_ptr<KeyframedAnimationSet> set) {
  RequireTrack(track).set = std::move(set);
}

void AnimationController::SetTrackDesc(uint32_t track, const TrackDesc& desc) { RequireTrack(track).desc = desc; }

const AnimationController::TrackDesc& AnimationController::GetTrackDesc(uint32_t track) const {
  // The cast lets the const getter share RequireTrack's range check; nothing is written through
  // it.
  return const_cast<AnimationController*>(this)->RequireTrack(track).desc;
}

void AnimationController::AdvanceTime(double seconds) {
  m_Time += seconds;
  for (Track& track : m_Tracks) {
    // A disabled track, or one without a set, keeps its position although m_Time has moved. For a
    // running track at Position 1 with Speed 2, AdvanceTime(0.5) gives 1 + 0.5 * 2 = 2.
    if (!track.desc.Enable || !track.set) continue;
    track.desc.Position += seconds * track.desc.Speed;
    for (const Output& output : m_Outputs) {
      const auto index = track.set->GetAnimationIndexByName(output.name);
      if (index && output.matrix != nullptr) *output.matrix = track.set->GetSRT(track.desc.Position, *index);
    }
  }
}

}  // namespace Myrel::ContentManagement::gfx
