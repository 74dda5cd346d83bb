// The GUI library's scroll bar as other controls hold it: the platform's scroll bar with a
// listener accumulator that tells a set position and the user's scrolling. A template can give it
// skinned parts around it: two arrow buttons, a fader as its track (which then holds the range,
// position and thumb the program sets, and whose drags are the user's scrolling) and two statics.
#pragma once

#include "WOXFader.h"
#include "WOXListener.h"
#include "WOXScrollBarTemplate.h"

#include <afxwin.h>

#include <memory>

class CWOX_Static;
class CWOX_UniButton;

class CWOX_ScrollBarListener : public CWOX_Listener {
public:
    ~CWOX_ScrollBarListener() override = default;
    // The position was set by the program.
    virtual void OnScrollPosSet(const CWOX_Sender& sender, const SCROLLINFO& info) {
        (void)sender;
        (void)info;
    }
    // The user scrolled: info holds the position the action leads to (within the range), action
    // the SB_ code.
    virtual void OnScroll(const CWOX_Sender& sender, const SCROLLINFO& info, UINT action) {
        (void)sender;
        (void)info;
        (void)action;
    }
};

class CWOX_ScrollBarListenerAccu : public CWOX_ListenerAccu {
public:
    static constexpr unsigned kEventPosSet = 0;
    static constexpr unsigned kEventScroll = 1;
    ~CWOX_ScrollBarListenerAccu() override = default;

protected:
    void NotifyPosSet(const CWOX_Sender& sender, const SCROLLINFO& info);
    void NotifyScroll(const CWOX_Sender& sender, const SCROLLINFO& info, UINT action);
};

class CWOX_ScrollBar : public CScrollBar, public CWOX_ScrollBarListenerAccu, private CWOX_FaderListener {
public:
    CWOX_ScrollBar();
    ~CWOX_ScrollBar() override;

    // The platform's scroll bar (SBS_VERT or SBS_HORZ in the style).
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;

    DWORD GetFlags() const { return m_flags; }
    void SetFlags(DWORD flags) { m_flags = flags; }

    // The platform's operations on the bar; a bar with a fader track also gives the fader the
    // range, the position (mirrored for vertical bars: the fader counts from the bottom) and the
    // thumb as its share of the range, and takes the tracked position from it.
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL);
    // Answers the previous position.
    int SetScrollPos(int position, BOOL redraw = TRUE);
    // Shows or hides the bar and its parts; answers the previous show command (SW_SHOW or SW_HIDE).
    int Show(int showCommand);
    bool IsShown() const;
    // The skinned arrow buttons (1 first, 2 second). With create, an absent button of a bar that
    // has a window is made plain beside it; without, an absent one answers null.
    CWnd* GetPart(int part, bool create);
    // The fader track and the two statics, null where the template made none.
    CWOX_Fader* GetFader() const { return m_fader.get(); }
    CWOX_Static* GetStatic(int part) const {
        return part == 1 || part == 2 ? m_statics[part - 1].get() : nullptr;
    }
    // Applies a scroll-bar template: 1 attach to the dialog's control of that id, 8 the option
    // word, 0x20 the first and 0x40 the second arrow button, 0x80 the fader track and 0x100 the two
    // statics, each from its part template (a button, fader or static template; its window is the
    // bar's window rectangle in the parent grown edge by edge by the part's offset). The steps 2
    // and 4 carry nothing in the record (it holds no pictures and no rectangle) and fail. 0 when
    // the dialog or the template is missing or a step fails; the steps are checked before anything
    // is made.
    BOOL ApplyTemplate(CWnd* dialog, UINT controlId, const WOXScrollBarTemplate* tmpl);

protected:
    afx_msg void HScroll(UINT nSBCode, UINT nPos);
    afx_msg void VScroll(UINT nSBCode, UINT nPos);
    DECLARE_MESSAGE_MAP()

private:
    void Scrolled(UINT code, UINT position);
    CWOX_Sender Sender() const;
    bool Vertical() const;
    // The bar's window rectangle in its parent, grown by the part's offset.
    bool PartRect(const WOXTemplatePart* tmpl, CWnd** parent, RECT* rect) const;
    DWORD PartStyle(const WOXTemplatePart* tmpl) const;
    CWOX_UniButton* MakeButton(int part, const WOXTemplatePart* tmpl);
    bool MakeFader(const WOXTemplatePart& tmpl);
    bool MakeStatic(int part, const WOXTemplatePart& tmpl);
    // The fader's range, position and thumb from the platform bar's values.
    void UpdateFader();
    // The fader's position and the bar's, each from the other (vertical bars mirrored).
    long FaderPosOf(const SCROLLINFO& info, int position) const;
    int BarPosOf(const SCROLLINFO& info, long faderPosition) const;
    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;
    DWORD m_flags = 0;
    std::unique_ptr<CWOX_UniButton> m_buttons[2];
    std::unique_ptr<CWOX_Fader> m_fader;
    std::unique_ptr<CWOX_Static> m_statics[2];
};
