// Layers mixed by their rectangle: a layer over others gets its output-sized frame filled around
// the object only inside its rectangle (the part the mix reads). Whatever the frame pool's frames
// held before, the composed frame must come out the same: the layers' frames are taken once from
// a pool of noise and once from a pool of zeros, over a table of placements.
#include "TestSupport.h"

#include "audio/samples/SbGlobals.h"
#include "frames/MediaSubtypes.h"
#include "frames/bm_lpbi.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectMixModes.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const int kW = 320, kH = 180;

// A 24-bit BMP file of a smooth picture; blue everywhere but an inner box when keyed.
std::string PictureFile(const std::string& path, int w, int h, int seed, bool blueBorder) {
    const int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> file(54 + size_t(stride) * h);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B', file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    file[26] = 1, file[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &file[54 + size_t(y) * stride + size_t(x) * 3];
            const bool inner = x > w / 4 && x < 3 * w / 4 && y > h / 4 && y < 3 * h / 4;
            if (blueBorder && !inner) {
                p[0] = 255, p[1] = 0, p[2] = 0;
                continue;
            }
            p[0] = uint8_t((x * 255 / w + seed * 40) & 255);
            p[1] = uint8_t((y * 255 / h + seed * 70) & 255);
            p[2] = uint8_t(((x ^ y) * 5 + seed * 20) & 255);
        }
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    return path;
}

// One placement of the upper layer: effect values, rubber curves ({id, from, to}) and keys.
struct Placement {
    const char* name;
    std::vector<std::pair<EffectParamId, int32_t>> values;
    std::vector<std::tuple<EffectParamId, int32_t, int32_t>> curves;
    bool keyed;
};

class LayerRectanglesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    void TearDown() override {
        Clear();
        FreeSampleBase();
    }
    void Clear() {
        for (ProjektInfo* source : sources)
            DeleteProjekt(source);
        sources.clear();
        if (allocator)
            allocator->Release();
        allocator = nullptr;
        tracks.clear(), media.clear(), objects.clear();
        arrangement = ProjektInfo{};
    }

    PlayListEntry* Layer(const std::string& path) {
        ProjektInfo* source = CreateBMPProject(path.c_str(), &arrangement, 0);
        EXPECT_NE(source, nullptr) << path;
        if (source)
            sources.push_back(source);
        SIZE size{0, 0};
        GetBMPProjectSourceSize(&size, source);
        auto& t = tracks.emplace_back(std::make_unique<SampleInfo>());
        CountedListInit(&t->si_PlayListEntryList);
        ListAddTail(&arrangement.pi_SampleInfoList.list, &t->si_Node, &arrangement.pi_SampleInfoList.count, 0);
        auto& m = media.emplace_back(std::make_unique<SampleInfo>());
        m->si_Flags = SI_PICTURE;
        auto& o = objects.emplace_back(std::make_unique<PlayListEntry>());
        SetPlayListEntryConstants(o.get());
        o->ple_Sample = m.get();
        o->ple_PI = source;
        o->ple_EndZeit = o->ple_TempEndZeit = o->ple_EndSample = o->ple_OrigEndSample = 48000 * 60;
        o->ple_OrigSize[0] = size.cx, o->ple_OrigSize[1] = size.cy;
        SetNewObjectEffectDefaults(o.get());
        o->ple_PictureFlags = GRAPHIC_SOLID;
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        return o.get();
    }

    void Build(const Placement& p) {
        CountedListInit(&arrangement.pi_SampleInfoList);
        arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement.pi_Periods = 48000;
        arrangement.pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
        arrangement.pi_Res[0] = kW, arrangement.pi_Res[1] = kH;
        arrangement.pi_AspectRatio = double(kW) / kH;
        Layer(PictureFile(folder.file("bottom.bmp"), kW, kH, 0, false));
        PlayListEntry* o = Layer(PictureFile(folder.file(p.keyed ? "keyed.bmp" : "layer.bmp"), 200, 120, 1, p.keyed));
        for (const auto& [id, value] : p.values) {
            SFXSetValue(o, id, value, 0);
            SFXSetActive(o, id);
        }
        for (const auto& [id, from, to] : p.curves) {
            FindRubberCurve(o, id, 1);
            SetRubberCurveActive(o, id);
            SetRubberPoint(o, id, 0, from);
            SetRubberPoint(o, id, 48000 * 60 - 1, to);
        }
        if (p.keyed) {
            o->ple_PictureFlags = GRAPHIC_BLUE_BOX;
            o->ple_VideoWords[VKW_BLUE_UPPER] = 60;
            o->ple_VideoWords[VKW_BLUE_LOWER] = 40;
        }
        InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{kW, kH}, double(kW) / kH, 0);
        ASSERT_TRUE(SUCCEEDED(GetGlobalVideoAllocator(&allocator)) && allocator);
    }

    // Gives the pool frames of the layers' format whose pixels and alpha are noise (seed > 0) or
    // zeros, so that the next frames made are those.
    void SeedPool(unsigned seed) {
        std::vector<IWOXVideoFrame*> frames;
        std::mt19937 rng(seed);
        for (int i = 0; i < 8; ++i) {
            VideoFrameRequest r = request;
            r.flags = 0;
            IWOXVideoFrame* f = nullptr;
            if (FAILED(allocator->AllocVideoFrame(&f, &r, AVF_REUSABLE | AVF_ALPHA, __FILE__, __LINE__)) || !f)
                break;
            BITMAPINFOHEADER* h = f->GetBitmapInfo();
            for (size_t k = 0; k < GetDIBImageSize(h); ++k)
                f->GetBits()[k] = seed ? uint8_t(rng()) : 0;
            if (BITMAPINFOHEADER* a = f->GetAlphaBitmapInfo())
                for (size_t k = 0; k < GetDIBImageSize(a); ++k)
                    f->GetAlphaBits()[k] = seed ? uint8_t(rng()) : 0;
            frames.push_back(f);
        }
        for (IWOXVideoFrame* f : frames)
            f->Release();
    }

    std::vector<uint8_t> Frame(int32_t position) {
        IWOXVideoFrame* f = GetVideoFrameFromVIP(&arrangement, position, &request, 0, allocator, nullptr);
        EXPECT_NE(f, nullptr);
        if (!f)
            return {};
        const uint8_t* bits = f->GetBits();
        std::vector<uint8_t> out(bits, bits + GetDIBImageSize(f->GetBitmapInfo()));
        f->Release();
        return out;
    }

    ProjektInfo arrangement{};
    std::vector<std::unique_ptr<SampleInfo>> tracks, media;
    std::vector<std::unique_ptr<PlayListEntry>> objects;
    std::vector<ProjektInfo*> sources;
    testsupport::ScopedTempDir folder;
    VideoFrameRequest request{};
    IWOXVideoAllocator* allocator = nullptr;
};

} // namespace

TEST_F(LayerRectanglesTest, ComposedFramesDoNotDependOnWhatThePoolsFramesHeld) {
    // Values of the position (6, 7) and size (9, 10) effects, the turn (11: 17 degrees) and the
    // perspective corners (101..103). Each placement moves (a curve), turns or is warped, so its
    // frame is made afresh for every output frame.
    const Placement placements[] = {
        {"inside, fractional edges", {}, {{RFX_WIDTH, -13000, -12000}, {RFX_HEIGHT, -13000, -12000}}, false},
        {"partly outside left", {{RFX_WIDTH, -16000}, {RFX_HEIGHT, -16000}}, {{RFX_X_POSITION, -11600, -11000}}, false},
        {"partly outside right and bottom",
         {{RFX_WIDTH, -16000}, {RFX_HEIGHT, -16000}, {RFX_Y_POSITION, -16200}},
         {{RFX_X_POSITION, 17600, 17000}},
         false},
        {"partly outside top", {{RFX_WIDTH, -16000}, {RFX_HEIGHT, -16000}}, {{RFX_Y_POSITION, 14000, 14500}}, false},
        {"touching the left and right edges", {{RFX_HEIGHT, -9000}}, {{RFX_Y_POSITION, 1000, 1200}}, false},
        {"one pixel", {}, {{RFX_WIDTH, -32700, -32700}, {RFX_HEIGHT, -32700, -32700}}, false},
        {"keyed", {{RFX_WIDTH, -10000}, {RFX_HEIGHT, -10000}}, {{RFX_X_POSITION, 3000, 3500}}, true},
        {"turned", {{RFX_WIDTH, -18000}, {RFX_HEIGHT, -18000}, {RFX_ROTATION_Z, 3095}}, {}, false},
        {"turned, partly outside",
         {{RFX_WIDTH, -14000}, {RFX_HEIGHT, -14000}, {RFX_ROTATION_Z, 6190}, {RFX_X_POSITION, 24000}},
         {},
         false},
        {"perspective, keyed",
         {{RFX_WIDTH, -20000}, {RFX_HEIGHT, -20000}, {FX_3D_VIDEO_LEFT, 937500}, {FX_3D_VIDEO_TOP, 833333},
          {FX_3D_VIDEO_RIGHT, -625000}},
         {},
         true},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        Clear();
        Build(p);
        for (const int32_t position : {4800, 96000}) {
            SeedPool(0);
            const std::vector<uint8_t> clean = Frame(position);
            SeedPool(7);
            const std::vector<uint8_t> noisy = Frame(position);
            ASSERT_FALSE(clean.empty());
            EXPECT_TRUE(clean == noisy) << "at " << position;
        }
    }
}
