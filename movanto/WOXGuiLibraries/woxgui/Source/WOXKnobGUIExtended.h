// The extended knob painter: the face bitmap, the sector of an arc bitmap swept from the start of
// the range to the value's angle (clipped by a polygon), and a pointer bitmap turned to the angle.
#pragma once

#include "WOXKnobGUIBase.h"

#include <vector>

struct KnobExtendedLook {
    uint8_t alpha = 255;
    uint32_t state = 0; // 1: the rendered look is current; 2: set by DrawNormal
    WOXColor colour{0, 0, 0, 255};
    uint32_t options = 0;
    CWOXRect rect;
    SmartPointer<CWOX_DIB> arcBitmap;
    SmartPointer<CWOX_DIB> pointerBitmap;
    CPoint arcStart{0, 0}; // extra corner of the swept polygon when its x is not 0
};

class CWOX_KnobGUIExtended : public CWOX_KnobGUIBase {
public:
    CWOX_KnobGUIExtended();
    ~CWOX_KnobGUIExtended() override;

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

    // Kind 0 the face, 1 the arc, 2 the pointer. 1 on success.
    int LoadBitmap(int kind, const CWOX_DIB* source, const RECT* sourceRect, CWOX_ControlBase* control) override;
    // The arc's start vertex: the face's bottom point below the centre turned by the angle.
    virtual void SetArcStart(float radians);
    virtual BitmapPtr GetArcBitmap() const;
    virtual void SetArcBitmap(BitmapPtr bitmap);
    virtual BitmapPtr GetPointerBitmap() const;
    virtual void SetPointerBitmap(BitmapPtr bitmap);

    void PropertyChanged(const CWOX_Sender& sender, int code) override;

    // The centre of rotation: Center when its x is not 0, else the face bitmap's middle; false
    // when neither is there.
    bool RotationCenter(CPoint* center) const;
    CPoint GetArcStart() const { return m_ext ? m_ext->arcStart : CPoint(0, 0); }
    // The swept polygon for the angle inside a control of that size.
    std::vector<POINT> ArcPolygon(float angleDegrees, CWOXSize size) const;

    using Self = CWOX_KnobGUIExtended;
    conceptual::Property<Self, BitmapPtr, conceptual::ReadWrite> ArcBitmap{this, &Self::GetArcBitmap,
                                                                          &Self::SetArcBitmap};
    conceptual::Property<Self, BitmapPtr, conceptual::ReadWrite> PointerBitmap{this, &Self::GetPointerBitmap,
                                                                              &Self::SetPointerBitmap};

private:
    void RenderExtended(IWOXMemoryRC* surface, CWOX_ControlBase* control);
    void DrawArc(HDC dc, float angle, CWOX_ControlBase* control);
    void DrawPointer(HDC dc, float angle, CWOX_ControlBase* control);
    void StaleExt() {
        if (m_ext)
            m_ext->state &= ~1u;
    }

    SmartPointer<KnobExtendedLook> m_ext;
    Self* m_pExtOwner = this;
};
