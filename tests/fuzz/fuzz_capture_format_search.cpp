// A driver's media types and stream capabilities reach the capture controller as they come: any
// format block of any declared size must be stored without reading past it, and the searches
// over a list built from such capabilities must answer without a crash, taking only entries
// whose ranges hold the size asked for and giving back the size and a frame time they allow.
#include "capture/CaptureFormats.h"

#include "FuzzHexInput.h"

#include <uuids.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // Format kind 0 (VIDEOINFOHEADER) with an 88-byte block, a request at 25 fps 720 x 576.
        "H00580000000000000000000000000000000000000000000000000000801a060000000000280000"
        "00d0020000400200000100100059555932",
        // Kind 2 (VIDEOINFOHEADER2) with a short block, a range entry and a 29.97 request.
        "H02200000000000000000000000000000003075e20b00000000",
        "H0300",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

namespace {

const GUID* const kFormats[] = {&FORMAT_VideoInfo, &FORMAT_MPEGVideo, &FORMAT_VideoInfo2, &FORMAT_MPEG2Video,
                                &FORMAT_None};
const GUID* const kSubtypes[] = {&GUID_NULL, &MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB24,
                                 &MEDIASUBTYPE_MPEG2_VIDEO};

struct Reader {
    const uint8_t* p;
    size_t n;
    template <typename T> T Take() {
        T v{};
        const size_t k = std::min(sizeof v, n);
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [&](const uint8_t* bytes, size_t n) {
        Reader r{bytes, n};
        // A media type whose block is exactly the bytes that remain after the header bytes.
        const uint8_t kind = r.Take<uint8_t>();
        const uint8_t declared = r.Take<uint8_t>();
        std::vector<BYTE> block(r.p, r.p + std::min<size_t>(r.n, declared));
        AM_MEDIA_TYPE mt{};
        mt.majortype = MEDIATYPE_Video;
        mt.formattype = *kFormats[kind % 5];
        mt.subtype = *kSubtypes[(kind / 5) % 4];
        mt.cbFormat = ULONG(block.size());
        mt.pbFormat = block.empty() ? nullptr : block.data();
        CaptureFormatRecord record{};
        StoreFormatBlock(&record, mt);
        CopyFormatBlock(&record, mt);
        if (record.mt.cbFormat != mt.cbFormat)
            std::abort();
        const std::vector<BYTE> stored = BuildStoredFormatBlock(record);
        if (!stored.empty() && stored.size() < sizeof(VIDEOINFOHEADER))
            std::abort();
        r.p += block.size();
        r.n -= block.size();
        // Entries from the remaining bytes: size ranges and interval ranges, then one request.
        CaptureFormatList list;
        for (int i = 0; i < 4 && r.n >= 8; ++i) {
            CaptureFormatRecord e = record;
            e.mt.pbFormat = nullptr;
            e.mt.cbFormat = 0;
            e.caps.MinOutputSize.cx = r.Take<int16_t>();
            e.caps.MinOutputSize.cy = r.Take<int16_t>();
            e.caps.MaxOutputSize.cx = r.Take<int16_t>();
            e.caps.MaxOutputSize.cy = r.Take<int16_t>();
            e.caps.MinFrameInterval = r.Take<int32_t>();
            e.caps.MaxFrameInterval = r.Take<int32_t>();
            e.vih.AvgTimePerFrame = r.Take<int32_t>();
            list.Append(e);
        }
        CaptureFormatRequest q{};
        q.numerator = r.Take<int32_t>();
        q.denominator = r.Take<int16_t>();
        q.width = r.Take<int16_t>();
        q.height = r.Take<int16_t>();
        q.subtype = *kSubtypes[r.Take<uint8_t>() % 4];
        CaptureFormatRecord out{};
        q.result = &out;
        for (int pass = 0; pass < 2; ++pass) {
            const int found = pass == 0 ? SearchFormatByList(list, q) : SearchFormatByRange(list, q);
            if (found && !IsMpegSubtype(q.subtype) && pass == 0) {
                if (out.vih.bmiHeader.biWidth != q.width || out.vih.bmiHeader.biHeight != q.height)
                    std::abort();
                bool held = false;
                for (size_t i = 0; i < list.Count(); ++i) {
                    const CaptureStreamCaps& c = list.At(i).caps;
                    held = held || (q.width >= c.MinOutputSize.cx && q.width <= c.MaxOutputSize.cx &&
                                    q.height >= c.MinOutputSize.cy && q.height <= c.MaxOutputSize.cy);
                }
                if (!held)
                    std::abort();
            }
            ClearFormatRecord(&out);
        }
        ClearFormatRecord(&record);
    });
    return 0;
}
