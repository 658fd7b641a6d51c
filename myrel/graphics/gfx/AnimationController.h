#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/KeyframedAnimationSet.h"
#include "myrel/graphics/gfx/Math.h"

namespace Myrel::ContentManagement::gfx {

// Plays one animation set on one track and writes the matrices of the frames registered as
// outputs. Output matrices are not owned: they must outlive the controller or be registered anew.
class MYREL_CM_API AnimationController {
 public:
  struct TrackDesc {
    uint32_t Priority = 1;  // high
    float Weight = 1;
    float Speed = 1;
    double Position = 0;  // seconds
    bool Enable = true;
  };

  AnimationController(uint32_t maxOutputs, uint32_t maxSets, uint32_t maxTracks, uint32_t maxEvents);

  // Raises Myrel::Error past the limits the controller was made with.
  void RegisterAnimationOutput(std::string name, Matrix* matrix);
  void RegisterAnimationSet(std::shared_ptr<KeyframedAnimationSet> set);
  void SetTrackAnimationSet(uint32_t track, std::shared_ptr<KeyframedAnimationSet> set);
  void SetTrackDesc(uint32_t track, const TrackDesc& desc);

  uint32_t GetNumAnimationSets() const { return static_cast<uint32_t>(m_Sets.size()); }
  const KeyframedAnimationSet& GetAnimationSet(uint32_t index) const { return *m_Sets.at(index); }
  uint32_t GetNumAnimationOutputs() const { return static_cast<uint32_t>(m_Outputs.size()); }
  const TrackDesc& GetTrackDesc(uint32_t track) const;
  double GetTime() const { return m_Time; }

  // Moves the global time and every enabled track on by `seconds` (times the track's speed) and
  // writes each output whose frame the track's set animates.
  void AdvanceTime(double seconds);

 private:
  struct Output {
    std::string name;
    Matrix* matrix;
  };
  struct Track {
    std::shared_ptr<KeyframedAnimationSet> set;
    TrackDesc desc;
  };
  Track& RequireTrack(uint32_t track);

  uint32_t m_MaxOutputs, m_MaxSets;
  std::vector<Output> m_Outputs;
  std::vector<std::shared_ptr<KeyframedAnimationSet>> m_Sets;
  std::vector<Track> m_Tracks;
  double m_Time = 0;
};

}  // namespace Myrel::ContentManagement::gfx
