/*
 * Runs the modal catalogue window around a browser supplied by the client component, and reports
 * to the opener whether a download was used. The openers go through RunCatalogue, which creates
 * the dialog on the stack, copies the request in before DoModal and reads the outcome afterwards.
 * OnInitDialog gets the host from m_client and hands it this object as event receiver;
 * OnBrowserCreated then keeps the browser and posts the Home command that loads the start address.
 * From then on commands drive m_browser, while its events update the window or feed m_downloads.
 * m_browser is null until OnBrowserCreated, so code that drives it tests it first.
 */
#include "online/catalogue/CatalogueDialog.h"

#include "online/OnlineUrl.h"
#include "online/ServiceLinks.h"
#include "online/catalogue/CatalogueRules.h"
#include "online/catalogue/TaskPackages.h"

#include "audio/TransportCommands.h"
#include "core/AppServices.h"
#include "core/DateValue.h"
#include "core/ProgramPaths.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "dialogs/DirDialog.h"
#include "dialogs/FlexReq.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "shell/InstallationData.h"

#include <win32/dialog.h>

#include <cstring>
#include <filesystem>

namespace {

constexpr UINT kDownloadFolderTitle = 4380;
constexpr UINT kDateFormat = 7770;
constexpr UINT kSuggestionText = 5705;
constexpr UINT kOpenButton = 5709;
constexpr UINT kCancelButton = 1583;
constexpr UINT kServicesButton = 5704;
constexpr uint32_t kBrowserFlags = 16;
// Commands of the address box's popup menu: WindowProc shows the menu and the choice comes back
// through OnCommand.
constexpr UINT kDeletePathCommand = 35292;
constexpr UINT kDeleteAllCommand = 35293;
constexpr UINT kZoomInText = 9246;
constexpr UINT kZoomOutText = 9247;
// Pixels, used by Layout; the template below is measured in dialog units instead.
constexpr int kButtonHeight = 24;
constexpr int kGap = 6;

// Builds the dialog template in code, once per id: a template already found under the id is kept.
// The positions only serve until Layout places the controls by the real client size.
void RegisterTemplate(UINT id) {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(id)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | DS_SETFONT;
    t.caption = "Zarkel - le catalogue médias en ligne";
    t.cx = 500;
    t.cy = 320;
    t.AddItem("Button", "Précédent", WS_VISIBLE | WS_TABSTOP, IDC_ZARKEL_BACK, 4, 4, 44, 14);
    t.AddItem("Button", "Suivant", WS_VISIBLE | WS_TABSTOP, IDC_ZARKEL_FORWARD, 50, 4, 44, 14);
    t.AddItem("Button", "Accueil", WS_VISIBLE | WS_TABSTOP, IDC_ZARKEL_HOME, 96, 4, 44, 14);
    t.AddItem("Button", "Rafraîchir", WS_VISIBLE | WS_TABSTOP, IDC_ZARKEL_RELOAD, 142, 4, 44, 14);
    t.AddItem("Button", "Stop", WS_VISIBLE | WS_TABSTOP, IDC_ZARKEL_STOP, 188, 4, 44, 14);
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL,
              IDC_ZARKEL_ADDRESS, 236, 4, 230, 120);
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, IDC_ZARKEL_ZOOM, 420,
              4, 46, 120);
    // Without WS_VISIBLE the lock starts hidden; OnSecureConnection shows it.
    t.AddItem("Static", "", 0, IDC_ZARKEL_SSLLOCK, 470, 6, 26, 10);
    t.AddItem("Button", "", BS_GROUPBOX, IDC_ZARKEL_BROWSER_AREA, 4, 22, 492, 250);
    t.AddItem("Static", "", WS_VISIBLE, IDC_ZARKEL_STATUS, 4, 276, 492, 10);
    t.AddItem("Button", "Utiliser les médias après téléchargement", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
              IDC_ZARKEL_TAKE_FILES, 4, 290, 200, 12);
    t.AddItem("Static", "", WS_VISIBLE, IDC_ZARKEL_DOWNLOAD_PATH, 4, 304, 340, 10);
    t.AddItem("Button", "...", WS_VISIBLE | WS_TABSTOP, IDC_ZARKEL_CHOOSE_FOLDER, 348, 302, 20, 14);
    t.AddItem("Button", "Fermer", WS_VISIBLE | WS_TABSTOP, IDC_ZARKEL_CLOSE, 446, 302, 50, 14);
    win32::RegisterDialogTemplate(id, t);
}

// An empty folder stays empty, since a lone "/" would name the root of the drive. "C:/Media"
// becomes "C:/Media/", and a folder already ending in either kind of slash is left alone.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

// A missing setting reads as "", so callers take an empty result as "not set" and keep the value
// they have.
std::string SettingText(const std::string& section, const char* key) {
    return static_cast<const char*>(CAppServices::ReadSettingString(section.c_str(), key, ""));
}

// ShowZoom looks entries up by this exact text, so the zoom list must be filled through the same
// function.
std::string ZoomText(int32_t value) {
    return std::to_string(value) + "%";
}

// A control that the dialog lacks is skipped, so Layout can run with a template that leaves some
// out.
void MoveControl(CWnd* dialog, int id, int x, int y, int cx, int cy) {
    if (CWnd* control = dialog->GetDlgItem(id))
        control->MoveWindow(x, y, cx, cy, TRUE);
}

} // namespace

// m_section is chosen from m_extended, which relies on m_extended being declared first in the
// class. The template has to be registered before DoModal looks it up by id.
CWoxZarkel::CWoxZarkel(CWnd* parent, UINT dialogId)
    : CWOXRuvi_BeautyDialog(dialogId, parent), m_extended(dialogId == catalogue::kExtendedCatalogueDialog),
      m_section(m_extended ? "zarkel_ex" : "zarkel") {
    RegisterTemplate(dialogId);
    m_request.size = catalogue::kOpenRequestSize;
}

CWoxZarkel::~CWoxZarkel() {
    CloseBrowser();
}

// The host closes its browser before either reference is given up. Pointers are cleared as they
// are released, so a second call does nothing. The browser's window handle is only forgotten here,
// not destroyed.
void CWoxZarkel::CloseBrowser() {
    if (m_browserHost) {
        m_browserHost->CloseBrowser();
        m_browserHost->Release();
        m_browserHost = nullptr;
    }
    if (m_browser) {
        m_browser->Release();
        m_browser = nullptr;
    }
    m_browserWindow = nullptr;
}

// Hands out the one event interface for all three ids and takes no reference, because AddRef and
// Release do not count: the dialog lives as long as its C++ object, and no holder of the pointer
// can prolong that.
STDMETHODIMP CWoxZarkel::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_NOINTERFACE;
    *object = nullptr;
    if (IsEqualIID(riid, IID_IWoxOXUCB_WebBrowserNotifyEvents) ||
        IsEqualIID(riid, IID_IWoxOXUCB_WebBrowserNotifyEventsEx) ||
        IsEqualIID(riid, IID_IWoxOXUCB_WebBrowserNotifyEventsEx2)) {
        *object = static_cast<IWoxOXUCB_WebBrowserNotifyEvents*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

// Cuts the file name off the last handled file: "C:/Media/a.wav" gives "C:/Media/". With no
// handled file the result is "", which ShowLastDownloadInExplorer replaces by the last download
// folder.
std::string CWoxZarkel::LastHandledFolder() const {
    const std::string& file = m_downloads.LastHandledFile();
    return file.empty() ? std::string() : WithSeparator(std::filesystem::path(file).parent_path().string());
}

// Gathers the parts afresh on each call, so Home reflects the arrangement that is current at that
// moment. It needs m_startAddress and m_suggestion, which OnInitDialog sets. Without an
// arrangement, or with one whose date is PROJECT_DATE_NONE, the date, time text and title all stay
// empty.
std::string CWoxZarkel::BuildStartUrl() const {
    catalogue::TStartAddressParts parts;
    parts.stored = m_startAddress;
    parts.extended = m_extended;
    parts.productPath = static_cast<const char*>(BuildAlbumProductPath());
    parts.version = static_cast<const char*>(GetProductVersionString());
    parts.suggestion = m_suggestion;
    // The current arrangement's date, its time text and its file's title.
    if (ProjektInfo* arrangement = GetCurrentArrangement();
        arrangement && arrangement->pi_DateBlock.pdb_Value != PROJECT_DATE_NONE) {
        char date[64] = {};
        if (CDateValue(arrangement->pi_DateBlock.pdb_Value)
                .Format(date, sizeof date, LoadResString(kDateFormat)))
            parts.absoluteTime = date;
        // The description and file name are fixed-size arrays that may be filled to the last byte,
        // so strnlen bounds the read where a terminator may be absent.
        const ProjectDateBlock& block = arrangement->pi_DateBlock;
        parts.customTime.assign(block.pdb_Description,
                                strnlen(block.pdb_Description, sizeof block.pdb_Description));
        const std::string file(arrangement->pi_FileName,
                               strnlen(arrangement->pi_FileName, sizeof arrangement->pi_FileName));
        // Only the title is passed on: stem() drops folder and last extension, so
        // "C:/Shows/Evening.abc" gives "Evening".
        parts.episode = std::filesystem::path(file).stem().string();
    }
    return catalogue::BuildStartUrl(parts);
}

// The order matters: addresses and content lists are read before the browser exists, and the
// controls are laid out before the browser area is measured. Each way out restores the cursor, and
// a missing host or a failed CreateBrowser ends the dialog with -1.
BOOL CWoxZarkel::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // 1. The download folder: the last one, else the configured one (which becomes the last).
    const char* last = GetLastDownloadDirectory();
    if (last && *last) {
        m_downloadFolder = last;
    } else {
        EnsureDownloadRoot();
        const char* configured = GetDownloadDirectory();
        m_downloadFolder = WithSeparator(configured ? configured : "");
        if (!m_downloadFolder.empty())
            SetLastDownloadDirectory(m_downloadFolder.c_str());
    }
    UpdateDownloadFolderLine();
    // The skin's description when it has one; the dialog's own controls serve without it.
    if (LoadDialogDescription(m_extended ? "CWoxZarkelEx.ini" : "CWoxZarkel.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    // 4. The start address and what the browser hands over, the settings over the installation.
    CString value;
    // Lowest priority first: non-empty values in the dialog's own settings section, read below,
    // replace what is set here. The plain and the extended catalogue have separate sections, so
    // each can be configured alone.
    m_startAddress = CatalogueAddress();
    GetRedirectUrl(value, m_section.c_str(), "mimetype", m_types.c_str(), 1);
    m_types = static_cast<const char*>(value);
    GetRedirectUrl(value, m_section.c_str(), "namespace", m_protocols.c_str(), 1);
    m_protocols = static_cast<const char*>(value);
    if (const std::string s = SettingText(m_section, "url"); !s.empty())
        m_startAddress = s;
    if (const std::string s = SettingText(m_section, "mimetype"); !s.empty())
        m_types = s;
    if (const std::string s = SettingText(m_section, "namespace"); !s.empty())
        m_protocols = s;
    // 6. The size of the work area, centred over the parent.
    RECT work{};
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left)
        SetWindowPos(nullptr, 0, 0, work.right - work.left, work.bottom - work.top,
                     SWP_NOZORDER | SWP_NOMOVE);
    // SetWindowPos above changed only the size (SWP_NOMOVE), so centring has to follow it. Layout
    // then gives the browser area its final rectangle, which is read further down for
    // CreateBrowser.
    CenterWindow();
    Layout();
    // 8-9. The client's browser inside the browser area.
    IUnknown* client = m_client.GetClient();
    if (!client ||
        FAILED(client->QueryInterface(IID_IWoxOXUBrowserHost, reinterpret_cast<void**>(&m_browserHost))) ||
        !m_browserHost) {
        m_browserHost = nullptr;
        // m_browserHost is null on this path, so the destructor's CloseBrowser has nothing to
        // close.
        SetCursor(previous);
        EndDialog(-1);
        return TRUE;
    }
    // Depends on m_request, which the opener must have filled before DoModal. It has to be set
    // before the first BuildStartUrl, which the posted Home command triggers.
    m_suggestion = catalogue::SuggestionKeyOfKind(m_request.kind);
    RECT area{};
    if (CWnd* box = GetDlgItem(IDC_ZARKEL_BROWSER_AREA)) {
        // GetWindowRect gives screen coordinates, while the browser is placed inside this dialog
        // and needs client coordinates.
        box->GetWindowRect(&area);
        ScreenToClient(&area);
    }
    const CString caption = m_extended ? GetProductNameString() : CString();
    if (m_extended && !caption.IsEmpty())
        SetWindowText(caption);
    if (FAILED(m_browserHost->CreateBrowser(this, m_hWnd, &area, caption, kBrowserFlags))) {
        SetCursor(previous);
        EndDialog(-1);
        return TRUE;
    }
    LoadHistory();
    if (auto* zoom = static_cast<CComboBox*>(GetDlgItem(IDC_ZARKEL_ZOOM))) {
        // List positions carry meaning: 0 zooms in, 1 zooms out, and 2 to 8 are percentages from
        // ZoomListValue. OnCommand decodes the same indexes, so the list must stay unsorted and
        // both places must change together.
        zoom->AddString(LoadResStringDefault(kZoomInText, "Agrandir   Ctrl +"));
        zoom->AddString(LoadResStringDefault(kZoomOutText, "Réduire   Ctrl -"));
        for (int i = 2; i < 9; ++i)
            zoom->AddString(ZoomText(catalogue::ZoomListValue(i)).c_str());
    }
    if (m_extended) {
        // The extended catalogue switches the option on at every opening and stores it. Both
        // catalogues share this setting, so the plain one finds it on next time too.
        CheckDlgButton(IDC_ZARKEL_TAKE_FILES, BST_CHECKED);
        CAppServices::WriteSettingInt("OCL", "TakeFiles", 1);
    } else {
        CheckDlgButton(IDC_ZARKEL_TAKE_FILES,
                       CAppServices::ReadSettingInt("OCL", "TakeFiles", 0) ? BST_CHECKED : 0);
    }
    if (CWnd* lock = GetDlgItem(IDC_ZARKEL_SSLLOCK))
        lock->ShowWindow(SW_HIDE);
    SetCursor(previous);
    return TRUE;
}

// Places everything from the client size. With 1000 x 700 the five buttons start at x = 6, 102,
// 198, 294 and 390, and the address box runs from 486 to 820, ten pixels short of the zoom list at
// 830. The browser area starts at y = 36 and is 700 - 36 - 90 - 6 = 568 high; the status line
// follows at 610, the check box at 634 and the folder row at 664.
void CWoxZarkel::Layout() {
    RECT client{};
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    const int buttonWidth = 90;
    int x = kGap;
    for (int id :
         {IDC_ZARKEL_BACK, IDC_ZARKEL_FORWARD, IDC_ZARKEL_HOME, IDC_ZARKEL_RELOAD, IDC_ZARKEL_STOP}) {
        MoveControl(this, id, x, kGap, buttonWidth, kButtonHeight);
        x += buttonWidth + kGap;
    }
    // The lower bounds of 100 here and below keep widths and heights positive when the window is
    // very small.
    MoveControl(this, IDC_ZARKEL_ADDRESS, x, kGap, std::max(100, width - x - 180), kButtonHeight);
    MoveControl(this, IDC_ZARKEL_ZOOM, width - 170, kGap, 110, kButtonHeight);
    MoveControl(this, IDC_ZARKEL_SSLLOCK, width - 52, kGap + 4, 46, 16);
    const int top = kGap * 2 + kButtonHeight;
    const int bottomRows = 3 * (kButtonHeight + kGap);
    const int areaHeight = std::max(100, height - top - bottomRows - kGap);
    MoveControl(this, IDC_ZARKEL_BROWSER_AREA, kGap, top, width - 2 * kGap, areaHeight);
    int y = top + areaHeight + kGap;
    MoveControl(this, IDC_ZARKEL_STATUS, kGap, y, width - 2 * kGap, 18);
    y += kButtonHeight;
    MoveControl(this, IDC_ZARKEL_TAKE_FILES, kGap, y, 420, kButtonHeight);
    y += kButtonHeight + kGap;
    MoveControl(this, IDC_ZARKEL_DOWNLOAD_PATH, kGap, y + 4, std::max(100, width - 260), 18);
    MoveControl(this, IDC_ZARKEL_CHOOSE_FOLDER, width - 240, y, 40, kButtonHeight);
    MoveControl(this, IDC_ZARKEL_CLOSE, width - 120, y, 110, kButtonHeight);
    // The browser has its own window lying over the group box, so it must be moved along with it.
    // Before OnBrowserCreated there is none.
    if (m_browserWindow)
        ::MoveWindow(m_browserWindow, kGap, top, width - 2 * kGap, areaHeight, TRUE);
    // The folder text is shortened to the width of its control, so it is worked out again after
    // each move.
    UpdateDownloadFolderLine();
}

LRESULT CWoxZarkel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Below this size the rows of Layout would become cramped; the maximised size is held to
        // the work area so that the taskbar stays free.
        info->ptMinTrackSize = {800, 600};
        RECT work{};
        if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left) {
            info->ptMaxPosition = {work.left, work.top};
            info->ptMaxSize = {work.right - work.left, work.bottom - work.top};
        }
        return 0;
    }
    case WM_SIZE: {
        // The base class handles the new size first; Layout then measures the resulting client
        // area.
        const LRESULT r = CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
        Layout();
        // The lock's visibility is set again from m_secure, the state last reported by
        // OnSecureConnection.
        if (CWnd* lock = GetDlgItem(IDC_ZARKEL_SSLLOCK))
            lock->ShowWindow(m_secure ? SW_SHOW : SW_HIDE);
        return r;
    }
    case WM_CONTEXTMENU: {
        CWnd* box = GetDlgItem(IDC_ZARKEL_ADDRESS);
        HWND over = reinterpret_cast<HWND>(wParam);
        // A drop-down combo box contains an edit window of its own, and a right click there
        // reports that child, so both handles are accepted.
        if (box && (over == box->m_hWnd || ::IsChild(box->m_hWnd, over))) {
            HMENU menu = CreatePopupMenu();
            AppendMenuA(menu, MF_STRING, kDeletePathCommand, "supprimer chemin");
            AppendMenuA(menu, MF_STRING, kDeleteAllCommand, "Supprimer tout");
            // The coordinates are signed: on a monitor left of the main one, x = -100 arrives as
            // 65436 in the low word, and the cast to short restores -100. TPM_RETURNCMD is not
            // used, so the choice arrives as WM_COMMAND.
            TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, static_cast<short>(LOWORD(lParam)),
                           static_cast<short>(HIWORD(lParam)), 0, m_hWnd, nullptr);
            DestroyMenu(menu);
            return 0;
        }
        break;
    }
    case WM_MOUSEWHEEL:
        // With Ctrl the wheel zooms the page.
        if ((GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) && StepZoom(GET_WHEEL_DELTA_WPARAM(wParam) > 0))
            return 0;
        break;
    case WM_CLOSE:
        // The history is stored before the busy test, so it is written even when a running page
        // load keeps the window open.
        SaveHistory();
        if (IsBusy())
            return 0;
        EndDialog(0);
        return 0;
    default:
        break;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

// Without a browser, or when it fails to answer, the result is false, so a broken browser cannot
// keep the window from closing.
bool CWoxZarkel::IsBusy() const {
    VARIANT_BOOL busy = VARIANT_FALSE;
    return m_browser && SUCCEEDED(m_browser->get_Busy(&busy)) && busy == VARIANT_TRUE;
}

BOOL CWoxZarkel::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDC_ZARKEL_BACK:
        if (m_browser)
            m_browser->GoBack();
        return TRUE;
    case IDC_ZARKEL_FORWARD:
        if (m_browser)
            m_browser->GoForward();
        return TRUE;
    case IDC_ZARKEL_HOME:
        NavigateTo(BuildStartUrl());
        return TRUE;
    case IDC_ZARKEL_RELOAD:
        if (m_browser)
            m_browser->Refresh();
        return TRUE;
    case IDC_ZARKEL_STOP:
        if (m_browser)
            m_browser->Stop();
        return TRUE;
    case IDC_ZARKEL_CLOSE:
        // Goes through the WM_CLOSE case, so the button stores the history and respects a busy
        // browser just as the window's own close box does.
        SendMessage(WM_CLOSE);
        return TRUE;
    case IDC_ZARKEL_TAKE_FILES:
        CAppServices::WriteSettingInt("OCL", "TakeFiles", IsDlgButtonChecked(IDC_ZARKEL_TAKE_FILES) ? 1 : 0);
        return TRUE;
    case IDC_ZARKEL_CHOOSE_FOLDER:
        ChooseDownloadFolder();
        return TRUE;
    case IDC_ZARKEL_ZOOM:
        if (code == CBN_SELCHANGE) {
            auto* zoom = static_cast<CComboBox*>(GetDlgItem(IDC_ZARKEL_ZOOM));
            const int index = zoom ? zoom->GetCurSel() : CB_ERR;
            // CB_ERR is -1 and fits neither branch, so a list without a selection changes nothing.
            if (index == 0 || index == 1)
                StepZoom(index == 0);
            else if (index > 1)
                SetZoom(catalogue::ZoomListValue(index));
            return TRUE;
        }
        break;
    case kDeletePathCommand:
    case kDeleteAllCommand:
        DeleteHistory(id == kDeleteAllCommand);
        return TRUE;
    case IDC_ZARKEL_ADDRESS:
        if (code == CBN_SELCHANGE) {
            auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_ZARKEL_ADDRESS));
            const int selected = box ? box->GetCurSel() : CB_ERR;
            if (selected != CB_ERR) {
                CString text;
                // During CBN_SELCHANGE the edit field still holds the previous text, so the
                // address is read from the chosen list entry.
                box->GetLBText(selected, text);
                NavigateTo(static_cast<const char*>(text));
            }
            return TRUE;
        }
        if (code == CBN_DBLCLK) {
            NavigateFromAddressBox();
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

// The base class is not called, so Enter does not close the dialog, wherever the focus is.
void CWoxZarkel::OnOK() {
    // Enter navigates only from the address box.
    CWnd* focus = GetFocus();
    CWnd* box = GetDlgItem(IDC_ZARKEL_ADDRESS);
    if (focus && box && (focus == box || ::IsChild(box->m_hWnd, focus->m_hWnd)))
        NavigateFromAddressBox();
}

// Escape is ignored while the browser is busy, as WM_CLOSE is.
void CWoxZarkel::OnCancel() {
    if (IsBusy())
        return;
    EndDialog(IDCANCEL);
}

// Does nothing without a browser or with an empty address. The string is allocated here and stays
// ours after Navigate, so it is freed here.
void CWoxZarkel::NavigateTo(const std::string& address) {
    if (m_browser && !address.empty()) {
        BSTR url = com::Utf8ToBstr(address.c_str());
        m_browser->Navigate(url);
        SysFreeString(url);
    }
}

void CWoxZarkel::NavigateFromAddressBox() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_ZARKEL_ADDRESS));
    if (!box)
        return;
    CString text;
    box->GetWindowText(text);
    if (text.IsEmpty()) {
        NavigateTo(BuildStartUrl());
        return;
    }
    // FindString compares beginnings and ignores case: with "abc/def" in the list, typing "ABC"
    // adds no entry, though the typed text is still what gets opened.
    if (box->FindString(-1, text) == CB_ERR)
        box->AddString(text);
    NavigateTo(static_cast<const char*>(text));
}

// Holding Ctrl and F selects the browser's text size instead of the page zoom. GetKeyState is
// negative while a key is down. StepZoom and SetZoom each ask, so both have to see the same keys
// for the computed value to suit the command.
bool CWoxZarkel::TextZoom() const {
    return (GetKeyState(VK_CONTROL) < 0) && (GetKeyState('F') < 0);
}

// Sends the value as a 32-bit integer and then lets ShowZoom read back what the browser made of
// it. False means that nothing was applied, and the wheel handler then passes its message on.
bool CWoxZarkel::SetZoom(int32_t value) {
    if (!m_browser)
        return false;
    VARIANT in;
    VariantInit(&in);
    in.vt = VT_I4;
    in.lVal = value;
    const bool text = TextZoom();
    if (FAILED(m_browser->ExecWB(text ? OLECMDID_ZOOM : OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER,
                                 &in, nullptr)))
        return false;
    ShowZoom();
    return true;
}

// Asks the browser for its range and its current value, lets ZoomStep work out the neighbouring
// step and applies that through SetZoom. If either query fails or answers with another type, the
// zoom is left as it is.
bool CWoxZarkel::StepZoom(bool in) {
    if (!m_browser)
        return false;
    const bool text = TextZoom();
    VARIANT range, value;
    VariantInit(&range);
    VariantInit(&value);
    // A null input argument makes ExecWB report instead of set. The range comes packed in one
    // integer, the minimum in the low word and the maximum in the high word, and goes to ZoomStep
    // as it is.
    if (FAILED(m_browser->ExecWB(text ? OLECMDID_GETZOOMRANGE : OLECMDID_OPTICAL_GETZOOMRANGE,
                                 OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &range)) ||
        FAILED(m_browser->ExecWB(text ? OLECMDID_ZOOM : OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER,
                                 nullptr, &value)) ||
        range.vt != VT_I4 || value.vt != VT_I4)
        return false;
    return SetZoom(static_cast<int32_t>(
        catalogue::ZoomStep(static_cast<uint32_t>(value.lVal), static_cast<uint32_t>(range.lVal), in)));
}

void CWoxZarkel::ShowZoom() {
    VARIANT value;
    VariantInit(&value);
    auto* zoom = static_cast<CComboBox*>(GetDlgItem(IDC_ZARKEL_ZOOM));
    if (zoom && m_browser &&
        SUCCEEDED(m_browser->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &value)) &&
        value.vt == VT_I4) {
        const std::string text = ZoomText(value.lVal);
        // 150 is looked up as "150%". A zoom that is not in the list yields CB_ERR, and
        // SetCurSel(-1) then clears the selection instead of showing a wrong value. Selecting from
        // code raises no CBN_SELCHANGE, so this does not start another zoom.
        const int found = zoom->FindStringExact(-1, text.c_str());
        zoom->SetCurSel(found);
    }
}

// Removes either everything or what RemoveHistoryPrefix drops for the text in the box; without a
// text there is no prefix, so nothing is removed. Text and entries are copied out first because
// ResetContent empties both the list and the edit field.
void CWoxZarkel::DeleteHistory(bool all) {
    auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_ZARKEL_ADDRESS));
    if (!box)
        return;
    CString text;
    box->GetWindowText(text);
    if (!all && text.IsEmpty())
        return;
    std::vector<std::string> entries;
    for (int i = 0; i < box->GetCount(); ++i) {
        CString entry;
        box->GetLBText(i, entry);
        entries.push_back(static_cast<const char*>(entry));
    }
    const std::vector<std::string> kept =
        all ? std::vector<std::string>()
            : catalogue::RemoveHistoryPrefix(entries, static_cast<const char*>(text));
    box->ResetContent();
    for (const std::string& entry : kept)
        box->AddString(entry.c_str());
    // The stored history is written again from the box when the dialog closes.
    CAppServices::DeleteSettingSection("BrowserHistory");
}

void CWoxZarkel::LoadHistory() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_ZARKEL_ADDRESS));
    if (!box)
        return;
    // The reader returns "" for a key that is not stored; which keys are asked for, and in what
    // order, is up to LoadAddressHistory.
    for (const std::string& entry : catalogue::LoadAddressHistory([](const std::string& key) {
             return std::string(static_cast<const char*>(
                 CAppServices::ReadSettingString("BrowserHistory", key.c_str(), "")));
         }))
        box->AddString(entry.c_str());
}

void CWoxZarkel::SaveHistory() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_ZARKEL_ADDRESS));
    if (!box)
        return;
    // An entry's position decides its key, so the order of the list is stored with it. Empty
    // entries are left out, and their key is not touched.
    for (int i = 0; i < box->GetCount(); ++i) {
        CString text;
        box->GetLBText(i, text);
        if (!text.IsEmpty())
            CAppServices::WriteSettingString("BrowserHistory", catalogue::AddressHistoryKey(i).c_str(), text);
    }
}

void CWoxZarkel::UpdateDownloadFolderLine() {
    CWnd* line = GetDlgItem(IDC_ZARKEL_DOWNLOAD_PATH);
    if (!line)
        return;
    RECT r{};
    line->GetClientRect(&r);
    // Counts six pixels for a character. The minimum of 8 keeps characters - 6 at 2 or more, so
    // the tail length below cannot become negative.
    const int characters = std::max(8, static_cast<int>(r.right - r.left) / 6);
    std::string shown = m_downloadFolder;
    // Keeps the drive and the end of the path: at 240 pixels 40 characters fit, so a path of 60
    // becomes its first 3, three dots and its last 34. Escaping comes afterwards, so that what it
    // adds is neither counted nor cut.
    if (static_cast<int>(shown.size()) > characters)
        shown = shown.substr(0, 3) + "..." + shown.substr(shown.size() - static_cast<size_t>(characters - 6));
    line->SetWindowText(catalogue::EscapeMnemonic(shown).c_str());
}

// The current folder is offered as the starting value. Cancelling, or choosing something that is
// not an existing directory, changes nothing. A valid choice is stored as the last folder, the
// first one OnInitDialog looks for next time.
void CWoxZarkel::ChooseDownloadFolder() {
    char folder[MAX_PATH] = {};
    lstrcpynA(folder, m_downloadFolder.c_str(), MAX_PATH);
    if (BrowseForFolder(kDownloadFolderTitle, folder, m_hWnd) != 1)
        return;
    std::error_code ec;
    // The error_code form reports an unreachable path as "not a directory" instead of throwing.
    if (!std::filesystem::is_directory(folder, ec))
        return;
    m_downloadFolder = WithSeparator(folder);
    SetLastDownloadDirectory(m_downloadFolder.c_str());
    UpdateDownloadFolderLine();
}

// ---- the browser's events --------------------------------------------------------------------

STDMETHODIMP CWoxZarkel::OnBrowserCreated(HWND window, IWebBrowser2* browser) {
    if (!window || !browser)
        return E_INVALIDARG;
    if (m_browser)
        m_browser->Release();
    m_browser = browser;
    m_browser->AddRef();
    m_browserWindow = window;
    Layout();
    // Set before the Home command is posted, so the accepted types and protocols are in place when
    // the first page loads.
    m_browserHost->SetAcceptedContent(m_types.c_str(), m_protocols.c_str());
    // The first page is loaded once the dialog shows, so that opening is not held up by it.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_ZARKEL_HOME, BN_CLICKED), 0);
    return S_OK;
}

STDMETHODIMP CWoxZarkel::OnCloseRequest(int32_t) {
    EndDialog(-1);
    return S_OK;
}

STDMETHODIMP CWoxZarkel::OnQuit() {
    EndDialog(-1);
    return S_OK;
}

STDMETHODIMP CWoxZarkel::OnSecureConnection(BOOL secure) {
    // Kept as well as shown, because the WM_SIZE handler restores the lock from it.
    m_secure = secure != FALSE;
    if (CWnd* lock = GetDlgItem(IDC_ZARKEL_SSLLOCK)) {
        lock->SetWindowText(m_secure ? "HTTPS" : "");
        lock->ShowWindow(m_secure ? SW_SHOW : SW_HIDE);
    }
    return S_OK;
}

// Downloads arrive in two ways: whole, through this call, or in pieces through OnStreamBegin,
// OnStreamData and OnStreamEnd. m_downloads handles both, and its result is returned to the
// browser unchanged.
STDMETHODIMP CWoxZarkel::OnFileDownloaded(const char* url, const void* data, uint64_t size) {
    return m_downloads.WholeFileDownloaded(url, data, size);
}

STDMETHODIMP CWoxZarkel::OnNavigationBegin() {
    if (CWnd* lock = GetDlgItem(IDC_ZARKEL_SSLLOCK))
        lock->ShowWindow(SW_HIDE);
    return S_OK;
}

STDMETHODIMP CWoxZarkel::OnNavigationComplete(const VARIANT* url) {
    if (!url)
        return E_INVALIDARG;
    ShowZoom();
    // The address box takes the address the browser reports, which after a redirect differs from
    // the one typed. m_downloads gets the same address as the page that later downloads belong to.
    if (url->vt == VT_BSTR) {
        const std::string address = com::BstrToUtf8(url->bstrVal);
        m_downloads.SetPageAddress(address);
        if (CWnd* box = GetDlgItem(IDC_ZARKEL_ADDRESS))
            box->SetWindowText(address.c_str());
    }
    return S_OK;
}

STDMETHODIMP CWoxZarkel::OnStatusText(const char* text) {
    if (!text)
        return E_INVALIDARG;
    if (CWnd* line = GetDlgItem(IDC_ZARKEL_STATUS)) {
        RECT r{};
        line->GetClientRect(&r);
        line->SetWindowText(catalogue::ShortenStatusText(text, r.right - r.left).c_str());
        // Paints at once, so that the text appears even if the thread does not return to its
        // message loop soon.
        line->UpdateWindow();
    }
    return S_OK;
}

STDMETHODIMP CWoxZarkel::OnProgress(int32_t current, int32_t maximum) {
    int32_t position = 0;
    return catalogue::ProgressPosition(current, maximum, 100, &position) ? S_OK : E_FAIL;
}

// Keeps browsing in this one window: the new window is cancelled first, even when the address then
// proves unusable, and the address is opened in the existing browser.
STDMETHODIMP CWoxZarkel::OnNewWindow(const char*, const char* url, VARIANT_BOOL* cancel) {
    if (cancel)
        *cancel = VARIANT_TRUE;
    if (!m_browser || !url)
        return E_FAIL;
    BSTR address = com::Utf8ToBstr(url);
    const HRESULT hr = m_browser->Navigate(address);
    SysFreeString(address);
    return hr;
}

STDMETHODIMP CWoxZarkel::OnStreamBegin(const char* name, uint64_t size) {
    return m_downloads.StreamBegin(name, size);
}

STDMETHODIMP CWoxZarkel::OnStreamEnd() {
    return m_downloads.StreamEnd();
}

STDMETHODIMP CWoxZarkel::OnStreamData(const void* data, uint32_t length) {
    return m_downloads.StreamData(data, length);
}

// ---- opening -----------------------------------------------------------------------------------

namespace {

// Common path of the openers. The request is copied before DoModal because OnInitDialog derives
// the suggestion from it. The dialog object outlives its window, so the flag and the folder can
// still be read afterwards; its destructor then closes the browser. The explorer opens only if a
// download was used.
int32_t RunCatalogue(CWnd* owner, UINT dialogId, const TZarkelOpenRequest* request,
                     bool openExplorerAfterwards, std::string* lastFolder) {
    if (ProjektInfo* arrangement = GetCurrentArrangement()) {
        TransportStop(arrangement);
        TransportStop(arrangement);
    }
    CWoxZarkel dialog(owner, dialogId);
    if (request)
        dialog.m_request = *request;
    dialog.DoModal();
    const int32_t used = dialog.UsedFlag();
    if (lastFolder)
        *lastFolder = dialog.LastHandledFolder();
    if (openExplorerAfterwards && used)
        ShowLastDownloadInExplorer(dialog.LastHandledFolder());
    return used;
}

} // namespace

void ShowLastDownloadInExplorer(const std::string& folder) {
    std::string shown = folder;
    if (shown.empty()) {
        const char* last = GetLastDownloadDirectory();
        shown = last ? last : "";
    }
    ShowFolderInExplorer(shown.c_str());
}

void OpenZarkelCatalogue(CWnd* owner, bool openExplorerAfterwards, bool) {
    // Returns when the window has closed; after that an installed client is told to update its
    // service list, whether or not anything was downloaded.
    RunCatalogue(owner, catalogue::kCatalogueDialog, nullptr, openExplorerAfterwards, nullptr);
    COrvelOxu host(2);
    if (host.IsInstalled())
        host.UpdateServiceList(false);
}

void OpenZarkelCatalogueEx() {
    RunCatalogue(CWnd::FromHandle(GetMainFrameHwnd()), catalogue::kExtendedCatalogueDialog, nullptr, true,
                 nullptr);
    COrvelOxu host(2);
    if (host.IsInstalled())
        host.UpdateServiceList(false);
}

// Returns the used flag of the catalogue, and 0 also when the request is refused, the question is
// cancelled or the services are chosen. The size must match exactly, since it vouches for the
// layout of the structure that is copied in and written back.
int32_t OpenZarkelSuggestion(CWnd* owner, bool openExplorerAfterwards, TZarkelOpenRequest* request,
                             const char* text, bool ask) {
    if (!request || request->size != catalogue::kOpenRequestSize)
        return 0;
    // The answers follow the button numbers set below: 0 opens, 1 cancels, 2 shows the services.
    // With ask false the value stays 0 and the catalogue opens without a question.
    int answer = 0;
    if (ask) {
        CFlexReq question(owner, 3);
        question.SetFlags(0x2500);
        if (text && *text)
            question.SetText(text);
        else
            question.SetTextID(kSuggestionText);
        question.SetCheckMode(2, "ShowInfoOpenTIR");
        question.SetButtonTextID(0, kOpenButton);
        question.SetButtonTextID(1, kCancelButton);
        question.SetButtonTextID(2, kServicesButton);
        question.SetIconStyle(MB_ICONQUESTION);
        answer = question.DoModal();
    }
    COrvelOxu host(2);
    if (answer == 1)
        return 0;
    if (answer == 2) {
        if (host.IsInstalled())
            host.ShowServices(0);
        return 0;
    }
    std::string folder;
    const int32_t used =
        RunCatalogue(owner, catalogue::kCatalogueDialog, request, openExplorerAfterwards, &folder);
    const char* last = GetLastDownloadDirectory();
    // Filled only when the catalogue was opened, with "" if no folder is known. lstrcpynA cuts a
    // longer path to 259 characters and always writes the terminator.
    lstrcpynA(request->lastDownloadFolder, last ? last : "", sizeof request->lastDownloadFolder);
    return used;
}
