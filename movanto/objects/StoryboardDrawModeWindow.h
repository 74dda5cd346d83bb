// The multi-line storyboard as one of the arrangement view's draw-mode windows: the panel behind
// the view's draw-mode interfaces, with one set of zoom and END-marker settings per parent view
// window. The view makes it by class id through the class object registered here. GUI thread only.
#pragma once

#include "objects/StoryboardPanel.h"
#include "views/DrawModeWindows.h"
#include "views/MainScreenNameTable.h"

#include "WOXGuiLibraries/woxgui/Source/WOXFader.h"

#include <atomic>
#include <map>
#include <memory>

struct DrawModeWndSettings {
    int32_t zoomStep = 2;
    int32_t endPosition = -1;
    bool endFollows = true;
};

class CMultiLineSBDrawModeWindow final
    : public views::CDrawModeChild<CMainScreenNameTableTmpl<CMultiLineStoryBoard>>,
      public IDrawModeWindowHandler,
      public IDrawModeWindowNotification,
      public IDrawModeWindowMouseHandler,
      public IDrawModeWindowStatic {
public:
    CMultiLineSBDrawModeWindow();
    ~CMultiLineSBDrawModeWindow() override;

    // One query, one count for all five interfaces.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDrawModeWindow
    STDMETHODIMP Create(ProjektInfo* arrangement, HWND parent, LONG key) override;
    STDMETHODIMP Destroy() override;

    // IDrawModeWindowHandler
    STDMETHODIMP GetViewRects(const RECT* area, RECT* rects, int count) override;
    STDMETHODIMP ShowPosition(TrackViewState* row, int64_t position, int alignment) override;
    STDMETHODIMP DrawTrack(SampleInfo* track, TrackViewState* row, LONG a, LONG b, int mode) override;
    STDMETHODIMP DrawTrackIfChanged(SampleInfo* track, TrackViewState* row, LONG a, LONG b, int mode) override;
    STDMETHODIMP ObjectsChanged() override;
    STDMETHODIMP TrackAtPoint(POINT point, HWND window, DWORD flags, int* index) override;
    STDMETHODIMP InsertIndexAtPoint(POINT point, int* index) override;
    STDMETHODIMP Reserved() override { return S_OK; }
    STDMETHODIMP ZoomIn() override;
    STDMETHODIMP ZoomOut() override;
    STDMETHODIMP Unsupported() override { return E_FAIL; }

    // IDrawModeWindowNotification
    STDMETHODIMP OnDrawModeWindowChanged(IDrawModeWindow* shown, IDrawModeWindow* previous) override;
    STDMETHODIMP PositionChanged(int64_t position) override;
    STDMETHODIMP Notify(LONG code) override;

    // IDrawModeWindowMouseHandler
    STDMETHODIMP AutoScroll(POINT screenPoint, BOOL flag) override;
    STDMETHODIMP Operation2() override { return E_NOTIMPL; }
    STDMETHODIMP Operation3() override { return E_NOTIMPL; }
    STDMETHODIMP SetDragValue(LONG) override { return E_NOTIMPL; }

    // IDrawModeWindowStatic
    STDMETHODIMP OnParentChanged(HWND oldParent, HWND newParent) override;
    STDMETHODIMP OnViewDestroyed(HWND view) override;

    // The storyboard's start; a window whose description gives it no zoom fader gets one of its
    // own below the slides.
    BOOL OnInitDialog() override;
    // The zoom fader runs from step 1 to the largest, rests at the base step and sets the zoom
    // step as it moves; nothing without a fader.
    void AttachZoomFader(CWOX_Fader* fader);
    // A scroll message of a zoom fader: the listened fader is heard through its listener alone;
    // a fader that only sends scroll messages sets the step with the position it carries.
    void OnZoomFaderScroll(HWND source, UINT code, UINT position);
    CWOX_Fader* ZoomFader() const { return m_zoomFader; }
    // The arrangement of the view window (its document's), else the one given at creation.
    ProjektInfo* GetArrangement() override;
    void RefreshList(UINT flags) override;
    // The window's description of the main screen's skin folder with the main-screen names (quiet
    // when missing), then the storyboard's style; its skinned buttons join the main-screen buttons.
    void LoadOverviewSkin() override;
    // The movie's keys (space, the arrows, the playback keys) go to the arrangement first.
    BOOL PreTranslateMessage(MSG* msg) override;
    size_t SettingsCount() const { return m_settings.size(); }
    const DrawModeWndSettings& CurrentSettings() const { return m_current; }

protected:
    LRESULT OnListNotify(UINT code, LPARAM record) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}

private:
    std::atomic<LONG> m_refs{0};
    bool m_scrollSyncPending = true;
    DrawModeWndSettings m_current;
    std::map<HWND, DrawModeWndSettings> m_settings;
    bool m_destroying = false;
    // The zoom fader's moves set the zoom step.
    struct ZoomFaderListener : CWOX_FaderListener {
        explicit ZoomFaderListener(CMultiLineSBDrawModeWindow* window) : owner(window) {}
        void OnFaderPositionChanged(const CWOX_Sender&, long position, bool) override {
            owner->SetZoomStep(static_cast<int32_t>(position), false);
        }
        CMultiLineSBDrawModeWindow* owner;
    } m_zoomListener{this};
    CWOX_Fader* m_zoomFader = nullptr;
    std::unique_ptr<CWOX_Fader> m_ownZoomFader;
};

// The class object behind CreateDrawModeWindow of the multi-line storyboard, and its removal.
void RegisterStoryboardWindowClass();
void RevokeStoryboardWindowClass();
