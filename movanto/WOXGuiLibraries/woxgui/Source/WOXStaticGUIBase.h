// The painter of the skinned static: text label, caption, picture and icon holder. It keeps the
// static's looks (three fonts and colours, background colour or bitmap, icon, margins, size
// limits, scroll offset) and draws background, icon and text into the control's surface,
// telling the control through its listener interface.
#pragma once

#include "Forward.h"
#include "WOXControlBase.h"
#include "WOXControlGUIBase.h"
#include "WOXListener.h"
#include "WOXSmartPointer.h"

#include <afxwin.h>

#include <string>

#include "WOXDIB.h"

// Style bits of the static that the painter reads.
#define WOXS_GETTEXT 0x1u
#define WOXS_3DTEXT 0x2u
#define WOXS_BLACK_BACKGRND 0x8u
#define WOXS_USER_BACKGRND 0x10u
#define WOXS_TRUNCATE_STRING 0x20u
#define WOXS_SCROLL_STRING 0x40u
#define WOXS_TEXTALIGN_LEFT 0x80u
#define WOXS_TEXTALIGN_CENTER 0x100u
#define WOXS_TEXTALIGN_RIGHT 0x200u
#define WOXS_DRAW_PATH_TEXT 0x400u
#define WOXS_MULTILINE 0x800u
#define WOXS_BITMAP_SIZE 0x1000u
#define WOXS_NO_BACKGRND 0x2000u
#define WOXS_GENERIC_GRAPHICS 0x4000u
#define WOXS_UPDATE_WINDOW 0x8000u
#define WOXS_BITMAP_SIZE_CENTERED 0x10000u
#define WOXS_NO_PREFIX 0x20000u
#define WOXS_CAPTIONSTATIC 0x40000u
#define WOXS_TRANSPARENT_BACKGRND 0x100000u
// Blit-option types of the stretched-bitmap builder.
#define WOXS_GENERIC_HORIZONTAL 1
#define WOXS_GENERIC_VERTICAL 2

// What OnDrawText offers: one text output about to happen.
struct StaticTextRecord {
    IWOXMemoryRC* surface = nullptr;
    char* text = nullptr;
    RECT* rectangle = nullptr;
    RECT* rectangleCopy = nullptr;
    unsigned options = 0;
    const WOXColor* colour = nullptr;
    CFont* font = nullptr;
    int mode = 0; // 0 DrawText flags, 1 at a point
    bool alpha = false;
};

class CWOX_StaticGUIBaseListener : public CWOX_Listener {
public:
    virtual bool OnPainted(const CWOX_Sender& /*sender*/, IWOXMemoryRC* /*surface*/) { return false; }
    // True: the listener drew the icon.
    virtual bool OnDrawIcon(const CWOX_Sender& /*sender*/, IWOXMemoryRC* /*surface*/, HICON /*icon*/,
                            const CWOXRect& /*rect*/) {
        return false;
    }
    // True: the listener drew the text.
    virtual bool OnDrawText(const CWOX_Sender& /*sender*/, StaticTextRecord* /*record*/) { return false; }
};

class CWOX_StaticGUIBaseListenerAccu : public CWOX_ListenerAccu {
public:
    // Event numbers; mask bits 0x1, 0x2, 0x4.
    enum : unsigned { kPainted = 0, kDrawText = 1, kDrawIcon = 2 };
    void FirePainted(const CWOX_Sender& sender, IWOXMemoryRC* surface);
    bool FireDrawIcon(const CWOX_Sender& sender, IWOXMemoryRC* surface, HICON icon, const CWOXRect& rect);
    bool FireDrawText(const CWOX_Sender& sender, StaticTextRecord* record);
};

struct StaticGUISettings {
    WOXColor backgroundColor{0, 0, 0, 255};
    WOXColor textColor{0, 0, 0, 255};
    WOXColor disabledColor{0, 0, 0, 255};
    WOXColor activeColor{0, 0, 0, 255};
    WOXColor* currentColor = &textColor;
    CWOXRect margins;
    unsigned drawTextFlags = 0;
    CWOXSize minSize{0, 0};
    CWOXSize maxSize{0, 0};
    SmartPointer<CFont> fontObject;
    SmartPointer<LOGFONT> font;
    SmartPointer<LOGFONT> disabledFont;
    SmartPointer<LOGFONT> activeFont;
    unsigned char alpha = 255;
    int32_t textOffset = 0;
    uint32_t dirty = 1;
    HICON icon = nullptr;
    CWOXRect iconRect;
    SmartPointer<CWOX_DIB> bitmap;
    int32_t hasBitmap = 0;
    SmartPointer<tagsWOXGUIGenericOptions> blitOptions;

    StaticGUISettings() = default;
    StaticGUISettings(const StaticGUISettings&) = delete;
    StaticGUISettings& operator=(const StaticGUISettings&) = delete;
};

class CWOX_StaticGUIBase : public CWOX_ControlGUIBase, public CWOX_StaticGUIBaseListenerAccu {
public:
    using FontPtr = SmartPointer<LOGFONT>;
    using BitmapPtr = SmartPointer<CWOX_DIB>;
    using OptionsPtr = SmartPointer<tagsWOXGUIGenericOptions>;
    template <class T> using Prop = conceptual::Property<CWOX_StaticGUIBase, T, conceptual::ReadWrite>;

    CWOX_StaticGUIBase();
    ~CWOX_StaticGUIBase() override;

    void Invalidate(CWOX_ControlBase* control) override;
    bool IsValid() const override;
    void DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) override;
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

    virtual void PaintBackground(IWOXMemoryRC* surface, CWOX_ControlBase* control);
    virtual void PaintText(IWOXMemoryRC* surface, CWOX_ControlBase* control);
    virtual void PaintIcon(IWOXMemoryRC* surface, CWOX_ControlBase* control);
    virtual HICON GetIcon() const;
    virtual void SetIcon(HICON icon);
    virtual CWOXRect GetIconRect() const;
    virtual void SetIconRect(CWOXRect rect);
    virtual WOXColor GetBackgroundColor() const;
    virtual void SetBackgroundColor(WOXColor color);
    virtual BitmapPtr GetBitmap() const;
    // Drops this painter's reference to the old bitmap (others may still show it) and takes the
    // new one; null leaves the painter without a bitmap.
    virtual void SetBitmap(BitmapPtr bitmap);
    virtual OptionsPtr GetBlitOptions() const;
    virtual void SetBlitOptions(OptionsPtr options);
    virtual int32_t GetTextOffset() const;
    virtual void SetTextOffset(int32_t offset);
    virtual CWOXSize GetMinSize() const;
    virtual void SetMinSize(CWOXSize size);
    virtual CWOXSize GetMaxSize() const;
    virtual void SetMaxSize(CWOXSize size);
    virtual WOXColor GetDisabledColor() const;
    virtual void SetDisabledColor(WOXColor color);
    virtual WOXColor GetActiveColor() const;
    virtual void SetActiveColor(WOXColor color);
    virtual SmartPointer<CFont> GetFontObject() const;
    virtual FontPtr GetFont() const;
    virtual void SetFont(FontPtr font);
    virtual FontPtr GetActiveFont() const;
    virtual void SetActiveFont(FontPtr font);
    virtual FontPtr GetDisabledFont() const;
    virtual void SetDisabledFont(FontPtr font);

    // The size that shows the whole text; 0, 0 for a null dc or control.
    CWOXSize CalcPreferredSize(CDC* dc, CWOX_ControlBase* control);
    // The target becomes the source rectangle stretched to the control's size by the three-part
    // rule of the blit options (caps kept, one middle column or row stretched).
    bool BuildStretchedBitmap(CWOX_DIB* target, const CWOX_DIB* source, const RECT& rect,
                              CWOX_ControlBase* control);

    // ---- drawing (the body of every draw entry and its parts) ----
    void PaintStatic(IWOXMemoryRC* surface, CWOX_ControlBase* control);
    // Shortens text in place to fit the control's width: its last three characters become dots,
    // one character less per step. Returns the width measured last.
    int TruncateWithEllipsis(IWOXMemoryRC* surface, CWOX_ControlBase* control, char* text, bool withDots);
    // The same result by the plain step-by-step measuring (kept to check the fast path against).
    int TruncateWithEllipsisStepwise(IWOXMemoryRC* surface, CWOX_ControlBase* control, char* text,
                                     bool withDots);
    // One text output: mode 0 in the rectangle with the flags, mode 1 at the point.
    void OutputText(IWOXMemoryRC* surface, CWOX_ControlBase* control, char* text, RECT* rect, unsigned flags,
                    const POINT* point, int mode);

    Prop<CWOXSize> MinSize{this, &CWOX_StaticGUIBase::GetMinSize, &CWOX_StaticGUIBase::SetMinSize};
    Prop<CWOXSize> MaxSize{this, &CWOX_StaticGUIBase::GetMaxSize, &CWOX_StaticGUIBase::SetMaxSize};
    Prop<int32_t> TextOffset{this, &CWOX_StaticGUIBase::GetTextOffset, &CWOX_StaticGUIBase::SetTextOffset};
    Prop<FontPtr> Font{this, &CWOX_StaticGUIBase::GetFont, &CWOX_StaticGUIBase::SetFont};
    Prop<FontPtr> DisabledFont{this, &CWOX_StaticGUIBase::GetDisabledFont,
                               &CWOX_StaticGUIBase::SetDisabledFont};
    Prop<FontPtr> ActiveFont{this, &CWOX_StaticGUIBase::GetActiveFont, &CWOX_StaticGUIBase::SetActiveFont};
    conceptual::Property<CWOX_StaticGUIBase, SmartPointer<CFont>, conceptual::ReadOnly> FontObject{
        this, &CWOX_StaticGUIBase::GetFontObject};
    Prop<WOXColor> DisabledColor{this, &CWOX_StaticGUIBase::GetDisabledColor,
                                 &CWOX_StaticGUIBase::SetDisabledColor};
    Prop<WOXColor> ActiveColor{this, &CWOX_StaticGUIBase::GetActiveColor,
                               &CWOX_StaticGUIBase::SetActiveColor};
    Prop<WOXColor> BackgroundColor{this, &CWOX_StaticGUIBase::GetBackgroundColor,
                                   &CWOX_StaticGUIBase::SetBackgroundColor};
    Prop<HICON> Icon{this, &CWOX_StaticGUIBase::GetIcon, &CWOX_StaticGUIBase::SetIcon};
    Prop<CWOXRect> IconRect{this, &CWOX_StaticGUIBase::GetIconRect, &CWOX_StaticGUIBase::SetIconRect};
    Prop<BitmapPtr> Bitmap{this, &CWOX_StaticGUIBase::GetBitmap, &CWOX_StaticGUIBase::SetBitmap};
    Prop<OptionsPtr> BlitOptions{this, &CWOX_StaticGUIBase::GetBlitOptions,
                                 &CWOX_StaticGUIBase::SetBlitOptions};

private:
    void SelectLogFont(const LOGFONT* font);
    CWOX_Sender MakeSender(CWOX_ControlBase* control) const;
    void Touch() {
        if (m_settings)
            m_settings->dirty |= 1;
    }

    CWOX_StaticGUIBase* m_pStaticOwner = this;
    SmartPointer<StaticGUISettings> m_settings;
};
