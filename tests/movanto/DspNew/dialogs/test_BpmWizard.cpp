// The BPM and bar wizard run modeless on a click track in sample memory: what its buttons allow
// in each phase (Next only after the analysis, Apply only with an action and a locked tempo),
// the jump to the bar-start page and Back to where it came from, Escape that does not close it,
// and the action radios that only the last page takes.
#include "../../objects/ObjectsFixture.h"

#include "DspNew/BpmTools.h"
#include "DspNew/dialogs/BpmWizardDlg.h"

#include "../../../support/PumpUntil.h"

#include <cmath>
#include <vector>

namespace {

using objectstest::ObjectsTest;
using namespace bpm;

class BpmWizardDialog : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        ResetBpmWrapper();
        ClearAnalysisResult();
        // 20 s of clicks at 120 BPM from 0.37 s, mono 16-bit at 48 kHz.
        project = MemoryWave(48000 * 20, 1, 16, "Clicks.wav");
        ASSERT_TRUE(project);
        project->pi_Periods = 48000;
        std::vector<int32_t> v(48000 * 20, 0);
        for (double t = 0.37; t < 19.9; t += 0.5)
            for (int k = 0; k < 480; ++k)
                v[static_cast<size_t>(std::lround(t * 48000)) + k] =
                    static_cast<int32_t>(26000 * std::sin(2 * M_PI * 1000.0 * k / 48000));
        SetValues(Track(project, 0), v);
        Bpm().project = project;
        Bpm().result.analysisStart = 0;
        Bpm().result.analysisEnd = project->pi_Size;
        Bpm().viewWindowLength = 7 * 48000;
        SetActionFlag(kNoArrangement);
    }
    void TearDown() override {
        if (dialog && dialog->GetSafeHwnd())
            dialog->DestroyWindow();
        dialog.reset();
        Bpm().project = nullptr;
        ObjectsTest::TearDown();
    }
    bool Enabled(int id) {
        CWnd* w = dialog->GetDlgItem(id);
        return w && w->IsWindowEnabled() && (::GetWindowLongA(w->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
    }
    void Press(int id) { dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    ProjektInfo* project = nullptr;
    std::unique_ptr<CDlgBPMWizzard> dialog;
};

TEST_F(BpmWizardDialog, EachPhaseAllowsWhatItShould) {
    dialog = std::make_unique<CDlgBPMWizzard>(project, nullptr, 0);
    ASSERT_TRUE(dialog->Create(IDD_BPM_WIZARD, nullptr));
    EXPECT_EQ(dialog->WizardPhase(), 0);
    EXPECT_FALSE(Enabled(3186)) << "Next waits for the analysis";
    EXPECT_FALSE(Enabled(3187)) << "no Back on the first page";
    // The first page asks for the analysis (and the preview) as soon as it shows.
    ASSERT_TRUE(testsupport::PumpUntil([] { return Bpm().analysisDone; }));
    dialog->StopWizardPreview();
    EXPECT_NEAR(Bpm().result.tempo, 120.0, 0.5);
    EXPECT_TRUE(TestActionFlag(kLocked));
    EXPECT_TRUE(Enabled(3186));
    EXPECT_TRUE(Enabled(1022)) << "the jump to the bar start, once locked";
    EXPECT_FALSE(Enabled(1024)) << "no action radios before the last page";
    // The jump to the bar-start page and Back to the first page.
    Press(1022);
    EXPECT_EQ(dialog->WizardPhase(), 3);
    Press(3187);
    EXPECT_EQ(dialog->WizardPhase(), 0);
    // Next, Next: the tempo page, the bar-start page; Back after Next returns one page.
    Press(3186);
    EXPECT_EQ(dialog->WizardPhase(), 1);
    Press(3186);
    EXPECT_EQ(dialog->WizardPhase(), 3);
    Press(3187);
    EXPECT_EQ(dialog->WizardPhase(), 1);
    // Escape (the dialog's cancel) keeps it open.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(::IsWindow(dialog->GetSafeHwnd()));
    // The split radio is taken on the last page only; Apply wants an action.
    dialog->ChooseAction(1024);
    EXPECT_FALSE(TestActionFlag(kActionSplit));
    dialog->GoToPhase(4);
    EXPECT_TRUE(Enabled(1024) && Enabled(1025) && Enabled(1023));
    dialog->ChooseAction(1024);
    EXPECT_TRUE(TestActionFlag(kActionSplit));
    EXPECT_FALSE(TestActionFlag(kActionFileInfo));
    EXPECT_TRUE(Enabled(3186)) << "Apply with an action on a locked tempo";
    ClearActionFlag(kActionSplit);
    dialog->UpdateWizardButtons();
    EXPECT_FALSE(Enabled(3186)) << "no Apply without an action";
}

} // namespace
