// The grey owner-drawn buttons of the older dialogs: CColorButton (a face colour, raised and
// sunken frames, a checkered fill) and the latching CBitButton over it, whose every click flips a
// latched state shown as a pressed, checkered face. GUI thread only.
#pragma once

#include <afxext.h>
#include <afxwin.h>

class CColorButton : public CBitmapButton {
public:
    CColorButton() = default;
    ~CColorButton() override = default;

    void FillFace(HDC dc, const RECT& r, COLORREF colour);
    // A raised (or sunken) frame `depth` pixels deep.
    void DrawFrame(HDC dc, const RECT& r, int depth, bool raised);
    // White on every other pixel over the rectangle.
    void FillCheckered(HDC dc, const RECT& r);

protected:
    // The button becomes owner-drawn.
    void PreSubclassWindow() override;
};

class CBitButton : public CColorButton {
public:
    CBitButton();
    ~CBitButton() override;

    bool IsLatched() const { return m_latched; }
    void SetLatched(bool latched) { m_latched = latched; }
    void LockLatch(bool locked) { m_latchLocked = locked; }
    void SetDefaultLook(bool on) { m_defaultLook = on; }
    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    COLORREF m_face = 0xC0C0C0;
    COLORREF m_second = 0xA0A0A0;
    int m_frameDepth;
    bool m_defaultLook = false;
    UINT m_lastAction = 0, m_lastState = 0;
    bool m_latched = false;
    bool m_latchLocked = false;
};
