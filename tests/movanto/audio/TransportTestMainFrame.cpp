/*
 * Handlers here run the main frame's own code and record what it did. Counters grow by the
 * difference in the frame's totals around each call, so work done outside these handlers is not
 * counted; key presses are recorded without reaching the base class.
 */
#include "TransportTestMainFrame.h"

#include "audio/TransportState.h"
#include "shell/TransportShellServices.h"

BEGIN_MESSAGE_MAP(CTransportTestMainFrame, CMainFrame)
ON_MESSAGE(WM_PREVIEW_STATE_CHANGED, &CTransportTestMainFrame::OnPreviewStateRecorded)
AFX_MSG_ENTRY(WM_TIMER, Msg_v_timer, &CTransportTestMainFrame::OnTimerRecorded)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CTransportTestMainFrame::~CTransportTestMainFrame() {
    // Destroyed here, while the object is still this class, so that the empty PostNcDestroy
    // override is the one called.
    if (m_hWnd)
        DestroyWindow();
}

bool CTransportTestMainFrame::Create(bool timers) {
    if (!CreateMainFrame(CRect(0, 0, 640, 480)))
        return false;
    StartUpDone();
    RegisterTransportShellServices();
    if (!timers) {
        KillTimer(kPreviewTimer);
        KillTimer(kPlayTimer);
    }
    return true;
}

BOOL CTransportTestMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    const BOOL taken = CMainFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // With pHandlerInfo set, the routing only looks up a handler and runs nothing, so such queries
    // are not recorded.
    if (taken && nCode == CN_COMMAND && !pHandlerInfo)
        routedCommands.push_back(nID);
    return taken;
}

LRESULT CTransportTestMainFrame::OnPreviewStateRecorded(WPARAM wParam, LPARAM lParam) {
    const int before = GetPreviewStateMessages();
    const LRESULT result = OnPreviewState(wParam, lParam);
    // Zero for a dropped copy: totals of 7 before and 7 after add nothing.
    const int handled = GetPreviewStateMessages() - before;
    stateMessages += handled;
    idleUpdates += handled;
    return result;
}

void CTransportTestMainFrame::OnTimerRecorded(UINT_PTR id) {
    const int shuttle = GetShuttleSteps(), preview = GetPreviewSteps();
    OnTimer(id);
    shuttleSteps += GetShuttleSteps() - shuttle;
    previewSteps += GetPreviewSteps() - preview;
}

void CTransportTestMainFrame::OnKeyDown(UINT key, UINT, UINT) {
    keys.push_back(key);
}

BOOL CTransportTestMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A non-zero lParam is the window handle of a control sending a notification.
    if (lParam == 0)
        menuCommands.push_back(LOWORD(wParam));
    return CMainFrame::OnCommand(wParam, lParam);
}
