// The skinned level meter: 1 to 14 bars of measured values (levels and held peaks) in a value
// range, converted to pixels and drawn by its painter from the skin's unlit and lit bitmaps.
// Peaks are held and then fall on the meter's decay timer; only the changed part of a bar is
// invalidated.
#pragma once

#include "WOXMemoryRC.h"
#include "WOXPeakMeterCtrlGUIBase.h"
#include "WOXSimpleControl.h"

#include <memory>

struct WOXPeakMeterTemplate;

// One bar's measured values.
struct WOXPeakMeterBar {
    float level = 0;      // the value last set
    float peak = 0;       // the held peak value
    int32_t holdTicks = 0; // decay ticks left before the peak starts to fall
    int32_t fallTicks = 0; // decay ticks the peak has been falling
};

class CWOX_PeakMeterCtrl : public CWOX_SimpleControl {
    DECLARE_DYNAMIC(CWOX_PeakMeterCtrl)

public:
    // Decay timer: every 50 ms. A new peak is held for 20 ticks (1 s; a template's
    // recoilDelayPeak replaces it), then falls by range / 100 times the number of ticks it has
    // been falling, never below the bar's level. With WOXP_TIMED_RECOIL the level falls the same
    // way (held recoilDelayLevel ticks, default 0).
    static constexpr UINT_PTR kDecayTimerId = 0x504D;
    static constexpr UINT kDecayIntervalMs = 50;

    CWOX_PeakMeterCtrl();
    ~CWOX_PeakMeterCtrl() override;

    // A child window of the static class (no text) with the style and id.
    BOOL CreateMeter(DWORD windowStyle, const RECT& rect, CWnd* parent, UINT id);
    // Style word, range, bitmaps, bars and scale marks from a skin template.
    void ApplyTemplate(const WOXPeakMeterTemplate& record);

    // ---- values ----
    float GetValueRange() const { return m_fRange; }
    // A range that is not a positive finite number is refused (false).
    bool SetValueRange(float range);
    float GetLowerDecibel() const { return m_fLowerDb; }
    float GetUpperDecibel() const { return m_fUpperDb; }
    void SetDecibelLimits(float lower, float upper);
    int32_t GetHighMarkLevel() const { return m_nHighMark; }
    int32_t GetLowMarkLevel() const { return m_nLowMark; }
    void SetMarkLevels(int32_t high, int32_t low);
    int GetBarCount() const { return m_nBarCount; }
    // 1 to 14 bars laid out with the thickness, gap and offset; other counts are refused.
    bool SetBarCount(int count, int32_t thickness, int32_t gap, int32_t offset);
    // The bar's values; null outside 0 .. count - 1.
    const WOXPeakMeterBar* GetBarDescription(int bar) const;
    float GetBarPeak(int bar) const;
    // Stores a level (not finite: 0) for one bar (channel), raises or resets its peak, converts
    // both and invalidates the changed part of the bar. False for a channel outside the bars.
    bool SetLevel(float level, bool resetPeak, int channel, bool redraw);
    // One step of the decay timer; true when anything changed.
    bool DecayStep();

    // Draws into the surface (as the paint handler does, without copying it out). False when
    // nothing could be drawn.
    bool RenderToSurface();
    CWOXControlRC& GetControlRC() { return m_surface; }
    CWOX_PeakMeterCtrlGUIBase* GetPainter() const { return m_pPainter.get(); }
    void InitControl() override;

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void InvalidateBar(int bar, int32_t a, int32_t b, int32_t peakA, int32_t peakB);
    void EnsureTimer();

    std::unique_ptr<CWOX_PeakMeterCtrlGUIBase> m_pPainter;
    CWOXControlRC m_surface;
    float m_fRange = 1.0f;
    float m_fLowerDb = -50.0f;
    float m_fUpperDb = 0.0f;
    int32_t m_nHighMark = -10;
    int32_t m_nLowMark = -70;
    int m_nBarCount = 1;
    WOXPeakMeterBar m_bars[WOXPM_MAX_BARS];
    int32_t m_nPeakHold = 20;
    int32_t m_nLevelHold = 0;
    bool m_bTimer = false;
};

void RegisterPeakMeterControlFactory();
