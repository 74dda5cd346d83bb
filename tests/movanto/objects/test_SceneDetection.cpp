// Scene detection on a video object whose reader paints solid colours: the evaluation of the
// markers, the detection runs (a cut where the colour changes, one frame for a short range,
// a cancelled run keeps its markers), cutting at the scenes, Cancel's restore, the refusals,
// the DV detector on generated DIF frames, and what the dialog computes.
#include "objects/SceneDetection.h"
#include "objects/SceneDetectionDialogs.h"

#include "../Formate/import/DifFrames.h"
#include "Formate/import/ImportInterfaces.h"
#include "ObjectsFixture.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

using objectstest::ObjectsTest;
using objectstest::ShownMessagesProbe;

constexpr int32_t kRate = 48000;
constexpr int32_t kFrame = 1920; // samples of a frame at 25 frames a second

// A reader of 64 x 48 frames at 25 frames a second: frame n has the colour of the first entry of
// the colour table whose start frame it has reached.
class ColourReader final : public IWOXVideoStream {
public:
    // A span holds from its first frame until a later span takes over. The table must be in
    // ascending order, because the last entry whose start has been reached wins.
    struct Span {
        int64_t from;
        uint8_t b, g, r;
    };
    explicit ColourReader(std::vector<Span> spans) : m_spans(std::move(spans)) {
        // The header and the pixels lie in one block, as the detector receives them through a
        // single pointer. A row of 64 pixels takes 192 bytes, a multiple of four, so the rows need
        // no padding.
        m_frame.resize(sizeof(BITMAPINFOHEADER) + 64 * 48 * 3);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(m_frame.data());
        h->biSize = sizeof *h;
        h->biWidth = 64;
        h->biHeight = 48;
        h->biPlanes = 1;
        h->biBitCount = 24;
        h->biCompression = BI_RGB;
        h->biSizeImage = 64 * 48 * 3;
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXVideoStream)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // The count is kept but nothing is deleted at zero, because the readers are local variables of
    // the tests.
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_OK; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override { return S_OK; }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        // Lets a test make the stream information fail while the reader itself is still attached.
        if (failInfo)
            return E_FAIL;
        // The size field is filled in by the caller, so it is saved across the clearing and put
        // back.
        const uint32_t size = info->vsi_Size;
        std::memset(info, 0, sizeof *info);
        info->vsi_Size = size;
        info->vsi_FrameRate = 25.0;
        info->vsi_Source = {0, 0, 64, 48};
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t* position, int64_t*, BITMAPINFOHEADER** frame, uint32_t,
                               uint32_t) override {
        // Positions arrive in milliseconds. At 25 frames a second a frame lasts 40 ms, so 400
        // gives frame 10, and 399 still gives frame 9 because the division rounds down.
        const int64_t n = *position * 25 / 1000;
        fetched.push_back(n);
        // The first span also serves frames before its own start, so a non-empty table yields a
        // colour for whatever frame is asked for.
        const Span* use = &m_spans.front();
        for (const Span& s : m_spans)
            if (n >= s.from)
                use = &s;
        uint8_t* p = m_frame.data() + sizeof(BITMAPINFOHEADER);
        for (int i = 0; i < 64 * 48; ++i, p += 3) {
            p[0] = use->b;
            p[1] = use->g;
            p[2] = use->r;
        }
        *frame = reinterpret_cast<BITMAPINFOHEADER*>(m_frame.data());
        if (onFrame)
            onFrame(n);
        return S_OK;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t* time) override {
        *time = 0;
        return S_OK;
    }

    // Frame numbers in the order they were read. Tests use it to prove which frames a run touched,
    // and clear it before a run they want to count alone.
    std::vector<int64_t> fetched;
    bool failInfo = false;
    void (*onFrame)(int64_t) = nullptr;

private:
    std::atomic<ULONG> m_refs{1};
    std::vector<Span> m_spans;
    // Callers get a pointer into this buffer and the next read paints over it, so whoever compares
    // two frames must keep a copy of the first.
    std::vector<uint8_t> m_frame;
};

// Builds arrangements whose video object reads from a ColourReader, and offers short views of the
// resulting pieces and markers for comparison.
class SceneDetectionTest : public ObjectsTest {
protected:
    void TearDown() override {
        // The readers were locals of the test body and are gone by now. The pointers must be
        // cleared before the base class tears down the projects, or a project could still reach a
        // dead reader.
        for (ProjektInfo* s : m_sources)
            s->pi_VideoReader = nullptr;
        // The sensitivity is shared by all tests, and the evaluation test changes it.
        SetSceneSensitivity(SCENE_FACTOR_DEFAULT);
        ObjectsTest::TearDown();
    }

    // An arrangement with one object over a video source of frames frames read by reader.
    PlayListEntry* VideoObject(ProjektInfo** arrangement, IWOXVideoStream* reader, int32_t frames,
                               const std::string& name = "Clip.avi") {
        *arrangement = NewArrangement(1, frames * kFrame);
        ProjektInfo* source = NewMediaFileProjekt(dir.file(name).c_str(), kRate, frames * kFrame, SI_VIDEO);
        if (!*arrangement || !source)
            return nullptr;
        // The opened path carries the full name in the test folder; the DV test writes its stream
        // under that same name.
        SafeCopy(source->pi_OpenedPath, dir.file(name));
        source->pi_VideoReader = reader;
        // Remembered so that TearDown can detach the reader; a source missing from this list would
        // keep a pointer to a dead object.
        m_sources.push_back(source);
        PlayListEntry* o = Place(*arrangement, source, 0, 0);
        return o;
    }
    static void SafeCopy(char (&target)[260], const std::string& text) {
        // The array reference fixes the size at 260, so text longer than 259 characters is cut and
        // still ends with a zero.
        std::snprintf(target, sizeof target, "%s", text.c_str());
    }
    // "name start-end" of the objects of the first track.
    static std::vector<std::string> Pieces(ProjektInfo* a) {
        std::vector<std::string> pieces;
        for (PlayListEntry* p = modelwalk::FirstObject(Track(a, 0)); p; p = modelwalk::NextObject(p))
            pieces.push_back(std::string(p->ple_Name) + " " + std::to_string(p->ple_StartZeit) + "-" +
                             std::to_string(p->ple_EndZeit));
        return pieces;
    }
    // Works on a source as well as on an arrangement, and passes over markers of other types. The
    // positions come in list order, which the tests compare directly.
    static std::vector<int32_t> ScenePositions(ProjektInfo* p) {
        std::vector<int32_t> out;
        for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
            if (IsSceneMarker(m))
                out.push_back(m->mle_StartSample);
        return out;
    }
    static MarkerListEntry* Scene(ProjektInfo* p, int32_t position, int32_t d0, int32_t d1, int32_t d2,
                                  int32_t reference) {
        // The marker stores its frame number beside its sample position. The division rounds down,
        // so position 57600 gives frame 30 and position 1000 gives frame 0.
        const int32_t differences[3] = {d0, d1, d2};
        return AddSceneMarker(p, position, MakeSceneWords(differences, reference, position / kFrame,
                                                          SCENE_FLAG_FRAME_NUMBER));
    }

    std::vector<ProjektInfo*> m_sources;
};

TEST_F(SceneDetectionTest, EvaluationTakesTwoChannelsAboveTheThreshold) {
    ProjektInfo* a = NewArrangement(1);
    // The threshold is the reference times the factor, but at least 15, and two of the three
    // differences must lie strictly above it. Reference 4 at factor 4.0 gives 16, which 20
    // exceeds; reference 3 gives 12, so 15 holds and 16 passes.
    struct Case {
        int32_t d0, d1, d2, reference;
        double factor;
        bool passes;
    } cases[] = {
        {20, 20, 5, 4, 4.0, true},    // threshold 16
        {20, 20, 5, 5, 4.0, false},   // threshold 20: not above it
        {16, 16, 16, 3, 4.0, true},   // below 4 the minimum 15 holds
        {15, 15, 15, 0, 4.0, false},  // equal to the minimum is not above it
        {20, 5, 5, 1, 4.0, false},    // one channel is not enough
        {20, 20, 5, 5, 3.0, true},    // a lower factor (a higher shown sensitivity) lets it pass
        {SCENE_WORD_ALWAYS, SCENE_WORD_ALWAYS, SCENE_WORD_ALWAYS, SCENE_WORD_ALWAYS, 9.0, true}, // DV
    };
    for (const Case& c : cases) {
        MarkerListEntry* m = Scene(a, 1000, c.d0, c.d1, c.d2, c.reference);
        ASSERT_NE(m, nullptr);
        // A fresh marker carries the factor for new ones. Evaluating it writes in the current
        // sensitivity, which the check after the evaluation reads back.
        EXPECT_DOUBLE_EQ(SceneWordsFactor(GetSceneWords(m)), SCENE_FACTOR_NEW);
        SetSceneSensitivity(c.factor);
        EXPECT_EQ(EvaluateSceneMarker(m) != 0, c.passes) << c.d0 << "/" << c.reference << " x" << c.factor;
        EXPECT_DOUBLE_EQ(SceneWordsFactor(GetSceneWords(m)), c.factor);
        DeleteCursorEntry(a, m);
    }
}

TEST_F(SceneDetectionTest, RunMarksTheFrameWhereTheColourChanges) {
    ColourReader reader({{0, 10, 20, 30}, {10, 200, 100, 50}});
    ProjektInfo* a = nullptr;
    PlayListEntry* o = VideoObject(&a, &reader, 20);
    ASSERT_NE(o, nullptr);
    CSceneRecognition r;
    // Init comes before Run, since it works out the samples per frame from the source's rate and
    // the reader's frame rate: 48000 / 25 = 1920.
    r.Init(o);
    EXPECT_FLOAT_EQ(r.m_samplesPerFrame, 1920.0f);
    // The end position is the start of frame 19 and that frame is analysed too, so the run covers
    // frames 0 to 19, which is 20 in all.
    EXPECT_EQ(r.Run(0, 19 * kFrame, nullptr, 0), 20);
    EXPECT_EQ(ScenePositions(o->ple_PI), std::vector<int32_t>{10 * kFrame});
    // Differences and references alternate in the first six words, one pair for each colour
    // channel.
    const SceneWords w = GetSceneWords(CountedListFirst<MarkerListEntry>(o->ple_PI->pi_CursorList));
    // Every pixel changed its value in each channel: 100; the reference of the still frames: 0.
    EXPECT_EQ((std::vector<int32_t>{w.w[0], w.w[1], w.w[2], w.w[3], w.w[4], w.w[5]}),
              (std::vector<int32_t>{100, 0, 100, 0, 100, 0}));
    EXPECT_EQ(SceneWordsPosition(w), 10);
    EXPECT_EQ(w.w[10], static_cast<int32_t>(SCENE_FLAG_FRAME_NUMBER));
    // Turns the stored frame number back into samples: frame 10 at 25 frames a second is 10 * 1920
    // = 19200.
    EXPECT_EQ(SceneMarkerPosition(CountedListFirst<MarkerListEntry>(o->ple_PI->pi_CursorList), o->ple_PI, 25.0,
                                  nullptr),
              10 * kFrame);
    // One read per frame, in order.
    ASSERT_EQ(reader.fetched.size(), 20u);
    for (int64_t n = 0; n < 20; ++n)
        EXPECT_EQ(reader.fetched[static_cast<size_t>(n)], n);

    // A range shorter than a frame analyses one frame.
    reader.fetched.clear();
    EXPECT_EQ(r.Run(5 * kFrame, 5 * kFrame + 100, nullptr, 0), 1);
    EXPECT_EQ(reader.fetched, std::vector<int64_t>{5});
}

// Counts the frames reported and asks for a stop once cancelAt of them have been seen. The scene
// pointer is null for a frame that starts no scene, so only real finds are recorded.
struct CancelAfter : ISceneRecognitionListener {
    int frames = 0, cancelAt = 0;
    std::vector<int32_t> reported;
    void OnSceneFrame(int32_t, MarkerListEntry* scene) override {
        ++frames;
        if (scene)
            reported.push_back(scene->mle_StartSample);
    }
    bool CancelRequested() override { return frames >= cancelAt; }
};

TEST_F(SceneDetectionTest, CancelledRunKeepsTheMarkersFound) {
    ColourReader reader({{0, 10, 20, 30}, {10, 200, 100, 50}, {20, 10, 20, 30}, {30, 200, 100, 50}});
    ProjektInfo* a = nullptr;
    PlayListEntry* o = VideoObject(&a, &reader, 40);
    ASSERT_NE(o, nullptr);
    CSceneRecognition r;
    r.Init(o);
    CancelAfter listener;
    listener.cancelAt = 25;
    r.SetListener(&listener);
    // The run stops after frames 0 to 24. The changes at 10 and 20 were found by then, while the
    // one at 30 was not reached.
    EXPECT_EQ(r.Run(0, 39 * kFrame, nullptr, 0), 25);
    EXPECT_EQ(ScenePositions(o->ple_PI), (std::vector<int32_t>{10 * kFrame, 20 * kFrame}));
    EXPECT_EQ(listener.reported, (std::vector<int32_t>{10 * kFrame, 20 * kFrame}));
}

TEST_F(SceneDetectionTest, CuttingSplitsAtPassingMarkersAndNamesEveryPiece) {
    ColourReader reader({{0, 0, 0, 0}});
    ProjektInfo* a = nullptr;
    PlayListEntry* o = VideoObject(&a, &reader, 100, "Holiday.avi");
    ASSERT_NE(o, nullptr);
    // The pieces take their names from the object: the extension is dropped and a three-digit
    // number added, so "Holiday.avi" becomes "Holiday001".
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "Holiday.avi");
    ProjektInfo* s = o->ple_PI;
    Scene(s, 0, 90, 90, 90, 1);           // at the object's start: no cut
    Scene(s, 30 * kFrame, 90, 90, 90, 1); // cut
    Scene(s, 50 * kFrame, 20, 5, 5, 1);   // does not pass
    Scene(s, 70 * kFrame, 90, 90, 90, 1); // cut
    // The marker at 0 counts as passing although it makes no cut, and the one at frame 50 fails
    // because just one channel is above the minimum of 15.
    EXPECT_EQ(CountPassingSceneMarkersInRange(s, 0, 100 * kFrame), 3);
    // An empty range holds no markers.
    EXPECT_EQ(CountPassingSceneMarkersInRange(s, 10, 10), 0);
    // Two passing markers lie inside the object, at 30 * 1920 = 57600 and 70 * 1920 = 134400,
    // which splits it into three pieces.
    EXPECT_EQ(CutObjectAtScenes(o, o->ple_StartSample, o->ple_EndSample, 25.0, 0), 3);
    EXPECT_EQ(Pieces(a), (std::vector<std::string>{"Holiday001 0-57600", "Holiday002 57600-134400",
                                                  "Holiday003 134400-192000"}));
    // The timeline shows the passing markers inside the object.
    EXPECT_EQ(ScenePositions(a), (std::vector<int32_t>{0, 30 * kFrame, 70 * kFrame}));
}

TEST_F(SceneDetectionTest, KeptMarkersComeBackExactly) {
    ProjektInfo* a = NewArrangement(1);
    Scene(a, 1920, 30, 31, 32, 3);
    MarkerListEntry* second = Scene(a, 3840, 40, 41, 42, 4);
    // The position is one sample short of the second marker at 3840. The lookup must tolerate
    // that, as the highlight is expected on the second marker further down.
    SetSceneMarkerHighlight(a, 3839, 25.0, 1);
    // The entries are copied by value, so they stay usable after the markers they came from have
    // been deleted.
    const std::vector<MarkerListEntry> kept = KeepSceneMarkers(a);
    // These three steps add a marker of another type, remove a kept scene and add a new one. The
    // restore has to undo both scene changes and leave the other marker alone.
    SetCursorEntry(a, "other", MT_GENERAL, 500, 0);
    DeleteCursorEntry(a, second);
    Scene(a, 9999, 1, 1, 1, 1);
    RestoreSceneMarkers(a, kept);
    const std::vector<MarkerListEntry> now = KeepSceneMarkers(a);
    ASSERT_EQ(now.size(), kept.size());
    for (size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].mle_StartSample, kept[i].mle_StartSample);
        // The whole block is compared, since the scene words and flags such as the highlight must
        // return unchanged too.
        EXPECT_EQ(std::memcmp(now[i].mle_DisplayBlock, kept[i].mle_DisplayBlock, MLE_DISPLAY_BLOCK_SIZE), 0);
        EXPECT_STREQ(now[i].mle_Name, kept[i].mle_Name);
    }
    EXPECT_EQ(GetSceneWords(&now[1]).w[10] & SCENE_FLAG_HIGHLIGHT, static_cast<int32_t>(SCENE_FLAG_HIGHLIGHT));
    EXPECT_NE(FindCursorEntry(a, MT_GENERAL, nullptr), nullptr); // other markers stay
}

TEST_F(SceneDetectionTest, RefusalsNameTheReason) {
    ColourReader reader({{0, 0, 0, 0}});
    ProjektInfo* a = nullptr;
    PlayListEntry* o = VideoObject(&a, &reader, 10);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(GetSceneDetectionState(nullptr), SCENE_STATE_NO_OBJECT);
    EXPECT_EQ(GetSceneDetectionState(o), SCENE_STATE_READY);
    reader.failInfo = true;
    EXPECT_EQ(GetSceneDetectionState(o), SCENE_STATE_NO_STREAM_INFO);
    // The stream information is still set to fail, so this also shows that a missing reader is
    // reported first.
    o->ple_PI->pi_VideoReader = nullptr;
    EXPECT_EQ(GetSceneDetectionState(o), SCENE_STATE_NO_READER);
    // The reader is still missing here, so a looped object takes precedence over that as well.
    o->ple_Loop = 1;
    EXPECT_EQ(GetSceneDetectionState(o), SCENE_STATE_LOOPED);
    for (PlayListEntry* which : {o, static_cast<PlayListEntry*>(nullptr)}) {
        // A new probe for each pass keeps the message of the looped object from satisfying the
        // check for no object.
        ShownMessagesProbe shown;
        StartSceneDetection(which);
        EXPECT_TRUE(shown.Contains("Aucun objet vidéo sélectionné")) << (which ? "looped" : "none");
    }
}

TEST_F(SceneDetectionTest, DvDetectionCutsWhereTheRecordingTimeJumps) {
    // The picture is black throughout, so the markers found here must come from the recording
    // times in the file.
    ColourReader reader({{0, 0, 0, 0}});
    std::vector<uint8_t> stream;
    // Each block of 25 frames lasts one second. The clock moving on by one second between the
    // first two blocks is therefore continuous recording, while a jump of an hour or backwards is
    // a scene.
    difframes::Append(&stream, difframes::Frame({2024, 5, 1, 10, 0, 0}), 25);
    difframes::Append(&stream, difframes::Frame({2024, 5, 1, 10, 0, 1}), 25); // one second on: no scene
    difframes::Append(&stream, difframes::Frame({2024, 5, 1, 11, 0, 1}), 25); // an hour later
    difframes::Append(&stream, difframes::Frame({2024, 5, 1, 9, 0, 0}), 10);  // backwards
    // These five frames carry no date, and reading ends at them. The jumps to 12 and 13 o'clock
    // therefore add no markers, and the scenes stay at frames 50 and 75.
    difframes::Append(&stream, difframes::Frame({2024, 5, 1, 12, 0, 0}, false), 5);
    difframes::Append(&stream, difframes::Frame({2024, 5, 1, 13, 0, 0}), 5); // after the gap: not read
    ASSERT_TRUE(difframes::Write(dir.file("tape.dv"), stream));
    ProjektInfo* a = nullptr;
    PlayListEntry* o = VideoObject(&a, &reader, 95, "tape.dv");
    ASSERT_NE(o, nullptr);
    ShownMessagesProbe shown;
    EXPECT_EQ(RunDVSceneDetection(a, o), static_cast<UINT>(IDS_SCENE_DV_DONE));
    EXPECT_EQ(ScenePositions(o->ple_PI), (std::vector<int32_t>{50 * kFrame, 75 * kFrame}));
    EXPECT_TRUE(shown.Contains("DV réalisée avec succès"));
    // The DV run cuts the object itself; no separate call to cut is made.
    EXPECT_EQ(Pieces(a).size(), 3u); // cut at both scenes

    // A file without dates finds nothing.
    std::vector<uint8_t> undated;
    difframes::Append(&undated, difframes::Frame({2024, 5, 1, 10, 0, 0}, false), 10);
    ASSERT_TRUE(difframes::Write(dir.file("undated.dv"), undated));
    ProjektInfo* b = nullptr;
    PlayListEntry* u = VideoObject(&b, &reader, 10, "undated.dv");
    ASSERT_NE(u, nullptr);
    ShownMessagesProbe none;
    EXPECT_EQ(RunDVSceneDetection(b, u), static_cast<UINT>(IDS_SCENE_DV_NONE));
    EXPECT_TRUE(none.Contains("n'a trouvé aucune scène"));
    EXPECT_TRUE(ScenePositions(u->ple_PI).empty());
}

// The correction detects again around each marker: misplaced markers move to the cuts, a marker
// beyond the source's end goes.
TEST_F(SceneDetectionTest, CorrectionMovesMarkersToTheCuts) {
    ColourReader reader({{0, 10, 20, 30}, {10, 200, 100, 50}, {30, 10, 20, 30}});
    ProjektInfo* a = nullptr;
    PlayListEntry* o = VideoObject(&a, &reader, 40);
    ASSERT_NE(o, nullptr);
    ProjektInfo* s = o->ple_PI;
    // The true changes are at frames 10 and 30. The markers at 12 and 31 are close enough to be
    // moved there, while 45 lies past the 40 frames of the source.
    Scene(s, 12 * kFrame, 90, 90, 90, 1);
    Scene(s, 31 * kFrame, 90, 90, 90, 1);
    Scene(s, 45 * kFrame, 90, 90, 90, 1);
    CSceneRecognition r;
    r.Init(o);
    ImproveSceneMarkers(&r, nullptr);
    EXPECT_EQ(ScenePositions(s), (std::vector<int32_t>{10 * kFrame, 30 * kFrame}));
}

// The command opens the dialog; its start finds the cuts and the list shows them; Cancel puts the
// markers from before back exactly, OK keeps the new ones.
TEST_F(SceneDetectionTest, DialogDetectsListsAndCancelRestores) {
    ColourReader reader({{0, 10, 20, 30}, {10, 200, 100, 50}, {20, 10, 20, 30}, {30, 200, 100, 50}});
    ProjektInfo* a = nullptr;
    PlayListEntry* o = VideoObject(&a, &reader, 40, "Garden.avi");
    ASSERT_NE(o, nullptr);
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "Garden.avi");
    ProjektInfo* s = o->ple_PI;
    Scene(s, 39 * kFrame, 90, 90, 90, 1); // from before: the run replaces it, Cancel brings it back
    // Filled while the dialog is open and checked after it has closed. The starting values differ
    // from the expected ones, so a hook that did not run would fail the checks.
    struct Seen {
        bool opened = false;
        int32_t listed = -1;
        std::string caption;
        bool cutAll = false, cutSelected = true;
        int32_t rangeTo = 0;
    } seen;
    int answer = IDCANCEL;
    // The hook handed back here is the one that was active before, and it is put back at the end
    // of the test.
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) -> int {
        CSceneRecognitionDialog* d = GetOpenSceneDialog();
        // Other questions can arrive while the hook is set, or before the scene dialog exists;
        // they get their default answer.
        if (q.kind.rfind("Dialog:", 0) != 0 || !d)
            return q.defaultAnswer;
        seen.opened = true;
        seen.rangeTo = d->RangeTo();
        d->StartDetection();
        seen.listed = d->ListCount();
        seen.cutAll = d->IsChecked(IDC_SR_CHECK_CUT_ALL);
        seen.cutSelected = d->IsChecked(IDC_SR_CHECK_CUT_SELECTED);
        char caption[128] = {};
        ::GetWindowTextA(d->m_hWnd, caption, sizeof caption);
        seen.caption = caption;
        // Captured by reference, so the same hook cancels the first dialog and confirms the second
        // after the variable has changed.
        return answer;
    });
    StartSceneDetection(o);
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.rangeTo, 40 * kFrame);
    EXPECT_EQ(seen.listed, 3); // the cuts at 10, 20 and 30
    EXPECT_NE(seen.caption.find(": Garden.avi"), std::string::npos) << seen.caption;
    EXPECT_TRUE(seen.cutAll);
    EXPECT_FALSE(seen.cutSelected);
    EXPECT_EQ(ScenePositions(s), std::vector<int32_t>{39 * kFrame});
    answer = IDOK;
    StartSceneDetection(o);
    // The old marker at frame 39 is gone: the run replaced it, and OK keeps the result.
    EXPECT_EQ(ScenePositions(s), (std::vector<int32_t>{10 * kFrame, 20 * kFrame, 30 * kFrame}));
    EXPECT_EQ(GetOpenSceneDialog(), nullptr);
    // The automatic cut uses the markers there are, without detecting again.
    win32::SetAnswerHook([&](const win32::Question& q) -> int {
        if (CSceneRecognitionDialog* d = GetOpenSceneDialog(); d && q.kind.rfind("Dialog:", 0) == 0) {
            d->CutAutomatically();
            return IDOK;
        }
        return q.defaultAnswer;
    });
    // Cleared so that the count covers this opening alone. A new detection would read about 40
    // frames and exceed the limit of two.
    reader.fetched.clear();
    StartSceneDetection(o);
    win32::SetAnswerHook(previous);
    EXPECT_LE(reader.fetched.size(), 2u); // the monitors' frames only
    EXPECT_EQ(Pieces(a), (std::vector<std::string>{"Garden001 0-19200", "Garden002 19200-38400",
                                                  "Garden003 38400-57600", "Garden004 57600-76800"}));
}

// Cutting one by one: the question's answers cut here, move on, and end with the cuts kept.
TEST_F(SceneDetectionTest, ManualCuttingFollowsTheAnswers) {
    ColourReader reader({{0, 10, 20, 30}, {10, 200, 100, 50}, {20, 10, 20, 30}, {30, 200, 100, 50}});
    ProjektInfo* a = nullptr;
    PlayListEntry* o = VideoObject(&a, &reader, 40, "Walk.avi");
    ASSERT_NE(o, nullptr);
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "Walk.avi");
    // Static because the question function is a lambda without captures and could not reach a
    // local variable.
    static std::vector<INT_PTR> answers;
    // One answer for each cut found: frame 10 is passed over, frame 20 is cut, and at frame 30 the
    // cutting ends. That leaves one cut at 20 * 1920 = 38400.
    answers = {SCENE_ANSWER_NEXT, SCENE_ANSWER_CUT, IDCANCEL};
    SetSceneQuestionForTests([](CWnd*) -> INT_PTR {
        const INT_PTR next = answers.front();
        answers.erase(answers.begin());
        return next;
    });
    ShownMessagesProbe shown;
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) -> int {
        if (CSceneRecognitionDialog* d = GetOpenSceneDialog(); d && q.kind.rfind("Dialog:", 0) == 0) {
            d->CutManually(); // no markers yet: the detection runs first
            return IDOK;
        }
        // This hook is installed over the probe, so it hands the texts to the probe's list itself.
        shown.texts.push_back(q.text);
        return q.defaultAnswer;
    });
    StartSceneDetection(o);
    win32::SetAnswerHook(previous);
    SetSceneQuestionForTests(nullptr);
    // An empty list proves that the question was asked three times, including the one that ended
    // the cutting.
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(Pieces(a), (std::vector<std::string>{"Walk001 0-38400", "Walk002 38400-76800"}));
    EXPECT_TRUE(shown.Contains("Création manuelle de scènes réussie."));
}

TEST(SceneDialogGeometry, DetectionRangeFollowsStartAndEnd) {
    // The object spans [1000, 2000).
    struct Case {
        // The option is enabled when START or END lies inside the object. Switched off, it leaves
        // the full range but the text still names the part on offer. The object's end is
        // exclusive, so a mark at exactly 2000 counts as outside.
        const char* what;
        int32_t d, c;
        bool option;
        SceneDetectionRange want;
    } cases[] = {
        {"both outside", 500, 2500, true, {1000, 2000, IDS_SCENE_RANGE_BETWEEN, false}},
        {"END before the object", 500, 800, true, {1000, 2000, IDS_SCENE_RANGE_BETWEEN, false}},
        {"END inside, option on", 500, 1500, true, {1000, 1500, IDS_SCENE_RANGE_TO_END, true}},
        {"END inside, option off", 500, 1500, false, {1000, 2000, IDS_SCENE_RANGE_TO_END, true}},
        {"START after the object", 2000, 2500, true, {1000, 2000, IDS_SCENE_RANGE_BETWEEN, false}},
        {"both inside, on", 1200, 1700, true, {1200, 1700, IDS_SCENE_RANGE_BETWEEN, true}},
        {"both inside, off", 1200, 1700, false, {1000, 2000, IDS_SCENE_RANGE_BETWEEN, true}},
        {"START inside, END after, on", 1200, 2000, true, {1200, 2000, IDS_SCENE_RANGE_FROM_START, true}},
        {"START inside, END after, off", 1200, 2400, false, {1000, 2000, IDS_SCENE_RANGE_FROM_START, true}},
    };
    for (const Case& c : cases) {
        const SceneDetectionRange r = ComputeSceneDetectionRange(1000, 2000, c.d, c.c, c.option);
        EXPECT_EQ(r.from, c.want.from) << c.what;
        EXPECT_EQ(r.to, c.want.to) << c.what;
        EXPECT_EQ(r.optionText, c.want.optionText) << c.what;
        EXPECT_EQ(r.optionEnabled, c.want.optionEnabled) << c.what;
    }
}

TEST(SceneDialogGeometry, MonitorsAndSensitivity) {
    // The monitor may fill 90 % of the area, 180 by 144, and is centred. At 16:9 the width decides
    // and 180 / 1.78 gives 101 rows; at 1.0 the height decides and the width is 144, starting at
    // 200 - 72 = 128.
    const RECT area{100, 100, 300, 260}; // centre (200, 180)
    struct Case {
        double aspect;
        RECT want;
    } monitors[] = {
        {16.0 / 9.0, {110, 130, 290, 231}}, // full width, 101 rows
        {1.25, {110, 108, 290, 252}},       // full width and height
        {1.0, {128, 108, 272, 252}},        // full height, 144 columns
    };
    for (const Case& c : monitors) {
        const RECT r = SceneMonitorRect(area, c.aspect);
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{c.want.left, c.want.top, c.want.right, c.want.bottom}))
            << c.aspect;
    }
    EXPECT_DOUBLE_EQ(SceneMonitorAspect(1.5, 720, 576), 1.5);
    // An aspect of 20 or 0 is not taken as given; the frame size decides instead, here 720 / 576 =
    // 1.25.
    EXPECT_DOUBLE_EQ(SceneMonitorAspect(20.0, 720, 576), 1.25);
    EXPECT_DOUBLE_EQ(SceneMonitorAspect(0.0, 320, 240), 4.0 / 3.0);
    // The fader: the default factor is position 70 and shows 6.0; the ends are clamped.
    struct Fader {
        // The position is 110 - 10 * factor and the text shows 10 - factor, so a lower factor
        // reads as a higher sensitivity: 4.0 sits at 70 and shows 6.0.
        double factor;
        long position;
        const char* shown;
    } faders[] = {{4.0, 70, "6.0"}, {5.0, 60, "5.0"}, {9.0, 20, "1.0"}, {2.0, 90, "8.0"}};
    for (const Fader& f : faders) {
        EXPECT_EQ(SensitivityFaderPosition(f.factor), f.position);
        EXPECT_DOUBLE_EQ(SensitivityFactorFromPosition(f.position), f.factor);
        EXPECT_EQ(SensitivityText(f.factor), f.shown);
    }
    // Unclamped, 0.5 would give position 105; the fader stops at 90.
    EXPECT_EQ(SensitivityFaderPosition(0.5), 90);
    // 3661 seconds are one hour, one minute and one second, and the seven extra frames fill the
    // last field.
    EXPECT_EQ(SceneTimecode(48000 * 3661 + 1920 * 7, 48000, 25.0), "01:01:01:07");
}

} // namespace
