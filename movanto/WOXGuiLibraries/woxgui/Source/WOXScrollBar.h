// The GUI library's scroll bar as other controls hold it: the platform's scroll bar with a
// listener accumulator that tells a set position and the user's scrolling. The skinned form (a
// fader between two skinned arrow buttons) comes with the skinned fader; until then ApplyTemplate
// refuses the skin steps and the bar stays the platform's.
#pragma once

#include "WOXListener.h"
#include "WOXScrollBarTemplate.h"

#include <afxwin.h>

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
    CWOX_ScrollBar() = default;
    ~CWOX_ScrollBar() override = default;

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
    // The skinned part controls (1 first arrow, 2 second arrow): none without the skin.
    CWnd* GetPart(int part, bool create);
    // Applies a scroll-bar template: 1 attach to the dialog's control of that id, 8 the option
    // word; the skin steps (2 and from 0x20 on) fail until the skinned fader exists. 0 when the
    // dialog or the template is missing or a step fails.
    BOOL ApplyTemplate(CWnd* dialog, UINT controlId, const WOXScrollBarTemplate* tmpl);

protected:
    afx_msg void HScroll(UINT nSBCode, UINT nPos);
    afx_msg void VScroll(UINT nSBCode, UINT nPos);
    DECLARE_MESSAGE_MAP()

private:
    void Scrolled(UINT code, UINT position);
    CWOX_Sender Sender() const;
    DWORD m_flags = 0;
};
