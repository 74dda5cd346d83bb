// The new-project dialog shown at start and by the new-project commands: open a recent or demo
// movie list (or one of its movies), or start a new project with a name, a photo display length,
// a disc kind, a video format preset, a picture aspect and a date. It leaves its outcome in the
// caller's request and in the new-arrangement defaults; the caller creates or opens the project.
#pragma once

#include "dialogs/ProjectDateField.h"

#include "WOXComboBox.h"
#include "WOXMenuTemplate.h"
#include "WOXRuviBeautyDialog.h"

#include "model/records/ProjektInfo.h"

#include <afxtempl.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CImageList;

#define IDD_NEW_PROJECT 2839
#define IDC_NP_OPEN_EXISTING 7301
#define IDC_NP_CREATE_NEW 7302
#define IDC_NP_THIRD_CHOICE 9033
#define IDC_NP_OLD_PROJECTS 2211
#define IDC_NP_BROWSE 7300
#define IDC_NP_NAME 2156
#define IDC_NP_SLIDE_LENGTH 2155
#define IDC_NP_SLIDE_UNIT 4308
#define IDC_NP_AUTO_CROSSFADE 2154
#define IDC_NP_16_9 6907
#define IDC_NP_DISC_KIND 2212
#define IDC_NP_PRESETS 2213
#define IDC_NP_FULL_VIEW 7303
#define IDC_NP_OWN_FOLDER 7270
#define IDC_NP_OWN_FOLDER_TEXT 2158
#define IDC_NP_DATE_EDIT 7650
#define IDC_NP_DATE_DISPLAY 7943
#define IDC_NP_DONT_SHOW 2157
#define IDC_NP_SHOW_VIDEO 103
// The intro-video menu and the name of its look among the description's control templates.
#define IDM_NP_INTRO_VIDEOS 7447
#define NP_INTRO_MENU_TEMPLATE "WOX_MENU_PROPERTIES"
#define IDC_NP_VIDEO_QUESTION 2250
#define IDC_NP_VIDEO_EXTRA 2251
#define IDC_NP_DEMO 7021
#define IDC_NP_WELCOME 7049
#define IDC_NP_INTRO_TEXT 7591
#define IDC_NP_TITLE_X 4283

#define IDS_NP_PLACEHOLDER 3555   // " ----- "
#define IDS_NP_CUSTOM_PRESET 8241 // "Personnalisé"
#define IDS_NP_SECONDS 8935
#define IDS_NP_FRAMES 1962
#define IDS_NP_WELCOME 9310
#define IDS_NP_NAME_IN_USE 7382
#define IDS_NP_FOLDER_NOT_EMPTY 7332
#define IDS_NP_YES 1638
#define IDS_NP_NO 1940
#define IDS_NP_BROWSE_TITLE 1526
#define IDS_NP_BROWSE_FILTER 8376
#define IDS_NP_MODIFIED_ON 7449

// Bit value of "NewProjDlgFlags": the full view.
#define NEWPROJ_FLAG_FULL_VIEW 0x2
// Main-window command that opens the default demonstration project.
#define ID_OPEN_DEFAULT_DEMO_PROJECT 35156u

struct ArrangementPreset {
    uint32_t nameId;
    const char* name;
    int32_t width;
    int32_t height;
    double aspect;
    double frameRate;
    int32_t isHD;
};
constexpr int kArrangementPresetCount = 10;
extern const ArrangementPreset ArrangementPresetTable[kArrangementPresetCount];

struct DiscKindMenuEntry {
    UINT command;
    UINT stringId;
};
constexpr int kDiscKindMenuMapCount = 9;
extern const DiscKindMenuEntry DiscKindMenuMap[kDiscKindMenuMapCount];
// Menu 1121, in order.
constexpr int kDiscKindMenuCount = 6;
extern const UINT DiscKindMenuCommands[kDiscKindMenuCount];

struct NewProjectRequest {
    char path[260];
    char unused[260];
    int32_t unusedInt;
    int32_t keepDiscProjectName;
    int32_t unusedInts[2];
    ProjectDateBlock date;
};
// A request as the callers give it: zeros, keepDiscProjectName 1, no date.
void InitNewProjectRequest(NewProjectRequest* request);

// Makes the dialog's template and its intro-video menu known (once; the dialog does it itself).
void RegisterNewProjectTemplate();

// The display text of a preset: its string when that loads non-empty, else its built-in text.
std::string PresetDisplayText(const ArrangementPreset& preset);
// The first preset matching the size exactly, the aspect within 1e-6 and the frame rate within
// 1e-4; -1 when none does.
int FindMatchingPreset(int32_t width, int32_t height, double aspect, double frameRate);
// The leading decimal digits of the text (none: 0), negative when counting frames.
int32_t ParseSlideLengthText(const char* text, bool frames);

// The entries of the old-projects list: each with its path and whether it is an indented movie.
struct OldProjectEntry {
    std::string path;
    bool movie = false;
};
// The movies of a movie list (".MFI"): "COMMON"/"Movies" movies, "Movie%ld"/"Moviefile", as far
// as sections of the file exist; empty names and files that do not exist are left out.
std::vector<std::string> ReadMovieListMovies(const char* path);
// The list: recent movie lists without their movies; when there is none, the demonstration
// movie lists of the shared content folder (the "DemoDefault" file alone when it exists, else
// "_Demo\", "__Demo\", "Demo\") each followed by its movies.
std::vector<OldProjectEntry> CollectOldProjects(const std::vector<std::string>& recentFiles,
                                                const char* contentFolder, const char* demoDefault);

// The tool tip of an old-projects entry: its path, and when the file's last write time can be
// read a line break, "Modifié le :", a blank and that date in the short date form ("%x").
std::string OldProjectToolTipText(const char* path);

class CNewProjDefSetDlg : public CWOXRuvi_BeautyDialog, public CWOX_MenuListener {
    DECLARE_DYNAMIC(CNewProjDefSetDlg)
public:
    CNewProjDefSetDlg(char* resultBuffer, NewProjectRequest* request, CWnd* parent);
    ~CNewProjDefSetDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    bool OnControlToolTipText(const CWOX_Sender& sender, const char* name,
                              WOXToolTipRequest* request) override;
    // After the skinned dialog's own reading: the control template "WOX_MENU_PROPERTIES" of the
    // description, when it has one, becomes the intro-video menu's style record as a whole.
    void OnDescriptionLoaded(const CWOX_Sender& sender, CWOXIniFileReader* description,
                             CWOXControlTemplateCacheEntry* controlTemplates,
                             CWOXControlTemplateCacheEntry* dialogControlTemplates) override;
    // The intro-video menu's style record.
    const WOXMenuTemplate& GetIntroMenuStyle() const { return m_introMenuStyle; }
    // The old-projects drop-down's entries with their file-type icons: the icon 16×16, vertically
    // centred, 2 pixels from the left (20 for a movie entry), the text behind it, in the drop-down
    // menu's colours. Nothing (false) without the icon list or for another menu.
    bool OnMenuDrawItem(const CWOX_Sender& sender, int index, UINT commandId, CDC* dc,
                        const CRect& rect) override;
    // The file-type icons of the old-projects list; null when they could not be loaded.
    CImageList* GetFileTypeIcons() const { return m_pIcons; }
    CWOX_ComboBox& GetOldProjectsCombo() { return m_oldProjects; }

    const CString& GetName() const { return m_strName; }
    int GetChoice() const { return m_nChoice; }
    bool CountsFrames() const { return m_bFrames; }
    ProjectDateField& GetDateField() { return m_date; }
    // The paths of the old-projects list, by combo index (empty for the browsed entry).
    std::vector<std::string> OldProjectPaths() const;
    const CMap<int, int, int, int>& MovieEntries() const { return m_movieEntries; }

    afx_msg void OnOpenExisting();
    afx_msg void OnCreateNew();
    afx_msg void OnThirdChoice();
    afx_msg void OnFullView();
    afx_msg void OnOldProjectChanged();
    afx_msg void OnBrowse();

protected:
    afx_msg void OnShowVideo();
    afx_msg void OnDemo();
    afx_msg void OnTitleX();
    afx_msg void OnDiscKindChanged();
    afx_msg void OnNameSetFocus();
    afx_msg void OnNameUpdate();
    afx_msg void OnDateSetFocus();
    afx_msg void OnDateKillFocus();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void EnableItems(const int* ids, int count, bool enable);
    int AddEntry(const char* path, int flags);
    void FillOldProjects();
    void FillDiscKinds();
    void FillPresets();
    void SuggestName();
    CString RememberKey() const;
    bool LoadSkin(bool small);

    ProjectDateField m_date;
    CString m_strName;
    CString m_strSlideLength;
    // The paths the old projects' entries point to (their item data). Held by the dialog rather
    // than freed from the list, whose entries may be gone before the dialog hears WM_DESTROY;
    // declared before the lists so that it outlives their windows.
    std::deque<std::string> m_oldProjectPaths;
    CWOX_ComboBox m_presets;
    CWOX_ComboBox m_oldProjects;
    CWOX_ComboBox m_discKinds;
    int m_nChoice = 1;
    int m_b16to9 = 0;
    int m_bAutoCrossfade = 0;
    bool m_bFrames = false;
    char* m_pResult = nullptr;
    char m_szBrowsed[260] = {};
    NewProjectRequest* m_pRequest = nullptr;
    int m_bNameEdited = 0;
    CMap<int, int, int, int> m_movieEntries;
    WOXMenuTemplate m_introMenuStyle; // flags 5, 10, heights 11, 11, grey, three dark greens, 17
    CImageList* m_pIcons = nullptr;
    bool m_bInitialised = false;
};

// Runs the dialog: 1 a new project is to be created, -1 the existing file in the request's path
// is to be opened, 0 cancelled.
int ShowNewProjectDialog(NewProjectRequest* request);
// Opens the path ShowNewProjectDialog answered -1 for: the arrangement, or null.
ProjektInfo* OpenStartProjectFile(const char* path);
