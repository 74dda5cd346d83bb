// The effect curves dialog on a real arrangement: the categories an object's kind shows, curves
// switched on and off through the list check boxes, and the value operations refused without
// a selected curve.
#include "easyfx/DynamicFXDlg.h"
#include "easyfx/EasyFxServices.h"

#include "EasyFxFixture.h"
#include "audio/samples/SampleBaseHelpers.h"
#include "model/ObjectListServices.h"
#include "model/RubberCurves.h"
#include "win32/messagebox.h"
#include "win32/userinject.h"

#include <string>
#include <vector>

using easyfxtest::EasyFxTest;

namespace {

// Puts one video and one audio object on the arrangement, opens the dialog over a real visible
// parent window and drives it by injected clicks or messages. The results are read back from the
// lists, the objects' flags and the curve functions.
class DynamicFXDlgTest : public EasyFxTest {
protected:
    void SetUp() override {
        EasyFxTest::SetUp();
        ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr));
        video = Add(0, 0, 10, SI_VIDEO);
        audio = Add(1, 0, 10, SI_WAVE);
    }
    // The dialog goes first, while its parent window and the objects it was opened for still
    // exist; the base class takes its own part down last.
    void TearDown() override {
        easyfx::CloseEffectCurvesDialog();
        main.DestroyWindow();
        EasyFxTest::TearDown();
    }
    // The result can be null, so callers assert on it first. Opening again may replace the dialog:
    // use the newly returned pointer, not one kept from an earlier call.
    CDynamicFXDlg* Open(PlayListEntry* o) {
        easyfx::OpenEffectCurvesDialog(o, &main);
        return easyfx::CurrentCurveDialog();
    }
    static std::vector<std::string> Items(CTreeCtrl& tree) {
        std::vector<std::string> out;
        // Walks the rows as displayed, so children of a collapsed branch would be missing and the
        // nesting is not recorded. The result is one flat list from top to bottom.
        for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextItem(h, TVGN_NEXTVISIBLE))
            out.push_back(static_cast<const char*>(tree.GetItemText(h)));
        return out;
    }
    static std::vector<std::string> Items(CListCtrl& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetItemCount(); ++i)
            out.push_back(static_cast<const char*>(list.GetItemText(i, 0)));
        return out;
    }
    static void ClickBox(CListCtrl& list, int item) {
        CRect r;
        // The label's rectangle starts to the right of the check box, so 8 pixels left of it falls
        // on the box: with a label from x = 24 the click lands at x = 16, halfway down the row.
        list.GetItemRect(item, &r, LVIR_LABEL);
        win32::InjectClick(list.m_hWnd, r.left - 8, (r.top + r.bottom) / 2);
        // Handles whatever the click left in the message queue before the caller looks at the
        // result.
        win32::PumpPendingMessages();
    }
    CWnd main;
    PlayListEntry* video = nullptr;
    PlayListEntry* audio = nullptr;
};

TEST_F(DynamicFXDlgTest, TheObjectsKindChoosesTheCategoriesAndTheFirstLeafFillsTheList) {
    const struct {
        PlayListEntry* object;
        std::vector<std::string> tree;
        std::vector<std::string> curves;
    } cases[] = {
        {audio,
         {"Audio"},
         {"Volume", "Distorsion", "AUX 1", "AUX 2", "Filtre Atténuation", "Filtre Accentuation", "Panorama"}},
        {video,
         {"Vidéo", "Taille/Position", "Contrôle des couleurs", "Effets 2D", "Fusion"},
         {"X-pos.", "Y-pos.", "Zoom", "Largeur", "Hauteur", "Rotation", "", "", "", "", "", ""}},
    };
    // The order of the cases matters: the checks after the loop expect the audio object's dialog
    // to have been replaced by the video object's.
    for (const auto& c : cases) {
        CDynamicFXDlg* dlg = Open(c.object);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(Items(dlg->m_tree), c.tree);
        EXPECT_EQ(Items(dlg->m_curves), c.curves);
        EXPECT_NE((c.object)->ple_Flags & CDynamicFXDlg::kDialogOpenFlag, 0u);
        EXPECT_TRUE(dlg->m_curves.GetExtendedStyle() & LVS_EX_CHECKBOXES);
    }
    // Opening for the video closed the audio object's dialog and cleared its mark.
    EXPECT_EQ(audio->ple_Flags & CDynamicFXDlg::kDialogOpenFlag, 0u);
    easyfx::CloseEffectCurvesDialog();
    EXPECT_EQ(easyfx::CurrentCurveDialog(), nullptr);
    EXPECT_EQ(video->ple_Flags & CDynamicFXDlg::kDialogOpenFlag, 0u);
}

TEST_F(DynamicFXDlgTest, CheckBoxesSwitchCurvesAndTheActiveListFollows) {
    CDynamicFXDlg* dlg = Open(video);
    ASSERT_NE(dlg, nullptr);
    const int32_t undoBefore = GetUndoCount(arrangement);
    ClickBox(dlg->m_curves, 2); // "Zoom", parameter 8
    EXPECT_EQ(IsRubberCurveActive(video, 8, 0), 1);
    EXPECT_TRUE(dlg->m_curves.GetCheck(2));
    // The active list holds just the curves that are on, so its rows are numbered apart from the
    // curve list: "Zoom" is row 2 there and row 0 here.
    EXPECT_EQ(Items(dlg->m_active), std::vector<std::string>{"Zoom"});
    EXPECT_TRUE(dlg->m_active.GetCheck(0));
    EXPECT_GT(GetUndoCount(arrangement), undoBefore);
    // Unchecked in the active list: switched off and unchecked in the curve list too.
    ClickBox(dlg->m_active, 0);
    EXPECT_EQ(IsRubberCurveActive(video, 8, 0), 0);
    EXPECT_EQ(dlg->m_active.GetItemCount(), 0);
    EXPECT_FALSE(dlg->m_curves.GetCheck(2));
    // A curve already on when the dialog opens shows checked in both lists.
    SetRubberCurveActive(video, 6);
    // The curve was switched on directly on the object, so the dialog is opened again to read the
    // state afresh.
    dlg = Open(video);
    EXPECT_TRUE(dlg->m_curves.GetCheck(0));
    EXPECT_EQ(Items(dlg->m_active), std::vector<std::string>{"X-pos."});
}

TEST_F(DynamicFXDlgTest, SwitchingACurveInTheCurveListRefreshesTheConnectedMixer) {
    // Static so that the callback below can reach it without a capture; it is cleared because a
    // static keeps its contents if the test is repeated in one process.
    static std::vector<ProjektInfo*> refreshed;
    refreshed.clear();
    EXPECT_FALSE(RefreshMixerForArrangement(arrangement)) << "no mixer: not refreshed";
    const EffectCurveMixerServices mixer{[](ProjektInfo* a) { refreshed.push_back(a); }};
    // Registered by address: the local struct has to outlive the registration, which is why null
    // is set again before the test ends.
    SetEffectCurveMixerServices(&mixer);
    CDynamicFXDlg* dlg = Open(video);
    ASSERT_NE(dlg, nullptr);
    // One box after another (the same box twice at once would be a double click).
    ClickBox(dlg->m_curves, 2); // "Zoom" on
    ClickBox(dlg->m_curves, 1); // "Y-pos." on
    ClickBox(dlg->m_curves, 2); // "Zoom" off
    EXPECT_EQ(IsRubberCurveActive(video, 8, 0), 0);
    // Three clicks give three refreshes, so switching off counts as much as switching on, and each
    // names this arrangement.
    EXPECT_EQ(refreshed, (std::vector<ProjektInfo*>(3, arrangement)));
    SetEffectCurveMixerServices(nullptr);
    ClickBox(dlg->m_curves, 0);
    // "Zoom" was left off by the third click, so this one turns it on again. The click on row 0 in
    // between keeps the two from counting as a double click.
    ClickBox(dlg->m_curves, 2);
    EXPECT_EQ(IsRubberCurveActive(video, 8, 0), 1) << "the curve switches without a mixer";
    EXPECT_EQ(refreshed.size(), 3u);
}

TEST_F(DynamicFXDlgTest, WithoutASelectedCurveTheSliderRefusesAndTypedValuesOutOfRangeAreRestored) {
    CDynamicFXDlg* dlg = Open(video);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->m_hasValueEdit);
    // Positions 0 to 65535 give one step for each value of a signed 16-bit number, -32768 to
    // 32767; 40000 and -40000 below lie outside.
    EXPECT_EQ(dlg->m_slider.GetRangeMax(), 65535);
    EXPECT_EQ(dlg->SliderValue(), 32767);
    std::vector<std::string> boxes;
    // Answers message boxes in place of a user and records their texts. The hook refers to a local
    // vector, so the previous hook is put back before the test returns.
    win32::AnswerHook before = win32::SetAnswerHook([&](const win32::Question& q) {
        boxes.push_back(q.text);
        return IDOK;
    });
    CRect r;
    dlg->m_slider.GetClientRect(&r);
    win32::InjectClick(dlg->m_slider.m_hWnd, r.Width() / 2, r.Height() / 2);
    win32::PumpPendingMessages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Aucun des effets dynamiques actifs n'est sélectionné.");
    // The click was aimed at the middle of the slider, yet the thumb has to end at 0: a refused
    // change leaves no trace.
    EXPECT_EQ(dlg->m_slider.GetPos(), 0);
    // Out of range, or no number (read as 0) and refused for want of a selected curve.
    for (const char* typed : {"40000", "-40000", "-", "abc"}) {
        boxes.clear();
        dlg->m_value.SetWindowText(typed);
        EXPECT_FALSE(dlg->CommitValue()) << typed;
        // Restoring the old text must not raise a second message.
        EXPECT_EQ(boxes.size(), 1u) << typed << ": one message";
        CString shown;
        dlg->m_value.GetWindowText(shown);
        EXPECT_STREQ(shown, "32767") << typed;
    }
    win32::SetAnswerHook(before);
}

TEST_F(DynamicFXDlgTest, TheDialogClosesWithItsObjectAndFollowsThePressedOne) {
    // Connects the dialog to the object notifications sent below; undone at the end so that later
    // tests start without it.
    RegisterEasyFxServices();
    ASSERT_NE(Open(video), nullptr);
    // Another object's end leaves it open; a pressed object takes it over.
    NotifyObjectListeners(arrangement, audio, PE_OBJECT_FREED);
    ASSERT_NE(easyfx::CurrentCurveDialog(), nullptr);
    NotifyObjectListeners(arrangement, audio, PE_OBJECT_PRESSED);
    ASSERT_NE(easyfx::CurrentCurveDialog(), nullptr);
    EXPECT_EQ(easyfx::CurrentCurveDialog()->m_object, audio);
    EXPECT_EQ(video->ple_Flags & CDynamicFXDlg::kDialogOpenFlag, 0u);
    // The same notification left the dialog open earlier; now the audio object is the one it
    // shows, so it closes.
    NotifyObjectListeners(arrangement, audio, PE_OBJECT_FREED);
    EXPECT_EQ(easyfx::CurrentCurveDialog(), nullptr);
    UnregisterEasyFxServices();
}

} // namespace

namespace {

TEST_F(DynamicFXDlgTest, ModeButtonsAndClosingSwitchTheArrangersMouseMode) {
    // The tool word outlives the dialog, so it is saved here and put back at the end.
    const uint32_t before = GetEditToolWord();
    const auto mode = [] { return MouseModeCommandOfBits(GetEditToolWord()); };
    // Starts from a mode other than 482, so that finding 482 after opening proves the dialog set
    // it.
    SetEditToolWord(MouseModeBitsOfCommand(486));
    ASSERT_EQ(mode(), 486);
    CDynamicFXDlg* d = Open(video);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->IsWindowVisible());
    EXPECT_EQ(mode(), 482) << "the dialog opens editing";
    // Sends what a pressed button sends to its parent. SendMessage returns after the handler has
    // run, so the mode can be checked at once without pumping messages.
    const auto click = [&](UINT id) {
        d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(d->GetDlgItem(int(id))->m_hWnd));
    };
    click(CDynamicFXDlg::IDC_MODE_GESTURE);
    EXPECT_EQ(mode(), 484);
    click(CDynamicFXDlg::IDC_MODE_EDIT);
    EXPECT_EQ(mode(), 482);
    // Leaves the editing mode first; otherwise 482 after closing could be left over from the
    // previous click. Once WM_CLOSE is sent, the dialog pointer is not used again.
    click(CDynamicFXDlg::IDC_MODE_GESTURE);
    d->SendMessage(WM_CLOSE);
    EXPECT_EQ(easyfx::CurrentCurveDialog(), nullptr);
    EXPECT_EQ(mode(), 482) << "closing gives the arranger its editing mode back";
    SetEditToolWord(before);
}

} // namespace
