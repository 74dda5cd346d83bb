// The skinned universal button: push, check (status) and radio buttons drawn by their painter
// from the skin's state bitmaps, with mouse-over and pushed looks, an optional animated icon and
// an optional hover animation of its bitmap.
#pragma once

#include "WOXAnimatedIconControl.h"
#include "WOXDropDownContainerOpener.h"
#include "WOXMemoryDrawingDrawer.h"
#include "WOXSimpleControl.h"
#include "WOXUniButtonGUIBase.h"
#include "WOXVisibilityMask.h"

#include <memory>
#include <vector>

class CGUIAnimation;
struct WOXUniButtonTemplate;

// Button style bits beside the painter's.
#define WOXB_RADIO 0x10u
#define WOXB_MASKED_BUTTON 0x20000u
#define WOXB_ANIMATION_CTRL 0x40000u
#ifndef WOXB_OPT_STARTICONANIMATION
#define WOXB_OPT_STARTICONANIMATION 0x40000000u
#endif

// The window timer of the hover animation.
constexpr UINT_PTR WOXB_ANIMATION_TIMER_ID = 6239;
constexpr UINT_PTR kStateAnimationTimer = 6240; // the state animation's flashes
constexpr UINT WOXB_ANIMATION_INTERVAL = 25;

class CWOX_UniButton;

class CWOX_UniButtonListener : public CWOX_Listener {
public:
    // Point in button coordinates; a press the button simulates has flags 0 and its centre.
    virtual void OnLButtonDown(const CWOX_Sender& /*sender*/, UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnLButtonUp(const CWOX_Sender& /*sender*/, UINT /*flags*/, CPoint /*point*/) {}
    virtual void OnRButtonDown(const CWOX_Sender& /*sender*/, UINT /*flags*/, CPoint /*point*/) {}
    // The check state changed (by the user or SetCheck).
    virtual void OnCheckChanged(const CWOX_Sender& /*sender*/, BOOL /*checked*/) {}
    // The painter drew the background into the surface's DC.
    virtual void OnBackgroundDrawn(const CWOX_Sender& /*sender*/, CDC* /*dc*/) {}
};

class CWOX_UniButtonListenerAccu : public CWOX_ListenerAccu {
public:
    void FireLButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point);
    void FireLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point);
    void FireRButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point);
    void FireCheckChanged(const CWOX_Sender& sender, BOOL checked);
    void FireBackgroundDrawn(const CWOX_Sender& sender, CDC* dc);
};

class CWOX_UniButton : public CWOX_SimpleControl,
                       public CWOXMemoryRCDrawer,
                       public CWOXAnimatedIconControl,
                       public CWOX_UniButtonGUIBaseListener,
                       public CWOX_DropDownContainerOpener {
    DECLARE_DYNAMIC(CWOX_UniButton)
public:
    CWOX_UniButton();
    ~CWOX_UniButton() override;

    // A child window of the static class (WS_CHILD, WS_VISIBLE and SS_NOTIFY added).
    BOOL CreateButton(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Looks, flags and texts of a skin template; false for a null template.
    bool ApplyTemplate(const WOXUniButtonTemplate* record);

    CWOX_UniButtonGUIBase* GetPainter() const { return m_pPainter; }
    CWOX_UniButtonListenerAccu& GetButtonListeners() { return m_listeners; }

    // Sets or clears the check state; nothing for a button without a window.
    void SetCheck(BOOL checked, BOOL redraw = TRUE);
    BOOL GetCheck() const;
    // Makes the button's window a child of the window and tells its drawing listeners.
    void SetParentWindow(CWnd* parent);
    // Sizes the button to its text (the painter's ideal size).
    void SizeToContent();
    // A press and release at the button's centre, as the keyboard or a caller gives it.
    void SimulateClick();

    // The hover animation (WOXB_ANIMATION_CTRL): number 1..11, duration and two parameters.
    void SetAnimation(int number, DWORD duration, int first, int second);
    CGUIAnimation* GetAnimation() const { return m_animation.get(); }
    bool IsAnimating() const { return m_bAnimating; }
    // One tick of the animation (the timer's work); false once it has ended.
    bool StepAnimation();
    // The state animation: the button flashes between its normal and highlighted look, one
    // change per half period (mode 0 stops it). Set by SetStateAnimation, 1000 ms by default.
    void SetStateAnimation(DWORD period) { m_statePeriod = period ? period : 1000; }
    void StartStateAnimation(int mode);
    void StopStateAnimation();
    bool IsStateAnimating() const { return m_stateAnimating; }

    // ---- drawer ----
    void RedrawSurface() override;
    void HandleMouseEvent(WOXMemoryRCMouseEvent& event, bool routed) override;

    // ---- icon host ----
    int RedrawIcon() override;

    // ---- painter events ----
    void OnBackgroundDrawn(const CWOX_Sender& sender, CDC* dc) override;
    void OnDrawIcon(const CWOX_Sender& sender, IWOXMemoryRC* surface, HICON icon, const RECT* rect) override;

    // Which draw entry the state word chooses: 0 normal, 1 disabled, 2 highlighted, 3 pushed.
    int ChooseLook() const;
    // A shaped button (WOXB_MASKED_BUTTON): the mask of the skin bitmap's pixels near the colour
    // at the key point, scaled with the button; only those pixels are painted and take the mouse.
    bool BuildMask(const CWOX_DIB* skin, POINT key);
    const CVisibilityMask* GetMask() const { return m_mask.get(); }
    // Inside the client rectangle and, for a shaped button, on its mask.
    bool IsOnButton(CPoint point) const;

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnSetButtonText(WPARAM wParam, LPARAM text);
    DECLARE_MESSAGE_MAP()

private:
    void SetFlagBits(DWORD set, DWORD clear);
    void Redraw();
    void StartAnimation();
    void StopAnimation();
    void EndAnimation();
    CWOX_Sender ButtonSender() const;

    CWOX_UniButtonGUIBase* m_pPainter = nullptr;
    CWOX_UniButtonListenerAccu m_listeners;
    bool m_bTracking = false;
    // Hover animation.
    std::unique_ptr<CGUIAnimation> m_animation;
    int m_nAnimationNumber = 0;
    DWORD m_dwAnimationDuration = 500;
    int m_nAnimationFirst = 0;
    int m_nAnimationSecond = 0;
    // State animation.
    DWORD m_statePeriod = 1000;
    bool m_stateAnimating = false;
    bool m_stateLit = false;
    bool m_bAnimating = false;
    WOXDIBPtr m_animatedBitmap; // the state bitmap whose pixels the animation writes
    std::vector<uint8_t> m_effect, m_snapshot;
    std::unique_ptr<CVisibilityMask> m_mask;
};

// Registers "CWOX_UniButton" with the control factory (replacing the plain stand-in).
void RegisterUniButtonControlFactory();

class CWOX_BeautyDialogDesigner;
struct WOXControlDescription;
// Adds a button's description to the designer and makes the button: the button with its window,
// or null with no description left behind (a failed entry would shadow its name from then on).
CWOX_UniButton* AddUniButtonControl(CWOX_BeautyDialogDesigner& designer,
                                    const WOXControlDescription& description);
