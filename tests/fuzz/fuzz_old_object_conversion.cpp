// Objects of older files of any content: effect values, switches, curves with their flags, the
// frame, the format version and the writer's release all from the input. The conversion neither
// faults nor writes outside the object.
#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/OldFileConversion.h"
#include "objects/SizePositionGeometry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The input read word by word; zeros once it is used up.
struct Bytes {
    const uint8_t* data;
    size_t size, at = 0;
    uint32_t Next() {
        uint32_t v = 0;
        // Bytes join with the first one highest: 01 02 03 04 gives 0x01020304. Past the end zeros
        // fill in, so a last 7F 7F gives 0x7F7F0000, and at stops at size.
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | (at < size ? data[at++] : 0u);
        return v;
    }
};

// A write just past either end of the object still lands inside this one allocation, so the pads'
// patterns are what reveal it.
struct Guarded {
    uint8_t before[64];
    PlayListEntry object;
    uint8_t after[64];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        InitSampleBase();
        RegisterSizePositionGeometry();
        return true;
    }();
    (void)ready;
    Bytes in{data, size};
    static SampleInfo kinds[4];
    kinds[0].si_Flags = SI_PICTURE, kinds[1].si_Flags = SI_TITLE, kinds[2].si_Flags = SI_VIDEO,
    kinds[3].si_Flags = SI_WAVE;
    ProjektInfo arrangement{};
    // The result runs from -100 to 3899, so zero and negative sizes occur too. The first seed's
    // word 0x01020304 is 16909060, which leaves 1060 and gives 960.
    arrangement.pi_Res[0] = static_cast<int32_t>(in.Next() % 4000) - 100;
    arrangement.pi_Res[1] = static_cast<int32_t>(in.Next() % 4000) - 100;
    auto g = std::make_unique<Guarded>();
    std::memset(g->before, 0xA5, sizeof g->before);
    std::memset(g->after, 0x5A, sizeof g->after);
    PlayListEntry* o = &g->object;
    o->ple_Sample = &kinds[in.Next() % 4];
    o->ple_StartZeit = static_cast<int32_t>(in.Next() % 96000);
    // Start and length are each 0 to 95999, so the end never precedes the start and the sum cannot
    // overflow; an empty object is possible.
    o->ple_EndZeit = o->ple_TempEndZeit = o->ple_StartZeit + static_cast<int32_t>(in.Next() % 96000);
    o->ple_EndSample = o->ple_EndZeit - o->ple_StartZeit;
    o->ple_FXFlags = in.Next();
    o->ple_Flags = in.Next();
    o->ple_Flags2 = in.Next();
    o->ple_TitleMotion = in.Next();
    for (int32_t& v : o->ple_FXValues)
        v = static_cast<int32_t>(in.Next());
    o->ple_FXActive = CEffFlags(in.Next(), in.Next(), in.Next(), in.Next());
    const uint32_t curves = in.Next() % 12;
    for (uint32_t c = 0; c < curves; ++c) {
        const int32_t id = static_cast<int32_t>(in.Next() % PLE_FX_COUNT);
        RubberCurve* curve = FindRubberCurve(o, id, 1);
        // Leaving here consumes no flags or points, so the next word is taken as the following
        // curve's id.
        if (!curve)
            continue;
        curve->rc_Flags = in.Next() & 0xFF;
        const uint32_t points = in.Next() % 6;
        // Offsets run from -2000 to 97999 around the start, so points may lie before the object or
        // behind its end.
        for (uint32_t p = 0; p < points; ++p)
            SetRubberPoint(o, id, o->ple_StartZeit + static_cast<int32_t>(in.Next() % 100000) - 2000,
                           static_cast<int32_t>(in.Next()));
        if (in.Next() & 1)
            SetRubberCurveActive(o, id);
    }
    FileVersionRecord record{};
    const uint32_t hasRecord = in.Next();
    record.productLine = static_cast<int32_t>(in.Next() % 32) - 1;
    record.version.fileVersionMS = record.version.productVersionMS = in.Next();
    record.version.fileVersionLS = record.version.productVersionLS = in.Next();
    const StoredEffectFlags stored{in.Next(), in.Next()};
    const int32_t format = static_cast<int32_t>(in.Next() % 14) - 2;
    const uint32_t template_ = in.Next() & 1;
    // The low bit of hasRecord decides whether this step sees a version record; the next call gets
    // the record either way and works on the object this one has already converted.
    ConvertReadObject(o, &arrangement, nullptr, &stored, format, template_ ? &stored : nullptr,
                      hasRecord & 1 ? &record : nullptr);
    ConvertLoadedObject(o, &arrangement, nullptr, format, &record, in.Next() & 3);
    for (uint8_t b : g->before)
        if (b != 0xA5)
            std::abort();
    for (uint8_t b : g->after)
        if (b != 0x5A)
            std::abort();
    // The curves are released while the object still exists; the guard block goes only when g
    // leaves scope.
    FreeAllObjectCurves(o);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // The first seed holds four words: both resolutions become 960, the sample is the title kind
    // and the start is 16960. Everything after that reads as zero, so length and curve count are
    // 0.
    static const char* const seeds[] = {
        "\x01\x02\x03\x04\x01\x02\x03\x04\x02\x01\x01\x01\x10\x20\x30\x40",
        "\x7f\x7f\x7f\x7f\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff\x01\x05\x05\x05",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
