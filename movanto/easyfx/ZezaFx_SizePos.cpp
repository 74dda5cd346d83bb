// The geometry pages' common part and the colour pipette.
#include "easyfx/ZezaFx_SizePos.h"

#include "Formate/import/FrameFetch.h"
#include "audio/samples/EffectPageMessagingCenter.h"
#include "core/ProgramListeners.h"
#include "core/ServiceSeams.h"
#include "frames/PhotoCache.h"
#include "frames/PhotoFrames.h"
#include "frames/VideoFrame.h"
#include "model/CursorStepping.h"
#include "model/EffectPointsServices.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectOperations.h"
#include "preview/PreviewMonitors.h"
#include "video/ObjectSizes.h"
#include "video/PixelRects.h"
#include "video/RotationValues.h"
#include "video/Video3.h"

#include <cmath>
#include <numbers>

namespace {
// Holds its own copy of the table. While its function pointer is null, GetVideoMonitorTrackerOwner
// answers null and a page that tries to attach stays detached.
VideoMonitorTrackerServices g_monitor{}; // GUI thread only
} // namespace

// Copies the struct, so the caller's table need not outlive the call; null puts back an empty
// table. Pages that are already attached keep their owner pointer and look the owner up again only
// when they next attach.
void SetVideoMonitorTrackerServices(const VideoMonitorTrackerServices* services) {
    NoteServiceSeam("SetVideoMonitorTrackerServices", services != nullptr);
    g_monitor = services ? *services : VideoMonitorTrackerServices{};
    NoteServiceTable("SetVideoMonitorTrackerServices", &g_monitor);
}

CEasyFxTrackerOwner* GetVideoMonitorTrackerOwner() {
    return g_monitor.trackerOwner ? g_monitor.trackerOwner() : nullptr;
}

// ---- The video monitor's preview as tracker owner ----

namespace {

// The monitor's tracker keeps its quadrangle a pixel inside the one it is given; the pages see
// the given one.
Quadrangle Widened(const TQuadrangle& q) {
    // Works on a copy moved out by one pixel at the corners. Widened and Narrowed must use the
    // same amounts, or a quadrangle passed through OnTrackerAdjust would creep with each drag
    // step.
    Quadrangle w = q;
    InflateQuadrangle(&w, 1, 1, 1, 1, 1, 1, 1, 1);
    return w;
}

Quadrangle Narrowed(const Quadrangle& q) {
    Quadrangle n = q;
    DeflateQuadrangle(&n, 1, 1, 1, 1, 1, 1, 1, 1);
    return n;
}

// Lives as long as the program; it listens to whichever preview window the monitor has and hands
// its events to the pages with itself as the sender.
class CMonitorTrackerOwner final : public CEasyFxTrackerOwner,
                                   public ITrackerOwnerListener,
                                   public IPipetteOwnerListener {
public:
    // The monitor's preview window, with this owner among its listeners; null without one.
    CTrackerPreviewMonitor* Preview() {
        // Looked up afresh on every call instead of being cached, because the monitor can replace
        // or lose its preview window. A preview object without a window handle counts as missing.
        auto* preview = dynamic_cast<CTrackerPreviewMonitor*>(GetMonitorTrackerOwner());
        if (!preview || !preview->GetSafeHwnd())
            return nullptr;
        // Registering here means that any call going through Preview() also hooks this owner to
        // the current window, so a replaced preview starts sending events once a page next uses
        // the owner.
        preview->AddTrackerListener(this);
        preview->AddPipetteListener(this);
        return preview;
    }

    CTrackerOwnerListenerAccu& TrackerListeners() override { return m_tracker; }
    CPipetteOwnerListenerAccu& PipetteListeners() override { return m_pipette; }
    int GetTrackerMode() override {
        CTrackerPreviewMonitor* p = Preview();
        return p ? p->GetTrackerMode() : 0;
    }
    int SetTrackerMode(int mode) override {
        CTrackerPreviewMonitor* p = Preview();
        if (!p)
            return 0;
        // Clearing the flag makes a later SetRectangleTool(false) return early. Otherwise it would
        // put m_modeBeforeTool back over the mode the page has just chosen.
        m_rectangleTool = false; // a mode of the pages replaces the tool's
        return p->SetTrackerMode(mode);
    }
    bool GetTrackerQuadrangle(Quadrangle* out) override {
        CTrackerPreviewMonitor* p = Preview();
        return p && out && p->GetQuadrangle(out);
    }
    bool SetTrackerQuadrangle(const Quadrangle& q, int) override {
        CTrackerPreviewMonitor* p = Preview();
        return p && p->SetQuadrangle(q, FALSE); // shown again; the pages are not told of their own quadrangle
    }
    bool GetTrackerViewRect(RECT* out) override {
        CTrackerPreviewMonitor* p = Preview();
        return p && out && p->GetTrackerArea(out);
    }
    void SetPipetteMode(bool on) override {
        if (CTrackerPreviewMonitor* p = Preview())
            p->SetPickColourMode(on);
    }
    // The rubber band of the monitor's tracker: a band drawn goes to the listeners as the changed
    // quadrangle; switched off, the tracker's mode before it is back.
    void SetRectangleTool(bool on) override {
        CTrackerPreviewMonitor* p = Preview();
        // The test for an unchanged state protects m_modeBeforeTool: a second switch-on would
        // store the mode that already contains the rubber band, and switching off could then no
        // longer remove it.
        if (!p || on == m_rectangleTool)
            return;
        if (on) {
            // The band bits are added to the current mode, so handles already shown remain, and
            // the previous mode returned by the call is kept for switching off.
            m_modeBeforeTool = p->SetTrackerMode(p->GetTrackerMode() | TRACKER_MODE_RUBBER_BAND |
                                                 TRACKER_MODE_BAND_CURSOR);
        } else {
            p->SetTrackerMode(m_modeBeforeTool);
        }
        m_rectangleTool = on;
    }
    CWnd* GetDisplayWindow() override { return Preview(); }

    // The preview's events.
    // The monitor's own band (its zoom tools) is no rectangle of the pages: a change reaches them
    // from their rectangle tool or from a tracker with the handles they asked for.
    void OnTrackerChanged(const TQuadrangle& before, const TQuadrangle& after) override {
        // The mode is read from the live preview at the time of the event, so a change that
        // arrives after the window has gone is dropped.
        CTrackerPreviewMonitor* p = Preview();
        if (p && (m_rectangleTool || (p->GetTrackerMode() & TRACKER_MODE_HANDLES)))
            m_tracker.SendQuadrangleChanged(Sender(), Widened(before), Widened(after), 0);
    }
    bool OnTrackerAdjust(int handle, const TQuadrangle& before, TQuadrangle* dragged, bool firstStep) override {
        if (!dragged)
            return false;
        // The listeners see and may alter the widened copy. Only an accepted step is narrowed and
        // written back; on refusal the caller's quadrangle stays as it was.
        Quadrangle asked = Widened(*dragged);
        if (!m_tracker.SendAdjustQuadrangle(Sender(), handle, Widened(before), &asked, firstStep))
            return false;
        *dragged = Narrowed(asked);
        return true;
    }
    void OnTrackerClick(POINT point, const RECT& client) override { m_tracker.SendClick(Sender(), point, client); }
    void OnTrackerSize(int width, int height) override { m_tracker.SendOwnerSized(Sender(), width, height); }
    bool OnTrackerKey(UINT key) override {
        // Starts as false so that a key no listener takes is reported as unhandled.
        bool handled = false;
        m_tracker.SendKeyDown(Sender(), key, &handled);
        return handled;
    }
    void OnPointPicked(POINT point) override { m_pipette.SendPipetteClicked(Sender(), point.x, point.y); }

private:
    // The cast picks the CEasyFxTrackerOwner base explicitly. With several base classes the
    // address of each base can differ, so a receiver that turns the sender back into an owner
    // needs exactly this pointer.
    CWOX_Sender Sender() { return CWOX_Sender(static_cast<CEasyFxTrackerOwner*>(this), 0); }

    CTrackerOwnerListenerAccu m_tracker;
    CPipetteOwnerListenerAccu m_pipette;
    bool m_rectangleTool = false;
    int m_modeBeforeTool = 0;
};

CMonitorTrackerOwner& MonitorTrackerOwner() {
    // Created on first use and never deleted. A plain static object could be destroyed before a
    // page whose destructor still calls RemoveListener on its accumulator.
    static CMonitorTrackerOwner* owner = new CMonitorTrackerOwner; // outlives the pages at exit
    return *owner;
}

} // namespace

CEasyFxTrackerOwner* GetMonitorPreviewTrackerOwner() {
    CMonitorTrackerOwner& owner = MonitorTrackerOwner();
    // Preview() is called for its side effect too: asking for the owner hooks it to the window
    // before a page adds its own listener.
    return owner.Preview() ? &owner : nullptr;
}

void ConnectVideoMonitorTracker(bool connect) {
    static const VideoMonitorTrackerServices services{&GetMonitorPreviewTrackerOwner};
    SetVideoMonitorTrackerServices(connect ? &services : nullptr);
}

void SwitchEffectPagesActive(bool active) {
    EffectPageMessagingCenter& centre = EffectPageMessagingCenter::Get();
    // Goes through all registered pages, not just geometry pages; each decides in SetActive what
    // to let go of or take again.
    for (IEffectPage* page = centre.FirstRegisteredPage(); page; page = centre.NextRegisteredPage(page))
        page->SetActive(active);
}

// ---- CZezaFx_Base_SizePos ----

IMPLEMENT_DYNAMIC(CZezaFx_Base_SizePos, CZezaFx_Base_EffectPage)

CZezaFx_Base_SizePos::~CZezaFx_Base_SizePos() {
    // Removes the page from the owner's listener list, which would otherwise keep a pointer to a
    // destroyed page.
    DetachFromPreview();
}

void CZezaFx_Base_SizePos::AttachToPreview() {
    // Repeated activation must not register the page twice. If no owner is found the member stays
    // null, so the next activation tries again.
    if (m_previewMonitor)
        return;
    m_previewMonitor = GetVideoMonitorTrackerOwner();
    if (m_previewMonitor)
        m_previewMonitor->TrackerListeners().AddListenerWithMask(static_cast<CTrackerOwnerListener*>(this),
                                                                 0);
}

void CZezaFx_Base_SizePos::DetachFromPreview() {
    // The member is cleared before the listener is removed, so a second call, such as the
    // destructor's after Activate(false), does nothing.
    if (CEasyFxTrackerOwner* monitor = std::exchange(m_previewMonitor, nullptr))
        monitor->TrackerListeners().RemoveListener(static_cast<CTrackerOwnerListener*>(this));
}

void CZezaFx_Base_SizePos::Activate(bool active) {
    CZezaFx_Base_EffectPage::Activate(active);
    if (active)
        AttachToPreview();
    else
        DetachFromPreview();
}

BOOL CZezaFx_Base_SizePos::OnInitDialog() {
    // The base call comes first so that the dialog's base setup is done before a derived page's
    // InitGeometryControls runs.
    const BOOL result = CZezaFx_Base_EffectPage::OnInitDialog();
    InitGeometryControls();
    return result;
}

void CZezaFx_Base_SizePos::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    CZezaFx_Base_EffectPage::OnObjectBound(arrangement, object);
    // The clicks in the preview look objects up in the bound arrangement.
    m_sizePos.SetObject(object, arrangement);
}

bool CZezaFx_Base_SizePos::AddEffectItem(EffectItemRef item) {
    // The item is not stored, since these pages describe their effects through
    // m_geometryEffectIds. The reference passed in is released here, and the answer is true even
    // for a null item.
    if (item)
        item->Release();
    return true;
}

int32_t CZezaFx_Base_SizePos::FirstEffectId() {
    // Starts a walk in ascending id order that NextEffectId continues; -1 means there is none.
    // With the ids 3 and 7 the walk gives 3, 7, -1.
    return m_geometryEffectIds.empty() ? -1 : *m_geometryEffectIds.begin();
}

int32_t CZezaFx_Base_SizePos::NextEffectId(int32_t id) {
    // upper_bound finds the first larger id, so the walk goes on even if the given id is not in
    // the set: with 3 and 7, asking after 5 gives 7.
    auto it = m_geometryEffectIds.upper_bound(id);
    return it == m_geometryEffectIds.end() ? -1 : *it;
}

void CZezaFx_Base_SizePos::ApplyToOtherObjects(bool selectedOnly) {
    if (!m_object || !m_arrangement)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(m_arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // The bound object is the source of the geometry and is skipped, as are objects of
            // kinds outside EASYFX_COPY_KINDS.
            if (o == m_object || !modelwalk::IsKind(o, EASYFX_COPY_KINDS))
                continue;
            if (!selectedOnly || (o->ple_Flags & PLE_SELECTED))
                ApplyGeometryToObject(o);
            o->ple_Flags |= PLE_CHANGED;
            InvalidatePLEBitmapCache(o, 1);
        }
}

void CZezaFx_Base_SizePos::OnTrackerQuadrangleChanged(const CWOX_Sender&, const Quadrangle&,
                                                      const Quadrangle&, UINT) {
    // A finished change reaches the derived page only as the end of tracking; the two quadrangles
    // are not passed on.
    OnTrackingEnd();
}

bool CZezaFx_Base_SizePos::OnTrackerAdjustQuadrangle(const CWOX_Sender&, int handle, const Quadrangle& before,
                                                     Quadrangle* dragged, bool firstStep) {
    // The tracker's -1 for no handle becomes the pages' 255. Handles 0 to 8 pass unchanged;
    // others, such as 9 or -2, are refused and the page never sees the step.
    if (handle == -1)
        handle = 255;
    else if (handle < 0 || handle > 8)
        return false;
    return OnTracking(handle, before, dragged, firstStep);
}

void CZezaFx_Base_SizePos::OnTrackerOwnerSized(const CWOX_Sender&, int width, int height) {
    OnTrackerValue(width, height);
}

void CZezaFx_Base_SizePos::OnTrackerOwnerDestroyed() {
    // Only forgets the pointer. Calling DetachFromPreview here would reach into the listener list
    // of an owner that is going away.
    m_previewMonitor = nullptr;
}

void CZezaFx_Base_SizePos::OnTrackerClick(const CWOX_Sender&, POINT point, const RECT& ownerClient) {
    if (!m_arrangement)
        return;
    // Moves the point from the owner's client area to the view rectangle's origin. With x 50,
    // client left 10 and view left 30 the result is 50 + 10 - 30 = 30.
    const RECT& view = m_sizePos.GetViewRect();
    const POINT at{point.x + ownerClient.left - view.left, point.y + ownerClient.top - view.top};
    PlayListEntry* hit = m_sizePos.ObjectAt(at, GetCursorPosition(m_arrangement), SIZEPOS_UNITS_VIEW);
    // A click beside all objects leaves the selection as it is, because clearing starts only after
    // a hit.
    if (!hit)
        return;
    // The old selection goes first, so that afterwards just the hit object and its group carry the
    // flag; the listeners are told last and find the new selection in place.
    ClearObjectFlagsOfArrangement(m_arrangement, PLE_SELECTED);
    SelectObjectWithGroup(m_arrangement, hit, PLE_SELECTED);
    NotifyObjectListeners(m_arrangement, hit, PE_OBJECT_PRESSED);
}

// ---- The pipette ----

namespace {
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    // The first character lands in the lowest byte, so 'Y','U','Y','2' gives 0x32595559. The
    // uint8_t casts stop a negative char from spreading its sign into the higher bytes. It is
    // constexpr because the results serve as case labels.
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
} // namespace

int32_t FrameRowBytes(const BITMAPINFOHEADER& info) {
    if (info.biWidth < 0)
        return 0;
    switch (info.biCompression) {
    case BI_RGB:
    case BI_BITFIELDS:
    case FourCC('V', '4', '2', '2'):
    case FourCC('Y', 'U', 'Y', '2'):
    case FourCC('R', 'G', 'B', 'A'):
    case FourCC('Y', 'U', 'N', 'V'):
    case FourCC('Y', 'U', 'Y', 'V'):
        // Rounds a row up to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 8
        // is 18, and clearing the low two bits leaves 16. The 64-bit product keeps large widths
        // from overflowing. Width 0 gives 0, which callers treat as unreadable.
        return int32_t(((int64_t(info.biWidth) * info.biBitCount + 31) / 8) & ~int64_t(3));
    default:
        return 0;
    }
}

int32_t PickFramePixel(POINT p, const RECT& r, SIZE source, const BITMAPINFOHEADER& info,
                       const uint8_t* pixels) {
    // All four edges count as inside, so a point exactly on the right or bottom edge gets past
    // this test and is dealt with by the range checks below.
    if (p.x < r.left || p.y < r.top || p.x > r.right || p.y > r.bottom)
        return -1;
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    // Scales from the shown rectangle to media pixels. With the rectangle from 100 to 300 and a
    // source 400 wide, x 150 gives 50 * 400 / 200 = 100, while x 300 gives 400, one past the last
    // column. A rectangle without width maps to column 0.
    const int64_t column = w > 0 ? (int64_t(p.x) - r.left) * source.cx / w : 0;
    const int64_t rowFromTop = h > 0 ? (int64_t(p.y) - r.top) * source.cy / h : 0;
    const int32_t stride = FrameRowBytes(info);
    // FrameRowBytes also accepts formats below 24 bits, but the read at the end takes three
    // separate bytes per pixel, so those are refused here.
    if (!pixels || stride <= 0 || info.biBitCount < 24)
        return -1;
    const int64_t height = std::abs(int64_t(info.biHeight));
    if (column < 0 || column >= info.biWidth || rowFromTop < 0 || rowFromTop >= height ||
        rowFromTop >= source.cy)
        return 0xFFFFFF;
    // Rows are stored bottom-up.
    const int64_t row = source.cy - 1 - rowFromTop;
    // The row is counted from the media height, which can differ from the frame's. For a source
    // 300 high and row 20 from the top it is 279; a frame of only 200 rows has no such row, and
    // white is returned instead of reading past the buffer.
    if (row < 0 || row >= height)
        return 0xFFFFFF;
    const uint8_t* px = pixels + row * stride + column * (info.biBitCount / 8);
    // The first byte in memory goes to bits 16 to 23 and the third to the lowest: bytes 10, 20, 30
    // in hex give 0x102030. The top byte stays 0, so a colour can never be mistaken for -1.
    return int32_t(px[0]) << 16 | int32_t(px[1]) << 8 | px[2];
}

CPipette::~CPipette() {
    ReleaseFrame();
}

void CPipette::ReleaseFrame() {
    // Setting the pointer to null makes repeated calls harmless, which matters because PickColour
    // and the destructor both come here.
    if (m_frame) {
        m_frame->Release();
        m_frame = nullptr;
    }
}

bool CPipette::GetSourceFrame(const BITMAPINFOHEADER** info, const uint8_t** pixels) {
    *info = nullptr;
    *pixels = nullptr;
    // An earlier frame is let go before the next is fetched, so the object holds one at most. The
    // info and pixel pointers handed out belong to m_frame and are valid only until the next
    // ReleaseFrame or GetSourceFrame.
    ReleaseFrame();
    m_frame = GetObjectSourceFrame(m_arrangement, m_object);
    if (!m_frame)
        return false;
    *info = m_frame->GetBitmapInfo();
    *pixels = m_frame->GetBits();
    return true;
}

int32_t CPipette::PickColour(POINT point, const RECT& viewRect) {
    // Works in two stages: the object's output rectangle and the point are brought into one
    // unrotated frame of reference, then the source picture is fetched and read. Points outside
    // are rejected before the fetch.
    if (!m_object || !m_arrangement)
        return -1;
    const SIZE view{viewRect.right - viewRect.left, viewRect.bottom - viewRect.top};
    SIZE source;
    GetPLEOriginalSize(&source, m_object);
    // A view without width or height has no aspect; -1.0 is passed instead of dividing by zero.
    const double aspect = view.cx > 0 && view.cy > 0 ? double(view.cx) / view.cy : -1.0;
    const int32_t at = GetCursorPosition(m_arrangement);
    RECT output = CalcObjectDstRect(m_object, nullptr, at, view, aspect);
    // The output rectangle as whole pixels.
    RoundRectToPixels(output.left, output.top, output.right - output.left, output.bottom - output.top,
                      &output, 0.5);
    // Integer division puts the centre on a whole pixel: a view 201 wide has its centre at 100.
    const double cx = view.cx / 2, cy = view.cy / 2;
    // The low two bits of ple_FXFlags count quarter turns, so 3 gives three times 90 degrees, in
    // radians.
    const double turn = (m_object->ple_FXFlags & 3) * std::numbers::pi / 2;
    const auto rotate = [&](double x, double y, double angle, double* ox, double* oy) {
        const double s = std::sin(angle), c = std::cos(angle);
        *ox = cx + (x - cx) * c - (y - cy) * s;
        *oy = cy + (x - cx) * s + (y - cy) * c;
    };
    // Skipped without a quarter turn, which spares the rectangle a needless pass through floating
    // point and truncation.
    if (std::fabs(turn) > 1e-6) {
        double xs[4], ys[4];
        const double corners[4][2] = {{double(output.left), double(output.top)},
                                      {double(output.right), double(output.top)},
                                      {double(output.right), double(output.bottom)},
                                      {double(output.left), double(output.bottom)}};
        for (int i = 0; i < 4; ++i)
            rotate(corners[i][0], corners[i][1], turn, &xs[i], &ys[i]);
        // The turned corners come in a different order, so the smallest and largest values rebuild
        // an upright rectangle. In a 200 x 100 view, 0,0 to 200,100 turned once about 100,50
        // becomes 50,-50 to 150,150.
        output =
            RECT{LONG(std::min({xs[0], xs[1], xs[2], xs[3]})), LONG(std::min({ys[0], ys[1], ys[2], ys[3]})),
                 LONG(std::max({xs[0], xs[1], xs[2], xs[3]})), LONG(std::max({ys[0], ys[1], ys[2], ys[3]}))};
    }
    const double free = GetRotationRad(m_object, nullptr, at, 11);
    if (std::fabs(turn + free) > 1e-6) {
        double x, y;
        rotate(point.x, point.y, turn + free, &x, &y);
        point = POINT{LONG(x), LONG(y)};
    }
    // Tested after the rotations, since only then do the point and the rectangle share the same
    // coordinates.
    if (point.x < output.left || point.y < output.top || point.x > output.right || point.y > output.bottom)
        return -1;
    const BITMAPINFOHEADER* info = nullptr;
    const uint8_t* pixels = nullptr;
    if (!GetSourceFrame(&info, &pixels))
        return -1;
    // The colour is read before ReleaseFrame because info and pixels point into the frame. The
    // release right after it keeps a large picture from being held until the pipette is destroyed.
    const int32_t colour = PickFramePixel(point, output, source, *info, pixels);
    ReleaseFrame();
    return colour;
}
