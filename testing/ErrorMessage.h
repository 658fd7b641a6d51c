#pragma once

#include <functional>
#include <string>

#include "myrel/common/Error.h"

namespace Myrel::Testing {

// The message of the Myrel::Error that `action` raises, or "(no error)", so that tests can compare
// messages exactly in one expectation.
inline std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace Myrel::Testing
