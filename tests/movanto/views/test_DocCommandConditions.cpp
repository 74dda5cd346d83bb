// The document's numbered command conditions: one table of facts against every condition, then
// the facts gathered from a real arrangement and the help-mode and command-UI sides.
#include "views/DocCommandConditions.h"

#include "model/CursorStepping.h"
#include "model/Markers.h"

#include "../model/ArrangementFixture.h"
#include "model/ObjectSearch.h"
#include "model/records/SampleInfo.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table: the digit at index n - 1 of the expected string is the result of condition
// n, so a 1 at index 13 means condition 14 holds.
struct ConditionCase {
    const char* what;
    DocConditionFacts facts;
    // Expected result for conditions 1..19 as a string of digits.
    const char* expected;
};

// Objects come out selected, since most object conditions need that; a test that wants an
// unselected one clears the flags afterwards. A head length other than 0 is what the "hot spot"
// row uses to turn on condition 15.
PlayListEntry MakeObject(int32_t start, int32_t end, int32_t head = 0) {
    PlayListEntry o{};
    o.ple_Flags = PLE_SELECTED;
    o.ple_StartZeit = start;
    o.ple_EndZeit = end;
    o.ple_HeadLength = head;
    return o;
}

TEST(DocCommandConditions, EveryConditionFollowsItsFacts) {
    static PlayListEntry object = MakeObject(100, 200);
    static PlayListEntry withHotSpot = MakeObject(100, 200, 5);
    static PlayListEntry unselected = [] {
        PlayListEntry o = MakeObject(100, 200);
        o.ple_Flags = 0;
        return o;
    }();
    // Gives the selected object and the current object the same record and the same source flags,
    // so a row differs only in what it passes. The cursor defaults to 0, which lies before the
    // objects' start at 100 and so keeps condition 14 off.
    auto sel = [](const PlayListEntry* o, bool source, uint32_t flags, int32_t cursor = 0) {
        DocConditionFacts f;
        f.openArrangement = true;
        f.object = o;
        f.currentAny = o;
        f.hasSource = source;
        f.sourceFlags = flags;
        f.currentAnyFlags = flags;
        f.snappedCursor = cursor;
        return f;
    };
    // The arrangement is open here, so the zeros in this row come from the conditions themselves
    // and not from the check for an open arrangement.
    DocConditionFacts none;
    none.openArrangement = true;
    // The undo index counts back from the newest copy. With three copies, index 1 has a newer and
    // an older neighbour, so conditions 10 (redo) and 11 (undo) both hold; index 2 is the oldest
    // and leaves only redo.
    DocConditionFacts undoRedo = none;
    undoRedo.undoCount = 3;
    undoRedo.undoIndex = 1;
    DocConditionFacts oldestOfThree = none;
    oldestOfThree.undoCount = 3;
    oldestOfThree.undoIndex = 2;
    DocConditionFacts newestOnly = none;
    newestOnly.undoCount = 1;
    DocConditionFacts world = none;
    world.clipboardExists = true;
    world.objectAtCursor = true;
    world.objectCount = 2;
    // Playing takes away condition 16, the cut at the cursor, while 12 and 17 stay as they were.
    DocConditionFacts playingWorld = world;
    playingWorld.playing = true;
    DocConditionFacts burner = world;
    burner.burnerAvailable = true;
    // The current video object unselected: only condition 13 looks, and it wants selection too.
    DocConditionFacts unselectedVideo = none;
    unselectedVideo.currentAny = &unselected;
    unselectedVideo.currentAnyFlags = SI_VIDEO;

    const ConditionCase cases[] = {
        //                                                          1234567890123456789
        {"nothing at all", none, "0000000000000000000"},
        {"sound on hard disk, cursor before it", sel(&object, true, SI_HARDDISK, 99), "1101110100000000000"},
        {"sound, cursor on its start", sel(&object, true, SI_WAVE, 100), "1101110100000100000"},
        {"cursor on its end", sel(&object, true, SI_WAVE, 200), "1101110100000000000"},
        {"title", sel(&object, true, SI_TITLE), "1110000100000000000"},
        {"midi", sel(&object, true, SI_MIDI), "1101001000000000000"},
        {"no source record", sel(&object, false, 0), "1100000100000000000"},
        {"picture", sel(&object, true, SI_PICTURE), "1100000110000000001"},
        {"video", sel(&object, true, SI_VIDEO), "1100000100001000001"},
        {"hot spot", sel(&withHotSpot, true, SI_MEMORY), "1101110100000010000"},
        {"unselected video", unselectedVideo, "0000000000000000000"},
        {"undo and redo", undoRedo, "0000000001100000000"},
        {"oldest copy: redo only", oldestOfThree, "0000000001000000000"},
        {"newest and only copy", newestOnly, "0000000000000000000"},
        {"clip, objects, one at the cursor", world, "0000000000010001100"},
        {"while playing", playingWorld, "0000000000010000100"},
        {"with a burner", burner, "0000000000010001110"},
    };
    for (const ConditionCase& c : cases) {
        std::string got;
        // The digit is built by adding the result to '0', so a condition has to return exactly 0
        // or 1; another nonzero value would show up as a mismatch.
        for (int n = DOC_CONDITION_FIRST; n <= DOC_CONDITION_LAST; ++n)
            got += char('0' + DocConditionHolds(n, c.facts));
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // Numbers outside the table pass in an open arrangement; nothing passes outside one.
    for (int n : {0, 20, -1})
        EXPECT_EQ(DocConditionHolds(n, none), 1) << n;
    // With the arrangement open, condition 1 would hold for this selected object and number 0
    // would pass, so both zeros below are due to the closed arrangement alone.
    DocConditionFacts closed = sel(&object, true, SI_WAVE);
    closed.openArrangement = false;
    EXPECT_EQ(DocConditionHolds(0, closed), 0);
    EXPECT_EQ(DocConditionHolds(1, closed), 0);
}

TEST(DocCommandConditions, TheLookedAtObjectIsNamedOnlyForObjectConditions) {
    PlayListEntry object = MakeObject(0, 10);
    DocConditionFacts f;
    f.openArrangement = true;
    f.object = f.currentAny = &object;
    const PlayListEntry* looked = &object;
    EXPECT_EQ(DocConditionHolds(3, f, &looked), 0);
    EXPECT_EQ(looked, &object);
    // The pointer still holds the object from the call before, so finding null shows that a
    // condition not about an object clears it.
    EXPECT_EQ(DocConditionHolds(17, f, &looked), 0);
    EXPECT_EQ(looked, nullptr);
}

// Stands in for a menu entry and keeps the last value given to Enable. The start value -1 is
// neither TRUE nor FALSE, so a missing call can be told from a disabling one.
class RecordingCmdUI : public CCmdUI {
public:
    void Enable(BOOL on = TRUE) override {
        enabled = on;
        ++calls;
    }
    BOOL enabled = -1;
    int calls = 0;
};

class DocConditionsOnArrangement : public arrangementtest::ArrangementTest {};

TEST_F(DocConditionsOnArrangement, FactsComeFromTheArrangementAndTheUiFollowsTheResult) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    PlayListEntry* o = AddObject(a, 1, 1000, 2000);
    ASSERT_NE(o, nullptr);
    DocConditionFacts f = GatherDocConditionFacts(a);
    EXPECT_TRUE(f.openArrangement);
    EXPECT_EQ(f.objectCount, 1);
    // Not selected: the object conditions fail, the count condition holds.
    RecordingCmdUI ui;
    // With a command UI, the result is both returned and passed on to Enable.
    EXPECT_EQ(EvaluateDocCommandCondition(&ui, 1, a, 0), 0);
    EXPECT_EQ(ui.enabled, FALSE);
    EXPECT_EQ(EvaluateDocCommandCondition(&ui, 17, a, 0), 1);
    EXPECT_EQ(ui.enabled, TRUE);
    o->ple_Flags |= PLE_SELECTED;
    PlayListEntry* looked = nullptr;
    // Without a command UI the call only answers. The selection was set directly on the record, so
    // the facts are gathered afresh at each call.
    EXPECT_EQ(EvaluateDocCommandCondition(nullptr, 8, a, 0, &looked), 1);
    EXPECT_EQ(looked, o);
    // Not an arrangement at all.
    EXPECT_EQ(EvaluateDocCommandCondition(&ui, 17, nullptr, 0), 0);
    EXPECT_EQ(ui.enabled, FALSE);
}

// Each condition is decided from the facts it asks to be gathered as from all of them.
TEST_F(DocConditionsOnArrangement, EachConditionsOwnFactsDecideItAsAllFactsDo) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    // Runs from 0 to 20, one number beyond each end of the table. A group that a condition reads
    // but does not ask for shows up as a difference as soon as the state makes that fact matter,
    // hence the calls after each change below.
    const auto compare = [&](const char* state) {
        const DocConditionFacts all = GatherDocConditionFacts(a);
        for (int n = DOC_CONDITION_FIRST - 1; n <= DOC_CONDITION_LAST + 1; ++n)
            EXPECT_EQ(DocConditionHolds(n, GatherDocConditionFacts(a, DocConditionFactGroups(n))),
                      DocConditionHolds(n, all))
                << "condition " << n << ", " << state;
    };
    compare("empty");
    PlayListEntry* o = AddObject(a, 1, 1000, 2000);
    ASSERT_NE(o, nullptr);
    compare("one object");
    o->ple_Flags |= PLE_SELECTED;
    o->ple_HeadLength = 200;
    compare("selected");
    SetCursorPosition(a, 1500, 0);
    compare("the cursor inside it");
    SetCursorPosition(a, 5000, 0);
    compare("the cursor behind it");
}

// The cut at the cursor (condition 16) is offered where it splits an object: with the cursor
// across one, not on an edge where objects only start or end, nor beside them.
TEST_F(DocConditionsOnArrangement, TheCutAtTheCursorIsOfferedOnlyWhereItSplitsAnObject) {
    // The two objects meet at 96000 on different tracks: one ends and the other starts there, so
    // nothing lies across the cursor. At 48000 and 120000 it is strictly inside one of them.
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(AddObject(a, 0, 0, 96000), nullptr);
    ASSERT_NE(AddObject(a, 1, 96000, 144000), nullptr);
    const struct {
        int32_t cursor;
        int expected;
    } cases[] = {{0, 0}, {48000, 1}, {96000, 0}, {120000, 1}, {144000, 0}, {200000, 0}};
    for (const auto& c : cases) {
        SetCursorPosition(a, c.cursor, 0);
        // The expected values hold only if the cursor stayed exactly where it was put.
        ASSERT_EQ(GetCursorPosition(a), c.cursor);
        EXPECT_EQ(DocConditionHolds(16, GatherDocConditionFacts(a, DocConditionFactGroups(16))), c.expected)
            << "cursor at " << c.cursor;
    }
}

class CHelpApp : public CWinApp {
public:
    CHelpApp() : CWinApp("Movanto") {}
};

// Number 0 is outside the table and passes in an open arrangement, so the single 0 below can come
// only from help mode. The app is not handed to the evaluation, which finds it through the
// framework. The update must come first, because the command call ends help mode.
TEST_F(DocConditionsOnArrangement, InHelpModeACommandOnlyLeavesItAndUpdatesAreNotAffected) {
    CHelpApp app;
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    app.m_bHelpMode = TRUE;
    RecordingCmdUI ui;
    EXPECT_EQ(EvaluateDocCommandCondition(&ui, 0, a, 0), 1);
    EXPECT_TRUE(app.m_bHelpMode);
    // Without a command UI this counts as running the command: it is refused once and the flag is
    // cleared, so the same call passes next time.
    EXPECT_EQ(EvaluateDocCommandCondition(nullptr, 0, a, 0), 0);
    EXPECT_FALSE(app.m_bHelpMode);
    EXPECT_EQ(EvaluateDocCommandCondition(nullptr, 0, a, 0), 1);
}

} // namespace
