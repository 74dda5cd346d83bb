// The legacy level meter: a bar that reveals a meter element over a background element (linear
// or in decibels, from an end or from the middle, with peak hold and a timed decay), or a needle
// drawn over a meter face. The main frame shows the disc fill level with it (per mille).
#pragma once

#include <afxctl.h>
#include <afxwin.h>

#include <cstdint>

class CDIB;

// Option flags of QV_PeakMeterCtrl::Init.
#define QVP_HORIZONTAL 0x1
#define QVP_PEAK_HOLD 0x2
#define QVP_LOGARITHMIC 0x4
#define QVP_REVERSED 0x8
#define QVP_NEEDLE 0x10
#define QVP_SMOOTH 0x20
#define QVP_CENTRED 0x100

class QV_PeakMeterCtrl : public CStatic {
public:
    QV_PeakMeterCtrl();
    ~QV_PeakMeterCtrl() override;
    QV_PeakMeterCtrl(const QV_PeakMeterCtrl&) = delete;
    QV_PeakMeterCtrl& operator=(const QV_PeakMeterCtrl&) = delete;

    // May run again with other sheets or options. An element outside the background sheet is
    // shown in a box and replaced by 0, 0, 10, 10; a needle whose rectangles give no finite
    // angles falls back to a linear bar the same way.
    void Init(int id, int maximum, const CDIB* background, const CDIB* meter, int options, int left, int top,
              int right, int bottom, int outerLeft = 0, int outerTop = 0, int outerRight = 0,
              int outerBottom = 0);
    void SetLevel(int level);

    // The bar length for a level (0 .. the bar range).
    int BarLengthFor(int level) const;
    // The needle position a level points to before the peak hold (0 .. 256).
    int NeedleIndexFor(int level) const;
    int GetBarLength() const { return m_barLength; }
    int GetBarRange() const { return m_barRange; }
    bool IsNeedle() const { return m_needle != 0; }
    int GetHeldIndex() const { return m_heldIndex; }
    // Inner and outer point of needle position i, relative to the element's top-left corner.
    POINT NeedleInner(int i) const { return POINT{m_innerX[i & 255], m_innerY[i & 255]}; }
    POINT NeedleOuter(int i) const { return POINT{m_outerX[i & 255], m_outerY[i & 255]}; }
    // The strip between two bar lengths that a change repaints.
    RECT StripBetween(int oldLength, int newLength) const;

    float m_floor = -50.0f;
    float m_ceiling = 0.0f;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool BuildNeedleTable(int left, int top, int right, int bottom, int l2, int t2, int r2, int b2);
    void StartTimer(UINT period);
    void StopTimer();
    void OnPaint();
    void PaintBar(HDC dc, const RECT& paint);
    void PaintNeedle(HDC dc);
    void DrawPart(CDIB* element, HDC dc, const RECT& part, int limitRight);

    int m_needle = 0;
    int m_reversed = 0;
    int m_logarithmic = 0;
    int m_horizontal = 0;
    int m_peakHold = 0;
    int m_smooth = 0;
    int m_centred = 0;
    int m_maximum = 1;
    int m_barRange = 1;
    int m_barLength = 0;
    RECT m_client{};
    float m_logMaximum = 0.0f;
    int16_t m_innerX[256] = {}, m_innerY[256] = {}, m_outerX[256] = {}, m_outerY[256] = {};
    int m_heldIndex = 0;
    int m_level = 0;
    int m_timer = -1;
    CDIB* m_backgroundBitmap = nullptr;
    CDIB* m_meterBitmap = nullptr;
};
