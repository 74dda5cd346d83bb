// Thumbnails of take, object and description files of any content: reading one answers a bitmap
// or none, never a fault or a read outside the chunk or beyond the bitmap, at the stored and at a
// wanted size.
#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include "RuViCore/CoreFile.h"
#include "project/Thumbnails.h"

#include <win32/messagebox.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        setenv("MOVANTO_HEADLESS", "1", 0);
        win32::SetAnswerHook([](const win32::Question&) { return IDOK; });
        return true;
    }();
    (void)quiet;
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-thumbnail") + "Clip.tak";
    WithFuzzBytes(data, size, [&](const uint8_t* bytes, size_t n) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        if (n > 0)
            std::fwrite(bytes, 1, n, f);
        std::fclose(f);
        HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        if (!file)
            return;
        const SIZE wanted = {48, 36};
        for (const SIZE* w : {static_cast<const SIZE*>(nullptr), &wanted}) {
            BITMAPINFOHEADER* b = ReadFileThumbnail(path.c_str(), file, THUMBNAIL_CHUNK_MEMORY_TYPE, w);
            if (b) {
                // Every row the header claims is there to be read.
                volatile uint8_t sum = 0;
                const auto* rows = reinterpret_cast<const uint8_t*>(b + 1);
                for (DWORD i = 0; i < b->biSizeImage; ++i)
                    sum = static_cast<uint8_t>(sum + rows[i]);
                FreePackedBitmap(b, THUMBNAIL_CHUNK_MEMORY_TYPE);
            }
        }
        CoreFileClose(file);
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "H524946466c0100004b564f52746d6269280000002800000002000000020000000100180000000000100000000000000"
        "0000000000000000000000000746d626410000000000102030405060708090a0b0c0d0e0f746d7064180100000200000"
        "000000000fbffffffffffffff782e6a70670000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
