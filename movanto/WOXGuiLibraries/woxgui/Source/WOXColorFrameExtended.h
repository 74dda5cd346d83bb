// The extended colour-frame painter: the plain painter's colours as fallbacks, plus a frame
// bitmap (stretched, transparent, by blit options or as a line) and a text, either in a caption
// band at the top or placed by offsets inside the frame.
#pragma once

#include "WOXColorFrameGUIBase.h"

struct ColorFrameExtendedLook {
    uint32_t alpha = 0;
    uint32_t state = 0; // never set: every draw draws anew
    CWOXRect frameMargins;
    uint32_t textFormat = 0x8025; // DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS
    CWOXRect textOffsets;
    WOXColor textColor{0, 0, 0, 0};
    SmartPointer<LOGFONTA> font;
    int32_t captionSize = 0;
    SmartPointer<CWOX_DIB> stateBitmap;
    WOXColor transparentColor{0, 0, 0, 255};
    SmartPointer<tagsWOXGUIGenericOptions> genericOptions{new tagsWOXGUIGenericOptions};
};

class CWOX_ColorFrameExtended : public CWOX_ColorFrameGUIBase {
public:
    CWOX_ColorFrameExtended();
    ~CWOX_ColorFrameExtended() override;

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
    void SetRect(CWOXRect offsets) override;
    unsigned GetOptions() const override;
    void SetOptions(unsigned format) override;

    // State 0 only: a copy of the region (inside the source) replaces the held bitmap; only this
    // painter's reference to the old one is dropped. The copy's result, 0 when refused.
    int SetStateBitmap(int state, const CWOX_DIB* source, const RECT* sourceRect,
                       CWOX_ControlBase* control) override;
    CWOXRect GetFrameMargins() const override;
    void SetFrameMargins(CWOXRect margins) override;
    int32_t GetCaptionSize() const override;
    void SetCaptionSize(int32_t size) override;
    FontPtr GetFont() const override;
    void SetFont(FontPtr font) override;
    OptionsPtr GetGenericOptions() const override;
    void SetGenericOptions(OptionsPtr options) override;
    void SetTransparentColor(WOXColor colour) override;
    virtual BitmapPtr GetStateBitmap() const;

    // Where offset text goes inside (0, 0, width, height): negative left or top offsets count
    // from the far edge, negative right or bottom offsets are a width or height.
    static RECT TextRect(const RECT& frame, const CWOXRect& offsets);

    using Self = CWOX_ColorFrameExtended;
    conceptual::Property<Self, BitmapPtr, conceptual::ReadOnly> StateBitmap{this, &Self::GetStateBitmap};

private:
    void Draw(IWOXMemoryRC* surface, CWOX_ControlBase* control);
    void DrawText(HDC dc, const RECT& r, CWOX_ControlBase* control) const;
    void Stale() {
        if (m_ext)
            m_ext->state &= ~1u;
    }
    bool Usable() const { return m_ext && m_ext->stateBitmap && !m_ext->stateBitmap->IsEmpty(); }

    SmartPointer<ColorFrameExtendedLook> m_ext;
    Self* m_pExtOwner = this;
};
