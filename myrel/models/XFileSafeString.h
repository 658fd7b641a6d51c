#pragma once

#include <string>
#include <string_view>

#include "myrel/codecs/ContentManagementExport.h"

// Frame names as .X files hold them, shared by export, import and animation playback. A .X name
// cannot begin with a digit nor hold a space or "#": a digit gets an "X" in front, a space
// becomes "-" and "#" becomes "_".
namespace Myrel::ContentManagement {

MYREL_CM_API std::string CopyXFileSafeString(std::string_view src);
// Undoes what can be undone: a leading "X" is dropped (whether it was added or not) and every "-"
// becomes a space; "_" stays, since it may have been one before.
MYREL_CM_API std::string StringFromXFileString(std::string_view src);

}  // namespace Myrel::ContentManagement
