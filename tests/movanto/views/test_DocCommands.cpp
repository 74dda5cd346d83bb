// The document's command map over a real arrangement with recording object services and
// neighbours: each family's gates, calls and after-edit order as one table of cases, the model's
// range, marker, grid and tempo steps, the keys and tips, and a harness that runs every id in
// every state without crashing, a refusing gate leaving the arrangement as it was.
#include "views/DocCommands.h"
#include "model/ObjectSearch.h"
#include "model/ArrangerRows.h"
#include "model/TrackQueries.h"

#include "../model/ArrangementFixture.h"
#include "DocCommandTestSupport.h"
#include "audio/samples/PlaybackState.h"
#include "audio/TransportState.h"
#include "model/CursorStepping.h"
#include "model/DocumentNavigation.h"
#include "model/Markers.h"
#include "model/ObjectListServices.h"
#include "model/RangeListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "shell/MainFrameCommands.h"
#include "views/ArrangerMenus.h"
#include "views/DocObjectServices.h"
#include "views/DocumentInterface.h"
#include "views/ModelDumpDialog.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Shared log of every recorded call, in call order. The fixture clears it once per test, so a test
// that runs several commands clears it itself between cases.
std::vector<std::string> g_calls;
// When set, RecordOperation pushes an undo copy itself, like an operation that records its own
// step.
bool g_operationRecordsUndo = false;
ProjektInfo* g_project = nullptr;

// The object editing's operations that the recording table carries out.
const std::set<UINT> kKnownOperations = {32978, 32979, 32981, 32982, 32983, 32985, 32986, 32987, 32988,
                                         33031, 33057, 33058, 33059, 33121, 33259, 33260, 33302, 33482,
                                         33483, 33484, 57634, 57635, 57637, DOC_OBJECT_DELETE_SELECTED};

// Stands in for the object editing. True means the operation was carried out; false, for a null
// project or an id outside the set, means it was refused, and then nothing is logged.
bool RecordOperation(ProjektInfo* p, UINT op) {
    if (!p || !kKnownOperations.count(op))
        return false;
    // The logged number is the operation the command asked for, not the command id: 33485 and
    // 32982 both end up as "op 32982".
    g_calls.push_back("op " + std::to_string(op));
    if (g_operationRecordsUndo)
        PushUndoProjekt(p);
    return true;
}

bool RecordStoryboardCut(ProjektInfo*) {
    g_calls.push_back("storyboard cut");
    return true;
}
bool RecordStoryboardCopy(ProjektInfo*) {
    g_calls.push_back("storyboard copy");
    return true;
}
bool RecordStoryboardPaste(ProjektInfo*) {
    g_calls.push_back("storyboard paste");
    return true;
}

// The entries are positional. The five null ones are services these tests leave absent, which the
// greyed storyboard paste and presets in the update table depend on.
const DocObjectServices kObjects{&RecordOperation,      &RecordStoryboardCut, &RecordStoryboardCopy,
                                 &RecordStoryboardPaste, nullptr,              nullptr,
                                 nullptr,                nullptr,              nullptr};

// Value initialisation leaves every neighbour null except the two set here. The lambdas capture
// nothing, so they convert to plain function pointers and have to log through the global.
const DocumentNeighbours kNeighbours = [] {
    DocumentNeighbours n{};
    n.updateDiscFillLevel = [] { g_calls.push_back("fill"); };
    n.explorerRefreshUsedMarks = [] { g_calls.push_back("marks"); };
    return n;
}();

using doccommandtest::RecordingUI;


const char* g_promptAnswer = "";
// Answers a text prompt with g_promptAnswer, cut to the caller's buffer and terminated. An empty
// answer still writes an empty string but returns false, which counts as cancelled.
bool Prompt(char* result, int32_t size, HWND, UINT, const char*) {
    std::snprintf(result, static_cast<size_t>(size), "%s", g_promptAnswer);
    return g_promptAnswer[0] != 0;
}

// Gives each test a two-track arrangement with one object per track, one undo copy, and the
// recording services registered program-wide. What SetUp registers, TearDown has to take back, or
// it would reach the tests that run later.
class DocCommandsTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // Message boxes get their default answer and every other kind of question is cancelled, so
        // no command waits for a user. The hook captures this, so it must be replaced before the
        // fixture is destroyed.
        previousHook = win32::SetAnswerHook([this](const win32::Question& q) {
            questions.push_back(q.text);
            return q.kind == "MessageBox" ? q.defaultAnswer : IDCANCEL;
        });
        SetDocObjectServices(&kObjects);
        SetDocumentNeighbourServices(&kNeighbours);
        SetPlaybackHooks(&doccommandtest::PlaybackHooks());
        SetTextPromptService(&Prompt);
        // The download page is opened by nothing here.
        SetWebOpener([](const char*, const char*) { return true; });
        // The mouse-mode commands set the program-wide tool: given back at the end.
        toolWord = GetEditToolWord();
        // Each draw mode starts from its default properties, since the gates are tested in several
        // modes.
        for (int32_t mode = 0; mode < DRAWMODE_COUNT; ++mode)
            SetDrawModeProperties(mode, DefaultDrawModeProperties(mode));
        g_calls.clear();
        g_operationRecordsUndo = false;
        doccommandtest::Playing() = false;
        g_promptAnswer = "";
        // The first object lies on track 0 at 1000..5000, the second on track 1 at 8000..9000. The
        // expected positions in the tests follow from these numbers.
        a = NewArrangement(2);
        ASSERT_NE(a, nullptr);
        SetCurrentArrangement(a);
        object = AddObject(a, 0, 1000, 5000);
        ASSERT_NE(object, nullptr);
        // The sound is a member of the fixture, not an allocated entry. The object only points to
        // it, and members outlive TearDown, so the pointer holds until the arrangement is gone.
        source.si_Flags = SI_WAVE;
        source.si_Users = 1000;
        object->ple_Sample = &source;
        AddObject(a, 1, 8000, 9000);
        // Pushed after both objects are added, so the first history copy already contains them.
        // With this one copy alone there is nothing to undo.
        PushUndoProjekt(a);
    }
    // Runs in the reverse sense of SetUp: services and hooks go first, the base class last. Strict
    // states are switched off here too, because tests turn them on without turning them off.
    void TearDown() override {
        SetDocObjectServices(nullptr);
        SetDocumentNeighbourServices(nullptr);
        SetPlaybackHooks(nullptr);
        SetTextPromptService(nullptr);
        SetWebOpener(nullptr);
        SetStrictCommandStates(false);
        ResetAbsentNeighbourLog();
        win32::SetAnswerHook(previousHook);
        SetEditToolWord(toolWord);
        ArrangementTest::TearDown();
    }

    // Joins the log with ", " in call order, so one string comparison checks the calls, their
    // number and their order.
    std::string Calls() const { return doccommandtest::JoinCalls(g_calls); }
    uint32_t toolWord = 0;

    // What a command may change, in one line.
    static std::string Fingerprint(ProjektInfo* p) {
        // A null project has a fixed text, so the comparison before and after a command also works
        // without an arrangement.
        if (!p)
            return "-";
        std::ostringstream s;
        // Covers range, size, undo position and count, tempo, grid, time format, flags and the
        // marker and range counts. A change to anything else does not show in the comparison.
        s << p->RangeInfo.ri_Left << ".." << p->RangeInfo.ri_Right << " size " << p->pi_Size << " undo "
          << p->pi_UndoIndex << "/" << GetUndoCount(p) << " bpm " << p->pi_BPM << " grid " << p->pi_RasterOn << ","
          << p->pi_RasterDivision << "," << p->pi_RasterKind << " format " << p->pi_TimeFormat << " flags "
          << p->pi_Flags << " markers " << p->pi_CursorList.count << " ranges " << p->pi_RangeList.count;
        // Every object of every track adds its start, end and flags, for example " [1000-5000 0]".
        // The undo test searches for the beginning of such an entry.
        for (SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); t; t = CountedListNext(t))
            for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
                s << " [" << o->ple_StartZeit << "-" << o->ple_EndZeit << " " << o->ple_Flags << "]";
        return s.str();
    }

    // The hook that stood before SetUp, put back by TearDown.
    win32::AnswerHook previousHook;
    // The text of every question put to the hook, in order.
    std::vector<std::string> questions;
    ProjektInfo* a = nullptr;
    // The first object, selected or changed by the tests. Undo and redo rebuild the objects, so
    // after either it has to be fetched again from its track.
    PlayListEntry* object = nullptr;
    SampleInfo source{}; // the first object's sound
};

// --- Editing: gates, calls and the after-edit order ---

struct EditingCase {
    const char* what;
    UINT id;
    // Whether the first object is selected before the command runs.
    bool select;
    int32_t drawMode;
    bool locked;
    // The expected log as Calls() joins it; empty means that a gate stopped the command or that it
    // has no recorded call to make.
    const char* calls;
    int undoSteps; // copies added by the command
};

// The split rows show the after-edit order: the operation, then one undo copy, then the disc fill.
// A cut refreshes the used marks instead and adds no copy of its own.
TEST_F(DocCommandsTest, EditingCommandsPassTheirGatesCallTheirOperationAndEndInOrder) {
    const EditingCase cases[] = {
        {"delete with a selection", 33120, true, 0, false, "op 32512, fill, marks", 0},
        {"delete without one", 33120, false, 0, false, "", 0},
        {"cut", 33485, true, 0, false, "op 32982, marks", 0},
        {"cut by the second id", 32982, true, 0, false, "op 32982, marks", 0},
        {"cut in the storyboard", 33485, true, 1, false, "storyboard cut, marks", 0},
        {"copy", 33486, true, 0, false, "op 32981", 0},
        {"copy without selection", 32981, false, 0, false, "", 0},
        {"paste without a clip", 33487, false, 0, false, "", 0},
        {"paste in the storyboard", 33487, false, 1, false, "storyboard paste, marks", 0},
        {"duplicate", 33121, true, 0, false, "op 33121", 0},
        {"duplicate in the storyboard", 33121, true, 1, false, "storyboard copy, storyboard paste", 0},
        {"select all", 33058, false, 0, false, "op 33058", 0},
        {"group", 32983, true, 0, false, "op 32983", 0},
        {"group without selection", 32983, false, 0, false, "", 0},
        {"ungroup is the view's", 32984, true, 0, false, "", 0},
        {"split at the cursor: undo, then fill", 33482, true, 0, false, "op 33482, fill", 1},
        {"the second split id", 33060, true, 0, false, "op 33482, fill", 1},
        {"scene start", 33483, true, 0, false, "op 33483", 1},
        {"delete range", 32978, false, 0, false, "op 32978", 0},
        {"delete range of a locked project", 32978, false, 0, true, "", 0},
        {"range commands in the storyboard", 57634, false, 1, false, "", 0},
        {"select in range in the storyboard", 33057, false, 1, false, "", 0},
        {"paste range, second id: no action", 34722, false, 0, false, "", 0},
        {"the movie maker is absent", 33481, true, 0, false, "", 0},
        {"hot spot with a range set counts only", 32988, true, 0, false, "", 0},
    };
    // Selection, draw mode, lock and range are all written anew for each case, so no case depends
    // on the one before it.
    for (const EditingCase& c : cases) {
        g_calls.clear();
        object->ple_Flags = c.select ? PLE_SELECTED : 0;
        a->pi_DrawMode = c.drawMode;
        a->pi_Flags = c.locked ? DOC_PROJECT_LOCKED : 0;
        a->RangeInfo.ri_Left = 2000;
        // Both ranges are non-empty and lie inside the first object. That keeps the range commands
        // from being refused for an empty range, and for 32988 it is the set range that leaves it
        // without an operation.
        a->RangeInfo.ri_Right = c.id == 32988 ? 3000 : 4000;
        // Copies pile up over the cases, so each one is judged by the difference and not by the
        // total.
        const int32_t undoBefore = GetUndoCount(a);
        // True means that the id belongs to the document's commands. It is returned for a refused
        // command as well, so the log has to tell the two apart.
        EXPECT_TRUE(RunDocCommand(a, c.id)) << c.what;
        EXPECT_EQ(Calls(), c.calls) << c.what;
        EXPECT_EQ(GetUndoCount(a) - undoBefore, c.undoSteps) << c.what;
    }
    // The locked project was told why.
    EXPECT_FALSE(questions.empty());
}

// The same split adds one copy when the operation records none, as the table above shows. Here the
// operation pushes its own, and the total must still rise by one, not two.
TEST_F(DocCommandsTest, AnOperationThatRecordsItsOwnUndoStepGetsNoSecond) {
    object->ple_Flags = PLE_SELECTED;
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 2000;
    // Makes the recorder push the copy from inside the operation, before the command reaches its
    // own undo step.
    g_operationRecordsUndo = true;
    const int32_t before = GetUndoCount(a);
    RunDocCommand(a, 33482);
    EXPECT_EQ(GetUndoCount(a), before + 1);
}

// With the object selected, 33120 would normally send operation 32512. A selected curve point
// takes precedence, so no "op" entry may appear in the log.
TEST_F(DocCommandsTest, DeleteWithSelectedCurvePointsTakesOnlyThosePoints) {
    object->ple_Flags = PLE_SELECTED;
    RubberCurve* curve = CreateRubberCurveOnObject(object, 12);
    ASSERT_NE(curve, nullptr);
    // The curve is marked as shown and edited, and the next line sets the flag of the same number,
    // 12, on the object, so that its points count as editable.
    curve->rc_Flags |= RC_SHOWN | RC_EDITED;
    object->ple_CurveActive.OrWith(CEffFlags::FromFlagNumber(12));
    // Points are stored relative to the object's start: 2000, 3000 and 4000 in the arrangement
    // become 1000, 2000 and 3000 for an object starting at 1000.
    for (int32_t at : {2000, 3000, 4000})
        InsertRubberPoint(curve, at - object->ple_StartZeit, 32767, 0, 0.0, 0, 0, RUBBER_POINT_NO_RELPOS);
    // The second of three points, so the count of 2 afterwards shows that its neighbours were
    // kept.
    RubberPoint* middle = CountedListNext(CountedListFirst<RubberPoint>(curve->rc_Points));
    middle->rp_Flags |= RP_SELECTED;
    const int32_t undo = GetUndoCount(a);
    RunDocCommand(a, 33120);
    // The object stays; one point went, with one undo step, then the fill and the marks.
    EXPECT_EQ(Calls(), "fill, marks");
    EXPECT_EQ(curve->rc_Points.count, 2u);
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    EXPECT_EQ(Track(a, 0)->si_PlayListEntryList.count, 1u);
}

// Walks through a history of two copies, the object starting at 1000 in the older and at 1500 in
// the newer, and checks the state of both commands at each end.
TEST_F(DocCommandsTest, UndoAndRedoFollowTheNewestFirstHistory) {
    RecordingUI undo, redo;
    // One copy: nothing to undo or redo.
    UpdateDocCommand(a, &undo, 33070);
    UpdateDocCommand(a, &redo, 33071);
    EXPECT_EQ(undo.enabled, FALSE);
    EXPECT_EQ(redo.enabled, FALSE);
    const std::string first = Fingerprint(a);
    // The change is made before the push, so the new copy holds 1500 while the older one still
    // holds 1000.
    object->ple_StartZeit = 1500;
    PushUndoProjekt(a);
    UpdateDocCommand(a, &undo, 33070);
    UpdateDocCommand(a, &redo, 33071);
    EXPECT_EQ(undo.enabled, TRUE);
    EXPECT_EQ(redo.enabled, FALSE);
    g_calls.clear();
    // From here on the object pointer is stale, because undo rebuilds the objects. The checks
    // therefore read the positions through Fingerprint.
    RunDocCommand(a, 33070);
    // Undo refreshes the disc fill only; the used marks are not touched.
    EXPECT_EQ(Calls(), "fill");
    EXPECT_NE(Fingerprint(a).find("[1000-5000"), std::string::npos) << Fingerprint(a);
    UpdateDocCommand(a, &undo, 33070);
    UpdateDocCommand(a, &redo, 33071);
    EXPECT_EQ(undo.enabled, FALSE);
    EXPECT_EQ(redo.enabled, TRUE);
    // A refused undo changes nothing.
    const std::string undone = Fingerprint(a);
    // The history already stands at its oldest copy, so this second undo has to leave the
    // arrangement as it is.
    RunDocCommand(a, 33070);
    EXPECT_EQ(Fingerprint(a), undone);
    // Redo moves back to the newer copy, where the object starts at 1500.
    RunDocCommand(a, 33071);
    EXPECT_NE(Fingerprint(a).find("[1500-5000"), std::string::npos) << Fingerprint(a);
    (void)first;
}

struct UpdateCase {
    const char* what;
    UINT id;
    bool select;
    int32_t drawMode;
    // Strict states also grey commands that would find nothing to work on; loose ones leave them
    // enabled. Copy range on an empty range is TRUE when loose and FALSE when strict.
    bool strict;
    BOOL enabled;
};

TEST_F(DocCommandsTest, UpdatesFollowConditionsStoryboardAndStrictStates) {
    // An empty range, which the strict case of copy range needs in order to be greyed.
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 2000;
    const UpdateCase cases[] = {
        {"delete needs a selection", 33120, false, 0, false, FALSE},
        {"delete with one", 33120, true, 0, false, TRUE},
        {"paste without a clip", 33487, true, 0, false, FALSE},
        {"storyboard paste without its clipboard query", 33487, true, 1, false, FALSE},
        {"select all with objects", 33058, false, 0, false, TRUE},
        {"copy range: loose states", 57634, false, 0, false, TRUE},
        {"copy range: strict and empty", 57634, false, 0, true, FALSE},
        {"copy range in the storyboard", 57634, false, 1, false, FALSE},
        {"an absent neighbour", 33481, true, 0, false, FALSE},
        {"marker steps: strict without markers", 33076, false, 0, true, FALSE},
        // The marker update precedes the draw-mode entry of the same ids and wins.
        {"position marker steps in the storyboard", 34659, false, 1, false, TRUE},
        {"position marker steps in the arranger", 34659, false, 0, false, TRUE},
        {"set marker 1 in the storyboard", 33011, false, 1, false, FALSE},
        {"set marker 4 in the storyboard", 33014, false, 1, false, TRUE},
        {"presets need their loader", 52590, true, 0, false, FALSE},
    };
    for (const UpdateCase& c : cases) {
        object->ple_Flags = c.select ? PLE_SELECTED : 0;
        a->pi_DrawMode = c.drawMode;
        SetStrictCommandStates(c.strict);
        // A fresh recorder for each case. Its enabled value starts at -1, so a leftover from the
        // previous case cannot pass for an answer.
        RecordingUI ui;
        // The update reports the id as handled even where it greys the item, so the state is
        // checked separately.
        EXPECT_TRUE(UpdateDocCommand(a, &ui, c.id)) << c.what;
        EXPECT_EQ(ui.enabled, c.enabled) << c.what;
    }
    // An operation the object editing does not carry out is disabled once it was refused.
    object->ple_Flags = PLE_SELECTED;
    // Back to the arranger mode, since the last table rows may leave another one.
    a->pi_DrawMode = 0;
    // 35210 is not among the recorder's known operations. The item is offered at first, the run
    // gets false back, and the next update greys it.
    RecordingUI before, after;
    UpdateDocCommand(a, &before, 35210);
    RunDocCommand(a, 35210);
    UpdateDocCommand(a, &after, 35210);
    EXPECT_EQ(before.enabled, TRUE);
    EXPECT_EQ(after.enabled, FALSE);
}

TEST_F(DocCommandsTest, DuringASmartPreviewOnlyRecordIsEnabledInTheTransportGroup) {
    SetWindowPreviewStateQuery([](int32_t* state) {
        *state = PREVIEW_STATE_SMARTPREVIEW_RUNNING;
        return true;
    });
    for (UINT id : {52370u, 52373u, 52374u, 52375u, 52400u}) {
        RecordingUI ui;
        UpdateDocCommand(a, &ui, id);
        // The value -1 means that the update left the item untouched, neither enabled nor greyed.
        // Only 52375 gets an answer while the preview runs.
        EXPECT_EQ(ui.enabled, id == 52375 ? TRUE : -1) << id;
    }
    // The query is program-wide and TearDown does not clear it, so it is removed here, before the
    // normal states are checked.
    SetWindowPreviewStateQuery(nullptr);
    RecordingUI play;
    UpdateDocCommand(a, &play, 52373);
    EXPECT_EQ(play.enabled, TRUE);
    EXPECT_EQ(play.checked, 0);
    // Playing around the frame and playing all have no work of their own: greyed, not idle.
    for (UINT id : {52370u, 52374u, 52376u, 52377u}) {
        RecordingUI ui;
        UpdateDocCommand(a, &ui, id);
        EXPECT_EQ(ui.enabled, id == 52376 || id == 52377 ? FALSE : TRUE) << id;
    }
}

// Zooming out of a view of the whole arrangement, or onto the whole movie already shown, is
// greyed; one zoom step in makes both possible again.
TEST_F(DocCommandsTest, ZoomingOutOrOntoTheWholeMovieIsGreyedWhereItChangesNothing) {
    ASSERT_NE(GetCurrentTrackView(a), nullptr);
    // Each question uses a new recorder and returns its raw value, so an item left untouched gives
    // -1 and matches neither TRUE nor FALSE.
    const auto enabled = [&](UINT id) {
        RecordingUI ui;
        UpdateDocCommand(a, &ui, id);
        return ui.enabled;
    };
    ShowWholeArrangement(a, 0);
    EXPECT_EQ(enabled(34597), FALSE) << "the whole arrangement is shown";
    // One step in leaves part of the arrangement outside the view, so both zooming out and showing
    // everything have something to do again.
    ZoomInView(a, 0);
    EXPECT_EQ(enabled(34597), TRUE);
    EXPECT_EQ(enabled(33383), TRUE);
    RunDocCommand(a, 33383);
    EXPECT_EQ(enabled(33383), FALSE) << "the whole movie is shown";
}

// The steps to a free stretch, the page steps and the zooms on the range and on the current
// object are offered where they move the cursor or the view, and greyed where they would not.
TEST_F(DocCommandsTest, CursorAndViewStepsAreGreyedWhereTheyWouldChangeNothing) {
    ASSERT_NE(GetCurrentTrackView(a), nullptr);
    // Unlike the lambda in the zoom test, this one compares with TRUE, so an item left untouched
    // also counts as not offered.
    const auto enabled = [&](UINT id) {
        RecordingUI ui;
        UpdateDocCommand(a, &ui, id);
        return ui.enabled == TRUE;
    };
    // Video from 1000 to 5000: the tracks are free before it and from 5000 on.
    source.si_Flags = SI_VIDEO;
    // At 0 the cursor already stands in a free stretch, so the next one begins at 5000. At 5000 or
    // later there is none further on, only the one before the video.
    const struct {
        int32_t cursor;
        bool next, previous;
    } free[] = {{0, true, false}, {3000, true, true}, {5000, false, true}, {6000, false, true}};
    SetRangeMarkers(a, 0, 1);
    for (const auto& c : free) {
        SetCursorPosition(a, c.cursor, 0);
        EXPECT_EQ(enabled(36847), c.next) << c.cursor;
        EXPECT_EQ(enabled(36848), c.previous) << c.cursor;
        if (c.next) {
            RunDocCommand(a, 36847);
            // Both starting points with a next stretch, 0 and 3000, lead to the same place: the
            // end of the video.
            EXPECT_EQ(GetCursorPosition(a), 5000) << c.cursor;
        }
    }
    source.si_Flags = SI_WAVE;

    // The whole arrangement in view, the cursor in it: no page to step to either way.
    SetCursorPosition(a, 0, 0);
    ShowWholeArrangement(a, 0);
    for (UINT id : {34649u, 34650u, 34651u, 34652u})
        EXPECT_FALSE(enabled(id)) << id;
    ZoomInView(a, 0);
    RunDocCommand(a, 32959); // the view to the arrangement's start
    // The page checks below hold only from the very start of the arrangement, so the test stops
    // here if the view is elsewhere.
    ASSERT_EQ(GetCurrentTrackView(a)->tvs_Start, 0);
    EXPECT_TRUE(enabled(34649));
    EXPECT_FALSE(enabled(34650)) << "the view is at the start";
    RunDocCommand(a, 34649);
    EXPECT_GT(GetCurrentTrackView(a)->tvs_Start, 0);
    EXPECT_TRUE(enabled(34650));

    // The range: shown already, or empty with its start in view.
    SetRangeMarkers(a, 1000, 5000);
    EXPECT_TRUE(enabled(33255));
    RunDocCommand(a, 33255);
    // The zoom puts the left edge of the view on START, and this is why the empty range at 3000
    // further down counts as in view.
    EXPECT_EQ(GetCurrentTrackView(a)->tvs_Start, 1000);
    EXPECT_FALSE(enabled(33255)) << "the view shows the range";
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 3000;
    EXPECT_FALSE(enabled(33255)) << "the empty range's start is in view";
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 20000; // beyond the view
    EXPECT_TRUE(enabled(33255));

    // END to the last object's end: offered until END stands there.
    const int32_t last = GetEndOfLastObject(a, 1);
    ASSERT_GT(last, 0);
    SetRangeMarkers(a, 0, 100);
    EXPECT_TRUE(enabled(33257));
    RunDocCommand(a, 33257);
    EXPECT_EQ(a->RangeInfo.ri_Right, last);
    EXPECT_FALSE(enabled(33257)) << "END is at the last object's end";
    // The range now lies wholly after the last object. Moving END to that object's end would place
    // it 10 samples before START, so the command is not offered.
    a->RangeInfo.ri_Left = last + 10;
    a->RangeInfo.ri_Right = last + 20;
    EXPECT_FALSE(enabled(33257)) << "the last object ends before START";

    // The current object's zoom: offered with one, greyed once the view shows it.
    EXPECT_FALSE(enabled(33385)) << "no object is selected";
    object->ple_Flags |= PLE_SELECTED;
    EXPECT_TRUE(enabled(33385));
    RunDocCommand(a, 33385);
    EXPECT_FALSE(enabled(33385)) << "the view shows the object's zoom";
}

// --- Markers, grid and tempo on the model ---

struct RangeCase {
    UINT id;
    int32_t left, right;
    int32_t wantLeft, wantRight;
};

TEST_F(DocCommandsTest, RangeMovesStepTheMarkedRangeWithinTheArrangement) {
    const int32_t size = a->pi_Size;
    // 32970 moves the range back by its own length: 100..150 is 50 long and becomes 50..100. In
    // the 32971 row the length is 6, so END would reach size + 2, and the range stays where it is.
    const RangeCase cases[] = {
        {32975, 0, 10, 0, 9},           // a sample back: START stays at 0
        {32975, 0, 0, 0, 0},            //
        {32976, 10, 20, 11, 21},        //
        {33112, 30, 40, 10, 20},        //
        {32971, size - 10, size - 4, size - 10, size - 4}, // a length on would pass the end
        {32970, 100, 150, 50, 100},     //
        {32972, 100, 150, 0, size},     //
        {32973, 100, 150, 0, 0},        //
        {32974, 100, 150, size, size},  //
        {33090, 100, 150, 100, 100},    //
        {33091, 100, 150, 150, 150},    //
    };
    for (const RangeCase& c : cases) {
        // Puts the range back to a valid known state before the case's own values go straight into
        // the fields, so no case builds on the result of the previous one.
        SetRangeMarkers(a, 0, 1);
        a->RangeInfo.ri_Left = c.left;
        a->RangeInfo.ri_Right = c.right;
        RunDocCommand(a, c.id);
        EXPECT_EQ(a->RangeInfo.ri_Left, c.wantLeft) << c.id;
        EXPECT_EQ(a->RangeInfo.ri_Right, c.wantRight) << c.id;
    }
}

// Covers setting a marker directly and by name, going to a marker, and storing the current range
// under a name.
TEST_F(DocCommandsTest, NumberedMarkersAreSetNamedAndReached) {
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 3000;
    RunDocCommand(a, 33014);
    MarkerListEntry* four = FindCursorEntry(a, MT_POSITION, "4");
    // The entry is dereferenced next, so a missing marker has to end the test here.
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->mle_StartSample, 3000);
    // 33011 asks for a name like 33010; a cancelled prompt sets nothing.
    const uint32_t markers = a->pi_CursorList.count;
    // The prompt answer is still empty, which the prompt service reports as cancelled.
    RunDocCommand(a, 33011);
    EXPECT_EQ(a->pi_CursorList.count, markers);
    g_promptAnswer = "Intro";
    RunDocCommand(a, 33011);
    EXPECT_NE(FindCursorEntry(a, MT_POSITION, "Intro"), nullptr);
    // Going to marker 4 moves the play cursor; to a missing one leaves it.
    MoveRangeStartMarker(a, 100, -1, 0);
    // START was moved to 100 first, so reading 3000 afterwards shows that the command really went
    // to the marker.
    RunDocCommand(a, 33024);
    EXPECT_EQ(a->RangeInfo.ri_Left, 3000);
    RunDocCommand(a, 33027);
    EXPECT_EQ(a->RangeInfo.ri_Left, 3000);
    // Named ranges need a range: F1 from START to END, none when they are equal.
    RunDocCommand(a, 32990);
    EXPECT_EQ(a->pi_RangeList.count, 0u);
    // START and END now differ, so the same command that stored nothing a moment ago adds one
    // entry.
    SetRangeMarkers(a, 1000, 2000);
    RunDocCommand(a, 32990);
    ASSERT_EQ(a->pi_RangeList.count, 1u);
    EXPECT_STREQ(CountedListFirst<RangeListEntry>(a->pi_RangeList)->ble_Name, "F1");
}

// The tempo moves by 10 and is held within 60 and 200: 190 rises to 200 and 120 falls to 110,
// while 200 and 60 stay where they are.
TEST_F(DocCommandsTest, TempoStepsStopAtTheirLimitsAndGridChoicesAreChecked) {
    struct TempoCase {
        UINT id;
        double bpm, want;
    } tempos[] = {{33183, 200.0, 200.0}, {33183, 190.0, 200.0}, {33184, 60.0, 60.0}, {33184, 120.0, 110.0}};
    for (const TempoCase& c : tempos) {
        a->pi_BPM = c.bpm;
        RunDocCommand(a, c.id);
        EXPECT_DOUBLE_EQ(a->pi_BPM, c.want) << c.id << " at " << c.bpm;
    }
    a->pi_BPM = 120.0;
    RunDocCommand(a, 35161); // eighths
    EXPECT_EQ(a->pi_RasterDivision, 8);
    EXPECT_EQ(a->pi_RasterOn, 1);
    // The stored step has to follow the new division, otherwise the grid would keep its old
    // spacing.
    EXPECT_DOUBLE_EQ(a->pi_GridStep, GetGridUnitLength(a));
    EXPECT_STREQ(GetGridName(), "1/8");
    // The grid items behave like a choice of one: only the active division is checked, the others
    // are explicitly set to 0.
    for (UINT id : {35157u, 35161u, 35164u}) {
        RecordingUI ui;
        UpdateDocCommand(a, &ui, id);
        EXPECT_EQ(ui.checked, id == 35161 ? 1 : 0) << id;
    }
    RunDocCommand(a, 33185); // the next grid type: sixteenths
    // The division is a code and not always the note's denominator: eighths are 8, but sixteenths
    // are 12.
    EXPECT_EQ(a->pi_RasterDivision, 12);
}

// With video at 1000..5000 and 8000..9000, the free stretches begin at 0, 5000 and 9000. The
// function returns the start of the next one in the given direction, or -1 when there is none.
TEST_F(DocCommandsTest, FreeSpansAreTheGapsBetweenPictureMaterial) {
    source.si_Flags = SI_VIDEO; // 1000..5000
    PlayListEntry* second = CountedListFirst<PlayListEntry>(Track(a, 1)->si_PlayListEntryList);
    second->ple_Sample = &source; // 8000..9000
    struct SpanCase {
        // A stretch the position already stands in is skipped: from 9000 backwards the answer is
        // 5000, and from 3000, inside the video, it is 0.
        int32_t from, direction, want;
    } cases[] = {{0, 1, 5000}, {5000, 1, 9000}, {9000, 1, -1}, {9000, -1, 5000}, {3000, -1, 0}, {0, -1, -1}};
    for (const SpanCase& c : cases)
        EXPECT_EQ(FindFreeSpan(a, 73744u, c.from, c.direction), c.want) << c.from << " " << c.direction;
    // Detaches the second object from the shared source again before the arrangement is torn down.
    second->ple_Sample = nullptr;
}

// --- Keys and tips ---

TEST_F(DocCommandsTest, KeysJoinTheMainFrameTableAndTipsNameTheKeyReallyBound) {
    // Has to run before the table is fetched below, so that the handle refers to a table with the
    // document's keys in it.
    AddDocCommandKeys();
    struct KeyCase {
        UINT id;
        BYTE flags;
        WORD key;
    } keys[] = {{33070, FCONTROL, 'Z'}, {33120, 0, VK_DELETE}, {33482, 0, 'T'},     {33483, 0, 'D'},
                {33255, FCONTROL, '1'}, {33383, FCONTROL, '2'}, {33385, FCONTROL, '3'}, {52370, 0, VK_HOME},
                {34651, FCONTROL, VK_NEXT}, {36847, FSHIFT, '5'}};
    HACCEL table = GetMainFrameAccelerators();
    // Called with a null buffer, CopyAcceleratorTable returns the number of rows, which sizes the
    // vector for the second call that fills it.
    std::vector<ACCEL> rows(static_cast<size_t>(::CopyAcceleratorTableA(table, nullptr, 0)));
    ::CopyAcceleratorTableA(table, rows.data(), static_cast<int>(rows.size()));
    for (const KeyCase& k : keys) {
        bool found = false;
        // FVIRTKEY is masked out so that only the modifiers are compared, for example FCONTROL for
        // Ctrl+Z.
        for (const ACCEL& r : rows)
            found = found || (r.cmd == k.id && r.key == k.key && (r.fVirt & ~FVIRTKEY) == k.flags);
        EXPECT_TRUE(found) << k.id;
    }
    // The prompts' stale keys give way to the bound ones; without a bound key no key shows.
    EXPECT_EQ(std::string(DocCommandTip(33483)), "Effacer début de scène (D)");
    // A tip is the command's text followed by its bound key in brackets; 32984 and 33060 have no
    // bound key, so their tips end after the text.
    EXPECT_EQ(std::string(DocCommandTip(33486)), "Copie les objets sélectionnés (Ctrl+C)");
    EXPECT_EQ(std::string(DocCommandTip(32984)), "Dégrouper");
    EXPECT_EQ(std::string(DocCommandTip(33060)), "Segmenter");
    // The zoom menu shows the keys as they are bound.
    views::RegisterArrangerMenus();
    HMENU menu = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(IDR_MENU_ZOOM));
    ASSERT_NE(menu, nullptr);
    // The submenu belongs to the loaded menu and is destroyed along with it, so it needs no
    // release of its own.
    HMENU zoom = ::GetSubMenu(menu, 0);
    struct MenuCase {
        UINT id;
        const char* text;
    } items[] = {{33255, "Zoom dans la plage entre les marqueurs de début et de fin\tCtrl+1"},
                 {33383, "Zoom de tout le film\tCtrl+2"},
                 {33384, "Zoom 1 image"}};
    for (const MenuCase& m : items) {
        // The text starts out empty, so an item missing from the menu fails the comparison instead
        // of showing the previous item's text.
        char text[256] = "";
        ::GetMenuStringA(zoom, m.id, text, sizeof text, MF_BYCOMMAND);
        // A tab separates the caption from the key. An item without a bound key has neither the
        // tab nor anything after it.
        EXPECT_STREQ(text, m.text) << m.id;
    }
    ::DestroyMenu(menu);
    views::UnregisterArrangerMenus();
}

// --- Every id in every state ---

TEST_F(DocCommandsTest, EveryIdRunsInEveryStateAndARefusingGateChangesNothing) {
    const std::vector<UINT> ids = DocCommandIds();
    ASSERT_FALSE(ids.empty());
    int refusals = 0;
    // The null project comes first, so those runs happen before any command has changed the
    // arrangement.
    for (ProjektInfo* p : {static_cast<ProjektInfo*>(nullptr), a})
        for (int32_t mode = 0; mode < DRAWMODE_COUNT; ++mode)
            for (bool playing : {false, true})
                for (UINT id : ids) {
                    // The file dialog of save-as is cancelled by the answer hook.
                    doccommandtest::Playing() = playing;
                    if (p) {
                        p->pi_DrawMode = mode;
                        // Undo rebuilds the objects: take the first one afresh.
                        object = CountedListFirst<PlayListEntry>(Track(p, 0)->si_PlayListEntryList);
                        // An earlier command may have deleted everything on the first track, so
                        // the object can be null here.
                        if (object)
                            object->ple_Flags = PLE_SELECTED;
                        // Earlier commands may have moved or emptied the range, so every id starts
                        // from 1000..2000 again.
                        SetRangeMarkers(p, 1000, 2000);
                    }
                    RecordingUI ui;
                    const bool updated = UpdateDocCommand(p, &ui, id);
                    // Taken after the preparation and the update, so that any difference found
                    // later comes from the command alone.
                    const std::string before = Fingerprint(p);
                    RunDocCommand(p, id);
                    // Only an explicit FALSE counts as a refusal. An item that the update left
                    // untouched, or did not handle, makes no promise about what the command does.
                    if (updated && ui.enabled == FALSE) {
                        ++refusals;
                        EXPECT_EQ(Fingerprint(p), before) << "id " << id << " mode " << mode << " playing " << playing;
                    }
                    // Keeps the history short over the many runs. Deleting all copies would leave
                    // undo without a base, so one new copy is pushed at once.
                    if (p && GetUndoCount(p) > 8)
                        DeleteAllUndoProjekts(p), PushUndoProjekt(p);
                }
    // Without at least one refusal the comparison above would never have run, and the test would
    // pass without proving anything.
    EXPECT_GT(refusals, 0);
    // The model dump's window (33500) stays open until it is closed.
    if (CVIPObjectsListDialog* dump = GetObjectsListDialog())
        dump->DestroyWindow();
}

} // namespace

// Two registrations stacked over the same entry: each passes what it does not know to the one
// below, refuses a second hold, and giving back restores what stood there before it.
namespace takeover {
std::vector<std::string> g_heard;
void Lower(ProjektInfo*, PlayListEntry*, UINT id) {
    g_heard.push_back("lower " + std::to_string(id));
}
// Global because Upper is a plain function without a context argument and needs this object to
// find the entry it replaced.
CDocumentNeighbourTakeover g_upper;
// Handles id 1 itself and hands the rest to the entry that stood there when g_upper took over,
// which in this test is Lower.
void Upper(ProjektInfo* a, PlayListEntry* o, UINT id) {
    if (id == 1)
        g_heard.push_back("upper 1");
    else
        CallDocNeighbour(g_upper.Before().openEffectDialog, "effect dialogs", id, a, o, id);
}
} // namespace takeover

// Runs without the fixture, so it saves the registered neighbours itself and puts them back at the
// end.
TEST(DocumentNeighbourTakeover, StackedRegistrationsPassOnAndGiveBackInTurn) {
    const DocumentNeighbours saved = GetDocumentNeighbours();
    DocumentNeighbours start = saved;
    // The entry starts out empty, so the last check can tell that giving back restored exactly
    // this null.
    start.openEffectDialog = nullptr;
    SetDocumentNeighbourServices(&start);
    CDocumentNeighbourTakeover lower;
    ASSERT_TRUE(lower.Take(&DocumentNeighbours::openEffectDialog, &takeover::Lower));
    // The object already holds an entry. A second take has to fail, or it would overwrite the
    // remembered one with its own function.
    EXPECT_FALSE(lower.Take(&DocumentNeighbours::openEffectDialog, &takeover::Lower));
    ASSERT_TRUE(takeover::g_upper.Take(&DocumentNeighbours::openEffectDialog, &takeover::Upper));
    takeover::g_heard.clear();
    for (UINT id : {1u, 2u})
        GetDocumentNeighbours().openEffectDialog(nullptr, nullptr, id);
    // Id 1 stops at the upper registration; id 2 passes through it and reaches the lower one.
    EXPECT_EQ(takeover::g_heard, (std::vector<std::string>{"upper 1", "lower 2"}));
    // Given back in the reverse order of taking, so each object restores the entry directly below
    // it.
    EXPECT_TRUE(takeover::g_upper.GiveBack());
    EXPECT_FALSE(takeover::g_upper.GiveBack());
    EXPECT_EQ(GetDocumentNeighbours().openEffectDialog, &takeover::Lower);
    EXPECT_TRUE(lower.GiveBack());
    EXPECT_EQ(GetDocumentNeighbours().openEffectDialog, nullptr);
    SetDocumentNeighbourServices(&saved);
}
