// Picture files of any content, named as BMP and as JPEG: the importers and the facade that picks
// between them answer with a code, and what they load lies inside the block they hand out.
#include "core/ImageImport.h"

#include "FuzzScratchFolder.h"

#include <win32/messagebox.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// Every byte of a loaded picture is touched, so a block shorter than its header says shows.
void TouchPicture(const BITMAPINFOHEADER* bitmap, int32_t size) {
    if (!bitmap || size < 40)
        return;
    volatile uint8_t sum = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(bitmap);
    for (int32_t i = 0; i < size; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
}

void Exercise(IImageImportInterface& import, const std::string& path) {
    if (import.Open(path.c_str()) != IMPORT_OK)
        return;
    ImagePictureInfo info;
    import.GetInfo(&info, 1);
    import.CheckFile();
    BITMAPINFOHEADER* bitmap = nullptr;
    int32_t size = 0;
    if (import.LoadImage(&bitmap, &size, nullptr) == IMPORT_OK)
        TouchPicture(bitmap, size);
    import.ReleaseImage();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        win32::SetAnswerHook([](const win32::Question&) { return IDOK; });
        return true;
    }();
    (void)quiet;
    static const std::string folder = fuzzscratch::Folder("movanto-fuzz-image");
    static const std::string bmp = folder + "input.bmp", jpg = folder + "input.jpg";
    WriteInput(bmp, data, size);
    WriteInput(jpg, data, size);
    CBmpImport bmpImport;
    Exercise(bmpImport, bmp);
    CJpgImport jpgImport;
    Exercise(jpgImport, jpg);
    CImageImport facade;
    Exercise(facade, bmp);
    Exercise(facade, jpg);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Without zero bytes (the seeds are C strings): a 2x2 24-bit BMP whose header fields are all
    // non-zero, and the start of a JPEG stream.
    static const char* const seeds[] = {
        "BM\x46\x01\x01\x01\x01\x01\x01\x01\x36\x01\x01\x01\x28\x01\x01\x01\x02\x01\x01\x01\x02\x01"
        "\x01\x01\x01\x01\x18\x01\x01\x01\x01\x01\x10\x01\x01\x01\x13\x0b\x01\x01\x13\x0b\x01\x01"
        "\x01\x01\x01\x01\x01\x01\x01\x01\xff\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd",
        "\xff\xd8\xff\xe0\x01\x10JFIF\x01\x01\x01\x01\x48\x01\x48\x01\x01\xff\xdb\x01\x43\x01\x10",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
