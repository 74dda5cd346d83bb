// The renderers' acceptance of picture types from generated format blocks: any major type,
// subtype and format type, the block's bytes and length as they come. A type taken has a layout
// that fits inside the limits and whose picture bytes match its rows.
#include "dshow/VideoRenderer.h"

#include "FuzzHexInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A YUY2 picture in a VIDEOINFOHEADER, YV12 in a VIDEOINFOHEADER2, top-down RGB24 of odd width.
    static const char* const seeds[] = {
        "H0002000200000000000000000000000000000000000000000000000000000000000000000000000000000000801a0600000"
        "0000028000000400000003000000001001000595559320000000000000000000000000000000000000000",
        "H0005010200000000000000000000000000000000000000000000000000000000000000000000000000000000801a0600000"
        "0000000000000000000000400000003000000000000000000000028000000400000003000000001000c00595631320000000"
        "000000000000000000000000000000000",
        "H0000000200000000000000000000000000000000000000000000000000000000000000000000000000000000801a0600000"
        "00000280000003f000000fbffffff01001800000000000000000000000000000000000000000000000000"};
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}

namespace {

int CheckOne(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    static const GUID* const kMajors[] = {&MEDIATYPE_Video, &MEDIATYPE_Audio, &GUID_NULL};
    static const GUID* const kSubtypes[] = {&MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32,   &MEDIASUBTYPE_YUY2,
                                            &MEDIASUBTYPE_UYVY,  &MEDIASUBTYPE_YVYU,    &MEDIASUBTYPE_YV12,
                                            &MEDIASUBTYPE_Y411,  &MEDIASUBTYPE_Overlay, &GUID_NULL};
    static const GUID* const kFormats[] = {&FORMAT_VideoInfo, &FORMAT_VideoInfo2, &FORMAT_WaveFormatEx};
    AM_MEDIA_TYPE mt{};
    mt.majortype = *kMajors[data[0] % 3 == 2 ? 2 : data[0] % 8 == 1 ? 1 : 0];
    mt.subtype = *kSubtypes[data[1] % 9];
    mt.formattype = *kFormats[data[2] % 3];
    // The block: the rest of the input, its stated length the real one or a little off.
    std::vector<BYTE> block(data + 4, data + size);
    const int lengthSkew = int(data[3] % 5) - 2;
    mt.cbFormat = static_cast<ULONG>(block.size());
    if (lengthSkew < 0 && mt.cbFormat >= ULONG(-lengthSkew))
        mt.cbFormat += lengthSkew; // a block longer than stated is read only as far as stated
    mt.pbFormat = block.empty() ? nullptr : block.data();
    dshow::RendererPictureLayout layout;
    if (dshow::CheckRendererMediaType(&mt, &layout) != S_OK)
        return 0;
    if (layout.width < 1 || layout.width > 8192 || layout.height < 1 || layout.height > 8192)
        std::abort();
    if (layout.stride <= 0 ||
        layout.imageBytes < layout.stride * (layout.subtype == MEDIASUBTYPE_YV12 ? 1 : layout.height))
        std::abort();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) { CheckOne(bytes, n); });
    return 0;
}
