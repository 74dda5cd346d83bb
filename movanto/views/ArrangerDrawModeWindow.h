// The skinned draw-mode windows of the arranger and of the single-line storyboard: dialogs of the
// GUI library made from the templates 5699 and 5700, which load their skin description from the
// main screen's folder ("mainscreen/<class name>.ini", or its "_800" form on a small screen) after
// registering the main screen's control names. The arranger's window holds the track area (the
// arranger window of ArrangerView.h) over its client area. Both are reached as IDrawModeWindow
// (CreateDrawModeWindow); commands go to the main frame, mouse messages that reach the window
// itself go to the view. GUI thread only.
#pragma once

#include "model/Forward.h"
#include "views/DrawModeWindows.h"
#include "views/MainScreenNameTable.h"

#include "WOXRuviBeautyDialog.h"

#include <string>

#define IDD_ARRANGER_DRAWMODE 5699
#define IDD_STORYBOARD_DRAWMODE 5700
#define ID_MAIN_MAXIMIZE 33280
#define ID_MAIN_RESTORE 34956
#define ID_MAIN_CLOSE 33282
#define DRAWMODE_SKIN_SUBFOLDER "mainscreen/"

namespace views {

// The description's file name of the window class: "<class>_800.ini" when the screen is at most
// 800 pixels wide and the skin folder holds that file, else "<class>.ini"; the active skin's
// variant of it when there is one. Only the file's name, at most 259 characters.
std::string GetDrawModeSkinFileName(const char* className, int screenWidth, const std::string& skinFolder);

class CArrOrSBDrawModeWndBase : public CDrawModeChild<CMainScreenNameTableTmpl<CWOXRuvi_BeautyDialog>>,
                                public IDrawModeWindowMouseHandler {
public:
    CArrOrSBDrawModeWndBase(UINT templateId, const char* className);
    ~CArrOrSBDrawModeWndBase() override;

    // IUnknown: IDrawModeWindow and IDrawModeWindowMouseHandler; the last release destroys.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Create(ProjektInfo* arrangement, HWND parent, LONG key) override;
    STDMETHODIMP Destroy() override;

    STDMETHODIMP AutoScroll(POINT, BOOL) override { return E_FAIL; }
    STDMETHODIMP Operation2() override { return E_NOTIMPL; }
    STDMETHODIMP Operation3() override { return E_NOTIMPL; }
    STDMETHODIMP SetDragValue(LONG value) override;

    // The description file the window loaded ("" before, or when it could not).
    const std::string& LoadedSkinFile() const { return m_skinFile; }
    // The track area inside the window: the arranger's own, the storyboard's while it holds it,
    // else null.
    HWND TrackWindow() const { return m_track; }
    // The track area shows the arrangement from now on.
    void ShowArrangement(ProjektInfo* arrangement);
    // The view's track area goes into this window, over its placement rectangle (the single-line
    // storyboard's window holds the arranger's track area while it is shown).
    void HoldTrackWindow(HWND track);
    // The track area held is another window's again.
    void LetTrackWindowGo() { m_track = nullptr; }

    // Templates 5699 and 5700 registered as data (once).
    static void RegisterTemplates();

protected:
    BOOL OnInitDialog() override;
    // The keys belong to the view and its frame: no dialog navigation here.
    BOOL PreTranslateMessage(MSG*) override { return FALSE; }
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The arranger's window makes its track area here; the storyboard's has none.
    virtual bool MakeContents(ProjektInfo*) { return true; }
    void PlaceTrackWindow();

    HWND m_track = nullptr;

private:
    UINT m_templateId;
    const char* m_className;
    LONG m_refs = 0;
    LONG m_dragValue = 0;
    std::string m_skinFile;
};

class CArrangerDrawModeWindow final : public CArrOrSBDrawModeWndBase {
public:
    CArrangerDrawModeWindow();

protected:
    bool MakeContents(ProjektInfo* arrangement) override;
};

class CStoryBoardDrawModeWindow final : public CArrOrSBDrawModeWndBase {
public:
    CStoryBoardDrawModeWindow();
};

// The track area a draw-mode window holds (the arranger's own, the single-line storyboard's while
// it is shown); null for any other window.
HWND DrawModeTrackWindow(HWND drawModeWindow);

} // namespace views
