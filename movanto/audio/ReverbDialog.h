// The reverb settings dialog "Effet réverbération" (dialog 1649): reverb time, intensity, room size
// and sound colour of the aux bus reverb, with a painted picture of the decay. The reverb changes
// while the dialog is open; Cancel puts back the settings it found.
#pragma once

#include "audio/AudioWindowHooks.h"
#include "audio/Forward.h"
#include "model/records/RealTimeEffectBlocks.h"

#include <afxwin.h>

#include <cstdint>

#define IDD_REVERB_DIALOG 1649

// Controls of the dialog.
#define IDC_ECHO_TEST 103
#define IDC_ECHO_HELP 57670
#define IDC_ECHO_TIME_GROUP 257
#define IDC_ECHO_TIME 258
#define IDC_ECHO_TIME_BAR 259
#define IDC_ECHO_TIME_1000 260
#define IDC_ECHO_TIME_500 261
#define IDC_ECHO_TIME_200 262
#define IDC_ECHO_BPM 269
#define IDC_ECHO_INTENSITY_GROUP 263
#define IDC_ECHO_INTENSITY 264
#define IDC_ECHO_INTENSITY_BAR 265
#define IDC_ECHO_INTENSITY_95 266
#define IDC_ECHO_INTENSITY_80 267
#define IDC_ECHO_INTENSITY_50 268
#define IDC_ECHO_REVERB_GROUP 632
#define IDC_ECHO_ROOM 636
#define IDC_ECHO_ROOM_BAR 635
#define IDC_ECHO_COLOUR 638
#define IDC_ECHO_COLOUR_BAR 633
#define IDC_ECHO_MODE_GROUP 270
#define IDC_ECHO_MODE_FIRST 502 // 502 ... 506: modes 0 ... 4
#define IDC_ECHO_MODE_LAST 506

// Texts of the dialog (resources/strings/audio_effects_rt.tsv).
#define IDS_ECHO_FIRST 16490
#define IDS_ECHO_CAPTION 16490
#define IDS_ECHO_COUNT 30 // 16490 ... 16519

// Picture of the decay, in client pixels of the dialog.
#define ECHO_PICTURE_LEFT 40
#define ECHO_PICTURE_TOP 250
#define ECHO_PICTURE_RIGHT 440
#define ECHO_PICTURE_BOTTOM 350
#define ECHO_DIALOG_MIN_HEIGHT 387

class CEcho : public CDialog {
public:
    // Intensity and time start from the values of the last dialog closed with OK.
    explicit CEcho(UINT templateId = IDD_REVERB_DIALOG, CWnd* parent = nullptr);

    EchoRecord* m_pEchoRecord = nullptr; // null: opened without one
    int32_t m_Intensity = 0;             // percent
    int32_t m_Time = 0;                  // ms
    int32_t m_Mode = 0;
    float m_ColourPosition = 0.0f;    // 100 - damping x 100
    float m_RoomPosition = 0.0f;      // 50 - room size
    ReverbState* m_pReverb = nullptr; // null: the reverb controls are disabled

    // The dialog's picture into a device context whose origin is the client's.
    void DrawPicture(HDC hdc);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnPaint();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnTimeChange();
    afx_msg void OnIntensityChange();
    afx_msg void OnBpmKillFocus();
    afx_msg void OnRoomKillFocus();
    afx_msg void OnColourKillFocus();
    afx_msg void OnTimeButton(UINT id);
    afx_msg void OnIntensityButton(UINT id);
    afx_msg void OnModeButton(UINT id);
    afx_msg void OnTest();

    DECLARE_MESSAGE_MAP()

private:
    bool ReverbMode() const { return m_Mode == ECHO_MODE_REVERB && m_pReverb; }
    int TimeMaximum() const { return m_Mode == ECHO_MODE_REVERB ? 10000 : 2000; }
    void RebuildReverb();
    void Repaint();
    void SetText(int id, const char* format, double value);
    void SetNumber(int id, long value);
    long ReadInteger(int id) const;
    double ReadReal(int id) const;
    void ShowRoom();
    void ShowColour();
    void SetTimeBar();

    bool m_bInitialising = false; // our own writes into the fields while the dialog starts
};

// The dialog's template, built from its texts and registered under its id.
void RegisterReverbDialogTemplate(UINT templateId = IDD_REVERB_DIALOG);

// Runs the dialog for the template on the record's time, level and mode and the reverb. On
// IDCANCEL the reverb's room size, time, dry fraction and damping are put back and the reverb is
// rebuilt. The modal result, -1 when the dialog cannot be made.
INT_PTR OpenReverbDialog(UINT templateId, EchoRecord* echoRecord, ReverbState* reverb);
