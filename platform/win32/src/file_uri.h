// Internal: a path percent-encoded for a file address (all but letters, digits and "/-_.~").
#pragma once

#include <string>

namespace win32 {
std::string PercentEncodePath(const std::string& path);
} // namespace win32
