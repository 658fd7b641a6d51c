/*
 * Plays the first object of a decoded animation on a model's frame tree. Binding turns the
 * object's sequences into a keyframed set on track 0 of a new controller and registers the frames'
 * matrices as its outputs; each advance then moves that controller on. Advances made before a bind
 * do nothing.
 */
#include "myrel/animation/Animation.h"

#include "myrel/common/CodePage.h"
#include "myrel/graphics/gfx/Frame.h"
#include "myrel/models/ModelLOD.h"
#include "myrel/models/XFileSafeString.h"

namespace Myrel::ContentManagement {

namespace {

Animation::Clock OrSteadyClock(Animation::Clock clock) {
  if (clock) return clock;
  // An empty clock would throw when called, so it is replaced here and m_Clock can be called
  // without a check.
  return [] { return std::chrono::steady_clock::now(); };
}

std::string FrameNameOf(const XSEQ& s) { return CodePage::ToUtf8(CopyXFileSafeString(s.boneName)); }

}  // namespace

Animation::Animation(Archives::AssetEntry& ent, Clock clock)
    : Animation(CompiledAnimation::FromEntry(ent), std::move(clock)) {}

// m_Clock is declared before m_LastAdvance, so it is ready when the first reading is taken.
Animation::Animation(CompiledAnimation animation, Clock clock)
    : m_CompiledAnimation(std::move(animation)), m_Clock(OrSteadyClock(std::move(clock))), m_LastAdvance(m_Clock()) {}

std::unique_ptr<gfx::AnimationController> Animation::BuildController(ModelLOD& model) const {
  if (m_CompiledAnimation.objects.empty()) return nullptr;
  const AOBJ& object = m_CompiledAnimation.objects.front();
  const auto count = static_cast<uint32_t>(object.sequences.size());
  auto controller = std::make_unique<gfx::AnimationController>(count, 1, 1, 1);
  auto set = std::make_shared<gfx::KeyframedAnimationSet>(CodePage::ToUtf8(object.name), kTicksPerSecond, count);
  for (const XSEQ& s : object.sequences) {
    std::vector<gfx::RotationKey> rotations(s.KeyCount());
    std::vector<gfx::VectorKey> translations(s.KeyCount());
    for (uint32_t k = 0; k < s.KeyCount(); ++k) {
      // Key times are in ticks, so at 30 ticks a second key 3 falls at 0.1 s.
      rotations[k] = {static_cast<float>(k), s.RotationKey(k)};
      translations[k] = {static_cast<float>(k), s.TranslationKey(k)};
    }
    set->RegisterAnimationSRTKeys(FrameNameOf(s), {}, std::move(rotations), std::move(translations));
  }
  controller->RegisterAnimationSet(set);
  controller->SetTrackAnimationSet(0, set);
  controller->SetTrackDesc(0, {1, 1.0f, 1.0f, 0.0, true});
  gfx::Frame* root = &model.SceneRoot();
  for (auto s = object.sequences.rbegin(); s != object.sequences.rend(); ++s) {
    const std::string name = FrameNameOf(*s);
    // A bone without a frame gets no output, though its keys stay in the set.
    if (gfx::Frame* frame = gfx::FrameFind(root, name)) {
      controller->RegisterAnimationOutput(name, &frame->TransformationMatrix);
    }
  }
  return controller;
}

void Animation::AnimateModel(ModelLOD& model) {
  // Released first, so that a failed build leaves no controller tied to the former frames.
  m_AnimationController.reset();
  m_AnimationController = BuildController(model);
  m_CurrentModel = &model;
  // Read after the build, so the time spent binding is not played.
  m_LastAdvance = m_Clock();
}

void Animation::AdvanceTime() {
  if (!m_AnimationController) return;
  const auto now = m_Clock();
  const double elapsed = std::chrono::duration<double>(now - m_LastAdvance).count();
  m_LastAdvance = now;
  m_AnimationController->AdvanceTime(elapsed);
}

void Animation::AdvanceTime(double seconds) {
  if (!m_AnimationController) return;
  // Restarts the interval, so the next AdvanceTime() does not count time already covered here.
  m_LastAdvance = m_Clock();
  m_AnimationController->AdvanceTime(seconds);
}

}  // namespace Myrel::ContentManagement
