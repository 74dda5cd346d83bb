// The plain knob painter: a face (solid colour, or the face bitmap when the colour is the key
// colour) and, while enabled, an indicator line from the centre towards the value's angle. It
// also owns the value-to-angle rule of both knob painters.
#pragma once

#include "WOXControlBase.h"
#include "WOXControlGUIBase.h"
#include "WOXDIB.h"
#include "WOXPropertyChangedListener.h"
#include "WOXSmartPointer.h"

#include <cstdint>

struct KnobLook {
    uint8_t alpha = 255;
    uint32_t state = 0; // 1: the rendered look is current; 2: the indicator is drawn
    WOXColor colour{0, 0, 0, 255};
    WOXColor faceColor{100, 100, 100, 255};
    WOXColor indicatorColor{255, 255, 255, 255};
    WOXColor indicatorDefaultColor{160, 160, 160, 255};
    int32_t indicatorInset = 6;
    uint32_t options = 0;
    CWOXRect rect;
    SmartPointer<CWOX_DIB> faceBitmap;
    CPoint center{0, 0};
};

class CWOX_KnobGUIBase : public CWOX_ControlGUIBase, public CWOXPropertyChangedListener {
public:
    using BitmapPtr = SmartPointer<CWOX_DIB>;

    CWOX_KnobGUIBase();
    ~CWOX_KnobGUIBase() override;

    void Invalidate(CWOX_ControlBase* control) override;
    bool IsValid() const override;
    void DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    void DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    void DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    void DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    unsigned char GetAlpha() const override;
    void SetAlpha(unsigned char alpha) override;
    WOXColor GetColor() const override;
    void SetColor(WOXColor colour) override;
    CWOXRect GetRect() const override;
    void SetRect(CWOXRect rect) override;
    unsigned GetOptions() const override;
    void SetOptions(unsigned options) override;

    // Kind 0 only: a copy of the region (inside the source) becomes the face bitmap. 1 on success.
    virtual int LoadBitmap(int kind, const CWOX_DIB* source, const RECT* sourceRect, CWOX_ControlBase* control);
    virtual BitmapPtr GetFaceBitmap() const;
    // Replaces the face bitmap; only this painter's reference to the old one is dropped.
    virtual void SetFaceBitmap(BitmapPtr bitmap);
    virtual WOXColor GetFaceColor() const;
    virtual void SetFaceColor(WOXColor colour);
    virtual WOXColor GetIndicatorColor() const;
    virtual void SetIndicatorColor(WOXColor colour);
    virtual WOXColor GetIndicatorDefaultColor() const;
    virtual void SetIndicatorDefaultColor(WOXColor colour);
    virtual int GetIndicatorInset() const;
    virtual void SetIndicatorInset(int inset);
    virtual CPoint GetCenter() const;
    virtual void SetCenter(CPoint center);

    // Degrees clockwise on screen from straight down for the knob's value; 0 for another control.
    static float GetKnobAngle(CWOX_ControlBase* control);
    // Where the indicator ends for the angle: (trunc(cx - r sin t), trunc(cy + r cos t)) with
    // r = cx - inset.
    CPoint IndicatorTip(float angleDegrees) const;

    void PropertyChanged(const CWOX_Sender& sender, int code) override;

    using Self = CWOX_KnobGUIBase;
    template <class T> using Prop = conceptual::Property<Self, T, conceptual::ReadWrite>;
    Prop<BitmapPtr> FaceBitmap{this, &Self::GetFaceBitmap, &Self::SetFaceBitmap};
    Prop<WOXColor> FaceColor{this, &Self::GetFaceColor, &Self::SetFaceColor};
    Prop<WOXColor> IndicatorColor{this, &Self::GetIndicatorColor, &Self::SetIndicatorColor};
    Prop<WOXColor> IndicatorDefaultColor{this, &Self::GetIndicatorDefaultColor, &Self::SetIndicatorDefaultColor};
    Prop<int> IndicatorInset{this, &Self::GetIndicatorInset, &Self::SetIndicatorInset};
    Prop<CPoint> Center{this, &Self::GetCenter, &Self::SetCenter};

protected:
    void Render(IWOXMemoryRC* surface, CWOX_ControlBase* control);
    void Stale() {
        if (m_knob)
            m_knob->state &= ~1u;
    }
    // Validates and copies a region of the source; false when refused or the copy fails.
    static bool CopyRegion(CWOX_DIB& target, const CWOX_DIB* source, const RECT* sourceRect);

    SmartPointer<KnobLook> m_knob;

private:
    Self* m_pKnobOwner = this;
};
