/*
 * Stands between processing modules and the application's display: status text, progress,
 * messages, cancellation and a few fixed questions arrive as COM-style calls, and the display ones
 * go out through a replaceable table of function pointers. One shared object holds the state.
 * Opening a progress resets its scale, carried fraction and continue result; a long job then
 * reports steps and polls the continue result, which turns to a failure on Escape or an abort.
 * Suppression silences the status and progress calls, while messages, polling, mode changes and
 * questions still work.
 */
#include "vfx/GlobalUserInterface.h"

#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"
#include "model/ProjectFinding.h"
#include "model/records/ProjektInfo.h"
#include "RuViCore/CoreFile.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Only the pointer is kept, so a table must outlive its registration. Null is allowed: the display
// calls then do nothing and still report success.
std::atomic<const GlobalUserInterfaceServices*> g_services{nullptr};

const GlobalUserInterfaceServices* Services() {
    return g_services.load();
}

// Marks an open project of that file as given up by a module (bit 0x20 of its project flags).
void MarkProjectOfFile(const char* path) {
    // A longer path is ignored, since the folder and name buffers below hold MAX_PATH characters
    // each, terminator included.
    if (std::strlen(path) >= MAX_PATH)
        return;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPathFolderFile(path, folder, name);
    if (ProjektInfo* p = FindProjektForFile(path, name, folder, IsCdRomPath(path) ? 1 : 0, nullptr, 0, 0))
        p->pi_Flags |= 0x20u;
}

const char* ModuleText(int32_t id) {
    switch (id) {
    case 1:
        return "Création d'un cadre (frametable) pour un accès plus rapide aux fichiers MPEG...";
    case 2:
        return "Création en cours d'un frametable pour accès rapide à l'audio sur le fichier mpeg...";
    default:
        return id >= 3 && id <= 8 ? "" : nullptr; // strings this edition does not carry
    }
}

} // namespace

void SetGlobalUserInterfaceServices(const GlobalUserInterfaceServices* services) {
    NoteServiceSeam("SetGlobalUserInterfaceServices", services != nullptr);
    g_services.store(services);
    NoteServiceTableSource("SetGlobalUserInterfaceServices", [] { return g_services.load(); });
}

HRESULT CGlobalUserInterface::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    // IUnknown is answered with the same pointer on each request, because COM compares object
    // identity through it.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWOXUserInterfaceCallback))
        *object = static_cast<IWOXUserInterfaceCallback*>(this);
    else if (IsEqualIID(riid, IID_IWOXUserInterfaceCallback2))
        *object = static_cast<IWOXUserInterfaceCallback2*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT CGlobalUserInterface::SetStatusText(const char* text, int32_t length) {
    if (m_suppressed)
        return S_OK;
    if (!text)
        return E_POINTER;
    // A positive length is accepted but displays nothing; callers with a terminated string pass 0,
    // as OpenProgress does.
    if (length > 0)
        return S_OK;
    if (const GlobalUserInterfaceServices* s = Services(); s && s->setStatusText)
        s->setStatusText(text);
    return S_OK;
}

HRESULT CGlobalUserInterface::OpenProgress(const char* text, void* object, uint32_t flags) {
    if (m_suppressed)
        return S_OK;
    // A scale set through SetMode lasts only until the next open, so it has to be set after this
    // call.
    m_scale = 1.0;
    m_remainder = 0.0;
    // strncpy does not terminate a text that fills its limit; the zeroed array and the limit of
    // 127 characters guarantee the end.
    char copy[128] = {};
    if (text)
        std::strncpy(copy, text, sizeof copy - 1);
    const GlobalUserInterfaceServices* s = Services();
    if (s && s->openProgress)
        s->openProgress(copy, object, flags);
    if (text)
        SetStatusText(copy, 0);
    m_continue = S_OK;
    // A negative state means Escape is down. Waiting here for its release keeps a key press from
    // before this job from cancelling it at the first CheckContinue. The wait ends after 20 rounds
    // even if the key is still held.
    if (s && s->escapeState && s->wait && s->escapeState() < 0) {
        int32_t steps = 0;
        while (steps < 20 && s->escapeState() < 0) {
            s->wait(10);
            ++steps;
        }
        TraceLog("CGlobalUserInterface::OpenProgress: [#3654] some VK_ESCAPE-events are in the queue (%d)\n",
                 steps);
    }
    return S_OK;
}

HRESULT CGlobalUserInterface::SetProgress(int32_t value) {
    if (m_suppressed)
        return S_OK;
    // Only negative values are scaled, and the fraction lost to truncation is carried to the next
    // call. With scale 0.25, a first -10 gives -2.5: -2 is sent and -0.5 kept. A second -10 gives
    // -3.0, so -3 is sent and nothing is left.
    if (value < 0) {
        double v = double(value);
        if (m_scale != 1.0)
            v *= m_scale;
        v += m_remainder;
        const double whole = std::trunc(v);
        m_remainder = v - whole;
        value = int32_t(whole);
    }
    // A value of opposite sign to the carried fraction, such as a positive one after negative
    // steps, discards it; zero leaves it in place.
    if (double(value) * m_remainder < 0)
        m_remainder = 0;
    if (const GlobalUserInterfaceServices* s = Services(); s && s->updateProgress)
        s->updateProgress(value);
    return S_OK;
}

HRESULT CGlobalUserInterface::CloseProgress() {
    if (m_suppressed)
        return S_OK;
    if (const GlobalUserInterfaceServices* s = Services(); s && s->closeProgress)
        s->closeProgress();
    return S_OK;
}

HRESULT CGlobalUserInterface::CloseUI() {
    if (m_suppressed)
        return S_OK;
    TraceLog("CGlobalUserInterface::CloseUI: -> E_ABORT\n");
    // Closes no window itself; the job learns of the abort at its next CheckContinue.
    m_continue = E_ABORT;
    return S_OK;
}

HRESULT CGlobalUserInterface::CheckContinue() {
    const HRESULT current = m_continue.load();
    // A failure is sticky: it is returned without reading the key until OpenProgress or SetMode
    // replaces it.
    if (current < 0 || (m_mode.load() & UIC_MODE_NO_ESCAPE))
        return current;
    const GlobalUserInterfaceServices* s = Services();
    const int16_t key = s && s->escapeState ? s->escapeState() : 0;
    // A negative key proves the table exists, so it is not tested again. The press cancels only if
    // escapeCounts agrees.
    if (key < 0 && s->escapeCounts && s->escapeCounts()) {
        TraceLog("CGlobalUserInterface::CheckContinue: GetAsyncKeyState(VK_ESCAPE) == %d\n", int32_t(key));
        m_continue = UIC_E_CANCELLED;
    }
    return m_continue.load();
}

// Kind 2 goes to the log, kinds up to 1 to a message box; higher kinds and null texts are dropped,
// still with S_OK.
HRESULT CGlobalUserInterface::ShowUserMessage(const char* text, int32_t kind) {
    if (kind == 2 && text)
        GlobalLogPrintf(5, "%s", text);
    else if (kind <= 1 && text)
        RequesterMessage(text);
    return S_OK;
}

HRESULT CGlobalUserInterface::SetMode(uint32_t flags, void* data, int32_t size) {
    if (flags == UIC_SET_CONTINUE_RESULT && data && size == 4) {
        int32_t value = 0;
        std::memcpy(&value, data, 4);
        m_continue = value;
        if (value < 0)
            TraceLog("CGlobalUserInterface::SetMode: SET_CONTINUE_RESULT -> %.8u\n", uint32_t(value));
        return S_OK;
    }
    if (flags == UIC_GET_CONTINUE_RESULT && data && size == 4) {
        const int32_t value = m_continue.load();
        std::memcpy(data, &value, 4);
        return S_OK;
    }
    if (flags == UIC_SET_PROGRESS_SCALE && data && size == 8) {
        double scale = 1.0;
        std::memcpy(&scale, data, 8);
        if (!std::isfinite(scale))
            return E_FAIL;
        m_scale = scale;
        return S_OK;
    }
    // Without data the flags replace the whole mode word, so bits to be kept must be passed again.
    if (!data && size == 0) {
        m_mode = flags;
        return S_OK;
    }
    return E_FAIL;
}

HRESULT CGlobalUserInterface::QueryModuleDecision(int32_t question, void* data) {
    switch (question) {
    case 0x40006:
        return 0x40008;
    case 0x40009:
        return 0x40008;
    case 0x4000B:
    case 0x4000C:
        return 0x40007;
    case 0x4000D:
        if (!data)
            return E_POINTER;
        MarkProjectOfFile(static_cast<const char*>(data));
        // The failure code is the answer even when a project was marked, so the caller cannot tell
        // the two cases apart.
        return E_FAIL;
    case 0x4000E:
        return S_OK;
    default:
        return E_FAIL;
    }
}

HRESULT CGlobalUserInterface::GetModuleText(int32_t textId, char* buffer, int32_t* size) {
    const char* text = ModuleText(textId);
    if (!text || !size)
        return E_FAIL;
    const int32_t length = int32_t(std::strlen(text));
    // A null buffer asks for the size needed. A 10-character text reports 14; fetched with size 8,
    // it is cut to 6 characters plus the terminator.
    if (!buffer) {
        *size = length + 4;
        return S_OK;
    }
    // Room for the text and its terminator within the caller's size: sizes 1 and 2 hold nothing.
    if (*size <= 2 || length == 0)
        return E_FAIL;
    const int32_t copied = std::min(length, *size - 2);
    std::memcpy(buffer, text, size_t(copied));
    buffer[copied] = 0;
    return S_OK;
}

CGlobalUserInterface* GetGlobalUserInterface() {
    // Built on first use and owned here; callers must not delete it.
    static CGlobalUserInterface instance;
    return &instance;
}

void SetGlobalUserInterfaceOwner(int32_t value) {
    GetGlobalUserInterface()->SetOwner(value);
}

// The earlier state goes to previous, when given, so that nested callers can restore it instead of
// switching suppression off outright.
void SuppressGlobalUserInterface(bool on, bool* previous) {
    const bool was = GetGlobalUserInterface()->Suppress(on);
    if (previous)
        *previous = was;
}

HRESULT GetModuleTextFromGlobal(int32_t textId, char* buffer, int32_t* size) {
    return GetGlobalUserInterface()->GetModuleText(textId, buffer, size);
}
