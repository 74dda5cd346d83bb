// WAVE and RF64 files of any content: the chunk search and the format read of the multichannel
// split answer without a fault, a read outside the file or an endless walk.
#include "model/MultichannelWavSplit.h"

#include "FuzzScratchFolder.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-riff") + "input.wav";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int64_t chunkSize = 0;
    for (const uint32_t id : {RiffId("fmt "), RiffId("data"), RiffId("ds64"), RiffId("LIST")}) {
        FindRiffChunk(h, id, &chunkSize, 0);
        FindRiffChunk(h, id, nullptr, 1);
    }
    TSplitFormat format;
    if (ReadSplitFormat(h, &format)) {
        // What the split would read lies inside the file.
        LARGE_INTEGER fileSize{};
        GetFileSizeEx(h, &fileSize);
        if (format.sf_DataOffset + format.sf_DataSize > fileSize.QuadPart || format.sf_Channels < 1 ||
            format.sf_Channels > 99 || format.sf_Frames * format.sf_BlockAlign > format.sf_DataSize)
            __builtin_trap();
    }
    CloseHandle(h);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Sizes without zero bytes (the seeds are C strings).
    static const char* const seeds[] = {
        "RIFF\x40\x01\x01\x01WAVEfmt \x10\x01\x01\x01\x01\x01\x06\x01\x80\xbb\x01\x01\x01\x01\x01\x01\x0c\x01"
        "\x10\x01"
        "data\x18\x01\x01\x01"
        "abcdefghijklmnopqrstuvwx",
        "RF64\xff\xff\xff\xffWAVEds64\x1c\x01\x01\x01\x40\x01\x01\x01\x01\x01\x01\x01\x10\x01\x01\x01\x01\x01"
        "\x01\x01\x02\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01"
        "fmt \x10\x01\x01\x01\x01\x01\x02\x01\x44\xac"
        "\x01\x01\x10\xb1\x02\x01\x04\x01\x10\x01"
        "data\xff\xff\xff\xff"
        "0123456789abcdef",
        "RIFF\x30\x01\x01\x01WAVELIST\x03\x01\x01\x01"
        "abcXfmt \x10\x01\x01\x01\xfe\xff\x02\x01\x44\xac\x01\x01"
        "\x10\xb1\x02\x01\x04\x01\x10\x01",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
