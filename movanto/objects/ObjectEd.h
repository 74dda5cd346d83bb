// The object properties dialog: what the program knows about an object and its source file
// (name, comment, durations, resolution, rate, file size and date, the file's software and rights
// notes, the import module), with the name, the comment, the picture aspect ratio, the playback
// rate of audio and the interlace settings of video to edit. Its pages sit in a tab control; the
// aspect ratio and the interlace settings can go to the other selected objects on OK, and a
// changed interlace setting to every object that plays the same file. GUI thread.
#pragma once

#include "objects/BasePrevNextDialog.h"

#include "WOXRuviBeautyDialog.h"
#include "WOXTabCtrl.h"

#include <afxtempl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// Templates.
#define IDD_OBJECT_ED 2868
#define IDD_OBJECT_ED_INFORMATION 2869
#define IDD_OBJECT_ED_TEMPO 2870
#define IDD_OBJECT_ED_INTERLACE 1134

// The dialog's controls.
#define IDC_OBJECT_ED_TABS 2266
#define IDC_OBJECT_ED_TAB_FIRST 4845
#define IDC_OBJECT_ED_TAB_SECOND 4846
#define IDC_OBJECT_ED_FRAME 1248

// The information page's controls.
#define IDC_OBJED_FOREGROUND_COLOUR 283
#define IDC_OBJED_BACKGROUND_COLOUR 284
#define IDC_OBJED_FILE_NAME 334
#define IDC_OBJED_RIGHTS 335
#define IDC_OBJED_SOFTWARE 337
#define IDC_OBJED_NAME 532
#define IDC_OBJED_COMMENT 533
#define IDC_OBJED_RESOLUTION 534
#define IDC_OBJED_RATE 535
#define IDC_OBJED_RESOLUTION_LABEL 536
#define IDC_OBJED_RATE_LABEL 537
#define IDC_OBJED_FILE_DURATION 540
#define IDC_OBJED_OBJECT_DURATION 542
#define IDC_OBJED_MODULE 543
#define IDC_OBJED_SIZE 545
#define IDC_OBJED_DATE 546
#define IDC_OBJED_SAMPLE_RATE_LABEL 548
#define IDC_OBJED_SAMPLE_RATE_UNIT 549
#define IDC_OBJED_SCENE_LABEL 550
#define IDC_OBJED_SCENE 551
#define IDC_OBJED_ASPECT_LABEL 3954
#define IDC_OBJED_ASPECT 3955
#define IDC_OBJED_SAMPLE_RATE 3956
#define IDC_OBJED_BITRATE_LABEL 7176
#define IDC_OBJED_BITRATE 7177
#define IDC_OBJED_TAKE_LABEL 8581
#define IDC_OBJED_TAKE 8582

// The tempo page's buttons.
#define IDC_OBJED_DOUBLE_TEMPO 2267
#define IDC_OBJED_HALF_TEMPO 2268
#define IDC_OBJED_RESET_TEMPO 387

// The interlace page's radio buttons.
#define IDC_OBJED_PROGRESSIVE 1256
#define IDC_OBJED_TOP_FIELD 1257
#define IDC_OBJED_BOTTOM_FIELD 1258
#define IDC_OBJED_NO_DEINTERLACE 1259
#define IDC_OBJED_DEINTERLACE_1 1260
#define IDC_OBJED_DEINTERLACE_3 1261
#define IDC_OBJED_DEINTERLACE_2 1262
#define IDC_OBJED_AUTO_DEINTERLACE 5923

// Texts.
#define IDS_OBJED_TAB_INFORMATION 3601
#define IDS_OBJED_TAB_TEMPO 3602
#define IDS_OBJED_TAB_INTERLACE 3603
#define IDS_OBJED_INTERLACE_QUESTION 6546
#define IDS_OBJED_INTERLACE_YES 6547

// Page set and change set bits.
#define OBJED_PAGE_INFORMATION 0x1
#define OBJED_PAGE_INTERLACE 0x2
#define OBJED_PAGE_TEMPO 0x4
#define OBJED_CHANGED_ASPECT 0x1
#define OBJED_CHANGED_INTERLACE 0x2

// The kinds the dialog steps through and offers its settings to.
#define OBJED_KIND_MASK 0x12010u

// ple_InterlaceMode: the field order in the low four bits, automatic processing in bit 0x10.
#define OBJED_FIELD_ORDER_MASK 0x0Fu
#define OBJED_AUTO_DEINTERLACE 0x10u

// The playback rate of audio objects the page takes.
#define OBJED_MIN_SAMPLE_RATE 6000
#define OBJED_MAX_SAMPLE_RATE 48000

// The information record's comment: 512 bytes of the media file's reader description.
#define OBJED_MEDIA_COMMENT_OFFSET 1472
#define OBJED_MEDIA_COMMENT_SIZE 512
#define OBJED_NAME_CHARS 29

struct VideoStreamInfo;

namespace objected {

// The source project's file: its folder and name joined (the name alone without folder).
std::string SourceFilePath(const ProjektInfo* source);
// The comment text of the media information record (empty without one).
std::string MediaInfoComment(const ProjektInfo* source);
// Whether the interlace settings can be edited: the source's reader is one of the import modules
// that take them.
bool IsInterlaceEditable(const ProjektInfo* source);
// The name of the import module that reads the source ("" when no module answers).
std::string ImportModuleName(const ProjektInfo* source);
// The reader's stream description; false without reader or when it gives none.
bool GetStreamInfo(const ProjektInfo* source, VideoStreamInfo* info);
// The radio groups of a stored mode and the mode of two groups (first: 0 progressive, 1 top field
// first, 2 bottom field first; second: 4 automatic, else 0).
void InterlaceGroupsOfMode(uint8_t mode, int* fieldOrder, int* processing);
uint8_t InterlaceModeOfGroups(int fieldOrder, int processing);

} // namespace objected

// A page: its object, its change set, and its last client size (its controls move by half the
// change).
class CObjectEdPage : public CWOXRuvi_BeautyDialog {
public:
    CObjectEdPage(UINT templateId, PlayListEntry* object);
    // Makes the page a child of the tab control; false when it cannot be made.
    bool CreatePage(CWnd* parent);
    int GetChanges() const { return m_changes; }
    PlayListEntry* GetObject() const { return m_object; }
    // Whether the page's skin description was applied.
    bool IsSkinned() const { return m_skinned; }

protected:
    // Applies the page's skin description; FALSE when it cannot be loaded.
    BOOL LoadPageSkin(const char* file);

    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    SIZE m_lastSize{0, 0};
    PlayListEntry* m_object = nullptr;
    int m_changes = 0;
    UINT m_templateId = 0;
    bool m_skinned = false;
};

// General information, name, comment, aspect ratio and the playback rate of audio.
class CObjectEdPage1 : public CObjectEdPage {
public:
    explicit CObjectEdPage1(PlayListEntry* object);
    BOOL OnInitDialog() override;
    // The variant of a control's template text (the texts are read once, at the first exchange).
    std::string Variant(int controlId, char key) const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnForegroundColour();
    afx_msg void OnBackgroundColour();
    afx_msg void OnSampleRateKillFocus();
    DECLARE_MESSAGE_MAP()

private:
    void Show();
    bool Save(CDataExchange* dx);
    void SetText(int id, const std::string& text);
    std::string Text(int id) const;

    std::map<long, std::string> m_templates;
    bool m_firstTime = true;
};

// Tempo of a sound object: its own tempo, the adaptation the arrangement plays it with and the
// tempo it plays at; the buttons double, halve or reset the adaptation at once (Annuler gives
// the object back as it was).
class CObjectEdPage2 : public CObjectEdPage {
public:
    explicit CObjectEdPage2(PlayListEntry* object);
    BOOL OnInitDialog() override;
    // Annuler: the object's tempo adaptation as the page found it.
    void RestoreTempo();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDoubleTempo();
    afx_msg void OnHalfTempo();
    afx_msg void OnResetTempo();
    DECLARE_MESSAGE_MAP()

private:
    void ScaleTempo(double by);
    CString m_texts[21];
    double m_tempoValues[2] = {0.0, 0.0};
    float m_factorAtOpen = -1.0f; // the tempo factor the page found (-1: not yet opened)
};

// Interlace and deinterlacing.
class CObjectEdPage3 : public CObjectEdPage {
public:
    explicit CObjectEdPage3(PlayListEntry* object);
    BOOL OnInitDialog() override;
    bool IsEditable() const { return m_editable; }

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    bool m_editable = false;
    int m_fieldOrder = 0;
    int m_processing = 0;
};

class CObjectEd : public CObjectPrevNextDialog, public CWOX_TabCtrlListener {
public:
    // The object: the first selected object of the current arrangement.
    CObjectEd();
    ~CObjectEd() override;

    BOOL OnInitDialog() override;
    void ApplyToObject(PlayListEntry* other) override;
    BOOL HasChanges() override { return m_changes != 0 ? TRUE : FALSE; }
    bool IsCandidate(PlayListEntry* object) override;

    void OnPaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& rect) override;

    PlayListEntry* GetShownObject() const { return m_object; }
    int GetPageSet() const { return m_pageSet; }
    int GetChanges() const { return m_changes; }
    int GetShownPage() const { return m_shownPage; }
    CObjectEdPage1& InformationPage() { return m_page1; }
    CObjectEdPage2& TempoPage() { return m_page2; }
    CObjectEdPage3& InterlacePage() { return m_page3; }
    CWOX_TabCtrl& Tabs() { return m_tabs; }
    // Shows the page of the tab index.
    void ShowTab(int index);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnControlAnnounced(const CWOX_Sender& sender, const char* section, const char* name, const RECT& placement,
                            DWORD flags, HWND* window, UINT* id, const void* templateRecord) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void SetUpTabs();

private:
    CWnd* PageOfTab(int index);

    PlayListEntry* m_object = nullptr;
    CWOX_TabCtrl m_tabs;
    CObjectEdPage1 m_page1;
    CObjectEdPage2 m_page2;
    CObjectEdPage3 m_page3;
    std::unique_ptr<struct WOXUniButtonTemplate> m_tabLook;
    int m_pageSet = 0;
    int m_tabCount = 0;
    int m_shownPage = -1;
    int m_changes = 0;
};

// Opens the dialog modally for the arrangement's current object; 0 without arrangement or object,
// else 1.
int ShowObjectProperties(ProjektInfo* arrangement);
// Offers to give every other object of the arrangement that plays the object's source project the
// object's interlace mode.
void CheckInterlaceFlagsForAllPLEsSamePI(ProjektInfo* arrangement, PlayListEntry* object);

// The document's object properties command and its photo and transition length commands.
#define IDM_OBJECT_PROPERTIES 33072
#define IDM_OBJECT_LENGTH 33509
#define IDM_TRANSITION_LENGTH 33510
// Gives the document the dialogs: the object properties command and the two length commands (the
// document's other transition commands keep the entry they had).
void RegisterObjectDialogs();
void UnregisterObjectDialogs();
