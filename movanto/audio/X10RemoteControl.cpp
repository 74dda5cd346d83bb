/*
 * Connects the X10 bridge component to the remote-control dispatch. The constructor creates the
 * bridge through COM and registers a callback with the object as its context; each event then
 * arrives as seven variants, which are turned into text, filtered by kind, checked for repeats and
 * translated from key code to command before the owner gets them. A file-wide counter, shared by
 * all instances, runs alongside and is read and reset through two free functions.
 */
#include "audio/X10RemoteControl.h"

#include "audio/RemoteControl.h"
#include "objbase.h"
#include "x10bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

int32_t g_eventCount = 0;

// The value's text; false when it has none.
bool TextOf(const VARIANT& v, std::string* out) {
    if (v.vt == VT_BSTR) {
        *out = com::BstrToUtf8(v.bstrVal);
        return true;
    }
    VARIANT text;
    // VariantChangeType clears its destination before writing, so the variant must hold a valid
    // empty state first.
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR)))
        return false;
    *out = com::BstrToUtf8(text.bstrVal);
    // The converted string belongs to this local variant, unlike the caller's string in the branch
    // above, and is freed here once copied.
    VariantClear(&text);
    return true;
}

bool ParseInt(const std::string& s, int32_t* value) {
    // strtol would accept empty text as 0, with end already on the terminator.
    if (s.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// "day.month.year hour:minute:second" in local time; false when it does not read as a time.
bool ParseTimeStamp(const std::string& s, int32_t* out) {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(s.c_str(), "%d.%d.%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second) != 6)
        return false;
    // These years keep the result within a signed 32-bit time, which runs out in January 2038.
    if (year < 1970 || year > 2037 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    std::tm t{};
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date.
    t.tm_isdst = -1;
    const std::time_t v = std::mktime(&t);
    if (v == static_cast<std::time_t>(-1) || v > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

void EventCallback(void* context, VARIANT v1, VARIANT v2, VARIANT v3, VARIANT v4, VARIANT v5, VARIANT v6,
                   VARIANT v7) {
    if (context)
        static_cast<CX10RemoteControl*>(context)->OnX10Event(v1, v2, v3, v4, v5, v6, v7);
}

} // namespace

int32_t GetX10EventCount() {
    return g_eventCount;
}

void ResetX10EventCount() {
    g_eventCount = 0;
}

CX10RemoteControl::CX10RemoteControl(RemoteControlManager* owner) : CRemoteControl(owner) {
    // S_FALSE (COM already initialised on this thread) counts as success too and needs its own
    // CoUninitialize.
    m_ComInitialised = SUCCEEDED(CoInitialize(nullptr));
    // The bridge is installed with the program; nothing is registered at run time.
    void* bridge = nullptr;
    if (FAILED(CoCreateInstance(CLSID_X10Bridge, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IX10Bridge,
                                &bridge)) ||
        !bridge)
        return;
    m_Bridge = static_cast<IX10Bridge*>(bridge);
    if (SUCCEEDED(m_Bridge->RegisterCallback(&EventCallback, this))) {
        VARIANT_BOOL ready = VARIANT_FALSE;
        if (SUCCEEDED(m_Bridge->GetReady(&ready)) && ready == VARIANT_TRUE)
            m_Available = true;
    }
}

CX10RemoteControl::~CX10RemoteControl() {
    if (m_Bridge) {
        // The bridge holds a plain pointer to this object, so the callback goes first; the release
        // must also precede CoUninitialize.
        m_Bridge->RegisterCallback(nullptr, nullptr);
        m_Bridge->Release();
        m_Bridge = nullptr;
    }
    if (m_ComInitialised)
        CoUninitialize();
}

void CX10RemoteControl::OnX10Event(const VARIANT& v1, const VARIANT& v2, const VARIANT& v3, const VARIANT& v4,
                                   const VARIANT& v5, const VARIANT& v6, const VARIANT& v7) {
    const VARIANT* values[7] = {&v1, &v2, &v3, &v4, &v5, &v6, &v7};
    std::string text[7];
    bool present[7];
    for (int i = 0; i < 7; ++i)
        present[i] = TextOf(*values[i], &text[i]) && !text[i].empty();
    // Counted before any filtering, so ignored kinds and dropped repeats are included.
    ++g_eventCount;

    if (!present[0] || strcasecmp(text[0].c_str(), "recvrf") != 0 || !present[2] || !present[3])
        return;
    int32_t state = 0;
    if (!ParseInt(text[3], &state))
        return;
    const std::string& code = text[2];

    int32_t stamp = 0;
    if (present[4] && ParseTimeStamp(text[4], &stamp)) {
        // Widened to 64 bits so that the subtraction cannot overflow.
        const int64_t delta = int64_t{stamp} - m_LastTime;
        const bool repeat = delta >= -1 && delta <= 1 && state == m_LastState && code == m_LastCode;
        // The stored time stays that of the accepted event: after one at 100, a repeat at 101 is
        // dropped, but one at 102 passes.
        if (repeat)
            return;
        m_LastTime = stamp;
        m_LastState = state;
        std::snprintf(m_LastCode, sizeof m_LastCode, "%s", code.c_str());
    }

    int32_t command = FindRemoteCommandByX10Code(code.c_str());
    if (command == RC_NONE && state == RC_PHASE_RELEASED) {
        if (strcasecmp(code.c_str(), "lbuttonup") == 0)
            command = RC_LBUTTON;
        else if (strcasecmp(code.c_str(), "rbuttonup") == 0)
            command = RC_RBUTTON;
    }
    if (command == RC_NONE || !m_Owner)
        return;
    m_Owner->Dispatch(command, state);
}
