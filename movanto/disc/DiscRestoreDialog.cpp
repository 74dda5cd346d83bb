/*
 * Runs a modal dialog that copies a project backup from a disc into a folder, and hooks it to a
 * main frame command, key and menu entry. RunRestoreProjectBackupDialog registers the template and
 * hands a stack-held DialogState to DialogProc, which keeps it in the window's user data.
 * InitDialog fills the drive list, and FillMovies then lists the selected disc's movies;
 * StartRestore checks the target and the ticks before calling RunProjectBackupRestore. The target
 * folder and images-only switch are file-wide, so they outlast each run and are reachable through
 * the getters and setters.
 */
#include "disc/DiscRestoreDialog.h"

#include "disc/DiscRestore.h"

#include "RuViCore/CoreFile.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/TextHelpers.h"
#include "dialogs/DirDialog.h"
#include "shell/MainFrameCommands.h"

#include "core/Logger.h"

#include "disc/DiscSkinnedDialog.h"
#include "win32/commctrl.h"
#include "win32/dialog.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// IDC_QUIT shares its value with IDOK, so the "Quitter" button ends the dialog like an ordinary
// OK, while "Restaurer" has its own id and leaves it open.
enum : int {
    IDC_DRIVE = 2184,
    IDC_TARGET = 2188,
    IDC_CHOOSE_TARGET = 874,
    IDC_IMAGES_ONLY = 2189,
    IDC_MOVIES = 2235,
    IDC_START_RESTORE = 197,
    IDC_QUIT = IDOK,
};

const char kCaption[] = "Restauration de la sauvegarde du projet";
constexpr char kSkinDescription[] = "CRestoreProjectBackupDlg.ini";

std::string g_target;      // GUI thread only
bool g_imagesOnly = false; // GUI thread only

// Lives for one run of the dialog. The drives stand in the same order as the combo box entries, so
// a selection index is also an index into the vector.
struct DialogState {
    std::vector<std::string> drives;
    std::string drive; // the restore drive: the selected disc's root
    int result = -1;
};

// Registers the template under its id on the first call only; later runs reuse it.
void BuildTemplate() {
    static bool built = false;
    if (built)
        return;
    built = true;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 230;
    t.cy = 212; // the skin's caption takes the top row
    t.caption = kCaption;
    t.AddItem("Static", "Du lecteur :", SS_LEFT, 188, 7, 21, 80, 9);
    t.AddItem("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, IDC_DRIVE, 90, 19, 133, 80);
    // Accented letters are written as UTF-8 bytes. A hex escape runs on through any following hex
    // digit; here it ends because "p" is not one.
    t.AddItem("Static", "Dans le r\xC3\xA9pertoire suivant :", SS_LEFT, 189, 7, 38, 130, 9);
    t.AddItem("Static", "", SS_LEFT | SS_SUNKEN, IDC_TARGET, 7, 50, 186, 12);
    t.AddItem("Button", "...", BS_PUSHBUTTON | WS_TABSTOP, IDC_CHOOSE_TARGET, 197, 49, 26, 14);
    t.AddItem("Button", "Restaurer les fichiers images uniquement", BS_AUTOCHECKBOX | WS_TABSTOP,
              IDC_IMAGES_ONLY, 7, 68, 216, 10);
    t.AddItem("Static", "Films \xC3\xA0 restaurer :", SS_LEFT, 190, 7, 84, 216, 9);
    t.AddItem(WC_LISTVIEW, "", LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP,
              IDC_MOVIES, 7, 95, 216, 88);
    t.AddItem("Button", "Restaurer", BS_DEFPUSHBUTTON | WS_TABSTOP, IDC_START_RESTORE, 112, 190, 54, 14);
    t.AddItem("Button", "Quitter", BS_PUSHBUTTON | WS_TABSTOP, IDC_QUIT, 169, 190, 54, 14);
    for (win32::DialogItemTemplate& item : t.items)
        item.style |= WS_VISIBLE;
    win32::RegisterDialogTemplate(IDD_RESTORE_PROJECT_BACKUP, t);
}

// The error_code overload makes a failed lookup count as "not a directory" instead of throwing.
bool IsWritableFolder(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK) == 0;
}

// The control gets a shortened path for display only, so the folder must be taken from g_target
// and not read back from the control.
void ShowTarget(HWND dlg) {
    const CString shown = AbbreviatePath(CString(g_target.c_str()), 32, false);
    ::SetDlgItemTextA(dlg, IDC_TARGET, shown);
}

HWND Movies(HWND dlg) {
    return ::GetDlgItem(dlg, IDC_MOVIES);
}

// The selected drive's movies, every one ticked; "Restaurer" only when there are some.
void FillMovies(HWND dlg, DialogState* s) {
    const LRESULT selected = ::SendDlgItemMessageA(dlg, IDC_DRIVE, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 without a selection. That leaves the drive empty, for which
    // ListDiscBackupMovies returns no movies, so the message appears and the button is disabled.
    s->drive = selected >= 0 && static_cast<size_t>(selected) < s->drives.size() ? s->drives[selected] : "";
    HWND list = Movies(dlg);
    ::SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    const std::vector<std::string> movies = ListDiscBackupMovies(s->drive.c_str());
    for (size_t i = 0; i < movies.size(); ++i) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<char*>(movies[i].c_str());
        const LRESULT at = ::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        // With LVS_EX_CHECKBOXES the state image is the tick: 1 is clear, 2 is set. It is set on
        // the inserted row by a message of its own.
        LVITEMA tick{};
        tick.stateMask = LVIS_STATEIMAGEMASK;
        tick.state = INDEXTOSTATEIMAGEMASK(2);
        ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&tick));
    }
    if (movies.empty())
        ShowMessageByID(3952, MB_OK | MB_ICONINFORMATION);
    ::EnableWindow(::GetDlgItem(dlg, IDC_START_RESTORE), !movies.empty());
}

// One entry per row, in list order, which is the order ListDiscBackupMovies gave. The state image
// index sits in bits 12 to 15: a ticked row gives 0x2000, and 0x2000 >> 12 is 2.
std::vector<bool> TickedMovies(HWND dlg) {
    HWND list = Movies(dlg);
    const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<bool> ticked;
    for (int i = 0; i < count; ++i) {
        const UINT state = static_cast<UINT>(::SendMessageA(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK));
        ticked.push_back(((state & LVIS_STATEIMAGEMASK) >> 12) == 2);
    }
    return ticked;
}

bool InitDialog(HWND dlg, DialogState* s) {
    ::SetWindowTextA(dlg, kCaption);
    // A remembered folder is kept while it can still be written to. If the configured folder
    // cannot be had either, the old value stays and StartRestore turns it down.
    if (!IsWritableFolder(g_target)) {
        char configured[MAX_PATH] = {};
        if (GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, configured, sizeof configured, 0) ==
            S_OK)
            g_target = configured;
    }
    ShowTarget(dlg);
    ::CheckDlgButton(dlg, IDC_IMAGES_ONLY, g_imagesOnly ? BST_CHECKED : BST_UNCHECKED);
    HWND list = Movies(dlg);
    ::SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    // Report view shows rows only once a column exists; its header is hidden by the template's
    // style.
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    column.cx = 300;
    ::SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    s->drives = ListReadableDiscDrives();
    if (s->drives.empty()) {
        // Is there a CD-ROM drive without a disc, or none at all?
        bool drive = false;
        for (int i = 0; i < 26 && !drive; ++i)
            drive = IsCdRomDriveIndex(i);
        ShowMessageByID(drive ? 3528 : 3529, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    for (const std::string& root : s->drives)
        ::SendDlgItemMessageA(dlg, IDC_DRIVE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(root.c_str()));
    ::SendDlgItemMessageA(dlg, IDC_DRIVE, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the first drive's movies have to be filled in here.
    FillMovies(dlg, s);
    ::EnableWindow(list, !g_imagesOnly);
    return true;
}

// Leaves early, with the result untouched, when the target is unusable or there is nothing to
// restore.
void StartRestore(HWND dlg, DialogState* s) {
    if (!IsWritableFolder(g_target)) {
        std::error_code ec;
        // The first message is for a folder that exists but cannot be written to, the second for
        // an empty or missing one.
        ShowMessageByID(!g_target.empty() && fs::is_directory(g_target, ec) ? 3326 : 1778,
                        MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The dialog stores the switch only here, so a change followed by "Quitter" is not remembered.
    g_imagesOnly = ::IsDlgButtonChecked(dlg, IDC_IMAGES_ONLY) == BST_CHECKED;
    const std::vector<bool> ticked = TickedMovies(dlg);
    bool any = false;
    for (bool t : ticked)
        any = any || t;
    // No tick is needed when only the images are restored.
    if (!any && !g_imagesOnly) {
        ShowMessageByID(3580, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    HWND start = ::GetDlgItem(dlg, IDC_START_RESTORE);
    ::EnableWindow(start, FALSE);
    // The button is disabled during the run so that it cannot start another. Each run overwrites
    // the result, so the last one counts.
    s->result = RunProjectBackupRestore(s->drive.c_str(), g_target.c_str(), g_imagesOnly, ticked);
    ::EnableWindow(start, TRUE);
}

INT_PTR CALLBACK DialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<DialogState*>(::GetWindowLongPtrA(dlg, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        // The state must be stored before InitDialog, since later commands fetch it from the
        // window.
        s = reinterpret_cast<DialogState*>(lParam);
        ::SetWindowLongPtrA(dlg, GWLP_USERDATA, lParam);
        if (!InitDialog(dlg, s))
            EndDiscDialog(dlg, IDCANCEL);
        return TRUE;
    case WM_COMMAND: {
        // Commands arriving before WM_INITDIALOG find no state yet and are left unhandled.
        if (!s)
            return FALSE;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_DRIVE:
            if (code == CBN_SELCHANGE)
                FillMovies(dlg, s);
            return TRUE;
        case IDC_CHOOSE_TARGET: {
            // The buffer starts with the current folder, and g_target changes only when the choice
            // is confirmed.
            char folder[MAX_PATH] = {};
            std::snprintf(folder, sizeof folder, "%s", g_target.c_str());
            if (BrowseForFolder(3527, folder, dlg) == IDOK) {
                g_target = folder;
                ShowTarget(dlg);
            }
            return TRUE;
        }
        // Flipping the list keeps it opposite to the tick only because InitDialog set both from
        // g_imagesOnly.
        case IDC_IMAGES_ONLY: {
            HWND list = Movies(dlg);
            ::EnableWindow(list, !::IsWindowEnabled(list));
            return TRUE;
        }
        case IDC_START_RESTORE:
            StartRestore(dlg, s);
            return TRUE;
        case IDC_QUIT:
        case IDCANCEL:
            EndDiscDialog(dlg, id);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

void RestoreCommand(UINT) {
    RunRestoreProjectBackupDialog();
}

const TMainFrameOwnerCommands kCommands{ID_RESTORE_PROJECT_BACKUP, ID_RESTORE_PROJECT_BACKUP, &RestoreCommand,
                                        [](UINT) { return true; }, nullptr};

} // namespace

std::vector<std::string> ListReadableDiscDrives() {
    std::vector<std::string> drives;
    // A CD-ROM drive whose root has no readable attributes, as with an empty drive, is left out.
    for (const std::string& root : GetDriveRoots())
        if (::GetDriveTypeA(root.c_str()) == DRIVE_CDROM && ::GetFileAttributesA(root.c_str()) != INVALID_FILE_ATTRIBUTES)
            drives.push_back(root);
    return drives;
}

std::vector<std::string> ListDiscBackupMovies(const char* discRoot) {
    std::vector<std::string> movies;
    DiscContentList content;
    if (!discRoot || !*discRoot ||
        !ReadDiscContentList((fs::path(discRoot) / "Content.plv").c_str(), content))
        return movies;
    for (const DiscContentTrack& track : content.tracks)
        movies.push_back(track.file + ".OVQ");
    return movies;
}

std::string GetRestoreTargetFolder() {
    return g_target;
}

// Null clears the folder, so the next dialog starts from the configured projects directory.
void SetRestoreTargetFolder(const char* folder) {
    g_target = folder ? folder : "";
}

bool GetRestoreImagesOnly() {
    return g_imagesOnly;
}

void SetRestoreImagesOnly(bool imagesOnly) {
    g_imagesOnly = imagesOnly;
}

int RunRestoreProjectBackupDialog() {
    BuildTemplate();
    // The procedure holds a pointer to this local, which stays valid because DoModal returns only
    // after the dialog has ended.
    DialogState state;
    // The skin adds the caption and dresses the buttons; the drives, the folder and the movie list
    // keep the template's plain look.
    CDiscSkinnedDialog dialog(IDD_RESTORE_PROJECT_BACKUP, CWnd::FromHandle(GetMainFrameHwnd()), kSkinDescription,
                              &DialogProc, reinterpret_cast<LPARAM>(&state));
    dialog.DoModal();
    return state.result;
}

void ConnectDiscRestoreCommand(bool connect) {
    static const UINT kMenu[] = {ID_RESTORE_PROJECT_BACKUP};
    if (!connect) {
        RemoveMainFrameOwnerCommands(&kCommands);
        SetMainFrameOwnerMenu(IDR_MENU_EXTRA, nullptr, 0);
        return;
    }
    AddMainFrameOwnerCommands(&kCommands);
    // Disconnecting does not take the key away, so reconnecting must not add it a second time.
    static bool keyAdded = false;
    if (!keyAdded) {
        keyAdded = true;
        const ACCEL key{FVIRTKEY | FCONTROL | FSHIFT, 'P', ID_RESTORE_PROJECT_BACKUP};
        AddMainFrameKeys(&key, 1);
    }
    SetMainFrameOwnerMenu(IDR_MENU_EXTRA, kMenu, 1);
}
