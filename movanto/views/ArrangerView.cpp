// The arranger window: layout, plain painting, mouse dispatch and the registered view services.
#include "views/ArrangerView.h"
#include "views/StoryboardSlots.h"

#include "core/TextHelpers.h"
#include "views/ArrangerWheel.h"

#include "core/ServiceSeams.h"
#include "views/EmotionMarkerServices.h"
#include "model/ArrangerMouse.h"
#include "shell/MainFrameApp.h"
#include "model/CurveEditing.h"
#include "model/HoverMarks.h"
#include "model/ArrangerRows.h"
#include "model/Ruler.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberRecords.h"
#include "model/SearchServices.h"
#include "model/TrackQueries.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "video/ObjectThumbStrip.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/CoreListLinks.h"
#include "views/ArrangerGeometry.h"
#include "views/ArrangerKeys.h"
#include "views/ArrangerContextMenus.h"
#include "views/ArrangerRowPictures.h"
#include "views/ArrangerCursors.h"
#include "views/ArrangerMenus.h"
#include "views/DocCommands.h"
#include "views/ArrangerToolTip.h"
#include "views/ArrangerToolStrip.h"
#include "views/DrawModeSwitch.h"
#include "model/ObjectListServices.h"
#include "views/ModelDumpDialog.h"
#include "views/RubberCurveMouse.h"
#include "views/TrackViewLayout.h"
#include "views/WaveformColumns.h"

#include "shell/AppObject.h"
#include "layout/RuviToolTip.h"
#include "model/MarkerListEntry.h"
#include "model/ObjectSearch.h"
#include "views/AudioStreamMenu.h"
#include "views/DocCommands.h"
#include "model/Markers.h"
#include "model/VipTime.h"
#include "model/MediaThumbnails.h"

#include <win32/commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <tuple>

using modelwalk::FirstTrack;
using modelwalk::NextTrack;

namespace views {

// All views into dc, in the quick or the complete form.
void PaintViews(HDC dc, ProjektInfo* a, bool complete);
// The rows, thumbs and buttons of every view inside the client area.
void LayoutViews(ProjektInfo* a, ArrangerViewLayout* layout, const RECT& client);

namespace {
EmotionMarkerServices g_emotionMarkers{}; // GUI thread only

std::map<HWND, ProjektInfo*> g_windows; // GUI thread only
// The windows that asked to hear when the mouse leaves them and have not heard it yet.
std::set<HWND> g_leaveAsked;                     // GUI thread only
ArrangerMouseSink g_sink{};                      // GUI thread only
bool g_hasSink = false;                          // GUI thread only
ObjectCurvePainter g_curvePainter = nullptr;     // GUI thread only
ObjectPicturePainter g_picturePainter = nullptr; // GUI thread only

struct Records {
    std::vector<GuideLineRecord> guides;
    // The guide positions inverted on the rows now; every row painted shows them again.
    std::vector<int32_t> shownGuides;
    int32_t rowsDrawn = 0;
    int32_t fastRedraws = 0;
    int32_t slowRedraws = 0;
    // When the complete redraw is due on the tick clock, -1 none.
    int64_t slowDrawDue = -1;
    // The rows' complete pictures, shown again by quick redraws.
    RowPictures pictures;
    // The parts of the row key being drawn (kept here so that its list is not made anew per row).
    RowObjectKeys rowObjects;
    // What the window's surface shows as the last redraw left it: the surface with its drawing
    // count then, and for each row (and ruler, under the track null) the key of what it shows
    // with the pixel columns of the cursor lines inverted over it (the guides shown are over every
    // row). A quick redraw leaves a row alone while nothing else has drawn into the surface since
    // (the guides and cursor lines drawn here keep the record) and the row would show the same.
    struct ShownRow {
        uint64_t key = 0;
        std::vector<int32_t> lines;
        uint32_t pass = 0; // the redraw that drew it or left it alone
        // The row shows its kept picture but in `part` (empty: all of it), drawn over it there.
        bool onKept = false;
        RECT part{};
    };
    uint32_t shownPass = 0;
    std::weak_ptr<win32::Surface> shownSurface;
    uint64_t shownVersion = 0;
    POINT shownOrigin{};
    std::map<std::pair<int32_t, const SampleInfo*>, ShownRow> shownRows;
};

// Whether dc draws into a window's surface as the last redraw left it, untouched since.
bool SurfaceAsShown(const Records& r, HDC dc) {
    if (!dc || !win32::IsWindowSurfaceDC(dc))
        return false;
    POINT origin{};
    const win32::SurfacePtr surface = win32::SurfaceFromDC(dc, &origin);
    return surface && surface == r.shownSurface.lock() && surface->version() == r.shownVersion &&
           origin.x == r.shownOrigin.x && origin.y == r.shownOrigin.y;
}

// After drawing what the record says the surface shows (asShown: it showed the record before).
void NoteSurfaceShown(Records& r, HDC dc, bool asShown) {
    POINT origin{};
    const win32::SurfacePtr surface =
        asShown && dc && win32::IsWindowSurfaceDC(dc) ? win32::SurfaceFromDC(dc, &origin) : nullptr;
    if (!surface) {
        r.shownSurface.reset();
        r.shownRows.clear();
        return;
    }
    r.shownSurface = surface;
    r.shownVersion = surface->version();
    r.shownOrigin = origin;
}

// The pixel column a line at position takes in the row, -1 when it is not drawn there.
int32_t InvertedColumn(const TrackViewState& row, int32_t position) {
    if (position < row.tvs_Start || position > row.tvs_End || row.tvs_Height <= 0)
        return -1;
    return PositionToViewXClamped(&row, position);
}
std::map<const ProjektInfo*, Records> g_records;
UINT g_lastMenu = 0;         // GUI thread only
POINT g_lastMenuPoint{0, 0}; // GUI thread only

// The gesture the window runs: none, a knob drag, or the mouse sink's.
enum class Gesture { None, Knob, Sink };

void DrawSlowly(ProjektInfo* a);

// --- The tooltip: one tracker per window, the program's skinned tip for the window it shows on ---
std::map<HWND, TipTracker> g_tips; // GUI thread only
CWOXRuvi_ToolTip* g_tip = nullptr; // GUI thread only
HWND g_tipOwner = nullptr;         // GUI thread only
std::string g_tipText;             // GUI thread only
constexpr UINT_PTR kTipTool = 1;
constexpr int kTipWidth = 400;

bool TipExists() {
    return g_tip && g_tip->m_hWnd && IsWindow(g_tip->m_hWnd);
}

void DropTip() {
    if (TipExists())
        g_tip->DestroyWindow();
    delete g_tip;
    g_tip = nullptr;
    g_tipOwner = nullptr;
    g_tipText.clear();
}

void HideTip() {
    if (TipExists())
        g_tip->Suspend();
    g_tipText.clear();
}

// The tip at the client point less (2, 18), over a tool of 100 x 100 pixels there.
void ShowTip(HWND owner, POINT client, const std::string& text) {
    if (g_tip && (g_tipOwner != owner || !TipExists()))
        DropTip();
    if (!g_tip) {
        g_tip = new (std::nothrow) CWOXRuvi_ToolTip();
        if (!g_tip || !g_tip->Create(CWnd::FromHandle(owner))) {
            DropTip();
            return;
        }
        g_tipOwner = owner;
        g_tip->SetMaxTipWidth(kTipWidth); // the text's lines stay lines
    }
    const RECT tool{client.x, client.y, client.x + 100, client.y + 100};
    g_tip->UpdateToolText(text.c_str(), kTipTool, tool);
    g_tip->ShowTool(kTipTool);
    if (!g_tip->IsTipShown())
        return;
    g_tipText = text;
    ClientToScreen(owner, &client);
    SetWindowPos(g_tip->m_hWnd, HWND_TOPMOST, client.x - 2, client.y - 18, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// The rested mouse's tip: the object under the remembered point decides its text.
void ShowObjectToolTip(HWND hwnd, ProjektInfo* a) {
    KillTimer(hwnd, IDT_TOOLTIP);
    HideTip();
    TipTracker& t = g_tips[hwnd];
    TipPart part = TipPart::None;
    PlayListEntry* o = TipHitAt(a, t.point.x, t.point.y, &part);
    const uint32_t media = o && o->ple_Sample ? o->ple_Sample->si_Flags : 0;
    if (!o || !TipCounts(part, media, TagsOf(o)))
        return;
    char length[32] = {};
    FormatVipPosition(a, int64_t{o->ple_EndZeit} - o->ple_StartZeit, length, sizeof length, 0);
    const std::string text = TipText(part, media, TagsOf(o), length);
    if (text.empty())
        return;
    ShowTip(hwnd, t.point, text);
    t.state = 1;
    t.shown = o;
}

void TrackToolTip(HWND hwnd, ProjektInfo* a, int32_t x, int32_t y, uint32_t keys) {
    TipPart part = TipPart::None;
    PlayListEntry* o = TipHitAt(a, x, y, &part);
    const bool counts = o && TipCounts(part, o->ple_Sample ? o->ple_Sample->si_Flags : 0, TagsOf(o));
    const TipAction action = TipMouseMove(g_tips[hwnd], POINT{x, y}, counts ? o : nullptr,
                                          (keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0);
    if (action.killTimer)
        KillTimer(hwnd, IDT_TOOLTIP);
    if (action.hide)
        HideTip();
    if (action.timerMs > 0)
        SetTimer(hwnd, IDT_TOOLTIP, static_cast<UINT>(action.timerMs), nullptr);
}

void StopToolTip(HWND hwnd) {
    KillTimer(hwnd, IDT_TOOLTIP);
    HideTip();
}
void SlowDrawTimer(HWND hwnd, ProjektInfo* a);
void AnswerEditorRequests(ProjektInfo* a);
Gesture g_gesture = Gesture::None; // GUI thread only
// A redraw the model asked for while a gesture drew straight into the window (guides, a lasso):
// it waits for the gesture's end, which a repaint in between would leave drawn twice.
bool g_redrawAfterGesture = false; // GUI thread only

int32_t ViewCount(const ProjektInfo* a) {
    return std::clamp(a->pi_ViewCount, 1, MAX_TRACK_VIEWS);
}

int32_t TrackCount(const ProjektInfo* a) {
    int32_t n = 0;
    for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
        ++n;
    return n;
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Frame(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

RECT RowRect(const TrackViewState& row) {
    return RECT{row.tvs_X, row.tvs_Y, row.tvs_X + row.tvs_Width, row.tvs_Y + row.tvs_Height};
}

// A row with its header, from the client area's left edge.
RECT RowPictureRect(const TrackViewState& row, int32_t clientLeft) {
    return RECT{clientLeft, row.tvs_Y, row.tvs_X + row.tvs_Width, row.tvs_Y + row.tvs_Height};
}

// The cursor line and a drag's guide lines are inverted over the row's height, so drawing one
// twice at a position takes it away.
void InvertLineInRow(HDC dc, const TrackViewState& row, int32_t position) {
    if (!dc || position < row.tvs_Start || position > row.tvs_End || row.tvs_Height <= 0)
        return;
    const int32_t x = PositionToViewXClamped(&row, position);
    const int old = SetROP2(dc, R2_NOT);
    MoveToEx(dc, x, row.tvs_Y, nullptr);
    LineTo(dc, x, row.tvs_Y + row.tvs_Height);
    SetROP2(dc, old);
}

bool IsRowShown(const ProjektInfo* a, int32_t view, int32_t index) {
    return index >= a->pi_ViewFirstTrack[view] && index < a->pi_ViewLastTrack[view];
}

void InvertGuides(HDC dc, ProjektInfo* a, const std::vector<int32_t>& positions) {
    if (!dc || positions.empty())
        return;
    for (int32_t v = 0; v < ViewCount(a); ++v) {
        int32_t index = 0;
        for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t), ++index)
            if (IsRowShown(a, v, index))
                for (int32_t p : positions)
                    InvertLineInRow(dc, t->si_TrackViews[v], p);
    }
}

// The fades: a line up from the bottom corner to where the fade-in ends, and down from where the
// fade-out begins to the other bottom corner.
void PaintFades(HDC dc, const TrackViewState& row, const PlayListEntry* o, const RECT& r) {
    if (o->ple_StartOffset > 0) {
        const int64_t x =
            std::min<int64_t>(PositionX(row, int64_t{o->ple_StartZeit} + o->ple_StartOffset), r.right - 1);
        Line(dc, r.left, r.bottom - 1, static_cast<int>(x), r.top, ARRANGER_FADE_LINE);
    }
    if (o->ple_EndOffset > 0) {
        const int64_t x =
            std::max<int64_t>(PositionX(row, int64_t{o->ple_EndZeit} - o->ple_EndOffset), r.left);
        Line(dc, static_cast<int>(x), r.top, r.right - 1, r.bottom - 1, ARRANGER_FADE_LINE);
    }
}

void PaintObjectName(HDC dc, const PlayListEntry* o, const RECT& r) {
    if (!o->ple_Name[0] || r.bottom - r.top < 14 || r.right - r.left < 16)
        return;
    RECT text{r.left + 3, r.top + 1, r.right - 2, r.top + 14};
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, ARRANGER_OBJECT_TEXT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    char name[sizeof o->ple_Name + 1] = {};
    std::memcpy(name, o->ple_Name, sizeof o->ple_Name);
    DrawTextA(dc, name, -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}

// Sound objects show their waveform: one column a pixel around the body's middle line. A sample
// that cannot be read leaves the body plain.
void PaintWaveform(HDC dc, const TrackViewState& row, const PlayListEntry* o, const RECT& r) {
    SampleInfo* media = o->ple_Sample;
    if (!media || !(media->si_Flags & SI_AUDIO_MASK) || (media->si_Flags & (SI_VIDEO | SI_PICTURE)))
        return;
    const int32_t half = (r.bottom - r.top - 2) / 2;
    const int32_t left = std::max<int32_t>(r.left + 1, row.tvs_X);
    const int32_t right = std::min<int32_t>(r.right - 1, row.tvs_X + row.tvs_Width);
    if (half < 3 || right <= left || row.tvs_Width <= 0 || row.tvs_End <= row.tvs_Start)
        return;
    const double perPixel = (static_cast<double>(row.tvs_End) - row.tvs_Start) / row.tvs_Width;
    const double firstFrame = WaveFrameAtX(row, o, left);
    std::vector<WaveColumn> columns;
    if (!ReadWaveColumns(media, firstFrame, perPixel, right - left, columns))
        return;
    const int32_t mid = r.top + 1 + half;
    HPEN pen = CreatePen(PS_SOLID, 1, ARRANGER_WAVE);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int32_t i = 0; i < right - left; ++i) {
        const WaveColumn& c = columns[static_cast<size_t>(i)];
        const int top = mid - static_cast<int>(std::lround(std::clamp(c.high, -1.0f, 1.0f) * half));
        const int bottom = mid - static_cast<int>(std::lround(std::clamp(c.low, -1.0f, 1.0f) * half));
        MoveToEx(dc, left + i, top, nullptr);
        LineTo(dc, left + i, bottom + 1);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Video and picture objects show their strip of thumbnails; tiles the frame cache does not hold
// yet come later, and a medium that cannot be read leaves the body plain.
// The picture file of a photo object; null for other objects.
const char* PhotoPath(const PlayListEntry* o) {
    const SampleInfo* media = o ? o->ple_Sample : nullptr;
    if (!media || !(media->si_Flags & SI_PICTURE) || (media->si_Flags & SI_VIDEO))
        return nullptr;
    if (o->ple_SourceFileName[0])
        return o->ple_SourceFileName;
    return o->ple_PI && o->ple_PI->pi_FileName[0] ? o->ple_PI->pi_FileName : nullptr;
}

// The fitted pictures of photo objects by file, size and background, made from the thumbnail
// cache (the file is read once) and kept for the next paints; a null entry: no picture.
struct PhotoTileKey {
    std::string path;
    int32_t width, height;
    COLORREF background;
    bool operator<(const PhotoTileKey& o) const {
        return std::tie(path, width, height, background) < std::tie(o.path, o.width, o.height, o.background);
    }
};
std::map<PhotoTileKey, HBITMAP> g_photoTiles; // GUI thread only
constexpr size_t kPhotoTilesKept = 64;

HBITMAP PhotoTile(HDC dc, const char* path, int32_t width, int32_t height, COLORREF background) {
    PhotoTileKey key{path, width, height, background};
    if (auto it = g_photoTiles.find(key); it != g_photoTiles.end())
        return it->second;
    if (g_photoTiles.size() >= kPhotoTilesKept) {
        for (auto& [k, bitmap] : g_photoTiles)
            if (bitmap)
                DeleteObject(bitmap);
        g_photoTiles.clear();
    }
    HBITMAP made = GetCachedThumbnailBitmap(path, dc, width, height, background);
    if (!made)
        made = GetImageThumbnailBitmap(path, TRUE, dc, width, height, background);
    g_photoTiles.emplace(std::move(key), made);
    return made;
}

// A photo object shows its picture in tiles of the row's height (4:3) along the clip, the last
// one cut at the clip's end; in the storyboard one picture fills the clip. False for objects
// that are no photo, or whose picture cannot be read.
bool PaintPhotoTiles(HDC dc, ProjektInfo* a, PlayListEntry* o, const RECT& r) {
    const char* path = PhotoPath(o);
    // A band of the body's colour stays around the pictures: it shows the selection.
    const RECT inside{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    const int32_t height = inside.bottom - inside.top, width = inside.right - inside.left;
    if (!path || height < 6 || width < 2)
        return false;
    const int32_t tile = IsStoryboardDrawMode(a) ? width : std::max(height * 4 / 3, 1);
    HBITMAP bitmap = PhotoTile(dc, path, tile, height, ObjectBodyColour(o));
    if (!bitmap)
        return false;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    for (int32_t x = inside.left; x < inside.right; x += tile)
        BitBlt(dc, x, inside.top, std::min<int32_t>(tile, inside.right - x), height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

void PaintThumbnails(HDC dc, ProjektInfo* a, SampleInfo* track, TrackViewState* row, PlayListEntry* o,
                     const TrackViewLayout& view) {
    const RECT& r = view.tvl_Rect;
    if (g_picturePainter && r.bottom - r.top >= 8 && r.right - r.left > 2) {
        const RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        if (g_picturePainter(dc, o, inside))
            return;
    }
    if (PaintPhotoTiles(dc, a, o, r))
        return;
    SampleInfo* media = o->ple_Sample;
    if (!media || !(media->si_Flags & (SI_VIDEO | SI_PICTURE)) || !o->ple_PI ||
        view.tvl_Rect.bottom - view.tvl_Rect.top < 8)
        return;
    ThumbStripLayout layout{};
    layout.tsl_View = view;
    layout.tsl_Row = row;
    ThumbStripTrack strip{track, row, POINT{0, 0}};
    DrawObjectThumbStrip(dc, o, row, &layout, o->ple_PI, nullptr, &strip, THUMB_PAINT_NO_PUMP);
}

// A storyboard button: a framed square with the mark of what it does.
void PaintStoryboardButton(HDC dc, const StoryboardButtonRect& b) {
    const RECT& r = b.rect;
    Fill(dc, r, ARRANGER_SB_BUTTON);
    Frame(dc, r, ARRANGER_OBJECT_FRAME);
    const int l = r.left + 3, t = r.top + 3, rr = r.right - 3, bb = r.bottom - 3;
    const int cx = (r.left + r.right) / 2;
    if (rr <= l || bb <= t)
        return;
    switch (b.kind) {
    case StoryboardButton::Transition:
    case StoryboardButton::Intro: // two pictures crossing
        Line(dc, l, t, rr, bb, ARRANGER_SB_BUTTON_MARK);
        Line(dc, l, bb - 1, rr, t - 1, ARRANGER_SB_BUTTON_MARK);
        break;
    case StoryboardButton::PictureEdit: // a picture
        Fill(dc, RECT{l, t, rr, bb}, ARRANGER_SB_BUTTON_MARK);
        break;
    case StoryboardButton::Length: // a length between two stops
        Line(dc, l, (t + bb) / 2, rr, (t + bb) / 2, ARRANGER_SB_BUTTON_MARK);
        Line(dc, l, t, l, bb, ARRANGER_SB_BUTTON_MARK);
        Line(dc, rr - 1, t, rr - 1, bb, ARRANGER_SB_BUTTON_MARK);
        break;
    case StoryboardButton::Sound: // a note
        Line(dc, rr - 1, t, rr - 1, bb, ARRANGER_SB_BUTTON_MARK);
        Fill(dc, RECT{l, bb - 3, rr, bb}, ARRANGER_SB_BUTTON_MARK);
        break;
    case StoryboardButton::Title: // a T
        Line(dc, l, t, rr, t, ARRANGER_SB_BUTTON_MARK);
        Line(dc, cx, t, cx, bb, ARRANGER_SB_BUTTON_MARK);
        break;
    }
}

// The quick form leaves the waveforms and thumbnails out; the complete form draws them. A
// storyboard clip shows its buttons in place of the volume line and the fades, which it does not
// offer to the mouse.
void PaintObject(HDC dc, ProjektInfo* a, SampleInfo* track, TrackViewState* row, PlayListEntry* o,
                 const TrackViewLayout& view, bool complete) {
    const RECT& r = view.tvl_Rect;
    Fill(dc, r, ObjectBodyColour(o));
    if (complete) {
        PaintWaveform(dc, *row, o, r);
        PaintThumbnails(dc, a, track, row, o, view);
    }
    Frame(dc, r, ARRANGER_OBJECT_FRAME);
    if (modelwalk::IsSelected(o) && r.right - r.left > 4 && r.bottom - r.top > 4) {
        RECT mark{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        Frame(dc, mark, ARRANGER_SELECTION_MARK);
    }
    if (IsStoryboardDrawMode(a)) {
        for (const StoryboardButtonRect& b : StoryboardButtons(a, track, row, o))
            PaintStoryboardButton(dc, b);
    } else {
        PaintFades(dc, *row, o, r);
        const int32_t y = VolumeY(*row, o->ple_Volume);
        Line(dc, r.left + 1, y, r.right - 1, y, ARRANGER_VOLUME_LINE);
    }
    PaintObjectName(dc, o, r);
    if (g_curvePainter)
        g_curvePainter(dc, a, track, row, o);
    else
        DrawObjectCurves(o, dc, row, a);
}

// The snap grid's lines across the row's background, under its objects, while the grid is on.
void PaintGrid(HDC dc, ProjektInfo* a, const TrackViewState& row, const RECT& area) {
    int32_t first = 0, step = 0, lines = 0;
    if (!a->pi_RasterOn || !views::GetGridLines(dc, a, &row, 0, &first, &step, &lines) || step <= 0)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, ARRANGER_GRID);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int32_t i = 0; i < lines; ++i) {
        const int32_t x = PositionToViewXClamped(&row, static_cast<int32_t>(int64_t{first} + int64_t{i} * step));
        MoveToEx(dc, x, area.top, nullptr);
        LineTo(dc, x, area.bottom);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Whether two overlapping clips fade into each other: clips of one family do (pictures, videos and
// titles, or sounds), as the track's cross-fades join them.
bool FadeIntoEachOther(const PlayListEntry* first, const PlayListEntry* second) {
    for (const uint32_t family : {OBJ_KIND_VISUAL_FAMILY, OBJ_KIND_AUDIO_FAMILY})
        if (modelwalk::IsKind(first, family) && modelwalk::IsKind(second, family))
            return true;
    return false;
}

// Two neighbouring clips of the track that overlap fade into each other there: the overlap shows
// as a band of its own with the fade-out of the first clip and the fade-in of the second
// crossing. The later clip would cover the overlap otherwise, and the pair would look like two
// clips that meet. The storyboard shows clips, not their times.
void PaintCrossfades(HDC dc, ProjektInfo* a, SampleInfo* track, const TrackViewState& row) {
    if (IsStoryboardDrawMode(a))
        return;
    PlayListEntry* prev = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o)) {
        if (modelwalk::IsTransition(o))
            continue;
        if (prev && o->ple_StartZeit < prev->ple_EndZeit && FadeIntoEachOther(prev, o)) {
            // Cut to the row, a pixel beyond it each side so that no edge is drawn there.
            const int64_t left = int64_t{row.tvs_X} - 1, right = int64_t{row.tvs_X} + row.tvs_Width + 1;
            const auto x = [&](int32_t position) {
                return static_cast<LONG>(std::clamp(PositionX(row, position), left, right));
            };
            const RECT band{x(o->ple_StartZeit), row.tvs_Y, x(std::min(prev->ple_EndZeit, o->ple_EndZeit)),
                            row.tvs_Y + row.tvs_Height};
            if (band.right - band.left >= 2 && band.bottom - band.top >= 2) {
                Fill(dc, band, ARRANGER_CROSSFADE);
                Frame(dc, band, ARRANGER_OBJECT_FRAME);
                Line(dc, band.left, band.top, band.right - 1, band.bottom - 1, ARRANGER_FADE_LINE);
                Line(dc, band.left, band.bottom - 1, band.right - 1, band.top, ARRANGER_FADE_LINE);
                // The second clip's name begins in the band.
                PaintObjectName(dc, o, RECT{band.left, band.top, x(o->ple_EndZeit), band.bottom});
            }
        }
        // The clip that reaches further on meets the next one.
        if (!prev || o->ple_EndZeit >= prev->ple_EndZeit)
            prev = o;
    }
}

// The row's background, grid and objects; the guides go over them (InvertShownGuides).
void PaintRowPicture(HDC dc, ProjektInfo* a, SampleInfo* track, TrackViewState* row, bool complete) {
    if (!dc || !row || row->tvs_Width <= 0 || row->tvs_Height <= 0)
        return;
    const RECT area = RowRect(*row);
    Fill(dc, area, ARRANGER_ROW);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    PaintGrid(dc, a, *row, area);
    // The cross-fades go over the clips they join, and the transitions' holders over both.
    for (const bool transitions : {false, true}) {
        if (transitions)
            PaintCrossfades(dc, a, track, *row);
        for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o)) {
            if (((o->ple_Flags2 & PLE2_TRANSITION) != 0) != transitions)
                continue;
            TrackViewLayout layout{};
            if (!views::CalcTrackViewLayout(&layout, row, o, track, a, 4, 0, 0))
                continue;
            // A storyboard's slides lie where their slots are, whatever times they hold.
            if (IsStoryboardDrawMode(a)
                    ? layout.tvl_Rect.right < area.left || layout.tvl_Rect.left > area.right
                    : layout.tvl_End < row->tvs_Start || layout.tvl_Start > row->tvs_End)
                continue;
            // Outside the part being drawn (a quick redraw of the objects that changed) nothing
            // of it would show.
            RECT reach = layout.tvl_Rect;
            reach.left -= 2;
            reach.right = std::max(reach.right, reach.left + 2) + 2;
            if (!RectVisible(dc, &reach))
                continue;
            PaintObject(dc, a, track, row, o, layout, complete);
        }
    }
    RestoreDC(dc, saved);
    ++g_records[a].rowsDrawn;
}

// The drag guides shown now, inverted over the row.
void InvertShownGuides(HDC dc, const Records& records, const TrackViewState& row) {
    for (int32_t p : records.shownGuides)
        InvertLineInRow(dc, row, p);
}

void PaintRow(HDC dc, ProjektInfo* a, SampleInfo* track, TrackViewState* row, bool complete = true) {
    PaintRowPicture(dc, a, track, row, complete);
    if (dc && row)
        InvertShownGuides(dc, g_records[a], *row);
}

constexpr UINT IDS_TRACK_NUMBER = 16114;

// The header left of a row: the track's name, or its number.
void PaintHeader(HDC dc, SampleInfo* track, const TrackViewState& row, int32_t left, int32_t index) {
    if (row.tvs_Height <= 0 || row.tvs_X - 1 <= left)
        return;
    const RECT r{left, row.tvs_Y, row.tvs_X - 1, row.tvs_Y + row.tvs_Height};
    Fill(dc, r, ARRANGER_HEADER);
    char name[sizeof track->si_Name + 1] = {};
    std::memcpy(name, track->si_Name, sizeof track->si_Name);
    if (!name[0])
        std::snprintf(name, sizeof name, LoadResStringDefault(IDS_TRACK_NUMBER, "Piste %d"), static_cast<int>(index + 1));
    RECT text{r.left + 4, r.top + 2, r.right - 2, std::min<LONG>(r.bottom, r.top + 16)};
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, ARRANGER_HEADER_TEXT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(dc, name, -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}

// The ruler over a view whose first shown row is `top`: the START-END band, the grid ticks with
// a time label wherever there is room for one, and the marker flags.
void PaintRuler(HDC dc, ProjektInfo* a, const TrackViewState* top) {
    const RulerLayoutRecord& ruler = RulerLayout();
    const int32_t rulerTop = RulerTop(top);
    const int32_t right = top->tvs_X + top->tvs_Width;
    // Labels near the right end stop at the ruler's edge.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, top->tvs_X, rulerTop, right, top->tvs_Y);
    Fill(dc, RECT{top->tvs_X, rulerTop, right, top->tvs_Y - 1}, ARRANGER_RULER);
    const int32_t left = std::min(a->RangeInfo.ri_Left, a->RangeInfo.ri_Right);
    const int32_t end = std::max(a->RangeInfo.ri_Left, a->RangeInfo.ri_Right);
    if (end > left && end > top->tvs_Start && left < top->tvs_End) {
        const int32_t x0 = PositionToViewXClamped(top, std::max(left, top->tvs_Start));
        const int32_t x1 = PositionToViewXClamped(top, std::min(end, top->tvs_End));
        Fill(dc, RECT{x0, rulerTop, x1 + 1, rulerTop + ruler.rl_MarkerAreaHeight}, ARRANGER_RANGE_BAND);
    }
    int32_t gridFirst = 0, step = 0, lines = 0;
    if (views::GetGridLines(dc, a, top, 0, &gridFirst, &step, &lines) && step > 0) {
        const int64_t span = std::max<int64_t>(int64_t{top->tvs_End} - top->tvs_Start, 1);
        const int64_t pixelsPerLine = std::max<int64_t>(int64_t{step} * top->tvs_Width / span, 1);
        const int32_t labelEvery =
            static_cast<int32_t>(std::max<int64_t>((100 + pixelsPerLine - 1) / pixelsPerLine, 1));
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        const COLORREF oldColour = SetTextColor(dc, ARRANGER_TICK);
        auto labelled = [&](int64_t position) { return (position / step) % labelEvery == 0; };
        for (int32_t i = 0; i < lines; ++i) {
            const int64_t position = int64_t{gridFirst} + int64_t{i} * step;
            const int32_t x = PositionToViewXClamped(top, static_cast<int32_t>(position));
            const int32_t tickTop =
                top->tvs_Y - (labelled(position) ? ruler.rl_ExtraRulerHeight : ruler.rl_ExtraRulerHeight / 2);
            Line(dc, x, tickTop, x, top->tvs_Y - 1, ARRANGER_TICK);
        }
        // The labels go over the short ticks they are wider than, on the ruler's colour: a tick
        // through the digits makes them unreadable.
        const int oldMode = SetBkMode(dc, OPAQUE);
        const COLORREF oldBack = SetBkColor(dc, ARRANGER_RULER);
        for (int32_t i = 0; i < lines; ++i) {
            const int64_t position = int64_t{gridFirst} + int64_t{i} * step;
            const int32_t x = PositionToViewXClamped(top, static_cast<int32_t>(position));
            if (labelled(position) && x + 4 < right) {
                char text[32] = {};
                FormatVipPosition(a, position, text, sizeof text, 0);
                RECT r{x + 2, top->tvs_Y - ruler.rl_ExtraRulerHeight - 1, right, top->tvs_Y};
                DrawTextA(dc, text, -1, &r, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
            }
        }
        SetBkColor(dc, oldBack);
        SetBkMode(dc, oldMode);
        SetTextColor(dc, oldColour);
        SelectObject(dc, oldFont);
    }
    for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m)) {
        if (m->mle_StartSample < top->tvs_Start || m->mle_StartSample > top->tvs_End)
            continue;
        if (m->mle_Type == MT_CHAPTER && g_emotionMarkers.inRange &&
            g_emotionMarkers.inRange(a, m->mle_StartSample))
            continue;
        const RECT flag = MarkerFlagRect(top, PositionToViewXClamped(top, m->mle_StartSample));
        COLORREF colour = MarkerFlagColour(m->mle_Type);
        if (m->mle_Type == MT_EMOTION && g_emotionMarkers.colour)
            g_emotionMarkers.colour(m, a, &colour);
        Fill(dc, RECT{flag.left, flag.top, flag.right + 1, flag.bottom + 1}, colour);
        char caption[64] = {};
        if (m->mle_Type == MT_EMOTION && g_emotionMarkers.caption &&
            g_emotionMarkers.caption(m->mle_Name, MLE_NAME_MAX, caption, sizeof caption)) {
            const int oldMode = SetBkMode(dc, TRANSPARENT);
            const COLORREF oldColour = SetTextColor(dc, colour);
            RECT r{flag.right + 2, flag.top, flag.right + 200, flag.bottom + 1};
            DrawTextA(dc, caption, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
            SetTextColor(dc, oldColour);
            SetBkMode(dc, oldMode);
        }
    }
    RestoreDC(dc, saved);
}

int32_t ViewOfRow(ProjektInfo* a, const TrackViewState* row) {
    for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
        for (int32_t v = 0; v < MAX_TRACK_VIEWS; ++v)
            if (&t->si_TrackViews[v] == row)
                return v;
    return -1;
}

void PaintKnob(HDC dc, ProjektInfo* a, int32_t knob) {
    const ArrangerViewLayout* layout = GetArrangerViewLayout(a);
    const RECT r = layout->avl_Knobs[knob];
    if (IsRectEmpty(&r))
        return;
    Fill(dc, r, ARRANGER_BACKGROUND);
    const int32_t view = KnobIndexToView(knob);
    SampleInfo* first = FirstTrack(a);
    if (!first || view < 0)
        return;
    const TrackViewState& row = first->si_TrackViews[view];
    RECT thumb = r;
    if (knob < 3) {
        const int32_t count = std::max(TrackCount(a), 1);
        const int32_t h = r.bottom - r.top;
        thumb.top = r.top + static_cast<int32_t>(int64_t{a->pi_ViewFirstTrack[view]} * h / count);
        thumb.bottom = r.top + static_cast<int32_t>(int64_t{a->pi_ViewLastTrack[view]} * h / count);
    } else {
        TrackViewState k{};
        k.tvs_X = r.left;
        k.tvs_Width = r.right - r.left;
        k.tvs_End = std::max(a->pi_Size, 1);
        thumb.left = PositionToViewXClamped(&k, row.tvs_Start);
        thumb.right = PositionToViewXClamped(&k, row.tvs_End);
    }
    Fill(dc, thumb, ARRANGER_KNOB);
}

// --- The model's services ---

HDC ServiceGetViewDC(ProjektInfo* a, int32_t view) {
    HWND w = ArrangerWindowOf(a);
    if (!w || view < 0 || view >= ViewCount(a))
        return nullptr;
    return GetDC(w);
}

void ServiceReleaseViewDC(ProjektInfo* a, int32_t, HDC dc) {
    if (HWND w = ArrangerWindowOf(a))
        ReleaseDC(w, dc);
}

void ServiceDrawOneCompleteView(HDC dc, ProjektInfo* a, SampleInfo* track, TrackViewState* row, int,
                                int32_t) {
    PaintRow(dc, a, track, row);
}

void ServiceDrawCursorLine(HDC dc, ProjektInfo* a, SampleInfo* track, TrackViewState* row, int32_t position,
                           int, MarkerListEntry*) {
    if (!row)
        return;
    Records* records = nullptr;
    if (auto it = a ? g_records.find(a) : g_records.end(); it != g_records.end())
        records = &it->second;
    const bool asShown = records && SurfaceAsShown(*records, dc);
    InvertLineInRow(dc, *row, position);
    if (!records)
        return;
    // The line goes over the row's record, or comes off it.
    const int32_t view = ViewOfRow(a, row);
    auto shown = records->shownRows.find(std::make_pair(view, static_cast<const SampleInfo*>(track)));
    const int32_t x = InvertedColumn(*row, position);
    if (asShown && shown != records->shownRows.end() && x >= 0) {
        std::vector<int32_t>& lines = shown->second.lines;
        if (auto at = std::find(lines.begin(), lines.end(), x); at != lines.end())
            lines.erase(at);
        else
            lines.push_back(x);
    } else if (shown != records->shownRows.end() && x >= 0) {
        records->shownRows.erase(shown);
    }
    NoteSurfaceShown(*records, dc, asShown);
}

void ServiceDrawViewScrollThumb(HDC dc, ProjektInfo* a, SampleInfo*, TrackViewState* row, int32_t gadget) {
    const int32_t view = a ? ViewOfRow(a, row) : -1;
    if (dc && view >= 0)
        PaintKnob(dc, a, gadget == SCROLL_THUMB_VERTICAL ? view : view + 3);
}

void ServiceShowDragGuides(ProjektInfo* a, int32_t start, int32_t end, int32_t, int32_t flag) {
    if (!a)
        return;
    Records& records = g_records[a];
    records.guides.push_back(GuideLineRecord{start, end, flag});
    std::vector<int32_t> positions;
    for (int32_t p : {start, end})
        if (p >= 0)
            positions.push_back(p);
    HWND w = ArrangerWindowOf(a);
    if (!w)
        return;
    HDC dc = GetDC(w);
    const bool asShown = SurfaceAsShown(records, dc);
    InvertGuides(dc, a, records.shownGuides); // the last ones go
    InvertGuides(dc, a, positions);
    records.shownGuides = positions;
    NoteSurfaceShown(records, dc, asShown);
    ReleaseDC(w, dc);
}

UINT ServiceShowObjectPopupMenu(HWND window, int32_t x, int32_t y, UINT menuId, int32_t) {
    const POINT p = ObjectMenuScreenPoint(window, x, y);
    g_lastMenu = menuId;
    g_lastMenuPoint = p;
    ProjektInfo* a = window ? ArrangementOfWindow(window) : nullptr;
    return ShowObjectContextMenuAt(window, p, menuId, a ? GetCurrentObject(a) : nullptr);
}

// The object the right press selected offers its menu: not in the storyboard, not in the
// plain mouse mode 0, not off the objects (the ruler, empty rows). The press's own gesture ends
// first, so that the mouse does not drag it after the menu.
void OpenActiveObjectMenu(HWND window, ProjektInfo* a, int32_t x, int32_t y) {
    if (GetEditToolWord() == 0 || IsStoryboardDrawMode(a))
        return;
    TipPart part = TipPart::None;
    PlayListEntry* o = TipHitAt(a, x, y, &part);
    if (!o || !modelwalk::IsSelected(o))
        return;
    if (g_hasSink && g_sink.cancel)
        g_sink.cancel(a);
    // The press's selection is shown with the menu: the release that would draw it never comes.
    InvalidateRect(window, nullptr, FALSE);
    if (auto mark = GetDocumentNeighbours().markObjectForMenu)
        mark(a, o);
    ServiceShowObjectPopupMenu(window, x, y, ArrangerObjectMenuId(o), 0);
}

// Requests may come from any thread; the window is only touched from its own.
void ServiceRedrawWindow(ProjektInfo* a) {
    HWND w = ArrangerWindowOf(a);
    if (!w || GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId())
        return;
    if (g_gesture != Gesture::None)
        g_redrawAfterGesture = true;
    else
        InvalidateRect(w, nullptr, FALSE);
}

bool ServiceIsTrackNotDrawn(SampleInfo* track, ProjektInfo* a) {
    return !track || !a || !ArrangerWindowOf(a);
}

// --- The window ---

void EndGesture(ProjektInfo* a, bool cut) {
    const Gesture g = g_gesture;
    g_gesture = Gesture::None;
    HideDragGuides(a);
    if (HWND w = ArrangerWindowOf(a))
        KillTimer(w, ARRANGER_AUTOSCROLL_TIMER);
    EndAutoScroll();
    if (cut && g != Gesture::None && g_hasSink && g_sink.cancel)
        g_sink.cancel(a);
    if (g_redrawAfterGesture) {
        g_redrawAfterGesture = false;
        if (HWND w = ArrangerWindowOf(a))
            InvalidateRect(w, nullptr, FALSE);
    }
}

// Whether the press began something the mouse drags on: an object, a lasso, the view at a grid
// line, a marker or a range. Only those scroll the view when the mouse leaves it.
bool GestureFollowsMouse() {
    const ArrangerGesture& g = GetArrangerGesture();
    return g.ag_Armed || g.ag_Lasso || g.ag_GridMarkerX >= 0 || GetRulerGestureRow() ||
           IsRulerSelectingRange();
}

DWORD g_pressTick = 0; // GUI thread only

// A left press begins a drag of the model's mouse handling: the window takes the mouse until the
// button goes up or the capture is lost, and the release tells how long the button was held.
void BeginMouseDrag(HWND hwnd) {
    SetCapture(hwnd);
    g_pressTick = GetTickCount();
    g_gesture = Gesture::Sink;
}

// Whether the point lies on a thumb or a view button, whose looks the window paints anew.
bool OnThumbsOrButtons(ProjektInfo* a, int32_t x, int32_t y) {
    if (FindScrollKnobAt(a, x, y) >= 0)
        return true;
    const ArrangerViewLayout* layout = GetArrangerViewLayout(a);
    for (const auto& view : layout->avl_Buttons)
        for (const ViewButtonState& b : view)
            if (!IsRectEmpty(&b.vb_Rect) && x >= b.vb_Rect.left && x <= b.vb_Rect.right &&
                y >= b.vb_Rect.top && y <= b.vb_Rect.bottom)
                return true;
    return false;
}

LRESULT CALLBACK ArrangerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = g_windows.find(hwnd);
    ProjektInfo* a = it == g_windows.end() ? nullptr : it->second;
    if (a && !IsOpenArrangement(a))
        a = nullptr;
    const int32_t x = static_cast<int16_t>(LOWORD(lParam));
    const int32_t y = static_cast<int16_t>(HIWORD(lParam));
    const uint32_t keys = static_cast<uint32_t>(wParam);
    switch (msg) {
    case WM_SIZE:
        ForgetArrangerViewsArea(hwnd);
        PlaceArrangerToolStrip(hwnd);
        if (a) {
            LayoutArrangerViews(a, ArrangerViewsArea(hwnd));
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_COMMAND: {
        // The strip's buttons: the mouse modes and the zoom-level menu are the document's commands.
        const UINT id = LOWORD(wParam);
        if (a && HIWORD(wParam) == BN_CLICKED &&
            ((id >= MOUSEMODE_BUTTON_FIRST && id <= MOUSEMODE_BUTTON_LAST) || id == IDC_VIP_ZOOM_MENU_BUTTON)) {
            RunDocCommand(a, id);
            UpdateArrangerToolStrip(hwnd);
            SetFocus(hwnd);
            return 0;
        }
        break;
    }
    case WM_HSCROLL:
        if (HWND fader = reinterpret_cast<HWND>(lParam); fader && fader == GetDlgItem(hwnd, IDC_ZOOM_ARRANGEMENT)) {
            // A move begins the drag when the press did not (a key, a click beside the thumb);
            // its end lets the fader spring back.
            if (LOWORD(wParam) == TB_ENDTRACK) {
                EndZoomFaderDrag(fader);
            } else if (a) {
                if (!ZoomFaderDragRuns())
                    BeginZoomFaderDrag(a);
                MoveZoomFader(a, static_cast<int32_t>(SendMessageA(fader, TBM_GETPOS, 0, 0)));
            }
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_KEYDOWN:
        if (OpenModelDumpOnKey(a, static_cast<UINT>(wParam)))
            return 0;
        break;
    case WM_PAINT: {
        UpdateArrangerToolStrip(hwnd);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (a)
            PaintArrangerViews(dc, a);
        else
            Fill(dc, ps.rcPaint, ARRANGER_BACKGROUND);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        StopToolTip(hwnd);
        // A press gives the tracks the keyboard, and with it the wheel.
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        if (!a || !g_hasSink || !g_sink.lButtonDown)
            return 0;
        BeginMouseDrag(hwnd);
        // Only the thumbs and buttons are painted anew: a repaint would take away what the
        // press drew straight into the window (the lasso, inverted lines).
        if (OnThumbsOrButtons(a, x, y))
            InvalidateRect(hwnd, nullptr, FALSE);
        {
            HDC dc = GetDC(hwnd);
            g_sink.lButtonDown(dc, a, x, y, keys);
            ReleaseDC(hwnd, dc);
        }
        if (g_gesture != Gesture::Sink)
            return 0; // the press ended it (a closed window, a menu)
        // The scrub tool's press plays its range while the mouse moves it.
        PlayRequestedScrub(a);
        if (GetKnobDragState().kds_Active) {
            g_gesture = Gesture::Knob;
        } else if (GestureFollowsMouse()) {
            TrackViewState* row = nullptr;
            FindNearestRow(a, -1, x, y, nullptr, &row);
            BeginAutoScroll(a, row, 0);
            SetTimer(hwnd, ARRANGER_AUTOSCROLL_TIMER, ARRANGER_AUTOSCROLL_MS, nullptr);
        }
        return 0;
    case WM_SETCURSOR:
        if (a && LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hwnd) {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(hwnd, &p);
            const int32_t id = ArrangerCursorAt(a, p.x, p.y, (GetKeyState(VK_LBUTTON) & 0x8000) != 0);
            if (id == CURSOR_KEEP)
                return TRUE;
            if (HCURSOR cursor = LoadArrangerCursor(id)) {
                SetCursor(cursor);
                return TRUE;
            }
        }
        break;
    case WM_MOUSEWHEEL:
        if (a && ApplyArrangerWheel(a, GET_WHEEL_DELTA_WPARAM(wParam), GET_KEYSTATE_WPARAM(wParam)))
            ::InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_RBUTTONDOWN:
        StopToolTip(hwnd);
        if (a && (RightButtonOnMarker(hwnd, a, x, y) || ShowZoomMenuInRuler(a, x, y)))
            return 0;
        if (a && g_hasSink && g_sink.rButtonDown) {
            HDC dc = GetDC(hwnd);
            g_sink.rButtonDown(dc, a, x, y, keys);
            ReleaseDC(hwnd, dc);
        }
        if (a && !(keys & MK_LBUTTON)) {
            OpenActiveObjectMenu(hwnd, a, x, y);
            // The right press counts as a click: what it began (a lasso on an empty row, an
            // armed object) ends with it, since no left release will come to end it.
            if (g_hasSink && g_sink.cancel)
                g_sink.cancel(a);
        }
        return 0;
    case WM_MOUSEMOVE: {
        // The window hears when the mouse leaves it, to take the hover marks away: asked once,
        // until the leave arrives.
        if (g_leaveAsked.insert(hwnd).second) {
            constexpr DWORD kHoverMs = 50;
            TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, kHoverMs};
            if (!TrackMouseEvent(&leave))
                g_leaveAsked.erase(hwnd);
        }
        if (!a)
            return 0;
        TrackToolTip(hwnd, a, x, y, keys);
        // While a press drags, what it drew straight into the window stays: the changed rows
        // are only marked for the next redraw.
        if (IsStoryboardDrawMode(a) && StoryboardHoverHighlight(a, x, y) && g_gesture == Gesture::None)
            InvalidateRect(hwnd, nullptr, FALSE);
        if (g_hasSink && g_sink.mouseMove)
            g_sink.mouseMove(a, x, y, keys);
        if (g_gesture == Gesture::Knob)
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSELEAVE:
        g_leaveAsked.erase(hwnd);
        if (a && ClearTrackHoverMarks(a))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        if (!a)
            return 0;
        if (g_gesture != Gesture::None && g_hasSink && g_sink.lButtonUp) {
            const int32_t held =
                static_cast<int32_t>(std::min<DWORD>(GetTickCount() - g_pressTick, INT32_MAX));
            HDC dc = GetDC(hwnd);
            g_sink.lButtonUp(dc, a, x, y, keys, held);
            ReleaseDC(hwnd, dc);
        }
        EndGesture(a, false);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        // An editor or dialog the release asked for opens once the mouse is free again: under
        // the window's capture it would get no click.
        AnswerEditorRequests(a);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (a && g_hasSink && g_sink.lButtonDblClk)
            g_sink.lButtonDblClk(a, x, y, keys);
        return 0;
    case WM_CAPTURECHANGED:
        if (a && g_gesture != Gesture::None && reinterpret_cast<HWND>(lParam) != hwnd)
            EndGesture(a, true);
        return 0;
    case WM_TIMER:
        if (wParam == ARRANGER_AUTOSCROLL_TIMER) {
            AutoScrollTimer();
            return 0;
        }
        if (wParam == IDT_TOOLTIP) {
            if (a)
                ShowObjectToolTip(hwnd, a);
            else
                StopToolTip(hwnd);
            return 0;
        }
        if (wParam == IDT_SLOW_DRAW) {
            KillTimer(hwnd, IDT_SLOW_DRAW);
            if (it == g_windows.end() || !it->second)
                OutputDebugStringA(
                    "NELK4VIEW(5926) CNelk4View::OnTimer( IDT_SLOW_DRAW ):  ERROR no document and hence "
                    "no project to draw slowly\n");
            else if (!a)
                OutputDebugStringA(
                    "NELK4VIEW(5924) CNelk4View::OnTimer( IDT_SLOW_DRAW ):  ERROR no project to draw "
                    "slowly\n");
            else
                SlowDrawTimer(hwnd, a);
            return 0;
        }
        break;
    case WM_DESTROY:
        ForgetArrangerToolStrip(hwnd);
        StopToolTip(hwnd);
        g_tips.erase(hwnd);
        if (g_tipOwner == hwnd)
            DropTip(); // the tip belongs to this window
        if (a) {
            if (g_gesture != Gesture::None)
                EndGesture(a, true);
            if (ArrangerViewLayout* layout = GetArrangerViewLayout(a); layout->avl_Window == hwnd)
                layout->avl_Window = nullptr;
            ForgetArrangerViewsArea(hwnd);
        }
        g_windows.erase(hwnd);
        g_leaveAsked.erase(hwnd);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The model's mouse handling: the ruler first, which passes on to the thumbs and the rows. The
// left button moves START when it lands beside every marker flag.
// A press on an edited curve belongs to the curve handler until the button goes up.
// The cursor is the START marker, which a film another writer made may lack: a press on the
// ruler gives it one where the cursor line stands, so that the ruler moves it.
void GiveStartMarker(ProjektInfo* a) {
    if (FindCursorEntry(a, MT_START, nullptr))
        return;
    MarkerListEntry* const current = a->pi_CurrentCursor;
    const MarkerDescriptor d{a->RangeInfo.ri_Left, a->RangeInfo.ri_Left, 0x7FFF, -0x8000, nullptr};
    NewCursorEntry(a, MT_START, &d, nullptr);
    a->pi_CurrentCursor = current;
}
// The first two buttons under an arrangement's view zoom it vertically: its tracks grow taller
// (fewer shown) or lower (more shown).
bool ClickTrackHeightButton(ProjektInfo* a, int32_t x, int32_t y) {
    if (!modelwalk::IsArrangement(a) || IsStoryboardDrawMode(a))
        return false;
    const ArrangerViewLayout* layout = GetArrangerViewLayout(a);
    for (int32_t v = 0; v < ViewCount(a); ++v)
        for (int32_t b = 0; b < 2; ++b) {
            const RECT& r = layout->avl_Buttons[v][b].vb_Rect;
            if (IsRectEmpty(&r) || x < r.left || x > r.right || y < r.top || y > r.bottom)
                continue;
            a->pi_CurrentView = v;
            if (b == 0)
                ShowFewerTracks(a);
            else
                ShowMoreTracks(a);
            return true;
        }
    return false;
}

void SinkDown(HDC dc, ProjektInfo* a, int32_t x, int32_t y, uint32_t keys) {
    if (RubberMouseDown(a, x, y, keys))
        return;
    if (ClickTrackHeightButton(a, x, y))
        return;
    if (!IsStoryboardDrawMode(a) && HitTestRuler(a, x, y))
        GiveStartMarker(a);
    RulerLButtonDown(dc, a, x, y, keys, 1);
}
void SinkMove(ProjektInfo* a, int32_t x, int32_t y, uint32_t keys) {
    if (RubberMouseMove(a, x, y, keys))
        return;
    RulerMouseMove(a, x, y, keys);
}
// A title the mouse asked to edit goes to the document's title command (the title editor's); the
// storyboard's length and picture buttons to the object length dialog and the photo editor.
constexpr UINT kTitleEditorCommand = 34742;
constexpr UINT kPhotoEditorCommand = 33213;
void AnswerEditorRequests(ProjektInfo* a) {
    ArrangerEditorRequest request{};
    if (TakeArrangerEditorRequestFor(AE_TITLE_EDITOR, &request)) {
        if (GetDocumentNeighbours().titleCommand)
            GetDocumentNeighbours().titleCommand(a, request.er_Object, kTitleEditorCommand);
        else
            NoteAbsentNeighbour("title editor", kTitleEditorCommand);
    }
    if (TakeArrangerEditorRequestFor(AE_LENGTH_DIALOG, &request))
        AskObjectLengthDialog(a, request.er_Object);
    // The storyboard's picture button: the picture in the photo editor.
    if (TakeArrangerEditorRequestFor(AE_PICTURE_EDITOR, &request) && request.er_Object)
        CallDocNeighbour(GetDocumentNeighbours().editPicturesExternally, "photo editor", kPhotoEditorCommand, a,
                         static_cast<PlayListEntry* const*>(&request.er_Object), 1);
}
void SinkUp(HDC dc, ProjektInfo* a, int32_t x, int32_t y, uint32_t keys, int32_t clickMs) {
    if (RubberMouseUp(a, keys))
        return;
    RulerLButtonUp(dc, a, x, y, keys, clickMs);
}
void SinkDblClk(ProjektInfo* a, int32_t x, int32_t y, uint32_t keys) {
    RulerLButtonDblClk(a, x, y, keys);
    AnswerEditorRequests(a);
}
void SinkRDown(HDC dc, ProjektInfo* a, int32_t x, int32_t y, uint32_t keys) {
    RulerRButtonDown(dc, a, x, y, keys);
}
void SinkCancel(ProjektInfo* a) {
    CancelRubberMouse();
    CancelRulerGesture();
    if (GetKnobDragState().kds_Active || GetKnobDragState().kds_ViewButtonPressed)
        KnobLButtonUp(a, 0, 0);
    CancelArrangerGesture(a);
}
constexpr ArrangerMouseSink kArrangerMouse{&SinkDown,   &SinkMove,  &SinkUp,
                                           &SinkDblClk, &SinkRDown, &SinkCancel};

bool RegisterWindowClass() {
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, ARRANGER_WINDOW_CLASS, &wc))
        return true;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ArrangerProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = ARRANGER_WINDOW_CLASS;
    return RegisterClassA(&wc) != 0;
}

void DrawViewsNow(ProjektInfo* a, bool complete) {
    HWND w = ArrangerWindowOf(a);
    if (!w)
        return;
    HDC dc = GetDC(w);
    PaintViews(dc, a, complete);
    ReleaseDC(w, dc);
    Records& records = g_records[a];
    ++(complete ? records.slowRedraws : records.fastRedraws);
}

void DrawSlowly(ProjektInfo* a) {
    g_records[a].slowDrawDue = -1;
    DrawViewsNow(a, true);
}

int64_t TickNow() {
    return static_cast<int64_t>(GetTickCount64());
}

// The timer may come before the time is due (a later change moved it on, or the tick clock is
// the tests'): it is set again for what is left.
void SlowDrawTimer(HWND hwnd, ProjektInfo* a) {
    const int64_t due = g_records[a].slowDrawDue;
    if (due < 0)
        return;
    const int64_t left = due - TickNow();
    if (left > 0 &&
        SetTimer(hwnd, IDT_SLOW_DRAW, static_cast<UINT>(std::min<int64_t>(left, SLOW_DRAW_MS)), nullptr))
        return;
    DrawSlowly(a);
}

} // namespace

void DrawAllViewsFastThenSlow(ProjektInfo* a) {
    HWND w = ArrangerWindowOf(a);
    if (!a || !w)
        return;
    KillTimer(w, IDT_SLOW_DRAW);
    DrawViewsNow(a, false);
    g_records[a].slowDrawDue = TickNow() + SLOW_DRAW_MS;
    if (!SetTimer(w, IDT_SLOW_DRAW, SLOW_DRAW_MS, nullptr)) {
        OutputDebugStringA(
            "NELK4VIEW(0) DrawAllViewsFastThenSlow:  WARNING unable to set timer IDT_SLOW_DRAW -> we "
            "have to draw slowly here\n");
        DrawSlowly(a);
    }
}

RedrawCounts TakeRedrawCounts(const ProjektInfo* arrangement) {
    auto it = g_records.find(arrangement);
    if (it == g_records.end())
        return {};
    RedrawCounts counts{it->second.fastRedraws, it->second.slowRedraws};
    it->second.fastRedraws = it->second.slowRedraws = 0;
    return counts;
}

double WaveFrameAtX(const TrackViewState& row, const PlayListEntry* o, int32_t x) {
    if (!o || row.tvs_Width <= 0)
        return 0.0;
    const double position = row.tvs_Start + (static_cast<double>(x) - row.tvs_X) *
                                                (static_cast<double>(row.tvs_End) - row.tvs_Start) /
                                                row.tvs_Width;
    return position - o->ple_StartZeit + o->ple_StartSample;
}

std::vector<StoryboardButtonRect> StoryboardButtons(ProjektInfo* a, SampleInfo* track, const TrackViewState* row,
                                                    PlayListEntry* o) {
    std::vector<StoryboardButtonRect> buttons;
    if (!IsStoryboardDrawMode(a) || !o || !row || modelwalk::IsTransition(o))
        return buttons;
    ObjectHitRegions regions{};
    if (!views::CalcObjectHitRects(&regions, o, row, track, a))
        return buttons;
    auto add = [&](StoryboardButton kind, TObjectRegion region) {
        if (HasRegion(regions, region))
            buttons.push_back({kind, regions.ohr_Rects[region]});
    };
    const bool picture = modelwalk::IsKind(o, SI_PICTURE);
    add(StoryboardButton::Transition, OR_SB_TRANSITION_LEFT);
    add(StoryboardButton::Transition, OR_SB_TRANSITION_RIGHT);
    if (HasRegion(regions, OR_SB_TRANSITION_LEFT) && !GetPrevClipObject(o)) {
        RECT intro = regions.ohr_Rects[OR_SB_TRANSITION_LEFT];
        OffsetRect(&intro, -GetAutoScrollStep(1), 0);
        buttons.push_back({StoryboardButton::Intro, intro});
    }
    if (picture) {
        add(StoryboardButton::PictureEdit, OR_SB_PICTURE_EDIT);
        add(StoryboardButton::Length, OR_SB_CURSOR);
    } else {
        add(StoryboardButton::Sound, OR_SB_MENU);
    }
    add(StoryboardButton::Title, OR_SB_TITLE);
    return buttons;
}

COLORREF ObjectBodyColour(const PlayListEntry* o) {
    if (!o)
        return ARRANGER_OBJECT;
    if (modelwalk::IsSelected(o))
        return ARRANGER_OBJECT_SELECTED;
    if (o->ple_Flags & PLE_FLAG_20000)
        return ARRANGER_OBJECT_OFF;
    if (o->ple_Colour != 0 && o->ple_Colour != PLE_DEFAULT_COLOUR)
        return static_cast<COLORREF>(o->ple_Colour & 0xFFFFFFu);
    const uint32_t kind = o->ple_Sample ? o->ple_Sample->si_Flags : 0;
    if (kind & SI_TITLE)
        return ARRANGER_TITLE_OBJECT;
    if (kind & (SI_VIDEO | SI_PICTURE))
        return ARRANGER_VIDEO_OBJECT;
    return ARRANGER_OBJECT;
}

void SetEmotionMarkerServices(const EmotionMarkerServices* services) {
    NoteServiceSeam("SetEmotionMarkerServices", services != nullptr);
    g_emotionMarkers = services ? *services : EmotionMarkerServices{};
    NoteServiceTable("SetEmotionMarkerServices", &g_emotionMarkers);
}

COLORREF MarkerFlagColour(int32_t type) {
    return type == MT_START ? ARRANGER_MARKER_START
           : type == MT_END ? ARRANGER_MARKER_END
                            : ARRANGER_MARKER_OTHER;
}

void HideDragGuides(ProjektInfo* a) {
    auto it = g_records.find(a);
    if (it == g_records.end() || it->second.shownGuides.empty())
        return;
    if (HWND w = ArrangerWindowOf(a)) {
        HDC dc = GetDC(w);
        const bool asShown = SurfaceAsShown(it->second, dc);
        InvertGuides(dc, a, it->second.shownGuides);
        it->second.shownGuides.clear();
        NoteSurfaceShown(it->second, dc, asShown);
        ReleaseDC(w, dc);
    }
    it->second.shownGuides.clear();
}

std::vector<int32_t> ShownDragGuides(const ProjektInfo* arrangement) {
    auto it = g_records.find(arrangement);
    return it == g_records.end() ? std::vector<int32_t>{} : it->second.shownGuides;
}

void SetArrangerMouseSink(const ArrangerMouseSink* sink) {
    g_hasSink = sink != nullptr;
    g_sink = sink ? *sink : ArrangerMouseSink{};
}

void SetObjectCurvePainter(ObjectCurvePainter painter) {
    g_curvePainter = painter;
}

void SetObjectPictureHook(ObjectPicturePainter painter) {
    NoteServiceSeam("SetObjectPictureHook", painter != nullptr);
    g_picturePainter = painter;
}

void RegisterArrangerViews() {
    ArrangerViewServices services{};
    services.calcTempObjectBounds = &views::CalcTempObjectBounds;
    services.getObjectDisplaySpan = &views::GetObjectDisplaySpan;
    services.calcObjectHitRects = &views::CalcObjectHitRects;
    services.showsPitchLine = &views::ShowsPitchLine;
    services.positionToViewX = &views::PositionToViewX;
    services.viewXToSnappedPosition = &views::ViewXToSnappedPosition;
    services.calcTrackViewLayout = &views::CalcTrackViewLayout;
    services.isObjectVisibleInView = &views::IsObjectVisibleInView;
    services.isTrackNotDrawn = &ServiceIsTrackNotDrawn;
    services.showDragGuides = &ServiceShowDragGuides;
    services.showObjectPopupMenu = &ServiceShowObjectPopupMenu;
    services.getGridLines = &views::GetGridLines;
    SetArrangerViewServices(&services);
    RegisterStoryboardSlots(true);
    ArrangerViewPainter painter{};
    painter.getViewDC = &ServiceGetViewDC;
    painter.releaseViewDC = &ServiceReleaseViewDC;
    painter.drawOneCompleteView = &ServiceDrawOneCompleteView;
    painter.drawCursorLine = &ServiceDrawCursorLine;
    painter.drawViewScrollThumb = &ServiceDrawViewScrollThumb;
    painter.redrawWindow = &ServiceRedrawWindow;
    SetArrangerViewPainter(&painter);
    RegisterArrangerMenus();
    RegisterArrangerCursors();
    SetArrangerMouseSink(&kArrangerMouse);
}

void UnregisterArrangerViews() {
    SetArrangerViewServices(nullptr);
    RegisterStoryboardSlots(false);
    SetArrangerViewPainter(nullptr);
    UnregisterArrangerMenus();
    SetArrangerMouseSink(nullptr);
}

HWND CreateArrangerWindow(ProjektInfo* arrangement, HWND parent, const RECT& rect) {
    if (!arrangement || !RegisterWindowClass())
        return nullptr;
    const DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE | WS_CLIPCHILDREN;
    HWND w =
        CreateWindowExA(0, ARRANGER_WINDOW_CLASS, arrangement->pi_FileName, style, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
    if (!w)
        return nullptr;
    g_windows[w] = arrangement;
    GetArrangerViewLayout(arrangement)->avl_Window = w;
    ForgetArrangerViewsArea(w);
    LayoutArrangerViews(arrangement, ArrangerViewsArea(w));
    InvalidateRect(w, nullptr, FALSE);
    return w;
}

ProjektInfo* ArrangementOfWindow(HWND window) {
    auto it = g_windows.find(window);
    return it == g_windows.end() ? nullptr : it->second;
}

void AttachArrangerWindow(HWND window, ProjektInfo* arrangement) {
    auto it = g_windows.find(window);
    if (it == g_windows.end() || !arrangement || it->second == arrangement)
        return;
    // The arrangement shown before may be closed already (its view went first).
    if (it->second && IsOpenArrangement(it->second))
        if (ArrangerViewLayout* old = GetArrangerViewLayout(it->second); old->avl_Window == window)
            old->avl_Window = nullptr;
    it->second = arrangement;
    GetArrangerViewLayout(arrangement)->avl_Window = window;
    ForgetArrangerViewsArea(window);
    SetWindowTextA(window, arrangement->pi_FileName);
    SetMyViews(arrangement, true);
    InvalidateRect(window, nullptr, FALSE);
}

namespace {

// The views area of the layout's window, measured once until the window's size, its strip or the
// arrangement it shows changes (ForgetArrangerViewsArea). False without a window.
bool KnownViewsArea(ArrangerViewLayout* layout, RECT* area) {
    HWND w = layout ? layout->avl_Window : nullptr;
    if (w && layout->avl_AreaWindow == w) {
        *area = layout->avl_Area;
        return true;
    }
    if (!GetArrangerViewsArea(w, area))
        return false;
    layout->avl_Area = *area;
    layout->avl_AreaWindow = w;
    return true;
}

} // namespace

void ForgetArrangerViewsArea(HWND window) {
    if (ProjektInfo* a = ArrangementOfWindow(window))
        if (IsOpenArrangement(a))
            GetArrangerViewLayout(a)->avl_AreaWindow = nullptr;
}

void SetMyViews(ProjektInfo* a, bool reset) {
    // One look-up of the view's layout serves the window and the rows.
    ArrangerViewLayout* layout = a ? GetArrangerViewLayout(a) : nullptr;
    // The window's views area, measured again only after it changed; without a window (it went)
    // there is nothing to lay out.
    RECT client{};
    if (!a || !FirstTrack(a) || !KnownViewsArea(layout, &client)) {
        OutputDebugStringA("Kein PI oder Mode in SetMyViews\n");
        return;
    }
    const int32_t ruler = RulerLayout().rl_MarkerAreaHeight + RulerLayout().rl_ExtraRulerHeight;
    const int32_t height =
        std::max<int32_t>((client.bottom - client.top) / ViewCount(a) - ruler - ARRANGER_KNOB_SIZE, 0);
    // A minimum of one pixel would show every track of a new movie (sixteen rows of a dozen
    // pixels in the editing screen's movie place, too low to edit a curve): a range chosen afresh
    // asks for tracks a curve can be edited on. A range the person chose stays as it is.
    FitVisibleTracks(a, height, reset ? ARRANGER_CURVE_TRACK_HEIGHT : 1, reset);
    LayoutViews(a, layout, client);
}

void RefitLowTracks(ProjektInfo* a) {
    SetMyViews(a, false);
    SampleInfo* first = a && a->pi_ViewLastTrack[0] > a->pi_ViewFirstTrack[0]
                            ? GetTrackByIndex(a, a->pi_ViewFirstTrack[0])
                            : nullptr;
    if (first && !IsStoryboardDrawMode(a) &&
        first->si_TrackViews[0].tvs_Height < ARRANGER_CURVE_TRACK_HEIGHT - 1)
        SetMyViews(a, true);
}

namespace {

// The current view's shown tracks changed: the views are laid out again keeping that range.
bool ApplyShownTracks(ProjektInfo* a, int32_t view, int32_t first, int32_t end) {
    a->pi_ViewFirstTrack[view] = first;
    a->pi_ViewLastTrack[view] = end;
    SetMyViews(a, false);
    RedrawArrangement(a, 0);
    return true;
}

int32_t CurrentViewOf(const ProjektInfo* a) {
    return std::clamp(a->pi_CurrentView, 0, ViewCount(a) - 1);
}

} // namespace

bool ShowFewerTracks(ProjektInfo* a) {
    if (!a || !FirstTrack(a))
        return false;
    const int32_t v = CurrentViewOf(a);
    int32_t first = a->pi_ViewFirstTrack[v], end = a->pi_ViewLastTrack[v];
    return ShowFewerTracksRange(first, end) && ApplyShownTracks(a, v, first, end);
}

bool ShowMoreTracks(ProjektInfo* a) {
    if (!a || !FirstTrack(a))
        return false;
    const int32_t v = CurrentViewOf(a);
    const RECT& area = GetArrangerViewLayout(a)->avl_TrackArea[v];
    int32_t first = a->pi_ViewFirstTrack[v], end = a->pi_ViewLastTrack[v];
    return ShowMoreTracksRange(first, end, a->pi_SampleInfoList.count, area.bottom - area.top,
                               ARRANGER_MIN_TRACK_HEIGHT) &&
           ApplyShownTracks(a, v, first, end);
}

bool HitTestRuler(ProjektInfo* arrangement, int32_t x, int32_t y) {
    return IsInMarkerArea(arrangement, x, y, nullptr);
}

int32_t HitTestViewArea(ProjektInfo* a, int32_t x, int32_t y, TrackViewState** top) {
    if (top)
        *top = nullptr;
    if (!a)
        return VIEW_AREA_OUTSIDE;
    for (int32_t v = 0; v < ViewCount(a); ++v) {
        TrackViewState* first = nullptr;
        int32_t index = 0, area = VIEW_AREA_OUTSIDE;
        for (SampleInfo* t = FirstTrack(a); t && index < a->pi_ViewLastTrack[v]; t = NextTrack(t), ++index) {
            if (!IsRowShown(a, v, index))
                continue;
            TrackViewState& row = t->si_TrackViews[v];
            if (!first) {
                first = &row;
                // The ruler over the view, as wide as its rows (edges included, as the rows').
                if (y >= RulerTop(first) && y < first->tvs_Y && x >= first->tvs_X &&
                    int64_t{x} <= int64_t{first->tvs_X} + first->tvs_Width)
                    area = VIEW_AREA_RULER;
            }
            if (area == VIEW_AREA_OUTSIDE && y >= row.tvs_Y &&
                int64_t{y} <= int64_t{row.tvs_Y} + row.tvs_Height) {
                if (x >= row.tvs_X && int64_t{x} <= int64_t{row.tvs_X} + row.tvs_Width)
                    area = VIEW_AREA_ROW;
                else if (x >= row.tvs_X - ARRANGER_HEADER_WIDTH && x < row.tvs_X)
                    area = VIEW_AREA_HEADER;
            }
            if (area != VIEW_AREA_OUTSIDE) {
                if (top)
                    *top = first;
                return area;
            }
        }
    }
    return VIEW_AREA_OUTSIDE;
}

HWND ArrangerWindowOf(const ProjektInfo* arrangement) {
    if (!arrangement)
        return nullptr;
    HWND w = GetArrangerViewLayout(arrangement)->avl_Window;
    return w && IsWindow(w) ? w : nullptr;
}

void LayoutArrangerViews(ProjektInfo* a, const RECT& client) {
    if (a)
        LayoutViews(a, GetArrangerViewLayout(a), client);
}

namespace {

bool IsZeroRect(const RECT& r) {
    return (r.left | r.top | r.right | r.bottom) == 0;
}

} // namespace

void LayoutViews(ProjektInfo* a, ArrangerViewLayout* layout, const RECT& client) {
    const int32_t views = ViewCount(a);
    const int32_t count = a->pi_SampleInfoList.count;
    KeepCurrentViewShown(a);
    const int32_t width = client.right - client.left;
    const int32_t viewHeight = (client.bottom - client.top) / views;
    // The storyboard shows its one track without ruler and header: its clips fill the area.
    const bool storyboard = IsStoryboardDrawMode(a);
    const int32_t ruler =
        storyboard ? 0 : RulerLayout().rl_MarkerAreaHeight + RulerLayout().rl_ExtraRulerHeight;
    const int32_t header = storyboard ? 0 : ARRANGER_HEADER_WIDTH;
    const int32_t dataLeft = client.left + header;
    const int32_t dataWidth = std::max(width - header - ARRANGER_KNOB_SIZE, 0);
    static const bool showHiddenTracks = CNelk4App::ReadSettingInt("Special", "ShowHiddenTracks", 0) != 0;
    // The views shown are all set below: only those left out are cleared, and only once (a view
    // this pass laid out never has both its track area and its vertical thumb empty).
    for (int32_t v = views; v < MAX_TRACK_VIEWS; ++v) {
        if (IsZeroRect(layout->avl_TrackArea[v]) && IsZeroRect(layout->avl_Knobs[v]))
            continue;
        layout->avl_Knobs[v] = RECT{};
        layout->avl_Knobs[v + 3] = RECT{};
        layout->avl_TrackArea[v] = RECT{};
        for (auto& b : layout->avl_Buttons[v])
            b.vb_Rect = RECT{};
    }
    for (int32_t v = 0; v < views; ++v) {
        const int32_t top = client.top + v * viewHeight;
        const int32_t rowsTop = top + ruler;
        const int32_t rowsBottom = std::max(top + viewHeight - ARRANGER_KNOB_SIZE, rowsTop);
        a->pi_ViewFirstTrack[v] = std::clamp(a->pi_ViewFirstTrack[v], 0, count);
        a->pi_ViewLastTrack[v] = std::clamp(a->pi_ViewLastTrack[v], a->pi_ViewFirstTrack[v], count);
        if (storyboard) {
            // The storyboard's track is the first one.
            a->pi_ViewLastTrack[v] =
                std::min(count, std::max(a->pi_ViewLastTrack[v] - a->pi_ViewFirstTrack[v], 1));
            a->pi_ViewFirstTrack[v] = 0;
        }
        const int32_t first = a->pi_ViewFirstTrack[v], last = a->pi_ViewLastTrack[v];
        // Each shown track's height by the layout's rules (the storyboard's track takes the whole
        // area, the editing layouts give some tracks more room and hide others).
        TrackHeightInput heightsOf;
        heightsOf.height = rowsBottom - rowsTop;
        heightsOf.first = first;
        heightsOf.end = last;
        heightsOf.trackCount = count;
        heightsOf.storyboard = storyboard;
        heightsOf.layoutKind = a->pi_TrackLayoutKind;
        heightsOf.showHiddenTracks = showHiddenTracks;
        const std::vector<int32_t> heights = ShownTrackHeights(heightsOf);
        // The shown tracks one under the other (a line between rows), the others with no height
        // at the rows' top. The walk steps over the links inline, as it is the pass's one loop
        // (the last node's successor is the header's tail word, whose own successor is null).
        int32_t index = 0, y = rowsTop;
        for (TListNode* n = ListFirst(&a->pi_SampleInfoList.list); n && corelists::SuccOf(n);
             n = corelists::SuccOf(n), ++index) {
            TrackViewState& row = reinterpret_cast<SampleInfo*>(n)->si_TrackViews[v];
            const bool shown = index >= first && index < last;
            const int32_t given =
                shown && size_t(index - first) < heights.size() ? heights[size_t(index - first)] : 0;
            row.tvs_X = dataLeft;
            row.tvs_Width = dataWidth;
            row.tvs_Y = shown ? y : rowsTop;
            row.tvs_Height = given > 1 ? given - 1 : 0;
            y += given;
        }
        layout->avl_TrackArea[v] = RECT{client.left, rowsTop, client.right - ARRANGER_KNOB_SIZE, rowsBottom};
        layout->avl_Knobs[v] =
            RECT{client.right - ARRANGER_KNOB_SIZE, rowsTop, client.right - 1, rowsBottom - 1};
        const int32_t buttonsRight = dataLeft + VIEW_BUTTON_COUNT * ARRANGER_BUTTON_SIZE;
        layout->avl_Knobs[v + 3] = RECT{buttonsRight, rowsBottom, client.right - ARRANGER_KNOB_SIZE - 1,
                                        rowsBottom + ARRANGER_KNOB_SIZE - 1};
        for (int32_t b = 0; b < VIEW_BUTTON_COUNT; ++b) {
            const int32_t left = dataLeft + b * ARRANGER_BUTTON_SIZE;
            layout->avl_Buttons[v][b].vb_Rect = RECT{left, rowsBottom, left + ARRANGER_BUTTON_SIZE - 2,
                                                     rowsBottom + ARRANGER_BUTTON_SIZE - 1};
        }
    }
}

void PaintArrangerViews(HDC dc, ProjektInfo* a) {
    PaintViews(dc, a, true);
}

void KeepCurrentViewShown(ProjektInfo* a) {
    if (a)
        a->pi_CurrentView = std::clamp(a->pi_CurrentView, 0, ViewCount(a) - 1);
}

void PaintViews(HDC dc, ProjektInfo* a, bool complete) {
    if (!dc || !a)
        return;
    KeepCurrentViewShown(a);
    HWND w = ArrangerWindowOf(a);
    if (w) {
        const std::string title = TitleWithModifiedMark(a->pi_FileName, a->pi_ChangeCount != 0);
        char shown[300] = {};
        GetWindowTextA(w, shown, sizeof shown);
        if (title != shown)
            SetWindowTextA(w, title.c_str());
    }
    RECT client{0, 0, 0, 0};
    if (w)
        GetClientRect(w, &client);
    Records& records = g_records[a];
    if (complete)
        records.pictures.BeginPass();
    // A quick redraw on the surface as the last one left it leaves alone the rows that would show
    // the same; what is drawn now goes on the record where the whole of it was drawn.
    const bool asShown = !complete && SurfaceAsShown(records, dc);
    if (!asShown)
        records.shownRows.clear();
    const uint32_t pass = ++records.shownPass;
    RECT clipBox{};
    const bool clipped = GetClipBox(dc, &clipBox) == ERROR;
    const auto wholeIn = [&](const RECT& r) {
        return !clipped && clipBox.left <= r.left && clipBox.top <= r.top && clipBox.right >= r.right &&
               clipBox.bottom >= r.bottom;
    };
    const auto leftAlone = [&](int32_t view, const SampleInfo* track, uint64_t key, int32_t line) {
        if (!asShown || !key)
            return false;
        const auto it = records.shownRows.find(std::make_pair(view, track));
        if (it == records.shownRows.end() || it->second.key != key ||
            !(line < 0 ? it->second.lines.empty()
                       : it->second.lines.size() == 1 && it->second.lines.front() == line))
            return false;
        it->second.pass = pass;
        return true;
    };
    const auto noteShown = [&](int32_t view, const SampleInfo* track, const RECT& place, uint64_t key,
                               int32_t line, bool onKept = false, const RECT& part = RECT{}) {
        if (!key || !wholeIn(place)) {
            records.shownRows.erase(std::make_pair(view, track));
            return;
        }
        Records::ShownRow& shown = records.shownRows[std::make_pair(view, track)];
        shown.pass = pass;
        shown.key = key;
        shown.lines.clear();
        if (line >= 0)
            shown.lines.push_back(line);
        shown.onKept = onKept;
        shown.part = part;
    };
    // The background where no row lies: the rows cover their places whatever form they take.
    const int saved = SaveDC(dc);
    for (int32_t v = 0; v < ViewCount(a); ++v) {
        int32_t index = 0;
        for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t), ++index)
            if (IsRowShown(a, v, index) && t->si_TrackViews[v].tvs_Width > 0 && t->si_TrackViews[v].tvs_Height > 0) {
                const TrackViewState& row = t->si_TrackViews[v];
                const RECT shown = RowPictureRect(row, client.left);
                ExcludeClipRect(dc, shown.left, shown.top, shown.right, shown.bottom);
            }
    }
    Fill(dc, client, ARRANGER_BACKGROUND);
    RestoreDC(dc, saved);
    const ArrangerViewLayout* layout = GetArrangerViewLayout(a);
    for (int32_t v = 0; v < ViewCount(a); ++v) {
        SampleInfo* first = FirstTrack(a);
        if (!first)
            break;
        const int32_t firstShown = a->pi_ViewFirstTrack[v];
        int32_t index = 0;
        TrackViewState* top = nullptr;
        for (SampleInfo* t = first; t; t = NextTrack(t), ++index)
            if (index == firstShown)
                top = &t->si_TrackViews[v];
        if (top && !IsStoryboardDrawMode(a)) {
            const RECT ruler{top->tvs_X, RulerTop(top), top->tvs_X + top->tvs_Width, top->tvs_Y};
            const uint64_t rulerKey = RulerPictureKey(dc, a, *top, ruler);
            if (!leftAlone(v, nullptr, rulerKey, -1)) {
                records.pictures.ShowOrDraw(v, nullptr, dc, ruler, rulerKey, complete,
                                            [&] { PaintRuler(dc, a, top); });
                noteShown(v, nullptr, ruler, rulerKey, -1);
            }
        }
        index = 0;
        for (SampleInfo* t = first; t; t = NextTrack(t), ++index) {
            if (index < a->pi_ViewFirstTrack[v] || index >= a->pi_ViewLastTrack[v])
                continue;
            TrackViewState* row = &t->si_TrackViews[v];
            // A quick redraw shows the row's last complete picture again while it shows the same;
            // otherwise the row is drawn, and a complete drawing is kept for the quick ones.
            const RECT picture = RowPictureRect(*row, client.left);
            RowObjectKeys& objects = records.rowObjects;
            const uint64_t key = RowPictureKey(dc, a, t, *row, picture, index,
                                               reinterpret_cast<const void*>(g_curvePainter), &objects);
            // A quick redraw of a row where only some objects changed (moved, say) shows the kept
            // picture and draws the part they cover, old places and new.
            const int32_t line = InvertedColumn(*row, a->RangeInfo.ri_Left);
            if (leftAlone(v, t, key, line)) {
                CommitDrawnSpan(row, 1);
                continue;
            }
            // The row shows its kept picture but where a quick redraw drew changed objects over
            // it, with the same cursor line: only that part and the new one are drawn again, the
            // guides and the line inverted there alone.
            if (asShown && key) {
                const auto shown =
                    records.shownRows.find(std::make_pair(v, static_cast<const SampleInfo*>(t)));
                RECT now{};
                if (shown != records.shownRows.end() && shown->second.onKept &&
                    (line < 0 ? shown->second.lines.empty()
                              : shown->second.lines.size() == 1 && shown->second.lines.front() == line) &&
                    records.pictures.ShowUnchangedPart(v, t, dc, picture, objects, &now,
                                                       &shown->second.part)) {
                    RECT back{};
                    UnionRect(&back, &shown->second.part, &now);
                    const int kept = SaveDC(dc);
                    IntersectClipRect(dc, back.left, back.top, back.right, back.bottom);
                    {
                        const int drawn = SaveDC(dc);
                        IntersectClipRect(dc, now.left, now.top, now.right, now.bottom);
                        PaintRowPicture(dc, a, t, row, false);
                        RestoreDC(dc, drawn);
                    }
                    InvertShownGuides(dc, records, *row);
                    InvertLineInRow(dc, *row, a->RangeInfo.ri_Left);
                    RestoreDC(dc, kept);
                    noteShown(v, t, picture, key, line, true, now);
                    CommitDrawnSpan(row, 1);
                    continue;
                }
            }
            RECT part{};
            bool onKept = true; // the kept picture shown, but in part
            if (complete || !records.pictures.Show(v, t, dc, picture, key)) {
                if (!complete && records.pictures.ShowUnchangedPart(v, t, dc, picture, objects, &part)) {
                    const int kept = SaveDC(dc);
                    IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
                    PaintRowPicture(dc, a, t, row, false);
                    RestoreDC(dc, kept);
                } else {
                    Fill(dc, RECT{picture.left, picture.top, row->tvs_X, picture.bottom},
                         ARRANGER_BACKGROUND);
                    PaintHeader(dc, t, *row, client.left, index);
                    PaintRowPicture(dc, a, t, row, complete);
                    if (complete)
                        records.pictures.Keep(v, t, dc, picture, key, &objects);
                    onKept = complete && records.pictures.HasKept(v, t, picture, key);
                }
            }
            InvertShownGuides(dc, records, *row);
            InvertLineInRow(dc, *row, a->RangeInfo.ri_Left);
            noteShown(v, t, picture, key, line, onKept, part);
            CommitDrawnSpan(row, 1);
        }
        PaintKnob(dc, a, v);
        PaintKnob(dc, a, v + 3);
        for (const ViewButtonState& b : layout->avl_Buttons[v])
            if (!IsRectEmpty(&b.vb_Rect))
                Fill(dc, b.vb_Rect, b.vb_Pressed ? ARRANGER_RULER : ARRANGER_KNOB);
    }
    if (complete)
        records.pictures.EndPass();
    // The record holds for the surface as this pass leaves it (a pass on another kind of DC
    // keeps none), for the rows and rulers this pass showed.
    for (auto it = records.shownRows.begin(); it != records.shownRows.end();)
        it = it->second.pass == pass ? std::next(it) : records.shownRows.erase(it);
    NoteSurfaceShown(records, dc, true);
}

std::vector<GuideLineRecord> TakeGuideLines(const ProjektInfo* arrangement) {
    auto it = g_records.find(arrangement);
    if (it == g_records.end())
        return {};
    std::vector<GuideLineRecord> out;
    out.swap(it->second.guides);
    return out;
}

int32_t TakeRowDrawCount(const ProjektInfo* arrangement) {
    auto it = g_records.find(arrangement);
    if (it == g_records.end())
        return 0;
    const int32_t n = it->second.rowsDrawn;
    it->second.rowsDrawn = 0;
    return n;
}

std::string TitleWithModifiedMark(const char* name, bool modified) {
    std::string title = name ? name : "";
    if (!modified)
        return title;
    const size_t first = title.find_first_not_of("* \t");
    title = first == std::string::npos ? std::string() : title.substr(first);
    return title + " *";
}

std::string ShownToolTipText() {
    return TipExists() && g_tip->IsTipShown() ? g_tipText : std::string();
}

void RefreshArrangerCursor(ProjektInfo* arrangement) {
    HWND w = ArrangerWindowOf(arrangement);
    POINT p{};
    RECT client{};
    if (!w || !GetCursorPos(&p) || !ScreenToClient(w, &p) || !GetClientRect(w, &client) || !PtInRect(&client, p))
        return;
    SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

UINT LastPopupMenu(POINT* screenPoint) {
    if (screenPoint)
        *screenPoint = g_lastMenuPoint;
    return g_lastMenu;
}

void ForgetArrangerRecords(const ProjektInfo* arrangement) {
    g_records.erase(arrangement);
}

} // namespace views
