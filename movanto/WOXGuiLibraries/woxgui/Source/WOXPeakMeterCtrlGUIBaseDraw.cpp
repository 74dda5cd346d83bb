// The level meter's drawing: per bar the unlit part, the lit part, the gap to the next bar and
// the peak marker, all from the two skin bitmaps laid 1:1 over the control or from colours.
#include "WOXPeakMeterCtrl.h"
#include "WOXPeakMeterCtrlGUIBase.h"

#include "WOXMemoryLayer.h"
#include "WOXMemoryRC.h"
#include "WOXSurfaceCopy.h"

#include <algorithm>

namespace {

// Paints the meter onto a memory surface, starting with the strip before the first bar and then
// going bar by bar. PaintMeter wraps the surface's pixels once and lends them to PaintBar through
// a member pointer, which is set only during that loop. Each bar's stored level and converted peak
// become rectangles clipped to the control, which are filled from the skin bitmaps or with plain
// colours. For translucent lit parts LedBlendDC keeps the LED bitmap in a cached memory DC until
// ReleaseLedBlendDC drops it.
RECT Clip(RECT r, const RECT& clip) {
    RECT out{};
    if (!IntersectRect(&out, &r, &clip))
        return RECT{0, 0, 0, 0};
    return out;
}

// Inverted rectangles count as empty too, which PaintBar relies on when the marker insets are
// larger than the marker.
bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The bitmap's pixels under r (a pixel (x, y) of the control shows the bitmap's (x, y) counted
// from its top-left corner); the part of r beyond the bitmap stays as it is.
void CopyOneToOne(HDC dc, const CWOX_DIB& bitmap, RECT r, const CWOXDCPixels* fast = nullptr) {
    if (bitmap.IsEmpty())
        return;
    r = Clip(r, bitmap.GetFullRect());
    if (Empty(r))
        return;
    const int h = r.bottom - r.top;
    // Direct pixel copying is tried first; when it declines, the GDI route below does the work.
    if (fast && fast->Copy(bitmap, r.left, r.top, r.right - r.left, h, r.left, r.top))
        return;
    // A positive height means a bottom-up bitmap, whose source y is counted from the bottom row.
    // At height 100, a part ending at y = 30 starts at source row 70.
    const int srcY = bitmap.GetHeight() > 0 ? bitmap.GetAbsHeight() - r.bottom : r.top;
    bitmap.DrawPart(dc, r.left, r.top, r.right - r.left, h, r.left, srcY);
}

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
    if (Empty(r))
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush)
        return;
    FillRect(dc, &r, brush);
    // A GDI brush is not freed by itself, and this runs several times per paint, so a missing
    // delete would use up handles.
    DeleteObject(brush);
}

// The last field is 0, so alpha stored in the pixels is ignored and one value applies to the whole
// source: 255 is opaque, 140 about 55 percent.
BLENDFUNCTION ConstantBlend(uint8_t alpha) {
    return BLENDFUNCTION{AC_SRC_OVER, 0, alpha, 0};
}

} // namespace

// An existing layer is returned without looking at the target again. A null result makes PaintBar
// copy the LED part opaquely instead.
HDC CWOX_PeakMeterCtrlGUIBase::LedBlendDC(HDC target) {
    if (m_pLedLayer)
        return m_pLedLayer->GetLayerDC();
    if (!m_settings || !m_settings->ledBitmap || m_settings->ledBitmap->IsEmpty())
        return nullptr;
    const CWOX_DIB& led = *m_settings->ledBitmap;
    // The negative height makes the layer top-down, so its y coordinates match the control's and
    // one rectangle serves as source and destination.
    const BITMAPINFO header = MakeWorkingHeader32(led.GetWidth(), -led.GetAbsHeight());
    m_pLedLayer = new CWOXDCLayer(target, &header);
    if (!m_pLedLayer->IsReady()) {
        // Dropping the failed layer lets the next call try again instead of returning its DC.
        ReleaseLedBlendDC();
        return nullptr;
    }
    led.Draw(m_pLedLayer->GetLayerDC(), 0, 0, SRCCOPY);
    return m_pLedLayer->GetLayerDC();
}

void CWOX_PeakMeterCtrlGUIBase::ReleaseLedBlendDC() {
    delete m_pLedLayer;
    // Cleared so that LedBlendDC builds a new layer and a second release does no harm.
    m_pLedLayer = nullptr;
}

// Does nothing while the drawing is current. The early exits leave the valid bit clear, so a later
// call tries again.
void CWOX_PeakMeterCtrlGUIBase::PaintMeter(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (!surface || !control || IsValid() || !m_settings)
        return;
    auto* meter = dynamic_cast<CWOX_PeakMeterCtrl*>(control);
    if (!meter)
        return;
    CDC* dc = surface->GetDC();
    if (!dc)
        return;
    const CWOXSize size = control->GetSize();
    const int32_t P = m_settings->bars[0].position;
    RECT strip{0, 0, 0, 0};
    // The first bar may start away from the edge, and no bar covers the area before it. With a
    // position of 6 on a horizontal meter, the strip is the top 6 rows.
    if (P >= 1)
        strip = (control->GetStyle() & WOXP_HORIZONTAL) ? RECT{0, 0, size.cx, std::min<int32_t>(P, size.cy)}
                                                       : RECT{0, 0, std::min<int32_t>(P, size.cx), size.cy};
    PaintLeadingStrip(surface, strip, control);
    const int count = std::clamp(meter->GetBarCount(), 0, WOXPM_MAX_BARS);
    const CWOXDCPixels fast(dc->GetSafeHdc());
    m_pFastTarget = &fast;
    for (int bar = 0; bar < count; ++bar)
        PaintBar(surface, bar, RECT{0, 0, size.cx, size.cy}, control);
    // The pointer refers to a local object, so it must be cleared before this function returns.
    m_pFastTarget = nullptr;
    MarkValid();
}

void CWOX_PeakMeterCtrlGUIBase::PaintLeadingStrip(IWOXMemoryRC* surface, const RECT& strip,
                                                  CWOX_ControlBase* control) {
    if (!surface || !control || !m_settings || (control->GetStyle() & WOXP_ANALOGFADING) ||
        !m_settings->backgroundBitmap || Empty(strip))
        return;
    CDC* dc = surface->GetDC();
    if (dc)
        CopyOneToOne(dc->GetSafeHdc(), *m_settings->backgroundBitmap, strip);
}

// Draws the unlit part, the lit part, the gap and then the marker. The marker comes last because
// it lies over the lit or unlit part.
void CWOX_PeakMeterCtrlGUIBase::PaintBar(IWOXMemoryRC* surface, int bar, const RECT& clip,
                                         CWOX_ControlBase* control) {
    auto* meter = dynamic_cast<CWOX_PeakMeterCtrl*>(control);
    if (!surface || !meter || !m_settings || bar < 0 || bar >= WOXPM_MAX_BARS)
        return;
    CDC* cdc = surface->GetDC();
    if (!cdc)
        return;
    const HDC dc = cdc->GetSafeHdc();
    // The meter's paint prepares the surface's pixels once for all its bars.
    const CWOXDCPixels own(m_pFastTarget ? nullptr : dc);
    // A call from outside PaintMeter finds no shared pixels and uses its own wrapper.
    const CWOXDCPixels& fast = m_pFastTarget ? *m_pFastTarget : own;
    const PeakMeterGUISettings& s = *m_settings;
    const DWORD style = control->GetStyle();
    const CWOXSize size = control->GetSize();
    const int32_t W = size.cx, H = size.cy;
    const tagsWOXPMBARDrawing& d = s.bars[bar];
    const int32_t level = d.level;
    const int32_t peak = ValueToPixels(meter->GetBarPeak(bar), control);
    // A held peak below the current level is raised to that level.
    const int32_t mark = std::max(level, peak);
    const int32_t t = s.markerThickness;
    const int32_t p0 = d.position, p1 = d.position + d.thickness;
    const bool horizontal = (style & WOXP_HORIZONTAL) != 0;
    const int count = std::clamp(meter->GetBarCount(), 1, WOXPM_MAX_BARS);
    // The gap runs to the next bar, or to the control's far edge after the last one, so leftover
    // pixels there are painted too.
    const int32_t next = bar + 1 < count ? s.bars[bar + 1].position : (horizontal ? H : W);

    // Along-the-meter extents, then turned into rectangles across the bar.
    int32_t lit0, lit1, unlit0, unlit1, mark0 = 0, mark1 = 0;
    bool hasMarker = true;
    const int32_t along = horizontal ? W : H;
    if (style & WOXP_REDUCTION) {
        // Reduction meters light up from the centre. At width 200 the centre is 100: level 60
        // lights 60 to 100, level 140 lights 100 to 140. The unlit part spans the full length
        // because the lit part is painted over it.
        const int32_t c = (along + 1) / 2;
        if (horizontal) {
            lit0 = std::min(c, level);
            lit1 = std::max(c, level);
        } else {
            lit0 = std::min(H - level, H - c);
            lit1 = std::max(H - level, H - c);
        }
        unlit0 = 0;
        unlit1 = along;
        hasMarker = false;
    } else if (horizontal && (style & WOXP_REVERSE)) {
        lit0 = W - level, lit1 = W, unlit0 = 0, unlit1 = W - level, mark0 = W - mark, mark1 = W - mark + t;
    } else if (horizontal) {
        lit0 = 0, lit1 = level, unlit0 = level, unlit1 = W, mark0 = mark - t, mark1 = mark;
    } else if (style & WOXP_REVERSE) {
        lit0 = 0, lit1 = level, unlit0 = level, unlit1 = H, mark0 = level - t, mark1 = level;
    } else {
        // Vertical meters grow upwards, so distances are subtracted from the height. With height
        // 100, level 40, mark 70 and thickness 5, the lit part is 60 to 100, the unlit part 0 to
        // 60 and the marker 30 to 35.
        lit0 = H - level, lit1 = H, unlit0 = 0, unlit1 = H - level, mark0 = H - mark, mark1 = H - mark + t;
    }
    const auto make = [&](int32_t a0, int32_t a1, int32_t c0, int32_t c1) {
        const RECT r = horizontal ? RECT{a0, c0, a1, c1} : RECT{c0, a0, c1, a1};
        return Clip(r, clip);
    };
    const RECT lit = make(lit0, lit1, p0, p1);
    const RECT unlit = make(unlit0, unlit1, p0, p1);
    const RECT gap = make(0, along, p1, next);
    const RECT marker = hasMarker ? make(mark0, mark1, p0, p1) : RECT{0, 0, 0, 0};

    const CWOX_DIB* background = s.backgroundBitmap.Get();
    const CWOX_DIB* led = s.ledBitmap.Get();
    if (!(style & WOXP_ANALOGFADING) && background && !Empty(unlit))
        CopyOneToOne(dc, *background, unlit, &fast);

    if (!Empty(lit)) {
        // Stays null without the style bit, and a null pointer selects opaque drawing below.
        const WOXAlphaBlendProc blend = (style & WOXP_USE_ALPHABLENDING) ? GetAlphaBlendProc() : nullptr;
        const int w = lit.right - lit.left, h = lit.bottom - lit.top;
        if (led && !led->IsEmpty()) {
            HDC source = blend ? LedBlendDC(dc) : nullptr;
            if (source) {
                // AlphaBlend fails when the source rectangle reaches outside the source bitmap, so
                // the part is cut to the LED bitmap first.
                const RECT part = Clip(lit, led->GetFullRect());
                if (!Empty(part))
                    blend(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, source, part.left,
                          part.top, part.right - part.left, part.bottom - part.top, ConstantBlend(s.alpha));
            } else {
                CopyOneToOne(dc, *led, lit, &fast);
            }
        } else if (blend) {
            // Blending needs a source DC even for a plain colour, so a temporary layer of the lit
            // part's size is filled with it.
            const BITMAPINFO header = MakeWorkingHeader32(w, -h);
            CWOXDCLayer layer(dc, &header);
            if (layer.IsReady()) {
                const RECT all{0, 0, w, h};
                FillColour(layer.GetLayerDC(), all, d.colour.ToColorRef());
                blend(dc, lit.left, lit.top, w, h, layer.GetLayerDC(), 0, 0, w, h, ConstantBlend(s.alpha));
            }
        } else {
            FillColour(dc, lit, d.colour.ToColorRef());
        }
    }

    if (!Empty(gap)) {
        if (style & WOXP_DRAWSEPARATION)
            FillColour(dc, gap, s.separationColor.ToColorRef());
        else if (background)
            CopyOneToOne(dc, *background, gap, &fast);
    }

    if ((style & WOXP_DRAWPEAKMAX) && !Empty(marker)) {
        // Restores the background under the whole marker first, so the inset border around the
        // inner part shows background instead of lit pixels.
        if (background)
            CopyOneToOne(dc, *background, marker, &fast);
        // The insets shrink the marker on all four sides: 30 to 35 with insets of 1 leaves 31 to
        // 34.
        const RECT inner{marker.left + s.markerInsets.left, marker.top + s.markerInsets.top,
                         marker.right - s.markerInsets.right, marker.bottom - s.markerInsets.bottom};
        if (!Empty(inner)) {
            // The inner part shows LED pixels when the style asks for them and a bitmap exists;
            // otherwise its colour depends on the mark's position.
            if ((style & WOXP_DRAWPEAKMAXDIB) && led)
                CopyOneToOne(dc, *led, inner, &fast);
            else
                FillColour(dc, inner, FindColorStep(mark).colour);
        }
    }
}
