// The image-library and colour-effect-library steps of the built-in chain: how each effect value
// becomes the library's parameter (the libraries' own results are judged against outside tools
// by the imaging tests), the alpha plane's part, and what is left alone.
#include "video/Video4.h"

#include "imaging/IplEffects.h"
#include "imaging/IplFilters.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/EffectMaps.h"
#include "video/IplViews.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Frame {
    Frame(int32_t w, int32_t h, int bits, uint32_t seed) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = WORD(bits);
        header.biCompression = BI_RGB;
        pixels.resize(size_t((w * bits + 31) / 32 * 4) * h);
        for (BYTE& p : pixels) {
            seed = seed * 1664525u + 1013904223u;
            p = BYTE(seed >> 24);
        }
    }
    BITMAPINFOHEADER header{};
    Bytes pixels;
};

struct Object {
    explicit Object(uint32_t kind = SI_VIDEO) {
        sample.si_Flags = kind;
        o.ple_Sample = &sample;
        o.ple_PI = &source;
        source.pi_Periods = 48000;
        o.ple_StartZeit = 0;
        o.ple_EndZeit = 480000;
        o.ple_StartSample = o.ple_OrigStartSample = 0;
        o.ple_EndSample = o.ple_OrigEndSample = 480000;
        o.ple_Volume = 65535;
        SetNewObjectEffectDefaults(&o);
    }
    // The record is the test's own: its curves go with it (a copy would free them twice).
    ~Object() { FreeAllObjectCurves(&o); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    void On(EffectParamId id, int32_t value) {
        SFXSetActive(&o, id);
        o.ple_FXValues[id] = value;
    }
    SampleInfo sample{};
    ProjektInfo source{};
    PlayListEntry o{};
};

// What the library gives for the frame, run directly on a handle over a copy.
Bytes Lead(const Frame& f, const std::function<void(LeadBitmapHandle*)>& op) {
    LeadBitmapHandle* b = LeadCreateBitmap(f.header.biWidth, f.header.biHeight, 24, true);
    std::memcpy(b->data, f.pixels.data(), f.pixels.size());
    op(b);
    Bytes out(b->data, b->data + f.pixels.size());
    LeadFreeBitmap(b);
    return out;
}

Bytes Ipl(const Frame& f, const std::function<void(IplImage*)>& op) {
    Bytes out = f.pixels;
    IplImage view;
    EXPECT_TRUE(MakeIplView(view, &f.header, out.data()));
    op(&view);
    return out;
}

void RunChain(Object& obj, Frame& f, Frame* alpha = nullptr, int32_t position = 0) {
    DoIntelGeomFX(&f.header, f.pixels.data(), alpha ? &alpha->header : nullptr,
                  alpha ? alpha->pixels.data() : nullptr, &obj.o, nullptr, position, CEffFlags(), 8, 0);
    DoLeadGeomFX(&f.header, f.pixels.data(), alpha ? &alpha->header : nullptr,
                 alpha ? alpha->pixels.data() : nullptr, &obj.o, nullptr, position, CEffFlags(), 8, 0);
    DoLeadColorFX(&f.header, f.pixels.data(), &obj.o, nullptr, position, CEffFlags(), 8, 0);
}

} // namespace

TEST(ImageLibraryFX, ValuesBecomeTheLibrarysParameters) {
    const Frame source(37, 23, 24, 5); // rows with padding
    const auto dilate = [](int n) { return [n](IplImage* v) { iplDilate(v, v, n); }; };
    const auto erode = [](int n) { return [n](IplImage* v) { iplErode(v, v, n); }; };
    struct Case {
        EffectParamId id;
        int32_t value;
        std::function<Bytes(const Frame&)> expected; // null: unchanged
    } cases[] = {
        {RFX_DILATE, -28672, nullptr},
        {RFX_DILATE, -28671, [&](const Frame& f) { return Ipl(f, dilate(1)); }},
        {RFX_DILATE, 32767, [&](const Frame& f) { return Ipl(f, dilate(14)); }},
        {RFX_ERODE, -32768, nullptr},
        {RFX_ERODE, 0, [&](const Frame& f) { return Ipl(f, erode(7)); }},
        {RFX_MOSAIK, -32768, nullptr},
        {RFX_MOSAIK, -32767, nullptr},
        {RFX_MOSAIK, 32767,
         [](const Frame& f) { return Lead(f, [](LeadBitmapHandle* b) { LeadMosaic(b, 49); }); }},
        {RFX_MOSAIK, 0,
         [](const Frame& f) { return Lead(f, [](LeadBitmapHandle* b) { LeadMosaic(b, 25); }); }},
        {RFX_POSTERIZE, -32768, nullptr},
        {RFX_POSTERIZE, 32767,
         [](const Frame& f) { return Lead(f, [](LeadBitmapHandle* b) { LeadPosterize(b, 4); }); }},
        {RFX_SOLARIZE, -32768, nullptr},
        {RFX_SOLARIZE, 0,
         [](const Frame& f) { return Lead(f, [](LeadBitmapHandle* b) { LeadSolarize(b, 127); }); }},
        {RFX_SOLARIZE, 32767,
         [](const Frame& f) { return Lead(f, [](LeadBitmapHandle* b) { LeadSolarize(b, 0); }); }},
        {RFX_EMBOSS, -32768, nullptr},
        {RFX_EMBOSS, -32767, nullptr},
        {RFX_EMBOSS, 32767,
         [](const Frame& f) { return Lead(f, [](LeadBitmapHandle* b) { LeadEmboss(b, 0, 999); }); }},
        {RFX_SATURATION, 32, nullptr},
        {RFX_SATURATION, -32768,
         [](const Frame& f) { return Lead(f, [](LeadBitmapHandle* b) { LeadChangeSaturation(b, -1000); }); }},
        {RFX_COLOR_ANGLE, 32767,
         [](const Frame& f) { return Lead(f, [](LeadBitmapHandle* b) { LeadChangeHue(b, 179); }); }},
        {RFX_COLOR_ANGLE, -182, nullptr},
        {RFX_PLANE_PROJECTION, 1234, nullptr},
        {RFX_SAND, -32768, nullptr}, // no displacement
        {RFX_WHIRLPOOL, 0,           // no turn; the frame's bytes are cleared first, row padding too
         [](const Frame& f) {
             Bytes out = f.pixels;
             for (size_t row = 0; row < 23; ++row)
                 out[row * 112 + 111] = 0;
             return out;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.id) << " " << c.value);
        Object obj;
        obj.On(c.id, c.value);
        Frame f = source;
        RunChain(obj, f);
        EXPECT_EQ(f.pixels, c.expected ? c.expected(source) : source.pixels);
    }
}

TEST(ImageLibraryFX, CurveValuesCountAndTheSkipSetHolds) {
    const Frame source(16, 9, 24, 8);
    Object obj;
    FindRubberCurve(&obj.o, RFX_MOSAIK, 1);
    SetRubberCurveActive(&obj.o, RFX_MOSAIK);
    ASSERT_TRUE(SetRubberPoint(&obj.o, RFX_MOSAIK, 1000, 32767));
    Frame f = source;
    RunChain(obj, f, nullptr, 1000);
    EXPECT_EQ(f.pixels, Lead(source, [](LeadBitmapHandle* b) { LeadMosaic(b, 49); }))
        << "the curve alone counts";
    Frame skipped = source;
    DoLeadGeomFX(&skipped.header, skipped.pixels.data(), nullptr, nullptr, &obj.o, nullptr, 1000,
                 CEffFlags::FromFlagNumber(RFX_MOSAIK), 8, 0);
    EXPECT_EQ(skipped.pixels, source.pixels);
}

TEST(ImageLibraryFX, GeometricStepsMoveTheAlphaPlaneWithThePicture) {
    const Frame source(21, 13, 24, 3);
    const Frame plane(21, 13, 8, 4);
    struct Case {
        EffectParamId id;
        int32_t value;
        uint32_t kind;
        bool planeChanges;
    } cases[] = {
        {RFX_DILATE, 0, SI_VIDEO, true},
        {RFX_FISHEYE, 20000, SI_VIDEO, true},
        {RFX_PLANE_PROJECTION, 0, SI_VIDEO, false},
        {RFX_MOSAIK, 10000, SI_VIDEO, false}, // the plane goes with an own-alpha object only
        {RFX_MOSAIK, 10000, 0x10000u, true},  // a title
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.id) << " " << c.kind);
        Object obj(c.kind);
        obj.On(c.id, c.value);
        Frame f = source, a = plane;
        RunChain(obj, f, &a);
        EXPECT_EQ(a.pixels != plane.pixels, c.planeChanges);
        if (c.id == RFX_DILATE) {
            // The plane is dilated as a fourth channel: 7 passes.
            Bytes expected = plane.pixels;
            IplImage view;
            ASSERT_TRUE(MakeIplView(view, &plane.header, expected.data()));
            iplDilate(&view, &view, 7);
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < 21; ++x)
                    EXPECT_EQ(a.pixels[y * 24 + x], expected[y * 24 + x]) << x << "," << y;
        }
        if (c.id == RFX_PLANE_PROJECTION)
            EXPECT_EQ(f.pixels, source.pixels);
    }
}

TEST(ImageLibraryFX, LensAndFisheyeRemapOntoBlack) {
    const Frame source(40, 30, 24, 9);
    struct Case {
        EffectParamId id;
        int32_t value;
        int32_t parameter;
    } cases[] = {{RFX_FISHEYE, -32768, 0},
                 {RFX_FISHEYE, 32767, 31},
                 {RFX_LENSE, 0, 40000 * 30 / 65536},
                 {RFX_LENSE, -32768, 72768 * 30 / 65536}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.id) << " " << c.value);
        Object obj;
        obj.On(c.id, c.value);
        Frame f = source;
        RunChain(obj, f);
        std::unique_ptr<CIplEffectMaps> maps;
        if (c.id == RFX_FISHEYE)
            maps = std::make_unique<CIplFisheyeMaps>();
        else
            maps = std::make_unique<CIplBonusMaps>();
        maps->Update(40, 30, c.parameter);
        Bytes expected(source.pixels.size(), 0);
        Bytes copy = source.pixels;
        IplImage from, to;
        ASSERT_TRUE(MakeIplView(from, &source.header, copy.data()) &&
                    MakeIplView(to, &source.header, expected.data()));
        ASSERT_EQ(iplRemap(&from, maps->XMapImage(), maps->YMapImage(), &to, IPL_INTER_LINEAR), IPL_StsOk);
        EXPECT_EQ(f.pixels, expected);
    }
}

TEST(ImageLibraryFX, ContourFiltersRunInTheirOrderAndTakeNoCurves) {
    const Frame source(29, 17, 24, 12);
    const auto filtered = [&](std::initializer_list<IplFilter> filters) {
        Bytes out = source.pixels;
        for (IplFilter f : filters) {
            Bytes copy = out;
            IplImage from, to;
            EXPECT_TRUE(MakeIplView(from, &source.header, copy.data()) &&
                        MakeIplView(to, &source.header, out.data()));
            iplFixedFilter(&from, &to, f);
        }
        return out;
    };
    struct Case {
        std::vector<EffectParamId> on;
        CEffFlags skip;
        Bytes expected;
    } cases[] = {
        {{FX_CONTOUR_3X3}, CEffFlags(), filtered({IPL_LAPLACIAN_3x3})},
        {{FX_CONTOUR_5X5}, CEffFlags(), filtered({IPL_LAPLACIAN_5x5})},
        {{FX_CONTOUR_HORIZ}, CEffFlags(), filtered({IPL_SOBEL_3x3_H})},
        {{FX_CONTOUR_VERT, FX_CONTOUR_3X3}, CEffFlags(), filtered({IPL_LAPLACIAN_3x3, IPL_SOBEL_3x3_V})},
        {{FX_CONTOUR_VERT}, CEffFlags::FromFlagNumber(FX_CONTOUR_VERT), source.pixels},
    };
    for (const Case& c : cases) {
        Object obj;
        for (EffectParamId id : c.on)
            obj.On(id, 0);
        Frame f = source;
        DoIntelColorFX(&f.header, f.pixels.data(), &obj.o, nullptr, 0, c.skip, 8, 0);
        EXPECT_EQ(f.pixels, c.expected) << int(c.on[0]);
    }
    Object curveOnly;
    FindRubberCurve(&curveOnly.o, FX_CONTOUR_3X3, 1);
    SetRubberCurveActive(&curveOnly.o, FX_CONTOUR_3X3);
    Frame f = source;
    DoIntelColorFX(&f.header, f.pixels.data(), &curveOnly.o, nullptr, 0, CEffFlags(), 8, 0);
    EXPECT_EQ(f.pixels, source.pixels);
}

TEST(ImageLibraryFX, TheChainRunsTheGroupsInItsOrder) {
    // Dilate, mosaic, solarize and a contour through DoBuiltInFX equal the routines one by one.
    const Frame source(24, 16, 24, 21);
    Object obj;
    obj.On(RFX_DILATE, -20000);
    obj.On(RFX_MOSAIK, -20000);
    obj.On(RFX_SOLARIZE, 5000);
    obj.On(FX_CONTOUR_HORIZ, 0);
    Frame expected = source;
    RunChain(obj, expected);
    DoIntelColorFX(&expected.header, expected.pixels.data(), &obj.o, nullptr, 0, CEffFlags(), 8, 0);
    Frame f = source;
    DoBuiltInFX(&f.header, f.pixels.data(), nullptr, nullptr, nullptr, &obj.o, nullptr, 0, 0, CEffFlags(),
                8 | 1, 0);
    EXPECT_NE(f.pixels, source.pixels);
    EXPECT_EQ(f.pixels, expected.pixels);
}
