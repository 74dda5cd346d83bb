// The mixer's skin bitmaps come from skin folders anyone may edit: NSMReadDibFile, given any bytes
// as the file, either refuses them or gives a block whose rows lie inside it, and never reads
// outside the file.
#include "NewStyleMixer/nsm_dibread.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-mixer-dib") + "input.bmp";
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes, 1, n, f);
            std::fclose(f);
        }
        HGLOBAL block = NSMReadDibFile(path.c_str());
        if (!block)
            return;
        BITMAPINFOHEADER info{};
        if (!NSMDibInfo(block, &info) ||
            uint64_t(NSMDibBitsOffset(&info)) + info.biSizeImage > GlobalSize(block))
            __builtin_trap();
        const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
        volatile uint8_t sum = 0;
        for (SIZE_T i = 0; i < GlobalSize(block); ++i)
            sum = sum + p[i];
        GlobalUnlock(block);
        GlobalFree(block);
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A 5x3 8-bit file with four colours, a 4x2 RLE8 file, and the 8-bit file without its file header.
    static const char* const seeds[] = {
        "H424d5e000000000000004600000028000000050000000300000001000800000000000000000000000000000000000400"
        "000000000000000000000102030002040600030609000102030405060708090a0b0c0d0e0f101112131415161718",
        "H424d64000000000000005600000028000000040000000200000001000800010000000e00000000000000000000000800"
        "0000000000000000000001020300020406000306090004080c00050a0f00060c1200070e150003020003050607000000"
        "09010001",
        "H28000000050000000300000001000800000000000000000000000000000000000400"
        "000000000000000000000102030002040600030609000102030405060708090a0b0c0d0e0f101112131415161718",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
