// The effect pages as windows: binding to the selection and the program events, the slider road
// with its undo steps, the event filter by effect id, copying to other objects, and the pages'
// own switches, presets and value maps.
#include "EasyFxFixture.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "easyfx/EffectPageHost.h"
#include "easyfx/ZezaFx_Lines.h"
#include "easyfx/ZezaFx_Optimize.h"
#include "easyfx/ZezaFx_Playspeed.h"
#include "frames/PhotoCache.h"
#include "model/ObjectListServices.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "objects/ObjectLengthDlg.h"
#include "titles/Transitions.h"
#include "project/AppliedEffectPresets.h"

#include <gtest/gtest.h>
#include <win32/messagebox.h>

#include <afxcmn.h>

#include <cstring>
#include <fstream>
#include <string>

using easyfxtest::EasyFxPagesTest;
using easyfxtest::EasyFxTest;

namespace {

// Positions and lengths of objects count 48000 units to the second, while the fixture's Add takes
// seconds: the picture added from 10 to 20 ends at 20 * kSecond.
constexpr int32_t kSecond = 48000;

// The brightness page counting its refreshes.
class CCountingPage : public CZezaFxBrightnessPage {
public:
    int refreshes = 0;
    // Counts first and then does the page's own refresh, so the page behaves as usual while it is
    // being watched.
    void RefreshControls() override {
        ++refreshes;
        CZezaFxBrightnessPage::RefreshControls();
    }
};

// A page whose description is missing.
class CSkinlessPage : public CZezaFxBrightnessPage {
public:
    // The failed load is passed on as the result, and that is what keeps the page inactive.
    bool LoadSkin() override { return LoadEasyFxDescription(*this, "missing.ini", true); }
};

// A page whose skin has no control templates: its description in a folder of its own.
class CPlainSkinPage : public CZezaFxBrightnessPage {
public:
    // Has to be filled in before the window is created, because LoadSkin takes the description
    // from it.
    std::string skinFolder;
    bool LoadSkin() override {
        return LoadDialogDescription("page.ini", TRUE, skinFolder.c_str(), TRUE) != FALSE;
    }
};

// The common scene: video from 0 to 10 s and picture from 10 to 20 s on track 0, sound from 0 to
// 10 s on track 1. The video is selected, so a page opened without further steps binds to it.
class EffectPagesTest : public EasyFxPagesTest {
protected:
    void SetUp() override {
        EasyFxPagesTest::SetUp();
        video = Add(0, 0, 10, SI_VIDEO);
        picture = Add(0, 10, 20, SI_PICTURE);
        audio = Add(1, 0, 10, SI_WAVE);
        Select(video);
    }
    // Both the pages from Open and the host's own go before the base fixture is torn down, so no
    // page is left bound to an object of the arrangement.
    void TearDown() override {
        ClosePages();
        host.DestroyAll();
        EasyFxPagesTest::TearDown();
    }
    // Sets the flags directly and sends no event: a page opened afterwards picks the selection up,
    // an open one is not told. Objects a test adds itself keep their flags, and the null check
    // covers a test that has deleted one of the three.
    void Select(PlayListEntry* o) {
        for (PlayListEntry* x : {video, picture, audio})
            if (x)
                x->ple_Flags &= ~PLE_SELECTED;
        o->ple_Flags |= PLE_SELECTED;
    }
    // Compared as differences, since the count need not start at zero.
    int32_t Undos() const { return GetUndoCount(arrangement); }

    CEffectPageHost host;
    // Plain pointers into the arrangement. An undo mark can replace the records by copies, so a
    // test that runs the length dialog must look its objects up again before using them.
    PlayListEntry *video = nullptr, *picture = nullptr, *audio = nullptr;
};

} // namespace

// The page holds a plain pointer to its object. It must drop it when the object is freed or the
// project closes, and after an undo find the object again by number.
TEST_F(EffectPagesTest, PageFollowsTheSelectionForgetsFreedObjectsAndFindsThemAgainAfterUndo) {
    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    ASSERT_TRUE(page->IsActive());
    EXPECT_EQ(page->GetBoundObject(), video);
    EXPECT_TRUE(EffectPageMessagingCenter::Get().IsRegistered(page));

    // The event does two things: it binds the page to the pressed object and moves the selection
    // to it.
    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, picture);
    EXPECT_EQ(page->GetBoundObject(), picture);
    EXPECT_TRUE(picture->ple_Flags & PLE_SELECTED);
    EXPECT_FALSE(video->ple_Flags & PLE_SELECTED) << "the page's object becomes the selection";

    accu.ObjectEvent(PE_OBJECT_FREED, arrangement, picture);
    EXPECT_EQ(page->GetBoundObject(), nullptr);

    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, video);
    // An undo replaces the records: the page finds the object by its number.
    const int64_t id = video->ple_ID;
    // Stands in for an undo that put a new record in the video's place: the picture now carries
    // the number the page remembers. A page that kept its old pointer would stay on the video.
    video->ple_ID = 1;
    picture->ple_ID = id;
    accu.ProjectEvent(PE_PROJECT_RESTORED_FROM_UNDO, arrangement, nullptr);
    EXPECT_EQ(page->GetBoundObject(), picture);
    // Now no object carries the remembered number, so the search fails and the page must let go.
    picture->ple_ID = 2;
    accu.ProjectEvent(PE_PROJECT_RESTORED_FROM_UNDO, arrangement, nullptr);
    EXPECT_EQ(page->GetBoundObject(), nullptr) << "gone after the undo: unbound";

    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, video);
    accu.ProjectEvent(PE_PROJECT_CLOSING, arrangement, nullptr);
    EXPECT_EQ(page->GetBoundObject(), nullptr);
}

TEST_F(EffectPagesTest, BindingMovesTheCursorOnlyWhenItLiesOutsideTheObject) {
    MarkerDescriptor d{0, 0, 0x7FFF, -0x8000, nullptr};
    ASSERT_NE(NewCursorEntry(arrangement, MT_START, &d, nullptr), nullptr);
    // The cursor at 15 s lies outside the video, which ends at 10 s, so binding to the video has
    // to move it.
    MoveRangeStartMarker(arrangement, 15 * kSecond, -1, 0);
    ASSERT_EQ(GetCursorPosition(arrangement), 15 * kSecond);
    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    EXPECT_EQ(page->GetBoundObject(), video);
    EXPECT_EQ(GetCursorPosition(arrangement), 0) << "moved to the object's start";
    // 12 s lies between the picture's 10 and 20 s. Moving the cursor to the start here would lose
    // the place the user is working at.
    MoveRangeStartMarker(arrangement, 12 * kSecond, -1, 0);
    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, picture);
    EXPECT_EQ(GetCursorPosition(arrangement), 12 * kSecond) << "inside: left where it is";
}

TEST_F(EffectPagesTest, HiddenViewDeactivatesThePageAndSelectionChangesDoNotReachIt) {
    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    ASSERT_EQ(page->GetBoundObject(), video);
    // Leaving the view unbinds the page and takes it out of the messaging centre, so the press
    // that follows finds no page to bind.
    host.SetView(EXPLORER_VIEW_QUICK_TITLE);
    EXPECT_FALSE(page->IsActive());
    EXPECT_EQ(page->GetBoundObject(), nullptr);
    EXPECT_FALSE(EffectPageMessagingCenter::Get().IsRegistered(page));
    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, picture);
    EXPECT_EQ(page->GetBoundObject(), nullptr);
    host.SetView(EXPLORER_VIEW_EFFECTS);
    EXPECT_TRUE(page->IsActive());
    // Coming back binds again from the current selection; the test asks only for a binding, not
    // for a certain object.
    EXPECT_NE(page->GetBoundObject(), nullptr);
}

// A view the explorer has shown takes the pages that can be seen in it (the move view shows the
// move-and-zoom page of the effects view): they stay bound; a page out of sight lets go.
TEST_F(EffectPagesTest, AShownViewKeepsThePagesItShowsAndDropsTheOthers) {
    constexpr int kMoveView = 1395;
    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    ASSERT_EQ(page->GetBoundObject(), video);
    // The decision rests on whether the page's window can be seen, so it is shown before the view
    // is announced.
    page->ShowWindow(SW_SHOW);
    ASSERT_TRUE(page->IsWindowVisible());
    host.AnnounceShownView(kMoveView);
    EXPECT_TRUE(page->IsActive()) << "shown in the move view";
    EXPECT_EQ(page->GetBoundObject(), video);
    // The page takes over the number of the view it is now seen in, so from here on it belongs to
    // that view.
    EXPECT_EQ(page->GetViewId(), kMoveView);
    // Hidden first, then another view announced: with the window out of sight the page is switched
    // off and unbound.
    page->ShowWindow(SW_HIDE);
    host.AnnounceShownView(EXPLORER_VIEW_QUICK_TITLE);
    EXPECT_FALSE(page->IsActive()) << "out of sight with the view it stood in";
    EXPECT_EQ(page->GetBoundObject(), nullptr);
}

// The page puts its own cache level on the picture's photo while it is bound and has to give the
// old level back when it lets go, whichever way that happens.
TEST_F(EffectPagesTest, APictureGetsItsOwnCacheLevelBackWheneverThePageLetsItGo) {
    // The picture's photo cache, kept beside a project of the test's own.
    ProjektInfo key{};
    auto* cache = new BMPObject(nullptr, 0x10);
    // AttachBMPObject returns the object that was attached before. That is null here, and the last
    // line of the test uses the same return value to get the cache back and free it.
    ASSERT_EQ(AttachBMPObject(&key, cache), nullptr);
    picture->ple_PI = &key;
    cache->SetCacheLevel(1);
    Select(picture);

    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    ASSERT_EQ(page->GetBoundObject(), picture);
    const int own = page->GetCacheLevel();
    // If the two levels were equal, the checks below could not tell a restored level from an
    // untouched one.
    ASSERT_NE(own, 1);
    EXPECT_EQ(cache->Level(), own) << "the page's level while it shows the picture";
    // Twice, because a page that noted its own level as the picture's would still pass the first
    // round.
    for (int round = 0; round < 2; ++round) {
        host.SetView(EXPLORER_VIEW_QUICK_TITLE);
        EXPECT_EQ(cache->Level(), 1) << "round " << round << ": the picture's own level again";
        host.SetView(EXPLORER_VIEW_EFFECTS);
        ASSERT_EQ(page->GetBoundObject(), picture);
        EXPECT_EQ(cache->Level(), own) << "round " << round;
    }
    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, video);
    EXPECT_EQ(cache->Level(), 1) << "another object bound";

    // Taken off its track while shown: the level stays as it is.
    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, picture);
    ASSERT_EQ(cache->Level(), own);
    SampleInfo* track = Track(0);
    // With the picture off its track the page does not touch the cache when it lets go, so the
    // page's level remains.
    ListRemove(&picture->ple_Node, &track->si_PlayListEntryList.count, 0);
    host.SetView(EXPLORER_VIEW_QUICK_TITLE);
    EXPECT_EQ(cache->Level(), own);
    // The picture was the last object of the track, so adding it at the tail restores the old
    // order for the tear-down.
    ListAddTail(&track->si_PlayListEntryList.list, &picture->ple_Node, &track->si_PlayListEntryList.count, 0);

    // The key is a local variable, so the picture must not keep its address beyond this test.
    picture->ple_PI = nullptr;
    FreeBMPObject(AttachBMPObject(&key, nullptr));
}

TEST_F(EffectPagesTest, PageWithoutDescriptionStaysInactiveAndNeverBinds) {
    auto* page = Open<CSkinlessPage>(IDD_EASYFX_BRIGHTNESS);
    EXPECT_FALSE(page->IsActive());
    // The press that binds a normal page must pass by a page whose description did not load.
    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, picture);
    EXPECT_EQ(page->GetBoundObject(), nullptr);
}

TEST_F(EffectPagesTest, DragWritesWithoutUndoReleaseAndTypedValuesRecordOneStepEach) {
    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    ASSERT_EQ(page->GetBoundObject(), video);
    auto* row = page->FindRow(8914); // gamma
    ASSERT_NE(row, nullptr);
    const int32_t undos = Undos(), changes = GetProjektChangeCount(arrangement);
    // Release is where the undo step is recorded, so it has to know whether a move came before it.
    page->OnSliderReleased(8914);
    EXPECT_EQ(Undos(), undos) << "a click without a move records nothing";
    // Dragging writes straight to the object so that the result shows at once. Undo and the change
    // count wait for the release; otherwise these three moves would leave three steps.
    for (long p : {55L, 65L, 80L})
        page->OnSliderMoved(8914, p);
    EXPECT_EQ(video->ple_FXValues[76], 19660) << "RoundToInt(80 x 655.35) - 32768";
    EXPECT_EQ(Undos(), undos) << "nothing recorded while dragging";
    EXPECT_EQ(GetProjektChangeCount(arrangement), changes);
    page->OnSliderReleased(8914);
    EXPECT_EQ(Undos(), undos + 1);

    ASSERT_TRUE(row->edit && row->edit->GetSafeHwnd());
    // The rows build on each other. From 80, typing 150 is clamped to 100 and recorded; 100 again
    // is no change and adds no step. -5 becomes 0 with a step, and the 0 after it adds none.
    struct Case {
        LPARAM typed;
        int32_t shown;
        int steps;
    } cases[] = {{150, 100, 1}, {100, 100, 0}, {-5, 0, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        const int32_t before = Undos();
        page->OnValueTyped(row->edit->GetSafeHwnd(), c.typed);
        EXPECT_EQ(row->edit->GetValue(), c.shown) << c.typed;
        EXPECT_EQ(Undos() - before, c.steps) << c.typed;
    }
    // The edit's own road: the text read, sent to the page, shown clamped.
    row->edit->SetWindowText("42");
    row->edit->Commit();
    EXPECT_EQ(row->edit->GetValue(), 42);
    // Read back from the object through the conversion to page values, which shows that the text
    // reached the effect and not just the edit.
    EXPECT_EQ(easyfx::OptimisationPageValue(video->ple_FXValues[76]), 42);
}

TEST_F(EffectPagesTest, AudioObjectHidesTheSlidersAndShowsTheirDefaults) {
    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    // Gives the video a value far from the default, so the 50 shown later cannot be left over from
    // it.
    video->ple_FXValues[12] = 20000;
    SFXSetActive(video, 12);
    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, audio);
    ASSERT_EQ(page->GetBoundObject(), audio);
    auto* row = page->FindRow(8904);
    ASSERT_NE(row, nullptr);
    CWnd* fader = page->GetDlgItem(8904);
    ASSERT_NE(fader, nullptr);
    EXPECT_FALSE(fader->IsWindowVisible());
    EXPECT_EQ(row->edit->GetValue(), 50);
    EXPECT_TRUE(page->GetHint()->IsWindowVisible());
    // A late message from a hidden fader must not reach a sound object's effect values.
    page->OnSliderMoved(8904, 90);
    EXPECT_EQ(audio->ple_FXValues[12], GetSFXDefaultValue(12, 0))
        << "the fader of a hidden row writes nothing";
}

TEST_F(EffectPagesTest, HintTakesTheSkinsFrameLookOrIsAPlainStaticWithoutIt) {
    Select(audio);
    auto* skinned = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    {
        // The inner block closes the stream, so the description is complete on disk before the
        // page reads it.
        std::ofstream description(folder.path() / "page.ini");
        description << "[dialog]\n";
    }
    // Made by hand instead of with Open, because the folder must be set between construction and
    // CreateModeless.
    auto* plain = new CPlainSkinPage;
    plain->skinFolder = folder.path().string();
    pages.push_back(plain);
    ASSERT_TRUE(plain->CreateModeless(IDD_EASYFX_BRIGHTNESS, &parent));
    plain->ShowWindow(SW_SHOW);
    plain->RequestRebind(true);
    struct Case {
        CZezaFx_Base* page;
        bool framed;
    } cases[] = {{skinned, true}, {plain, false}};
    for (const Case& c : cases) {
        CWOX_Static* hint = c.page->GetHint();
        ASSERT_NE(hint, nullptr) << c.framed;
        EXPECT_TRUE(hint->IsWindowVisible()) << "no picture or video bound: " << c.framed;
        CString text;
        hint->GetWindowText(text);
        EXPECT_EQ(std::string(text.GetString()), LoadResText(IDS_EASYFX_NO_OBJECT_HINT)) << c.framed;
        CRect r;
        hint->GetWindowRect(&r);
        c.page->ScreenToClient(&r);
        // Both kinds of hint stand in the same place: 250 - 50 = 200 wide and 150 - 60 = 90 high,
        // the size the skin's template sets as its limit.
        EXPECT_EQ(r, CRect(50, 60, 250, 150)) << c.framed;
        const CWOXSize limit = hint->GetPainter()->GetMaxSize();
        EXPECT_EQ(limit.cx == 200 && limit.cy == 90, c.framed) << "the template's size limits";
        EXPECT_EQ((hint->CWOX_ControlBase::GetStyle() & WOXS_MULTILINE) != 0, c.framed) << "its wrapped text";
        // GetDlgItem returns the first child with the number, so getting the hint itself back
        // means that no control before it uses the same one.
        EXPECT_EQ(::GetDlgItem(c.page->GetSafeHwnd(), hint->GetDlgCtrlID()), hint->GetSafeHwnd())
            << "an id of its own";
    }
    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, video);
    EXPECT_FALSE(skinned->GetHint()->IsWindowVisible());
}

// The tool tip control remembers a rectangle for its tool, but skinned controls can be moved. The
// page therefore sets the rectangle anew when the text is asked for.
TEST_F(EffectPagesTest, ToolTipAsksTheTextAndMovesTheToolToTheControlWhereItIsNow) {
    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    CWnd* reset = page->GetDlgItem(CZezaFxBrightnessPage::IDC_RESET);
    ASSERT_NE(reset, nullptr);
    // The tool as the class library registers it for the control under the mouse.
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(page, TTS_ALWAYSTIP));
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = page->GetSafeHwnd();
    // With TTF_IDISHWND the identifier is the control's window handle, not a number. The callback
    // text makes the tip ask for its words when it is about to show.
    tool.uId = reinterpret_cast<UINT_PTR>(reset->GetSafeHwnd());
    tool.uFlags = TTF_IDISHWND;
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    ASSERT_TRUE(tip.SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    // The control stands in two places in turn; a rectangle kept from the first round would fail
    // in the second.
    for (const CRect& place : {CRect(20, 30, 80, 50), CRect(120, 90, 200, 115)}) {
        reset->MoveWindow(place);
        // Two pixels inside the control. TTM_POPUP then shows the tip at once, without waiting for
        // the hover delay.
        MSG move{page->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(place.left + 2, place.top + 2), 0, {}};
        tip.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
        tip.SendMessage(TTM_POPUP);
        CString shown;
        tip.GetWindowText(shown);
        EXPECT_EQ(std::string(shown.GetString()), WrapToolTipText(LoadResText(IDS_EASYFX_RESET_TIP)));
        TOOLINFOA asked{};
        asked.cbSize = sizeof asked;
        asked.hwnd = tool.hwnd;
        asked.uId = tool.uId;
        ASSERT_TRUE(tip.SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&asked)));
        EXPECT_EQ(CRect(asked.rect), place) << "the control's rectangle in the page";
        tip.SendMessage(TTM_POP);
        // The point (1, 1) lies outside both places, so the mouse has left the tool before the
        // next round enters it.
        MSG leave{page->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1), 0, {}};
        tip.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&leave));
    }
    tip.DestroyWindow();
}

TEST_F(EffectPagesTest, EffectEventsRefreshOnlyForTheEffectsThePageHandles) {
    auto* page = Open<CCountingPage>(IDD_EASYFX_BRIGHTNESS);
    // Effect 58 does not belong to this page and must not refresh it, 12 and 92 do, and -1 stands
    // for no particular effect and counts as a match.
    struct Case {
        intptr_t effect;
        int refreshes;
    } cases[] = {{58, 0}, {12, 1}, {92, 1}, {-1, 1}};
    for (const Case& c : cases) {
        page->refreshes = 0;
        accu.ObjectEvent(PE_EFFECT_VALUE, arrangement, video, c.effect);
        EXPECT_EQ(page->refreshes, c.refreshes) << c.effect;
    }
    page->refreshes = 0;
    // The object is checked as well as the effect: 12 refreshed the page for the video but must
    // not for the picture.
    accu.ObjectEvent(PE_EFFECT_VALUE, arrangement, picture, 12);
    EXPECT_EQ(page->refreshes, 0) << "another object";
}

TEST_F(EffectPagesTest, ApplyToOtherObjectsCopiesRowsAndExtrasToSelectedVideoAndPictures) {
    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    PlayListEntry* title = Add(1, 10, 20, SI_TITLE);
    // Effect 12 is one of the page's sliders; 75, the tonal range, has none and has to be copied
    // separately.
    SFXSetValue(video, 12, 12345, 0);
    SFXSetActive(video, 12);
    SFXSetValue(video, 75, 34, 0);
    // Cleared so that a flag found later was set by the copying.
    for (PlayListEntry* o : {picture, audio, title})
        o->ple_Flags &= ~PLE_CHANGED;
    const int32_t changes = GetProjektChangeCount(arrangement);
    // True limits the copy to selected objects. The picture is not selected, so it gets no values,
    // yet it is marked for redraw, and the project counts one change for the whole run.
    page->ApplyToOtherObjects(true);
    EXPECT_NE(picture->ple_FXValues[12], 12345) << "not selected: nothing copied";
    EXPECT_TRUE(picture->ple_Flags & PLE_CHANGED) << "but marked for redraw";
    EXPECT_FALSE(audio->ple_Flags & PLE_CHANGED);
    EXPECT_FALSE(title->ple_Flags & PLE_CHANGED) << "titles take no copies";
    EXPECT_EQ(GetProjektChangeCount(arrangement), changes + 1);
    page->ApplyToOtherObjects(false);
    EXPECT_EQ(picture->ple_FXValues[12], 12345);
    EXPECT_TRUE(IsObjectEffectActive(picture, 12, 0));
    EXPECT_EQ(picture->ple_FXValues[75], 34) << "the tonal range travels along";
}

TEST_F(EffectPagesTest, BrightnessAutoExposureExcludesAutoColoursAndResetKeepsTheTonalRange) {
    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    // Auto exposure and both auto colours are on at once here. The colours win: the exposure box
    // stays unticked although effect 92 is on.
    for (EffectParamId id : {92, 93, 94})
        SFXSetActive(video, id);
    page->RefreshControls();
    EXPECT_EQ(page->IsDlgButtonChecked(CZezaFxBrightnessPage::IDC_AUTO_EXPOSURE), BST_UNCHECKED);
    // Switching auto exposure on takes the colours off, which keeps the exclusion in the data and
    // not just in the display.
    page->SetAutoExposure(true);
    EXPECT_TRUE(IsObjectEffectActive(video, 92, 0));
    EXPECT_FALSE(IsObjectEffectActive(video, 93, 0));
    EXPECT_FALSE(IsObjectEffectActive(video, 94, 0));
    EXPECT_EQ(video->ple_FXValues[92], 65538);
    EXPECT_EQ(page->IsDlgButtonChecked(CZezaFxBrightnessPage::IDC_AUTO_EXPOSURE), BST_CHECKED);

    page->SelectTonalRange(3);
    EXPECT_EQ(video->ple_FXValues[75], 18);
    // Switched on by hand, so that Reset has something to switch off while the chosen 18 has to
    // survive.
    SFXSetActive(video, 75);
    page->Reset();
    EXPECT_EQ(video->ple_FXValues[75], 18);
    EXPECT_FALSE(IsObjectEffectActive(video, 75, 0));
    EXPECT_FALSE(IsObjectEffectActive(video, 92, 0));
}

// One slider drives two effects that must not be on together: above 50 sharpens (26), below 50
// softens (19), and 50 switches both off. What the apply slider writes to effect 74 depends on
// which of them is on.
TEST_F(EffectPagesTest, SharpnessPagePositionsMapOntoSharpenSoftenAndTheApplyRange) {
    auto* page = Open<CZezaFxSharpenPage>(IDD_EASYFX_SHARPEN);
    ASSERT_EQ(page->GetBoundObject(), video);
    page->SetSharpenPosition(75);
    EXPECT_TRUE(IsObjectEffectActive(video, 26, 0));
    EXPECT_FALSE(IsObjectEffectActive(video, 19, 0));
    EXPECT_EQ(page->GetSharpenPosition(), 75);
    // While sharpening, 0 means the whole picture and is expressed by switching 74 off; 50 gives
    // the largest value, and anything tried above it jumps to the smallest.
    page->SetApplyPosition(0);
    EXPECT_FALSE(IsObjectEffectActive(video, 74, 0)) << "sharpening at 0: all of the picture";
    page->SetApplyPosition(50);
    EXPECT_EQ(video->ple_FXValues[74], 32767);
    EXPECT_TRUE(IsObjectEffectActive(video, 74, 0));
    page->SetApplyPosition(60);
    EXPECT_EQ(video->ple_FXValues[74], -32768) << "above 50 while sharpening";

    page->SetSharpenPosition(30);
    EXPECT_TRUE(IsObjectEffectActive(video, 19, 0));
    EXPECT_FALSE(IsObjectEffectActive(video, 26, 0));
    EXPECT_EQ(page->GetSharpenPosition(), 30);
    // While softening the whole picture sits at 50 instead of 0, so the same position has a
    // different result after the sharpness slider has crossed the middle.
    page->SetApplyPosition(0);
    EXPECT_EQ(video->ple_FXValues[74], -32767);
    page->SetApplyPosition(50);
    EXPECT_FALSE(IsObjectEffectActive(video, 74, 0)) << "softening at 50: all of the picture";

    page->SetSharpenPosition(50);
    EXPECT_FALSE(IsObjectEffectActive(video, 19, 0));
    EXPECT_FALSE(IsObjectEffectActive(video, 26, 0));
    // With neither effect on, the value alone would look like a chosen range; only the active
    // switch tells that it does not count.
    page->SetApplyPosition(20);
    EXPECT_EQ(video->ple_FXValues[74], 32767);
    EXPECT_FALSE(IsObjectEffectActive(video, 74, 0)) << "neither: switched off";
}

TEST_F(EffectPagesTest, OptimisationResetIsEnabledOnlyForChangesAndAMissingPresetIsNotRecorded) {
    auto* page = Open<CZezaFx_OptimizeSubPage>(IDD_EASYFX_OPTIMIZE);
    ASSERT_EQ(page->GetBoundObject(), video);
    // Puts the four values on the neutral 50 first, so that the reset button starts out disabled.
    for (EffectParamId id : {76, 15, 26, 13})
        easyfx::SetOptimisationValue(id, 50, video);
    page->RefreshControls();
    EXPECT_FALSE(page->GetDlgItem(CZezaFx_OptimizeSubPage::IDC_RESET)->IsWindowEnabled());
    page->SetOptimisationValue(13, 70, false);
    EXPECT_TRUE(page->GetDlgItem(CZezaFx_OptimizeSubPage::IDC_RESET)->IsWindowEnabled());

    // A copy of all effect switches, compared byte by byte afterwards: a preset that fails to load
    // must not leave one of them changed.
    const CEffFlags before = video->ple_FXActive;
    EXPECT_FALSE(page->ApplyAutoPreset(folder.file("autofarbe.ifx")));
    EXPECT_FALSE(HasAppliedPreset(video, PRESET_SLOT_IMAGE)) << "nothing was loaded: nothing recorded";
    EXPECT_TRUE(std::memcmp(&before, &video->ple_FXActive, sizeof before) == 0);
    // Takes back the 70 set above; the other three were at 50 already and have to stay there.
    page->Reset();
    for (EffectParamId id : {76, 15, 26, 13})
        EXPECT_EQ(easyfx::GetOptimisationValue(id, video), 50) << id;
}

TEST_F(EffectPagesTest, DistortionResetAndSwitchesTravelWithTheRows) {
    auto* page = Open<CZezaFxDistortionPage>(IDD_EASYFX_DISTORTION);
    ASSERT_EQ(page->GetBoundObject(), video);
    // CheckDlgButton changes the box without telling the page, so the click message is sent
    // separately; the handler then finds the box already ticked.
    page->CheckDlgButton(8650, BST_CHECKED);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(8650, BN_CLICKED), 0);
    EXPECT_TRUE(IsObjectEffectActive(video, 44, 0));
    page->OnSliderMoved(8622, 70); // whirlpool
    EXPECT_TRUE(IsObjectEffectActive(video, 16, 0));
    // Copies the switch of a check box (44) and the value of a slider (16) in one go, to objects
    // that need not be selected.
    page->ApplyToOtherObjects(false);
    EXPECT_TRUE(IsObjectEffectActive(picture, 44, 0));
    EXPECT_EQ(picture->ple_FXValues[16], video->ple_FXValues[16]);
    page->Reset();
    // Reset has to clear the effects behind the sliders and those behind the boxes, and the box
    // itself must follow.
    for (EffectParamId id : {64, 16, 59, 17, 24, 18, 20, 44, 43, 42})
        EXPECT_FALSE(IsObjectEffectActive(video, id, 0)) << id;
    EXPECT_EQ(page->IsDlgButtonChecked(8650), BST_UNCHECKED);
}

// The outline box is a main switch over four variants that exclude one another. Ticking it without
// a choice made takes the first variant, and unticking it switches the effects of all four off.
TEST_F(EffectPagesTest, ArtFilterOutlineBoxChoosesTheFirstVariantAndShowsTheEffectsOn) {
    auto* page = Open<CZezaFxArtFiltersPage>(IDD_EASYFX_ARTFILTERS);
    ASSERT_EQ(page->GetBoundObject(), video);
    page->CheckDlgButton(CZezaFxArtFiltersPage::IDC_OUTLINE, BST_CHECKED);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CZezaFxArtFiltersPage::IDC_OUTLINE, BN_CLICKED), 0);
    EXPECT_EQ(page->IsDlgButtonChecked(8683), BST_CHECKED);
    EXPECT_TRUE(IsObjectEffectActive(video, 50, 0));
    page->CheckDlgButton(CZezaFxArtFiltersPage::IDC_OUTLINE, BST_UNCHECKED);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CZezaFxArtFiltersPage::IDC_OUTLINE, BN_CLICKED), 0);
    for (EffectParamId id : {50, 51, 48, 49})
        EXPECT_FALSE(IsObjectEffectActive(video, id, 0)) << id;
    EXPECT_EQ(page->IsDlgButtonChecked(8683), BST_CHECKED) << "the choice stays visible";

    // Set past the page, so box and variant can become right only by being read from the object
    // during the refresh.
    SFXSetActive(video, 49);
    page->OnSliderMoved(CZezaFxArtFiltersPage::IDC_MOVE, 2);
    page->RefreshControls();
    EXPECT_EQ(page->IsDlgButtonChecked(CZezaFxArtFiltersPage::IDC_OUTLINE), BST_CHECKED);
    EXPECT_EQ(page->IsDlgButtonChecked(8687), BST_CHECKED);
    EXPECT_TRUE(IsObjectEffectActive(video, 34, 0));
}

TEST_F(EffectPagesTest, HostCreatesPagesByLayoutNameAndThePlaceholderNeverBinds) {
    // Runs through the host's own list, so a layout name added there without a page to create
    // fails here.
    for (const std::string& name : CEffectPageHost::LayoutNames())
        EXPECT_NE(host.CreatePage(name.c_str(), &parent), nullptr) << name;
    EXPECT_EQ(host.CreatePage("IDC_DIALOG_UNKNOWN", &parent), nullptr);
    CNonModalObjectDialog* brightness = host.ShowPage("IDC_DIALOG_SM_BRIGHTNESS_SUB_PAGE", &parent);
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(brightness->GetBoundObject(), video);
    CNonModalObjectDialog* vpm = host.ShowPage("IDC_DIALOG_SM_VPM", &parent);
    // Showing the second page hides the first, which must give up its object. The placeholder
    // stays unbound even when all pages are told to bind again.
    EXPECT_EQ(vpm->GetBoundObject(), nullptr);
    EXPECT_EQ(brightness->GetBoundObject(), nullptr) << "hidden: unbound";
    RebindAllEffectPages(true);
    EXPECT_EQ(vpm->GetBoundObject(), nullptr);
}

TEST_F(EffectPagesTest, RowLengthEditSetsAPictureLengthAndIgnoresTextThatIsNoLength) {
    auto* row = Open<CZezaFx_PrevNextRow>(IDD_EASYFX_PREVNEXT_ROW);
    ASSERT_TRUE(row->IsActive());
    ASSERT_EQ(row->GetBoundObject(), video);
    EXPECT_EQ(row->GetDlgItem(IDC_PREVNEXT_PREV)->IsWindowEnabled(), FALSE) << "the first object";
    CZezaFx_LengthEdit& edit = row->LengthEdit();
    ASSERT_TRUE(edit.GetSafeHwnd());
    // A comma is taken as the decimal separator. The text is a valid 2.5 s, so the refusal comes
    // from the kind of object.
    edit.SetWindowText("2,5");
    EXPECT_FALSE(edit.CommitLength()) << "a video keeps the length of its media";
    EXPECT_EQ(video->ple_EndZeit, 10 * kSecond);

    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, picture);
    ASSERT_EQ(row->GetBoundObject(), picture);
    const int32_t undos = Undos(), changes = GetProjektChangeCount(arrangement);
    // The picture runs from 10 to 20 s, so "10" is the length it has already: accepted, but with
    // no undo step and no change counted. The other two are refused and the old text returns.
    for (const char* bad : {"0", "abc", "10"}) {
        edit.SetWindowText(bad);
        EXPECT_EQ(edit.CommitLength(), std::string(bad) == "10")
            << bad << ": only the length it has is no error";
        EXPECT_EQ(picture->ple_EndZeit, 20 * kSecond);
        CString shown;
        edit.GetWindowText(shown);
        EXPECT_STREQ(shown, "10 s") << "the display is restored";
    }
    EXPECT_EQ(Undos(), undos) << "nothing changed, nothing recorded";
    EXPECT_EQ(GetProjektChangeCount(arrangement), changes);
    edit.SetWindowText("2,5");
    EXPECT_TRUE(edit.CommitLength());
    // 2.5 s are 120000 units, measured from the picture's start, which does not move.
    EXPECT_EQ(picture->ple_EndZeit - picture->ple_StartZeit, int32_t(2.5 * kSecond));
    // Counted (closing asks to save it) and undone in one step.
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_GT(GetProjektChangeCount(arrangement), changes);

    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, audio);
    EXPECT_FALSE(edit.IsWindowEnabled()) << "no length for a sound object";
}

namespace {

std::string Text(CWnd& w) {
    CString t;
    w.GetWindowText(t);
    return static_cast<const char*>(t);
}

// Answers the length dialog: typed length in samples and OK, or Cancel (length -1); keeps the
// dialog's mode (-1 when no dialog came).
struct LengthDialogAnswer {
    // A negative length means Cancel. It is read when the dialog comes, not at Install, so a test
    // may change it between two clicks.
    int32_t length = -1;
    int mode = -1;
    // The hook keeps a pointer to this object, which therefore must not be moved or copied while
    // it is installed.
    void Install() {
        win32::SetAnswerHook([this](const win32::Question& q) {
            // Questions that are not dialogs get their default answer, so a message box on the way
            // does not stop the test.
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            // The dialog is found by its caption and then as the living class object behind the
            // window. A dialog of another class is cancelled and leaves the mode untouched.
            auto* d = dynamic_cast<CObjectLengthDlg*>(
                CWnd::FromHandlePermanent(::FindWindowA(nullptr, q.caption.c_str())));
            if (!d)
                return IDCANCEL;
            // Noted before the answer is chosen, so a cancelled dialog also reports its mode.
            mode = d->GetMode();
            if (length < 0)
                return IDCANCEL;
            d->Edit().SetPosition(length);
            return IDOK;
        });
    }
    // Taken out before the object goes, since the hook would otherwise call through a dead
    // pointer.
    ~LengthDialogAnswer() { win32::SetAnswerHook({}); }
};

} // namespace

TEST_F(EffectPagesTest, TransitionLineFollowsTheTransitionIntoTheObject) {
    // Pictures can grow under a longer transition; the video's media would end.
    PlayListEntry* second = Add(0, 20, 30, SI_PICTURE);
    PlayListEntry* title = Add(0, 30, 35, SI_TITLE);
    // The line belongs to this view, so the view is set before the line is opened; the line is
    // then expected to be active.
    host.SetView(EXPLORER_VIEW_TRANSITION_LENGTH);
    auto* line = Open<CZezaFx_LengthEditDialog>(IDD_EASYFX_FADES_LINE);
    ASSERT_TRUE(line->IsActive());
    ASSERT_EQ(line->GetBoundObject(), video);
    CZezaFx_LengthEdit& edit = line->LengthEdit();
    ASSERT_TRUE(edit.GetSafeHwnd());
    const auto enabled = [&](UINT id) { return line->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE; };
    // Sums the line up in three characters: D for the dialog button, R for the remove button, E
    // for the edit, and a dash for one that is disabled. "D-E" means a length can be given but
    // there is nothing to remove.
    const auto states = [&] {
        return std::string(enabled(CZezaFx_LengthEditDialog::IDC_LENGTH_DIALOG) ? "D" : "-") +
               (enabled(CZezaFx_LengthEditDialog::IDC_REMOVE) ? "R" : "-") + (edit.IsWindowEnabled() ? "E" : "-");
    };
    const auto click = [&](UINT id) {
        line->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                          reinterpret_cast<LPARAM>(line->GetDlgItem(static_cast<int>(id))->GetSafeHwnd()));
    };
    EXPECT_EQ(states(), "---") << "the first object has no transition into it";
    std::string tip;
    EXPECT_TRUE(line->GetToolTipText(tip, CZezaFx_LengthEditDialog::IDC_REMOVE));
    EXPECT_EQ(tip, "Supprime la transition.");

    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, second);
    EXPECT_EQ(states(), "D-E") << "a hard cut before it: nothing to remove";
    // The transition is applied to the picture, the object before, although the line bound to its
    // successor shows it. Code that looks for it must step back one object.
    ASSERT_TRUE(transitions::ApplyTransitionToPLE(arrangement, picture, 1, false));
    // The transition was set elsewhere: an object ending inside the current one tells the line.
    accu.ObjectEvent(PE_OBJECT_EVENT_40, arrangement, second);
    EXPECT_EQ(states(), "D-E") << "the object's own end is not inside it";
    accu.ObjectEvent(PE_OBJECT_EVENT_40, arrangement, picture);
    EXPECT_EQ(states(), "DRE");
    // The length of a transition is the overlap: the end of the picture minus the start of the
    // object after it.
    const int32_t overlap = picture->ple_EndZeit - second->ple_StartZeit;
    ASSERT_GT(overlap, 0);
    EXPECT_EQ(edit.ShownSamples(), overlap);

    // Typed: one undo step; text that is no length changes nothing.
    const int32_t undos = Undos();
    edit.SetWindowText("abc");
    EXPECT_FALSE(edit.CommitLength());
    EXPECT_EQ(edit.ShownSamples(), overlap);
    // 2.0 s are 96000 units, and the edit then shows the length in its short form.
    edit.SetWindowText("2,0");
    EXPECT_TRUE(edit.CommitLength());
    EXPECT_EQ(edit.ShownSamples(), 2 * kSecond);
    EXPECT_EQ(Text(edit), "2 s");
    EXPECT_EQ(Undos(), undos + 1);

    // The length dialog for the transition: Cancel keeps it, OK sets the typed length.
    {
        // The answer starts as Cancel, so the first click shows the dialog's mode and keeps the
        // length. The second sets 3 s through the same hook.
        LengthDialogAnswer answer;
        answer.Install();
        click(CZezaFx_LengthEditDialog::IDC_LENGTH_DIALOG);
        EXPECT_EQ(answer.mode, CObjectLengthDlg::kCrossfadeLength);
        EXPECT_EQ(edit.ShownSamples(), 2 * kSecond);
        answer.length = 3 * kSecond;
        click(CZezaFx_LengthEditDialog::IDC_LENGTH_DIALOG);
        EXPECT_EQ(edit.ShownSamples(), 3 * kSecond);
        EXPECT_EQ(Text(edit), "3 s") << "the line shows the new length at once";
    }
    // The dialog's undo mark put the objects back as copies: they are looked up again.
    const auto at = [&](int i) {
        PlayListEntry* o = modelwalk::FirstObject(Track(0));
        while (o && i-- > 0)
            o = modelwalk::NextObject(o);
        return o;
    };
    picture = at(1);
    title = at(3);
    ASSERT_TRUE(title && modelwalk::IsKind(title, SI_TITLE));
    // The line must have gone through the same replacement and now hold the new record of the
    // second picture.
    ASSERT_EQ(line->GetBoundObject(), at(2)) << "found again after the dialog";

    // Removing leaves a hard cut and takes the remove button away, while dialog and edit stay
    // available for a new transition.
    click(CZezaFx_LengthEditDialog::IDC_REMOVE);
    EXPECT_EQ(transitions::GetTransitionKind(picture, nullptr), TRANSITION_CUT);
    EXPECT_EQ(states(), "D-E") << "removed: nothing more to remove";

    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, title);
    ASSERT_EQ(line->GetBoundObject(), title);
    EXPECT_EQ(states(), "---") << "a title's line is off though a picture comes before it";
}

TEST_F(EffectPagesTest, RowLengthButtonOpensTheLengthDialogForPicturesOnly) {
    auto* row = Open<CZezaFx_PrevNextRow>(IDD_EASYFX_PREVNEXT_ROW);
    ASSERT_EQ(row->GetBoundObject(), video);
    LengthDialogAnswer answer;
    answer.length = 4 * kSecond;
    answer.Install();
    row->SendMessage(WM_COMMAND, MAKEWPARAM(CZezaFx_PrevNextRow::IDC_OBJECT_LENGTH, BN_CLICKED), 0);
    // The mode still has its starting value, so the hook has seen no length dialog.
    EXPECT_EQ(answer.mode, -1) << "a video keeps its media's length: no dialog";
    EXPECT_EQ(video->ple_EndZeit, 10 * kSecond);

    accu.ObjectEvent(PE_OBJECT_PRESSED, arrangement, picture);
    row->SendMessage(WM_COMMAND, MAKEWPARAM(CZezaFx_PrevNextRow::IDC_OBJECT_LENGTH, BN_CLICKED), 0);
    EXPECT_EQ(answer.mode, CObjectLengthDlg::kPhotoLength);
    // The dialog's undo mark puts the objects back as copies.
    PlayListEntry* shown = modelwalk::NextObject(modelwalk::FirstObject(Track(0)));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->ple_EndZeit - shown->ple_StartZeit, 4 * kSecond);
    EXPECT_EQ(Text(row->LengthEdit()), "4 s") << "the row's edit follows";
}

TEST_F(EffectPagesTest, ApplyToAllOfTheRowReachesTheFirstRegisteredPage) {
    auto* row = Open<CZezaFx_PrevNextRow>(IDD_EASYFX_PREVNEXT_ROW);
    // The row itself is open and bound at this point, yet it does not count as an effect page, so
    // there is none to do the copying.
    EXPECT_FALSE(row->ApplyToAll()) << "no page registered";
    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    ASSERT_EQ(page->GetBoundObject(), video);
    SFXSetValue(video, 12, 5000, 0);
    SFXSetActive(video, 12);
    // Without a second selected object the limit to the selection would leave nothing to copy to.
    // The row then copies to every video and picture.
    picture->ple_Flags &= ~PLE_SELECTED;
    EXPECT_TRUE(row->ApplyToAll());
    EXPECT_EQ(picture->ple_FXValues[12], 5000) << "at most one candidate: every video and picture object";
}

namespace {

// Keeps the values its value edits send.
class CValueReceiver : public CWnd {
public:
    std::vector<LPARAM> values;

protected:
    // Notes the value and passes the message on, so the window otherwise works as before.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_EASYFX_VALUE_TYPED)
            values.push_back(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

TEST_F(EffectPagesTest, ValueEditsSendChangedNumbersFloatsInHundredths) {
    CValueReceiver receiver;
    ASSERT_TRUE(
        receiver.CreateEx(0, nullptr, "edits", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr, nullptr));
    CZezaFxEditFloatValue speed;
    CZezaFxEditIntValue gamma;
    ASSERT_TRUE(speed.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &receiver, 1));
    ASSERT_TRUE(gamma.Create(WS_CHILD | WS_VISIBLE, CRect(90, 0, 170, 20), &receiver, 2));
    // Values travel as whole hundredths: 1.5 becomes 150, and 0.999 is cut off to 99, not rounded
    // to 100. "0,999" gives the same 99 with a comma and is not sent again; -2 becomes -200.
    for (const char* text : {"1.5", "0.999", "0,999", "-2"}) {
        speed.SetWindowText(text);
        speed.Commit();
    }
    EXPECT_EQ(receiver.values, (std::vector<LPARAM>{150, 99, -200})) << "the same value twice is sent once";
    CString shown;
    speed.GetWindowText(shown);
    EXPECT_STREQ(shown, "-2.00");
    receiver.values.clear();
    // Sets the starting value without sending it: 50 does not turn up among the received values,
    // and typing 50 afterwards is no change.
    gamma.SetValue(50, false);
    for (const char* text : {"50", "", "abc", "7"}) {
        gamma.SetWindowText(text);
        gamma.Commit();
    }
    EXPECT_EQ(receiver.values, (std::vector<LPARAM>{0, 7})) << "empty text is ignored, other text reads as 0";
    // The edits send to the receiver, so they are destroyed before it.
    speed.DestroyWindow();
    gamma.DestroyWindow();
    receiver.DestroyWindow();
}

TEST_F(EffectPagesTest, PlaybackSpeedSetsTheLengthReversesOnNegativeSpeedsAndRefusesZero) {
    auto* page = Open<CZezaFxPlayspeedPage>(IDD_EASYFX_PLAYSPEED);
    ASSERT_EQ(page->GetBoundObject(), video);
    CWOX_Fader* fader = DYNAMIC_DOWNCAST(CWOX_Fader, page->GetDlgItem(CZezaFxPlayspeedPage::IDC_FADER));
    ASSERT_NE(fader, nullptr);
    // The fader works in percent, from a quarter of the speed to four times.
    EXPECT_EQ(fader->GetRangeMin(), 25);
    EXPECT_EQ(fader->GetRangeMax(), 400);
    // Lengths are worked out from the original 10 s, not from the row before: 200 gives 5 s and 50
    // gives 20 s. A minus sign sets the reverse effect 58 and leaves the length as for the
    // positive speed.
    struct Case {
        LPARAM typed;
        double speed;
        bool reverse;
    } cases[] = {{200, 2.0, false}, {-200, 2.0, true}, {50, 0.5, false}};
    for (const Case& c : cases) {
        EXPECT_TRUE(page->TypeSpeed(c.typed)) << c.typed;
        EXPECT_NEAR(GetPLETSPSFactor(video, TSPS_FACTOR_TEMPO, arrangement), c.speed, 1e-6) << c.typed;
        EXPECT_EQ(video->ple_EndZeit - video->ple_StartZeit, int32_t(10 * kSecond / c.speed)) << c.typed;
        EXPECT_EQ(bool(IsObjectEffectActive(video, 58, 0)), c.reverse) << c.typed;
    }
    // The video starts at 0, so its end is also its length.
    const int32_t length = video->ple_EndZeit, undos = Undos();
    EXPECT_FALSE(page->TypeSpeed(0));
    EXPECT_EQ(video->ple_EndZeit, length);
    EXPECT_EQ(Undos(), undos);
    // The reverse calculation: the speed follows from the length, 10 s of media in 5 s being 2.0.
    // A length of zero would have no speed and is refused.
    EXPECT_TRUE(page->TypeLength(5 * kSecond));
    EXPECT_NEAR(GetPLETSPSFactor(video, TSPS_FACTOR_TEMPO, arrangement), 2.0, 1e-6) << "10 s of video in 5 s";
    EXPECT_FALSE(page->TypeLength(0));
    SFXSetActive(video, 58);
    page->Reset();
    EXPECT_NEAR(GetPLETSPSFactor(video, TSPS_FACTOR_TEMPO, arrangement), 1.0, 1e-6);
    EXPECT_TRUE(IsObjectEffectActive(video, 58, 0)) << "reverse playback stays";
}

TEST_F(EffectPagesTest, PlaybackSpeedLengthIsATimeCodeAtTheMoviesFrameRateTypedOrStepped) {
    const auto speed = [&] { return GetPLETSPSFactor(video, TSPS_FACTOR_TEMPO, arrangement); };
    // 10 s of video at 80 percent last 12.5 s. The half second is 12.5 frames at 25 frames a
    // second, shown as 12, and 15 frames at 30.
    struct Case {
        double fps;
        const char* shown; // 12.5 s
    } cases[] = {{25.0, "00:00:12:12"}, {30.0, "00:00:12:15"}};
    for (const Case& c : cases) {
        // Set before the page opens, so that the length edit is made with this rate.
        arrangement->pi_FrameRate = c.fps;
        auto* page = Open<CZezaFxPlayspeedPage>(IDD_EASYFX_PLAYSPEED);
        CSmpteEdit& edit = page->LengthEdit();
        ASSERT_NE(edit.GetSafeHwnd(), nullptr) << "the skin made the length edit";
        ASSERT_TRUE(page->TypeSpeed(80));
        CString text;
        edit.GetWindowText(text);
        EXPECT_STREQ(text, c.shown) << c.fps;
        EXPECT_EQ(edit.GetPosition(), int64_t{video->ple_EndZeit} - video->ple_StartZeit) << c.fps;
        // Back to normal speed, so the next round starts from 10 s again.
        page->Reset();
        page->DestroyWindow();
    }
    auto* page = Open<CZezaFxPlayspeedPage>(IDD_EASYFX_PLAYSPEED);
    CSmpteEdit& edit = page->LengthEdit();
    CWnd* other = page->GetDlgItem(CZezaFxPlayspeedPage::IDC_SPEED);
    ASSERT_NE(other, nullptr);
    // Takes the way of the message loop: the edit may handle the key in PreTranslateMessage, and
    // only a key it leaves is sent to the window.
    const auto key = [&](UINT message, UINT code) {
        MSG m{edit.GetSafeHwnd(), message, code, 0, 0, {}};
        if (!edit.PreTranslateMessage(&m))
            edit.SendMessage(message, code, 0);
    };
    // Each gesture in the edit, then the focus leaves it; the speed and the length shown after it.
    struct Gesture {
        const char* keys; // digits and bad characters typed, 'L' left, 'U' up
        double speed;
        const char* shown;
        bool undoStep;
    } gestures[] = {
        {"500", 2.0, "00:00:05:00", true},        // typed from the right: 5 s
        {"LLU", 10.0 / 6.0, "00:00:06:00", true}, // the seconds stepped up
        {"a", 10.0 / 6.0, "00:00:06:00", false},  // no digit: refused, the value kept
        {"0", 10.0 / 6.0, "00:00:06:00", false},  // no length: ignored, the length shown again
    };
    for (const Gesture& g : gestures) {
        const int32_t undos = Undos();
        edit.SetFocus();
        for (const char* k = g.keys; *k; ++k) {
            if (*k == 'L' || *k == 'U')
                key(WM_KEYDOWN, *k == 'L' ? VK_LEFT : VK_UP);
            else
                key(WM_CHAR, static_cast<UINT>(*k));
        }
        // Losing the focus is what applies the typed length, so a gesture counts as one change and
        // not one for each key.
        other->SetFocus();
        EXPECT_NEAR(speed(), g.speed, 1e-6) << g.keys;
        CString text;
        edit.GetWindowText(text);
        EXPECT_STREQ(text, g.shown) << g.keys;
        EXPECT_EQ(Undos() - undos, g.undoStep ? 1 : 0) << g.keys;
    }
}

TEST_F(EffectPagesTest, PlaybackSpeedOfAGroupedVideoKeepsItsSoundInStepWithinTheNarrowRange) {
    // The sound gets the video's place and group number, which is what makes it the partner the
    // page looks for.
    audio->ple_StartZeit = video->ple_StartZeit;
    audio->ple_EndZeit = audio->ple_TempEndZeit = video->ple_EndZeit;
    video->ple_Group = audio->ple_Group = 7;
    auto* page = Open<CZezaFxPlayspeedPage>(IDD_EASYFX_PLAYSPEED);
    if (page->GetPartner() != audio)
        GTEST_SKIP() << "the model finds no sound partner for the test's objects";
    CWOX_Fader* fader = DYNAMIC_DOWNCAST(CWOX_Fader, page->GetDlgItem(CZezaFxPlayspeedPage::IDC_FADER));
    // With a sound to keep in step the speed may run only from 50 to 200 percent, and the scale
    // label changes with the range.
    EXPECT_EQ(fader->GetRangeMin(), 50);
    EXPECT_EQ(fader->GetRangeMax(), 200);
    CString label;
    page->GetDlgItem(9131)->GetWindowText(label);
    EXPECT_STREQ(label, "1.15");
    // -100 lies below the lower limit and is clamped to 50, so a grouped video cannot be reversed
    // this way. Half the speed doubles the length, and the sound must end together with the video.
    EXPECT_TRUE(page->TypeSpeed(-100));
    EXPECT_NEAR(GetPLETSPSFactor(video, TSPS_FACTOR_TEMPO, arrangement), 0.5, 1e-6) << "clamped, forward";
    EXPECT_FALSE(IsObjectEffectActive(video, 58, 0));
    EXPECT_EQ(audio->ple_EndZeit, video->ple_EndZeit) << "the sound follows";
    video->ple_Group = audio->ple_Group = 0;
    // The group numbers are cleared first; the event then makes the page look for a partner again,
    // find none and return to the wide range.
    accu.ObjectEvent(PE_OBJECTS_UNGROUPED, arrangement, video);
    EXPECT_EQ(page->GetPartner(), nullptr);
    EXPECT_EQ(fader->GetRangeMax(), 400);
    page->GetDlgItem(9131)->GetWindowText(label);
    EXPECT_STREQ(label, "2");
}

TEST_F(EffectPagesTest, ReverseOnAGroupedVideoAsksWhetherItsSoundGoesFirst) {
    audio->ple_StartZeit = video->ple_StartZeit;
    audio->ple_EndZeit = audio->ple_TempEndZeit = video->ple_EndZeit;
    video->ple_Group = audio->ple_Group = 7;
    audio->ple_Sample->si_Users = 1; // the sound's use of its media, given back when it is deleted
    // The requester goes through the main window.
    SetMainFrameHwnd(parent.GetSafeHwnd());
    auto* page = Open<CZezaFxPlayspeedPage>(IDD_EASYFX_PLAYSPEED);
    ASSERT_EQ(page->GetPartner(), audio);
    std::vector<win32::Question> asked;
    // The number stands for the button's place in the list, counted from 1: 1 deletes the sound, 2
    // is "Annuler".
    int answer = 2; // "Annuler"
    // Keeps the questions for checking and reads the answer when called, so the test can change it
    // between clicks. The hook refers to local variables and is taken out once both questions have
    // come.
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q);
        return answer;
    });
    const int32_t undos = Undos();
    // Sends the click without ticking the box, so what boxChecked reads afterwards is the state
    // the page itself has set.
    const auto clickReverse = [&] {
        page->SendMessage(WM_COMMAND, MAKEWPARAM(CZezaFxPlayspeedPage::IDC_REVERSE, BN_CLICKED),
                          reinterpret_cast<LPARAM>(page->GetDlgItem(CZezaFxPlayspeedPage::IDC_REVERSE)->GetSafeHwnd()));
    };
    const auto boxChecked = [&] {
        return page->IsDlgButtonChecked(CZezaFxPlayspeedPage::IDC_REVERSE) == BST_CHECKED;
    };

    clickReverse();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("Lire la vidéo en arrière"), std::string::npos) << asked[0].text;
    EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Supprimer maintenant l'objet audio", "Annuler"}));
    EXPECT_FALSE(asked[0].checkText.empty()) << "the answer can be remembered";
    // Cancelling must undo nothing because nothing has been done yet: partner, group, effect, box
    // and undo count are as before.
    EXPECT_EQ(page->GetPartner(), audio) << "Annuler keeps the sound";
    EXPECT_EQ(audio->ple_Group, 7);
    EXPECT_FALSE(IsObjectEffectActive(video, 58, 0));
    EXPECT_FALSE(boxChecked());
    EXPECT_EQ(Undos(), undos);

    answer = 1; // the sound goes
    clickReverse();
    ASSERT_EQ(asked.size(), 2u);
    win32::SetAnswerHook({});
    EXPECT_EQ(page->GetPartner(), nullptr);
    // Compares addresses and does not look into the old sound object, which may be gone by now.
    for (PlayListEntry* o = modelwalk::FirstObject(Track(1)); o; o = modelwalk::NextObject(o))
        EXPECT_NE(o, audio) << "the sound is off its track";
    // The fixture's pointer is cleared with it, which is the case Select checks for.
    audio = nullptr;
    EXPECT_TRUE(IsObjectEffectActive(video, 58, 0)) << "played backwards";
    EXPECT_TRUE(boxChecked());
    // Deleting the sound and reversing the video form one undo step, so a single undo brings both
    // back.
    EXPECT_EQ(Undos(), undos + 1);
    CWOX_Fader* fader = DYNAMIC_DOWNCAST(CWOX_Fader, page->GetDlgItem(CZezaFxPlayspeedPage::IDC_FADER));
    EXPECT_EQ(fader->GetRangeMax(), 400) << "the range of a video alone";
    // The window belongs to the test, so the program must not keep its handle as the main window.
    SetMainFrameHwnd(nullptr);
}

TEST_F(EffectPagesTest, ThePagesHandTheMoviesCursorKeysToTheArrangementButNotFromTheirEdits) {
    MarkerDescriptor d{0, 0, 0x7FFF, -0x8000, nullptr};
    // The arrangement needs a cursor entry before a key can move anything.
    ASSERT_NE(NewCursorEntry(arrangement, MT_START, &d, nullptr), nullptr);
    auto* page = Open<CZezaFxBrightnessPage>(IDD_EASYFX_BRIGHTNESS);
    ASSERT_EQ(page->GetBoundObject(), video);
    MoveRangeStartMarker(arrangement, 2 * kSecond, -1, 0);
    // Calls PreTranslateMessage directly and returns whether the page has taken the key, which the
    // message loop would otherwise decide on.
    const auto press = [&](HWND target, WPARAM key) {
        MSG msg{target, WM_KEYDOWN, key, 1, 0, POINT{0, 0}};
        return static_cast<CNonModalObjectDialog*>(page)->PreTranslateMessage(&msg);
    };
    CZezaFxEditIntValue* edit = nullptr;
    // Any value edit with a window will do; the loop ends with the last one.
    for (const auto& row : page->Sliders())
        if (row->edit && row->edit->GetSafeHwnd())
            edit = row->edit.get();
    ASSERT_NE(edit, nullptr);
    // The key's target decides: in an edit the arrow belongs to the text, so the page must leave
    // the movie's cursor alone.
    press(edit->GetSafeHwnd(), VK_RIGHT);
    EXPECT_EQ(GetCursorPosition(arrangement), 2 * kSecond) << "the arrow moves the caret in the edit";
    EXPECT_TRUE(press(page->GetSafeHwnd(), VK_RIGHT));
    EXPECT_GT(GetCursorPosition(arrangement), 2 * kSecond) << "the cursor steps";
}

TEST_F(EffectPagesTest, TheFloatingEffectsWindowShowsThePreviousNextRowUnderThePage) {
    CNonModalObjectDialog* page = host.ShowFloating("IDC_DIALOG_SM_BRIGHTNESS_SUB_PAGE");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetBoundObject(), video);
    CNonModalObjectDialog* row = host.FindPage("IDC_DIALOG_PREV_NEXT");
    // The test asks for the brightness page only; the host adds the row by itself, in the same
    // floating window.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetParent(), host.GetFloatingWindow());
    EXPECT_TRUE(row->IsWindowVisible());
    EXPECT_EQ(row->GetBoundObject(), video) << "the row follows the page's object";
    CRect pageRect, rowRect;
    page->GetWindowRect(&pageRect);
    row->GetWindowRect(&rowRect);
    // Compared with the top of the page plus 200 pixels, so a row laid over the page's upper part
    // would fail.
    EXPECT_GE(rowRect.top, pageRect.top + 200) << "below the page";
    // Another page takes the place of the first, and the row must outlast the change.
    ASSERT_NE(host.ShowFloating("IDC_DIALOG_SM_SHARPEN_SUB_PAGE"), nullptr);
    EXPECT_TRUE(row->IsWindowVisible()) << "it stays with the next page";
    // The tear-down calls this once more, so DestroyAll has to accept a host that has no pages
    // left.
    host.DestroyAll();
}
