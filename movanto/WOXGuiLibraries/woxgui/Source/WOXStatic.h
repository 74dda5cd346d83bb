// The skinned static: a label, caption or picture drawn off screen by its painter, made by the
// dialog designer from a static template.
#pragma once

#include "WOXAnimatedIconControl.h"
#include "WOXMemoryDrawingDrawer.h"
#include "WOXSimpleControl.h"
#include "WOXStaticGUIBase.h"

#include "WOXStaticTemplate.h"

// A static's creation record. The flags word holds WOXS_OPT_ values: the window steps (attach to
// the parent's dialog item, create, move and size to the rectangle), applied in flag order, then
// the look's settings, each taken from the look under its option bit (the look's own option word
// is not read).
struct WOXStaticCreate {
    DWORD flags = 0;
    RECT rect{0, 0, 10, 10};
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    const char* text = "";
    WOXStaticTemplate look;
};

// What the static tells its own listeners.
class CWOX_StaticListener : public CWOX_Listener {
public:
    virtual void OnStaticPainted(const CWOX_Sender& /*sender*/, CDC* /*dc*/) {}
    // True: the listener drew the text.
    virtual bool OnStaticDrawText(const CWOX_Sender& /*sender*/, StaticTextRecord* /*record*/) {
        return false;
    }
};

class CWOX_StaticListenerAccu : public CWOX_ListenerAccu {
public:
    enum : unsigned { kPainted = 0, kDrawText = 1 };
    void FireStaticPainted(const CWOX_Sender& sender, CDC* dc);
    bool FireStaticDrawText(const CWOX_Sender& sender, StaticTextRecord* record);
};

class CWOX_Static : public CWOX_SimpleControl,
                    public CWOXMemoryRCDrawer,
                    public CWOX_StaticGUIBaseListener,
                    public CWOXAnimatedIconControl {
    DECLARE_DYNAMIC(CWOX_Static)

public:
    CWOX_Static();
    ~CWOX_Static() override;

    CWOX_StaticGUIBase* GetPainter() const { return m_pPainter; }
    CWOX_StaticListenerAccu& GetListeners() { return m_listeners; }
    // Takes a static template: style word, colours, font, margins, size limits, text format and
    // background bitmap, under the template's option word.
    void ApplyTemplate(const WOXStaticTemplate& record);
    // Makes or attaches the window as the record's steps say and takes its look; false when a
    // step fails or no window results.
    bool CreateFromDescription(CWnd* parent, UINT id, const WOXStaticCreate* record);
    // The size at which the whole text shows (the painter's preferred size); 0, 0 without a
    // window.
    CWOXSize GetPreferredSize();
    // Sizes the window to its text: keeping its top-left corner or its centre. With follow set
    // the static sizes itself again whenever its text changes.
    void SizeToText(bool keepCentre, bool follow = false);
    // The caption's active look (flags bit 0x200).
    void SetActive(bool active);
    // Paints anew: through the dialog's drawing manager when it composes the static.
    void Redraw();
    // State and text changes make the painter draw anew.
    void SetFlags(DWORD flags) override;
    void SetTextValue(CString text) override;

    // ---- drawing ----
    // Draws the look that the state asks for into the surface; false without a surface DC.
    bool RenderToSurface();
    void RedrawSurface() override { RenderToSurface(); }
    void HandleMouseEvent(WOXMemoryRCMouseEvent& /*event*/, bool /*routed*/) override {}

    // ---- painter events ----
    bool OnPainted(const CWOX_Sender& sender, IWOXMemoryRC* surface) override;
    bool OnDrawIcon(const CWOX_Sender& sender, IWOXMemoryRC* surface, HICON icon,
                    const CWOXRect& rect) override;
    bool OnDrawText(const CWOX_Sender& sender, StaticTextRecord* record) override;
    // The icon's frame changed: the static draws anew.
    int RedrawIcon() override;

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ApplyLook(const WOXStaticTemplate& record, DWORD options);
    // New size, keeping the top-left corner or the centre of the window.
    void Resize(int cx, int cy, bool keepCentre);

    enum class AutoSize { None, KeepCorner, KeepCentre };
    CWOX_StaticGUIBase* m_pPainter = nullptr;
    AutoSize m_autoSize = AutoSize::None;
    CWOX_StaticListenerAccu m_listeners;
};

// Registers "CWOX_Static" with the control factory (replacing the plain stand-in).
void RegisterStaticControlFactory();
