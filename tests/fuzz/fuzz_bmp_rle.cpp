// Run-length data of 8- and 4-bit pictures reach ConvertDIB from files and readers: any data for
// any small picture size decode inside the destination (runs past the row or the picture are
// cut, a missing end code ends the data) and never read past the data's size.
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_pixels.h"

#include "FuzzHexInput.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        if (n < 3)
            return;
        // First byte: width, second: height, third: bit 0 chooses RLE4; the rest are the data.
        const LONG width = 1 + bytes[0] % 64, height = 1 + bytes[1] % 64;
        const bool four = bytes[2] & 1;
        const DWORD colours = four ? 16 : 256;
        std::vector<uint8_t> source(40 + 4 * colours);
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(source.data());
        header->biSize = 40;
        header->biWidth = width;
        header->biHeight = height;
        header->biPlanes = 1;
        header->biBitCount = four ? 4 : 8;
        header->biCompression = four ? BI_RLE4 : BI_RLE8;
        header->biSizeImage = static_cast<DWORD>(n - 3);
        header->biClrUsed = colours;
        for (DWORD i = 0; i < colours; ++i)
            std::memset(source.data() + 40 + 4 * i, int(i), 3);
        // The data in a block of their own size, so that a read past them shows.
        std::vector<uint8_t> rle(bytes + 3, bytes + n);
        BITMAPINFOHEADER* destination = AllocDIB(width, height, 24, 12);
        if (!destination)
            return;
        ConvertDIB(destination, GetDIBBits(destination), header, rle.data());
        FreeDIB(destination, 12);
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // 4x2 RLE8: a run, an absolute run, end of line, a run past the row, end of picture; 7x3
    // RLE4 with a delta.
    static const char* const seeds[] = {
        "H040200030200030506070000000901000001",
        "H070301041200053456700000000002010102330001",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
