// Skin pictures come from skin folders that people edit and share: any bytes named .bmp, .jpg or
// .png must load or fail cleanly, and a failed load keeps the picture that was there.
#include "WOXDIB.h"
#include "WOXDIBLoaders.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kNames[] = {"picture.bmp", "picture.jpg", "picture.png"};

const std::string& Folder() {
    static const std::string folder = fuzzscratch::Folder("fuzz_gui_bitmap");
    return folder;
}

// Well-formed small pictures to mutate, as hex text (they hold zero bytes); the first byte picks
// the reader: a 2 x 2 8-bit BMP, a 3 x 1 24-bit BMP with an OS/2 core header, a 2 x 2 PNG with
// alpha and a 2 x 2 JPEG.
const char* const kSeeds[] = {
    "H00424d46000000000000003e00000028000000020000000200000001000800000000000800000000000000000000000"
    "20000000000000000000000ffffff000001000001000000",
    "H00424d26000000000000001a0000000c00000003000100010018000000ff00ff00ff0000000000",
    "H0289504e470d0a1a0a0000000d494844520000000200000002080600000072b60d24000000144944415408d7636460f"
    "85fcfc0c0c0c0c400050016190182ab40ed850000000049454e44ae426082",
    "H01ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318281a181616183"
    "123251d283a333d3c3933383740485c4e404457453738506d51575f626768673e4d71797064785c656763ffdb0043011"
    "112121815182f1a1a2f63423842636363636363636363636363636363636363636363636363636363636363636363636"
    "3636363636363636363636363636363ffc00011080002000203012200021101031101ffc400150001010000000000000"
    "0000000000000000005ffc40014100100000000000000000000000000000000ffc400150101010000000000000000000"
    "0000000000506ffc40014110100000000000000000000000000000000ffda000c03010002110311003f008a00b5e3ffd"
    "9",
};

} // namespace

extern "C" const char* const* FuzzSeeds(size_t* count) {
    *count = sizeof(kSeeds) / sizeof(kSeeds[0]);
    return kSeeds;
}

namespace {

void LoadOne(const uint8_t* data, size_t size) {
    if (size < 1)
        return;
    const std::string path = Folder() + kNames[data[0] % 3];
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    CWOX_DIB dib;
    if (!dib.CreateBlank(3, 2, 24, 0))
        std::abort();
    dib.Fill(RGB(1, 2, 3));
    if (dib.LoadFile(path.c_str())) {
        // Whatever loaded is a usable picture.
        if (dib.IsEmpty() || dib.GetWidth() <= 0 || dib.GetAbsHeight() <= 0)
            std::abort();
        (void)dib.GetPixel(POINT{dib.GetWidth() - 1, dib.GetAbsHeight() - 1});
        if (dib.GetBitCount() != 24)
            dib.ConvertDepth(24);
        CWOX_DIB copy(dib);
        (void)copy.GetPixel(POINT{0, 0});
    } else if (dib.GetWidth() != 3 || dib.GetPixel(POINT{2, 1}) != RGB(1, 2, 3)) {
        std::abort(); // a failed load must keep the old picture
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, LoadOne);
    return 0;
}
