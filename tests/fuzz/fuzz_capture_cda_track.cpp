// A track file of an audio CD is recognised from outside bytes and its number from its name: any
// bytes and any name must be answered without a crash, a track file is a "CDDA" form, and a number
// is never negative nor above 99.
#include "capture/CdTracks.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // A whole track file, one without "fmt ", one whose "fmt " claims more than the file.
        "H524946462400000043444441666d742018000000010001000000000000000000000000000000000000000000",
        "H524946460400000043444441",
        "H524946461000000043444441666d7420f0ffff7f0101",
        "Track07.cda",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fuzzscratch::Folder("movanto-fuzz-cda-track");
    WithFuzzBytes(data, size, [&](const uint8_t* bytes, size_t n) {
        // The bytes as a name: its number.
        const std::string name(reinterpret_cast<const char*>(bytes),
                               strnlen(reinterpret_cast<const char*>(bytes), n));
        const int32_t number = GetCdaTrackNumber(name.c_str());
        if (number < 0 || number > 99)
            std::abort();
        // The bytes as a track file.
        const std::string path = folder + "Track01.cda";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            std::abort();
        std::fwrite(bytes, 1, n, f);
        std::fclose(f);
        HMMIO file = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
        if (!file)
            return;
        const int isTrack = IsCdaTrackFile(file, path.c_str());
        mmioClose(file, 0);
        if (isTrack &&
            (n < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "CDDA", 4) != 0))
            std::abort();
    });
    return 0;
}
