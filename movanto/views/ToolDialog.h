// The skinned tool dialogs of the main window's tool bars: a dialog whose buttons come from a
// description file of the skin's "mainscreen" folder, named through the main screen's control
// names. Its commands and tool-tip requests go to the main frame. The top dialog also drags the
// main window and maximises or restores it on a double click.
#pragma once

#include "views/MainScreenNameTable.h"

#include "WOXRuviBeautyDialog.h"

#include <afxwin.h>

class COldWorkDisplay;

// The description of the tool dialog for a main screen: 0 import, 2 burn, else editing.
const char* GetToolDialogDescription(int mode);
// The folder of the descriptions inside the skin folder.
constexpr char kToolDialogFolder[] = "mainscreen/";

// The empty child dialog of 316 x 41 dialog units ("MS Sans Serif" 8) that the tool bars and
// their dialogs are made from; their descriptions make every control.
DLGTEMPLATE ToolBarDialogTemplate();

// A drag of the main window by a press on a bar: the mouse captured, every move offsetting the
// main window's rectangle, sent to it as WM_MOVING and applied.
class CMainWindowDrag {
public:
    void Begin(CWnd& from, CPoint client);
    // False when no drag runs.
    bool Move(CWnd& from, HWND main, CPoint client);
    // True when a drag ended (the capture is released).
    bool End();
    void Cancel() { m_dragging = false; }
    bool IsDragging() const { return m_dragging; }

private:
    bool m_dragging = false;
    CPoint m_lastScreen{0, 0};
};

constexpr UINT ID_TOOLDIALOG_MAXIMIZE = 33280;
constexpr UINT ID_TOOLDIALOG_RESTORE = 34956;
constexpr UINT IDC_TOOLDIALOG_CAPTION = 8158;

class CToolDialogBase : public CMainScreenNameTableTmpl<CWOXRuvi_BeautyDialog> {
    DECLARE_DYNAMIC(CToolDialogBase)
public:
    CToolDialogBase();
    ~CToolDialogBase() override;

    // Made as a visible child of the bar with the description; FALSE when it cannot be loaded.
    BOOL CreateToolDialog(CWnd* bar, const char* description);

    // Another description: nothing when it is the current one (in any case); otherwise hidden,
    // reloaded, retitled and shown again. FALSE when the new one cannot be loaded.
    using CWOXRuvi_BeautyDialog::SetDescription;
    BOOL SetDescription(const char* name);
    const CString& GetDescriptionName() const { return m_description; }
    int GetReloadCount() const { return m_loads; }

    // The height the description gives in "position" of section "dialog" (0 without one).
    int GetDescribedHeight() const { return m_describedSize.cy; }
    int GetDescribedWidth() const { return m_describedSize.cx; }

    // Without caption control the dialog's own text carries the title when one is wanted.
    void SetCaptionless(bool captionless, bool wantTitle) {
        m_captionless = captionless;
        m_wantTitle = wantTitle;
    }
    // Renews the caption from the main window's text less the maker's name.
    void RenewTitle();

    // Moves control id to the right edge of the reference control's rectangle scaled for the
    // screen size (1 small: 0.78125, 2 large: 1.25, otherwise the given factor).
    void PlaceControlBeside(int id, int referenceId, int screenSizeIndex, double factor = 1.0);

    // The window the dialog's commands go to: the main frame, else the top-level window.
    HWND CommandTarget() const;

    // The work display whose composed layer is the dialog's background (null: none).
    void SetWorkDisplay(COldWorkDisplay* display) { m_workDisplay = display; }

    // With the bar's skin bitmap the background is the bitmap, sliced; else the description's.
    void PaintBackground(CDC* pDC, const RECT& rect) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    afx_msg void OnDestroy();
    // The idle update of the buttons against the main frame's handlers: a button whose command
    // has none is disabled.
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    bool LoadToolDescription();

    COldWorkDisplay* m_workDisplay = nullptr;

    CString m_description;
    CSize m_describedSize{0, 0};
    int m_loads = 0;
    bool m_captionless = false;
    bool m_wantTitle = false;
};

class CToolDialogTop : public CToolDialogBase {
    DECLARE_DYNAMIC(CToolDialogTop)
public:
    // Presses above this height (client pixels) drag the main window.
    void SetDragLimit(int height) { m_dragLimit = height; }
    int GetDragLimit() const { return m_dragLimit; }
    bool IsDragging() const { return m_drag.IsDragging(); }

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    DECLARE_MESSAGE_MAP()

    HWND MainWindow() const;

    int m_dragLimit = 48;
    CMainWindowDrag m_drag;
};

class CToolDialogBottom : public CToolDialogBase {
    DECLARE_DYNAMIC(CToolDialogBottom)
};
