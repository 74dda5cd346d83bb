// One object alone painted into the monitor window, its source frame read by the cache reader
// thread and painted again once stored; the repaint callback's answers.
#include "video/ObjectFrames.h"

#include "../Formate/import/AviFixtures.h"
#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "PumpUntil.h"
#include "TestSupport.h"

#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "frames/VideoSettings.h"
#include "frames/bm_lpbi.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsText.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/TimeStretch.h"
#include "core/ProgramListeners.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/SampleReaders.h"
#include "video/Video1.h"
#include "video/VideoOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The monitor's centre pixel is compared with this value, so it must differ from the black of a
// frame without source and from the grey that Clear() fills in.
const COLORREF kSourceColour = RGB(200, 100, 50);

// The source's reader: only its identity matters, the reads come through the services below.
class FakeReader : public IUnknown {
public:
    // The out pointer is cleared before the refusal, as COM requires, so a caller that ignores the
    // result holds null and not a stray pointer.
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts move but nothing is deleted at zero, because the reader is a member of the
    // fixture and lives as long as the test. The count is atomic since the reader is handed to
    // code that runs on the worker thread too.
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
    std::atomic<ULONG> m_refs{1};
};

// Source positions in the order they were read. The worker thread appends while the test thread
// looks, so both sides take the lock first.
struct Reads {
    std::mutex lock;
    std::vector<int64_t> positions;
};
// The service tables below hold plain function pointers that can capture nothing, so they reach
// the running test through these globals. SetUp points them at the fixture's members before the
// tables are installed.
Reads* g_reads = nullptr;
ProjektInfo* g_source = nullptr;
FakeReader* g_reader = nullptr;
bool g_playing = false;

// Makes a new 64x36 frame in one colour and passes its reference to the caller. The result is null
// when the frame could not be created, and the fill is skipped then.
IWOXVideoFrame* SourceFrame() {
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{64, 36}, -1.0, 0);
    IWOXVideoFrame* f = CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
    if (f)
        FillVideoFrame(f, kSourceColour);
    return f;
}

// The read service notes the position under the lock and answers with a fresh picture, whatever
// the position is. Tests can therefore tell from the list which source time was asked for, and
// from the pixel whether the answer reached the window.
const CacheReadServices kReadServices = {
    [](IUnknown*, int64_t position, const char*, int) -> IWOXVideoFrame* {
        std::lock_guard<std::mutex> g(g_reads->lock);
        g_reads->positions.push_back(position);
        return SourceFrame();
    },
    nullptr, nullptr, nullptr};

// Answers for the one source known to the test. Any other project has no reader, and any other
// reader has no project.
const SourceReaderServices kSources = {
    [](ProjektInfo* source) -> IUnknown* {
        if (source != g_source)
            return nullptr;
        // The reader goes out with a reference of its own, which the caller has to release.
        g_reader->AddRef();
        return g_reader;
    },
    [](ProjektInfo*, int64_t position, int64_t* frame) {
        *frame = position / 40; // 25 frames a second
        return true;
    },
    nullptr,
    [](IUnknown* reader) { return reader == g_reader ? g_source : nullptr; },
};

const TPlaybackHooks kPlayback = {[](ProjektInfo*, uint32_t) { return g_playing; }};

HWND g_monitor = nullptr;

using testsupport::PumpUntil;

// Builds the smallest movie that can be painted: an 80x60 arrangement at 25 frames a second, one
// track, and one object showing ten seconds of a clip. A test paints the object with
// DrawPLEFrameToOutputThreaded, the worker's reads land in kReadServices, and the result is read
// back from g_monitor. Times on objects count samples at 48000 a second, so one second is 48000
// and one frame 1920.
class ObjectFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // The global settings are copied before the defaults overwrite them, so that TearDown can
        // put back what other tests had.
        m_saved = std::make_unique<TSaveSampleBase>(SaveSampleBase);
        m_video = std::make_unique<TVideoSettings>(VideoSettings);
        SetSaveSampleBaseDefaults();
        RegisterVideoFrameRequestServices();
        // Set after the defaults, which would otherwise replace it. Both flags are needed before
        // an object's read is queued for the worker.
        SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = THREADING_ON | THREADING_ENGINE_FRAMES;

        m_arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        m_arrangement.pi_Res[0] = 80;
        m_arrangement.pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
        m_arrangement.pi_Res[1] = 60;
        m_arrangement.pi_Periods = 48000;
        m_arrangement.pi_FrameRate = 25.0;
        CountedListInit(&m_arrangement.pi_SampleInfoList);
        // The arrangement has to be in the global list to count as open. TheRepaintCallbackAnswers
        // shows an unlisted one being refused with E_INVALIDARG.
        ListAddTail(&SampleBase->sb_PLProjektList.list, &m_arrangement.pi_Node,
                    &SampleBase->sb_PLProjektList.count, 0);
        CountedListInit(&m_track.si_PlayListEntryList);
        ListAddTail(&m_arrangement.pi_SampleInfoList.list, &m_track.si_Node,
                    &m_arrangement.pi_SampleInfoList.count, 0);
        m_media.si_Flags = SI_VIDEO;
        m_source.pi_Type = PI_TYPE_WAVE;
        m_source.pi_SampleFlags = SI_VIDEO;
        m_source.pi_Periods = 48000;
        std::strcpy(m_source.pi_DirName, "/media/");
        std::strcpy(m_source.pi_FileName, "clip.avi");
        m_object.ple_Sample = &m_media;
        m_object.ple_PI = &m_source;
        m_object.ple_StartZeit = 0;
        // The object lasts as long as its source, 480000 / 48000 = 10 seconds, so it starts at
        // normal speed. Tests that change the speed have to keep these ends in step with it.
        m_object.ple_EndZeit = m_object.ple_TempEndZeit = 480000;
        m_object.ple_EndSample = m_object.ple_OrigEndSample = 480000; // ten seconds of source
        m_object.ple_PictureFlags = GRAPHIC_SOLID;
        m_object.ple_Volume = PLE_DEFAULT_VOLUME;
        ListAddTail(&m_track.si_PlayListEntryList.list, &m_object.ple_Node,
                    &m_track.si_PlayListEntryList.count, 0);

        g_source = &m_source;
        g_reader = &m_reader;
        g_reads = &m_reads;
        g_playing = false;
        SetCacheReadServices(&kReadServices);
        SetSourceReaderServices(&kSources);
        SetPlaybackHooks(&kPlayback);

        // The window has the arrangement's 80x60 size and is visible, because Shown() reads its
        // pixels back through a window DC.
        g_monitor = CreateWindowExA(0, "STATIC", "monitor", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60, nullptr,
                                    nullptr, nullptr, nullptr);
        ASSERT_TRUE(g_monitor);
        VideoOutputServices services{};
        // The lambda reads g_monitor on each call, so a test can take the output away for a moment
        // by setting the global to null.
        services.getMonitorWindow = [] { return g_monitor; };
        SetVideoOutputServices(&services);
        RegisterEngineFrameRenderer();
    }
    void TearDown() override {
        // The worker threads go first: until they have ended, a read could still call the service
        // tables and write into m_reads, which are taken away next.
        DestroyCacheReaderThreads();
        DropThreadResults(nullptr, 1);
        SetCacheReadServices(nullptr);
        SetSourceReaderServices(nullptr);
        SetPlaybackHooks(nullptr);
        SetVideoOutputServices(nullptr);
        SetOutputFrameRenderer(nullptr);
        if (g_monitor)
            DestroyWindow(g_monitor);
        g_monitor = nullptr;
        // The drawing handle the monitor paints opened on the fixture's arrangement.
        CloseSampleDrawDib(&m_arrangement);
        // The node is a member of the fixture, so it must leave the global list before the fixture
        // is destroyed and before the sample base is freed.
        ListRemove(&m_arrangement.pi_Node, &SampleBase->sb_PLProjektList.count, 0);
        SaveSampleBase = *m_saved;
        VideoSettings = *m_video;
        FreeSampleBase();
    }
    // Reads the centre of the 80x60 window. One pixel is enough, since the test pictures have a
    // single colour.
    COLORREF Shown() {
        HDC dc = GetDC(g_monitor);
        const COLORREF c = GetPixel(dc, 40, 30);
        ReleaseDC(g_monitor, dc);
        return c;
    }
    // Fills the window with a grey that no paint in these tests produces. Shown() returning RGB(9,
    // 9, 9) afterwards proves that nothing was painted, which black could not.
    void Clear() {
        HDC dc = GetDC(g_monitor);
        RECT all{0, 0, 80, 60};
        HBRUSH grey = CreateSolidBrush(RGB(9, 9, 9));
        FillRect(dc, &all, grey);
        DeleteObject(grey);
        ReleaseDC(g_monitor, dc);
    }
    // Takes the lock itself, and std::mutex is not recursive, so a caller must not hold
    // m_reads.lock.
    size_t ReadCount() {
        std::lock_guard<std::mutex> g(m_reads.lock);
        return m_reads.positions.size();
    }

    std::unique_ptr<TSaveSampleBase> m_saved;
    std::unique_ptr<TVideoSettings> m_video;
    ProjektInfo m_arrangement{};
    ProjektInfo m_source{};
    SampleInfo m_track{};
    SampleInfo m_media{};
    PlayListEntry m_object{};
    FakeReader m_reader;
    Reads m_reads;
};

} // namespace

TEST_F(ObjectFramesTest, TheSourceIsReadInTheBackgroundAndTheObjectPaintedAgainOnceStored) {
    // The worker has to exist before the first paint, because this test expects the read to be
    // queued and not done on the spot.
    ASSERT_NE(GetCacheReaderThread(0, true), nullptr);
    PauseThreadedRequests(1, 0); // the read stays queued until the gate opens
    Clear();
    DrawPLEFrameToOutputThreaded(&m_object, 48000, 0); // one second into the clip
    // Painted at once without its source (black); the read waits on the worker.
    EXPECT_EQ(Shown(), RGB(0, 0, 0));
    FrameRequestKey key;
    // The key must match the one made by the paint: 48000 samples are 1000 ms, and the request
    // asks for 1001.
    MakeFrameRequestKey(&key, &m_source, 1001, 1);
    EXPECT_TRUE(IsFrameRequestQueued(key));
    // Asked again while queued: no second read.
    DrawPLEFrameToOutputThreaded(&m_object, 48000, 0);
    EXPECT_EQ(GetQueuedRequestCount(0), 1);

    // With the gate open the worker reads, and the finished read leads to a second paint. That
    // paint needs this thread's message loop, so the test pumps messages until the colour shows
    // instead of simply sleeping.
    PauseThreadedRequests(0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Shown() == kSourceColour; }));
    EXPECT_EQ(ReadCount(), 1u);
    {
        // The block ends the lock before the ReadCount() further down takes the same mutex.
        std::lock_guard<std::mutex> g(m_reads.lock);
        // The source millisecond as the engine asks its readers: one past the frame's start.
        EXPECT_EQ(m_reads.positions[0], 1001) << "source position in milliseconds";
    }

    // The stored frame answers the next paint at once, without reading.
    Clear();
    DrawPLEFrameToOutputThreaded(&m_object, 48000, 0);
    EXPECT_EQ(Shown(), kSourceColour);
    EXPECT_EQ(ReadCount(), 1u);
    EXPECT_EQ(GetQueuedRequestCount(0), 0);

    // The next frame: the nearest stored one shows at once while the exact one is queued.
    PauseThreadedRequests(1, 0);
    Clear();
    // One frame later: 49920 samples are 1040 ms, so the exact request is for 1041, which is frame
    // 26 and not the stored frame 25.
    DrawPLEFrameToOutputThreaded(&m_object, 48000 + 1920, 0);
    EXPECT_EQ(Shown(), kSourceColour);
    MakeFrameRequestKey(&key, &m_source, 1041, 1);
    EXPECT_TRUE(IsFrameRequestQueued(key));
    // Cancelled before the gate opens, otherwise the worker would start the queued read while the
    // test is ending.
    CancelAllThreadedRequests(0);
    PauseThreadedRequests(0, 0);
}

TEST_F(ObjectFramesTest, TheBackgroundReadFollowsTheObjectsSpeedAndDirection) {
    // Ten seconds of source on the timeline at a speed (the stretched source range is the
    // original one over the speed), forwards or backwards; the millisecond read at one second.
    struct Case {
        float speed;
        bool reverse;
        int64_t read;
    };
    const Case cases[] = {
        {2.0f, false, 2001},
        {0.5f, false, 501},
        {2.0f, true, 8001}, // five seconds long, one second before its end: source second 8
        {1.0f, true, 9001},
    };
    ASSERT_NE(GetCacheReaderThread(0, true), nullptr);
    SetNewObjectEffectDefaults(&m_object);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << (c.reverse ? " reverse" : ""));
        // Frames stored by the case before could answer this paint without a read, and the wait
        // for one read would then never end.
        DropThreadResults(nullptr, 1);
        {
            std::lock_guard<std::mutex> g(m_reads.lock);
            m_reads.positions.clear();
        }
        // Speed 2 turns 480000 into 240000 and speed 0.5 turns it into 960000. Forwards, position
        // 48000 then reads 48000 x 2 = 96000, or 2000 ms. Backwards at speed 2 it reads (240000 -
        // 48000) x 2 = 384000, or 8000 ms. The request adds one millisecond to each.
        const int32_t stretched = int32_t(std::lround(480000 / c.speed));
        m_object.ple_TimeFactor = c.speed;
        m_object.ple_EndSample = stretched;
        m_object.ple_EndZeit = m_object.ple_TempEndZeit = stretched;
        if (c.reverse)
            SFXSetActive(&m_object, FX_REVERSE);
        else
            SFXSetPassive(&m_object, FX_REVERSE);
        DrawPLEFrameToOutputThreaded(&m_object, 48000, 0);
        ASSERT_TRUE(PumpUntil([&] { return ReadCount() == 1; }));
        // Locked only after the wait, because the condition calls ReadCount(), which takes this
        // mutex, and the worker needs it to record its read.
        std::lock_guard<std::mutex> g(m_reads.lock);
        EXPECT_EQ(m_reads.positions[0], c.read);
    }
}

TEST_F(ObjectFramesTest, ASlowerSpeedGrowsTheMovieCountsAChangeAndIsReadAtTheSpeed) {
    // Keeps the objects reported as changed, in order, so the test can check both which object was
    // reported and how often.
    struct Changes : IObjectListener {
        void OnObjectEvent(int, TProgramEvent event, ProjektInfo*, PlayListEntry* object, intptr_t) override {
            if (event == PE_OBJECT_CHANGED)
                changed.push_back(object);
        }
        std::vector<PlayListEntry*> changed;
    } changes;
    CGeneralProgramListenerAccu accu;
    accu.AddObjectListener(&changes);
    SetProgramListenerAccu(&accu);
    // The movie ends exactly where the object does, so a longer object has to push its end out.
    m_arrangement.pi_Size = 480000;
    const int32_t count = m_arrangement.pi_ChangeCount;

    // Half speed doubles the length: 480000 / 0.5 = 960000. The movie's size, its change count and
    // the listeners have to follow in the same call.
    EXPECT_TRUE(SetObjectPlaybackSpeed(&m_object, nullptr, 0.5, &m_arrangement));
    EXPECT_EQ(m_object.ple_EndZeit, 960000);
    EXPECT_EQ(m_arrangement.pi_Size, 960000) << "the movie holds the slower object";
    EXPECT_EQ(m_arrangement.pi_ChangeCount, count + 1);
    EXPECT_EQ(changes.changed, std::vector<PlayListEntry*>{&m_object});
    // The same speed again changes nothing.
    EXPECT_TRUE(SetObjectPlaybackSpeed(&m_object, nullptr, 0.5, &m_arrangement));
    EXPECT_EQ(m_arrangement.pi_ChangeCount, count + 1);
    EXPECT_EQ(changes.changed.size(), 1u);
    // The accumulator and the listener are locals, so the global pointer is cleared before they
    // go. The checks above are all EXPECTs, so a failed one still reaches this line.
    SetProgramListenerAccu(nullptr);

    // Twelve seconds into the object: its source's sixth second.
    ASSERT_NE(GetCacheReaderThread(0, true), nullptr);
    // 12 x 48000 = 576000 on the timeline, times 0.5 is 288000 in the source, which is 6000 ms and
    // so a request for 6001. The position lies beyond the object's old end at 480000.
    DrawPLEFrameToOutputThreaded(&m_object, 12 * 48000, 0);
    ASSERT_TRUE(PumpUntil([&] { return ReadCount() == 1; }));
    std::lock_guard<std::mutex> g(m_reads.lock);
    EXPECT_EQ(m_reads.positions[0], 6001);
}

TEST_F(ObjectFramesTest, NothingIsPaintedOrQueuedWhilePlayingOrWithoutThreading) {
    struct Case {
        bool playing;
        int32_t threading;
        bool queued;
        bool painted;
    };
    const Case cases[] = {
        {true, THREADING_ON | THREADING_ENGINE_FRAMES, false, false},
        {false, THREADING_ON, false, true},            // read synchronously (no reader: black)
        {false, THREADING_ENGINE_FRAMES, false, true}, // "Use Threading" off
        {false, THREADING_ON | THREADING_ENGINE_FRAMES, true, true},
    };
    // The worker is there in every case, so a request that is not queued is down to playback or
    // the flags and not to a lacking thread.
    ASSERT_NE(GetCacheReaderThread(0, true), nullptr);
    for (const Case& c : cases) {
        CancelAllThreadedRequests(0);
        // While paused, a queued request stays in the queue, where the key can find it. It also
        // keeps the source's colour from arriving before the pixel is checked.
        PauseThreadedRequests(1, 0);
        g_playing = c.playing;
        SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = c.threading;
        Clear();
        DrawPLEFrameToOutputThreaded(&m_object, 0, 0);
        FrameRequestKey key;
        // Position 0 is asked for as millisecond 1, by the same one millisecond offset as in the
        // other tests.
        MakeFrameRequestKey(&key, &m_source, 1, 1);
        EXPECT_EQ(IsFrameRequestQueued(key), c.queued) << c.playing << " " << c.threading;
        // Black means painted without a source picture, while the grey from Clear() means not
        // painted at all.
        EXPECT_EQ(Shown() == RGB(0, 0, 0), c.painted) << c.playing << " " << c.threading;
    }
    CancelAllThreadedRequests(0);
    PauseThreadedRequests(0, 0);
}

TEST_F(ObjectFramesTest, TheRepaintCallbackAnswers) {
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{80, 60}, -1.0, 0);
    // Never added to the list of arrangements, so to the callback it looks like one that was
    // closed while the frame was being prepared.
    ProjektInfo closed{};
    struct Case {
        const char* name;
        ProjektInfo* arrangement; // null: no engine
        bool playing;
        bool heldElsewhere;
        bool output;
        HRESULT result;
        // The default lets the other rows leave this field out; only the last one sets it.
        bool objectGone = false;
    };
    // The rows differ from the "painted" one in the condition they test. The answer 1 for a held
    // engine is S_FALSE, a success code, so the results are compared exactly and not with
    // SUCCEEDED.
    const Case cases[] = {
        {"no engine", nullptr, false, false, true, E_UNEXPECTED},
        {"playing", &m_arrangement, true, false, true, E_UNEXPECTED},
        {"arrangement closed", &closed, false, false, true, E_INVALIDARG},
        {"engine held elsewhere", &m_arrangement, false, true, true, 1},
        {"no output to paint into", &m_arrangement, false, false, false, E_FAIL},
        {"painted", &m_arrangement, false, false, true, S_OK},
        {"object deleted meanwhile", &m_arrangement, false, false, true, E_INVALIDARG, true},
    };
    IWOXVideoAllocator* allocator = nullptr;
    ASSERT_TRUE(SUCCEEDED(GetGlobalVideoAllocator(&allocator)) && allocator);
    for (const Case& c : cases) {
        g_playing = c.playing;
        CVideoEngine* engine =
            c.arrangement ? CreateVideoEngine(c.arrangement, 0, &request, 0, allocator, nullptr) : nullptr;
        if (c.objectGone) {
            // The engine gets an entry for the object while it is still on the track, and the
            // object is unlinked afterwards. The callback must notice this before it uses the
            // entry.
            ASSERT_NE(engine->AddRenderEntry(&m_object, &m_track, 0), nullptr);
            ListRemove(&m_object.ple_Node, &m_track.si_PlayListEntryList.count, 0);
        }
        CDrawRealTimeBMPandAviForObjectCB* cb = CreateDrawForObjectCallback(engine, true);
        ASSERT_NE(cb, nullptr);
        EXPECT_EQ(cb->References(), 1);
        // Creating the engine gave this test one reference and the callback holds another.
        // Dropping ours leaves the callback as sole owner; in the "held elsewhere" case it is kept
        // until after the call, which is what makes the callback answer 1.
        if (engine && !c.heldElsewhere)
            engine->Release(); // the callback's reference alone
        Clear();
        const HWND monitor = g_monitor;
        if (!c.output)
            g_monitor = nullptr;
        EXPECT_EQ(cb->OnFrameReady(nullptr, nullptr, 0, 0), c.result) << c.name;
        // The window is put back before Shown() needs it, and TearDown needs it too in order to
        // destroy it.
        g_monitor = monitor;
        if (c.result == S_OK)
            EXPECT_EQ(Shown(), RGB(0, 0, 0)) << "the empty engine paints black";
        else
            EXPECT_EQ(Shown(), RGB(9, 9, 9)) << c.name;
        if (engine && c.heldElsewhere)
            engine->Release();
        // Links the object in again, so the track is as SetUp left it.
        if (c.objectGone)
            ListAddTail(&m_track.si_PlayListEntryList.list, &m_object.ple_Node,
                        &m_track.si_PlayListEntryList.count, 0);
        EXPECT_EQ(cb->Release(), 0u);
    }
    allocator->Release();
    // With false the callback starts at zero references and the taker adds the first, whereas true
    // above started it at one.
    CDrawRealTimeBMPandAviForObjectCB* taken = CreateDrawForObjectCallback(nullptr, false);
    EXPECT_EQ(taken->References(), 0);
    EXPECT_EQ(taken->AddRef(), 1u);
    EXPECT_EQ(taken->Release(), 0u);
}

// The media files' side of the threaded requests on an ffmpeg-made clip: frame numbers at the rate
// ffprobe reports, the worker's read equal to ffmpeg's decode, the project found by its reader.
TEST(EngineSourceReaders, FrameNumbersReadsAndProjectsAgreeWithFfmpeg) {
    using namespace avifixtures;
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.avi");
    // A row of 66 pixels has 198 bytes, which is not a multiple of four, so the clip also covers
    // padded rows.
    ASSERT_TRUE(MakeAvi(path, "testsrc=size=66x48:rate=30:duration=1", "-c:v rawvideo -pix_fmt bgr24"));
    const double rate = Rational(Probe(path)["r_frame_rate"]);
    ASSERT_GT(rate, 0.0);
    ASSERT_EQ(InitSampleBase(), 1);
    RegisterVideoFrameRequestServices();
    IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
    ASSERT_NE(plugIn, nullptr);
    IWOXVideoStream* stream = nullptr;
    plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
    // The stream interface holds its own reference, so the plug-in pointer can be released here
    // before the stream is used.
    plugIn->Release();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ProjektInfo source{};
    source.pi_Type = PI_TYPE_WAVE;
    source.pi_VideoReader = stream;
    const SourceReaderServices* services = GetEngineSourceReaderServices();

    for (int64_t ms : {int64_t{0}, int64_t{33}, int64_t{34}, int64_t{500}, int64_t{999}}) {
        // Starts at -1 for each time, so a service that returns true without writing a frame
        // number fails the comparison.
        int64_t frame = -1;
        ASSERT_TRUE(services->frameNumberOf(&source, ms, &frame)) << ms;
        // At 30 frames a second 33 ms gives 0.99 and frame 0, 34 ms gives 1.02 and frame 1, and
        // 999 ms gives frame 29. The small addend keeps 500 ms, exactly 15, from falling to 14
        // through rounding.
        EXPECT_EQ(frame, static_cast<int64_t>(std::floor(ms * rate / 1000.0 + 1e-6))) << ms;
    }
    int64_t frame = -1;
    ProjektInfo readerless{};
    EXPECT_FALSE(services->frameNumberOf(&readerless, 0, &frame));

    // The worker's read of 500 ms is ffmpeg's frame 15.
    IUnknown* reader = services->readerOf(&source);
    ASSERT_EQ(reader, stream);
    IWOXVideoFrame* read = GetEngineCacheReadServices()->readRGB24Frame(reader, 500, __FILE__, __LINE__);
    ASSERT_NE(read, nullptr);
    const Bytes expected = FfmpegFrame(dir, path, 15);
    ASSERT_EQ(expected.size(), size_t{66 * 48 * 3});
    const BITMAPINFOHEADER* h = read->GetBitmapInfo();
    ASSERT_EQ(h->biWidth, 66);
    const LONG rows = std::abs(h->biHeight);
    ASSERT_EQ(rows, 48);
    // Rows in the frame are padded to four bytes, 198 to 200, while ffmpeg's rows follow each
    // other without a gap. The comparison therefore steps by different widths and leaves the two
    // padding bytes out.
    const size_t stride = (66 * 3 + 3) & ~3u;
    size_t differing = 0;
    for (LONG y = 0; y < rows; ++y) {
        // A positive biHeight means the rows are stored bottom up, so picture row 0 is stored row
        // 47. A negative one means top down, and the row number is used as it is.
        const BYTE* row = read->GetBits() + stride * size_t(h->biHeight > 0 ? rows - 1 - y : y);
        differing += std::memcmp(row, expected.data() + size_t(y) * 66 * 3, 66 * 3) != 0;
    }
    EXPECT_EQ(differing, 0u);
    read->Release();

    EXPECT_EQ(services->projectOfReader(reader), nullptr) << "not a listed media file";
    ListAddTail(&SampleBase->sb_ProjektList.list, &source.pi_Node, &SampleBase->sb_ProjektList.count, 0);
    EXPECT_EQ(services->projectOfReader(reader), &source);
    // The source is a local, so it has to leave the global list before it goes out of scope and
    // before the sample base is freed.
    ListRemove(&source.pi_Node, &SampleBase->sb_ProjektList.count, 0);
    reader->Release();
    stream->Release();
    FreeSampleBase();
}
