/*
 * Stores keyframed animations and turns a time in seconds into a matrix for one of them.
 * Registration sorts the keys by time, and both the period and the key search depend on that
 * order. GetSRT folds the time into the set's period, converts it to ticks, interpolates each kind
 * of key by itself and hands the parts to MatrixTransformation.
 */
#include "myrel/graphics/gfx/KeyframedAnimationSet.h"

#include <algorithm>
#include <cmath>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::gfx {

namespace {

template <class Key>
void SortByTime(std::vector<Key>& keys) {
  // Stable, so keys with equal times keep the order they were passed in; Around then starts from
  // the last of them.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.Time < b.Time; });
}

// The keys around `ticks` and how far between them it lies (0 ... 1).
template <class Key>
std::pair<const Key*, std::pair<const Key*, float>> Around(const std::vector<Key>& keys, double ticks) {
  // Finds the first key strictly later than `ticks`, so a key exactly at `ticks` becomes the left
  // one with fraction 0. Keys at 0 and 10 with ticks 3 give that pair and 0.3. `keys` must be
  // sorted and not empty, as front() and back() are read without a check.
  const auto after = std::upper_bound(keys.begin(), keys.end(), ticks,
                                      [](double t, const Key& k) { return t < static_cast<double>(k.Time); });
  // Outside the keys both pointers name the same key, so interpolation returns its value
  // unchanged.
  if (after == keys.begin()) return {&keys.front(), {&keys.front(), 0.0f}};
  if (after == keys.end()) return {&keys.back(), {&keys.back(), 0.0f}};
  const Key& a = *(after - 1);
  const Key& b = *after;
  const double span = static_cast<double>(b.Time) - a.Time;
  const float t = span > 0 ? static_cast<float>((ticks - a.Time) / span) : 0.0f;
  return {&a, {&b, t}};
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// No keys yields no value, which GetSRT passes on as a null pointer; this also keeps empty lists
// away from Around.
std::optional<Vector3> VectorAt(const std::vector<VectorKey>& keys, double ticks) {
  if (keys.empty()) return std::nullopt;
  const auto [a, next] = Around(keys, ticks);
  return Lerp(a->Value, next.first->Value, next.second);
}

}  // namespace

KeyframedAnimationSet::KeyframedAnimationSet(std::string name, double ticksPerSecond, uint32_t maxAnimations)
    : m_Name(std::move(name)), m_TicksPerSecond(ticksPerSecond), m_MaxAnimations(maxAnimations) {
  // Written as a negation so that NaN is refused along with zero and negative rates.
  if (!(ticksPerSecond > 0)) throw Error("animation set '" + m_Name + "': ticks per second must be positive");
}

std::optional<uint32_t> KeyframedAnimationSet::GetAnimationIndexByName(const std::string& name) const {
  for (uint32_t i = 0; i < m_Animations.size(); ++i) {
    if (m_Animations[i].name == name) return i;
  }
  return std::nullopt;
}

uint32_t KeyframedAnimationSet::RegisterAnimationSRTKeys(std::string name, std::vector<VectorKey> scaleKeys,
                                                         std::vector<RotationKey> rotationKeys,
                                                         std::vector<VectorKey> translationKeys) {
  if (m_Animations.size() >= m_MaxAnimations) {
    throw Error("animation set '" + m_Name + "' holds " + std::to_string(m_MaxAnimations) + " animations already");
  }
  SortByTime(scaleKeys);
  SortByTime(rotationKeys);
  SortByTime(translationKeys);
  m_Animations.push_back({std::move(name), std::move(scaleKeys), std::move(rotationKeys), std::move(translationKeys)});
  // Animations are only appended, so an index handed out earlier stays valid.
  return static_cast<uint32_t>(m_Animations.size() - 1);
}

double KeyframedAnimationSet::GetPeriod() const {
  float last = 0;
  for (const Animation& a : m_Animations) {
    // back() is the latest key because registration sorted the list.
    if (!a.scaleKeys.empty()) last = std::max(last, a.scaleKeys.back().Time);
    if (!a.rotationKeys.empty()) last = std::max(last, a.rotationKeys.back().Time);
    if (!a.translationKeys.empty()) last = std::max(last, a.translationKeys.back().Time);
  }
  return last / m_TicksPerSecond;
}

double KeyframedAnimationSet::GetPeriodicPosition(double seconds) const {
  const double period = GetPeriod();
  // A zero period would make fmod return NaN; such a set always plays at position 0.
  if (!(period > 0) || !std::isfinite(seconds)) return 0;
  const double folded = std::fmod(seconds, period);
  // fmod keeps the sign of its first argument: with period 1, -0.75 stays -0.75 and becomes 0.25
  // here. A time of exactly one period folds to 0, the start of the loop.
  return folded < 0 ? folded + period : folded;
}

Matrix KeyframedAnimationSet::GetSRT(double seconds, uint32_t index) const {
  const Animation& a = m_Animations.at(index);
  // The period belongs to the whole set, so an animation with earlier last keys holds them until
  // the loop restarts.
  const double ticks = GetPeriodicPosition(seconds) * m_TicksPerSecond;
  const std::optional<Vector3> scale = VectorAt(a.scaleKeys, ticks);
  const std::optional<Vector3> translation = VectorAt(a.translationKeys, ticks);
  std::optional<Quaternion> rotation;
  if (!a.rotationKeys.empty()) {
    const auto [k, next] = Around(a.rotationKeys, ticks);
    rotation = QuaternionSlerp(k->Value, next.first->Value, next.second);
  }
  return MatrixTransformation(nullptr, nullptr, scale ? &*scale : nullptr, nullptr, rotation ? &*rotation : nullptr,
                              translation ? &*translation : nullptr);
}

}  // namespace Myrel::ContentManagement::gfx
