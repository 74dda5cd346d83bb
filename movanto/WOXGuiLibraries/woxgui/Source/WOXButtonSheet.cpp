/*
 * Turns a tool tip's request for text into a listener event carrying the control id of the button
 * concerned, which the handler works out from the tool's window handle.
 */
#include "WOXButtonSheet.h"

#include <win32/commctrl.h>

BEGIN_MESSAGE_MAP(CWOX_ButtonSheet, CWnd)
ON_NOTIFY_EX(TTN_NEEDTEXT, 0, &CWOX_ButtonSheet::OnToolTipNeedText)
END_MESSAGE_MAP()

void CWOX_ButtonSheetListenerAccu::FireToolTipRequest(const CWOX_Sender& sender, int controlId) {
    FireEvent<CWOX_ButtonSheetListener>(kEventToolTipRequest, [&](CWOX_ButtonSheetListener* listener) {
        listener->OnToolTipRequest(sender, controlId);
    });
}

CWOX_ButtonSheet::~CWOX_ButtonSheet() {
    // Events are suspended before the window is destroyed, while this class's members still exist.
    SetSuspended(true);
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CWOX_ButtonSheet::OnToolTipNeedText(UINT /*id*/, NMHDR* header, LRESULT* /*result*/) {
    if (!header)
        return TRUE;
    // The tools are the sheet's children, named by their window handles.
    HWND tool = reinterpret_cast<HWND>(header->idFrom);
    // Stays 0 unless the handle names a live child window.
    int controlId = 0;
    if (tool && IsWindow(tool) && (GetWindowLongA(tool, GWL_STYLE) & WS_CHILD))
        controlId = ::GetDlgCtrlID(tool);
    FireToolTipRequest(CWOX_Sender(static_cast<CWnd*>(this), 0), controlId);
    return TRUE;
}
