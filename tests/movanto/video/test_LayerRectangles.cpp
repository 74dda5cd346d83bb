// Layers mixed by their rectangle: a layer over others gets its output-sized frame filled around
// the object only inside its rectangle (the part the mix reads). Whatever the frame pool's frames
// held before, the composed frame must come out the same: the layers' frames are taken once from
// a pool of noise and once from a pool of zeros, over a table of placements.
#include "PictureLayerScene.h"

#include <random>

namespace {

using namespace picturelayers;

// One placement of the upper layer: effect values, rubber curves and keys.
struct Placement {
    const char* name;
    EffectValues values;
    EffectCurves curves;
    bool keyed;
};

class LayerRectanglesTest : public PictureLayerScene {
protected:
    void Build(const Placement& p) {
        StartArrangement();
        Layer(PictureFile(folder.file("bottom.bmp"), kW, kH, 0, false));
        PlayListEntry* o = Layer(PictureFile(folder.file(p.keyed ? "keyed.bmp" : "layer.bmp"), 200, 120, 1, p.keyed));
        SetEffects(o, p.values, p.curves);
        if (p.keyed)
            KeyBlue(o);
        PrepareRequest();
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
