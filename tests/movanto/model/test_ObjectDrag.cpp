#include "model/ObjectDrag.h"

#include "ObjectsOnTracksFixture.h"

#include "model/ArrangementEditing.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectSearch.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace {

using objectstest::ObjectsTest;

class ObjectDragTest : public ObjectsTest {
public:
    void SetUp() override {
        ObjectsTest::SetUp();
        ClearMoveState();
        keptTool = GetEditToolWord();
        keptOptions = GetEditOptions();
        SetEditToolWord(0x2u);
        SetEditOptions(0);
        media = model->Media(SI_MEMORY);
        media->si_Size = 1000000;
        media->si_Channels = 1;
    }
    void TearDown() override {
        ClearMoveState();
        SetEditToolWord(keptTool);
        SetEditOptions(keptOptions);
        ObjectsTest::TearDown();
    }
    // A selected clip over the memory media, its source starting at `from`.
    PlayListEntry* Clip(SampleInfo* t, int32_t start, int32_t end, int32_t from = 0,
                        SampleInfo* m = nullptr) {
        PlayListEntry* o = Add(t, start, end, m ? m : media);
        o->ple_StartSample = o->ple_OrigStartSample = from;
        o->ple_EndSample = o->ple_OrigEndSample = from + (end - start);
        o->ple_Flags |= PLE_SELECTED;
        return o;
    }
    void SetMode(int word) {
        ClearMoveState();
        GetMoveState()[word] = 1;
    }
    std::vector<PlayListEntry*> Objects(SampleInfo* t) {
        std::vector<PlayListEntry*> out;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            out.push_back(o);
        return out;
    }

    SampleInfo* media = nullptr;
    uint32_t keptTool = 0;
    uint32_t keptOptions = 0;
};

TEST_F(ObjectDragTest, TheMostConstrainedObjectLimitsEveryTrim) {
    ProjektInfo* a = Arrangement(2);
    // The first clip's media holds only 100 samples in front of it.
    PlayListEntry* tight = Clip(Track(a, 0), 4800, 9600, 100);
    PlayListEntry* loose = Clip(Track(a, 1), 4800, 9600, 5000);
    SetMode(DRAG_MODE_START_TRIM);
    int32_t d = -1000, dt = 0;
    ApplyObjectDrag(a, a, &d, &dt, tight, 0, DRAG_NO_FINISH);
    EXPECT_EQ(d, -100);
    for (PlayListEntry* o : {tight, loose}) {
        EXPECT_EQ(o->ple_StartZeit, 4700);
        EXPECT_EQ(o->ple_EndZeit, 9600);
    }
    EXPECT_EQ(tight->ple_StartSample, 0);
    EXPECT_EQ(loose->ple_StartSample, 4900);

    // The end trim moves only the ends that lie with the clicked one (within a sample).
    loose->ple_EndZeit = 9601;
    PlayListEntry* other = Clip(Track(a, 1), 20000, 30000);
    SetMode(DRAG_MODE_END_TRIM);
    d = -600;
    ApplyObjectDrag(a, a, &d, &dt, tight, 0, DRAG_NO_FINISH);
    EXPECT_EQ(d, -600);
    EXPECT_EQ(tight->ple_EndZeit, 9000);
    EXPECT_EQ(loose->ple_EndZeit, 9001);
    EXPECT_EQ(other->ple_EndZeit, 30000);
    EXPECT_EQ(other->ple_StartZeit, 20000);
}

TEST_F(ObjectDragTest, LimitsOnlyGiveBackTheRequestedDeltaUnlessCut) {
    ProjektInfo* a = Arrangement(1);
    a->pi_RasterUnit = 3; // video frames of 1920 samples
    struct Case {
        int32_t from; // media in front of the clip
        int32_t requested;
        int32_t expected; // what comes back with DRAG_LIMITS_ONLY
    };
    // -2000 snaps to -1920: not cut, the request itself comes back; the media cuts -2000 to -1000
    // and the snapped -9600 (the timeline start) to -5000.
    const Case cases[] = {{5000, -2000, -2000}, {1000, -2000, -1000}, {5000, -20000, -5000}};
    for (const Case& c : cases) {
        PlayListEntry* clip = Clip(Track(a, 0), 9600, 13440, c.from);
        SetMode(DRAG_MODE_START_TRIM);
        int32_t d = c.requested, dt = 0;
        ApplyObjectDrag(a, a, &d, &dt, clip, 0, DRAG_LIMITS_ONLY);
        EXPECT_EQ(d, c.expected) << c.requested;
        EXPECT_EQ(clip->ple_StartZeit, 9600) << "limits only change nothing";
        EXPECT_EQ(clip->ple_StartSample, c.from);
        // Applied, the delta is the snapped one.
        if (c.expected == c.requested) {
            ApplyObjectDrag(a, a, &d, &dt, clip, 0, DRAG_NO_FINISH);
            EXPECT_EQ(d, -1920);
            EXPECT_EQ(clip->ple_StartZeit, 7680);
        }
        clip->ple_Flags &= ~PLE_SELECTED;
    }
}

TEST_F(ObjectDragTest, PlainMovesKeepTheSelectedBlockInsideTheTracks) {
    ProjektInfo* a = Arrangement(5);
    PlayListEntry* upper = Clip(Track(a, 2), 0, 1000);
    PlayListEntry* lower = Clip(Track(a, 3), 2000, 3000);
    int32_t d = 500, dt = 3;
    ApplyObjectDrag(a, a, &d, &dt, upper, 0, 0);
    EXPECT_EQ(dt, 1);
    EXPECT_EQ(d, 500);
    EXPECT_EQ(Objects(Track(a, 3)), std::vector<PlayListEntry*>{upper});
    EXPECT_EQ(Objects(Track(a, 4)), std::vector<PlayListEntry*>{lower});
    EXPECT_TRUE(Objects(Track(a, 2)).empty());
    EXPECT_EQ(upper->ple_StartZeit, 500);
    EXPECT_EQ(lower->ple_EndZeit, 3500);
    // Left of 0 the move stops at 0, and the moved objects land sorted among the others.
    PlayListEntry* stay = Add(Track(a, 3), 100, 400, media);
    d = -5000;
    dt = 0;
    ApplyObjectDrag(a, a, &d, &dt, upper, 0, 0);
    EXPECT_EQ(d, -500);
    EXPECT_EQ(Objects(Track(a, 3)), (std::vector<PlayListEntry*>{upper, stay}));
    EXPECT_GT(Track(a, 3)->si_ChangeWords[1], 0);
}

TEST_F(ObjectDragTest, ADragIntoAnotherArrangementLandsOnItsLastTrackAtMost) {
    ProjektInfo* from = Arrangement(3);
    ProjektInfo* to = Arrangement(2);
    PlayListEntry* clip = Clip(Track(from, 2), 1000, 2000);
    int32_t d = 0, dt = 0;
    ApplyObjectDrag(from, to, &d, &dt, clip, 0, 0);
    EXPECT_TRUE(Objects(Track(from, 2)).empty());
    EXPECT_EQ(Objects(Track(to, 1)), std::vector<PlayListEntry*>{clip});
    EXPECT_EQ(clip->ple_StartZeit, 1000);
}

TEST_F(ObjectDragTest, ProtectedObjectsStayUnlessProtectionIsIgnored) {
    ProjektInfo* a = Arrangement(1);
    PlayListEntry* kept = Clip(Track(a, 0), 0, 1000);
    kept->ple_Flags |= PLE_PROTECTED;
    PlayListEntry* free = Clip(Track(a, 0), 5000, 6000);
    SetEditOptions(DRAG_PROTECT_MOVE);
    int32_t d = 300, dt = 0;
    ApplyObjectDrag(a, a, &d, &dt, free, 0, DRAG_NO_FINISH);
    EXPECT_EQ(kept->ple_StartZeit, 0);
    EXPECT_EQ(free->ple_StartZeit, 5300);
    d = 300;
    ApplyObjectDrag(a, a, &d, &dt, free, 0, DRAG_NO_FINISH | DRAG_IGNORE_PROTECTION);
    EXPECT_EQ(kept->ple_StartZeit, 300);
    EXPECT_EQ(free->ple_StartZeit, 5600);
}

TEST_F(ObjectDragTest, FadesStayBetweenZeroAndTheOtherFade) {
    ProjektInfo* a = Arrangement(1);
    PlayListEntry* clip = Clip(Track(a, 0), 20000, 30000);
    struct Case {
        int mode;
        int32_t requested, applied, fadeIn, fadeOut;
    };
    const Case cases[] = {
        {DRAG_MODE_FADE_OUT, 5000, 3000, 2000, 0},      // not below 0
        {DRAG_MODE_FADE_OUT, -9000, -5000, 2000, 8000}, // its start stops at the fade-in's end
        {DRAG_MODE_FADE_IN, -5000, -2000, 0, 3000},
        {DRAG_MODE_FADE_IN, 9000, 5000, 7000, 3000},
    };
    for (const Case& c : cases) {
        clip->ple_StartOffset = 2000;
        clip->ple_EndOffset = 3000;
        SetMode(c.mode);
        int32_t d = c.requested, dt = 0;
        ApplyObjectDrag(a, a, &d, &dt, clip, 0, DRAG_NO_FINISH);
        EXPECT_EQ(d, c.applied) << c.requested;
        EXPECT_EQ(clip->ple_StartOffset, c.fadeIn) << c.requested;
        EXPECT_EQ(clip->ple_EndOffset, c.fadeOut) << c.requested;
        EXPECT_EQ(clip->ple_StartZeit, 20000);
        EXPECT_EQ(clip->ple_EndZeit, 30000);
    }
}

TEST_F(ObjectDragTest, TheFadeInOfACrossfadedClipMovesTheEndOfTheClipInFront) {
    ProjektInfo* a = Arrangement(1);
    PlayListEntry* front = Clip(Track(a, 0), 0, 10000);
    front->ple_Flags &= ~PLE_SELECTED;
    front->ple_Flags |= PLE_END_XFADE;
    PlayListEntry* clip = Clip(Track(a, 0), 8000, 20000, 1000);
    clip->ple_Flags |= PLE_START_XFADE;
    clip->ple_StartOffset = 2000;
    SetMode(DRAG_MODE_FADE_IN);
    int32_t d = 500, dt = 0;
    ApplyObjectDrag(a, a, &d, &dt, clip, 0, DRAG_NO_FINISH);
    EXPECT_EQ(d, 500);
    EXPECT_EQ(front->ple_EndZeit, 10500);
    EXPECT_EQ(clip->ple_StartZeit, 8000);
    EXPECT_EQ(clip->ple_StartOffset, 2000);
    // The end in front may not pass the clip's own end.
    d = 50000;
    ApplyObjectDrag(a, a, &d, &dt, clip, 0, DRAG_NO_FINISH);
    EXPECT_EQ(d, 9500);
    EXPECT_EQ(front->ple_EndZeit, 20000);
}

TEST_F(ObjectDragTest, AVolumeDragOnAVideoChangesOnlyTheVisualObjects) {
    ProjektInfo* a = Arrangement(2);
    SampleInfo* video = model->Media(SI_VIDEO);
    SampleInfo* picture = model->Media(SI_PICTURE);
    PlayListEntry* clicked = Clip(Track(a, 0), 0, 1000, 0, video);
    PlayListEntry* still = Clip(Track(a, 0), 2000, 3000, 0, picture);
    PlayListEntry* sound = Clip(Track(a, 1), 0, 1000);
    for (PlayListEntry* o : {clicked, still, sound})
        o->ple_Volume = 65535;
    clicked->ple_Volume = 20000;
    SetMode(DRAG_MODE_VOLUME);
    int32_t d = 0, dt = 0;
    ApplyObjectDrag(a, a, &d, &dt, clicked, 0, 0);
    EXPECT_EQ(still->ple_Volume, 20000);
    EXPECT_TRUE(still->ple_Flags & PLE_CHANGED);
    EXPECT_EQ(sound->ple_Volume, 65535);
    EXPECT_EQ(Objects(Track(a, 0)), (std::vector<PlayListEntry*>{clicked, still}));
}

TEST_F(ObjectDragTest, AMediaShiftKeepsTheStartAndLetsTheEndFollowTheMedia) {
    ProjektInfo* a = Arrangement(1);
    SampleInfo* picture = model->Media(SI_PICTURE);
    PlayListEntry* clip = Clip(Track(a, 0), 4800, 9600, 2000);
    SetMode(DRAG_MODE_MEDIA_SHIFT);
    int32_t d = -500, dt = 0;
    ApplyObjectDrag(a, a, &d, &dt, clip, 0, DRAG_NO_FINISH);
    EXPECT_EQ(d, -500);
    EXPECT_EQ(clip->ple_StartZeit, 4800);
    EXPECT_EQ(clip->ple_StartSample, 2500);
    EXPECT_EQ(clip->ple_EndSample, 6800);
    EXPECT_EQ(clip->ple_EndZeit, 9100);
    // Media in front of the object is the limit of a shift the other way.
    d = 10000;
    ApplyObjectDrag(a, a, &d, &dt, clip, 0, DRAG_NO_FINISH);
    EXPECT_EQ(d, 2500);
    EXPECT_EQ(clip->ple_StartSample, 0);

    // A picture has no media start of its own: its media end moves with the end.
    clip->ple_Flags &= ~PLE_SELECTED;
    PlayListEntry* still = Clip(Track(a, 0), 20000, 21000, 0, picture);
    d = -400;
    ApplyObjectDrag(a, a, &d, &dt, still, 0, DRAG_NO_FINISH);
    EXPECT_EQ(still->ple_StartSample, 0);
    EXPECT_EQ(still->ple_EndSample, 600);
    EXPECT_EQ(still->ple_EndZeit, 20600);
}

TEST_F(ObjectDragTest, InTheSmartToolUnmovedSelectedObjectsMoveWholeOnTheirOwnTrack) {
    SetEditToolWord(EDIT_TOOL_SMART | 0x2u);
    ProjektInfo* a = Arrangement(2);
    PlayListEntry* clip = Clip(Track(a, 0), 0, 5000, 1000);
    clip->ple_Flags |= PLE_MOVED;
    PlayListEntry* chained = Clip(Track(a, 1), 5000, 8000); // selected by the chain, not moved
    SetMode(DRAG_MODE_END_TRIM);
    int32_t d = 700, dt = 1;
    ApplyObjectDrag(a, a, &d, &dt, clip, 0, DRAG_NO_FINISH);
    EXPECT_EQ(clip->ple_EndZeit, 5700);
    EXPECT_EQ(chained->ple_StartZeit, 5700);
    EXPECT_EQ(chained->ple_EndZeit, 8700);
    EXPECT_EQ(Objects(Track(a, 1)), std::vector<PlayListEntry*>{chained});
    for (int i = 0; i < MOVE_STATE_WORDS; ++i)
        EXPECT_EQ(GetMoveState()[i], i == DRAG_MODE_END_TRIM ? 1 : 0) << "modes restored";
}

// A gesture that PrepareDrag starts walks only the stretches around its objects and fits the
// transitions and crossfades around them: each of its steps leaves what a step over every object
// leaves, in every drag mode, with transitions and crossfades on the tracks, across tracks.
TEST_F(ObjectDragTest, AGestureStepLeavesWhatAStepOverEveryObjectLeaves) {
    using Fields = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              uint32_t, uint32_t>;
    const auto dump = [&](ProjektInfo* a) {
        std::vector<std::vector<Fields>> tracks;
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
            tracks.emplace_back();
            for (PlayListEntry* o : Objects(t))
                tracks.back().emplace_back(o->ple_StartZeit, o->ple_EndZeit, o->ple_HeadLength,
                                           o->ple_StartOffset, o->ple_EndOffset, o->ple_StartXFadeLen,
                                           o->ple_EndXFadeLen, o->ple_StartSample, o->ple_EndSample,
                                           o->ple_Flags & ~PLE_MOVED, o->ple_Flags2);
        }
        return tracks;
    };
    // Three tracks of 60 clips, every other one overlapping the next, a transition in some of the
    // overlaps; every ninth clip of the first two tracks selected, the one clicked among them.
    const auto build = [&](ProjektInfo* a) {
        std::mt19937 random(3);
        std::uniform_int_distribution<int32_t> length(800, 3000);
        PlayListEntry* clicked = nullptr;
        for (int k = 0; k < 3; ++k) {
            SampleInfo* t = Track(a, k);
            int32_t start = 1000;
            for (int i = 0; i < 60; ++i) {
                const int32_t l = length(random);
                PlayListEntry* o = Clip(t, start, start + l, i * 100);
                if (k == 2 || i % 9 != 4)
                    o->ple_Flags &= ~PLE_SELECTED;
                else if (!clicked && i > 20)
                    clicked = o;
                const bool overlap = i % 2 == 1;
                if (overlap && i % 4 == 1) {
                    PlayListEntry* tr = Add(t, start + l - 200, start + l, media);
                    tr->ple_Flags2 |= PLE2_TRANSITION;
                }
                start += overlap ? l - 200 : l;
            }
        }
        ResortTransitions(a);
        UpdateTrackCrossfades(a, false);
        return clicked;
    };
    struct Case {
        const char* name;
        int mode; // -1: a plain move
        std::vector<std::pair<int32_t, int32_t>> steps;
    };
    const Case cases[] = {
        {"plain", -1, {{700, 0}, {-300, 0}, {9000, 0}, {-12000, 0}, {400, 1}, {-400, -1}, {5000, 1}}},
        {"start trim", DRAG_MODE_START_TRIM, {{150, 0}, {-500, 0}, {90, 0}}},
        {"end trim", DRAG_MODE_END_TRIM, {{-150, 0}, {600, 0}, {-40, 0}}},
        {"fade in", DRAG_MODE_FADE_IN, {{100, 0}, {60, 0}, {-30, 0}}},
        {"fade out", DRAG_MODE_FADE_OUT, {{-100, 0}, {-60, 0}, {30, 0}}},
        {"media shift", DRAG_MODE_MEDIA_SHIFT, {{200, 0}, {-350, 0}}},
    };
    // Each case compared after each of its steps.
    std::vector<Case> expanded;
    for (const Case& c : cases)
        for (size_t k = 1; k <= c.steps.size(); ++k)
            expanded.push_back({c.name, c.mode, {c.steps.begin(), c.steps.begin() + std::ptrdiff_t(k)}});
    for (const Case& c : expanded) {
        ProjektInfo* gesture = Arrangement(3);
        ProjektInfo* plain = Arrangement(3);
        PlayListEntry* clickedInGesture = build(gesture);
        PlayListEntry* clickedInPlain = build(plain);
        ASSERT_EQ(dump(gesture), dump(plain)) << c.name;
        const auto start = [&](ProjektInfo* a, PlayListEntry* clicked) {
            ClearMoveState();
            if (c.mode >= 0)
                SetMode(c.mode);
            PrepareDrag(a, clicked, clicked->ple_StartZeit, 0, 0);
        };
        // The nearest edge to every edge of every track and around it, each track alone, of all
        // objects and of the unselected ones.
        const auto snapped = [&](ProjektInfo* a) {
            std::vector<int32_t> answers;
            for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
                for (SampleInfo* s = modelwalk::FirstTrack(a); s; s = modelwalk::NextTrack(s))
                    for (PlayListEntry* o : Objects(s))
                        for (int32_t at :
                             {o->ple_StartZeit, o->ple_EndZeit, o->ple_StartZeit + o->ple_HeadLength})
                            for (int32_t off : {-401, -37, -1, 0, 1, 37, 401})
                                for (uint32_t excluded : {0u, uint32_t(PLE_SELECTED)})
                                    answers.push_back(
                                        SnapDeltaToTrackEdges(a, t, at + off, INT32_MAX, excluded));
            return answers;
        };
        start(gesture, clickedInGesture);
        ASSERT_TRUE(HasDragSession()) << c.name;
        // As the arranger does, a snapping session serves the gesture, its indexes built before the
        // first step.
        auto snapping = std::make_unique<CSnapSession>(gesture);
        snapped(gesture);
        std::vector<std::pair<int32_t, int32_t>> applied;
        for (auto [d, dt] : c.steps) {
            ApplyObjectDrag(gesture, gesture, &d, &dt, clickedInGesture, 0, 0);
            applied.emplace_back(d, dt);
        }
        const bool stayed = HasDragSession();
        const std::vector<int32_t> gestureSnapped = snapped(gesture);
        snapping.reset();
        // The span of the selection's tracks and the selected objects, found from the record and,
        // for the plain arrangement, by walking every object.
        const auto selection = [&](ProjektInfo* a) {
            std::pair<int32_t, int32_t> span;
            FindSelectedTrackSpan(a, &span.first, &span.second);
            std::vector<std::tuple<int32_t, int32_t, int32_t>> selected;
            ForEachSelectedObject(a, [&](SampleInfo* t, PlayListEntry* o) {
                int32_t given = 0; // the track it is said to be on, which is where it lies
                for (SampleInfo* s = modelwalk::FirstTrack(a); s && s != t; s = modelwalk::NextTrack(s))
                    ++given;
                selected.emplace_back(GetTrackIndexOfObject(a, o), given, o->ple_StartZeit);
            });
            std::sort(selected.begin(), selected.end());
            return std::make_pair(span, selected);
        };
        const auto gestureSelection = selection(gesture);
        start(plain, clickedInPlain);
        EndDragSession();
        size_t i = 0;
        for (auto [d, dt] : c.steps) {
            ApplyObjectDrag(plain, plain, &d, &dt, clickedInPlain, 0, 0);
            EXPECT_EQ(std::make_pair(d, dt), applied[i++]) << c.name;
        }
        EXPECT_EQ(dump(gesture), dump(plain)) << c.name << " after " << c.steps.size() << " steps";
        EXPECT_EQ(gestureSelection, selection(plain)) << c.name << " after " << c.steps.size() << " steps";
        EXPECT_EQ(gestureSnapped, snapped(plain)) << c.name << " after " << c.steps.size() << " steps";
        EXPECT_TRUE(stayed) << c.name;
        ClearMoveState();
        for (ProjektInfo* a : {gesture, plain})
            for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
                while (PlayListEntry* o = modelwalk::FirstObject(t))
                    DeleteObjectFromTrack(t, o);
    }
}

// A snapping session open through a gesture hears of what each step changes: here the fade-out
// drag of a crossfaded clip moves the start of the unselected clip behind it, to a place the index
// holds nothing at, while a nearer edge hides its old place from the search.
TEST_F(ObjectDragTest, ASnappingSessionSeesTheEdgesAStepChanged) {
    ProjektInfo* a = Arrangement(1);
    PlayListEntry* clicked = Clip(Track(a, 0), 1000, 5000);
    PlayListEntry* behind = Clip(Track(a, 0), 4800, 5050);
    behind->ple_Flags &= ~PLE_SELECTED;
    clicked->ple_Flags |= PLE_END_XFADE;
    behind->ple_Flags |= PLE_START_XFADE;
    SetMode(DRAG_MODE_FADE_OUT);
    PrepareDrag(a, clicked, 5000, 0, 0);
    CSnapSession session(a);
    SampleInfo* t = Track(a, 0);
    EXPECT_EQ(SnapDeltaToTrackEdges(a, t, 4950, INT32_MAX, PLE_SELECTED), 100); // builds the index
    int32_t d = 150, dt = 0;
    ApplyObjectDrag(a, a, &d, &dt, clicked, 0, 0);
    ASSERT_EQ(behind->ple_StartZeit, 4950);
    EXPECT_EQ(SnapDeltaToTrackEdges(a, t, 4950, INT32_MAX, PLE_SELECTED), 0);
    EXPECT_EQ(SnapDeltaToTrackEdges(a, t, 4990, INT32_MAX, PLE_SELECTED), -40);
}

// One of a gesture's objects freed while it runs (an undo, a deletion) ends its record of the
// objects; another object freed leaves it.
TEST_F(ObjectDragTest, FreeingOneOfItsObjectsEndsTheGesturesRecord) {
    ProjektInfo* a = Arrangement(1);
    PlayListEntry* clip = Clip(Track(a, 0), 1000, 2000);
    PlayListEntry* other = Clip(Track(a, 0), 5000, 6000);
    PlayListEntry* unselected = Clip(Track(a, 0), 8000, 9000);
    unselected->ple_Flags &= ~PLE_SELECTED;
    PrepareDrag(a, clip, 1000, 0, 0);
    ASSERT_TRUE(DeleteObjectFromTrack(Track(a, 0), unselected));
    EXPECT_TRUE(HasDragSession());
    other->ple_Flags &= ~PLE_SELECTED; // deselected before it goes: still one of the gesture's
    ASSERT_TRUE(DeleteObjectFromTrack(Track(a, 0), other));
    EXPECT_FALSE(HasDragSession());
    int32_t d = 500, dt = 0;
    ApplyObjectDrag(a, a, &d, &dt, clip, 0, 0);
    EXPECT_EQ(clip->ple_StartZeit, 1500);
}

TEST_F(ObjectDragTest, BadArgumentsChangeNothing) {
    ProjektInfo* a = Arrangement(1);
    PlayListEntry* clip = Clip(Track(a, 0), 0, 1000);
    int32_t d = 100, dt = 0;
    ApplyObjectDrag(nullptr, a, &d, &dt, clip, 0, 0);
    ApplyObjectDrag(a, a, nullptr, &dt, clip, 0, 0);
    ApplyObjectDrag(a, a, &d, nullptr, clip, 0, 0);
    EXPECT_EQ(clip->ple_StartZeit, 0);
    // Without a clicked object a plain move still moves the selection.
    ApplyObjectDrag(a, nullptr, &d, &dt, nullptr, 0, 0);
    EXPECT_EQ(clip->ple_StartZeit, 100);
    Arrangement(0);
    EXPECT_EQ(GetDragReferencePosition(nullptr), 0);
    SnapDragDelta(nullptr, clip, &d);
    EXPECT_EQ(d, 100);
}

} // namespace

class DragSnapTest : public ObjectDragTest {
protected:
    void SetUp() override {
        ObjectDragTest::SetUp();
        a = Arrangement(5); // rows of 100 samples per pixel: edges catch within 900 samples
        a->RangeInfo.ri_Left = 0;
        row = &Track(a, 2)->si_TrackViews[0];
    }
    ProjektInfo* a = nullptr;
    const TrackViewState* row = nullptr;
};

TEST_F(DragSnapTest, NeighbourTracksCatchByDistanceAndATieLooksFurther) {
    Add(Track(a, 1), 40000, 50300, media); // 300 behind the position
    Add(Track(a, 3), 40000, 49700, media); // 300 in front: a tie, neither is taken
    Add(Track(a, 0), 40000, 50500, media); // one track further up: caught
    EXPECT_EQ(SnapDragToNeighbours(a, Track(a, 2), row, 50000), 50500);
    // The nearer side wins.
    Add(Track(a, 3), 60000, 70200, media);
    Add(Track(a, 1), 60000, 69500, media);
    EXPECT_EQ(SnapDragToNeighbours(a, Track(a, 2), row, 70000), 70200);
    // The own track comes first.
    Add(Track(a, 2), 80000, 90400, media);
    Add(Track(a, 1), 80000, 90050, media);
    EXPECT_EQ(SnapDragToNeighbours(a, Track(a, 2), row, 90000), 90400);
    // In a frame raster the caught edge goes to the nearest frame (70200 to 71040), and with
    // nothing near on any track the grid and frame step gives the nearest frame.
    a->pi_RasterUnit = 3;
    EXPECT_EQ(SnapDragToNeighbours(a, Track(a, 2), row, 70000), 71040);
    EXPECT_EQ(SnapDragToNeighbours(a, Track(a, 2), row, 20300), 21120);
    a->pi_RasterOn = 0;
    EXPECT_EQ(SnapDragToNeighbours(a, Track(a, 2), row, 20300), 20300);
    EXPECT_EQ(SnapDragToNeighbours(nullptr, Track(a, 2), row, 20300), 20300);
}

TEST_F(ObjectDragTest, AShortLinkedPartnerAtTheTrimmedEdgeMovesWhole) {
    ProjektInfo* a = Arrangement(2);
    struct Case {
        int mode;
        int32_t start, end; // the partner; the clicked clip spans 10000..20000
        bool moves;
        uint32_t join;
    };
    const Case cases[] = {
        {DRAG_MODE_END_TRIM, 16000, 20000, true, PLE_JOIN_START_HELD}, // overlap 4000 <= 5000
        {DRAG_MODE_END_TRIM, 14000, 20001, false, 0},                  // overlap 6000: trimmed
        {DRAG_MODE_START_TRIM, 10000, 15000, true, PLE_JOIN_END_HELD}, // overlap 5000 <= 5000
        {DRAG_MODE_START_TRIM, 10000, 16000, false, 0},                // overlap 6000: trimmed
    };
    for (const Case& c : cases) {
        PlayListEntry* clip = Clip(Track(a, 0), 10000, 20000, 50000);
        PlayListEntry* partner = Clip(Track(a, 1), c.start, c.end, 50000);
        partner->ple_LinkWords[0] = 1;
        partner->ple_Flags2 |= PLE2_EDGE_TRIM;
        SetMode(c.mode);
        int32_t d = 500, dt = 0;
        ApplyObjectDrag(a, a, &d, &dt, clip, 0, DRAG_NO_FINISH);
        EXPECT_EQ(d, 500);
        const int32_t length = c.end - c.start;
        if (c.moves) {
            EXPECT_EQ(partner->ple_StartZeit, c.start + 500) << c.start;
            EXPECT_EQ(partner->ple_EndZeit - partner->ple_StartZeit, length);
        } else if (c.mode == DRAG_MODE_END_TRIM) {
            EXPECT_EQ(partner->ple_EndZeit, c.end + 500) << c.start;
            EXPECT_EQ(partner->ple_StartZeit, c.start);
        } else {
            EXPECT_EQ(partner->ple_StartZeit, c.start + 500) << c.start;
            EXPECT_EQ(partner->ple_EndZeit, c.end);
        }
        EXPECT_EQ(partner->ple_JoinFlags, c.join) << c.start;
        for (PlayListEntry* o : {clip, partner})
            o->ple_Flags &= ~PLE_SELECTED;
    }
}
