#include "Formate/ExportUserInterface.h"

#include "Formate/ExportInterfaces.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "dialogs/FlexReq.h"

#include <chrono>
#include <thread>

namespace {
constexpr UINT kCancelQuestion = 3951;
const char* const kCancelText = "Souhaitez-vous vraiment interrompre le processus d'exportation ?";
} // namespace

CExportUserInterface::CExportUserInterface(IWOXUserInterfaceCallback* target) : m_target(target) {}

CExportUserInterface::~CExportUserInterface() {
    if (m_target)
        m_target->Release();
}

STDMETHODIMP CExportUserInterface::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IWOXUserInterfaceCallback))
        return E_NOINTERFACE;
    *out = static_cast<IWOXUserInterfaceCallback*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CExportUserInterface::AddRef() {
    return ULONG(m_refs.fetch_add(1, std::memory_order_relaxed) + 1);
}

STDMETHODIMP_(ULONG) CExportUserInterface::Release() {
    const LONG n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n <= 0)
        delete this;
    return ULONG(n > 0 ? n : 0);
}

void CExportUserInterface::SetTarget(IWOXUserInterfaceCallback* target) {
    if (target)
        target->AddRef();
    if (m_target)
        m_target->Release();
    m_target = target;
}

STDMETHODIMP CExportUserInterface::SetStatusText(const char* text, int32_t level) {
    return m_target ? m_target->SetStatusText(text, level) : E_POINTER;
}
STDMETHODIMP CExportUserInterface::OpenProgress(const char* title, void* object, uint32_t flags) {
    return m_target ? m_target->OpenProgress(title, object, flags) : E_POINTER;
}
STDMETHODIMP CExportUserInterface::SetProgress(int32_t value) {
    return m_target ? m_target->SetProgress(value) : E_POINTER;
}
STDMETHODIMP CExportUserInterface::CloseProgress() {
    return m_target ? m_target->CloseProgress() : E_POINTER;
}
STDMETHODIMP CExportUserInterface::CloseUI() {
    return m_target ? m_target->CloseUI() : E_POINTER;
}
STDMETHODIMP CExportUserInterface::SetMode(uint32_t flags, void* data, int32_t size) {
    return m_target ? m_target->SetMode(flags, data, size) : E_POINTER;
}

STDMETHODIMP CExportUserInterface::ShowUserMessage(const char* text, int32_t) {
    GlobalLogPrintf(1, "%s", text ? text : "");
    return S_OK;
}

STDMETHODIMP CExportUserInterface::CheckContinue() {
    if (!m_target)
        return E_POINTER;
    HRESULT before = S_OK;
    // A target that does not tell its continue result is closed: its answer is the result.
    if (FAILED(m_target->SetMode(UIC_GET_CONTINUE_RESULT, &before, sizeof before)))
        return m_target->CloseUI();
    const HRESULT result = m_target->CheckContinue();
    if (!FAILED(before) && result == UIC_E_CANCELLED && ConfirmExportCancel() == 1) {
        HRESULT zero = S_OK;
        return m_target->SetMode(UIC_SET_CONTINUE_RESULT, &zero, sizeof zero);
    }
    return result;
}

int AskReallyCancelExport(UINT textId) {
    CFlexReq req(nullptr, 2);
    req.SetCheckMode(2, "REALLY_CANCEL_EXPORT");
    req.SetFlags(0x202400);
    if (textId == kCancelQuestion)
        req.SetText(kCancelText);
    else
        req.SetTextID(textId);
    req.SetButtonTextID(0, 1638);
    req.SetButtonTextID(1, 1940);
    // "Oui", and a question that could not be asked, stop the export.
    const int answer = req.DoModal();
    if (answer == 0 || answer < 0)
        return 0;
    // The key that asked must be let go before it can ask again.
    while (GetAsyncKeyState(VK_ESCAPE) & 0x8000)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return 1;
}

int ConfirmExportCancel() {
    return AskReallyCancelExport(kCancelQuestion);
}

HRESULT CheckEscapeCancel(int ask) {
    if (!(GetAsyncKeyState(VK_ESCAPE) & 0x8000) || !IsOwnProcessInForeground())
        return S_OK;
    if (ask == 1 && ConfirmExportCancel() == 1)
        return S_OK;
    return OLE_E_NOCACHE;
}
