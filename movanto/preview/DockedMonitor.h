// The video monitor on the main screen: the layout window "Graphics" (id 2) with the transport
// bar in its bottom border. Full screen passes through the layout manager, which calls back
// SetMaximized; the bar's buttons that belong to the monitor (winding, go to start, record, the
// neighbour objects) are handled here.
#pragma once

#include "audio/TransportWindow.h"
#include "layout/LayoutWnd.h"
#include "preview/VideoMonitor.h"

#define ZAVIR_LATE_CREATION_MESSAGE 0x909
#define IDS_GRAPHICS_LAYOUT_TITLE 8601
#define GRAPHICS_LAYOUT_WINDOW_ID 2

// The monitor as a layout window, without bar.
class CGraphicsLayoutWnd : public CLayoutWndTmpl<CGraphics, CGraphicsLayoutWindowBase> {
public:
    // Full screen asked of the layout manager (the monitor's own switch without one).
    void SetFullScreen(bool on) override;
    void RefreshFullScreenLayout() override;

    BOOL CreateLayoutWindow(CWnd* parent, tLayoutWndID id, const char* title) override;
    BOOL ApplyLayoutStyle(uint32_t windows, uint32_t options) override;
    BOOL IsMaximized() const override { return m_fullScreen ? TRUE : FALSE; }
    BOOL SetMaximized(BOOL maximize, BOOL force) override;
    // The layout's largest size holds for the window it places; full screen covers the display.
    int OnWindowPosChanging(UINT ignored, WINDOWPOS* pos) override;
    // The video area, and the frame rectangle around a video rectangle.
    void GetClientRectForLayout(RECT* out) const { GetVideoRect(out, nullptr); }
    void GetWindowRectForLayout(RECT* out, const RECT* rect) const;
    // Without a rectangle of the layout: a quarter-PAL video area at the main window's top right.
    void PlaceUntilTheLayoutDoes(CWnd* mainWindow);
    // True unless check is set and the window's layout rectangle lies on its parent's display.
    bool IsOnOtherDisplay(bool check);
};

// The transport bar as the monitor hosts it: skin section "NEWTRAKO:CGRAPH".
class CNewZavirWindowCGraph : public CNewZavirWindowBase {
public:
    void GetSkinSource(CString& iniFile, CString& section) override;
    // Tests and other skins name their own description file ("" takes the program's).
    void SetSkinFile(const char* file) {
        m_skinFile = file ? file : "";
        ForgetSkinCache();
    }

protected:
    CString m_skinFile;
};

// Marks the final class.
class CNewZavirGraphics {
public:
    virtual ~CNewZavirGraphics() = default;
};

class CTheNewZavirGraphics : public CNewZavirGraphics, public CGraphicsLayoutWnd, public CNewZavirWindowCGraph {
public:
    CTheNewZavirGraphics();
    ~CTheNewZavirGraphics() override;

    // Creates the monitor once (0 when one exists): as layout window 2 under the main window
    // with a layout manager, else modeless under the main frame.
    static int OpenGraphics(bool show);

    // The bar host.
    CWnd* GetHostWindow() override { return this; }
    void GetClientRects(RECT* layout, RECT* client) override;
    int GetBarHeight();
    void UpdateBarHeight();
    void GetBarRect(RECT* out, RECT* out2);
    int GetTransportBarHeight() const override;
    void ShowTransportBar(bool show) override;
    void ToggleExtended() override;
    // After the layout manager placed the window: with 0x200 the bar takes its height again.
    void OnLayoutApplied(DWORD applyFlags, BOOL maximized) override;

    // Whether WM_CREATE makes the bar's controls (tests that create them themselves clear it).
    void SetCreateBarAtCreation(bool create) { m_createBarAtCreation = create; }

    // Commands and updates offered to the bar, then to the monitor's own bar handlers.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    using CNewZavirWindowCGraph::OnCmdMsg;
    // The monitor's handlers of the bar's buttons: true when the id is one of them.
    bool RouteBarCommand(UINT id, int code, void* extra);
    void OnWindPressed(bool forward);
    void OnWindReleased(bool forward);
    void OnUpdateWind(CCmdUI* ui, bool forward);
    void OnUpdateBandStatus(CCmdUI* ui, int32_t action);
    void OnRecord();
    void OnGoToStart();
    // The controls' notifications (wind buttons, the slider, tool tips): true when handled.
    bool OnBarControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The position slider's drag start, value and drag end.
    void OnSliderMessage(UINT message, int value);

    // The bar paints itself, then the frame is painted around the video area.
    bool PaintMonitorBackground(CDC* dc) override;
    void PaintBackground(CDC* dc) override { CNewZavirWindowBase::PaintBackground(dc); }
    void PaintBackground(CDC* dc, const RECT& rect) override { CGraphics::PaintBackground(dc, rect); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool m_createBarAtCreation = true;
    bool m_barShown = true;
};

// Registers the monitor as the class of layout window 2 and its command 34263 with the main
// frame; called at start.
void RegisterVideoMonitorWindow();
