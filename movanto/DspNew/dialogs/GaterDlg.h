// The step gater's dialog (template 260): 16 faders with their slice numbers, the mode, the step
// count, random and reset buttons, the pattern area and the preview (Space or its button). On OK
// the pattern, as it stands then, is rendered into a processed copy of each selected object.
// GUI thread.
#pragma once

#include "DspNew/StepGater.h"
#include "WOXRuviBeautyDialog.h"
#include "project/Forward.h"

#include <afxwin.h>

#define IDD_STEP_GATER 260
#define IDC_GATER_VOLUME 276
#define IDC_GATER_FILTER 277
#define IDC_GATER_STEPS 386
#define IDC_GATER_SLICE_UP 609   // .. 624
#define IDC_GATER_SLICE 625      // .. 640
#define IDC_GATER_SLICE_DOWN 641 // .. 656
#define IDC_GATER_STEPS_UP 661
#define IDC_GATER_STEPS_DOWN 662
#define IDC_GATER_FADER 663 // .. 678
#define IDC_GATER_RANDOM_LEVELS 708
#define IDC_GATER_RESET_LEVELS 709
#define IDC_GATER_RANDOM_ORDER 710
#define IDC_GATER_RESET_ORDER 711
#define IDC_GATER_PREVIEW 712
#define IDC_GATER_RESET_ALL 713
#define IDC_GATER_AREA 729

void RegisterGaterDialogTemplate();

class CGATER : public CWOXRuvi_BeautyDialog {
public:
    CGATER(ProjektInfo* arrangement, CWnd* parent);
    ~CGATER() override;

    PlayListEntry* Object() const { return m_object; }
    // Starts or stops the preview (712, Space).
    void TogglePreview();
    bool IsPreviewing() const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ShowSlices();
    void ShowFaders();
    void ShowStepCount();
    void Changed(); // the pattern changed: published to the preview, the area repainted

    ProjektInfo* m_arrangement;
    PlayListEntry* m_object;
    CBrush m_brush;
};

// The document's 33147: the dialog, then on OK the pattern into the selected objects.
void OpenGaterDialog(ProjektInfo* arrangement);
// Preview kind 13 and the processing of 33147 (start-up).
void RegisterStepGater();
