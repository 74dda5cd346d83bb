// The frame-composing engine on arrangements of ffmpeg-made AVI clips read through reader
// wrappers: which objects are fetched, cross-fades against numpy (crossfade_check.py), covered
// clips never asked, black frames when nothing shows, and one caller at a time.
#include "video/VideoEngine.h"

#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "../Formate/import/AviFixtures.h"
#include "TestSupport.h"
#include "model/EffectPointsText.h"
#include "model/EffectPointsServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "frames/bm_lpbi.h"
#include "video/Video1.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

using namespace avifixtures;

namespace {

const int kW = 66, kH = 48; // 66: rows need padding, and the cross-fade takes its plain loop

// One arrangement with tracks of clips, and the readers of the clips' source projects.
struct Arrangement {
    std::unique_ptr<ProjektInfo> arrangement = std::make_unique<ProjektInfo>();
    std::deque<SampleInfo> tracks;
    std::deque<SampleInfo> media;
    std::deque<ProjektInfo> sources;
    std::deque<PlayListEntry> objects;

    Arrangement() {
        CountedListInit(&arrangement->pi_SampleInfoList);
        arrangement->pi_Periods = 48000;
        arrangement->pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
    }
    ~Arrangement();

    SampleInfo* Track(uint32_t flags = 0) {
        SampleInfo& t = tracks.emplace_back();
        t.si_MixerBlock.tf_Flags = flags;
        CountedListInit(&t.si_PlayListEntryList);
        ListAddTail(&arrangement->pi_SampleInfoList.list, &t.si_Node, &arrangement->pi_SampleInfoList.count, 0);
        return &t;
    }
    // An object of kind on the track over [start, end) samples, reading path (may be empty).
    PlayListEntry* Clip(SampleInfo* track, const std::string& path, int32_t start, int32_t end,
                        uint32_t kind = SI_VIDEO, uint32_t pictureFlags = GRAPHIC_SOLID, uint32_t flags = 0) {
        SampleInfo& m = media.emplace_back();
        m.si_Flags = kind;
        ProjektInfo& source = sources.emplace_back();
        source.pi_Periods = 48000;
        PlayListEntry& o = objects.emplace_back();
        o.ple_Sample = &m;
        o.ple_PI = &source;
        o.ple_StartZeit = start;
        o.ple_EndZeit = o.ple_TempEndZeit = end;
        o.ple_EndSample = o.ple_OrigEndSample = end - start; // from the start of its source
        o.ple_PictureFlags = pictureFlags;
        o.ple_Volume = PLE_DEFAULT_VOLUME;
        o.ple_Flags = flags;
        ListAddTail(&track->si_PlayListEntryList.list, &o.ple_Node, &track->si_PlayListEntryList.count, 0);
        if (!path.empty())
            Open(&source, path);
        return &o;
    }
    static void Open(ProjektInfo* source, const std::string& path);
};

// The readers of the source projects, and how often the engine asked for each.
std::mutex g_lock;
std::map<const ProjektInfo*, IWOXVideoStream*> g_readers;
std::map<const ProjektInfo*, int> g_asked;
std::function<void()> g_onLookup;

IUnknown* Lookup(const ProjektInfo* source) {
    std::function<void()> hook;
    IWOXVideoStream* reader = nullptr;
    {
        std::lock_guard lock(g_lock);
        ++g_asked[source];
        hook = g_onLookup;
        auto it = g_readers.find(source);
        if (it != g_readers.end())
            reader = it->second;
    }
    if (hook)
        hook();
    if (reader)
        reader->AddRef();
    return reader;
}

void Arrangement::Open(ProjektInfo* source, const std::string& path) {
    IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
    ASSERT_NE(plugIn, nullptr);
    IWOXVideoStream* stream = nullptr;
    plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
    plugIn->Release();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    std::lock_guard lock(g_lock);
    g_readers[source] = stream;
}

Arrangement::~Arrangement() {
    std::lock_guard lock(g_lock);
    for (ProjektInfo& s : sources) {
        auto it = g_readers.find(&s);
        if (it != g_readers.end()) {
            it->second->Release();
            g_readers.erase(it);
        }
        g_asked.erase(&s);
    }
}

int Asked(const PlayListEntry* o) {
    std::lock_guard lock(g_lock);
    auto it = g_asked.find(o->ple_PI);
    return it == g_asked.end() ? 0 : it->second;
}

VideoFrameRequest Request(const GUID& subtype = MEDIASUBTYPE_RGB24, int w = kW, int h = kH) {
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, subtype, SIZE{w, h}, -1.0, 0);
    return r;
}

struct Frame {
    IWOXVideoFrame* p = nullptr;
    explicit Frame(IWOXVideoFrame* f) : p(f) {}
    ~Frame() {
        if (p)
            p->Release();
    }
};

// A bottom-up 24-bit frame as top-down packed rows.
Bytes TopDown(IWOXVideoFrame* f) {
    const BITMAPINFOHEADER* h = f->GetBitmapInfo();
    const BYTE* bits = f->GetBits();
    const int w = h->biWidth, rows = h->biHeight, stride = (3 * w + 3) & ~3;
    Bytes out;
    for (int y = rows - 1; y >= 0; --y)
        out.insert(out.end(), bits + y * stride, bits + y * stride + 3 * w);
    return out;
}

class VideoEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterVideoFrameRequestServices();
        SetVideoSourceReaderLookup(&Lookup);
        if (!HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg missing";
    }
    void TearDown() override {
        std::lock_guard lock(g_lock);
        g_onLookup = nullptr;
    }
    // A 2 s clip at 25 fps of the lavfi source.
    std::string MakeClip(const std::string& name, const std::string& source) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(MakeAvi(path, source + "=size=" + std::to_string(kW) + "x" + std::to_string(kH) +
                                      ":rate=25:duration=2",
                            "-c:v rawvideo -pix_fmt bgr24"));
        return path;
    }
    testsupport::ScopedTempDir dir;
};

} // namespace

TEST_F(VideoEngineTest, CrossFadeOfTwoClipsEqualsNumpyAndACoverHidesThem) {
    const std::string a = MakeClip("a.avi", "testsrc"), b = MakeClip("b.avi", "smptebars"),
                      c = MakeClip("c.avi", "rgbtestsrc");
    // position (samples), lower clip's frame, upper clip's frame, upper share.
    struct Case {
        int32_t position;
        int lowerFrame, upperFrame, upperShare;
    };
    const Case cases[] = {{36000, 18, 18, 128}, {30000, 15, 15, 64}, {45000, 23, 23, 224}};
    for (const bool covered : {false, true}) {
        Arrangement arr;
        SampleInfo* track = arr.Track();
        PlayListEntry* lower = arr.Clip(track, a, 0, 48000, SI_VIDEO, GRAPHIC_SOLID, 0x80u);
        // The upper clip starts 500 ms into its source.
        PlayListEntry* upper = arr.Clip(track, b, 24000, 72000, SI_VIDEO, GRAPHIC_SOLID, 0x100u);
        upper->ple_StartSample = upper->ple_OrigStartSample = 24000;
        upper->ple_EndSample = upper->ple_OrigEndSample = 72000;
        PlayListEntry* top = covered ? arr.Clip(arr.Track(), c, 0, 96000) : nullptr;
        for (const Case& k : cases) {
            SCOPED_TRACE(k.position);
            const VideoFrameRequest request = Request();
            Frame f(GetVideoFrameFromVIP(arr.arrangement.get(), k.position, &request, 0, nullptr, nullptr));
            ASSERT_NE(f.p, nullptr);
            ASSERT_EQ(f.p->GetBitmapInfo()->biWidth, kW);
            ASSERT_EQ(f.p->GetBitmapInfo()->biHeight, kH);
            const Bytes got = TopDown(f.p);
            if (covered) {
                EXPECT_EQ(got, FfmpegFrame(dir, c, k.position * 25 / 48000));
                continue;
            }
            const std::string raw = dir.file("engine.raw");
            WriteBytes(raw, got);
            const std::string cmd = "/usr/bin/python3 " MOVANTO_SOURCE_DIR "/tests/movanto/video/crossfade_check.py " +
                                    a + " " + std::to_string(k.lowerFrame) + " " + b + " " +
                                    std::to_string(k.upperFrame) + " " + std::to_string(256 - k.upperShare) + " " +
                                    std::to_string(k.upperShare) + " " + std::to_string(kW) + " " +
                                    std::to_string(kH) + " " + raw;
            EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
        }
        if (covered) {
            EXPECT_EQ(Asked(lower), 0);
            EXPECT_EQ(Asked(upper), 0);
            EXPECT_EQ(Asked(top), 3);
        } else {
            EXPECT_EQ(Asked(lower), 3);
            EXPECT_EQ(Asked(upper), 3);
        }
    }
}

TEST_F(VideoEngineTest, AFullFrameSolidClipHidesTheClipsBelowOnlyAtFullOpacity) {
    const std::string a = MakeClip("a.avi", "testsrc"), b = MakeClip("b.avi", "smptebars"),
                      c = MakeClip("c.avi", "rgbtestsrc");
    // The top clip's volume and the arrangement's video level make its opacity; the middle clip is
    // at half opacity throughout.
    struct Case {
        int32_t topVolume, videoLevel;
        bool hides;
    };
    const Case cases[] = {
        {PLE_DEFAULT_VOLUME, ARRANGEMENT_VIDEO_LEVEL_FULL, true},
        {PLE_DEFAULT_VOLUME - 1, ARRANGEMENT_VIDEO_LEVEL_FULL, true}, // 255.996 of 256 rounds to full
        {32768, ARRANGEMENT_VIDEO_LEVEL_FULL, false},
        {0, ARRANGEMENT_VIDEO_LEVEL_FULL, false}, // left at zero the top clip shows nothing
        {PLE_DEFAULT_VOLUME, 0, false},           // every layer at half level
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(&k - cases);
        Arrangement arr;
        arr.arrangement->pi_VideoLevel = k.videoLevel;
        PlayListEntry* bottom = arr.Clip(arr.Track(), a, 0, 96000);
        PlayListEntry* middle = arr.Clip(arr.Track(), b, 0, 96000);
        middle->ple_Volume = 32768; // half opacity: the bottom clip shows through
        PlayListEntry* top = arr.Clip(arr.Track(), c, 0, 96000);
        top->ple_Volume = k.topVolume;
        const VideoFrameRequest request = Request();
        Frame f(GetVideoFrameFromVIP(arr.arrangement.get(), 24000, &request, 0, nullptr, nullptr));
        ASSERT_NE(f.p, nullptr);
        if (k.hides)
            EXPECT_EQ(TopDown(f.p), FfmpegFrame(dir, c, 12));
        EXPECT_EQ(Asked(bottom), k.hides ? 0 : 1);
        EXPECT_EQ(Asked(middle), k.hides ? 0 : 1);
        EXPECT_EQ(Asked(top), 1);
    }
}

TEST_F(VideoEngineTest, WhichTracksAndObjectsTakePart) {
    const std::string a = MakeClip("a.avi", "testsrc"), b = MakeClip("b.avi", "smptebars");
    // Track 1 flags, track 2 flags, preview bit on the upper object: which clip shows (0 none).
    struct Case {
        uint32_t lowerTrack, upperTrack;
        bool previewLower;
        uint32_t upperObjectFlags;
        int shows; // 1 lower, 2 upper, 0 black
    };
    const Case cases[] = {
        {0, 0, false, 0, 2},            // the upper opaque clip covers the lower one
        {0, 0x1, false, 0, 1},          // video off on the upper track
        {0x4, 0, false, 0, 1},          // the lower track alone is solo
        {0x1, 0x1, false, 0, 0},        // both off: nothing visible
        {0, 0, true, 0, 1},             // a preview object: only preview objects show
        {0, 0, false, PLE_FLAG_20000, 1}, // a hidden object is left out
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(&k - cases);
        Arrangement arr;
        PlayListEntry* lower = arr.Clip(arr.Track(k.lowerTrack), a, 0, 96000);
        PlayListEntry* upper = arr.Clip(arr.Track(k.upperTrack), b, 0, 96000, SI_VIDEO, GRAPHIC_SOLID,
                                        k.upperObjectFlags);
        if (k.previewLower)
            lower->ple_EditFlags |= 0x20u;
        const VideoFrameRequest request = Request();
        Frame f(GetVideoFrameFromVIP(arr.arrangement.get(), 24000, &request, 0, nullptr, nullptr));
        ASSERT_NE(f.p, nullptr);
        const Bytes got = TopDown(f.p);
        if (k.shows == 0)
            EXPECT_EQ(got, Bytes(size_t(3 * kW * kH), 0));
        else
            EXPECT_EQ(got, FfmpegFrame(dir, k.shows == 1 ? a : b, 12));
        EXPECT_EQ(Asked(lower), k.shows == 1 ? 1 : 0);
        EXPECT_EQ(Asked(upper), k.shows == 2 ? 1 : 0);
    }
}

TEST_F(VideoEngineTest, NothingVisibleGivesABlackFrameOfTheRequest) {
    // Request format, what lies at the position: the frame's compression and bit depth.
    struct Case {
        const GUID* subtype;
        bool effectObjectOnly;
        DWORD compression;
        WORD bits;
    };
    const Case cases[] = {
        {&MEDIASUBTYPE_RGB24, false, BI_RGB, 24},
        {&MEDIASUBTYPE_YUY2, false, FOURCC_YUY2, 16},
        {&MEDIASUBTYPE_RGB24, true, BI_RGB, 24},
    };
    for (const Case& k : cases) {
        Arrangement arr;
        SampleInfo* track = arr.Track();
        arr.Clip(track, "", 96000, 120000); // lies later
        if (k.effectObjectOnly)
            arr.Clip(arr.Track(), "", 0, 48000, SI_EFFECTLIB, 0);
        const VideoFrameRequest request = Request(*k.subtype, 64, 48);
        Frame f(GetVideoFrameFromVIP(arr.arrangement.get(), 1000, &request, 0, nullptr, nullptr));
        ASSERT_NE(f.p, nullptr);
        const BITMAPINFOHEADER* h = f.p->GetBitmapInfo();
        EXPECT_EQ(h->biWidth, 64);
        EXPECT_EQ(h->biHeight, 48);
        EXPECT_EQ(h->biCompression, k.compression);
        EXPECT_EQ(h->biBitCount, k.bits);
        if (k.bits == 24) {
            const Bytes got = TopDown(f.p);
            EXPECT_EQ(got, Bytes(got.size(), 0));
        }
    }
}

TEST_F(VideoEngineTest, EveryFrameFollowsTheArrangementAsItIsNow) {
    // The door keeps its engine between frames: each frame must still show the arrangement it is
    // asked for as that arrangement is at the call, in the call's request.
    const std::string a = MakeClip("a.avi", "testsrc"), b = MakeClip("b.avi", "smptebars");
    const Bytes showsA = FfmpegFrame(dir, a, 12), showsB = FfmpegFrame(dir, b, 12),
                black(size_t(3 * kW * kH), 0);
    Arrangement arr, other;
    PlayListEntry* lower = arr.Clip(arr.Track(), a, 0, 96000);
    other.Clip(other.Track(), b, 0, 96000);
    const auto shows = [](Arrangement& which, const VideoFrameRequest& request) {
        Frame f(GetVideoFrameFromVIP(which.arrangement.get(), 24000, &request, 0, nullptr, nullptr));
        return f.p ? TopDown(f.p) : Bytes();
    };
    const VideoFrameRequest request = Request();
    EXPECT_EQ(shows(arr, request), showsA);
    SampleInfo* upperTrack = arr.Track();
    arr.Clip(upperTrack, b, 0, 96000); // an opaque clip on a new track covers the first
    EXPECT_EQ(shows(arr, request), showsB);
    upperTrack->si_MixerBlock.tf_Flags = 0x1u; // its picture switched off
    EXPECT_EQ(shows(arr, request), showsA);
    EXPECT_EQ(shows(other, request), showsB);
    lower->ple_StartZeit = 48000; // moved after the position: nothing shows
    EXPECT_EQ(shows(arr, request), black);
    const VideoFrameRequest smaller = Request(MEDIASUBTYPE_RGB24, 32, 24);
    Frame f(GetVideoFrameFromVIP(other.arrangement.get(), 24000, &smaller, 0, nullptr, nullptr));
    ASSERT_NE(f.p, nullptr);
    EXPECT_EQ(f.p->GetBitmapInfo()->biWidth, 32);
    EXPECT_EQ(f.p->GetBitmapInfo()->biHeight, 24);
}

TEST_F(VideoEngineTest, ARenderThreadTakesTheEndsAndLeavesTheTemporaryEndsToTheGuiThread) {
    // The temporary ends are the GUI thread's (its searches and snapping write and read them while
    // the renderer works on its own thread): the renderer takes an object's end as it is and never
    // writes the temporary one. The thread checker sees any write of it on the render thread.
    const std::string a = MakeClip("a.avi", "testsrc");
    const Bytes showsA = FfmpegFrame(dir, a, 12), black(size_t(3 * kW * kH), 0);
    Arrangement arr;
    SampleInfo* track = arr.Track();
    PlayListEntry* clip = arr.Clip(track, a, 0, 96000);
    clip->ple_EndZeit = 48000; // cut to 1 s by an edit that has not gone over the temporary ends yet
    const VideoFrameRequest request = Request();
    const auto shows = [&](int32_t position) {
        Frame f(GetVideoFrameFromVIP(arr.arrangement.get(), position, &request, 0, nullptr, nullptr));
        return f.p ? TopDown(f.p) : Bytes();
    };
    std::thread([&] { EXPECT_EQ(shows(72000), black); }).join();
    EXPECT_EQ(clip->ple_TempEndZeit, 96000); // left as the GUI thread had it

    // Relaxed atomics only: they order nothing, so the checker still sees every pair of accesses.
    std::atomic<int> rendered{0}, looks{0};
    std::thread renderer([&] {
        while (looks.load(std::memory_order_relaxed) == 0)
            std::this_thread::yield();
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(shows(24000), showsA);
            EXPECT_EQ(shows(72000), black); // after the end, before the stale temporary end
            rendered.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // Meanwhile the GUI thread snaps to the clip's end and looks for the object under the mouse.
    while (rendered.load(std::memory_order_relaxed) < 20) {
        EXPECT_EQ(FindObjectAtPosWithFlags(arr.arrangement.get(), 60000, KIND_VIDEO), nullptr);
        EXPECT_EQ(SnapDeltaToTrackEdges(arr.arrangement.get(), track, 47000, INT32_MAX, 0), 1000);
        clip->ple_TempEndZeit = 96000; // and stretches it again, as a drag does
        looks.fetch_add(1, std::memory_order_relaxed);
    }
    renderer.join();
    EXPECT_EQ(clip->ple_TempEndZeit, 96000); // the GUI thread's last value
    EXPECT_EQ(clip->ple_EndZeit, 48000);
}

TEST_F(VideoEngineTest, RefusesBadArgumentsAndAClipWithoutReader) {
    Arrangement arr;
    PlayListEntry* clip = arr.Clip(arr.Track(), "", 0, 48000); // no reader: its frame cannot be had
    const VideoFrameRequest good = Request();
    VideoFrameRequest bad = Request();
    bad.height = 0;
    EXPECT_EQ(GetVideoFrameFromVIP(nullptr, 0, &good, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetVideoFrameFromVIP(arr.arrangement.get(), 0, &bad, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetVideoFrameFromVIP(arr.arrangement.get(), 0, nullptr, 0, nullptr, nullptr), nullptr);
    Frame f(GetVideoFrameFromVIP(arr.arrangement.get(), 100, &good, 0, nullptr, nullptr));
    ASSERT_NE(f.p, nullptr);
    EXPECT_EQ(Asked(clip), 1);
    const Bytes got = TopDown(f.p);
    EXPECT_EQ(got, Bytes(got.size(), 0));
}

TEST_F(VideoEngineTest, SameThreadReentryIsRefusedOtherThreadsWait) {
    const std::string a = MakeClip("a.avi", "testsrc");
    Arrangement arr;
    arr.Clip(arr.Track(), a, 0, 96000);
    const VideoFrameRequest request = Request();
    const Bytes expected = FfmpegFrame(dir, a, 12);

    // Asked again from inside the engine, on the same thread: null at once.
    std::atomic<int> inner{-1};
    {
        std::lock_guard lock(g_lock);
        g_onLookup = [&] {
            if (inner.load() == -1) {
                IWOXVideoFrame* again = GetVideoFrameFromVIP(arr.arrangement.get(), 24000, &request, 0, nullptr,
                                                             nullptr);
                inner = again ? 1 : 0;
                if (again)
                    again->Release();
            }
        };
    }
    {
        Frame f(GetVideoFrameFromVIP(arr.arrangement.get(), 24000, &request, 0, nullptr, nullptr));
        ASSERT_NE(f.p, nullptr);
        EXPECT_EQ(TopDown(f.p), expected);
        EXPECT_EQ(inner.load(), 0);
    }

    // A second thread arriving while the first is inside waits and then gets its frame.
    std::promise<void> inside, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    {
        std::lock_guard lock(g_lock);
        g_onLookup = [&] {
            if (first.exchange(false)) {
                inside.set_value();
                released.wait();
            }
        };
    }
    auto one = std::async(std::launch::async, [&] {
        return GetVideoFrameFromVIP(arr.arrangement.get(), 24000, &request, 0, nullptr, nullptr);
    });
    inside.get_future().wait();
    auto two = std::async(std::launch::async, [&] {
        return GetVideoFrameFromVIP(arr.arrangement.get(), 24000, &request, 0, nullptr, nullptr);
    });
    while (CountVideoEngineWaiters() == 0)
        std::this_thread::yield();
    release.set_value();
    for (IWOXVideoFrame* got : {one.get(), two.get()}) {
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(TopDown(got), expected);
        got->Release();
    }
}

TEST_F(VideoEngineTest, TransitionObjectWithoutEffectHostShowsAPlainCrossFade) {
    const std::string a = MakeClip("a.avi", "testsrc"), b = MakeClip("b.avi", "smptebars");
    Arrangement arr;
    PlayListEntry* outgoing = arr.Clip(arr.Track(), a, 0, 96000);
    SampleInfo* effectTrack = arr.Track();
    PlayListEntry* effect = arr.Clip(effectTrack, "", 24000, 72000, SI_EFFECTLIB, 0);
    SampleInfo* upperTrack = arr.Track();
    PlayListEntry* incoming = arr.Clip(upperTrack, b, 24000, 96000);
    // position, outgoing frame, incoming frame, incoming share of the transition's span.
    struct Case {
        int32_t position;
        int out, in, share;
    };
    for (const Case& k : {Case{36000, 18, 6, 64}, Case{60000, 31, 22, 192}}) {
        SCOPED_TRACE(k.position);
        const VideoFrameRequest request = Request();
        Frame f(GetVideoFrameFromVIP(arr.arrangement.get(), k.position, &request, 0, nullptr, nullptr));
        ASSERT_NE(f.p, nullptr);
        const std::string raw = dir.file("engine.raw");
        WriteBytes(raw, TopDown(f.p));
        const std::string cmd = "/usr/bin/python3 " MOVANTO_SOURCE_DIR "/tests/movanto/video/crossfade_check.py " + a +
                                " " + std::to_string(k.out) + " " + b + " " + std::to_string(k.in) + " " +
                                std::to_string(256 - k.share) + " " + std::to_string(k.share) + " " +
                                std::to_string(kW) + " " + std::to_string(kH) + " " + raw;
        EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
    }

    // The neighbours of the transition, the object under a point, one object alone.
    PlayListEntry *before = nullptr, *after = nullptr;
    SampleInfo *beforeTrack = nullptr, *afterTrack = nullptr;
    ASSERT_TRUE(FindTransitionNeighbours(effect, arr.arrangement.get(), &before, &after, &beforeTrack, &afterTrack));
    EXPECT_EQ(before, outgoing);
    EXPECT_EQ(after, incoming);
    EXPECT_EQ(afterTrack, upperTrack);
    EXPECT_FALSE(FindTransitionNeighbours(outgoing, arr.arrangement.get(), &before, nullptr, nullptr, nullptr));
    EXPECT_EQ(ObjectAtPoint(arr.arrangement.get(), 12000, POINT{10, 10}, SIZE{kW, kH}, -1.0), outgoing);
    EXPECT_EQ(ObjectAtPoint(arr.arrangement.get(), 80000, POINT{10, 10}, SIZE{kW, kH}, -1.0), incoming);
    EXPECT_EQ(ObjectAtPoint(arr.arrangement.get(), 80000, POINT{kW, 10}, SIZE{kW, kH}, -1.0), nullptr);
    EXPECT_EQ(ObjectAtPoint(arr.arrangement.get(), 100000, POINT{10, 10}, SIZE{kW, kH}, -1.0), nullptr);
    IWOXVideoAllocator* pool = nullptr;
    ASSERT_EQ(GetGlobalVideoAllocator(&pool), S_OK);
    const VideoFrameRequest request = Request();
    Frame alone(RenderSingleObject(outgoing, &arr.tracks.front(), arr.arrangement.get(), 80000, &request, 0, pool));
    ASSERT_NE(alone.p, nullptr);
    EXPECT_EQ(TopDown(alone.p), FfmpegFrame(dir, a, 41));
    EXPECT_EQ(RenderSingleObject(effect, effectTrack, arr.arrangement.get(), 40000, &request, 0, pool), nullptr);
    Frame own(GetObjectFrameFromEngine(outgoing, arr.arrangement.get(), 36000, &request, 0, pool));
    ASSERT_NE(own.p, nullptr);
    EXPECT_EQ(TopDown(own.p), FfmpegFrame(dir, a, 18));
    pool->Release();
}

TEST(VideoEngine, AnEntryInARemovedEntrysMemoryStartsAfreshAndResetForgetsTheFrame) {
    RegisterVideoFrameRequestServices();
    Arrangement arr;
    PlayListEntry* clip = arr.Clip(arr.Track(), "", 0, 48000);
    PlayListEntry* effect = arr.Clip(arr.Track(), "", 0, 48000, SI_EFFECTLIB, 0);
    const VideoFrameRequest request = Request();
    IWOXVideoAllocator* pool = nullptr;
    ASSERT_EQ(GetGlobalVideoAllocator(&pool), S_OK);
    CVideoEngine* engine = CreateVideoEngine(arr.arrangement.get(), 100, &request, 0, pool, nullptr);
    pool->Release();
    ASSERT_NE(engine, nullptr);
    CVideoListEntry* holder = engine->AddRenderEntry(effect, &arr.tracks.back(), 0);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->m_dwFlags & VLE_PLUGIN_HOLDER);
    holder->m_lMixIndex = 9;
    holder->m_wOpacity = 17;
    const void* memory = holder;
    engine->RemoveEntry(holder);
    // Memory of an entry's size asked from the heap meanwhile does not get the removed entry's.
    void* between = ::operator new(sizeof(CVideoListEntry));
    CVideoListEntry* entry = engine->AddRenderEntry(clip, &arr.tracks.front(), VLE_THREADED_FETCH);
    ::operator delete(between);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(static_cast<const void*>(entry), memory);
    EXPECT_EQ(entry->m_pPLE, clip);
    EXPECT_EQ(entry->m_dwFlags & (VLE_PLUGIN_HOLDER | VLE_THREADED_FETCH), VLE_THREADED_FETCH);
    EXPECT_EQ(entry->m_lMixIndex, -1);
    EXPECT_EQ(entry->m_wOpacity, CVideoListEntry(clip, nullptr, nullptr, 0).m_wOpacity);
    EXPECT_EQ(entry->m_pFrame, nullptr);
    EXPECT_EQ(engine->Head(), entry);
    EXPECT_EQ(engine->Count(), 1);
    engine->Reset();
    EXPECT_EQ(engine->Head(), nullptr);
    EXPECT_EQ(engine->Count(), 0);
    EXPECT_EQ(engine->Arrangement(), nullptr);
    EXPECT_EQ(engine->Allocator(), nullptr);
    EXPECT_EQ(engine->Position(), -1);
    engine->NonDelegatingRelease();
}

TEST(VideoEngine, PictureSizeLimitIsOffDuringExport) {
    SetMaxBitmapPixels(4000000);
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{16, 16}, -1.0, 0);
    ProjektInfo arrangement{};
    for (const uint32_t flags : {0u, VEF_DURING_EXPORT}) {
        CVideoEngine* engine = CreateVideoEngine(&arrangement, 0, &request, flags, nullptr, nullptr);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(GetMaxBitmapPixels(engine), flags ? 0 : 4000000);
        engine->NonDelegatingRelease();
    }
    EXPECT_EQ(CreateVideoEngine(nullptr, 0, &request, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(FindLinkedVideoObject(0), nullptr);
}

// The play position kept per arrangement: each one its own, the newest report wins, a stop (-1)
// forgets it, and a null arrangement is ignored.
TEST(VideoEngine, KeepsThePlayPositionOfEachArrangement) {
    ProjektInfo a{}, b{};
    struct Step {
        ProjektInfo* arrangement;
        int32_t position;
        int32_t a, b; // then kept for a and b
    } steps[] = {
        {&a, 1920, 1920, -1}, {&b, 0, 1920, 0},  {&a, 3840, 3840, 0},
        {nullptr, 77, 3840, 0}, {&a, -1, -1, 0}, {&b, -1, -1, -1},
    };
    for (const Step& s : steps) {
        SetVideoEnginePlayPosition(s.arrangement, s.position);
        EXPECT_EQ(GetVideoEnginePlayPosition(&a), s.a) << s.position;
        EXPECT_EQ(GetVideoEnginePlayPosition(&b), s.b) << s.position;
    }
    EXPECT_EQ(GetVideoEnginePlayPosition(nullptr), -1);
}
