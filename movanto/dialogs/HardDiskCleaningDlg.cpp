/*
 * Drives the deletion wizard from the first choice to the removal of files. The settings made on
 * the choice page feed the cleaner when the search page is activated, and the cleaner's callbacks
 * become events that Deliver either queues for the window's thread or applies at once. Apply turns
 * those events into rows, progress and page changes. From then on the result rows are the working
 * state: remarks, summary and deletion are computed by walking them and their ticks. Rows only
 * point to the cleaner's entries, so the rows have to go before the entries do.
 */
#include "dialogs/HardDiskCleaningDlg.h"
#include "dialogs/RequesterHost.h"

#include "dialogs/CleaningDetailsDialog.h"
#include "dialogs/CleaningRemarks.h"
#include "dialogs/FileUtilities.h"
#include "dialogs/HDCleaningExtendedSettingsDlg.h"
#include "dialogs/ProjectDialogServices.h"
#include "dialogs/SelectFiles.h"
#include "dialogs/SkinnedRequesters.h"

#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/TextHelpers.h"

#include "WOXTemplateCache.h"

#include <afxwaitcursor.h>

#include <cstring>

namespace {

constexpr char kSkinWizard[] = "CHardDiskCleaningDlg.ini";
constexpr UINT kIdsCancel = 1583;
constexpr UINT kIdsTextChosen = 5354;
constexpr UINT kIdsTextSearch = 5355;
constexpr UINT kIdsTextResults = 5358;
constexpr UINT kIdsNothingFound = 5362;
constexpr UINT kIdsChooseFiles = 5314;
constexpr UINT kIdsAllFilesFilter = 1540;
constexpr UINT kIdsPhaseFolders = 5348;
constexpr UINT kIdsPhaseDependents = 5349;
constexpr UINT kIdsPhaseWait = 5347;
constexpr UINT kIdsStillUsed = 5361;
constexpr UINT kIdsIgnore = 1089;
constexpr UINT kIdsConfirmMany = 5345;
constexpr UINT kIdsConfirmOne = 5346;
constexpr UINT kIdsYes = 1638;
constexpr UINT kIdsNo = 1940;
constexpr UINT kIconExclamation = 0x30;
constexpr DWORD kFileBoxFlags = 0x40001000;
constexpr char kUsageGroup[] = "CleaningAssistent_FileTypes";

// Has the plain function shape that DeletePlannedFiles and RemoveEmptiedFolders take as a
// callback, so both count under the same usage group.
void CountFileType(const char* extension) {
    DlgCountUsage(kUsageGroup, extension);
}

// A missing control, or one without a window, is skipped, so callers can pass FindControl's result
// unchecked. Null text empties the control.
void SetControlText(CWnd* control, const char* text) {
    if (control && control->GetSafeHwnd())
        control->SetWindowText(text ? text : "");
}

BOOL LoadPageSkin(CWizardPage* page, const char* name) {
    return page->LoadDialogDescription(name, TRUE, nullptr, TRUE);
}

std::vector<std::string> ToVector(const CStringArray& a) {
    std::vector<std::string> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        v.emplace_back(static_cast<const char*>(a[i]));
    return v;
}

} // namespace

// ---- The pages ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CHardDiskCleaningPage1, CWizardPage)
IMPLEMENT_DYNCREATE(CHardDiskCleaningPage2, CWizardPage)
IMPLEMENT_DYNCREATE(CHardDiskCleaningPage3, CWizardPage)
IMPLEMENT_DYNCREATE(CHardDiskCleaningPage4, CWizardPage)

BOOL CHardDiskCleaningPage1::LoadSkin() {
    return LoadPageSkin(this, "CHardDiskCleaningPage1.ini");
}

BOOL CHardDiskCleaningPage2::LoadSkin() {
    // The names have to be known to the designer before LoadPageSkin reads the description that
    // refers to them.
    GetDesigner().AddControlName("IDC_HDC_STATIC_WAIT", IDC_HDC_WAIT);
    if (auto* wizard = dynamic_cast<CHardDiskCleaningDlg*>(GetWizard()))
        GetDesigner().AddControlName("IDC_HDC_STATIC_PROGRESS", IDC_HDC_PROGRESS, &wizard->Progress());
    return LoadPageSkin(this, "CHardDiskCleaningPage2.ini");
}

void CHardDiskCleaningPage2::DoDataExchange(CDataExchange* dx) {
    CWizardPage::DoDataExchange(dx);
    // The progress bar is a member of the wizard, not of this page. DDX_Control throws when the
    // page has no such control, hence the GetDlgItem test before binding.
    auto* wizard = dynamic_cast<CHardDiskCleaningDlg*>(GetWizard());
    // The description may have bound it already.
    if (wizard && !wizard->Progress().GetSafeHwnd() && GetDlgItem(IDC_HDC_PROGRESS))
        DDX_Control(dx, IDC_HDC_PROGRESS, wizard->Progress());
}

BOOL CHardDiskCleaningPage3::LoadSkin() {
    return LoadPageSkin(this, "CHardDiskCleaningPage3.ini");
}

BOOL CHardDiskCleaningPage4::LoadSkin() {
    return LoadPageSkin(this, "CHardDiskCleaningPage4.ini");
}

tWizardDesc MakeHardDiskCleaningWizardDesc() {
    tWizardDesc d;
    d.templateId = IDD_HDC_WIZARD;
    d.frameId = IDC_HDC_FRAME;
    // The position in this array is the page index that SetActivePage, CanActivatePage and
    // OnPageActivated work with, so a page cannot be moved here without the HDC_PAGE_ values
    // following.
    d.pageCount = 4;
    d.pages[0] = {IDD_HDC_PAGE_CHOICE, RUNTIME_CLASS(CHardDiskCleaningPage1)};
    d.pages[1] = {IDD_HDC_PAGE_SEARCH, RUNTIME_CLASS(CHardDiskCleaningPage2)};
    d.pages[2] = {IDD_HDC_PAGE_RESULTS, RUNTIME_CLASS(CHardDiskCleaningPage3)};
    d.pages[3] = {IDD_HDC_PAGE_NOTHING, RUNTIME_CLASS(CHardDiskCleaningPage4)};
    return d;
}

// ---- The assistant ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CHardDiskCleaningDlg, CWizardDlg)

BEGIN_MESSAGE_MAP(CHardDiskCleaningDlg, CWizardDlg)
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_NCLBUTTONDOWN()
ON_COMMAND(IDC_HDC_ADVANCED, &CHardDiskCleaningDlg::OnAdvanced)
ON_COMMAND(IDC_HDC_MODE_CHOSEN, &CHardDiskCleaningDlg::OnModeClicked)
ON_COMMAND(IDC_HDC_MODE_SEARCH, &CHardDiskCleaningDlg::OnModeClicked)
ON_COMMAND(IDC_HDC_ALL_REMARKS, &CHardDiskCleaningDlg::OnAllRemarks)
ON_COMMAND(IDC_HDC_NEXT, &CHardDiskCleaningDlg::OnNextButton)
ON_COMMAND(IDC_HDC_STOP, &CHardDiskCleaningDlg::OnStop)
ON_COMMAND(IDC_HDC_REFRESH, &CHardDiskCleaningDlg::OnRefresh)
ON_COMMAND(IDC_HDC_SELECT_ALL, &CHardDiskCleaningDlg::OnSelectAll)
ON_COMMAND(IDC_HDC_SELECT_NONE, &CHardDiskCleaningDlg::OnSelectNone)
ON_MESSAGE(WM_HDC_CLEANER_EVENT, &CHardDiskCleaningDlg::OnCleanerEvent)
END_MESSAGE_MAP()

CHardDiskCleaningDlg::CHardDiskCleaningDlg(CWnd* parent)
    : CWizardDlg((RegisterCleaningWizardTemplates(), MakeHardDiskCleaningWizardDesc()), parent),
      m_listHost(
          this, [this] { return GetPageWithControl(IDC_HDC_PLACEHOLDER); },
          [this](CHDCleaningWOXTLCListBox*, CWOXControlTemplateCacheEntry* entry, const char* section) {
              // Goes through the virtual member, so a derived class can change how the list is set
              // up.
              return SetupResultList(entry, section);
          }),
      m_windowThread(GetCurrentThreadId()) {}

CHardDiskCleaningDlg::~CHardDiskCleaningDlg() {
    // The cleaner ends its search and forgets its entries without telling this half-gone listener.
    m_cleaner.StopSearch();
    // Clearing the results fires a notification, which would run through Deliver and Apply on a
    // window that no longer exists; so the listener is removed before ClearResults.
    m_cleaner.RemoveListener(static_cast<CHDCleanerListener*>(this));
    m_cleaner.ClearResults();
    delete m_images;
}

BOOL CHardDiskCleaningDlg::OnInitDialog() {
    // Deliver compares against this id to choose between queueing and applying at once. It is set
    // to the thread that runs the dialog before the listener is registered, so no notification is
    // judged by an outdated id.
    m_windowThread = GetCurrentThreadId();
    m_cleaner.AddListenerWithMask(static_cast<CHDCleanerListener*>(this), 0);
    // The settings are filled before the base class sets the dialog up, so the mode radio buttons
    // are drawn from a valid mode. The page texts wait until after it, because they need existing
    // controls.
    InitSettings();
    CWizardDlg::OnInitDialog();
    InitPageTexts();
    if (!m_images)
        m_images = CreateFileTypeImageList(); // none: the results have no icons
    return TRUE;
}

BOOL CHardDiskCleaningDlg::LoadSkin() {
    if (!LoadDialogDescription(kSkinWizard, TRUE, nullptr, TRUE))
        return FALSE;
    return SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption", 1, 1);
}

// Resets the settings to the chosen-files mode with subfolders on. If the export directory cannot
// be obtained or is empty, both folder lists stay empty.
void CHardDiskCleaningDlg::InitSettings() {
    m_settings.chosenFiles.RemoveAll();
    m_settings.scanFolders.RemoveAll();
    m_settings.defaultFolders.RemoveAll();
    char folder[MAX_PATH] = {};
    if (SUCCEEDED(GetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, folder, MAX_PATH, 4)) && folder[0])
        m_settings.defaultFolders.Add(folder);
    m_settings.flags = HDC_FLAG_SUBFOLDERS;
    m_settings.mode = HDC_MODE_CHOSEN_FILES;
    // Copied last, once the defaults are complete. The two arrays are separate afterwards, so a
    // change to the scan folders leaves the defaults as they were.
    m_settings.scanFolders.Copy(m_settings.defaultFolders);
}

void CHardDiskCleaningDlg::InitPageTexts() {
    SetControlText(FindControl(IDC_HDC_TEXT_CHOSEN), LoadResString(kIdsTextChosen));
    CString search;
    search.Format(LoadResString(kIdsTextSearch), RequesterShortTitle().c_str());
    SetControlText(FindControl(IDC_HDC_TEXT_SEARCH), search);
    SetControlText(FindControl(IDC_HDC_TOP_TEXT), LoadResString(kIdsTextResults));
    SetControlText(FindControl(IDC_HDC_NOTHING_TEXT), LoadResString(kIdsNothingFound));
}

BOOL CHardDiskCleaningDlg::SetupResultList(CWOXControlTemplateCacheEntry* entry, const char* section) {
    // The designer keeps no record of a tree-list view template, so it names no entry for the
    // list; its look is then read from the description's template file, under the control's
    // template name when the file has no section of the control's own name.
    if (!entry)
        entry = GetDesigner().GetTemplateEntry(0);
    // For example, if the control's section is "A" but the template file has no "A", and the
    // description named the template "B", the look becomes "B". With no template name stored, "A"
    // is kept.
    std::string look = section ? section : "";
    if (entry && (look.empty() || entry->FindTemplateIndex(look.c_str()) < 0) && !m_listTemplate.empty())
        look = m_listTemplate;
    // Points into the local string, so that string must not change until the setup call has
    // returned.
    section = look.c_str();
    // The tip is passed by address and may come back different; the host is told only when it did.
    CWOX_ToolTip* tip = m_listHost.GetTip();
    const BOOL ok = ::SetupResultList(m_listHost.GetList(), entry, section, GetDesigner().GetDescriptionReader(),
                                      ResultsPage(), IDC_HDC_PLACEHOLDER, &tip,
                                      static_cast<CWOX_WOXTLCBaseListboxListener*>(this));
    if (tip != m_listHost.GetTip())
        m_listHost.SetTip(tip);
    return ok;
}

CWnd* CHardDiskCleaningDlg::ResultsPage() const {
    return GetPageWithControl(IDC_HDC_PLACEHOLDER);
}

void CHardDiskCleaningDlg::DoDataExchange(CDataExchange* dx) {
    CWizardDlg::DoDataExchange(dx);
    // Carries the mode both ways: OnModeClicked saves the clicked button with UpdateData(TRUE),
    // and OnAdvanced shows a changed mode with UpdateData(FALSE).
    DDX_RadioOnPage(dx, IDC_HDC_MODE_CHOSEN, m_settings.mode);
}

void CHardDiskCleaningDlg::OnOK() {
    CWizardDlg::OnOK();
}

void CHardDiskCleaningDlg::OnCancel() {
    // The search thread posts messages to this window, so it is told to stop before the base class
    // ends the dialog.
    m_cleaner.StopSearch();
    CWizardDlg::OnCancel();
}

// ---- Navigation ----

void CHardDiskCleaningDlg::UpdateButtons(int index) {
    const THDCButtons b = CleaningWizardButtons(index, GetPageCount());
    // Moving forward is the job of IDC_HDC_NEXT, so both standard buttons carry the cancel text.
    SetControlText(FindControl(IDOK), LoadResString(kIdsCancel));
    SetControlText(FindControl(IDCANCEL), LoadResString(kIdsCancel));
    if (CWnd* back = FindControl(IDC_HDC_BACK))
        back->EnableWindow(b.backEnabled);
    if (CWnd* next = FindControl(IDC_HDC_NEXT)) {
        next->SetWindowText(LoadResString(b.nextTextId));
        next->EnableWindow(b.nextEnabled);
    }
}

int CHardDiskCleaningDlg::GetPrevPage() {
    return CleaningWizardPrevPage(GetCurrentPageIndex());
}

void CHardDiskCleaningDlg::OnNextButton() {
    const int next = GetNextPage();
    // One button serves the whole wizard: depending on the current page it moves on, starts the
    // deletion or does nothing.
    switch (CleaningWizardNextAction(GetCurrentPageIndex(), next, GetPageCount())) {
    case HDC_NEXT_DELETE:
        DeleteCheckedFiles();
        break;
    case HDC_NEXT_ACTIVATE:
        SetActivePage(next);
        break;
    case HDC_NEXT_NOTHING:
        break;
    }
}

BOOL CHardDiskCleaningDlg::CanActivatePage(int index) {
    // Only the search page has an entry condition. Cancelling the file box makes this FALSE, which
    // refuses the page and leaves the wizard where it is.
    return index == HDC_PAGE_SEARCH ? EnsureFilesChosen() : TRUE;
}

void CHardDiskCleaningDlg::OnPageActivated(int index) {
    switch (index) {
    case HDC_PAGE_CHOICE:
        // Only files picked in the file box are forgotten on return to the choice page, so the
        // next search asks again. Files that came into the settings another way have no such flag
        // and are kept.
        if (m_settings.flags & HDC_FLAG_FILES_FROM_BOX) {
            m_settings.chosenFiles.RemoveAll();
            m_settings.flags &= ~HDC_FLAG_FILES_FROM_BOX;
        }
        break;
    case HDC_PAGE_SEARCH:
        // The wait text is set and painted at once, because StartSearch is called on this same
        // thread and normal painting would have to wait until it returns.
        ApplyPhase(-1);
        if (GetSafeHwnd())
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        StartSearch();
        break;
    case HDC_PAGE_RESULTS:
        UpdateSummary();
        break;
    default:
        break;
    }
}

BOOL CHardDiskCleaningDlg::EnsureFilesChosen() {
    // In the search mode no files are needed. In the chosen-files mode, two files already in the
    // settings pass without a question, while an empty list opens the file box.
    if (m_settings.mode != HDC_MODE_CHOSEN_FILES || m_settings.chosenFiles.GetSize() > 0)
        return TRUE;
    char folder[MAX_PATH] = {};
    GetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, folder, MAX_PATH, 0);
    if (!SelectFilesByID(m_settings.chosenFiles, kIdsChooseFiles, folder, nullptr, kIdsAllFilesFilter,
                         kFileBoxFlags, nullptr))
        return FALSE;
    // Set only after the box was confirmed; OnPageActivated reads it to decide whether the choice
    // page drops the files.
    m_settings.flags |= HDC_FLAG_FILES_FROM_BOX;
    return TRUE;
}

void CHardDiskCleaningDlg::StartSearch() {
    if (m_settings.mode == HDC_MODE_OBSOLETE)
        DlgCountUsage("MODULES", "UseCleaningAssistentWasteSearch");
    const std::vector<std::string> files = ToVector(m_settings.chosenFiles);
    const std::vector<std::string> folders = ToVector(m_settings.scanFolders);
    // Files and folders are both handed over whatever the mode is, and before the start, because
    // the search then runs on its own thread.
    m_cleaner.SetSearchParameters(&files, &folders, (m_settings.flags & HDC_FLAG_SUBFOLDERS) ? TRUE : FALSE);
    m_cleaner.StartSearch(m_settings.mode);
}

// ---- Buttons ----

void CHardDiskCleaningDlg::OnAdvanced() {
    // The extended settings dialog edits the settings group in place.
    auto* dialog = new CHDCleaningExtendedSettingsDlg(&m_settings, this);
    dialog->DoModal();
    delete dialog;
    // The extended settings may have changed the mode, so the radio buttons are brought in line
    // whatever way the dialog was closed.
    UpdateData(FALSE);
}

void CHardDiskCleaningDlg::OnModeClicked() {
    // EnsureFilesChosen and StartSearch read the mode from the settings, not from the buttons, so
    // each click is saved immediately.
    UpdateData(TRUE);
}

void CHardDiskCleaningDlg::OnAllRemarks() {
    CString text;
    const CHDCResultEntries results = ResultEntries();
    // The text is complete before the modal dialog opens, so the dialog does not depend on the
    // entries.
    CollectAllRemarks(text, &results);
    CHDCleaningDetailsDlg details(text, this);
    details.DoModal();
}

void CHardDiskCleaningDlg::OnStop() {
    m_cleaner.StopSearch();
    // Activating the choice page also drops files that came from the file box, so the next search
    // in that mode asks for them again.
    SetActivePage(HDC_PAGE_CHOICE);
}

void CHardDiskCleaningDlg::OnRefresh() {
    SetActivePage(HDC_PAGE_SEARCH);
}

void CHardDiskCleaningDlg::CheckAll(BOOL state) {
    CHDCleaningWOXTLCListBox* list = GetResultList();
    if (!list)
        return;
    // Without this, each tick would reach OnCheckChanged and recompute the summary over all rows:
    // 1,000 rows would cost 1,000 walks of 1,000 rows. UpdateSummary is called once at the end
    // instead.
    m_quiet = true;
    for (CHDCleaningWOXTLCItem* item : Items())
        list->SetItemChecked(item, state, TRUE);
    m_quiet = false;
    UpdateSummary();
}

void CHardDiskCleaningDlg::OnSelectAll() {
    CheckAll(TRUE);
}

void CHardDiskCleaningDlg::OnSelectNone() {
    CheckAll(FALSE);
}

// A click on the wizard's own surface clears the selection in the list, and the remarks are then
// rebuilt for whatever item is current.
void CHardDiskCleaningDlg::OnLButtonDown(UINT flags, CPoint point) {
    if (CHDCleaningWOXTLCListBox* list = GetResultList()) {
        list->SelectAll(FALSE);
        ShowRemarksOfCurrentItem();
    }
    CWizardDlg::OnLButtonDown(flags, point);
}

// The same for clicks on the title bar and frame, which arrive as a separate message.
void CHardDiskCleaningDlg::OnNcLButtonDown(UINT hitTest, CPoint point) {
    if (CHDCleaningWOXTLCListBox* list = GetResultList()) {
        list->SelectAll(FALSE);
        ShowRemarksOfCurrentItem();
    }
    CWizardDlg::OnNcLButtonDown(hitTest, point);
}

void CHardDiskCleaningDlg::OnDestroy() {
    // The list is emptied (the cleaner announces the clearing) before the entries go.
    m_cleaner.ClearResults();
    CWizardDlg::OnDestroy();
}

// ---- The list ----

std::vector<CHDCleaningWOXTLCItem*> CHardDiskCleaningDlg::Items() const {
    // The vector is a snapshot, so callers can change ticks while looping. It holds plain
    // pointers, so it must be taken anew after a row is deleted. Without a list it is empty, and
    // rows of another class are left out.
    std::vector<CHDCleaningWOXTLCItem*> items;
    CHDCleaningWOXTLCListBox* list = GetResultList();
    if (!list)
        return items;
    for (CWOX_WOXTLCViewItem* i = list->GetFirstChildItem(nullptr); i; i = list->GetNextItem(i))
        if (auto* item = dynamic_cast<CHDCleaningWOXTLCItem*>(i))
            items.push_back(item);
    return items;
}

CHDCResultEntries CHardDiskCleaningDlg::ResultEntries() const {
    // There is one element per row, in the order of Items, so an entry shown in two rows appears
    // twice.
    CHDCResultEntries entries;
    for (CHDCleaningWOXTLCItem* item : Items())
        entries.push_back(item->GetEntry());
    return entries;
}

void CHardDiskCleaningDlg::ShowGeneralRemarks() {
    CString text;
    const CHDCResultEntries results = ResultEntries();
    BuildRemarks(text, nullptr, nullptr, FALSE, &results);
    SetControlText(FindControl(IDC_HDC_REMARKS), text);
}

void CHardDiskCleaningDlg::ShowRemarksOfCurrentItem() {
    CHDCleaningWOXTLCListBox* list = GetResultList();
    auto* item = list ? dynamic_cast<CHDCleaningWOXTLCItem*>(list->GetCurrentItem()) : nullptr;
    // No list, no current item and an item of another class all lead to the general remarks.
    if (!item) {
        ShowGeneralRemarks();
        return;
    }
    CString text;
    const CHDCResultEntries results = ResultEntries();
    BuildRemarks(text, nullptr, item->GetEntry(), FALSE, &results);
    SetControlText(FindControl(IDC_HDC_REMARKS), text);
}

void CHardDiskCleaningDlg::UpdateSummary() {
    CHDCleaningWOXTLCListBox* list = GetResultList();
    // Recomputed from the ticks each time, with no running total to keep in step. Two ticked rows
    // of sizes 1,000 and 500 give count 2 and total 1,500; with no list the text is still written,
    // for zero files.
    long count = 0;
    int64_t total = 0;
    if (list && list->GetView())
        for (CHDCleaningWOXTLCItem* item : Items())
            if (item->GetEntry() && list->GetView()->IsChecked(item)) {
                total += item->GetEntry()->GetSize();
                ++count;
            }
    SetControlText(FindControl(IDC_HDC_SUMMARY), FormatCleaningSummary(count, total));
}

void CHardDiskCleaningDlg::OnSelectionChanged(const CWOX_Sender&, int) {
    if (!m_quiet)
        ShowRemarksOfCurrentItem();
}

void CHardDiskCleaningDlg::OnMouseMoved(const CWOX_Sender&, LPARAM point) {
    // The LPARAM carries a pointer to a POINT, which is read during this call and not kept.
    if (point)
        TrackResultPathTip(GetResultTip(), ResultsPage(), *reinterpret_cast<const POINT*>(point));
}

void CHardDiskCleaningDlg::OnItemHover(const CWOX_Sender&, CWOX_WOXTLCViewItem* item) {
    ShowResultPathTip(GetResultTip(), GetResultList(), item, ResultsPage());
}

void CHardDiskCleaningDlg::OnCheckChanged(const CWOX_Sender&, CWOX_WOXTLCViewItem* item, BOOL, BOOL) {
    // The new tick state in the parameters is not needed, because the summary reads all ticks
    // again.
    if (item && !m_quiet)
        UpdateSummary();
}

bool CHardDiskCleaningDlg::OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                                 CWnd** control) {
    // The result list's host is asked first; the base class gets the control only when the host
    // declines it.
    return m_listHost.OnCreateCustomControl(sender, info, control) ||
           CWizardDlg::OnCreateCustomControl(sender, info, control);
}

bool CHardDiskCleaningDlg::OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                                       HWND* window, UINT* id) {
    // Stored before the host is called, because the host's setup callback ends in SetupResultList,
    // which falls back to this name.
    m_listTemplate = info.pszTemplate ? info.pszTemplate : "";
    return m_listHost.OnCreateCustomControlWindow(sender, info, window, id) ||
           CWizardDlg::OnCreateCustomControlWindow(sender, info, window, id);
}

void CHardDiskCleaningDlg::OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) {
    m_listHost.OnDestroyCustomControl(sender, name);
    // The map's values point to rows of the list, so they are dropped once the list is gone. When
    // another control is destroyed, the list is still there and the map stays.
    if (!m_listHost.GetList())
        m_itemOf.clear();
    CWizardDlg::OnDestroyCustomControl(sender, name);
}

// ---- The cleaner's notifications ----

void CHardDiskCleaningDlg::OnResultAdded(const CWOX_Sender&, IDelFile* entry) {
    THDCEvent e;
    e.kind = THDCEvent::Added;
    e.entry = entry;
    // The parent is read while the notification is being fired. ApplyAdded then uses it only as a
    // key into the map and does not dereference it.
    e.parent = entry ? entry->GetParent() : nullptr;
    Deliver(std::move(e));
}

void CHardDiskCleaningDlg::OnResultRemoved(const CWOX_Sender&, IDelFile* entry) {
    THDCEvent e;
    e.kind = THDCEvent::Removed;
    // Applying a removal uses this pointer for lookup and comparison only, so the entry need not
    // exist any more when a queued removal is reached.
    e.entry = entry;
    Deliver(std::move(e));
}

void CHardDiskCleaningDlg::OnResultsCleared(const CWOX_Sender&) {
    THDCEvent e;
    e.kind = THDCEvent::Cleared;
    Deliver(std::move(e));
}

void CHardDiskCleaningDlg::OnProgressRange(const CWOX_Sender&, int low, int high) {
    THDCEvent e;
    e.kind = THDCEvent::Range;
    e.low = low;
    e.high = high;
    Deliver(std::move(e));
}

void CHardDiskCleaningDlg::OnProgressStep(const CWOX_Sender&) {
    THDCEvent e;
    e.kind = THDCEvent::Step;
    Deliver(std::move(e));
}

void CHardDiskCleaningDlg::OnSearchFinished(const CWOX_Sender&) {
    THDCEvent e;
    e.kind = THDCEvent::Finished;
    Deliver(std::move(e));
}

void CHardDiskCleaningDlg::OnFolderChanged(const CWOX_Sender&, const char* path) {
    THDCEvent e;
    e.kind = THDCEvent::Folder;
    // The text is copied, because the event may be applied long after the caller's buffer has
    // changed.
    e.text = path ? path : "";
    Deliver(std::move(e));
}

void CHardDiskCleaningDlg::OnSearchPhase(const CWOX_Sender&, int phase) {
    THDCEvent e;
    e.kind = THDCEvent::Phase;
    // The phase number travels in the field that the range event uses for its lower bound.
    e.low = phase;
    Deliver(std::move(e));
}

void CHardDiskCleaningDlg::Deliver(THDCEvent e) {
    // The stamp ties the event to its search: one stamped 3 is skipped by Apply once the cleaner's
    // number is 4.
    e.search = m_cleaner.GetSearchNumber();
    if (GetCurrentThreadId() != m_windowThread) {
        // Pushed before the message is posted. The other way round, the window's thread could
        // handle the message, find the queue empty and leave the event lying until the next one.
        // Without a window the event simply stays queued.
        m_queue.Push(std::move(e));
        if (GetSafeHwnd())
            ::PostMessageA(GetSafeHwnd(), WM_HDC_CLEANER_EVENT, 0, 0);
        return;
    }
    // On the window's thread: what is queued of older searches goes; what is queued of this one
    // comes first.
    m_queue.DropOlderThan(e.search);
    ApplyQueuedEvents();
    Apply(e);
}

void CHardDiskCleaningDlg::ApplyQueuedEvents() {
    THDCEvent e;
    // Events are taken one at a time, so those pushed by the search thread during the loop are
    // still applied in this pass.
    while (m_queue.Pop(&e))
        Apply(e);
}

LRESULT CHardDiskCleaningDlg::OnCleanerEvent(WPARAM, LPARAM) {
    // Everything queued so far: a message that could not be posted loses no notification, and
    // the messages of those applied here find the queue empty.
    ApplyQueuedEvents();
    return 0;
}

void CHardDiskCleaningDlg::Apply(const THDCEvent& e) {
    // A notification of a search that was cleared since: its entries are gone.
    if (e.search < m_cleaner.GetSearchNumber())
        return;
    // Can be null while the results page has no list; the cases that need rows test for it.
    CHDCleaningWOXTLCListBox* list = GetResultList();
    switch (e.kind) {
    case THDCEvent::Added:
        ApplyAdded(e);
        break;
    case THDCEvent::Removed:
        if (auto it = m_itemOf.find(e.entry); list && it != m_itemOf.end()) {
            // With an entry in rows 1 and 2, the map holds row 1. Row 1 leaves the map before it
            // is deleted, so the map never keeps a pointer to a deleted row, and the walk below
            // then finds row 2 for the entry.
            CHDCleaningWOXTLCItem* item = it->second;
            m_itemOf.erase(it);
            list->DeleteItem(item);
            // A later item of the same entry (the cleaner reports each entry once) takes its place.
            for (CHDCleaningWOXTLCItem* other : Items())
                if (other->GetEntry() == e.entry) {
                    m_itemOf[e.entry] = other;
                    break;
                }
        }
        break;
    case THDCEvent::Cleared:
        // Emptied even when there is no list, and before the rows are deleted, so it holds no
        // pointers to rows that are going.
        m_itemOf.clear();
        if (list) {
            // The list's notices while its rows go would each walk what is left.
            m_quiet = true;
            list->DeleteAllItems();
            m_quiet = false;
        }
        break;
    case THDCEvent::Range:
        // A step of 1 makes each Step event worth one unit: with a range of 0 to 200, the bar
        // stands at 50, a quarter of the way, after 50 events.
        m_progress.SetRange32(e.low, e.high);
        m_progress.SetStep(1);
        m_progress.SetPos(0);
        break;
    case THDCEvent::Step:
        m_progress.StepIt();
        break;
    case THDCEvent::Visited:
        break;
    case THDCEvent::Finished:
        // After "Stop" the page is left: a finish still queued does not bring the results.
        if (GetCurrentPageIndex() == HDC_PAGE_SEARCH)
            ApplyFinished();
        break;
    case THDCEvent::Folder:
        if (CWnd* folder = FindControl(IDC_HDC_FOLDER)) {
            // Shortening works in place on a character buffer, so the event's constant text is
            // copied first, bounded by MAX_PATH.
            char text[MAX_PATH] = {};
            SafeStrCopy(text, e.text.c_str(), MAX_PATH);
            ShortenPathForWindowText(folder->GetSafeHwnd(), text, 3);
            folder->SetWindowText(text);
        }
        break;
    case THDCEvent::Phase:
        ApplyPhase(e.low);
        break;
    }
}

void CHardDiskCleaningDlg::ApplyAdded(const THDCEvent& e) {
    CHDCleaningWOXTLCListBox* list = GetResultList();
    if (!list || !e.entry)
        return;
    auto* item = new CHDCleaningWOXTLCItem(e.entry);
    if (m_images) {
        // An index of zero or less is treated as no icon, and the row is left without one.
        const int icon = GetFileTypeIconIndex(e.entry->GetPath(), 0, 0, 0, 0);
        if (icon > 0)
            item->SetIcon(m_images, icon);
    }
    // A dependent is counted only if its parent already has a row, so the parent has to be
    // reported first. When the parent has several rows, the first one takes the count.
    if (e.parent)
        if (auto it = m_itemOf.find(e.parent); it != m_itemOf.end())
            it->second->AddDependent();
    // The list owns the row once it is inserted. If the insertion fails, the row is deleted here
    // and does not enter the map.
    if (!list->InsertItem(item, nullptr, nullptr)) {
        delete item;
        return;
    }
    // emplace leaves an existing key untouched, which the Removed case relies on when it looks for
    // a further row of the same entry.
    m_itemOf.emplace(e.entry, item); // the first item of an entry is the one found

}

void CHardDiskCleaningDlg::ApplyFinished() {
    CHDCleaningWOXTLCListBox* list = GetResultList();
    if (list) {
        list->SelectAll(FALSE);
        // Each row is set explicitly, ticked without remarks and unticked with them, while
        // OnCheckChanged and OnSelectionChanged hold still. The summary and the general remarks
        // below make up for the notices ignored here.
        m_quiet = true;
        for (CHDCleaningWOXTLCItem* item : Items())
            list->SetItemChecked(item, HasNoRemarks(item) ? TRUE : FALSE, TRUE);
        // Nothing was selected on the way: one clearing of the selection serves every item.
        list->SelectAll(FALSE);
        m_quiet = false;
        list->SortByColumn(CHDCleaningWOXTLCListBox::kSortByGroup, FALSE);
        UpdateSummary();
    }
    ShowGeneralRemarks();
    // Comes last, so the results page opens on rows that are already ticked and sorted. A missing
    // list counts as an empty one and leads to the page for no results.
    SetActivePage(list && list->GetItemCount() > 0 ? HDC_PAGE_RESULTS : HDC_PAGE_NOTHING);
}

void CHardDiskCleaningDlg::ApplyPhase(int phase) {
    m_progress.SetPos(0);
    // Phase 0 gives the folders text, 1 the dependents text and -1 the wait text; another value,
    // such as 2, gives id 0 and an empty line.
    const UINT id = phase == 0 ? kIdsPhaseFolders : phase == 1 ? kIdsPhaseDependents : phase == -1 ? kIdsPhaseWait : 0;
    SetControlText(FindControl(IDC_HDC_WAIT), id ? LoadResString(id) : "");
    // The path shown belongs to the phase before, so it goes until the next Folder event.
    SetControlText(FindControl(IDC_HDC_FOLDER), "");
}

// ---- Deletion ----

void CHardDiskCleaningDlg::DeleteCheckedFiles() {
    CWaitCursor wait;
    // Reset first, so that a refused question leaves it false. m_stayed is not touched here and
    // keeps the result of the last deletion that ran.
    m_deletionRan = false;
    CHDCleaningWOXTLCListBox* list = GetResultList();
    std::vector<THDCTicked> ticked;
    if (list && list->GetView())
        for (CHDCleaningWOXTLCItem* item : Items()) {
            IDelFile* entry = item->GetEntry();
            // Rows without an entry, without a name or without a tick do not enter the plan.
            if (!entry || !entry->GetName() || !list->GetView()->IsChecked(item))
                continue;
            ticked.push_back({entry->GetPath(), entry->GetName()->IsDiscImageFile(TRUE),
                              IsUsedByKeptFile(item)});
        }
    const THDCDeletionPlan plan = MakeDeletionPlan(ticked);
    THDCDeletionOutcome outcome;
    // Each later step runs only while this is still true. Three paths with one warning bring the
    // warning, then a question with the count 3, then the deletion; one path without a warning
    // goes straight to the question naming that file.
    bool go = !plan.paths.empty();
    if (go && plan.warnings > 0)
        go = AskTwoWayOnce(LoadResString(kIdsStillUsed), kIdsIgnore, kIdsCancel, "harddiskcleaning", 895, nullptr,
                           kIconExclamation) == 1;
    if (go) {
        CString question;
        // CString::Format takes untyped arguments, so the count is cast to long and the file name
        // to a character pointer to match the placeholders in the resource texts.
        if (plan.paths.size() > 1)
            question.Format(LoadResString(kIdsConfirmMany), static_cast<long>(plan.paths.size()));
        else
            question.Format(LoadResString(kIdsConfirmOne),
                            static_cast<const char*>(GetFileNameString(plan.paths[0].c_str())));
        go = reqdlg::AskQuestion(question, kIdsYes, kIdsNo, kIconExclamation) != FALSE;
    }
    if (go) {
        outcome = DeletePlannedFiles(GetSafeHwnd(), plan, AfxGetAppName(), &CountFileType);
        m_deletionRan = true;
    }
    RemoveEmptiedFolders(plan.folders, &CountFileType);
    if (!m_deletionRan)
        return;
    m_stayed = outcome.stayed;
    if (m_stayed.empty()) {
        OnOK();
        return;
    }
    // Some files stayed: they are named, and the search runs again so that the list shows what
    // is there now.
    reqdlg::ShowMessage(FormatStayedMessage(m_stayed), MB_OK | MB_ICONEXCLAMATION);
    // Activating the search page starts a new search with the same settings. Going through the
    // choice page instead would drop files picked in the file box.
    SetActivePage(HDC_PAGE_SEARCH);
}

INT_PTR RunHardDiskCleaningWizard() {
    HWND main = GetMainFrameHwnd();
    // Without a main window the wizard runs with a null parent. It is deleted only after DoModal
    // has returned and its result has been taken.
    auto* wizard = new CHardDiskCleaningDlg(main ? CWnd::FromHandle(main) : nullptr);
    const INT_PTR result = wizard->DoModal();
    delete wizard;
    return result;
}
