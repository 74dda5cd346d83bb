// The device mode: one inner overlay or VMR9 mode per output window. Two owner windows both show
// ffmpeg's frame (the second device's inner mode being a VMR9 mode of an overlay device mode); the
// device actions and their refusals; a new primary device taking over the running mode.
#include "DShowModeTestSupport.h"
#include "preview/DShowDeviceVideoMode.h"
#include "preview/VideoModeFactory.h"

#include <dshow/graph.h>

#include <gtest/gtest.h>

namespace {

using namespace dshowtest;

class DeviceModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        for (HWND& w : windows)
            w = vfwtest::MakeOwnerWindow(W, H);
    }
    void TearDown() override {
        if (mode)
            mode->Release();
        for (HWND w : windows)
            DestroyWindow(w);
        CoUninitialize();
    }
    // The factory's mode for a playback display of the type in the first window.
    void Make(int type) {
        VideoModeParams p = ModeParams(type, VM_OUTPUT_PLAYBACK, windows[0], W, H);
        IWoxVideoMode* made = nullptr;
        ASSERT_EQ(CreateVideoModeFromParams(&p, nullptr, &made, nullptr, 0), S_OK);
        mode = static_cast<CWoxDShowDeviceVideoMode*>(made);
        ASSERT_EQ(mode->ModeType(), type);
    }
    VideoOutputDeviceInfo Description(HWND window, uint32_t primary) {
        VideoOutputDeviceInfo d{};
        d.cbSize = sizeof d;
        d.sourceRect = RECT{0, 0, 720, 576};
        d.viewWindow[2] = d.viewWindow[3] = 1.0;
        d.aspectRatio = 4.0 / 3.0;
        d.windowRect = RECT{0, 0, W, H};
        d.window = window;
        d.primary = primary;
        return d;
    }
    GUID ActiveId() {
        VideoOutputDeviceInfo d{};
        EXPECT_EQ(mode->DoDeviceAction(&d, VMD_GET_ACTIVE), S_OK);
        return d.deviceId;
    }
    static constexpr int W = 400, H = 300;
    HWND windows[3] = {};
    CWoxDShowDeviceVideoMode* mode = nullptr;
};

// An overlay device mode with a second owner window: the added device gets a VMR9 inner mode,
// and frame 25 of ffmpeg's testsrc painted through each device shows in its window as ffmpeg
// scales it.
TEST_F(DeviceModeTest, TwoWindowsBothShowTheFrame) {
    testsupport::ScopedTempDir dir;
    const std::vector<uint8_t> yuy2 = TestsrcYuy2(dir, 25);
    ASSERT_EQ(yuy2.size(), size_t(720 * 576 * 2));
    testsupport::WriteFileText(dir.path() / "in.yuy2", std::string(yuy2.begin(), yuy2.end()));
    const std::vector<uint8_t> want = Ffmpeg(dir, "want.bgr",
                                             "-f rawvideo -pix_fmt yuyv422 -s 720x576 -i '" +
                                                 dir.file("in.yuy2") + "' -vf scale=400:300 -pix_fmt bgr24");
    Make(VIDEO_MODE_DSHOW_OVERLAY);
    const GUID first = ActiveId();
    EXPECT_NE(dynamic_cast<CWoxDShowOverlayVideoMode*>(mode->InnerMode(first)), nullptr);
    VideoOutputDeviceInfo second = Description(windows[1], 0);
    ASSERT_EQ(mode->DoDeviceAction(&second, VMD_ADD), S_OK);
    ASSERT_NE(second.deviceId, first);
    EXPECT_NE(dynamic_cast<CWoxDShowVMR9VideoMode*>(mode->InnerMode(second.deviceId)), nullptr);
    EXPECT_EQ(mode->InnerMode(second.deviceId)->StoredParams().ModeType, VIDEO_MODE_DSHOW_VMR9);
    // The mode reports its own type whichever device is active.
    for (const GUID& id : {first, second.deviceId}) {
        VideoOutputDeviceInfo pick{};
        pick.deviceId = id;
        ASSERT_EQ(mode->DoDeviceAction(&pick, VMD_ACTIVATE), S_OK);
        VideoModeParams p{};
        p.cbSize = sizeof p;
        p.validMask = VMP_MODE_TYPE;
        ASSERT_EQ(mode->GetParams(&p), S_OK);
        EXPECT_EQ(p.ModeType, VIDEO_MODE_DSHOW_OVERLAY);
        IWOXVideoFrame* frame = Yuy2Frame(yuy2, 720, 576);
        ASSERT_EQ(mode->PaintVideo(frame, 0), S_OK);
        frame->Release();
    }
    for (HWND w : {windows[0], windows[1]})
        EXPECT_GE(WindowPsnr(VideoWindowOf(w), want, W, H, 0, W), 30.0);
}

// The device actions on a VMR9 device mode: what each answers, which device is active and which
// primary afterwards, and the refusals.
TEST_F(DeviceModeTest, DeviceActions) {
    Make(VIDEO_MODE_DSHOW_VMR9);
    const GUID first = ActiveId();
    // The active device's stored description: its id, primary flag and view window only.
    VideoOutputDeviceInfo stored{};
    ASSERT_EQ(mode->DoDeviceAction(&stored, VMD_GET_ACTIVE), S_OK);
    EXPECT_EQ(stored.cbSize, 0u);
    EXPECT_EQ(stored.primary, 1u);
    EXPECT_EQ(stored.window, nullptr);
    EXPECT_EQ(stored.windowRect.right, 0);
    EXPECT_EQ(stored.viewWindow[2], 1.0);
    // Action 3 fills in the inner mode's current values.
    VideoOutputDeviceInfo current{};
    current.deviceId = first;
    ASSERT_EQ(mode->DoDeviceAction(&current, VMD_GET), S_OK);
    EXPECT_EQ(current.window, windows[0]);
    EXPECT_EQ(current.windowRect.right, W);
    EXPECT_EQ(current.sourceRect.right, 720);
    EXPECT_DOUBLE_EQ(current.aspectRatio, 4.0 / 3.0);

    VideoOutputDeviceInfo second = Description(windows[1], 0), third = Description(windows[2], 0);
    ASSERT_EQ(mode->DoDeviceAction(&second, VMD_ADD), S_OK);
    ASSERT_EQ(mode->DoDeviceAction(&third, VMD_ADD), S_OK);
    EXPECT_EQ(mode->DeviceCount(), 3u);
    EXPECT_EQ(ActiveId(), first); // adding leaves the active device

    // The offered media type is the primary device's, whichever device is active.
    IWoxDShowVideoMode* graphMode = nullptr;
    ASSERT_EQ(mode->QueryInterface(IID_IWoxDShowVideoMode, reinterpret_cast<void**>(&graphMode)), S_OK);
    VideoOutputDeviceInfo pick{};
    pick.deviceId = second.deviceId;
    ASSERT_EQ(mode->DoDeviceAction(&pick, VMD_ACTIVATE), S_OK);
    VideoModeParams narrow{};
    narrow.cbSize = sizeof narrow;
    narrow.validMask = VMP_FRAME_RECT;
    narrow.frameRect = RECT{0, 0, 704, 576};
    ASSERT_EQ(mode->SetParams(&narrow), S_OK);
    EXPECT_EQ(mode->InnerMode(second.deviceId)->StoredParams().frameRect.right, 704);
    AM_MEDIA_TYPE offered{};
    ASSERT_EQ(graphMode->GetMediaType(&offered), S_OK);
    ASSERT_GE(offered.cbFormat, sizeof(VIDEOINFOHEADER2));
    EXPECT_EQ(reinterpret_cast<const VIDEOINFOHEADER2*>(offered.pbFormat)->bmiHeader.biWidth, 720);
    FreeMediaType(offered);
    EXPECT_EQ(graphMode->GetMediaType(nullptr), E_POINTER);
    EXPECT_EQ(graphMode->OnTimer(3), E_NOTIMPL);
    pick.deviceId = first;
    ASSERT_EQ(mode->DoDeviceAction(&pick, VMD_ACTIVATE), S_OK);

    const GUID unknown = MEDIASUBTYPE_YUY2;
    struct Step {
        const char* what;
        GUID id;
        int action;
        uint32_t primary;
        HRESULT result;
        GUID activeAfter;
        size_t countAfter;
    } steps[] = {
        {"activate the second", second.deviceId, VMD_ACTIVATE, 0, S_OK, second.deviceId, 3},
        {"activate an unknown device", unknown, VMD_ACTIVATE, 0, E_INVALIDARG, second.deviceId, 3},
        {"update an unknown device", unknown, VMD_UPDATE, 0, E_INVALIDARG, second.deviceId, 3},
        {"query an unknown device", unknown, VMD_GET, 0, E_INVALIDARG, second.deviceId, 3},
        {"remove an unknown device", unknown, VMD_REMOVE, 0, E_INVALIDARG, second.deviceId, 3},
        {"playback starts", second.deviceId, VMD_PLAYBACK_STARTS, 0, E_NOTIMPL, second.deviceId, 3},
        {"playback stopped", second.deviceId, VMD_PLAYBACK_STOPPED, 0, E_NOTIMPL, second.deviceId, 3},
        {"repaint", second.deviceId, VMD_REPAINT, 0, E_NOTIMPL, second.deviceId, 3},
        {"an action of no meaning", second.deviceId, 6, 0, E_NOTIMPL, second.deviceId, 3},
        {"the third becomes primary", third.deviceId, VMD_UPDATE, 1, S_OK, second.deviceId, 3},
        {"remove a device that is not active", first, VMD_REMOVE, 0, S_OK, second.deviceId, 2},
        {"remove the active device", second.deviceId, VMD_REMOVE, 0, S_OK, third.deviceId, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        VideoOutputDeviceInfo d = Description(windows[2], s.primary);
        d.deviceId = s.id;
        EXPECT_EQ(mode->DoDeviceAction(&d, s.action), s.result);
        EXPECT_EQ(ActiveId(), s.activeAfter);
        EXPECT_EQ(mode->DeviceCount(), s.countAfter);
    }
    VideoOutputDeviceInfo primary{};
    primary.deviceId = third.deviceId;
    ASSERT_EQ(mode->DoDeviceAction(&primary, VMD_GET), S_OK);
    EXPECT_EQ(primary.primary, 1u);
    EXPECT_EQ(mode->DoDeviceAction(nullptr, VMD_GET), E_POINTER);

    // Without devices every forwarded operation is unexpected.
    VideoOutputDeviceInfo last{};
    last.deviceId = third.deviceId;
    ASSERT_EQ(mode->DoDeviceAction(&last, VMD_REMOVE), S_OK);
    EXPECT_EQ(mode->DoDeviceAction(&last, VMD_GET_ACTIVE), E_FAIL);
    EXPECT_EQ(mode->DoDeviceAction(&last, VMD_ADD), E_FAIL);
    VideoModeParams p{};
    p.cbSize = sizeof p;
    p.validMask = VMP_MODE_TYPE;
    EXPECT_EQ(mode->GetParams(&p), E_UNEXPECTED);
    EXPECT_EQ(mode->SetParams(&p), E_UNEXPECTED);
    EXPECT_EQ(mode->BuildGraph(1), E_UNEXPECTED);
    EXPECT_EQ(mode->PaintVideo(nullptr, 0), E_UNEXPECTED);
    VideoModeCaps caps{sizeof(VideoModeCaps), VMC_REQUEST_CAPS, 0, nullptr, 0};
    EXPECT_EQ(mode->GetCapabilities(&caps), E_UNEXPECTED);
    EXPECT_EQ(mode->Close(DSVM_PART_DISCONNECT), 0);
    EXPECT_EQ(graphMode->GetMediaType(&offered), E_UNEXPECTED);
    EXPECT_EQ(graphMode->OnTimer(3), E_UNEXPECTED);
    graphMode->Release();
}

// Adding a primary device while one exists: the new device takes over the running inner mode
// (with the new window), the former primary gets a fresh inner mode, a VMR9 one in an overlay
// device mode; the bare mode answers the primary inner mode's capabilities.
TEST_F(DeviceModeTest, ANewPrimaryDeviceTakesOverTheRunningMode) {
    Make(VIDEO_MODE_DSHOW_OVERLAY);
    const GUID first = ActiveId();
    CWoxDShowPlaybackCaptureVideoModeBase* running = mode->InnerMode(first);
    VideoOutputDeviceInfo next = Description(windows[1], 1);
    ASSERT_EQ(mode->DoDeviceAction(&next, VMD_ADD), S_OK);
    EXPECT_EQ(mode->InnerMode(next.deviceId), running);
    EXPECT_EQ(running->StoredParams().ownerWindow, windows[1]);
    CWoxDShowPlaybackCaptureVideoModeBase* fresh = mode->InnerMode(first);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, running);
    EXPECT_NE(dynamic_cast<CWoxDShowVMR9VideoMode*>(fresh), nullptr);
    EXPECT_TRUE(fresh->IsGraphReady());
    EXPECT_EQ(fresh->StoredParams().ownerWindow, windows[0]);
    VideoOutputDeviceInfo former{};
    former.deviceId = first;
    ASSERT_EQ(mode->DoDeviceAction(&former, VMD_GET), S_OK);
    EXPECT_EQ(former.primary, 0u);

    // A bare device mode (as the settings make it) answers through its primary inner mode.
    VideoModeParams p = ModeParams(VIDEO_MODE_DSHOW_VMR9, VM_OUTPUT_PLAYBACK, nullptr, 0, 0);
    IWoxVideoMode* bare = nullptr;
    ASSERT_EQ(CreateVideoModeFromParams(&p, nullptr, &bare, nullptr, VM_CREATE_BARE), S_OK);
    VideoModeCaps caps{sizeof(VideoModeCaps), VMC_REQUEST_CAPS, 0, nullptr, 0};
    ASSERT_EQ(bare->GetCapabilities(&caps), S_OK);
    EXPECT_EQ(caps.caps, 79u);
    char name[64] = {};
    EXPECT_EQ(bare->GetDeinterlaceModeName(&DEINTERLACE_LineReplicate, name, sizeof name), S_OK);
    EXPECT_STREQ(name, "BOBLine Replicate");
    bare->Release();
    bare = nullptr; // the factory releases what the holder holds
    // A capture preview of the type is a plain mode.
    p.OutputKind = VM_OUTPUT_CAPTURE_PREVIEW;
    ASSERT_EQ(CreateVideoModeFromParams(&p, nullptr, &bare, nullptr, VM_CREATE_BARE), S_OK);
    IWoxVideoModeOutputDevice* device = nullptr;
    EXPECT_EQ(bare->QueryInterface(IID_IWoxVideoModeOutputDevice, reinterpret_cast<void**>(&device)),
              E_NOINTERFACE);
    bare->Release();
}

} // namespace
