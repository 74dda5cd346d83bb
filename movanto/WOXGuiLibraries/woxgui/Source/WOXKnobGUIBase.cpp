// The plain knob painter.
#include "WOXKnobGUIBase.h"

#include "WOXControlUtilities.h"
#include "WOXKnob.h"
#include "WOXMemoryRC.h"

#include <algorithm>
#include <cmath>

CWOX_KnobGUIBase::CWOX_KnobGUIBase() : m_knob(new KnobLook) {}

CWOX_KnobGUIBase::~CWOX_KnobGUIBase() = default;

// Marks the picture stale whichever control is passed; nothing is drawn until the next Render.
void CWOX_KnobGUIBase::Invalidate(CWOX_ControlBase*) {
    Stale();
}
// State bit 1 is set at the end of Render; while it stays set, Render returns at once and the
// surface keeps its picture.
bool CWOX_KnobGUIBase::IsValid() const {
    return m_knob && (m_knob->state & 1u);
}
// State bit 2 tells Render to draw the indicator; DrawDisabled clears it, leaving the face alone.
// Changing the bit does not make a valid picture stale, so callers invalidate first, as
// CWOX_Knob::OnEnable does through Redraw.
void CWOX_KnobGUIBase::DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (m_knob)
        m_knob->state |= 2u;
    Render(surface, control);
}
void CWOX_KnobGUIBase::DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (m_knob)
        m_knob->state &= ~2u;
    Render(surface, control);
}
// Has no look of its own, and neither has DrawPushed: both keep the indicator bit left by the last
// DrawNormal or DrawDisabled.
void CWOX_KnobGUIBase::DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Render(surface, control);
}
void CWOX_KnobGUIBase::DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Render(surface, control);
}

unsigned char CWOX_KnobGUIBase::GetAlpha() const {
    return m_knob ? m_knob->alpha : 0;
}
// Render uses neither the alpha nor the colour set below, so these two setters leave the picture
// valid, unlike the ones that follow.
void CWOX_KnobGUIBase::SetAlpha(unsigned char alpha) {
    if (m_knob)
        m_knob->alpha = alpha;
}
WOXColor CWOX_KnobGUIBase::GetColor() const {
    return m_knob ? m_knob->colour : WOXColor(0, 0, 0, 255);
}
void CWOX_KnobGUIBase::SetColor(WOXColor colour) {
    if (m_knob)
        m_knob->colour = colour;
}
CWOXRect CWOX_KnobGUIBase::GetRect() const {
    return m_knob ? m_knob->rect : CWOXRect();
}
void CWOX_KnobGUIBase::SetRect(CWOXRect rect) {
    if (m_knob) {
        m_knob->rect = rect;
        Stale();
    }
}
unsigned CWOX_KnobGUIBase::GetOptions() const {
    return m_knob ? m_knob->options : 0;
}
void CWOX_KnobGUIBase::SetOptions(unsigned options) {
    if (m_knob) {
        m_knob->options = options;
        Stale();
    }
}

// Each generated setter marks the picture stale, but does not invalidate a window; the change
// shows at the next paint.
#define KNOB_SETTER(Name, field, Type)                                                                       \
    Type CWOX_KnobGUIBase::Get##Name() const { return m_knob ? m_knob->field : Type(); }                      \
    void CWOX_KnobGUIBase::Set##Name(Type value) {                                                           \
        if (m_knob) {                                                                                        \
            m_knob->field = value;                                                                           \
            Stale();                                                                                         \
        }                                                                                                    \
    }
KNOB_SETTER(FaceBitmap, faceBitmap, CWOX_KnobGUIBase::BitmapPtr)
KNOB_SETTER(IndicatorInset, indicatorInset, int)
KNOB_SETTER(Center, center, CPoint)
#undef KNOB_SETTER

#define KNOB_COLOUR(Name, field)                                                                             \
    WOXColor CWOX_KnobGUIBase::Get##Name() const { return m_knob ? m_knob->field : WOXColor(0, 0, 0, 255); } \
    void CWOX_KnobGUIBase::Set##Name(WOXColor value) {                                                       \
        if (m_knob) {                                                                                        \
            m_knob->field = value;                                                                           \
            Stale();                                                                                         \
        }                                                                                                    \
    }
KNOB_COLOUR(FaceColor, faceColor)
KNOB_COLOUR(IndicatorColor, indicatorColor)
KNOB_COLOUR(IndicatorDefaultColor, indicatorDefaultColor)
#undef KNOB_COLOUR

bool CWOX_KnobGUIBase::CopyRegion(CWOX_DIB& target, const CWOX_DIB* source, const RECT* sourceRect) {
    // A null argument or a region that ValidateSourceRect refuses returns before the target is
    // touched.
    if (!source || !sourceRect)
        return false;
    RECT region{};
    if (!ValidateSourceRect(&region, source, sourceRect))
        return false;
    return target.CopyFrom(*source, &region);
}

// Takes only kind 0, the face. The new bitmap is filled before it is installed, so a failed load
// returns 0 and keeps the old face.
int CWOX_KnobGUIBase::LoadBitmap(int kind, const CWOX_DIB* source, const RECT* sourceRect,
                                 CWOX_ControlBase* control) {
    if (!sourceRect || kind != 0 || !control)
        return 0;
    BitmapPtr bitmap(new CWOX_DIB);
    if (!CopyRegion(*bitmap, source, sourceRect))
        return 0;
    SetFaceBitmap(bitmap);
    return 1;
}

// Degrees clockwise from straight down. With a maximum of 100, a limited knob gives 30 for 0, 180
// for 50 and 330 for 100; an endless one gives 0, 180 and 360, so both its ends point down.
float CWOX_KnobGUIBase::GetKnobAngle(CWOX_ControlBase* control) {
    const auto* knob = dynamic_cast<const CWOX_Knob*>(control);
    if (!knob)
        return 0;
    const int32_t M = knob->GetMaxValue();
    // The value is limited here because SetValueRaw stores it unchecked.
    const int32_t v = std::min(std::max(knob->GetValueRaw(), 0), std::max(M, 0));
    const bool endless = (knob->CWOX_ControlBase::GetStyle() & WOXKNOB_ENDLESS) != 0;
    // Avoids dividing by zero and shows an empty range at its start.
    if (M <= 0)
        return endless ? 0.0f : 30.0f;
    // The product is taken in 64 bits, since a large value times 360 would overflow 32.
    return endless ? float(double(int64_t(v) * 360) / M) : float(double(int64_t(v) * 300) / M + 30.0);
}

// The reach is the centre's x less the inset, so it follows the width, not the height. With centre
// (20, 20) and inset 4 it is 16: 0 degrees ends at (20, 36), below the centre, and 180 at (20, 4),
// above it.
CPoint CWOX_KnobGUIBase::IndicatorTip(float angleDegrees) const {
    if (!m_knob)
        return CPoint(0, 0);
    const double theta = angleDegrees * 0.017453333333333335;
    const double cx = m_knob->center.x, cy = m_knob->center.y;
    const double r = cx - m_knob->indicatorInset;
    return CPoint(int(cx - r * std::sin(theta)), int(cy + r * std::cos(theta)));
}

// A size notice moves the centre to the middle, replacing one set through SetCenter; a 41 by 30
// knob gets (20, 15). The cast needs the sender's owner to be a CWOX_ControlBase.
void CWOX_KnobGUIBase::PropertyChanged(const CWOX_Sender& sender, int code) {
    if (code == WOX_PROPERTY_SIZE) {
        auto* control = static_cast<CWOX_ControlBase*>(sender.GetOwner());
        if (auto* knob = dynamic_cast<CWOX_Knob*>(control)) {
            const CWOXSize size = knob->GetSize();
            Center = CPoint(size.cx / 2, size.cy / 2);
        }
    } else if (code == WOX_PROPERTY_VALUE) {
        Stale();
    }
}

// Draws the face and then the indicator over it, but only when the picture is stale; otherwise the
// surface is left as it is.
void CWOX_KnobGUIBase::Render(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (!surface || !control || !m_knob || IsValid())
        return;
    CDC* cdc = surface->GetDC();
    if (!cdc)
        return;
    const HDC dc = cdc->GetSafeHdc();
    const KnobLook& k = *m_knob;
    const CWOXSize size = control->GetSize();
    // The face.
    if (k.faceColor.ToColorRef() != RGB(255, 0, 255)) {
        const RECT face{0, 0, size.cx, size.cy};
        if (HBRUSH brush = CreateSolidBrush(k.faceColor.ToColorRef())) {
            FillRect(dc, &face, brush);
            DeleteObject(brush);
        }
    } else if (k.faceBitmap && !k.faceBitmap->IsEmpty()) {
        const CWOX_DIB& face = *k.faceBitmap;
        // Keyed drawing leaves out the magenta pixels, so what the surface already holds shows
        // through them.
        if (control->GetStyle() & WOXKNOB_KEYED_FACE)
            face.DrawPartColorKey(dc, 0, 0, 0, 0, face.GetWidth(), face.GetAbsHeight(), RGB(255, 0, 255));
        else
            face.Draw(dc, 0, 0, SRCCOPY);
    }
    // The indicator, while enabled.
    const auto* knob = dynamic_cast<const CWOX_Knob*>(control);
    // An inset that reaches the centre leaves no indicator to draw.
    if ((k.state & 2u) && knob && k.center.x - k.indicatorInset > 0) {
        const CPoint tip = IndicatorTip(GetKnobAngle(control));
        // Needs an exact match, while the double click also accepts a distance of 1.
        const bool atDefault = knob->GetValueRaw() == knob->GetDefaultValue();
        const WOXColor colour = atDefault ? k.indicatorDefaultColor : k.indicatorColor;
        if (HPEN pen = CreatePen(PS_SOLID, 2, colour.ToColorRef())) {
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, k.center.x, k.center.y, nullptr);
            LineTo(dc, tip.x, tip.y);
            // The pen must be deselected before it is deleted, as GDI does not free an object that
            // is still selected into a DC.
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    }
    // Set last, so the early return for a missing DC leaves the picture stale and the next call
    // tries again.
    m_knob->state |= 1u;
}
