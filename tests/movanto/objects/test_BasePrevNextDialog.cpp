// Stepping through a multi-selection: the stepping buttons' states, the step and apply questions
// with their answers, and the folding of a dialog's edits into one undo step, first on a recorded
// undo list, then on the model's own history.
#include "objects/BasePrevNextDialog.h"

#include "ObjectsFixture.h"

#include "shell/AppObject.h"
#include "model/RequesterServices.h"
#include "model/UndoHistory.h"

#include <win32/dialog.h>

#include <deque>

using namespace objectstest;

namespace {

// Opens a small dialog derived from the stepping dialog class on hand-made objects and checks its
// buttons, its selection and the calls it makes to the model. SetUp installs a table of fake calls
// that share one log and one queue of answers through g_fake, so a test can compare the exact
// order of mark, question and commit or restore. The last two tests pass nullptr instead and run
// on the model's own calls. Open hands over the stepping data before it creates the window, and
// TearDown takes the table away before the fixture's records go.
constexpr UINT kTestTemplate = 30841;

// What the stepping asked the model for, in order; the questions take the queued answers.
struct FakeModel {
    // Compared as a whole with the expected list, so a missing, additional or misplaced call fails
    // the test.
    std::vector<std::string> log;
    // Taken from the front, one for each question; with none left the answer is no.
    std::deque<bool> answers;
    // The fakes never read its contents: its address alone shows whether the record that mark
    // returned comes back to commit or restore.
    ProjektInfo copy{};
};
// The fakes are plain functions without a context argument, so they reach the running test's
// record through this pointer, set in SetUp and cleared in TearDown.
FakeModel* g_fake = nullptr;

ProjektInfo* FakeMark(ProjektInfo*) {
    g_fake->log.push_back("mark");
    return &g_fake->copy;
}
int FakeCommit(ProjektInfo*, ProjektInfo* c) {
    g_fake->log.push_back(c == &g_fake->copy ? "commit copy" : "commit other");
    return 1;
}
int FakeRestore(ProjektInfo*, ProjektInfo* c) {
    g_fake->log.push_back(c == &g_fake->copy ? "restore copy" : "restore other");
    return 1;
}
// An unexpected question doesn't fail here: it is logged and answered no, and the test notices it
// when it compares the log.
bool FakeAsk(UINT, UINT, const char*, const char* key, bool) {
    g_fake->log.push_back(std::string("ask ") + key);
    if (g_fake->answers.empty())
        return false;
    // Copied first, since pop_front destroys the element that front refers to.
    const bool a = g_fake->answers.front();
    g_fake->answers.pop_front();
    return a;
}

// The stepping controls lie on top of each other at 4, 4; the tests reach them by id, so their
// places don't matter.
void RegisterTestTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION;
    t.caption = "Stepping";
    t.cx = 200;
    t.cy = 60;
    for (int id : {IDC_PREVNEXT_NEXT, IDC_PREVNEXT_PREV, IDC_PREVNEXT_APPLY_FROM_LAST, IDC_PREVNEXT_APPLY_TO_ALL,
                   IDC_PREVNEXT_OBJECT_NAME})
        t.AddItem("Button", "", WS_VISIBLE, id, 4, 4, 30, 12);
    t.AddItem("Button", "OK", WS_VISIBLE, IDOK, 4, 40, 30, 12);
    win32::RegisterDialogTemplate(kTestTemplate, t);
}

// An object dialog that records what the stepping hands it.
class TestDialog : public CObjectPrevNextDialog {
public:
    TestDialog() : CObjectPrevNextDialog(kTestTemplate) {}
    // Recorded without touching the object, so a change seen on it afterwards comes from the
    // stepping class and not from this override.
    void ApplyToObject(PlayListEntry* o) override { applied.push_back(o); }
    void ApplyFromObject(PlayListEntry* o) override { takenFrom.push_back(o); }
    // Runs the OK handler directly, without a button message. The window may be gone afterwards,
    // which is why the tests look at GetSafeHwnd before destroying it.
    void Ok() { OnOK(); }
    void Cancel() { OnCancel(); }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(GetSafeHwnd(), id)) != FALSE; }
    // Sent, not posted: the handler has finished when this returns, so a test can check the result
    // on the next line.
    void Click(int id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    std::vector<PlayListEntry*> applied, takenFrom;
};

class PrevNextTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        RegisterTestTemplate();
        video.si_Flags = SI_VIDEO;
        audio.si_Flags = SI_WAVE;
        picture.si_Flags = SI_PICTURE;
        g_fake = &fake;
        // Static, because a pointer to the table is handed over and used after SetUp has returned.
        static const PrevNextModelCalls calls{&FakeMark, &FakeCommit, &FakeRestore, &FakeAsk};
        SetPrevNextModelCalls(&calls);
    }
    void TearDown() override {
        SetPrevNextModelCalls(nullptr);
        g_fake = nullptr;
        // The objects point at video, audio and picture, which are members of this fixture and not
        // samples of the model, so the pointers are cleared before the base class's teardown runs.
        for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
            for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
                for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                    o->ple_Sample = nullptr;
        ObjectsTest::TearDown();
    }
    // Each object is 48000 long, so starts of 0, 48000 and 96000 put objects end to end on a
    // track. The kind comes in through ple_Sample, whose flags SetUp filled.
    PlayListEntry* Add(ProjektInfo* a, int track, int32_t start, SampleInfo* kind, bool selected) {
        PlayListEntry* o = AddObject(a, track, start, start + 48000, selected ? PLE_SELECTED : 0u);
        o->ple_Sample = kind;
        return o;
    }
    void Open(TestDialog& d, ProjektInfo* a, PlayListEntry* current, uint32_t flags, CMapPtrToPtr* visited = nullptr) {
        // Must come before Create: the tests check the button states straight after Open, so the
        // stepping has to know its object when the window is built.
        d.InitPrevNext(a, current, SI_VIDEO, flags, visited);
        ASSERT_TRUE(d.Create(kTestTemplate, nullptr));
    }

    SampleInfo video{}, audio{}, picture{};
    FakeModel fake;
};

TEST_F(PrevNextTest, ButtonsFollowTheNeighboursOfTheKind) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    PlayListEntry* first = Add(a, 0, 0, &video, true);
    Add(a, 0, 48000, &audio, false);
    PlayListEntry* third = Add(a, 0, 96000, &video, false);
    PlayListEntry* alone = Add(a, 1, 0, &video, false);

    // On track 0 the video at 0 has the one at 96000 as its next neighbour, past the audio object
    // between them. The video on track 1 has none, though track 0 holds two: neighbours are looked
    // for on the object's own track.
    struct Row {
        PlayListEntry* current;
        bool next, prev;
    } rows[] = {{first, true, false}, {third, false, true}, {alone, false, false}};
    for (const Row& r : rows) {
        TestDialog d;
        Open(d, a, r.current, 0);
        EXPECT_EQ(d.Enabled(IDC_PREVNEXT_NEXT), r.next);
        EXPECT_EQ(d.Enabled(IDC_PREVNEXT_PREV), r.prev);
        EXPECT_FALSE(d.Enabled(IDC_PREVNEXT_APPLY_FROM_LAST)) << "nothing was shown before";
        EXPECT_TRUE(d.Enabled(IDC_PREVNEXT_APPLY_TO_ALL));
        EXPECT_TRUE(d.Enabled(IDC_PREVNEXT_OBJECT_NAME));
        d.DestroyWindow();
    }

    // A step skips the audio object, enters the new object into the opener's map and selects it
    // alone; "from the last" then takes the object shown before.
    CMapPtrToPtr visited;
    TestDialog d;
    Open(d, a, first, 0, &visited);
    d.Click(IDC_PREVNEXT_NEXT);
    EXPECT_EQ(d.GetCurrentObject(), third);
    EXPECT_EQ(d.PrevNext().lastObject, first);
    void* seen = nullptr;
    EXPECT_TRUE(visited.Lookup(third, seen));
    EXPECT_TRUE(modelwalk::IsSelected(third));
    EXPECT_FALSE(modelwalk::IsSelected(first));
    EXPECT_FALSE(d.Enabled(IDC_PREVNEXT_NEXT));
    EXPECT_TRUE(d.Enabled(IDC_PREVNEXT_PREV));
    EXPECT_TRUE(d.Enabled(IDC_PREVNEXT_APPLY_FROM_LAST));
    d.Click(IDC_PREVNEXT_APPLY_FROM_LAST);
    EXPECT_EQ(d.takenFrom, std::vector<PlayListEntry*>{first});
    EXPECT_TRUE(fake.log.empty()) << "no question without multi mode";
    d.DestroyWindow();
}

TEST_F(PrevNextTest, TheStepQuestionKeepsOrNarrowsTheSelection) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    PlayListEntry* current = Add(a, 0, 0, &video, true);
    PlayListEntry* next = Add(a, 0, 48000, &video, false);
    PlayListEntry* other = Add(a, 1, 0, &video, true);
    Add(a, 1, 48000, &picture, true); // not of the kind
    for (bool yes : {false, true}) {
        // Both rounds start from the same marks, whatever the round before left selected.
        current->ple_Flags |= PLE_SELECTED, other->ple_Flags |= PLE_SELECTED;
        next->ple_Flags &= ~PLE_SELECTED;
        fake.log.clear();
        fake.answers = {yes};
        TestDialog d;
        Open(d, a, current, PREVNEXT_MULTI_MODE);
        // The current object isn't listed in its own selection, and the selected picture is left
        // out because the dialog was opened for SI_VIDEO.
        ASSERT_EQ(d.PrevNext().selection, std::vector<PlayListEntry*>{other});
        // false means forward here: the yes round ends on next.
        d.StepObject(false);
        EXPECT_EQ(fake.log, std::vector<std::string>{"ask HandleMultiselectionNextObject"});
        EXPECT_EQ(d.GetCurrentObject(), yes ? next : current);
        // After a no, the object and the selection of other stay. After a yes, the list is empty
        // and next is selected in place of other.
        EXPECT_EQ(d.PrevNext().selection.empty(), yes);
        EXPECT_EQ(modelwalk::IsSelected(other), !yes);
        EXPECT_EQ(modelwalk::IsSelected(next), yes);
        d.DestroyWindow();
    }
}

TEST_F(PrevNextTest, OkAndCancelFoldOrUndoTheRunAndAskForTheSelection) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    PlayListEntry* current = Add(a, 0, 0, &video, true);
    PlayListEntry* other = Add(a, 1, 0, &video, true);

    // flags and changed are the input, answers the replies queued for it, and ok chooses between
    // OK and cancel; log and applied are what must come out.
    struct Row {
        const char* what;
        uint32_t flags;
        bool changed;
        std::deque<bool> answers;
        bool ok;
        std::vector<std::string> log;
        bool applied;
    } rows[] = {
        {"undo mode, all selections", PREVNEXT_UNDO_MODE | PREVNEXT_MULTI_MODE, true, {true}, true,
         {"mark", "ask HandleMultiselectionDialog", "commit copy"}, true},
        {"undo mode, the current object only", PREVNEXT_UNDO_MODE | PREVNEXT_MULTI_MODE, true, {false}, true,
         {"mark", "ask HandleMultiselectionDialog", "commit copy"}, false},
        {"nothing changed: no question", PREVNEXT_UNDO_MODE | PREVNEXT_MULTI_MODE, false, {}, true,
         {"mark", "commit copy"}, false},
        {"without undo mode", PREVNEXT_MULTI_MODE, true, {true}, true, {"ask HandleMultiselectionDialog"}, true},
        {"cancel", PREVNEXT_UNDO_MODE | PREVNEXT_MULTI_MODE, true, {}, false, {"mark", "restore copy"}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fake.log.clear();
        fake.answers = r.answers;
        // PLE_CHANGED on the current object is what makes OK ask about the others. Without it the
        // run is still committed in undo mode, but no question comes.
        current->ple_Flags = PLE_SELECTED | (r.changed ? PLE_CHANGED : 0u);
        other->ple_Flags = PLE_SELECTED;
        TestDialog d;
        Open(d, a, current, r.flags);
        if (r.ok)
            d.Ok();
        else
            d.Cancel();
        EXPECT_EQ(fake.log, r.log);
        EXPECT_EQ(d.applied, r.applied ? std::vector<PlayListEntry*>{other} : std::vector<PlayListEntry*>{});
        // ApplyToObject only records in this test, so the mark on other has to come from the
        // dialog class itself.
        EXPECT_EQ((other->ple_Flags & PLE_CHANGED) != 0, r.applied);
        if (d.GetSafeHwnd())
            d.DestroyWindow();
    }

    // A selection of only the current object asks nothing.
    other->ple_Flags = 0;
    // other is no longer selected, so even a changed object in multi mode leaves nothing to ask;
    // without undo mode there is no mark or commit either, and the log stays empty.
    current->ple_Flags = PLE_SELECTED | PLE_CHANGED;
    fake.log.clear();
    TestDialog d;
    Open(d, a, current, PREVNEXT_MULTI_MODE);
    d.Ok();
    EXPECT_TRUE(fake.log.empty());
    if (d.GetSafeHwnd())
        d.DestroyWindow();
}

TEST_F(PrevNextTest, RememberedAnswersSkipBothQuestions) {
    // Back to the model's own calls, since the fake question knows nothing of remembered answers.
    SetPrevNextModelCalls(nullptr);
    CNelk4App::SetSettingsFile(dir.file("settings.ini").c_str());
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    PlayListEntry* current = Add(a, 0, 0, &video, true);
    PlayListEntry* next = Add(a, 0, 48000, &video, false);
    PlayListEntry* other = Add(a, 1, 0, &video, true);
    int asked = 0;
    // A question that gets as far as being shown is counted here. The hook refers to the local
    // asked, so it has to be removed before the test ends.
    win32::SetAnswerHook([&](const win32::Question& q) {
        ++asked;
        return q.defaultAnswer;
    });
    for (int applyAll : {1, 0}) {
        RememberDialogAnswer(PREVNEXT_KEY_STEP, 0);
        RememberDialogAnswer(PREVNEXT_KEY_APPLY, applyAll);
        current->ple_Flags = PLE_SELECTED | PLE_CHANGED;
        other->ple_Flags = PLE_SELECTED;
        TestDialog d;
        Open(d, a, current, PREVNEXT_MULTI_MODE);
        d.StepObject(false);
        EXPECT_EQ(d.GetCurrentObject(), current) << "the remembered no keeps the object";
        d.Ok();
        // applyAll doubles as the expected count: 1 means that other was handed over, 0 that
        // nothing was.
        EXPECT_EQ(d.applied.size(), size_t(applyAll));
        if (d.GetSafeHwnd())
            d.DestroyWindow();
    }
    // The step answer turns to yes, so the same call that kept the object above must now move on,
    // again without asking.
    RememberDialogAnswer(PREVNEXT_KEY_STEP, 1);
    TestDialog d;
    Open(d, a, current, PREVNEXT_MULTI_MODE);
    d.StepObject(false);
    EXPECT_EQ(d.GetCurrentObject(), next);
    d.DestroyWindow();
    EXPECT_EQ(asked, 0);
    win32::SetAnswerHook({});
    CNelk4App::SetSettingsFile("");
}

TEST_F(PrevNextTest, TheDialogsEditsUndoInOneStepOfTheModelsHistory) {
    SetPrevNextModelCalls(nullptr);
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    PlayListEntry* o = Add(a, 0, 0, &video, true);
    // Puts the starting state into the history before it is dumped, so that the undo below has a
    // state to go back to.
    PushUndoProjekt(a);
    const std::string before = Dump(a);

    for (bool ok : {true, false}) {
        TestDialog d;
        Open(d, a, o, PREVNEXT_UNDO_MODE);
        // Three edits, each recording its own step, as the dialogs' operations do.
        for (int32_t end : {60000, 70000, 80000}) {
            // Looked up again before each edit, so nothing depends on an object pointer staying
            // valid across a history call.
            o = modelwalk::FirstObject(Track(a, 0));
            o->ple_EndZeit = end;
            PushUndoProjekt(a);
        }
        if (ok)
            d.Ok();
        else
            d.Cancel();
        if (d.GetSafeHwnd())
            d.DestroyWindow();
        o = modelwalk::FirstObject(Track(a, 0));
        if (ok) {
            EXPECT_EQ(o->ple_EndZeit, 80000);
            // The edits recorded ends of 60000, 70000 and 80000 as steps of their own; a single
            // undo has to pass over the first two and land on the state before the dialog.
            UndoProjekt(a);
            EXPECT_EQ(Dump(a), before) << "one undo takes back the whole dialog";
        } else {
            EXPECT_EQ(Dump(a), before) << "cancel puts back the state the dialog opened with";
        }
        o = modelwalk::FirstObject(Track(a, 0));
        // Both rounds end in the state of before. The source is set again on the object just
        // looked up, so the next Open gets a video object.
        o->ple_Sample = &video;
    }
}

} // namespace
