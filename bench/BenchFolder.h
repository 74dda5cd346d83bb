// A benchmark's temporary folder, removed when the program ends (after a failure too), and the
// failure exit that names the benchmark.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdio.h>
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

// A file of the temp folder ($TMPDIR or /tmp) with the benchmarks' prefix.
inline std::string TempPath(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/movanto_bench_" + name;
}

// Runs a python script that prints one number (numpy's side of a benchmark: milliseconds) from a
// file of that name in the temp folder; the number.
inline double RunPythonNumber(const std::string& script, const char* name) {
    const std::string file = TempPath(name);
    if (FILE* out = std::fopen(file.c_str(), "w")) {
        std::fputs(script.c_str(), out);
        std::fclose(out);
    } else {
        Fail(name, "cannot write the script");
    }
    FILE* p = popen(("/usr/bin/python3 '" + file + "'").c_str(), "r");
    if (!p)
        Fail(name, "cannot run python");
    double value = 0;
    const bool read = std::fscanf(p, "%lf", &value) == 1;
    pclose(p);
    std::remove(file.c_str());
    if (!read)
        Fail(name, "python printed no number");
    return value;
}

} // namespace benchsupport
