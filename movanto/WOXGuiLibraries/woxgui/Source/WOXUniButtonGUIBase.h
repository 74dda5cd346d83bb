// The painter of the universal skinned button: its looks (state bitmaps, colours, fonts, focus
// mark, marker, icon), the rules for when its cached drawing is stale, the four draw entries that
// render it into the control's surface, and the ideal size of its text.
#pragma once

#include "Forward.h"
#include "WOXButtonTemplate.h"
#include "WOXControlGUIBase.h"
#include "WOXControlBase.h"
#include "WOXDIB.h"
#include "WOXGuiTypes.h"
#include "WOXListener.h"
#include "WOXProperty.h"
#include "WOXPropertyChangedListener.h"
#include "WOXSmartPointer.h"

#include <afxwin.h>

#include <cstdint>
#include <vector>

class CWOXMarkupTextDocument;

// Button style word (the control's style).
#define WOXB_STATUS 0x1u
// For WOXB_GENERIC_GENERATE, the generated bitmap keeps the height of its skin part instead of
// taking the control's height.
#define WOXB_BITMAP_SIZE 0x8u
// For the other generic types, the generated bitmap is as high as the taller of control and skin
// part: a control of 30 and a part of 22 give 30. Without this bit the result is 22.
#define WOXB_MULTILINE 0x40u
// DrawPushed then takes the hilite-pressed text colour instead of the pushed one.
#define WOXB_HILITE_PRESSED_TXT 0x1000000u
// State bitmaps are generated at the control's width when they are cut from the skin. Without this
// bit the skin part is copied as it is.
#define WOXB_GENERIC_GRAPHICS 0x4000000u
#define WOXB_MULTIPLE_FONTS 0x8000000u
// Suppresses the focus mark even while the control has the focus flag.
#define WOXB_NO_FOCUSFRAME 0x10000000u
// Painter flags.
#define WOXB_TEXT_LEFT 0x100000u
#define WOXB_TEXT_RIGHT 0x200000u
#define WOXB_TEXT_TOP 0x400000u
#define WOXB_TEXT_BOTTOM 0x800000u
// Extended style word.
#define WOXB_XFLG_GENERICDRAWING 0x40u
// Concerns how the text is interpreted, whereas WOXB_XFLG_GENERICDRAWING concerns how
// DrawBackground paints the bitmap.
#define WOXB_XFLG_MARKUPTEXTFORMAT 0x2000u
#define WOXB_XFLG_MOUSEOVERFOCUS 0x4000u // the keyboard focus shows the mouse-over look
// Generic types.
#define WOXB_GENERIC_NONE 0
// DrawBackground stretches the bitmap across the width but keeps its own height.
#define WOXB_GENERIC_HORIZONTAL 1
// Here the sideModes block of the options is passed as an inner rectangle when a state bitmap is
// cut, while PaintInfoOf reads the same four numbers as drawing modes.
#define WOXB_GENERIC_GENERATE 2
// Focus-mark styles.
#define WOXB_BST_COMPLETE 0x1u
// With solid fill, just the top-left and bottom-right corners are drawn; at full side length these
// two already close the frame. With pen lines, the corner lengths become half the sides, rounded
// up.
#define WOXB_BST_RELATIVE 0x2u
// The corner values are divisors of the side: a width of 120 with cornerX 6 gives strokes of 20.
// If WOXB_BST_ABSOLUTE is set as well, it wins.
#define WOXB_BST_ABSOLUTE 0x4u
// Drawn as filled bars in the focus colour. It may be combined with WOXB_BST_PENLINES, which is
// then drawn on top.
#define WOXB_BST_FILLSOLID 0x8u
// Takes precedence: DrawFocusMark returns after the dots, so the thickness, corners and other
// style bits have no effect.
#define WOXB_BST_DOTTED 0x10u
// Uses penColour and penStyle of the style block, not the focus entry of the colour table.
#define WOXB_BST_PENLINES 0x20u
// 0xA is 0x2 + 0x8: relative corner lengths, filled solid. A default-constructed
// tagsWOXBBorderStyle does not use it; that starts as dotted.
#define WOXB_BST_DEFAULT 0xAu
// Marker styles.
#define WOXB_MST_NONE 0u
// Does not hide the marker. DrawMarker skips it when the marker rectangle has no width or no
// height.
#define WOXB_MST_MARGINS 1u
#define WOXB_MST_CENTERED 2u
// A separate bit that adds the two-tone edge, whether the marker is a bitmap or a plain fill.
#define WOXB_MST_BORDER 4u

// How the focus mark is drawn.
struct tagsWOXBBorderStyle {
    uint16_t styleFlags = WOXB_BST_DOTTED;
    // Bar thickness of the solid mark and pen width of the line mark.
    uint16_t thickness = 2;
    // Distances from the four sides of the control, not a rectangle in it. If they leave no width
    // or height, no mark is drawn.
    CWOXRect inset;
    // A length in pixels or a divisor, depending on the style bits. With neither WOXB_BST_ABSOLUTE
    // nor WOXB_BST_RELATIVE it is not read, and the strokes run the full side. The same holds for
    // cornerY.
    int32_t cornerX = 6;
    int32_t cornerY = 6;
    // SetBorderStyle copies this into the focus colour; the pen lines read it directly.
    COLORREF penColour = 0;
    int32_t penStyle = 0;
    bool operator==(const tagsWOXBBorderStyle&) const = default;
};

// Colour-table entries.
enum EWOXUniButtonColour {
    // The values index the colour vector built in the State constructor, so the numbering and the
    // vector's size have to change together.
    WOXB_COLOR_TEXT = 0,
    WOXB_COLOR_HILITE_PRESSED_TEXT = 1,
    WOXB_COLOR_HIGHLIGHT_TEXT = 2,
    WOXB_COLOR_DISABLED_TEXT = 3,
    WOXB_COLOR_PUSHED_TEXT = 4,
    WOXB_COLOR_BACKGROUND = 5,
    WOXB_COLOR_FOCUS = 6,
    WOXB_COLOR_MARKER = 7,
};

// The bodies are empty, so a listener overrides just the hooks it needs. They run from inside a
// render: while the cached drawing is valid, a draw entry calls none of them.
class CWOX_UniButtonGUIBaseListener : public CWOX_Listener {
public:
    // The background and the state bitmap are in the cache.
    virtual void OnBackgroundDrawn(const CWOX_Sender& /*sender*/, CDC* /*dc*/) {}
    // The text is about to be drawn into the rectangle 0, 0, width, height.
    virtual void OnTextDrawing(const CWOX_Sender& /*sender*/, CDC* /*dc*/, const RECT* /*rect*/) {}
    // The icon is to be drawn now.
    virtual void OnDrawIcon(const CWOX_Sender& /*sender*/, IWOXMemoryRC* /*surface*/, HICON /*icon*/,
                            const RECT* /*rect*/) {}
};

// Collects the listeners and calls them in the middle of a render, so they can paint between the
// layers.
class CWOX_UniButtonGUIBaseListenerAccu : public CWOX_ListenerAccu {
public:
    // A nested dispatch of the same notification is not delivered.
    void FireBackgroundDrawn(const CWOX_Sender& sender, CDC* dc);
    void FireTextDrawing(const CWOX_Sender& sender, CDC* dc, const RECT* rect);
    // The icon handle is passed on as stored and can be null if no icon was set.
    void FireDrawIcon(const CWOX_Sender& sender, IWOXMemoryRC* surface, HICON icon, const RECT* rect);
};

using WOXLogFontPtr = SmartPointer<LOGFONTA>;
using WOXFontPtr = SmartPointer<CFont>;
using WOXDIBPtr = SmartPointer<CWOX_DIB>;
using WOXGenericOptionsPtr = SmartPointer<tagsWOXGUIGenericOptions>;

// A control calls one of the four draw entries. That entry picks bitmap, font and text colour
// through Select, then Render paints if the cached drawing is stale. The setters decide staleness
// through ClearValid, and the listener base receives the control's own property changes.
class CWOX_UniButtonGUIBase : public CWOX_ControlGUIBase,
                              public CWOX_UniButtonGUIBaseListenerAccu,
                              public CWOXPropertyChangedListener {
public:
    CWOX_UniButtonGUIBase();
    // Releases the state block explicitly, while the rest of the object is still whole.
    ~CWOX_UniButtonGUIBase() override;

    // ---- painter base ----
    void Invalidate(CWOX_ControlBase* control) override;
    // True from the end of a completed render until something calls ClearValid.
    bool IsValid() const override;
    // The draw entries do more than paint: they also replace the current bitmap, the current font
    // and usually the text colour, and these stay in place afterwards.
    void DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    // The one entry that may draw into the surface before Render, when no disabled bitmap has an
    // image.
    void DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    void DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    void DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
    unsigned char GetAlpha() const override;
    void SetAlpha(unsigned char alpha) override;
    WOXColor GetColor() const override;
    void SetColor(WOXColor color) override;
    CWOXRect GetRect() const override;
    void SetRect(CWOXRect rect) override;
    unsigned GetOptions() const override;
    void SetOptions(unsigned options) override;

    // ---- button looks ----
    virtual unsigned GetFlags() const;
    // Clears the valid bit with every call, as do the setters for the text extents, the icon and
    // its rectangle.
    virtual void SetFlags(unsigned flags);
    virtual WOXColor GetHilitePressedTextColor() const;
    virtual void SetHilitePressedTextColor(WOXColor color);
    virtual WOXColor GetPushedTextColor() const;
    virtual void SetPushedTextColor(WOXColor color);
    virtual WOXColor GetDisabledTextColor() const;
    virtual void SetDisabledTextColor(WOXColor color);
    virtual CWOXSize GetMinTextExtent() const;
    virtual void SetMinTextExtent(CWOXSize size);
    virtual CWOXSize GetMaxTextExtent() const;
    virtual void SetMaxTextExtent(CWOXSize size);
    virtual tagsWOXBBorderStyle GetBorderStyle() const;
    virtual void SetBorderStyle(tagsWOXBBorderStyle style);
    virtual unsigned GetMarkerStyle() const;
    virtual void SetMarkerStyle(unsigned style);
    virtual CWOXRect GetMarkerRect() const;
    virtual void SetMarkerRect(CWOXRect rect);
    virtual WOXDIBPtr GetCurrentBitmap() const;
    // A bitmap set here lasts until the next draw entry, which puts in the bitmap of its own look.
    virtual void SetCurrentBitmap(WOXDIBPtr bitmap);
    // The named bitmap accessors from here to the marker are thin wrappers over one slot array.
    // Range check, sharing and invalidation live in GetStateBitmap and SetStateBitmap, so a change
    // of behaviour belongs there.
    virtual WOXDIBPtr GetStandardBitmap() const { return GetStateBitmap(WOXB_DIB_STANDARD); }
    virtual void SetStandardBitmap(WOXDIBPtr bitmap) { SetStateBitmap(WOXB_DIB_STANDARD, bitmap); }
    virtual WOXDIBPtr GetSecondBitmap() const { return GetStateBitmap(WOXB_DIB_SECOND); }
    virtual void SetSecondBitmap(WOXDIBPtr bitmap) { SetStateBitmap(WOXB_DIB_SECOND, bitmap); }
    virtual WOXDIBPtr GetThirdBitmap() const { return GetStateBitmap(WOXB_DIB_THIRD); }
    virtual void SetThirdBitmap(WOXDIBPtr bitmap) { SetStateBitmap(WOXB_DIB_THIRD, bitmap); }
    virtual WOXDIBPtr GetFourthBitmap() const { return GetStateBitmap(WOXB_DIB_FOURTH); }
    virtual void SetFourthBitmap(WOXDIBPtr bitmap) { SetStateBitmap(WOXB_DIB_FOURTH, bitmap); }
    virtual WOXDIBPtr GetFifthBitmap() const { return GetStateBitmap(WOXB_DIB_FIFTH); }
    virtual void SetFifthBitmap(WOXDIBPtr bitmap) { SetStateBitmap(WOXB_DIB_FIFTH, bitmap); }
    virtual WOXDIBPtr GetMouseOverBitmap() const { return GetStateBitmap(WOXB_DIB_MOUSEOVER); }
    virtual void SetMouseOverBitmap(WOXDIBPtr bitmap) { SetStateBitmap(WOXB_DIB_MOUSEOVER, bitmap); }
    virtual WOXDIBPtr GetPressedBitmap() const { return GetStateBitmap(WOXB_DIB_PRESSED); }
    virtual void SetPressedBitmap(WOXDIBPtr bitmap) { SetStateBitmap(WOXB_DIB_PRESSED, bitmap); }
    virtual WOXDIBPtr GetDisabledBitmap() const { return GetStateBitmap(WOXB_DIB_DISABLED); }
    virtual void SetDisabledBitmap(WOXDIBPtr bitmap) { SetStateBitmap(WOXB_DIB_DISABLED, bitmap); }
    virtual WOXDIBPtr GetMarkerBitmap() const { return GetStateBitmap(WOXB_DIB_MARKER); }
    virtual void SetMarkerBitmap(WOXDIBPtr bitmap) { SetStateBitmap(WOXB_DIB_MARKER, bitmap); }
    // These indices redirect a look to another state slot. DrawPushed and DrawDisabled skip theirs
    // when it is WOXB_DIB_INVALID.
    virtual int16_t GetMouseOverBitmapIndex() const;
    virtual void SetMouseOverBitmapIndex(int16_t index);
    virtual int16_t GetMouseOverPressedBitmapIndex() const;
    virtual void SetMouseOverPressedBitmapIndex(int16_t index);
    virtual int16_t GetDisabledBitmapIndex() const;
    virtual void SetDisabledBitmapIndex(int16_t index);
    virtual int16_t GetDisabledCheckedBitmapIndex() const;
    virtual void SetDisabledCheckedBitmapIndex(int16_t index);
    virtual WOXGenericOptionsPtr GetGenericOptions() const;
    virtual void SetGenericOptions(WOXGenericOptionsPtr options);
    virtual int32_t GetStandardBitmapIndex() const;
    virtual void SetStandardBitmapIndex(int32_t index);
    // The slot numbers do not follow the order of these accessors: pushed is 1 and disabled is 2.
    // The draw entries use the same numbers as literals, so both places must agree.
    virtual WOXLogFontPtr GetNormalFont() const { return GetFont(0); }
    virtual void SetNormalFont(WOXLogFontPtr font) { SetFont(0, font); }
    virtual WOXLogFontPtr GetDisabledFont() const { return GetFont(2); }
    virtual void SetDisabledFont(WOXLogFontPtr font) { SetFont(2, font); }
    virtual WOXLogFontPtr GetPushedFont() const { return GetFont(1); }
    virtual void SetPushedFont(WOXLogFontPtr font) { SetFont(1, font); }
    virtual WOXLogFontPtr GetHighlightFont() const { return GetFont(3); }
    virtual void SetHighlightFont(WOXLogFontPtr font) { SetFont(3, font); }
    // Has no setter because the font follows from the slot that the last draw entry selected. It
    // is null if that slot was empty or the font could not be created.
    virtual WOXFontPtr GetCurrentFont() const;
    virtual WOXColor GetBackgroundColor() const { return GetColour(WOXB_COLOR_BACKGROUND); }
    // Passes true, since the background fill is part of the cached drawing.
    virtual void SetBackgroundColor(WOXColor color) { SetColour(WOXB_COLOR_BACKGROUND, color, true); }
    virtual WOXColor GetHighlightTextColor() const { return GetColour(WOXB_COLOR_HIGHLIGHT_TEXT); }
    // Unlike the other text colour setters, this one makes the drawing stale at once.
    virtual void SetHighlightTextColor(WOXColor color) { SetColour(WOXB_COLOR_HIGHLIGHT_TEXT, color, true); }
    virtual WOXColor GetFocusColor() const { return GetColour(WOXB_COLOR_FOCUS); }
    virtual void SetFocusColor(WOXColor color) { SetColour(WOXB_COLOR_FOCUS, color, true); }
    virtual WOXColor GetMarkerColor() const { return GetColour(WOXB_COLOR_MARKER); }
    virtual void SetMarkerColor(WOXColor color) { SetColour(WOXB_COLOR_MARKER, color, true); }
    virtual HICON GetIcon() const;
    virtual void SetIcon(HICON icon);
    virtual CWOXRect GetIconRect() const;
    virtual void SetIconRect(CWOXRect rect);

    // ---- served to the button ----
    // The state bitmap of a WOXB_DIB_ index (0..8); null for other indices.
    WOXDIBPtr GetBitmapByIndex(int index) const;
    // Cuts the state bitmap of the index from a skin bitmap; false (nothing changed) for a missing
    // argument, an index outside 0..8 or a rectangle that is empty or not inside the bitmap.
    bool SetStateBitmapFromSkin(int index, const CWOX_DIB* skin, const RECT* source,
                                CWOX_ControlBase* control);
    // The size the control's text wants, with the text offsets.
    CWOXSize CalcIdealSize(CWOX_ControlBase* control);
    // The part of the skin bitmap the index was last taken from.
    CWOXRect GetSourceRect(int index) const;
    // The colour the last draw entry chose for the text; null before the first.
    const WOXColor* GetTextColour() const;
    // Where the last render put the plain text.
    CWOXRect GetLastTextRect() const;

    // ---- property changes of the control ----
    void PropertyChanged(const CWOX_Sender& sender, int code) override;

    // ---- properties (owner: this painter) ----
    template <class T> using RW = conceptual::Property<CWOX_UniButtonGUIBase, T, conceptual::ReadWrite>;
    // The accessors are named by member pointer. As they are virtual, an override in a derived
    // painter is called through the property too.
    template <class T> using RO = conceptual::Property<CWOX_UniButtonGUIBase, T, conceptual::ReadOnly>;
    using Self = CWOX_UniButtonGUIBase;
    // Writing a property runs the setter behind it, so the same rules on invalidation and ignored
    // values apply as for a direct call.
    RW<CWOXSize> MinTextExtent{this, &Self::GetMinTextExtent, &Self::SetMinTextExtent};
    RW<CWOXSize> MaxTextExtent{this, &Self::GetMaxTextExtent, &Self::SetMaxTextExtent};
    RW<tagsWOXBBorderStyle> BorderStyle{this, &Self::GetBorderStyle, &Self::SetBorderStyle};
    RW<unsigned> MarkerStyle{this, &Self::GetMarkerStyle, &Self::SetMarkerStyle};
    RW<CWOXRect> MarkerRect{this, &Self::GetMarkerRect, &Self::SetMarkerRect};
    RW<unsigned> Flags{this, &Self::GetFlags, &Self::SetFlags};
    RW<WOXLogFontPtr> NormalFont{this, &Self::GetNormalFont, &Self::SetNormalFont};
    RW<WOXLogFontPtr> DisabledFont{this, &Self::GetDisabledFont, &Self::SetDisabledFont};
    RW<WOXLogFontPtr> PushedFont{this, &Self::GetPushedFont, &Self::SetPushedFont};
    RW<WOXLogFontPtr> HighlightFont{this, &Self::GetHighlightFont, &Self::SetHighlightFont};
    // Read-only: SelectCurrentFont alone replaces the font and keeps it in step with the stored
    // description.
    RO<WOXFontPtr> CurrentFont{this, &Self::GetCurrentFont};
    RW<WOXColor> HilitePressedTextColor{this, &Self::GetHilitePressedTextColor,
                                        &Self::SetHilitePressedTextColor};
    RW<WOXColor> PushedTextColor{this, &Self::GetPushedTextColor, &Self::SetPushedTextColor};
    RW<WOXColor> DisabledTextColor{this, &Self::GetDisabledTextColor, &Self::SetDisabledTextColor};
    RW<WOXColor> BackgroundColor{this, &Self::GetBackgroundColor, &Self::SetBackgroundColor};
    RW<WOXColor> HighlightTextColor{this, &Self::GetHighlightTextColor, &Self::SetHighlightTextColor};
    RW<WOXColor> FocusColor{this, &Self::GetFocusColor, &Self::SetFocusColor};
    RW<WOXColor> MarkerColor{this, &Self::GetMarkerColor, &Self::SetMarkerColor};
    RW<HICON> Icon{this, &Self::GetIcon, &Self::SetIcon};
    RW<CWOXRect> IconRect{this, &Self::GetIconRect, &Self::SetIconRect};
    // Tracks the look drawn last, while the bitmap properties below hold what each look may choose
    // from.
    RW<WOXDIBPtr> CurrentBitmap{this, &Self::GetCurrentBitmap, &Self::SetCurrentBitmap};
    RW<WOXDIBPtr> StandardBitmap{this, &Self::GetStandardBitmap, &Self::SetStandardBitmap};
    RW<WOXDIBPtr> SecondBitmap{this, &Self::GetSecondBitmap, &Self::SetSecondBitmap};
    RW<WOXDIBPtr> ThirdBitmap{this, &Self::GetThirdBitmap, &Self::SetThirdBitmap};
    RW<WOXDIBPtr> FourthBitmap{this, &Self::GetFourthBitmap, &Self::SetFourthBitmap};
    RW<WOXDIBPtr> FifthBitmap{this, &Self::GetFifthBitmap, &Self::SetFifthBitmap};
    RW<WOXDIBPtr> MouseOverBitmap{this, &Self::GetMouseOverBitmap, &Self::SetMouseOverBitmap};
    RW<WOXDIBPtr> PressedBitmap{this, &Self::GetPressedBitmap, &Self::SetPressedBitmap};
    RW<WOXDIBPtr> DisabledBitmap{this, &Self::GetDisabledBitmap, &Self::SetDisabledBitmap};
    RW<WOXDIBPtr> MarkerBitmap{this, &Self::GetMarkerBitmap, &Self::SetMarkerBitmap};
    RW<int16_t> DisabledBitmapIndex{this, &Self::GetDisabledBitmapIndex, &Self::SetDisabledBitmapIndex};
    RW<int16_t> DisabledCheckedBitmapIndex{this, &Self::GetDisabledCheckedBitmapIndex,
                                           &Self::SetDisabledCheckedBitmapIndex};
    RW<int16_t> MouseOverBitmapIndex{this, &Self::GetMouseOverBitmapIndex, &Self::SetMouseOverBitmapIndex};
    RW<int16_t> MouseOverPressedBitmapIndex{this, &Self::GetMouseOverPressedBitmapIndex,
                                            &Self::SetMouseOverPressedBitmapIndex};
    // Assigning a block makes the drawing stale; editing a field of the block already held does
    // not.
    RW<WOXGenericOptionsPtr> GenericOptions{this, &Self::GetGenericOptions, &Self::SetGenericOptions};
    RW<int32_t> StandardBitmapIndex{this, &Self::GetStandardBitmapIndex, &Self::SetStandardBitmapIndex};

    // Incomplete in this header. Code that reaches into m_state must also include
    // WOXUniButtonGUIBaseState.h.
    struct State;

protected:
    // Null for an index outside the slots as well as for an empty slot, so callers test the result
    // either way.
    WOXDIBPtr GetStateBitmap(int index) const;
    // Drops only this painter's reference to the old bitmap (the object may be shared with the
    // bitmap cache, other painters or a running animation) and shares the new one.
    void SetStateBitmap(int index, WOXDIBPtr bitmap);
    WOXLogFontPtr GetFont(int slot) const;
    void SetFont(int slot, WOXLogFontPtr font);
    WOXColor GetColour(int entry) const;
    // The last argument says whether the cached drawing becomes stale.
    void SetColour(int entry, WOXColor colour, bool invalidates);
    void ClearValid();

private:
    // The three choices every draw entry makes before the render.
    void Select(WOXDIBPtr bitmap, int fontSlot, int colourEntry);
    void SelectCurrentFont(int fontSlot);
    // The shared last step of the draw entries. It relies on Select having run, which sets what to
    // paint and clears the valid bit if the bitmap differs.
    void Render(IWOXMemoryRC* surface, CWOX_ControlBase* control);
    // The helpers from here to the focus mark use m_state without a test, and this one also
    // dereferences the current bitmap. Render makes those checks, so call them from there.
    void DrawBackground(CDC* dc, IWOXMemoryRC* surface, CWOX_ControlBase* control, const CSize& size);
    void DrawMarker(CDC* dc);
    void DrawFocusMark(CDC* dc, const CSize& size);
    void RenderText(CDC* dc, IWOXMemoryRC* surface, CWOX_ControlBase* control, const CSize& size);
    void RenderPlainText(CDC* dc, CWOX_ControlBase* control, const CSize& size);
    void RenderMarkupText(IWOXMemoryRC* surface, CWOX_ControlBase* control, const CSize& size);
    CWOX_Sender MakeSender(CWOX_ControlBase* control) const;
    bool HasImageWithAlpha() const;

    // Declared last, so it is constructed after the properties and would also be destroyed before
    // them.
    SmartPointer<State> m_state;
};
