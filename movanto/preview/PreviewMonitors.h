// Preview monitors: child windows that own a display mode. While one lives it sits on the owner
// stack, asks for a mode of the configured type (falling back when that type fails) and lets the
// mode paint frames into it. The tracker monitor adds the quadrangle tracker and a colour and
// point picking mode; the graphics monitor is the video monitor's child.
#pragma once

#include "preview/PlaybackVideoModeCallback.h"
#include "preview/VideoModeOwner.h"

#include "WOXQuadrangleTracker.h"
#include "WOXTrackerListeners.h"

#include <afxwin.h>

#include <memory>
#include <vector>

class CGraphics;

inline LONG RectWidth(const RECT& r) {
    return r.right - r.left;
}
inline LONG RectHeight(const RECT& r) {
    return r.bottom - r.top;
}

#define WM_PREVIEW_CREATE_MODE 0x914
#define WM_PREVIEW_START_REPAINT 0x915
#define WM_TRACKER_FINISHED 0x720
#define WM_TRACKER_POINT_PICKED 0x721
#define PREVIEW_REPAINT_TIMER 34395
#define PREVIEW_REPAINT_DELAY_MS 600

// Creation policies of the display mode.
#define PREVIEW_CREATE_POSTED 0
#define PREVIEW_CREATE_AT_ONCE 1

// Tracker mode bits.
#define TRACKER_MODE_RUBBER_BAND 0x1
#define TRACKER_MODE_HANDLES 0x2
#define TRACKER_MODE_BAND_FROM_INSIDE 0x4
#define TRACKER_MODE_BAND_CURSOR 0x8
#define TRACKER_MODE_RESERVED 0x10
#define TRACKER_MODE_BITS 0x1F

// The cursors of the monitors' tools.
#define IDC_PREVIEW_PIPETTE 906
#define IDC_PREVIEW_RUBBER_BAND 1028

// A listener of a monitor's tracker events in the monitor's own terms: the monitor sends every
// event through its masked accumulator; these forward it without the sender.
class ITrackerOwnerListener : public CTrackerOwnerListener {
public:
    virtual void OnTrackerChanged(const TQuadrangle& /*before*/, const TQuadrangle& /*after*/) {}
    virtual void OnTrackerClick(POINT /*point*/, const RECT& /*client*/) {}
    virtual void OnTrackerSize(int /*width*/, int /*height*/) {}
    // A step of a handle drag (handle 0..7, or 8 for the inside): the quadrangle before the step
    // and the one the mouse asks for. True when the listener changed the dragged quadrangle
    // itself; the tracker then shows that one.
    virtual bool OnTrackerAdjust(int /*handle*/, const TQuadrangle& /*before*/, TQuadrangle* /*dragged*/,
                                 bool /*firstStep*/) {
        return false;
    }
    // True when the listener took the key.
    virtual bool OnTrackerKey(UINT /*key*/) { return false; }

    void OnTrackerQuadrangleChanged(const CWOX_Sender&, const Quadrangle& before, const Quadrangle& after,
                                    UINT) override {
        OnTrackerChanged(before, after);
    }
    bool OnTrackerAdjustQuadrangle(const CWOX_Sender&, int handle, const Quadrangle& before, Quadrangle* dragged,
                                   bool firstBandStep) override {
        return OnTrackerAdjust(handle, before, dragged, firstBandStep);
    }
    void OnTrackerOwnerSized(const CWOX_Sender&, int width, int height) override { OnTrackerSize(width, height); }
    void OnTrackerClick(const CWOX_Sender&, POINT point, const RECT& client) override {
        OnTrackerClick(point, client);
    }
    void OnTrackerKeyDown(const CWOX_Sender&, UINT key, bool* handled) override {
        if (OnTrackerKey(key) && handled)
            *handled = true;
    }
};

// A listener of a monitor's pipette in the monitor's own terms (the picked point).
class IPipetteOwnerListener : public CPipetteListener {
public:
    virtual void OnPointPicked(POINT point) = 0;
    void OnPipetteClicked(const CWOX_Sender&, int x, int y) override { OnPointPicked(POINT{x, y}); }
};

// The tracker operations a tool reaches through the owner of a tracker.
class CTrackerOwnerBase {
public:
    virtual ~CTrackerOwnerBase() = default;
    // 0 deletes the tracker; a mode with bit 1, 2 or 4 makes it when missing. The previous word.
    virtual int SetTrackerMode(int mode) = 0;
    virtual void SetTrackerStyle(int handleWidth, int handleHeight, int handleMask, COLORREF colour) = 0;
    // Each corner moved inwards by a pixel.
    virtual BOOL SetQuadrangle(const TQuadrangle& quadrangle, BOOL notify) = 0;
    // Each corner moved outwards by a pixel; FALSE without tracker.
    virtual BOOL GetQuadrangle(TQuadrangle* out) = 0;
    // The window's client rectangle; FALSE without window.
    virtual BOOL GetTrackerArea(RECT* out) = 0;
};

class CPreviewMonitor : public CWnd, public CWoxVideoModeOwner {
public:
    explicit CPreviewMonitor(int ownerFlags = 0);
    ~CPreviewMonitor() override;

    // With a DC and no mode the client is filled with the background; with a mode the mode
    // repaints this owner's device. True when a mode exists.
    virtual BOOL PaintFrame(CDC* dc);

    void SetCreationPolicy(int policy) { m_creationPolicy = policy; }
    int GetCreationPolicy() const { return m_creationPolicy; }
    IWoxVideoMode* GetVideoMode() const { return m_mode; }
    IWoxPlaybackVideoModeCallback* GetNotifySink() const { return m_sink; }
    // The parent as the video monitor, or null.
    CGraphics* GetParentMonitor() const;

    // Owner part.
    HRESULT PaintBlankFrame() override;
    HRESULT CreateVideoMode(int modeType) override;
    HRESULT GetVideoModeParams(VideoModeParams* params, VideoModeGraphInfo* extra, int modeType) override;
    IWoxVideoMode** GetVideoModeHolder() override;
    int GetOwnerKind() override { return VMO_KIND_PLAYBACK; }
    int GetFallbackMode(int modeType) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;
    // The arrangement whose parameters the mode takes.
    virtual ProjektInfo* ParamsArrangement();
    // The setting "VideoOptimizationMode" resolved for a -2 type.
    virtual int ResolveDefaultType();
    virtual void OnMoved();
    virtual void OnSized();
    void ForwardMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyCreationPolicy();
    void FillBackground(HDC dc);

    RECT m_lastRect{};

private:
    void ReleaseSink();
    int m_creationPolicy = PREVIEW_CREATE_POSTED;
    IWoxVideoMode* m_mode = nullptr;
    IWoxPlaybackVideoModeCallback* m_sink = nullptr;
    bool m_unregistered = false;
};

class CTrackerPreviewMonitor : public CPreviewMonitor,
                               public CTrackerOwnerListenerAccu,
                               public CTrackerOwnerBase,
                               public CPipetteOwnerListenerAccu {
public:
    explicit CTrackerPreviewMonitor(int ownerFlags = 0);
    ~CTrackerPreviewMonitor() override;

    int SetTrackerMode(int mode) override;
    void SetTrackerStyle(int handleWidth, int handleHeight, int handleMask, COLORREF colour) override;
    BOOL SetQuadrangle(const TQuadrangle& quadrangle, BOOL notify) override;
    BOOL GetQuadrangle(TQuadrangle* out) override;
    BOOL GetTrackerArea(RECT* out) override;

    void SetTrackerStyleEx(int handleWidth, int handleHeight, int flag, int handleMask, COLORREF colour);
    // The previous ratio; -1.0 without tracker.
    double SetTrackerAspectRatio(double ratio);
    void SetPickPointMode(bool on);
    // The colour pipette: a click on the picture goes to the pipette listeners only (the tracker
    // does not start).
    void SetPickColourMode(bool on);
    bool GetPickPointMode() const { return m_pickPoint; }
    bool GetPickColourMode() const { return m_pickColour; }
    POINT GetPickedPoint() const { return m_pickedPoint; }
    // Offers the key to the tracker listeners; true when one took it.
    bool TranslateTrackerKey(UINT key);

    // The listeners of the tracker's events and of the pipette's clicks; the monitor is the
    // sender of both.
    CTrackerOwnerListenerAccu& TrackerListeners() { return *this; }
    CPipetteOwnerListenerAccu& PipetteListeners() { return *this; }
    // Every event of the tracker, or of the pipette, reaches the listener.
    void AddTrackerListener(CTrackerOwnerListener* listener);
    void RemoveTrackerListener(CTrackerOwnerListener* listener);
    void AddPipetteListener(CPipetteListener* listener);
    void RemovePipetteListener(CPipetteListener* listener);

    CQuadrangleTracker* GetTracker() const { return m_tracker.get(); }
    int GetTrackerMode() const { return m_trackerMode; }
    BOOL PaintFrame(CDC* dc) override;

    // The nine sizing cursors shared by every tracker (handles 0 to 7, then the inside).
    static const HCURSOR* TrackerCursors();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;
    void OnMoved() override;
    void OnSized() override;
    virtual bool IsTrackerActionLocked();
    void OnTrackerButtonDown(UINT flags, POINT point);
    void OnTrackerMouseMove(POINT point);
    void OnTrackerButtonUp(POINT point);
    // The handle drag's step: the tracker follows the mouse, then the listeners may adjust.
    void OnTrackerDragStep(POINT point);
    // The handle drag ends (cancelled: the quadrangle before it is back).
    void EndTrackerDrag(POINT point, bool cancel);
    void ApplyTrackerArea();

private:
    CWOX_Sender Sender() { return CWOX_Sender(static_cast<CTrackerOwnerBase*>(this), 0); }
    void NotifyTrackerChanged(const TQuadrangle& before, const TQuadrangle& after);
    void NotifyTrackerClick(POINT point);
    void NotifyPointPicked(POINT point);
    void ApplyStyle();
    std::unique_ptr<CQuadrangleTracker> m_tracker;
    int m_trackerMode = 0;
    int m_handleWidth = 6, m_handleHeight = 6, m_handleMask = 7, m_styleFlag = 0;
    COLORREF m_colour = RGB(255, 255, 255);
    bool m_pickPoint = false, m_pickColour = false;
    POINT m_pickedPoint{};
    // The handle drag in progress: its handle (-1: none), the quadrangle at its start.
    int m_dragHandle = -1;
    bool m_firstDragStep = false;
    TQuadrangle m_dragStart{};
};

// The video monitor's child: its mode's parameters follow the monitor (the full-screen mode type,
// the monitor's arrangement).
class CGraphicsPreviewMonitor : public CTrackerPreviewMonitor {
public:
    using CTrackerPreviewMonitor::CTrackerPreviewMonitor;
    HRESULT GetVideoModeParams(VideoModeParams* params, VideoModeGraphInfo* extra, int modeType) override;

protected:
    // While the current movie carries the film overview mark, its paint shows the overview.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    ProjektInfo* ParamsArrangement() override;
    int ResolveDefaultType() override;
    bool IsTrackerActionLocked() override;
};

// The video monitor's child as a tracker owner, or null.
CTrackerOwnerBase* GetMonitorTrackerOwner();
// The setting "VideoOptimizationModeFullscreen" (-1: none; 3 by default).
int GetFullScreenVideoModeSetting();
void SetFullScreenVideoModeSetting(int modeType);
