// Where a dropped transition belongs: the pair of clips around the drop window, from the tracks
// nearest to the drop, within reach of the track it was dropped on.
#include "TransitionsFixture.h"

namespace {

using namespace transitionstest;
using transitions::CanDropTransitionAt;
using transitions::FindTransitionDropPair;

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
