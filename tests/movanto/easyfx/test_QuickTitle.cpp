// The quick title line: the typing delay, the text going into the title over the current object,
// an empty line removing it, the delete button, a line without a title to write to, and a new
// title from the standard title file when that file is at hand, in a neighbouring title's look.
#include "EasyFxFixture.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "easyfx/EffectPageHost.h"
#include "easyfx/ZezaFx_QuickTitle.h"
#include "project/EffectPresetCommands.h"
#include "project/ProjectLoader.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/MarkerListEntry.h"
#include "titles/TitleObjects.h"
#include "titles/TitleProjects.h"
#include "titles/TitleRecord.h"
#include "titles/TitleText.h"
#include "titles/TtlTitleEditor.h"

#include <win32/shellfolders.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using easyfxtest::EasyFxTest;

namespace {

// Drives the quick title dialog through real windows and messages and checks the result on the
// arrangement's objects. The fixture puts one selected video, 0 to 10, on track 0; titles lie on
// track 1, so that track's object count shows whether one was made or removed. A test places its
// titles, then Open binds the line to the video, then Type plays the change notification and the
// end of the typing timer. Title texts are read back through the shared title edit, not from the
// line's own field.
class QuickTitleTest : public EasyFxTest {
protected:
    // The base set-up runs first, since the video is added to what it prepares. When an ASSERT
    // here fails, gtest skips the test body but still runs TearDown.
    void SetUp() override {
        EasyFxTest::SetUp();
        RegisterTitleServices();
        ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        SetMainFrameHwnd(frame.GetSafeHwnd());
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "titles", WS_POPUP | WS_VISIBLE, 0, 0, 700, 100, nullptr, nullptr));
        host.SetView(EXPLORER_VIEW_QUICK_TITLE);
        video = Add(0, 0, 10, SI_VIDEO);
        video->ple_Flags |= PLE_SELECTED;
    }
    // Goes from the inside out: the line and the host's pages are destroyed before the parent
    // window they were made in, and the main frame handle is cleared before that window goes. The
    // title services stay registered until the base has cleaned up.
    void TearDown() override {
        // A test may have destroyed the line already, as the loop over the two ways of removing a
        // title does.
        if (line.GetSafeHwnd())
            line.DestroyWindow();
        host.DestroyAll();
        ReleaseTitleWorkEdit();
        SetMainFrameHwnd(nullptr);
        parent.DestroyWindow();
        frame.DestroyWindow();
        EasyFxTest::TearDown();
        UnregisterTitleServices();
    }
    // The record has to exist before its text can be set. The text goes into the RTF as it stands,
    // so a brace or backslash in it would be read as markup. The closing \par can come back as a
    // line end, which EditText and Plain strip. EXPECT is used because ASSERT does not compile in
    // a function that returns a value.
    PlayListEntry* Title(double from, double to, const std::string& text) {
        PlayListEntry* o = Add(1, from, to, SI_TITLE);
        EXPECT_TRUE(CreateTitleRecord(o));
        const std::string rtf = "{\\rtf1\\ansi " + text + "\\par}";
        SetTitleRecordText(GetTitleRecord(o), rtf.data(), static_cast<int32_t>(rtf.size()));
        return o;
    }
    // A failed ASSERT leaves only Open; the calling test runs on from there.
    void Open() {
        ASSERT_TRUE(line.CreateModeless(IDD_EASYFX_QUICK_TITLE, &parent));
        line.ShowWindow(SW_SHOW);
        line.RequestRebind(true);
        ASSERT_TRUE(line.IsActive());
    }
    // Typing: the edit's change notification, then the timer's end.
    void Type(const char* text, bool timerEnds = true) {
        line.TextEdit().SetWindowText(text);
        // The control's id is in the low word and EN_CHANGE in the high word, the form in which an
        // edit notifies its parent.
        line.SendMessage(WM_COMMAND, MAKEWPARAM(CZezaFx_QuickTitleDialog::IDC_TITLE_TEXT, EN_CHANGE),
                         reinterpret_cast<LPARAM>(line.TextEdit().GetSafeHwnd()));
        // The timer message is sent directly, so no test waits for the real delay. With false the
        // typing stays pending and a test can look at the title before the text is written.
        if (timerEnds)
            line.SendMessage(WM_TIMER, CZezaFx_QuickTitleDialog::kTypingTimer);
    }
    static std::string EditText(CWnd& w) {
        char text[256] = {};
        ::GetWindowTextA(w.GetSafeHwnd(), text, sizeof text);
        std::string out = text;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    // Asks the shared edit for this title, so the result is what the title holds, whatever the
    // line shows. The buffer takes 255 characters and the terminator; a longer text is cut.
    static std::string Plain(PlayListEntry* title) {
        HWND edit = GetSharedTitleEdit(title);
        char text[256] = {};
        ::GetWindowTextA(edit, text, sizeof text);
        std::string out = text;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    int Objects(int track) { return static_cast<int>(Track(track)->si_PlayListEntryList.count); }

    // Members are destroyed in reverse order: the line first, then the host, then the two windows.
    CWnd frame, parent;
    CEffectPageHost host;
    CZezaFx_QuickTitleDialog line;
    PlayListEntry* video = nullptr;
};

TEST_F(QuickTitleTest, TypedTextReachesTheTitleOnlyWhenTheDelayEnds) {
    PlayListEntry* title = Title(2, 6, "Avant");
    Open();
    EXPECT_EQ(line.FindTitle(), title);
    EXPECT_EQ(EditText(line.TextEdit()), "Avant") << "the line shows the title's text";
    // Only the difference from this count matters, so steps recorded while the title and the line
    // were set up do not disturb the check.
    const int32_t undos = GetUndoCount(arrangement);
    Type("Salut", false);
    EXPECT_TRUE(line.IsTypingPending());
    EXPECT_EQ(Plain(title), "Avant") << "nothing is written while the user types";
    line.SendMessage(WM_TIMER, CZezaFx_QuickTitleDialog::kTypingTimer);
    EXPECT_FALSE(line.IsTypingPending());
    EXPECT_EQ(Plain(title), "Salut");
    EXPECT_EQ(line.GetTitleText(), "Salut");
    EXPECT_EQ(GetUndoCount(arrangement), undos + 1);
    // The same text again changes nothing and records no step.
    Type("Salut");
    EXPECT_EQ(GetUndoCount(arrangement), undos + 1);
}

TEST_F(QuickTitleTest, EmptyLineAndDeleteButtonRemoveTheTitle) {
    // Each round needs its own title because the round before removed its one. The count of 1
    // after Open would be 2 if the first round had left a title behind.
    for (bool button : {false, true}) {
        PlayListEntry* title = Title(2, 6, "Salut");
        Open();
        ASSERT_EQ(Objects(1), 1);
        if (button)
            line.SendMessage(WM_COMMAND, MAKEWPARAM(CZezaFx_QuickTitleDialog::IDC_DELETE_TITLE, BN_CLICKED), 0);
        else
            Type("");
        EXPECT_EQ(Objects(1), 0) << (button ? "button" : "empty line");
        EXPECT_EQ(line.FindTitle(), nullptr);
        EXPECT_EQ(line.GetBoundObject(), video);
        CWnd* remove = line.GetDlgItem(CZezaFx_QuickTitleDialog::IDC_DELETE_TITLE);
        ASSERT_NE(remove, nullptr);
        EXPECT_FALSE(remove->IsWindowEnabled());
        (void)title;
        // Both rounds use the same dialog member, so its window must go before Open can create it
        // again.
        line.DestroyWindow();
    }
}

TEST_F(QuickTitleTest, TextWithoutATitleMakesNothingAndOtherObjectsStayAlone) {
    // 20 to 25 lies wholly outside the video's 0 to 10. This test registers no title builder and
    // sets no title folder, and track 1 must keep its single object.
    PlayListEntry* elsewhere = Title(20, 25, "Loin");
    Open();
    EXPECT_EQ(line.FindTitle(), nullptr) << "a title outside the object's span is not its";
    Type("Salut");
    EXPECT_EQ(Objects(1), 1);
    EXPECT_EQ(Plain(elsewhere), "Loin");
    // Unbound, the line has nothing to write to.
    accu.ObjectEvent(PE_OBJECT_FREED, arrangement, video);
    // The event alone unbinds the line: the test announces the video as freed but does not free
    // it.
    EXPECT_EQ(line.GetBoundObject(), nullptr);
    Type("Encore");
    EXPECT_EQ(Plain(elsewhere), "Loin");
    EXPECT_FALSE(line.TextEdit().IsWindowEnabled());
}

TEST_F(QuickTitleTest, LeavingTheEditAfterAChangeRecordsOneUndoStep) {
    Title(2, 6, "Avant");
    Open();
    SetCurrentVIP(arrangement); // the arrangement the video monitor shows
    const int32_t undos = GetUndoCount(arrangement);
    line.TextEdit().SetFocus();
    // Passing through the field without an edit must cost no undo step. On the second visit the
    // text changes but no timer message is sent, so the step comes from leaving the field.
    parent.SetFocus();
    EXPECT_EQ(GetUndoCount(arrangement), undos) << "no change, no step";
    line.TextEdit().SetFocus();
    line.TextEdit().SetWindowText("Autre");
    parent.SetFocus();
    EXPECT_EQ(GetUndoCount(arrangement), undos + 1);
    SetCurrentVIP(nullptr);
}

TEST_F(QuickTitleTest, HostMakesTheLineForItsSlot) {
    CNonModalObjectDialog* page = host.CreatePage("IDC_DIALOG_TITLES", &parent);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(dynamic_cast<CZezaFx_QuickTitleDialog*>(page), nullptr);
    EXPECT_EQ(page->GetViewId(), EXPLORER_VIEW_QUICK_TITLE);
    EXPECT_EQ(page->ToolTipFor(CZezaFx_QuickTitleDialog::IDC_EDIT_TITLE), "Ouvre l'éditeur de titre");
}

// With the standard title file at hand, a text without a title makes one over the object from
// that file; an empty line removes it again.
TEST_F(QuickTitleTest, TextWithoutATitleMakesOneFromTheStandardTitleFile) {
    RegisterProjectLoaderServices();
    RegisterTitleProjectBuilder();
    SetEffectPresetFolder(PresetFolder::Title, (win32::ProgramDataFolder() + "/Titles/standard/").c_str());
    Open();
    ASSERT_EQ(line.FindTitle(), nullptr);
    Type("Salut");
    PlayListEntry* title = line.FindTitle();
    EXPECT_EQ(Objects(1), 1);
    // A missing title is reported without leaving the test, so the folder setting and the builder
    // are still taken back below.
    if (title) {
        EXPECT_STREQ(title->ple_PI->pi_FileName, "title.tfx");
        EXPECT_EQ(title->ple_StartZeit, video->ple_StartZeit);
        EXPECT_EQ(Plain(title), "Salut");
        ASSERT_NE(GetTitleRecord(title), nullptr);
        EXPECT_TRUE(GetTitleRecord(title)->flags & TTL_MADE_BY_PROGRAM);
    } else {
        ADD_FAILURE() << "no title made over the object";
    }
    Type("");
    EXPECT_EQ(line.FindTitle(), nullptr);
    EXPECT_EQ(Objects(1), 0);
    SetEffectPresetFolder(PresetFolder::Title, "");
    UnregisterTitleProjectBuilder();
}

// The new title takes the look of the nearest title over a neighbouring object (here the one
// after the current object: none lies before it), and the cursor goes to the new title's middle.
TEST_F(QuickTitleTest, ANewTitleTakesTheNeighboursLookAndTheCursorGoesToItsMiddle) {
    RegisterProjectLoaderServices();
    RegisterTitleProjectBuilder();
    SetEffectPresetFolder(PresetFolder::Title, (win32::ProgramDataFolder() + "/Titles/standard/").c_str());
    MarkerDescriptor d{100, 100, 0x7FFF, -0x8000, nullptr};
    ASSERT_NE(NewCursorEntry(arrangement, MT_START, &d, nullptr), nullptr);
    // The second video starts at 20, where the first ended at 10, so the gap between them holds no
    // object. The title inserted at 20 * 48000 = 960000 lies over this second video and not over
    // the selected one.
    Add(0, 20, 30, SI_VIDEO);
    PlayListEntry* neighbour = InsertTitleFileAt(arrangement, 20 * 48000, "title.tfx", false, -1);
    ASSERT_NE(neighbour, nullptr);
    // Its look: a white background, and the text laid out in its own way.
    neighbour->ple_Flags = (neighbour->ple_Flags & ~TTL_OBJ_BLACK_BACKGROUND) | TTL_OBJ_WHITE_BACKGROUND;
    // Only the low byte is replaced; the higher bits of the motion value stay as the file set
    // them. The check on the new title masks the same byte.
    neighbour->ple_TitleMotion = (neighbour->ple_TitleMotion & ~0xFFu) | 0x06u;
    Open();
    Type("Salut");
    PlayListEntry* title = line.FindTitle();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title, neighbour);
    EXPECT_EQ(Plain(title), "Salut");
    EXPECT_TRUE(title->ple_Flags & TTL_OBJ_WHITE_BACKGROUND);
    EXPECT_FALSE(title->ple_Flags & TTL_OBJ_BLACK_BACKGROUND);
    EXPECT_EQ(title->ple_TitleMotion & 0xFFu, 0x06u);
    // Halving the length and adding the start gives the middle: a title from 0 to 240000 would put
    // the cursor at 120000. An odd length rounds down.
    EXPECT_EQ(GetCursorPosition(arrangement), title->ple_StartZeit + (title->ple_EndZeit - title->ple_StartZeit) / 2);
    SetEffectPresetFolder(PresetFolder::Title, "");
    UnregisterTitleProjectBuilder();
}

} // namespace
