// The GUI library's scroll bar as other controls hold it: the platform's scroll bar with a
// listener accumulator that tells a set position and the user's scrolling. A template can give it
// two skinned arrow buttons beside it; the skinned fader track and the statics are not built, so
// ApplyTemplate refuses those steps and the track stays the platform's.
#pragma once

#include "WOXListener.h"
#include "WOXScrollBarTemplate.h"

#include <afxwin.h>

#include <memory>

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

class CWOX_ScrollBar : public CScrollBar, public CWOX_ScrollBarListenerAccu {
public:
    CWOX_ScrollBar();
    ~CWOX_ScrollBar() override;

    // The platform's scroll bar (SBS_VERT or SBS_HORZ in the style).
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;

    DWORD GetFlags() const { return m_flags; }
    void SetFlags(DWORD flags) { m_flags = flags; }

    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL);
    // Answers the previous position.
    int SetScrollPos(int position, BOOL redraw = TRUE);
    // Shows or hides the bar; answers the previous show command (SW_SHOW or SW_HIDE).
    int Show(int showCommand);
    bool IsShown() const;
    // The skinned arrow buttons (1 first, 2 second). With create, an absent button of a bar that
    // has a window is made plain beside it; without, an absent one answers null.
    CWnd* GetPart(int part, bool create);
    // Applies a scroll-bar template: 1 attach to the dialog's control of that id, 8 the option
    // word, 0x20 the first and 0x40 the second arrow button from their part templates (each a
    // button template; its window is the bar's window rectangle grown edge by edge by the part's
    // offset). Pictures (2), the window rectangle (4), the fader track (0x80) and the statics
    // (0x100) are not built and fail. 0 when the dialog or the template is missing or a step fails.
    BOOL ApplyTemplate(CWnd* dialog, UINT controlId, const WOXScrollBarTemplate* tmpl);

protected:
    afx_msg void HScroll(UINT nSBCode, UINT nPos);
    afx_msg void VScroll(UINT nSBCode, UINT nPos);
    DECLARE_MESSAGE_MAP()

private:
    void Scrolled(UINT code, UINT position);
    CWOX_Sender Sender() const;
    // The part's window: the bar's window rectangle in its parent, grown by the offset.
    CWOX_UniButton* MakeButton(int part, const WOXTemplatePart* tmpl);
    DWORD m_flags = 0;
    std::unique_ptr<CWOX_UniButton> m_buttons[2];
};
