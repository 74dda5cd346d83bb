// The arrangement page of the project properties until the object editing dialogs bring their
// own: the eleven values the properties dialog fills and reads, the loop check that writes the
// arrangement's loop-off flag, Enter and Escape handed to the whole dialog; and the removal of
// tracks from the end of an arrangement.
#pragma once

#include "WOXRuviBeautyDialog.h"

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
#define IDC_ARR_NO_LOOP 2434

// The ids of the eight track-count radios and of the two level radios, in order.
extern const int kArrangementTrackRadioIds[8];
extern const int kArrangementLevelRadioIds[2];

// Registers template 1094 (once).
void RegisterArrangementPageTemplate();

class CArrangementProperties : public CWOXRuvi_BeautyDialog {
    DECLARE_DYNAMIC(CArrangementProperties)
public:
    CArrangementProperties(const char* name, const char* folder, CWnd* parent = nullptr);

    // The arrangement whose loop-off flag the loop check shows and writes (null: none).
    void SetArrangement(ProjektInfo* arrangement) { m_pArrangement = arrangement; }
    BOOL CreatePage(CWnd* parent);

    int m_nTrackChoice = 1;
    int m_nLevelChoice = 0;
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

private:
    ProjektInfo* m_pArrangement = nullptr;
    int m_bNoLoop = 0;
};

// Removes the tracks from the arrangement's first to its last marked track (the caller sets both);
// the marked range and the shown tracks are kept inside the tracks that remain. The number of
// tracks removed; 0 for a null arrangement, a wave project, or a range outside its tracks. An
// arrangement always keeps one track.
int32_t RemoveTracks(ProjektInfo* arrangement, int mode, int a, int b, int c);
