// Darkens the window behind a dialog: a decoration window laid over it, filled with the darkening
// colour, whose constant opacity a blend effect fades in and out.
#pragma once

#include "WOXBlendEffect.h"
#include "WOXLayeredWindow.h"

#include <afxwin.h>

#include <memory>

// The decoration window of the darkening: filled with one colour.
class CWOXDarkenWindow : public CWOX_DecorationWindow {
public:
    CWOXDarkenWindow() = default;
    void SetFillColor(COLORREF colour) { m_crFill = colour; }
    COLORREF GetFillColor() const { return m_crFill; }

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_crFill = RGB(10, 10, 10);
};

// Settings of one darkening (the dialog template's "darkensurface" values by default).
struct WOXDarkenSettings {
    uint8_t targetAlpha = 127;
    unsigned fadeInDuration = 600;
    unsigned fadeInDelay = 0;
    unsigned fadeOutDuration = 200;
    unsigned fadeOutDelay = 0;
    COLORREF colour = RGB(10, 10, 10);
};

class CWOX_DarkenWndProvider {
public:
    CWOX_DarkenWndProvider();
    // The effect goes before its window.
    ~CWOX_DarkenWndProvider();
    CWOX_DarkenWndProvider(const CWOX_DarkenWndProvider&) = delete;
    CWOX_DarkenWndProvider& operator=(const CWOX_DarkenWndProvider&) = delete;

    // Lays a decoration window over the window (opacity 0, hidden) with one blend effect (hide
    // on destroy false). An earlier attachment is removed first. FALSE (last error set) for a
    // missing window or when the decoration window cannot be made.
    BOOL Attach(CWnd* window);
    BOOL Attach(HWND window);
    bool IsAttached() const { return m_effect != nullptr; }
    // Removes the decoration window and its effect.
    void Detach();
    HWND GetDarkenedWindow() const;

    void SetSettings(const WOXDarkenSettings& settings);
    const WOXDarkenSettings& GetSettings() const { return m_settings; }

    // On: target opacity, fade-in duration and delay, then Show. Off: fade-out duration and
    // delay, then Hide (the window hides when the fade is over). Nothing without an attachment.
    void DarkenOn();
    void DarkenOff();
    void SetDarkening(bool on) { on ? DarkenOn() : DarkenOff(); }
    bool IsDarkened() const { return m_effect && m_effect->IsShown(); }

    CWOXDarkenWindow* GetWindow() const { return m_window.Get(); }
    CWOXDecorationWindowBlendEffect* GetEffect() const { return m_effect.get(); }

private:
    WOXDarkenSettings m_settings;
    SmartPointer<CWOXDarkenWindow> m_window;
    std::unique_ptr<CWOXDecorationWindowBlendEffect> m_effect;
};
