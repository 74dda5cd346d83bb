// The window-side controls the dialogs and views share: the command-update object that lets the
// program's controls answer the class library's enable and check requests, the transport button
// made in place of a dialog item and the static control that stretches its bitmap.
#pragma once

#include <afxwin.h>

// Asks the control's parent (all its ancestors with walkParents) for the update of the
// control's command id: 1 when one answered. Otherwise, with askMainWindow, the main window's
// update (with disableIfNoHandler) decides; else 0. 0 for a control without a window.
int UpdateCommandUI(CWnd* control, BOOL walkParents, BOOL askMainWindow, BOOL disableIfNoHandler);

// The update request for one control.
class CNelk4CmdUI : public CCmdUI {
public:
    explicit CNelk4CmdUI(CWnd* control);
    // A control already in the asked state only counts the request as answered.
    void Enable(BOOL bOn = TRUE) override;
    // Owner-drawn buttons keep their own check state (checked and indeterminate both count as
    // checked) and are redrawn at once when it changes; other controls as the class library.
    void SetCheck(int nCheck = 1) override;
};

// The check state an owner-drawn button keeps (0 or 1).
int GetOwnerDrawnCheck(HWND button);

// Replaces the dialog's item itemId by a transport button with the same id over the same
// rectangle, directly behind it in the z-order, carrying the 16 x 16 icon iconId of the
// program's resources; the item is destroyed. The result of destroying the item; FALSE when
// the dialog has no such item or the button cannot be made.
BOOL CreateTransportButton(CWnd* dialog, CButton* button, UINT itemId, UINT iconId);

// A static control that draws its bitmap (STM_GETIMAGE) stretched over its client rectangle.
class CStretchBmpStatic : public CStatic {
public:
    CStretchBmpStatic() = default;
    // Draws into the context; nothing without a bitmap. TRUE when something was drawn.
    BOOL DrawStretched(CDC* dc);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
