#include "frames/WOXDebugDialog.h"

#include <afxwin.h>

#include "core/ProgramPaths.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace {

std::mutex g_pathLock;
std::string g_iniOverride;

std::string ReadText(const std::string& ini, const std::string& section, const char* key) {
    char buffer[64] = {};
    GetPrivateProfileStringA(section.c_str(), key, "", buffer, sizeof(buffer), ini.c_str());
    return buffer;
}

bool ReadInt(const std::string& ini, const std::string& section, const char* key, int* value) {
    std::string text = ReadText(ini, section, key);
    if (text.empty())
        return false;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (!end || *end != '\0')
        return false;
    *value = static_cast<int>(std::clamp<long>(v, -100000, 100000));
    return true;
}

void WriteInt(const std::string& ini, const std::string& section, const char* key, int value) {
    WritePrivateProfileStringA(section.c_str(), key, std::to_string(value).c_str(), ini.c_str());
}

} // namespace

BEGIN_MESSAGE_MAP(CWOX_DebugDialog, CDialog)
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CWOX_DebugDialog::CWOX_DebugDialog(UINT dialogId, CWnd* parent, BOOL keepStatus)
    : CDialog(dialogId, parent), m_debugDialogId(dialogId), m_keepStatus(keepStatus) {}

CWOX_DebugDialog::~CWOX_DebugDialog() = default;

std::string CWOX_DebugDialog::GetDebugIniPath() {
    {
        std::lock_guard<std::mutex> lock(g_pathLock);
        if (!g_iniOverride.empty())
            return g_iniOverride;
    }
    return std::string(static_cast<const char*>(GetProgramFolder())) + "woxdbgdlg.ini";
}

void CWOX_DebugDialog::SetDebugIniPath(const char* path) {
    std::lock_guard<std::mutex> lock(g_pathLock);
    g_iniOverride = path ? path : "";
}

std::string CWOX_DebugDialog::SectionName(UINT dialogId) {
    return "dbgdlg_" + std::to_string(dialogId);
}

int CWOX_DebugDialog::ReadDebugStatus(UINT dialogId) {
    int status = 0;
    return ReadInt(GetDebugIniPath(), SectionName(dialogId), "status", &status) ? status : 0;
}

BOOL CWOX_DebugDialog::CreateDebugDialog() {
    if (GetSafeHwnd())
        return TRUE;
    return Create(m_debugDialogId, m_pParentWnd);
}

BOOL CWOX_DebugDialog::OnInitDialog() {
    BOOL result = CDialog::OnInitDialog();
    RestorePlacement();
    if (m_keepStatus)
        WriteStatus(1);
    return result;
}

void CWOX_DebugDialog::OnOK() {
    CloseDebugDialog();
}

void CWOX_DebugDialog::OnCancel() {
    CloseDebugDialog();
}

void CWOX_DebugDialog::OnClose() {
    CloseDebugDialog();
}

void CWOX_DebugDialog::CloseDebugDialog() {
    if (m_keepStatus)
        WriteStatus(0);
    DestroyWindow();
}

void CWOX_DebugDialog::OnDestroy() {
    SavePlacement();
    CDialog::OnDestroy();
}

void CWOX_DebugDialog::SavePlacement() {
    if (!GetSafeHwnd())
        return;
    RECT rc;
    if (!::GetWindowRect(GetSafeHwnd(), &rc))
        return;
    const std::string ini = GetDebugIniPath();
    const std::string section = SectionName(m_debugDialogId);
    WriteInt(ini, section, "left", rc.left);
    WriteInt(ini, section, "top", rc.top);
    WriteInt(ini, section, "right", rc.right);
    WriteInt(ini, section, "bottom", rc.bottom);
}

// A stored rectangle is used when it is not empty and still meets a monitor; its size is the
// template's when it is smaller (the dialog may have grown since).
void CWOX_DebugDialog::RestorePlacement() {
    const std::string ini = GetDebugIniPath();
    const std::string section = SectionName(m_debugDialogId);
    RECT stored{};
    if (!ReadInt(ini, section, "left", reinterpret_cast<int*>(&stored.left)) ||
        !ReadInt(ini, section, "top", reinterpret_cast<int*>(&stored.top)) ||
        !ReadInt(ini, section, "right", reinterpret_cast<int*>(&stored.right)) ||
        !ReadInt(ini, section, "bottom", reinterpret_cast<int*>(&stored.bottom)))
        return;
    if (stored.right <= stored.left || stored.bottom <= stored.top)
        return;
    if (!MonitorFromRect(&stored, MONITOR_DEFAULTTONULL))
        return;
    RECT now{};
    ::GetWindowRect(GetSafeHwnd(), &now);
    int width = std::max(stored.right - stored.left, now.right - now.left);
    int height = std::max(stored.bottom - stored.top, now.bottom - now.top);
    ::SetWindowPos(GetSafeHwnd(), nullptr, stored.left, stored.top, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWOX_DebugDialog::WriteStatus(int status) {
    WriteInt(GetDebugIniPath(), SectionName(m_debugDialogId), "status", status);
}
