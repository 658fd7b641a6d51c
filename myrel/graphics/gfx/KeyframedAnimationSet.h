#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/Math.h"

namespace Myrel::ContentManagement::gfx {

struct MYREL_CM_API RotationKey {
  float Time = 0;  // ticks
  Quaternion Value;
};

struct MYREL_CM_API VectorKey {
  float Time = 0;  // ticks
  Vector3 Value;
};

// A named set of animations, each naming the frame it moves and holding scale, rotation and
// translation keys in ticks. It plays looped: its period is the time of its last key.
class MYREL_CM_API KeyframedAnimationSet {
 public:
  struct Animation {
    std::string name;
    std::vector<VectorKey> scaleKeys;
    std::vector<RotationKey> rotationKeys;
    std::vector<VectorKey> translationKeys;
  };

  KeyframedAnimationSet(std::string name, double ticksPerSecond, uint32_t maxAnimations);

  const std::string& GetName() const { return m_Name; }
  double GetSourceTicksPerSecond() const { return m_TicksPerSecond; }
  uint32_t GetNumAnimations() const { return static_cast<uint32_t>(m_Animations.size()); }
  const Animation& GetAnimation(uint32_t index) const { return m_Animations.at(index); }
  // The index of the first animation of this name, or none.
  std::optional<uint32_t> GetAnimationIndexByName(const std::string& name) const;

  // Adds an animation (keys sorted by time); returns its index. Raises Myrel::Error past the
  // number of animations the set was made for.
  uint32_t RegisterAnimationSRTKeys(std::string name, std::vector<VectorKey> scaleKeys,
                                    std::vector<RotationKey> rotationKeys, std::vector<VectorKey> translationKeys);

  // The length of one loop in seconds: the latest key time over the ticks per second.
  double GetPeriod() const;
  // A track time folded into 0 ... period.
  double GetPeriodicPosition(double seconds) const;

  // The matrix of animation `index` at `seconds` (looped): scale x rotation x translation, each
  // interpolated between the two keys around that time (rotations spherically, the others
  // linearly) and held at the first and last key; a part without keys is the identity.
  Matrix GetSRT(double seconds, uint32_t index) const;

 private:
  std::string m_Name;
  double m_TicksPerSecond;
  uint32_t m_MaxAnimations;
  std::vector<Animation> m_Animations;
};

}  // namespace Myrel::ContentManagement::gfx
