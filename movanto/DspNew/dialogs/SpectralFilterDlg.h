// The freehand spectral filter's dialog (template 1651): the analysed spectrum of the current
// object and the filter's gain curve over it on a logarithmic frequency axis, the gain curve drawn
// with the mouse (a press, moves and a release; a double click resets it), a reset button, OK and
// Cancel. On OK the selected objects get processed copies filtered by the curve as it stands then;
// each later re-application (33268, 33269) filters with that curve. GUI thread.
#pragma once

#include "DspNew/FilterStroke.h"
#include "DspNew/SpectrumViewScales.h"
#include "WOXRuviBeautyDialog.h"
#include "project/Forward.h"

#include <afxwin.h>

#include <cstdint>
#include <vector>

#define IDD_SPECTRAL_FILTER 1651
#define IDC_SPECTRAL_FILTER_RESET 431
#define IDC_SPECTRAL_FILTER_VIEW 426
#define ID_SPECTRAL_FILTER 33268
#define ID_SPECTRAL_FILTER_AGAIN 33269

void RegisterSpectralFilterDialogTemplate();

class CDSP6_TN : public CWOXRuvi_BeautyDialog {
public:
    CDSP6_TN(ProjektInfo* arrangement, CWnd* parent);

    PlayListEntry* Object() const { return m_object; }
    // The view's rectangle in client pixels and its display settings (after the dialog opened).
    spectral::SpectrumRect ViewRect() const { return m_view; }
    spectral::SpectralParamBlock ViewBlock() const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void Analyse();
    void TakeStroke();
    void Redraw();

    ProjektInfo* m_arrangement;
    PlayListEntry* m_object;
    spectral::SpectrumRect m_view;
    spectral::FilterStroke m_stroke;
    float m_smin = 1, m_smax = 1;
};

// Document command 33268: runs the dialog on the arrangement; 1 when it ended with OK.
int32_t OpenSpectralFilterDialog(ProjektInfo* arrangement);
// The document's question before 33268 processes the selected objects: the dialog, true on OK.
// Any other command goes on to the answer that stood before (the plug-in host's).
bool CheckSpectralFilterTarget(ProjektInfo* arrangement, UINT id);
// The processing of 33268 and 33269 on a processed copy: the range filtered in place by the
// curve of the last OK; false (the objects stay) when the dialog has not ended with OK yet.
bool ReapplySpectralFilter(ProjektInfo* copy, ProjektInfo* source, int32_t start, int32_t end);
// Hands the processing to the object changes (at start-up).
void RegisterSpectralFilter();
