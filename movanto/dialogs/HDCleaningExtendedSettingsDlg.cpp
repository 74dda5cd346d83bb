/*
 * Lets the user edit two path lists and a sub-folder check box, working on copies in the list
 * boxes until "OK". FillLists loads the settings' arrays into the boxes, the button handlers
 * change only the boxes, and OnOK rebuilds the arrays from them. The helpers keep one rule: an
 * entry's item data is either 0 or a heap string that the entry owns, so entries must be removed
 * through helpers that free it first. OnDestroy releases whatever is left, whichever way the
 * dialog ends.
 */
#include "dialogs/HDCleaningExtendedSettingsDlg.h"

#include "dialogs/DirDialog.h"
#include "dialogs/FileUtilities.h"
#include "dialogs/OrvelPropertyDialog.h"
#include "dialogs/SelectFiles.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"

#include "WOXDialogItemHelpers.h"

#include "win32/dialog.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Passed to ShortenPathForWindow by AddEntry, so it affects only the text shown, never the stored
// path.
constexpr int kShortenMargin = 3; // pixels kept free at the list's right edge

// ---- list entries: a heap copy of the full path as item data, the shortened path as text ----

const char* EntryPath(HWND list, int index) {
    // LB_ERR (a bad index) and 0 (no path attached) both come back as null. The returned pointer
    // belongs to the entry and dies with it, so callers copy what they want to keep.
    const LRESULT data = ::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (data == LB_ERR || data == 0)
        return nullptr;
    return reinterpret_cast<const char*>(data);
}

// Setting the item data to 0 after the delete makes a second call harmless: EntryPath then gives
// null, and delete[] of null does nothing.
void FreeEntryPath(HWND list, int index) {
    delete[] const_cast<char*>(EntryPath(list, index));
    ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
}

// A missing list counts as empty, which lets the loops over entries run without a check of their
// own.
int EntryCount(HWND list) {
    const LRESULT n = list ? ::SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
    return n == LB_ERR ? 0 : static_cast<int>(n);
}

// Inserts the path at index (-1: at the end); the index it went to, or -1.
int AddEntry(HWND list, const char* path, int index) {
    if (!list || !path)
        return -1;
    CString shown(path);
    ShortenPathForWindow(list, shown, kShortenMargin);
    const LRESULT at = ::SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(index),
                                      reinterpret_cast<LPARAM>(shown.GetString()));
    // The heap copy is made only after the insertion succeeded; made earlier, it would have no
    // owner when the list refuses the string.
    if (at == LB_ERR || at == LB_ERRSPACE)
        return -1;
    const size_t length = std::strlen(path);
    char* copy = new char[length + 1];
    std::memcpy(copy, path, length + 1);
    ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(copy));
    return static_cast<int>(at);
}

// The path has to be freed while the entry still exists, since its index names another entry once
// the string is deleted.
void RemoveEntry(HWND list, int index) {
    FreeEntryPath(list, index);
    ::SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void ClearEntries(HWND list) {
    if (!list)
        return;
    // LB_RESETCONTENT drops the item data without freeing what it points to, so the paths go
    // first.
    for (int i = 0, n = EntryCount(list); i < n; ++i)
        FreeEntryPath(list, i);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
}

CString EntryText(HWND list, int index) {
    CString text;
    const LRESULT length = ::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_GETTEXTLEN does not count the terminator; the CString buffer keeps room for it beyond the
    // set length. LB_ERR is negative and leaves the text empty.
    if (length > 0) {
        ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(text.GetBufferSetLength(static_cast<int>(length))));
        text.ReleaseBuffer();
    }
    return text;
}

// A path counts as listed when some entry shows exactly it, case aside. The shown text never ends
// with a separator, so a folder is compared without its own.
bool IsListed(HWND list, const char* path) {
    if (!path)
        return false;
    CString key(path);
    const int length = key.GetLength();
    // "/media/rec/" is compared as "/media/rec". The length test leaves a lone "/" untouched.
    if (length > 1 && (key[length - 1] == '/' || key[length - 1] == '\\'))
        key.Truncate(length - 1);
    for (int i = 0, n = EntryCount(list); i < n; ++i)
        if (EntryText(list, i).CompareNoCase(key) == 0)
            return true;
    return false;
}

std::vector<int> SelectedEntries(HWND list) {
    std::vector<int> selected;
    const LRESULT count = list ? ::SendMessageA(list, LB_GETSELCOUNT, 0, 0) : 0;
    if (count == LB_ERR || count <= 0)
        return selected;
    selected.resize(static_cast<size_t>(count));
    // The vector is cut to the number of indices really written, so that no filler zeros are taken
    // for a selection of entry 0.
    const LRESULT got = ::SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                       reinterpret_cast<LPARAM>(selected.data()));
    selected.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
    return selected;
}

// The one selected entry, -1 with none or several selected.
int EntryToReplace(HWND list) {
    // Several selected entries give no single place to replace, so the add handlers then append as
    // if nothing were selected.
    const std::vector<int> selected = SelectedEntries(list);
    return selected.size() == 1 ? selected.front() : -1;
}

// Frees the selected entries' paths, then deletes the first selected entry until none is left.
void RemoveSelectedEntries(HWND list) {
    // All paths are freed while the indices from SelectedEntries are still right; each deletion
    // below moves the later entries up, which is why that loop asks for the first selected index
    // anew every time.
    for (int index : SelectedEntries(list))
        FreeEntryPath(list, index);
    for (;;) {
        int first = -1;
        if (::SendMessageA(list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&first)) != 1 || first < 0)
            break;
        ::SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(first), 0);
    }
}

// The folder part of a path (with its separator) and the name with its extension.
void SplitPath(const char* path, CString& folder, CString& name) {
    // The later of the two separators decides. "/a/b.avi" gives "/a/" and "b.avi", a text without
    // a separator is all name, and null empties both.
    const char* cut = path ? std::strrchr(path, '/') : nullptr;
    if (const char* back = path ? std::strrchr(path, '\\') : nullptr; back && (!cut || back > cut))
        cut = back;
    if (!path) {
        folder.Empty();
        name.Empty();
    } else if (!cut) {
        folder.Empty();
        name = path;
    } else {
        folder = CString(path, static_cast<int>(cut - path + 1));
        name = cut + 1;
    }
}

} // namespace

// Does nothing when the template is already registered, so every dialog constructor can call it.
void RegisterHDCleaningExtendedSettingsTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_HDC_EXTENDED_SETTINGS)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Assistant de suppression - Paramètres avancés";
    t.cx = 320;
    t.cy = 250;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    // LBS_EXTENDEDSEL is needed by SelectedEntries and RemoveSelectedEntries: LB_GETSELCOUNT and
    // LB_GETSELITEMS fail on a single-selection list.
    const DWORD list =
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT;
    const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    t.AddItem("Static", "Les fichiers suivants seront supprimés\u00a0:", WS_VISIBLE, IDC_HDC_EXT_FILES_LABEL,
              7, 20, 270, 10);
    t.AddItem("ListBox", "", list, IDC_HDC_EXT_FILES, 7, 32, 270, 60);
    t.AddItem("Button", "+", button, IDC_HDC_EXT_FILES_ADD, 283, 32, 30, 14);
    t.AddItem("Button", "-", button, IDC_HDC_EXT_FILES_REMOVE, 283, 50, 30, 14);
    // Left without text here because the wording depends on the mode; OnInitDialog fills it in.
    t.AddItem("Static", "", WS_VISIBLE, IDC_HDC_EXT_FOLDERS_LABEL, 7, 100, 306, 10);
    t.AddItem("ListBox", "", list, IDC_HDC_EXT_FOLDERS, 7, 112, 270, 60);
    t.AddItem("Button", "+", button, IDC_HDC_EXT_FOLDERS_ADD, 283, 112, 30, 14);
    t.AddItem("Button", "-", button, IDC_HDC_EXT_FOLDERS_REMOVE, 283, 130, 30, 14);
    t.AddItem("Button", "Analyser les sous-répertoires", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
              IDC_HDC_EXT_SUBFOLDERS, 7, 180, 200, 12);
    t.AddItem("Button", "Standard", button, IDC_HDC_EXT_STANDARD, 7, 228, 60, 14);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 190, 228, 57, 14);
    t.AddItem("Button", "Annuler", button, IDCANCEL, 256, 228, 57, 14);
    win32::RegisterDialogTemplate(IDD_HDC_EXTENDED_SETTINGS, t);
}

BEGIN_MESSAGE_MAP(CHDCleaningExtendedSettingsDlg, CWOXRuvi_BeautyDialog)
ON_BN_CLICKED(IDC_HDC_EXT_FILES_ADD, &CHDCleaningExtendedSettingsDlg::OnAddFiles)
ON_BN_CLICKED(IDC_HDC_EXT_FILES_REMOVE, &CHDCleaningExtendedSettingsDlg::OnRemoveFiles)
ON_BN_CLICKED(IDC_HDC_EXT_FOLDERS_ADD, &CHDCleaningExtendedSettingsDlg::OnAddFolder)
ON_BN_CLICKED(IDC_HDC_EXT_FOLDERS_REMOVE, &CHDCleaningExtendedSettingsDlg::OnRemoveFolders)
ON_BN_CLICKED(IDC_HDC_EXT_STANDARD, &CHDCleaningExtendedSettingsDlg::OnStandard)
ON_BN_CLICKED(IDC_HDC_MODE_CHOSEN_FILES, &CHDCleaningExtendedSettingsDlg::OnModeChanged)
ON_BN_CLICKED(IDC_HDC_MODE_OBSOLETE, &CHDCleaningExtendedSettingsDlg::OnModeChanged)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CHDCleaningExtendedSettingsDlg::CHDCleaningExtendedSettingsDlg(HDCleaningSettings* settings, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_HDC_EXTENDED_SETTINGS, parent), m_pSettings(settings) {
    // The template must be known before the dialog window is created; the base class was given
    // only its number.
    RegisterHDCleaningExtendedSettingsTemplate();
}

CHDCleaningExtendedSettingsDlg::~CHDCleaningExtendedSettingsDlg() = default;

BOOL CHDCleaningExtendedSettingsDlg::LoadSkin() {
    if (!LoadDialogDescription("CHDCleaningExtendedSettingsDlg.ini", TRUE, nullptr, TRUE))
        return FALSE;
    return SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption", 1, 1);
}

BOOL CHDCleaningExtendedSettingsDlg::OnInitDialog() {
    // Without its skin the dialog keeps the template's look but still shows the settings: left
    // empty, its lists would empty the settings on "OK".
    LoadSkin();
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // Runs after the base class call, once the dialog is initialised; AddEntry needs the list
    // windows, as paths are shortened to fit them.
    FillLists();
    ApplyEnablingRule();
    const int mode = m_pSettings ? m_pSettings->mode : HDC_MODE_CHOSEN_FILES;
    SafeSetDlgItemText(this, IDC_HDC_EXT_FOLDERS_LABEL,
                       LoadResString(mode == HDC_MODE_CHOSEN_FILES ? IDS_HDC_FOLDERS_FOR_FILES
                                                                   : IDS_HDC_FOLDERS_FOR_OBSOLETE));
    return TRUE;
}

// Clearing first frees the old copies, so the lists can be filled again without leaks or doubled
// entries. Without settings both stay empty.
void CHDCleaningExtendedSettingsDlg::FillLists() {
    HWND files = GetSafeDlgItem(this, IDC_HDC_EXT_FILES);
    HWND folders = GetSafeDlgItem(this, IDC_HDC_EXT_FOLDERS);
    ClearEntries(files);
    ClearEntries(folders);
    if (!m_pSettings)
        return;
    for (INT_PTR i = 0; i < m_pSettings->chosenFiles.GetSize(); ++i)
        AddEntry(files, m_pSettings->chosenFiles[i], -1);
    for (INT_PTR i = 0; i < m_pSettings->scanFolders.GetSize(); ++i)
        AddEntry(folders, m_pSettings->scanFolders[i], -1);
}

void CHDCleaningExtendedSettingsDlg::ApplyEnablingRule() {
    // The chosen files matter only in the file mode, so their controls are disabled in the other
    // one; missing settings count as file mode. The folder list is usable in both.
    const BOOL files = !m_pSettings || m_pSettings->mode == HDC_MODE_CHOSEN_FILES;
    SafeEnableDlgItems(this, files, IDC_HDC_EXT_FILES_LABEL, IDC_HDC_EXT_FILES, IDC_HDC_EXT_FILES_ADD,
                       IDC_HDC_EXT_FILES_REMOVE, 0);
}

void CHDCleaningExtendedSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    if (!m_pSettings || !GetSafeDlgItem(this, IDC_HDC_EXT_SUBFOLDERS))
        return;
    // Works from the flag in both directions: loading shows it, and saving lets DDX_Check replace
    // box before the bit is written back. The other bits of flags are to stay as they are, hence
    // the masked helpers.
    int box = IsMaskedCheck(m_pSettings->flags, HDC_FLAG_SUBFOLDERS, HDC_FLAG_SUBFOLDERS) ? BST_CHECKED
                                                                                          : BST_UNCHECKED;
    DDX_Check(dx, IDC_HDC_EXT_SUBFOLDERS, box);
    if (dx->m_bSaveAndValidate)
        m_pSettings->flags = StoreMaskedCheck(m_pSettings->flags, HDC_FLAG_SUBFOLDERS, HDC_FLAG_SUBFOLDERS, 0,
                                              box == BST_CHECKED);
}

void CHDCleaningExtendedSettingsDlg::OnAddFiles() {
    HWND list = GetSafeDlgItem(this, IDC_HDC_EXT_FILES);
    if (!list)
        return;
    // With exactly one entry selected, adding means replacing it, and its folder and name become
    // the selector's starting point. Leaving the selector returns before the list is touched.
    const int replace = EntryToReplace(list);
    CString folder, name;
    if (replace >= 0)
        SplitPath(EntryPath(list, replace), folder, name);
    CStringArray chosen;
    if (!SelectFilesByID(chosen, IDS_HDC_SELECT_FILE_TITLE, folder, name, IDS_HDC_ALL_FILES_FILTER,
                         HDC_SELECT_FILES_FLAGS, this))
        return;
    // Removed before the IsListed test, so choosing the same file again is not rejected as a
    // duplicate. With replace at 2, choosing A and then B leaves B at 2 and A at 3; with replace
    // at -1 they are appended in order.
    if (replace >= 0)
        RemoveEntry(list, replace);
    // Each one goes to the replaced entry's place, so several end up there in reverse order.
    for (INT_PTR i = 0; i < chosen.GetSize(); ++i)
        if (!IsListed(list, chosen[i]))
            AddEntry(list, chosen[i], replace);
}

void CHDCleaningExtendedSettingsDlg::OnRemoveFiles() {
    if (HWND list = GetSafeDlgItem(this, IDC_HDC_EXT_FILES))
        RemoveSelectedEntries(list);
}

void CHDCleaningExtendedSettingsDlg::OnAddFolder() {
    HWND list = GetSafeDlgItem(this, IDC_HDC_EXT_FOLDERS);
    if (!list)
        return;
    const int replace = EntryToReplace(list);
    char folder[MAX_PATH] = {};
    if (replace >= 0) {
        // The browser starts in the parent of the replaced folder: "/media/rec" is split into
        // "/media/" and "rec". An entry that ends in a separator is its own starting folder.
        CString start, name;
        SplitPath(EntryPath(list, replace), start, name);
        AppendBackslash(start);
        std::snprintf(folder, sizeof folder, "%s", start.GetString());
    }
    // folder goes in as the starting place and comes back as the choice, so it holds the new path
    // from here on.
    if (!BrowseForFolder(IDS_HDC_SELECT_FILE_TITLE, folder, GetMainFrameHwnd()))
        return;
    if (replace >= 0)
        RemoveEntry(list, replace);
    if (!IsListed(list, folder))
        AddEntry(list, folder, replace);
}

void CHDCleaningExtendedSettingsDlg::OnRemoveFolders() {
    if (HWND list = GetSafeDlgItem(this, IDC_HDC_EXT_FOLDERS))
        RemoveSelectedEntries(list);
}

void CHDCleaningExtendedSettingsDlg::OnStandard() {
    HWND list = GetSafeDlgItem(this, IDC_HDC_EXT_FOLDERS);
    if (!list)
        return;
    // Replaces only what the list shows; scanFolders changes on "OK". Without settings there are
    // no defaults, and the list stays empty.
    ClearEntries(list);
    if (!m_pSettings)
        return;
    for (INT_PTR i = 0; i < m_pSettings->defaultFolders.GetSize(); ++i)
        AddEntry(list, m_pSettings->defaultFolders[i], -1);
}

void CHDCleaningExtendedSettingsDlg::OnModeChanged() {
    // Saves the check box first; the enabling rule then reads the mode from the settings group,
    // not from the radio buttons.
    UpdateData(TRUE);
    ApplyEnablingRule();
}

void CHDCleaningExtendedSettingsDlg::OnOK() {
    if (m_pSettings) {
        struct {
            int id;
            CStringArray& paths;
        } lists[] = {{IDC_HDC_EXT_FILES, m_pSettings->chosenFiles},
                     {IDC_HDC_EXT_FOLDERS, m_pSettings->scanFolders}};
        for (auto& l : lists) {
            // Each array is emptied and rebuilt from the item data, because the list text may be
            // shortened. Entries without a path are left out.
            l.paths.RemoveAll();
            HWND list = GetSafeDlgItem(this, l.id);
            for (int i = 0, n = EntryCount(list); i < n; ++i)
                if (const char* path = EntryPath(list, i))
                    l.paths.Add(path);
        }
    }
    // Comes last: the base class saves the check box through DoDataExchange and ends the dialog.
    CWOXRuvi_BeautyDialog::OnOK();
}

void CHDCleaningExtendedSettingsDlg::OnDestroy() {
    // WM_DESTROY reaches the dialog while its child windows still exist, which makes this the last
    // chance to get at the paths held as item data.
    ClearEntries(GetSafeDlgItem(this, IDC_HDC_EXT_FILES));
    ClearEntries(GetSafeDlgItem(this, IDC_HDC_EXT_FOLDERS));
    CWOXRuvi_BeautyDialog::OnDestroy();
}
