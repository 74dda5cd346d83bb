// The keyframe timeline control and its marker strip.
#include "easyfx/TimeLineCtrl.h"

#include "core/IniFileReader.h"
#include "core/TextHelpers.h"
#include "dialogs/TimeFormatting.h"
#include "easyfx/NonModalObjectDialog.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"

#include "WOXTemplateCache.h"
#include "WOXTemplateValues.h"

#include <win32/dialog.h>

#include <algorithm>

namespace {

const char kSkinEntry[] = "IDC_TL_MARKER";

// Every control's constructor calls this, so a template that is already registered is left as it
// is. The fader is not among the items, which is why code that looks controls up by number has to
// cope with a missing one.
void RegisterTimeLineTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_TIMELINE_CTRL)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_CLIPCHILDREN | DS_CONTROL;
    t.cx = 260;
    t.cy = 64;
    using C = CTimeLineCtrl;
    t.AddItem("Button", "Définir un point de trajectoire", WS_TABSTOP, C::IDC_SET_KEYFRAME, 6, 2, 110, 12);
    t.AddItem("Button", "X", WS_TABSTOP, C::IDC_DELETE_KEYFRAME, 120, 2, 16, 12);
    t.AddItem("Button", "<<", WS_TABSTOP, C::IDC_PREVIOUS_KEYFRAME, 140, 2, 20, 12);
    t.AddItem("Button", ">>", WS_TABSTOP, C::IDC_NEXT_KEYFRAME, 164, 2, 20, 12);
    t.AddItem("Button", "Réinitialiser", WS_TABSTOP, C::IDC_RESET_ALL, 196, 2, 60, 12);
    win32::RegisterDialogTemplate(IDD_TIMELINE_CTRL, t);
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

// GDI leaves out the end point, so a caller passes the coordinate just past the last pixel it
// wants. The old pen goes back into the device context first, because a pen that is still selected
// must not be deleted.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour, int style = PS_SOLID) {
    HPEN pen = ::CreatePen(style, 1, colour);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x0, y0, nullptr);
    ::LineTo(dc, x1, y1);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

// A copy of the picture of state 1 ("standardDib") or 2 ("pressedDib") of the named template, cut to
// the template's "rect" when it has one; null when the template or its picture is missing.
std::unique_ptr<CWOX_DIB> LoadTemplatePicture(CWOXControlTemplateCacheEntry* const entries[2],
                                              const char* name, int state) {
    if (!name || !*name)
        return nullptr;
    // The first entry that knows the name decides the result. If its picture is missing or its
    // rectangle does not fit, the answer is null and the second entry is not asked.
    for (int i = 0; i < 2; ++i) {
        CWOXControlTemplateCacheEntry* entry = entries[i];
        if (!entry || entry->FindTemplateIndex(name) < 0)
            continue;
        CWOX_DIB* source = entry->GetTemplateDIB(name, state == 2 ? "pressedDib" : "standardDib", nullptr);
        if (!source || source->IsEmpty())
            return nullptr;
        const RECT whole{0, 0, source->GetWidth(), source->GetAbsHeight()};
        RECT part = whole;
        // A rectangle that is empty or reaches outside the picture rejects the picture as a whole
        // instead of being trimmed. Without a rectangle the part stays the full picture.
        if (ReadRectFromIni(entry->GetReader(), name, "rect", &part, &whole))
            if (part.left < 0 || part.top < 0 || part.right > whole.right || part.bottom > whole.bottom ||
                part.right <= part.left || part.bottom <= part.top)
                return nullptr;
        auto copy = std::make_unique<CWOX_DIB>();
        if (!copy->CopyFrom(*source, &part))
            return nullptr;
        return copy;
    }
    return nullptr;
}

// Walks a row's markers from the first to the last; f answers false to stop.
template <class F> void ForMarkers(ITimeLineMarkerData* data, F f) {
    // The lambda captures nothing, so it converts to the plain function pointer the visitor takes,
    // and the caller's function object travels as the context. That object lives only for the
    // duration of this call.
    data->VisitMarkers([](void* context, const TimeLineMarker& m) { return (*static_cast<F*>(context))(m); },
                       &f);
}

struct ToolTip {
    UINT control, text;
};
// Pairs of control number and text resource number. Controls 7031 and 8064 share one text.
constexpr ToolTip kToolTips[] = {{6888, 7247}, {6889, 7248}, {6890, 7249}, {6891, 7250}, {402, 7252},
                                 {405, 7253},  {406, 7254},  {407, 7255},  {7031, 7251}, {8064, 7251}};

} // namespace

// ---- The marker strip ----

CTimeLineMarkerCtrl::CTimeLineMarkerCtrl() = default;

// The bitmap has to leave the device context before it can be deleted, so the one found there at
// creation is put back first. Render frees an outdated layer in the same order.
CTimeLineMarkerCtrl::~CTimeLineMarkerCtrl() {
    if (m_cacheDc) {
        ::SelectObject(m_cacheDc, m_cacheOld);
        ::DeleteObject(m_cacheBitmap);
        ::DeleteDC(m_cacheDc);
    }
}

// Reads names and colours from the strip's own section of the description. A missing key gives an
// empty name and so no picture, and drawing then falls back to a colour fill. Each picture slot is
// assigned even when nothing was found, so a second skin leaves no picture of the first behind.
void CTimeLineMarkerCtrl::ApplySkin(CWOXIniFileReader* description,
                                    CWOXControlTemplateCacheEntry* dialogTemplates,
                                    CWOXControlTemplateCacheEntry* controlTemplates) {
    if (!description)
        return;
    CWOXControlTemplateCacheEntry* const entries[2] = {dialogTemplates, controlTemplates};
    const auto picture = [&](Picture which, const char* key, int state) {
        char name[256] = "";
        description->GetString(kSkinEntry, key, "", name, int(sizeof name));
        m_pictures[which] = LoadTemplatePicture(entries, name, state);
    };
    picture(kRowPicture, "generic", 1);
    picture(kRangeRowPicture, "background_range.generic", 1);
    picture(kRangePicture, "background_range.generic", 2);
    picture(kMarkerPicture, "marker.generic", 1);
    picture(kSelectedMarkerPicture, "marker.generic", 2);
    picture(kStartPicture, "start_marker.generic", 1);
    picture(kEndPicture, "end_marker.generic", 1);
    picture(kPositionerPicture, "positioner.generic", 1);
    picture(kCursorPicture, "cursor.generic", 1);
    const auto colour = [&](const char* key, COLORREF fallback) {
        return ReadColorFromIni(description, kSkinEntry, key, fallback);
    };
    // These colours fall back to black (0), whereas the ones for rows and markers below pass their
    // present value as the fallback and so keep it when the key is missing.
    m_colours.start = colour("start.color", 0);
    m_colours.end = colour("end.color", 0);
    m_colours.cursor = colour("cursor.color", 0);
    m_colours.selected = colour("selected.color", 0);
    m_colours.range = colour("range.color", 0);
    m_colours.grid = colour("grid.color", 0);
    m_colours.startCursor = colour("startcursor.color", 0);
    // The images of the rows, markers and positioner, drawn in a colour each.
    m_colours.row = colour("generic.color", m_colours.row);
    m_colours.marker = colour("marker.color", m_colours.marker);
    m_colours.markerSelected = colour("marker_selected.color", m_colours.markerSelected);
    m_colours.startMarker = colour("start_marker.color", m_colours.startMarker);
    m_colours.endMarker = colour("end_marker.color", m_colours.endMarker);
    m_colours.textSize = description->GetInt(kSkinEntry, "timetext.size", 15);
    m_colours.rangeTextTop = description->GetInt(kSkinEntry, "range.text_topoffset", 0);
    // A positioner picture, or without it a positioner colour, turns the positioner on.
    char positioner[64] = "";
    // Read as text because just the presence of the entry matters here. A colour read would return
    // its fallback and could not tell a missing key from a given one.
    description->GetString(kSkinEntry, "positioner.color", "", positioner, int(sizeof positioner));
    m_positioner = m_pictures[kPositionerPicture] || positioner[0] != '\0';
    m_skinned = true;
}

// Layout, drawing and the row margins all take the marker width from here, so they stay in step
// when a skin brings a marker picture of another size. The lower limit of 1 keeps the width
// usable.
int32_t CTimeLineMarkerCtrl::MarkerWidth() const {
    const CWOX_DIB* p = m_pictures[kMarkerPicture].get();
    return p ? std::max(1, p->GetWidth()) : kMarkerWidth;
}

int32_t CTimeLineMarkerCtrl::PositionerHeight() const {
    const CWOX_DIB* p = m_pictures[kPositionerPicture].get();
    return p ? std::max(1, p->GetAbsHeight()) : kPositionerHeight;
}

// The top fixedTop pixel rows keep their height while the rest stretches. The value is held
// between 0 and the picture height less one, so at least one row is left to stretch: for a picture
// 20 high, 24 becomes 19. False tells the caller to draw with plain colours instead.
bool CTimeLineMarkerCtrl::DrawSkinPicture(HDC dc, Picture which, const RECT& place, int fixedTop) const {
    const CWOX_DIB* p = m_pictures[which].get();
    if (!p)
        return false;
    WOXBitmapPaintInfo paint = MakeDefaultPaintInfo(WOXDIB_IMG_STRETCH);
    paint.borders.top = std::max(0, std::min(fixedTop, p->GetAbsHeight() - 1));
    return p->DrawOperationTransparent(dc, place, paint) != FALSE;
}

void CTimeLineMarkerCtrl::DrawPicture(HDC dc, Picture which, const RECT& place, COLORREF colour) {
    if (!DrawSkinPicture(dc, which, place, 0))
        Fill(dc, place, colour);
}

// Recomputes the place of each row and of the strip from the client area, and takes over the
// visible times, since the zoom lives in the same geometry records. Before the window exists a 100
// by 100 area stands in, so the geometry is defined from the first row on.
void CTimeLineMarkerCtrl::Layout() {
    RECT client{0, 0, 100, 100};
    if (GetSafeHwnd())
        ::GetClientRect(m_hWnd, &client);
    const int32_t positioner = m_positioner && (m_flags & easyfx::TLS_POSITIONER) ? PositionerHeight() : 0;
    const int32_t markerWidth = MarkerWidth();
    const int n = int(m_rows.size());
    int32_t nextTop = -1;
    for (int i = 0; i < n; ++i) {
        Row& r = m_rows[size_t(i)];
        // With fixed heights the rows stack: each one starts where the last ended, so a row at top
        // 16 with height 20 puts the next at 36. The positioner's height is then passed for the
        // first row alone, as later tops already contain it. Without fixed heights every row gets
        // -1 for top and height, plus the positioner's height.
        TimeLineRowGeometry g = easyfx::TimeLineRowPlace(client, i, n, m_fixedHeights ? nextTop : -1,
                                                         m_fixedHeights ? r.height : -1, markerWidth,
                                                         nextTop >= 0 && m_fixedHeights ? 0 : positioner);
        // The new record knows nothing of the zoom. Without these two lines each resize or repaint
        // would lose the visible range.
        g.visibleStart = r.geometry.visibleStart;
        g.visibleEnd = r.geometry.visibleEnd;
        r.geometry = g;
        nextTop = g.top + g.height;
    }
    // The strip is laid out like a single row over the client area, but its visible range is in
    // timeline times, while the rows hold source times. The cursor and the mouse go through the
    // strip, the markers through their row.
    TimeLineRowGeometry s = easyfx::TimeLineRowPlace(client, 0, 1, -1, -1, markerWidth, positioner);
    s.visibleStart = m_strip.visibleStart;
    s.visibleEnd = m_strip.visibleEnd;
    m_strip = s;
}

void CTimeLineMarkerCtrl::AddRow(CountedRef<ITimeLineMarkerData> data, int32_t height) {
    if (!data)
        return;
    // One row with a height of its own switches the whole strip to stacked rows, and nothing here
    // switches it back. Rows added with 0 or less are then laid out with that value.
    if (height > 0)
        m_fixedHeights = true;
    data->SetRangeObject(m_range);
    Row row;
    row.data = std::move(data);
    row.height = height;
    if (m_range) {
        row.geometry.visibleStart = m_range->GetSourceStart();
        row.geometry.visibleEnd = m_range->GetSourceEnd();
    }
    m_rows.push_back(std::move(row));
    Layout();
}

void CTimeLineMarkerCtrl::RemoveRow(ITimeLineMarkerData* data) {
    // While DeleteSelectedKeyframes runs, a row's data may ask for its own removal. The request is
    // queued then, because erasing at once would drop the strip's reference in the middle of the
    // work.
    if (m_deleting) {
        m_removeLater.push_back(data);
        return;
    }
    m_rows.erase(
        std::remove_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.data.Get() == data; }),
        m_rows.end());
    Layout();
}

// The strip and the rows keep a plain pointer, so the owner has to set another range or null
// before it destroys this one. The visible range goes back to the full length, which undoes a
// zoom, and the current marker is forgotten, so a delete does nothing until a marker is picked
// again.
void CTimeLineMarkerCtrl::SetRangeObject(IRangeObject* range) {
    m_range = range;
    for (Row& r : m_rows) {
        r.data->SetRangeObject(range);
        r.geometry.visibleStart = range ? range->GetSourceStart() : 0;
        r.geometry.visibleEnd = range ? range->GetSourceEnd() : 0;
    }
    m_strip.visibleStart = range ? range->GetTimelineStart() : 0;
    m_strip.visibleEnd = range ? range->GetTimelineEnd() : 0;
    m_currentValid = false;
    Layout();
}

// The first row speaks for all, since SetZoom gives every row the same visible range. Without a
// range or rows the answer is 1.0.
double CTimeLineMarkerCtrl::GetZoom() const {
    if (!m_range || m_rows.empty())
        return 1.0;
    const TimeLineRowGeometry& g = m_rows.front().geometry;
    return easyfx::VisibleShare(m_range->GetSourceStart(), m_range->GetSourceEnd(), g.visibleStart,
                                g.visibleEnd);
}

void CTimeLineMarkerCtrl::SetZoom(double zoom, double offset, bool redraw) {
    if (!m_range)
        return;
    if (m_rows.empty()) {
        easyfx::ZoomVisibleRange(m_range->GetTimelineStart(), m_range->GetTimelineEnd(), zoom, offset,
                                 &m_strip.visibleStart, &m_strip.visibleEnd);
    } else {
        for (Row& r : m_rows)
            easyfx::ZoomVisibleRange(m_range->GetSourceStart(), m_range->GetSourceEnd(), zoom, offset,
                                     &r.geometry.visibleStart, &r.geometry.visibleEnd);
        // Has to come after the rows: the strip takes the first row's new range, converted to
        // timeline times. Otherwise the cursor would be drawn at another scale than the markers
        // beneath it.
        m_strip.visibleStart = m_range->SourceToTimeline(m_rows.front().geometry.visibleStart);
        m_strip.visibleEnd = m_range->SourceToTimeline(m_rows.front().geometry.visibleEnd);
    }
    if (redraw)
        RedrawAll();
}

int32_t CTimeLineMarkerCtrl::CursorX() const {
    return m_range ? m_strip.PositionToX(m_range->GetCursor()) : 0;
}

// An empty rectangle contains no point, so without a positioner a press cannot start a cursor drag
// and goes to the markers. With a cursor at x 50 and a width of 9 the handle runs from 46 up to,
// but not including, 55.
RECT CTimeLineMarkerCtrl::CursorHandleRect() const {
    if (!m_range || !m_positioner || !(m_flags & easyfx::TLS_POSITIONER))
        return RECT{0, 0, 0, 0};
    const int32_t x = CursorX();
    const CWOX_DIB* picture = m_pictures[kCursorPicture].get();
    const int32_t width = picture ? std::max(1, picture->GetWidth()) : kMarkerWidth;
    return RECT{x - width / 2, 0, x - width / 2 + width, PositionerHeight()};
}

// Decides which rows take part in a press, using the group flags that OnButtonDown noted from the
// row it hit. With Ctrl all rows take part, and rows in neither group do so in any case. A group 1
// row stays out after a hit in group 2, and a group 2 row stays out unless group 2 alone was hit,
// so a press on empty space leaves group 2 alone.
bool CTimeLineMarkerCtrl::Skipped(const Row& row) const {
    if (m_ctrl)
        return false;
    const bool g1 = row.data->IsGroupFlag1(), g2 = row.data->IsGroupFlag2();
    return (g1 && m_hitGroup2) || (g2 && m_hitGroup1) || (g2 && !m_hitGroup1 && !m_hitGroup2);
}

// The position is a length counted from zero, so callers subtract the source start or the first
// marker beforehand. The box is 100 wide, but longer text still shows because clipping is off.
void CTimeLineMarkerCtrl::DrawText(HDC dc, int32_t position, int x, int y, COLORREF colour) {
    char text[64] = "";
    FormatTimecodeText(m_range ? m_range->GetArrangement() : nullptr, position, text, 8, 0);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colour);
    RECT r{x, y, x + 100, y + m_colours.textSize};
    ::DrawTextA(dc, text, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
}

void CTimeLineMarkerCtrl::DrawRows(HDC dc) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int32_t markerWidth = MarkerWidth();
    // The row background reaches this far past both ends of the time area, so that a marker on the
    // first or last position still lies on it. A marker 9 wide covers 4 pixels to the left and 5
    // to the right of its place, and the margin is 5.
    const int32_t half = (markerWidth + 1) / 2;
    const int32_t positioner = m_positioner && (m_flags & easyfx::TLS_POSITIONER) ? PositionerHeight() : 0;
    const Picture rowPicture = m_mode == 2 ? kRangeRowPicture : kRowPicture;
    for (Row& r : m_rows) {
        ITimeLineMarkerData* data = r.data.Get();
        if (!data->IsEnabled())
            continue;
        const TimeLineRowGeometry& g = r.geometry;
        DrawPicture(dc, rowPicture, RECT{g.left - half, g.top, g.left + g.width + half, g.top + g.height},
                    m_colours.row);
        TimeLineMarker first, last;
        // The two records hold usable values only when this is true, so every later use of them
        // tests it first. An empty row gets neither bar nor length.
        const bool markers = data->GetFirstMarker(&first) && data->GetLastMarker(&last);
        // Drawn before the markers, so they lie on top of it. The bar runs from below the
        // positioner to the bottom of the client area, beyond its own row, and the added 1 takes
        // in the last marker's column because a right edge is exclusive.
        if (markers && (m_flags & easyfx::TLS_RANGE_BAR) && data->HasRangeBar()) {
            // The range bar's picture is the second state of the range backgrounds, which only
            // mode 2 reads.
            const RECT bar{g.PositionToX(first.position), positioner, g.PositionToX(last.position) + 1,
                           client.bottom};
            if (m_mode == 2)
                DrawPicture(dc, kRangePicture, bar, m_colours.range);
            else
                Fill(dc, bar, m_colours.range);
        }
        if (m_range) {
            // A single marker, or several at one position, has no length to show. The text is
            // centred roughly by starting 11 pixels left of the middle between the two ends.
            if (markers && (m_flags & easyfx::TLS_RANGE_LENGTH) && first.position != last.position) {
                const int middle = (g.PositionToX(first.position) + g.PositionToX(last.position)) / 2;
                DrawText(dc, last.position - first.position, middle - 11, g.top + m_colours.rangeTextTop,
                         m_colours.range);
            }
            if (m_flags & easyfx::TLS_DOTTED_BORDERS) {
                const COLORREF grey = RGB(100, 100, 100);
                // Each border is drawn just where the marker range differs from the source range.
                // When they coincide, the line would merely repeat the edge of the row.
                if (m_range->GetMarkerStart() != m_range->GetSourceStart()) {
                    const int x = g.PositionToX(m_range->GetMarkerStart());
                    Line(dc, x, g.top, x, g.top + g.height, grey, PS_DOT);
                }
                if (m_range->GetMarkerEnd() != m_range->GetSourceEnd()) {
                    const int x = g.PositionToX(m_range->GetMarkerEnd());
                    Line(dc, x, g.top, x, g.top + g.height, grey, PS_DOT);
                }
            }
        }
        ForMarkers(data, [&](const TimeLineMarker& m) {
            // True means go on with the next marker, so one outside the visible part is passed
            // over without ending the walk.
            if (m.position < g.visibleStart || m.position > g.visibleEnd)
                return true;
            const int x = g.PositionToX(m.position);
            // The kind goes before the selection: start (2) and end (4) markers look the same
            // whether selected or not. The colour below is chosen in the same order and is used
            // when the picture is missing.
            const Picture image = m.kind == 2   ? kStartPicture
                                  : m.kind == 4 ? kEndPicture
                                  : m.selected  ? kSelectedMarkerPicture
                                                : kMarkerPicture;
            const COLORREF colour = m.kind == 2   ? m_colours.startMarker
                                    : m.kind == 4 ? m_colours.endMarker
                                    : m.selected  ? m_colours.markerSelected
                                                  : m_colours.marker;
            const RECT place{x - markerWidth / 2, g.top, x - markerWidth / 2 + markerWidth, g.top + g.height};
            DrawPicture(dc, image, place, colour);
            if (m.kind == 1 && m.selected && (m_flags & easyfx::TLS_KEY_TIMES) && m_range) {
                // In the right half of the row the text goes to the left of its marker, so that it
                // does not run off the edge. In a row from 0 to 400, a marker at 300 gets its text
                // at 230 and one at 100 gets it at 110.
                const bool right = x > g.left + g.width / 2;
                DrawText(dc, m.position - m_range->GetSourceStart(), right ? x - 10 - 60 : x + 10,
                         g.top + (g.height - m_colours.textSize) / 2, m_colours.selected);
            }
            return true;
        });
    }
}

// Paints in layers: background and rows first, then the cursor line, the positioner and the times.
// The kept copy is taken after the rows and before the cursor, so a cached redraw can put the
// cursor elsewhere without asking the rows for their markers again.
void CTimeLineMarkerCtrl::Render(HDC dc, bool fromCache) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const SIZE size{client.right - client.left, client.bottom - client.top};
    Layout();
    // A copy of another size is useless, so after a resize the rows are drawn afresh even when a
    // cached redraw was asked for, and the copy is rebuilt below.
    const bool cached = m_cacheDc && m_cacheSize.cx == size.cx && m_cacheSize.cy == size.cy;
    // The cached layer covers the whole client area, background included.
    if (!(cached && fromCache && (m_flags & easyfx::TLS_ROWS)))
        Fill(dc, client, m_colours.background);
    if (((m_flags & easyfx::TLS_ROWS) && !fromCache) || !cached) {
        DrawRows(dc);
        if (!cached) {
            if (m_cacheDc) {
                ::SelectObject(m_cacheDc, m_cacheOld);
                ::DeleteObject(m_cacheBitmap);
                ::DeleteDC(m_cacheDc);
            }
            m_cacheDc = ::CreateCompatibleDC(dc);
            // Made to match the device context that is painted into, not the new one. A fresh
            // memory context holds a monochrome bitmap, and one made to match it would lose the
            // colours.
            m_cacheBitmap = ::CreateCompatibleBitmap(dc, size.cx, size.cy);
            m_cacheOld = HBITMAP(::SelectObject(m_cacheDc, m_cacheBitmap));
            m_cacheSize = size;
        }
        ::BitBlt(m_cacheDc, 0, 0, size.cx, size.cy, dc, 0, 0, SRCCOPY);
    } else if (m_flags & easyfx::TLS_ROWS) {
        ::BitBlt(dc, 0, 0, size.cx, size.cy, m_cacheDc, 0, 0, SRCCOPY);
    }
    // The two limits start swapped, so the first enabled row replaces both and further rows widen
    // the span. Disabled rows do not count, as they are not drawn either.
    int top = client.bottom, bottom = client.top;
    for (const Row& r : m_rows)
        if (r.data->IsEnabled()) {
            top = std::min<int>(top, r.geometry.top);
            bottom = std::max<int>(bottom, r.geometry.top + r.geometry.height);
        }
    const int x = CursorX();
    if ((m_flags & easyfx::TLS_ROWS) && (m_flags & easyfx::TLS_CURSOR_LINE) && m_range)
        Line(dc, x, top, x, bottom, m_colours.startCursor);
    const int32_t half = (MarkerWidth() + 1) / 2;
    if ((m_flags & easyfx::TLS_POSITIONER) && m_positioner) {
        const int32_t height = PositionerHeight();
        DrawPicture(dc, kPositionerPicture,
                    RECT{m_strip.left - half, 0, m_strip.left + m_strip.width + half, height},
                    m_colours.grid);
        if (m_range) {
            // The cursor picture's handle keeps its height; its line stretches down the rows.
            const RECT handle = CursorHandleRect();
            if (!DrawSkinPicture(dc, kCursorPicture, RECT{handle.left, 0, handle.right, bottom + 1},
                                 height)) {
                Fill(dc, handle, m_colours.cursor);
                Line(dc, x, height, x, bottom + 1, m_colours.cursor);
            }
        }
    }
    // A cached redraw ends here and shows no times. They come back with the next full redraw.
    if (!m_range || m_rows.empty() || fromCache)
        return;
    const TimeLineRowGeometry& first = m_rows.front().geometry;
    const int32_t source = m_range->GetSourceStart();
    const int textTop = client.bottom - m_colours.textSize;
    // The three times share the bottom line, so the start and end texts give way to the cursor's.
    // With a row from 10 to 410, the start text needs the cursor beyond 60 and the end text needs
    // it before 360. Without the cursor text there is nothing to avoid at the end, and 0 leaves
    // that text in place.
    const int cx = (m_flags & easyfx::TLS_CURSOR_TEXT) ? x : 0;
    const int32_t cursor = m_range->TimelineToSource(m_range->GetCursor());
    if ((m_flags & easyfx::TLS_CURSOR_TEXT) && cursor >= first.visibleStart && cursor <= first.visibleEnd &&
        x > first.left + 10 && x < first.left + first.width - 10)
        DrawText(dc, cursor - source, x - 10, textTop, m_colours.cursor);
    if ((m_flags & easyfx::TLS_START_TEXT) && cx > first.left + 50)
        DrawText(dc, first.visibleStart - source, first.left + 2, textTop, m_colours.start);
    if ((m_flags & easyfx::TLS_END_TEXT) && cx < first.left + first.width - 50)
        DrawText(dc, first.visibleEnd - source, first.left + first.width - 35, textTop, m_colours.end);
}

void CTimeLineMarkerCtrl::RedrawFromCache() {
    // The flag holds just for the paint that happens inside the call below. RDW_UPDATENOW is
    // needed for that: a paint that came later from the message queue would find the flag cleared
    // and draw everything.
    m_fromCache = true;
    if (GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    m_fromCache = false;
}

void CTimeLineMarkerCtrl::RedrawAll() {
    if (GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// A press starts one of two drags: the cursor's when it falls on the handle, otherwise the
// markers'. The handle is tested first because it wins where both could apply. Taking the focus
// sends later keys to this window, and the control that holds it picks them out in its
// PreTranslateMessage.
void CTimeLineMarkerCtrl::OnButtonDown(POINT p, bool ctrl) {
    SetFocus();
    if (!m_range)
        return;
    const RECT handle = CursorHandleRect();
    if (::PtInRect(&handle, p)) {
        m_cursorDrag = true;
    } else if (m_flags & easyfx::TLS_ROWS) {
        m_markerMode = true;
        m_ctrl = ctrl;
        m_hitGroup1 = m_hitGroup2 = m_hitSelected = false;
        m_moved = m_dragStarted = false;
        // This first pass changes nothing. It finds the first enabled row under the mouse and
        // notes its groups, which Skipped needs before any row is deselected or dragged. With Ctrl
        // the notes stay false, as Skipped does not read them then.
        if (!ctrl)
            for (Row& r : m_rows) {
                TimeLineMarker hit;
                if (r.data->IsEnabled() && r.data->HitTest(&hit, p, r.geometry)) {
                    m_hitSelected = hit.selected;
                    m_hitGroup1 = r.data->IsGroupFlag1();
                    m_hitGroup2 = r.data->IsGroupFlag2();
                    break;
                }
            }
        for (Row& r : m_rows) {
            if (!r.data->IsEnabled() || Skipped(r))
                continue;
            r.data->Refresh();
            // A press on a marker that is already selected keeps the selection, so several markers
            // can be dragged together. Ctrl keeps it as well.
            if (!ctrl && !m_hitSelected)
                r.data->DeselectAll();
            TimeLineMarker m;
            // Every row taking part is asked, so more than one can join the drag. The last one
            // that answers true supplies the current marker.
            if (r.data->BeginDrag(&m, p, r.geometry)) {
                m_current = m.position;
                m_currentValid = true;
                m_dragStarted = true;
                // The times the mouse messages were queued, so a busy moment in between does not
                // count as holding the key down.
                m_dragStart = static_cast<DWORD>(::GetMessageTime());
                if (m_markerClickMovesCursor)
                    m_range->SetCursor(m_range->SourceToTimeline(m.position), true);
            }
        }
    }
    // Moves and the release have to arrive even when the mouse leaves the strip, or the drag would
    // stay open.
    SetCapture();
    RedrawAll();
}

void CTimeLineMarkerCtrl::OnMove(POINT p) {
    if (!m_range)
        return;
    if (m_cursorDrag) {
        // The mouse may be far outside the strip while it is captured, so the time is held within
        // the visible range. The cursor then stops at the visible edge.
        const int32_t at = std::clamp(m_strip.XToPosition(p.x), m_strip.visibleStart, m_strip.visibleEnd);
        m_range->SetCursor(at, true);
        ForListeners([&](CTimeLineCtrlListener* l) { l->OnCursorDragged(at); });
        for (Row& r : m_rows)
            r.data->DeselectAll();
        RedrawAll();
    } else if (m_markerMode && m_currentValid && m_dragStarted &&
               easyfx::MarkerDragStarted(m_dragStart, static_cast<DWORD>(::GetMessageTime()))) {
        // Reached once the time since the press counts as a drag, so a slight movement during a
        // quick click leaves the markers where they are. Each row that reports a change is told to
        // the listeners separately, and the release then sends the final notice.
        for (Row& r : m_rows) {
            TimeLineMarker m;
            if (r.data->IsEnabled() && !Skipped(r) && r.data->Drag(&m, p, r.geometry)) {
                ForListeners([&](CTimeLineCtrlListener* l) { l->OnMarkersDragging(m.position, m.position); });
                m_moved = true;
            }
        }
        for (Row& r : m_rows)
            r.data->Refresh();
        RedrawAll();
    }
}

// Ends whatever the press began. A cursor drag sets the final position, a marker drag is closed in
// each row, and a press that caught neither moves the cursor to the mouse. The state is reset and
// the capture given up even when the range has gone in the meantime.
void CTimeLineMarkerCtrl::OnButtonUp(POINT p) {
    if (m_range) {
        const int32_t at = std::clamp(m_strip.XToPosition(p.x), m_strip.visibleStart, m_strip.visibleEnd);
        if (m_cursorDrag) {
            m_range->SetCursor(at, false);
            ForListeners([&](CTimeLineCtrlListener* l) { l->OnCursorSet(at); });
            m_currentValid = false;
            for (Row& r : m_rows)
                r.data->DeselectAll();
        } else if (m_markerMode && m_dragStarted) {
            // Rows are closed even when nothing moved, because BeginDrag was called for them. The
            // listeners hear of moved markers only if a drag step reported a change, so a plain
            // click on a marker counts as no edit.
            for (Row& r : m_rows) {
                TimeLineMarker m;
                if (r.data->IsEnabled() && !Skipped(r))
                    r.data->EndDrag(&m, p, r.geometry);
            }
            if (m_moved)
                ForListeners([](CTimeLineCtrlListener* l) { l->OnMarkersMoved(); });
        } else {
            m_range->SetCursor(at, false);
            m_range->ShowCursorFrame();
            ForListeners([&](CTimeLineCtrlListener* l) { l->OnCursorSet(at); });
        }
    }
    // Must follow the loop above, since Skipped still reads the Ctrl state there. Cleared earlier,
    // it could leave out rows that had begun the drag.
    m_cursorDrag = m_markerMode = m_dragStarted = m_moved = m_ctrl = false;
    for (Row& r : m_rows)
        r.data->Refresh();
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    RedrawAll();
}

void CTimeLineMarkerCtrl::SetKeyframeAtCursor() {
    if (!m_range)
        return;
    const int32_t cursor = m_range->GetCursor();
    // The strip makes no keyframe itself; the listeners do. They have to run before the refresh
    // below, so that the first row can find the new marker and select it. They get the timeline
    // time, while the row is searched with the source time.
    ForListeners([&](CTimeLineCtrlListener* l) { l->OnSetKeyframe(cursor); });
    m_currentValid = false;
    if (!m_rows.empty()) {
        ITimeLineMarkerData* first = m_rows.front().data.Get();
        first->Refresh();
        TimeLineMarker m;
        m.position = m_range->TimelineToSource(cursor);
        if (first->SelectAt(&m)) {
            m_current = m.position;
            m_currentValid = true;
        }
    }
    RedrawAll();
}

void CTimeLineMarkerCtrl::DeleteSelectedKeyframes() {
    // Nothing is deleted without a current marker, even if a row reports selected ones. Setting a
    // new range or finishing a cursor drag clears it.
    if (!m_range || !m_currentValid)
        return;
    m_deleting = true;
    // A row's deletion may ask for rows to go: they go when the walk is over.
    std::vector<CountedRef<ITimeLineMarkerData>> rows;
    // The counted copies keep each row's data alive through its own deletion, whatever the
    // callbacks let go of.
    for (const Row& r : m_rows)
        rows.push_back(r.data);
    for (const CountedRef<ITimeLineMarkerData>& data : rows) {
        if (data->IsGroupFlag2())
            continue;
        data->Refresh();
        // The markers are gathered before the first is deleted, because a deletion may change the
        // list the walk is going through.
        std::vector<TimeLineMarker> selected;
        ForMarkers(data.Get(), [&](const TimeLineMarker& m) {
            if (m.selected)
                selected.push_back(m);
            return true;
        });
        for (const TimeLineMarker& m : selected)
            data->DeleteMarker(m);
    }
    m_deleting = false;
    // The flag is already cleared, so RemoveRow really erases now. Taking the queue out first
    // leaves it empty for the next deletion.
    for (ITimeLineMarkerData* gone : std::exchange(m_removeLater, {}))
        RemoveRow(gone);
    m_currentValid = false;
    const int32_t cursor = m_range->GetCursor();
    ForListeners([&](CTimeLineCtrlListener* l) { l->OnKeyframesDeleted(cursor); });
    RedrawAll();
}

// Looks for a starting point in two ways. The first row with a selected marker steps on from that
// marker, and only if no row has one does the search start at the cursor. A hit becomes the
// current marker and draws the cursor to it.
void CTimeLineMarkerCtrl::StepKeyframe(bool next) {
    if (!m_range)
        return;
    bool walked = false, found = false;
    TimeLineMarker target;
    for (Row& r : m_rows) {
        ITimeLineMarkerData* data = r.data.Get();
        data->Refresh();
        TimeLineMarker selected;
        bool any = false;
        ForMarkers(data, [&](const TimeLineMarker& m) {
            if (!m.selected)
                return true;
            selected = m;
            any = true;
            return false;
        });
        if (!any)
            continue;
        // Set even when the step fails, so that at the end of a row the search from the cursor
        // does not start and jump into another row.
        walked = true;
        // Clears the row first so that just the marker stepped to ends up selected. The old
        // marker's record was copied above, which allows it to be selected again when there is no
        // further one.
        data->DeselectAll();
        found = next ? data->SelectNext(&target, selected.position)
                     : data->SelectPrevious(&target, selected.position);
        if (!found)
            data->SelectAt(&selected); // the end of the row: the marker stays selected
        break;
    }
    if (!walked) {
        const int32_t from = m_range->TimelineToSource(m_range->GetCursor());
        // Rows are tried in order and the first that finds a marker wins, even if a later row has
        // one nearer to the cursor.
        for (Row& r : m_rows)
            if (r.data->IsCursorNavigation() &&
                (next ? r.data->SelectNext(&target, from) : r.data->SelectPrevious(&target, from))) {
                found = true;
                break;
            }
    }
    if (found) {
        m_current = target.position;
        m_currentValid = true;
        m_range->SetCursor(m_range->SourceToTimeline(target.position), true);
    }
    RedrawAll();
}

LRESULT CTimeLineMarkerCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The casts to short keep the sign. During a capture the mouse can be left of the strip, and x
    // = -5 arrives as 65531, which would otherwise count as far to the right.
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        // Drawn off the screen, copied at the end.
        HDC memory = ::CreateCompatibleDC(dc);
        HBITMAP bitmap = ::CreateCompatibleBitmap(dc, client.right, client.bottom);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        Render(memory, m_fromCache);
        ::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the erasing as done, since the paint covers the whole client area in one copy.
        // Letting the system erase first would make the strip flicker.
        return 1;
    case WM_LBUTTONDOWN:
        OnButtonDown(p, (wParam & MK_CONTROL) != 0);
        break;
    case WM_MOUSEMOVE:
        OnMove(p);
        break;
    case WM_LBUTTONUP:
        OnButtonUp(p);
        break;
    case WM_LBUTTONDBLCLK:
        // Each enabled row gets the double click and decides for itself whether it concerns one of
        // its markers.
        for (Row& r : m_rows) {
            TimeLineMarker m;
            if (r.data->IsEnabled())
                r.data->DoubleClick(&m, p, r.geometry);
        }
        break;
    case WM_SIZE:
        Layout();
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- The control ----

IMPLEMENT_DYNAMIC(CTimeLineCtrl, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(CTimeLineCtrl, CWOXRuvi_BeautyDialog)
ON_WM_DESTROY()
ON_NOTIFY_EX(TTN_NEEDTEXT, 0, &CTimeLineCtrl::OnToolTipNeedText)
END_MESSAGE_MAP()

CTimeLineCtrl::CTimeLineCtrl() {
    // The template has to be registered before Create asks for it by number. The strip is given
    // the address of the listener set, so listeners added to the set later are heard as well.
    RegisterTimeLineTemplate();
    m_strip.SetListeners(&m_listenerSet);
}

CTimeLineCtrl::~CTimeLineCtrl() {
    // The strip and its rows hold plain pointers to the range this control owns. The row data is
    // counted and can outlive the control, so the pointer is taken from it before the range goes.
    m_strip.SetRangeObject(nullptr);
    m_listenerSet.clear();
}

BOOL CTimeLineCtrl::Create(UINT templateId, CWnd* parent) {
    return CreateModeless(templateId, parent);
}

// Bit 0x20 stops a click on a marker from moving the cursor. ApplyVisibility reads further bits:
// 0x3 for the strip, 0x4 for the keyframe buttons and 0x40 for the zoom controls, so 0x45 shows
// all three. A style set before the window exists is kept and applied in OnInitDialog.
void CTimeLineCtrl::SetStyle(uint32_t style) {
    m_style = style;
    m_strip.SetFlags(easyfx::StripFlagsForStyle(style));
    m_strip.SetMode(easyfx::StripModeForStyle(style));
    m_strip.SetMarkerClickMovesCursor(!(style & 0x20));
    if (GetSafeHwnd())
        ApplyVisibility();
}

bool CTimeLineCtrl::AddRow(CountedRef<ITimeLineMarkerData> data, int32_t height) {
    if (!data)
        return false;
    data->SetRangeObject(m_range.get());
    m_strip.AddRow(std::move(data), height);
    return true;
}

void CTimeLineCtrl::SetRangeObject(std::unique_ptr<IRangeObject> range) {
    // The strip must get the new range first, because the next line destroys the old one. In the
    // other order the strip and its rows would point to a deleted object for a moment.
    m_strip.SetRangeObject(range.get());
    m_range = std::move(range);
    if (m_range) {
        // Remembers the limits the strip was just set up with, so the next CheckRangeChanged does
        // not take them for a change and reset the zoom.
        m_seen[0] = m_range->GetTimelineStart();
        m_seen[1] = m_range->GetTimelineEnd();
        m_seen[2] = m_range->GetMarkerStart();
        m_seen[3] = m_range->GetMarkerEnd();
    }
    EnableButtons();
    m_strip.RedrawAll();
}

void CTimeLineCtrl::EnableButtons() {
    if (!GetSafeHwnd())
        return;
    for (UINT id : {6888u, 6889u, 6890u, 6891u, 402u, 405u, 407u, 584u, 406u})
        if (CWnd* c = GetDlgItem(int(id)))
            c->EnableWindow(m_range != nullptr);
}

CWOX_Fader* CTimeLineCtrl::Fader() const {
    if (!GetSafeHwnd())
        return nullptr;
    // A handle with no permanent window object, or with one of another class, gives null here.
    // Callers therefore test the result.
    return DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, int(IDC_ZOOM_FADER))));
}

void CTimeLineCtrl::ApplyVisibility() {
    const auto show = [&](std::initializer_list<UINT> ids, bool visible) {
        for (UINT id : ids)
            if (CWnd* c = GetDlgItem(int(id)))
                c->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    };
    const bool keys = (m_style & 0x4) != 0, zoom = (m_style & 0x40) != 0;
    show({6888, 6889, 6890, 6891, 402}, keys && !m_hidden);
    // These two controls are only hidden here. Nothing in this method shows them, so with the
    // keyframe bit set they keep the state they have.
    if (!keys)
        show({7031, 8064}, false);
    show({405, 407, 406, IDC_ZOOM_FADER}, zoom && !m_hidden);
    if (m_strip.GetSafeHwnd())
        m_strip.ShowWindow((m_style & 0x3) && !m_hidden ? SW_SHOW : SW_HIDE);
}

void CTimeLineCtrl::SetControlsHidden(bool hidden) {
    m_hidden = hidden;
    if (GetSafeHwnd())
        ApplyVisibility();
}

void CTimeLineCtrl::OnDescriptionLoaded(const CWOX_Sender& sender, CWOXIniFileReader* description,
                                        CWOXControlTemplateCacheEntry* controlTemplates,
                                        CWOXControlTemplateCacheEntry* dialogControlTemplates) {
    CWOXRuvi_BeautyDialog::OnDescriptionLoaded(sender, description, controlTemplates, dialogControlTemplates);
    if (!description)
        return;
    // The dialog's own templates go first, because the picture search stops at the first set that
    // knows a name.
    m_strip.ApplySkin(description, dialogControlTemplates, controlTemplates);
    m_strip.SetBackgroundColour(
        ReadColorFromIni(description, kSkinEntry, "background.color", RGB(38, 44, 56)));
    RECT place = m_stripPlace;
    if (ReadTemplateRect(description, kSkinEntry, "rect", &place)) {
        m_stripPlace = place;
        m_stripPlaced = true;
    }
}

BOOL CTimeLineCtrl::OnInitDialog() {
    const BOOL result = CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!LoadEasyFxDescription(*this, "CTimeLineCtrl.ini", true))
        return result;
    // The strip is made only when the description gave it a rectangle, and only once. It has to
    // come after the description is loaded, which is where that rectangle is read.
    if (m_stripPlaced && !m_strip.GetSafeHwnd())
        m_strip.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, m_stripPlace.left, m_stripPlace.top,
                         m_stripPlace.right - m_stripPlace.left, m_stripPlace.bottom - m_stripPlace.top,
                         m_hWnd, HMENU(UINT_PTR(IDC_STRIP)));
    if (CWOX_Fader* f = Fader()) {
        f->SetRange(0, 100, 50);
        f->SetPos(50, false, false);
        // The flag keeps the control from being registered twice with the fader. OnDestroy clears
        // it, so a window made anew registers again.
        if (!m_faderListened) {
            f->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
            m_faderListened = true;
        }
    }
    if (m_toolTip.Create(this, 0, "TT_DEFAULT_STYLE")) {
        m_toolTip.SetDlgCtrlID(6147);
        m_toolTip.SetDelayTime(TTDT_INITIAL, 50);
        EnableToolTips(TRUE);
    }
    // Applies the stored style a second time, as the buttons, the fader and the strip did not
    // exist when it may have been set before.
    SetStyle(m_style);
    EnableButtons();
    return result;
}

BOOL CTimeLineCtrl::OnToolTipNeedText(UINT, NMHDR* header, LRESULT* result) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    // Only with this flag is idFrom a window handle, which the code below turns into a control
    // number. Other requests are left unanswered.
    if (!(info->uFlags & TTF_IDISHWND))
        return FALSE;
    std::string text;
    if (!GetToolTipText(text, UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)))))
        return FALSE;
    // The tool tip reads the text after this method has returned, so it is copied out of the local
    // string into a member. The copy is cut to the buffer and stays terminated.
    lstrcpynA(m_tipBuffer, text.c_str(), sizeof m_tipBuffer);
    info->lpszText = m_tipBuffer;
    *result = 0;
    return TRUE;
}

void CTimeLineCtrl::OnDestroy() {
    // The parent receives this message while its child windows still exist, so the fader can still
    // be reached to remove the listener.
    if (CWOX_Fader* f = Fader(); f && m_faderListened)
        f->GetListeners().RemoveListener(static_cast<CWOX_FaderListener*>(this));
    m_faderListened = false;
    CWOXRuvi_BeautyDialog::OnDestroy();
}

bool CTimeLineCtrl::GetToolTipText(std::string& text, UINT controlId) {
    text.clear();
    for (const ToolTip& t : kToolTips)
        if (t.control == controlId)
            text = WrapToolTipText(LoadResText(t.text).substr(0, 255));
    return !text.empty();
}

void CTimeLineCtrl::CheckRangeChanged() {
    if (!m_range)
        return;
    const int32_t now[4] = {m_range->GetTimelineStart(), m_range->GetTimelineEnd(), m_range->GetMarkerStart(),
                            m_range->GetMarkerEnd()};
    // The range object may change its limits without telling anyone, so they are compared with the
    // ones last seen. A difference sets the same range again, which makes the strip and its rows
    // show the full new length and drops any zoom.
    if (!std::equal(now, now + 4, m_seen)) {
        m_strip.SetRangeObject(m_range.get());
        m_strip.RedrawFromCache();
        m_strip.RedrawAll();
    }
    std::copy(now, now + 4, m_seen);
}

void CTimeLineCtrl::UpdateAll() {
    CheckRangeChanged();
    for (int i = 0; i < m_strip.RowCount(); ++i)
        m_strip.RowData(i)->Refresh();
    m_strip.RedrawAll();
}

BOOL CTimeLineCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Without a range the buttons have nothing to act on, so their clicks go to the base class
    // like every other notification.
    if (HIWORD(wParam) != BN_CLICKED || !m_range)
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_SET_KEYFRAME:
        m_strip.SetKeyframeAtCursor();
        return TRUE;
    case IDC_DELETE_KEYFRAME:
        m_strip.DeleteSelectedKeyframes();
        return TRUE;
    case IDC_PREVIOUS_KEYFRAME:
    case IDC_NEXT_KEYFRAME:
        m_strip.StepKeyframe(LOWORD(wParam) == IDC_NEXT_KEYFRAME);
        return TRUE;
    case IDC_RESET_ALL:
        // The reset itself is left to the listeners. The redraw comes after them so that it shows
        // their result.
        for (CTimeLineCtrlListener* l : m_listenerSet)
            l->OnResetAll();
        m_strip.RedrawAll();
        return TRUE;
    default:
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }
}

void CTimeLineCtrl::OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) {
    if (!byUser || sender.GetId() != IDC_ZOOM_FADER)
        return;
    // The fader moves the visible part and leaves its size alone: the zoom is read back and set
    // again, and position 25 becomes offset 0.25. The divisor is a floating-point number, since
    // whole-number division would leave just 0 or 1.
    const double zoom = m_strip.GetZoom(), offset = position / 100.0;
    // No redraw yet, as the listeners hear of the new offset first and one redraw at the end is
    // enough.
    m_strip.SetZoom(zoom, offset, false);
    for (CTimeLineCtrlListener* l : m_listenerSet)
        l->OnZoomChanged(zoom, offset);
    m_strip.RedrawAll();
}

bool CTimeLineCtrl::OnKey(UINT key) {
    if (!m_range || (key != VK_HOME && key != VK_END && key != VK_LEFT && key != VK_RIGHT))
        return false;
    ProjektInfo* arrangement =
        m_range->GetArrangement() ? m_range->GetArrangement() : GetCurrentArrangement();
    const int32_t frame = int32_t(VipFramesToSamples(arrangement, 1.0));
    int32_t to = m_range->GetCursor();
    switch (key) {
    case VK_HOME:
        to = m_range->GetTimelineStart();
        break;
    case VK_END:
        // The end of the range is exclusive, so End stops one frame short of it and the last frame
        // is shown. With an end of 480000 and a frame of 1920 samples, the cursor goes to 478080.
        to = m_range->GetTimelineEnd() - frame;
        break;
    case VK_LEFT:
        to -= frame;
        break;
    default:
        to += frame;
        break;
    }
    m_range->SetCursor(to, true);
    // Only the cursor has moved, so the kept picture of the rows will do. That keeps a held arrow
    // key from redrawing every marker at each step.
    m_strip.RedrawFromCache();
    return true;
}

BOOL CTimeLineCtrl::PreTranslateMessage(MSG* msg) {
    // Sees the keys before the base class does, so the arrows move the cursor even when a button
    // of this control or the strip has the focus. Keys meant for other windows, and keys OnKey
    // does not take, go on to the base class.
    if (msg && msg->message == WM_KEYDOWN && GetSafeHwnd() &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)) && OnKey(UINT(msg->wParam)))
        return TRUE;
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}
