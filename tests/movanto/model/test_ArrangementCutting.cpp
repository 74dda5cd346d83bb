// Cutting a span of one arrangement into another and the copy numbers of cut movies.
#include "ArrangementFixture.h"

#include "model/ArrangementCutting.h"
#include "model/Markers.h"

#include <algorithm>

using namespace arrangementtest;

namespace {

class ArrangementCuttingTest : public ArrangementTest {};

std::vector<std::string> Markers(ProjektInfo* p) {
    std::vector<std::string> out;
    for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
        out.push_back(std::to_string(m->mle_Type) + "@" + std::to_string(m->mle_StartSample));
    return out;
}

TEST_F(ArrangementCuttingTest, ObjectsStartingInTheSpanMoveAndTheSourceClosesUp) {
    ProjektInfo* s = NewArrangement(2);
    ProjektInfo* n = NewArrangement(2);
    ASSERT_TRUE(s && n);
    AddObject(s, 0, 0, 1000);    // before the span, reaching into it: stays whole
    AddObject(s, 0, 1000, 2500); // starts at the span's start: moves
    AddObject(s, 1, 2900, 3100); // starts inside, ends behind it: moves whole
    AddObject(s, 0, 3000, 4000); // starts at the span's end: stays, moves up
    AddObject(s, 1, 5000, 6000);
    SetCursorEntry(s, "Scene", MT_POSITION, 1500, 0);
    SetCursorEntry(s, "Later", MT_POSITION, 3500, 0);
    SetCursorEntry(s, "Early", MT_POSITION, 200, 0);

    EXPECT_EQ(MoveRangeToArrangement(s, n, 800, 3000), 2);
    EXPECT_EQ(Objects(s, 0), (std::vector<std::string>{"0-1000", "800-1800"}));
    EXPECT_EQ(Objects(s, 1), (std::vector<std::string>{"2800-3800"}));
    EXPECT_EQ(Objects(n, 0), (std::vector<std::string>{"200-1700"}));
    EXPECT_EQ(Objects(n, 1), (std::vector<std::string>{"2100-2300"}));
    EXPECT_EQ(Markers(n), (std::vector<std::string>{"5@700"}));
    // The marker behind the span follows the close-up; the one inside stays for the caller.
    std::vector<std::string> m = Markers(s);
    EXPECT_NE(std::find(m.begin(), m.end(), "5@1300"), m.end());
    EXPECT_NE(std::find(m.begin(), m.end(), "5@1500"), m.end());
    EXPECT_NE(std::find(m.begin(), m.end(), "5@200"), m.end());
}

TEST_F(ArrangementCuttingTest, BadArgumentsMoveNothing) {
    ProjektInfo* s = NewArrangement(1);
    ProjektInfo* n = NewArrangement(1);
    AddObject(s, 0, 0, 1000);
    EXPECT_EQ(MoveRangeToArrangement(nullptr, n, 0, 10), -1);
    EXPECT_EQ(MoveRangeToArrangement(s, s, 0, 10), -1);
    EXPECT_EQ(MoveRangeToArrangement(s, n, 500, 500), -1);
    EXPECT_EQ(Objects(s, 0), (std::vector<std::string>{"0-1000"}));
}

TEST_F(ArrangementCuttingTest, CopyNumbersAreTheSmallestFreeOnePerSourceIgnoringCase) {
    EXPECT_EQ(FindFreeCopyNumber("/v/Ferien.avi"), 1);
    EXPECT_EQ(FindFreeCopyNumber(""), 0);
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* b = NewArrangement(1);
    ProjektInfo* c = NewArrangement(1);
    SetArrangementSourcePath(a, "/v/Ferien.avi");
    a->pi_CopyNumber = 1;
    SetArrangementSourcePath(b, "/V/FERIEN.AVI");
    b->pi_CopyNumber = 3;
    SetArrangementSourcePath(c, "/v/Autre.avi");
    c->pi_CopyNumber = 2;
    EXPECT_EQ(FindFreeCopyNumber("/v/ferien.avi"), 2);
    c->pi_CopyNumber = 0;
    SetArrangementSourcePath(c, "");
    // Without a source path of its own an arrangement stands for its file.
    EXPECT_EQ(std::string(GetArrangementSourcePath(c)), folder.path().string() + "/Film.OVQ");

    for (int i = 0; i < COPY_NUMBER_MAX; ++i) {
        ProjektInfo* p = NewArrangement(1);
        SetArrangementSourcePath(p, "/v/full.avi");
        p->pi_CopyNumber = i + 1;
    }
    EXPECT_EQ(FindFreeCopyNumber("/v/full.avi"), 0);
}

TEST_F(ArrangementCuttingTest, StateFlagsAreSetAndClearedOnEveryArrangement) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* b = NewArrangement(1);
    b->pi_StateFlags = 0x1;
    SetFlagOnAllArrangements(PI_STATE_NOT_ON_DISC);
    EXPECT_EQ(a->pi_StateFlags & PI_STATE_NOT_ON_DISC, PI_STATE_NOT_ON_DISC);
    ClearFlagOnAllArrangements(PI_STATE_NOT_ON_DISC);
    EXPECT_EQ(a->pi_StateFlags & PI_STATE_NOT_ON_DISC, 0u);
    EXPECT_EQ(b->pi_StateFlags, 0x1u);
}

} // namespace
