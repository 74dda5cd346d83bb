// The program's own user-interface callback: progress in the main window's status bar, cancelling
// with the Escape key, answers to modules' questions.
#pragma once

#include "core/UserInterfaceCallback.h"

#include <atomic>
#include <cstdint>

class CGlobalUserInterface final : public IWOXUserInterfaceCallback, public IWOXUserInterfaceCallback2 {
public:
    CGlobalUserInterface() = default;
    // Both interfaces' IUnknown.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP SetStatusText(const char* text, int32_t length) override;
    STDMETHODIMP OpenProgress(const char* text, void* object, uint32_t flags) override;
    STDMETHODIMP SetProgress(int32_t value) override;
    STDMETHODIMP CloseProgress() override;
    STDMETHODIMP CloseUI() override;
    STDMETHODIMP CheckContinue() override;
    STDMETHODIMP ShowUserMessage(const char* text, int32_t kind) override;
    STDMETHODIMP SetMode(uint32_t flags, void* data, int32_t size) override;

    STDMETHODIMP QueryModuleDecision(int32_t question, void* data) override;
    STDMETHODIMP GetModuleText(int32_t textId, char* buffer, int32_t* size) override;

    void SetOwner(int32_t value) { m_owner.store(value); }
    // True when it was suppressed before.
    bool Suppress(bool on) { return m_suppressed.exchange(on); }
    // For tests: how the progress scale and remainder stand.
    double Remainder() const { return m_remainder; }

private:
    std::atomic<uint32_t> m_mode{0};
    std::atomic<int32_t> m_owner{0};
    std::atomic<HRESULT> m_continue{E_ABORT};
    double m_scale = 1.0;
    double m_remainder = 0.0;
    std::atomic<bool> m_suppressed{false};
};

CGlobalUserInterface* GetGlobalUserInterface();
void SetGlobalUserInterfaceOwner(int32_t value);
// Sets the suppression; *previous receives the earlier state.
void SuppressGlobalUserInterface(bool on, bool* previous);
HRESULT GetModuleTextFromGlobal(int32_t textId, char* buffer, int32_t* size);

// Where the program's status shows: the main window's status line and the TV recorder's bottom bar,
// the status-bar progress, and whether the Escape key counts (own window in front). The shell
// registers them; without them status and progress go nowhere.
struct GlobalUserInterfaceServices {
    void (*setStatusText)(const char* text);
    void (*openProgress)(const char* text, void* object, uint32_t flags);
    void (*updateProgress)(int32_t value);
    void (*closeProgress)();
    bool (*escapeCounts)();
    // Key state of the Escape key (negative while down).
    int16_t (*escapeState)();
    void (*wait)(int32_t milliseconds);
};
void SetGlobalUserInterfaceServices(const GlobalUserInterfaceServices* services);
