// The library's command-line tools as the tests from outside run them beside ffmpeg and ffprobe.
#pragma once

#include "TestSupport.h"

#include <string>

namespace hdtools {

inline std::string ToolPath(const std::string& name) {
    return std::string(MOVANTO_BINARY_DIR) + "/hdauthor/tools/" + name;
}

// The path of tool `name` when it is built and ffmpeg and ffprobe are there; otherwise empty,
// with the reason to skip in *why.
inline std::string OutsideTool(const std::string& name, std::string* why) {
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") != 0) {
        *why = "ffmpeg and ffprobe are needed";
        return {};
    }
    const std::string tool = ToolPath(name);
    if (testsupport::RunCommand("test -x " + tool) != 0) {
        *why = name + " is not built";
        return {};
    }
    return tool;
}

} // namespace hdtools
