// The GUI library's skinned dialog base: a CDialog with an embedded dialog designer (of which it
// is a listener), memory drawing of its controls, a skinned background from the dialog template of
// its description, key and mouse-wheel handling steered by one flags word, a keyed option table,
// tool tips answered through the designer's listeners and darkening of the window behind it.
#pragma once

#include "WOXBeautyDialogDesigner.h"
#include "WOXDarkenWndProvider.h"
#include "WOXDialogTemplate.h"
#include "WOXGuiConstants.h"
#include "WOXMemoryDrawingHandler.h"
#include "WOXMemoryLayer.h"
#include "WOXMemoryRC.h"

#include <afxwin.h>

#include <map>
#include <memory>

// Keys of the dialog's option table.
constexpr int WOXBDLG_OPTION_INIT = 1; // not 0: OnInitDialog loads the description set up for it

// The close button a dialog template with WOXBDLG_FLG_CLOSE_BUTTON gives the dialog.
constexpr char WOXBDLG_CLOSE_BUTTON_NAME[] = "IDC_WOX_CLOSE_BUTTON";
constexpr int WOXBDLG_CLOSE_BUTTON_MARGIN = 4; // from the top right corner of the client area

// "No colour": the background comes from the skin.
constexpr COLORREF WOXBDLG_NO_COLOR = static_cast<COLORREF>(-1);

class CWOX_BeautyDialog : public CDialog, public CWOX_BeautyDialogDesignerListener {
    DECLARE_DYNAMIC(CWOX_BeautyDialog)
public:
    CWOX_BeautyDialog();
    explicit CWOX_BeautyDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CWOX_BeautyDialog() override;
    CWOX_BeautyDialog(const CWOX_BeautyDialog&) = delete;
    CWOX_BeautyDialog& operator=(const CWOX_BeautyDialog&) = delete;

    // ---- creation ----
    // Creates the dialog modeless as a window of the parent, hidden until shown: from the
    // in-memory template when one was set (SetMemoryTemplate), else from the template resource of
    // nIDTemplate. FALSE (last error set) when there is no template or the window cannot be made.
    BOOL CreateModeless(UINT nIDTemplate, CWnd* pParentWnd);
    // A template of our own in place of the resource (copied).
    void SetMemoryTemplate(const DLGTEMPLATE& dialogTemplate);
    void ClearMemoryTemplate() { m_memoryTemplate.reset(); }
    bool HasMemoryTemplate() const { return m_memoryTemplate != nullptr; }

    // ---- description ----
    // Folder (ending with a separator) and file that OnInitDialog loads while option 1 is set.
    void SetDescription(const char* folder, const char* file);
    // Loads the description through the designer (controls, placement rules) and takes the
    // dialog template it names. FALSE when it cannot be read; the dialog then stays unskinned.
    virtual BOOL LoadDescription(const char* folder, const char* file);
    // Forgets the dialog template and releases the designer's layout and templates.
    void ReleaseDescription();
    CWOX_BeautyDialogDesigner& GetDesigner() { return m_designer; }
    const CWOX_BeautyDialogDesigner& GetDesigner() const { return m_designer; }
    // The designer's name registration (slot 25), reached through the dialog.
    bool RegisterControlName(const char* name, int id, CWnd* control = nullptr, DWORD flags = 0) {
        return m_designer.RegisterControlName(name, id, control, flags);
    }
    // The dialog template taken from the description; null without one.
    const WOXBeautyDialogTemplate* GetDialogTemplate() const { return m_hasTemplate ? &m_template : nullptr; }

    // ---- flags word (WOXBDLG_FLG_) and option table ----
    DWORD GetDialogFlags() const { return m_dwFlags; }
    void SetDialogFlags(DWORD flags);
    // Sets (bSet) or clears the bits; answers the old word.
    DWORD ModifyDialogFlags(DWORD bits, BOOL bSet);
    bool HasDialogFlag(DWORD bit) const { return (m_dwFlags & bit) != 0; }
    void SetDialogOption(int key, INT_PTR value) { m_options[key] = value; }
    INT_PTR GetDialogOption(int key, INT_PTR defaultValue = 0) const;

    // ---- background ----
    // WOXBDLG_NO_COLOR when none was set.
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    // Makes the brush for the background and for colouring the controls; WOXBDLG_NO_COLOR drops it.
    void SetBackgroundColor(COLORREF colour);
    HBRUSH GetBackgroundBrush() const { return static_cast<HBRUSH>(m_brush.GetSafeHandle()); }
    // Paints the skinned background of the client rectangle rect: the template's background
    // bitmap, else the background colour (set, or the template's), else the system's face colour.
    virtual void PaintBackground(CDC* pDC, const RECT& rect);

    // ---- memory drawing (WOXBDLG_FLG_USE_CONTROL_BLITTING) ----
    CWOXMemoryRCDrawingHandler& GetDrawingHandler() { return m_drawingHandler; }
    bool IsMemoryDrawing() const { return HasDialogFlag(WOXBDLG_FLG_USE_CONTROL_BLITTING); }
    // The control is registered with the dialog's drawing manager, which then listens to it.
    bool AddDrawer(IWOXMemoryRCDrawer* drawer) { return m_drawingHandler.RegisterDrawer(drawer); }
    bool RemoveDrawer(IWOXMemoryRCDrawer* drawer) { return m_drawingHandler.UnregisterDrawer(drawer); }
    // The background with the controls' surfaces composed into it (memory drawing only).
    const CWOXControlRC& GetBackgroundRC() const { return m_backgroundRC; }

    // ---- window rectangles and scrolling ----
    // The window rectangle less the skin's invisible shadow margins; FALSE without a window.
    BOOL GetVisibleWindowRect(RECT* rect) const;
    void SetShadowMargins(const RECT& margins) { m_rcShadow = margins; }
    RECT GetShadowMargins() const { return m_rcShadow; }
    int GetDialogScrollPos() const { return m_nScrollPos; }
    // Scrolls the children by the change and keeps the new position (never below 0).
    void SetDialogScrollPos(int position);

    // ---- darkening of the window behind ----
    CWOX_DarkenWndProvider& GetDarkenProvider() { return m_darken; }

    // ---- keys ----
    // The Space key with WOXBDLG_FLG_HANDLE_KEYS; id is the focused control's. True: handled.
    virtual bool OnSpaceKey(int /*controlId*/) { return false; }
    // The dialog's own key handling, before the standard pre-translation. True: handled.
    virtual bool HandleKey(MSG* pMsg);

    // The tool-tip text of a tool window (a control of the description) asked from the
    // designer's listeners; false when none answered.
    bool GetToolTipText(HWND tool, std::string* text);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    // WM_MOUSEWHEEL with WOXBDLG_FLG_MOUSE_REFLECT: sent on to the window under the cursor as
    // WM_WOX_WHEEL; true when it was.
    bool ReflectMouseWheel(WPARAM wParam);
    // Takes the template named by the description (class "CWOX_BeautyDialog"); false without one.
    bool TakeDialogTemplate();
    // With WOXBDLG_FLG_CLOSE_BUTTON: a button (IDCANCEL) made from the template section's
    // "closeButtonTemplate", kept at the top right corner by a placement rule.
    bool AddCloseButton(CWOXControlTemplateCacheEntry* entry);
    // Memory drawing: the background and the controls' surfaces into the background surface,
    // then onto the DC.
    void PaintComposed(CDC* pDC, const RECT& client);

private:
    CWOX_BeautyDialogDesigner m_designer;
    // The drawing manager's listener is declared before the handler: the handler unsubscribes it
    // when it goes.
    CWOXMemoryRCDialogListener m_drawingListener;
    CWOXMemoryRCDrawingHandler m_drawingHandler;
    CWOXDCLayer m_backgroundLayer; // the skinned background alone, copied under controls
    CWOXControlRC m_backgroundRC;  // the background with the controls' surfaces composed in
    CWOX_DarkenWndProvider m_darken;
    std::unique_ptr<DLGTEMPLATE> m_memoryTemplate;
    DLGTEMPLATE m_createTemplate; // the hidden copy the modeless window is made from
    std::map<int, INT_PTR> m_options;
    std::string m_strDescriptionFolder;
    std::string m_strDescriptionFile;
    WOXBeautyDialogTemplate m_template;
    bool m_hasTemplate = false;
    DWORD m_dwFlags = 0;
    COLORREF m_crBackground = WOXBDLG_NO_COLOR;
    CBrush m_brush;
    RECT m_rcShadow{0, 0, 0, 0};
    int m_nScrollPos = 0;
};

// The visible window rectangle of any window: a skinned dialog's without its shadow margins.
BOOL GetVisibleWindowRect(const CWnd* window, RECT* rect);
