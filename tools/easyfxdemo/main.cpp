// easyfxdemo: the effect pages of the main screen on a movie file, on the display or headless.
//
//   easyfxdemo [--page NAME] [--track N] [--curves | --curves-on-sound] [--answer-first]
//   [--answer-file PATH] [--answer-button N] [--control-dir D]
//              [--save OUT.ovq] [--write-rotation-preset OUT.ifx X Y Z] [--timeline] MOVIE.ovq
//
// The window shows one effect page (NAME a layout name, "IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE" by
// default) bound to the movie's first video or picture object (with --track, the first of track
// N, counted from 0), and beside it a preview of the video engine's frame at the cursor, redrawn
// whenever a page asks for it. Keys: 1 to 6 show the pages in the order of the host, Ctrl+Z
// undoes one step, Escape ends.
// With --control-dir, once shown it writes D/ready: "fader ID X50 X80 Y" in screen coordinates
// for every fader of the page, "edit ID X Y" for its value and time-code edits, "length ID X Y" for the row's
// length edit, "button ID X Y" for its buttons, "knob ID X Y" for its knobs, "preview X Y", and
// last, when a geometry page shows its tracker on the preview, "tracker LEFT TOP RIGHT BOTTOM" in the
// preview's coordinates. On D/capture-request it writes D/preview.png (the picture the preview shows),
// D/frame.png (the frame at the movie's own size) and D/captured; D/quit ends it.
// At the end it prints the texts of the row's length edit and the shown page's value edits
// ("edit ID TEXT"), the objects ("object TRACK INDEX KIND START END"), their effects that are on
// or not at the default ("effect ID VALUE ON"), the points of the presses the preview received
// ("previewclick X Y") and "undo COUNT"; with --save the movie is
// written to OUT.
// --curves also opens the effect curves dialog for that object (--curves-on-sound for the movie's
// first sound object instead): D/ready ends with "curvetree LEFT TOP RIGHT BOTTOM" (the category
// tree's place on the screen), "curvebutton ID X Y" for each of its buttons and "curvebox INDEX X Y" for the
// check box of each item of its curve list, and the dump lists the object's active curves ("curve ID") and
// red-eye regions ("redeye L T R B" as fractions).
// --answer-first answers every requester with its first button (the tool hints of the geometry
// pages); --answer-file PATH answers every file dialog with PATH; --answer-button N answers the
// program's own requesters (the pages' questions, shown through the window as through the main
// window) with their button N.
// --write-rotation-preset OUT.ifx X Y Z writes the movie's first picture turned by the three
// angles (degrees) as an image effect preset, and ends.
// --timeline shows the keyframe timeline under the pages with the picture's contrast curve (three
// points when it has none): D/ready then has "row LEFT TOP WIDTH HEIGHT FROM TO" (the row's screen
// place and its visible source range) and the dump "point ID POSITION VALUE" for every point of
// the active curves.
#include "easyfx/DynamicFXDlg.h"
#include "easyfx/EffectPageHost.h"
#include "easyfx/EffectSelection.h"
#include "easyfx/TimeLineCtrl.h"
#include "easyfx/ZezaFx_Base.h"
#include "easyfx/ZezaFx_Lines.h"
#include "easyfx/ZezaFx_SizePos.h"

#include "dialogs/SmpteEdit.h"

#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "model/CursorStepping.h"
#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectCommands.h"
#include "titles/TitleObjects.h"
#include "titles/TitleProjects.h"
#include "titles/TtlTitleEditor.h"
#include "project/ProjectLoader.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"
#include "project/EffectPresetFiles.h"
#include "project/EffectPresetCommands.h"
#include "project/ProjectChunks.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "video/MediaProjectBuilders.h"
#include "video/Video1.h"
#include "video/PicturePreprocess.h"
#include "video/RotationValues.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"

#include "WOXFader.h"
#include "WOXKnob.h"

#include <win32/messagebox.h>
#include <win32/png.h>
#include <win32/present.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kPreviewWidth = 360, kPreviewHeight = 288;
constexpr int kPageWidth = 460;
constexpr UINT_PTR kPollTimer = 1;

ProjektInfo* g_arrangement = nullptr;
std::vector<uint8_t> g_frame; // kPreviewWidth x kPreviewHeight, 24-bit rows bottom-up, padded
std::string g_controlDir;
// The path every file dialog is answered with (empty: none).
std::string g_answerFile;
int g_answerButton = 0;
CTimeLineCtrl* g_timeline = nullptr; // with --timeline, under the pages
constexpr int kTimelineTop = 350;

// The preview: the last frame the pages asked for. It stands in for the video monitor's tracker
// preview: the geometry pages' quadrangle (dragged by a corner or inside), the rectangle tool (a
// band drawn with the mouse), the pipette (a click) and clicks on the picture.
class CPreview : public CWnd, public CEasyFxTrackerOwner {
public:
    CWnd* GetDisplayWindow() override { return this; }
    CTrackerOwnerListenerAccu& TrackerListeners() override { return m_tracker; }
    CPipetteOwnerListenerAccu& PipetteListeners() override { return m_pipette; }
    int GetTrackerMode() override { return m_mode; }
    int SetTrackerMode(int mode) override {
        const int previous = std::exchange(m_mode, mode);
        Repaint();
        return previous;
    }
    bool GetTrackerQuadrangle(Quadrangle* out) override {
        if (!m_mode)
            return false;
        *out = m_quad;
        return true;
    }
    // Like the monitor, it shows the frame one pixel inside the quadrangle it is given.
    bool SetTrackerQuadrangle(const Quadrangle& q, int) override {
        m_quad = q;
        DeflateQuadrangle(&m_quad, 1, 1, 1, 1, 1, 1, 1, 1);
        Repaint();
        return true;
    }
    bool GetTrackerViewRect(RECT* out) override {
        if (!GetSafeHwnd())
            return false;
        *out = RECT{0, 0, kPreviewWidth, kPreviewHeight};
        return true;
    }
    // The points of the button presses the preview itself received.
    const std::vector<POINT>& Clicks() const { return m_clicks; }
    void SetPipetteMode(bool on) override { m_pipetteOn = on; }
    void SetRectangleTool(bool on) override { m_rectangleTool = on; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const CWOX_Sender sender(this, 0);
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(m_hWnd, &ps);
            if (!g_frame.empty()) {
                BITMAPINFO info{};
                info.bmiHeader.biSize = sizeof info.bmiHeader;
                info.bmiHeader.biWidth = kPreviewWidth;
                info.bmiHeader.biHeight = kPreviewHeight;
                info.bmiHeader.biPlanes = 1;
                info.bmiHeader.biBitCount = 24;
                ::StretchDIBits(dc, 0, 0, kPreviewWidth, kPreviewHeight, 0, 0, kPreviewWidth, kPreviewHeight,
                                g_frame.data(), &info, DIB_RGB_COLORS, SRCCOPY);
            }
            if (m_mode || m_drag == Drag::Band) {
                const RECT r = m_drag == Drag::Band ? Band(p) : QuadrangleBounds(m_quad);
                HBRUSH brush = ::CreateSolidBrush(QT_OWNER_HANDLE_COLOUR);
                ::FrameRect(dc, &r, brush);
                ::DeleteObject(brush);
            }
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            SetFocus();
            if (m_pipetteOn) {
                m_pipette.SendPipetteClicked(sender, p.x, p.y);
                return 0;
            }
            m_clicks.push_back(p);
            m_from = p;
            m_start = m_quad;
            if (m_rectangleTool) {
                m_drag = Drag::Band;
            } else if (m_mode && (m_handle = HitHandle(p)) >= 0) {
                m_drag = Drag::Handle;
                m_firstStep = true;
            } else {
                RECT client{0, 0, kPreviewWidth, kPreviewHeight};
                m_tracker.SendClick(sender, p, client);
                return 0;
            }
            SetCapture();
            return 0;
        case WM_MOUSEMOVE:
            if (m_drag == Drag::Handle) {
                Quadrangle dragged = m_start;
                const LONG dx = p.x - m_from.x, dy = p.y - m_from.y;
                if (m_handle == QT_HIT_INSIDE)
                    OffsetQuadrangle(&dragged, dx, dy);
                else
                    dragged.pt[m_handle].x += dx, dragged.pt[m_handle].y += dy;
                const Quadrangle before = m_quad;
                m_tracker.SendAdjustQuadrangle(sender, m_handle, before, &dragged,
                                               std::exchange(m_firstStep, false));
                m_quad = dragged;
                Repaint();
            } else if (m_drag == Drag::Band) {
                m_bandTo = p;
                Repaint();
            }
            return 0;
        case WM_LBUTTONUP: {
            const Drag drag = std::exchange(m_drag, Drag::None);
            ReleaseCapture();
            if (drag == Drag::Handle) {
                m_tracker.SendQuadrangleChanged(sender, m_start, m_quad, 0);
            } else if (drag == Drag::Band) {
                const Quadrangle q = QuadrangleFromRect(Band(p));
                m_tracker.SendQuadrangleChanged(sender, q, q, 0);
            }
            Repaint();
            return 0;
        }
        case WM_KEYDOWN: {
            bool handled = false;
            m_tracker.SendKeyDown(sender, UINT(wParam), &handled);
            if (handled)
                return 0;
            break;
        }
        default:
            break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    enum class Drag { None, Band, Handle };
    RECT Band(POINT to) const {
        return RECT{std::min(m_from.x, to.x), std::min(m_from.y, to.y), std::max(m_from.x, to.x),
                    std::max(m_from.y, to.y)};
    }
    // A corner within 6 pixels, then the inside; -1 for none.
    int HitHandle(POINT p) const {
        for (int i = 0; i < 4; ++i)
            if (std::abs(p.x - m_quad.pt[i].x) <= 6 && std::abs(p.y - m_quad.pt[i].y) <= 6)
                return i;
        return PointInQuadrangle(m_quad, p) ? QT_HIT_INSIDE : -1;
    }
    void Repaint() {
        if (GetSafeHwnd())
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    CTrackerOwnerListenerAccu m_tracker;
    CPipetteOwnerListenerAccu m_pipette;
    int m_mode = 0;
    Quadrangle m_quad{};
    bool m_pipetteOn = false, m_rectangleTool = false, m_firstStep = false;
    Drag m_drag = Drag::None;
    int m_handle = -1;
    POINT m_from{}, m_bandTo{};
    std::vector<POINT> m_clicks;
    Quadrangle m_start{};
};
CPreview g_preview;

// The engine's frame at the position in the size, as 24-bit rows bottom-up, each padded to four
// bytes; empty when the engine gave none.
std::vector<uint8_t> RenderFrame(ProjektInfo* arrangement, int32_t position, VideoFrameRequest request) {
    std::vector<uint8_t> rows;
    const SIZE size{request.width, request.height};
    IWOXVideoAllocator* allocator = nullptr;
    if (!arrangement || FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
        return rows;
    IWOXVideoFrame* frame = GetVideoFrameFromVIP(arrangement, position, &request, 0, allocator, nullptr);
    allocator->Release();
    if (!frame)
        return rows;
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    const int stride = (size.cx * 3 + 3) & ~3;
    if (h && frame->GetBits() && h->biBitCount == 24 && h->biWidth == size.cx &&
        std::abs(h->biHeight) == size.cy) {
        rows.assign(size_t(stride) * size.cy, 0);
        for (int y = 0; y < size.cy; ++y) {
            const int from = h->biHeight > 0 ? y : size.cy - 1 - y;
            std::memcpy(rows.data() + size_t(y) * stride, frame->GetBits() + size_t(from) * stride, stride);
        }
    }
    frame->Release();
    return rows;
}

bool WriteRowsPng(const std::vector<uint8_t>& rows, SIZE size, const std::string& path) {
    const int stride = (size.cx * 3 + 3) & ~3;
    if (rows.size() < size_t(stride) * size.cy)
        return false;
    win32::Surface surface(size.cx, size.cy);
    for (int y = 0; y < size.cy; ++y) {
        const uint8_t* row = rows.data() + size_t(size.cy - 1 - y) * stride;
        uint32_t* out = surface.row(y);
        for (int x = 0; x < size.cx; ++x)
            out[x] =
                0xFF000000u | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    }
    return win32::SaveSurfacePng(surface, path);
}

// The frame drawer of the pages' redraws: the engine's frame at the position into the preview.
void DrawPreview(ProjektInfo* arrangement, int32_t position, uint32_t /*flags*/) {
    VideoFrameRequest request{};
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{kPreviewWidth, kPreviewHeight}, -1.0, 0);
    std::vector<uint8_t> rows = RenderFrame(arrangement, position, request);
    if (rows.empty())
        return;
    g_frame = std::move(rows);
    if (g_preview.GetSafeHwnd())
        g_preview.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The movie's first video or picture object, or with visual false its first other (sound) one.
// The first picture or video of the track (visual), or its first other object.
PlayListEntry* FirstObjectOn(SampleInfo* t, bool visual) {
    for (PlayListEntry* o = t ? modelwalk::FirstObject(t) : nullptr; o; o = modelwalk::NextObject(o))
        if (modelwalk::IsKind(o, SI_VIDEO | SI_PICTURE) == visual)
            return o;
    return nullptr;
}

PlayListEntry* FirstObject(ProjektInfo* a, bool visual) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        if (PlayListEntry* o = FirstObjectOn(t, visual))
            return o;
    return nullptr;
}

PlayListEntry* FirstPictureObject(ProjektInfo* a) {
    return FirstObject(a, true);
}

// The picture or video the pages work on: the first of the given track, or of the movie.
PlayListEntry* PageObject(ProjektInfo* a, int track) {
    if (track < 0)
        return FirstPictureObject(a);
    SampleInfo* t = modelwalk::FirstTrack(a);
    for (int index = 0; t && index < track; ++index)
        t = modelwalk::NextTrack(t);
    return FirstObjectOn(t, true);
}

bool IsLengthEdit(CWnd* w) {
    return dynamic_cast<CZezaFx_LengthEdit*>(CWnd::FromHandlePermanent(w->GetSafeHwnd())) != nullptr;
}

// A page's value edit: a number, or a time code.
bool IsValueEdit(CWnd* w) {
    CWnd* object = CWnd::FromHandlePermanent(w->GetSafeHwnd());
    return dynamic_cast<CZezaFxEditValue*>(object) || dynamic_cast<CSmpteEdit*>(object);
}

void WriteReady(CNonModalObjectDialog* page, CNonModalObjectDialog* row) {
    std::ofstream ready(g_controlDir + "/ready.tmp");
    if (row)
        for (CWnd* w = row->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT))
            if (IsLengthEdit(w)) {
                CRect r;
                w->GetWindowRect(&r);
                ready << "length " << w->GetDlgCtrlID() << " " << r.CenterPoint().x << " "
                      << r.CenterPoint().y << "\n";
            }
    for (CWnd* w = page->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
        CRect r;
        w->GetWindowRect(&r);
        if (auto* fader = DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(w->GetSafeHwnd()))) {
            if (CWOX_FaderGUIBase* painter = fader->GetPainter()) {
                painter->LayoutTrack(fader);
                // The first client pixel that reads as the value.
                CRect client;
                fader->GetClientRect(&client);
                const auto pixelOf = [&](long value) {
                    for (LONG x = client.left; x < client.right; ++x)
                        if (painter->PixelToValue(POINT{x, client.Height() / 2}, fader) == value)
                            return x;
                    return static_cast<LONG>(painter->ValueToPixel(value, fader));
                };
                CPoint a(pixelOf(50), 0), b(pixelOf(80), 0);
                fader->ClientToScreen(&a);
                fader->ClientToScreen(&b);
                ready << "fader " << fader->GetDlgCtrlID() << " " << a.x << " " << b.x << " "
                      << r.CenterPoint().y << "\n";
            }
        } else if (DYNAMIC_DOWNCAST(CWOX_Knob, CWnd::FromHandlePermanent(w->GetSafeHwnd()))) {
            ready << "knob " << w->GetDlgCtrlID() << " " << r.CenterPoint().x << " " << r.CenterPoint().y
                  << "\n";
        } else if (IsValueEdit(w)) {
            ready << "edit " << w->GetDlgCtrlID() << " " << r.CenterPoint().x << " " << r.CenterPoint().y
                  << "\n";
        } else {
            char cls[32] = {};
            ::GetClassNameA(w->GetSafeHwnd(), cls, sizeof cls);
            if (_stricmp(cls, "Button") == 0 && w->IsWindowVisible())
                ready << "button " << w->GetDlgCtrlID() << " " << r.CenterPoint().x << " "
                      << r.CenterPoint().y << "\n";
        }
    }
    CRect p;
    g_preview.GetWindowRect(&p);
    ready << "preview " << p.left << " " << p.top << "\n";
    if (CDynamicFXDlg* dlg = easyfx::CurrentCurveDialog())
        for (CWnd* w = dlg->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
            char cls[32] = {};
            ::GetClassNameA(w->GetSafeHwnd(), cls, sizeof cls);
            CRect r;
            w->GetWindowRect(&r);
            if (_stricmp(cls, "Button") == 0 && w->IsWindowVisible())
                ready << "curvebutton " << w->GetDlgCtrlID() << " " << r.CenterPoint().x << " "
                      << r.CenterPoint().y << "\n";
        }
    if (CDynamicFXDlg* dlg = easyfx::CurrentCurveDialog()) {
        CRect t;
        dlg->m_tree.GetWindowRect(&t);
        ready << "curvetree " << t.left << " " << t.top << " " << t.right << " " << t.bottom << "\n";
    }
    if (CDynamicFXDlg* dlg = easyfx::CurrentCurveDialog())
        for (int i = 0; i < dlg->m_curves.GetItemCount(); ++i) {
            CRect r;
            dlg->m_curves.GetItemRect(i, &r, LVIR_LABEL);
            CPoint box(r.left - 8, (r.top + r.bottom) / 2);
            dlg->m_curves.ClientToScreen(&box);
            ready << "curvebox " << i << " " << box.x << " " << box.y << "\n";
        }
    if (g_timeline && g_timeline->Strip().GetSafeHwnd() && g_timeline->Strip().RowCount() > 0) {
        CPoint origin(0, 0);
        g_timeline->Strip().ClientToScreen(&origin);
        const TimeLineRowGeometry& row = g_timeline->Strip().RowGeometry(0);
        ready << "row " << origin.x + row.left << " " << origin.y + row.top << " " << row.width << " "
              << row.height << " " << row.visibleStart << " " << row.visibleEnd << "\n";
    }
    Quadrangle q;
    if (g_preview.GetTrackerQuadrangle(&q)) {
        const RECT b = QuadrangleBounds(q);
        ready << "tracker " << b.left << " " << b.top << " " << b.right << " " << b.bottom << "\n";
    }
    ready.close();
    std::filesystem::rename(g_controlDir + "/ready.tmp", g_controlDir + "/ready");
}

void Dump(ProjektInfo* a) {
    int track = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++track) {
        int index = 0;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o), ++index) {
            std::printf("object %d %d %u %d %d\n", track, index, modelwalk::KindOf(o), o->ple_StartZeit,
                        o->ple_EndZeit);
            for (int32_t id = 0; id < EFFECT_PARAM_COUNT; ++id) {
                const bool on = IsObjectEffectActive(o, id, 0) != 0;
                if (on || o->ple_FXValues[id] != GetSFXDefaultValue(id, o->ple_FXValues[id]))
                    std::printf("effect %d %d %d\n", id, o->ple_FXValues[id], on ? 1 : 0);
            }
        }
    }
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            for (int32_t id = 0; id < EFFECT_PARAM_COUNT; ++id)
                if (IsRubberCurveActive(o, id, 0)) {
                    std::printf("curve %d\n", id);
                    if (RubberCurve* c = FindRubberCurve(o, id, 0))
                        for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p))
                            std::printf("point %d %d %d\n", id, GetPointSourcePos(p, o), p->rp_Value);
                }
            RedEyeRegion regions[16];
            const RedEyeRegionList* list = GetObjectRedEyeRegionList();
            const int32_t n = list && list->copy ? std::min(list->copy(o, regions, 16), 16) : 0;
            for (int32_t i = 0; i < n; ++i)
                std::printf("redeye %.9f %.9f %.9f %.9f\n", regions[i][0], regions[i][1], regions[i][2],
                            regions[i][3]);
        }
    for (const POINT& p : g_preview.Clicks())
        std::printf("previewclick %ld %ld\n", long(p.x), long(p.y));
    std::printf("undo %d\n", GetUndoCount(a));
}

} // namespace

int main(int argc, char** argv) {
    std::string page = "IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE", input, save, rotationPreset;
    double turns[3] = {0, 0, 0};
    bool curves = false, curvesOnSound = false, answerFirst = false, timeline = false;
    int track = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--page" && i + 1 < argc)
            page = argv[++i];
        else if (a == "--save" && i + 1 < argc)
            save = argv[++i];
        else if (a == "--curves")
            curves = true;
        else if (a == "--track" && i + 1 < argc)
            track = std::atoi(argv[++i]);
        else if (a == "--curves-on-sound")
            curves = curvesOnSound = true;
        else if (a == "--write-rotation-preset" && i + 4 < argc) {
            rotationPreset = argv[++i];
            for (double& t : turns)
                t = std::atof(argv[++i]);
        } else if (a == "--timeline") {
            timeline = true;
        } else if (a == "--answer-first")
            answerFirst = true;
        else if (a == "--answer-button" && i + 1 < argc)
            g_answerButton = std::atoi(argv[++i]);
        else if (a == "--answer-file" && i + 1 < argc)
            g_answerFile = argv[++i];
        else if (a == "--control-dir" && i + 1 < argc)
            g_controlDir = argv[++i];
        else if (input.empty() && a[0] != '-')
            input = a;
        else {
            std::fprintf(
                stderr,
                "usage: easyfxdemo [--page NAME] [--track N] [--control-dir D] [--save OUT.ovq] MOVIE.ovq\n");
            return 2;
        }
    }
    if (input.empty()) {
        std::fprintf(
            stderr,
            "usage: easyfxdemo [--page NAME] [--track N] [--control-dir D] [--save OUT.ovq] MOVIE.ovq\n");
        return 2;
    }
    if (!InitSampleBase()) {
        std::fprintf(stderr, "easyfxdemo: the sample memory could not be set up\n");
        return 1;
    }
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    RegisterObjectServices();
    StartFileImportController();
    RegisterImportServices();
    RegisterMediaProjectBuilders();
    // As in the program: title records and title projects are read with their objects, and
    // without a configured title folder the shipped title templates stand in, which title
    // decorations start from.
    RegisterTitleServices();
    RegisterTitleProjectBuilder();
    RegisterTitleEditor();
    // As in the program, the preset writer lets the user choose the effects.
    AdvancedEffectSelection::SetHook(&easyfx::ChooseEffectsWithDialog);
    CGeneralProgramListenerAccu accu;
    SetProgramListenerAccu(&accu);
    g_arrangement = LoadProjektFileByType(input.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    if (!g_arrangement || !modelwalk::IsArrangement(g_arrangement)) {
        std::fprintf(stderr, "easyfxdemo: %s: not a movie file that can be read\n", input.c_str());
        return 1;
    }
    SetCurrentArrangement(g_arrangement);
    if (PlayListEntry* o = PageObject(g_arrangement, track))
        o->ple_Flags |= PLE_SELECTED;
    if (!rotationPreset.empty()) {
        // The picture turned about X, Y and Z (degrees) saved as an image effect preset; all three
        // are on, so that the preset replaces every turn of the object it is applied to.
        PlayListEntry* o = FirstPictureObject(g_arrangement);
        const int32_t axes[3] = {FX_ROTATION_X, FX_ROTATION_Y, RFX_ROTATION_Z};
        for (int i = 0; o && i < 3; ++i) {
            SFXSetValue(o, axes[i], DegToEffectValue(turns[i], 65536), 0);
            SFXSetActive(o, axes[i]);
        }
        const int written = o ? WriteEffectPresetFile(g_arrangement, modelwalk::FirstTrack(g_arrangement), o,
                                                      rotationPreset.c_str(), CKID_SIFX, 0, nullptr)
                              : 0;
        DeleteAllProjekts();
        if (written != 1)
            std::fprintf(stderr, "easyfxdemo: %s: could not be written\n", rotationPreset.c_str());
        return written == 1 ? 0 : 1;
    }
    SetRealTimeFrameDrawer(&DrawPreview);
    if (answerFirst || !g_answerFile.empty() || g_answerButton > 0) {
        static bool first = answerFirst;
        win32::SetAnswerHook([](const win32::Question& q) {
            if (q.kind == "FileDialog" && !g_answerFile.empty() && q.pathAnswer) {
                *q.pathAnswer = g_answerFile;
                return IDOK;
            }
            if (g_answerButton > 0 && q.kind == "CReq")
                return g_answerButton;
            return first && q.kind == "Requester" ? 1 : q.defaultAnswer;
        });
    }
    static const VideoMonitorTrackerServices monitor{[]() -> CEasyFxTrackerOwner* { return &g_preview; }};
    SetVideoMonitorTrackerServices(&monitor);

    win32::StartPresenter();
    CWnd main;
    if (!main.CreateEx(0, nullptr, "Effets", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20,
                       kPageWidth + kPreviewWidth + 10, timeline ? 470 : 350, nullptr, nullptr) ||
        // Like the video monitor, it keeps out of the siblings above it (the guide grid).
        !g_preview.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, kPageWidth + 5, 10,
                            kPreviewWidth, kPreviewHeight, main.GetSafeHwnd(), nullptr)) {
        std::fprintf(stderr, "easyfxdemo: the window could not be made\n");
        return 1;
    }
    if (g_answerButton > 0)
        SetMainFrameHwnd(main.GetSafeHwnd()); // the requesters of the pages go through it
    CEffectPageHost& host = CEffectPageHost::Get();
    CNonModalObjectDialog* shown = host.ShowPage(page.c_str(), &main);
    if (!shown) {
        std::fprintf(stderr, "easyfxdemo: %s: no such page\n", page.c_str());
        return 1;
    }
    shown->SetWindowPos(nullptr, 0, 0, kPageWidth, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    // The previous/next row under the pages.
    CNonModalObjectDialog* row = host.ShowPage("IDC_DIALOG_PREV_NEXT", &main);
    if (row)
        row->SetWindowPos(nullptr, 0, 305, kPageWidth + kPreviewWidth, 40, SWP_NOZORDER | SWP_NOACTIVATE);
    DrawRealTimeBMPandAvi(g_arrangement, GetCursorPosition(g_arrangement), 0);
    if (curves)
        easyfx::OpenEffectCurvesDialog(FirstObject(g_arrangement, !curvesOnSound), &main);
    std::unique_ptr<CTimeLineCtrl> keys;
    EffectItemRef keyed;
    if (PlayListEntry* o = FirstPictureObject(g_arrangement); timeline && o) {
        // The contrast curve of the picture, given three points at a fifth, two fifths and four
        // fifths of the object when it has none.
        keyed = SimpleFxItem::Make(o, RFX_CONTRAST);
        if (!keyed->HasCurve())
            for (int32_t fifth : {1, 2, 4})
                keyed->SetValue(o->ple_StartZeit + (o->ple_EndZeit - o->ple_StartZeit) / 5 * fifth,
                                1000 * fifth, true);
        keys = std::make_unique<CTimeLineCtrl>();
        keys->SetStyle(0x7);
        if (keys->Create(IDD_TIMELINE_CTRL, &main)) {
            keys->SetWindowPos(nullptr, 0, kTimelineTop, kPageWidth, 110,
                               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            keys->SetControlsHidden(false);
            keys->AddRow(keyed->GetMarkerData(), 0);
            keys->SetRangeObject(std::make_unique<PLERangeObject>(o, g_arrangement));
            g_timeline = keys.get();
        }
    }
    if (!g_controlDir.empty()) {
        std::filesystem::create_directories(g_controlDir);
        WriteReady(shown, row);
        SetTimer(main.GetSafeHwnd(), kPollTimer, 20, nullptr);
    }

    bool running = true;
    MSG msg;
    while (running && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == main.GetSafeHwnd() && msg.wParam == kPollTimer) {
            namespace fs = std::filesystem;
            if (fs::exists(g_controlDir + "/capture-request")) {
                fs::remove(g_controlDir + "/capture-request");
                WriteRowsPng(g_frame, SIZE{kPreviewWidth, kPreviewHeight}, g_controlDir + "/preview.png");
                // The frame at the arrangement's own size and pixel aspect.
                VideoFrameRequest own{};
                InitVideoFrameRequestForProject(&own, g_arrangement);
                WriteRowsPng(RenderFrame(g_arrangement, GetCursorPosition(g_arrangement), own),
                             SIZE{own.width, own.height}, g_controlDir + "/frame.png");
                std::ofstream(g_controlDir + "/captured") << "done\n";
            }
            if (fs::exists(g_controlDir + "/quit"))
                running = false;
            continue;
        }
        if (msg.message == WM_KEYDOWN) {
            const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
            if (msg.wParam == VK_ESCAPE) {
                running = false;
                continue;
            }
            if (ctrl && msg.wParam == 'Z') {
                if (UndoProjekt(g_arrangement))
                    accu.ProjectEvent(PE_PROJECT_RESTORED_FROM_UNDO, g_arrangement, nullptr);
                continue;
            }
            const auto& names = CEffectPageHost::LayoutNames();
            const bool inEdit = dynamic_cast<CEdit*>(CWnd::FromHandlePermanent(msg.hwnd)) != nullptr;
            if (!inEdit && msg.wParam >= '1' && msg.wParam < '1' + std::min<size_t>(names.size(), 6)) {
                if (CNonModalObjectDialog* p = host.ShowPage(names[msg.wParam - '1'].c_str(), &main))
                    p->SetWindowPos(nullptr, 0, 0, kPageWidth, 300, SWP_NOZORDER | SWP_NOACTIVATE);
                continue;
            }
        }
        if (CWnd* w = CWnd::FromHandlePermanent(msg.hwnd); w && w->PreTranslateMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    for (CNonModalObjectDialog* p : host.Pages()) {
        if (!p->IsWindowVisible())
            continue;
        for (CWnd* w = p->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT))
            if (IsValueEdit(w) || IsLengthEdit(w)) {
                CString text;
                w->GetWindowText(text);
                std::printf("edit %d %s\n", w->GetDlgCtrlID(), static_cast<const char*>(text));
            }
    }
    Dump(g_arrangement);
    int status = 0;
    if (!save.empty() && SaveProjektFile(g_arrangement, save.c_str(), 1, 0) != 1) {
        std::fprintf(stderr, "easyfxdemo: %s: could not be written\n", save.c_str());
        status = 1;
    }
    g_timeline = nullptr;
    if (keys && keys->GetSafeHwnd())
        keys->DestroyWindow();
    keys.reset();
    keyed.Reset();
    easyfx::CloseEffectCurvesDialog();
    CEffectPageHost::Destroy();
    g_preview.DestroyWindow();
    main.DestroyWindow();
    SetRealTimeFrameDrawer(nullptr);
    SetVideoMonitorTrackerServices(nullptr);
    AdvancedEffectSelection::SetHook(nullptr);
    SetCurrentArrangement(nullptr);
    SetProgramListenerAccu(nullptr);
    DeleteAllProjekts();
    win32::StopPresenter();
    return status;
}
