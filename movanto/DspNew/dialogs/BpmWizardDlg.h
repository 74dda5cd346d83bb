// The BPM and bar wizard: a modal dialog with four stacked pages (automatic analysis, tempo and
// off-beat correction, bar start, manipulations) over the BPM tools' shared state, and
// `OpenBPMWizzard`, which prepares the source, runs the dialog and puts back what the run
// changed for its time. GUI thread.
#pragma once

#include "DspNew/dialogs/BpmOverlay.h"
#include "DspNew/dialogs/StackedDialog.h"
#include "DspNew/dialogs/WR_Status.h"

#include "project/Forward.h"

#include <cstdint>
#include <memory>

#define IDD_BPM_WIZARD 2857
#define IDD_BPM_PHASE1 2858
#define IDD_BPM_PHASE2 2859
#define IDD_BPM_PHASE4 2861
#define IDD_BPM_PHASE5 2862

// Wizard message: the code in wParam (1 start the preview, 2 stop it, 6 redraw, 9 space).
#define WM_BPM_WIZARD (WM_USER + 255)

class CDlgBPMWizzard : public TStackedDialogBeauty {
public:
    CDlgBPMWizzard(ProjektInfo* project, CWnd* parent, uint32_t callerFlags);
    ~CDlgBPMWizzard() override;

    int WizardPhase() const;
    bool IsLastPhase() const { return WizardPhase() == 4; }
    void GoToPhase(int phase);
    bool RunWizardAnalysis();
    void UpdateWizardControls();
    void UpdateWizardButtons();
    void UpdateTempoDisplay();
    void RefreshWizardPage(bool updatePage);
    bool SetTipsVisible(bool show, bool force);
    bool MarkerMode() const { return m_markerMode; }
    uint32_t CallerFlags() const { return m_callerFlags; }
    ProjektInfo* Project() const { return m_project; }
    WR_Status& Status() { return m_status; }
    // The action radios (1024 split, 1025 adapt, 1023 file information).
    void ChooseAction(int radio);
    void Next();
    void Back();
    void Apply();
    // The preview of the analysed range with clicks (Space, the play button).
    void ToggleWizardPreview();
    void StopWizardPreview();
    void Tap();
    // The project's wave view with the beat overlay, into the rectangle of control 728.
    void RedrawBpmView();

protected:
    TStackedPageBeauty* CreatePage(UINT id) override;
    void OnPageChanged(UINT id, bool shown) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg LRESULT OnWizardMessage(WPARAM code, LPARAM);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    DECLARE_MESSAGE_MAP()

private:
    class Host;
    bool HandleWizardKey(const MSG* msg);

    ProjektInfo* m_project;
    std::unique_ptr<Host> m_host;
    int m_ticks = 0;
    bpm::BpmView m_view;
    uint32_t m_callerFlags;
    int m_jumpBack = 0;
    bool m_markerMode = false;
    bool m_hideTips = false;
    int m_fullHeight = -1, m_shortHeight = -1;
    WR_Status m_status;
    CFont m_font;
    HBRUSH m_locked = nullptr, m_unlocked = nullptr;
};

namespace bpm {
// Runs the wizard on the project (the object's source) for the arrangement: the chosen tempo,
// 0 when it was cancelled or did not run.
float OpenBPMWizzard(ProjektInfo* project, ProjektInfo* arrangement, bool useMarkers, uint32_t callerFlags);
// The open wizard, null when none runs.
CDlgBPMWizzard* ActiveWizard();
} // namespace bpm
