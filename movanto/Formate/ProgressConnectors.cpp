/*
 * Carries progress calls from working threads to message sinks or, through a window message, to a
 * target on the GUI thread. Each call changes m_state under the state lock, releases it and then
 * calls the virtual Notify with flags that say what changed, not the data itself. The base class
 * passes the flags to its sinks; the main-frame connector sends them to a window, whose thread
 * calls DeliverToConnector and reads the state as it is by then. Cancelling travels the other way:
 * Deliver stores a failure in continueResult, and the worker gets it from CheckContinue.
 */
#include "Formate/ProgressConnectors.h"

#include "Formate/ExportUserInterface.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"

#include <afxwin.h>

#include <cstring>
#include <new>
#include <set>

namespace {

// Created on first use and not deleted, so it can still be used while other statics are destroyed
// at program end.
CLoggerRegistryItem& CallbackLog() {
    static auto* item = new CLoggerRegistryItem("UserInterfaceCallback", 1);
    return *item;
}

int64_t PerformanceCounter() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// A result of 0 makes both intervals 0, which turns the rate limits off.
int64_t PerformanceFrequency() {
    LARGE_INTEGER f{};
    return QueryPerformanceFrequency(&f) ? f.QuadPart : 0;
}

// Copies the text into the buffer, replacing a buffer too small for it; a null text empties it.
HRESULT CopyText(const char* text, char** buffer, uint32_t* capacity) {
    if (!buffer || !capacity)
        return E_FAIL;
    if (!text) {
        if (*buffer && *capacity)
            (*buffer)[0] = 0;
        return *buffer ? S_OK : E_FAIL;
    }
    const size_t needed = std::strlen(text) + 1;
    // The buffer only grows: "Done" needs 5 bytes and reuses a buffer of 8. The old buffer is
    // deleted before the copy, so text must not point into it. When the allocation fails, the
    // buffer is null and the capacity 0, which still match.
    if (!*buffer || *capacity < needed) {
        delete[] *buffer;
        *buffer = new (std::nothrow) char[needed];
        *capacity = *buffer ? uint32_t(needed) : 0;
        if (!*buffer)
            return E_FAIL;
    }
    std::memcpy(*buffer, text, needed);
    return S_OK;
}

// The live main-frame connectors; a delivery runs under this lock, and a connector leaves the set
// under it before anything of it is freed.
struct InstanceRegistration {
    // Recursive because a delivery holds it while the target runs, and that target may create or
    // destroy a connector on the same thread.
    std::recursive_mutex lock;
    std::set<void*> connectors;
};
InstanceRegistration& Registration() {
    static auto* registration = new InstanceRegistration;
    return *registration;
}

} // namespace

// The interval counts from the last notice let through, as a refusal leaves *last alone. With
// *last 100 and an interval of 30, 129 is refused; 130 passes and becomes the new *last.
bool ShouldNotifyNow(int64_t* last, int64_t interval, int64_t now) {
    if (interval < 1)
        return true;
    if (now < *last + interval)
        return false;
    *last = now;
    return true;
}

// A second interface of the connector as a separate object. It has no count of its own: references
// go to the owner, which deletes it in its destructor, and QueryInterface goes there too, so both
// sides answer IUnknown with the same pointer.
class CWoxUiSinkConnector::Callback3 final : public IWOXUserInterfaceCallback3 {
public:
    explicit Callback3(CWoxUiSinkConnector* owner) : m_owner(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override { return m_owner->QueryInterface(iid, object); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }
    STDMETHODIMP AddMessageSink(IWOXUserInterfaceMessageSink* sink, uint32_t cookie) override {
        return m_owner->AddMessageSink(sink, cookie);
    }
    STDMETHODIMP RemoveMessageSink(IWOXUserInterfaceMessageSink* sink, uint32_t) override {
        return m_owner->RemoveMessageSink(sink);
    }
    STDMETHODIMP SetUiState(const UiStateRecord* record, uint32_t flags) override {
        return m_owner->SetUiState(record, flags);
    }
    STDMETHODIMP GetUiState(UiStateRecord* record, uint32_t) override { return m_owner->GetUiState(record); }

private:
    CWoxUiSinkConnector* m_owner;
};

CWoxUiSinkConnector::CWoxUiSinkConnector() : m_callback3(new Callback3(this)), m_now(&PerformanceCounter) {
    const int64_t frequency = PerformanceFrequency();
    // A tenth of a second in clock ticks: a frequency of 10,000,000 gives 1,000,000.
    m_positionInterval = int64_t(double(frequency) * 0.1);
    m_checkInterval = int64_t(double(frequency) * 0.3);
}

CWoxUiSinkConnector::~CWoxUiSinkConnector() {
    ReleaseSinks();
    delete[] m_state.text;
    delete m_callback3;
}

void CWoxUiSinkConnector::SetClock(int64_t (*now)(), int64_t frequency) {
    m_now = now;
    m_positionInterval = int64_t(double(frequency) * 0.1);
    m_checkInterval = int64_t(double(frequency) * 0.3);
    // Times taken from the old clock mean nothing on the new one; a larger old value would hold
    // notices back until the new clock caught up.
    m_lastPosition = m_lastCheck = 0;
}

STDMETHODIMP CWoxUiSinkConnector::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IWOXUserInterfaceCallback))
        *object = static_cast<IWOXUserInterfaceCallback*>(this);
    else if (IsEqualIID(iid, IID_IWOXUserInterfaceCallback3))
        *object = m_callback3;
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CWoxUiSinkConnector::AddRef() { return ULONG(++m_refs); }

STDMETHODIMP_(ULONG) CWoxUiSinkConnector::Release() {
    // The count is kept in a local because no member may be read after delete this.
    const LONG n = --m_refs;
    if (n == 0)
        delete this;
    return ULONG(n);
}

// Texts with a level above 0 are dropped, yet the caller still gets S_OK.
STDMETHODIMP CWoxUiSinkConnector::SetStatusText(const char* text, int32_t level) {
    if (level > 0)
        return S_OK;
    {
        std::lock_guard lock(m_stateLock);
        CopyText(text, &m_state.text, &m_state.capacity);
    }
    // Notify runs after the state lock is released. A window of the calling thread handles the
    // message before the send returns, and Deliver then takes this same non-recursive lock.
    Notify(UIN_TEXT);
    return S_OK;
}

STDMETHODIMP CWoxUiSinkConnector::OpenProgress(const char* title, void* object, uint32_t flags) {
    {
        std::lock_guard lock(m_stateLock);
        m_state.start = 0;
        m_state.end = 1000;
        m_state.position = 0;
        // A new progress clears an earlier cancel, which would otherwise make CheckContinue fail
        // at once.
        m_state.continueResult = S_OK;
        m_state.carry = 0.0;
        m_state.scale = 1.0;
        m_state.open = true;
        m_state.object = object;
        m_state.openFlags = flags;
        CopyText(title, &m_state.text, &m_state.capacity);
    }
    Notify(UIN_OPEN);
    return S_OK;
}

STDMETHODIMP CWoxUiSinkConnector::SetProgress(int32_t value) {
    {
        std::lock_guard lock(m_stateLock);
        // Zero or more is an absolute position; a negative value is a step forward, multiplied by
        // the scale. The fraction is carried over so that small steps add up: at scale 2.5, a
        // first -3 gives 7.5, so 7 with 0.5 carried; a second gives 8.0, so 8.
        if (value >= 0) {
            m_state.position = value;
            m_state.carry = 0.0;
        } else if (m_state.scale != 1.0) {
            const double x = m_state.carry - double(value) * m_state.scale;
            const int64_t step = int64_t(x);
            m_state.carry = x - double(step);
            m_state.position += step;
        } else {
            m_state.position += -int64_t(value);
        }
    }
    // A notice held back loses no progress, since the position is already stored and goes out with
    // the next one.
    if (ShouldNotifyNow(&m_lastPosition, m_positionInterval, m_now()))
        Notify(UIN_POSITION);
    return S_OK;
}

STDMETHODIMP CWoxUiSinkConnector::CloseProgress() {
    {
        std::lock_guard lock(m_stateLock);
        m_state.open = false;
    }
    Notify(UIN_CLOSE);
    return S_OK;
}

STDMETHODIMP CWoxUiSinkConnector::CloseUI() {
    {
        std::lock_guard lock(m_stateLock);
        // The abort stays until OpenProgress, SetMode or SetUiState stores another result.
        m_state.continueResult = E_ABORT;
    }
    GlobalLogPrintf(CallbackLog().GetLevel(), "CWoxUiSinkConnector::CloseUI: -> Notify(UI_MSG_CLOSE_UI)");
    Notify(UIN_CLOSE_UI);
    return S_OK;
}

STDMETHODIMP CWoxUiSinkConnector::CheckContinue() {
    HRESULT result;
    {
        std::lock_guard lock(m_stateLock);
        result = m_state.continueResult;
    }
    if (FAILED(result))
        return result;
    // The check this notice starts on the GUI thread does not change the present answer; a cancel
    // found there is returned by a later call.
    if (ShouldNotifyNow(&m_lastCheck, m_checkInterval, m_now()))
        Notify(UIN_CHECK_CONTINUE);
    return S_OK;
}

STDMETHODIMP CWoxUiSinkConnector::ShowUserMessage(const char* text, int32_t) {
    GlobalLogPrintf(1, "%s", text ? text : "");
    return S_OK;
}

STDMETHODIMP CWoxUiSinkConnector::SetMode(uint32_t flags, void* data, int32_t size) {
    // The two settings need sizes of 4 and 8, so one call can apply only one of them even with
    // both flags set.
    if ((flags & UIC_SET_CONTINUE_RESULT) && data && size == 4) {
        HRESULT value;
        std::memcpy(&value, data, 4);
        {
            std::lock_guard lock(m_stateLock);
            m_state.continueResult = value;
        }
        if (FAILED(value))
            GlobalLogPrintf(CallbackLog().GetLevel(), "CWoxUiSinkConnector::SetMode: SET_CONTINUE_RESULT -> %.8lu",
                            static_cast<uint32_t>(value));
        Notify(UIN_CONTINUE_RESULT);
    }
    if ((flags & UIC_SET_PROGRESS_SCALE) && data && size == 8) {
        std::lock_guard lock(m_stateLock);
        std::memcpy(&m_state.scale, data, 8);
    }
    return S_OK;
}

HRESULT CWoxUiSinkConnector::AddMessageSink(IWOXUserInterfaceMessageSink* sink, uint32_t cookie) {
    if (!sink)
        return E_FAIL;
    std::lock_guard lock(m_sinkLock);
    auto it = m_sinks.find(sink);
    // A sink added twice gets the new cookie but no second reference, so one removal is enough.
    if (it != m_sinks.end()) {
        it->second = cookie;
        return S_OK;
    }
    sink->AddRef();
    m_sinks[sink] = cookie;
    return S_OK;
}

HRESULT CWoxUiSinkConnector::RemoveMessageSink(IWOXUserInterfaceMessageSink* sink) {
    std::lock_guard lock(m_sinkLock);
    auto it = m_sinks.find(sink);
    if (it == m_sinks.end())
        return S_FALSE;
    m_sinks.erase(it);
    sink->Release();
    return S_OK;
}

void CWoxUiSinkConnector::ReleaseSinks() {
    std::lock_guard lock(m_sinkLock);
    for (auto& [sink, cookie] : m_sinks)
        sink->Release();
    m_sinks.clear();
}

HRESULT CWoxUiSinkConnector::Notify(uint32_t flags) {
    // The lock is held while the sinks run, so none can be removed and released in the middle of
    // the loop. A sink must not add or remove sinks from within its Notify, as the lock is not
    // recursive.
    std::lock_guard lock(m_sinkLock);
    for (auto& [sink, cookie] : m_sinks)
        sink->Notify(flags);
    return S_OK;
}

HRESULT CWoxUiSinkConnector::SetUiState(const UiStateRecord* record, uint32_t flags) {
    if (!record || record->size != sizeof(UiStateRecord))
        return E_FAIL;
    uint32_t taken = 0;
    // Groups are taken in this order, each under its own lock. If flags ask for continue and text
    // but the mask has only continue, the continue result is stored, then the call fails without a
    // notice.
    for (uint32_t group : {UIS_GROUP_CONTINUE, UIS_GROUP_PROGRESS, UIS_GROUP_TEXT}) {
        if (!(flags & group))
            continue;
        if (!(record->mask & group))
            return E_FAIL;
        std::lock_guard lock(m_stateLock);
        if (group == UIS_GROUP_CONTINUE) {
            m_state.continueResult = record->continueResult;
        } else if (group == UIS_GROUP_PROGRESS) {
            m_state.start = record->start;
            m_state.end = record->end;
            m_state.position = record->position;
            m_state.scale = record->scale;
        } else {
            CopyText(record->text, &m_state.text, &m_state.capacity);
        }
        taken |= group;
    }
    if (!(flags & UIS_NO_NOTIFY))
        Notify(taken);
    return S_OK;
}

HRESULT CWoxUiSinkConnector::GetUiState(UiStateRecord* record) {
    if (!record || record->size != sizeof(UiStateRecord))
        return E_FAIL;
    std::lock_guard lock(m_stateLock);
    if (record->mask & UIS_GROUP_CONTINUE)
        record->continueResult = m_state.continueResult;
    if (record->mask & UIS_GROUP_PROGRESS) {
        record->start = m_state.start;
        record->end = m_state.end;
        record->position = m_state.position;
        record->scale = m_state.scale;
    }
    // The caller's text buffer stays the caller's: one too small is told the size it needs.
    if (record->mask & UIS_GROUP_TEXT) {
        const char* text = m_state.text ? m_state.text : "";
        const uint32_t needed = uint32_t(std::strlen(text) + 1);
        if (!record->text || record->capacity < needed) {
            record->capacity = needed;
            return S_FALSE;
        }
        std::memcpy(record->text, text, needed);
    }
    return S_OK;
}

CWoxUiGlobalMainFrameConnector::CWoxUiGlobalMainFrameConnector(IWOXUserInterfaceCallback* target, HWND window)
    : m_window(window) {
    SetTarget(target);
    std::lock_guard lock(Registration().lock);
    Registration().connectors.insert(this);
}

CWoxUiGlobalMainFrameConnector::~CWoxUiGlobalMainFrameConnector() {
    {
        // Waits for a delivery running on another thread; after the erase, later notices for this
        // address are refused. Only then are the target and the base's text released.
        std::lock_guard lock(Registration().lock);
        Registration().connectors.erase(this);
    }
    SetTarget(nullptr);
}

STDMETHODIMP CWoxUiGlobalMainFrameConnector::QueryInterface(REFIID iid, void** object) {
    // Only the sink interface is answered here; IUnknown is left to the base, which keeps a single
    // identity although both bases derive from it.
    if (object && IsEqualIID(iid, IID_IWOXUserInterfaceMessageSink)) {
        *object = static_cast<IWOXUserInterfaceMessageSink*>(this);
        AddRef();
        return S_OK;
    }
    return CWoxUiSinkConnector::QueryInterface(iid, object);
}

void CWoxUiGlobalMainFrameConnector::SetTarget(IWOXUserInterfaceCallback* target) {
    // The new target is referenced before the old one is released, so setting the same target
    // again cannot destroy it.
    if (target)
        target->AddRef();
    if (m_target)
        m_target->Release();
    m_target = target;
}

// Overrides both the base's and the sink interface's Notify, so every notice of the base methods
// goes to the window instead of the sink map.
STDMETHODIMP CWoxUiGlobalMainFrameConnector::Notify(uint32_t flags) {
    HWND window = m_window;
    if (!window)
        if (CWnd* main = AfxGetMainWnd())
            window = main->GetSafeHwnd();
    if (!window)
        return E_FAIL;
    // SendNotifyMessageA does not wait for a window of another thread, so a worker is not held up
    // by the GUI. The pointer is sent as this class's own type, the one registered and cast back
    // in DeliverToConnector; a base pointer could differ in address.
    return SendNotifyMessageA(window, WM_UI_CONNECTOR_NOTIFY, reinterpret_cast<WPARAM>(this), LPARAM(flags))
               ? S_OK
               : E_FAIL;
}

HRESULT CWoxUiGlobalMainFrameConnector::Deliver(uint32_t flags) {
    // Held through the target's calls, so the text cannot be replaced while the target reads it.
    std::lock_guard lock(m_stateLock);
    if (!m_target)
        return E_FAIL;
    HRESULT result = S_OK;
    if (flags & UIN_OPEN)
        result = m_target->OpenProgress(m_state.text, m_state.object, m_state.openFlags);
    if (flags & UIN_CLOSE)
        result = m_target->CloseProgress();
    // The target gets the absolute position, cut to its low 32 bits, even where the worker
    // reported steps.
    if (flags & UIN_POSITION)
        result = m_target->SetProgress(int32_t(uint32_t(uint64_t(m_state.position))));
    if (flags & UIN_TEXT)
        result = m_target->SetStatusText(m_state.text ? m_state.text : "", 0);
    if (flags & UIN_CLOSE_UI)
        result = m_target->CloseUI();
    if (flags & UIN_CHECK_CONTINUE) {
        result = m_state.continueResult;
        if (SUCCEEDED(result)) {
            result = CheckEscapeCancel(1);
            // Stored so that the worker's next CheckContinue returns the cancel.
            if (FAILED(result))
                m_state.continueResult = result;
        }
    }
    return result;
}

HRESULT DeliverToConnector(void* connector, uint32_t flags) {
    std::lock_guard lock(Registration().lock);
    // The pointer is only compared, not followed, until it is found in the set; the lock then
    // keeps the connector's destructor waiting until Deliver is done.
    if (!Registration().connectors.count(connector))
        return E_FAIL;
    return static_cast<CWoxUiGlobalMainFrameConnector*>(connector)->Deliver(flags);
}
