// The arrangement page of the project properties: the name, folder and video configuration of
// the project chosen from the table of standards, and, where the page's description provides the
// controls, the sample rate with its scroll bar and presets, the grid settings and the loop
// switch; Enter and Escape handed to the whole dialog. Also the grid settings dialog, the redraw
// of objects whose sample carries flag 0x20, and the removal of tracks from the end of an
// arrangement.
#pragma once

#include "WOXComboBox.h"
#include "WOXDialogItemHelpers.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXScrollBar.h"

#include <afxdialog.h>

#include <cstdint>

struct ProjektInfo;

#define IDD_ARRANGEMENT_PROPERTIES 1094
#define IDC_ARR_TRACKS_FIRST 876 // radio group of the track counts (876 .. 883 minus 882)
#define IDC_ARR_LEVEL_FIRST 882  // radio group of the level choice
#define IDC_ARR_NAME 865
#define IDC_ARR_FOLDER 875
#define IDC_ARR_USE_AS_DEFAULT 889
#define IDC_ARR_AUTOSAVE 995
#define IDC_ARR_FRAME_RATE 2208
#define IDC_ARR_HEIGHT 2207
#define IDC_ARR_WIDTH 2206
#define IDC_ARR_ASPECT 3868
#define IDC_ARR_16_9 6907
#define IDC_ARR_NO_LOOP 2434 // ticked: the arrangement plays in a loop
#define IDC_ARR_VIDEO_MODES 2205
#define IDC_ARR_BROWSE_FOLDER 874
#define IDC_ARR_GRID_SETTINGS 890
#define IDC_ARR_PROGRAM_SETTINGS 399
#define IDC_ARR_SETTINGS_PAGE 834
#define IDC_ARR_FRAME_COMMAND 401
#define IDC_ARR_SAMPLE_RATE 2335
#define IDC_ARR_RATE_PRESET_FIRST 2336 // 2336 .. 2340: 48000, 44100, 32000, 22050, 11025 Hz
#define IDC_ARR_RATE_SCROLL 2341

// The page's templates: 865 for the project properties, 3953 for the resolution correction of a
// source file (description "SizePosFilmRes.ini").
#define IDD_ARRANGEMENT_PAGE 865
#define IDD_SIZE_POS_FILM_RES 3953

#define IDD_GRID_SETTINGS 867
#define IDC_GRID_ON 897
#define IDC_GRID_SNAP_FIRST 906  // 906, 907, 908, 909, 910
#define IDC_GRID_FORMAT_FIRST 898 // 898 .. 905

// The ids of the eight track-count radios and of the two level radios, in order.
extern const int kArrangementTrackRadioIds[8];
extern const int kArrangementLevelRadioIds[2];

// The command-update handlers of every child control with an id, once.
void RunChildCommandUpdates(CWnd* window);

// Registers templates 1094 and 867 (once).
void RegisterArrangementPageTemplate();

namespace arrangementpage {

// The sample rate of the rate edit's text after the focus left it: clamped to 6000 .. 48000;
// true when the text has to be rewritten.
bool ClampTypedRate(const char* text, long* rate);
// The rate the scroll bar shows at a position, and the position of a rate.
long RateOfScrollPosition(int position);
int ScrollPositionOfRate(long rate);
// The index of the first offered combo entry (records with a string id, in table order) whose
// record has the size, an aspect within 1e-6 and a frame rate within 1e-4; -1 for none.
int FindOfferedVideoMode(int32_t width, int32_t height, double aspect, double frameRate);
// The table index behind an offered entry; -1 outside.
int OfferedVideoModeRecord(int entry);

// The grid settings' radio choices from and to the model's values.
int SnapChoiceOfMode(int32_t snapMode);       // 5 -> 0, 4 -> 1, 6 -> 2, 2 -> 4, others 1
int32_t SnapModeOfChoice(int choice);          // the inverse; -1 for a choice without a mode
int FormatChoiceOfTimeFormat(int32_t format);  // 1 -> 0, 2 -> 1, 3, 12 .. 16 -> 2, 9 -> 3, ...
int32_t TimeFormatOfChoice(int choice);        // 0 -> 1, ... 7 -> 11; -1 outside

// The program-wide snap mode the grid settings choose (6 at start).
int32_t GetGlobalSnapMode();
void SetGlobalSnapMode(int32_t mode);

} // namespace arrangementpage

class CArrangementProperties : public CWOXRuvi_BeautyDialog {
    DECLARE_DYNAMIC(CArrangementProperties)
public:
    CArrangementProperties(const char* name, const char* folder, CWnd* parent = nullptr,
                           UINT templateId = IDD_ARRANGEMENT_PAGE);
    CArrangementProperties(CWnd* parent, const char* name, const char* folder, UINT templateId);
    ~CArrangementProperties() override;

    // The arrangement the page shows and changes (the current arrangement at construction).
    void SetArrangement(ProjektInfo* arrangement) { m_pArrangement = arrangement; }
    ProjektInfo* GetArrangement() const { return m_pArrangement; }
    BOOL CreatePage(CWnd* parent);
    // The description file the page applies.
    const char* DescriptionFile() const;
    CWOX_ComboBox& VideoModes() { return m_videoModes; }

    // Fills the combo from the table and selects the entry of the texts (or, with empty texts,
    // the default standard's 4:3 record, filling the texts from it).
    void FillVideoModeCombo();
    // The texts from a table record.
    void FillFromVideoMode(int record);
    // The grid settings dialog for the arrangement; its result.
    INT_PTR RunGridSettings();

    int m_nTrackChoice = -1;
    int m_nLevelChoice = -1;
    CString m_strName;
    CString m_strFolder;
    int m_bUseAsDefault = 0;
    int m_bAutoSave = 0;
    CString m_strFrameRate;
    CString m_strHeight;
    CString m_strWidth;
    CString m_strAspect;
    int m_b16to9 = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL ContinueModal() override;

protected:
    afx_msg void OnTrackChoiceShortcut();
    afx_msg void OnBrowseFolder();
    afx_msg void OnGridSettings();
    afx_msg void OnProgramSettings();
    afx_msg void OnProgramSettingsPage();
    afx_msg void OnFrameCommand();
    afx_msg void OnNothing();
    afx_msg void OnVideoModeChosen();
    afx_msg void OnRatePreset(UINT id);
    afx_msg void OnUpdateRatePreset(CCmdUI* ui);
    afx_msg void OnUpdateRateScroll(CCmdUI* ui);
    afx_msg void OnRateLeft();
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void RunCommandUpdates();
    void ShowRate(long rate);
    long RateInEdit() const;

    ProjektInfo* m_pArrangement = nullptr;
    UINT m_nTemplateId = IDD_ARRANGEMENT_PAGE;
    int m_bLoop = 0;
    CWOX_ComboBox m_videoModes;
    UINT_PTR m_nUpdateTimer = 0;
    int m_bUpdatePending = 0;
    int m_reserved[2] = {0, 0};
    CWOX_ScrollBar m_rateScroll;
    SIZE m_lastSize{0, 0};
};

// The grid settings: the grid switch, the snap mode and the time display format.
class CGridSettings : public CDialog {
public:
    explicit CGridSettings(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;

    int m_bGridOn = 0;
    int m_nSnap = -1;
    int m_nFormat = -1;
};

// The needs-redraw flag on every object whose sample has flag 0x20, then the arrangement's dirty
// track views drawn; the second does it for every arrangement of the program.
void RedrawObjectsWithSampleFlag20(ProjektInfo* arrangement);
void RedrawObjectsWithSampleFlag20InAll();

// Removes the tracks from the arrangement's first to its last marked track (the caller sets both);
// the marked range and the shown tracks are kept inside the tracks that remain. The number of
// tracks removed; 0 for a null arrangement, a wave project, or a range outside its tracks. An
// arrangement always keeps one track.
int32_t RemoveTracks(ProjektInfo* arrangement, int mode, int a, int b, int c);
