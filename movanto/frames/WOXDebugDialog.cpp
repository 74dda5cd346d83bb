/*
 * Keeps a diagnostic window's place and its open or closed state in an ini file from one run to
 * the next. The object fixes its ini path when it is constructed, while the static readers work
 * the path out at each call, so an override set later reaches those but not an existing object.
 * OnInitDialog restores the rectangle once the window exists, and OnDestroy writes it back with
 * the status. Enter, Escape and the close box meet in Close, which marks the window as closed by
 * the user before destroying it.
 */
#include "frames/WOXDebugDialog.h"

#include <afxwin.h>

#include <windows.h>
#include <win32/shellfolders.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace {

constexpr const char* kIniName = "woxdbgdlg.ini";

std::mutex g_pathLock;
std::string g_iniOverride;

std::string FolderOf(const std::string& path) {
    // The slash stays on the result, so a file name can be appended directly: "/tmp/a.ini" gives
    // "/tmp/". A bare name gives an empty folder and so a relative path.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string DebugFolder() {
    {
        // The lock is held for this block alone. GetDebugIniPath also lets go of it before calling
        // here, since one thread cannot take a std::mutex twice.
        std::lock_guard<std::mutex> lock(g_pathLock);
        if (!g_iniOverride.empty())
            return FolderOf(g_iniOverride);
    }
    std::string folder = win32::ConfigFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Four whole numbers separated by blanks; anything less (or more text) is no placement.
bool ParsePlacement(const char* text, RECT* out) {
    int l, t, r, b, used = 0;
    // The blank before %n swallows trailing blanks and %n stores how far the scan came without
    // adding to the count of 4. "10 20 300 400 " passes, "10 20 300 400 x" does not.
    if (std::sscanf(text, "%d %d %d %d %n", &l, &t, &r, &b, &used) != 4 || text[used] != '\0')
        return false;
    *out = RECT{l, t, r, b};
    return true;
}

} // namespace

BEGIN_MESSAGE_MAP(CWOX_DebugDialog, CDialog)
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CWOX_DebugDialog::CWOX_DebugDialog(UINT dialogId, CWnd* parent, UINT flags)
    : CDialog(dialogId, parent), m_debugDialogId(dialogId), m_flags(flags), m_iniPath(GetDebugIniPath()) {}

CWOX_DebugDialog::~CWOX_DebugDialog() = default;

std::string CWOX_DebugDialog::GetDebugIniPath() {
    {
        std::lock_guard<std::mutex> lock(g_pathLock);
        if (!g_iniOverride.empty())
            return g_iniOverride;
    }
    return DebugFolder() + kIniName;
}

void CWOX_DebugDialog::SetDebugIniPath(const char* path) {
    std::lock_guard<std::mutex> lock(g_pathLock);
    g_iniOverride = path ? path : "";
}

std::string CWOX_DebugDialog::SectionName(UINT dialogId) {
    char section[32];
    std::snprintf(section, sizeof(section), "%s%d", "dbgdlg_", static_cast<int>(dialogId));
    return section;
}

int CWOX_DebugDialog::ReadDebugStatus(UINT dialogId) {
    return static_cast<int>(
        GetPrivateProfileIntA(SectionName(dialogId).c_str(), "status", 0, GetDebugIniPath().c_str()));
}

bool DebugDialogWasClosed(UINT dialogId, const char* iniFileName) {
    // With an override set, its folder is used but not its file name.
    const std::string path = DebugFolder() + (iniFileName ? iniFileName : kIniName);
    return GetPrivateProfileIntA(CWOX_DebugDialog::SectionName(dialogId).c_str(), "status", 0,
                                 path.c_str()) == 0;
}

BOOL CWOX_DebugDialog::CreateDebugDialog() {
    if (GetSafeHwnd())
        return TRUE;
    return Create(m_debugDialogId, m_pParentWnd);
}

void CWOX_DebugDialog::DoDataExchange(CDataExchange*) {}

BOOL CWOX_DebugDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_flags & WOXDBG_FLAG_KEEP_PLACEMENT)
        RestorePlacement();
    return TRUE;
}

void CWOX_DebugDialog::OnOK() {
    Close();
}

void CWOX_DebugDialog::OnCancel() {
    Close();
}

void CWOX_DebugDialog::Close() {
    // Set before DestroyWindow, which runs OnDestroy before it returns; SavePlacement reads the
    // mark there.
    m_closedByUser = 1;
    DestroyWindow();
}

// The close box: the modeless window goes (the object may be gone afterwards).
void CWOX_DebugDialog::OnClose() {
    Close();
}

void CWOX_DebugDialog::OnDestroy() {
    CDialog::OnDestroy();
    if (m_flags & WOXDBG_FLAG_KEEP_PLACEMENT)
        SavePlacement();
}

// Only the normal rectangle changes; the show state and the minimised and maximised places stay.
void CWOX_DebugDialog::RestorePlacement() {
    char text[2048] = {};
    const std::string section = SectionName(m_debugDialogId);
    if (GetPrivateProfileStringA(section.c_str(), "placement", "", text, sizeof(text), m_iniPath.c_str()) ==
        0)
        return;
    RECT normal;
    // Fewer than four numbers: the window stays where the template puts it.
    if (!ParsePlacement(text, &normal))
        return;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (!::GetWindowPlacement(GetSafeHwnd(), &wp))
        return;
    wp.rcNormalPosition = normal;
    ::SetWindowPlacement(GetSafeHwnd(), &wp);
}

void CWOX_DebugDialog::SavePlacement() {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    const std::string section = SectionName(m_debugDialogId);
    if (GetSafeHwnd() && ::GetWindowPlacement(GetSafeHwnd(), &wp)) {
        char text[64];
        // The normal rectangle is the restored one, so a window destroyed while minimised or
        // maximised still stores a usable place.
        const RECT& r = wp.rcNormalPosition;
        std::snprintf(text, sizeof(text), "%d %d %d %d", static_cast<int>(r.left), static_cast<int>(r.top),
                      static_cast<int>(r.right), static_cast<int>(r.bottom));
        WritePrivateProfileStringA(section.c_str(), "placement", text, m_iniPath.c_str());
    }
    char status[16];
    std::snprintf(status, sizeof(status), "%d", 1 - m_closedByUser);
    WritePrivateProfileStringA(section.c_str(), "status", status, m_iniPath.c_str());
}
