// The freehand spectral filter's dialog (template 1651): the analysed spectrum of the current
// object and the filter's gain curve over it, the gain curve (or the filtered spectrum) drawn
// with the mouse (a press, moves and a release; a double click resets it); the axes' radios,
// zoom buttons and scroll bars, the edit and sweep modes (start and end curves), the volume
// fader, the curve buttons (reset, spectrum as filter, no clipping, invert), the preset pair
// loaded and saved by buttons (and saved on every closing, loaded from the second opening on),
// OK and Cancel. On OK the selected objects get processed copies filtered by the curve (or swept
// from the start to the end curve) as it stands then; each later re-application (33268, 33269)
// filters with those curves. GUI thread.
#pragma once

#include "DspNew/FilterStroke.h"
#include "DspNew/SpectralFilterCurves.h"
#include "DspNew/SpectrumViewScales.h"
#include "WOXRuviBeautyDialog.h"
#include "project/Forward.h"

#include <afxwin.h>

#include <cstdint>
#include <vector>

#define IDD_SPECTRAL_FILTER 1651
#define IDC_SPECTRAL_FILTER_LOAD 271
#define IDC_SPECTRAL_FILTER_SAVE 272
#define IDC_SPECTRAL_FILTER_PREVIEW 276
#define IDC_SPECTRAL_FILTER_DB 388
#define IDC_SPECTRAL_FILTER_LINEAR_LEVEL 390
#define IDC_SPECTRAL_FILTER_LINEAR_FREQUENCY 391
#define IDC_SPECTRAL_FILTER_LOG_FREQUENCY 392
#define IDC_SPECTRAL_FILTER_LINES 394
#define IDC_SPECTRAL_FILTER_BARS 395
#define IDC_SPECTRAL_FILTER_SCROLL 402
#define IDC_SPECTRAL_FILTER_HERTZ 403
#define IDC_SPECTRAL_FILTER_NOTES 404
#define IDC_SPECTRAL_FILTER_ZOOM_IN 412
#define IDC_SPECTRAL_FILTER_ZOOM_OUT 413
#define IDC_SPECTRAL_FILTER_LEVEL_ZOOM 417
#define IDC_SPECTRAL_FILTER_GAIN_ZOOM 418
#define IDC_SPECTRAL_FILTER_EDIT_NONE 422
#define IDC_SPECTRAL_FILTER_EDIT_GAIN 423
#define IDC_SPECTRAL_FILTER_EDIT_TARGET 424
#define IDC_SPECTRAL_FILTER_VIEW 426
#define IDC_SPECTRAL_FILTER_ZOOM_TOGGLE 427
#define IDC_SPECTRAL_FILTER_ZOOM_WHOLE 428
#define IDC_SPECTRAL_FILTER_RESET 431
#define IDC_SPECTRAL_FILTER_FROM_SPECTRUM 432
#define IDC_SPECTRAL_FILTER_MODE_FILTER 448
#define IDC_SPECTRAL_FILTER_MODE_START 449
#define IDC_SPECTRAL_FILTER_MODE_END 450
#define IDC_SPECTRAL_FILTER_VOLUME 724
#define IDC_SPECTRAL_FILTER_SWEEP_END 32773
#define IDC_SPECTRAL_FILTER_ANALYSE_ALL 32774
#define IDC_SPECTRAL_FILTER_PLAY_OBJECT 430
#define IDC_SPECTRAL_FILTER_STOP 433
#define IDC_SPECTRAL_FILTER_NO_CLIPPING 32775
#define IDC_SPECTRAL_FILTER_INVERT 32776
#define IDC_SPECTRAL_FILTER_SWEEP_START 32778
#define IDC_SPECTRAL_FILTER_SWEEP 32779
#define ID_SPECTRAL_FILTER 33268
#define ID_SPECTRAL_FILTER_AGAIN 33269
// The volume fader's own notification: wParam the control, lParam its position.
#define WM_SPECTRAL_FADER (WM_USER + 54)

void RegisterSpectralFilterDialogTemplate();

class CDSP6_TN : public CWOXRuvi_BeautyDialog {
public:
    CDSP6_TN(ProjektInfo* arrangement, CWnd* parent);

    PlayListEntry* Object() const { return m_object; }
    // The view's rectangle in client pixels and its display settings (after the dialog opened).
    spectral::SpectrumRect ViewRect() const { return m_view; }
    spectral::SpectralParamBlock ViewBlock() const;
    bool Sweeping() const { return m_sweep; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnFader(WPARAM control, LPARAM position);
    afx_msg BOOL OnToolTipNeedText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    // The current Mode's set over `seconds` of the object (0: all of it); the end of the object
    // with fromEnd.
    bool Analyse(double seconds, bool half, bool fromEnd);
    void AnalyseAllSets();
    void TakeStroke();
    // The whole view repainted; with columns, only those.
    void Redraw();
    void RedrawColumns(int32_t from, int32_t to);
    // Redraws when the curves are ready and a drawn setting changed since the last drawing.
    void RedrawOnChange();
    bool SettingsChangedSinceDraw() const;
    // The controls set from the settings (radios, check box, scroll bars, enabled states).
    void ShowSettings();
    void SelectMode(int16_t mode);
    void SetZoomFromStep();
    void SetFaderPosition(int32_t position);
    void TakeFader(int32_t position);
    void LoadPreset();
    // The scroll bars' values from the settings they show.
    // The gain zoom and its scroll bar's member into the trace.
    void TraceGainZoom() const;
    void TakeScrollMembers();
    void SavePreset();
    void Close(UINT id);
    // Button 276 and Space: the current curve heard on the object, looping; again stops it.
    void TogglePreview();
    // The arrangement's current object alone, through its wave project (no wave preview running).
    void PlayCurrentObject();
    bool IsPreviewing() const;

    ProjektInfo* m_arrangement;
    PlayListEntry* m_object;
    spectral::SpectrumRect m_view;
    spectral::FilterStroke m_stroke;
    spectral::SpectralFilterSettings m_drawn;
    bool m_hasDrawn = false;
    bool m_sweep = false;
    int32_t m_scrollX = 10000, m_levelZoom = 600, m_gainZoom = 500, m_volume = 0;
    float m_anchorBin = 1;
    float m_smin = 1, m_smax = 1;
    char m_tipBuffer[256] = {};
};

// The string of a control's tool tip, 0 for none.
UINT SpectralFilterToolTipString(UINT controlId);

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
