// The DV export dialog driven through the program's answer hook: the flags shown, the enabling
// rules, OK and Annuler, and the DV writer's settings through it.
#include "Formate/DVExport.h"
#include "Formate/DVExportDialog.h"

#include <afxwin.h>
#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Answers the dialog once: the script gets its window, then the dialog ends with the answer.
class DialogScript {
public:
    // The script answers for as long as this object lives. The hook it replaces is kept and put
    // back at the end, so scripts must be destroyed in the reverse order of their making; the
    // tests' inner blocks see to that.
    explicit DialogScript(std::function<int(HWND)> script) {
        m_previous = win32::SetAnswerHook([script](const win32::Question& q) {
            // A prefix test: questions of another kind keep their default answer and do not reach
            // the script.
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            // Finds the dialog by its caption. The handle is null if no such window exists, which
            // the first test records in shown.
            return script(FindWindowA(nullptr, "Paramètres d'exportation DV"));
        });
    }
    ~DialogScript() { win32::SetAnswerHook(m_previous); }

private:
    win32::AnswerHook m_previous;
};

// BM_CLICK runs the button's own click handling, and SendMessage returns after the dialog has been
// notified, so a test can check the enabling right away.
void Click(HWND dlg, int id) {
    SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

} // namespace

TEST(DVExportDialog, ShowsTheWordAndKeepsOtherBits) {
    // OK has to hand back 0x1000 and 0x80 unchanged beside the flags that the controls show.
    uint32_t flags = DVX_NTSC | DVX_VIDEO_ONLY | DVX_WIDE | 0x1000 | 0x80;
    bool shown = false;
    {
        DialogScript script([&](HWND dlg) {
            shown = dlg != nullptr;
            EXPECT_TRUE(IsDlgItemChecked(dlg, IDC_DV_NTSC));
            EXPECT_FALSE(IsDlgItemChecked(dlg, IDC_DV_PAL));
            EXPECT_FALSE(IsDlgItemChecked(dlg, IDC_DV_SMART_RENDER));
            // The control is the inverse of the flag: VIDEO_ONLY shows as audio not recorded.
            EXPECT_FALSE(IsDlgItemChecked(dlg, IDC_DV_RECORD_AUDIO));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_DV_REFERENCES)));
            return IDOK;
        });
        ASSERT_TRUE(RunDvExportDialog(&flags));
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(flags, DVX_NTSC | DVX_VIDEO_ONLY | DVX_WIDE | 0x1000u | 0x80u);
}

TEST(DVExportDialog, EnablingRulesAndCancel) {
    uint32_t flags = DVX_SMART_COPY | DVX_VIDEO_ONLY;
    {
        DialogScript script([&](HWND dlg) {
            // Transfer checks and disables the audio; with smart render it allows references.
            Click(dlg, IDC_DV_TRANSFER);
            EXPECT_TRUE(IsDlgItemChecked(dlg, IDC_DV_RECORD_AUDIO));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_DV_RECORD_AUDIO)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_DV_REFERENCES)));
            Click(dlg, IDC_DV_REFERENCES);
            EXPECT_TRUE(IsDlgItemChecked(dlg, IDC_DV_REFERENCES));
            // Without smart render the references go.
            Click(dlg, IDC_DV_SMART_RENDER);
            EXPECT_FALSE(IsDlgItemChecked(dlg, IDC_DV_REFERENCES));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_DV_REFERENCES)));
            // Smart render coming back does not tick the references again, so they get their own
            // click; had they been ticked, that click would clear them and DVX_WHOLE_SEGMENTS
            // would be missing below.
            Click(dlg, IDC_DV_SMART_RENDER);
            Click(dlg, IDC_DV_REFERENCES);
            Click(dlg, IDC_DV_NTSC);
            return IDOK;
        });
        ASSERT_TRUE(RunDvExportDialog(&flags));
    }
    EXPECT_EQ(flags, DVX_SMART_COPY | DVX_WHOLE_SEGMENTS | DVX_LOCKED_CONTENT | DVX_NTSC);

    const uint32_t before = flags;
    {
        // Accepting PAL would clear DVX_NTSC, so unchanged flags show that Cancel writes nothing
        // back.
        DialogScript script([](HWND dlg) {
            Click(dlg, IDC_DV_PAL);
            return IDCANCEL;
        });
        EXPECT_FALSE(RunDvExportDialog(&flags));
    }
    EXPECT_EQ(flags, before);
}

TEST(DVExportDialog, TheWriterPreparesThroughIt) {
    struct Released {
        void operator()(C1394Export* e) const { e->Release(); }
    };
    std::unique_ptr<C1394Export, Released> w(static_cast<C1394Export*>(CreateC1394Export()));
    {
        DialogScript script([](HWND dlg) {
            Click(dlg, IDC_DV_NTSC);
            return IDOK;
        });
        // The 0 makes the writer ask through the dialog, and the NTSC click ends up in its flags.
        EXPECT_EQ(w->PrepareSettings(nullptr, EXPORT_PREPARE_NORMAL, 0, DVX_MODE_FIELDS, nullptr), S_OK);
    }
    EXPECT_EQ(w->Flags() & DVX_NTSC, DVX_NTSC);
    ExporterStreamInfo info{};
    info.vsi_ValidMask = VSI_MASK_FRAME_RATE;
    w->GetExportInfo(&info, nullptr);
    EXPECT_EQ(info.vsi_FrameRate, double(59.94f)) << "the mode word is the exporter flags";
    {
        // One script serves both calls, since the hook stays for the whole block; each call turns
        // Cancel into E_FAIL.
        DialogScript script([](HWND) { return IDCANCEL; });
        EXPECT_EQ(w->ShowSettingsDialog(0, 0, 0, 0), E_FAIL);
        EXPECT_EQ(w->PrepareSettings(nullptr, EXPORT_PREPARE_NORMAL, 0, 0, nullptr), E_FAIL);
    }
}
