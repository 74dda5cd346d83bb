// What a title or clip does when it ends: the "postcmd" words, the same in the Blu-ray and the
// HD DVD descriptions.
#pragma once

#include "hddvd/DescTokenizer.h"

#include <cstdint>

namespace hdauthor {

enum DescEndAction : uint32_t {
    kDescEndNone = 0,
    kDescEndTitle = 1,
    kDescEndRoot = 2,
    kDescEndLoop = 3,
    kDescEndNext = 4,
    kDescEndPrevious = 5,
    kDescEndFirst = 6,
    kDescEndLast = 7,
};

inline constexpr DescNamedValue kDescEndActions[] = {
    {"none", kDescEndNone}, {"title", kDescEndTitle},       {"root", kDescEndRoot},   {"loop", kDescEndLoop},
    {"next", kDescEndNext}, {"previous", kDescEndPrevious}, {"first", kDescEndFirst}, {"last", kDescEndLast}};

} // namespace hdauthor
