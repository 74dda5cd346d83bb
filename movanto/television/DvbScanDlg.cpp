/*
 * Builds the cable, satellite and terrestrial tuning pages from dialog templates made in code, and
 * runs the station search on them. The search is a small state machine held in m_state:
 * OnSearchCommand starts or ends it, and one-shot ticks of kSearchTimer carry it through ScanStep
 * from one transponder to the next until StopSearch brings the normal preview back. The base page
 * holds the shared controls and commands, while the derived pages add their own combo boxes,
 * enabling rules and scan step. Tuning values, programs and the channel store come from the
 * controller, and most handlers do nothing without one. Changes to the channel tree are passed on
 * to the separate channel list window.
 */
#include "television/DvbScanDlg.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/SkinnedRequesters.h"
#include "television/ChannelListDlg.h"
#include "television/ChannelStore.h"
#include "television/DvbCaptureController.h"

#include "capture/CaptureControllerInterface.h"

#include <win32/commctrl.h>
#include <win32/dialog.h>

#include <afxwin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Falls back both when no string is found and when the string found is empty, so a label or format
// is not left blank by an empty resource.
const char* Text(UINT id, const char* fallback) {
    const char* t = LoadResStringDefault(id, fallback);
    return t && *t ? t : fallback;
}

constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kLabel = WS_VISIBLE;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// CBS_SORT is left out on purpose of order: rows stay in the sequence in which they are added, and
// ShowTuningParameters selects several of these boxes by row number.
constexpr DWORD kDrop = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

// Adds the controls that all three templates share. The rows up to y 32 and between y 66 and 94
// are left free here, and RegisterDvbScanTemplates puts the network, FEC, bandwidth, polarisation,
// inversion and modulation controls there. Moving a shared row into those bands would overlap
// them.
void AddCommonItems(win32::DialogTemplate& t) {
    using P = CChannelPropertyPage_DVB;
    t.AddItem("Static", "Fréquence :", kLabel, -1, 6, 36, 60, 10);
    t.AddItem("Edit", "", kEdit | ES_NUMBER, P::kFrequency, 70, 34, 70, 12);
    t.AddItem("Static", "Taux symbole :", kLabel, -1, 6, 52, 60, 10);
    t.AddItem("Edit", "", kEdit | ES_NUMBER, P::kSymbolRate, 70, 50, 70, 12);
    t.AddItem("Button", "Régler les fréquences", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, P::kManual, 6, 98, 120,
              12);
    t.AddItem("Button", "Recherche", kPush, P::kSearch, 130, 96, 60, 14);
    t.AddItem("Static", "Canal audio :", kLabel, P::kAudioLabel, 6, 116, 60, 10);
    t.AddItem("ComboBox", "", kDrop, P::kAudio, 70, 114, 120, 80);
    t.AddItem("Static", "Qualité PKM", kLabel, -1, 6, 132, 60, 10);
    t.AddItem(PROGRESS_CLASSA, "", WS_VISIBLE, P::kQuality, 70, 132, 120, 8);
    t.AddItem("Static", "Force PKM", kLabel, -1, 6, 144, 60, 10);
    t.AddItem(PROGRESS_CLASSA, "", WS_VISIBLE, P::kStrength, 70, 144, 120, 8);
    t.AddItem(PROGRESS_CLASSA, "", WS_VISIBLE, P::kProgress, 6, 158, 184, 8);
    t.AddItem("Static", "Rechercher les résultats", kLabel, P::kResult, 6, 170, 184, 10);
    t.AddItem("Button", "Trier les bouquets", WS_VISIBLE | BS_GROUPBOX, P::kSortGroup, 4, 184, 190, 60);
    t.AddItem("Button", "Haut", kPush, P::kUp, 10, 196, 40, 14);
    t.AddItem("Button", "Bas", kPush, P::kDown, 54, 196, 40, 14);
    t.AddItem("Button", "Favoris", kPush, P::kFavourite, 98, 196, 40, 14);
    t.AddItem("Button", "Ouvrir les informations EPG", kPush, P::kGuideInfo, 10, 214, 128, 14);
    t.AddItem("Button", "Par ordre alphabétique", kPush, P::kAlphabetical, 10, 228, 128, 14);
    t.AddItem("Static", "Rechercher :", kLabel, -1, 6, 250, 60, 10);
    t.AddItem("Edit", "", kEdit, P::kStationText, 70, 248, 120, 12);
    t.AddItem("Button", "Importer", kPush, P::kImport, 6, 266, 60, 14);
    t.AddItem("Button", "Exporter", kPush, P::kExport, 70, 266, 60, 14);
}

// DS_CONTROL lets the page act as a child of another dialog, so that keyboard navigation reaches
// the controls inside it.
win32::DialogTemplate PageTemplate() {
    win32::DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
    t.cx = 196;
    t.cy = 286;
    return t;
}

} // namespace

// Can be called repeatedly: the presence of the terrestrial template stands for the whole set, so
// the constructor of every page may call it and only the first call does the work.
void RegisterDvbScanTemplates() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_DVB_SCAN_TERRESTRIAL)))
        return;
    using P = CChannelPropertyPage_DVB;
    {
        win32::DialogTemplate t = PageTemplate();
        t.AddItem("Static", "Satellite :", kLabel, -1, 6, 6, 60, 10);
        t.AddItem("ComboBox", "", kDrop, P::kNetwork, 70, 4, 120, 120);
        t.AddItem("Button", "Configuration multi-LNB", kPush, P::kLnb, 70, 18, 120, 14);
        t.AddItem("Static", "FEC :", kLabel, -1, 6, 68, 60, 10);
        t.AddItem("ComboBox", "", kDrop, P::kCodeRate, 70, 66, 70, 120);
        t.AddItem("Static", "Polarisation :", kLabel, -1, 6, 84, 60, 10);
        t.AddItem("ComboBox", "", kDrop, P::kPolarisation, 70, 82, 70, 120);
        AddCommonItems(t);
        win32::RegisterDialogTemplate(IDD_DVB_SCAN_SATELLITE, t);
    }
    {
        win32::DialogTemplate t = PageTemplate();
        t.AddItem("Static", "Région :", kLabel, -1, 6, 6, 60, 10);
        t.AddItem("ComboBox", "", kDrop, P::kNetwork, 70, 4, 120, 120);
        t.AddItem("Static", "Largeur bande :", kLabel, -1, 6, 68, 60, 10);
        t.AddItem("ComboBox", "", kDrop, P::kBandwidth, 70, 66, 70, 120);
        t.AddItem("Static", "Modulation :", kLabel, -1, 6, 84, 60, 10);
        t.AddItem("ComboBox", "", kDrop, P::kModulation, 70, 82, 70, 120);
        AddCommonItems(t);
        win32::RegisterDialogTemplate(IDD_DVB_SCAN_TERRESTRIAL, t);
    }
    {
        win32::DialogTemplate t = PageTemplate();
        t.AddItem("Static", "Largeur bande :", kLabel, -1, 6, 68, 60, 10);
        t.AddItem("ComboBox", "", kDrop, P::kBandwidth, 70, 66, 70, 120);
        t.AddItem("Static", "Inversion :", kLabel, -1, 6, 6, 60, 10);
        t.AddItem("ComboBox", "", kDrop, P::kInversion, 70, 4, 70, 120);
        t.AddItem("Static", "Modulation :", kLabel, -1, 6, 84, 60, 10);
        t.AddItem("ComboBox", "", kDrop, P::kModulation, 70, 82, 70, 120);
        AddCommonItems(t);
        win32::RegisterDialogTemplate(IDD_DVB_SCAN_CABLE, t);
    }
}

// ---- the station list --------------------------------------------------------------------------

BOOL CDVBsearch_WOX_ListBox::PreTranslateMessage(MSG* msg) {
    // Handles only key presses aimed at the list itself, and only once it knows its page.
    // Everything else takes the normal list box route.
    if (!msg || msg->hwnd != m_hWnd || msg->message != WM_KEYDOWN || !m_page)
        return CListBox::PreTranslateMessage(msg);
    switch (msg->wParam) {
    case VK_ESCAPE:
        ShowWindow(SW_HIDE);
        return TRUE;
    case VK_RETURN:
        // Clears the mark left by an earlier arrow key; otherwise OnStationChosen would take this
        // Return for mere browsing and drop it.
        m_skip = 0;
        static_cast<CChannelPropertyPage_DVB*>(m_page)->OnStationChosen();
        return TRUE;
    case VK_UP:
    case VK_DOWN:
        // Moving the selection by arrow key makes the list send LBN_SELCHANGE, which OnCommand
        // routes to OnStationChosen. The mark makes that call return early, so browsing neither
        // switches the channel nor closes the list.
        m_skip = 1;
        return CListBox::PreTranslateMessage(msg);
    default:
        // OnStationText gives the list the focus as soon as there are matches, so other keys
        // arrive here. The focus goes back to the search box along with the key message, and TRUE
        // keeps the list from handling the key too.
        if (CWnd* edit = m_page->GetDlgItem(CChannelPropertyPage_DVB::kStationText)) {
            edit->SetFocus();
            edit->SendMessage(msg->message, msg->wParam, msg->lParam);
        }
        return TRUE;
    }
}

// ---- the page ----------------------------------------------------------------------------------

CChannelPropertyPage_DVB::CChannelPropertyPage_DVB(UINT templateId, CDVBCaptureController* controller, CWnd* parent)
    : CWOXRuvi_BeautyDialog(templateId, parent), m_controller(controller) {
    // CreateDvbScanPage calls Create with one of these template ids right after construction, so
    // the templates have to be registered by now.
    RegisterDvbScanTemplates();
}

// The page owns the list object made in OnInitDialog. Its window is destroyed first, while the C++
// object is still complete, and then the object is deleted.
CChannelPropertyPage_DVB::~CChannelPropertyPage_DVB() {
    if (m_list && m_list->GetSafeHwnd())
        m_list->DestroyWindow();
    delete m_list;
}

// Each repeat comes faster than the last, with a floor of 10 ms. The counter grows by 2 per tick,
// so holding the up button gives 220 ms for 1, 200 ms for 3, 20 ms for 21, and 10 ms from 23 on.
UINT CChannelPropertyPage_DVB::RepeatIntervalMs(int counterBefore) {
    return static_cast<UINT>(std::max(10, 230 - 10 * counterBefore));
}

void CChannelPropertyPage_DVB::EnableItem(int id, bool on) {
    if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(on ? TRUE : FALSE);
}

void CChannelPropertyPage_DVB::ShowItem(int id, bool on) {
    if (CWnd* w = GetDlgItem(id))
        w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

bool CChannelPropertyPage_DVB::IsManual() {
    return IsDlgButtonChecked(kManual) == BST_CHECKED;
}

// Yields 0 for a control that does not exist, for an empty field and for text that does not start
// with a number.
int CChannelPropertyPage_DVB::NumberOf(int id) {
    CString text;
    if (CWnd* w = GetDlgItem(id))
        w->GetWindowText(text);
    return std::atoi(text);
}

// Sets the check mark and the pushed look together. A plain push button ignores the check state,
// so BM_SETSTATE is what makes it appear held down.
void CChannelPropertyPage_DVB::SetPressed(int id, bool pressed) {
    CheckDlgButton(id, pressed ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessage(id, BM_SETSTATE, pressed ? TRUE : FALSE, 0);
}

// Can be null, with no controller or no open list window, so callers test the result before using
// it.
CVCRChannelList* CChannelPropertyPage_DVB::ChannelListWindow() const {
    return m_controller ? ChannelListDialogOf(m_controller->ChannelList()) : nullptr;
}

// When this returns false, the OnInitDialog of the derived page returns before it fills its combo
// boxes.
bool CChannelPropertyPage_DVB::LoadPageSkin(const char* file) {
    if (!LoadDialogDescription(file, TRUE, nullptr, TRUE))
        return false;
    SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    return true;
}

// Runs before the derived OnInitDialog bodies, so the bandwidth, modulation and similar boxes are
// still empty here. Only the parts common to all pages are set up.
BOOL CChannelPropertyPage_DVB::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    m_list = new CDVBsearch_WOX_ListBox;
    // Set before the window is created, because the list's key handling passes everything to the
    // default while it has no page. The window starts without WS_VISIBLE and is shown by
    // OnStationText when there are matches.
    m_list->m_page = this;
    const RECT place{140, 300, 380, 420};
    if (m_list->Create(WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, place,
                       this, kStationList))
        RegisterControl("IDC_DVB_SEARCH_TVCHANNEL_LIST", kStationList, m_list);
    m_list->m_skip = 0;
    int restore = -1;
    // The cable template has no network box, so there restore stays -1 and no search is started
    // automatically further down.
    if (GetDlgItem(kNetwork) && m_controller) {
        m_controller->FillNetworkCombo(::GetDlgItem(GetSafeHwnd(), kNetwork), 0);
        restore = m_controller->NetworkToRestore();
        SendDlgItemMessage(kNetwork, CB_SETCURSEL, static_cast<WPARAM>(restore != -1 ? restore : 0), 0);
    }
    // Done for cable as well, where it selects network 0. With a pending network 3, the box shows
    // row 3 and the controller is switched to 3.
    if (m_controller)
        m_controller->SelectNetwork(restore != -1 ? restore : 0);
    SetTimer(kMeterTimer, 500, nullptr);
    SendDlgItemMessage(kQuality, PBM_SETRANGE32, 0, 100);
    SendDlgItemMessage(kStrength, PBM_SETRANGE32, 0, 100);
    // A virtual call, so the rules of the derived page apply already at this point.
    UpdateControls();
    // Posted rather than called, so that the derived OnInitDialog finishes its boxes and skin
    // before the search begins. OnSearchCommand then clears the pending network, which keeps this
    // from happening a second time.
    if (restore != -1)
        PostMessage(WM_COMMAND, kSearch, 0);
    return TRUE;
}

// Shows the name, buttons, audio choices and tuning values that belong to an entry. Null means the
// current one, which the store is asked to update first. The tuning values are refreshed even if
// no entry or program is found.
void CChannelPropertyPage_DVB::ShowChannel(CHANNEL_LIST_ENTRY* entry) {
    ChannelStore* store = m_controller ? m_controller->ChannelList() : nullptr;
    if (!entry && store)
        entry = store->UpdateCurrentEntry();
    DVB_PROGRAM* p = nullptr;
    // The entry number packs two 16-bit indexes, the upper half first: 0x00020005 asks for the
    // program at 2, 5.
    if (entry && m_controller &&
        m_controller->GetProgramByIndex(&p, static_cast<int>(entry->number >> 16),
                                        static_cast<int>(entry->number & 0xFFFF))) {
        SetDlgItemText(kSortGroup, entry->kind == kEntryChannel ? Text(5390, "Trier les stations")
                                                                : Text(5849, "Trier les bouquets"));
        SetPressed(kFavourite, (p->flags & kDvbProgramFavourite) != 0);
        SetPressed(kGuideInfo, (p->flags & kDvbProgramGuideWanted) != 0);
        m_controller->FillAudioCombo(::GetDlgItem(GetSafeHwnd(), kAudio));
        // With a single audio stream there is nothing to choose, so the box and its label are
        // greyed out.
        const bool several = SendDlgItemMessage(kAudio, CB_GETCOUNT, 0, 0) > 1;
        EnableItem(kAudio, several);
        EnableItem(kAudioLabel, several);
    }
    ShowTuningParameters(entry);
}

// Serves all three pages without asking which one it is: a message sent to a control that a
// template lacks simply has no effect. Works on the controller's current parameters, not on values
// stored in the entry.
void CChannelPropertyPage_DVB::ShowTuningParameters(CHANNEL_LIST_ENTRY* entry) {
    if (!m_controller)
        return;
    DVB_TUNING_PARAMS t;
    m_controller->GetTuningParams(&t);
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(t.value[DVB_TUNING_PARAMS::Frequency]));
    SetDlgItemText(kFrequency, text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(t.value[DVB_TUNING_PARAMS::SymbolRate]));
    SetDlgItemText(kSymbolRate, text);
    // These values are used directly as row numbers, so the strings added in the OnInitDialog
    // methods must keep their order. A code rate value of 3 selects "3/4", and a polarisation
    // value of 2 selects "LINEAR V".
    SendDlgItemMessage(kCodeRate, CB_SETCURSEL, static_cast<WPARAM>(t.value[4]), 0);
    SendDlgItemMessage(kPolarisation, CB_SETCURSEL, static_cast<WPARAM>(t.value[12]), 0);
    SendDlgItemMessage(kInversion, CB_SETCURSEL, static_cast<WPARAM>(t.value[18]), 0);
    SendDlgItemMessage(kBandwidth, CB_SETCURSEL, static_cast<WPARAM>(t.value[14]), 0);
    // Modulation codes are not consecutive, so the row is found through its item data: on the
    // cable page, code 11 is found at row 4, "256QAM". If no row carries the code, the selection
    // stays as it was.
    const int count = static_cast<int>(SendDlgItemMessage(kModulation, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(SendDlgItemMessage(kModulation, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == t.value[5])
            SendDlgItemMessage(kModulation, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    ChannelStore* store = m_controller->ChannelList();
    if (!store)
        return;
    // Released first, so that an entry without a program, or no entry at all, does not keep the
    // state of the station shown before.
    SetPressed(kFavourite, false);
    SetPressed(kGuideInfo, false);
    if (!entry)
        entry = store->Current();
    DVB_PROGRAM* p = nullptr;
    if (entry && m_controller->GetProgramByIndex(&p, static_cast<int>(entry->number >> 16),
                                                 static_cast<int>(entry->number & 0xFFFF))) {
        SetPressed(kFavourite, (p->flags & kDvbProgramFavourite) != 0);
        SetPressed(kGuideInfo, (p->flags & kDvbProgramGuideWanted) != 0);
    }
    // The alphabetical setting is a flag on the device entry, not on the station, so it is looked
    // up through the entry's device, or the current device when there is no entry.
    CHANNEL_LIST_ENTRY* device = entry ? store->GetDeviceOf(entry) : store->GetCurrentDeviceEntry();
    SetPressed(kAlphabetical, device && (device->flags & 0x100000));
}

// Derives what can be used from m_state and the manual check box alone, so it must be called after
// either changes. Derived pages call it first and then add their own controls. During a search
// kManual is hidden, not just disabled; this matters because the scan step and StopSearch read the
// box again while the search is under way.
void CChannelPropertyPage_DVB::UpdateControls() {
    const bool idle = m_state == kIdle;
    const bool manual = IsManual();
    for (int id : {kStationText, kAudio, kAlphabetical, kUp, kDown, kFavourite, kGuideInfo})
        EnableItem(id, idle);
    EnableItem(kFrequency, idle && manual);
    ShowItem(kResult, !idle);
    ShowItem(kProgress, !idle);
    for (int id : {kImport, kExport, kManual})
        ShowItem(id, idle);
}

// Modulation stays selectable without manual mode, while the other cable parameters can be edited
// only in manual mode and with no search running.
void CChannelPropertyPage_DVBC::UpdateControls() {
    CChannelPropertyPage_DVB::UpdateControls();
    const bool idle = m_state == kIdle, manual = IsManual();
    EnableItem(kModulation, idle);
    for (int id : {kFrequency, kSymbolRate, kBandwidth, kInversion})
        EnableItem(id, idle && manual);
}

// The network and LNB buttons are locked during a search, since the scan works through the
// transponders and LNB networks chosen with them.
void CChannelPropertyPage_DVBS::UpdateControls() {
    CChannelPropertyPage_DVB::UpdateControls();
    const bool idle = m_state == kIdle, manual = IsManual();
    EnableItem(kNetwork, idle);
    EnableItem(kLnb, idle);
    for (int id : {kFrequency, kSymbolRate, kCodeRate, kPolarisation})
        EnableItem(id, idle && manual);
}

// Here the modulation can be chosen in automatic mode too, but bandwidth and frequency require
// manual mode.
void CChannelPropertyPage_DVBT::UpdateControls() {
    CChannelPropertyPage_DVB::UpdateControls();
    const bool idle = m_state == kIdle, manual = IsManual();
    EnableItem(kNetwork, idle);
    EnableItem(kModulation, idle);
    EnableItem(kBandwidth, idle && manual);
    EnableItem(kFrequency, idle && manual);
}

BOOL CChannelPropertyPage_DVBC::OnInitDialog() {
    CChannelPropertyPage_DVB::OnInitDialog();
    if (!LoadPageSkin("vcr/CChannelPropertyPage_DVBC.ini"))
        return TRUE;
    ShowItem(kProgress, false);
    ShowItem(kResult, false);
    // The position of each string is its tuning value: ShowTuningParameters selects row value[14]
    // here and row value[18] in the inversion box below. Inserting or reordering strings would
    // show the wrong setting.
    for (const char* s : {"not set", "not defined", "6 MHz", "7 MHz", "8 MHz", "Auto", "Maximum"})
        SendDlgItemMessage(kBandwidth, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    for (const char* s : {"keine", "Automatisch", "Normal", "Invertiert", "Maximum"})
        SendDlgItemMessage(kInversion, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // The code goes into the item data of the row that CB_ADDSTRING returns, so these rows may be
    // reordered freely, unlike the bandwidth and inversion rows above.
    for (const auto& [name, code] : {std::pair<const char*, int>{"16QAM", 1}, {"32QAM", 2}, {"64QAM", 3},
                                     {"128QAM", 7}, {"256QAM", 11}}) {
        const LRESULT at = SendDlgItemMessage(kModulation, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendDlgItemMessage(kModulation, CB_SETITEMDATA, static_cast<WPARAM>(at), code);
    }
    // Has to follow the filling of the boxes, because selecting a row in an empty box does
    // nothing.
    ShowChannel(nullptr);
    // Both stay greyed until UpdateControls runs with the manual box ticked.
    EnableItem(kBandwidth, false);
    EnableItem(kInversion, false);
    return TRUE;
}

BOOL CChannelPropertyPage_DVBS::OnInitDialog() {
    CChannelPropertyPage_DVB::OnInitDialog();
    if (!LoadPageSkin("vcr/CChannelPropertyPage_DVBS.ini"))
        return TRUE;
    ShowItem(kProgress, false);
    ShowItem(kResult, false);
    // Row numbers are the tuning values in both directions here: ShowTuningParameters selects rows
    // by value[4] and value[12], and a manual StartSearch writes the selected row numbers back to
    // the same places.
    for (const char* s : {"not defined", "1/2", "2/3", "3/4", "3/5", "4/5", "5/6", "5/11", "7/8"})
        SendDlgItemMessage(kCodeRate, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    for (const char* s : {"not defined", "LINEAR H", "LINEAR V", "CIRCULAR L", "CIRCULAR R"})
        SendDlgItemMessage(kPolarisation, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    ShowChannel(nullptr);
    EnableItem(kPolarisation, false);
    EnableItem(kCodeRate, false);
    return TRUE;
}

BOOL CChannelPropertyPage_DVBT::OnInitDialog() {
    CChannelPropertyPage_DVB::OnInitDialog();
    if (!LoadPageSkin("vcr/CChannelPropertyPage_DVBT.ini"))
        return TRUE;
    ShowItem(kProgress, false);
    ShowItem(kResult, false);
    for (const char* s : {"not set", "not defined", "6 MHz", "7 MHz", "8 MHz", "Auto", "Maximum"})
        SendDlgItemMessage(kBandwidth, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // A shorter set than on the cable page, but with the same codes for the names they share:
    // 16QAM is 1 and 64QAM is 3.
    for (const auto& [name, code] : {std::pair<const char*, int>{"QPSK", 20}, {"16QAM", 1}, {"64QAM", 3}}) {
        const LRESULT at = SendDlgItemMessage(kModulation, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendDlgItemMessage(kModulation, CB_SETITEMDATA, static_cast<WPARAM>(at), code);
    }
    ShowChannel(nullptr);
    return TRUE;
}

// ---- the search --------------------------------------------------------------------------------

void CChannelPropertyPage_DVB::OnSearchCommand() {
    // A pending network is used once: it is cleared before the selection is applied, so later
    // presses of the button search whatever the user has chosen.
    if (m_controller && m_controller->NetworkToRestore() != -1) {
        const int network = m_controller->NetworkToRestore();
        m_controller->SetNetworkToRestore(-1);
        SendDlgItemMessage(kNetwork, CB_SETCURSEL, static_cast<WPARAM>(network), 0);
        m_controller->SelectNetwork(network);
    }
    // S_OK does not mean that a scan is running. A refused start command, or a cancelled question
    // on the satellite page, also returns S_OK with m_state still idle, and UpdateControls then
    // just confirms the idle layout.
    if (m_state == kIdle) {
        if (!FAILED(StartSearch()))
            UpdateControls();
    } else if (m_state == kStarted || m_state == kSearching) {
        // Only marks the search as ending. The timer that is already pending calls OnSearchTick,
        // which skips the scan step and does the cleaning up, so the controller is not stopped in
        // the middle of a button handler.
        m_state = kEnding;
        UpdateControls();
    } else {
        UpdateControls();
    }
}

// Claims the tuner for scanning, switches the preview over, sets either the manual parameters or
// the first transponder, and then arms the timer. m_state becomes kStarted only at the end, so an
// early return leaves the page idle.
HRESULT CChannelPropertyPage_DVB::StartSearch() {
    if (!m_controller)
        return E_FAIL;
    TunerScanCommand begin{sizeof(TunerScanCommand), 0, TUNER_SCAN_START, {2, 0}};
    // If the controller refuses the scan, nothing on the page or in the graph has been touched
    // yet.
    if (FAILED(m_controller->ControlChannelScan(&begin, 0)))
        return S_OK;
    SetDlgItemText(kSearch, Text(4215, "Arrêter la recherche d'émetteurs"));
    // Keeps the search from being stopped before the first tuning result; SharedScanStep enables
    // the button again once it has one.
    EnableItem(kSearch, false);
    m_controller->StopGraph();
    m_controller->TearDownPreview();
    m_controller->SetupPreview(8192);
    // The current parameters are read first and only the edited ones replaced, so the rest keep
    // their values. Code rate and polarisation are taken over only when the template has those
    // boxes, which is the satellite one.
    if (IsManual()) {
        DVB_TUNING_PARAMS t;
        m_controller->GetTuningParams(&t);
        t.value[DVB_TUNING_PARAMS::Frequency] = NumberOf(kFrequency);
        t.value[DVB_TUNING_PARAMS::SymbolRate] = NumberOf(kSymbolRate);
        if (GetDlgItem(kCodeRate))
            t.value[4] = static_cast<int32_t>(SendDlgItemMessage(kCodeRate, CB_GETCURSEL, 0, 0));
        if (GetDlgItem(kPolarisation))
            t.value[12] = static_cast<int32_t>(SendDlgItemMessage(kPolarisation, CB_GETCURSEL, 0, 0));
        m_controller->SetTuningParams(&t, 0);
        m_controller->UpdateDeviceSettings();
    } else if (FAILED(m_controller->StartChannelSearch(1))) {
        // A non-zero argument tells StopSearch to leave the channel order alone, since no scan
        // took place. It also restores the button text and the preview and sends the finish
        // command.
        StopSearch(1);
        UpdateControls();
        return E_FAIL;
    }
    // The bar counts from zero: 40 transponders give a range of 0 to 39. With a count of 0 the
    // upper limit is held at 0 instead of -1.
    const int count = m_controller->GetTransponderCount();
    SendDlgItemMessage(kProgress, PBM_SETRANGE32, 0, std::max(0, count - 1));
    SendDlgItemMessage(kProgress, PBM_SETPOS, 0, 0);
    m_progress = 0;
    ShowItem(kProgress, true);
    m_controller->SwitchToChannel(-1, false);
    ShowTuningParameters(nullptr);
    CString none;
    none.Format(Text(5396, "Chaînes trouvées : %d (%d)"), 0, 0);
    SetDlgItemText(kResult, none);
    // OnSearchTick turns this into kSearching at its first run, half a second later, which gives
    // the tuner time before its state is first queried.
    m_state = kStarted;
    SetTimer(kSearchTimer, 500, nullptr);
    return S_OK;
}

// In automatic mode, and with a valid LNB position selected, the user is first asked how to go on.
// Answer 1 loads the default list instead of scanning, answer 2 does nothing, and any other answer
// goes on to the normal scan.
HRESULT CChannelPropertyPage_DVBS::StartSearch() {
    if (m_controller && m_controller->NetworkType() == kDvbNetSatellite && !IsManual()) {
        const int position = static_cast<int>(SendDlgItemMessage(kNetwork, CB_GETCURSEL, 0, 0));
        if (IsValidLnbIndex(position)) {
            const int answer = AskThreeWayByID(5850, 1638, 1506, 1940, this);
            if (answer == 2)
                return S_OK;
            if (answer == 1) {
                // Checked before the graph is stopped, so when loading fails the preview keeps
                // running and the page stays idle.
                if (!m_controller->LoadDefaultSatelliteList(position))
                    return S_OK;
                // The graph is down while the channel tree and the list window are rebuilt, and
                // the preview is set up and started again only when both are done.
                m_controller->StopGraph();
                m_controller->TearDownPreview();
                m_controller->BuildChannelTree(0, 0, 0, 1);
                if (CVCRChannelList* list = ChannelListWindow())
                    list->RebuildList();
                m_controller->SetupPreview(1);
                m_controller->RunGraph();
                return S_OK;
            }
        }
    }
    return CChannelPropertyPage_DVB::StartSearch();
}

void CChannelPropertyPage_DVB::OnSearchTick() {
    // Makes the timer one-shot: ScanStep arms it again only when there is more to scan. This also
    // keeps further ticks from arriving while the step shows a message box in manual mode, since
    // the box goes on dispatching messages.
    KillTimer(kSearchTimer);
    if (m_state == kStarted)
        m_state = kSearching;
    if (!m_controller) {
        StopSearch(0);
        return;
    }
    // ScanStep receives m_state by address and may set kEnding itself even when it succeeds, so
    // the test below finishes the search within the same tick.
    if (m_state == kSearching && FAILED(ScanStep()))
        m_state = kEnding;
    if (m_state == kEnding) {
        // The state must be idle before UpdateControls runs, or the buttons would stay locked and
        // the progress bar would stay visible.
        m_state = kIdle;
        SetTimer(kSearchTimer, 1000, nullptr);
        StopSearch(0);
        UpdateControls();
    }
}

// The step the three pages share; terrestrial ends its scan state itself.
static HRESULT SharedScanStep(CChannelPropertyPage_DVB* page, CDVBCaptureController* c, uint16_t* state,
                              int* progress, bool satellite, bool terrestrial) {
    // Only the terrestrial page sends the finish command from within the step; for the others this
    // does nothing and StopSearch sends it.
    auto endScan = [&] {
        if (terrestrial) {
            TunerScanCommand end{sizeof(TunerScanCommand), 0, TUNER_SCAN_FINISH, {2, 0}};
            c->ControlChannelScan(&end, 0);
        }
    };
    TunerTuningState request{sizeof(TunerTuningState), 0.0f, *state, {2, 0}};
    if (FAILED(c->GetTuningState(&request, 1))) {
        *state = CChannelPropertyPage_DVB::kEnding;
        endScan();
        return E_FAIL;
    }
    // The second extra field of the reply carries the number of stations found, which is shown
    // next to the controller's total program count.
    const int found = static_cast<int>(request.extra[1]);
    if (CWnd* w = page->GetDlgItem(CChannelPropertyPage_DVB::kSearch))
        w->EnableWindow(TRUE);
    CString line;
    line.Format(Text(5396, "Chaînes trouvées : %d (%d)"), found, c->GetProgramCount());
    page->SetDlgItemText(CChannelPropertyPage_DVB::kResult, line);
    // Manual mode checks one frequency only, so the first successful reading ends the search and
    // the result is reported in a message box.
    if (page->IsDlgButtonChecked(CChannelPropertyPage_DVB::kManual) == BST_CHECKED) {
        *state = CChannelPropertyPage_DVB::kEnding;
        // Comes before the message box, so that on the terrestrial page the scan is closed while
        // the user reads the result.
        endScan();
        const auto& programs = c->FoundPrograms();
        if (found > 0 && !programs.empty()) {
            CString list;
            // Lists at most 21 stations to keep the box at a readable size. With exactly 21 there
            // is no dotted line; with 22 the first 21 are followed by one. The number in the text
            // is the found count, not the number of lines listed.
            for (size_t i = 0; i < programs.size() && i < 21; ++i) {
                CString one;
                one.Format("%s ... %s\n", static_cast<const char*>(programs[i]->provider),
                           static_cast<const char*>(programs[i]->name));
                list += one;
            }
            if (programs.size() > 21)
                list += "..............";
            CString text;
            text.Format(Text(5995, "%d nouvelles stations trouvées et ajoutées\nà votre liste :\n\n%s"), found,
                        static_cast<const char*>(list));
            ShowMessage(text, MB_OK);
        } else {
            ShowMessageByID(5997, MB_OK);
        }
        return S_OK;
    }
    if (CWnd* w = page->GetDlgItem(CChannelPropertyPage_DVB::kProgress)) {
        w->ShowWindow(SW_SHOW);
        w->EnableWindow(TRUE);
    }
    char text[32];
    // One step forward per tick: the bar advances, the new frequency is displayed and the timer is
    // armed for the next reading. With 3 transponders the range is 0 to 2, so two advances fill
    // the bar.
    if (c->NextTransponder()) {
        ++*progress;
        page->SendDlgItemMessage(CChannelPropertyPage_DVB::kProgress, PBM_SETPOS, static_cast<WPARAM>(*progress), 0);
        DVB_TUNING_PARAMS t;
        c->GetTuningParams(&t);
        std::snprintf(text, sizeof text, "%d", static_cast<int>(t.value[DVB_TUNING_PARAMS::Frequency]));
        page->SetDlgItemText(CChannelPropertyPage_DVB::kFrequency, text);
        page->SetTimer(CChannelPropertyPage_DVB::kSearchTimer, 500, nullptr);
        return S_OK;
    }
    // When the transponders of one satellite are used up, the scan goes on with the next LNB
    // network, if there is one. The transponder count can differ, so the bar gets a new range and
    // starts from zero, as does the result line.
    if (satellite && c->NextLnbNetwork()) {
        c->StartChannelSearch(0);
        page->SendDlgItemMessage(CChannelPropertyPage_DVB::kProgress, PBM_SETRANGE32, 0,
                                 std::max(0, c->GetTransponderCount() - 1));
        *progress = 0;
        page->SendDlgItemMessage(CChannelPropertyPage_DVB::kProgress, PBM_SETPOS, 0, 0);
        c->SwitchToChannel(-1, false);
        DVB_TUNING_PARAMS t;
        c->GetTuningParams(&t);
        std::snprintf(text, sizeof text, "%d", static_cast<int>(t.value[DVB_TUNING_PARAMS::Frequency]));
        page->SetDlgItemText(CChannelPropertyPage_DVB::kFrequency, text);
        line.Format(Text(5396, "Chaînes trouvées : %d (%d)"), 0, 0);
        page->SetDlgItemText(CChannelPropertyPage_DVB::kResult, line);
        page->SetTimer(CChannelPropertyPage_DVB::kSearchTimer, 500, nullptr);
        return S_OK;
    }
    *state = CChannelPropertyPage_DVB::kEnding;
    // Nothing is left to tune and the timer is not armed again, so kEnding is what makes the
    // calling OnSearchTick clean up.
    endScan();
    return S_OK;
}

// State and progress go in by address, so the shared function can end the search and count
// transponders in the page's own fields. The two flags are satellite and terrestrial; cable uses
// neither.
HRESULT CChannelPropertyPage_DVBC::ScanStep() {
    return m_controller ? SharedScanStep(this, m_controller, &m_state, &m_progress, false, false) : E_FAIL;
}

HRESULT CChannelPropertyPage_DVBS::ScanStep() {
    return m_controller ? SharedScanStep(this, m_controller, &m_state, &m_progress, true, false) : E_FAIL;
}

HRESULT CChannelPropertyPage_DVBT::ScanStep() {
    return m_controller ? SharedScanStep(this, m_controller, &m_state, &m_progress, false, true) : E_FAIL;
}

// Undoes what StartSearch set up and is also its way out after a failure. It does not touch
// m_state; that is up to the caller.
void CChannelPropertyPage_DVB::StopSearch(int keepOrder) {
    SetDlgItemText(kSearch, Text(6778, "Recherche"));
    if (CVCRChannelList* list = ChannelListWindow())
        list->RebuildList();
    for (UINT_PTR t : {UINT_PTR(2048), UINT_PTR(2057), UINT_PTR(kSearchTimer)})
        KillTimer(t);
    ShowItem(kProgress, false);
    EnableItem(kSearch, true);
    if (m_controller) {
        // Sorting and rebuilding the tree apply only to an automatic scan that is marked as fresh
        // and ran without a start failure. After a manual search the existing order is kept.
        if (m_controller->FreshScan() && !IsManual() && keepOrder == 0) {
            m_controller->SortChannelOrder();
            m_controller->BuildChannelTree(0, 0, m_controller->FreshScan(), 0);
        }
        // The scan ran on a preview set up with a different argument, so the graph is stopped and
        // torn down before the viewing preview is set up and started.
        m_controller->StopGraph();
        m_controller->TearDownPreview();
        m_controller->SetupPreview(1);
        m_controller->RunGraph();
        // Counterpart of the TUNER_SCAN_START command in StartSearch, sent once the preview is
        // running.
        TunerScanCommand end{sizeof(TunerScanCommand), 0, TUNER_SCAN_FINISH, {2, 0}};
        m_controller->ControlChannelScan(&end, 0);
    }
    ShowItem(kProgress, false);
}

// ---- the move buttons --------------------------------------------------------------------------

void CChannelPropertyPage_DVB::OnMovePressed(bool up) {
    // The counter holds both direction and length of the press: odd means up, even means down, and
    // adding 2 per tick keeps the parity. The first repeat waits 500 ms, so a short click does not
    // start repeating.
    m_repeat = up ? 1 : 2;
    SetTimer(kRepeatTimer, 500, nullptr);
}

void CChannelPropertyPage_DVB::OnRepeatTick() {
    KillTimer(kRepeatTimer);
    // Zero means that no button is held: OnMoveCommand has already reset the counter.
    if (m_repeat < 1)
        return;
    if (CVCRChannelList* list = ChannelListWindow()) {
        if (m_repeat % 2)
            list->MoveSelectedUp();
        else
            list->MoveSelectedDown();
    }
    // The delay is worked out from the value before the increase. For the up button the first tick
    // sees 1, stores 3 and waits 220 ms for the next.
    const int before = m_repeat;
    m_repeat += 2;
    SetTimer(kRepeatTimer, RepeatIntervalMs(before), nullptr);
}

void CChannelPropertyPage_DVB::OnMoveCommand(bool up) {
    // Runs on release. Below 3 no repeat has happened yet, so the click itself moves the entry
    // once; this covers a short mouse click, with 1 or 2, and a key press, with 0. After a long
    // press the counter is at least 3, and no extra move is added.
    if (m_repeat < 3)
        if (CVCRChannelList* list = ChannelListWindow()) {
            if (up)
                list->MoveSelectedUp();
            else
                list->MoveSelectedDown();
        }
    KillTimer(kRepeatTimer);
    m_repeat = 0;
}

// ---- the station search ------------------------------------------------------------------------

void CChannelPropertyPage_DVB::HideStationList() {
    if (m_list && m_list->GetSafeHwnd())
        m_list->ShowWindow(SW_HIDE);
}

void CChannelPropertyPage_DVB::OnStationText() {
    // Refills the list on each change of the search text, and shows it only when the controller
    // reports at least one match.
    if (!m_list || !m_list->GetSafeHwnd())
        return;
    if (!m_controller) {
        HideStationList();
        return;
    }
    CString text;
    if (CWnd* w = GetDlgItem(kStationText))
        w->GetWindowText(text);
    m_list->ResetContent();
    if (m_controller->FindChannelsByPrefix(text, m_list->GetSafeHwnd()) > 0) {
        m_list->ShowWindow(SW_SHOW);
        // Selecting a row from code does not send LBN_SELCHANGE, so the first match is highlighted
        // without being chosen. The focus then moves to the list so that the arrow keys and Return
        // work on it.
        m_list->SetCurSel(0);
        m_list->SetFocus();
    } else {
        HideStationList();
    }
}

// Reached by Return in the list and by its selection and double-click notices. The row's item data
// is the channel entry to select.
void CChannelPropertyPage_DVB::OnStationChosen() {
    if (!m_list)
        return;
    // The selection was moved by an arrow key. The mark is used up here, so a following mouse
    // click counts as a choice.
    if (m_list->m_skip) {
        m_list->m_skip = 0;
        return;
    }
    const int at = m_list->GetCurSel();
    // With no row selected, GetCurSel gives -1; the entry is then null and the list is merely
    // hidden.
    auto* entry = at >= 0 ? reinterpret_cast<CHANNEL_LIST_ENTRY*>(m_list->GetItemData(at)) : nullptr;
    HideStationList();
    if (entry && m_controller && m_controller->ChannelList())
        m_controller->ChannelList()->SelectChannel(entry, false);
}

// ---- the channel list's flags ------------------------------------------------------------------

void CChannelPropertyPage_DVB::OnFavourite() {
    ChannelStore* store = m_controller ? m_controller->ChannelList() : nullptr;
    if (!store)
        return;
    // The service key is taken before the list is refreshed and the station is looked up by it
    // afterwards, so this method does not carry an entry pointer across the refresh.
    const int result = m_controller->ToggleFavourite(nullptr);
    const uint32_t key = store->GetServiceKey(store->Current());
    RefreshChannelListDialog(store);
    CHANNEL_LIST_ENTRY* channel = store->FindDvbService(key, 0);
    // A result of 0 means the station is no longer a favourite. The guide mark is removed together
    // with it, just as both buttons below follow the one result.
    if (channel && result == 0)
        channel->flags &= ~(kEntryFavourite | kEntryGuideShown);
    if (CVCRChannelList* list = ChannelListWindow())
        list->SelectEntry(channel, false);
    SetPressed(kFavourite, result == 1);
    SetPressed(kGuideInfo, result == 1);
}

void CChannelPropertyPage_DVB::OnGuideInfo() {
    ChannelStore* store = m_controller ? m_controller->ChannelList() : nullptr;
    if (!store)
        return;
    CHANNEL_LIST_ENTRY* current = store->Current();
    // The button follows the value returned by the toggle, so it shows the state the controller
    // has reached rather than a guess from the previous look.
    SetPressed(kGuideInfo, m_controller->ToggleGuideInfo(nullptr) != 0);
    RefreshChannelListDialog(store);
    if (CVCRChannelList* list = ChannelListWindow())
        list->SelectEntry(current, false);
}

void CChannelPropertyPage_DVB::OnAlphabetical() {
    ChannelStore* store = m_controller ? m_controller->ChannelList() : nullptr;
    if (!store)
        return;
    CHANNEL_LIST_ENTRY* device =
        store->Current() ? store->GetDeviceOf(store->Current()) : store->GetCurrentDeviceEntry();
    // Flips one bit and leaves the other device flags alone: pressing once sets 0x100000, pressing
    // again clears it. The refresh comes after it, so the list is updated with the new setting.
    if (device)
        device->flags ^= 0x100000;
    RefreshChannelListDialog(store);
    SetPressed(kAlphabetical, device && (device->flags & 0x100000));
}

void CChannelPropertyPage_DVB::OnManualToggled() {
    // The check box is an automatic one and has already changed when its click arrives, so
    // UpdateControls reads the new mode.
    UpdateControls();
}

void CChannelPropertyPage_DVB::OnNetworkChosen() {
    if (m_controller)
        m_controller->SelectNetwork(static_cast<int>(SendDlgItemMessage(kNetwork, CB_GETCURSEL, 0, 0)));
}

void CChannelPropertyPage_DVB::OnModulationChosen() {
    const int at = static_cast<int>(SendDlgItemMessage(kModulation, CB_GETCURSEL, 0, 0));
    // The index is -1 when nothing is selected. What gets stored is the code from the item data,
    // for example 3 for "64QAM", not the row number.
    if (m_controller && at >= 0)
        m_controller->Channels().modulation =
            static_cast<int32_t>(SendDlgItemMessage(kModulation, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

void CChannelPropertyPage_DVB::OnAudioChosen() {
    const int at = static_cast<int>(SendDlgItemMessage(kAudio, CB_GETCURSEL, 0, 0));
    // Passes on the stream value kept in the item data, because the row number only says where the
    // stream stands in the box.
    if (m_controller && at >= 0)
        m_controller->SelectAudioStream(
            static_cast<int>(SendDlgItemMessage(kAudio, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
}

// ---- import and export -------------------------------------------------------------------------

BOOL CChannelPropertyPage_DVB::ImportFrom(const char* path) {
    // Returns TRUE only if the controller accepted the file; the list window is then rebuilt to
    // show the new stations. A failed import is reported to the user here, so OnImport need not
    // look at the result.
    if (!m_controller || !path)
        return FALSE;
    if (SUCCEEDED(m_controller->ImportChannelList(path))) {
        if (CVCRChannelList* list = ChannelListWindow())
            list->RebuildList();
        return TRUE;
    }
    CString name = GetFileNameOnlyString(path);
    const int dot = name.ReverseFind('.');
    // Only the last extension is cut off: "list.old.dat" becomes "list.old". A name that starts
    // with its only dot, such as ".dat", stays whole instead of turning into an empty string.
    if (dot > 0)
        name = name.Left(dot);
    CString text;
    text.Format(Text(8071, "Une erreur est survenue. Le fichier %s est peut être endommagé ou contient une liste de "
                           "stations non valide."),
                static_cast<const char*>(name));
    RequesterMessageBox(text, MB_OK, 0);
    return FALSE;
}

BOOL CChannelPropertyPage_DVB::ExportTo(const char* path) {
    // The export follows the rows of the channel list window, so it saves the order seen there and
    // cannot work while that window is closed.
    CVCRChannelList* list = ChannelListWindow();
    if (!m_controller || !path || !list || !list->List())
        return FALSE;
    char target[MAX_PATH] = {};
    // Works on a copy, because the extension is changed in place and the caller's path is
    // constant. A path longer than the buffer is cut to MAX_PATH - 1 characters.
    std::snprintf(target, sizeof target, "%s", path);
    SetFileExtension(target, "dat", true);
    DvbChannelData& d = m_controller->Channels();
    // This is the controller's own data, not a temporary: both vectors are emptied and refilled
    // from the rows before the archive is written.
    d.order.clear();
    d.favourites.clear();
    for (const auto& [entry, text] : list->Rows()) {
        if (!entry || entry->kind != kEntryChannel)
            continue;
        // Splits the number in the same way as ShowChannel does: 0x00030007 becomes the pair 3, 7.
        const DVB_SIMPLE_LIST pair{static_cast<int32_t>(entry->number >> 16),
                                   static_cast<int32_t>(entry->number & 0xFFFF)};
        // A station without the favourite flag goes into the general order. A flagged one is
        // written to the favourites only if its parent is flagged too; otherwise the row goes into
        // neither list.
        if (!(entry->flags & kEntryFavourite))
            d.order.push_back(pair);
        else if (entry->parent && (entry->parent->flags & kEntryFavourite))
            d.favourites.push_back(pair);
    }
    return SUCCEEDED(m_controller->ExportChannelArchive(target));
}

void CChannelPropertyPage_DVB::OnImport() {
    char path[MAX_PATH] = "", name[MAX_PATH] = "";
    char folder[MAX_PATH] = "";
    std::snprintf(folder, sizeof folder, "%s", static_cast<const char*>(ProfileLocationFolder(0x30000A)));
    // Pairs of description and pattern separated by bars, with a double bar as the end mark. The
    // conf type is offered only for terrestrial reception, so the closing part is added last.
    std::string filter = "Listes de stations ORVEL (*.dat)|*.dat|";
    if (m_controller && m_controller->NetworkType() == kDvbNetTerrestrial)
        filter += "Fichiers conf (*.conf)|*.conf|";
    filter += "Tous les fichiers (*.*)|*.*||";
    if (RunFileDialog(path, 8068, folder, name, filter.c_str(), TRUE, 0, GetSafeHwnd()))
        ImportFrom(path);
}

void CChannelPropertyPage_DVB::OnExport() {
    // Without the list window ExportTo would refuse anyway, so the user is not asked for a file
    // name first.
    if (!ChannelListWindow())
        return;
    char path[MAX_PATH] = "", name[MAX_PATH] = "";
    char folder[MAX_PATH] = "";
    std::snprintf(folder, sizeof folder, "%s", static_cast<const char*>(ProfileLocationFolder(0x30000A)));
    if (RunFileDialog(path, 8069, folder, name, "Listes de stations ORVEL (*.dat)|*.dat|Tous les fichiers (*.*)|*.*||",
                      FALSE, 0, GetSafeHwnd()))
        ExportTo(path);
}

// ---- messages ----------------------------------------------------------------------------------

BOOL CChannelPropertyPage_DVB::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word names the control and the high word the notification. The search that
    // OnInitDialog posts carries only the id, which is enough because kSearch is handled without
    // looking at the code.
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case kSearch:
        OnSearchCommand();
        return TRUE;
    case kManual:
        OnManualToggled();
        return TRUE;
    case kUp:
    case kDown:
        // The press itself is picked up in PreTranslateMessage; BN_CLICKED marks the release and
        // ends the repeating.
        if (code == BN_CLICKED)
            OnMoveCommand(id == kUp);
        return TRUE;
    case kFavourite:
        OnFavourite();
        return TRUE;
    case kGuideInfo:
        OnGuideInfo();
        return TRUE;
    case kAlphabetical:
        OnAlphabetical();
        return TRUE;
    case kLnb:
        if (m_controller)
            m_controller->ShowDriverDialog(GetSafeHwnd(), 0);
        return TRUE;
    case kImport:
        OnImport();
        return TRUE;
    case kExport:
        OnExport();
        return TRUE;
    case kStationText:
        if (code == EN_CHANGE)
            OnStationText();
        return TRUE;
    case kStationList:
        // Both notices count as a choice, but OnStationChosen ignores a selection change that an
        // arrow key caused.
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
            OnStationChosen();
        return TRUE;
    case kNetwork:
        if (code == CBN_SELCHANGE)
            OnNetworkChosen();
        return TRUE;
    case kModulation:
        if (code == CBN_SELCHANGE)
            OnModulationChosen();
        return TRUE;
    case kAudio:
        if (code == CBN_SELCHANGE)
            OnAudioChosen();
        return TRUE;
    default:
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }
}

BOOL CChannelPropertyPage_DVB::PreTranslateMessage(MSG* msg) {
    // A button reports a click only on release, so the start of a press has to be caught here. The
    // message is not swallowed, and the button still behaves normally and sends BN_CLICKED later.
    if (msg && msg->message == WM_LBUTTONDOWN) {
        const int id = ::GetDlgCtrlID(msg->hwnd);
        // The parent check keeps controls of other windows that happen to use the same ids from
        // moving channels.
        if (::GetParent(msg->hwnd) == GetSafeHwnd() && (id == kUp || id == kDown))
            OnMovePressed(id == kUp);
        // A click on the bare page background closes the list of matches.
        if (msg->hwnd == GetSafeHwnd())
            HideStationList();
    }
    // The list sees its messages before the dialog base class does, which matters for Return and
    // Escape, since a dialog normally treats them as OK and Cancel.
    if (m_list && msg && msg->hwnd == m_list->GetSafeHwnd() && m_list->PreTranslateMessage(msg))
        return TRUE;
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

LRESULT CChannelPropertyPage_DVB::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The page's three timers are handled completely here; a timer with another id goes on to the
    // base class.
    if (message == WM_TIMER) {
        switch (wParam) {
        case kMeterTimer:
            if (m_controller) {
                SendDlgItemMessage(kQuality, PBM_SETPOS, static_cast<WPARAM>(m_controller->GetSignalQuality()), 0);
                SendDlgItemMessage(kStrength, PBM_SETPOS, static_cast<WPARAM>(m_controller->GetSignalStrength()), 0);
            }
            return 0;
        case kSearchTimer:
            OnSearchTick();
            return 0;
        case kRepeatTimer:
            OnRepeatTick();
            return 0;
        default:
            break;
        }
    }
    // Stops the timers while the window handle is still valid, and then lets the base class carry
    // on with the destruction.
    if (message == WM_DESTROY) {
        for (UINT_PTR t : {UINT_PTR(kMeterTimer), UINT_PTR(kSearchTimer), UINT_PTR(kRepeatTimer)})
            KillTimer(t);
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

// Chooses page class and template together from the network type; the two must match, because each
// OnInitDialog fills boxes that only its own template has. Returns null without a controller, for
// another network type, or if the window cannot be created.
CChannelPropertyPage_DVB* CreateDvbScanPage(CDVBCaptureController* controller, CWnd* parent) {
    if (!controller)
        return nullptr;
    CChannelPropertyPage_DVB* page = nullptr;
    UINT id = 0;
    switch (controller->NetworkType()) {
    case kDvbNetCable:
        page = new CChannelPropertyPage_DVBC(controller, parent);
        id = IDD_DVB_SCAN_CABLE;
        break;
    case kDvbNetSatellite:
        page = new CChannelPropertyPage_DVBS(controller, parent);
        id = IDD_DVB_SCAN_SATELLITE;
        break;
    case kDvbNetTerrestrial:
        page = new CChannelPropertyPage_DVBT(controller, parent);
        id = IDD_DVB_SCAN_TERRESTRIAL;
        break;
    default:
        return nullptr;
    }
    // Create runs OnInitDialog, so a returned page is already filled in. If it fails, the object
    // is deleted here and the caller has nothing to clean up.
    if (!page->Create(id, parent)) {
        delete page;
        return nullptr;
    }
    return page;
}
