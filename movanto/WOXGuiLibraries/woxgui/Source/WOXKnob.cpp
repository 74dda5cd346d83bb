// The knob control: values, mouse and wheel handling, creation from a description and the
// factory entry.
#include "WOXKnob.h"

#include "WOXControlFactory.h"
#include "WOXHoverReport.h"
#include "WOXKnobTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CWOX_Knob, CWOX_SimpleControl)

BEGIN_MESSAGE_MAP(CWOX_Knob, CWOX_SimpleControl)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_ENABLE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_WOX_WHEEL, &CWOX_Knob::OnWoxWheel)
END_MESSAGE_MAP()

namespace {

constexpr float kPi = 3.1415927f;

} // namespace

CWOX_Knob::CWOX_Knob() = default;

// The painter must leave the listener list before it is deleted; left to the member's own
// destructor, it would still be registered when it dies.
CWOX_Knob::~CWOX_Knob() {
    ReleasePainter();
}

void CWOX_Knob::Fire(int code) {
    FirePropertyChanged(MakeSender(), code);
}

// Stores v as it is, with no clamping, and notifies the listeners even when it equals the old
// value. The field is set before the notice, so a listener that reads the knob gets the new
// number.
void CWOX_Knob::SetValueRaw(int32_t v) {
    m_value = v;
    Fire(WOX_PROPERTY_VALUE);
    Redraw(true);
}

void CWOX_Knob::SetDefaultValue(int32_t v) {
    m_defaultValue = v;
    Fire(WOX_PROPERTY_DEFAULT_VALUE);
    Redraw(true);
}

void CWOX_Knob::SetMaxValue(int32_t v) {
    m_maxValue = v;
    Fire(WOX_PROPERTY_MAXIMUM);
    Redraw(true);
}

// Writes v first and corrects it afterwards, so listeners hear both steps: with a maximum of 100,
// SetValue(150, false) stores and reports 150, then 100.
void CWOX_Knob::SetValue(int32_t v, bool force) {
    if (v == m_value && !force)
        return;
    Value = v;
    if (m_value < 0)
        Value = 0;
    if (m_value > m_maxValue)
        Value = m_maxValue;
    Redraw(true);
}

// The painter skips drawing while its last picture is valid, so it is invalidated together with
// the window; InvalidateRect alone would only show the old picture again. Either part may be
// missing, which lets the setters run before a window or painter exists.
void CWOX_Knob::Redraw(bool erase) {
    if (m_pPainter)
        m_pPainter->Invalidate(this);
    if (GetSafeHwnd())
        InvalidateRect(nullptr, erase ? TRUE : FALSE);
}

// Replaces any former painter. The new one is registered as a listener so that value and size
// notices can reach its PropertyChanged.
void CWOX_Knob::CreatePainter(DWORD style) {
    ReleasePainter();
    if (style & WOXKNOB_EXTENDED)
        m_pPainter.reset(new CWOX_KnobGUIExtended);
    else
        m_pPainter.reset(new CWOX_KnobGUIBase);
    AddListenerWithMask(m_pPainter.get(), 0);
}

void CWOX_Knob::ReleasePainter() {
    if (!m_pPainter)
        return;
    RemoveListener(m_pPainter.get());
    m_pPainter.reset();
}

void CWOX_Knob::LoadKnobBitmap(int kind, const CWOX_DIB* source, const RECT* sourceRect) {
    if (!m_pPainter)
        return;
    m_pPainter->LoadBitmap(kind, source, sourceRect, this);
    // With this style the control takes the size of the face bitmap, whichever kind was just
    // loaded. The style must therefore be in place before the bitmap, as CreateFromDescription
    // arranges.
    if (CWOX_ControlBase::GetStyle() & WOXKNOB_BITMAP_SIZE) {
        const CWOX_KnobGUIBase::BitmapPtr face = m_pPainter->GetFaceBitmap();
        if (face && !face->IsEmpty())
            SetSize(face->GetWidth(), face->GetAbsHeight());
    }
}

void CWOX_Knob::SetCenter(CPoint point) {
    if (m_pPainter)
        m_pPainter->Center = point;
}

void CWOX_Knob::SetIndicatorColors(COLORREF colour, COLORREF defaultColour) {
    if (!m_pPainter)
        return;
    m_pPainter->IndicatorColor = WOXColor(GetRValue(colour), GetGValue(colour), GetBValue(colour), 255);
    m_pPainter->IndicatorDefaultColor =
        WOXColor(GetRValue(defaultColour), GetGValue(defaultColour), GetBValue(defaultColour), 255);
}

// Returns the former inset; 0 is also the answer when there is no painter.
int CWOX_Knob::SetIndicatorInset(int inset) {
    if (!m_pPainter)
        return 0;
    const int old = m_pPainter->IndicatorInset;
    m_pPainter->IndicatorInset = inset;
    return old;
}

void CWOX_Knob::InitControl() {
    CWOX_SimpleControl::InitControl();
    const CWOXSize size = GetSize();
    m_surface.SetSurfaceSize(size.cx, size.cy);
}

// Runs the steps picked by the flags in a fixed order: window, placement, painter and values,
// bitmaps, centre, arc start, colours, inset, InitControl. A failure returns 0 without undoing
// earlier steps, so a window already created stays. The painter must come from the INIT step or
// from an earlier CreatePainter.
int CWOX_Knob::CreateFromDescription(CWnd* parent, UINT id, const KnobDescription* d) {
    if (!parent || !d)
        return 0;
    if (d->flags & WOXKNOB_DESC_ATTACH) {
        if (!parent->GetSafeHwnd() || !::GetDlgItem(parent->GetSafeHwnd(), int(id)) ||
            !SubclassDlgItem(id, parent))
            return 0;
    }
    if (d->flags & WOXKNOB_DESC_CREATE) {
        if (!Create("", d->windowStyle, d->rect.ToRECT(), parent, id))
            return 0;
    }
    if (d->flags & WOXKNOB_DESC_PLACE) {
        SetPosition(d->rect.left, d->rect.top);
        SetSize(d->rect.Width(), d->rect.Height());
    }
    if (d->flags & WOXKNOB_DESC_INIT) {
        // The painter comes first so that it is listening during the writes below, and the style
        // goes in before LoadKnobBitmap reads it. The three values are stored unclamped.
        CreatePainter(d->style);
        SetControlId(int(id));
        m_pNotify = parent;
        SetStyle(d->style);
        MaxValue = d->maximum;
        DefaultValue = d->defaultValue;
        Value = d->value;
        m_previousValue = d->value;
        // RenderToSurface picks the normal or disabled picture by this flag, so it is matched to
        // the window's own state; without a window it stays as it was.
        if (GetSafeHwnd()) {
            const DWORD flags = CWOX_ControlBase::GetFlags();
            SetFlags(IsWindowEnabled() ? (flags | WOXCTRL_FLG_ENABLED) : (flags & ~WOXCTRL_FLG_ENABLED));
        }
        // Render takes this magenta to mean that there is no solid face and draws the bitmap; with
        // another colour it would fill the face and ignore the skin.
        if (m_pPainter)
            m_pPainter->FaceColor = WOXColor(255, 0, 255, 255);
        if (d->skin) {
            const RECT face = d->faceRect.ToRECT();
            LoadKnobBitmap(0, d->skin, &face);
        }
    }
    // Kinds 1 and 2 go to the extended painter only; the plain painter's LoadBitmap accepts
    // nothing but kind 0.
    if ((d->flags & WOXKNOB_DESC_ARC) && (d->style & WOXKNOB_EXTENDED)) {
        const RECT arc = d->arcRect.ToRECT();
        LoadKnobBitmap(1, d->skin, &arc);
    }
    if ((d->flags & WOXKNOB_DESC_POINTER) && (d->style & WOXKNOB_EXTENDED)) {
        const RECT pointer = d->pointerRect.ToRECT();
        LoadKnobBitmap(2, d->skin, &pointer);
    }
    // Comes after sizing and bitmaps because a size notice makes the painter recentre itself.
    // Without the flag the centre is half the description's rectangle, (5, 5) for the default 10
    // by 10; with the flag and a negative centerX it is left alone.
    if (!(d->flags & WOXKNOB_DESC_CENTER))
        SetCenter(CPoint(d->rect.Width() / 2, d->rect.Height() / 2));
    else if (d->centerX >= 0)
        SetCenter(CPoint(d->centerX, d->centerY));
    if (!m_pPainter)
        return 0;
    // These are the starts GetKnobAngle uses for value 0, but in radians: 30 degrees is about
    // 0.524.
    if (auto* extended = dynamic_cast<CWOX_KnobGUIExtended*>(m_pPainter.get())) {
        // The sweep starts at the start of the range: 30 degrees for a normal knob.
        extended->SetArcStart((d->style & WOXKNOB_ENDLESS) ? 0.0f : float(30.0 * M_PI / 180.0));
    }
    if (d->flags & WOXKNOB_DESC_COLORS)
        SetIndicatorColors(d->indicatorColor, d->indicatorDefaultColor);
    if (d->flags & WOXKNOB_DESC_INSET)
        SetIndicatorInset(d->indicatorInset);
    InitControl();
    return 1;
}

// PLACE and INIT are set for every template and the option bits add the rest; ARC and POINTER take
// effect only if dwFlags also holds WOXKNOB_EXTENDED. The skin is passed on as a pointer, so the
// bitmap must live until CreateFromDescription has run.
KnobDescription CWOX_Knob::DescriptionFromTemplate(const WOXKnobTemplate& r, const RECT& placement,
                                                   DWORD windowStyle) {
    KnobDescription d;
    d.flags = WOXKNOB_DESC_PLACE | WOXKNOB_DESC_INIT;
    if (r.dwOptions & WOXK_OPT_KNOBCOLOR)
        d.flags |= WOXKNOB_DESC_COLORS;
    if (r.dwOptions & WOXK_OPT_NEEDLEREDUCTION)
        d.flags |= WOXKNOB_DESC_INSET;
    if (r.dwOptions & WOXK_OPT_POSITIONINDICATORDIB)
        d.flags |= WOXKNOB_DESC_ARC;
    if (r.dwOptions & WOXK_OPT_KNOBDIB)
        d.flags |= WOXKNOB_DESC_POINTER;
    if (r.dwOptions & WOXK_OPT_PIVOTPOINT)
        d.flags |= WOXKNOB_DESC_CENTER;
    d.windowStyle = windowStyle;
    d.rect = CWOXRect{placement.left, placement.top, placement.right, placement.bottom};
    d.style = r.dwFlags;
    d.centerX = r.ptPivot.x;
    d.centerY = r.ptPivot.y;
    // nRange holds the maximum, the start value and the default, in that order.
    d.maximum = r.nRange[0];
    d.value = r.nRange[1];
    d.defaultValue = r.nRange[2];
    d.skin = r.pBackgroundDIB;
    const auto rect = [](const RECT& x) { return CWOXRect{x.left, x.top, x.right, x.bottom}; };
    d.faceRect = rect(r.rcPlacement);
    d.arcRect = rect(r.rcPositionIndicatorPlacement);
    d.pointerRect = rect(r.rcKnobPlacement);
    d.indicatorColor = r.crPen;
    d.indicatorDefaultColor = r.crDefault;
    d.indicatorInset = r.nNeedleReduction;
    return d;
}

// True means that the surface can be shown, not that it was drawn just now: a painter whose
// picture is still valid returns at once and leaves the surface alone.
bool CWOX_Knob::RenderToSurface() {
    if (!m_pPainter || !IsInitialized())
        return false;
    if (!m_surface.GetDC())
        return false;
    if (CWOX_ControlBase::GetFlags() & WOXCTRL_FLG_ENABLED)
        m_pPainter->DrawNormal(&m_surface, this);
    else
        m_pPainter->DrawDisabled(&m_surface, this);
    return true;
}

void CWOX_Knob::OnPaint() {
    // Constructed before the checks because CPaintDC validates the update region; returning
    // without it would keep WM_PAINT coming.
    CPaintDC paint(this);
    if (!m_pPainter || !IsInitialized())
        return;
    m_surface.AttachDC(&paint);
    const bool drawn = RenderToSurface();
    m_surface.DetachDC();
    if (drawn) {
        const RECT& e = GetExtent();
        m_surface.BlitSimple(&paint, RECT{0, 0, e.right - e.left, e.bottom - e.top}, WOXRC_BLIT_PAINT);
    }
}

void CWOX_Knob::OnSize(UINT type, int cx, int cy) {
    CWOX_SimpleControl::OnSize(type, cx, cy);
    m_surface.SetSurfaceSize(cx, cy);
    Redraw(true);
}

// The normal and disabled pictures differ, yet a painter that is still valid would draw neither,
// hence the Redraw.
void CWOX_Knob::OnEnable(BOOL enable) {
    CWOX_SimpleControl::OnEnable(enable);
    Redraw(true);
}

// Posted, so the caller does not wait for the receiver; without a live notify window the value is
// dropped.
void CWOX_Knob::PostValue(int32_t v) {
    if (m_pNotify && m_pNotify->GetSafeHwnd())
        m_pNotify->PostMessage(WM_WOX_KNOB_VALUE, WPARAM(GetControlId()), LPARAM(v));
}

// Steps the value by one towards the clicked half, the exact middle counting as down, and starts a
// drag from there.
void CWOX_Knob::Press(CPoint point) {
    SetFocus();
    m_lastMouseX = point.x;
    m_lastMouseY = point.y;
    // Keeps the value that a double click returns to. With default 50 and value 80 on the right
    // half, the first click saves 80 and steps to 81, and the double click sets 50. Next time the
    // click finds 50, leaves 80 saved and steps to 51, and the double click restores 80.
    if (std::abs(int64_t(m_value) - m_defaultValue) > 1)
        m_previousValue = m_value;
    RECT client{};
    GetClientRect(&client);
    int32_t v = point.x > client.right / 2 ? m_value + 1 : m_value - 1;
    // std::clamp needs an upper bound no lower than the lower one, hence the inner max for a
    // negative maximum.
    v = std::clamp(v, 0, std::max(m_maxValue, 0));
    PostValue(v);
    Redraw(true);
    SetCapture();
    SetFlags(CWOX_ControlBase::GetFlags() | WOXCTRL_FLG_PRESSED);
    m_dragMode = 1;
    Value = v;
}

void CWOX_Knob::OnLButtonDown(UINT flags, CPoint point) {
    Press(point);
    Default();
    (void)flags;
}

void CWOX_Knob::OnLButtonUp(UINT, CPoint) {
    // The middle double click never sets the pressed flag, so its button-up has no capture to
    // release.
    if (CWOX_ControlBase::GetFlags() & WOXCTRL_FLG_PRESSED) {
        ReleaseCapture();
        SetFlags(CWOX_ControlBase::GetFlags() & ~WOXCTRL_FLG_PRESSED);
    }
    Default();
}

// Windows sends this in place of the second button-down, so the outer quarters hand it to Press
// and fast clicking keeps stepping. In a client 100 wide, x below 25 or above 75 steps and the
// rest toggles.
void CWOX_Knob::OnLButtonDblClk(UINT, CPoint point) {
    RECT client{};
    GetClientRect(&client);
    const int w = client.right;
    if (point.x < w / 4 || point.x > w * 3 / 4) {
        Press(point);
        Default();
        return;
    }
    // A distance of 1 still counts as the default, because the first click of the pair has already
    // moved the value by one.
    if (std::abs(int64_t(m_value) - m_defaultValue) < 2)
        Value = m_previousValue;
    else
        Value = m_defaultValue;
    PostValue(m_value);
    Redraw(true);
    Default();
}

void CWOX_Knob::OnRButtonDown(UINT, CPoint) {
    PostValue(m_value);
    Default();
}

// Swapping atan2's arguments measures the angle clockwise from straight up. On a limited knob 150
// degrees to the left gives 0, up gives 0.5 and 150 to the right gives 1; straight down gives
// about 1.1, so callers must clamp. An endless knob spreads 0 to 1 over the whole turn. A zero
// offset counts as up.
double CWOX_Knob::AngleFraction(int dx, int dy, bool endless) {
    const double a = (dx != 0 || dy != 0) ? std::atan2(double(dx), double(-dy)) : 0.0;
    return endless ? a * 0.5 / kPi + 0.5 : a * 0.6 / kPi + 0.5;
}

// The inverse of AngleFraction, with phi counted anticlockwise from the right: fraction 0 is 240
// degrees on a limited knob and 270, straight down, on an endless one, while 0.5 is the top on
// both. The radius comes from the height alone.
POINT CWOX_Knob::RimPoint(const RECT& c, double v, bool endless) {
    const int r = c.bottom / 2;
    const double phi = endless ? kPi * (3 - 4 * v) * 0.5 : (4 - 5 * v) * kPi * 0.3333333333333333;
    return POINT{c.left + int((r - 1) * std::cos(phi)) + r, c.top + r - int((r - 1) * std::sin(phi))};
}

void CWOX_Knob::DragTo(int x, int y, const RECT& c) {
    int32_t f = m_value;
    if (IsAngularDragAllowed() && (CWOX_ControlBase::GetStyle() & WOXKNOB_ANGULAR) && m_maxValue > 0) {
        const int r = c.bottom / 2;
        // On the first move after a press the cursor is put on the rim at the current value, so
        // the value does not leap to the clicked angle. The move that follows is swallowed in mode
        // 2, and later ones are tracked in mode 0.
        if (m_dragMode == 1) {
            POINT rim = RimPoint(c, double(m_value) / m_maxValue, IsEndless());
            ClientToScreen(&rim);
            SetCursorPos(rim.x, rim.y);
            m_dragMode = 2;
            return;
        }
        if (m_dragMode == 2) {
            m_dragMode = 0;
            return;
        }
        const double w = AngleFraction(x - c.left - r, y - c.top - r, IsEndless());
        // A limited knob ignores leaps of half the range or more, so crossing the gap at the
        // bottom cannot flip it: at 98 of 100, a cursor at fraction 0.02 leaves 98.
        if (IsEndless() || std::fabs(double(m_value) / m_maxValue - w) < 0.5)
            f = int32_t(w * m_maxValue);
    } else {
        // Right and up both raise the value: 5 pixels right and 3 up add 8.
        f = int32_t(int64_t(m_value) + (x - m_lastMouseX) - (y - m_lastMouseY));
    }
    Value = std::clamp(f, 0, std::max(m_maxValue, 0));
}

void CWOX_Knob::OnMouseMove(UINT flags, CPoint point) {
    if ((CWOX_ControlBase::GetFlags() & WOXCTRL_FLG_PRESSED) && (flags & MK_LBUTTON)) {
        RECT client{};
        GetClientRect(&client);
        DragTo(point.x, point.y, client);
        m_lastMouseX = point.x;
        m_lastMouseY = point.y;
        PostValue(m_value);
        Redraw(true);
    } else if (GetHoverReportSwitch() && m_pNotify) {
        // x goes into the high word and y into the low one, the reverse of the system's mouse
        // messages: (12, 34) becomes 0x000C0022.
        m_pNotify->PostMessage(WM_WOX_HOVER, WPARAM(GetControlId()),
                               LPARAM((uint32_t(point.x & 0xFFFF) << 16) | uint32_t(point.y & 0xFFFF)));
    }
    Default();
}

void CWOX_Knob::StepBy(int32_t d) {
    int64_t a = int64_t(m_value) + d;
    // Wraps by whole turns but leaves both ends reachable. With a maximum of 100, 95 + 10 gives
    // 105 and then 5, 3 - 10 gives -7 and then 93, and exactly 100 stays 100.
    if (IsEndless() && m_maxValue > 0) {
        if (a < 0)
            a += (-a + m_maxValue - 1) / m_maxValue * m_maxValue;
        if (a > m_maxValue)
            a -= (a - 1) / m_maxValue * m_maxValue;
    }
    a = std::clamp<int64_t>(a, 0, std::max(m_maxValue, 0));
    // Sent, not posted, and before the value is stored: a receiver that reads the knob while
    // handling this still gets the old value and must use the one in the message.
    if (m_pNotify)
        m_pNotify->SendMessage(WM_WOX_KNOB_VALUE, WPARAM(GetControlId()), LPARAM(a));
    Value = int32_t(a);
    Redraw(true);
}

LRESULT CWOX_Knob::OnWoxWheel(WPARAM wParam, LPARAM keys) {
    // The delta is in the low word here, and only its sign counts, so one message is one step of
    // 10, or of 1 with Shift.
    const short delta = short(LOWORD(wParam));
    const bool shift = (keys & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0;
    const int32_t step = shift ? 1 : 10;
    if (delta > 0)
        StepBy(step);
    else if (delta < 0)
        StepBy(-step);
    return 1;
}

namespace {

// The cast relies on the registration below pairing this function with CWOX_Knob. pDescription
// must not be null; pTemplateRecord may be.
bool SetupKnob(CWnd* object, const WOXControlCreateContext& context) {
    auto* knob = static_cast<CWOX_Knob*>(object);
    const WOXControlDescription& d = *context.pDescription;
    KnobDescription description;
    if (context.pTemplateRecord) {
        description =
            CWOX_Knob::DescriptionFromTemplate(*static_cast<const WOXKnobTemplate*>(context.pTemplateRecord),
                                               d.rcPlacement, d.dwStyle | WS_CHILD);
    } else {
        // Without a template the knob runs from 0 to 100, starts at 0 and gets the plain painter,
        // as its style is 0.
        description.flags = WOXKNOB_DESC_PLACE | WOXKNOB_DESC_INIT;
        description.windowStyle = d.dwStyle | WS_CHILD;
        description.rect =
            CWOXRect{d.rcPlacement.left, d.rcPlacement.top, d.rcPlacement.right, d.rcPlacement.bottom};
        description.maximum = 100;
    }
    // A static window takes the mouse only with SS_NOTIFY.
    description.windowStyle |= SS_NOTIFY;
    // When no window is to be created, the knob must already have one.
    if (context.bCreateWindow)
        description.flags |= WOXKNOB_DESC_CREATE;
    else if (!knob->GetSafeHwnd())
        return false;
    // The result is not checked by the designer; a knob without a painter still has its window.
    knob->CreateFromDescription(context.pParent, context.nId, &description);
    return knob->GetSafeHwnd() != nullptr;
}

} // namespace

void RegisterKnobControlFactory() {
    RegisterControlClass<CWOX_Knob>("CWOX_Knob", SetupKnob);
}
