// Where a dropped transition belongs: the pair of clips around the drop window, from the tracks
// nearest to the drop, within reach of the track it was dropped on; a dropped transition file put
// onto that pair.
#include "TransitionsFixture.h"

#include "shell/AppObject.h"
#include "dialogs/RequesterSetup.h"
#include "model/CursorStepping.h"
#include "model/FileImport.h"
#include "model/ModelFileServices.h"
#include "model/ViewServices.h"
#include "project/TransitionPresetFile.h"

#include "win32/messagebox.h"

namespace {

using namespace transitionstest;
using transitions::CanDropTransitionAt;
using transitions::FindTransitionDropPair;
using transitions::RegisterTransitionServices;
using transitions::UnregisterTransitionServices;

constexpr double kSamplesPerPixel = 100.0; // the 5-pixel margin is 500 samples

class TransitionDropTest : public TransitionsTest {
protected:
    struct Found {
        bool ok;
        PlayListEntry *out, *in;
    };
    Found Drop(ProjektInfo* p, int32_t track, int32_t position, int32_t width) {
        Found f{};
        f.ok = FindTransitionDropPair(p, track, position, width, kSamplesPerPixel, &f.out, &f.in);
        return f;
    }
};

TEST_F(TransitionDropTest, TheWindowFindsTheCutTheStartOrTheEndItCovers) {
    ProjektInfo* p = NewArrangement(4);
    PlayListEntry* a = Clip(p, 0, 0, 5 * kRate, &video);
    PlayListEntry* b = Clip(p, 0, 5 * kRate, 10 * kRate, &video);
    PlayListEntry* c = Clip(p, 0, 20 * kRate, 25 * kRate, &picture);
    struct Case {
        const char* name;
        int32_t track, position, width;
        PlayListEntry *out, *in;
        bool droppable;
    } cases[] = {
        {"over the cut", 0, 5 * kRate - 1000, 2000, a, b, true},
        {"the margin reaches the cut", 0, 5 * kRate + 400, 0, a, b, true},
        {"beyond the margin only the start", 0, 5 * kRate + 600, 0, nullptr, nullptr, false},
        {"the end of the last clip before a gap", 0, 10 * kRate - 100, 200, b, nullptr, false},
        {"the start of a clip after a gap", 0, 20 * kRate - 100, 200, nullptr, c, false},
        {"inside a clip", 0, 2 * kRate, 100, nullptr, nullptr, false},
        {"one track beside the cut", 1, 5 * kRate - 1000, 2000, a, b, true},
        {"three tracks away", 3, 5 * kRate - 1000, 2000, nullptr, nullptr, false},
        {"in the gap", 0, 15 * kRate, 100, nullptr, nullptr, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Found f = Drop(p, k.track, k.position, k.width);
        EXPECT_EQ(f.ok, k.out || k.in);
        EXPECT_EQ(f.out, k.out);
        EXPECT_EQ(f.in, k.in);
        EXPECT_EQ(CanDropTransitionAt(p, k.track, k.position, k.width, kSamplesPerPixel), k.droppable);
    }
    Found f{};
    EXPECT_FALSE(FindTransitionDropPair(nullptr, 0, 0, 0, kSamplesPerPixel, &f.out, &f.in));
    EXPECT_FALSE(FindTransitionDropPair(p, 0, 5 * kRate, 0, -1.0, &f.out, &f.in)) << "no scale";
}

TEST_F(TransitionDropTest, TheNearestTracksGiveThePairAndAlphaMasksAreLeftOut) {
    ProjektInfo* p = NewArrangement(3);
    PlayListEntry* a = Clip(p, 0, 0, 5 * kRate, &video);
    Clip(p, 0, 5 * kRate, 10 * kRate, &video);
    PlayListEntry* mask = Clip(p, 1, 4 * kRate, 6 * kRate, &video);
    mask->ple_Word0 |= PLE_WORD0_ALPHA_MASK;
    PlayListEntry* d = Clip(p, 2, 4 * kRate, 6 * kRate, &picture);
    // On the third track: its picture, and of the two clips two tracks up the one whose end is
    // nearer the window's end.
    const Found f = Drop(p, 2, 5 * kRate - 1000, 2000);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.out, a);
    EXPECT_EQ(f.in, d);
    EXPECT_FALSE(CanDropTransitionAt(p, 2, 5 * kRate - 1000, 2000, kSamplesPerPixel))
        << "the picture does not follow the clip on its track";
}

TEST_F(TransitionDropTest, AnOutgoingClipsSoundWidensTheReachUnlessItGoesWithTheIncomingClip) {
    for (const int32_t incomingGroup : {0, 5}) {
        SCOPED_TRACE(incomingGroup);
        ProjektInfo* p = NewArrangement(3);
        PlayListEntry* a = Clip(p, 0, 0, 5 * kRate, &video);
        PlayListEntry* b = Clip(p, 0, 5 * kRate, 10 * kRate, &video);
        PlayListEntry* sound = Clip(p, 1, 0, 5 * kRate, &audio);
        a->ple_Group = sound->ple_Group = 5;
        b->ple_Group = incomingGroup;
        const Found f = Drop(p, 2, 5 * kRate - 1000, 2000);
        EXPECT_EQ(f.ok, incomingGroup == 0);
        EXPECT_EQ(f.out, incomingGroup == 0 ? a : nullptr);
    }
}

} // namespace

// A transition file dropped into the movie: onto the clip before the cut it was dropped on (in the
// storyboard the clip before the one it was dropped on, or the first clip's start), the START
// marker a second before the transition; away from a cut it goes in as media, and a 3D series
// without a cut is refused with a message. The drop goes through the import of a dropped file.
TEST_F(TransitionDropTest, ADroppedTransitionFileJoinsTheClipsAtTheCut) {
    CNelk4App::SetSettingsFile(dir.file("settings.ini").c_str());
    SetGuiThreadId(GetCurrentThreadId());
    ASSERT_TRUE(InitRequesters());
    // No project loader: a file going in as media makes nothing and asks nothing.
    const TModelFileServices loaders = ModelFileServices();
    SetModelFileServices(nullptr);
    RegisterTransitionServices();
    // The lists are read once: the 3D transition is there before the first look.
    const std::string cube = Write(Transitions() + "cube.T3D", " DefaultLength = 1000\n");
    ProjektInfo* source = NewArrangement();
    auto sourceClips = Row(source, {5, 5});
    CTransitionInfo cross;
    cross.SetType(TRANSITION_CROSSFADE, "");
    ASSERT_TRUE(cross.ApplyToPLE(sourceClips[0], kRate / 2, false));
    const std::string preset = Transitions() + "Half.TRP";
    ASSERT_EQ(WriteTransitionPresetFile(source, sourceClips[0], preset.c_str()), 1);
    const std::string outside = Write(dir.file("elsewhere.T3D"), " DefaultLength = 1000\n");
    const std::string series = Write(Series() + "Cubes/Cubes.S3D", " DefaultLength = 1000\n StaticLength = 2000\n");

    struct Case {
        const char* name;
        const std::string& file;
        bool storyboard;
        int32_t position; // samples, or in the storyboard a clip index
        const char* first;  // the first clip's span afterwards ("" unchanged)
        int32_t next;       // the second clip's start afterwards
        int32_t start;      // START afterwards (-1 unchanged)
        size_t questions;
    } cases[] = {
        {"a preset on the cut", preset, false, 5 * kRate + 100, "0-240000 in 0 out 24000", 216000,
         240000 - kRate - 24000, 0},
        {"a preset inside a clip goes in as media", preset, false, 2 * kRate, "", 240000, -1, 0},
        {"without a position", preset, false, 0x7FFFFFFF, "", 240000, -1, 0},
        {"a series inside a clip is refused", series, false, 2 * kRate, "", 240000, -1, 1},
        {"a 3D transition on the cut", cube, false, 5 * kRate - 100, "", 240000 - kRate, 240000 - 2 * kRate, 0},
        {"a 3D transition outside the lists goes in as media", outside, false, 5 * kRate, "", 240000, -1, 0},
        {"a preset on the second storyboard clip", preset, true, 1, "0-240000 in 0 out 24000", 216000,
         240000 - kRate - 24000, 0},
        {"a preset on the first storyboard clip", preset, true, 0, "0-240000 in 24000 out 0", 240000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjektInfo* a = NewArrangement();
        auto clips = Row(a, {5, 5});
        // The row shows 100 samples a pixel: the drop reaches 500 samples beyond its point.
        TrackViewState& row = modelwalk::FirstTrack(a)->si_TrackViews[0];
        row.tvs_Width = 1000;
        row.tvs_Start = 0;
        row.tvs_End = 1000 * int32_t(kSamplesPerPixel);
        if (c.storyboard)
            a->pi_DrawMode = FirstDrawModeWith(DRAWMODE_STORYBOARD);
        const std::string before = Span(clips[0]);
        const int32_t changes = a->pi_ChangeCount, cursor = GetCursorPosition(a);
        std::vector<std::string> asked;
        const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
            asked.push_back(q.text);
            return 1;
        });
        EXPECT_EQ(LoadFileIntoArrangement(c.file.c_str(), c.file.c_str(), 0, c.position, a, 2, 1, 0, 0x20001020u, -1),
                  nullptr);
        win32::SetAnswerHook(previous);
        EXPECT_EQ(Span(clips[0]), *c.first ? c.first : before);
        EXPECT_EQ(clips[1]->ple_StartZeit, c.next);
        if (c.start == -1) {
            EXPECT_EQ(a->pi_ChangeCount, changes);
            EXPECT_EQ(GetCursorPosition(a), cursor);
        } else {
            EXPECT_GT(a->pi_ChangeCount, changes);
            EXPECT_EQ(GetCursorPosition(a), c.start);
        }
        ASSERT_EQ(asked.size(), c.questions);
        if (c.questions)
            EXPECT_NE(asked[0].find("zudir 3D ne peut pas"), std::string::npos) << asked[0];
    }
    UnregisterTransitionServices();
    SetModelFileServices(&loaders);
    ExitRequesters();
    CNelk4App::SetSettingsFile("");
    SetGuiThreadId(0);
}
