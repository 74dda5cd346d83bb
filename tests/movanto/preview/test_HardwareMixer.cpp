// The hardware mixer, the mode of type 6 from its module in RegModule of the component folder,
// made by the factory as the program makes it.
#include "VfWTestSupport.h"
#include "TestSupport.h"
#include "audio/samples/SaveSampleBase.h"
#include "dialogs/VideoModeServices.h"
#include "frames/VideoSettings.h"
#include "preview/VideoModeFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

using namespace vfwtest;

template <typename T> T* Query(IUnknown* object, REFIID iid) {
    T* p = nullptr;
    return SUCCEEDED(object->QueryInterface(iid, reinterpret_cast<void**>(&p))) ? p : nullptr;
}

VideoModeParams MixerParams(HWND window, int w, int h) {
    VideoModeParams p;
    InitVideoModeParams(&p, false);
    p.ModeType = VIDEO_MODE_D3D_DRAW;
    p.OutputKind = VM_OUTPUT_PLAYBACK;
    p.SettingsKind = VM_SETTINGS_PLAYBACK;
    p.ownerWindow = window;
    p.windowRect = RECT{0, 0, w, h};
    p.displayFlags = VMP_FLAG_KEEP_ASPECT;
    p.aspectRatio = 4.0 / 3.0;
    return p;
}

class HardwareMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVideoModesForTesting();
        m_saved = SaveSampleBase.ssb_MaxGPUFrameCaches;
        m_savedCache = VideoSettings.vs_UseDynamicFrameCache;
        window = MakeOwnerWindow(400, 288);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (mode)
            mode->Release();
        DestroyWindow(window);
        SaveSampleBase.ssb_MaxGPUFrameCaches = m_saved;
        VideoSettings.vs_UseDynamicFrameCache = m_savedCache;
    }
    HRESULT Make(int w = 400, int h = 288) {
        VideoModeParams p = MixerParams(window, w, h);
        return CreateVideoModeFromParams(&p, nullptr, &mode, nullptr, 0);
    }
    HWND window = nullptr;
    IWoxVideoMode* mode = nullptr;

private:
    int32_t m_saved = 0, m_savedCache = 0;
};

// The factory loads the module, hands it the queue size and options of the settings and its
// listener; the mixer takes the engine's painted frames and scales them with bars.
TEST_F(HardwareMixerTest, TheFactoryMakesTheMixerFromItsModule) {
    SaveSampleBase.ssb_MaxGPUFrameCaches = 3;
    VideoSettings.vs_UseDynamicFrameCache = 1;
    const ULONG listenerRefs = VideoModeListener().AddRef();
    VideoModeListener().Release();
    ASSERT_EQ(Make(), S_OK);
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(IsHardwareMixerMode(mode));
    EXPECT_EQ(VideoModeListener().AddRef(), listenerRefs + 1); // the mixer keeps the listener
    VideoModeListener().Release();
    EXPECT_FALSE(IsVideoRenderingOnGraphicsCard()); // the engine goes on mixing on the processor
    // No GPU composition: the engine paints finished frames.
    EXPECT_EQ(Query<IUnknown>(mode, IID_IWOXVideoModeGpu), nullptr);

    IWoxHardwareVideoMixer* mixer = Query<IWoxHardwareVideoMixer>(mode, IID_IWoxHardwareVideoMixer);
    ASSERT_NE(mixer, nullptr);
    DWORD state = 0;
    int freeSlots = 0;
    EXPECT_EQ(mixer->GetQueueStatus(&state, &freeSlots), S_OK);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(freeSlots, 3);
    EXPECT_EQ(mixer->QueryCapability(), S_OK); // the dynamic frame cache is on
    mixer->SetOptions(0, 0);
    EXPECT_EQ(mixer->QueryCapability(), E_FAIL);
    mixer->Release();

    VideoModeCaps caps{sizeof(VideoModeCaps), VMC_REQUEST_CAPS | VMC_REQUEST_COLOUR_FORMATS, 0, nullptr, 0};
    ASSERT_EQ(mode->GetCapabilities(&caps), S_OK);
    EXPECT_EQ(caps.count, 1u);
    EXPECT_EQ(VideoSizeFlagsFromCaps(caps.caps), 0u); // it scales frames itself

    IWoxPlaybackVideoMode* paint = Query<IWoxPlaybackVideoMode>(mode, IID_IWoxPlaybackVideoMode);
    ASSERT_NE(paint, nullptr);
    IWOXVideoFrame* white = MakeRgbFrame(720, 576, nullptr, 255, 255, 255);
    EXPECT_EQ(paint->PaintVideo(white, 0), S_OK);
    // The window shows the picture between bars of 8 columns.
    HWND child = GetWindow(window, GW_CHILD);
    ASSERT_NE(child, nullptr);
    HDC dc = GetDC(child);
    EXPECT_EQ(GetPixel(dc, 3, 100), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 200, 100), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 395, 100), RGB(0, 0, 0));
    ReleaseDC(child, dc);

    // Another colour format, an empty window rectangle: refused, nothing divided by zero.
    IWOXVideoFrame* yuy2 = MakeFrame(MEDIASUBTYPE_YUY2, 720, 576, 4.0 / 3.0);
    ASSERT_NE(yuy2, nullptr);
    EXPECT_EQ(paint->PaintVideo(yuy2, 0), E_FAIL);
    EXPECT_EQ(paint->PaintVideo(nullptr, 0), E_POINTER);
    VideoModeParams empty{};
    empty.cbSize = sizeof empty;
    empty.validMask = VMP_WINDOW_RECT;
    empty.windowRect = RECT{0, 0, 0, 0};
    EXPECT_EQ(mode->SetParams(&empty), S_OK);
    EXPECT_EQ(paint->PaintVideo(white, 0), E_FAIL);
    yuy2->Release();
    white->Release();
    paint->Release();
}

TEST_F(HardwareMixerTest, RecordsOfAnotherSizeAndIncompleteMasksAreRefused) {
    IWoxVideoMode* bare = nullptr;
    VideoModeParams p = MixerParams(window, 400, 288);
    p.validMask = VMP_MODE_TYPE | VMP_OUTPUT_KIND;
    ASSERT_EQ(CreateVideoModeFromParams(&p, nullptr, &bare, nullptr, VM_CREATE_BARE), S_OK);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(GetWindow(window, GW_CHILD), nullptr); // a bare mode makes no window
    for (uint32_t size : {144u, 104u, 20u, 140u}) {
        VideoModeParams q = MixerParams(window, 400, 288);
        q.cbSize = size;
        EXPECT_EQ(bare->Create(&q, 0, nullptr), E_UNEXPECTED) << size;
        EXPECT_EQ(bare->GetParams(&q), E_UNEXPECTED) << size;
    }
    for (uint32_t mask : {uint32_t(VMP_MODE_TYPE), uint32_t(VMP_OUTPUT_KIND)}) {
        VideoModeParams q = MixerParams(window, 400, 288);
        q.validMask = mask;
        EXPECT_EQ(bare->Create(&q, 0, nullptr), E_FAIL) << mask;
    }
    EXPECT_EQ(bare->Create(nullptr, 0, nullptr), E_POINTER);
    bare->Release();
}

// The device actions as a table: unknown actions, unknown ids and missing records.
TEST_F(HardwareMixerTest, DeviceActions) {
    ASSERT_EQ(Make(), S_OK);
    IWoxVideoModeOutputDevice* devices =
        Query<IWoxVideoModeOutputDevice>(mode, IID_IWoxVideoModeOutputDevice);
    ASSERT_NE(devices, nullptr);
    VideoOutputDeviceInfo first{};
    first.cbSize = sizeof first;
    ASSERT_EQ(devices->DoDeviceAction(&first, VMD_GET_ACTIVE), S_OK);
    EXPECT_EQ(first.windowRect.right, 400);

    HWND other = MakeOwnerWindow(320, 240);
    VideoOutputDeviceInfo second{};
    second.cbSize = sizeof second;
    second.window = other;
    second.windowRect = RECT{0, 0, 320, 240};
    second.sourceRect = RECT{0, 0, 720, 576};
    second.aspectRatio = 4.0 / 3.0;
    ASSERT_EQ(devices->DoDeviceAction(&second, VMD_ADD), S_OK);
    EXPECT_FALSE(IsEqualGUID(second.deviceId, first.deviceId));
    EXPECT_NE(GetWindow(other, GW_CHILD), nullptr);

    VideoOutputDeviceInfo unknown = second;
    CoCreateGuid(&unknown.deviceId);
    const struct {
        VideoOutputDeviceInfo* record;
        int action;
        HRESULT result;
    } cases[] = {
        {&second, 6, E_NOTIMPL},
        {&second, 7, E_NOTIMPL},
        {&second, 11, E_NOTIMPL},
        {&second, -1, E_NOTIMPL},
        {nullptr, VMD_GET, E_POINTER},
        {&unknown, VMD_UPDATE, E_INVALIDARG},
        {&unknown, VMD_GET, E_INVALIDARG},
        {&unknown, VMD_ACTIVATE, E_INVALIDARG},
        {&unknown, VMD_REMOVE, E_INVALIDARG},
        {&unknown, VMD_REPAINT, E_INVALIDARG},
        {&second, VMD_PLAYBACK_STARTS, S_OK},
        {&second, VMD_PLAYBACK_STOPPED, S_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(devices->DoDeviceAction(c.record, c.action), c.result) << c.action;

    // Painting goes to the active device; the repaint of a device draws its last picture.
    ASSERT_EQ(devices->DoDeviceAction(&second, VMD_ACTIVATE), S_OK);
    IWoxPlaybackVideoMode* paint = Query<IWoxPlaybackVideoMode>(mode, IID_IWoxPlaybackVideoMode);
    IWOXVideoFrame* red = MakeRgbFrame(720, 576, nullptr, 0, 0, 255);
    EXPECT_EQ(paint->PaintVideo(red, 0), S_OK);
    EXPECT_EQ(devices->DoDeviceAction(&second, VMD_REPAINT), S_OK);
    EXPECT_EQ(devices->DoDeviceAction(&first, VMD_REPAINT), E_FAIL); // nothing shown there yet
    HDC dc = GetDC(GetWindow(other, GW_CHILD));
    EXPECT_EQ(GetPixel(dc, 160, 120), RGB(255, 0, 0));
    ReleaseDC(GetWindow(other, GW_CHILD), dc);

    // A device window destroyed under the mode: the device stays, painting fails cleanly.
    DestroyWindow(other);
    EXPECT_EQ(paint->PaintVideo(red, 0), E_FAIL);
    ASSERT_EQ(devices->DoDeviceAction(&second, VMD_REMOVE), S_OK);
    VideoOutputDeviceInfo active{};
    active.cbSize = sizeof active;
    ASSERT_EQ(devices->DoDeviceAction(&active, VMD_GET_ACTIVE), S_OK);
    EXPECT_TRUE(IsEqualGUID(active.deviceId, first.deviceId));
    red->Release();
    paint->Release();
    devices->Release();
}

// The renderer's thread asks for a new picture rectangle while the window's own thread waits for
// it without handling messages: the request comes back at once, and the window takes its place
// when its thread handles its messages again (the move sent across threads under the mode's lock
// used to wait for the window's thread, which in the program waited for that lock).
TEST_F(HardwareMixerTest, AMoveAskedOnTheRenderersThreadIsMadeOnTheWindowsThread) {
    ASSERT_EQ(Make(), S_OK);
    HWND video = GetWindow(window, GW_CHILD);
    ASSERT_NE(video, nullptr);
    std::promise<HRESULT> answered;
    std::future<HRESULT> answer = answered.get_future();
    // A plain thread and a plain wait: this thread answers no message while it waits, as a
    // thread waiting for the mode's lock does not.
    std::thread renderer([&] {
        VideoModeParams params = MixerParams(window, 200, 150);
        params.validMask = VMP_WINDOW_RECT;
        params.windowRect = RECT{10, 20, 210, 170};
        answered.set_value(mode->SetParams(&params));
    });
    if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // The request waits for this thread, whose messages would wait for the lock it holds:
        // nothing can end it.
        std::fprintf(stderr, "the move asked on the renderer's thread waits for the window's thread\n");
        std::_Exit(1);
    }
    renderer.join();
    EXPECT_EQ(answer.get(), S_OK);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    RECT r{};
    GetWindowRect(video, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 150);
}

// Frames committed under their numbers wait in a queue of the asked size; showing one drops it
// and those before it.
TEST_F(HardwareMixerTest, TheFrameQueueKeepsTheNewestFrames) {
    ASSERT_EQ(Make(), S_OK);
    IWoxHardwareVideoMixer* mixer = Query<IWoxHardwareVideoMixer>(mode, IID_IWoxHardwareVideoMixer);
    ASSERT_NE(mixer, nullptr);
    ASSERT_EQ(mixer->SetQueueCapacity(0, 2), S_OK);
    IWOXVideoFrame* green = MakeRgbFrame(720, 576, nullptr, 0, 255, 0);
    for (LONG n : {10, 11, 12})
        ASSERT_EQ(mixer->CommitFrame(n, green), S_OK);
    LONG number = 0;
    ASSERT_EQ(mixer->GetQueuedFrameNumber(0, &number), S_OK);
    EXPECT_EQ(number, 11);
    ASSERT_EQ(mixer->GetQueuedFrameNumber(1, &number), S_OK);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(mixer->GetQueuedFrameNumber(2, &number), E_INVALIDARG);
    EXPECT_EQ(mixer->GetQueuedFrameNumber(-1, &number), E_INVALIDARG);
    int freeSlots = -1;
    mixer->GetQueueStatus(nullptr, &freeSlots);
    EXPECT_EQ(freeSlots, 0);

    EXPECT_EQ(mixer->Show(11, -1, -1, 0), S_OK);
    HWND child = GetWindow(window, GW_CHILD);
    HDC dc = GetDC(child);
    EXPECT_EQ(GetPixel(dc, 200, 100), RGB(0, 255, 0));
    ReleaseDC(child, dc);
    ASSERT_EQ(mixer->GetQueuedFrameNumber(0, &number), S_OK);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(mixer->Show(0, -1, -1, 0), S_OK); // none of that number: the last picture again
    mixer->ResetFrameQueue();
    EXPECT_EQ(mixer->GetQueuedFrameNumber(0, &number), E_INVALIDARG);
    IWOXVideoFrame* yuy2 = MakeFrame(MEDIASUBTYPE_YUY2, 720, 576, 4.0 / 3.0);
    EXPECT_EQ(mixer->CommitFrame(1, yuy2), E_FAIL);
    EXPECT_EQ(mixer->CommitFrame(1, nullptr), E_POINTER);
    yuy2->Release();
    green->Release();
    mixer->Release();
}

// Without the module the type cannot be made: owners fall back.
TEST_F(HardwareMixerTest, AMissingModuleFailsTheType) {
    testsupport::ScopedTempDir empty;
    const char* kept = std::getenv("MOVANTO_COMPONENT_DIR");
    const std::string previous = kept ? kept : "";
    setenv("MOVANTO_COMPONENT_DIR", empty.str().c_str(), 1);
    EXPECT_EQ(Make(), E_FAIL);
    EXPECT_EQ(mode, nullptr);
    if (kept)
        setenv("MOVANTO_COMPONENT_DIR", previous.c_str(), 1);
    else
        unsetenv("MOVANTO_COMPONENT_DIR");
    EXPECT_EQ(Make(), S_OK);
}

} // namespace
