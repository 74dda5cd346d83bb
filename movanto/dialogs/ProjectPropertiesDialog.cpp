/*
 * Carries project settings from an arrangement into a tabbed dialog and, after OK, back out to the
 * arrangement, the new-project defaults and the stored settings. ShowProjectPropertiesDialog
 * drives it: it fills the arrangement page before the modal loop starts, and applies that page
 * only once the loop has ended with IDOK. The movie page differs, as it is applied inside OnOK
 * while the windows still exist. Mode decides both the set of tabs and where the project name
 * comes from and goes to. Tab indices count only the pages in the set, so CreateTabs and PageOfTab
 * must keep the same page order.
 */
#include "dialogs/ProjectPropertiesDialog.h"

#include "dialogs/DiscHostServices.h"
#include "dialogs/NewSystemPropertyDialog.h"
#include "dialogs/OrvelPropertyDialog.h"
#include "dialogs/ProjectDialogServices.h"
#include "dialogs/SkinnedRequesters.h"

#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/ResolutionAdaptation.h"
#include "model/TrackInsertion.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"

#include "win32/dialog.h"

#include <afxcmn.h>
#include <afxdialog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double k16x9 = 16.0 / 9.0;
constexpr double k4x3 = 4.0 / 3.0;
// The position in this table is the track choice of the page, and ApplyArrangementPage stores that
// position as the "TrackNumber" setting. Reordering or inserting entries would change the meaning
// of settings already stored.
const int32_t kTrackCounts[8] = {4, 8, 16, 32, 48, 64, 96, 99};

} // namespace

// Only exact table values match: 16 gives choice 2, while 24 gives -1. FillArrangementPage then
// leaves the page's own choice as it was.
int TrackChoiceOfCount(int32_t count) {
    for (int i = 0; i < 8; ++i)
        if (kTrackCounts[i] == count)
            return i;
    return -1;
}

// The -1 for a choice outside 0 to 7 can go straight to SetArrangementTrackCount, which changes
// nothing for counts of 0 or less.
int32_t TrackCountOfChoice(int choice) {
    return choice >= 0 && choice < 8 ? kTrackCounts[choice] : -1;
}

// Each dialog constructor calls this, so the lookup at the start keeps the template from being
// registered a second time. Positions and sizes are in dialog units, not pixels.
void RegisterProjectPropertiesTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_PROJECT_PROPERTIES)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_CLIPCHILDREN;
    t.caption = "Paramètres du projet";
    t.cx = 330;
    t.cy = 250;
    t.AddItem(WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, IDC_PROJECT_TABS, 7, 7, 316,
              214);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 155, 228, 54, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 212, 228, 54, 14);
    t.AddItem("Button", "Aide", WS_VISIBLE | WS_TABSTOP, 57670, 269, 228, 54, 14);
    win32::RegisterDialogTemplate(IDD_PROJECT_PROPERTIES, t);
}

// The command is posted, not sent, so the page finishes handling its key before the dialog acts on
// it and destroys the page. On a tab control the page neither saves nor closes itself;
// ProjectPropertiesDlg::OnOK does the saving for all its pages.
void ForwardPageOK(CDialog* page) {
    if (!page || !page->GetSafeHwnd())
        return;
    CWnd* parent = page->GetParent();
    if (parent && parent->IsKindOf(RUNTIME_CLASS(CTabCtrl))) {
        if (CWnd* dialog = parent->GetParent())
            dialog->PostMessage(WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(page->GetSafeHwnd()));
        return;
    }
    // For a page running as its own dialog, a failed data exchange leaves it open so the entry can
    // be corrected.
    if (page->UpdateData(TRUE))
        page->EndDialog(IDOK);
}

// Takes the same route as ForwardPageOK, but without a data exchange, so unreadable entries cannot
// keep the page from closing.
void ForwardPageCancel(CDialog* page) {
    if (!page || !page->GetSafeHwnd())
        return;
    CWnd* parent = page->GetParent();
    if (parent && parent->IsKindOf(RUNTIME_CLASS(CTabCtrl))) {
        if (CWnd* dialog = parent->GetParent())
            dialog->PostMessage(WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(page->GetSafeHwnd()));
        return;
    }
    page->EndDialog(IDCANCEL);
}

void CenterChildrenOnResize(CWnd* window, const SIZE& remembered, const SIZE& newSize) {
    if (!window || !window->GetSafeHwnd() || (remembered.cx != 0 && remembered.cy != 0))
        return;
    // With a remembered size of 0 x 0 and a new size of 200 x 100 this gives dx -100 and dy -50.
    const int dx = (remembered.cx - newSize.cx) / 2;
    const int dy = (remembered.cy - newSize.cy) / 2;
    for (HWND child = ::GetWindow(window->GetSafeHwnd(), GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        ::GetWindowRect(child, &r);
        // GetWindowRect yields screen coordinates, but SetWindowPos places a child relative to its
        // parent's client area, so the corner has to be converted first.
        POINT p{r.left, r.top};
        ::ScreenToClient(window->GetSafeHwnd(), &p);
        ::SetWindowPos(child, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Answers false at once without an arrangement or while the monitor shows full screen. When
// silent, no texts are built and null is passed for all of them, with TRUE as the last argument of
// the remembered question.
bool AskAdjustVideoMonitorToAspect(ProjektInfo* arrangement, double aspect, bool silent) {
    const TProjectDialogHooks& hooks = ProjectDialogHooks();
    if (!arrangement || (hooks.videoMonitorFullScreen && hooks.videoMonitorFullScreen()))
        return false;
    int w = 0, h = 0;
    // 4:3 stands in when there is no monitor; a monitor with a zero side gives -1 instead,
    // avoiding a division by zero.
    double monitor = k4x3;
    if (hooks.videoMonitorSize && hooks.videoMonitorSize(&w, &h))
        monitor = w > 0 && h > 0 ? static_cast<double>(w) / h : -1.0;
    std::string question;
    if (!silent) {
        CString text;
        text.Format(LoadResText(IDS_ASK_ADJUST_MONITOR).c_str(), FormatAspectRatio(aspect, 0.01).GetString(),
                    FormatAspectRatio(monitor, 0.01).GetString());
        question = text.GetString();
    }
    return AskYesNoRemembered(
               silent ? nullptr : LoadResText(IDS_ADJUST).c_str(), silent ? nullptr : LoadResText(IDS_DONT_ADJUST).c_str(),
               silent ? nullptr : question.c_str(), "ReallyAdjustVideoRes", silent ? TRUE : FALSE) != FALSE;
}

// Writes only the page's members, so it has to run before the page's window is created or be
// followed by a data exchange.
void FillArrangementPage(CArrangementProperties& page, const ProjektInfo* a) {
    if (!a)
        return;
    const int choice = TrackChoiceOfCount(a->pi_SampleInfoList.count);
    if (choice >= 0)
        page.m_nTrackChoice = choice;
    page.m_nLevelChoice = a->pi_ShiftBits;
    page.m_strFolder = a->pi_DirName;
    page.m_bUseAsDefault = SaveSampleBase.ssb_UseCustomSettings ? 1 : 0;
    page.m_bAutoSave = (a->pi_Flags & (1u << 26)) ? 1 : 0;
    FormatFrameRateText(a->pi_FrameRate, page.m_strFrameRate);
    page.m_strHeight.Format("%ld", static_cast<long>(a->pi_Res[1]));
    page.m_strWidth.Format("%ld", static_cast<long>(a->pi_Res[0]));
    FormatAspectRatio(a->pi_AspectRatio, page.m_strAspect, 0.01);
    // This comes from the program-wide default aspect, not from the arrangement, whose own ratio
    // appears in the aspect text.
    page.m_b16to9 = std::fabs(GetDefaultAspectRatio() - k16x9) < 0.01 ? 1 : 0;
}

// Works in a fixed sequence: names, defaults, tracks, flags, size, frame rate, aspect. The
// listeners are told at the end, when all values are in place.
void ApplyArrangementPage(ProjektInfo* a, const CArrangementProperties& page, int mode) {
    if (!a)
        return;
    // A byte copy of the whole record, compared at the end to find out whether anything in it
    // changed. It holds no copies of data the record merely points to.
    std::vector<unsigned char> before(sizeof(ProjektInfo));
    std::memcpy(before.data(), a, sizeof(ProjektInfo));

    SafeStrCopy(a->pi_DirName, page.m_strFolder, sizeof a->pi_DirName);
    // In mode 2 the name belongs to the disc project, cut to 260 characters, and the arrangement's
    // file name stays untouched.
    if (mode == 2) {
        if (HasDiscProject())
            SetDiscProjectFileName(CString(page.m_strName).Left(260));
    } else {
        char name[MAX_PATH] = {};
        SafeStrCopy(name, page.m_strName, sizeof name);
        SetFileExtension(name, EXT_OVQ, false);
        SafeStrCopy(a->pi_FileName, name, sizeof a->pi_FileName);
    }
    // The level radio shows and edits the value: it is kept.
    a->pi_ShiftBits = page.m_nLevelChoice;

    // The aspect snaps to one of two exact values. The text 1.78 is within 0.01 of 1.7778 and
    // becomes 16:9, while 1.85 is not and becomes 4:3.
    const double parsedAspect = ParseRatioText(page.m_strAspect);
    const double aspect = std::fabs(parsedAspect - k16x9) < 0.01 ? k16x9 : k4x3;
    SetDefaultAspectRatio(aspect);
    SaveSampleBase.ssb_AspectRatio = aspect;
    // Unreadable text gives -1 here, which IsInvalidFrameRate rejects below. In the same way, atoi
    // gives 0 for a size without digits, and the tests for at least 1 reject it.
    const double frameRate = ParseFrameRateText(page.m_strFrameRate);
    const int width = std::atoi(page.m_strWidth);
    const int height = std::atoi(page.m_strHeight);

    // The choice itself is stored even when the box is off; the other defaults in the block below
    // are touched only when it is on.
    SaveSampleBase.ssb_UseCustomSettings = page.m_bUseAsDefault ? 1 : 0;
    CAppServices::WriteSettingInt("Project", "UseCustomSettings", SaveSampleBase.ssb_UseCustomSettings);
    if (page.m_bUseAsDefault) {
        TSaveSampleBase& s = SaveSampleBase;
        s.ssb_Volume = page.m_nLevelChoice;
        s.ssb_AutoSaveActive = page.m_bAutoSave ? 1 : 0;
        // A frame rate that cannot be read or lies outside its range keeps the default.
        if (!IsInvalidFrameRate(frameRate))
            s.ssb_FrameRate = frameRate;
        // Stores the choice, not the count: 2 stands for 16 tracks.
        s.ssb_TrackNumber = page.m_nTrackChoice;
        // Width and height are taken together or not at all, so a default never mixes a new side
        // with an old one.
        if (width >= 1 && height >= 1) {
            s.ssb_VideoWidth = width;
            s.ssb_VideoHeight = height;
        }
        // The sample rate and the play loop come from the arrangement, not the page. The view flag
        // means "no loop", hence the inversion in the next line.
        s.ssb_SampleRate = a->pi_Periods;
        s.ssb_PlayLoop = (a->pi_ViewFlags & PI_VIEW_NO_PLAYLOOP) ? 0 : 1;
        CAppServices::WriteSettingInt("Project", "Volume", s.ssb_Volume);
        CAppServices::WriteSettingInt("Project", "AutoSaveActive", s.ssb_AutoSaveActive);
        CAppServices::WriteSettingDouble("Project", "FrameRate", s.ssb_FrameRate);
        CAppServices::WriteSettingInt("Project", "TrackNumber", s.ssb_TrackNumber);
        CAppServices::WriteSettingInt("Project", "SampleRate", s.ssb_SampleRate);
        CAppServices::WriteSettingInt("Project", "PlayLoop", s.ssb_PlayLoop);
    }

    SetArrangementTrackCount(a, TrackCountOfChoice(page.m_nTrackChoice));

    // All three bits are cleared first, so that bits 27 and 28 are never both set: with auto save
    // on, bit 26 is joined by exactly one of them, and with it off none remains.
    a->pi_Flags &= ~((1u << 26) | (1u << 27) | (1u << 28));
    if (page.m_bAutoSave)
        a->pi_Flags |= (1u << 26) | (SaveSampleBase.ssb_AutoSaveOverwrite ? (1u << 27) : (1u << 28));

    // The picture size is shared: a change goes to every arrangement in the walk, not just this
    // one. The separate assignment afterwards covers this arrangement even if the walk does not
    // reach it.
    if ((width != a->pi_Res[0] || height != a->pi_Res[1]) && width >= 1 && height >= 1) {
        DlgSetVideoSourceSize(width, height);
        for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
            if (p->pi_Type == PI_TYPE_ARRANGEMENT) {
                p->pi_Res[0] = width;
                p->pi_Res[1] = height;
            }
        if (a->pi_Type == PI_TYPE_ARRANGEMENT) {
            a->pi_Res[0] = width;
            a->pi_Res[1] = height;
        }
    }
    if (frameRate != a->pi_FrameRate && !IsInvalidFrameRate(frameRate))
        a->pi_FrameRate = frameRate;
    if (aspect != a->pi_AspectRatio && !IsInvalidAspect(aspect)) {
        const TProjectDialogHooks& hooks = ProjectDialogHooks();
        int w = 0, h = 0;
        // Two ratios are kept because 720 x 576 and 720 x 480 are video sizes with non-square
        // pixels. 720 x 576 has a plain ratio of 1.25 but counts as 4:3 in "monitor".
        double monitor = k4x3, plain = k4x3;
        if (hooks.videoMonitorSize && hooks.videoMonitorSize(&w, &h)) {
            plain = w > 0 && h > 0 ? static_cast<double>(w) / h : -1.0;
            monitor = (w == 720 && (h == 576 || h == 480)) ? k4x3 : plain;
        }
        a->pi_AspectRatio = aspect;
        ApplyDefaultAspectToVisibleArrangements();
        // The monitor is adapted only if the aspect matches neither ratio. At 720 x 576, 4:3
        // matches and nothing is asked, while 16:9 differs from both 1.333 and 1.25, so the silent
        // question decides.
        if (std::fabs(aspect - monitor) >= 0.01 && std::fabs(aspect - plain) >= 0.01 &&
            AskAdjustVideoMonitorToAspect(a, aspect, true))
            DlgAdaptVideoMonitor(a, 7);
        DlgRefreshDisplayOutputFormat();
    }
    // Listeners hear this even when no value changed; the change count below rises only if the
    // record's bytes differ from the copy.
    DlgProjectEvent(a, 23);
    if (std::memcmp(before.data(), a, sizeof(ProjektInfo)) != 0)
        IncProjektChangeCount(a);
}

// ---- dialog --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(ProjectPropertiesDlg, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(ProjectPropertiesDlg, CWOXRuvi_BeautyDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

ProjectPropertiesDlg::ProjectPropertiesDlg(CWnd* parent, const char* name, const char* folder, BYTE startTab,
                                           int mode)
    : CWOXRuvi_BeautyDialog(IDD_PROJECT_PROPERTIES, parent), m_infoPage(nullptr),
      m_arrangementPage(name, folder), m_moviePage(nullptr), m_nStartTab(startTab), m_nMode(mode) {
    // The template must be registered before DoModal looks it up by its id.
    RegisterProjectPropertiesTemplate();
}

ProjectPropertiesDlg::~ProjectPropertiesDlg() {
    // The cast picks the same base pointer that CreateTabs registered. The tab control is a member
    // and still alive here, so the listener is gone before either object is.
    m_tabs.GetListeners().RemoveListener(static_cast<CWOX_TabCtrlListener*>(this));
}

void ProjectPropertiesDlg::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    // Data exchange runs again with every UpdateData, and a window may be subclassed only once, so
    // an attached control is skipped.
    if (!m_tabs.GetSafeHwnd() && GetDlgItem(IDC_PROJECT_TABS))
        m_tabs.SubclassDlgItem(IDC_PROJECT_TABS, this);
}

// The index counts only pages in the set: with all three, 1 is the information page; in mode 2,
// index 1 gives null. A page whose window was not created also gives null.
CWnd* ProjectPropertiesDlg::PageOfTab(int index) {
    // Tabs are made in the order arrangement, information, movie for the pages of the set.
    int n = 0;
    const struct {
        int bit;
        CWnd* page;
    } order[] = {{PROJECT_PAGE_ARRANGEMENT, &m_arrangementPage},
                 {PROJECT_PAGE_INFORMATION, &m_infoPage},
                 {PROJECT_PAGE_MOVIE, &m_moviePage}};
    for (const auto& o : order) {
        if (!(m_nPageSet & o.bit))
            continue;
        if (n++ == index)
            return o.page->GetSafeHwnd() ? o.page : nullptr;
    }
    return nullptr;
}

void ProjectPropertiesDlg::CreateTabs() {
    const char* titles[3] = {nullptr, nullptr, nullptr};
    // These strings own the characters the title pointers refer to, so they must live until the
    // loop is done.
    const std::string t0 = LoadResText(IDS_TAB_PROPERTIES), t1 = LoadResText(IDS_TAB_INFORMATION), t2 = LoadResText(IDS_EP_TAB_TITLE);
    const int bits[3] = {PROJECT_PAGE_ARRANGEMENT, PROJECT_PAGE_INFORMATION, PROJECT_PAGE_MOVIE};
    titles[0] = t0.c_str();
    titles[1] = t1.c_str();
    titles[2] = t2.c_str();
    m_tabs.SetTabOptions(CWOX_TabCtrl::kOptSkinnedButtons | CWOX_TabCtrl::kOptButtonShowsText);
    for (int i = 0; i < 3; ++i) {
        if (!(m_nPageSet & bits[i]))
            continue;
        const int index = m_tabs.InsertTab(m_nTabs, titles[i]);
        if (index < 0)
            continue;
        // Button ids follow the number of tabs made so far. The look is null unless
        // OnControlAnnounced has already taken one, so the description has to be loaded before the
        // tabs are made.
        MakeTabButton(m_tabs, index, kTabButtonFirstId + static_cast<UINT>(m_nTabs), m_pTabTemplate.get(),
                      titles[i]);
        ++m_nTabs;
    }
    m_tabs.GetListeners().AddListenerWithMask(static_cast<CWOX_TabCtrlListener*>(this), 0);
}

void ProjectPropertiesDlg::OnControlAnnounced(const CWOX_Sender& sender, const char* section,
                                              const char* name, const RECT& placement, DWORD flags,
                                              HWND* window, UINT* id, const void* templateRecord) {
    CWOXRuvi_BeautyDialog::OnControlAnnounced(sender, section, name, placement, flags, window, id,
                                              templateRecord);
    // Null for entries that are not the tab button's look; those are left as the base class
    // handled them.
    std::unique_ptr<WOXUniButtonTemplate> look = TakeTabButtonTemplate(*this, name, templateRecord);
    if (!look)
        return;
    m_pTabTemplate = std::move(look);
    // The entry only carries the look; its own button stays hidden.
    if (window && *window)
        ::ShowWindow(*window, SW_HIDE);
}

BOOL ProjectPropertiesDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The page set must be known before CreateTabs and PageOfTab, which both filter by it.
    m_nPageSet = m_nMode == 2 ? PROJECT_PAGE_ARRANGEMENT
                              : PROJECT_PAGE_ARRANGEMENT | PROJECT_PAGE_INFORMATION | PROJECT_PAGE_MOVIE;
    // Without the description the dialog opens with no pages, tabs or timer. OnOK and OnCancel
    // therefore test each page's window before using it.
    if (!LoadDialogDescription("ProjectPropertiesDlg.ini", TRUE, nullptr, TRUE))
        return TRUE;
    if (!m_tabs.GetSafeHwnd())
        return TRUE;
    CRect area;
    m_tabs.GetClientRect(&area);
    m_tabs.AdjustRect(FALSE, &area);
    // Pages are children of the tab control, so the area in its client coordinates fits them
    // directly. ForwardPageOK and ForwardPageCancel also recognise a hosted page by this parent.
    m_arrangementPage.CreatePage(&m_tabs);
    m_arrangementPage.MoveWindow(&area);
    if (m_nPageSet & PROJECT_PAGE_MOVIE) {
        m_moviePage.CreatePage(&m_tabs);
        m_moviePage.MoveWindow(&area);
    }
    if (m_nPageSet & PROJECT_PAGE_INFORMATION) {
        m_infoPage.CreatePage(&m_tabs);
        m_infoPage.MoveWindow(&area);
    }
    CreateTabs();
    // A start tab beyond the last one falls back to the first. A Win32 tab control sends no
    // TCN_SELCHANGE for a selection made by code, so the first page is shown here directly.
    m_tabs.SetCurSel(m_nStartTab < m_nTabs ? m_nStartTab : 0);
    m_nShown = m_tabs.GetCurSel();
    if (CWnd* page = PageOfTab(m_nShown))
        page->ShowWindow(SW_SHOW);
    m_nTimer = SetTimer(1, 100, nullptr);
    m_bUpdatePending = 1;
    UpdateControlsUI();
    return TRUE;
}

void ProjectPropertiesDlg::ShowSelectedPage() {
    // m_nShown still holds the previous tab at this point; the old page must be hidden before the
    // index is overwritten.
    if (CWnd* old = PageOfTab(m_nShown))
        old->ShowWindow(SW_HIDE);
    m_nShown = m_tabs.GetCurSel();
    if (CWnd* page = PageOfTab(m_nShown))
        page->ShowWindow(SW_SHOW);
}

// Catches the tab control's notifications before the message map sees them. Selection changes and
// clicks end here with 0, and everything else goes on to the base class.
LRESULT ProjectPropertiesDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam && m_tabs.GetSafeHwnd()) {
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        if (nm->hwndFrom == m_tabs.GetSafeHwnd()) {
            if (nm->code == static_cast<UINT>(TCN_SELCHANGE))
                ShowSelectedPage();
            if (nm->code == static_cast<UINT>(TCN_SELCHANGE) || nm->code == static_cast<UINT>(NM_CLICK))
                return 0;
        }
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

// The modal loop calls this again and again, so it only marks an update as due. The 100 ms timer
// does the work, which limits updates to one per tick however many messages arrive.
BOOL ProjectPropertiesDlg::ContinueModal() {
    m_bUpdatePending = 1;
    return CWOXRuvi_BeautyDialog::ContinueModal();
}

void ProjectPropertiesDlg::UpdateControlsUI() {
    // The mark stays set while the page has no window, so the update is made up for later.
    if (!m_bUpdatePending || !m_arrangementPage.GetSafeHwnd())
        return;
    RunChildCommandUpdates(&m_arrangementPage);
    m_bUpdatePending = 0;
}

void ProjectPropertiesDlg::OnTimer(UINT_PTR id) {
    if (id == 1)
        UpdateControlsUI();
    else
        CWOXRuvi_BeautyDialog::OnTimer(id);
}

// The timer belongs to the window and has to be stopped while the handle is still valid; clearing
// the id keeps a second call from stopping it again.
BOOL ProjectPropertiesDlg::DestroyWindow() {
    if (m_nTimer) {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    return CWOXRuvi_BeautyDialog::DestroyWindow();
}

// Any step that fails keeps the dialog open. The movie page comes last because its Apply takes
// effect here, so it must not run before the arrangement page has accepted its entries.
void ProjectPropertiesDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    if (m_arrangementPage.GetSafeHwnd() && !m_arrangementPage.UpdateData(TRUE))
        return;
    if (m_moviePage.GetSafeHwnd() && !m_moviePage.Apply())
        return;
    CWOXRuvi_BeautyDialog::OnOK();
}

void ProjectPropertiesDlg::OnCancel() {
    // The preview frame is let go while the page's window still exists, before the base class ends
    // the dialog.
    if (m_moviePage.GetSafeHwnd())
        m_moviePage.DropPreviewFrame();
    CWOXRuvi_BeautyDialog::OnCancel();
}

void ProjectPropertiesDlg::OnPaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& rect) {
    if (!dc || sender.GetOwner() != static_cast<void*>(&m_tabs))
        return;
    const COLORREF back = DialogBackgroundColour(*this);
    constexpr COLORREF kDark = RGB(0x45, 0x45, 0x45), kLight = RGB(0x85, 0x85, 0x85);
    const CRect& r = rect;
    dc->FillSolidRect(&r, back);
    dc->FillSolidRect(r.left, r.top, r.Width(), 3, back);
    // Measures the visible tab buttons so that the top line starts where they end and leaves the
    // tabs open towards the page.
    int buttons = 0, lastRight = r.left;
    for (int i = 0; i < m_tabs.GetButtonCount(); ++i) {
        CWOX_UniButton* b = m_tabs.GetTabButton(i);
        if (!b || !b->GetSafeHwnd() || !b->IsWindowVisible())
            continue;
        CRect br;
        b->GetWindowRect(&br);
        m_tabs.ScreenToClient(&br);
        buttons += br.Width();
        lastRight = std::max(lastRight, static_cast<int>(br.right));
    }
    // With an area from 0 to 316 and buttons ending at 240, the line starts at 240 and is 75 wide.
    // Buttons that fill the width leave no line to draw.
    if (buttons < r.right - 3)
        dc->FillSolidRect(lastRight, r.top, std::max(0, r.right - 1 - lastRight), 1, kDark);
    // The frame is two pixels thick, dark outside and light inside. The left columns are fixed at
    // 0 and 1, so the area is expected to start at the left edge.
    dc->FillSolidRect(0, r.top, 1, r.Height() - 3, kDark);
    dc->FillSolidRect(1, r.top, 1, r.Height() - 3, kLight);
    dc->FillSolidRect(r.right - 1, r.top + 2, 1, r.Height() - 5, kDark);
    dc->FillSolidRect(r.right - 2, r.top + 2, 1, r.Height() - 5, kLight);
    dc->FillSolidRect(2, r.bottom - 3, r.Width() - 4, 1, kLight);
    dc->FillSolidRect(2, r.bottom - 2, r.Width() - 4, 1, kDark);
    // These two dark pixels join the side lines to the bottom line diagonally, which rounds the
    // lower corners.
    dc->SetPixel(1, r.bottom - 3, kDark);
    dc->SetPixel(r.right - 2, r.bottom - 3, kDark);
}

// Compares the count, limited to the maximum, with the present one; an equal count does nothing.
void SetArrangementTrackCount(ProjektInfo* a, int32_t wanted) {
    if (!a)
        return;
    // A count above what a movie holds (the pages offer none) gets the most it may hold.
    wanted = std::min(wanted, GetMaxTrackCount());
    const int32_t count = a->pi_SampleInfoList.count;
    if (wanted > count) {
        InsertTracks(a, -1, wanted - count, 42);
    } else if (wanted > 0 && wanted < count) {
        // Track numbers start at 0, so going from 32 to 8 marks 8 to 31 and keeps 0 to 7. The
        // arrangement's own range is overwritten to pass these bounds.
        a->RangeInfo.ri_FirstTrack = wanted;
        a->RangeInfo.ri_LastTrack = count - 1;
        RemoveTracks(a, 1, 0, 1, 0);
    }
}

int ShowProjectPropertiesDialog(ProjektInfo* a, BYTE startTab, int mode) {
    if (!a)
        return IDCANCEL;
    CString name;
    // In mode 2 the default project name applies only until a disc project exists, whose file name
    // then replaces it.
    if (mode == 2) {
        name = SampleBase ? SampleBase->sb_DefaultProjectName : "";
        if (GetDiscProjectInfo())
            name = GetDiscProjectFileName();
    } else {
        name = a->pi_FileName;
    }
    ProjectPropertiesDlg dialog(nullptr, name, a->pi_DirName, startTab, mode);
    FillArrangementPage(dialog.ArrangementPage(), a);
    dialog.ArrangementPage().SetArrangement(a);
    dialog.InformationPage().SetArrangement(a);
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK)
        ApplyArrangementPage(a, dialog.ArrangementPage(), mode);
    // The views are refreshed after Cancel too. Any result other than IDOK, including a dialog
    // that could not be created, is reported as IDCANCEL.
    DlgUpdateProjektViews(a);
    return result == IDOK ? IDOK : IDCANCEL;
}
