// Memory mmio files for the chunk tests, and the outside RIFF walker run over their bytes.
#pragma once

#include "TestSupport.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace memmmio {

// An empty memory file that grows as it is written.
inline HMMIO NewMemoryFile() {
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.adwInfo[0] = 4096;
    return mmioOpenA(nullptr, &info, MMIO_READWRITE | MMIO_CREATE);
}

// The bytes as a read-only memory file (null for none).
inline HMMIO OpenBytes(std::string& bytes) {
    if (bytes.empty())
        return nullptr;
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = bytes.data();
    info.cchBuffer = static_cast<LONG>(bytes.size());
    return mmioOpenA(nullptr, &info, MMIO_READ);
}

inline std::string Contents(HMMIO h) {
    int64_t n = 0;
    const char* p = win32::MmioMemoryContents(h, &n);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

// The walker's listing of the bytes; status is its exit code.
inline std::string Walk(const std::string& bytes, int* status) {
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("tree.riff");
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::string walker = EFFECT_RIFF_WALKER;
    std::string out;
    FILE* p = popen(("python3 '" + walker + "' '" + file + "' 2>&1").c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    *status = p ? pclose(p) : -1;
    return out;
}

} // namespace memmmio
