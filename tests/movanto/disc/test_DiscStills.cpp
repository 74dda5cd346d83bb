// Still pictures encoded by the disc encoder module: frame counts by duration unit and norm, the
// presets of the picture kinds, the file name forced to ".mpg" in the caller's buffer, and the
// encoder's settings put back after the run.
#include "disc/DiscStills.h"
#include "disc/DiscTypes.h"

#include "FakeEncoderModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A module that also has the settings interface and counts the frames it is given.
class StillModule final : public FakeModule, public IWOXExportSettings {
public:
    // The blob stands for the encoder's settings; its odd content lets the tests see that the same
    // bytes are back after a run.
    StillModule() : FakeModule(DISC_MODULE_MCMPEG) { blob = {7, 7, 7}; }
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        // The cast picks the base that belongs to this interface, whose address inside the object
        // differs from that of the other base.
        if (IsEqualGUID(iid, IID_IWOXExportSettings)) {
            *out = static_cast<IWOXExportSettings*>(this);
            AddRef();
            return S_OK;
        }
        return FakeModule::QueryInterface(iid, out);
    }
    // Both bases declare AddRef and Release. These overrides send them to the one count in
    // FakeModule, whichever interface the caller holds.
    STDMETHODIMP_(ULONG) AddRef() override { return FakeModule::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return FakeModule::Release(); }
    // Notes the picture size on mode 0x110 only, but reports 25 frames per second and the handled
    // flag on every call. With stills off the flag is 0, which the encoder takes as a refusal.
    STDMETHODIMP DoWithSettings(ExportSettingValues* values, uint32_t mode) override {
        ++settingsCalls;
        if (mode == 0x110u) {
            width = values->esv_Width;
            height = values->esv_Height;
        }
        values->esv_FrameRate = 25.0;
        values->esv_Handled = stills ? 0x200u : 0;
        return 0;
    }
    STDMETHODIMP ShowSettingsDialog(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override { return E_NOTIMPL; }
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER*, uint64_t, const WAVEFORMATEX*, uint32_t) override {
        written = path;
        return S_OK;
    }
    // Keeps just the time stamps: their number is the frame count, their spacing the frame rate.
    STDMETHODIMP WriteVideoFrame(uint32_t, uint64_t ms, BITMAPINFOHEADER*, uint32_t*, uint32_t) override {
        times.push_back(ms);
        return S_OK;
    }
    STDMETHODIMP Finish() override {
        ++finished;
        return S_OK;
    }

    bool stills = true;
    int settingsCalls = 0, finished = 0;
    int32_t width = 0, height = 0;
    std::string written;
    std::vector<uint64_t> times;
};

// The module made last by the factory, so that the tests can look inside it. The fixture deletes
// it in TearDown.
StillModule* g_still = nullptr;
IWOXVideoExport* MakeStill(uint32_t) {
    g_still = new StillModule();
    return g_still;
}

class Stills : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory has to be in place before ApplyDiscType, which creates the module through
        // it.
        SetDiscModuleFactory(&MakeStill);
        ResetDiscTypes();
        ASSERT_EQ(ApplyDiscType(0, 0, 0), S_OK);
        ASSERT_NE(g_still, nullptr);
        header.biSize = sizeof header;
        header.biWidth = 720;
        header.biHeight = 576;
        header.biBitCount = 24;
        header.biPlanes = 1;
    }
    void TearDown() override {
        // The disc types are reset while the module still exists, and only then is it deleted.
        ResetDiscTypes();
        SetDiscModuleFactory(nullptr);
        delete g_still;
        g_still = nullptr;
    }
    // The request points at the fixture's own header and name, so what the run writes into them
    // can be checked afterwards.
    TStillImageRequest Request(int32_t kind, int32_t unit, int64_t duration) {
        return TStillImageRequest{&header, kind, 0, name, unit, duration, &Progress, this};
    }
    static int32_t Progress(int32_t percent, void* user) {
        static_cast<Stills*>(user)->percents.push_back(percent);
        return 0;
    }

    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 64, 48, 1, 24, 0, 0, 0, 0, 0, 0};
    char name[MAX_PATH] = "/tmp/menu/page.bmp";
    std::vector<int32_t> percents;
};

TEST(StillFrames, CountsAndPresets) {
    struct Count {
        int64_t duration;
        int32_t unit;
        bool ntsc;
        int64_t frames;
    } counts[] = {{3000, 1, false, 75}, {144000, 0, true, 89}, {0, 1, false, 1},
                  {-5, 2, false, 1},    {7, 2, false, 175},    {1, 0, false, 1}};
    // Unit 1 is milliseconds: 3000 at 25 frames per second give 75. Unit 0 counts samples: 144000
    // at 48000 are 3 s, or 89.9 NTSC frames, cut to 89. Unit 2 is seconds: 7 give 175. Zero,
    // negative and very short durations still give one frame.
    for (const Count& c : counts)
        EXPECT_EQ(StillFrameCount(c.duration, c.unit, c.ntsc), c.frames) << c.duration << " unit " << c.unit;
    // Indexed by kind: 0 and 3 share a preset, 4 and 7 have none. Kinds outside the table give -1
    // as well.
    const int32_t presets[] = {27, 28, 29, 27, -1, 72, 73, -1};
    for (int32_t kind = 0; kind < 8; ++kind)
        EXPECT_EQ(StillPresetOfKind(kind), presets[kind]) << kind;
    EXPECT_EQ(StillPresetOfKind(-1), -1);
}

TEST_F(Stills, AStillIsARunOfFramesAndTheSettingsComeBack) {
    TStillImageRequest r = Request(0, 1, 3000);
    EXPECT_EQ(CBEncodeStillImage(&r), 0);
    EXPECT_STREQ(name, "/tmp/menu/page.mpg");
    EXPECT_EQ(g_still->written, "/tmp/menu/page.mpg");
    ASSERT_EQ(g_still->times.size(), 75u);
    // 25 frames per second are 40 ms apart, so the last of the 75 frames starts at 74 * 40 = 2960.
    EXPECT_EQ(g_still->times[1], 40u);
    EXPECT_EQ(g_still->times[74], 2960u);
    EXPECT_EQ(g_still->finished, 1);
    EXPECT_EQ(g_still->width, 720);
    // The run fills in the image size itself: a row of 720 * 3 = 2160 bytes is already a multiple
    // of 4 and needs no padding.
    EXPECT_EQ(header.biSizeImage, 720u * 3 * 576);
    EXPECT_EQ(g_still->blob, (std::vector<uint8_t>{7, 7, 7}));
    ASSERT_FALSE(g_still->blobPresets.empty());
    EXPECT_EQ(g_still->blobPresets.back(), 27); // put back under the disc type's preset
    EXPECT_EQ(percents.size(), 75u);

    // One frame: no progress.
    percents.clear();
    g_still->times.clear();
    r = Request(0, 1, 0);
    EXPECT_EQ(CBEncodeStillImage(&r), 0);
    EXPECT_EQ(g_still->times.size(), 1u);
    EXPECT_TRUE(percents.empty());
}

TEST_F(Stills, RefusedKindsAndPresetsTouchNothing) {
    // 4 and 7 have no preset and 12 lies beyond the known kinds. The unchanged call count shows
    // that they are refused before the module is asked for anything.
    for (int32_t kind : {4, 7, 12}) {
        TStillImageRequest r = Request(kind, 1, 3000);
        const int calls = g_still->settingsCalls;
        EXPECT_EQ(CBEncodeStillImage(&r), 1) << kind;
        EXPECT_EQ(g_still->settingsCalls, calls) << kind;
        EXPECT_TRUE(g_still->written.empty());
    }
    TStillImageRequest none = Request(0, 1, 3000);
    none.bitmap = nullptr;
    EXPECT_EQ(CBEncodeStillImage(&none), 1);
    // A header whose size cannot be worked out: refused, nothing asked of the module.
    for (const BITMAPINFOHEADER& bad : {BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 20000, 48, 1, 24},
                                        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 64, -446839008, 1, 24},
                                        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 64, 48, 1, 0}}) {
        // A run may write to the header, as it does with biSizeImage, so it gets a copy and not
        // the const element of the list.
        BITMAPINFOHEADER copy = bad;
        TStillImageRequest r = Request(0, 1, 3000);
        r.bitmap = &copy;
        const int calls = g_still->settingsCalls;
        EXPECT_EQ(CBEncodeStillImage(&r), 1);
        EXPECT_EQ(g_still->settingsCalls, calls);
    }
    EXPECT_EQ(CBEncodeStillImage(nullptr), 1);
    // A preset that encodes no stills: refused, the settings back, no file begun.
    g_still->stills = false;
    TStillImageRequest r = Request(0, 1, 3000);
    EXPECT_EQ(CBEncodeStillImage(&r), 1);
    // The writer was never finished because it was never started, although the settings had been
    // touched and must be restored.
    EXPECT_EQ(g_still->finished, 0);
    EXPECT_EQ(g_still->blob, (std::vector<uint8_t>{7, 7, 7}));
}

} // namespace
