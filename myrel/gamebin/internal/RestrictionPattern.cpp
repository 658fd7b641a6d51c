/*
 * Compiles a regular expression once and then tests texts against it under fixed limits on the
 * matching effort. "No match" is an ordinary false, while a bad pattern or an aborted match raises
 * an Error quoting the pattern.
 */
#include "myrel/gamebin/internal/RestrictionPattern.h"

// Must come before the header, where it maps the generic names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>

#include "myrel/common/Error.h"

namespace Myrel::ContentManagement::GameBIN {

namespace {

std::string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof(buffer));
  if (length < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

}  // namespace

struct RestrictionPattern::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_match_data* match = nullptr;

  // Also runs when the constructor throws halfway; the PCRE2 free functions accept null, so
  // handles not yet created do no harm.
  ~Compiled() {
    pcre2_match_data_free(match);
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
};

RestrictionPattern::RestrictionPattern(std::string_view pattern)
    : m_Pattern(pattern), m_Compiled(std::make_unique<Compiled>()) {
  int code = 0;
  PCRE2_SIZE offset = 0;
  // Names are UTF-8; a name that is not valid UTF-8 simply fails to match where it is invalid.
  m_Compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m_Pattern.data()), m_Pattern.size(),
                                   PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &code, &offset, nullptr);
  if (m_Compiled->code == nullptr) {
    throw Error("restriction '" + m_Pattern + "' is not a valid regular expression at offset " +
                std::to_string(offset) + ": " + ErrorText(code));
  }
  m_Compiled->context = pcre2_match_context_create(nullptr);
  m_Compiled->match = pcre2_match_data_create_from_pattern(m_Compiled->code, nullptr);
  if (m_Compiled->context == nullptr || m_Compiled->match == nullptr) throw std::bad_alloc();
  // Reaching either limit makes the match return an error code, which Matches turns into an Error
  // instead of a false.
  pcre2_set_match_limit(m_Compiled->context, kMatchLimit);
  pcre2_set_depth_limit(m_Compiled->context, kDepthLimit);
}

RestrictionPattern::~RestrictionPattern() = default;

// The search is not anchored, so a pattern without ^ and $ matches anywhere in the text. Every
// call writes to the same match data, so calls on one object must not overlap.
bool RestrictionPattern::Matches(std::string_view text) const {
  const int result = pcre2_match(m_Compiled->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                                 m_Compiled->match, m_Compiled->context);
  if (result >= 0) return true;
  if (result == PCRE2_ERROR_NOMATCH) return false;
  throw Error("restriction '" + m_Pattern + "' cannot be matched against '" + std::string(text) +
              "': " + ErrorText(result));
}

}  // namespace Myrel::ContentManagement::GameBIN
