// The level meter control: measured values, peak hold and decay, and the factory entry.
#include "WOXPeakMeterCtrl.h"

#include "WOXControlFactory.h"
#include "WOXMeterTemplate.h"

#include <algorithm>
#include <cmath>

// Messages that the map below does not list go on to CWOX_SimpleControl.
IMPLEMENT_DYNAMIC(CWOX_PeakMeterCtrl, CWOX_SimpleControl)

BEGIN_MESSAGE_MAP(CWOX_PeakMeterCtrl, CWOX_SimpleControl)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CWOX_PeakMeterCtrl::CWOX_PeakMeterCtrl() : m_pPainter(new CWOX_PeakMeterCtrlGUIBase) {
    // The painter is registered by raw pointer, so the destructor has to remove it; its body runs
    // before m_pPainter is destroyed.
    AddListenerWithMask(m_pPainter.get(), 0);
    m_pPainter->SetBarGeometry(0, 0, 0, 0, this);
}

CWOX_PeakMeterCtrl::~CWOX_PeakMeterCtrl() {
    RemoveListener(m_pPainter.get());
}

BOOL CWOX_PeakMeterCtrl::CreateMeter(DWORD windowStyle, const RECT& rect, CWnd* parent, UINT id) {
    return Create("", windowStyle | WS_CHILD, rect, parent, id);
}

// Matches the surface to the current size and marks the painter's picture stale. SetupMeter calls
// it after ApplyTemplate, so a size taken from the background bitmap is already in force.
void CWOX_PeakMeterCtrl::InitControl() {
    CWOX_SimpleControl::InitControl();
    const CWOXSize size = GetSize();
    m_surface.SetSurfaceSize(size.cx, size.cy);
    m_pPainter->Invalidate(this);
    m_pPainter->MarkStale();
}

bool CWOX_PeakMeterCtrl::SetValueRange(float range) {
    // The finite test is needed besides the comparison: NaN <= 0 is false and would pass. A
    // refused range leaves the old one in place.
    if (!std::isfinite(range) || range <= 0)
        return false;
    m_fRange = range;
    m_pPainter->MarkStale();
    return true;
}

// Both limits are taken or neither: one that is not finite drops the pair.
void CWOX_PeakMeterCtrl::SetDecibelLimits(float lower, float upper) {
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return;
    m_fLowerDb = lower;
    m_fUpperDb = upper;
    m_pPainter->MarkStale();
}

void CWOX_PeakMeterCtrl::SetMarkLevels(int32_t high, int32_t low) {
    m_nHighMark = high;
    m_nLowMark = low;
    m_pPainter->MarkStale();
}

// Lays out the bars and clears the values of each one in use, so levels and peaks start again from
// 0. The offset goes to bar 0, the others get -1, and a negative thickness or gap counts as 0.
bool CWOX_PeakMeterCtrl::SetBarCount(int count, int32_t thickness, int32_t gap, int32_t offset) {
    if (count < 1 || count > WOXPM_MAX_BARS)
        return false;
    m_nBarCount = count;
    for (int bar = 0; bar < count; ++bar) {
        m_pPainter->SetBarGeometry(bar, std::max(thickness, 0), std::max(gap, 0), bar == 0 ? offset : -1,
                                   this);
        m_bars[bar] = WOXPeakMeterBar();
    }
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return true;
}

// Points into the meter's own array: the content changes with later levels and decay steps, and
// the pointer must not outlive the meter.
const WOXPeakMeterBar* CWOX_PeakMeterCtrl::GetBarDescription(int bar) const {
    return bar >= 0 && bar < m_nBarCount ? &m_bars[bar] : nullptr;
}

float CWOX_PeakMeterCtrl::GetBarPeak(int bar) const {
    const WOXPeakMeterBar* b = GetBarDescription(bar);
    return b ? b->peak : 0.0f;
}

// Takes old and new pixel positions of level and peak. A level going from 40 to 55 invalidates 40
// to 55; a marker of thickness 3 going from 60 to 58 invalidates 57 to 63 and 55 to 61, so that
// the old marker is erased too.
void CWOX_PeakMeterCtrl::InvalidateBar(int bar, int32_t a, int32_t b, int32_t peakA, int32_t peakB) {
    if (!GetSafeHwnd())
        return;
    const CWOXSize size = GetSize();
    const int32_t t = m_pPainter->GetMarkerThickness();
    // The level's change, and around both marker places when the marker is drawn.
    const auto invalidate = [&](int32_t from, int32_t to) {
        RECT r{0, 0, size.cx, size.cy};
        m_pPainter->GetBarRect(bar, std::min(from, to), std::max(from, to), &r, this);
        if (r.right > r.left && r.bottom > r.top)
            InvalidateRect(&r, FALSE);
    };
    if (a != b)
        invalidate(a, b);
    if (peakA != peakB && (CWOX_ControlBase::GetStyle() & WOXP_DRAWPEAKMAX)) {
        invalidate(peakA - t, peakA + t);
        invalidate(peakB - t, peakB + t);
    }
}

bool CWOX_PeakMeterCtrl::SetLevel(float level, bool resetPeak, int channel, bool redraw) {
    if (channel < 0 || channel >= m_nBarCount)
        return false;
    // NaN would fail each comparison below and never reach the peak.
    if (!std::isfinite(level))
        level = 0;
    WOXPeakMeterBar& bar = m_bars[channel];
    // The old positions must be taken before the bar changes; they tell what has to be repainted.
    const int32_t oldLevel = m_pPainter->GetBarLevel(channel);
    const int32_t oldPeak = m_pPainter->ValueToPixels(bar.peak, this);
    bar.level = level;
    // A level equal to the peak also counts, and starts the hold time afresh.
    if (resetPeak || level >= bar.peak) {
        bar.peak = level;
        bar.holdTicks = m_nPeakHold;
        bar.fallTicks = 0;
    }
    const int32_t newLevel = m_pPainter->ValueToPixels(level, this);
    const int32_t newPeak = m_pPainter->ValueToPixels(bar.peak, this);
    m_pPainter->SetBarLevel(channel, newLevel);
    if (newPeak != oldPeak && (CWOX_ControlBase::GetStyle() & WOXP_DRAWPEAKMAX))
        m_pPainter->MarkStale();
    // Without redraw the values are stored and converted, but the caller has to invalidate the
    // bar.
    if (redraw)
        InvalidateBar(channel, oldLevel, newLevel, oldPeak, newPeak);
    EnsureTimer();
    return true;
}

// Moves each bar by one tick, level before peak, so that the peak is limited by this tick's level.
// With range 100 the step is 1: a peak of 80 over a level of 50 falls to 79, 77, 74 once its hold
// is used up. The result tells whether a visible pixel position changed; a smaller movement gives
// false although the values moved.
bool CWOX_PeakMeterCtrl::DecayStep() {
    bool changed = false;
    const float step = m_fRange / 100.0f;
    for (int i = 0; i < m_nBarCount; ++i) {
        WOXPeakMeterBar& bar = m_bars[i];
        const int32_t oldLevel = m_pPainter->GetBarLevel(i);
        const int32_t oldPeak = m_pPainter->ValueToPixels(bar.peak, this);
        // The level loses the same step on each tick, 50, 49, 48 at range 100, and stops at 0.
        if (CWOX_ControlBase::GetStyle() & WOXP_TIMED_RECOIL) {
            if (bar.level > 0)
                bar.level = std::max(0.0f, bar.level - step);
        }
        // The tick that uses up the hold does not move the peak yet; the fall begins with the next
        // one.
        if (bar.holdTicks > 0) {
            --bar.holdTicks;
        } else if (bar.peak > bar.level) {
            ++bar.fallTicks;
            bar.peak = std::max(bar.level, bar.peak - step * float(bar.fallTicks));
        }
        const int32_t newLevel = m_pPainter->ValueToPixels(bar.level, this);
        const int32_t newPeak = m_pPainter->ValueToPixels(bar.peak, this);
        m_pPainter->SetBarLevel(i, newLevel);
        const bool peakShown = (CWOX_ControlBase::GetStyle() & WOXP_DRAWPEAKMAX) != 0;
        if (newPeak != oldPeak && peakShown)
            m_pPainter->MarkStale();
        if (newLevel != oldLevel || (newPeak != oldPeak && peakShown)) {
            changed = true;
            InvalidateBar(i, oldLevel, newLevel, oldPeak, newPeak);
        }
    }
    return changed;
}

void CWOX_PeakMeterCtrl::EnsureTimer() {
    // A running timer is left alone: setting it again would restart its interval, and frequent
    // levels could keep it from firing. Without a window nothing starts until a later SetLevel.
    if (!m_bTimer && GetSafeHwnd())
        m_bTimer = SetTimer(kDecayTimerId, kDecayIntervalMs, nullptr) != 0;
}

void CWOX_PeakMeterCtrl::OnTimer(UINT_PTR id) {
    if (id != kDecayTimerId)
        return;
    DecayStep();
    // Looks at the values instead of DecayStep's result, since a fall of less than a pixel must
    // keep the timer running. A peak equal to its level counts as resting even with hold ticks
    // left; they go on counting when the next SetLevel starts the timer.
    bool resting = true;
    for (int i = 0; i < m_nBarCount; ++i)
        if (m_bars[i].peak > m_bars[i].level ||
            ((CWOX_ControlBase::GetStyle() & WOXP_TIMED_RECOIL) && m_bars[i].level > 0))
            resting = false;
    if (resting && m_bTimer) {
        KillTimer(kDecayTimerId);
        m_bTimer = false;
    }
}

void CWOX_PeakMeterCtrl::OnDestroy() {
    // Done while the window still exists; the cleared flag lets a new window start its own timer.
    if (m_bTimer)
        KillTimer(kDecayTimerId);
    m_bTimer = false;
    CWOX_SimpleControl::OnDestroy();
}

bool CWOX_PeakMeterCtrl::RenderToSurface() {
    CDC* dc = m_surface.GetDC();
    if (!dc)
        return false;
    m_pPainter->DrawNormal(&m_surface, this);
    return true;
}

void CWOX_PeakMeterCtrl::OnPaint() {
    // Constructed before the early return, because it validates the update region; otherwise
    // Windows would keep sending WM_PAINT.
    CPaintDC paint(this);
    if (!IsInitialized())
        return;
    // The surface is tied to the paint DC for the drawing alone and released before the finished
    // picture is copied out.
    m_surface.AttachDC(&paint);
    const bool drawn = RenderToSurface();
    m_surface.DetachDC();
    if (drawn) {
        const CWOXSize size = GetSize();
        m_surface.BlitSimple(&paint, RECT{0, 0, size.cx, size.cy}, WOXRC_BLIT_PAINT);
    }
}

void CWOX_PeakMeterCtrl::OnSize(UINT type, int cx, int cy) {
    CWOX_SimpleControl::OnSize(type, cx, cy);
    m_surface.SetSurfaceSize(cx, cy);
    m_pPainter->Invalidate(this);
    m_pPainter->MarkStale();
}

// Transfers a record in groups, using the option bits that the reader used. Groups whose bit is
// clear keep the meter's present settings, and so does a range of 0 or less.
void CWOX_PeakMeterCtrl::ApplyTemplate(const WOXPeakMeterTemplate& r) {
    SetStyle(r.dwFlags);
    if (r.fRange > 0)
        SetValueRange(r.fRange);
    m_pPainter->Invalidate(this);
    // A count of 0 becomes 1 and one too large becomes WOXPM_MAX_BARS, so SetBarCount does not
    // refuse it.
    if (r.dwOptions & WOXPM_OPT_SETBARS)
        SetBarCount(std::clamp(r.nBarCount, 1, WOXPM_MAX_BARS), r.nBarThickness, r.nBarDistance,
                    r.nBarOffset);
    if (r.dwOptions & WOXPM_OPT_SETBARS)
        m_pPainter->SeparationColor = WOXColor(GetRValue(r.crBarSeparation), GetGValue(r.crBarSeparation),
                                               GetBValue(r.crBarSeparation));
    if (r.dwOptions & WOXPM_OPT_MAXCOLOR)
        m_pPainter->SetPeakMarker(r.crMax, r.nMaxThickness, r.nMaxGap);
    if (r.dwOptions & WOXPM_OPT_MAXGAPS)
        m_pPainter->MarkerInsets =
            CWOXRect{r.rcMaxDeflate.left, r.rcMaxDeflate.top, r.rcMaxDeflate.right, r.rcMaxDeflate.bottom};
    if (r.dwOptions & WOXPM_OPT_HIGHLOWPOS) {
        m_pPainter->HeadBuffer = r.nHeadBuffer;
        m_pPainter->HighPos = r.nHighPos;
        m_pPainter->LowPos = r.nLowPos;
        SetMarkLevels(r.nHighLevel, r.nLowLevel);
    }
    if (r.dwOptions & WOXPM_OPT_RECOILPARAMETERS) {
        m_nPeakHold = std::max(r.nRecoilDelayPeak, 0);
        m_nLevelHold = std::max(r.nRecoilDelayLevel, 0);
    }
    // A placement without width means the whole bitmap.
    const RECT* region = (r.rcPlacement.right > r.rcPlacement.left) ? &r.rcPlacement : nullptr;
    if (r.pBackgroundDIB) {
        const RECT full = r.pBackgroundDIB->GetFullRect();
        m_pPainter->SetBarBitmap(0, r.pBackgroundDIB, region ? region : &full, this);
    }
    if (r.pLedDIB) {
        const RECT full = r.pLedDIB->GetFullRect();
        m_pPainter->SetBarBitmap(1, r.pLedDIB, region ? region : &full, this);
    }
    // The control takes the background's size; the absolute height is used because a DIB stored
    // top-down has a negative one.
    if ((r.dwFlags & WOXP_BITMAP_SIZE) && m_pPainter->GetBackgroundBitmap()) {
        const CWOX_DIB& bg = *m_pPainter->GetBackgroundBitmap();
        SetSize(bg.GetWidth(), bg.GetAbsHeight());
    }
    m_pPainter->MarkStale();
}

namespace {

// Creates or places the window, applies the template, then initialises. InitControl comes last
// because it sizes the surface, and the template may have changed the control's size. A window
// failure returns before the template is applied.
bool SetupMeter(CWnd* object, const WOXControlCreateContext& context) {
    auto* meter = static_cast<CWOX_PeakMeterCtrl*>(object);
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow) {
        if (!meter->CreateMeter(d.dwStyle | WS_CHILD, d.rcPlacement, context.pParent, context.nId))
            return false;
    } else if (!PlaceExistingControlWindow(meter, d, false)) {
        return false;
    }
    meter->SetControlId(int(context.nId));
    // The cast is unchecked: the record must be the one registered under this control's class
    // name.
    if (context.pTemplateRecord)
        meter->ApplyTemplate(*static_cast<const WOXPeakMeterTemplate*>(context.pTemplateRecord));
    meter->InitControl();
    return true;
}

} // namespace

void RegisterPeakMeterControlFactory() {
    RegisterControlClass<CWOX_PeakMeterCtrl>("CWOX_PeakMeterCtrl", SetupMeter);
}
