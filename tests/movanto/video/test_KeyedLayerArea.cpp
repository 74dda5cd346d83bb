// A keyed picture layer whose effects only cut the key has its placed frame prepared for the
// effects only inside its rectangle: the rest of the frame the photo stage keeps is whatever it
// held before, and must never show. Over a table of placements (edges, 1 pixel, outside,
// covering, effects on the chain, the layer at the bottom), the composed frames come out the same
// whether the kept frames held noise or zeros.
#include "PictureLayerScene.h"

#include "RuViCore/CoreMemory.h"
#include "frames/PhotoFrames.h"
#include "frames/PictureFiles.h"
#include "video/ObjectQuad.h"

#include <atomic>
#include <random>

namespace {

using namespace picturelayers;

std::atomic<int32_t> g_coreAllocations{0};
bool CountCoreAllocation(int32_t, TMemoryType) {
    ++g_coreAllocations;
    return false;
}

// A still placement of the keyed layer: effect values, rubber curves, whether it is drawn into a
// perspective quad, and whether a picture lies below it.
struct Placement {
    const char* name;
    EffectValues values;
    EffectCurves curves;
    bool perspective;
    bool bottomPicture;
};

class KeyedLayerArea : public PictureLayerScene {
protected:
    void SetUp() override {
        PictureLayerScene::SetUp();
        FreePhotoScratchFrames();
    }
    void TearDown() override {
        Clear();
        FreePhotoScratchFrames();
        FreeSampleBase();
    }

    void Build(const Placement& p) {
        StartArrangement();
        if (p.bottomPicture)
            Layer(PictureFile(folder.file("bottom.bmp"), kW, kH, 0, false));
        PlayListEntry* o = Layer(PictureFile(folder.file("keyed.bmp"), 200, 120, 1, true));
        SetEffects(o, p.values, p.curves);
        if (p.perspective) {
            SetCornerValue(o, FX_3D_VIDEO_LEFT, 15.0, 100.0);
            SetCornerValue(o, FX_3D_VIDEO_TOP, 8.0, 60.0);
            SetCornerValue(o, FX_3D_VIDEO_RIGHT, -10.0, 100.0);
        }
        KeyBlue(o);
        PrepareRequest();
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
        Clear();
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
