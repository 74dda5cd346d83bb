// The peak writer measures the ".WAV" beside a recording with its wave length reader: any bytes
// must be answered without a crash, the same from memory and from the file, and a length found
// never counts more bytes than the file holds.
#include "capture/SubFileWriter.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // PCM stereo, float mono, extensible 24-bit, a cut recording declaring more than it holds.
        "H524946466400000057415645666d7420100000000100020080bb000000ee020004001000646174614000000011111111111"
        "111111111"
        "1111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111"
        "11111111"
        "11111111",
        "H524946464400000057415645666d7420100000000300010080bb000000ee020004002000646174612000000011111111111"
        "11111111111"
        "111111111111111111111111111111111111111111",
        "H524946466c00000057415645666d742028000000feff020080bb00000065040006001800160018000300000001000000000"
        "01000800000"
        "aa00389b71646174613000000011111111111111111111111111111111111111111111111111111111111111111111111111"
        "11111111111"
        "1111111",
        "H524946464e00000057415645666d7420120000000100020080bb000000ee020004001000000064617461a00f00001111111"
        "111111111111"
        "1111111111111111111111111111111111111111111111111111111111111111111111111111111",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fuzzscratch::Folder("movanto-fuzz-wave-length");
    WithFuzzBytes(data, size, [&](const uint8_t* bytes, size_t n) {
        TWaveLength fromMemory;
        const bool memoryOk = ParseWaveLength(bytes, n, &fromMemory);
        if (memoryOk) {
            const int64_t frameBytes = int64_t(fromMemory.channels) * (fromMemory.bits / 8);
            if (fromMemory.frames <= 0 || frameBytes <= 0 || fromMemory.frames * frameBytes > int64_t(n))
                std::abort();
            if (fromMemory.format != 1 && fromMemory.format != 3)
                std::abort();
        }
        const std::string path = folder + "take.WAV";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            std::abort();
        if (n && std::fwrite(bytes, 1, n, f) != n)
            std::abort();
        std::fclose(f);
        TWaveLength fromFile;
        const bool fileOk = ReadWaveLength(path.c_str(), &fromFile);
        if (fileOk != memoryOk ||
            (fileOk && (fromFile.frames != fromMemory.frames || fromFile.channels != fromMemory.channels)))
            std::abort();
        // The peak writer beside it answers the same length, or -1 for another channel count.
        CSubFileWriter writer;
        writer.OpenSubFile(path.c_str());
        const int64_t length = writer.GetFileLengthSamples();
        if (length != (fileOk && fromFile.channels == 2 ? fromFile.frames : -1))
            std::abort();
        writer.CloseSubFile(0);
    });
    return 0;
}
