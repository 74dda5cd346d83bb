#include "core/AppServices.h"

#include <afxcoll.h>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/SettingsFileCache.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The string resource shown when a message box could not be shown at all.
constexpr UINT kOutOfMemoryTextId = 3822;
constexpr const char* kProgramCaption = "movanto";

std::mutex g_settingsLock;
std::string g_settingsFile; // guarded by g_settingsLock
std::atomic<HWND> g_mainFrame{nullptr};
std::atomic<DWORD> g_guiThread{0};

std::string ResourceText(UINT id) {
    char buffer[4096];
    int n = LoadStringA(nullptr, id, buffer, sizeof(buffer));
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Reads the raw stored value; false when the key is not there.
bool ReadStored(const std::string& file, const char* section, const char* key, std::string& out) {
    return settingsfile::Lookup(file, section, key, out);
}

} // namespace

// --- CAutoCriticalSection ---------------------------------------------------------------

CAutoCriticalSection::CAutoCriticalSection(CRITICAL_SECTION* section, int enter) : m_section(section) {
    if (enter == 1)
        Enter();
}

CAutoCriticalSection::~CAutoCriticalSection() {
    if (m_held)
        Leave();
}

void CAutoCriticalSection::Attach(CRITICAL_SECTION* section, int enter) {
    Leave();
    m_section = section;
    if (enter == 1)
        Enter();
}

void CAutoCriticalSection::Enter() {
    if (m_section && !m_held) {
        EnterCriticalSection(m_section);
        m_held = true;
    }
}

void CAutoCriticalSection::Leave() {
    if (m_section && m_held) {
        m_held = false;
        LeaveCriticalSection(m_section);
    }
}

// --- Settings -----------------------------------------------------------------------------

CString EncodeSettingValue(const char* value) {
    CString out;
    for (const char* p = value ? value : ""; *p; ++p) {
        if (*p == '\r' && p[1] == '\n')
            continue; // CR LF is one line break
        if (*p == '\n' || *p == '\r')
            out += "\\n";
        else
            out += *p;
    }
    return out;
}

CString DecodeSettingValue(const char* stored) {
    CString out;
    for (const char* p = stored ? stored : ""; *p; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            out += '\n';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void CAppServices::SetSettingsFile(const char* path) {
    std::lock_guard<std::mutex> g(g_settingsLock);
    g_settingsFile = path ? path : "";
}

CString CAppServices::GetSettingsFile() {
    std::lock_guard<std::mutex> g(g_settingsLock);
    return CString(g_settingsFile.c_str());
}

int CAppServices::ReadSettingInt(const char* section, const char* key, int defaultValue) {
    std::string file = static_cast<const char*>(GetSettingsFile());
    std::string stored;
    if (file.empty() || !section || !key || !ReadStored(file, section, key, stored))
        return defaultValue;
    const char* s = stored.c_str();
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 0);
    if (end == s)
        return defaultValue;
    return static_cast<int>(v);
}

int CAppServices::ReadSettingIntAsText(const char* section, const char* key, int defaultValue) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", defaultValue);
    CString stored = ReadSettingString(section, key, text);
    const char* s = stored;
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    return end == s ? defaultValue : static_cast<int>(v);
}

CString CAppServices::ReadSettingString(const char* section, const char* key, const char* defaultValue) {
    std::string file = static_cast<const char*>(GetSettingsFile());
    std::string stored;
    if (file.empty() || !section || !key || !ReadStored(file, section, key, stored))
        return CString(defaultValue ? defaultValue : "");
    return DecodeSettingValue(stored.c_str());
}

CString& CAppServices::ReadSettingString(CString& out, const char* section, const char* key,
                                         const char* defaultValue) {
    out = ReadSettingString(section, key, defaultValue);
    return out;
}

int CAppServices::ReadSettingRaw(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 DWORD size) {
    std::string file = static_cast<const char*>(GetSettingsFile());
    std::string stored;
    const bool present = !file.empty() && section && key && ReadStored(file, section, key, stored);
    if (buffer && size > 0) {
        std::string text = present ? std::string(DecodeSettingValue(stored.c_str()))
                                   : std::string(defaultValue ? defaultValue : "");
        size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return present ? 1 : 0;
}

double CAppServices::ReadSettingDouble(const char* section, const char* key) {
    CString text = ReadSettingString(section, key, "");
    const char* s = text;
    char* end = nullptr;
    double v = std::strtod(s, &end);
    return end == s ? 0.0 : v;
}

DWORD CAppServices::ReadSettingSectionRaw(const char* section, char* buffer, DWORD size) {
    std::string file = static_cast<const char*>(GetSettingsFile());
    if (!buffer || size < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (file.empty() || !section) {
        buffer[0] = buffer[1] = '\0';
        return 0;
    }
    return GetPrivateProfileSectionA(section, buffer, size, file.c_str());
}

bool CAppServices::ReadSettingSection(const char* section, CStringArray& keys, CStringArray& values) {
    keys.RemoveAll();
    values.RemoveAll();
    std::string buffer(1 << 16, '\0');
    for (;;) {
        DWORD n = ReadSettingSectionRaw(section, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n + 2 < buffer.size() || buffer.size() >= (1u << 24)) {
            buffer.resize(n);
            break;
        }
        buffer.assign(buffer.size() * 4, '\0');
    }
    for (size_t pos = 0; pos < buffer.size();) {
        size_t end = buffer.find('\0', pos);
        if (end == std::string::npos)
            end = buffer.size();
        std::string line = buffer.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty())
            continue;
        size_t eq = line.find('=');
        keys.Add(CString(line.substr(0, eq).c_str()));
        values.Add(DecodeSettingValue(eq == std::string::npos ? "" : line.c_str() + eq + 1));
    }
    return keys.GetSize() > 0;
}

bool CAppServices::WriteSettingInt(const char* section, const char* key, int value, const int* previous) {
    if (previous && *previous == value)
        return true;
    return DoWriteSettingInt(section, key, value);
}

bool CAppServices::DoWriteSettingInt(const char* section, const char* key, int value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return WriteSettingString(section, key, text, nullptr);
}

bool CAppServices::WriteSettingDouble(const char* section, const char* key, double value,
                                      const double* previous) {
    if (previous && *previous == value)
        return true;
    char text[64];
    std::snprintf(text, sizeof(text), "%.16lf", value);
    return WriteSettingString(section, key, text, nullptr);
}

bool CAppServices::WriteSettingString(const char* section, const char* key, const char* value,
                                      const char* previous) {
    std::string file = static_cast<const char*>(GetSettingsFile());
    if (file.empty() || !section || !key) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    CString encoded = EncodeSettingValue(value);
    if (value && previous && EncodeSettingValue(previous) == encoded)
        return true;
    const bool ok =
        WritePrivateProfileStringA(section, key, value ? static_cast<const char*>(encoded) : nullptr,
                                   file.c_str()) != FALSE;
    settingsfile::Forget(file);
    return ok;
}

bool CAppServices::ClearSettingSection(const char* section) {
    std::string file = static_cast<const char*>(GetSettingsFile());
    if (file.empty() || !section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const bool ok = WritePrivateProfileStringA(section, nullptr, nullptr, file.c_str()) != FALSE;
    settingsfile::Forget(file);
    return ok;
}

// --- Messages -----------------------------------------------------------------------------

namespace {
std::atomic<const TMessageServices*> g_messageServices{nullptr};
TMessageServices g_messageTable{}; // set at start-up
std::mutex g_messageTableLock;

const TMessageServices* MessageServices() {
    return g_messageServices.load();
}
} // namespace

void SetMessageServices(const TMessageServices* services) {
    NoteServiceSeam("SetMessageServices", services != nullptr);
    NoteServiceTableSource("SetMessageServices", [] { return g_messageServices.load(); });
    std::lock_guard<std::mutex> g(g_messageTableLock);
    if (!services) {
        g_messageServices.store(nullptr);
        return;
    }
    // Kept in one table of our own: callers may pass a table that goes out of scope.
    g_messageServices.store(nullptr);
    g_messageTable = *services;
    g_messageServices.store(&g_messageTable);
}

BOOL CAppServices::WinHelp(DWORD_PTR context, UINT command, BOOL) {
    GlobalLogPrintf(5, "help requested: context %d, command %u (no help content)", static_cast<int>(context),
                    command);
    return FALSE;
}

int SkinnedMessageBox(const char* text, UINT type, UINT helpId) {
    if (const TMessageServices* s = MessageServices(); s && s->skinnedMessageBox)
        return s->skinnedMessageBox(text, type, helpId);
    if (!IsGuiThread()) {
        // A box off the GUI thread would block a worker on a person: log it and take the default.
        std::fprintf(stderr, "[message from a worker thread] %s\n", text ? text : "");
        return win32::DefaultMessageBoxAnswer(type);
    }
    return MessageBoxA(GetMainFrameHwnd(), text, kProgramCaption, type);
}

int ShowMessageByID(UINT stringId, UINT type) {
    if (const TMessageServices* s = MessageServices(); s && s->showMessageByID)
        return s->showMessageByID(stringId, type);
    std::string text = ResourceText(stringId);
    if (text.empty()) {
        char missing[64];
        std::snprintf(missing, sizeof(missing), "Error #%ld", static_cast<long>(stringId));
        text = missing;
    }
    return SkinnedMessageBox(text.c_str(), type, 0);
}

int ShowMessage(const char* text, UINT type) {
    if (const TMessageServices* s = MessageServices(); s && s->showMessage)
        return s->showMessage(text, type);
    int result = SkinnedMessageBox(text, type, 0);
    if (result == 0) {
        std::string oom = ResourceText(kOutOfMemoryTextId);
        result = SkinnedMessageBox(oom.c_str(), MB_OK | MB_ICONERROR, 0);
    }
    return result;
}

int AskQuestion(const char* text, UINT firstButtonId, UINT secondButtonId, UINT icon) {
    if (const TMessageServices* s = MessageServices(); s && s->askQuestion)
        return s->askQuestion(text, firstButtonId, secondButtonId, icon);
    win32::Question q;
    q.kind = "Requester";
    q.caption = kProgramCaption;
    q.text = text ? text : "";
    q.type = icon;
    q.buttons = {ResourceText(firstButtonId), ResourceText(secondButtonId)};
    // Unanswered (headless), the requester takes its second button: the first is the one that
    // acts (overwrite, continue), and acting unasked could loop or destroy data.
    q.defaultAnswer = 2;
    if (!IsGuiThread()) {
        std::fprintf(stderr, "[question from a worker thread] %s\n", q.text.c_str());
        return 0;
    }
    return win32::Ask(q) == 1 ? 1 : 0;
}

bool AskQuestionByID(UINT textId, UINT firstButtonId, UINT secondButtonId) {
    if (const TMessageServices* s = MessageServices(); s && s->askQuestionByID)
        return s->askQuestionByID(textId, firstButtonId, secondButtonId);
    std::string text = ResourceText(textId);
    return AskQuestion(text.c_str(), firstButtonId, secondButtonId, MB_ICONQUESTION) == 1;
}

// --- Main frame and threads ---------------------------------------------------------------

HWND GetMainFrameHwnd() {
    return g_mainFrame.load();
}
void SetMainFrameHwnd(HWND frame) {
    g_mainFrame.store(frame);
}
void* GetMainFrame() {
    return GetMainFrameHwnd();
}

namespace {
std::atomic<void (*)(const char*)> g_infoTextHandler{nullptr};
} // namespace

void SetMainFrameInfoTextHandler(void (*show)(const char* text)) {
    g_infoTextHandler.store(show);
}

void SetMainFrameInfoText(const char* text) {
    // The info line belongs to the main frame; nothing happens before it exists.
    if (void (*show)(const char*) = g_infoTextHandler.load(); show && GetMainFrameHwnd() && IsGuiThread())
        show(text);
}

void ProcessMonitorStep(const char* text, const char* source, int line, DWORD flags) {
    (void)flags;
    if (std::getenv("MOVANTO_STARTUP_TRACE"))
        std::fprintf(stderr, "%s(%d) %s\n", source ? source : "", line, text ? text : "");
}

HRESULT ProcessMonitorStepById(UINT stringId, const char* source, int line, DWORD flags) {
    std::string text = ResourceText(stringId);
    if (text.empty())
        return E_FAIL;
    ProcessMonitorStep(text.c_str(), source, line, flags);
    return S_OK;
}

void SetGuiThreadId(DWORD threadId) {
    g_guiThread.store(threadId);
}
DWORD GetGuiThreadId() {
    return g_guiThread.load();
}
bool IsGuiThread() {
    DWORD gui = g_guiThread.load();
    // Before start-up has named the GUI thread, the calling thread counts as it.
    return gui == 0 || gui == GetCurrentThreadId();
}
