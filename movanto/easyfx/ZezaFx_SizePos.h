// The geometry pages' common part: the video monitor's preview as a tracker owner, the page base
// that listens to its quadrangle tracker while the page is active (and selects the object the user
// clicks in the preview), and the colour pipette that reads an object's source picture under a
// point of the preview.
#pragma once

#include "easyfx/ZezaFx_Base.h"
#include "vfx/VideoEffectPage.h"

#include "WOXTrackerListeners.h"

#include <cstdint>
#include <set>

struct IWOXVideoFrame;

// Tracker modes of the video monitor the geometry pages switch to: handles only, a rectangle
// with its handles, the rectangle over the whole picture.
#define MONITOR_TRACKER_MODE_HANDLES 2
#define MONITOR_TRACKER_MODE_RECT 11
#define MONITOR_TRACKER_MODE_WHOLE 15

// The video monitor's preview window as the geometry pages reach it: its tracker (quadrangles in
// the preview's client coordinates, as shown), the listeners of its tracker and of its pipette,
// and its tools.
class CEasyFxTrackerOwner {
public:
    virtual ~CEasyFxTrackerOwner() = default;
    virtual CTrackerOwnerListenerAccu& TrackerListeners() = 0;
    virtual CPipetteOwnerListenerAccu& PipetteListeners() = 0;
    virtual int GetTrackerMode() = 0;
    // The previous mode.
    virtual int SetTrackerMode(int mode) = 0;
    virtual bool GetTrackerQuadrangle(Quadrangle* out) = 0;
    virtual bool SetTrackerQuadrangle(const Quadrangle& q, int flags) = 0;
    // The preview rectangle inside the window (client coordinates); false without window.
    virtual bool GetTrackerViewRect(RECT* out) = 0;
    // The colour-picking tool: a click on the picture goes to the pipette listeners.
    virtual void SetPipetteMode(bool on) = 0;
    // The rectangle tool: a drawn rectangle goes to the tracker listeners as a changed quadrangle.
    virtual void SetRectangleTool(bool on) = 0;
    // The window the video shows in (the guide grid lies over it); null when there is none.
    virtual CWnd* GetDisplayWindow() { return nullptr; }
};

// Where the video monitor's tracker owner comes from; without a query (or with a monitor that has
// no tracker preview) the pages stay detached.
struct VideoMonitorTrackerServices {
    CEasyFxTrackerOwner* (*trackerOwner)();
};
void SetVideoMonitorTrackerServices(const VideoMonitorTrackerServices* services); // null: none
CEasyFxTrackerOwner* GetVideoMonitorTrackerOwner();

// The video monitor's preview window (its quadrangle tracker, colour pipette and rectangle tool)
// as the pages' tracker owner; null while the monitor or its preview window is missing.
CEasyFxTrackerOwner* GetMonitorPreviewTrackerOwner();
// The pages reach the video monitor's preview through SetVideoMonitorTrackerServices (false:
// they stay detached again).
void ConnectVideoMonitorTracker(bool connect);
// Every open effect page lets go of (false) or takes again (true) the monitor's tracker, as the
// monitor's own tools take it over and give it back.
void SwitchEffectPagesActive(bool active);

class CZezaFx_Base_SizePos : public CZezaFx_Base_EffectPage, public CTrackerOwnerListener {
    DECLARE_DYNAMIC(CZezaFx_Base_SizePos)
public:
    using CZezaFx_Base_EffectPage::CZezaFx_Base_EffectPage;
    ~CZezaFx_Base_SizePos() override;

    // Attaches the tracker listener to the video monitor when it is a tracker owner.
    virtual void AttachToPreview();
    virtual void InitGeometryControls() {}
    virtual void ApplyGeometryToObject(PlayListEntry* /*object*/) {}
    virtual void OnTrackingEnd() = 0;
    // A drag step of a handle (0..8, 255 for none); whether the tracker may apply it.
    virtual bool OnTracking(int handle, const Quadrangle& before, Quadrangle* dragged, bool firstStep) = 0;
    virtual void OnTrackerValue(int width, int height) = 0;

    void Activate(bool active) override;
    BOOL OnInitDialog() override;
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;

    // IEffectPage.
    bool AddEffectItem(EffectItemRef item) override;
    bool HasActiveEffects() override { return true; }
    bool AnyActiveEffectFlagged() override { return true; }
    void ExternalNotice(int, int) override {}
    int32_t FirstEffectId() override;
    int32_t NextEffectId(int32_t id) override;
    void ApplyToOtherObjects(bool selectedOnly) override;

    // Tracker notifications.
    void OnTrackerQuadrangleChanged(const CWOX_Sender& sender, const Quadrangle& before,
                                    const Quadrangle& after, UINT flags) override;
    bool OnTrackerAdjustQuadrangle(const CWOX_Sender& sender, int handle, const Quadrangle& before,
                                   Quadrangle* dragged, bool firstStep) override;
    void OnTrackerOwnerSized(const CWOX_Sender& sender, int width, int height) override;
    void OnTrackerOwnerDestroyed() override;
    void OnTrackerClick(const CWOX_Sender& sender, POINT point, const RECT& ownerClient) override;

    CEasyFxTrackerOwner* GetPreviewMonitor() const { return m_previewMonitor; }
    CSizePos& GetSizePos() { return m_sizePos; }

protected:
    void DetachFromPreview();

    CEasyFxTrackerOwner* m_previewMonitor = nullptr;
    CSizePos m_sizePos;
    std::set<int32_t> m_geometryEffectIds;
};


// The colour of an object's source picture under a point of the preview.
class CPipette {
public:
    CPipette(PlayListEntry* object, ProjektInfo* arrangement)
        : m_object(object), m_arrangement(arrangement) {}
    virtual ~CPipette();
    CPipette(const CPipette&) = delete;
    CPipette& operator=(const CPipette&) = delete;

    // 0x00BBGGRR, or -1 (no picture, no frame, point outside the object). point lies in the
    // coordinates of viewRect, the monitor's preview rectangle.
    int32_t PickColour(POINT point, const RECT& viewRect);
    bool GetSourceFrame(const BITMAPINFOHEADER** info, const uint8_t** pixels);
    void ReleaseFrame();

private:
    IWOXVideoFrame* m_frame = nullptr;
    PlayListEntry* m_object;
    ProjektInfo* m_arrangement;
};

// The pixel of a bottom-up frame under a point of the object's output rectangle (in the view):
// 0x00BBGGRR, 0xFFFFFF for a point on the right or bottom edge, -1 outside the rectangle or for
// a frame whose rows cannot be read. source is the media size the rectangle shows.
int32_t PickFramePixel(POINT point, const RECT& output, SIZE source, const BITMAPINFOHEADER& info,
                       const uint8_t* pixels);
// The row length of a frame in bytes; 0 for formats without plain rows or a negative width.
int32_t FrameRowBytes(const BITMAPINFOHEADER& info);
