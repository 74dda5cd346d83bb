// A benchmark's temporary folder, removed when the program ends (after a failure too), and the
// failure exit that names the benchmark.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace benchsupport {

// The folder is removed at exit; one folder per program.
inline void RemoveAtExit(const std::string& folder) {
    static std::string path;
    path = folder;
    std::atexit([] {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    });
}

[[noreturn]] inline void Fail(const char* benchmark, const char* what) {
    std::fprintf(stderr, "%s: %s\n", benchmark, what);
    std::exit(1);
}

// A new folder from the mkdtemp pattern, removed at exit; the benchmark ends when none is made.
inline std::string MakeTempFolder(const char* benchmark, std::string pattern) {
    const char* dir = mkdtemp(pattern.data());
    if (!dir)
        Fail(benchmark, "cannot make the folder");
    RemoveAtExit(dir);
    return dir;
}

// A shell command run with its output thrown away; its exit status.
inline int RunQuiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

} // namespace benchsupport
