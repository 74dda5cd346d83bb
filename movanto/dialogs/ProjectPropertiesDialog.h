// The project properties: a tabbed skinned dialog with the arrangement page, the project
// information page and the movie page, and the application of its result to the arrangement,
// the new-project defaults, the video monitor and the views.
#pragma once

#include "dialogs/ArrangementPageServices.h"
#include "dialogs/EpisodeProperties.h"
#include "dialogs/VirtualProjectInformation.h"

#include "WOXRuviBeautyDialog.h"
#include "WOXButtonTemplate.h"
#include "WOXTabCtrl.h"

#include <cstdint>
#include <memory>

struct ProjektInfo;

#define IDD_PROJECT_PROPERTIES 1093
#define IDC_PROJECT_TABS 1169
#define IDS_TAB_PROPERTIES 3569
#define IDS_TAB_INFORMATION 104
#define IDS_ASK_ADJUST_MONITOR 3940
#define IDS_ADJUST 3938
#define IDS_DONT_ADJUST 3939

// Page set bits.
#define PROJECT_PAGE_ARRANGEMENT 0x1
#define PROJECT_PAGE_INFORMATION 0x2
#define PROJECT_PAGE_MOVIE 0x4

void RegisterProjectPropertiesTemplate();

// Enter and Escape on a page: on a page of a tab control the command goes to the tab control's
// parent (with the page's window as parameter); otherwise OK saves the page and closes it, and
// Cancel closes it.
void ForwardPageOK(CDialog* page);
void ForwardPageCancel(CDialog* page);
// The size routine of pages: while the remembered size has a zero side every child moves by half
// the difference of remembered and new size; nothing moves otherwise.
void CenterChildrenOnResize(CWnd* window, const SIZE& remembered, const SIZE& newSize);
// Whether the video monitor is to be adapted to the aspect.
bool AskAdjustVideoMonitorToAspect(ProjektInfo* arrangement, double aspect, bool silent);

// The track-count choice of a track count (-1 for other counts) and the reverse (-1 for other
// choices).
int TrackChoiceOfCount(int32_t count);
int32_t TrackCountOfChoice(int choice);

// Fills the arrangement page from the arrangement and the new-project defaults.
void FillArrangementPage(CArrangementProperties& page, const ProjektInfo* arrangement);
// Applies a confirmed arrangement page to the arrangement (mode 2: the name is the disc
// project's). Frame rates and aspects that cannot be read or lie outside their ranges are not
// taken, neither by the arrangement nor by the new-project defaults.
void ApplyArrangementPage(ProjektInfo* arrangement, const CArrangementProperties& page, int mode);
// Appends the missing tracks up to the count, or removes the tracks from the count up to the last
// one (an arrangement keeps one track); nothing for a count of 0 or less.
void SetArrangementTrackCount(ProjektInfo* arrangement, int32_t count);

class ProjectPropertiesDlg : public CWOXRuvi_BeautyDialog, public CWOX_TabCtrlListener {
    DECLARE_DYNAMIC(ProjectPropertiesDlg)
public:
    ProjectPropertiesDlg(CWnd* parent, const char* name, const char* folder, BYTE startTab, int mode);
    ~ProjectPropertiesDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL DestroyWindow() override;
    BOOL ContinueModal() override;
    virtual void UpdateControlsUI();

    CArrangementProperties& ArrangementPage() { return m_arrangementPage; }
    CVirtualProjectInformation& InformationPage() { return m_infoPage; }
    CEpisodeProperties& MoviePage() { return m_moviePage; }
    CWOX_TabCtrl& Tabs() { return m_tabs; }
    int GetPageSet() const { return m_nPageSet; }
    int GetShownIndex() const { return m_nShown; }
    // The page of a tab index (null for none).
    CWnd* PageOfTab(int index);
    void ShowSelectedPage();

    void OnPaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& rect) override;
    // The skin's "IDC_TAB_PROJECT" button entry becomes the template of the tab buttons.
    void OnControlAnnounced(const CWOX_Sender& sender, const char* section, const char* name,
                            const RECT& placement, DWORD flags, HWND* window, UINT* id,
                            const void* templateRecord) override;
    bool HasTabButtonTemplate() const { return m_pTabTemplate != nullptr; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void CreateTabs();

    CVirtualProjectInformation m_infoPage;
    CArrangementProperties m_arrangementPage;
    CEpisodeProperties m_moviePage;
    CWOX_TabCtrl m_tabs;
    int m_nShown = 0;
    BYTE m_nStartTab = 0;
    UINT_PTR m_nTimer = 0;
    int m_bUpdatePending = 0;
    int m_nTabs = 0;
    int m_nMode = 1;
    int m_nPageSet = 0;
    std::unique_ptr<WOXUniButtonTemplate> m_pTabTemplate;
};

// Runs the dialog for the arrangement and applies its result; start tab and mode as the callers
// pass them (mode 1 all pages, mode 2 the arrangement page only). IDOK or IDCANCEL.
int ShowProjectPropertiesDialog(ProjektInfo* arrangement, BYTE startTab, int mode);
