// The scratch folder of a fuzz target: made at the first call, in memory where the system offers
// a writable /dev/shm (every input is written out), else under TMPDIR or /tmp, and removed with
// everything in it when the program ends. The path ends with '/'.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fuzzscratch {

inline char gFolder[512] = "";

inline void RemoveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(gFolder, ec);
}

inline std::string Folder(const char* name) {
    if (!gFolder[0]) {
        const char* tmp = std::getenv("TMPDIR");
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
        const std::string pattern = std::string(base) + "/" + name + ".XXXXXX";
        if (pattern.size() >= sizeof gFolder)
            std::abort();
        std::strcpy(gFolder, pattern.c_str());
        if (!mkdtemp(gFolder))
            std::abort();
        std::atexit(RemoveFolder);
    }
    return std::string(gFolder) + "/";
}

} // namespace fuzzscratch
