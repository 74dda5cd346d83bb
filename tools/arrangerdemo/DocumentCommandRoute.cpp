#include "DocumentCommandRoute.h"

#include "views/DocCommands.h"
#include "views/Nelk4Doc.h"
#include "views/ToolDialog.h"
#include "views/ToolDialogBar.h"

#include <afxext.h>
#include <afxpriv.h>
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

// The frame of the tool bar: its buttons post their commands to it (the top-level window of their
// dialog), and it offers them and their update requests to the document first, as the main frame
// offers them to the active document. A timer stands in for the program's idle time, in which
// the buttons are updated.
class ToolBarFrame : public CFrameWnd {
public:
    explicit ToolBarFrame(CCmdTarget* document) : m_document(document) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (m_document->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    CWOXGUIToolBar bar;
    static constexpr UINT_PTR kIdleTimer = 7493;

protected:
    afx_msg void OnTimer(UINT_PTR id) {
        if (id == kIdleTimer)
            SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        else
            CFrameWnd::OnTimer(id);
    }
    DECLARE_MESSAGE_MAP()

private:
    CCmdTarget* m_document;
};
BEGIN_MESSAGE_MAP(ToolBarFrame, CFrameWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

} // namespace

struct DocumentCommandRoute::Parts {
    explicit Parts(ProjektInfo* arrangement) : document(arrangement), window(&document) {}
    RoutedDocument document;
    CommandWindow window;
    HACCEL keys = nullptr;
    HWND tools = nullptr; // the tool bar's frame, which deletes itself when its window is destroyed
    ToolBarFrame* Tools() const {
        return tools && ::IsWindow(tools) ? dynamic_cast<ToolBarFrame*>(CWnd::FromHandlePermanent(tools)) : nullptr;
    }
};

DocumentCommandRoute::DocumentCommandRoute() = default;

DocumentCommandRoute::~DocumentCommandRoute() {
    Close();
}

void DocumentCommandRoute::Close() {
    if (!m_parts)
        return;
    if (ToolBarFrame* tools = m_parts->Tools())
        tools->DestroyWindow();
    m_parts->tools = nullptr;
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

bool DocumentCommandRoute::ShowToolBar(const RECT& place, const char* workText) {
    if (!m_parts || m_parts->Tools())
        return false;
    auto* frame = new ToolBarFrame(&m_parts->document);
    // A frame whose creation failed is not deleted here: one destroyed in its creation has
    // deleted itself.
    if (!frame->Create(nullptr, "arrangerdemo tools", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(place)))
        return false;
    if (!frame->bar.CreateBar(frame, WS_VISIBLE | CBRS_TOP, GetToolDialogDescription(1))) {
        frame->DestroyWindow();
        return false;
    }
    frame->RecalcLayout();
    frame->bar.SetWorkText(workText ? workText : "", true);
    frame->SetTimer(ToolBarFrame::kIdleTimer, 100, nullptr);
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    frame->UpdateWindow();
    m_parts->tools = frame->m_hWnd;
    return true;
}

bool DocumentCommandRoute::ToolBarPlace(RECT* screen) const {
    ToolBarFrame* tools = m_parts ? m_parts->Tools() : nullptr;
    CWnd* dialog = tools ? tools->bar.GetToolDialog() : nullptr;
    if (!screen || !dialog || !dialog->GetSafeHwnd())
        return false;
    return ::GetWindowRect(dialog->m_hWnd, screen) != FALSE;
}
