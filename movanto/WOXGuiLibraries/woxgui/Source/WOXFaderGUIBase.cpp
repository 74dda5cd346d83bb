// The fader painter's look record, properties and geometry.
#include "WOXFaderGUIBase.h"

#include "WOXFader.h"

#include <algorithm>
#include <cmath>

FaderLook::FaderLook() {
    auto* track = new tagsWOXGUIGenericOptions;
    track->type = 3;
    track->borders = CWOXRect{10, 0, 10, 0};
    track->sideModes = CWOXRect{4, 2, 4, 2};
    track->defaultMode = 1;
    track->centreMode = 1;
    recipes[0].Reset(track);
    recipes[1].Reset(new tagsWOXGUIGenericOptions);
}

struct CWOX_FaderGUIBase::Axis {
    bool horizontal = false;
    int32_t length = 0; // cx or cy
    int32_t cross = 0;
};

CWOX_FaderGUIBase::CWOX_FaderGUIBase() : m_look(new FaderLook) {}

CWOX_FaderGUIBase::~CWOX_FaderGUIBase() = default;

void CWOX_FaderGUIBase::Invalidate(CWOX_ControlBase*) {
    Stale();
}

bool CWOX_FaderGUIBase::IsValid() const {
    if (!m_look)
        return false;
    m_look->state &= ~1u;
    return m_look->state == 1;
}

void CWOX_FaderGUIBase::DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Render(surface, control);
}
void CWOX_FaderGUIBase::DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Render(surface, control);
}
void CWOX_FaderGUIBase::DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Render(surface, control);
}
void CWOX_FaderGUIBase::DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Render(surface, control);
}

unsigned char CWOX_FaderGUIBase::GetAlpha() const {
    return m_look ? m_look->alpha : 255;
}
void CWOX_FaderGUIBase::SetAlpha(unsigned char alpha) {
    if (m_look) {
        m_look->alpha = alpha;
        Stale();
    }
}
WOXColor CWOX_FaderGUIBase::GetColor() const {
    return GetColour(0);
}
void CWOX_FaderGUIBase::SetColor(WOXColor colour) {
    if (m_look)
        m_look->colours[0] = colour; // the current bit stays
}
CWOXRect CWOX_FaderGUIBase::GetRect() const {
    return m_look ? m_look->rect : CWOXRect();
}
void CWOX_FaderGUIBase::SetRect(CWOXRect rect) {
    if (m_look) {
        m_look->rect = rect;
        Stale();
    }
}
unsigned CWOX_FaderGUIBase::GetOptions() const {
    return m_look ? m_look->options : 0;
}
void CWOX_FaderGUIBase::SetOptions(unsigned options) {
    if (m_look) {
        m_look->options = options;
        Stale();
    }
}

#define FADER_FIELD(Name, field, Type, stale)                                                                \
    Type CWOX_FaderGUIBase::Get##Name() const { return m_look ? m_look->field : Type(); }                     \
    void CWOX_FaderGUIBase::Set##Name(Type value) {                                                          \
        if (!m_look)                                                                                         \
            return;                                                                                          \
        m_look->field = value;                                                                               \
        if (stale)                                                                                           \
            Stale();                                                                                         \
    }
FADER_FIELD(ThumbPos, thumbPos, int32_t, true)
FADER_FIELD(TrackEnd, trackEnd, int32_t, false)
FADER_FIELD(TrackStart, trackStart, int32_t, false)
FADER_FIELD(DefaultPos, defaultPos, int32_t, false)
FADER_FIELD(ThumbRect, thumbRect, CWOXRect, true)
FADER_FIELD(ThumbStyle, thumbStyle, CWOX_FaderGUIBase::StylePtr, true)
#undef FADER_FIELD

CWOXRect CWOX_FaderGUIBase::GetMargins() const {
    return m_look ? m_look->margins : CWOXRect();
}

// The Margins property's setter: stores them and marks the look stale.
void CWOX_FaderGUIBase::SetMarginsValue(CWOXRect margins) {
    if (!m_look)
        return;
    m_look->margins = margins;
    Stale();
}

CWOXSize CWOX_FaderGUIBase::GetThumbSize() const {
    return m_look ? CWOXSize(m_look->thumbWidth, m_look->thumbHeight) : CWOXSize(0, 0);
}
void CWOX_FaderGUIBase::SetThumbSize(CWOXSize size) {
    if (!m_look)
        return;
    // A thumb is at least one pixel each way: never an inverted rectangle no point hits.
    m_look->thumbHeight = std::max<int32_t>(size.cy, 1);
    m_look->thumbWidth = std::max<int32_t>(size.cx, 1);
    Stale();
}
float CWOX_FaderGUIBase::GetThumbPercent() const {
    return m_look ? m_look->thumbPercent : -1.0f;
}
void CWOX_FaderGUIBase::SetThumbPercentValue(float percent) {
    if (m_look) {
        m_look->thumbPercent = percent;
        Stale();
    }
}

WOXColor CWOX_FaderGUIBase::GetColour(int index) const {
    if (!m_look || index < 0 || index >= int(m_look->colours.size()))
        return WOXColor(0, 0, 0, 0);
    return m_look->colours[size_t(index)];
}
void CWOX_FaderGUIBase::SetColour(int index, WOXColor colour) {
    if (!m_look || index < 0 || index >= int(m_look->colours.size()))
        return;
    m_look->colours[size_t(index)] = colour;
    Stale();
}
CWOX_FaderGUIBase::BitmapPtr CWOX_FaderGUIBase::GetBitmapSlot(int index) const {
    if (!m_look || index < 0 || index >= WOXF_BITMAP_COUNT)
        return BitmapPtr();
    return m_look->bitmaps[index];
}
void CWOX_FaderGUIBase::SetBitmapSlot(int index, BitmapPtr bitmap) {
    if (!m_look || index < 0 || index >= WOXF_BITMAP_COUNT)
        return;
    m_look->bitmaps[index] = bitmap;
    Stale();
}
CWOX_FaderGUIBase::OptionsPtr CWOX_FaderGUIBase::GetRecipe(int index) const {
    if (!m_look || index < 0 || index >= 3)
        return OptionsPtr();
    return m_look->recipes[index];
}
void CWOX_FaderGUIBase::SetRecipe(int index, OptionsPtr recipe) {
    if (!m_look || index < 0 || index >= 3)
        return;
    m_look->recipes[index] = recipe;
    Stale();
}

// ---- geometry ----

CWOX_FaderGUIBase::Axis CWOX_FaderGUIBase::AxisOf(CWOX_ControlBase* control) const {
    Axis a;
    const CWOXSize size = control->GetSize();
    a.horizontal = (control->GetStyle() & WOXF_HORIZONTAL) != 0;
    a.length = a.horizontal ? size.cx : size.cy;
    a.cross = a.horizontal ? size.cy : size.cx;
    return a;
}

void CWOX_FaderGUIBase::LayoutTrack(CWOX_ControlBase* control) {
    if (!control || !m_look)
        return;
    FaderLook& k = *m_look;
    const Axis a = AxisOf(control);
    if (control->GetStyle() & (WOXF_FLAT_BAR | WOXF_BAR_MODE)) {
        k.trackEnd = a.length;
        k.trackStart = 0;
        return;
    }
    if (a.horizontal) {
        k.trackEnd = a.length - (k.thumbWidth + 1) / 2 - k.margins.right;
        k.trackStart = k.margins.left + k.thumbWidth / 2;
    } else {
        k.trackEnd = a.length - (k.thumbHeight + 1) / 2 - k.margins.bottom;
        k.trackStart = k.margins.top + k.thumbHeight / 2;
    }
}

namespace {

int32_t TruncToPixel(double value) {
    if (!std::isfinite(value))
        return 0;
    return int32_t(std::clamp(value, -2.0e9, 2.0e9));
}

} // namespace

int32_t CWOX_FaderGUIBase::ValueToPixel(long value, CWOX_ControlBase* fader) const {
    const auto* f = dynamic_cast<const CWOX_Fader*>(fader);
    if (!m_look || !f)
        return 0;
    const FaderLook& k = *m_look;
    const long lo = f->GetRangeMin(), hi = f->GetRangeMax();
    if (hi == lo)
        return k.trackEnd;
    const double span = double(k.trackEnd - k.trackStart) / double(hi - lo);
    if (fader->GetStyle() & WOXF_HORIZONTAL)
        return k.trackStart + TruncToPixel(span * double(value - lo));
    return k.trackEnd - TruncToPixel(double(value - lo) * span);
}

long CWOX_FaderGUIBase::PixelToValue(POINT point, CWOX_ControlBase* control) {
    const auto* f = dynamic_cast<const CWOX_Fader*>(control);
    if (!m_look || !f)
        return 0;
    LayoutTrack(control);
    const FaderLook& k = *m_look;
    const long lo = f->GetRangeMin(), hi = f->GetRangeMax();
    if (k.trackEnd == k.trackStart)
        return hi;
    const double track = double(k.trackEnd - k.trackStart);
    double v;
    if (control->GetStyle() & WOXF_HORIZONTAL)
        v = double(point.x - k.trackStart) * double(hi - lo) / track + double(lo);
    else
        v = double(hi - lo) * double(k.trackEnd - point.y) / track + double(lo);
    return long(TruncToPixel(v));
}

void CWOX_FaderGUIBase::LayoutThumb(const RECT& client, CWOX_ControlBase* control) {
    if (!control || !m_look)
        return;
    FaderLook& k = *m_look;
    CWOXRect t{client.left, client.top, client.right, client.bottom};
    if (control->GetStyle() & (WOXF_FLAT_BAR | WOXF_BAR_MODE)) {
        k.thumbRect = CWOXRect{};
        return;
    }
    const CWOXSize size = control->GetSize();
    if (control->GetStyle() & WOXF_HORIZONTAL) {
        t.left += k.thumbPos - k.thumbWidth / 2;
        t.top += (size.cy - k.thumbHeight) / 2;
    } else {
        t.left += (size.cx - k.thumbWidth) / 2;
        t.top += k.thumbPos - k.thumbHeight / 2;
    }
    t.right = t.left + k.thumbWidth;
    t.bottom = t.top + k.thumbHeight;
    k.thumbRect = t;
}

bool CWOX_FaderGUIBase::HitTestThumb(POINT p, CWOX_ControlBase* control) {
    if (!control || !m_look)
        return false;
    const CWOXRect& t = m_look->thumbRect;
    const auto inside = [&](const CWOXRect& r) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    };
    if (inside(t))
        return true;
    const bool horizontal = (control->GetStyle() & WOXF_HORIZONTAL) != 0;
    if (horizontal && t.right - t.left < 7)
        return inside(CWOXRect{t.left - 3, t.top, t.right + 3, t.bottom});
    if (!horizontal && t.bottom - t.top < 7)
        return inside(CWOXRect{t.left, t.top - 3, t.right, t.bottom + 3});
    return false;
}

bool CWOX_FaderGUIBase::GetPageStep(POINT p, long& step, CWOX_ControlBase* control) {
    if (!control || !m_look)
        return false;
    const FaderLook& k = *m_look;
    if (control->GetStyle() & WOXF_HORIZONTAL) {
        const int32_t h = k.thumbWidth / 2;
        if (p.x > k.thumbPos + h)
            return true;
        if (p.x >= k.thumbPos - h)
            return false;
        step = -step;
        return true;
    }
    const int32_t h = k.thumbHeight / 2;
    if (p.y < k.thumbPos - h)
        return true;
    if (p.y <= k.thumbPos + h)
        return false;
    step = -step;
    return true;
}

void CWOX_FaderGUIBase::SetMargins(CWOXRect rect, CWOX_ControlBase* control) {
    if (!control || !m_look)
        return;
    Margins = rect;
    if (!(control->GetStyle() & WOXF_PROPORTIONAL))
        return;
    FaderLook& k = *m_look;
    const CWOXSize size = control->GetSize();
    // The thumb never becomes thinner than one pixel, also for margins wider than the control.
    if (control->GetStyle() & WOXF_HORIZONTAL) {
        const int32_t room = size.cx - k.margins.right - k.margins.left;
        if (room < k.thumbWidth)
            k.thumbWidth = std::max(room, 1);
    } else {
        const int32_t room = size.cy - k.margins.bottom - k.margins.top;
        if (room < k.thumbHeight)
            k.thumbHeight = std::max(room, 1);
    }
}

void CWOX_FaderGUIBase::SetThumbPercent(float percent, CWOX_ControlBase* control) {
    if (!control || !m_look || !(control->GetStyle() & WOXF_PROPORTIONAL))
        return;
    FaderLook& k = *m_look;
    if (!(percent >= 0) || !std::isfinite(percent))
        percent = percent > 100 ? 100.0f : 0.0f;
    if (percent > 100)
        percent = 100;
    k.thumbPercent = percent;
    const CWOXSize size = control->GetSize();
    const long double factor = 0.0099999997764825820922851562L;
    const BitmapPtr thumb = k.bitmaps[WOXF_THUMB];
    if (control->GetStyle() & WOXF_HORIZONTAL) {
        const int32_t track = size.cx - k.margins.right - k.margins.left;
        k.thumbWidth = std::max(int32_t(track * (long double)(percent) * factor), 10);
        if (thumb && !thumb->IsEmpty() && thumb->GetAbsHeight() != 0)
            k.thumbHeight = thumb->GetAbsHeight();
        else if (thumb)
            k.thumbHeight = 1;
        else
            k.thumbHeight = std::max(size.cy - k.margins.bottom - k.margins.top, 1);
    } else {
        const int32_t track = size.cy - k.margins.bottom - k.margins.top;
        k.thumbHeight = std::max(int32_t(track * (long double)(percent) * factor), 10);
        // A thumb bitmap without an image gives one pixel, as on a horizontal fader (never an
        // inverted thumb that no point hits).
        if (thumb && !thumb->IsEmpty() && thumb->GetWidth() != 0)
            k.thumbWidth = thumb->GetWidth();
        else if (thumb)
            k.thumbWidth = 1;
        else
            k.thumbWidth = std::max(size.cx - k.margins.right - k.margins.left, 1);
    }
}

void CWOX_FaderGUIBase::PropertyChanged(const CWOX_Sender& sender, int code) {
    if (code == WOX_PROPERTY_VALUE) {
        auto* control = static_cast<CWOX_ControlBase*>(sender.GetOwner());
        if (auto* fader = dynamic_cast<CWOX_Fader*>(control))
            ThumbPos = ValueToPixel(fader->GetPos(), fader);
        Stale();
    } else if (code == WOX_PROPERTY_FLAGS) {
        Stale();
    }
}
