#include "TransportTestMainFrame.h"

#include "audio/TransportCommands.h"
#include "audio/TransportInOut.h"
#include "audio/TransportShuttle.h"
#include "audio/TransportState.h"
#include "core/AppServices.h"
#include "model/AddFileToArrangement.h"
#include "model/ProjektConstruction.h"
#include "shell/MainFrameServices.h"
#include "shell/TransportShellServices.h"

namespace {

CTransportTestMainFrame* g_frame = nullptr;

CWOX_ToolTip* FrameToolTip() {
    return g_frame && g_frame->toolTip.m_hWnd ? &g_frame->toolTip : nullptr;
}
void FrameInfoText(const char* text) {
    if (g_frame)
        g_frame->infoText = text ? text : "";
}
HACCEL FrameAccelerators() {
    return g_frame ? g_frame->accelerators : nullptr;
}
const TMainFrameDuties kFrameDuties{FrameToolTip, FrameInfoText, FrameAccelerators};

} // namespace

BEGIN_MESSAGE_MAP(CTransportTestMainFrame, CWnd)
ON_MESSAGE(WM_PREVIEW_STATE_CHANGED, &CTransportTestMainFrame::OnPreviewStateChanged)
ON_WM_TIMER()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CTransportTestMainFrame::~CTransportTestMainFrame() {
    if (g_frame == this) {
        g_frame = nullptr;
        SetMainFrameDuties(nullptr);
    }
    if (accelerators)
        DestroyAcceleratorTable(accelerators);
    if (m_hWnd) {
        if (toolTip.m_hWnd)
            toolTip.DestroyWindow();
        SetMainFrameHwnd(m_previousFrame);
        DestroyWindow();
    }
}

bool CTransportTestMainFrame::Create(bool timers) {
    if (!CreateEx(0, nullptr, "Movanto", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr))
        return false;
    m_previousFrame = GetMainFrameHwnd();
    SetMainFrameHwnd(m_hWnd);
    toolTip.Create(this);
    g_frame = this;
    SetMainFrameDuties(&kFrameDuties);
    RegisterTransportShellServices();
    if (timers) {
        SetTimer(kPreviewTimer, 10, nullptr);
        SetTimer(kPlayTimer, 20, nullptr);
    }
    return true;
}

BOOL CTransportTestMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    ProjektInfo* arrangement = GetCurrentArrangement();
    if (nCode == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        if (!ui)
            return FALSE;
        if ((nID >= 33396 && nID <= 33401) || nID == 52380 || nID == 52381) {
            ui->Enable(IsPreviewRangeAvailable());
            return TRUE;
        }
        if (nID == 52373 || nID == 52374 || (nID >= 34559 && nID <= 34564)) {
            ui->Enable(TRUE);
            return TRUE;
        }
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    if (nCode != CN_COMMAND)
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    bool handled = true;
    switch (nID) {
    case 52373:
        TransportPlayCommand(arrangement);
        break;
    case 52374:
        TransportStop(arrangement);
        break;
    case 33396:
        SetPreviewInPoint();
        break;
    case 33397:
        SetPreviewOutPoint();
        break;
    case 33398:
    case 52380:
        GoToPreviewInPoint();
        break;
    case 33399:
    case 52381:
        GoToPreviewOutPoint();
        break;
    case 33400:
        PlayPreviewInOut();
        break;
    case 33401:
        SavePreviewTake();
        break;
    default:
        if (nID >= 34559 && nID <= 34564) {
            SetInsertMode(InsertCommandToMode(nID));
            TakePreviewIntoArrangement();
        } else {
            handled = false;
        }
        break;
    }
    if (handled) {
        routedCommands.push_back(nID);
        return TRUE;
    }
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CTransportTestMainFrame::OnPreviewStateChanged(WPARAM, LPARAM) {
    MSG copy;
    while (PeekMessageA(&copy, m_hWnd, WM_PREVIEW_STATE_CHANGED, WM_PREVIEW_STATE_CHANGED, PM_REMOVE)) {
    }
    ++stateMessages;
    ++idleUpdates;
    if (CWinApp* app = AfxGetApp())
        app->OnIdle(0);
    return 0;
}

void CTransportTestMainFrame::OnTimer(UINT_PTR id) {
    GetTransportShuttle().Step();
    ++shuttleSteps;
    if (id == kPreviewTimer) {
        StepVideoFilePreview();
        ++previewSteps;
    }
}

void CTransportTestMainFrame::OnKeyDown(UINT key, UINT, UINT) {
    keys.push_back(key);
}

BOOL CTransportTestMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam == 0)
        menuCommands.push_back(LOWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
}
