// Common gaps of all tracks, beside a Python model of the same rules over random arrangements.
#include "model/GapDetector.h"

#include "ArrangementFixture.h"
#include "SearchTestModel.h"
#include "TestSupport.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/ObjectSearch.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using searchtest::TestModel;

// One object of a test arrangement: its track index, its sample range and the kind of media it
// shows. The range is a start and an end position, not a start and a length.
struct Obj {
    int track;
    int32_t start, end;
    uint32_t kind;
};

// Copies the detector's linked list into pairs that can be compared. The list ends in a node whose
// succ is null and which holds no gap, so the loop stops before it. The cast relies on the list
// node lying at the very start of GapEntry.
std::vector<std::pair<int32_t, int32_t>> GapsOf(const CGapDetector& d) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (TListNode* n = d.Gaps()->head; n && n->succ; n = n->succ) {
        auto* g = reinterpret_cast<GapEntry*>(n);
        out.emplace_back(g->ge_Start, g->ge_End);
    }
    return out;
}

// Builds arrangements in a test model and holds the snap setting fixed while a test runs. That
// setting is shared by the whole program, so it is saved before the change and put back
// afterwards; otherwise the frame length of later tests would depend on the order of the tests.
class GapDetectorTest : public ::testing::Test {
protected:
    // Frames follow the video: a frame is 1920 samples at 48000 Hz and 25 frames a second.
    void SetUp() override {
        snapToFrames = GetAlwaysSnapToFrames();
        SetSnapSettings(1, GetGridFlags());
    }
    void TearDown() override { SetSnapSettings(snapToFrames, GetGridFlags()); }
    int32_t snapToFrames = 0;
    // Each arrangement is a million samples long, far beyond the spans tested, so its own length
    // does not limit a gap.
    ProjektInfo* Build(int tracks, const std::vector<Obj>& objects) {
        ProjektInfo* a = model.AddArrangement(tracks, 1000000);
        for (const Obj& o : objects)
            model.AddObject(model.Track(a, o.track), o.start, o.end, Media(o.kind));
        return a;
    }
    // One media item is made for each kind and shared by all objects of that kind, also across the
    // arrangements of a test.
    SampleInfo* Media(uint32_t kind) {
        auto it = media.find(kind);
        if (it == media.end())
            it = media.emplace(kind, model.Media(kind)).first;
        return it->second;
    }
    TestModel model;
    std::map<uint32_t, SampleInfo*> media;
};

TEST_F(GapDetectorTest, CommonGapsOfTheTracks) {
    // One arrangement with the span and kinds to search, and the gaps expected in order of time. A
    // longest gap of -1 to -1 means that there is none.
    struct Case {
        const char* what;
        int tracks;
        std::vector<Obj> objects;
        int32_t from, to;
        uint32_t mask;
        std::vector<std::pair<int32_t, int32_t>> gaps;
        int32_t longestStart, longestEnd;
    };
    // The frame limit is tested from both sides: 11919 - 10000 is 1919 samples and is dropped,
    // 11920 - 10000 is 1920 and stays. With two tracks the gaps are intersected: 10000 to 40000 on
    // one and 20000 to 30000 on the other leave 20000 to 30000. Gaps of 10000 to 20000 and 20000
    // to 30000 merely touch and leave nothing.
    const Case cases[] = {
        {"one track, one gap between two objects",
         1,
         {{0, 0, 10000, KIND_VIDEO}, {0, 20000, 30000, KIND_VIDEO}},
         0,
         30000,
         KIND_VIDEO,
         {{10000, 20000}},
         10000,
         20000},
        {"a gap shorter than a frame is dropped",
         1,
         {{0, 0, 10000, KIND_VIDEO}, {0, 11919, 30000, KIND_VIDEO}},
         0,
         30000,
         KIND_VIDEO,
         {},
         -1,
         -1},
        {"a gap of exactly one frame stays",
         1,
         {{0, 0, 10000, KIND_VIDEO}, {0, 11920, 30000, KIND_VIDEO}},
         0,
         30000,
         KIND_VIDEO,
         {{10000, 11920}},
         10000,
         11920},
        {"two tracks: only where both are empty",
         2,
         {{0, 0, 10000, KIND_VIDEO},
          {0, 40000, 50000, KIND_VIDEO},
          {1, 0, 20000, KIND_AUDIO},
          {1, 30000, 50000, KIND_AUDIO}},
         0,
         50000,
         KIND_VIDEO | KIND_AUDIO,
         {{20000, 30000}},
         20000,
         30000},
        {"a track without counting objects does not limit",
         2,
         {{0, 0, 10000, KIND_VIDEO}, {0, 20000, 30000, KIND_VIDEO}, {1, 0, 30000, KIND_AUDIO}},
         0,
         30000,
         KIND_VIDEO,
         {{10000, 20000}},
         10000,
         20000},
        {"equal lengths: the later is the longest",
         1,
         {{0, 10000, 20000, KIND_VIDEO}, {0, 30000, 40000, KIND_VIDEO}},
         0,
         50000,
         KIND_VIDEO,
         {{0, 10000}, {20000, 30000}, {40000, 50000}},
         40000,
         50000},
        {"gaps that only touch share no time",
         2,
         {{0, 0, 10000, KIND_VIDEO},
          {0, 20000, 40000, KIND_VIDEO},
          {1, 0, 20000, KIND_VIDEO},
          {1, 30000, 40000, KIND_VIDEO}},
         0,
         40000,
         KIND_VIDEO,
         {},
         -1,
         -1},
        {"an object inside a longer one leaves no gap",
         1,
         {{0, 0, 50000, KIND_VIDEO}, {0, 10000, 20000, KIND_VIDEO}, {0, 30000, 40000, KIND_VIDEO}},
         0,
         50000,
         KIND_VIDEO,
         {},
         -1,
         -1},
        {"objects outside the span and of other kinds do not count",
         1,
         {{0, 0, 5000, KIND_VIDEO}, {0, 12000, 14000, KIND_AUDIO}, {0, 30000, 40000, KIND_VIDEO}},
         5000,
         30000,
         KIND_VIDEO,
         {{5000, 30000}},
         5000,
         30000},
        {"an empty span has no gap", 1, {}, 7000, 7000, KIND_VIDEO, {}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjektInfo* a = Build(c.tracks, c.objects);
        // The expected gaps hold only for this frame length, 48000 / 25 = 1920, so a different one
        // stops the test here instead of giving puzzling differences below.
        ASSERT_EQ(GetFrameLength(a), 1920);
        CGapDetector d(a, c.mask, c.from, c.to);
        GapResult r{};
        // Detect returns the pointer it was given, and it has to run before GapsOf can read the
        // list.
        ASSERT_EQ(d.Detect(&r), &r);
        EXPECT_EQ(GapsOf(d), c.gaps);
        EXPECT_EQ(r.gr_Count, static_cast<int32_t>(c.gaps.size()));
        EXPECT_EQ(r.gr_LongestStart, c.longestStart);
        EXPECT_EQ(r.gr_LongestEnd, c.longestEnd);
    }
}

TEST_F(GapDetectorTest, DefaultSpanAndHiddenArrangements) {
    // Searched from 0 to 40000, this has the gaps 0 to 10000 and 20000 to 30000. They are equally
    // long, so the later one is reported.
    ProjektInfo* a = Build(1, {{0, 10000, 20000, KIND_VIDEO}, {0, 30000, 40000, KIND_VIDEO}});
    GapResult r{};
    DetectGaps(&r, a, KIND_VIDEO, -1, -1); // 0 .. the end of the last object
    EXPECT_EQ(r.gr_Count, 2);
    EXPECT_EQ(r.gr_LongestStart, 20000);
    EXPECT_EQ(r.gr_LongestEnd, 30000);

    ProjektInfo* hidden = model.AddArrangement(1, 100000, /*visible=*/false);
    model.AddObject(model.Track(hidden, 0), 50000, 60000, Media(KIND_VIDEO));
    // The hidden arrangement has an object at 50000 to 60000 and would have gaps on both sides of
    // it, but none may be reported.
    DetectGaps(&r, hidden, KIND_VIDEO, 0, 100000);
    EXPECT_EQ(r.gr_Count, 0);
    EXPECT_EQ(r.gr_LongestStart, -1);
    // A missing arrangement still fills in an empty result, while a missing result gives null
    // back.
    EXPECT_EQ(DetectGaps(&r, nullptr, KIND_VIDEO, 0, 1000)->gr_LongestEnd, -1);
    EXPECT_EQ(DetectGaps(nullptr, a, KIND_VIDEO, 0, 1000), nullptr);

    // Over all visible arrangements: counts added, the hidden one left out.
    ProjektInfo* b = Build(1, {{0, 0, 1000, KIND_VIDEO}, {0, 31000, 32000, KIND_VIDEO}});
    ProjektInfo* where = nullptr;
    // The count is 3: two gaps from the first arrangement and one from this one. The gap of 1000
    // to 31000 is 30000 long against 10000 before, so its arrangement is the one handed back.
    FindLargestGap(&r, KIND_VIDEO, &where);
    EXPECT_EQ(r.gr_Count, 3);
    EXPECT_EQ(where, b);
    EXPECT_EQ(r.gr_LongestStart, 1000);
    EXPECT_EQ(r.gr_LongestEnd, 31000);
}

TEST_F(GapDetectorTest, RandomArrangementsMatchThePythonModel) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    // The seed is fixed, so a failing arrangement comes back in the next run.
    std::mt19937 random(20261228);
    const uint32_t kinds[] = {KIND_VIDEO, KIND_AUDIO & 0x1u, KIND_PICTURE, KIND_TITLE};
    struct Made {
        ProjektInfo* a;
        int32_t from, to;
        uint32_t mask;
    };
    std::vector<Made> made;
    testsupport::ScopedTempDir dir;
    const std::string in = dir.file("arrangements.txt"), out = dir.file("gaps.txt");
    std::ofstream f(in);
    for (int n = 0; n < 60; ++n) {
        const int tracks = 1 + static_cast<int>(random() % 6);
        ProjektInfo* a = model.AddArrangement(tracks, 1000000);
        ASSERT_EQ(GetFrameLength(a), 1920);
        const int32_t from = static_cast<int32_t>(random() % 20000);
        // The span may be as short as nothing at all, and it often ends in the middle of the
        // objects, so clipping at both ends is covered.
        const int32_t to = from + static_cast<int32_t>(random() % 400000);
        const uint32_t mask = kinds[random() % 4] | (random() % 2 ? kinds[random() % 4] : 0);
        // The input for the script: a line "A" with the span, sample rate, frame rate and mask,
        // then one line "T" for each track with start, end and kind of each object. A track
        // without objects still writes its line, so it is not lost to the model.
        f << "A " << from << ' ' << to << " 48000 25 " << mask << '\n';
        for (int t = 0; t < tracks; ++t) {
            f << 'T';
            int32_t pos = static_cast<int32_t>(random() % 30000);
            const int count = static_cast<int>(random() % 12);
            for (int i = 0; i < count; ++i) {
                // Mostly in order with gaps of up to two frames and more; sometimes overlapping.
                const int32_t start = random() % 5 == 0 ? pos - static_cast<int32_t>(random() % 8000)
                                                        : pos + static_cast<int32_t>(random() % 30000);
                // The length can be zero, so objects without any extent are among the cases.
                const int32_t end = start + static_cast<int32_t>(random() % 40000);
                const uint32_t kind = kinds[random() % 4];
                model.AddObject(model.Track(a, t), start, end, Media(kind));
                f << ' ' << start << ' ' << end << ' ' << kind;
                // The position follows the furthest end so far. An object that lies inside an
                // earlier one therefore does not pull the next ones back.
                pos = std::max(pos, end);
            }
            f << '\n';
        }
        made.push_back({a, from, to, mask});
    }
    // Closing writes out the buffered text; the script would otherwise read an incomplete file.
    f.close();
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/model/data/gaps.py";
    std::string output;
    ASSERT_EQ(testsupport::RunCommand(python + " " + script + " " + in + " " + out, &output), 0) << output;
    std::ifstream expected(out);
    int withGaps = 0;
    for (const Made& m : made) {
        SCOPED_TRACE("arrangement " + std::string(m.a->pi_FileName));
        std::string head, list;
        // The script answers with two lines for each arrangement, in the order they were written:
        // count and longest gap first, then the gaps as pairs. Both lines are read even when there
        // is no gap, or the following arrangements would be compared with the wrong answers.
        ASSERT_TRUE(std::getline(expected, head));
        ASSERT_TRUE(std::getline(expected, list));
        std::istringstream h(head), l(list);
        GapResult want{};
        h >> want.gr_Count >> want.gr_LongestStart >> want.gr_LongestEnd;
        std::vector<std::pair<int32_t, int32_t>> wantGaps;
        for (int32_t s, e; l >> s >> e;)
            wantGaps.emplace_back(s, e);
        CGapDetector d(m.a, m.mask, m.from, m.to);
        GapResult got{};
        d.Detect(&got);
        EXPECT_EQ(GapsOf(d), wantGaps);
        EXPECT_EQ(got.gr_Count, want.gr_Count);
        EXPECT_EQ(got.gr_LongestStart, want.gr_LongestStart);
        EXPECT_EQ(got.gr_LongestEnd, want.gr_LongestEnd);
        // Counts the arrangements with at least two gaps, where picking the longest is a real
        // choice.
        withGaps += want.gr_Count > 1;
    }
    EXPECT_GT(withGaps, 10); // the cases are not all trivial
}

// The cursor jumps between gaps of a real arrangement with its START marker.
class GapCursorTest : public arrangementtest::ArrangementTest {};

TEST_F(GapCursorTest, GoToGapMovesTheStartMarker) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    a->pi_RasterOn = 0;
    // The jumps move this marker, so it has to exist first. It starts at 5000, which is none of
    // the positions expected below.
    MarkerDescriptor start{5000, 5000, 0x7FFF, -0x8000, nullptr};
    ASSERT_NE(NewCursorEntry(a, MT_START, &start, nullptr), nullptr);
    int shown = 0;
    // The address of an int merely makes pi_View non-null and must not be treated as a real view.
    // It is taken out again before shown goes out of scope.
    a->pi_View = &shown;
    SampleInfo video{};
    video.si_Flags = KIND_VIDEO;
    std::vector<PlayListEntry*> objects;
    // This leaves the gaps 0 to 10000, 20000 to 30000 and 40000 to 60000, with the default span
    // ending at the last object's end, 70000.
    for (auto [s, e] : {std::pair{10000, 20000}, {30000, 40000}, {60000, 70000}}) {
        objects.push_back(AddObject(a, 0, s, e));
        // The objects borrow a sample that lives on the stack, so the pointers are cleared at the
        // end, before the fixture tears the arrangement down.
        objects.back()->ple_Sample = &video;
    }
    CGapDetector d(a, KIND_VIDEO, -1, -1);
    struct Step {
        int32_t from;
        bool forward;
        int32_t cursor;
    };
    // Targets are the starts of the gaps. Forward from 0 skips the gap beginning there and lands
    // on 20000, then on 40000; from the last gap the cursor stays. Backward it goes 40000, 20000,
    // 0 and stays at 0.
    const Step steps[] = {{0, true, 20000},      {20000, true, 40000}, {40000, true, 40000},
                          {40000, false, 20000}, {20000, false, 0},    {0, false, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.from);
        d.GoToGap(s.from, s.forward);
        EXPECT_EQ(GetCursorPosition(a), s.cursor);
    }
    EXPECT_EQ(d.GapCount(), 3); // detected afresh each time, not added up
    for (PlayListEntry* o : objects)
        o->ple_Sample = nullptr;
    a->pi_View = nullptr;
}

} // namespace
