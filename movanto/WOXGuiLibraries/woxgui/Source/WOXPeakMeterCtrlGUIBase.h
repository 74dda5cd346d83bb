// The painter of the skinned level meter: up to 14 bars along one axis, their levels and peak
// markers in pixels, colours and colour steps, and the unlit (background) and lit (LED) skin
// bitmaps that are both laid 1:1 over the control. The control owns the measured values and
// converts them through ValueToPixels; the painter owns the geometry and the drawing.
#pragma once

#include "WOXControlBase.h"
#include "WOXControlGUIBase.h"
#include "WOXDIB.h"
#include "WOXPropertyChangedListener.h"
#include "WOXSmartPointer.h"

#include <cstdint>
#include <vector>

class CWOX_PeakMeterCtrl;
class CWOXDCPixels;

// Style bits of the meter.
#define WOXP_HORIZONTAL 0x1u
#define WOXP_TIMED_RECOIL 0x2u
#define WOXP_LOGARITHMIC 0x4u
#define WOXP_REVERSE 0x8u
#define WOXP_VOLTMETER 0x10u
#define WOXP_NELKPEAK 0x20u
#define WOXP_NEGATIVE 0x40u
#define WOXP_DRAWPEAKMAX 0x80u
#define WOXP_BITMAP_SIZE 0x100u
#define WOXP_DRAWSEPARATION 0x200u
#define WOXP_REDUCTION 0x400u
#define WOXP_ANALOGFADING 0x800u
#define WOXP_USE_ALPHABLENDING 0x1000u
#define WOXP_GENERIC_GRAPHICS 0x2000u
#define WOXP_NO_PROGRESS_FRAME 0x4000u
#define WOXP_DRAWPEAKMAXDIB 0x8000u
// Blit-option type that SetBarBitmap's stretching needs.
#define WOXP_GENERIC_DEFAULT 1

constexpr int WOXPM_MAX_BARS = 14;

struct tagsWOXPMBARDrawing {
    int32_t level = 0;     // pixels along the meter
    int32_t position = 0;  // across the meter
    int32_t thickness = 0; // across the meter
    WOXColor colour{0, 0, 0, 0};
    uint32_t reserved = 0;
};

struct ColorStep {
    COLORREF colour = 0;
    int32_t level = 0;
};

struct PeakMeterGUISettings {
    uint32_t flags = 0; // bit 0: the drawing on the surface is current
    uint8_t alpha = 140;
    std::vector<ColorStep> colorSteps{ColorStep{RGB(255, 0, 0), 0}};
    WOXColor separationColor{255, 255, 255, 0};
    int16_t markerThickness = 5;
    CWOXRect markerInsets{1, 1, 1, 1};
    int32_t length = 1;
    int32_t barOffset = 0;
    int32_t barGap = 0;
    int32_t headBuffer = 0;
    int32_t highPos = 0;
    int32_t lowPos = 0;
    CWOXRect backgroundSource;
    CWOXRect ledSource;
    tagsWOXPMBARDrawing bars[WOXPM_MAX_BARS];
    SmartPointer<CWOX_DIB> backgroundBitmap;
    SmartPointer<CWOX_DIB> ledBitmap;
    SmartPointer<tagsWOXGUIGenericOptions> blitOptions;

    PeakMeterGUISettings();
};

class CWOX_PeakMeterCtrlGUIBase : public CWOX_ControlGUIBase, public CWOXPropertyChangedListener {
public:
    using BitmapPtr = SmartPointer<CWOX_DIB>;
    using OptionsPtr = SmartPointer<tagsWOXGUIGenericOptions>;

    CWOX_PeakMeterCtrlGUIBase();
    ~CWOX_PeakMeterCtrlGUIBase() override;

    // ---- painter base ----
    void Invalidate(CWOX_ControlBase* control) override;
    bool IsValid() const override;
    void DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    void DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    void DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    void DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    unsigned char GetAlpha() const override;
    void SetAlpha(unsigned char alpha) override;
    WOXColor GetColor() const override { return WOXColor(0, 0, 0, 0); }
    void SetColor(WOXColor) override {}
    CWOXRect GetRect() const override { return CWOXRect(); }
    void SetRect(CWOXRect) override {}
    unsigned GetOptions() const override { return 0; }
    void SetOptions(unsigned) override {}

    virtual void MarkStale();
    virtual void MarkValid();
    virtual WOXColor GetSeparationColor() const;
    virtual void SetSeparationColor(WOXColor colour);
    virtual BitmapPtr GetBackgroundBitmap() const;
    // Takes the new bitmap in place of the old one (only this painter's reference is dropped).
    virtual void SetBackgroundBitmap(BitmapPtr bitmap);
    virtual BitmapPtr GetLedBitmap() const;
    virtual void SetLedBitmap(BitmapPtr bitmap);
    virtual OptionsPtr GetBlitOptions() const;
    virtual void SetBlitOptions(OptionsPtr options);
    virtual int32_t GetMeterLength() const;
    virtual void SetMeterLength(int32_t length);
    virtual int32_t GetHeadBuffer() const;
    virtual void SetHeadBuffer(int32_t pixels);
    virtual int32_t GetHighPos() const;
    virtual void SetHighPos(int32_t pixels);
    virtual int32_t GetLowPos() const;
    virtual void SetLowPos(int32_t pixels);
    virtual CWOXRect GetMarkerInsets() const;
    virtual void SetMarkerInsets(CWOXRect insets);
    // The first of the 14 bar records; null without settings.
    virtual const tagsWOXPMBARDrawing* GetBarDrawing() const;

    // ---- the control's direct calls ----
    void SetBarLevel(int bar, int32_t level);
    int32_t GetBarLevel(int bar) const;
    void SetBarGeometry(int bar, int32_t thickness, int32_t gap, int32_t offset, CWOX_ControlBase* control);
    void SetBarPercent(int bar, float percent, int count, CWOX_ControlBase* control);
    void SetPeakMarker(COLORREF colour, int16_t thickness, int32_t inset);
    void SetColorSteps(const ColorStep* steps, int count);
    ColorStep FindColorStep(int32_t position) const;
    int32_t ValueToPixels(double value, CWOX_ControlBase* control) const;
    void GetBarRect(int bar, int32_t a, int32_t b, RECT* rect, CWOX_ControlBase* control) const;
    // which 0 background, 1 LED; other values do nothing and answer 1. 0 for a refused region.
    int SetBarBitmap(int which, const CWOX_DIB* source, const RECT* sourceRect, CWOX_ControlBase* control);
    int16_t GetMarkerThickness() const;

    // ---- drawing ----
    void PaintMeter(IWOXMemoryRC* surface, CWOX_ControlBase* control);
    void PaintLeadingStrip(IWOXMemoryRC* surface, const RECT& strip, CWOX_ControlBase* control);
    void PaintBar(IWOXMemoryRC* surface, int bar, const RECT& clip, CWOX_ControlBase* control);

    using Self = CWOX_PeakMeterCtrlGUIBase;
    template <class T> using Prop = conceptual::Property<Self, T, conceptual::ReadWrite>;
    Prop<WOXColor> SeparationColor{this, &Self::GetSeparationColor, &Self::SetSeparationColor};
    Prop<BitmapPtr> BackgroundBitmap{this, &Self::GetBackgroundBitmap, &Self::SetBackgroundBitmap};
    Prop<BitmapPtr> LedBitmap{this, &Self::GetLedBitmap, &Self::SetLedBitmap};
    Prop<OptionsPtr> BlitOptions{this, &Self::GetBlitOptions, &Self::SetBlitOptions};
    Prop<int32_t> MeterLength{this, &Self::GetMeterLength, &Self::SetMeterLength};
    Prop<int32_t> HeadBuffer{this, &Self::GetHeadBuffer, &Self::SetHeadBuffer};
    Prop<int32_t> HighPos{this, &Self::GetHighPos, &Self::SetHighPos};
    Prop<int32_t> LowPos{this, &Self::GetLowPos, &Self::SetLowPos};
    Prop<CWOXRect> MarkerInsets{this, &Self::GetMarkerInsets, &Self::SetMarkerInsets};
    conceptual::Property<Self, const tagsWOXPMBARDrawing*, conceptual::ReadOnly> BarDrawing{
        this, &Self::GetBarDrawing};

private:
    bool BuildGenericBarBitmap(CWOX_DIB& target, const CWOX_DIB& source, const RECT& region,
                               CWOX_ControlBase* control) const;
    // The LED bitmap in a memory DC for the constant-alpha blend, made on first need.
    HDC LedBlendDC(HDC target);
    void ReleaseLedBlendDC();

    Self* m_pPainterOwner = this;
    SmartPointer<PeakMeterGUISettings> m_settings;
    CWOXDCLayer* m_pLedLayer = nullptr;
    // The surface's pixels while PaintMeter runs (prepared once for all bars).
    const CWOXDCPixels* m_pFastTarget = nullptr;
};
