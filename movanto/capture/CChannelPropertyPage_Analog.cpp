/*
 * Edits one analogue channel entry and drives the channel search. The entry belongs to the channel
 * store and changes are written straight into it; the controller then tunes the device. The search
 * is a small state machine run by a one-shot timer: each tick asks the controller to test one
 * channel and sets the timer again. Starting, stopping and finishing all pass through that state,
 * so the controls and the controller's scan state change together.
 */
#include "capture/CChannelPropertyPage_Analog.h"

#include "capture/DSCaptureCtrl.h"
#include "capture/TvStandard.h"
#include "core/TextHelpers.h"
#include "dialogs/FileDialogs.h"

#include "win32/commctrl.h"
#include "win32/dialog.h"

#include <afxdialog.h>
#include <afxwin.h>

#include <cstdio>
#include <cstring>

void RegisterChannelPageTemplate() {
    static bool registered = false;
    // Pages are created repeatedly, while the template is registered on the first construction
    // only.
    if (registered)
        return;
    registered = true;
    using P = CChannelPropertyPage_Analog;
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_VISIBLE;
    t.cx = 300;
    t.cy = 190;
    auto button = [&](int id, const char* text, short x, short y, short w) {
        t.AddItem("Button", text, WS_VISIBLE | WS_TABSTOP, id, x, y, w, 14);
    };
    t.AddItem("Static", "", WS_VISIBLE, P::kInputType, 8, 6, 90, 10);
    t.AddItem("Static", "", WS_VISIBLE, P::kCountry, 104, 6, 190, 10);
    t.AddItem(WC_COMBOBOXA, "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, P::kChannelNumber, 8, 22, 60,
              120);
    t.AddItem(WC_COMBOBOXA, "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, P::kStationName, 74, 22, 140, 120);
    t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, P::kEntryName, 220, 22, 72, 12);
    t.AddItem("Static", "", WS_VISIBLE, P::kFrequency, 8, 42, 120, 10);
    button(P::kFinePlus, "+", 134, 40, 20);
    button(P::kFineMinus, "-", 158, 40, 20);
    button(P::kUp, LoadResString(4200), 8, 62, 60);
    button(P::kDown, LoadResString(4202), 72, 62, 60);
    button(P::kAdd, LoadResString(4211), 136, 62, 60);
    button(P::kRemove, LoadResString(4212), 200, 62, 60);
    button(P::kSearch, LoadResString(4213), 8, 86, 180);
    t.AddItem("Button", LoadResString(4220), WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, P::kFineTuneCheck, 8, 106, 280,
              12);
    t.AddItem(PROGRESS_CLASSA, "", 0, P::kProgress, 8, 124, 284, 10);
    t.AddItem("Static", "", 0, P::kHidden, 8, 140, 10, 10);
    button(P::kImport, LoadResString(8066), 8, 160, 80);
    button(P::kExport, LoadResString(8067), 92, 160, 80);
    win32::RegisterDialogTemplate(P::kTemplate, t);
}

BEGIN_MESSAGE_MAP(CChannelPropertyPage_Analog, CWOXRuvi_BeautyDialog)
ON_BN_CLICKED(CChannelPropertyPage_Analog::kSearch, &CChannelPropertyPage_Analog::OnSearch)
ON_BN_CLICKED(CChannelPropertyPage_Analog::kAdd, &CChannelPropertyPage_Analog::OnAdd)
ON_BN_CLICKED(CChannelPropertyPage_Analog::kRemove, &CChannelPropertyPage_Analog::OnRemove)
ON_BN_CLICKED(CChannelPropertyPage_Analog::kFinePlus, &CChannelPropertyPage_Analog::OnFinePlus)
ON_BN_CLICKED(CChannelPropertyPage_Analog::kFineMinus, &CChannelPropertyPage_Analog::OnFineMinus)
ON_BN_CLICKED(CChannelPropertyPage_Analog::kImport, &CChannelPropertyPage_Analog::OnImport)
ON_BN_CLICKED(CChannelPropertyPage_Analog::kExport, &CChannelPropertyPage_Analog::OnExport)
ON_CBN_SELCHANGE(CChannelPropertyPage_Analog::kChannelNumber, &CChannelPropertyPage_Analog::OnChannelNumber)
ON_CBN_SELCHANGE(CChannelPropertyPage_Analog::kStationName, &CChannelPropertyPage_Analog::OnStationChosen)
ON_WM_TIMER()
END_MESSAGE_MAP()

CChannelPropertyPage_Analog::CChannelPropertyPage_Analog(CDirectShowController* controller, CWnd* parent)
    : CWOXRuvi_BeautyDialog(kTemplate, parent), m_controller(controller) {
    RegisterChannelPageTemplate();
    // Read once per page. The station list is filled from it in the same order, which
    // OnStationChosen relies on.
    m_catalogue = ReadChannelCatalogue(ChannelCataloguePath());
}

CChannelPropertyPage_Analog::~CChannelPropertyPage_Analog() = default;

BOOL CChannelPropertyPage_Analog::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    RegisterControl("IDC_TITLE_CAPTION", 0xFFFF);
    // Without its skin the page stops here, before lists and texts are filled.
    if (!LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE) ||
        !SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption"))
        return FALSE;
    if (m_controller) {
        // Preset to 1, so a failed query shows the same text as a type other than 0.
        long type = 1;
        m_controller->GetTunerInputType(&type);
        SetDlgItemText(kInputType, LoadResString(type == 0 ? 4905 : 4906));
        // The controller must already be on the tuner input, otherwise the range query fails and
        // the number list stays empty.
        long first = 0, last = -1;
        if (SUCCEEDED(m_controller->GetChannelRange(&first, &last)))
            for (long c = first; c <= last; ++c) {
                char text[16];
                std::snprintf(text, sizeof text, "%ld", c);
                SendDlgItemMessage(kChannelNumber, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            }
        // Comes after the numbers are added, since ShowEntry selects the entry's number in that
        // list.
        if (IWOXChannelStore* store = m_controller->ChannelStore())
            ShowEntry(store->GetCurrentEntry());
    }
    // The combo box has no sort style, so a list position equals the index in m_catalogue. Sorting
    // or filtering the list would assign wrong names.
    for (const ChannelCatalogueEntry& e : m_catalogue) {
        char text[520];
        std::snprintf(text, sizeof text, "%s (%s)", e.shortName, e.longName);
        SendDlgItemMessage(kStationName, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    GetDlgItem(kProgress)->ShowWindow(SW_HIDE);
    GetDlgItem(kHidden)->ShowWindow(SW_HIDE);
    GetDlgItem(kUp)->EnableWindow(FALSE);
    GetDlgItem(kDown)->EnableWindow(FALSE);
    SendDlgItemMessage(kProgress, PBM_SETRANGE32, 0, 100);
    char country[128] = "";
    long code = 0;
    int32_t record[1] = {0};
    if (m_controller && SUCCEEDED(m_controller->GetTunerCountryCode(&code)) && code) {
        record[0] = static_cast<int32_t>(code);
        GetCountryNameForCode(record, country);
    }
    // An unknown code, a failed query or an empty name all show the substitute text.
    SetDlgItemText(kCountry, *country ? country : LoadResString(3613));
    // A search requested from outside starts with the page. The idle command goes first because
    // the controller accepts a start only from state 0. The button click is posted, not called, so
    // the search begins after this method has returned.
    if (m_controller && m_controller->ScanState() == kExternalReset) {
        TunerScanCommand reset{sizeof(TunerScanCommand), 0, TUNER_SCAN_IDLE, {2, 0}};
        m_controller->ControlChannelScan(&reset, 0);
        PostMessage(WM_COMMAND, kSearch, 0);
    }
    return TRUE;
}

void CChannelPropertyPage_Analog::ShowEntry(AnalogChannelEntry* entry) {
    // Entries of another kind are treated as no entry, which empties the texts and disables both
    // lists. The pointer is kept, not copied, so later edits reach the store's entry.
    m_entry = entry && entry->kind == kChannelKindAnalog ? entry : nullptr;
    // External inputs have no channel or station to choose, so their two lists are disabled.
    const bool tuner = m_entry && !m_entry->IsInput();
    GetDlgItem(kChannelNumber)->EnableWindow(tuner);
    GetDlgItem(kStationName)->EnableWindow(tuner);
    SetDlgItemText(kStationName, m_entry ? m_entry->name : "");
    SetDlgItemText(kEntryName, m_entry ? m_entry->name : "");
    if (tuner) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%u", m_entry->number);
        // CB_SELECTSTRING matches by prefix. The numbers were added in ascending order, so "5"
        // finds 5 before 50.
        SendDlgItemMessage(kChannelNumber, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(digits));
    }
    ShowFrequency();
}

void CChannelPropertyPage_Analog::ShowFrequency() {
    CString text;
    // Without an entry the text stays empty, which clears the previous frequency.
    if (m_entry)
        text.Format(LoadResString(7373), static_cast<int>(m_entry->frequency));
    SetDlgItemText(kFrequency, text);
}

// Used to lock the editing controls during a search. The search button is not in the list, since
// it must remain usable for stopping.
void CChannelPropertyPage_Analog::EnableControls(BOOL enable) {
    for (int id : {kAdd, kChannelNumber, kRemove, kFineTuneCheck, kStationName, kEntryName, kImport, kExport, kFinePlus,
                   kFineMinus})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
    // Moving a station belongs to the TV recorder's channel list, which is not there yet.
    for (int id : {kUp, kDown})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(FALSE);
}

// One button both starts and stops. While a search runs, a click only marks the stop; the next
// tick carries it out, so the controller's scan is closed in one place.
void CChannelPropertyPage_Analog::OnSearch() {
    if (m_state == kExternalReset)
        m_state = kIdle;
    if (m_state == kStarted || m_state == kRunning) {
        m_state = kStopAsked;
        return;
    }
    // Also ignores a further click while a stop is pending.
    if (m_state != kIdle || !m_controller)
        return;
    TunerScanCommand start{sizeof(TunerScanCommand), 0, TUNER_SCAN_START, {2, 0}};
    const BOOL fine = IsDlgButtonChecked(kFineTuneCheck) == BST_CHECKED;
    // The checkbox becomes bit 0 of the scan flags, which turns on fine-tuning. If the controller
    // refuses, the page stays idle with its controls unchanged.
    if (FAILED(m_controller->ControlChannelScan(&start, fine ? 1 : 0)))
        return;
    SetDlgItemText(kSearch, LoadResString(4215));
    m_progress = 0;
    SendDlgItemMessage(kProgress, PBM_SETPOS, 0, 0);
    GetDlgItem(kProgress)->ShowWindow(SW_SHOW);
    EnableControls(FALSE);
    m_state = kStarted;
    SetTimer(kSearchTimer, 1000, nullptr);
}

void CChannelPropertyPage_Analog::OnTimer(UINT_PTR id) {
    if (id == kSearchTimer)
        OnSearchTick();
}

void CChannelPropertyPage_Analog::OnSearchTick() {
    // The timer is stopped first because a poll waits for the tuner and may outlast the interval.
    // Setting it again afterwards leaves a full second between polls for clicks, including the one
    // that stops the search.
    KillTimer(kSearchTimer);
    // The first tick turns started into running and polls at once.
    if (m_state == kStarted)
        m_state = kRunning;
    if (m_state == kRunning && m_controller) {
        TunerTuningState state{sizeof(TunerTuningState), 0, 0, {0, 0}};
        m_controller->GetTuningState(&state, 1);
        m_progress = static_cast<int>(state.progress);
        SendDlgItemMessage(kProgress, PBM_SETPOS, static_cast<WPARAM>(m_progress), 0);
        // The controller gives exactly 100 after its last channel. The state then becomes
        // kStopAsked and falls through to the block below, so a completed search ends the same way
        // as a stopped one.
        if (state.progress != 100.0f)
            SetTimer(kSearchTimer, 1000, nullptr);
        else
            m_state = kStopAsked;
        if (m_state == kRunning)
            return;
    }
    if (m_state == kStopAsked) {
        // The clean-up waits for one more tick, which finds the state idle and passes both blocks.
        // A click in that second is refused, as the controller's scan is still in state 2.
        m_state = kIdle;
        SetTimer(kSearchTimer, 1000, nullptr);
        return;
    }
    SetDlgItemText(kSearch, LoadResString(6778));
    if (m_controller) {
        // The list is refreshed with the found channels before the finish command, which returns
        // the controller to state 0 and saves the channel map.
        if (IWOXChannelStore* store = m_controller->ChannelStore())
            store->RefreshList();
        TunerScanCommand finish{sizeof(TunerScanCommand), 0, TUNER_SCAN_FINISH, {0, 0}};
        m_controller->ControlChannelScan(&finish, 0);
    }
    GetDlgItem(kProgress)->ShowWindow(SW_HIDE);
    EnableControls(TRUE);
}

void CChannelPropertyPage_Analog::OnAdd() {
    if (m_controller)
        m_controller->AddScannedChannel(-1, 0);
}

void CChannelPropertyPage_Analog::OnRemove() {
    if (m_controller)
        m_controller->RemoveSelectedChannel();
}

void CChannelPropertyPage_Analog::FineTune(int direction) {
    if (!m_controller || !m_entry)
        return;
    m_controller->FineTuneChannel(m_entry, direction);
    // FineTuneChannel writes the new frequency into the entry, so the display is renewed
    // afterwards.
    ShowFrequency();
}

void CChannelPropertyPage_Analog::OnChannelNumber() {
    if (!m_controller || !m_entry)
        return;
    const int sel = static_cast<int>(SendDlgItemMessage(kChannelNumber, CB_GETCURSEL, 0, 0));
    char digits[16] = "";
    // CB_GETLBTEXT returns the text's length, or a negative value on error. An empty selection or
    // text leaves the entry unchanged.
    if (sel < 0 || SendDlgItemMessage(kChannelNumber, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(digits)) <= 0)
        return;
    m_entry->number = static_cast<uint32_t>(std::atoi(digits));
    // Zero makes SelectChannelEntry read the new channel's frequency from the tuner and store it
    // in the entry. Keeping the old value would tune the new number to the previous channel's
    // frequency.
    m_entry->frequency = 0;
    ChannelSelection selection{{0, 0}, m_entry};
    m_controller->SelectChannelEntry(&selection);
    ShowFrequency();
}

void CChannelPropertyPage_Analog::OnStationChosen() {
    const int sel = static_cast<int>(SendDlgItemMessage(kStationName, CB_GETCURSEL, 0, 0));
    // The index is checked against the catalogue, because it is used there directly.
    if (!m_entry || sel < 0 || static_cast<size_t>(sel) >= m_catalogue.size())
        return;
    // A name longer than the field is cut and still terminated.
    std::snprintf(m_entry->name, kChannelNameSize, "%s", m_catalogue[static_cast<size_t>(sel)].shortName);
    SetDlgItemText(kEntryName, m_entry->name);
}

// Returns FALSE without a message for a missing controller or path; a failed import is also
// reported to the user.
BOOL CChannelPropertyPage_Analog::ImportFrom(const char* path) {
    if (!m_controller || !path)
        return FALSE;
    if (SUCCEEDED(m_controller->ImportChannelArchive(path)))
        return TRUE;
    CString name = GetFileNameOnlyString(path);
    const int dot = name.ReverseFind('.');
    // The message names the archive without folder and extension: "news.dat" becomes "news". The
    // test for a dot beyond position 0 keeps a name such as ".dat" from becoming empty.
    if (dot > 0)
        name = name.Left(dot);
    CString text;
    text.Format(LoadResString(8071), static_cast<const char*>(name));
    RequesterMessage(text);
    return FALSE;
}

BOOL CChannelPropertyPage_Analog::ExportTo(const char* path) {
    // A missing controller or path counts as a failed export, and no message is shown.
    return m_controller && path && SUCCEEDED(m_controller->ExportChannelArchive(path));
}

void CChannelPropertyPage_Analog::OnImport() {
    char path[MAX_PATH] = "", folder[MAX_PATH] = "", name[MAX_PATH] = "";
    if (RunFileDialog(path, 8068, folder, name, LoadResString(8070), TRUE, 0, GetSafeHwnd()))
        ImportFrom(path);
}

void CChannelPropertyPage_Analog::OnExport() {
    char path[MAX_PATH] = "", folder[MAX_PATH] = "", name[MAX_PATH] = "";
    if (!RunFileDialog(path, 8069, folder, name, LoadResString(8070), FALSE, 0, GetSafeHwnd()))
        return;
    CString target = path;
    // A dot counts as the start of an extension only behind the last separator of either kind. In
    // "C:\tv.old\list" the dot at 5 lies before the separator at 9, so ".dat" is appended;
    // "list.txt" becomes "list.dat".
    const int slash = target.ReverseFind('/') > target.ReverseFind('\\') ? target.ReverseFind('/') : target.ReverseFind('\\');
    const int dot = target.ReverseFind('.');
    if (dot <= slash)
        target += ".dat";
    else
        target = target.Left(dot) + ".dat";
    ExportTo(target);
}
