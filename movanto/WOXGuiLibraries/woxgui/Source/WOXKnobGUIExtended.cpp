// The extended knob painter.
#include "WOXKnobGUIExtended.h"

#include "WOXControlUtilities.h"
#include "WOXKnob.h"
#include "WOXMemoryRC.h"
#include "WOXSurfaceCopy.h"

#include <algorithm>
#include <cmath>

CWOX_KnobGUIExtended::CWOX_KnobGUIExtended() : m_ext(new KnobExtendedLook) {}

CWOX_KnobGUIExtended::~CWOX_KnobGUIExtended() = default;

void CWOX_KnobGUIExtended::Invalidate(CWOX_ControlBase* control) {
    if (control)
        StaleExt();
}
bool CWOX_KnobGUIExtended::IsValid() const {
    return m_ext && (m_ext->state & 1u);
}
void CWOX_KnobGUIExtended::DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (m_ext)
        m_ext->state |= 2u;
    RenderExtended(surface, control);
}
void CWOX_KnobGUIExtended::DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (m_ext)
        m_ext->state &= ~2u;
    RenderExtended(surface, control);
}
void CWOX_KnobGUIExtended::DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    RenderExtended(surface, control);
}
void CWOX_KnobGUIExtended::DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    RenderExtended(surface, control);
}

unsigned char CWOX_KnobGUIExtended::GetAlpha() const {
    return m_ext ? m_ext->alpha : 0;
}
void CWOX_KnobGUIExtended::SetAlpha(unsigned char alpha) {
    if (m_ext) {
        m_ext->alpha = alpha;
        StaleExt();
    }
}
WOXColor CWOX_KnobGUIExtended::GetColor() const {
    return m_ext ? m_ext->colour : WOXColor(0, 0, 0, 255);
}
void CWOX_KnobGUIExtended::SetColor(WOXColor colour) {
    if (m_ext) {
        m_ext->colour = colour;
        StaleExt();
    }
}
CWOXRect CWOX_KnobGUIExtended::GetRect() const {
    return m_ext ? m_ext->rect : CWOXRect();
}
void CWOX_KnobGUIExtended::SetRect(CWOXRect rect) {
    if (m_ext) {
        m_ext->rect = rect;
        StaleExt();
    }
}
unsigned CWOX_KnobGUIExtended::GetOptions() const {
    return m_ext ? m_ext->options : 0;
}
void CWOX_KnobGUIExtended::SetOptions(unsigned options) {
    if (m_ext) {
        m_ext->options = options;
        StaleExt();
    }
}

CWOX_KnobGUIBase::BitmapPtr CWOX_KnobGUIExtended::GetArcBitmap() const {
    return m_ext ? m_ext->arcBitmap : BitmapPtr();
}
void CWOX_KnobGUIExtended::SetArcBitmap(BitmapPtr bitmap) {
    if (m_ext) {
        m_ext->arcBitmap = bitmap;
        StaleExt();
    }
}
CWOX_KnobGUIBase::BitmapPtr CWOX_KnobGUIExtended::GetPointerBitmap() const {
    return m_ext ? m_ext->pointerBitmap : BitmapPtr();
}
void CWOX_KnobGUIExtended::SetPointerBitmap(BitmapPtr bitmap) {
    if (m_ext) {
        m_ext->pointerBitmap = bitmap;
        StaleExt();
    }
}

int CWOX_KnobGUIExtended::LoadBitmap(int kind, const CWOX_DIB* source, const RECT* sourceRect,
                                     CWOX_ControlBase* control) {
    if (!sourceRect || !control)
        return 0;
    if (kind == 0) {
        const int done = CWOX_KnobGUIBase::LoadBitmap(0, source, sourceRect, control);
        if (done)
            StaleExt();
        return done;
    }
    if (kind != 1 && kind != 2)
        return 0;
    BitmapPtr bitmap(new CWOX_DIB);
    if (!CopyRegion(*bitmap, source, sourceRect))
        return 0;
    if (kind == 1)
        SetArcBitmap(bitmap);
    else
        SetPointerBitmap(bitmap);
    return 1;
}

void CWOX_KnobGUIExtended::PropertyChanged(const CWOX_Sender&, int code) {
    if (code == WOX_PROPERTY_VALUE)
        StaleExt();
}

bool CWOX_KnobGUIExtended::RotationCenter(CPoint* center) const {
    const CPoint c = GetCenter();
    if (c.x != 0) {
        *center = c;
        return true;
    }
    const BitmapPtr face = GetFaceBitmap();
    if (!face || face->IsEmpty())
        return false;
    *center = CPoint(face->GetWidth() / 2, face->GetAbsHeight() / 2);
    return true;
}

void CWOX_KnobGUIExtended::SetArcStart(float radians) {
    const BitmapPtr face = GetFaceBitmap();
    CPoint c;
    if (!m_ext || !face || face->IsEmpty() || !RotationCenter(&c) || !std::isfinite(radians))
        return;
    // RotatePoint's sense: clockwise on screen, as the knob's angles run.
    const double dx = 0, dy = face->GetAbsHeight() - c.y;
    const double x = c.x + dx * std::cos(radians) - dy * std::sin(radians);
    const double y = c.y + dx * std::sin(radians) + dy * std::cos(radians);
    m_ext->arcStart = CPoint(RoundHalfAway(x), RoundHalfAway(y));
    StaleExt();
}

std::vector<POINT> CWOX_KnobGUIExtended::ArcPolygon(float theta, CWOXSize size) const {
    std::vector<POINT> points;
    CPoint c;
    if (!RotationCenter(&c))
        return points;
    const int cx = size.cx, cy = size.cy;
    const double a = double(theta * 3.1415927f * 0.0055555557f);
    const double dx = 0, dy = cy - c.y;
    const POINT e{RoundHalfAway(c.x + dx * std::cos(a) - dy * std::sin(a)),
                  RoundHalfAway(c.y + dx * std::sin(a) + dy * std::cos(a))};
    points.push_back(POINT{c.x, c.y});
    if (m_ext && m_ext->arcStart.x != 0)
        points.push_back(POINT{m_ext->arcStart.x, m_ext->arcStart.y});
    if (theta > 45)
        points.push_back(POINT{0, cy});
    if (theta > 135)
        points.push_back(POINT{0, 0});
    if (theta > 225)
        points.push_back(POINT{cx, 0});
    if (theta > 315)
        points.push_back(POINT{cx, cy});
    points.push_back(e);
    return points;
}

void CWOX_KnobGUIExtended::DrawArc(HDC dc, float angle, CWOX_ControlBase* control) {
    const BitmapPtr arc = GetArcBitmap(), face = GetFaceBitmap();
    CPoint c;
    if (!arc || arc->IsEmpty() || !face || face->IsEmpty() || !RotationCenter(&c))
        return;
    const std::vector<POINT> polygon = ArcPolygon(angle, control->GetSize());
    HRGN region = CreatePolygonRgn(polygon.data(), int(polygon.size()), WINDING);
    if (!region)
        return;
    SelectClipRgn(dc, region);
    arc->Draw(dc, c.x - arc->GetWidth() / 2, c.y - arc->GetAbsHeight() / 2, SRCCOPY);
    SelectClipRgn(dc, nullptr);
    DeleteObject(region);
}

void CWOX_KnobGUIExtended::DrawPointer(HDC dc, float angle, CWOX_ControlBase*) {
    const BitmapPtr pointer = GetPointerBitmap();
    CPoint c;
    if (!pointer || pointer->IsEmpty() || !RotationCenter(&c))
        return;
    const int pw = pointer->GetWidth(), ph = pointer->GetAbsHeight();
    const int g = ph < pw ? pw : ph;
    // The pointer in the middle of a g x g square of its own background colour (its top-left
    // pixel), turned about the square's middle and drawn with that colour left out, centred on
    // C: only the pointer shows (its edges blend with its own background, not with a key
    // colour), and it turns about the knob's centre whatever its proportions.
    CWOX_DIB square, turned;
    if (!square.CreateBlank(g, g, 24, 0) || !turned.CreateBlank(g, g, 24, 0))
        return;
    const COLORREF key = pointer->GetPixel(POINT{0, 0});
    square.Fill(key);
    turned.Fill(key);
    CWOX_DIB upright;
    const RECT all{0, 0, pw, ph};
    if (!upright.CopyFrom(*pointer, &all) || (upright.GetBitCount() != 24 && !upright.ConvertDepth(24)))
        return;
    upright.PasteInto(square, (g - pw) / 2, (g - ph) / 2);
    // The bitmap rotation turns counter-clockwise on screen; the knob's angle runs clockwise.
    turned.RotateFrom(square, float(g / 2), float(g / 2), -angle);
    if (!CopyBitmapPartToDC(dc, turned, c.x - g / 2, c.y - g / 2, g, g, 0, 0, true, key))
        turned.DrawPartColorKey(dc, c.x - g / 2, c.y - g / 2, 0, 0, g, g, key);
}

void CWOX_KnobGUIExtended::RenderExtended(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (!surface || !control || IsValid() || !m_ext)
        return;
    const float theta = GetKnobAngle(control);
    CDC* cdc = surface->GetDC();
    if (cdc) {
        const HDC dc = cdc->GetSafeHdc();
        const BitmapPtr face = GetFaceBitmap();
        if (face && !face->IsEmpty() &&
            !CopyBitmapPartToDC(dc, *face, 0, 0, face->GetWidth(), face->GetAbsHeight(), 0, 0))
            face->Draw(dc, 0, 0, SRCCOPY);
        DrawArc(dc, theta, control);
        DrawPointer(dc, theta, control);
    }
    m_ext->state |= 1u;
}
