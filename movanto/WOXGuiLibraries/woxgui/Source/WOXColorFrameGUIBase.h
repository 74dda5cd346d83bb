// The plain painter of the colour frame: a table of fourteen colours, and by the control's style
// word a solid fill, a one-pixel border and an etched separator line. The extended painter
// (bitmap, blit options, caption text) derives from it and shares its interface, so the control
// talks to either through this class.
#pragma once

#include "WOXControlBase.h"
#include "WOXControlGUIBase.h"
#include "WOXDIB.h"
#include "WOXPropertyChangedListener.h"
#include "WOXSmartPointer.h"

#include <cstdint>

// Style bits of the colour frame.
#define WOXCOLF_FLG_SIMPLE 0x10u
#define WOXCOLF_FLG_SOLID 0x20u
#define WOXCOLF_FLG_EXTENDEDDESIGN 0x40u
#ifndef WOXCOLF_FLG_GENERICDRAWING
#define WOXCOLF_FLG_GENERICDRAWING 0x80u
#endif
#define WOXCOLF_FLG_CLIPPING 0x100u
#define WOXCOLF_FLG_NOTIFY_CAPTIONCLICKED 0x200u
#define WOXCOLF_FLG_NOCAPTION 0x400u
#define WOXCOLF_FLG_AS_LINE 0x800u
#define WOXCOLF_FLG_DRAWTRANSPARENT 0x1000u

constexpr int WOXCOLF_COLOR_COUNT = 14;

struct ColorFrameLook {
    uint32_t reserved = 0;
    uint32_t state = 0; // 1 would mark a current drawing; never set: every draw draws anew
    CWOXRect frameMargins;
    WOXColor colours[WOXCOLF_COLOR_COUNT];

    ColorFrameLook();
};

class CWOX_ColorFrameGUIBase : public CWOX_ControlGUIBase, public CWOXPropertyChangedListener {
public:
    using BitmapPtr = SmartPointer<CWOX_DIB>;
    using OptionsPtr = SmartPointer<tagsWOXGUIGenericOptions>;
    using FontPtr = SmartPointer<LOGFONTA>;

    CWOX_ColorFrameGUIBase();
    ~CWOX_ColorFrameGUIBase() override;

    void Invalidate(CWOX_ControlBase* control) override;
    bool IsValid() const override;
    void DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    void DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    void DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    void DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    unsigned char GetAlpha() const override { return 0; }
    void SetAlpha(unsigned char) override {}
    WOXColor GetColor() const override { return WOXColor(0, 0, 0, 0); }
    void SetColor(WOXColor) override {}
    CWOXRect GetRect() const override { return CWOXRect(); }
    void SetRect(CWOXRect) override {}
    unsigned GetOptions() const override { return 0; }
    void SetOptions(unsigned) override {}

    // 0 here: the plain painter holds no bitmap.
    virtual int SetStateBitmap(int state, const CWOX_DIB* source, const RECT* sourceRect,
                               CWOX_ControlBase* control);
    virtual CWOXRect GetFrameMargins() const;
    virtual void SetFrameMargins(CWOXRect margins);
    virtual int32_t GetCaptionSize() const { return 0; }
    virtual void SetCaptionSize(int32_t) {}
    virtual FontPtr GetFont() const { return FontPtr(); }
    virtual void SetFont(FontPtr) {}
    virtual OptionsPtr GetGenericOptions() const { return OptionsPtr(); }
    virtual void SetGenericOptions(OptionsPtr) {}
    virtual void SetTransparentColor(WOXColor) {}

    // Entries 0 .. 13; others are ignored.
    void SetColorEntry(unsigned index, WOXColor colour);
    WOXColor GetColorEntry(unsigned index) const;

    using Self = CWOX_ColorFrameGUIBase;
    conceptual::Property<Self, CWOXRect, conceptual::ReadWrite> FrameMargins{this, &Self::GetFrameMargins,
                                                                            &Self::SetFrameMargins};
    conceptual::Property<Self, OptionsPtr, conceptual::ReadWrite> GenericOptions{
        this, &Self::GetGenericOptions, &Self::SetGenericOptions};
    conceptual::Property<Self, FontPtr, conceptual::ReadWrite> Font{this, &Self::GetFont, &Self::SetFont};
    conceptual::Property<Self, int32_t, conceptual::ReadWrite> CaptionSize{this, &Self::GetCaptionSize,
                                                                          &Self::SetCaptionSize};
    // Write-only.
    conceptual::Property<Self, WOXColor, conceptual::ReadWrite> TransparentColor{
        this, &Self::NoTransparentColor, &Self::SetTransparentColor};

protected:
    // The plain drawing steps on dc into (0, 0, width, height).
    void FillSolid(HDC dc, const RECT& r) const;
    void DrawBorder(HDC dc, const RECT& r) const;
    void DrawEtchedLine(HDC dc, const RECT& r, CWOX_ControlBase* control) const;
    // The surface's DC and the target rectangle; null when nothing can be drawn.
    static HDC Target(IWOXMemoryRC* surface, CWOX_ControlBase* control, RECT* r);

    SmartPointer<ColorFrameLook> m_look;

private:
    WOXColor NoTransparentColor() const { return WOXColor(); }
    void Draw(IWOXMemoryRC* surface, CWOX_ControlBase* control);
    Self* m_pFrameOwner = this;
};
