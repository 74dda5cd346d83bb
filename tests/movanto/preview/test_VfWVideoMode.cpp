/*
 * Runs the VfW video mode in real windows and checks where the picture lands, which frame serves
 * as the cache, and how output devices are added, removed and lost. A windowed test creates a
 * window, activates the mode through a WindowOwner in an inner block, and either paints through a
 * queried interface and reads pixels from the active cache frame or works on the devices. Queried
 * interfaces and frames are released inside that block, the owner goes at its end, and the window
 * is destroyed last. After each test the fixture expects no mode owner to be left.
 */
#include "preview/VfWVideoMode.h"

#include "VfWTestSupport.h"
#include "dialogs/VideoModeServices.h"
#include "preview/VideoModeFactory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vfwtest;

// The casts are unchecked, so the mode must really be a VfW one; the callers here all activate
// VIDEO_MODE_VFW first. The result carries no reference of its own.
CWoxVfWVideoMode* AsVfW(IWoxVideoMode* mode) {
    return static_cast<CWoxVfWVideoMode*>(static_cast<CWoxVideoModeBase*>(mode));
}

// Returns null when the interface is refused. Otherwise the caller holds a new reference and must
// release it.
template <typename T> T* Query(IUnknown* object, REFIID iid) {
    T* p = nullptr;
    return SUCCEEDED(object->QueryInterface(iid, reinterpret_cast<void**>(&p))) ? p : nullptr;
}

class VfWVideoModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVideoModesForTesting();
        // The record of mouse messages outlives a single test, and the device test expects exactly
        // one entry in it.
        OwnerMouse().clear();
    }
    // Runs after the test body, so a WindowOwner declared there has already been destroyed.
    void TearDown() override { EXPECT_EQ(VideoModeOwnerCount(), 0u); }
};

bool IsBlack(const BYTE* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

// A 720x576 picture of aspect 4/3 kept in its aspect: bars beside a narrow window's picture,
// above and below a low one's.
TEST_F(VfWVideoModeTest, FramesAreFittedIntoTheWindowWithBars) {
    const struct {
        int w, h;
        // At 400x288 the height limits the picture: 288 * 4/3 = 384 wide, leaving 16, so 8 on each
        // side. At 360x288 the width limits it: 360 / (4/3) = 270 high, leaving 18, so 9 above and
        // 9 below.
        RECT picture; // where the white picture lies in the cache frame
    } cases[] = {{400, 288, {8, 0, 392, 288}}, {360, 288, {0, 9, 360, 279}}};
    for (const auto& c : cases) {
        HWND window = MakeOwnerWindow(c.w, c.h);
        ASSERT_NE(window, nullptr);
        {
            WindowOwner owner(window, RECT{0, 0, c.w, c.h}, true);
            ASSERT_EQ(owner.ActivateVideoMode(VIDEO_MODE_VFW), S_OK);
            ASSERT_NE(owner.mode, nullptr);
            IWoxPlaybackVideoMode* paint = Query<IWoxPlaybackVideoMode>(owner.mode, IID_IWoxPlaybackVideoMode);
            ASSERT_NE(paint, nullptr);
            IWOXVideoFrame* frame = MakeRgbFrame(720, 576, nullptr, 255, 255, 255);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(paint->PaintVideo(frame, 0), S_OK);
            IWOXVideoFrame* cache = AsVfW(owner.mode)->ActiveCacheFrame();
            ASSERT_NE(cache, nullptr);
            // The cache frame has the window's width, not the picture's, so the bars are part of
            // it.
            EXPECT_EQ(cache->GetBitmapInfo()->biWidth, c.w);
            // Every row is visited, but in full only each seventh one; the others are sampled at
            // every 13th column. That still pins the bar edges to the pixel without reading the
            // whole frame.
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; x += (y % 7 == 0 ? 1 : 13)) {
                    POINT p{x, y};
                    // PtInRect leaves out the right and bottom edges: with a right edge of 392,
                    // column 391 is picture and 392 is bar.
                    const bool inside = PtInRect(&c.picture, p);
                    const BYTE* px = PixelAt(cache, x, y);
                    ASSERT_EQ(!IsBlack(px), inside) << c.w << "x" << c.h << " at " << x << "," << y;
                }
            frame->Release();
            paint->Release();
        }
        DestroyWindow(window);
    }
}

// Unusable aspects of the device (0, negative, NaN) keep none: the picture fills the window.
TEST_F(VfWVideoModeTest, UnusableAspectsFillTheWindow) {
    HWND window = MakeOwnerWindow(400, 288);
    {
        WindowOwner owner(window, RECT{0, 0, 400, 288}, true);
        ASSERT_EQ(owner.ActivateVideoMode(VIDEO_MODE_VFW), S_OK);
        IWoxPlaybackVideoMode* paint = Query<IWoxPlaybackVideoMode>(owner.mode, IID_IWoxPlaybackVideoMode);
        IWOXVideoFrame* frame = MakeRgbFrame(720, 576, nullptr, 255, 255, 255);
        // NaN needs its own case because every ordered comparison with it is false, so a plain
        // test for <= 0 would let it through.
        for (double aspect : {0.0, -1.5, std::nan("")}) {
            VideoModeParams p{};
            p.cbSize = sizeof p;
            p.validMask = VMP_ASPECT_RATIO;
            p.aspectRatio = aspect;
            EXPECT_EQ(owner.mode->SetParams(&p), S_OK);
            EXPECT_EQ(paint->PaintVideo(frame, 0), S_OK) << aspect;
            IWOXVideoFrame* cache = AsVfW(owner.mode)->ActiveCacheFrame();
            ASSERT_NE(cache, nullptr);
            // With 4/3 kept, columns 0 and 399 would lie in the 8 pixel bars, so white at both
            // ends of the middle row shows that the full width is used.
            EXPECT_FALSE(IsBlack(PixelAt(cache, 0, 144))) << aspect;
            EXPECT_FALSE(IsBlack(PixelAt(cache, 399, 144))) << aspect;
        }
        frame->Release();
        paint->Release();
    }
    DestroyWindow(window);
}

// A frame of the window's size with the whole view is drawn as it is: it becomes the cache
// frame, no frame is allocated; the next frame of another size gets a cache frame of its own
// and leaves the painter's frame untouched.
TEST_F(VfWVideoModeTest, AFrameOfTheWindowSizeIsDrawnWithoutCopy) {
    HWND window = MakeOwnerWindow(320, 240);
    {
        WindowOwner owner(window, RECT{0, 0, 320, 240}, false);
        ASSERT_EQ(owner.ActivateVideoMode(VIDEO_MODE_VFW), S_OK);
        IWoxPlaybackVideoMode* paint = Query<IWoxPlaybackVideoMode>(owner.mode, IID_IWoxPlaybackVideoMode);
        IWOXVideoFrame* same = MakeRgbFrame(320, 240, nullptr, 10, 20, 30);
        IWOXVideoFrame* other = MakeRgbFrame(640, 480, nullptr, 200, 100, 50);
        ASSERT_TRUE(paint && same && other);
        // Read after both test frames exist, so any growth would come from the paint itself.
        const int64_t before = GetVideoAllocatorTotalBytes();
        EXPECT_EQ(paint->PaintVideo(same, 0), S_OK);
        EXPECT_EQ(GetVideoAllocatorTotalBytes(), before);
        EXPECT_EQ(AsVfW(owner.mode)->ActiveCacheFrame(), same);
        // The cache frame is the painter's own frame at this point. Scaling the 640x480 picture
        // into it would turn its first byte from 10 into 200, which the checks below would catch.
        EXPECT_EQ(paint->PaintVideo(other, 0), S_OK);
        EXPECT_NE(AsVfW(owner.mode)->ActiveCacheFrame(), same);
        const BYTE* kept = PixelAt(same, 5, 5);
        EXPECT_EQ(kept[0], 10);
        EXPECT_EQ(kept[2], 30);
        const BYTE* shown = PixelAt(AsVfW(owner.mode)->ActiveCacheFrame(), 5, 5);
        EXPECT_EQ(shown[0], 200);
        same->Release();
        other->Release();
        paint->Release();
    }
    DestroyWindow(window);
}

TEST_F(VfWVideoModeTest, CapabilitiesAndRefusals) {
    IWoxVideoMode* mode = nullptr;
    VideoModeParams p;
    InitVideoModeParams(&p, false);
    // Set after the initialisation, so these two fields alone are marked as valid.
    p.validMask = VMP_MODE_TYPE | VMP_OUTPUT_KIND;
    p.ModeType = VIDEO_MODE_VFW;
    ASSERT_EQ(CreateVideoModeFromParams(&p, nullptr, &mode, nullptr, VM_CREATE_BARE), S_OK);
    GUID list[2] = {};
    const struct {
        uint32_t size, request;
        GUID* list;
        // On input the number of entries list can take, on return the number of formats. Request 1
        // reports 1 even without a list, so a caller can ask for the count first.
        uint32_t count;
        HRESULT want;
        uint32_t caps, countAfter;
    } cases[] = {
        {sizeof(VideoModeCaps), 2, nullptr, 0, S_OK, 0x1C, 0},
        {sizeof(VideoModeCaps), 1, nullptr, 0, S_OK, 0, 1},
        {sizeof(VideoModeCaps), 1, list, 2, S_OK, 0, 1},
        {sizeof(VideoModeCaps), 4, nullptr, 0, E_FAIL, 0, 0}, // no deinterlace modes
        {20, 2, nullptr, 0, E_UNEXPECTED, 0, 0},              // the 32-bit record
    };
    for (const auto& c : cases) {
        VideoModeCaps caps{c.size, c.request, 0, c.list, c.count};
        EXPECT_EQ(mode->GetCapabilities(&caps), c.want) << c.request;
        EXPECT_EQ(caps.caps, c.caps);
        EXPECT_EQ(caps.count, c.countAfter);
    }
    // Filled by the third row, the one row that passes a list.
    EXPECT_TRUE(IsEqualGUID(list[0], MEDIASUBTYPE_RGB24));
    EXPECT_EQ(mode->GetCapabilities(nullptr), E_POINTER);
    char name[16];
    EXPECT_EQ(mode->GetDeinterlaceModeName(&GUID_NULL, name, sizeof name), E_NOTIMPL);
    // A bare mode has no device: nothing to paint on.
    IWoxPlaybackVideoMode* paint = Query<IWoxPlaybackVideoMode>(mode, IID_IWoxPlaybackVideoMode);
    IWOXVideoFrame* frame = MakeRgbFrame(16, 16);
    EXPECT_EQ(paint->PaintVideo(frame, 0), E_FAIL);
    // E_POINTER rather than E_FAIL, although there is still no device: the null frame is what
    // decides the answer.
    EXPECT_EQ(paint->PaintVideo(nullptr, 0), E_POINTER);
    VideoFrameRequest format{};
    EXPECT_EQ(paint->GetFrameFormat(&format), E_FAIL);
    frame->Release();
    paint->Release();
    mode->Release();
}

// An empty window rectangle gives no cache frame, and a paint fails without dividing by zero.
TEST_F(VfWVideoModeTest, AnEmptyWindowRectangleShowsNothing) {
    HWND window = MakeOwnerWindow(100, 100);
    {
        // The window itself is 100x100 and the rectangle alone is empty. Activation still
        // succeeds; the refusal comes with the paint.
        WindowOwner owner(window, RECT{0, 0, 0, 0}, true);
        ASSERT_EQ(owner.ActivateVideoMode(VIDEO_MODE_VFW), S_OK);
        IWoxPlaybackVideoMode* paint = Query<IWoxPlaybackVideoMode>(owner.mode, IID_IWoxPlaybackVideoMode);
        IWOXVideoFrame* frame = MakeRgbFrame(720, 576);
        EXPECT_EQ(paint->PaintVideo(frame, 0), E_FAIL);
        EXPECT_EQ(AsVfW(owner.mode)->ActiveCacheFrame(), nullptr);
        frame->Release();
        paint->Release();
    }
    DestroyWindow(window);
}

TEST_F(VfWVideoModeTest, DevicesAndTheirWindows) {
    HWND first = MakeOwnerWindow(300, 200), second = MakeOwnerWindow(300, 200);
    {
        WindowOwner owner(first, RECT{100, 50, 300, 200}, false);
        ASSERT_EQ(owner.ActivateVideoMode(VIDEO_MODE_VFW), S_OK);
        IWoxVideoModeOutputDevice* devices =
            Query<IWoxVideoModeOutputDevice>(owner.mode, IID_IWoxVideoModeOutputDevice);
        ASSERT_NE(devices, nullptr);
        CWoxVfWVideoMode* vfw = AsVfW(owner.mode);
        HWND child = vfw->ActiveDeviceWindow();
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetParent(child), first);

        // A click in the device window reaches the owner window at the mapped point.
        SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        ASSERT_EQ(OwnerMouse().size(), 1u);
        // The device window starts at 100,50 in the owner, so a click at 10,10 arrives as 110,60.
        EXPECT_EQ(OwnerMouse()[0].x, 110);
        EXPECT_EQ(OwnerMouse()[0].y, 60);

        // Same size elsewhere: the child window stays where it is.
        VideoModeParams p{};
        p.cbSize = sizeof p;
        p.validMask = VMP_WINDOW_RECT;
        // 200x150 is also the size of the first rectangle, 300-100 by 200-50, so the origin is all
        // that changes.
        p.windowRect = RECT{0, 0, 200, 150};
        EXPECT_EQ(owner.mode->SetParams(&p), S_OK);
        RECT placed{};
        // GetWindowRect gives screen coordinates, which must be mapped into the owner's client
        // area before they are compared.
        GetWindowRect(child, &placed);
        POINT origin{placed.left, placed.top};
        ScreenToClient(first, &origin);
        EXPECT_EQ(origin.x, 100);
        EXPECT_EQ(origin.y, 50);

        // A second device in the other window; removing the active one leaves the other active.
        VideoOutputDeviceInfo d{};
        d.cbSize = sizeof d;
        d.window = second;
        d.windowRect = RECT{0, 0, 160, 120};
        d.sourceRect = RECT{0, 0, 720, 576};
        d.aspectRatio = 4.0 / 3.0;
        ASSERT_EQ(devices->DoDeviceAction(&d, VMD_ADD), S_OK);
        // The id was zero before the call; adding the device writes it into the record.
        const GUID added = d.deviceId;
        VideoOutputDeviceInfo active{};
        active.cbSize = sizeof active;
        ASSERT_EQ(devices->DoDeviceAction(&active, VMD_GET_ACTIVE), S_OK);
        // Adding a device does not activate it: the first one is still active, and its record is
        // the one removed next.
        EXPECT_FALSE(IsEqualGUID(active.deviceId, added));
        EXPECT_EQ(devices->DoDeviceAction(&active, VMD_REMOVE), S_OK);
        EXPECT_FALSE(IsWindow(child));
        VideoOutputDeviceInfo now{};
        now.cbSize = sizeof now;
        ASSERT_EQ(devices->DoDeviceAction(&now, VMD_GET_ACTIVE), S_OK);
        EXPECT_TRUE(IsEqualGUID(now.deviceId, added));
        EXPECT_EQ(GetParent(vfw->ActiveDeviceWindow()), second);

        // Unknown ids, unsupported actions, no record.
        VideoOutputDeviceInfo unknown{};
        // The size is filled in correctly, so the refusals below are due to the id.
        unknown.cbSize = sizeof unknown;
        unknown.deviceId = GUID{1, 2, 3, {4}};
        for (int action : {VMD_UPDATE, VMD_REMOVE, VMD_GET, VMD_ACTIVATE})
            EXPECT_EQ(devices->DoDeviceAction(&unknown, action), E_INVALIDARG) << action;
        // The same unknown id now yields E_NOTIMPL instead of E_INVALIDARG, so an unsupported
        // action is refused whatever the id.
        for (int action : {6, 7, 8, 9, 10, 11})
            EXPECT_EQ(devices->DoDeviceAction(&unknown, action), E_NOTIMPL) << action;
        EXPECT_EQ(devices->DoDeviceAction(nullptr, VMD_GET), E_POINTER);
        EXPECT_EQ(devices->Reserved(), E_NOTIMPL);

        // The device window destroyed under the mode: painting fails, nothing crashes.
        DestroyWindow(second);
        IWoxPlaybackVideoMode* paint = Query<IWoxPlaybackVideoMode>(owner.mode, IID_IWoxPlaybackVideoMode);
        IWOXVideoFrame* frame = MakeRgbFrame(160, 120);
        EXPECT_EQ(paint->PaintVideo(frame, 0), E_FAIL);
        frame->Release();
        paint->Release();

        // The last device removed: no active device.
        EXPECT_EQ(devices->DoDeviceAction(&now, VMD_REMOVE), S_OK);
        EXPECT_EQ(devices->DoDeviceAction(&now, VMD_GET_ACTIVE), E_FAIL);
        devices->Release();
    }
    // The second window is already gone, so one is left to destroy.
    DestroyWindow(first);
}

} // namespace
