// Arbitrary bytes under each picture extension: the kind test and the loader answer, what they
// load is a whole 24-bit picture (and alpha plane) inside its block, and nothing stays allocated.
#include "frames/PictureFiles.h"
#include "frames/bm_lpbi.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"

#include "FuzzScratchFolder.h"

#include <win32/messagebox.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    // Opening with "wb" empties the file, so a longer input from an earlier run leaves no tail. It
    // is closed before anyone reads it, so buffered bytes have been written out.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// Reads every byte the header announces, so that a memory checker notices a block shorter than its
// header claims. The volatile sum keeps the compiler from dropping the loop.
void Touch(BITMAPINFOHEADER* dib) {
    if (!dib)
        return;
    volatile uint8_t sum = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(dib);
    const DWORD total = GetDIBPackedSize(dib);
    for (DWORD i = 0; i < total; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        // Questions raised while loading are answered with IDOK, so a run does not wait for a
        // user.
        win32::SetAnswerHook([](const win32::Question&) { return IDOK; });
        return true;
    }();
    (void)quiet;
    static const std::string folder = fuzzscratch::Folder("movanto-fuzz-picture");
    static const char* const names[] = {"in.bmp", "in.jpg", "in.woxb", "in.png", "in.tga", "in.tif", "in.pcx"};
    for (const char* name : names) {
        const std::string path = folder + name;
        WriteInput(path, data, size);
        // Taken anew for each name, so a difference at the end belongs to this one extension.
        const int64_t before = GetMemoryTypeBytes(PICTURE_MEMORY_TYPE);
        if (HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0)) {
            const int kind = GetPictureFileKind(file, path.c_str());
            CoreFileClose(file);
            if (kind < 0 || kind > 4)
                std::abort();
        }
        for (DWORD start : {0u, DWORD(PICTURE_LOAD_THUMBNAIL), DWORD(PICTURE_LOAD_HEADER_ONLY)}) {
            BITMAPINFOHEADER* dib = nullptr;
            BITMAPINFOHEADER* alpha = nullptr;
            // The loader gets the address of flags and may change them, so each load starts from a
            // fresh copy and the test below looks at the returned value, not at start.
            DWORD flags = start;
            if (LoadImageFileToDIB(&dib, &alpha, path.c_str(), &flags)) {
                if (!dib || dib->biBitCount != 24)
                    std::abort();
                // A header-only result is a bare 40-byte block, though its header still describes
                // pixels: a 2 by 2 picture of 24 bits would announce 56 bytes. It is therefore
                // freed here by its real size, and the null pointer makes Touch skip it.
                if (flags & PICTURE_LOAD_HEADER_ONLY) {
                    CoreFree(dib, 40, PICTURE_MEMORY_TYPE);
                    dib = nullptr;
                }
                Touch(dib);
                Touch(alpha);
                FreePictureDIB(dib);
                FreePictureDIB(alpha);
            } else if (dib || alpha) {
                // A refused load must leave both pointers null, since the caller would not free
                // them.
                std::abort();
            }
        }
        // Compared for equality, so a block left behind and one released twice in the accounting
        // both show.
        if (GetMemoryTypeBytes(PICTURE_MEMORY_TYPE) != before)
            std::abort();
    }
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Only pointers are handed out, without lengths, so the seeds contain no zero bytes. Each is
    // tried under all the names, so GIF and PNM content is met under foreign extensions.
    static const char* const seeds[] = {
        "BM\x46\x01\x01\x01\x01\x01\x01\x01\x36\x01\x01\x01\x28\x01\x01\x01\x02\x01\x01\x01\x02\x01"
        "\x01\x01\x01\x01\x18\x01\x01\x01\x01\x01\x10\x01\x01\x01\x13\x0b\x01\x01\x13\x0b\x01\x01",
        "\xff\xd8\xff\xe0\x01\x10JFIF\x01\x01\x01\x01\x48\x01\x48\x01\x01\xff\xdb\x01\x43\x01\x10",
        "\x89PNG\r\n\x1a\n\x01\x01\x01\rIHDR\x01\x01\x01\x02\x01\x01\x01\x02\x08\x06\x01\x01\x01",
        "GIF89a\x02\x01\x02\x01\x80\x01\x01\xff\xff\xff\x01\x01\x01,\x01\x01\x01\x01\x02\x01\x02\x01",
        "P6\n3 2\n255\nabcdefghijklmnopqr",
        "P5 2 2 65535 abcdefgh",
        "II*\x01\x08\x01\x01\x01\x03\x01\x01\x01\x03\x01\x01\x01\x02",
        "\x0a\x05\x01\x08\x01\x01\x01\x01\x03\x01\x02\x01",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
