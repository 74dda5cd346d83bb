#include "DocumentCommandRoute.h"

#include "views/DocCommands.h"
#include "views/Nelk4Doc.h"

#include <afxwin.h>

#include <vector>

namespace {

// The movie document over an arrangement the caller loaded and owns.
class RoutedDocument : public CNelk4Doc {
public:
    explicit RoutedDocument(ProjektInfo* arrangement) { m_pProjekt = arrangement; }
};

// A command window offers every command to its document first, as a frame offers it to the
// active view's document.
class CommandWindow : public CWnd {
public:
    explicit CommandWindow(CCmdTarget* document) : m_document(document) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (m_document->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

private:
    CCmdTarget* m_document;
};

} // namespace

struct DocumentCommandRoute::Parts {
    explicit Parts(ProjektInfo* arrangement) : document(arrangement), window(&document) {}
    RoutedDocument document;
    CommandWindow window;
    HACCEL keys = nullptr;
};

DocumentCommandRoute::DocumentCommandRoute() = default;

DocumentCommandRoute::~DocumentCommandRoute() {
    Close();
}

void DocumentCommandRoute::Close() {
    if (!m_parts)
        return;
    if (m_parts->keys)
        DestroyAcceleratorTable(m_parts->keys);
    if (m_parts->window.GetSafeHwnd())
        m_parts->window.DestroyWindow();
    m_parts.reset();
}

bool DocumentCommandRoute::Create(ProjektInfo* arrangement) {
    m_parts = std::make_unique<Parts>(arrangement);
    if (!m_parts->window.CreateEx(0, nullptr, "movie commands", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr))
        return false;
    std::vector<ACCEL> rows = DocCommandKeys();
    m_parts->keys = rows.empty() ? nullptr : CreateAcceleratorTableA(rows.data(), static_cast<int>(rows.size()));
    return m_parts->keys != nullptr;
}

HWND DocumentCommandRoute::Window() const {
    return m_parts ? m_parts->window.GetSafeHwnd() : nullptr;
}

bool DocumentCommandRoute::TranslateKey(MSG* msg) {
    if (!m_parts || !m_parts->keys || !msg)
        return false;
    return TranslateAcceleratorA(m_parts->window.GetSafeHwnd(), m_parts->keys, msg) != 0;
}
