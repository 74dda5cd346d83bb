#include "dialogs/FlexReq.h"

#include "dialogs/Req.h"
#include "dialogs/RequesterHost.h"
#include "dialogs/RequesterIds.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/LoggerImpl.h"

#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const DWORD kNeverBits[4] = {FLEXREQ_NEVER_REMEMBER1, FLEXREQ_NEVER_REMEMBER2, FLEXREQ_NEVER_REMEMBER3,
                             FLEXREQ_NEVER_REMEMBER4};

char* CopyText(const char* text, size_t length) {
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// The string resource, empty (and logged) when there is none.
std::string ResourceFormat(UINT id) {
    char buffer[kFlexReqTextLimit + 1] = {};
    if (LoadStringA(nullptr, id, buffer, sizeof buffer) <= 0) {
        GlobalLogPrintf(5, "CString::LoadString failed with ID=%d!", static_cast<int>(id));
        return std::string();
    }
    return buffer;
}

BOOL CopyOut(const char* text, char* buffer, int size) {
    if (!buffer || size <= 0 || !text)
        return FALSE;
    const size_t length = std::strlen(text);
    if (static_cast<size_t>(size) <= length)
        return FALSE;
    std::memcpy(buffer, text, length + 1);
    return TRUE;
}

bool HasApplication() {
    return !CAppServices::GetSettingsFile().IsEmpty();
}

// A remembered requester code: a button 1-4 or closed (6), ticked.
bool IsRememberedCode(int value) {
    const int button = value & 7;
    return value > 0 && (value & ~15) == 0 && (value & REQ_CODE_TICKED) &&
           ((button >= 1 && button <= 4) || button == REQ_CODE_CLOSED);
}

} // namespace

CFlexReq::CFlexReq(CWnd* owner, int buttonCount) {
    Reset();
    SetOwner(owner);
    SetButtonCount(buttonCount);
}

CFlexReq::~CFlexReq() {
    Reset();
}

void CFlexReq::Reset() {
    m_owner = nullptr;
    m_buttonCount = 1;
    m_flags = 0;
    m_iconBits = 0;
    m_checkMode = 0;
    m_checkState = 0;
    m_fromMemory = 0;
    for (char** s : {&m_text, &m_buttonTexts[0], &m_buttonTexts[1], &m_buttonTexts[2], &m_buttonTexts[3],
                     &m_checkText, &m_rememberKey}) {
        delete[] *s;
        *s = nullptr;
    }
    for (int& h : m_buttonHelp)
        h = 0;
}

void CFlexReq::SetButtonCount(int n) {
    if (n >= 1 && n <= 4)
        m_buttonCount = n;
}

BOOL CFlexReq::SetCheckMode(int mode, const char* key) {
    if (mode == 0 || mode == 1) {
        m_checkMode = mode;
        return TRUE;
    }
    if (mode == 2 && key && *key) {
        FormatInto(&m_rememberKey, key, nullptr);
        m_checkMode = 2;
        return TRUE;
    }
    return FALSE;
}

BOOL CFlexReq::GetCheckModeEx(int* mode, char* /*keyBuffer*/, int* size) const {
    if (mode)
        *mode = m_checkMode;
    if (size)
        *size = 0;
    return TRUE;
}

void CFlexReq::FormatInto(char** target, const char* format, va_list* args) {
    if (!target)
        return;
    delete[] *target;
    *target = nullptr;
    if (!format)
        return;
    if (!args) {
        *target = CopyText(format, std::strlen(format));
        return;
    }
    char buffer[kFlexReqTextLimit + 1];
    va_list copy;
    va_copy(copy, *args);
    buffer[0] = '\0';
    if (LogVFormat(buffer, sizeof buffer, format, copy) < 0)
        buffer[0] = '\0';
    buffer[kFlexReqTextLimit] = '\0';
    va_end(copy);
    *target = CopyText(buffer, std::strlen(buffer));
}

// The variadic setters: the arguments go to the format.
#define FLEXREQ_FORMAT(target, format)                                                                     \
    do {                                                                                                   \
        va_list args;                                                                                      \
        va_start(args, format);                                                                            \
        FormatInto(target, format, &args);                                                                 \
        va_end(args);                                                                                      \
    } while (0)

void CFlexReq::SetText(const char* text) {
    FormatInto(&m_text, text, nullptr);
}
void CFlexReq::SetTextFormatted(const char* format, ...) {
    FLEXREQ_FORMAT(&m_text, format);
}
void CFlexReq::SetTextID(UINT id) {
    const std::string text = ResourceFormat(id);
    FormatInto(&m_text, text.empty() ? nullptr : text.c_str(), nullptr);
}
void CFlexReq::SetTextIDFormatted(UINT id, ...) {
    const std::string format = ResourceFormat(id);
    va_list args;
    va_start(args, id);
    FormatInto(&m_text, format.empty() ? nullptr : format.c_str(), &args);
    va_end(args);
}

void CFlexReq::SetButtonText(int index, const char* text) {
    if (index >= 0 && index < m_buttonCount)
        FormatInto(&m_buttonTexts[index], text, nullptr);
}
void CFlexReq::SetButtonTextFormatted(int index, const char* format, ...) {
    if (index < 0 || index >= m_buttonCount)
        return;
    FLEXREQ_FORMAT(&m_buttonTexts[index], format);
}
void CFlexReq::SetButtonTextID(int index, UINT id) {
    if (index < 0 || index >= m_buttonCount)
        return;
    const std::string text = ResourceFormat(id);
    FormatInto(&m_buttonTexts[index], text.empty() ? nullptr : text.c_str(), nullptr);
}
void CFlexReq::SetButtonTextIDFormatted(int index, UINT id, ...) {
    if (index < 0 || index >= m_buttonCount)
        return;
    const std::string format = ResourceFormat(id);
    va_list args;
    va_start(args, id);
    FormatInto(&m_buttonTexts[index], format.empty() ? nullptr : format.c_str(), &args);
    va_end(args);
}

void CFlexReq::SetButtonHelpID(int index, int context) {
    if (index >= 0 && index < m_buttonCount)
        m_buttonHelp[index] = context;
}

void CFlexReq::SetCheckText(const char* text) {
    FormatInto(&m_checkText, text, nullptr);
}
void CFlexReq::SetCheckTextFormatted(const char* format, ...) {
    FLEXREQ_FORMAT(&m_checkText, format);
}
void CFlexReq::SetCheckTextID(UINT id) {
    const std::string text = ResourceFormat(id);
    FormatInto(&m_checkText, text.empty() ? nullptr : text.c_str(), nullptr);
}
void CFlexReq::SetCheckTextIDFormatted(UINT id, ...) {
    const std::string format = ResourceFormat(id);
    va_list args;
    va_start(args, id);
    FormatInto(&m_checkText, format.empty() ? nullptr : format.c_str(), &args);
    va_end(args);
}

BOOL CFlexReq::GetText(char* buffer, int size) const {
    return CopyOut(m_text, buffer, size);
}
BOOL CFlexReq::GetButtonText(int index, char* buffer, int size) const {
    if (index < 0 || index >= 4)
        return FALSE;
    return CopyOut(m_buttonTexts[index], buffer, size);
}
BOOL CFlexReq::GetCheckText(char* buffer, int size) const {
    return CopyOut(m_checkText, buffer, size);
}

BOOL CFlexReq::LookUpRemembered(int* value) const {
    if (value)
        *value = FLEXREQ_FORGOTTEN;
    if (!HasApplication() || !m_rememberKey || !*m_rememberKey)
        return FALSE;
    const int stored = CAppServices::ReadSettingInt(kHiddenDialogsSection, m_rememberKey, FLEXREQ_FORGOTTEN);
    if (value)
        *value = stored;
    return stored != FLEXREQ_FORGOTTEN;
}

void CFlexReq::StoreRemembered(int value) {
    if (!HasApplication() || !m_rememberKey || !*m_rememberKey)
        return;
    if (!CAppServices::WriteSettingInt(kHiddenDialogsSection, m_rememberKey, value))
        GlobalLogPrintf(3, "requester: answer under \"%s\" not stored", m_rememberKey);
}

void CFlexReq::ForgetRemembered() {
    StoreRemembered(FLEXREQ_FORGOTTEN);
}

bool CFlexReq::IsRememberable(int code) const {
    if (code < 0 || !(code & REQ_CODE_TICKED))
        return false;
    const int button = code & 7;
    if (button >= 1 && button <= 4 && (m_flags & kNeverBits[button - 1]))
        return false;
    return true;
}

int CFlexReq::Run() {
    const char* message = m_text ? m_text : "";
    const char* texts[4] = {"", "", "", ""};
    for (int i = 0; i < m_buttonCount; ++i)
        texts[i] = m_buttonTexts[i] ? m_buttonTexts[i] : "";
    const int* h = m_buttonHelp;
    m_fromMemory = 0;
    int code = -1;
    switch (m_checkMode) {
    case 0:
        code = ShowRequester(m_flags, message, texts[0], h[0], texts[1], h[1], texts[2], h[2], texts[3], h[3],
                             m_iconBits, m_owner);
        break;
    case 1:
        code = ShowRequesterWithCheck(m_flags, message, m_checkText ? m_checkText : "", texts[0], h[0], texts[1],
                                      h[1], texts[2], h[2], texts[3], h[3], m_iconBits, m_owner);
        break;
    case 2: {
        int value = FLEXREQ_FORGOTTEN;
        bool found = LookUpRemembered(&value) != FALSE;
        if (found) {
            const int button = value & 7;
            if (button >= 1 && button <= 4 && (m_flags & kNeverBits[button - 1])) {
                ForgetRemembered();
                found = false;
            } else if (!IsRememberedCode(value)) {
                // Not an answer this requester could have stored (0, a stray number): ask again.
                found = false;
            }
        }
        if (found) {
            m_fromMemory = 1;
            m_checkState = 1;
            code = value;
        } else {
            std::string check = m_checkText ? m_checkText : "";
            if (check.empty()) {
                char text[256] = {};
                if (LoadStringA(nullptr, IDS_REQ_DONT_SHOW_AGAIN, text, sizeof text) <= 0)
                    std::snprintf(text, sizeof text, "%s", "Ne plus afficher ce message.");
                check = text;
            }
            code = ShowRequesterWithCheck(m_flags, message, check.c_str(), texts[0], h[0], texts[1], h[1],
                                          texts[2], h[2], texts[3], h[3], m_iconBits, m_owner);
            if (IsRememberable(code))
                StoreRemembered(code);
        }
        break;
    }
    default:
        return -1;
    }
    if (code < 0)
        return -1;
    m_checkState = (code & REQ_CODE_TICKED) ? 1 : 0;
    switch (code & 7) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 6: return 4;
    default: return -1;
    }
}

int CFlexReq::DoModal() {
    if (!(m_flags & FLEXREQ_GUI_THREAD))
        return Run();
    HWND main = FindRequesterMainWindow();
    if (!main) {
        GlobalLogPrintf(3, "requester before the GUI thread can show it: %s", m_text ? m_text : "");
        return -1;
    }
    m_runByHost = false;
    const int answer =
        static_cast<int>(::SendMessageA(main, WM_REQ_RUN_FLEXREQ, reinterpret_cast<WPARAM>(this), 0));
    if (m_runByHost)
        return answer;
    // The main window does not show requesters: its answer is none. On its own thread the
    // requester shows here; another thread gets no answer.
    if (IsRequesterThread())
        return Run();
    GlobalLogPrintf(3, "requester not shown: the main window does not show requesters: %s", m_text ? m_text : "");
    return -1;
}

int CFlexReq::RunForHost() {
    m_runByHost = true;
    return Run();
}
