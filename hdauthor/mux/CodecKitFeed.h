// Codec-kit file feeding: cuts an MPEG video elementary stream from a file into the units the
// multiplexer's video input takes and hands them, with chunks of a second file, to callbacks.
#pragma once

#include "api/HdErrors.h"
#include "hdauthor.h"

#include <windows.h>

namespace hdauthor {

inline constexpr HdResult kErrReadSource = HdCode401(9005); // 0x0401232D
inline constexpr uint32_t kCodecKitReadBytes = 0x80000;     // one read of a source file

} // namespace hdauthor
