// Painting frames into output devices: fitting, the display mode's call order, the GDI path into a
// monitor window, export mode and the overlays.
#include "video/VideoOutput.h"
#include "video/SampleReaders.h"
#include "video/VideoOverlays.h"
#include "video/VideoLoggers.h"

#include "core/LoggerRegistry.h"

#include "audio/samples/SaveSampleBase.h"
#include "frames/MediaSubtypes.h"
#include "frames/VideoSettings.h"
#include "frames/bm_lpbi.h"
#include "model/EffectPointsServices.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hands back one reference, which the caller must release. A failed creation gives null and skips
// the fill, so callers check the pointer first. The format is fixed at 24-bit RGB because At reads
// the pixels back with GetPixel24.
IWOXVideoFrame* MakeFrame(LONG w, LONG h, double aspect, COLORREF colour) {
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{w, h}, aspect, 0);
    IWOXVideoFrame* f = CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
    if (f)
        FillVideoFrame(f, colour);
    return f;
}

// Top-down pixel of a frame.
COLORREF At(IWOXVideoFrame* f, LONG x, LONG y) {
    // Each row is padded to a multiple of four bytes: 400 pixels take 1200 bytes as they are,
    // while 402 pixels take 1206 and are padded to 1208. The row number is turned round for
    // GetPixel24, so the top row 0 of a 300-row frame is asked for as 299.
    const BITMAPINFOHEADER* h = f->GetBitmapInfo();
    return GetPixel24(h, f->GetBits(), (h->biWidth * 3 + 3) & ~3, x, std::abs(h->biHeight) - 1 - y);
}

// Gives back one COM reference instead of deleting. A FramePtr therefore stands for exactly one
// reference, and two of them may hold the same frame only if two references were handed out.
struct Released {
    void operator()(IUnknown* p) const {
        if (p)
            p->Release();
    }
};
using FramePtr = std::unique_ptr<IWOXVideoFrame, Released>;

// With 48000 periods a second, position 48000 is one second into the arrangement; the time code
// test relies on this to expect 00:00:01:00.
std::unique_ptr<ProjektInfo> MakeArrangement() {
    auto a = std::make_unique<ProjektInfo>();
    a->pi_Type = PI_TYPE_ARRANGEMENT;
    a->pi_Res[0] = 720;
    a->pi_Res[1] = 576;
    a->pi_Periods = 48000;
    a->pi_FrameRate = 25.0;
    return a;
}

// Rows of a column that are not black, as [first, last].
std::pair<LONG, LONG> LitRows(IWOXVideoFrame* f, LONG x) {
    // A column that is black throughout gives {-1, -1}. Both ends are inclusive, so the row count
    // is last - first + 1; black rows between the two ends go unnoticed.
    LONG first = -1, last = -1;
    const LONG h = std::abs(f->GetBitmapInfo()->biHeight);
    for (LONG y = 0; y < h; ++y)
        if (At(f, x, y) != 0) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

// Puts the global settings back when a test ends, also when a failed ASSERT returns early. It does
// not cover the export mode, the real-time frame drawer or g_rendered, so tests that change those
// must undo it themselves.
class SettingsScope {
public:
    // The copies are taken in the initialiser list, before the body registers anything and before
    // the test changes a setting.
    SettingsScope() : m_video(VideoSettings), m_base(SaveSampleBase) { RegisterVideoFrameRequestServices(); }
    ~SettingsScope() {
        VideoSettings = m_video;
        SaveSampleBase = m_base;
        // Without clearing these two, one test's monitor window hook and RenderFixed would still
        // be in force in the next test.
        SetVideoOutputServices(nullptr);
        SetOutputFrameRenderer(nullptr);
    }

private:
    TVideoSettings m_video;
    TSaveSampleBase m_base;
};

} // namespace

TEST(FitVideo, KeepsTheAspectBetweenBlackBarsAndLeavesFittingFramesAlone) {
    SettingsScope scope;
    // The pixels alone are 720:576, or 5:4, but the request declares 16:9. The 225 rows expected
    // below therefore show that FitVideo goes by the declared aspect and not by the pixel counts.
    FramePtr wide(MakeFrame(720, 576, 16.0 / 9.0, RGB(200, 100, 50)));
    ASSERT_TRUE(wide);
    FramePtr fitted(FitVideo(RECT{0, 0, 400, 300}, wide.get(), true, nullptr));
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->GetBitmapInfo()->biWidth, 400);
    EXPECT_EQ(fitted->GetBitmapInfo()->biHeight, 300);
    const auto rows = LitRows(fitted.get(), 200);
    // At the full width of 400 the height is 400 * 9 / 16 = 225. The difference needs the + 1
    // because both rows are inclusive.
    EXPECT_EQ(rows.second - rows.first + 1, 225); // 400 x 225 is 16:9
    // The bars share 300 - 225 = 75 rows; halving cuts 37.5 to 37 above, and the odd row goes
    // below.
    EXPECT_EQ(rows.first, 37);                    // centred: 37 rows above, 38 below
    // The first and last columns are lit at half height, so the bars lie above and below but not
    // at the sides.
    EXPECT_EQ(At(fitted.get(), 0, 150), RGB(200, 100, 50));
    EXPECT_EQ(At(fitted.get(), 399, 150), RGB(200, 100, 50));

    // Without keeping the aspect the whole rectangle is filled.
    FramePtr stretched(FitVideo(RECT{0, 0, 400, 300}, wide.get(), false, nullptr));
    ASSERT_TRUE(stretched);
    EXPECT_EQ(LitRows(stretched.get(), 200), std::make_pair(LONG{0}, LONG{299}));

    // White borders when the debugging switch asks for them.
    VideoSettings.vs_DebugMarkFrames = 0x4;
    FramePtr marked(FitVideo(RECT{0, 0, 400, 300}, wide.get(), true, nullptr));
    // Row 0 is among the 37 rows above the picture, so it shows the bar colour and not the
    // frame's.
    EXPECT_EQ(At(marked.get(), 200, 0), RGB(255, 255, 255));

    // A frame of the device size and aspect is painted as it is.
    FramePtr exact(MakeFrame(400, 300, 4.0 / 3.0, RGB(1, 2, 3)));
    FramePtr same(FitVideo(RECT{0, 0, 400, 300}, exact.get(), true, nullptr));
    EXPECT_EQ(same.get(), exact.get());
    // release() empties the pointer without calling Release, so same no longer gives back its
    // reference on destruction. The next line does that by hand; keeping both would release the
    // frame once too often.
    same.release();
    exact->Release(); // the extra reference FitVideo handed out

    // The three refused inputs are a rectangle of zero width, one whose right and bottom lie
    // before its left and top (10 to 5), and a missing frame. Each gives null and no reference to
    // release.
    EXPECT_EQ(FitVideo(RECT{0, 0, 0, 300}, wide.get(), true, nullptr), nullptr);
    EXPECT_EQ(FitVideo(RECT{10, 10, 5, 5}, wide.get(), true, nullptr), nullptr);
    EXPECT_EQ(FitVideo(RECT{0, 0, 400, 300}, nullptr, true, nullptr), nullptr);
}

TEST(FitVideo, MonitorRectangleFollowsTheSetting) {
    SettingsScope scope;
    RECT out;
    // The setting is not written before this call, so the 225 rows need
    // vs_KeepAspRatioForVideoMonitor to be nonzero when the test starts. With it at 0 the whole
    // 300 rows from 20 to 320 are used, as the second half checks.
    FitRectForMonitor(&out, RECT{10, 20, 410, 320}, 16.0 / 9.0);
    EXPECT_EQ(out.left, 10);
    EXPECT_EQ(out.right, 410);
    EXPECT_EQ(out.bottom - out.top, 225);
    VideoSettings.vs_KeepAspRatioForVideoMonitor = 0;
    FitRectForMonitor(&out, RECT{10, 20, 410, 320}, 16.0 / 9.0);
    EXPECT_EQ(out.top, 20);
    EXPECT_EQ(out.bottom, 320);
}

namespace {

// A display mode that records what it is asked, in order.
class FakeMode final : public IWOXVideoModeInfo,
                       public IWOXVideoModePaint,
                       public IWOXVideoModeDeviceActions,
                       public IWOXVideoModeFormatNotify {
public:
    // One line of text per logged call, compared as a whole list, so a missing, extra or reordered
    // call fails the test. Description, capability, handler and interface queries are not logged.
    std::vector<std::string> calls;
    // Holds copies, because the record passed to DoDeviceAction belongs to the caller and need not
    // outlive the call.
    std::vector<VideoOutputDeviceInfo> records;
    // The answer to action 4 alone; other actions succeed whatever is set here.
    HRESULT actionAnswer = S_OK;
    // Starts at 1 for the test's own hold on the object. A test that has released its device
    // expects to find 1 again.
    LONG refs = 1;

    // Each interface is a separate base with its own address, so the cast must name the base that
    // was asked for. IID_IUnknown leads to the same base each time, as COM identity requires. The
    // GPU interface is not offered, which keeps these tests on the path without GPU composition.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IWOXVideoModeInfo)
            *object = static_cast<IWOXVideoModeInfo*>(this);
        else if (riid == IID_IWOXVideoModePaint)
            *object = static_cast<IWOXVideoModePaint*>(this);
        else if (riid == IID_IWOXVideoModeDeviceActions)
            *object = static_cast<IWOXVideoModeDeviceActions*>(this);
        else if (riid == IID_IWOXVideoModeFormatNotify)
            *object = static_cast<IWOXVideoModeFormatNotify*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // Counted on success only; a refused interface returns above with a null pointer and
        // nothing to release.
        ++refs;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    // Lowers the count but does not delete at zero, since the object lives on the test's stack.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
    STDMETHODIMP GetDescription(VideoModeDescription* d) override {
        // The caller has to fill in vmd_Size before the call; another value is refused and leaves
        // the description unfilled.
        if (d->vmd_Size != 144)
            return E_INVALIDARG;
        d->vmd_DeviceKind = 6;
        d->vmd_Rect = RECT{0, 0, 720, 576};
        std::strcpy(d->vmd_Name, "Fake mode");
        return S_OK;
    }
    STDMETHODIMP GetCapabilities(VideoModeCapabilities* c) override {
        c->vmc_Flags = VMC_SCALES_ITSELF;
        return S_OK;
    }
    STDMETHODIMP PrepareFrameFormat(const VideoFrameRequest* f, int) override {
        calls.push_back("format " + std::to_string(f->width) + "x" + std::to_string(f->height));
        return S_OK;
    }
    STDMETHODIMP GetFrameFormat(VideoFrameRequest*) override { return E_NOTIMPL; }
    STDMETHODIMP SetHandlerEnabled(int) override { return S_OK; }
    STDMETHODIMP PaintVideo(IWOXVideoFrame*, int option) override {
        calls.push_back("paint " + std::to_string(option));
        return S_OK;
    }
    STDMETHODIMP Reserved() override { return E_NOTIMPL; }
    STDMETHODIMP DoDeviceAction(VideoOutputDeviceInfo* r, int action) override {
        records.push_back(*r);
        // Data1 is the first of the target's four words, so "action 4 21" means action 4 for the
        // target that begins with 21.
        calls.push_back("action " + std::to_string(action) + " " + std::to_string(r->deviceId.Data1));
        return action == 4 ? actionAnswer : S_OK;
    }
    STDMETHODIMP Notify(DWORD value) override {
        calls.push_back("notify " + std::to_string(value));
        return S_OK;
    }
};

// Borrowed from the test's FramePtr. Tests set it back to null before that frame goes away, so
// that a later render cannot reach a dead frame.
IWOXVideoFrame* g_rendered = nullptr;
int g_renders = 0;

// Stands in for the engine and returns the same frame on each call. It adds a reference before
// returning, which leaves the one in the test's FramePtr untouched. With g_rendered null it plays
// an engine that has no frame.
IWOXVideoFrame* RenderFixed(ProjektInfo*, int32_t, const VideoFrameRequest*, DWORD flags, IWOXVideoAllocator*,
                            VideoOutputDevice*) {
    ++g_renders;
    // The tests pass no such flag themselves, so this checks that the output path adds it on the
    // way to the engine.
    EXPECT_TRUE(flags & DRT_RENDER_FOR_OUTPUT);
    if (g_rendered)
        g_rendered->AddRef();
    return g_rendered;
}

} // namespace

TEST(RenderToOutputDevice, DisplayModeGetsTargetActionsFormatAndPaintInOrder) {
    SettingsScope scope;
    FakeMode mode;
    auto arrangement = MakeArrangement();
    FramePtr frame(MakeFrame(720, 576, 4.0 / 3.0, RGB(9, 9, 9)));
    g_rendered = frame.get();
    SetOutputFrameRenderer(&RenderFixed);

    // FakeMode contains one IUnknown per interface base, so the cast has to say which base is
    // meant.
    VideoOutputDevice* device = MakeVideoOutputDeviceFromMode(static_cast<IWOXVideoModeInfo*>(&mode));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->kind, 6);
    EXPECT_EQ(device->origin, VOD_ORIGIN_MONITOR);
    // The first words differ, 11 and 21, because the log identifies a target by its first word
    // alone.
    device->targets = new std::vector<VideoOutputTarget>{{{11, 12, 13, 14}}, {{21, 22, 23, 24}}};
    EXPECT_EQ(RenderToOutputDevice(device, arrangement.get(), 0, 0, nullptr), S_OK);

    // Preparation runs through both targets before the first of them is painted. Action 4
    // therefore comes twice per target: the second target has been made current in between, so the
    // first must be made current again before its paint.
    const std::vector<std::string> expected = {
        // preparing: each target made current, the frame's own format, the format notice
        "action 4 11", "format 720x576", "notify 3", "action 4 21", "format 720x576", "notify 3",
        // painting: each target prepared and made current, then painted with option 0
        "action 3 11", "action 4 11", "paint 0", "action 3 21", "action 4 21", "paint 0"};
    EXPECT_EQ(mode.calls, expected);
    ASSERT_FALSE(mode.records.empty());
    // The device record: its size, the target's four words as the device id, the rest zero.
    const VideoOutputDeviceInfo& r = mode.records.back();
    EXPECT_EQ(r.cbSize, sizeof(VideoOutputDeviceInfo));
    // A GUID's fields after Data1 are not 32 bits wide, so the sixteen bytes are copied out as
    // four words instead of being compared field by field.
    uint32_t id[4];
    std::memcpy(id, &r.deviceId, sizeof id);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(id[i], 21u + i);
    // The size and the device id are blanked in a copy; whatever nonzero byte is left then belongs
    // to another field, and the message names its offset.
    VideoOutputDeviceInfo rest = r;
    rest.cbSize = 0;
    rest.deviceId = GUID{};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&rest);
    for (size_t offset = 0; offset < sizeof rest; ++offset)
        EXPECT_EQ(bytes[offset], 0u) << offset;
    ReleaseVideoOutputDevice(device);
    EXPECT_EQ(mode.refs, 1); // the device gave its reference back
    g_rendered = nullptr;
}

TEST(RenderToOutputDevice, RefusesMissingArgumentsAndFramelessRenders) {
    SettingsScope scope;
    auto arrangement = MakeArrangement();
    FakeMode mode;
    VideoOutputDevice* device = MakeVideoOutputDeviceFromMode(static_cast<IWOXVideoModeInfo*>(&mode));
    EXPECT_EQ(RenderToOutputDevice(nullptr, arrangement.get(), 0, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(RenderToOutputDevice(device, nullptr, 0, 0, nullptr), E_INVALIDARG);
    // No engine registered, or an engine without a frame: nothing painted.
    EXPECT_EQ(RenderToOutputDevice(device, arrangement.get(), 0, 0, nullptr), E_FAIL);
    g_rendered = nullptr;
    SetOutputFrameRenderer(&RenderFixed);
    EXPECT_EQ(RenderToOutputDevice(device, arrangement.get(), 0, 0, nullptr), E_FAIL);
    // Covers all the calls above: without a frame not even the preparing actions or the format
    // reach the mode.
    EXPECT_TRUE(mode.calls.empty());
    ReleaseVideoOutputDevice(device);
    // With neither a display mode nor a drawing handle there is nothing to paint into, so no
    // device is made.
    EXPECT_EQ(MakeVideoOutputDevice(nullptr, nullptr, RECT{0, 0, 10, 10}, 3), nullptr);
    ReleaseVideoOutputDevice(nullptr);
}

namespace {

// The window hook takes no arguments, so the window has to reach it through a global.
HWND g_monitor = nullptr;
HWND MonitorWindow() {
    return g_monitor;
}

} // namespace

TEST(PaintRealTimeFrame, WithoutDisplayModeGdiPaintsTheMonitorWindowAndExportsPaintNothing) {
    SettingsScope scope;
    auto arrangement = MakeArrangement();
    // A popup without border or caption has a client area as large as the window, so the pixel
    // rows read below count directly in the 400x300 rectangle.
    g_monitor = CreateWindowExA(0, "STATIC", "monitor", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(g_monitor);
    VideoOutputServices services{};
    services.getMonitorWindow = &MonitorWindow;
    SetVideoOutputServices(&services);
    FramePtr frame(MakeFrame(720, 576, 16.0 / 9.0, RGB(255, 255, 255)));
    g_rendered = frame.get();
    SetOutputFrameRenderer(&RenderFixed);
    // A deliberately non-null start value: the null check after the call can then hold only if the
    // failing call cleared the pointer.
    IUnknown* mode = reinterpret_cast<IUnknown*>(1);
    EXPECT_TRUE(FAILED(GetActiveVideoMode(&mode)));
    EXPECT_EQ(mode, nullptr);

    g_renders = 0;
    // While exporting, a paint without flags must not even reach the renderer;
    // DRT_PAINT_DURING_EXPORT lets it through, which takes the count from 0 to 1. Each
    // EnterExportMode needs its LeaveExportMode, as the mode would otherwise last into later
    // tests.
    EnterExportMode();
    PaintRealTimeFrame(arrangement.get(), 0, 0);
    EXPECT_EQ(g_renders, 0);
    PaintRealTimeFrame(arrangement.get(), 0, DRT_PAINT_DURING_EXPORT);
    EXPECT_EQ(g_renders, 1);
    LeaveExportMode();

    // Through the program's entry as every caller reaches it.
    RegisterRealTimeFramePainter();
    DrawRealTimeBMPandAvi(arrangement.get(), 0, 0);
    // Taken out by hand, since SettingsScope leaves the drawer alone.
    SetRealTimeFrameDrawer(nullptr);
    EXPECT_EQ(g_renders, 2);
    HDC dc = GetDC(g_monitor);
    EXPECT_EQ(GetPixel(dc, 200, 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 200, 36), RGB(0, 0, 0));
    // The white picture covers rows 37 to 37 + 225 - 1 = 261. Checking the rows on both sides of
    // each edge, 36 and 37, then 261 and 262, catches a shift of a single row.
    EXPECT_EQ(GetPixel(dc, 200, 37), RGB(255, 255, 255)); // 225 rows, 37 above and 38 below
    EXPECT_EQ(GetPixel(dc, 200, 261), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 200, 262), RGB(0, 0, 0));
    // The drawing context goes back before its window is destroyed.
    ReleaseDC(g_monitor, dc);
    DestroyWindow(g_monitor);
    g_monitor = nullptr;
    g_rendered = nullptr;

    // No monitor window: no device, nothing painted, no crash.
    PaintRealTimeFrame(arrangement.get(), 0, 0);
    EXPECT_EQ(CreateVideoOutputDevicePtr(arrangement.get()), nullptr);
    // The drawing handle the paints opened on the test's own arrangement.
    CloseSampleDrawDib(arrangement.get());
}

// The start-up registration gives the logging console the engine's two categories, at level 1
// until the user stores another.
TEST(VideoLoggers, BothCategoriesAreRegisteredAtStartUp) {
    RegisterRealTimeFramePainter();
    // Only the logger registration matters here, so the frame drawer that came with it is removed
    // at once.
    SetRealTimeFrameDrawer(nullptr);
    std::vector<std::string> names;
    CLoggerRegistryImpl* registry = GetLoggerRegistry();
    ASSERT_NE(registry, nullptr);
    // The list is walked under the registry's own lock. The names are copied out, so the checks
    // run after the lock is released and a failing one cannot leave it held.
    EnterCriticalSection(&registry->m_Lock);
    for (CLoggerRegistryItem* item : registry->m_Items) {
        // One byte more than the longest name for the terminator, and zeroed beforehand so that it
        // is a valid string in any case.
        char name[LOGGER_ITEM_NAME_MAX + 1] = "";
        item->GetName(name, sizeof name);
        names.push_back(name);
    }
    LeaveCriticalSection(&registry->m_Lock);
    for (const char* wanted : {"VideoEngine", "Video Allocator"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    // Two calls must give the same logger object, not a new one each time.
    EXPECT_EQ(&VideoEngineLog(), &VideoEngineLog());
    EXPECT_EQ(VideoAllocatorLog().GetLevel(), 1);
}

TEST(OutputOverlays, FlagsFollowSettingsExportAndTheRecorder) {
    SettingsScope scope;
    struct Case {
        int32_t timeWindow, showFrame, debug;
        bool exporting;
        DWORD requestFlags, expected;
    };
    // 18 is 0x12, with bit 0x1 clear, and gives no time code; 0x11 has that bit set and does. The
    // sixth row turns all three overlays on and still expects 0, because exporting suppresses
    // them. The last row is the exception: debug value 0x8 brings the time code into an export
    // although the time window is off.
    const Case cases[] = {
        {18, 0, 0, false, 0, 0},
        {0x11, 0, 0, false, 0, VOF_TIME_CODE},
        {18, 1, 0, false, 0, VOF_TV_CROP_FRAME},
        {18, 1, 0, false, DRT_NO_TV_CROP_FRAME, 0},
        {18, 0, 0x10, false, 0, VOF_DEBUG_MARKS},
        {0x11, 1, 0x10, true, 0, 0},
        {18, 0, 0x8, true, 0, VOF_TIME_CODE},
    };
    for (const Case& c : cases) {
        // All three settings are written for each row, because they would otherwise carry over
        // from the row before.
        SaveSampleBase.ssb_TimeWindowFlags = c.timeWindow;
        SaveSampleBase.ssb_AntiCroppingShowFrame = c.showFrame;
        VideoSettings.vs_DebugMarkFrames = c.debug;
        if (c.exporting)
            EnterExportMode();
        EXPECT_EQ(GetOutputOverlayFlags(c.requestFlags), c.expected) << c.timeWindow << " " << c.debug;
        if (c.exporting)
            LeaveExportMode();
    }
    VideoOutputServices services{};
    services.recorderIsOutput = [] { return true; };
    SetVideoOutputServices(&services);
    // The same 0x11 gave a time code in the table, so the 0 shows that a recorder as output
    // suppresses it. The debug value 0x8 from the last row is still set and does not bring it
    // back.
    SaveSampleBase.ssb_TimeWindowFlags = 0x11;
    EXPECT_EQ(GetOutputOverlayFlags(0), 0u);
}

TEST(TVCropFrame, OutlineLiesAtTheCropValues) {
    SettingsScope scope;
    const int32_t ten[4] = {10, 10, 10, 10};
    const RECT r = TVCropRect(720, 576, ten);
    // Ten percent is shared by two opposite sides, so each gives up five: 36 of 720 columns, and
    // 28.8 of 576 rows, cut to 28. The right edge is 720 - 36 - 1 = 683. The bottom is 576 - 28.8
    // = 547.2, cut to 547, less 1, which is 546. Both are the last pixel inside the area.
    EXPECT_EQ(r.left, 36);
    EXPECT_EQ(r.top, 28);
    EXPECT_EQ(r.right, 683);
    EXPECT_EQ(r.bottom, 546);

    auto arrangement = MakeArrangement();
    for (int32_t& p : SaveSampleBase.ssb_AntiCroppingPercent)
        p = 10;
    FramePtr frame(MakeFrame(720, 576, 0.0, RGB(0, 0, 0)));
    // Off: the frame itself.
    SaveSampleBase.ssb_AntiCroppingShowFrame = 0;
    FramePtr same(DrawTVCropFrame(arrangement.get(), frame.get(), nullptr));
    EXPECT_EQ(same.get(), frame.get());
    same.release();
    frame->Release();
    SaveSampleBase.ssb_AntiCroppingShowFrame = 1;
    FramePtr outlined(DrawTVCropFrame(arrangement.get(), frame.get(), nullptr));
    // When the outline is drawn the result is a frame of its own, so each FramePtr releases a
    // different object and no extra reference has to be given back.
    ASSERT_NE(outlined.get(), frame.get());
    EXPECT_EQ(At(outlined.get(), 36, 300), RGB(255, 255, 255));
    EXPECT_EQ(At(outlined.get(), 683, 300), RGB(255, 255, 255));
    EXPECT_EQ(At(outlined.get(), 300, 28), RGB(255, 255, 255));
    EXPECT_EQ(At(outlined.get(), 300, 546), RGB(255, 255, 255));
    // Column 35 and row 547 lie one pixel outside the outline on the left and at the bottom, so
    // the line may not spread outwards there.
    EXPECT_EQ(At(outlined.get(), 35, 300), RGB(0, 0, 0));
    EXPECT_EQ(At(outlined.get(), 300, 547), RGB(0, 0, 0));
    EXPECT_EQ(At(frame.get(), 36, 300), RGB(0, 0, 0)); // the source frame is untouched
    // During an export no crop frame is drawn.
    EnterExportMode();
    // The show setting is still 1 from above, so getting the source frame back is the effect of
    // the export mode. As in the switched-off case, its extra reference is returned by hand.
    FramePtr exported(DrawTVCropFrame(arrangement.get(), frame.get(), nullptr));
    EXPECT_EQ(exported.get(), frame.get());
    exported.release();
    frame->Release();
    LeaveExportMode();
}

TEST(TimeDisplay, GlyphsAreMadeOncePerSizeAndCroppedToOneHeight) {
    SettingsScope scope;
    EXPECT_EQ(CVideoTimeDisplay::FontSizeFor(720, 576).cx, 46);
    EXPECT_EQ(CVideoTimeDisplay::FontSizeFor(720, 576).cy, 172);
    // Digits map to their own value and the other characters tried here to glyph 10. '\xff' is
    // negative where char is signed, so it checks that such a character does not yield an index
    // outside the glyphs.
    const std::pair<char, int> glyphs[] = {{'0', 0}, {'9', 9}, {':', 10}, {'.', 10}, {';', 10}, {'\xff', 10}};
    for (auto [c, index] : glyphs)
        EXPECT_EQ(CVideoTimeDisplay::GlyphIndex(c), index) << c;

    CVideoTimeDisplay display;
    EXPECT_EQ(display.SetSize(nullptr, 0, 576), E_INVALIDARG);
    ASSERT_EQ(display.SetSize(nullptr, 720, 576), S_OK);
    // The same size again answers 1 instead of S_OK: a success code saying that the existing
    // glyphs were kept.
    EXPECT_EQ(display.SetSize(nullptr, 720, 576), 1);
    const LONG height = display.GlyphHeight();
    ASSERT_GT(height, 0);
    EXPECT_LT(height, 172); // cropped to the ink rows and their margins
    // All glyphs share one height, which lets characters be set side by side on the same rows.
    for (int i = 0; i < TIME_GLYPH_COUNT; ++i) {
        ASSERT_TRUE(display.Glyph(i));
        EXPECT_EQ(std::abs(display.Glyph(i)->GetBitmapInfo()->biHeight), height) << i;
    }
    // The digits carry ink, the colon less of it; the margin rows are black.
    auto ink = [&](int i) {
        IWOXVideoFrame* g = display.Glyph(i);
        int n = 0;
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < g->GetBitmapInfo()->biWidth; ++x)
                n += At(g, x, y) != 0;
        return n;
    };
    EXPECT_GT(ink(8), ink(10));
    EXPECT_GT(ink(10), 0);
}

TEST(TimeDisplay, DrawsTheTimeCodeAtTheBottomWithOrWithoutItsBox) {
    SettingsScope scope;
    auto arrangement = MakeArrangement();
    FramePtr frame(MakeFrame(720, 576, 0.0, RGB(0, 0, 200)));
    CVideoTimeDisplay display;
    BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    SaveSampleBase.ssb_TimeWindowFlags = 18;
    // Value 18 has bit 0x1 clear, so the overlay is off and the call answers 1, which is neither
    // S_OK nor an error.
    EXPECT_EQ(display.DrawTimeOverlay(h, frame->GetBits(), nullptr, arrangement.get(), 48000), 1);
    EXPECT_EQ(display.DrawTimeOverlay(nullptr, frame->GetBits(), nullptr, arrangement.get(), 0),
              E_INVALIDARG);

    SaveSampleBase.ssb_TimeWindowFlags = 0x11;
    SaveSampleBase.ssb_TimeWindowBack = 0;
    // Red text on a black box over a blue picture: the three colours tell the pixel checks below
    // what was painted where.
    SaveSampleBase.ssb_TimeWindowFont = RGB(255, 0, 0);
    ASSERT_EQ(display.DrawTimeOverlay(h, frame->GetBits(), nullptr, arrangement.get(), 48000), S_OK);
    // Must follow the draw: this test does not call SetSize, so the glyphs that give the text its
    // size come from DrawTimeOverlay. Position 48000 is one second, written with 11 characters,
    // hence the width of 11 glyphs.
    const RECT text = display.TextRect(h, "00:00:01:00");
    EXPECT_EQ(text.bottom, 576);
    EXPECT_EQ(text.right - text.left, 11 * display.Glyph(0)->GetBitmapInfo()->biWidth);
    EXPECT_EQ((text.left + text.right) / 2, 360);
    EXPECT_EQ(At(frame.get(), text.left, text.top), RGB(0, 0, 0)); // the black box
    EXPECT_EQ(At(frame.get(), 5, 5), RGB(0, 0, 200));              // outside it the picture
    bool red = false;
    for (LONG x = text.left; x < text.right && !red; ++x)
        for (LONG y = text.top; y < text.bottom && !red; ++y)
            red = At(frame.get(), x, y) == RGB(255, 0, 0);
    EXPECT_TRUE(red);

    // A fresh frame, because the first one already carries the black box. Position 0 also gives an
    // 11-character time code, so the text rectangle worked out above still applies.
    FramePtr plain(MakeFrame(720, 576, 0.0, RGB(0, 0, 200)));
    // 0x13 is 0x11 with bit 0x2 added: the time code stays on, but the corner of its rectangle
    // keeps the picture's blue.
    SaveSampleBase.ssb_TimeWindowFlags = 0x13;
    ASSERT_EQ(
        display.DrawTimeOverlay(plain->GetBitmapInfo(), plain->GetBits(), nullptr, arrangement.get(), 0),
        S_OK);
    EXPECT_EQ(At(plain.get(), text.left, text.top), RGB(0, 0, 200)); // no box
}

TEST(DebugMarks, NeedADeviceAndWriteGreenText) {
    SettingsScope scope;
    FramePtr frame(MakeFrame(720, 576, 0.0, RGB(0, 0, 0)));
    // The call takes the address of the pointer and may leave another frame in it, so ownership is
    // handled by hand and whatever f points to at the end is released.
    IWOXVideoFrame* f = frame.release();
    EXPECT_EQ(MarkFramesForDebugging(&f, nullptr, nullptr), E_FAIL);
    VideoOutputDevice* device =
        MakeVideoOutputDevice(nullptr, reinterpret_cast<HDC>(1), RECT{0, 0, 720, 576}, 3);
    ASSERT_EQ(MarkFramesForDebugging(&f, nullptr, device), S_OK);
    bool green = false;
    for (LONG y = 10; y < 40 && !green; ++y)
        for (LONG x = 10; x < 200 && !green; ++x)
            green = GetGValue(At(f, x, y)) > 128 && GetRValue(At(f, x, y)) == 0;
    EXPECT_TRUE(green);
    f->Release();
    ReleaseVideoOutputDevice(device); // no mode, no dc of its own
}
