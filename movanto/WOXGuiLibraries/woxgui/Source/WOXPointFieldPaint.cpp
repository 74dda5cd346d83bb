// The point field's painting: every paint renders the whole field off screen in stages and
// copies it to the window; in layered mode each stage is captured into its own layer with its
// own alpha and the layers are composed in the configured order.
#include "WOXPointField.h"

#include <algorithm>
#include <cstring>

// Red is the low byte of a COLORREF, so the mask keeps the rest and the sum goes into the cleared
// byte: red 100 gives 200, red 200 stops at 255 instead of carrying into green.
COLORREF PointFieldInfoPenColor(COLORREF back) {
    const unsigned red = std::min(255u, unsigned(GetRValue(back)) + 100u);
    return (back & 0xFFFFFF00u) | red;
}

// The field keeps its own copy, so the caller's picture may go away afterwards. m_images and
// m_hotSpots are parallel and must grow together. The size after the push is the 1-based number
// that a point stores in imageIndex.
int CWOX_PointField::AddImage(const CWOX_DIBBase& picture, POINT hotSpot) {
    if (picture.IsEmpty())
        return 0;
    auto* copy = new CWOX_DIB;
    const RECT full = picture.GetFullRect();
    if (!copy->CopyFrom(picture, &full)) {
        delete copy;
        return 0;
    }
    m_images.push_back(copy);
    m_hotSpots.push_back(hotSpot);
    return static_cast<int>(m_images.size());
}

bool CWOX_PointField::SetBackground(const CWOX_DIBBase* picture) {
    if (!picture) {
        m_background.FreeBits();
        return true;
    }
    const RECT full = picture->GetFullRect();
    // The picture is copied aside first, so an empty or failing one leaves the present background
    // in place.
    CWOX_DIB copy;
    if (picture->IsEmpty() || !copy.CopyFrom(*picture, &full))
        return false;
    m_background = copy;
    return true;
}

void CWOX_PointField::SetInfoColors(COLORREF back, COLORREF text) {
    m_infoBackColor = back;
    m_infoTextColor = text;
}

bool CWOX_PointField::SetPointAlpha(int32_t alpha) {
    if (alpha < -1 || alpha > 255)
        return false;
    m_pointAlpha = alpha;
    return true;
}

// Five different codes out of five possible ones means that each occurs once. The first must be 1
// because Compose uses that stage as its base and starts blending at the second entry.
// m_stageOrder is written only after every entry has passed.
bool CWOX_PointField::SetStageOrder(const int32_t order[5]) {
    if (!order || order[0] != 1)
        return false;
    int seen = 0;
    for (int i = 0; i < 5; ++i) {
        const int code = order[i];
        if (code != 1 && code != 2 && code != 4 && code != 8 && code != 16)
            return false;
        // The codes are single bits, so the mask of codes seen so far shows a repeated one.
        if (seen & code)
            return false;
        seen |= code;
    }
    std::copy(order, order + 5, m_stageOrder);
    return true;
}

// Turns a stage's bit into its index in the stage layers, the stage alphas and the extra layers;
// -1 stands for an unknown code.
int CWOX_PointField::StageSlot(int stageCode) const {
    switch (stageCode) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    default: return -1;
    }
}

bool CWOX_PointField::SetStageAlpha(int stageCode, uint8_t alpha) {
    const int slot = StageSlot(stageCode);
    if (slot < 0)
        return false;
    m_stageAlpha[slot] = alpha;
    return true;
}

void CWOX_PointField::SetClipRegion(HRGN region) {
    // The field owns the region it holds. Deleting it here is possible because SelectClipRgn works
    // with a copy, so the canvas never holds this handle.
    if (m_clipRegion)
        DeleteObject(m_clipRegion);
    m_clipRegion = region;
}

// Does its work once, at the first paint with a usable size. While the client area is still empty,
// m_gdiReady stays 0 and the next paint tries again.
void CWOX_PointField::EnsureCanvas(HDC paintDc) {
    if (m_gdiReady)
        return;
    if (m_canvasRect.right <= m_canvasRect.left || m_canvasRect.bottom <= m_canvasRect.top) {
        CRect client(0, 0, 0, 0);
        if (GetSafeHwnd())
            GetClientRect(&client);
        m_canvasRect = client;
    }
    if (m_layerRect.right <= m_layerRect.left || m_layerRect.bottom <= m_layerRect.top)
        m_layerRect = RECT{0, 0, m_canvasRect.right - m_canvasRect.left, m_canvasRect.bottom - m_canvasRect.top};
    const int width = m_canvasRect.right - m_canvasRect.left;
    const int height = m_canvasRect.bottom - m_canvasRect.top;
    if (width <= 0 || height <= 0)
        return;
    m_canvasDC = CreateCompatibleDC(paintDc);
    // A new memory DC holds a monochrome bitmap, so the canvas bitmap is matched to the paint DC
    // to get its colours.
    m_canvasBitmap = CreateCompatibleBitmap(paintDc ? paintDc : m_canvasDC, width, height);
    LOGFONTA font{};
    font.lfHeight = 12;
    std::strcpy(font.lfFaceName, "Arial");
    m_canvasFont = CreateFontIndirectA(&font);
    m_canvasBrush = CreateSolidBrush(RGB(0, 0, 0));
    m_canvasPen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    m_gdiReady = 1;
}

// Brings the canvas back to the plain background colour, at the start of a paint and, in layered
// mode, between stages, so that a layer does not pick up what an earlier stage drew.
void CWOX_PointField::Refill() {
    const RECT all{0, 0, m_canvasRect.right - m_canvasRect.left, m_canvasRect.bottom - m_canvasRect.top};
    HBRUSH brush = CreateSolidBrush(m_backgroundColor);
    FillRect(m_canvasDC, &all, brush);
    DeleteObject(brush);
}

void CWOX_PointField::Capture(int stageCode) {
    const int slot = StageSlot(stageCode);
    if (slot < 0)
        return;
    CopyIntoLayer(m_stageLayers[slot], m_canvasDC, m_stageAlpha[slot]);
}

// Captures the layer rectangle of dc into the layer, reusing its bitmap when the rectangle is the
// one it already holds.
void CWOX_PointField::CopyIntoLayer(CWOXDCLayer& layer, HDC dc, uint8_t alpha) {
    const RECT* held = layer.GetRect();
    const RECT& r = m_layerRect;
    // The bitmap is reused only for an equal rectangle, a live DC and a zero offset. Otherwise,
    // for example after SetLayerRect changed the rectangle, the layer is made anew.
    if (held && layer.GetLayerDC() && layer.GetOffset().x == 0 && layer.GetOffset().y == 0 && held->left == r.left &&
        held->top == r.top && held->right == r.right && held->bottom == r.bottom) {
        // A layer covers its rectangle's right and bottom from the origin, as a new one would.
        BitBlt(layer.GetLayerDC(), 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
        layer.SetAlpha(alpha);
        return;
    }
    layer.Recreate(dc, m_layerRect, alpha, true);
}

// Draws the visible points with one common alpha. With a blend function and no layers, the points
// are drawn opaque and the finished result is blended over a snapshot of the canvas. In layered
// mode Compose sets the alpha of the points' layer instead. Without a blend function each picture
// is drawn with the alpha itself.
void CWOX_PointField::DrawPoints() {
    const bool layered = (m_fieldFlags & WOXPF_FLG_LAYERED) != 0;
    const bool haveBlend = GetAlphaBlendProc() != nullptr;
    const uint8_t alpha = m_pointAlpha < 0 ? 255 : static_cast<uint8_t>(m_pointAlpha);
    const RECT plotArea{m_plotRect.left, m_plotRect.top, m_plotRect.right, m_plotRect.bottom};
    CWOXDCLayer under;
    const bool captured = haveBlend && alpha != 255 && !layered && plotArea.right > plotArea.left &&
                          plotArea.bottom > plotArea.top;
    if (captured)
        under.Recreate(m_canvasDC, m_layerRect, 255, true);

    // Sorting works on a copy because a point's position in m_points is its index, which the grab
    // and the callers rely on.
    std::vector<PointFieldPoint> order(m_points.begin(), m_points.begin() + GetPointCount());
    // Lower values are drawn first and so end up underneath. Equal values keep their index order;
    // reversing flips those ties too, so draw orders 0, 0, 1 give points 0, 1, 2, or 2, 1, 0
    // reversed.
    std::stable_sort(order.begin(), order.end(),
                     [](const PointFieldPoint& a, const PointFieldPoint& b) { return a.drawOrder < b.drawOrder; });
    if (m_reverseDrawOrder)
        std::reverse(order.begin(), order.end());
    const CWOX_Sender sender = Sender();
    for (const PointFieldPoint& p : order) {
        if (p.hidden)
            continue;
        const POINT at = ValueToPixel(PointFieldValue{p.x, p.y});
        // An imageIndex of 0 becomes -1 and skips the picture, but the owner and the listeners are
        // still called for the point.
        const int image = p.imageIndex - 1;
        if (image >= 0 && image < static_cast<int>(m_images.size()) && m_images[image]) {
            const CWOX_DIB& picture = *m_images[image];
            const POINT hot = m_hotSpots[image];
            // Places the hot spot on the point: a point at (50, 40) with hot spot (8, 8) has its
            // picture's corner at (42, 32). Magenta pixels are the transparent ones.
            const int x = at.x - hot.x, y = at.y - hot.y;
            if (!haveBlend && alpha != 255)
                picture.DrawColorKeyAlpha(m_canvasDC, x, y, RGB(255, 0, 255), alpha);
            else
                picture.DrawPartColorKey(m_canvasDC, x, y, 0, 0, picture.GetWidth(), picture.GetAbsHeight(),
                                         RGB(255, 0, 255));
        }
        if (m_owner)
            m_owner->OwnerDrawPoint(p.userValue, at, m_canvasDC);
        FireDrawPoint(sender, p.userValue, at, m_canvasDC);
    }
    // The canvas now holds the old content with opaque points. Blending it at the point alpha over
    // the snapshot changes only pixels that the points touched, since elsewhere both are equal.
    // This also covers what the owner and the listeners drew.
    if (captured) {
        CWOXDCLayer points(m_canvasDC, m_layerRect, alpha);
        under.BlendFrom(points);
        under.BlitTo(m_canvasDC, &m_layerRect);
    }
}

bool CWOX_PointField::DrawInfoBox(HDC dc) {
    int index = -1;
    // Only one box is drawn; when several points ask for it, the highest index wins.
    for (int i = GetPointCount() - 1; i >= 0; --i)
        if (m_points[i].showInfo) {
            index = i;
            break;
        }
    if (index < 0 || !dc)
        return false;
    const POINT p = ValueToPixel(GetPointValue(index));
    // The box lies up and left of the point and is held at the canvas's left and top edges: a
    // point at (200, 120) gives corner (115, 70), one at (40, 30) gives (0, 0).
    const int left = std::max<int>(0, p.x - 85);
    const int top = std::max<int>(0, p.y - 50);
    const int height = (m_fieldFlags & WOXPF_FLG_TALL_INFOBOX) ? 39 : 25;
    HBRUSH brush = CreateSolidBrush(m_infoBackColor);
    HPEN pen = CreatePen(PS_SOLID, 1, PointFieldInfoPenColor(m_infoBackColor));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Rectangle(dc, left, top, left + 85, top + height);
    LOGFONTA lf{};
    lf.lfHeight = -11; // 8 points at 96 pixels per inch
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const COLORREF oldBack = SetBkColor(dc, m_infoBackColor);
    const COLORREF oldText = SetTextColor(dc, m_infoTextColor);
    const int oldMode = SetBkMode(dc, OPAQUE);
    const PointFieldPoint& pt = m_points[index];
    const struct {
        int line, dx, dy;
    } places[] = {{0, 5, 1}, {1, 5, 11}, {3, 45, 11}, {2, 5, 25}, {4, 50, 25}};
    for (const auto& place : places)
        TextOutA(dc, left + place.dx, top + place.dy, pt.labels[place.line],
                 static_cast<int>(std::strlen(pt.labels[place.line])));
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    // The old objects go back in before the deletes, as GDI objects must not be deleted while
    // selected.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(font);
    DeleteObject(pen);
    DeleteObject(brush);
    ClearShowInfo();
    return true;
}

void CWOX_PointField::DrawJoystickCross(HDC dc) const {
    if (!m_joystickPolling || !dc)
        return;
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    const int x = static_cast<int>(m_joystickX);
    // Subtracting from the plot's bottom before truncating rounds y down the screen, while x is
    // simply cut: with bottom 200, y 50.5 gives 200 - 149 = 51.
    const int y = m_plotRect.bottom - static_cast<int>(m_plotRect.bottom - m_joystickY);
    MoveToEx(dc, x - 10, y, nullptr);
    LineTo(dc, x + 10, y);
    MoveToEx(dc, x, y - 10, nullptr);
    LineTo(dc, x, y + 10);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// All drawing goes to the canvas DC, and dc is touched only at the end. An owner takes the place
// of the paint callback, and the callback that of the virtual back and middle stages. The objects
// selected here are put back in reverse order before returning.
void CWOX_PointField::PaintTo(HDC dc) {
    EnsureCanvas(dc);
    if (!m_gdiReady || !m_canvasDC)
        return;
    const bool layered = (m_fieldFlags & WOXPF_FLG_LAYERED) != 0;
    HGDIOBJ oldBitmap = SelectObject(m_canvasDC, m_canvasBitmap);
    HGDIOBJ oldBrush = SelectObject(m_canvasDC, m_canvasBrush);
    HGDIOBJ oldPen = SelectObject(m_canvasDC, m_canvasPen);
    HGDIOBJ oldFont = SelectObject(m_canvasDC, m_canvasFont);
    Refill();
    const int oldMode = SetBkMode(m_canvasDC, TRANSPARENT);
    if (!m_background.IsEmpty())
        m_background.Draw(m_canvasDC, 0, 0, SRCCOPY);
    if (layered) {
        Capture(1);
        Refill();
    }
    // Set after the background picture, which therefore fills the whole canvas, while the later
    // stages are confined to the region.
    if (m_clipRegion)
        SelectClipRgn(m_canvasDC, m_clipRegion);
    const CWOX_Sender sender = Sender();
    Deliver(WOXPF_MASK_BACKGROUND, [&](CWOX_PointFieldListener* l) { l->OnDrawBackground(sender, m_canvasDC); });
    if (layered) {
        Capture(2);
        Refill();
    }
    Deliver(WOXPF_MASK_GRID, [&](CWOX_PointFieldListener* l) { l->OnDrawGrid(sender, m_canvasDC); });
    if (layered) {
        Capture(4);
        Refill();
    }
    CWnd* notify = m_notifyWindow;
    // Without layers this does nothing, and the stages simply pile up on the canvas.
    auto stage = [&](int code, bool refill) {
        if (layered) {
            Capture(code);
            if (refill)
                Refill();
        }
    };
    if (m_owner) {
        m_owner->OwnerDrawFirst(notify, m_canvasDC);
        stage(2, true);
        m_owner->OwnerDrawSecond(notify, m_canvasDC);
        stage(4, true);
    } else if (m_paintCallback) {
        m_paintCallback(notify, m_canvasDC);
        stage(2, true);
    } else {
        DrawBackStage(m_canvasDC);
        stage(2, true);
        DrawMiddleStage(m_canvasDC);
        stage(4, true);
    }
    DrawPoints();
    stage(8, false);
    if (m_showInfoBox) {
        DrawInfoBox(m_canvasDC);
    }
    if (layered)
        Refill();
    Deliver(WOXPF_MASK_OVERLAY, [&](CWOX_PointFieldListener* l) { l->OnDrawOverlay(sender, m_canvasDC); });
    if (m_owner)
        m_owner->OwnerDrawFront(m_canvasDC);
    else
        DrawFrontStage(m_canvasDC);
    stage(16, false);
    // The clip must come off before the joystick cross is drawn, and because the canvas DC lives
    // on: the next paint's first Refill would otherwise clear only the region.
    if (m_clipRegion)
        SelectClipRgn(m_canvasDC, nullptr);
    if (!layered) {
        if (m_fieldFlags & WOXPF_FLG_JOYSTICK_CROSS)
            DrawJoystickCross(m_canvasDC);
        if (dc)
            BitBlt(dc, 0, 0, m_canvasRect.right - m_canvasRect.left, m_canvasRect.bottom - m_canvasRect.top,
                   m_canvasDC, 0, 0, SRCCOPY);
    } else {
        Compose(dc);
    }
    SetBkMode(m_canvasDC, oldMode);
    SelectObject(m_canvasDC, oldFont);
    SelectObject(m_canvasDC, oldPen);
    SelectObject(m_canvasDC, oldBrush);
    SelectObject(m_canvasDC, oldBitmap);
}

void CWOX_PointField::Compose(HDC dc) {
    HDC target = dc;
    HWND window = GetSafeHwnd();
    bool release = false;
    // Only a DC fetched here is released here; the caller's stays the caller's.
    if (!target) {
        if (!window)
            return;
        target = ::GetDC(window);
        release = true;
    }
    if (!target)
        return;
    // Slot 3 holds the points. The mask turns the opaque setting -1 into 255 and leaves 0 to 255
    // as they are; the result replaces the alpha that Capture gave this layer.
    m_stageLayers[3].SetAlpha(static_cast<uint8_t>(m_pointAlpha & 0xFF));
    if (m_stageLayers[0].IsReady() && m_stageLayers[0].GetLayerDC()) {
        CWOXDCLayer& composition = m_composition;
        // Blending goes into a separate layer, so the stage layers keep their content and Compose
        // can run again without a new paint.
        CopyIntoLayer(composition, m_stageLayers[0].GetLayerDC(), 255);
        // The mask is compared as a whole, so it names a single stage, whose extra layer is laid
        // directly over it.
        if (m_extraLayerMask == 1 && m_extraLayers[0].IsReady())
            composition.BlendFrom(m_extraLayers[0]);
        for (int i = 1; i < 5; ++i) {
            const int slot = StageSlot(m_stageOrder[i]);
            if (slot < 0)
                continue;
            if (m_stageLayers[slot].IsReady())
                composition.BlendFrom(m_stageLayers[slot]);
            if (m_extraLayerMask == static_cast<uint32_t>(m_stageOrder[i]) && m_extraLayers[slot].IsReady())
                composition.BlendFrom(m_extraLayers[slot]);
        }
        composition.BlitTo(target, &m_layerRect);
    }
    // Drawn on the target after the blit, so the cross is never part of a layer.
    if (m_fieldFlags & WOXPF_FLG_JOYSTICK_CROSS)
        DrawJoystickCross(target);
    if (release)
        ::ReleaseDC(window, target);
}

void CWOX_PointField::OnPaint() {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
    PaintTo(dc);
    ::EndPaint(GetSafeHwnd(), &ps);
}
