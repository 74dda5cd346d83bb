// The thumbnail strip of a video object on an ffmpeg-made AVI clip: the tile layout against a
// python model, the painted tiles against ffmpeg's frames scaled by PIL, the threaded requests and
// their redraw marks, export and recorder, an interrupting click, the single frame.
#include "video/ObjectThumbStrip.h"

#include "../Formate/import/AviFixtures.h"
#include "../model/TraceLogCapture.h"
#include "DibSurface.h"
#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "PumpUntil.h"
#include "TestSupport.h"

#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "frames/AviCache.h"
#include "frames/VideoSettings.h"
#include "frames/bm_lpbi.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectFileHelpers.h"
#include "model/TrackViews.h"
#include "model/VipTime.h"
#include "video/ObjectFrames.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/SampleReaders.h"
#include "video/Video1.h"
#include "video/Video3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace avifixtures;

namespace {

constexpr int kW = 96, kH = 72;
constexpr int32_t kRate = 48000;
constexpr int kFps = 10;
constexpr int kSeconds = 4;
constexpr uint32_t kMarker = 0xFF102030u;
// The row: 300 pixels for 3 seconds.
constexpr int32_t kRowWidth = 300;
constexpr int32_t kRowSpan = kRowWidth * 480;

std::string Python() {
    return testsupport::SystemPython();
}
const std::string kCheck = MOVANTO_SOURCE_DIR "/tests/movanto/video/thumb_strip_check.py";

class ObjectThumbStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg missing";
        ASSERT_EQ(InitSampleBase(), 1);
        m_saved = std::make_unique<TSaveSampleBase>(SaveSampleBase);
        m_video = std::make_unique<TVideoSettings>(VideoSettings);
        SetSaveSampleBaseDefaults();
        RegisterVideoFrameRequestServices();
        SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = 0;

        m_clip = m_dir.file("pattern.avi");
        ASSERT_TRUE(MakeAvi(m_clip,
                            "testsrc=size=" + std::to_string(kW) + "x" + std::to_string(kH) +
                                ":rate=" + std::to_string(kFps) + ":duration=" + std::to_string(kSeconds),
                            "-c:v rawvideo -pix_fmt bgr24"));

        m_arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        m_arrangement.pi_Periods = kRate;
        m_arrangement.pi_FrameRate = 25.0;
        m_arrangement.pi_Res[0] = kW;
        m_arrangement.pi_Res[1] = kH;
        m_arrangement.pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
        CountedListInit(&m_arrangement.pi_SampleInfoList);
        ListAddTail(&SampleBase->sb_PLProjektList.list, &m_arrangement.pi_Node,
                    &SampleBase->sb_PLProjektList.count, 0);
        CountedListInit(&m_track.si_PlayListEntryList);
        ListAddTail(&m_arrangement.pi_SampleInfoList.list, &m_track.si_Node,
                    &m_arrangement.pi_SampleInfoList.count, 0);
        m_media.si_Flags = SI_VIDEO;
        m_source.pi_Type = PI_TYPE_WAVE;
        m_source.pi_SampleFlags = SI_VIDEO;
        m_source.pi_Periods = kRate;
        m_source.pi_Size = kSeconds * kRate;
        m_source.pi_AspectRatio = double(kW) / kH;
        std::snprintf(m_source.pi_SourceFileName, sizeof m_source.pi_SourceFileName, "%s", m_clip.c_str());
        IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
        ASSERT_NE(plugIn, nullptr);
        plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&m_source.pi_VideoReader));
        plugIn->Release();
        ASSERT_NE(m_source.pi_VideoReader, nullptr);
        ASSERT_EQ(m_source.pi_VideoReader->InitVideoStream(m_clip.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);

        ListAddTail(&SampleBase->sb_ProjektList.list, &m_source.pi_Node, &SampleBase->sb_ProjektList.count,
                    0);
        AddObject(&m_object, 0, 0, kSeconds * kRate);

        m_row.tvs_X = 0;
        m_row.tvs_Width = kRowWidth;
        m_row.tvs_Height = kH;
        m_row.tvs_Start = 0;
        m_row.tvs_End = kRowSpan;

        SetSourceReaderServices(GetEngineSourceReaderServices());
        SetCacheReadServices(GetEngineCacheReadServices());
    }
    void TearDown() override {
        if (!m_saved)
            return;
        DestroyCacheReaderThreads();
        DropThreadResults(nullptr, 0);
        SetCacheReadServices(nullptr);
        SetSourceReaderServices(nullptr);
        SetRecorderActiveQuery(nullptr);
        SetThumbStripViewServices(nullptr);
        // The reader and the drawing handle the paints opened on the fixture's source.
        ReleaseSampleReader(&m_source);
        ListRemove(&m_arrangement.pi_Node, &SampleBase->sb_PLProjektList.count, 0);
        ListRemove(&m_source.pi_Node, &SampleBase->sb_ProjektList.count, 0);
        SaveSampleBase = *m_saved;
        VideoSettings = *m_video;
        FreeSampleBase();
    }
    void AddObject(PlayListEntry* o, int32_t start, int32_t sourceStart, int32_t sourceEnd) {
        o->ple_Sample = &m_media;
        o->ple_PI = &m_source;
        o->ple_StartZeit = start;
        o->ple_EndZeit = o->ple_TempEndZeit = start + (sourceEnd - sourceStart);
        o->ple_StartSample = sourceStart;
        o->ple_EndSample = sourceEnd;
        o->ple_OrigEndSample = sourceEnd;
        o->ple_PictureFlags = GRAPHIC_SOLID;
        o->ple_Volume = PLE_DEFAULT_VOLUME;
        o->ple_TimeFactor = 1.0f;
        ListAddTail(&m_track.si_PlayListEntryList.list, &o->ple_Node, &m_track.si_PlayListEntryList.count, 0);
    }
    ThumbStripLayout Layout(int32_t right) {
        ThumbStripLayout l{};
        l.tsl_View.tvl_Rect = RECT{0, 0, right, kH};
        l.tsl_Row = &m_row;
        l.tsl_RowHeight = kH;
        return l;
    }
    int32_t Strip(testsupport::DibSurface& s, int32_t right, int32_t mode) {
        const ThumbStripLayout l = Layout(right);
        return PaintObjectFrames(s.dc, &m_source, &l, -1, 0, 0, right, kH, &m_object, &m_arrangement, kH,
                                 nullptr, nullptr, mode);
    }
    static void Fill(testsupport::DibSurface& s) {
        for (int i = 0; i < s.w * s.h; ++i)
            s.bits[i] = kMarker;
    }
    // Columns x0 .. x1 (exclusive) of every row: how many pixels still hold the marker.
    static int Unpainted(const testsupport::DibSurface& s, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = x0; x < x1; ++x)
                n += (s.bits[y * s.w + x] | 0xFF000000u) == kMarker;
        return n;
    }

    testsupport::ScopedTempDir m_dir;
    std::string m_clip;
    std::unique_ptr<TSaveSampleBase> m_saved;
    std::unique_ptr<TVideoSettings> m_video;
    ProjektInfo m_arrangement{};
    ProjektInfo m_source{};
    SampleInfo m_track{};
    SampleInfo m_media{};
    PlayListEntry m_object{};
    TrackViewState m_row{};
};

std::string RectsText(const std::vector<RECT>& tiles) {
    if (tiles.empty())
        return "-";
    std::string out;
    for (const RECT& r : tiles) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    return out;
}

} // namespace

// Tile width, count and rectangles for each view type against the python model of the rules.
TEST(ObjectThumbTiles, LayoutEqualsTheModel) {
    struct Case {
        int32_t left, top, right, bottom, rowHeight;
        bool single;
        LONG sw, sh;
        double aspect;
        uint32_t flags;
        bool firstAndLast;
    };
    const Case cases[] = {
        {0, 0, 250, 72, 72, false, 0, 0, 4.0 / 3.0, 0, false},                  // two whole tiles, one cut
        {10, 5, 50, 77, 72, false, 0, 0, 4.0 / 3.0, 0, false},                  // narrower than one tile
        {0, 0, 291, 72, 72, false, 0, 0, 4.0 / 3.0, 0, false},                  // exactly three tiles
        {0, 0, 250, 72, 72, false, 0, 0, 16.0 / 9.0, THUMB_VIEW_SPREAD, false}, // spread to the edge
        {0, 0, 40, 72, 72, false, 0, 0, 16.0 / 9.0, THUMB_VIEW_SPREAD, false},  // spread, narrow
        {0, 0, 400, 50, 50, false, 0, 0, 1.5, THUMB_VIEW_SINGLE, false},        // one tile
        {0, 0, 400, 50, 50, false, 0, 0, 1.5, THUMB_VIEW_SINGLE, true},         // first and last
        {0, 0, 60, 50, 50, false, 0, 0, 1.5, THUMB_VIEW_SINGLE, true},          // both cut
        {0, 0, 300, 50, 50, false, 0, 0, 25.0, 0, false},                       // aspect out of range
        {3, 0, 200, 50, 50, true, 720, 576, 0.0, 0, false},                     // single frame
        {3, 0, 30, 50, 50, true, 720, 576, 0.0, THUMB_VIEW_SPREAD, false},      // single frame, narrow
        {0, 0, 0, 50, 50, false, 0, 0, 1.5, 0, false},                          // empty
        {0, 0, 100, 50, 50, true, 0, 576, 0.0, 0, false},                       // no source size
    };
    std::string input;
    std::vector<std::string> ours;
    for (const Case& c : cases) {
        ThumbTileParams p{};
        p.left = c.left;
        p.top = c.top;
        p.right = c.right;
        p.bottom = c.bottom;
        p.rowHeight = c.rowHeight;
        p.single = c.single;
        p.sourceWidth = c.sw;
        p.sourceHeight = c.sh;
        p.aspect = c.aspect;
        p.viewFlags = c.flags;
        p.firstAndLast = c.firstAndLast;
        std::vector<RECT> tiles;
        LayoutThumbTiles(p, &tiles);
        ours.push_back(RectsText(tiles));
        char line[200];
        std::snprintf(line, sizeof line, "%d %d %d %d %d %d %ld %ld %.17g 0x%x %d\n", c.left, c.top, c.right,
                      c.bottom, c.rowHeight, c.single ? 1 : 0, long(c.sw), long(c.sh), c.aspect, c.flags,
                      c.firstAndLast ? 1 : 0);
        input += line;
    }
    testsupport::ScopedTempDir dir;
    const std::string cases_file = dir.file("cases.txt");
    testsupport::WriteFileText(cases_file, input);
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(Python() + " " + kCheck + " tiles < " + cases_file, &out), 0);
    std::istringstream lines(out);
    for (size_t i = 0; i < ours.size(); ++i) {
        std::string want;
        ASSERT_TRUE(std::getline(lines, want)) << i;
        EXPECT_EQ(ours[i], want) << "case " << i;
    }
}

// The painted tiles equal ffmpeg's frame under each tile's left edge, scaled by PIL; a cut tile
// shows the left part of the picture and nothing is painted past the object. The object's built-in
// effects are applied to the tiles: its inversion equals ffmpeg's negate filter.
TEST_F(ObjectThumbStripTest, PaintedTilesEqualFfmpegFramesScaledByPil) {
    struct Case {
        int32_t right;
        bool inverse;
        std::vector<RECT> tiles; // with the full tile width 97
    };
    const Case cases[] = {
        {250, false, {RECT{0, 0, 97, kH}, RECT{97, 0, 194, kH}, RECT{194, 0, 250, kH}}},
        {40, false, {RECT{0, 0, 40, kH}}}, // narrower than one tile: one cut tile
        {150, true, {RECT{0, 0, 97, kH}, RECT{97, 0, 150, kH}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        m_object.ple_FXActive = CEffFlags();
        if (c.inverse) {
            SFXSetValue(&m_object, FX_INVERSE, 1, 0);
            SFXSetActive(&m_object, FX_INVERSE);
        }
        testsupport::DibSurface s(kRowWidth, kH);
        Fill(s);
        DropThreadResults(nullptr, 0);
        const ThumbStripLayout l = Layout(c.right);
        EXPECT_EQ(DrawObjectThumbStrip(s.dc, &m_object, &m_row, &l, &m_source, nullptr, nullptr,
                                       THUMB_PAINT_NO_PUMP),
                  THUMB_PAINT_DONE);
        EXPECT_EQ(Unpainted(s, 0, c.right), 0);
        EXPECT_EQ(Unpainted(s, c.right, kRowWidth), (kRowWidth - c.right) * kH);
        const std::string dump = m_dir.file("strip.raw");
        std::ofstream(dump, std::ios::binary)
            .write(reinterpret_cast<const char*>(s.bits), std::streamsize(s.w * s.h * 4));
        std::string cmd = Python() + " " + kCheck + (c.inverse ? " pixels-negated " : " pixels ") + dump +
                          " " + std::to_string(s.w) + " " + std::to_string(s.h) + " " + m_clip + " " +
                          std::to_string(kFps) + " " + std::to_string(kRate) + " 0 " +
                          std::to_string(kRowWidth) + " 0 " + std::to_string(kRowSpan);
        for (const RECT& t : c.tiles)
            cmd += " " + std::to_string(t.left) + ",0," + std::to_string(t.right) + "," + std::to_string(kH) +
                   ",97";
        std::string out;
        ASSERT_EQ(testsupport::RunCommand(cmd, &out), 0) << out;
        std::istringstream lines(out);
        int frame = 0;
        double same = 0, other = 0;
        size_t n = 0;
        while (lines >> frame >> same >> other) {
            ++n;
            EXPECT_LT(same, 1.0) << "tile " << n << " frame " << frame;
            EXPECT_GT(other, same + 1.0) << "tile " << n << " frame " << frame;
        }
        EXPECT_EQ(n, c.tiles.size()) << out;
    }
}

// Threading on: the first paint leaves the tiles empty and queues one request per tile; each
// arrival marks the objects showing that frame and redraws their track; the next paint fills them.
TEST_F(ObjectThumbStripTest, ThreadedPaintQueuesOneRequestPerTileAndRedrawsOnArrival) {
    PlayListEntry later{};
    AddObject(&later, kSeconds * kRate, int32_t(3.5 * kRate), kSeconds * kRate); // source 3.5 s .. 4 s
    SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = THREADING_ON | THREADING_THUMBNAILS;
    ASSERT_NE(GetCacheReaderThread(0, true), nullptr);
    PauseThreadedRequests(1, 0);
    testsupport::DibSurface s(kRowWidth, kH);
    Fill(s);
    EXPECT_EQ(Strip(s, 250, THUMB_PAINT_INTERACTIVE), THUMB_PAINT_DONE);
    EXPECT_EQ(Unpainted(s, 0, kRowWidth), kRowWidth * kH);
    EXPECT_EQ(GetQueuedRequestCount(0), 3);
    // A repaint replaces the stale requests instead of adding to them.
    EXPECT_EQ(Strip(s, 250, THUMB_PAINT_INTERACTIVE), THUMB_PAINT_DONE);
    EXPECT_EQ(GetQueuedRequestCount(0), 3);

    m_track.si_ChangeWords[0] = m_track.si_ChangeWords[1] = 0;
    PauseThreadedRequests(0, 0);
    ASSERT_TRUE(testsupport::PumpUntil([] {
        return GetThreadResultCount() == 3 && GetQueuedRequestCount(0) == 0;
    })) << GetThreadResultCount()
        << " " << GetQueuedRequestCount(0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return (m_object.ple_Flags & PLE_CHANGED) != 0; }));
    EXPECT_EQ(later.ple_Flags & PLE_CHANGED, 0u); // its source range holds none of the frames
    EXPECT_EQ(m_track.si_ChangeWords[0], 1);

    Fill(s);
    EXPECT_EQ(Strip(s, 250, THUMB_PAINT_INTERACTIVE), THUMB_PAINT_DONE);
    EXPECT_EQ(Unpainted(s, 0, 250), 0);
    EXPECT_EQ(GetQueuedRequestCount(0), 0);
    ListRemove(&later.ple_Node, &m_track.si_PlayListEntryList.count, 0);
}

// A thumbnail stored for 0 s and the tile now showing 2 s: during an export or in paint mode 2 the
// stored one is taken and nothing is queued; otherwise the exact frame is asked for.
TEST_F(ObjectThumbStripTest, ExportAcceptsAnyStoredThumbnail) {
    testsupport::DibSurface s(kRowWidth, kH);
    ASSERT_EQ(Strip(s, 40, THUMB_PAINT_NO_PUMP), THUMB_PAINT_DONE); // synchronous: stores frame 0
    ASSERT_EQ(GetThreadResultCount(), 1);
    SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = THREADING_ON | THREADING_THUMBNAILS;
    ASSERT_NE(GetCacheReaderThread(0, true), nullptr);
    PauseThreadedRequests(1, 0);
    m_row.tvs_Start = 2 * kRate;
    m_row.tvs_End = 2 * kRate + kRowSpan;
    struct Case {
        bool exporting;
        int32_t mode;
        int32_t queued;
    } const cases[] = {
        {false, THUMB_PAINT_NO_PUMP, 1},
        {true, THUMB_PAINT_NO_PUMP, 0},
        {false, THUMB_PAINT_ANY_STORED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exporting ? "export" : c.mode == THUMB_PAINT_ANY_STORED ? "mode 2" : "plain");
        if (c.exporting)
            EnterExportMode();
        Fill(s);
        EXPECT_EQ(Strip(s, 40, c.mode), THUMB_PAINT_DONE);
        if (c.exporting)
            LeaveExportMode();
        EXPECT_EQ(Unpainted(s, 0, 40), 0);
        EXPECT_EQ(GetQueuedRequestCount(0), c.queued);
        CancelThreadedRequestsOf(&m_object, 0);
    }
    EXPECT_EQ(GetThreadResultCount(), 1);
}

// While the recorder records no strip is painted, read or asked for; the single frame still is.
TEST_F(ObjectThumbStripTest, RecorderActivePaintsNoStrip) {
    SetRecorderActiveQuery([] { return true; });
    testsupport::DibSurface s(kRowWidth, kH);
    for (uint32_t threading : {0u, THREADING_ON | THREADING_THUMBNAILS}) {
        SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = threading;
        Fill(s);
        EXPECT_EQ(Strip(s, 250, THUMB_PAINT_NO_PUMP), THUMB_PAINT_DONE);
        EXPECT_EQ(Unpainted(s, 0, kRowWidth), kRowWidth * kH);
        EXPECT_EQ(GetThreadResultCount(), 0);
        EXPECT_EQ(GetQueuedRequestCount(0), 0);
    }
    const ThumbStripLayout l = Layout(250);
    EXPECT_EQ(PaintObjectFrames(s.dc, &m_source, &l, kRate, 0, 0, 250, kH, &m_object, &m_arrangement, kH,
                                nullptr, nullptr, THUMB_PAINT_NO_PUMP),
              THUMB_PAINT_DONE);
    EXPECT_EQ(Unpainted(s, 0, 250), 0);
}

// A click waiting during a synchronous interactive paint stops it after the first tile and stays
// queued for the arranger; without pumping the paint runs to the end.
TEST_F(ObjectThumbStripTest, ClickDuringSynchronousPaintStopsBeforeTheNextTile) {
    HWND window =
        CreateWindowExA(0, "STATIC", "row", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    MSG drain;
    while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) {
    }
    struct Case {
        int32_t mode;
        int32_t result;
        int unpaintedColumns; // of 0 .. 250
    } const cases[] = {
        {THUMB_PAINT_INTERACTIVE, THUMB_PAINT_INTERRUPTED, 250 - 97},
        {THUMB_PAINT_NO_PUMP, THUMB_PAINT_DONE, 0},
    };
    testsupport::DibSurface s(kRowWidth, kH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)));
        Fill(s);
        EXPECT_EQ(Strip(s, 250, c.mode), c.result);
        EXPECT_EQ(Unpainted(s, 0, 97), 0);
        EXPECT_EQ(Unpainted(s, 97, 250), c.unpaintedColumns * kH);
        MSG left{};
        EXPECT_TRUE(PeekMessageA(&left, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    }
    DestroyWindow(window);
}

// The single frame: one tile from the source size to the right edge; a failing read gives -2.
TEST_F(ObjectThumbStripTest, SingleFrameIsReadNowAndAFailedReadGivesMinusTwo) {
    testsupport::DibSurface s(kRowWidth, kH);
    const ThumbStripLayout l = Layout(250);
    Fill(s);
    EXPECT_EQ(PaintObjectFrames(s.dc, &m_source, &l, kRate, 0, 0, 250, kH, &m_object, &m_arrangement, kH,
                                nullptr, nullptr, THUMB_PAINT_NO_PUMP),
              THUMB_PAINT_DONE);
    EXPECT_EQ(Unpainted(s, 0, 250), 0);
    EXPECT_EQ(Unpainted(s, 250, kRowWidth), (kRowWidth - 250) * kH);
    EXPECT_EQ(GetThreadResultCount(), 0); // read now, not stored

    // Without an object the position is the source's own; far past the end nothing can be read.
    Fill(s);
    EXPECT_EQ(PaintObjectFrames(s.dc, &m_source, &l, 100 * kRate, 0, 0, 250, kH, nullptr, &m_arrangement, kH,
                                nullptr, nullptr, THUMB_PAINT_NO_PUMP),
              THUMB_PAINT_READ_FAILED);
    EXPECT_EQ(Unpainted(s, 0, kRowWidth), kRowWidth * kH);
}

// The callback's answers: a reader that is no video stream, a closed arrangement, and the marks.
TEST_F(ObjectThumbStripTest, CallbackChecksReaderAndArrangement) {
    struct NotAStream : IUnknown {
        STDMETHODIMP QueryInterface(REFIID, void** o) override {
            *o = nullptr;
            return E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
    } notAStream;
    ProjektInfo closed{};
    struct Case {
        ProjektInfo* arrangement;
        IUnknown* reader;
        DWORD position;
        HRESULT result;
        bool marked;
    } const cases[] = {
        {&m_arrangement, &notAStream, 1000, E_INVALIDARG, false},
        {&closed, m_source.pi_VideoReader, 1000, E_INVALIDARG, false},
        {nullptr, m_source.pi_VideoReader, 1000, E_INVALIDARG, false},
        {&m_arrangement, m_source.pi_VideoReader, 4500, S_OK, false}, // past the object's 4 s
        {&m_arrangement, m_source.pi_VideoReader, 3500, S_OK, true},
        {&m_arrangement, m_source.pi_VideoReader, 1000, S_OK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        m_object.ple_Flags = 0;
        auto* callback = new CThreadeGetFramePaintStuffCB(c.arrangement);
        void* unknown = reinterpret_cast<void*>(1);
        EXPECT_EQ(callback->QueryInterface(IID_IUnknown, &unknown), E_NOTIMPL);
        EXPECT_EQ(unknown, nullptr);
        EXPECT_EQ(callback->OnFrameReady(nullptr, c.reader, c.position, 0), c.result);
        EXPECT_EQ((m_object.ple_Flags & PLE_CHANGED) != 0, c.marked);
        callback->Release();
    }
}

namespace {

struct ViewAnswers {
    uint32_t viewFlags = 0;
    bool storyboard = false;
    bool ownAudioStrip = true;
    int32_t audioStripHeight = 0;
    int32_t pictureHeight = 0; // the track layout's picture height, 0 none
    int32_t stored = 0;
    int32_t storedX[THUMB_STORED_POSITIONS] = {};
    int64_t storedSource[THUMB_STORED_POSITIONS] = {};
    bool redrawing = true;
    std::vector<bool> redrawingSeen; // the flag as the interruption test saw it
    UINT interruptingMessage = 0;    // 0: the default test
    int starts = 0, stops = 0;       // the stopwatch
};
ViewAnswers g_views;

const ThumbStripViewServices kViews = {
    [](ProjektInfo*) { return g_views.viewFlags; },
    [](ProjektInfo*) { return g_views.storyboard; },
    [](SampleInfo*) { return g_views.ownAudioStrip; },
    [] { return g_views.audioStripHeight; },
    [](const MSG* m) {
        g_views.redrawingSeen.push_back(g_views.redrawing);
        return m->message == g_views.interruptingMessage;
    },
    [] { return &g_views.redrawing; },
    [] { ++g_views.starts; },
    [] { ++g_views.stops; },
    [](const PlayListEntry*, int32_t* x, int64_t* source) {
        for (int32_t i = 0; i < g_views.stored; ++i) {
            x[i] = g_views.storedX[i];
            source[i] = g_views.storedSource[i];
        }
        return g_views.stored;
    },
};

ArrangerViewServices TrackLayoutServices() {
    ArrangerViewServices s{};
    s.calcTrackViewLayout = [](TrackViewLayout* layout, const TrackViewState*, const PlayListEntry*,
                               SampleInfo*, ProjektInfo*, int32_t stage, int32_t, uint32_t) -> int32_t {
        if (g_views.pictureHeight <= 0 || stage != 4)
            return 0;
        layout->tvl_Rect = RECT{0, 0, 10, g_views.pictureHeight};
        return 1;
    };
    return s;
}

} // namespace

// The first thumbnail's rectangle: the row height or the track's picture height, less the audio
// strip on a track without one of its own; the storyboard fits the aspect into the layout.
TEST_F(ObjectThumbStripTest, ThumbnailRectFollowsRowTrackAndPresentation) {
    const ArrangerViewServices layoutServices = TrackLayoutServices();
    SetArrangerViewServices(&layoutServices);
    SetThumbStripViewServices(&kViews);
    ThumbStripLayout l = Layout(250);
    l.tsl_View.tvl_Rect = RECT{10, 5, 250, 77};
    ThumbStripTrack track{&m_track, &m_row, POINT{0, 0}};
    RECT fitted{};
    FitRectToAspect(&fitted, l.tsl_View.tvl_Rect, 1.5, FIT_INSIDE);
    struct Case {
        const char* name;
        bool storyboard, ownAudio;
        int32_t audioHeight, pictureHeight;
        double aspect;
        RECT want;
    } const cases[] = {
        {"row height", false, true, 20, 0, 1.5, RECT{10, 5, 118, 77}},
        {"no audio strip of its own", false, false, 20, 0, 1.5, RECT{10, 5, 85, 55}},
        {"track picture height", false, true, 20, 40, 1.5, RECT{10, 5, 70, 45}},
        {"storyboard", true, true, 20, 0, 1.5, fitted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_views = ViewAnswers{};
        g_views.storyboard = c.storyboard;
        g_views.ownAudioStrip = c.ownAudio;
        g_views.audioStripHeight = c.audioHeight;
        g_views.pictureHeight = c.pictureHeight;
        RECT r{};
        ASSERT_TRUE(GetObjectThumbnailRect(&r, &m_object, &m_row, &l, &m_source, &track, c.aspect));
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
    // Outside 0.1 .. 10 the object's display aspect is taken.
    g_views = ViewAnswers{};
    RECT r{};
    ASSERT_TRUE(GetObjectThumbnailRect(&r, &m_object, &m_row, &l, &m_source, &track, 25.0));
    EXPECT_EQ(r.right, 10 + LONG(std::floor(72 * GetPLEDisplayAspect(&m_object))));
    EXPECT_FALSE(GetObjectThumbnailRect(nullptr, &m_object, &m_row, &l, &m_source, &track, 1.5));
    EXPECT_FALSE(GetObjectThumbnailRect(&r, nullptr, &m_row, &l, &m_source, &track, 1.5));
    EXPECT_FALSE(GetObjectThumbnailRect(&r, &m_object, &m_row, nullptr, &m_source, &track, 1.5));
    SetArrangerViewServices(nullptr);
}

// A spread view's middle tile accepts a stored frame one away when a tile spans twenty source
// frames or more: with the double speed effect the object's 4 s show 8 s of source over three
// tiles (26 frames a tile), without it 13 frames a tile.
TEST_F(ObjectThumbStripTest, SpreadMiddleTilesAcceptNearFramesOfFastObjects) {
    SetThumbStripViewServices(&kViews);
    m_row.tvs_End = kSeconds * kRate; // the object's 4 s over the 300 pixels
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "double speed" : "plain");
        g_views = ViewAnswers{};
        g_views.viewFlags = THUMB_VIEW_SPREAD;
        m_object.ple_FXActive = CEffFlags();
        if (fast) {
            SFXSetValue(&m_object, FX_SPEED_DOUBLE, 1, 0);
            SFXSetActive(&m_object, FX_SPEED_DOUBLE);
        }
        DropThreadResults(nullptr, 0);
        SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = THREADING_ON | THREADING_THUMBNAILS;
        ASSERT_NE(GetCacheReaderThread(0, true), nullptr);
        PauseThreadedRequests(1, 0);
        // A thumbnail one frame after the middle tile's.
        const double middleMs = VipSamplesToMs(
            &m_source, CalcLocalPosition(&m_object, ViewXToPosition(&m_row, 97), CALC_LOCAL_LOOPING));
        BITMAPINFOHEADER* near = AllocFilledDIB(kW, kH, 24, 41, RGB(1, 2, 3));
        ASSERT_NE(near, nullptr);
        IWOXVideoFrame* stored = AddThreadResult(&m_source, near, int64_t(middleMs) + 1000 / kFps, 0, true);
        FreeDIB(near, 41);
        ASSERT_NE(stored, nullptr);
        stored->Release();
        testsupport::DibSurface s(kRowWidth, kH);
        ThumbStripLayout l = Layout(291);
        EXPECT_EQ(DrawObjectThumbStrip(s.dc, &m_object, &m_row, &l, &m_source, nullptr, nullptr,
                                       THUMB_PAINT_NO_PUMP),
                  THUMB_PAINT_DONE);
        EXPECT_EQ(GetQueuedRequestCount(0), fast ? 2 : 3);
        EXPECT_EQ(g_views.starts, 0); // no stopwatch outside the interactive mode
        CancelThreadedRequestsOf(&m_object, 0);
    }
    m_object.ple_FXActive = CEffFlags();
}

// Tiles at the object's stored positions; the interactive paint copies every tile but the last
// into the second device context at the track's position.
TEST_F(ObjectThumbStripTest, StoredPositionsPlaceTilesAndFeedTheSecondContext) {
    SetThumbStripViewServices(&kViews);
    g_views = ViewAnswers{};
    g_views.viewFlags = THUMB_VIEW_STORED;
    g_views.stored = 3;
    g_views.storedX[0] = 10;
    g_views.storedX[1] = 150;
    g_views.storedX[2] = THUMB_STORED_END;
    testsupport::DibSurface s(kRowWidth, kH), second(kRowWidth, kH);
    Fill(s);
    Fill(second);
    const ThumbStripLayout l = Layout(250);
    const ThumbStripTrack track{&m_track, &m_row, POINT{4, 0}};
    EXPECT_EQ(PaintObjectFrames(s.dc, &m_source, &l, -1, 0, 0, 250, kH, &m_object, &m_arrangement, kH,
                                second.dc, &track, THUMB_PAINT_INTERACTIVE),
              THUMB_PAINT_DONE);
    EXPECT_EQ(g_views.starts, 2); // timed tile by tile in the interactive mode
    EXPECT_EQ(g_views.stops, 2);
    EXPECT_EQ(Unpainted(s, 0, 10), 10 * kH);
    EXPECT_EQ(Unpainted(s, 10, 107), 0);
    EXPECT_EQ(Unpainted(s, 107, 150), (150 - 107) * kH);
    EXPECT_EQ(Unpainted(s, 150, 247), 0);
    EXPECT_EQ(Unpainted(s, 247, kRowWidth), (kRowWidth - 247) * kH);
    // The first tile at 10 - 4; the last stays out.
    EXPECT_EQ(Unpainted(second, 6, 103), 0);
    EXPECT_EQ(Unpainted(second, 0, 6) + Unpainted(second, 103, kRowWidth), (kRowWidth - 97) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 10; x < 107; ++x)
            ASSERT_EQ(second.bits[y * kRowWidth + x - 4], s.bits[y * kRowWidth + x]) << x << "," << y;
}

// The views decide which waiting message interrupts; the redraw-in-progress flag is cleared while
// the messages are looked at and set again after.
TEST_F(ObjectThumbStripTest, ViewsDecideWhichMessageInterrupts) {
    SetThumbStripViewServices(&kViews);
    g_views = ViewAnswers{};
    g_views.interruptingMessage = WM_CHAR;
    HWND window =
        CreateWindowExA(0, "STATIC", "row", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    MSG drain;
    while (PeekMessageA(&drain, nullptr, 0, 0, PM_REMOVE)) {
    }
    testsupport::DibSurface s(kRowWidth, kH);
    ASSERT_TRUE(PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0));
    EXPECT_EQ(Strip(s, 250, THUMB_PAINT_INTERACTIVE), THUMB_PAINT_DONE);
    MSG left{};
    EXPECT_FALSE(
        PeekMessageA(&left, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE)); // taken, not kept
    ASSERT_TRUE(PostMessageA(window, WM_CHAR, 'a', 0));
    EXPECT_EQ(Strip(s, 250, THUMB_PAINT_INTERACTIVE), THUMB_PAINT_INTERRUPTED);
    EXPECT_TRUE(PeekMessageA(&left, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE));
    ASSERT_FALSE(g_views.redrawingSeen.empty());
    for (bool seen : g_views.redrawingSeen)
        EXPECT_FALSE(seen);
    EXPECT_TRUE(g_views.redrawing);
    DestroyWindow(window);
}

namespace {
std::vector<UINT> g_dispatched;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_TIMER || (message >= WM_THUMB_PASS_FIRST && message <= WM_THUMB_PASS_LAST) ||
        message == WM_MOUSEMOVE)
        g_dispatched.push_back(message);
    return DefWindowProcA(hwnd, message, w, l);
}

// A message hook that hands out another message to the removing peek than the looking one saw.
UINT g_takenInstead = 0;
HHOOK g_swapHook = nullptr;
LRESULT CALLBACK SwapOnRemove(int code, WPARAM remove, LPARAM message) {
    if (code == HC_ACTION && remove == PM_REMOVE && g_takenInstead)
        reinterpret_cast<MSG*>(message)->message = g_takenInstead;
    return CallNextHookEx(g_swapHook, code, remove, message);
}
} // namespace

// The pump lets paint, timer and the three pass messages through, at most two in a row, drops the
// other messages of the range undispatched, and does nothing in the modes without pumping or while
// thumbnails are threaded. A message taken that differs from the one seen is traced and handled
// as taken.
TEST_F(ObjectThumbStripTest, PumpPassesPaintAndTimerMessagesTwoInARow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "ThumbStripPumpTest";
    RegisterClassA(&wc);
    HWND window =
        CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    struct Case {
        const char* name;
        std::vector<UINT> posted;
        int32_t mode;
        uint32_t threading;
        std::vector<UINT> dispatched;
        size_t left;        // still waiting after the pump
        UINT takenInstead;  // what the removing peek hands out in place of each message (0: the same)
        bool traced;        // the pump traced a message taken that differs from the one seen
    } const cases[] = {
        {"two in a row", {955, WM_TIMER, 957}, THUMB_PAINT_INTERACTIVE, 0, {955, WM_TIMER}, 1, 0, false},
        {"others dropped", {WM_MOUSEMOVE, 956}, THUMB_PAINT_INTERACTIVE, 0, {956}, 0, 0, false},
        {"no pumping", {955}, THUMB_PAINT_NO_PUMP, 0, {}, 1, 0, false},
        {"any stored", {955}, THUMB_PAINT_ANY_STORED, 0, {}, 1, 0, false},
        {"threaded thumbnails", {955}, THUMB_PAINT_INTERACTIVE, THREADING_ON | THREADING_THUMBNAILS, {}, 1, 0,
         false},
        {"a different message taken", {WM_MOUSEMOVE}, THUMB_PAINT_INTERACTIVE, 0, {956}, 0, 956, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        g_dispatched.clear();
        SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = c.threading;
        for (UINT message : c.posted)
            ASSERT_TRUE(PostMessageA(window, message, 0, 0));
        modeltest::TraceLogCapture trace;
        g_takenInstead = c.takenInstead;
        g_swapHook = SetWindowsHookExA(WH_GETMESSAGE, SwapOnRemove, nullptr, GetCurrentThreadId());
        ASSERT_NE(g_swapHook, nullptr);
        EXPECT_FALSE(PumpPaintMessages(&m_object, c.mode));
        UnhookWindowsHookEx(g_swapHook);
        g_swapHook = nullptr;
        g_takenInstead = 0;
        EXPECT_EQ(g_dispatched, c.dispatched);
        // The log is written by its own thread: a line after the pump's shows that all of them are in.
        TraceLog("pump done\n");
        ASSERT_TRUE(trace.Has("pump done"));
        EXPECT_EQ(trace.Text().find("PeekMessage with PM_REMOVE got a different message as the call we just made "
                                    "to PeekMessage with PM_NOREMOVE") != std::string::npos,
                  c.traced);
        size_t left = 0;
        while (PeekMessageA(&m, window, 0, 1023, PM_REMOVE))
            ++left;
        EXPECT_EQ(left, c.left);
    }
    DestroyWindow(window);
}

// Without a reader, with the media file gone or without stream information nothing is painted.
TEST_F(ObjectThumbStripTest, MissingSourcePaintsNothing) {
    testsupport::DibSurface s(kRowWidth, kH);
    IWOXVideoStream* reader = m_source.pi_VideoReader;
    const std::string path = m_source.pi_SourceFileName;
    struct Case {
        const char* name;
        bool reader;
        const char* file;
    } const cases[] = {
        {"no reader", false, nullptr},
        {"file gone", true, "/nonexistent/pattern.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_source.pi_VideoReader = c.reader ? reader : nullptr;
        if (c.file)
            std::snprintf(m_source.pi_SourceFileName, sizeof m_source.pi_SourceFileName, "%s", c.file);
        Fill(s);
        EXPECT_EQ(Strip(s, 250, THUMB_PAINT_NO_PUMP), THUMB_PAINT_DONE);
        const ThumbStripLayout l = Layout(250);
        EXPECT_EQ(PaintObjectFrames(s.dc, &m_source, &l, kRate, 0, 0, 250, kH, &m_object, &m_arrangement, kH,
                                    nullptr, nullptr, THUMB_PAINT_NO_PUMP),
                  THUMB_PAINT_DONE);
        EXPECT_EQ(Unpainted(s, 0, kRowWidth), kRowWidth * kH);
        m_source.pi_VideoReader = reader;
        std::snprintf(m_source.pi_SourceFileName, sizeof m_source.pi_SourceFileName, "%s", path.c_str());
    }
    EXPECT_EQ(GetThreadResultCount(), 0);
}
