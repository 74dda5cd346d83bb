// Idle-time ON_UPDATE_COMMAND_UI for the controls a plain modeless dialog lists.
#include <afxwin.h>

#include <gtest/gtest.h>

namespace {

constexpr UINT kTemplateId = 7101;
constexpr int kSave = 836, kLoad = 839, kOther = 840;

class CIdleDlg : public CDialog {
public:
    CIdleDlg() : CDialog(kTemplateId) {}
    BOOL canSave = FALSE;
    // Counts the calls of the Save handler, which shows how many times one pass visited the
    // control.
    int updates = 0;

protected:
    afx_msg void OnUpdateSave(CCmdUI* pCmdUI) {
        ++updates;
        pCmdUI->Enable(canSave);
    }
    // Would disable its button if it were asked. The test does not list that control, so the
    // button staying enabled shows that the pass skips it.
    afx_msg void OnUpdateOther(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

// kLoad has no entry on purpose: a listed control that finds no handler keeps its state.
BEGIN_MESSAGE_MAP(CIdleDlg, CDialog)
ON_UPDATE_COMMAND_UI(kSave, &CIdleDlg::OnUpdateSave)
ON_UPDATE_COMMAND_UI(kOther, &CIdleDlg::OnUpdateOther)
END_MESSAGE_MAP()

win32::DialogTemplate MakeTemplate() {
    win32::DialogTemplate t;
    t.caption = "Courbes";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 120;
    t.cy = 60;
    t.AddItem("Button", "Enregistrer", WS_VISIBLE | WS_TABSTOP, kSave, 5, 5, 50, 14);
    t.AddItem("Button", "Charger", WS_VISIBLE | WS_TABSTOP, kLoad, 60, 5, 50, 14);
    t.AddItem("Button", "Autre", WS_VISIBLE | WS_TABSTOP, kOther, 5, 25, 50, 14);
    return t;
}

TEST(DialogIdleUpdate, ListedControlsFollowTheirHandlersAndGoWithTheDialog) {
    win32::RegisterDialogTemplate(kTemplateId, MakeTemplate());
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    auto* dlg = new CIdleDlg;
    ASSERT_TRUE(dlg->Create(kTemplateId, &owner));
    CWnd* save = dlg->GetDlgItem(kSave);
    CWnd* load = dlg->GetDlgItem(kLoad);
    CWnd* other = dlg->GetDlgItem(kOther);
    ASSERT_TRUE(save && load && other);
    AfxAddIdleUpdateControl(dlg, save);
    AfxAddIdleUpdateControl(dlg, save); // once is enough
    AfxAddIdleUpdateControl(dlg, load);

    AfxRunIdleUpdateControls();
    // Save was listed twice, yet a single pass calls its handler once.
    EXPECT_EQ(dlg->updates, 1);
    EXPECT_FALSE(save->IsWindowEnabled());
    EXPECT_TRUE(load->IsWindowEnabled()) << "a control without a handler is left alone";
    EXPECT_TRUE(other->IsWindowEnabled()) << "an unlisted control is not updated";

    // Changing the flag alone does nothing to the button; the next pass asks the handler again and
    // applies the answer.
    dlg->canSave = TRUE;
    AfxRunIdleUpdateControls();
    EXPECT_TRUE(save->IsWindowEnabled());

    // The thread's idle time runs the same pass.
    dlg->canSave = FALSE;
    CWinThread thread;
    // The argument is the idle count, and 0 stands for the first round after messages run out.
    thread.OnIdle(0);
    EXPECT_FALSE(save->IsWindowEnabled());

    // Gone with its dialog: the next pass follows no stale window.
    dlg->DestroyWindow();
    // This class does not delete itself in PostNcDestroy, so the object outlives its window and is
    // freed here.
    delete dlg;
    AfxRunIdleUpdateControls();
    owner.DestroyWindow();
}

} // namespace
