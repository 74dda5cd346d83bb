// The fader's painter: the look (thumb size and place, track ends, margins, five colours, eight
// bitmaps, three stretch recipes, a thumb outline) and all the geometry of the fader: where the
// track runs, where a value lies on it, where the thumb is, whether a point hits the thumb and
// which value a point means. The drawing and the bitmap loading are in WOXFaderGUIBaseDraw.cpp.
#pragma once

#include "WOXControlBase.h"
#include "WOXControlGUIBase.h"
#include "WOXDIB.h"
#include "WOXListener.h"
#include "WOXPropertyChangedListener.h"
#include "WOXSmartPointer.h"

#include <cstdint>
#include <vector>

// Style bits of the fader that the painter reads.
#define WOXF_HORIZONTAL 0x1u
#define WOXF_PROPORTIONAL 0x8u
#define WOXF_THUMB_OVERLAY 0x10u
#define WOXF_SYSTEM_LOOK 0x40u
// Takes precedence over WOXF_SYSTEM_LOOK and over the track bitmap: DrawTrack looks at those two
// only when this bit is clear. The painted bar exists for a horizontal fader only.
#define WOXF_FLAT_BAR 0x80u
#define WOXF_START_FRAME_COLOUR 0x100u
#define WOXF_BAR_MODE 0x1000u
// Acts when a bitmap is loaded: LoadBitmap then lets BuildStretched assemble the slot's picture
// for the control's current size. WOXF_DRAW_BY_RECIPE works at paint time instead, stretching the
// stored bitmap during each render.
#define WOXF_BUILD_BY_RECIPE 0x8000u
#define WOXF_ANIMATED_THUMB 0x20000u
#define WOXF_THUMB_KEYED 0x100000u
#define WOXF_DRAW_BY_RECIPE 0x400000u
#define WOXF_FILL_BITMAP 0x1000000u
// The nine-part kinds' own-size bit.
#define WOXF_KEEP_CROSS_SIZE 0x4u

// Bitmap slots.
enum WOXFaderBitmap {
    // The values index both bitmaps and loadRects in FaderLook. WOXF_BITMAP_COUNT sizes those
    // arrays and bounds the index check in LoadBitmap, so it has to stay last.
    WOXF_TRACK = 0,
    WOXF_MARKER,
    WOXF_THUMB,
    WOXF_THUMB_DEFAULT,
    WOXF_THUMB_PRESSED,
    WOXF_THUMB_OVERLAY_BITMAP,
    WOXF_FILL,
    WOXF_EXTRA,
    WOXF_BITMAP_COUNT
};

// Pen of the outline rectangle in DrawThumb. It is used only while enabled is nonzero, and only
// for a proportional thumb that has a bitmap and is neither animated nor in bar mode.
struct tagsWOXFThumbStyle {
    uint8_t enabled = 0;
    int32_t penStyle = 0;
    int32_t penWidth = 1;
    COLORREF penColor = 0;
};

struct FaderLook {
    // By index, as the flat bar uses them: 0 fills the part before the thumb position, 1 replaces
    // it while the value equals the default, 2 is the frame, 3 the frame at the very start under
    // WOXF_START_FRAME_COLOUR, 4 the part after the thumb position.
    std::vector<WOXColor> colours{{13, 13, 128, 255}, {50, 50, 50, 255}, {50, 50, 50, 255}, {240, 13, 13, 255},
                                  {190, 190, 190, 255}};
    CWOXRect rect;
    uint32_t options = 0;
    uint8_t alpha = 255;
    // Render returns at once while bit 0 is set and sets it after a finished drawing; Stale clears
    // it.
    uint32_t state = 0; // 1: the rendered look is current
    // Client pixels along the fader's axis. Render recomputes thumbPos and defaultPos through
    // ValueToPixel before it draws.
    int32_t thumbPos = 0;
    int32_t trackEnd = 0;
    int32_t trackStart = 0;
    int32_t defaultPos = 0;
    CWOXRect thumbRect;
    CWOXRect margins;
    // LoadBitmap overwrites both with the size of the new picture when it fills WOXF_THUMB.
    int32_t thumbHeight = 0, thumbWidth = 0;
    float thumbPercent = -1.0f;
    SmartPointer<tagsWOXFThumbStyle> thumbStyle{new tagsWOXFThumbStyle};
    // The source region last accepted for each slot. LoadBitmap falls back on it when the caller
    // passes no rectangle.
    CWOXRect loadRects[WOXF_BITMAP_COUNT];
    SmartPointer<CWOX_DIB> bitmaps[WOXF_BITMAP_COUNT];
    // 0 draws the track, 1 the proportional thumb, 2 the fill. Recipe 0 also serves
    // BuildStretched, whichever slot is being loaded.
    SmartPointer<tagsWOXGUIGenericOptions> recipes[3];

    FaderLook();
};

class CWOX_FaderGUIBaseListener : public CWOX_Listener {};

class CWOX_FaderGUIBaseListenerAccu : public CWOX_ListenerAccu {};

class CWOX_FaderGUIBase : public CWOX_ControlGUIBase,
                          public CWOX_FaderGUIBaseListenerAccu,
                          public CWOXPropertyChangedListener {
public:
    using BitmapPtr = SmartPointer<CWOX_DIB>;
    using OptionsPtr = SmartPointer<tagsWOXGUIGenericOptions>;
    using StylePtr = SmartPointer<tagsWOXFThumbStyle>;

    CWOX_FaderGUIBase();
    ~CWOX_FaderGUIBase() override;

    void Invalidate(CWOX_ControlBase* control) override;
    // Always false: the fader is re-rendered whenever it asks.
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

    virtual int32_t GetThumbPos() const;
    virtual void SetThumbPos(int32_t pixel);
    virtual int32_t GetTrackEnd() const;
    virtual void SetTrackEnd(int32_t pixel);
    virtual int32_t GetTrackStart() const;
    virtual void SetTrackStart(int32_t pixel);
    virtual int32_t GetDefaultPos() const;
    virtual void SetDefaultPos(int32_t pixel);
    virtual CWOXSize GetThumbSize() const;
    virtual void SetThumbSize(CWOXSize size);
    virtual CWOXRect GetThumbRect() const;
    virtual void SetThumbRect(CWOXRect rect);
    virtual CWOXRect GetMargins() const;
    virtual void SetMarginsValue(CWOXRect margins);
    virtual float GetThumbPercent() const;
    virtual void SetThumbPercentValue(float percent);
    virtual StylePtr GetThumbStyle() const;
    virtual void SetThumbStyle(StylePtr style);
    WOXColor GetColour(int index) const;
    void SetColour(int index, WOXColor colour);
    BitmapPtr GetBitmapSlot(int index) const;
    // Replaces the slot's bitmap; only this painter's reference to the old one is dropped.
    void SetBitmapSlot(int index, BitmapPtr bitmap);
    OptionsPtr GetRecipe(int index) const;
    void SetRecipe(int index, OptionsPtr recipe);

    // ---- the fader's direct calls ----
    int LoadBitmap(int index, const CWOX_DIB* source, const RECT* sourceRect, CWOX_ControlBase* control);
    bool HitTestThumb(POINT point, CWOX_ControlBase* control);
    void SetMargins(CWOXRect rect, CWOX_ControlBase* control);
    void SetThumbPercent(float percent, CWOX_ControlBase* control);
    long PixelToValue(POINT point, CWOX_ControlBase* control);
    bool GetPageStep(POINT point, long& step, CWOX_ControlBase* control);
    void LayoutTrack(CWOX_ControlBase* control);
    // Render calls this for the current value and for the default value, after LayoutTrack and
    // before LayoutThumb.
    int32_t ValueToPixel(long value, CWOX_ControlBase* fader) const;
    void LayoutThumb(const RECT& client, CWOX_ControlBase* control);

    void PropertyChanged(const CWOX_Sender& sender, int code) override;

    // The stretched bitmap of the control's size that TrackOptions builds from the source region.
    bool BuildStretched(CWOX_DIB& destination, const CWOX_DIB& source, const RECT& region, CWOX_ControlBase* control);

    using Self = CWOX_FaderGUIBase;
    // Each property below is bound to this object and a getter and setter pair, so an assignment
    // such as the one to ThumbPos in Render goes through the virtual setter instead of writing the
    // field directly.
    template <class T> using Prop = conceptual::Property<Self, T, conceptual::ReadWrite>;
    Prop<int32_t> ThumbPos{this, &Self::GetThumbPos, &Self::SetThumbPos};
    Prop<int32_t> TrackEnd{this, &Self::GetTrackEnd, &Self::SetTrackEnd};
    Prop<int32_t> TrackStart{this, &Self::GetTrackStart, &Self::SetTrackStart};
    Prop<int32_t> DefaultPos{this, &Self::GetDefaultPos, &Self::SetDefaultPos};
    Prop<CWOXSize> ThumbSize{this, &Self::GetThumbSize, &Self::SetThumbSize};
    Prop<CWOXRect> ThumbRect{this, &Self::GetThumbRect, &Self::SetThumbRect};
    Prop<CWOXRect> Margins{this, &Self::GetMargins, &Self::SetMarginsValue};
    Prop<float> ThumbPercent{this, &Self::GetThumbPercent, &Self::SetThumbPercentValue};
    Prop<StylePtr> ThumbStyle{this, &Self::GetThumbStyle, &Self::SetThumbStyle};

    BitmapPtr GetTrackBitmap() const { return GetBitmapSlot(WOXF_TRACK); }
    BitmapPtr GetThumbBitmap() const { return GetBitmapSlot(WOXF_THUMB); }

private:
    struct Axis;
    Axis AxisOf(CWOX_ControlBase* control) const;
    void Render(IWOXMemoryRC* surface, CWOX_ControlBase* control);
    // The three drawing helpers dereference m_look without a test and rely on Render having
    // checked it and finished the layout.
    void DrawTrack(HDC dc, const RECT& client, CWOX_ControlBase* fader, IWOXMemoryRC* surface);
    void DrawFill(HDC dc, const RECT& client, CWOX_ControlBase* fader, IWOXMemoryRC* surface);
    void DrawThumb(HDC dc, const RECT& client, CWOX_ControlBase* fader);
    // Clears only bit 0, so the next Render lays out and draws again instead of returning early.
    // Does nothing without a look.
    void Stale() {
        if (m_look)
            m_look->state &= ~1u;
    }

    SmartPointer<FaderLook> m_look;
    Self* m_pFaderOwner = this;
};
