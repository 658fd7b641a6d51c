#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Myrel::ContentManagement::GameBIN {

// A link's restriction: a regular expression (PCRE2 syntax, UTF-8) that a candidate's name must
// match somewhere, case-sensitively, unless the pattern anchors itself. The pattern is data from
// a definition listing, so matching is bounded: a pattern that would backtrack without end fails
// with an error instead of hanging the caller.
class RestrictionPattern {
 public:
  // Bounds the work of one match (PCRE2's match and depth limits).
  static constexpr uint32_t kMatchLimit = 1000000;
  static constexpr uint32_t kDepthLimit = 10000;

  // Raises Myrel::Error naming the pattern, the offset and PCRE2's message when it does not compile.
  explicit RestrictionPattern(std::string_view pattern);
  ~RestrictionPattern();
  RestrictionPattern(const RestrictionPattern&) = delete;
  RestrictionPattern& operator=(const RestrictionPattern&) = delete;

  // Raises Myrel::Error when the match exceeds the limits.
  bool Matches(std::string_view text) const;

 private:
  struct Compiled;
  std::string m_Pattern;
  std::unique_ptr<Compiled> m_Compiled;
};

}  // namespace Myrel::ContentManagement::GameBIN
