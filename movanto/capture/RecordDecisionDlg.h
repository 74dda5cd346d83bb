// The two choices that start a recording or a disc copy: "Sélection de la source d'enregistrement"
// (analogue or digital video, sound, the screen) and "Assistant de copie de disque" (copy, shrink,
// analogue copy). Each answers a choice code, keeps it in the settings on OK, and its opener sends
// the choice's command to the main window.
#pragma once

#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"

#include <cstdint>

#define IDD_RECORD_DECISION 911
#define IDD_COPY_DECISION 2871

// Buttons of the source choice.
#define IDC_RECDEC_ANALOG 1014
#define IDC_RECDEC_DIGITAL 1015
#define IDC_RECDEC_AUDIO 1017
#define IDC_RECDEC_CLOSE_AUDIO 1020
#define IDC_RECDEC_PLAYOUT 1021
#define IDC_RECDEC_DV_MPEG 1266
#define IDC_RECDEC_SCREENCAP 1267
#define IDC_RECDEC_HDV 6351
#define IDC_RECDEC_DV_MPEG_CHECK 5764
#define IDC_RECDEC_ANALOG_ALT 7216
// Buttons of the copy choice.
#define IDC_COPYDEC_COPY 2285
#define IDC_COPYDEC_SHRINK 2286
#define IDC_COPYDEC_ANALOG 5735

// The command a source choice starts; 0 for a choice that starts nothing (256 among them: its
// command has no handler, so it is logged and nothing is sent).
UINT RecordChoiceCommand(int32_t choice);
// The command a copy choice starts.
UINT CopyChoiceCommand(int32_t choice);
// The choice a button of the source dialog makes, given the choice before it (-1: not a choice).
int32_t RecordChoiceOfButton(int id, int32_t before, bool analogueAlternative);

class CRecordDecisionDlg : public CWOXRuvi_BeautyDialog {
public:
    explicit CRecordDecisionDlg(CWnd* parent = nullptr);
    int32_t Choice() const { return m_choice; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int32_t m_choice = 0;
};

class CCopyDecisionDlg : public CWOXRuvi_BeautyDialog {
public:
    explicit CCopyDecisionDlg(CWnd* parent = nullptr);
    int32_t Choice() const { return m_choice; }
    virtual void ChooseCopy();
    virtual void ChooseShrink();
    virtual void ChooseAnalogueCopy();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int32_t m_choice = 1;
};

// Registers templates 911 and 2871 once.
void RegisterDecisionDialogTemplates();
// Runs the source choice and sends its command to the main window on OK.
void ChooseRecordingSource();
// Runs the copy choice and sends its command to the main window on OK.
void ChooseDiscCopyMode();
