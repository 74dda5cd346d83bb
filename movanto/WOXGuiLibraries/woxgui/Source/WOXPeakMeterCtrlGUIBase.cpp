// The level meter's painter: geometry, the three value scales and the bar bitmaps.
#include "WOXPeakMeterCtrlGUIBase.h"

#include "WOXControlUtilities.h"
#include "WOXMemoryLayer.h"
#include "WOXPeakMeterCtrl.h"

#include <algorithm>
#include <cmath>

// Turns measured values into pixel lengths, lays the bars out across the control and prepares the
// two skin bitmaps that painting copies from. Bit 0 of the settings' flags ties setters and
// painting together: the setters for bar levels, bar layout, bitmaps and blit options clear it,
// and PaintMeter draws only while it is clear and then sets it. ValueToPixels scales to the stored
// meter length, so Invalidate or SetMeterLength must supply that length before values are
// converted. SetBarBitmap cuts a skin region and hands it to the bitmap setters, which also drop
// cached copies.
PeakMeterGUISettings::PeakMeterGUISettings() {
    bars[0].colour = WOXColor(255, 255, 255, 0);
    auto options = new tagsWOXGUIGenericOptions;
    // Type 0 is not WOXP_GENERIC_DEFAULT, so BuildGenericBarBitmap refuses to stretch until
    // SetBlitOptions supplies options of type 1.
    options->type = 0;
    options->flags = 0;
    options->sideModes = CWOXRect{4, 2, 4, 2};
    options->defaultMode = 1;
    options->centreMode = 1;
    options->rasterOperation = SRCCOPY;
    options->colourKey = RGB(255, 0, 255);
    options->reserved = -1;
    options->alpha = 255;
    blitOptions.Reset(options);
}

CWOX_PeakMeterCtrlGUIBase::CWOX_PeakMeterCtrlGUIBase() : m_settings(new PeakMeterGUISettings) {}

// The blend layer is a raw owning pointer, unlike the smart pointers beside it, so it has to be
// freed by hand.
CWOX_PeakMeterCtrlGUIBase::~CWOX_PeakMeterCtrlGUIBase() {
    ReleaseLedBlendDC();
}

// ---- painter base ----

void CWOX_PeakMeterCtrlGUIBase::Invalidate(CWOX_ControlBase* control) {
    if (!m_settings || !control)
        return;
    PeakMeterGUISettings& s = *m_settings;
    // At least 1, because the old length is the divisor below.
    const int32_t old = std::max<int32_t>(s.length, 1);
    const CWOXSize size = control->GetSize();
    s.length = (control->GetStyle() & WOXP_HORIZONTAL) ? size.cx : size.cy;
    const auto* meter = dynamic_cast<CWOX_PeakMeterCtrl*>(control);
    const int count = meter ? meter->GetBarCount() : WOXPM_MAX_BARS;
    // The product is formed in 64 bits, since length times level can exceed 32 bits.
    for (int i = 0; i < count && i < WOXPM_MAX_BARS; ++i)
        s.bars[i].level = int32_t(int64_t(s.length) * s.bars[i].level / old);
}

bool CWOX_PeakMeterCtrlGUIBase::IsValid() const {
    return m_settings && (m_settings->flags & 1u);
}

// The four control states share one painting routine, so the meter looks the same in each of them.
void CWOX_PeakMeterCtrlGUIBase::DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    PaintMeter(surface, control);
}
void CWOX_PeakMeterCtrlGUIBase::DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    PaintMeter(surface, control);
}
void CWOX_PeakMeterCtrlGUIBase::DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    PaintMeter(surface, control);
}
void CWOX_PeakMeterCtrlGUIBase::DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    PaintMeter(surface, control);
}

// Falls back to opaque without settings, while fresh settings start at 140. PaintBar uses the
// value only when it blends the lit part.
unsigned char CWOX_PeakMeterCtrlGUIBase::GetAlpha() const {
    return m_settings ? m_settings->alpha : 255;
}
void CWOX_PeakMeterCtrlGUIBase::SetAlpha(unsigned char alpha) {
    if (m_settings)
        m_settings->alpha = alpha;
}

// Must be called after a change that should become visible, because PaintMeter returns at once
// while the bit is set.
void CWOX_PeakMeterCtrlGUIBase::MarkStale() {
    if (m_settings)
        m_settings->flags &= ~1u;
}
void CWOX_PeakMeterCtrlGUIBase::MarkValid() {
    if (m_settings)
        m_settings->flags |= 1u;
}

// ---- properties ----

WOXColor CWOX_PeakMeterCtrlGUIBase::GetSeparationColor() const {
    return m_settings ? m_settings->separationColor : WOXColor();
}
void CWOX_PeakMeterCtrlGUIBase::SetSeparationColor(WOXColor colour) {
    if (m_settings)
        m_settings->separationColor = colour;
}
CWOX_PeakMeterCtrlGUIBase::BitmapPtr CWOX_PeakMeterCtrlGUIBase::GetBackgroundBitmap() const {
    return m_settings ? m_settings->backgroundBitmap : BitmapPtr();
}
void CWOX_PeakMeterCtrlGUIBase::SetBackgroundBitmap(BitmapPtr bitmap) {
    if (!m_settings)
        return;
    m_settings->backgroundBitmap = bitmap;
    MarkStale();
}
CWOX_PeakMeterCtrlGUIBase::BitmapPtr CWOX_PeakMeterCtrlGUIBase::GetLedBitmap() const {
    return m_settings ? m_settings->ledBitmap : BitmapPtr();
}
// The blend layer holds a copy of the old LED pixels. It is released here so that LedBlendDC
// builds a new one from the new bitmap at the next blended paint.
void CWOX_PeakMeterCtrlGUIBase::SetLedBitmap(BitmapPtr bitmap) {
    if (!m_settings)
        return;
    m_settings->ledBitmap = bitmap;
    ReleaseLedBlendDC();
    MarkStale();
}
CWOX_PeakMeterCtrlGUIBase::OptionsPtr CWOX_PeakMeterCtrlGUIBase::GetBlitOptions() const {
    return m_settings ? m_settings->blitOptions : OptionsPtr();
}
void CWOX_PeakMeterCtrlGUIBase::SetBlitOptions(OptionsPtr options) {
    if (!m_settings)
        return;
    m_settings->blitOptions = options;
    MarkStale();
}
int32_t CWOX_PeakMeterCtrlGUIBase::GetMeterLength() const {
    return m_settings ? m_settings->length : 0;
}
// Stores the length only. Bar levels keep their pixel values here, whereas Invalidate rescales
// them to the new length.
void CWOX_PeakMeterCtrlGUIBase::SetMeterLength(int32_t length) {
    if (m_settings)
        m_settings->length = length;
}
int32_t CWOX_PeakMeterCtrlGUIBase::GetHeadBuffer() const {
    return m_settings ? m_settings->headBuffer : 0;
}
// Pixels kept free beyond full scale. With length 110 and a head buffer of 10, a full-scale value
// reaches pixel 100, and on the linear and three-segment scales larger values run on into the last
// 10.
void CWOX_PeakMeterCtrlGUIBase::SetHeadBuffer(int32_t pixels) {
    if (m_settings)
        m_settings->headBuffer = pixels;
}
int32_t CWOX_PeakMeterCtrlGUIBase::GetHighPos() const {
    return m_settings ? m_settings->highPos : 0;
}
// Measured back from the far end: with length 200, a value of 40 puts the high mark at pixel 160.
// Zero selects the default of 0.7 of the usable length.
void CWOX_PeakMeterCtrlGUIBase::SetHighPos(int32_t pixels) {
    if (m_settings)
        m_settings->highPos = pixels;
}
int32_t CWOX_PeakMeterCtrlGUIBase::GetLowPos() const {
    return m_settings ? m_settings->lowPos : 0;
}
// Also measured back from the far end; zero selects the default of 0.1 of the usable length.
void CWOX_PeakMeterCtrlGUIBase::SetLowPos(int32_t pixels) {
    if (m_settings)
        m_settings->lowPos = pixels;
}
CWOXRect CWOX_PeakMeterCtrlGUIBase::GetMarkerInsets() const {
    return m_settings ? m_settings->markerInsets : CWOXRect();
}
void CWOX_PeakMeterCtrlGUIBase::SetMarkerInsets(CWOXRect insets) {
    if (m_settings)
        m_settings->markerInsets = insets;
}
// Points into the live settings, so later setter calls show through it and it must not outlive
// them.
const tagsWOXPMBARDrawing* CWOX_PeakMeterCtrlGUIBase::GetBarDrawing() const {
    return m_settings ? m_settings->bars : nullptr;
}
int16_t CWOX_PeakMeterCtrlGUIBase::GetMarkerThickness() const {
    return m_settings ? m_settings->markerThickness : 0;
}

// ---- geometry ----

void CWOX_PeakMeterCtrlGUIBase::SetBarLevel(int bar, int32_t level) {
    if (!m_settings || bar < 0 || bar >= WOXPM_MAX_BARS)
        return;
    if (m_settings->bars[bar].level != level) {
        m_settings->bars[bar].level = level;
        MarkStale();
    }
}

int32_t CWOX_PeakMeterCtrlGUIBase::GetBarLevel(int bar) const {
    if (!m_settings || bar < 0 || bar >= WOXPM_MAX_BARS)
        return 0;
    return m_settings->bars[bar].level;
}

// Places a bar on a regular grid and resets its level to 0. With offset 5, thickness 10 and gap 3,
// bar 2 starts at 5 + 2 * 13 = 31. The gap and offset are shared by all bars, but only this bar is
// moved.
void CWOX_PeakMeterCtrlGUIBase::SetBarGeometry(int bar, int32_t thickness, int32_t gap, int32_t offset,
                                               CWOX_ControlBase*) {
    if (!m_settings || bar < 0 || bar >= WOXPM_MAX_BARS)
        return;
    PeakMeterGUISettings& s = *m_settings;
    // A negative offset means that the stored one is kept.
    if (offset >= 0)
        s.barOffset = offset;
    s.barGap = gap;
    tagsWOXPMBARDrawing& b = s.bars[bar];
    b.level = 0;
    b.position = s.barOffset + bar * (thickness + gap);
    b.thickness = thickness;
    b.colour = WOXColor(255, 255, 255, b.colour.alpha);
    MarkStale();
}

// Gives one bar a percentage of the width left after offset and gaps, then recomputes the
// positions of the first count bars. A bar of thickness 0 is hidden and takes no gap.
void CWOX_PeakMeterCtrlGUIBase::SetBarPercent(int bar, float percent, int count, CWOX_ControlBase* control) {
    if (!m_settings || !control || bar < 0 || bar >= WOXPM_MAX_BARS || count < 1)
        return;
    count = std::min(count, WOXPM_MAX_BARS);
    if (!std::isfinite(percent))
        percent = 0;
    PeakMeterGUISettings& s = *m_settings;
    const CWOXSize size = control->GetSize();
    const int32_t cross = (control->GetStyle() & WOXP_HORIZONTAL) ? size.cy : size.cx;
    // One gap is added up front because n visible bars have only n - 1 gaps between them. With
    // cross 100, offset 0, gap 4 and three visible bars, 100 + 4 - 12 = 92 pixels remain, and 25
    // percent gives 23. The target bar counts as visible here by its old thickness.
    int32_t free = cross - s.barOffset + s.barGap;
    for (int i = 0; i < count; ++i)
        if (s.bars[i].thickness != 0)
            free -= s.barGap;
    int32_t thickness = int32_t(double(percent) * free * 0.01);
    // A small positive share would truncate to 0 and hide the bar, so it gets one pixel.
    if (percent > 0)
        thickness = std::max(thickness, 1);
    s.bars[bar].thickness = std::max(thickness, 0);
    int last = -1;
    for (int i = 0; i < count; ++i)
        if (s.bars[i].thickness != 0)
            last = i;
    int32_t p = s.barOffset;
    for (int i = 0; i < count; ++i) {
        s.bars[i].position = p;
        // Setting the final bar closes the layout: the last visible one is stretched to the
        // control's edge and absorbs the pixels lost to truncation. Callers should therefore set
        // the bars in ascending order.
        if (bar == count - 1 && i == last)
            s.bars[i].thickness = std::max(cross - s.bars[i].position, 1);
        p += s.bars[i].thickness;
        if (s.bars[i].thickness != 0)
            p += s.barGap;
    }
    MarkStale();
}

// Entry 0 of the colour steps is reserved for the marker's default colour, which FindColorStep
// returns when no step fits.
void CWOX_PeakMeterCtrlGUIBase::SetPeakMarker(COLORREF colour, int16_t thickness, int32_t inset) {
    if (!m_settings)
        return;
    m_settings->colorSteps.front() = ColorStep{colour & 0xFFFFFF, 0};
    m_settings->markerThickness = thickness;
    m_settings->markerInsets = CWOXRect{inset, inset, inset, inset};
}

void CWOX_PeakMeterCtrlGUIBase::SetColorSteps(const ColorStep* steps, int count) {
    if (!m_settings)
        return;
    // Drops the old steps but keeps entry 0, so the vector is never empty and front() stays valid.
    m_settings->colorSteps.resize(1);
    for (int i = 0; steps && i < count; ++i)
        m_settings->colorSteps.push_back(steps[i]);
}

// Picks the step with the smallest level that is not below the position; among equal levels the
// later one wins. With steps at 50, 80 and 100, position 60 gives the step at 80, and 120 gives
// entry 0. The steps need no sorting.
ColorStep CWOX_PeakMeterCtrlGUIBase::FindColorStep(int32_t position) const {
    if (!m_settings)
        return ColorStep{};
    const std::vector<ColorStep>& steps = m_settings->colorSteps;
    const ColorStep* best = nullptr;
    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i].level >= position && (!best || steps[i].level <= best->level))
            best = &steps[i];
    return best ? *best : steps.front();
}

namespace {

// Truncates toward zero; what is not a finite number gives 0.
int32_t TruncPixels(double value) {
    if (!std::isfinite(value))
        return 0;
    // Converting a double outside the int32_t range is undefined, so the value is limited first.
    return int32_t(std::clamp(value, -2.0e9, 2.0e9));
}

} // namespace

// Maps a value to pixels on a logarithmic, three-segment or linear scale, tested in that order.
// Full scale lands at length minus head buffer, and the result is kept within 0 and the meter
// length.
int32_t CWOX_PeakMeterCtrlGUIBase::ValueToPixels(double value, CWOX_ControlBase* control) const {
    const auto* meter = dynamic_cast<const CWOX_PeakMeterCtrl*>(control);
    if (!m_settings || !meter || !std::isfinite(value))
        return 0;
    const PeakMeterGUISettings& s = *m_settings;
    double R = meter->GetValueRange();
    if (R == 0 || !std::isfinite(R))
        R = 1;
    const double length = s.length;
    const double U = length - s.headBuffer;
    const double v = std::clamp(value, 0.0, std::max(R, 0.0));
    // The part of the value beyond full scale, converted linearly. The logarithmic branch does not
    // add it.
    const double above = value > v ? (value - v) * U / R : 0.0;
    const DWORD style = control->GetStyle();
    double pixels = 0;
    if (style & WOXP_LOGARITHMIC) {
        const double lo = meter->GetLowerDecibel(), hi = meter->GetUpperDecibel();
        double d = lo;
        // Zero is kept away from log10 and stays at the lower limit. With limits -60 and 0 and 100
        // usable pixels, a tenth of the range is -20 dB and gives 100 * 40 / 60, truncated to 66.
        if (v != 0)
            d = std::max(std::min(20.0 * std::log10(v / R), hi), lo);
        pixels = hi != lo ? U * (d - lo) / (hi - lo) : 0.0;
    } else if (style & WOXP_NELKPEAK) {
        // Values are taken relative to full scale, so x and the marks are normally zero or
        // negative. Pixel a belongs to high mark m and pixel b to low mark n. With range and
        // length 100, no head buffer, default positions and marks -10 and -40, value 95 gives 5 *
        // 30 / 10 + 70 = 85, 75 gives 40 and 30 gives 5.
        const double x = v - R;
        const double a = s.highPos != 0 ? length - s.highPos : 0.7 * U;
        const double b = s.lowPos != 0 ? length - s.lowPos : 0.1 * U;
        const double m = std::max<double>(meter->GetHighMarkLevel(), -R);
        const double n = std::max<double>(meter->GetLowMarkLevel(), -R);
        // A segment whose divisor is zero contributes nothing.
        if (x > m)
            pixels = m != 0 ? (x - m) * (U - a) / (-m) + a : 0.0;
        else if (x > n)
            pixels = m != n ? (x - n) * (a - b) / (m - n) + b : 0.0;
        else
            pixels = n + R != 0 ? v * b / (n + R) : 0.0;
        pixels += above;
    } else {
        pixels = U * v / R + above;
    }
    return std::clamp(TruncPixels(pixels), 0, std::max(s.length, 0));
}

// Turns the distances a and b along the meter into a rectangle. Analog fading leaves the rectangle
// untouched, and WOXP_DRAWPEAKMAX writes only the edges across the meter, so the caller must have
// set the others.
void CWOX_PeakMeterCtrlGUIBase::GetBarRect(int bar, int32_t a, int32_t b, RECT* rect,
                                           CWOX_ControlBase* control) const {
    if (!m_settings || !rect || !control || bar < 0 || bar >= WOXPM_MAX_BARS)
        return;
    const DWORD style = control->GetStyle();
    if (style & WOXP_ANALOGFADING)
        return;
    const CWOXSize size = control->GetSize();
    const tagsWOXPMBARDrawing& d = m_settings->bars[bar];
    const bool along = !(style & WOXP_DRAWPEAKMAX);
    if (style & WOXP_HORIZONTAL) {
        rect->top = d.position;
        rect->bottom = d.position + d.thickness;
        if (along) {
            if (style & WOXP_REDUCTION) {
                rect->right = a;
                rect->left = b;
            } else if (style & WOXP_REVERSE) {
                rect->right = size.cx - a;
                rect->left = size.cx - b;
            } else {
                rect->left = a;
                rect->right = b;
            }
        }
    } else {
        rect->left = d.position;
        rect->right = d.position + d.thickness;
        if (along) {
            if ((style & WOXP_REVERSE) && !(style & WOXP_REDUCTION)) {
                rect->bottom = a;
                rect->top = b;
            } else {
                // Distances count up from the bottom while y grows downwards: with height 100, a =
                // 0 and b = 30 give top 70 and bottom 100.
                rect->top = size.cy - b;
                rect->bottom = size.cy - a;
            }
        }
    }
    if (rect->left > rect->right)
        std::swap(rect->left, rect->right);
    if (rect->top > rect->bottom)
        std::swap(rect->top, rect->bottom);
}

// Stretches the region along the meter to the control's full size and keeps its size across.
// Borders are passed only for the two ends of the long axis. The caller must have checked the
// settings and the control.
bool CWOX_PeakMeterCtrlGUIBase::BuildGenericBarBitmap(CWOX_DIB& target, const CWOX_DIB& source,
                                                      const RECT& region, CWOX_ControlBase* control) const {
    const OptionsPtr& options = m_settings->blitOptions;
    if (!options || options->type != WOXP_GENERIC_DEFAULT)
        return false;
    const CWOXSize size = control->GetSize();
    const CWOXRect& caps = options->borders;
    if (control->GetStyle() & WOXP_HORIZONTAL) {
        const WOXDIBBorders borders{caps.left, 0, caps.right, 0};
        return target.CopyFromEx(source, &region, &borders, size.cx, region.bottom - region.top,
                                 WOXDIB_IMG_STRETCH, nullptr, 1);
    }
    const WOXDIBBorders borders{0, caps.top, 0, caps.bottom};
    return target.CopyFromEx(source, &region, &borders, region.right - region.left, size.cy, WOXDIB_IMG_STRETCH,
                             nullptr, 1);
}

// The result reports whether the region was accepted, not whether a bitmap was built: if the copy
// fails, the old bitmap stays and the answer is still 1. A null source also changes nothing and
// gives 1.
int CWOX_PeakMeterCtrlGUIBase::SetBarBitmap(int which, const CWOX_DIB* source, const RECT* sourceRect,
                                            CWOX_ControlBase* control) {
    if (which != 0 && which != 1)
        return 1;
    if (!m_settings)
        return 0;
    CWOXRect& stored = which == 0 ? m_settings->backgroundSource : m_settings->ledSource;
    if (!source)
        return 1;
    RECT region{};
    if (!ValidateSourceRect(&region, source, sourceRect))
        return 0;
    // Stored only after the region has passed, so a refused call keeps the previous source
    // rectangle.
    stored = CWOXRect{region.left, region.top, region.right, region.bottom};
    BitmapPtr bitmap(new CWOX_DIB);
    bool built = false;
    if (control && (control->GetStyle() & WOXP_GENERIC_GRAPHICS))
        built = BuildGenericBarBitmap(*bitmap, *source, region, control);
    else
        built = bitmap->CopyFrom(*source, &region);
    if (built) {
        if (which == 0)
            SetBackgroundBitmap(bitmap);
        else
            SetLedBitmap(bitmap);
    }
    return 1;
}
