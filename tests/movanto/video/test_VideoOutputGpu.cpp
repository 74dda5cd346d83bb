// The render entry's paths through a display mode with GPU composition, against a fake mode that
// records every call in order: the crop frame drawn by the GPU when the mode has no overlay
// stage, the frame uploaded to the output surface before each paint when it has one, and the
// direct paint's upload, paint and show.
#include "video/VideoOutput.h"

#include "audio/samples/SaveSampleBase.h"
#include "frames/MediaSubtypes.h"
#include "frames/VideoSettings.h"
#include "model/records/ProjektInfo.h"
#include "video/VideoModeInterfaces.h"
#include "video/VideoOverlays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Offers the GPU and asynchronous display interfaces but neither device actions nor format
// notices, so the log holds no lines of those kinds. PrepareFrameFormat succeeds without being
// logged; the expected lists concern GPU calls, paints and shows.
class FakeGpuMode final : public IWOXVideoModeInfo,
                          public IWOXVideoModePaint,
                          public IWOXVideoModeGpu,
                          public IWOXVideoModeAsyncDisplay {
public:
    std::vector<std::string> calls;
    // Decides whether QueryObject hands out the overlay stage, and with it which of the two
    // composition paths a test takes.
    bool overlayStage = false;
    // 1 is the fixture's own hold; TearDown expects this value again once the device is released.
    LONG refs = 1;
    IWOXVideoFrame* uploaded = nullptr; // the last frame uploaded (not held)

    // The cast selects the base that belongs to the requested interface, as each has its own
    // address. Unknown interfaces give null and leave the count alone, so a caller has nothing to
    // release after E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IWOXVideoModeInfo)
            *object = static_cast<IWOXVideoModeInfo*>(this);
        else if (riid == IID_IWOXVideoModePaint)
            *object = static_cast<IWOXVideoModePaint*>(this);
        else if (riid == IID_IWOXVideoModeGpu)
            *object = static_cast<IWOXVideoModeGpu*>(this);
        else if (riid == IID_IWOXVideoModeAsyncDisplay)
            *object = static_cast<IWOXVideoModeAsyncDisplay*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ++refs;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    // Does not delete at zero, because the mode is a member of the fixture and goes away with it.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
    // IWOXVideoModeInfo
    STDMETHODIMP GetDescription(VideoModeDescription* d) override {
        if (d->vmd_Size != 144)
            return E_INVALIDARG;
        d->vmd_DeviceKind = 6;
        d->vmd_Rect = RECT{0, 0, 720, 576};
        std::strcpy(d->vmd_Name, "Fake GPU mode");
        return S_OK;
    }
    STDMETHODIMP GetCapabilities(VideoModeCapabilities* c) override {
        c->vmc_Flags = VMC_SCALES_ITSELF;
        return S_OK;
    }
    // IWOXVideoModePaint
    STDMETHODIMP PrepareFrameFormat(const VideoFrameRequest*, int) override { return S_OK; }
    STDMETHODIMP GetFrameFormat(VideoFrameRequest*) override { return E_NOTIMPL; }
    STDMETHODIMP SetHandlerEnabled(int) override { return S_OK; }
    STDMETHODIMP PaintVideo(IWOXVideoFrame*, int option) override {
        calls.push_back("paint " + std::to_string(option));
        return S_OK;
    }
    // IWOXVideoModeGpu
    STDMETHODIMP BeginSurface(REFGUID surface) override {
        calls.push_back("begin " + Name(surface));
        return S_OK;
    }
    STDMETHODIMP EndSurface(REFGUID surface) override {
        calls.push_back("end " + Name(surface));
        return S_OK;
    }
    STDMETHODIMP QueryObject(REFIID riid, DWORD value, IUnknown** object) override {
        *object = nullptr;
        // All three conditions must hold: the overlay stage interface, the value 10 and the test's
        // switch. Otherwise the pointer stays null and no reference is counted.
        if (riid != IID_IWOXVideoModeGpuOverlayStage || value != 10 || !overlayStage)
            return E_NOINTERFACE;
        *object = static_cast<IWOXVideoModeInfo*>(this);
        // The object handed out counts as a reference like one from QueryInterface, so a caller
        // that keeps it is noticed by the count in TearDown.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP SetParameter(const DWORD block[5], const void* data) override {
        std::string text = "parameter";
        for (int i = 0; i < 5; ++i)
            text += " " + std::to_string(block[i]);
        // Sixteen bytes are read from data, so the caller must supply at least four 32-bit values.
        // They are logged after the five words of the block, which makes nine numbers on one line.
        int32_t values[4];
        std::memcpy(values, data, sizeof values);
        for (int32_t v : values)
            text += " " + std::to_string(v);
        calls.push_back(text);
        return S_OK;
    }
    STDMETHODIMP QueryCapability() override {
        // Logged because the number of these questions differs between the paths. The answer S_OK
        // lets the show that follows a paint go ahead.
        calls.push_back("capability");
        return S_OK;
    }
    STDMETHODIMP Upload(REFGUID surface, IWOXVideoFrame* frame) override {
        // Stored without a reference, so the pointer is good only for comparing addresses while
        // the test still holds the frame.
        uploaded = frame;
        // A null frame is a valid call here and is logged as "none"; the crop frame path depends
        // on telling the two apart.
        calls.push_back("upload " + Name(surface) + (frame ? " frame" : " none"));
        return S_OK;
    }
    STDMETHODIMP Draw(REFGUID surface) override {
        calls.push_back("draw " + Name(surface));
        return S_OK;
    }
    STDMETHODIMP GetAsFrame(REFGUID, IWOXVideoFrame**) override { return E_NOTIMPL; }
    // IWOXVideoModeAsyncDisplay
    STDMETHODIMP Show(LONG frame, LONG first, LONG last, DWORD flags) override {
        calls.push_back("show " + std::to_string(frame) + " " + std::to_string(first) + " " +
                        std::to_string(last) + " " + std::to_string(flags));
        return S_OK;
    }

private:
    static std::string Name(REFGUID surface) {
        // Reduces the surface to a word, so that a call on a wrong surface shows up as "other" in
        // the compared list.
        return IsEqualGUID(surface, GUID_VideoModeOutputSurface) ? "output" : "other";
    }
};

struct Released {
    void operator()(IUnknown* p) const {
        if (p)
            p->Release();
    }
};
using FramePtr = std::unique_ptr<IWOXVideoFrame, Released>;

// The picture stays black, since these tests compare frame addresses and calls but no pixels.
IWOXVideoFrame* MakeFrame() {
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{720, 576}, 4.0 / 3.0, 0);
    return CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
}

std::unique_ptr<ProjektInfo> MakeArrangement() {
    auto a = std::make_unique<ProjektInfo>();
    a->pi_Type = PI_TYPE_ARRANGEMENT;
    a->pi_Res[0] = 720;
    a->pi_Res[1] = 576;
    a->pi_Periods = 48000;
    a->pi_FrameRate = 25.0;
    return a;
}

// Builds a device over the fake mode for each test and takes it down again. GoogleTest creates a
// new fixture object per test, so the call log, the reference count and the saved settings start
// afresh each time.
class GpuOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterVideoFrameRequestServices();
        m_device = MakeVideoOutputDeviceFromMode(static_cast<IWOXVideoModeInfo*>(&mode));
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use m_device
        // without a check.
        ASSERT_NE(m_device, nullptr);
        ASSERT_EQ(m_device->kind, 6);
    }
    void TearDown() override {
        // The device has to go first: it holds references to the mode until then, and the count
        // below would be above 1.
        ReleaseVideoOutputDevice(m_device);
        EXPECT_EQ(mode.refs, 1); // every interface asked for was given back
        VideoSettings = m_video;
        SaveSampleBase = m_base;
        SetOutputFrameRenderer(nullptr);
    }
    FakeGpuMode mode;
    VideoOutputDevice* m_device = nullptr;
    // Initialised when the fixture is constructed, before the test body changes a setting, so
    // TearDown can put the earlier values back.
    TVideoSettings m_video = VideoSettings;
    TSaveSampleBase m_base = SaveSampleBase;
};

TEST_F(GpuOutputTest, WithoutOverlayStageTheGpuDrawsTheCropFrameAndTheFrameStays) {
    auto arrangement = MakeArrangement();
    int32_t crop[4] = {0, 0, 0, 0};
    // The crop values are read from the arrangement and not written as constants, so the expected
    // parameter line follows whatever crop settings are in force.
    GetArrangementTVCrop(arrangement.get(), crop);
    FramePtr frame(MakeFrame());
    // The result is the same frame with a reference of its own: frame and prepared each release
    // one.
    FramePtr prepared(
        PrepareFrameForOutput(m_device, frame.get(), nullptr, arrangement.get(), 0, VOF_TV_CROP_FRAME));
    EXPECT_EQ(prepared.get(), frame.get()); // the frame itself, untouched by the processor
    std::string parameter = "parameter 24 16 5 19 0";
    for (int32_t v : crop)
        parameter += " " + std::to_string(v);
    // The crop values are set between begin and end, and the upload carries no frame. That is how
    // the GPU draws the outline while the picture in memory stays as it was.
    const std::vector<std::string> expected = {"begin output", parameter, "upload output none", "end output"};
    EXPECT_EQ(mode.calls, expected);

    // Without the crop frame asked for, the GPU is not called at all.
    mode.calls.clear();
    FramePtr plain(PrepareFrameForOutput(m_device, frame.get(), nullptr, arrangement.get(), 0, 0));
    EXPECT_EQ(plain.get(), frame.get());
    EXPECT_TRUE(mode.calls.empty());
}

IWOXVideoFrame* g_rendered = nullptr;

// Adds a reference per call for the receiver, so the test's FramePtr keeps its own. A null
// g_rendered is passed on as null.
IWOXVideoFrame* RenderFixed(ProjektInfo*, int32_t, const VideoFrameRequest*, DWORD, IWOXVideoAllocator*,
                            VideoOutputDevice*) {
    if (g_rendered)
        g_rendered->AddRef();
    return g_rendered;
}

TEST_F(GpuOutputTest, WithOverlayStageEachPaintFollowsItsUploadThenTheFrameIsShown) {
    mode.overlayStage = true;
    // This setting decides whether a show follows the paint; the second half of the test clears it
    // and expects the list to end at the paint.
    VideoSettings.vs_UseDynamicFrameCache = 1;
    // The crop frame and the time code are switched off so that the frame reaches the upload
    // without having been redrawn into another one.
    SaveSampleBase.ssb_AntiCroppingShowFrame = 0;
    SaveSampleBase.ssb_TimeWindowFlags = 0;
    auto arrangement = MakeArrangement();
    FramePtr frame(MakeFrame());
    g_rendered = frame.get();
    SetOutputFrameRenderer(&RenderFixed);
    ASSERT_EQ(RenderToOutputDevice(m_device, arrangement.get(), 0, 0, nullptr), S_OK);
    g_rendered = nullptr;

    // After the paint: whether the mode's frame cache could take the frame (no output frame cache
    // is registered, so it does not), then whether the display can show, then the show itself.
    const std::vector<std::string> expected = {"begin output",  "upload output frame", "end output",
                                               "paint 0",       "capability",          "capability",
                                               "show 0 -1 -1 0"};
    EXPECT_EQ(mode.calls, expected);

    // Without the dynamic frame cache nothing is shown after the paint.
    mode.calls.clear();
    VideoSettings.vs_UseDynamicFrameCache = 0;
    // Set anew because it was cleared after the first render; the pointer is borrowed and is left
    // null outside the calls.
    g_rendered = frame.get();
    ASSERT_EQ(RenderToOutputDevice(m_device, arrangement.get(), 0, 0, nullptr), S_OK);
    g_rendered = nullptr;
    const std::vector<std::string> plain = {"begin output", "upload output frame", "end output", "paint 0"};
    EXPECT_EQ(mode.calls, plain);
    // The address is compared, which shows that the rendered frame itself was uploaded and not a
    // copy.
    EXPECT_EQ(mode.uploaded, frame.get());
}

TEST_F(GpuOutputTest, DirectPaintUploadsPaintsAndShows) {
    auto arrangement = MakeArrangement();
    FramePtr frame(MakeFrame());
    // The overlay stage is off here, yet the frame is uploaded before the paint. Compared with the
    // rendering entry there are no capability questions, and the show follows although this test
    // does not set vs_UseDynamicFrameCache.
    PaintVideoDirect(m_device, arrangement.get(), frame.get());
    const std::vector<std::string> expected = {"begin output", "upload output frame", "end output", "paint 0",
                                               "show 0 -1 -1 0"};
    EXPECT_EQ(mode.calls, expected);
    EXPECT_EQ(mode.uploaded, frame.get());
}

} // namespace
