// The progress and cancel callback an export puts around the program's progress interface, and
// the question whether a cancelled export is really to stop.
#pragma once

#include "core/UserInterfaceCallback.h"

#include <atomic>

class CExportUserInterface final : public IWOXUserInterfaceCallback {
public:
    // Takes over one reference of the target from the caller (null: none).
    explicit CExportUserInterface(IWOXUserInterfaceCallback* target);
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP SetStatusText(const char* text, int32_t level) override;
    STDMETHODIMP OpenProgress(const char* title, void* object, uint32_t flags) override;
    STDMETHODIMP SetProgress(int32_t value) override;
    STDMETHODIMP CloseProgress() override;
    STDMETHODIMP CloseUI() override;
    // The target's answer; a cancel by Escape that the user takes back (ConfirmExportCancel says
    // go on) resets the target's continue result and goes on.
    STDMETHODIMP CheckContinue() override;
    // Logged as one line; the target is not told.
    STDMETHODIMP ShowUserMessage(const char* text, int32_t level) override;
    STDMETHODIMP SetMode(uint32_t flags, void* data, int32_t size) override;

    void SetTarget(IWOXUserInterfaceCallback* target);
    IWOXUserInterfaceCallback* GetTarget() const { return m_target; }

private:
    ~CExportUserInterface();
    std::atomic<LONG> m_refs{1};
    IWOXUserInterfaceCallback* m_target;
};

// 1 when the user wants the export to go on, 0 when it is to stop (the requester "REALLY_CANCEL_EXPORT":
// "Oui", or no answer at all, stops). After "Non" it waits until Escape is released, so that the
// same press does not cancel again.
int AskReallyCancelExport(UINT textId);
int ConfirmExportCancel();
// 0, or OLE_E_NOCACHE (0x80040006) when Escape is down in the program's foreground (with ask, only
// when the user confirms).
HRESULT CheckEscapeCancel(int ask);
