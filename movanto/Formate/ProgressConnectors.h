// Progress connectors: they take the user-interface callback's calls on any thread, keep the
// progress state under a lock and notify message sinks or the main window, at most every 0.1 s
// for positions and every 0.3 s for continue checks. The main-frame connector has the GUI thread
// hand the state to its target through DeliverToConnector; a notice that arrives after its
// connector was destroyed is dropped.
#pragma once

#include "core/UserInterfaceCallback.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

DEFINE_GUID(IID_IWOXUserInterfaceCallback3, 0xF4F6AC72, 0x34B4, 0x484F, 0x89, 0x6A, 0x56, 0xF5, 0xDD, 0x34, 0x4B, 0x6F);
DEFINE_GUID(IID_IWOXUserInterfaceMessageSink, 0xF18C8E72, 0xA5C8, 0x40A4, 0xA3, 0x29, 0x73, 0x8D, 0xA3, 0x50, 0xFC,
            0x16);

// Notification flags.
#define UIN_OPEN 0x1u
#define UIN_POSITION 0x2u
#define UIN_CLOSE 0x4u
#define UIN_CONTINUE_RESULT 0x8u
#define UIN_TEXT 0x10u
#define UIN_CLOSE_UI 0x40u
#define UIN_CHECK_CONTINUE 0x100u
#define UIS_GROUP_CONTINUE 0x1000000u
#define UIS_GROUP_PROGRESS 0x2000000u
#define UIS_GROUP_TEXT 0x4000000u
// SetUiState without a notice.
#define UIS_NO_NOTIFY 0x40u

// The message the main window receives: wParam the connector, lParam the flags.
#define WM_UI_CONNECTOR_NOTIFY (WM_USER + 24)

// The progress state as a module reads and writes it. The text is a pointer of the platform's
// width; size must be sizeof(UiStateRecord).
struct UiStateRecord {
    uint32_t size = sizeof(UiStateRecord);
    HRESULT continueResult = S_OK; // UIS_GROUP_CONTINUE
    int64_t start = 0;             // UIS_GROUP_PROGRESS: start, end, position, scale
    int64_t end = 0;
    int64_t position = 0;
    double scale = 1.0;
    char* text = nullptr;  // UIS_GROUP_TEXT: the caller's buffer and its capacity (GetUiState
    uint32_t capacity = 0; // answers S_FALSE with the size it needs when the text does not fit)
    uint32_t mask = 0;     // the groups the record carries
};

struct IWOXUserInterfaceMessageSink : public IUnknown {
    STDMETHOD(Notify)(uint32_t flags) PURE;
};

struct IWOXUserInterfaceCallback3 : public IUnknown {
    STDMETHOD(AddMessageSink)(IWOXUserInterfaceMessageSink* sink, uint32_t cookie) PURE;
    STDMETHOD(RemoveMessageSink)(IWOXUserInterfaceMessageSink* sink, uint32_t reserved) PURE;
    STDMETHOD(SetUiState)(const UiStateRecord* record, uint32_t flags) PURE;
    STDMETHOD(GetUiState)(UiStateRecord* record, uint32_t reserved) PURE;
};

// Whether a notice may go out now: with an interval below one tick always; else when the
// interval has passed since *last (which then becomes now).
bool ShouldNotifyNow(int64_t* last, int64_t interval, int64_t now);

class CWoxUiSinkConnector : public IWOXUserInterfaceCallback {
public:
    CWoxUiSinkConnector();
    CWoxUiSinkConnector(const CWoxUiSinkConnector&) = delete;
    CWoxUiSinkConnector& operator=(const CWoxUiSinkConnector&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP SetStatusText(const char* text, int32_t level) override;
    // The range is 0 to 1000, the position its start.
    STDMETHODIMP OpenProgress(const char* title, void* object, uint32_t flags) override;
    STDMETHODIMP SetProgress(int32_t value) override;
    STDMETHODIMP CloseProgress() override;
    STDMETHODIMP CloseUI() override;
    STDMETHODIMP CheckContinue() override;
    STDMETHODIMP ShowUserMessage(const char* text, int32_t level) override;
    STDMETHODIMP SetMode(uint32_t flags, void* data, int32_t size) override;

    virtual HRESULT AddMessageSink(IWOXUserInterfaceMessageSink* sink, uint32_t cookie);
    virtual HRESULT RemoveMessageSink(IWOXUserInterfaceMessageSink* sink);
    HRESULT SetUiState(const UiStateRecord* record, uint32_t flags);
    HRESULT GetUiState(UiStateRecord* record);
    // Tells every sink, in pointer order.
    virtual HRESULT Notify(uint32_t flags);

    // The clock of the rate limits (the performance counter unless a test sets one) and its ticks
    // per second.
    void SetClock(int64_t (*now)(), int64_t frequency);

protected:
    virtual ~CWoxUiSinkConnector();
    void ReleaseSinks();

    struct State {
        HRESULT continueResult = S_OK;
        int64_t start = 0, end = 0, position = 0;
        double scale = 1.0, carry = 0.0;
        bool open = false;
        char* text = nullptr;
        uint32_t capacity = 0;
        void* object = nullptr;
        uint32_t openFlags = 0;
    };
    std::mutex m_stateLock;
    State m_state;

private:
    class Callback3;
    Callback3* m_callback3;
    std::mutex m_sinkLock;
    std::map<IWOXUserInterfaceMessageSink*, uint32_t> m_sinks;
    int64_t (*m_now)();
    int64_t m_positionInterval, m_checkInterval;
    int64_t m_lastPosition = 0, m_lastCheck = 0;
    std::atomic<LONG> m_refs{1};
};

// Posts every notice to a window (the program's main window unless one is given) as
// WM_UI_CONNECTOR_NOTIFY; the GUI thread hands the state to the target through DeliverToConnector.
class CWoxUiGlobalMainFrameConnector final : public CWoxUiSinkConnector, public IWOXUserInterfaceMessageSink {
public:
    // Takes a reference to the target.
    explicit CWoxUiGlobalMainFrameConnector(IWOXUserInterfaceCallback* target, HWND window = nullptr);

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return CWoxUiSinkConnector::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWoxUiSinkConnector::Release(); }
    // The sink's Notify and the connector's: the message to the window; E_FAIL without one.
    STDMETHODIMP Notify(uint32_t flags) override;
    HRESULT AddMessageSink(IWOXUserInterfaceMessageSink*, uint32_t) override { return S_OK; }
    HRESULT RemoveMessageSink(IWOXUserInterfaceMessageSink*) override { return S_OK; }

    void SetTarget(IWOXUserInterfaceCallback* target);
    IWOXUserInterfaceCallback* GetTarget() const { return m_target; }
    // On the GUI thread: the state to the target; the result of the last step (E_FAIL without target).
    HRESULT Deliver(uint32_t flags);

private:
    ~CWoxUiGlobalMainFrameConnector() override;
    IWOXUserInterfaceCallback* m_target = nullptr;
    HWND m_window;
};

// The GUI thread's delivery of a notice: E_FAIL for a connector that is no longer registered.
HRESULT DeliverToConnector(void* connector, uint32_t flags);
