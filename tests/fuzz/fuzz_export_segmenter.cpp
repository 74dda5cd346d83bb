// The segmenter on generated arrangements: whatever the objects, their fades and the range, the
// segments are in order, contiguous and cover the range exactly, and every position of the range
// is found in the segment that holds it.
#include "Formate/ExportSegmenter.h"
#include "Formate/WAVExport.h"
#include "core/Exceptions.h"

#include "../movanto/Formate/SegmenterArrangement.h"

#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

int32_t Take(const uint8_t*& p, const uint8_t* end, int32_t range) {
    if (p >= end)
        return 0;
    const int32_t v = (p + 1 < end) ? (p[0] << 8 | p[1]) : p[0];
    p += 2;
    return v % range;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static IWOXVideoExport* exporter = CreateWAVExport();
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    segtest::Arrangement a;
    const uint32_t kinds[] = {SI_VIDEO, SI_PICTURE, 0x1u, 0x4000u, 0x80u};
    const int32_t tracks = 1 + Take(p, end, 4);
    for (int32_t t = 0; t < tracks; ++t) {
        SampleInfo* track = a.Track();
        const int32_t count = Take(p, end, 5);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t s = Take(p, end, 2000), len = Take(p, end, 1500);
            a.Object(track, kinds[Take(p, end, 5)], s, s + len, Take(p, end, 600), Take(p, end, 600));
        }
    }
    const int64_t start = Take(p, end, 1000), stop = start + Take(p, end, 2500);
    uint32_t flags =
        uint32_t(Take(p, end, 256)) & (SEGF_STILL_PLANNING | SEGF_STILL_PICTURES | SEGF_NO_AUDIO);
    CExportSegmenter s;
    try {
        s.Segment(start, stop, a.project.get(), exporter, nullptr, flags);
    } catch (const CInfoException&) {
        std::abort();
    }
    Require(s.GetSegmentCount() >= 1);
    int64_t next = start;
    for (int32_t i = 0; i < s.GetSegmentCount(); ++i) {
        CExportSegment seg;
        Require(s.GetSegment(i, &seg));
        Require(seg.es_Start == next && seg.es_End >= seg.es_Start);
        next = seg.es_End + 1;
    }
    Require(next == stop + 1);
    for (int64_t pos = start; pos <= stop; pos += 7) {
        int32_t index = -1;
        int64_t from = 0, to = 0;
        Require(s.FindSegment(pos, &index, &from, &to, nullptr) && from <= pos && pos <= to);
    }
    Require(!s.FindSegment(stop + 1, nullptr, nullptr, nullptr, nullptr));
    return 0;
}
