// BMP files come from skins, users and other programs: LoadDIBFromFile, given any bytes as the
// file, either refuses them or holds a picture whose every byte lies inside its block, and never
// reads outside the file.
#include "frames/bm_cdib.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <win32/messagebox.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

void Exercise(const std::string& path, bool layer) {
    CDIB* made = nullptr;
    const bool loaded = LoadDIBFromFile(path.c_str(), &made, false, layer);
    std::unique_ptr<CDIB> held(made);
    if (!loaded || !held || held->IsEmpty())
        return;
    // Touch every byte of the held block, and draw it through a copy and a resize.
    const uint8_t* block = reinterpret_cast<const uint8_t*>(held->GetHeader());
    volatile uint8_t sum = 0;
    for (DWORD i = 0; i < held->GetPackedSize(); ++i)
        sum = sum + block[i];
    CDIB copy(held.get());
    if (held->GetWidth() < 512 && held->GetHeight() < 512)
        copy.Resize(held->GetWidth() + 1, held->GetHeight() * 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        win32::SetAnswerHook([](const win32::Question&) { return IDOK; });
        return true;
    }();
    (void)quiet;
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-bmp") + "input.bmp";
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        WriteInput(path, bytes, n);
        Exercise(path, false);
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A 5x3 8-bit file with four colours, a 4x2 RLE8 file and a 7x3 RLE4 file.
    static const char* const seeds[] = {
        "H424d5e000000000000004600000028000000050000000300000001000800000000000000000000000000000000000400"
        "000000000000000000000102030002040600030609000102030405060708090a0b0c0d0e0f101112131415161718",
        "H424d64000000000000005600000028000000040000000200000001000800010000000e00000000000000000000000800"
        "0000000000000000000001020300020406000306090004080c00050a0f00060c1200070e150003020003050607000000"
        "09010001",
        "H424d880000000000000076000000280000000700000003000000010004000200000012000000000000000000000010"
        "000000000000000000000001020300020406000306090004080c00050a0f00060c1200070e15000810180009121b000a"
        "141e000b1621000c1824000d1a27000e1c2a000f1e2d00041200053456700000000002010102330001",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
