/*
 * Checks the shared base of the video modes through a minimal mode, and the free functions that
 * compare a frame with a mode's parameters or adapt the parameters to it. A record carries its
 * size and a mask of the fields meant; the base refuses wrong sizes, hands a change to ApplyParams
 * and stores it when that succeeds. The frame checks answer S_OK, 1 or a failure, so callers have
 * to tell the two successes apart. The first test resets the program-wide mode state before and
 * after itself.
 */
#include "preview/VideoModeBase.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <cmath>
#include <cstring>

namespace {

// Holds what Close was last given, -1 meaning no call. It lives outside the class because it is
// read after the mode's last Release.
int g_closed = -1;

// Supplies the parts the base leaves to a concrete mode. There is no graph behind it: it claims to
// be ready, and the test decides whether applying parameters succeeds.
class TestMode final : public CWoxVideoModeBase {
public:
    bool failApply = false;
    HRESULT ApplyParams(const VideoModeParams*) override { return failApply ? E_FAIL : S_OK; }
    bool IsGraphReady() override { return true; }
    STDMETHODIMP Close(int parts) override {
        g_closed = parts;
        return S_OK;
    }
};

// A zeroed record with the right size, asking for or setting just the fields named in the mask.
VideoModeParams Record(uint32_t mask) {
    VideoModeParams p{};
    p.cbSize = sizeof p;
    p.validMask = mask;
    return p;
}

const GUID kRgb24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// Builds a media subtype from a FourCC: the code goes into Data1, lowest byte first, before a
// fixed tail. 0x32595559 has the bytes 59 55 59 32, "YUY2".
GUID FourCC(uint32_t code) {
    return GUID{code, 0, 0x0010, {0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}};
}

// A zero aspect or stride means "not given": the aspect then follows from the size and the pitch
// from the width.
VideoFrameRequest Frame(const GUID& subtype, int w, int h, uint32_t num = 0, uint32_t den = 0,
                        int stride = 0) {
    VideoFrameRequest f{};
    f.size = sizeof f;
    f.subtype = subtype;
    f.width = w;
    f.height = h;
    f.aspectNumerator = num;
    f.aspectDenominator = den;
    f.bufferWidth = stride;
    return f;
}

TEST(VideoModeBase, StoresReadsAndRefusesRecords) {
    ResetVideoModesForTesting();
    auto* mode = new TestMode;
    VideoModeParams p = Record(VMP_ALL);
    InitVideoModeParams(&p, false);
    p.ModeType = 0;
    p.SettingsKind = 2;
    p.interlaceFlags = 129; // with no deinterlace mode: stored as 128
    ASSERT_EQ(mode->Create(&p, 0, nullptr), S_OK);
    ASSERT_NE(mode->ModeLock(), nullptr);
    EXPECT_EQ(mode->StoredParams().interlaceFlags, 128u);

    // The answer is the frame's width, 720, although the stored field is found to be 0 further
    // down: pitch is worked out when asked for.
    VideoModeParams pitch = Record(VMP_PITCH);
    EXPECT_EQ(mode->GetParams(&pitch), S_OK);
    EXPECT_EQ(pitch.pitch, 720);

    // Only the asked field changes.
    VideoModeParams typeOnly = Record(VMP_MODE_TYPE);
    // Values that no mode would give: ModeType must be overwritten because the mask names it, and
    // frameRate must come back as -5 because it doesn't.
    typeOnly.frameRate = -5;
    typeOnly.ModeType = 99;
    EXPECT_EQ(mode->GetParams(&typeOnly), S_OK);
    EXPECT_EQ(typeOnly.ModeType, 0);
    EXPECT_EQ(typeOnly.frameRate, -5.0);

    // A failing apply stores nothing.
    mode->failApply = true;
    VideoModeParams aspect = Record(VMP_ASPECT_RATIO);
    aspect.aspectRatio = 16.0 / 9.0;
    EXPECT_EQ(mode->SetParams(&aspect), E_FAIL);
    EXPECT_DOUBLE_EQ(mode->StoredParams().aspectRatio, 4.0 / 3.0);
    mode->failApply = false;
    EXPECT_EQ(mode->SetParams(&aspect), S_OK);
    EXPECT_DOUBLE_EQ(mode->StoredParams().aspectRatio, 16.0 / 9.0);
    // Pitch is never stored.
    VideoModeParams setPitch = Record(VMP_PITCH);
    setPitch.pitch = 1024;
    EXPECT_EQ(mode->SetParams(&setPitch), S_OK);
    EXPECT_EQ(mode->StoredParams().pitch, 0);

    // Reading and setting both refuse these sizes, even with a full mask.
    for (uint32_t size : {0u, 140u, 144u, 152u + 8u}) {
        VideoModeParams bad = Record(VMP_ALL);
        bad.cbSize = size;
        EXPECT_EQ(mode->GetParams(&bad), E_UNEXPECTED) << size;
        EXPECT_EQ(mode->SetParams(&bad), E_UNEXPECTED) << size;
    }
    EXPECT_EQ(mode->GetParams(nullptr), E_POINTER);
    void* other = nullptr;
    EXPECT_EQ(mode->QueryInterface(IID_IWoxVideoModeOutputDevice, &other), E_NOINTERFACE);
    // Cleared first, so that the 31 below can come from nothing but the final Release, which
    // closes the mode itself.
    g_closed = -1;
    EXPECT_EQ(mode->Release(), 0u);
    EXPECT_EQ(g_closed, 31);
    ResetVideoModesForTesting();
}

TEST(VideoModeBase, FrameChecksOfSubtypeAspectAndSize) {
    const GUID yuy2 = FourCC(0x32595559), yv12 = FourCC(0x32315659), uyvy = FourCC(0x59565955);
    // Equal subtypes give S_OK. An RGB24 frame for a YUY2 or YV12 mode gives 1, also a success
    // code but a different answer; the same frame for a UYVY mode fails.
    const struct {
        GUID frame, mode;
        HRESULT want;
    } subtypes[] = {{kRgb24, yuy2, 1},      {kRgb24, yv12, 1},    {yuy2, yuy2, S_OK},
                    {kRgb24, kRgb24, S_OK}, {uyvy, yuy2, E_FAIL}, {yuy2, kRgb24, E_FAIL},
                    {kRgb24, uyvy, E_FAIL}};
    for (const auto& c : subtypes)
        EXPECT_EQ(CheckVideoModeSubtypes(Frame(c.frame, 720, 576), c.mode), c.want)
            << std::hex << c.frame.Data1;

    VideoModeParams p;
    InitVideoModeParams(&p, false);
    const double nan = std::nan("");
    // The mode's aspect is 4:3, about 1.3333. With the keep-aspect flag 1.3383 passes, being 0.005
    // away, and 1.78 doesn't; without the flag 1.78 passes too. NaN needs its own case because
    // every ordering comparison with it is false.
    const struct {
        uint32_t flags;
        double aspect;
        HRESULT want;
    } aspects[] = {{VMP_FLAG_KEEP_ASPECT, 1.78, E_FAIL},
                   {0, 1.78, S_OK},
                   {VMP_FLAG_KEEP_ASPECT, 1.3383, S_OK},
                   {VMP_FLAG_KEEP_ASPECT, nan, E_FAIL},
                   {VMP_FLAG_KEEP_ASPECT, -1.0, E_FAIL}};
    for (const auto& c : aspects) {
        p.displayFlags = c.flags;
        EXPECT_EQ(CheckVideoModeAspect(&p, c.aspect), c.want) << c.aspect;
    }
    EXPECT_EQ(CheckVideoModeAspect(nullptr, 1.0), E_POINTER);
    EXPECT_DOUBLE_EQ(VideoFrameRequestAspect(Frame(yuy2, 720, 576, 16, 9)), 16.0 / 9.0);
    // Without a given aspect the size decides: 720 / 576 = 1.25. A height of 0 gives 0 instead of
    // a division by zero.
    EXPECT_DOUBLE_EQ(VideoFrameRequestAspect(Frame(yuy2, 720, 576)), 1.25);
    EXPECT_EQ(VideoFrameRequestAspect(Frame(yuy2, 720, 0)), 0.0);

    // The YUY2 mode of 720x576: an RGB24 frame needs its width, a YUY2 one the mode's pitch.
    const struct {
        VideoFrameRequest frame;
        HRESULT want;
    } sizes[] = {{Frame(kRgb24, 720, 576), S_OK},   {Frame(kRgb24, 720, 576, 0, 0, 768), S_OK},
                 {Frame(yuy2, 720, 576), S_OK},     {Frame(yuy2, 720, 576, 0, 0, 768), E_FAIL},
                 {Frame(kRgb24, 704, 576), E_FAIL}, {Frame(kRgb24, 720, 480), E_FAIL},
                 {Frame(uyvy, 720, 576), E_FAIL}};
    for (const auto& c : sizes)
        EXPECT_EQ(CheckVideoModeBitmapSize(&p, c.frame), c.want) << c.frame.width << "x" << c.frame.height;
    EXPECT_EQ(CheckVideoModeBitmapSize(nullptr, Frame(yuy2, 1, 1)), E_POINTER);
}

TEST(VideoModeBase, ParametersFollowTheFrameKeepingTheZoom) {
    VideoModeParams p;
    InitVideoModeParams(&p, false);
    EXPECT_EQ(AdaptVideoModeParamsToFrame(Frame(kRgb24, 640, 480, 4, 3), &p), 1);
    EXPECT_EQ(p.frameRect.right, 640);
    EXPECT_EQ(p.visibleRect.bottom, 480);
    EXPECT_DOUBLE_EQ(p.aspectRatio, 4.0 / 3.0);
    EXPECT_EQ(p.pitch, 640);

    // Zoomed in twice: the visible part stays the centred half.
    p.frameRect = RECT{0, 0, 720, 576};
    // The visible part runs from 1/4 to 3/4 in both directions. In 1920x1080 that is 480 to 1440
    // and 270 to 810. The pitch follows the given stride, 1984, not the width.
    p.visibleRect = RECT{180, 144, 540, 432};
    EXPECT_EQ(AdaptVideoModeParamsToFrame(Frame(kRgb24, 1920, 1080, 16, 9, 1984), &p), 1);
    EXPECT_EQ(p.frameRect.right, 1920);
    EXPECT_EQ(p.visibleRect.left, 480);
    EXPECT_EQ(p.visibleRect.top, 270);
    EXPECT_EQ(p.visibleRect.right, 1440);
    EXPECT_EQ(p.visibleRect.bottom, 810);
    EXPECT_EQ(p.pitch, 1984);

    // An empty visible part counts as no zoom; another format is refused untouched.
    p.visibleRect = RECT{5, 5, 5, 5};
    p.frameRect = RECT{0, 0, 0, 0};
    EXPECT_EQ(AdaptVideoModeParamsToFrame(Frame(kRgb24, 100, 50), &p), 1);
    EXPECT_EQ(p.visibleRect.right, 100);
    const VideoModeParams before = p;
    EXPECT_EQ(AdaptVideoModeParamsToFrame(Frame(FourCC(0x59565955), 64, 64), &p), E_FAIL);
    // Comparing the whole record also catches a refusal that comes after some fields were already
    // changed.
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);
}

} // namespace
