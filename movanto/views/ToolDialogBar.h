// The main window's tool bars: dialog bars docked by the frame. CWOXGUIToolBar hosts a skinned
// tool dialog (top or bottom by its alignment) whose description sets its height; CToolDialogBar
// is the older bar painted from a skin bitmap. Both carry a work display: a line of text (the
// progress of a running job) drawn over the bar's background through an off-screen layer.
#pragma once

#include "WOXBeautyDialogDesignerListener.h"
#include "WOXMemoryLayer.h"
#include "views/ToolDialog.h"

#include <afxext.h>
#include <afxwin.h>

#include <memory>
#include <string>

constexpr UINT kToolBarControlId = 1692;
constexpr UINT kToolBarTemplateId = 1468;

// Background painting flags.
constexpr DWORD WORKBKG_SLICE_VERTICAL = 0x1;   // top and bottom bands keep their height
constexpr DWORD WORKBKG_SLICE_HORIZONTAL = 0x2; // left and right bands keep their width
constexpr DWORD WORKBKG_TILE = 0x4;
constexpr DWORD WORKBKG_DRAG_MAIN = 0x8;
constexpr DWORD WORKBKG_TRANSPARENT = 0x10;
constexpr DWORD WORKBKG_DIRECT_EDGES = 0x20;

struct TSkinBands {
    int top = 0, bottom = 0, left = 0, right = 0;
};

// Paints the bitmap selected into src (srcWidth x srcHeight) over area of dst: with slicing the
// bands of that direction keep their size and the rest is stretched (halftone); a band pair as
// large as the bitmap (or the area) is not sliced; with tiling the bitmap is repeated.
void PaintSkinBackground(HDC dst, const RECT& area, HDC src, int srcWidth, int srcHeight, DWORD flags,
                         const TSkinBands& bands);

// The work display: the text area of a window, drawn with its background into an off-screen
// layer of the window's client size.
class COldWorkDisplay {
public:
    virtual ~COldWorkDisplay();
    // The layer's DC with the background (from the layer's own copy, painted once per size) and
    // the text when asked; null without window.
    virtual HDC GetWorkDC(bool withText = true);
    virtual void ReleaseWorkDC(HDC dc);
    // Keeps up to 1023 characters; repaints at once unless the program holds work-display updates.
    virtual void SetWorkText(const char* text, bool repaint);
    virtual void PaintWorkBackground(HDC dc, bool frame);
    virtual void PaintWorkText(HDC dc);

    // The skin bitmap (taken over), its section and flags and the band sizes; null bitmap: none.
    void SetWorkBackground(HBITMAP bitmap, const char* section, DWORD flags, const TSkinBands& bands,
                           float scaleX = 1.0f, float scaleY = 1.0f);
    // The "STATUSBAR" rectangle of the skin section for the screen size (1 small, 2 large), scaled
    // by the bitmap's bands and factors; FALSE when the skin has none.
    BOOL ReadStatusRect(const char* skinIni, int screenSizeIndex);
    // Left and top from the scaled status rectangle, right 4 pixels inside the client width.
    void PlaceTextArea(int clientWidth);
    // The work window's text area copied from the layer onto its DC.
    void PaintWorkArea(HDC windowDc);
    // The skin bitmap over the area; false without one.
    bool PaintSkin(HDC dc, const RECT& area) const;
    // The whole work window from the layer: the sliced skin background (from the layer's own
    // copy) with the work text, composed again only when one of them changed; false without
    // bitmap.
    bool PaintComposed(HDC dc);
    // The bar's skin from the tool bars' skin file of the skin folder (bitmap, bands, flags,
    // status rectangle of the screen size); false when the skin names no usable bitmap.
    bool LoadToolBarSkin(int screenSizeIndex = 0);

    const std::string& GetWorkText() const { return m_text; }
    const CRect& GetTextRect() const { return m_textRect; }
    void SetTextRect(const CRect& rect) { m_textRect = rect; }
    const CRect& GetStatusRect() const { return m_statusRect; }
    const CRect& GetScaledStatusRect() const { return m_scaledStatusRect; }
    HBITMAP GetWorkBitmap() const { return m_bitmap; }
    DWORD GetWorkFlags() const { return m_flags; }
    const TSkinBands& GetBands() const { return m_bands; }
    void SetTextFontHeight(int height) { m_fontHeight = height; }

    // Suppresses the immediate repaints of every work display (the program's batch jobs).
    static void HoldWorkDisplayUpdates(bool hold);

protected:
    // The window the display draws into.
    virtual HWND WorkWindow() const = 0;
    // The layer and the background copy at the work window's client size; false without window.
    bool EnsureLayers();
    void FreeWorkBitmap();

    CRect m_textRect{0, 0, 0, 0};
    CWOXDCLayer m_layer;
    CWOXDCLayer m_background; // the background alone, painted once per size
    CRect m_layerRect{0, 0, 0, 0};
    bool m_composed = false; // the layer holds the background and the current text
    std::string m_text;
    HBITMAP m_bitmap = nullptr;
    HDC m_bitmapDc = nullptr;
    HGDIOBJ m_bitmapOld = nullptr;
    int m_bitmapWidth = 0, m_bitmapHeight = 0;
    std::string m_section = "MAINFRAME";
    DWORD m_flags = 0;
    TSkinBands m_bands;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    CRect m_statusRect{0, 0, 0, 0};
    CRect m_scaledStatusRect{0, 0, 0, 0};
    int m_fontHeight = -12;
    HFONT m_font = nullptr;
};

class CToolDialogBarBase : public CDialogBar {
    DECLARE_DYNAMIC(CToolDialogBarBase)
};

// The older bar: the creator's template, painted from the skin bitmap.
class CToolDialogBar : public CToolDialogBarBase, public COldWorkDisplay {
    DECLARE_DYNAMIC(CToolDialogBar)
public:
    CToolDialogBar();
    ~CToolDialogBar() override;

    // The template is the low word of templateId; control id 1692.
    BOOL CreateBar(CWnd* parent, UINT templateId, UINT style);
    // A fixed width replaces the class library's (0: none).
    void SetFixedWidth(int width) { m_fixedWidth = width; }
    CSize CalcDynamicLayout(int nLength, DWORD nMode) override;

protected:
    HWND WorkWindow() const override { return m_hWnd; }
    // Tip requests of the bar's controls: their commands' shortcut texts; control 7055 asks the
    // main frame.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    int m_fixedWidth = 0;
    CMainWindowDrag m_drag;
    std::string m_tip; // the text of the last tip answered
};

// A tool bar button's tip: the command's shortcut text; a line break splits it into the main
// frame's info line (before) and the tip (after). False when the command has no text.
bool ToolBarButtonTip(UINT command, std::string* tip);

// The host of a skinned tool dialog, top or bottom by its alignment; it answers the dialog's
// tool-tip requests as a listener of the dialog's designer.
class CWOXGUIToolBar : public CToolDialogBarBase,
                       public CWOX_BeautyDialogDesignerListener,
                       public COldWorkDisplay {
    DECLARE_DYNAMIC(CWOXGUIToolBar)
public:
    CWOXGUIToolBar();
    ~CWOXGUIToolBar() override;

    // Template 1468, id 1692; CBRS_TOP makes a top dialog, CBRS_BOTTOM a bottom one, with the
    // description. FALSE (no bar) when the description cannot be loaded.
    BOOL CreateBar(CWnd* parent, UINT style, const char* description);
    // Another description for the dialog, and the frame's layout again.
    BOOL SetDisplayMode(const char* description);
    CToolDialogBase* GetToolDialog() const { return m_dialog.get(); }
    CSize CalcDynamicLayout(int nLength, DWORD nMode) override;
    // The bar's paint: the work display's area into the dialog.
    void PaintWorkDisplay();

    bool OnControlToolTipText(const CWOX_Sender& sender, const char* name, WOXToolTipRequest* request) override;

protected:
    HWND WorkWindow() const override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CToolDialogBase> m_dialog;
};

// The tool bars' skin file inside the skin folder.
constexpr char kToolBarSkinFile[] = "mainscreen/ToolbarSkin.ini";

// The dialog template of the tool bars (an empty child dialog), registered once.
void RegisterToolBarTemplate();

// The main window's top tool bar for the frame's screen, made and switched by the main frame.
void InstallMainFrameToolBars();
void RemoveMainFrameToolBars();
