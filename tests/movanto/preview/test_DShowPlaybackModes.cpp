// The overlay and VMR9 display modes: ffmpeg's frames pushed through the video source filter and
// an ffmpeg-made clip previewed through the connector, each against ffmpeg's own scaling of the
// frame; what PrepareFrameFormat and SetParams rebuild; the parts of Close; the deinterlace
// modes, their names and the line replicate against ffmpeg's field filter; the source filter's
// frame requests; and the refusals.
#include "DShowModeTestSupport.h"
#include "preview/VideoModeFactory.h"

#include <qzvideosource/QZVideoSource.h>
#include <vmr9connector/Vmr9Connector.h>

#include <dshow/graph.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace dshowtest;

class PlaybackModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    }
    void TearDown() override {
        if (mode)
            mode->Release();
        if (owner)
            DestroyWindow(owner);
        CoUninitialize();
    }
    static CWoxDShowPlaybackCaptureVideoModeBase* NewMode(int type) {
        if (type == VIDEO_MODE_DSHOW_VMR9)
            return new CWoxDShowVMR9VideoMode;
        return new CWoxDShowOverlayVideoMode;
    }
    // A built and running playback mode of the type in a w x h owner.
    void MakePlayback(int type, int w = 64, int h = 48, void (*change)(VideoModeParams&) = nullptr) {
        if (mode)
            mode->Release();
        if (owner)
            DestroyWindow(owner);
        owner = vfwtest::MakeOwnerWindow(w, h);
        mode = NewMode(type);
        VideoModeParams p = ModeParams(type, VM_OUTPUT_PLAYBACK, owner, w, h);
        if (change)
            change(p);
        ASSERT_EQ(mode->Create(&p, 0, nullptr), S_OK);
        ASSERT_EQ(mode->BuildGraph(1), S_OK);
    }
    OAFilterState GraphState() {
        IMediaControl* control = nullptr;
        OAFilterState state = -1;
        if (SUCCEEDED(mode->Graph()->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
            control->GetState(100, &state);
            control->Release();
        }
        return state;
    }
    static void Pump(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    CWoxDShowPlaybackCaptureVideoModeBase* mode = nullptr;
    HWND owner = nullptr;
};

const struct {
    int type;
    const char* name;
} kTypes[] = {{VIDEO_MODE_DSHOW_VMR9, "VMR9"}, {VIDEO_MODE_DSHOW_OVERLAY, "overlay"}};

// Frame 25 of ffmpeg's 720x576 testsrc painted into a 400x300 window, whole and with a visible
// rectangle of half the width (the centred half, fitted with bars), against ffmpeg's scaling.
TEST_F(PlaybackModeTest, PaintedFramesMatchFfmpegsScaling) {
    constexpr int W = 400, H = 300;
    testsupport::ScopedTempDir dir;
    const std::vector<uint8_t> yuy2 = TestsrcYuy2(dir, 25);
    ASSERT_EQ(yuy2.size(), size_t(720 * 576 * 2));
    testsupport::WriteFileText(dir.path() / "in.yuy2", std::string(yuy2.begin(), yuy2.end()));
    const struct {
        RECT visible;
        const char* filter;
        int width, left;
    } cases[] = {{RECT{0, 0, 720, 576}, "scale=400:300", W, 0},
                 {RECT{0, 0, 360, 576}, "crop=360:576,scale=200:300", 200, 100}};
    for (const auto& t : kTypes)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(t.name) + " " + c.filter);
            const std::vector<uint8_t> want =
                Ffmpeg(dir, "want.bgr",
                       "-f rawvideo -pix_fmt yuyv422 -s 720x576 -i '" + dir.file("in.yuy2") + "' -vf '" +
                           c.filter + "' -pix_fmt bgr24");
            static RECT visible;
            visible = c.visible;
            MakePlayback(t.type, W, H, [](VideoModeParams& p) { p.visibleRect = visible; });
            EXPECT_TRUE(mode->IsGraphReady());
            IBaseFilter* source = nullptr;
            ASSERT_EQ(mode->Graph()->FindFilterByName(u"QZVideoSourceFilter", &source), S_OK);
            source->Release();
            IWOXVideoFrame* frame = Yuy2Frame(yuy2, 720, 576);
            ASSERT_EQ(mode->PaintVideo(frame, 0), S_OK);
            frame->Release();
            EXPECT_GE(WindowPsnr(VideoWindowOf(owner), want, W, H, c.left, c.width), 30.0);
            EXPECT_FALSE(mode->SendFailed());
        }
}

// A capture preview of output kind 1: the file graph on an ffmpeg clip connects through the
// connector (and for the overlay the mixer); the last frame, 25, fills the window as ffmpeg
// scales it.
TEST_F(PlaybackModeTest, FileGraphPreviewShowsItsLastFrame) {
    constexpr int W = 400, H = 300;
    testsupport::ScopedTempDir dir;
    const std::string clip = dir.file("clip.avi");
    ASSERT_EQ(
        testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 "
                                "-frames:v 26 -c:v mpeg4 -q:v 2 '" +
                                clip + "'"),
        0);
    const std::vector<uint8_t> want =
        Ffmpeg(dir, "want.bgr",
               "-i '" + clip + "' -vf 'select=eq(n\\,25),scale=400:300' -frames:v 1 -pix_fmt bgr24");
    ASSERT_EQ(want.size(), size_t(W * H * 3));
    for (const auto& t : kTypes) {
        SCOPED_TRACE(t.name);
        if (mode)
            mode->Release();
        if (owner)
            DestroyWindow(owner);
        owner = vfwtest::MakeOwnerWindow(W, H);
        mode = NewMode(t.type);
        VideoModeParams p = ModeParams(t.type, VM_OUTPUT_CAPTURE_PREVIEW, owner, W, H);
        ASSERT_EQ(mode->Create(&p, 0, nullptr), S_OK);
        ASSERT_NE(mode->Connector(), nullptr);
        IBaseFilter* reader = nullptr;
        IBaseFilter* splitter = nullptr;
        ASSERT_EQ(AddFileGraph(mode->Graph(), clip, &reader, &splitter), S_OK);
        ASSERT_EQ(mode->ConnectSource(splitter, 0), S_OK);
        EXPECT_TRUE(mode->IsGraphReady());
        // The connector offers the mode's own type to the renderer chain.
        IPin* in = nullptr;
        ASSERT_EQ(GetVideoModeInputPin(static_cast<IWoxVideoMode*>(mode), &in, FALSE), S_OK);
        in->Release();
        ASSERT_EQ(mode->Run(1), S_OK);
        EXPECT_EQ(WaitForCompletion(mode->Graph(), 20000), S_OK);
        EXPECT_GE(WindowPsnr(VideoWindowOf(owner), want, W, H, 0, W), 30.0);
        IBaseFilter* upstream = nullptr;
        ASSERT_EQ(mode->GetUpstreamFilter(&upstream), S_OK);
        EXPECT_NE(upstream, splitter); // the decoder the graph put in between
        upstream->Release();
        mode->Stop(0);
        splitter->Release();
        reader->Release();
    }
}

// An interlaced source (ffmpeg's interleave of two frames, top field first) shown 1:1 by the VMR9
// with line replicate, and with the standard mode (the renderer's first mode, line replicate):
// every row is the top field's, as ffmpeg's field=top,scale=iw:ih*2:flags=neighbor makes it.
TEST_F(PlaybackModeTest, LineReplicateShowsTheTopFieldAsFfmpegDoes) {
    constexpr int W = 720, H = 576;
    testsupport::ScopedTempDir dir;
    const std::string src =
        "-f lavfi -i testsrc=size=720x576:rate=50 -vf 'tinterlace=interleave_top,setfield=tff";
    const std::vector<uint8_t> yuy2 = Ffmpeg(dir, "woven.yuy2", src + "' -frames:v 1 -pix_fmt yuyv422");
    ASSERT_EQ(yuy2.size(), size_t(W * H * 2));
    testsupport::WriteFileText(dir.path() / "woven.yuy2", std::string(yuy2.begin(), yuy2.end()));
    const std::vector<uint8_t> want =
        Ffmpeg(dir, "want.bgr",
               "-f rawvideo -pix_fmt yuyv422 -s 720x576 -i '" + dir.file("woven.yuy2") +
                   "' -vf 'field=top,scale=iw:ih*2:flags=neighbor' -pix_fmt bgr24");
    ASSERT_EQ(want.size(), size_t(W * H * 3));
    for (const GUID& chosen : {DEINTERLACE_LineReplicate, DEINTERLACE_VMR9Standard}) {
        static GUID deinterlace;
        deinterlace = chosen;
        MakePlayback(VIDEO_MODE_DSHOW_VMR9, W, H, [](VideoModeParams& p) {
            p.deinterlaceMode = deinterlace;
            p.interlaceFlags = 129;
            p.aspectRatio = 720.0 / 576.0; // square pixels: the picture fills the window 1:1
        });
        IVMRDeinterlaceControl9* control = nullptr;
        ASSERT_EQ(
            mode->Renderer()->QueryInterface(IID_IVMRDeinterlaceControl9, reinterpret_cast<void**>(&control)),
            S_OK);
        GUID applied{};
        control->GetDeinterlaceMode(0, &applied);
        control->Release();
        EXPECT_EQ(applied, DEINTERLACE_LineReplicate);
        IWOXVideoFrame* frame = Yuy2Frame(yuy2, W, H);
        ASSERT_EQ(mode->PaintVideo(frame, 0), S_OK);
        frame->Release();
        EXPECT_GE(WindowPsnr(VideoWindowOf(owner), want, W, H, 0, W), 40.0);
    }
}

// PrepareFrameFormat's outcomes, each on a freshly built VMR9 playback mode whose graph was
// stopped before: a rebuild runs it again.
TEST_F(PlaybackModeTest, PrepareFrameFormatKeepsAdaptsOrRefuses) {
    struct Case {
        const char* what;
        int width, height;
        double aspect;
        int flags;
        bool keepAspect, failSendFirst;
        HRESULT result;
        bool rebuilt;
        int frameWidth;
        double modeAspect;
    } cases[] = {
        {"the mode's own format", 720, 576, 4.0 / 3.0, 1, false, false, S_OK, false, 720, 4.0 / 3.0},
        {"a new size, no adapting", 352, 288, 4.0 / 3.0, 0, false, false, E_FAIL, false, 720, 4.0 / 3.0},
        {"a new size, adapting", 352, 288, 4.0 / 3.0, 1, false, false, S_FALSE, true, 352, 4.0 / 3.0},
        {"another aspect, not kept", 720, 576, 16.0 / 9.0, 0, false, false, S_OK, false, 720, 4.0 / 3.0},
        {"another aspect kept, no adapting", 720, 576, 16.0 / 9.0, 0, true, false, E_FAIL, false, 720,
         4.0 / 3.0},
        {"another aspect kept, adapting", 720, 576, 16.0 / 9.0, 1, true, false, S_FALSE, true, 720,
         16.0 / 9.0},
        {"after a failed send", 720, 576, 4.0 / 3.0, 1, false, true, S_FALSE, true, 720, 4.0 / 3.0},
        {"after a failed send, no adapting", 720, 576, 4.0 / 3.0, 0, false, true, S_OK, false, 720,
         4.0 / 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static bool keep;
        keep = c.keepAspect;
        MakePlayback(VIDEO_MODE_DSHOW_VMR9, 64, 48,
                     [](VideoModeParams& p) { p.displayFlags = keep ? VMP_FLAG_KEEP_ASPECT : 0; });
        if (c.failSendFirst) {
            ASSERT_EQ(mode->Stop(0), S_OK);
            IWOXVideoFrame* frame = vfwtest::MakeFrame(MEDIASUBTYPE_YUY2, 720, 576, 4.0 / 3.0);
            EXPECT_EQ(mode->PaintVideo(frame, 0), VFW_E_WRONG_STATE); // the stopped source refuses it
            frame->Release();
            EXPECT_TRUE(mode->SendFailed());
        }
        ASSERT_EQ(mode->Stop(0), S_OK);
        VideoFrameRequest format;
        InitVideoFrameRequest(&format, MEDIASUBTYPE_YUY2, SIZE{c.width, c.height}, c.aspect, 0);
        EXPECT_EQ(mode->PrepareFrameFormat(&format, c.flags), c.result);
        EXPECT_EQ(GraphState() == State_Running, c.rebuilt);
        EXPECT_EQ(mode->StoredParams().frameRect.right, c.frameWidth);
        EXPECT_NEAR(mode->StoredParams().aspectRatio, c.modeAspect, 1e-9);
        EXPECT_TRUE(mode->IsGraphReady());
        EXPECT_EQ(mode->SendFailed(), c.failSendFirst && !c.rebuilt);
        // What the source now sends is what the renderer takes.
        AM_MEDIA_TYPE mt{};
        IPin* in = dshow::FindPinOf(mode->Renderer(), PINDIR_INPUT, true);
        ASSERT_NE(in, nullptr);
        ASSERT_EQ(in->ConnectionMediaType(&mt), S_OK);
        EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader.biWidth, c.frameWidth);
        FreeMediaType(mt);
        in->Release();
    }
    VideoFrameRequest format{};
    EXPECT_EQ(mode->PrepareFrameFormat(nullptr, 1), E_POINTER);
    EXPECT_EQ(mode->GetFrameFormat(&format), S_OK);
    EXPECT_TRUE(IsEqualGUID(format.subtype, MEDIASUBTYPE_YUY2));
    EXPECT_EQ(mode->GetFrameFormat(nullptr), E_POINTER);
}

// What SetParams takes into the mode and when it rebuilds the graph (stopped before each call, so
// a rebuild shows as a running graph again), for both types.
TEST_F(PlaybackModeTest, SetParamsRebuildsOnFormatChangesOnly) {
    struct Case {
        const char* what;
        int type;
        uint32_t mask;
        GUID deinterlace;
        uint32_t interlace;
        double aspect;
        RECT frame;
        bool rebuilt;
        GUID modeDeinterlace;
        uint32_t modeInterlace, recordInterlace;
    } cases[] = {
        {"VMR9: no deinterlacing",
         3,
         VMP_DEINTERLACE_MODE,
         GUID_NULL,
         129,
         4.0 / 3.0,
         {},
         true,
         GUID_NULL,
         128,
         128},
        {"VMR9: an unknown mode",
         3,
         VMP_DEINTERLACE_MODE,
         MEDIASUBTYPE_RGB24,
         129,
         4.0 / 3.0,
         {},
         false,
         DEINTERLACE_LineReplicate,
         129,
         129},
        {"VMR9: a known mode on progressive frames",
         3,
         VMP_DEINTERLACE_MODE | VMP_INTERLACE_FLAGS,
         DEINTERLACE_VerticalStretch,
         128,
         4.0 / 3.0,
         {},
         false,
         DEINTERLACE_LineReplicate,
         128,
         128},
        {"VMR9: a known mode",
         3,
         VMP_DEINTERLACE_MODE | VMP_INTERLACE_FLAGS,
         DEINTERLACE_VerticalStretch,
         129,
         4.0 / 3.0,
         {},
         true,
         DEINTERLACE_VerticalStretch,
         129,
         129},
        {"VMR9: the aspect",
         3,
         VMP_ASPECT_RATIO,
         {},
         0,
         16.0 / 9.0,
         {},
         true,
         DEINTERLACE_LineReplicate,
         129,
         0},
        {"VMR9: the same aspect",
         3,
         VMP_ASPECT_RATIO,
         {},
         0,
         4.0 / 3.0,
         {},
         false,
         DEINTERLACE_LineReplicate,
         129,
         0},
        {"VMR9: the frame",
         3,
         VMP_FRAME_RECT | VMP_VISIBLE_RECT,
         {},
         0,
         0,
         {0, 0, 352, 288},
         true,
         DEINTERLACE_LineReplicate,
         129,
         0},
        {"VMR9: the window only", 3, VMP_WINDOW_RECT, {}, 0, 0, {}, false, DEINTERLACE_LineReplicate, 129, 0},
        {"overlay: no deinterlacing",
         4,
         VMP_DEINTERLACE_MODE,
         GUID_NULL,
         129,
         4.0 / 3.0,
         {},
         true,
         GUID_NULL,
         128,
         128},
        {"overlay: the standard mode",
         4,
         VMP_DEINTERLACE_MODE,
         DEINTERLACE_OverlayStandard,
         129,
         4.0 / 3.0,
         {},
         true,
         DEINTERLACE_OverlayStandard,
         129,
         129},
        {"overlay: another type's mode",
         4,
         VMP_DEINTERLACE_MODE,
         DEINTERLACE_LineReplicate,
         129,
         4.0 / 3.0,
         {},
         false,
         DEINTERLACE_VMR9Standard,
         129,
         129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static int type;
        type = c.type;
        MakePlayback(c.type, 64, 48, [](VideoModeParams& p) {
            p.deinterlaceMode =
                type == VIDEO_MODE_DSHOW_VMR9 ? DEINTERLACE_LineReplicate : DEINTERLACE_VMR9Standard;
            p.interlaceFlags = 129;
        });
        ASSERT_EQ(mode->Stop(0), S_OK);
        VideoModeParams record{};
        record.cbSize = sizeof record;
        record.validMask = c.mask;
        record.deinterlaceMode = c.deinterlace;
        record.interlaceFlags = c.interlace;
        record.aspectRatio = c.aspect;
        record.frameRect = record.visibleRect = c.frame;
        record.windowRect = RECT{0, 0, 32, 24};
        EXPECT_EQ(mode->SetParams(&record), S_OK);
        EXPECT_EQ(GraphState() == State_Running, c.rebuilt);
        EXPECT_EQ(mode->StoredParams().deinterlaceMode, c.modeDeinterlace);
        EXPECT_EQ(mode->StoredParams().interlaceFlags, c.modeInterlace);
        EXPECT_EQ(record.interlaceFlags, c.recordInterlace);
        EXPECT_TRUE(mode->IsGraphReady());
    }
    VideoModeParams small{};
    small.cbSize = 140;
    EXPECT_EQ(mode->SetParams(&small), E_UNEXPECTED);
    EXPECT_EQ(mode->SetParams(nullptr), E_POINTER);
}

// The parts of Close on built playback modes of both types.
TEST_F(PlaybackModeTest, CloseReleasesTheNamedParts) {
    struct Case {
        int type;
        int mask;
        bool connected, inGraph, held;
    } cases[] = {
        {3, DSVM_PART_DISCONNECT, false, true, true},      {3, DSVM_PART_REMOVE_FILTERS, false, false, true},
        {3, DSVM_PART_RELEASE, true, true, false},         {4, DSVM_PART_DISCONNECT, false, true, true},
        {4, DSVM_PART_REMOVE_FILTERS, false, false, true}, {4, DSVM_PART_RELEASE, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.mask));
        MakePlayback(c.type);
        IGraphBuilder* graph = mode->Graph();
        graph->AddRef();
        IBaseFilter* source = mode->SourceFilter();
        IBaseFilter* renderer = mode->Renderer();
        source->AddRef();
        renderer->AddRef();
        EXPECT_EQ(mode->Close(c.mask), S_OK);
        IPin* out = dshow::FindPinOf(source, PINDIR_OUTPUT, true);
        EXPECT_EQ(out != nullptr, c.connected);
        if (out)
            out->Release();
        IBaseFilter* named = nullptr;
        EXPECT_EQ(SUCCEEDED(graph->FindFilterByName(u"QZVideoSourceFilter", &named)), c.inGraph);
        if (named)
            named->Release();
        EXPECT_EQ(mode->SourceFilter() != nullptr, c.held);
        EXPECT_EQ(mode->Renderer() != nullptr, c.held);
        EXPECT_EQ(mode->Graph() != nullptr, c.held);
        source->Release();
        renderer->Release();
        graph->Release();
    }
    EXPECT_EQ(mode->ReleaseParts(0), E_UNEXPECTED);
    // Detaching the video window parks it: it no longer lies in the owner.
    MakePlayback(VIDEO_MODE_DSHOW_VMR9);
    ASSERT_NE(VideoWindowOf(owner), nullptr);
    EXPECT_EQ(mode->Close(DSVM_PART_DETACH_WINDOW), S_OK);
    EXPECT_EQ(VideoWindowOf(owner), nullptr);
}

// The deinterlace modes of the two types: the VMR9's list is the standard mode and the renderer's
// two, named by their technology (each name asked of the renderer once); the overlay has the
// standard mode alone. Names are cut to the buffer.
TEST_F(PlaybackModeTest, DeinterlaceModesAndTheirNames) {
    CWoxDShowVMR9VideoMode::ForgetProcessListsForTesting();
    auto* vmr9 = new CWoxDShowVMR9VideoMode; // bare: the lists come from a graph of its own
    GUID list[3] = {};
    VideoModeCaps caps{sizeof(VideoModeCaps), VMC_REQUEST_DEINTERLACE_MODES | VMC_REQUEST_CAPS, 0, nullptr,
                       0};
    ASSERT_EQ(vmr9->GetCapabilities(&caps), S_OK);
    EXPECT_EQ(caps.caps, 79u);
    ASSERT_EQ(caps.count, 3u);
    caps.list = list;
    ASSERT_EQ(vmr9->GetCapabilities(&caps), S_OK);
    EXPECT_EQ(list[0], DEINTERLACE_VMR9Standard);
    EXPECT_EQ(list[1], DEINTERLACE_LineReplicate);
    EXPECT_EQ(list[2], DEINTERLACE_VerticalStretch);
    EXPECT_EQ(vmr9->Graph(), nullptr); // the temporary graph is gone again
    struct Case {
        GUID mode;
        int size;
        HRESULT result;
        const char* text;
    } names[] = {
        {DEINTERLACE_LineReplicate, 256, S_OK, "BOBLine Replicate"},
        {DEINTERLACE_VerticalStretch, 256, S_OK, "BOBVerticalStretch"},
        {DEINTERLACE_VMR9Standard, 256, S_OK, "Désentrelacement standard"},
        {DEINTERLACE_LineReplicate, 10, S_OK, "BOBLine R"},
        {DEINTERLACE_LineReplicate, 1, S_OK, ""},
        {MEDIASUBTYPE_RGB24, 256, E_INVALIDARG, "untouched"},
    };
    for (const Case& c : names) {
        char buffer[256] = "untouched";
        EXPECT_EQ(vmr9->GetDeinterlaceModeName(&c.mode, buffer, c.size), c.result) << c.text;
        EXPECT_STREQ(buffer, c.text);
    }
    // The two renderer modes and the standard one were asked once each, the unknown one once.
    EXPECT_EQ(CWoxDShowVMR9VideoMode::CapsQueriesForTesting(), 4);
    char zero[4] = "abc";
    EXPECT_EQ(vmr9->GetDeinterlaceModeName(&DEINTERLACE_LineReplicate, zero, 0), S_OK);
    EXPECT_STREQ(zero, "abc");
    EXPECT_EQ(vmr9->GetDeinterlaceModeName(nullptr, zero, 4), E_POINTER);
    VMR9VideoDesc desc = vmr9->DeinterlaceDescription();
    EXPECT_EQ(desc.dwSize, 36u);
    EXPECT_EQ(desc.dwSampleHeight, 576u);
    EXPECT_EQ(desc.InputSampleFreq.dwDenominator, 400000u);
    EXPECT_EQ(desc.OutputFrameFreq.dwDenominator, 200000u);
    EXPECT_EQ(desc.SampleFormat, VMR9_SampleFieldInterleavedOddFirst);
    vmr9->Release();

    auto* overlay = new CWoxDShowOverlayVideoMode;
    VideoModeCaps one{sizeof(VideoModeCaps), VMC_REQUEST_DEINTERLACE_MODES | VMC_REQUEST_CAPS, 0, nullptr, 0};
    ASSERT_EQ(overlay->GetCapabilities(&one), S_OK);
    EXPECT_EQ(one.caps, 111u);
    EXPECT_EQ(one.count, 1u);
    one.list = list;
    ASSERT_EQ(overlay->GetCapabilities(&one), S_OK);
    EXPECT_EQ(list[0], DEINTERLACE_OverlayStandard);
    char buffer[16] = {};
    EXPECT_EQ(overlay->GetDeinterlaceModeName(&DEINTERLACE_OverlayStandard, buffer, 10), S_OK);
    EXPECT_STREQ(buffer, "Désentre"); // nine bytes: "é" takes two
    EXPECT_EQ(overlay->GetDeinterlaceModeName(&DEINTERLACE_LineReplicate, buffer, 16), E_FAIL);
    overlay->Release();

    const struct {
        uint32_t flags;
        VMR9_SampleFormat format;
    } formats[] = {{128, VMR9_SampleProgressiveFrame},
                   {129, VMR9_SampleFieldInterleavedOddFirst},
                   {0x85, VMR9_SampleFieldInterleavedEvenFirst},
                   {0x83, VMR9_SampleFieldSingleOdd},
                   {0x87, VMR9_SampleFieldSingleEven}};
    for (const auto& f : formats)
        EXPECT_EQ(SampleFormatOfInterlaceFlags(f.flags), f.format) << f.flags;
}

// The colour formats each type shows, probed once per process on a mode of its own.
TEST_F(PlaybackModeTest, ColourFormatsAreProbedOnAModeOfTheirOwn) {
    CWoxDShowOverlayVideoMode::ForgetColourFormatsForTesting();
    CWoxDShowVMR9VideoMode::ForgetProcessListsForTesting();
    const struct {
        CWoxDShowPlaybackCaptureVideoModeBase* mode;
        GUID first, second;
    } cases[] = {{new CWoxDShowOverlayVideoMode, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_YUY2},
                 {new CWoxDShowVMR9VideoMode, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_YV12}};
    for (const auto& c : cases) {
        GUID list[2] = {};
        VideoModeCaps caps{sizeof(VideoModeCaps), VMC_REQUEST_COLOUR_FORMATS, 0, nullptr, 0};
        ASSERT_EQ(c.mode->GetCapabilities(&caps), S_OK);
        ASSERT_EQ(caps.count, 2u);
        caps.list = list;
        caps.count = 1; // a count other than the list's size is not served
        EXPECT_EQ(c.mode->GetCapabilities(&caps), E_FAIL);
        caps.count = 2;
        ASSERT_EQ(c.mode->GetCapabilities(&caps), S_OK);
        EXPECT_EQ(list[0], c.first);
        EXPECT_EQ(list[1], c.second);
        EXPECT_FALSE(c.mode->IsGraphReady());
        // A mode that holds a graph is not probed.
        VideoModeParams p = ModeParams(VIDEO_MODE_DSHOW_VMR9, VM_OUTPUT_CAPTURE_PREVIEW, nullptr, 0, 0);
        ASSERT_EQ(c.mode->Create(&p, 0, nullptr), S_OK);
        std::vector<GUID> candidates{MEDIASUBTYPE_YUY2}, supported;
        EXPECT_EQ(c.mode->ProbeColourFormats(&candidates, &supported), E_FAIL);
        EXPECT_TRUE(supported.empty());
        EXPECT_EQ(c.mode->ProbeColourFormats(nullptr, &supported), E_POINTER);
        c.mode->Release();
    }
}

// The frame requests: Notify with 0x21 asks the sink once per mode, 0x8001 every time, nothing
// while the frame path is off; a running source filter asks (through the mode's listener) until a
// frame comes, first after a frame period, then at growing waits, and nothing once one came.
TEST_F(PlaybackModeTest, FrameRequestsReachTheNotifySink) {
    CountingSink sink;
    MakePlayback(VIDEO_MODE_DSHOW_VMR9);
    ASSERT_EQ(mode->Stop(0), S_OK);
    EXPECT_EQ(mode->SetNotifySink(&GUID_NULL, nullptr), E_POINTER);
    ASSERT_EQ(mode->SetNotifySink(&GUID_NULL, &sink), S_OK);
    const struct {
        int flags;
        int requests;
    } steps[] = {{0x20, 0}, {0x21, 1}, {0x21, 1}, {0x8001, 2}, {0x8000, 2}, {0x8001, 3}};
    for (const auto& s : steps) {
        EXPECT_EQ(mode->Notify(s.flags), 0);
        EXPECT_EQ(sink.requests.load(), s.requests) << s.flags;
    }
    mode->SetHandlerEnabled(0);
    mode->Notify(0x8001);
    EXPECT_EQ(sink.requests.load(), 3);
    mode->SetHandlerEnabled(1);

    ASSERT_EQ(mode->Run(1), S_OK);
    const int before = sink.requests.load();
    Pump(700); // asked after 40, 80, 160 and 320 ms without a frame
    EXPECT_GE(sink.requests.load(), before + 3);
    EXPECT_LE(sink.requests.load(), before + 5);
    // Frames keep coming every 20 ms: no request meanwhile.
    IWOXVideoFrame* frame = vfwtest::MakeFrame(MEDIASUBTYPE_YUY2, 720, 576, 4.0 / 3.0);
    int quiet = 0;
    for (int i = 0; i < 10; ++i) {
        const int now = sink.requests.load();
        ASSERT_EQ(mode->PaintVideo(frame, 0), S_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        quiet += sink.requests.load() == now ? 1 : 0;
    }
    EXPECT_GE(quiet, 9);
    // The renderer keeps the last frame: a source that has had one asks for no more.
    const int afterFrames = sink.requests.load();
    Pump(300);
    EXPECT_EQ(sink.requests.load(), afterFrames);
    frame->Release();
    // The mode goes before the sink on this stack does.
    mode->Release();
    mode = nullptr;
}

// The type of a connected source: one of the same picture layout (another frame rate and picture
// aspect) is taken when the renderer takes it and reaches the renderer (through the mixer) with
// the next frame; another size, colour format or a picture larger than the connection's buffers
// is refused with VFW_E_TYPE_NOT_ACCEPTED, and frames go on in the connection's type.
TEST_F(PlaybackModeTest, ConnectedSourceTakesATypeOfTheSameLayoutOnly) {
    using Change = void (*)(CMediaType&, VIDEOINFOHEADER2&);
    const struct {
        const char* name;
        Change change;
        HRESULT result;
    } cases[] = {
        {"the connection's type", [](CMediaType&, VIDEOINFOHEADER2&) {}, S_OK},
        {"another frame rate and aspect",
         [](CMediaType&, VIDEOINFOHEADER2& v) {
             v.AvgTimePerFrame = 333333;
             v.dwPictAspectRatioX = 16;
             v.dwPictAspectRatioY = 9;
         },
         S_OK},
        {"another width",
         [](CMediaType&, VIDEOINFOHEADER2& v) {
             v.bmiHeader.biWidth = 704;
             v.rcSource.right = v.rcTarget.right = 704;
         },
         VFW_E_TYPE_NOT_ACCEPTED},
        {"another colour format",
         [](CMediaType& mt, VIDEOINFOHEADER2& v) {
             mt.SetSubtype(&MEDIASUBTYPE_UYVY);
             v.bmiHeader.biCompression = mmioFOURCC('U', 'Y', 'V', 'Y');
         },
         VFW_E_TYPE_NOT_ACCEPTED},
        {"a picture larger than the buffers",
         [](CMediaType& mt, VIDEOINFOHEADER2& v) {
             v.bmiHeader.biSizeImage += 4096;
             mt.SetSampleSize(v.bmiHeader.biSizeImage);
         },
         VFW_E_TYPE_NOT_ACCEPTED},
    };
    const auto connectionType = [](IPin* pin) {
        AM_MEDIA_TYPE mt{};
        pin->ConnectionMediaType(&mt);
        CMediaType out(mt);
        FreeMediaType(mt);
        return out;
    };
    IWOXVideoFrame* frame = vfwtest::MakeFrame(MEDIASUBTYPE_YUY2, 720, 576, 4.0 / 3.0);
    for (const auto& t : kTypes) {
        MakePlayback(t.type);
        IQZVideoSource2* source = nullptr;
        ASSERT_EQ(
            mode->SourceFilter()->QueryInterface(IID_IQZVideoSource2, reinterpret_cast<void**>(&source)),
            S_OK);
        IPin *out = nullptr, *shown = nullptr;
        ASSERT_EQ(mode->SourceFilter()->FindPin(u"Output", &out), S_OK);
        ASSERT_EQ(dshow::FindInputPin(mode->Renderer(), &shown, FALSE), 0);
        CMediaType current;
        ASSERT_EQ(mode->GetMediaType(&current), S_OK);
        EXPECT_TRUE(connectionType(out) == current);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(t.name) + ": " + c.name);
            CMediaType mt = current;
            VIDEOINFOHEADER2 v;
            std::memcpy(&v, mt.Format(), sizeof v);
            c.change(mt, v);
            std::memcpy(mt.Format(), &v, sizeof v);
            EXPECT_EQ(source->SetOutputMediaType(&mt), c.result);
            if (c.result == S_OK)
                current = mt;
            EXPECT_TRUE(connectionType(out) == current);
            ASSERT_EQ(mode->PaintVideo(frame, 0), S_OK);
            EXPECT_FALSE(mode->SendFailed());
            EXPECT_TRUE(connectionType(shown) == current);
        }
        EXPECT_EQ(source->SetOutputMediaType(nullptr), E_POINTER);
        out->Release();
        shown->Release();
        source->Release();
    }
    frame->Release();
}

// The frame map holds both frames of each pair; a new partner releases the earlier one, and
// emptying it (as the mode's end does) releases both sides, a frame paired with itself twice.
TEST(VideoFramePairMapTest, HoldsBothSidesUntilEmptied) {
    const auto refs = [](IWOXVideoFrame* f) {
        f->AddRef();
        return f->Release();
    };
    IWOXVideoFrame* frames[3];
    for (IWOXVideoFrame*& f : frames)
        ASSERT_NE(f = vfwtest::MakeFrame(MEDIASUBTYPE_YUY2, 16, 16, 1.0), nullptr);
    IWOXVideoFrame *a = frames[0], *b = frames[1], *c = frames[2];
    {
        VideoFramePairMap map;
        EXPECT_EQ(map.Set(a, nullptr), E_POINTER);
        EXPECT_EQ(map.Set(nullptr, a), E_POINTER);
        ASSERT_EQ(map.Set(a, b), S_OK);
        EXPECT_EQ(refs(a), 2u);
        EXPECT_EQ(refs(b), 2u);
        ASSERT_EQ(map.Set(a, c), S_OK);
        EXPECT_EQ(refs(a), 2u);
        EXPECT_EQ(refs(b), 1u);
        EXPECT_EQ(refs(c), 2u);
        ASSERT_EQ(map.Set(b, b), S_OK);
        EXPECT_EQ(refs(b), 3u);
        EXPECT_EQ(map.Size(), 2u);
        map.Clear();
        EXPECT_EQ(map.Size(), 0u);
        for (IWOXVideoFrame* f : frames)
            EXPECT_EQ(refs(f), 1u);
        ASSERT_EQ(map.Set(c, a), S_OK);
    }
    for (IWOXVideoFrame* f : frames) {
        EXPECT_EQ(refs(f), 1u);
        f->Release();
    }
}

// Refusals: other output kinds (the windows are made all the same), the video source module
// missing, a colour format the renderer does not take, frames before a graph exists.
TEST_F(PlaybackModeTest, RefusalsLeaveTheModeUsable) {
    for (const auto& t : kTypes) {
        SCOPED_TRACE(t.name);
        CWoxDShowPlaybackCaptureVideoModeBase* m = NewMode(t.type);
        IWOXVideoFrame* frame = vfwtest::MakeFrame(MEDIASUBTYPE_YUY2, 720, 576, 4.0 / 3.0);
        EXPECT_EQ(m->PaintVideo(frame, 0), E_FAIL); // no graph, no source
        EXPECT_EQ(m->PaintVideo(nullptr, 0), E_POINTER);
        VideoModeParams p = ModeParams(t.type, 3, nullptr, 0, 0);
        EXPECT_EQ(m->Create(&p, 0, nullptr), E_FAIL);
        EXPECT_NE(m->Graph(), nullptr);
        EXPECT_NE(m->MessageWindow(), nullptr);
        p.validMask &= ~VMP_OUTPUT_KIND;
        EXPECT_EQ(m->Create(&p, 0, nullptr), E_FAIL);
        EXPECT_EQ(m->BuildGraph(1), E_FAIL);
        m->Release();

        // A colour format the renderer refuses: the connection fails and the stored subtype of
        // the type goes, so that the next mode takes the first format the type shows.
        const std::string key =
            MakeVideoModeSettingsKey(t.type, VM_SETTINGS_PLAYBACK, "ConnectionSubtype", false, true);
        VideoOptiModeMap()[key] = "{31313459-0000-0010-8000-00AA00389B71}";
        m = NewMode(t.type);
        p = ModeParams(t.type, VM_OUTPUT_PLAYBACK, nullptr, 0, 0);
        p.colourFormat = MEDIASUBTYPE_Y411;
        ASSERT_EQ(m->Create(&p, 0, nullptr), S_OK);
        EXPECT_TRUE(FAILED(m->BuildGraph(1)));
        EXPECT_EQ(VideoOptiModeMap()[key], "");
        EXPECT_FALSE(m->IsGraphReady());
        EXPECT_EQ(m->PaintVideo(frame, 0), E_FAIL); // the frame does not fit the mode's format
        m->Release();
        EXPECT_EQ(VideoOptiModeMap()[key], ""); // not saved again by the mode
        EXPECT_EQ(CWoxVideoModeSettings(t.type, VM_SETTINGS_PLAYBACK).GetConnectionSubtype(), GUID_NULL);
        frame->Release();
    }
    // Without the video source module the playback modes cannot be made.
    testsupport::ScopedTempDir empty;
    setenv("MOVANTO_COMPONENT_DIR", empty.str().c_str(), 1);
    for (const auto& t : kTypes) {
        CWoxDShowPlaybackCaptureVideoModeBase* m = NewMode(t.type);
        VideoModeParams p = ModeParams(t.type, VM_OUTPUT_PLAYBACK, nullptr, 0, 0);
        EXPECT_TRUE(FAILED(m->Create(&p, 0, nullptr))) << t.name;
        EXPECT_EQ(m->SourceFilter(), nullptr);
        m->Release();
    }
    unsetenv("MOVANTO_COMPONENT_DIR");
}

} // namespace
