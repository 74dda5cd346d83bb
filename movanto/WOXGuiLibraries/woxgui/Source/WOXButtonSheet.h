// The window that carries a tool bar's buttons in outline mode: a child of the tool bar's button
// window (the viewport), at least as large as the viewport, moved inside it when the tool bar
// scrolls. It draws only its class background; when a tool tip is wanted for one of its buttons it
// tells its listeners the button's control id.
#pragma once

#include "WOXListener.h"

#include <afxwin.h>

class CWOX_ButtonSheetListener : public CWOX_Listener {
public:
    ~CWOX_ButtonSheetListener() override = default;
    // A tool tip is wanted for the sheet's child with that control id (0: the tool is no child
    // control).
    virtual void OnToolTipRequest(const CWOX_Sender& /*sender*/, int /*controlId*/) {}
};

// The tool-tip request is event 1 of the accumulator (mask bit 0x2).
class CWOX_ButtonSheetListenerAccu : public CWOX_ListenerAccu {
public:
    static constexpr unsigned kEventToolTipRequest = 1;
    ~CWOX_ButtonSheetListenerAccu() override = default;
    virtual void FireToolTipRequest(const CWOX_Sender& sender, int controlId);
};

constexpr char WOXTB_SHEET_WINDOW_NAME[] = "WOX ToolBar Button Sheet Window";

class CWOX_ButtonSheet : public CWnd, public CWOX_ButtonSheetListenerAccu {
public:
    CWOX_ButtonSheet() = default;
    ~CWOX_ButtonSheet() override;

    // TTN_NEEDTEXT from the sheet's tool tips: the id of the child window the tool names goes to
    // the listeners. No tip text is filled in here; TRUE in every case.
    BOOL OnToolTipNeedText(UINT id, NMHDR* header, LRESULT* result);

protected:
    DECLARE_MESSAGE_MAP()
};
