// NSMReadDibHeader reads a skin bitmap's header and colour table from an open file: any bytes give
// null or a block of exactly the header and its table, with the file left at or before its end.
#include "NewStyleMixer/nsm_dibread.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-mixer-dibh") + "input.bmp";
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes, 1, n, f);
            std::fclose(f);
        }
        HANDLE file =
            CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        HGLOBAL block = NSMReadDibHeader(file);
        if (block) {
            BITMAPINFOHEADER info{};
            if (!NSMDibInfo(block, &info) || GlobalSize(block) != 40 + NSMDibBitsOffset(&info) - 40)
                __builtin_trap();
            GlobalFree(block);
        }
        CloseHandle(file);
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A 5x3 8-bit file with four colours and a 2x2 24-bit file.
    static const char* const seeds[] = {
        "H424d5e000000000000004600000028000000050000000300000001000800000000000000000000000000000000000400"
        "000000000000000000000102030002040600030609000102030405060708090a0b0c0d0e0f101112131415161718",
        "H424d460000000000000036000000280000000200000002000000010018000000000010000000000000000000000000"
        "00000000000000ff0000ff00000000ff00ff000000",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
