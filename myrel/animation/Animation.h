#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "myrel/animation/CompiledAnimation.h"
#include "myrel/codecs/ContentManagementExport.h"
#include "myrel/graphics/gfx/AnimationController.h"

namespace Myrel::Archives {
class AssetEntry;
}

namespace Myrel::ContentManagement {

class ModelLOD;

// An animation entry decoded, and played on a model level: binding makes a keyframed animation
// set of the first AOBJ (one animation per XSEQ, key k at tick k, 30 ticks a second, looped) and
// registers as outputs the matrices of the level's frames named by the .X-safe bone names. Time
// comes from a steady clock (replaceable for tests). Playback takes no lock: like every object
// here an Animation is used by one thread at a time.
class MYREL_CM_API Animation {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr double kTicksPerSecond = 30;

  // Unpacks and parses the entry (see CompiledAnimation). No controller yet.
  explicit Animation(Archives::AssetEntry& ent, Clock clock = {});
  explicit Animation(CompiledAnimation animation, Clock clock = {});

  // Releases any bound controller and binds to `model`'s frame tree (built first when the level
  // has none yet). Without an AOBJ no controller is held. The controller writes into that tree:
  // bind again after the level rebuilds it.
  void AnimateModel(ModelLOD& model);
  // Advances the bound controller by the time since the last bind or advance; nothing when none
  // is bound.
  void AdvanceTime();
  // Advances the bound controller by `seconds` (the clock's reading is taken as the last advance).
  void AdvanceTime(double seconds);

  const CompiledAnimation& GetCompiledAnimation() const { return m_CompiledAnimation; }
  // The bound controller, or none (what ModelLOD::ExportToXFile takes).
  const gfx::AnimationController* AnimationController() const { return m_AnimationController.get(); }
  ModelLOD* CurrentModel() const { return m_CurrentModel; }

 private:
  std::unique_ptr<gfx::AnimationController> BuildController(ModelLOD& model) const;

  CompiledAnimation m_CompiledAnimation;
  std::unique_ptr<gfx::AnimationController> m_AnimationController;
  ModelLOD* m_CurrentModel = nullptr;  // not owned
  Clock m_Clock;
  std::chrono::steady_clock::time_point m_LastAdvance;
};

}  // namespace Myrel::ContentManagement
