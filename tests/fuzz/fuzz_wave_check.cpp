// WAVE files of any content: the checks before a file becomes a wave project answer without a
// fault or a read outside the file.
#include "RuViCore/CoreFile.h"
#include "project/WaveFileCheck.h"

#include <win32/messagebox.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The defects are reported to the user: answered here, quietly.
    static const bool quiet = [] {
        win32::SetAnswerHook([](const win32::Question&) { return IDOK; });
        return true;
    }();
    (void)quiet;
    static const std::string path = "/tmp/movanto-fuzz-wave-" + std::to_string(getpid()) + ".wav";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0)) {
        CheckWaveFile(file, path.c_str());
        CoreFileClose(file);
    }
    BYTE format[16];
    uint32_t dataSize = 0;
    ReadWaveFormat(path.c_str(), format, &dataSize);
    WaveFileInfo info;
    GetWaveFileInfo(path.c_str(), &info);
    std::remove(path.c_str());
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Sizes without zero bytes (the seeds are C strings).
    static const char* const seeds[] = {
        "RIFF\x2c\x01\x01\x01WAVEfmt "
        "\x10\x01\x01\x01\x01\x01\x02\x01\x44\xac\x01\x01\x10\xb1\x02\x01\x04\x01\x10\x01"
        "data\x08\x01\x01\x01"
        "abcdefgh",
        "RIFF\x24\x01\x01\x01WAVEdata\x04\x01\x01\x01wxyz",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
