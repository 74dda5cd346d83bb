// The tracker of the screen-capture rectangle: a topmost pop-up over the whole virtual screen that
// shows a thick hatched frame with handles, keeps an aspect (4:3 by default) and can snap the
// rectangle to the standard capture sizes. The sizes are outer sizes, 6-pixel frame included.
#pragma once

#include "WOXQuadrangleTracker.h"

#include "com/guid.h"

#include <vector>

// The frame drawn around the captured area, in pixels, counted in the listed sizes.
#define QST_FRAME 6

class CScreenTrackerWnd : public CTrackerWnd {
public:
    CScreenTrackerWnd(DWORD style, CQuadrangleTracker* tracker, HWND owner, HWND parent);
    HWND GetParentWindow() const { return m_parent; }

protected:
    void PaintTracker(HDC dc) override;
    LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnLeftButtonDown(WPARAM wParam, LPARAM lParam) override;

private:
    HWND m_parent;
};

class CQuadrangleScreenTracker : public CQuadrangleTracker {
public:
    // The capture settings are only kept for the owner; the redraw window (null: the owner) is
    // redrawn after drawing.
    CQuadrangleScreenTracker(HWND owner, void* captureSettings, HWND redrawWindow);
    ~CQuadrangleScreenTracker() override;

    using CQuadrangleTracker::HitTest;
    int HitTest(int x, int y) override;
    double SetAspectRatio(double ratio) override;
    void SetKeepAspect(bool keep) override;
    int HitTestHandles(int x, int y) override;
    BOOL Attach(HWND owner) override;
    HPEN CreateOutlinePen() override;
    void ApplyWindowRegion(HRGN region) override;
    void RedrawOwner() override;

    virtual void SetSnapToSizes(bool snap) { m_snap = snap; }
    virtual bool GetSnapToSizes() const { return m_snap; }
    virtual const std::vector<SIZE>& GetSizeList() const { return m_sizes; }
    // Rebuilds the size list: the two MPEG-2 sizes for the MPEG-2 video subtype, else the eight
    // standard ones.
    virtual void SetOutputSubtype(const GUID& subtype);
    virtual BOOL AttachWithParent(HWND owner, HWND parent);

    void* GetCaptureSettings() const { return m_settings; }
    // (w, h) snapped to the list; false for an empty list.
    static bool SnapToSizes(const std::vector<SIZE>& list, LONG* w, LONG* h);
    // The callback of snapping drags: the aspect callback, then the snap; -1 (the drag does not
    // change it) for an empty list.
    static int SizeListCallback(int handle, const Quadrangle* before, Quadrangle* after, void* context,
                                BOOL first);
    // The list for the subtype with the widths following the aspect, cut at the desktop's size.
    static std::vector<SIZE> SizesFor(const GUID& subtype, double aspect, SIZE desktop);

protected:
    CTrackerWnd* MakeTrackerWnd(HWND owner) override;

private:
    // The stored aspect applied to the quadrangle (left and top stay).
    void ApplyAspectToQuadrangle();

    void* m_settings;
    HWND m_redraw;
    HWND m_parent = nullptr;
    bool m_snap = false;
    std::vector<SIZE> m_sizes;
    GUID m_subtype{};
};
