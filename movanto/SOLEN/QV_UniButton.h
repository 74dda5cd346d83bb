// The legacy skinned button: a push or toggle button drawn from elements for the normal, pressed,
// hovered and disabled states, with an optional text in the program's font, auto-repeat, a hover
// sound and focus marks. It reports to its parent with WM_COMMAND (click 0, right click 2, double
// click 5, pressed 1241, released 1242) and, under style 0x4000000, the QVM_BUTTON_ messages.
#pragma once

#include "SOLEN/QVBase.h"

class CDIB;

// Style flags of QV_UniButton::Init.
#define QVB_TOGGLE 0x1
#define QVB_WINDOW_TEXT 0x2
#define QVB_EMBOSSED 0x4
#define QVB_BITMAP_SIZE 0x8
#define QVB_PARENT_BACKGROUND 0x800
#define QVB_ANCHOR_BOTTOM 0x1000
#define QVB_ANCHOR_RIGHT 0x2000
#define QVB_AUTOREPEAT 0x4000
#define QVB_ANCHORED 0x8000
#define QVB_NO_CLICKS 0x10000
#define QVB_FOCUS_MARKS 0x20000
#define QVB_SMOOTH 0x2000000
#define QVB_MESSAGES 0x4000000
#define QVB_TEXT_RECT 0x8000000
#define QVB_TEXT_LEFT 0x10000000
#define QVB_TEXT_RIGHT 0x20000000
#define QVB_TEXT_TOP 0x40000000
#define QVB_TEXT_BOTTOM 0x80000000u
// Extra flags.
#define QVBX_CLICK_ON_PRESS 0x1
#define QVBX_ONE_TO_ONE 0x2

class QV_UniButton : public CQV_Base, public CNotifyCtrl {
public:
    QV_UniButton();
    ~QV_UniButton() override;
    QV_UniButton(const QV_UniButton&) = delete;
    QV_UniButton& operator=(const QV_UniButton&) = delete;

    CQV_Base* CloneInto(CWnd* parent) override;
    int GetControlId() const override { return m_id; }
    virtual void DrawBackground(HDC dc, POINT origin, const RECT& draw);
    virtual void DrawText(HDC dc);

    // The element (left, top, right, bottom) is cut from each sheet; a missing disabled sheet
    // takes the normal one, a missing pressed sheet gives the sunken-edge look.
    void Init(int id, const CDIB* normal, const CDIB* pressed, const char* text, DWORD style,
              const CDIB* disabled, int left, int top, int right, int bottom, DWORD extra);
    void InitEx(int id, const CDIB* normal, const CDIB* pressed, const char* text, DWORD style,
                const CDIB* disabled, int left, int top, int right, int bottom, DWORD extra, int fontHeight,
                const RECT* textRect);
    void SetHoverBitmap(const CDIB* sheet, int left, int top, int right, int bottom);
    void SetCheck(int state);
    int GetCheck() const { return m_check; }
    void SetHighlight(bool on);
    void Press();
    void Release();
    COLORREF SetTextColor(COLORREF colour) { return m_look.SetColour(m_hWnd, colour); }
    void SetFont(const LOGFONT& font) { m_look.SetFont(m_hWnd, font); }
    int SetFontHeight(int height);
    int GetFontHeight() const;
    // Shortens the text in place to 95 % of the draw width, ending in three points.
    void ShortenText(HDC dc, char* text);
    bool IsPressed() const { return m_pressed != 0; }
    int GetHoverState() const { return m_hoverState; }
    const char* GetText() const { return m_text; }
    const RECT& GetDrawRect() const { return m_drawRect; }

    int m_textOffsetX = 0, m_textOffsetY = 0;
    int m_pressedTextShift = 0;
    COLORREF m_pressedColour = 0;
    int m_usePressedColour = 0;
    COLORREF m_pressColour = 0;
    int m_usePressColour = 0;
    COLORREF m_hoverColour = 0;
    int m_useHoverColour = 0;
    COLORREF m_disabledColour = COLORREF(-1);
    int m_hoverSoundOn = 0;
    CString m_hoverSound;
    int m_repeatInterval = 160, m_firstDelay = 160;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ComputeDrawRect();
    void OnPaint();
    void DrawScaledToClient(CDIB* element, HDC dc);
    void OnLButtonDown(POINT p);
    void OnLButtonUp(POINT p);
    void OnDoubleClick(POINT p);
    void OnMouseMove(UINT keys, POINT p);
    void OnTimer(UINT_PTR id);
    void EndHoverSound();
    void Command(int code);
    void ToParent(UINT message, LPARAM value);
    void PaintNow();
    bool Inside(POINT p) const;
    void MakeFont(int height);

    DWORD m_style = 0, m_extra = 0;
    int m_enabled = 1;
    int m_captured = 0;
    int m_rightPressed = 0;
    int m_pressed = 0;
    int m_hasText = 0;
    int m_check = 0;
    int m_focused = 0;
    int m_noPressedBitmap = 0;
    int m_backgroundCopied = 0;
    int m_hoverSoundPlaying = 0;
    int m_hoverState = 0;
    int m_hasHover = 0;
    RECT m_drawRect{};
    RECT m_client{};
    RECT m_textRect{};
    RECT m_source{};
    CDIB* m_normal = nullptr;
    CDIB* m_disabled = nullptr;
    CDIB* m_pressedBitmap = nullptr;
    CDIB* m_hover = nullptr;
    const CDIB* m_normalSheet = nullptr;
    const CDIB* m_disabledSheet = nullptr;
    const CDIB* m_pressedSheet = nullptr;
    const CDIB* m_hoverSheet = nullptr;
    char m_text[256] = {};
    int m_id = 0;
    qv::ControlText m_look{14};
};
