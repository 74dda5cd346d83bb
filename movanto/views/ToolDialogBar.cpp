/*
 * Paints the skin of the tool bars and the work text shown on them, and supplies the hooks through
 * which the main frame makes, switches and destroys its main bar. COldWorkDisplay keeps two layers
 * of the window's client size: the skin painted once per size, and a composed layer made of that
 * copy plus the text. SetWorkBackground comes first, then ReadStatusRect, which scales with the
 * bitmap size and bands it stored, then PlaceTextArea, which turns the result into the text
 * rectangle. m_composed tells whether the composed layer is current; a new text or text area
 * clears it, and the next paint rebuilds the layer. CWOXGUIToolBar draws into the window of the
 * tool dialog that fills it, not into its own.
 */
#include "views/ToolDialogBar.h"

#include "views/ToolDialog.h"

#include "core/Logger.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameServices.h"
#include "core/ProgramOptionBits.h"
#include "views/ToolDialogNames.h"
#include "core/AppServices.h"

#include "WOXRuviBeautyDialog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// One switch for the whole process: while it is set, SetWorkText stores the text of whichever
// display it is called on but does not draw it at once.
std::atomic<bool> g_holdUpdates{false};

constexpr COLORREF kWorkTextColour = RGB(232, 236, 240);
constexpr COLORREF kWorkMarkColour = RGB(84, 170, 176);
constexpr COLORREF kWorkFrameColour = RGB(120, 128, 140);
constexpr size_t kMaxWorkText = 1023;
constexpr UINT kMainLedId = 7055; // the main frame answers this control's tip itself

// One axis of the slicing: up to three source spans and where they go.
struct Span {
    // Source offsets are relative to the bitmap, destination offsets are coordinates of the target
    // DC. Equal lengths mean the span is copied without stretching.
    int src, srcLength, dst, dstLength;
};

// Fills out, which must have room for three spans, and returns how many were written. The outer
// bands keep their size and the middle takes up the difference. With a source of 100, bands 10 and
// 20 and a target of 300 at 0, the spans are 10 to 10, 70 to 270 and 20 to 20, the last starting
// at 280.
int Slices(int srcLength, int dstStart, int dstLength, bool slice, int low, int high, Span* out) {
    // A band pair not smaller than the bitmap, or not fitting the area, is not sliced.
    if (!slice || low < 0 || high < 0 || low + high >= srcLength || low + high > dstLength || low + high == 0) {
        out[0] = {0, srcLength, dstStart, dstLength};
        return 1;
    }
    int n = 0;
    if (low > 0)
        out[n++] = {0, low, dstStart, low};
    // The middle length is at least 0 in the target, and is 0 when the two bands fill the area
    // exactly; the painter skips such a span.
    out[n++] = {low, srcLength - low - high, dstStart + low, dstLength - low - high};
    if (high > 0)
        out[n++] = {srcLength - high, high, dstStart + dstLength - high, high};
    return n;
}

} // namespace

// Tiling wins over slicing and ignores the bands. Without the tile flag each axis is sliced on its
// own, so the result is between one and nine pieces; with no slice flag the whole bitmap is
// stretched over the area.
void PaintSkinBackground(HDC dst, const RECT& area, HDC src, int srcWidth, int srcHeight, DWORD flags,
                         const TSkinBands& bands) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (!dst || !src || srcWidth <= 0 || srcHeight <= 0 || width <= 0 || height <= 0)
        return;
    if (flags & WORKBKG_TILE) {
        // The last column and row are cut to what is left, so nothing is drawn outside the area: a
        // bitmap 100 wide over 250 gives pieces of 100, 100 and 50.
        for (int y = area.top; y < area.bottom; y += srcHeight)
            for (int x = area.left; x < area.right; x += srcWidth)
                BitBlt(dst, x, y, std::min(srcWidth, int(area.right) - x), std::min(srcHeight, int(area.bottom) - y),
                       src, 0, 0, SRCCOPY);
        return;
    }
    Span xs[3], ys[3];
    const int nx = Slices(srcWidth, area.left, width, (flags & WORKBKG_SLICE_HORIZONTAL) != 0, bands.left,
                          bands.right, xs);
    const int ny = Slices(srcHeight, area.top, height, (flags & WORKBKG_SLICE_VERTICAL) != 0, bands.top,
                          bands.bottom, ys);
    const int oldMode = SetStretchBltMode(dst, HALFTONE);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            if (xs[i].dstLength <= 0 || ys[j].dstLength <= 0 || xs[i].srcLength <= 0 || ys[j].srcLength <= 0)
                continue;
            // Pieces that keep their size in both directions, such as the four corners, are copied
            // pixel for pixel; only the others are stretched.
            if (xs[i].dstLength == xs[i].srcLength && ys[j].dstLength == ys[j].srcLength)
                BitBlt(dst, xs[i].dst, ys[j].dst, xs[i].dstLength, ys[j].dstLength, src, xs[i].src, ys[j].src,
                       SRCCOPY);
            else
                StretchBlt(dst, xs[i].dst, ys[j].dst, xs[i].dstLength, ys[j].dstLength, src, xs[i].src, ys[j].src,
                           xs[i].srcLength, ys[j].srcLength, SRCCOPY);
        }
    SetStretchBltMode(dst, oldMode);
}

// ---- the work display ----

COldWorkDisplay::~COldWorkDisplay() {
    // The bitmap goes together with its DC. The font is made on first use in PaintWorkText, which
    // selects it out again after drawing, so it can be deleted here.
    FreeWorkBitmap();
    if (m_font)
        DeleteObject(m_font);
}

void COldWorkDisplay::HoldWorkDisplayUpdates(bool hold) {
    // Lifting the hold does not repaint; a text set meanwhile appears with the next paint.
    g_holdUpdates.store(hold);
}

void COldWorkDisplay::FreeWorkBitmap() {
    if (m_bitmapDc) {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // first. The members are cleared afterwards, which makes a second call harmless.
        SelectObject(m_bitmapDc, m_bitmapOld);
        DeleteDC(m_bitmapDc);
        m_bitmapDc = nullptr;
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_bitmapWidth = m_bitmapHeight = 0;
}

void COldWorkDisplay::SetWorkBackground(HBITMAP bitmap, const char* section, DWORD flags, const TSkinBands& bands,
                                        float scaleX, float scaleY) {
    // The display owns the bitmap from this call on and deletes it even when it turns out
    // unusable. The previous bitmap is freed first, so the one already held must not be passed
    // again.
    FreeWorkBitmap();
    m_section = section && *section ? section : "MAINFRAME";
    m_flags = flags;
    m_bands = bands;
    m_scaleX = scaleX > 0 ? scaleX : 1.0f;
    m_scaleY = scaleY > 0 ? scaleY : 1.0f;
    // Releasing the layers and emptying their rectangle makes EnsureLayers rebuild them, and that
    // also clears m_composed.
    m_layer.Release();
    m_background.Release();
    m_layerRect.SetRectEmpty();
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) {
        if (bitmap)
            DeleteObject(bitmap);
        return;
    }
    m_bitmap = bitmap;
    m_bitmapWidth = info.bmWidth;
    m_bitmapHeight = info.bmHeight;
    m_bitmapDc = CreateCompatibleDC(nullptr);
    m_bitmapOld = SelectObject(m_bitmapDc, m_bitmap);
}

namespace {
// A coordinate inside the unscaled bands stays; the rest scales so that the bitmap's scaled size
// less the bands fills what the bands leave.
int ScaleCoordinate(int c, int size, int low, int high, float factor) {
    // Without a bitmap size, or when the bands take up the whole bitmap, there is no middle to
    // stretch and the coordinate is simply scaled and rounded.
    const int bands = low + high;
    if (size <= 0 || bands >= size)
        return static_cast<int>(c * factor + 0.5f);
    if (c <= low)
        return c;
    // In the far band the distance to the far edge is kept: with size 100, high band 20 and factor
    // 2, coordinate 90 becomes 190, still 10 from the edge.
    if (c >= size - high)
        return c + static_cast<int>(size * factor + 0.5f) - size;
    // The middle gets its own factor so that it meets both bands without a gap. With size 100,
    // bands 10 and 20 and factor 2 it is 170 / 70, so coordinate 45 becomes 10 + 85 = 95.
    const double k = (size * factor - bands) / static_cast<double>(size - bands);
    return low + static_cast<int>((c - low) * k + 0.5);
}
} // namespace

BOOL COldWorkDisplay::ReadStatusRect(const char* skinIni, int screenSizeIndex) {
    if (!skinIni)
        return FALSE;
    // Screen sizes 1 and 2 have sections of their own; any other index uses the section given to
    // SetWorkBackground.
    std::string section = m_section;
    if (screenSizeIndex == 1)
        section = "MAINFRAME_800x600";
    else if (screenSizeIndex == 2)
        section = "MAINFRAME_1280x1024";
    char text[128] = {};
    GetPrivateProfileStringA(section.c_str(), "STATUSBAR", "", text, sizeof text, skinIni);
    int l = 0, t = 0, r = 0, b = 0;
    // All four numbers are needed, with or without spaces around the commas. Otherwise both status
    // rectangles keep their earlier values.
    if (std::sscanf(text, "%d , %d , %d , %d", &l, &t, &r, &b) != 4)
        return FALSE;
    m_statusRect.SetRect(l, t, r, b);
    // Bands count only on an axis that is really sliced; on the other one the whole bitmap
    // stretches, so its coordinates scale evenly.
    const bool h = (m_flags & WORKBKG_SLICE_HORIZONTAL) != 0, v = (m_flags & WORKBKG_SLICE_VERTICAL) != 0;
    const int bl = h ? m_bands.left : 0, br = h ? m_bands.right : 0, bt = v ? m_bands.top : 0,
              bb = v ? m_bands.bottom : 0;
    m_scaledStatusRect.SetRect(ScaleCoordinate(l, m_bitmapWidth, bl, br, m_scaleX),
                               ScaleCoordinate(t, m_bitmapHeight, bt, bb, m_scaleY),
                               ScaleCoordinate(r, m_bitmapWidth, bl, br, m_scaleX),
                               ScaleCoordinate(b, m_bitmapHeight, bt, bb, m_scaleY));
    return TRUE;
}

void COldWorkDisplay::PlaceTextArea(int clientWidth) {
    // The composed layer still shows the text at its old place, so it has to be made again.
    m_composed = false;
    m_textRect.left = m_scaledStatusRect.left;
    m_textRect.top = m_scaledStatusRect.top;
    // The right edge follows the window rather than the skin's rectangle: a client width of 800
    // gives 796. In a window too narrow for that, right equals left and the empty rectangle
    // suppresses the text.
    m_textRect.right = std::max<int>(m_textRect.left, clientWidth - 4);
    m_textRect.bottom = m_scaledStatusRect.bottom;
}

// Readies both layers for the current client size and returns false when there is no window, no
// client area or no layer DC. Painting methods call it before they look at m_composed, because a
// rebuild clears that flag.
bool COldWorkDisplay::EnsureLayers() {
    HWND window = WorkWindow();
    if (!window || !::IsWindow(window))
        return false;
    CRect client;
    ::GetClientRect(window, &client);
    if (client.IsRectEmpty())
        return false;
    if (m_layer.IsReady() && m_background.IsReady() && m_layerRect == client)
        return true;
    HDC windowDc = ::GetDC(window);
    m_layer.Recreate(windowDc, client);
    m_background.Recreate(windowDc, client);
    ::ReleaseDC(window, windowDc);
    m_layerRect = client;
    m_composed = false;
    HDC copy = m_background.GetLayerDC();
    if (!copy || !m_layer.GetLayerDC())
        return false;
    // The background is painted once per size into the layer's own copy.
    if (!PaintSkin(copy, m_layerRect)) {
        // Without a skin bitmap the copy gets the system's button face colour, so the text still
        // has a defined background.
        HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        FillRect(copy, &m_layerRect, brush);
        DeleteObject(brush);
    }
    return true;
}

// Starts from a fresh background each time, so whatever was drawn in the layer before is lost. The
// DC belongs to the layer: the caller must not release or delete it.
HDC COldWorkDisplay::GetWorkDC(bool withText) {
    if (!EnsureLayers())
        return nullptr;
    HDC dc = m_layer.GetLayerDC();
    PaintWorkBackground(dc, false);
    if (withText)
        PaintWorkText(dc);
    // A layer handed out without text counts as not composed, so the next paint puts the text
    // back.
    m_composed = withText;
    return dc;
}

bool COldWorkDisplay::PaintComposed(HDC dc) {
    // False without a skin bitmap lets the erase handler fall back to the default background.
    if (!m_bitmapDc || !dc || !EnsureLayers())
        return false;
    HDC layer = m_composed ? m_layer.GetLayerDC() : GetWorkDC(true);
    return layer && BitBlt(dc, 0, 0, m_layerRect.Width(), m_layerRect.Height(), layer, 0, 0, SRCCOPY) != FALSE;
}

// Nothing to give back, since the layer keeps its DC between paints.
void COldWorkDisplay::ReleaseWorkDC(HDC) {}

bool COldWorkDisplay::PaintSkin(HDC dc, const RECT& area) const {
    if (!m_bitmapDc)
        return false;
    PaintSkinBackground(dc, area, m_bitmapDc, m_bitmapWidth, m_bitmapHeight, m_flags, m_bands);
    return true;
}

bool COldWorkDisplay::LoadToolBarSkin(int screenSizeIndex) {
    const std::string folder = CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr);
    const std::string ini = folder + kToolBarSkinFile;
    const char* section = "MAINFRAME";
    char name[MAX_PATH] = {}, bands[64] = {};
    GetPrivateProfileStringA(section, "BITMAP", "", name, sizeof name, ini.c_str());
    GetPrivateProfileStringA(section, "BANDS", "", bands, sizeof bands, ini.c_str());
    const DWORD flags = GetPrivateProfileIntA(section, "FLAGS", 0, ini.c_str());
    // The name is appended to the folder below, so one with a path separator or two dots is
    // refused and the bar stays without a skin bitmap.
    if (!*name || std::strpbrk(name, "/\\") || std::strstr(name, ".."))
        return false;
    const std::string bitmapPath = folder + "mainscreen/" + name;
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(LoadImageA(nullptr, bitmapPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap)
        return false;
    TSkinBands b;
    // The order in the file is top, bottom, left, right. An incomplete entry drops the numbers
    // already read and uses the default bands.
    if (std::sscanf(bands, "%d , %d , %d , %d", &b.top, &b.bottom, &b.left, &b.right) != 4)
        b = TSkinBands{};
    SetWorkBackground(bitmap, section, flags, b);
    // Must follow SetWorkBackground, whose section, bands and bitmap size it uses. Its result is
    // not checked: a skin without a status rectangle still counts as loaded.
    ReadStatusRect(ini.c_str(), screenSizeIndex);
    return true;
}

void COldWorkDisplay::PaintWorkBackground(HDC dc, bool frame) {
    if (HDC copy = m_background.GetLayerDC())
        BitBlt(dc, 0, 0, m_layerRect.Width(), m_layerRect.Height(), copy, 0, 0, SRCCOPY);
    if (frame && !m_textRect.IsRectEmpty()) {
        HBRUSH brush = CreateSolidBrush(kWorkFrameColour);
        FrameRect(dc, &m_textRect, brush);
        DeleteObject(brush);
    }
}

void COldWorkDisplay::PaintWorkText(HDC dc) {
    CRect area = m_textRect;
    // Five pixels are kept free on the left and right, so a text area of 10 pixels or less shows
    // neither mark nor text.
    area.DeflateRect(5, 0);
    if (area.IsRectEmpty() || m_text.empty())
        return;
    // The activity mark: eight short lines of decreasing length, a small triangle.
    HPEN pen = CreatePen(PS_SOLID, 1, kWorkMarkColour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const int middle = (area.top + area.bottom) / 2;
    for (int i = 0; i < 8 && area.left + i < area.right; ++i) {
        // The halves run 4, 3, 3, 2, 2, 1, 1, 0. LineTo leaves out its end point, hence the + 1
        // below, and the lines are 9, 7, 7, 5, 5, 3, 3 and 1 pixels high.
        const int half = (8 - i) / 2;
        MoveToEx(dc, area.left + i, middle - half, nullptr);
        LineTo(dc, area.left + i, middle + half + 1);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    // The font is made once and kept, so m_fontHeight has to be set before the first text is
    // drawn; a later change has no effect.
    if (!m_font)
        m_font = CreateFontA(m_fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, m_font);
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, kWorkTextColour);
    CRect text(area.left + 7, area.top, area.right, area.bottom - 1);
    DrawTextA(dc, m_text.c_str(), static_cast<int>(m_text.size()), &text,
              DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldBk);
    SelectObject(dc, oldFont);
}

void COldWorkDisplay::PaintWorkArea(HDC windowDc) {
    if (!windowDc || !EnsureLayers())
        return;
    // The composed layer stays until the text, the background or the size changes.
    HDC layer = m_composed ? m_layer.GetLayerDC() : GetWorkDC(true);
    if (!layer)
        return;
    // Only the text rectangle is copied, cut to the layer. Layer and window share the same origin,
    // so one set of coordinates serves both.
    CRect area = m_textRect;
    area.IntersectRect(area, m_layerRect);
    if (!area.IsRectEmpty())
        BitBlt(windowDc, area.left, area.top, area.Width(), area.Height(), layer, area.left, area.top, SRCCOPY);
    ReleaseWorkDC(layer);
}

void COldWorkDisplay::SetWorkText(const char* text, bool repaint) {
    m_text.assign(text ? text : "");
    if (m_text.size() > kMaxWorkText)
        m_text.resize(kMaxWorkText);
    // Cleared before the early return, so a text set without repaint, or during a hold, is still
    // picked up by the next paint.
    m_composed = false;
    HWND window = WorkWindow();
    if (!repaint || g_holdUpdates.load() || !window || !::IsWindow(window))
        return;
    HDC dc = ::GetDC(window);
    PaintWorkArea(dc);
    ::ReleaseDC(window, dc);
}

// ---- the bars ----

IMPLEMENT_DYNAMIC(CToolDialogBarBase, CDialogBar)
IMPLEMENT_DYNAMIC(CToolDialogBar, CToolDialogBarBase)
IMPLEMENT_DYNAMIC(CWOXGUIToolBar, CToolDialogBarBase)

void RegisterToolBarTemplate() {
    // The initialiser of a function-local static runs once, so the template is registered only on
    // the first call, however many bars are made.
    static const bool once = [] {
        win32::RegisterDialogTemplate(kToolBarTemplateId, ToolBarDialogTemplate());
        return true;
    }();
    (void)once;
}

BEGIN_MESSAGE_MAP(CToolDialogBar, CToolDialogBarBase)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CToolDialogBar::CToolDialogBar() = default;
CToolDialogBar::~CToolDialogBar() = default;

BOOL CToolDialogBar::CreateBar(CWnd* parent, UINT templateId, UINT style) {
    return CDialogBar::Create(parent, LOWORD(templateId), style, kToolBarControlId);
}

CSize CToolDialogBar::CalcDynamicLayout(int nLength, DWORD nMode) {
    CSize size = CDialogBar::CalcDynamicLayout(nLength, nMode);
    // A fixed width replaces the computed one; 0 or less leaves the base class's size alone.
    if (m_fixedWidth > 0)
        size.cx = m_fixedWidth;
    return size;
}

BOOL CToolDialogBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    if (!info || info->hdr.code != TTN_NEEDTEXT)
        return CToolDialogBarBase::OnNotify(wParam, lParam, pResult);
    // Only controls that ask by id.
    if (info->uFlags & TTF_IDISHWND)
        return FALSE;
    const UINT id = static_cast<UINT>(info->hdr.idFrom);
    if (id == kMainLedId) {
        // The request is passed on unchanged and the frame's answer returned. The comparison with
        // m_hWnd keeps the bar from sending the message to itself.
        HWND main = GetMainFrameHwnd();
        if (main && main != m_hWnd)
            *pResult = ::SendMessageA(main, WM_NOTIFY, wParam, lParam);
        return TRUE;
    }
    if (!ToolBarButtonTip(id, &m_tip))
        return FALSE;
    // The tool tip reads the text through this pointer after the handler has returned, so it must
    // point into a member and not a local string. The next request overwrites it.
    info->lpszText = m_tip.data();
    *pResult = 0;
    return TRUE;
}

BOOL CToolDialogBar::OnEraseBkgnd(CDC* pDC) {
    if (m_flags & WORKBKG_TRANSPARENT) {
        // The parent paints under the bar, at the bar's place.
        CWnd* parent = GetParent();
        if (!parent)
            return FALSE;
        CPoint origin(0, 0);
        // Shifts the DC's origin so that the parent can draw in its own coordinates. For a bar at
        // (0, 40) in the parent, what the parent draws at y 40 lands at y 0 of the bar. The old
        // origin is restored afterwards.
        MapWindowPoints(parent, &origin, 1);
        POINT old;
        SetWindowOrgEx(pDC->m_hDC, origin.x, origin.y, &old);
        const LRESULT r = parent->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(pDC->m_hDC), 0);
        SetWindowOrgEx(pDC->m_hDC, old.x, old.y, nullptr);
        return static_cast<BOOL>(r);
    }
    return PaintComposed(pDC->m_hDC) ? TRUE : CDialogBar::OnEraseBkgnd(pDC);
}

void CToolDialogBar::OnPaint() {
    // The erase painted the bar with its work text; a paint without erase shows the text alone.
    CPaintDC dc(this);
    // fErase is still set after BeginPaint when the erase handler returned zero, so the work area
    // is drawn here only in that case.
    if (dc.m_ps.fErase)
        PaintWorkArea(dc.m_hDC);
}

void CToolDialogBar::OnSize(UINT nType, int cx, int cy) {
    CDialogBar::OnSize(nType, cx, cy);
    // An empty rectangle means that no status area was read, and the text area is then left as it
    // is.
    if (!m_scaledStatusRect.IsRectEmpty())
        PlaceTextArea(cx);
}

void CToolDialogBar::OnLButtonDown(UINT nFlags, CPoint point) {
    if (m_flags & WORKBKG_DRAG_MAIN)
        m_drag.Begin(*this, point);
    else
        CDialogBar::OnLButtonDown(nFlags, point);
}

void CToolDialogBar::OnMouseMove(UINT nFlags, CPoint point) {
    // The window that moves is the top-level one above the bar. Move returns false when no drag
    // runs, and the message is then handled as an ordinary move.
    if (m_drag.Move(*this, m_hWnd ? ::GetAncestor(m_hWnd, GA_ROOT) : nullptr, point))
        return;
    // Outside a drag a move over the bar clears the info line.
    SetMainFrameInfoText("");
    CDialogBar::OnMouseMove(nFlags, point);
}

void CToolDialogBar::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!m_drag.End())
        CDialogBar::OnLButtonUp(nFlags, point);
}

BEGIN_MESSAGE_MAP(CWOXGUIToolBar, CToolDialogBarBase)
ON_WM_SIZE()
END_MESSAGE_MAP()

CWOXGUIToolBar::CWOXGUIToolBar() {
    m_fontHeight = -13;
}

CWOXGUIToolBar::~CWOXGUIToolBar() {
    if (m_dialog) {
        // The dialog's designer holds a pointer to this bar, so it is removed before the window is
        // destroyed and could call back. The window goes before the dialog object, which the
        // member deletes afterwards.
        m_dialog->GetDesigner().RemoveListener(this);
        if (m_dialog->GetSafeHwnd())
            m_dialog->DestroyWindow();
    }
}

bool ToolBarButtonTip(UINT command, std::string* tip) {
    const CString text = GetShortcutText(command);
    if (text.IsEmpty() || !tip)
        return false;
    const std::string all = static_cast<const char*>(text);
    // A text of two parts is split at the first line break: "Opens a file\nOpen" puts "Opens a
    // file" on the info line and "Open" in the tip. A text without a break becomes the tip and
    // leaves the info line alone.
    const size_t split = all.find('\n');
    if (split == std::string::npos) {
        *tip = all;
        return true;
    }
    SetMainFrameInfoText(all.substr(0, split).c_str());
    *tip = all.substr(split + 1);
    return true;
}

bool CWOXGUIToolBar::OnControlToolTipText(const CWOX_Sender&, const char* name, WOXToolTipRequest* request) {
    if (!request)
        return false;
    // The control's name is tried first; only when the table has no id for it is the id taken from
    // the window handle in the request.
    UINT id = FindMainScreenNameId(name);
    if (!id && request->uToolId)
        id = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(request->uToolId)));
    return id != 0 && ToolBarButtonTip(id, &request->strText);
}

HWND CWOXGUIToolBar::WorkWindow() const {
    return m_dialog ? m_dialog->GetSafeHwnd() : nullptr;
}

BOOL CWOXGUIToolBar::CreateBar(CWnd* parent, UINT style, const char* description) {
    RegisterToolBarTemplate();
    // The style decides the dialog class: top bar with a bottom border, or bottom bar with a top
    // border. Any other combination is refused before a window is made.
    const DWORD edges = style & 0xAA00u;
    std::unique_ptr<CToolDialogBase> dialog;
    if (edges == (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM))
        dialog = std::make_unique<CToolDialogTop>();
    else if (edges == (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP))
        dialog = std::make_unique<CToolDialogBottom>();
    if (!dialog)
        return FALSE;
    // The bar's window must exist before the dialog, which is its child. Size messages may arrive
    // while m_dialog is still null, which is why the size and layout handlers test it.
    if (!CDialogBar::Create(parent, kToolBarTemplateId, style, kToolBarControlId))
        return FALSE;
    if (!dialog->CreateToolDialog(this, description)) {
        // No description: no bar; the frame goes on without it.
        DestroyWindow();
        return FALSE;
    }
    dialog->SetWorkDisplay(this);
    dialog->GetDesigner().AddListener(this);
    // The program's tool-tip option decides for the bar and its dialog.
    const BOOL tips = (ProgramOptionWord & PROGRAM_OPTION_TOOLTIPS) != 0;
    EnableToolTips(tips);
    dialog->EnableToolTips(tips);
    m_dialog = std::move(dialog);
    if (LoadToolBarSkin()) {
        CRect client;
        GetClientRect(&client);
        PlaceTextArea(client.Width());
    }
    // The described height becomes the bar's default height; without one the height from the
    // template stays.
    if (m_dialog->GetDescribedHeight() > 0)
        m_sizeDefault.cy = m_dialog->GetDescribedHeight();
    return TRUE;
}

BOOL CWOXGUIToolBar::SetDisplayMode(const char* description) {
    if (!m_dialog)
        return FALSE;
    // When the new description cannot be loaded the layout is still renewed, and FALSE is returned
    // to the caller.
    const BOOL loaded = m_dialog->SetDescription(description);
    if (m_dialog->GetDescribedHeight() > 0)
        m_sizeDefault.cy = m_dialog->GetDescribedHeight();
    // The frame asks the bar for its height only during a layout, so a description of another
    // height needs this call to take effect.
    if (CFrameWnd* frame = GetParentFrame())
        frame->RecalcLayout();
    return loaded;
}

CSize CWOXGUIToolBar::CalcDynamicLayout(int nLength, DWORD nMode) {
    CSize size = CDialogBar::CalcDynamicLayout(nLength, nMode);
    if (m_dialog && m_dialog->GetDescribedHeight() > 0)
        size.cy = m_dialog->GetDescribedHeight();
    return size;
}

void CWOXGUIToolBar::OnSize(UINT nType, int cx, int cy) {
    CDialogBar::OnSize(nType, cx, cy);
    // Keeps the dialog as large as the bar, so the work display, which is drawn in the dialog,
    // covers the whole bar.
    if (m_dialog && m_dialog->GetSafeHwnd())
        m_dialog->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!m_scaledStatusRect.IsRectEmpty())
        PlaceTextArea(cx);
}

void CWOXGUIToolBar::PaintWorkDisplay() {
    HWND window = WorkWindow();
    if (!window)
        return;
    HDC dc = ::GetDC(window);
    PaintWorkArea(dc);
    ::ReleaseDC(window, dc);
}

namespace {

CWnd* CreateMainToolBar(CFrameWnd* frame, int screenMode) {
    auto bar = std::make_unique<CWOXGUIToolBar>();
    if (!frame || !bar->CreateBar(frame, WS_VISIBLE | CBRS_TOP, GetToolDialogDescription(screenMode))) {
        GlobalLogPrintfOwnLevel("main frame: no tool bar description %s; the frame has no tool bar",
                                GetToolDialogDescription(screenMode));
        return nullptr;
    }
    // Ownership passes to the caller as a plain pointer, to be given back through
    // DestroyMainToolBar. On failure the unique_ptr has already deleted the bar and the frame gets
    // null.
    return bar.release();
}

void SetMainToolBarScreen(CWnd* bar, int screenMode) {
    // A null pointer or a bar of another class gives null here and is ignored.
    if (auto* tools = DYNAMIC_DOWNCAST(CWOXGUIToolBar, bar))
        tools->SetDisplayMode(GetToolDialogDescription(screenMode));
}

void DestroyMainToolBar(CWnd* bar) {
    auto* tools = DYNAMIC_DOWNCAST(CWOXGUIToolBar, bar);
    if (!tools)
        return;
    // Destroying the window takes the child dialog's window with it; the bar object is deleted
    // only after that.
    if (tools->GetSafeHwnd())
        tools->DestroyWindow();
    delete tools;
}

// The frame is given the address of this table, not a function at a time, so it has to exist as
// long as the hooks are installed; at namespace scope it does.
const TMainFrameToolBarHooks kMainToolBarHooks{&CreateMainToolBar, &SetMainToolBarScreen, &DestroyMainToolBar};

} // namespace

void InstallMainFrameToolBars() {
    SetMainFrameToolBarHooks(&kMainToolBarHooks);
}

void RemoveMainFrameToolBars() {
    SetMainFrameToolBarHooks(nullptr);
}
