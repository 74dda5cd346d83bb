// The loop finder "Rizi Vovada" (template 2866): the selected object's waveform with the loop
// range, tap tempo along with playback (T or the "Tap tempo" button), the tempo and beats fields
// and fader, the onset-snapping buttons, and the closing actions: OK gives the arrangement the
// tempo and moves the object onto a bar; "Couper" makes it the range (looping on demand). GUI
// thread; the play cursor update reaches the open dialog through FollowLoopFinderView.
#pragma once

#include "DspNew/LoopFinder.h"
#include "WOXRuviBeautyDialog.h"
#include "project/Forward.h"

#include <afxwin.h>

#include <cstdint>
#include <vector>

#define IDD_LOOP_FINDER 2866

void RegisterLoopFinderDialogTemplate();

class CFindBPM : public CWOXRuvi_BeautyDialog {
public:
    CFindBPM(ProjektInfo* project, PlayListEntry* object, ProjektInfo* arrangement, CWnd* parent);
    ~CFindBPM() override;

    float Tempo() const { return m_tempo; }
    int32_t Start() const { return m_start; }
    int32_t End() const { return m_end; }
    void Follow(int32_t position, int32_t span);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnToolTipNeedText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void Tap();
    void PlayOrStop();
    void StopPlaying();
    bool Playing() const;
    void ShowTapTempo(int32_t beats, double ms);
    void ShowTempo(const char* format);
    int32_t ReadBeats();
    void TempoEdited();
    void BeatsEdited();
    void Snap(UINT id);
    void CutRange();
    void ChangeObjectTempo(int32_t mode);
    void EndTaps();
    void SetHint(const char* text);
    void Range(int32_t start, int32_t end);
    void RedrawWave();
    CRect WaveRect();
    loopfinder::Samples Samples() const;
    int32_t PositionAt(int x);

    ProjektInfo* m_project;
    PlayListEntry* m_object;
    ProjektInfo* m_arrangement;
    float m_tempo = 120.0f;
    int32_t m_beats = 4;
    int32_t m_rate = 44100;
    int32_t m_start = 0, m_end = 0;
    int32_t m_viewStart = 0, m_viewEnd = 0;
    BOOL m_makeLoop = FALSE;
    BOOL m_hintsHidden = FALSE;
    loopfinder::TapSequence m_taps;
    std::vector<int16_t> m_values;
    int32_t m_channels = 1;
    char m_tipBuffer[256] = {};
};

// The string of a control's tool tip (0: the control has none).
UINT LoopFinderToolTipString(UINT controlId);

// The document's 33427: the dialog on the first selected audio object, and what it hands back.
void OpenLoopFinder(ProjektInfo* arrangement);
// Keeps the open dialog's view on the play position (the play cursor update's hook).
void FollowLoopFinderView(ProjektInfo* project, int32_t position);
// Connects the play cursor update to the loop finder (start-up).
void RegisterLoopFinder();
