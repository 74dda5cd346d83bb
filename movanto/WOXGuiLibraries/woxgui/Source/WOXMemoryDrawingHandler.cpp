// The dialog's drawing handler and its answers to the drawing manager.
#include "WOXMemoryDrawingHandler.h"

#include "WOXMemoryLayer.h"

CWOXMemoryRCDrawingHandler::CWOXMemoryRCDrawingHandler(IWOXMemoryRCDrawingManagerListener* owner,
                                                       uint32_t options)
    : m_pOwner(owner), m_dwOptions(options) {}

CWOXMemoryRCDrawingHandler::~CWOXMemoryRCDrawingHandler() {
    // Another sharer may keep the manager: it must not call the owner that goes with us.
    if (m_manager && m_pOwner)
        m_manager->RemoveListener(m_pOwner);
}

SmartPointer<CWOXMemoryRCDrawingManager> CWOXMemoryRCDrawingHandler::GetManager() {
    if (!m_manager) {
        m_manager.Reset(new CWOXMemoryRCDrawingManager((m_dwOptions & WOXRC_HANDLER_REVERSE_ORDER) != 0));
        if (m_pOwner)
            m_manager->AddListenerWithMask(m_pOwner, 0);
    }
    return m_manager;
}

bool CWOXMemoryRCDrawingHandler::RegisterDrawer(IWOXMemoryRCDrawer* drawer) {
    return GetManager()->RegisterDrawer(drawer);
}

bool CWOXMemoryRCDrawingHandler::UnregisterDrawer(IWOXMemoryRCDrawer* drawer) {
    return GetManager()->UnregisterDrawer(drawer);
}

bool CWOXMemoryRCDrawingHandler::Compose(IWOXMemoryRC* target, const RECT& clip, int32_t mode) {
    return GetManager()->Compose(target, clip, mode);
}

bool CWOXMemoryRCDrawingHandler::IsMemoryDrawing() const {
    return (m_dwDialogFlags & WOXBDLG_FLG_USE_CONTROL_BLITTING) != 0;
}

CWOXMemoryRCDialogListener::CWOXMemoryRCDialogListener(CWnd* window,
                                                       const CWOXMemoryRCDrawingHandler* handler)
    : m_pWindow(window), m_pHandler(handler) {}

void CWOXMemoryRCDialogListener::InvalidateArea(const CWOX_Sender&, const RECT& rect) {
    m_bDirty = true;
    if (!m_pWindow || !m_pWindow->GetSafeHwnd())
        return;
    if (m_pWindow->GetStyle() & WS_CLIPCHILDREN)
        m_pWindow->InvalidateRect(&rect, TRUE);
    else
        m_pWindow->InvalidateRect(nullptr, TRUE);
}

void CWOXMemoryRCDialogListener::PaintBackground(const CWOX_Sender&, CDC* dc, const RECT& rect) {
    if (!dc || !dc->GetSafeHdc() || !m_pBackground || !m_pBackground->IsReady() || !m_pWindow ||
        !m_pWindow->GetSafeHwnd() || !(m_pWindow->GetStyle() & WS_CLIPCHILDREN))
        return;
    ::BitBlt(dc->GetSafeHdc(), 0, 0, rect.right - rect.left, rect.bottom - rect.top,
             m_pBackground->GetLayerDC(), rect.left, rect.top, SRCCOPY);
}

bool CWOXMemoryRCDialogListener::QueryManagedDrawing(const CWOX_Sender&) {
    return m_pHandler && m_pHandler->IsMemoryDrawing();
}

bool CWOXMemoryRCDialogListener::ComposeIfDirty(CWOXMemoryRCDrawingHandler& handler, IWOXMemoryRC* target,
                                                const RECT& clip) {
    if (!m_bDirty)
        return false;
    handler.Compose(target, clip, WOXRC_BLIT_ALPHA);
    m_bDirty = false;
    return true;
}
