// A keyed picture layer whose effects only cut the key has its placed frame prepared for the
// effects only inside its rectangle: the rest of the frame the photo stage keeps is whatever it
// held before, and must never show. Over a table of placements (edges, 1 pixel, outside,
// covering, effects on the chain, the layer at the bottom), the composed frames come out the same
// whether the kept frames held noise or zeros.
#include "TestSupport.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/SbGlobals.h"
#include "frames/MediaSubtypes.h"
#include "frames/PhotoFrames.h"
#include "frames/PictureFiles.h"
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
#include "video/ObjectQuad.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const int kW = 320, kH = 180;

// A 24-bit BMP file: a smooth picture, blue around an inner box when keyed.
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

std::atomic<int32_t> g_coreAllocations{0};
bool CountCoreAllocation(int32_t, TMemoryType) {
    ++g_coreAllocations;
    return false;
}

// A still placement of the keyed layer: effect values, rubber curves ({id, from, to}), whether it
// is drawn into a perspective quad, and whether a picture lies below it.
struct Placement {
    const char* name;
    std::vector<std::pair<EffectParamId, int32_t>> values;
    std::vector<std::tuple<EffectParamId, int32_t, int32_t>> curves;
    bool perspective;
    bool bottomPicture;
};

class KeyedLayerArea : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        FreePhotoScratchFrames();
    }
    void TearDown() override {
        for (ProjektInfo* source : sources)
            DeleteProjekt(source);
        if (allocator)
            allocator->Release();
        FreePhotoScratchFrames();
        FreeSampleBase();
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
        if (p.bottomPicture)
            Layer(PictureFile(folder.file("bottom.bmp"), kW, kH, 0, false));
        PlayListEntry* o = Layer(PictureFile(folder.file("keyed.bmp"), 200, 120, 1, true));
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
        if (p.perspective) {
            SetCornerValue(o, FX_3D_VIDEO_LEFT, 15.0, 100.0);
            SetCornerValue(o, FX_3D_VIDEO_TOP, 8.0, 60.0);
            SetCornerValue(o, FX_3D_VIDEO_RIGHT, -10.0, 100.0);
        }
        o->ple_PictureFlags = GRAPHIC_BLUE_BOX;
        o->ple_VideoWords[VKW_BLUE_UPPER] = 60;
        o->ple_VideoWords[VKW_BLUE_LOWER] = 40;
        InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{kW, kH}, double(kW) / kH, 0);
        ASSERT_TRUE(SUCCEEDED(GetGlobalVideoAllocator(&allocator)) && allocator);
    }

    // Fills the frames the photo stage keeps for output-sized pictures with noise (seed > 0) or
    // zeros, picture and alpha, so that the next preparations take those.
    static void SeedKeptFrames(unsigned seed) {
        BITMAPINFOHEADER* dib = AllocFilledDIB(kW, kH, 24, PICTURE_MEMORY_TYPE, RGB(0, 0, 0));
        IWOXVideoFrame* source = NewVideoFrame(dib, nullptr, -1.0, 0, true, PICTURE_MEMORY_TYPE);
        ASSERT_NE(source, nullptr);
        std::mt19937 rng(seed);
        std::vector<IWOXVideoFrame*> held;
        for (int i = 0; i < 4; ++i) {
            IWOXVideoFrame* f = PrepareAlphaFrame(source, true);
            ASSERT_NE(f, nullptr);
            for (BITMAPINFOHEADER* h : {f->GetBitmapInfo(), f->GetAlphaBitmapInfo()})
                for (size_t k = 0; k < GetDIBImageSize(h); ++k)
                    GetDIBBits(h)[k] = seed ? uint8_t(rng()) : 0;
            held.push_back(f);
        }
        for (IWOXVideoFrame* f : held)
            f->Release();
        source->Release();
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

TEST_F(KeyedLayerArea, ComposedFramesDoNotDependOnWhatTheKeptFramesHeld) {
    // Values of the position (6, 7) and size (9, 10) effects; perspective corners from Build. Every
    // placement stays still, so that its placed picture is kept and the frames after the first
    // prepare it for the key.
    const Placement placements[] = {
        {"inside, in perspective", {{RFX_WIDTH, -12000}, {RFX_HEIGHT, -12000}}, {}, true, true},
        {"inside", {{RFX_WIDTH, -12000}, {RFX_HEIGHT, -12000}, {RFX_X_POSITION, 3000}}, {}, false, true},
        {"partly outside left", {{RFX_WIDTH, -16000}, {RFX_HEIGHT, -16000}, {RFX_X_POSITION, -11600}}, {}, true, true},
        {"partly outside right and bottom",
         {{RFX_WIDTH, -16000}, {RFX_HEIGHT, -16000}, {RFX_X_POSITION, 17600}, {RFX_Y_POSITION, -16200}},
         {},
         false,
         true},
        {"partly outside top", {{RFX_WIDTH, -16000}, {RFX_HEIGHT, -16000}, {RFX_Y_POSITION, 14000}}, {}, true, true},
        {"touching the left and right edges", {{RFX_HEIGHT, -9000}, {RFX_Y_POSITION, 1000}}, {}, false, true},
        {"one pixel", {{RFX_WIDTH, -32700}, {RFX_HEIGHT, -32700}}, {}, false, true},
        {"wholly outside", {{RFX_WIDTH, -20000}, {RFX_HEIGHT, -20000}, {RFX_X_POSITION, 32000}}, {}, false, true},
        {"covering the frame", {{RFX_WIDTH, 6000}, {RFX_HEIGHT, 6000}}, {}, false, true},
        {"with the blend level", {{RFX_WIDTH, -12000}, {RFX_HEIGHT, -12000}}, {{RFX_BLEND, 9000, 12000}}, true, true},
        {"with brightness", {{RFX_WIDTH, -12000}, {RFX_HEIGHT, -12000}, {RFX_BRIGHTNESS, 9000}}, {}, true, true},
        {"mirrored", {{RFX_WIDTH, -12000}, {RFX_HEIGHT, -12000}, {FX_MIRROR_HORIZ, 1}}, {}, false, true},
        {"blurred", {{RFX_WIDTH, -12000}, {RFX_HEIGHT, -12000}, {RFX_BLUR, 9000}}, {}, true, true},
        {"turned", {{RFX_WIDTH, -14000}, {RFX_HEIGHT, -14000}, {RFX_ROTATION_Z, 3095}}, {}, false, true},
        {"the bottom layer", {{RFX_WIDTH, -12000}, {RFX_HEIGHT, -12000}}, {}, true, false},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        tracks.clear(), media.clear(), objects.clear();
        for (ProjektInfo* source : sources)
            DeleteProjekt(source);
        sources.clear();
        arrangement = ProjektInfo{};
        if (allocator)
            allocator->Release();
        allocator = nullptr;
        Build(p);
        ASSERT_FALSE(Frame(0).empty());
        for (const int32_t position : {4800, 96000}) {
            SeedKeptFrames(0);
            const std::vector<uint8_t> clean = Frame(position);
            SeedKeptFrames(7);
            const std::vector<uint8_t> noisy = Frame(position);
            ASSERT_FALSE(clean.empty());
            EXPECT_TRUE(clean == noisy) << "at " << position;
        }
    }
}

// The first frame of a still keyed picture takes the memory of the frame its key is cut in later:
// the frames after it take none.
TEST_F(KeyedLayerArea, FramesAfterTheFirstTakeNoMemory) {
    Build({"inside, in perspective", {{RFX_WIDTH, -12000}, {RFX_HEIGHT, -12000}}, {}, true, true});
    ASSERT_FALSE(Frame(0).empty());
    g_coreAllocations = 0;
    SetCoreAllocFailureHook(CountCoreAllocation);
    for (int i = 1; i <= 3; ++i)
        Frame(i * 1920);
    SetCoreAllocFailureHook(nullptr);
    EXPECT_EQ(g_coreAllocations.load(), 0);
}
