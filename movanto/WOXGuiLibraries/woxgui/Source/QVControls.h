// The older skinned controls of the transport strip: a picture button, a fader and a text field.
// Each keeps its own copies of the parts of the strip pictures it shows (the source rectangle
// of each picture) and draws them stretched over its client area.
#pragma once

#include "WOXDIB.h"

#include <afxctl.h>
#include <afxwin.h>

// Notification codes in the high word of WM_COMMAND from QV_UniButton (the low word is the
// control id, lParam the control window).
constexpr UINT QVBN_CLICKED = 0;     // released over the button
constexpr UINT QVBN_PRESSED = 0x10;  // left button went down
constexpr UINT QVBN_RELEASED = 0x11; // left button went up (over the button or not)

// Copies the part of the picture (top-down pixel rectangle) into out; false when the source has
// no bits or the part is empty.
bool CopyPicturePart(const CWOX_DIBBase* source, const RECT& part, CWOX_DIB& out);
// Draws the whole picture stretched over dest.
void DrawPictureInto(HDC dc, const CWOX_DIBBase& picture, const RECT& dest);

class QV_UniButton : public CStatic {
public:
    QV_UniButton() = default;
    ~QV_UniButton() override;
    // The four state pictures (standard, down, disabled, highlighted) with the control's
    // rectangle in them; any may be null.
    void SetPictures(const CWOX_DIBBase* standard, const CWOX_DIBBase* down, const CWOX_DIBBase* disabled,
                     const CWOX_DIBBase* highlighted, const RECT& source);
    void SetTextColors(COLORREF normal, COLORREF active, COLORREF disabled);
    // The text font (a copy of the description is kept; the font is made on demand).
    void SetTextFont(const LOGFONT& font);
    // 0 normal, 1 or 2 shown with the down picture.
    void SetCheck(int check);
    int GetCheck() const { return m_check; }
    bool IsPressed() const { return m_pressed; }
    // Which picture the button shows now: 0 standard, 1 down, 2 disabled, 3 highlighted.
    int GetShownPicture() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC dc);
    void Notify(UINT code);

    CWOX_DIB m_pictures[4];
    COLORREF m_colours[3] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 128, 128)};
    LOGFONT m_logFont{};
    bool m_hasFont = false;
    HFONT m_font = nullptr;
    int m_check = 0;
    bool m_pressed = false;
    bool m_hover = false;
};

// A horizontal fader: the background part, a thumb from the thumb picture at the value's place
// and, between the in and out marks, the down picture as the marked area.
class QV_Fader : public CStatic {
public:
    QV_Fader() = default;
    // Id, maximum (minimum 0), the window that receives WM_HSCROLL, the background picture with
    // the control's source rectangle and the fader borders (null: none). Style is kept.
    void Setup(UINT id, int maximum, CWnd* host, const CWOX_DIBBase* background, int style,
               const RECT& source, const RECT* borders);
    void SetDownPicture(const CWOX_DIBBase* picture, const RECT& source);
    void SetSteps(int small, int large) {
        m_smallStep = small;
        m_largeStep = large;
    }
    void SetThumbPicture(const CWOX_DIBBase* picture, const RECT& thumb);
    void SetAreaBackground(const CWOX_DIBBase* picture, const RECT& source);
    void SetValue(int value, bool redraw = true);
    int GetValue() const { return m_value; }
    int GetMaximum() const { return m_maximum; }
    void SetMarks(int in, int out);
    void GetMarks(int* in, int* out) const;
    bool IsDragging() const { return m_dragging; }
    // The value at a client x (the thumb's centre there).
    int ValueFromX(int x) const;
    // The thumb's client rectangle.
    RECT ThumbRect() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC dc);
    void Scroll(int code);

    CWOX_DIB m_background, m_down, m_thumb, m_area;
    RECT m_borders{};
    HWND m_host = nullptr;
    int m_maximum = 1, m_value = 0, m_style = 0;
    int m_smallStep = 1, m_largeStep = 10;
    int m_in = 0, m_out = 0;
    bool m_dragging = false;
};

// A text field drawn over its picture part in one colour and font.
class QV_Static : public CStatic {
public:
    QV_Static() = default;
    ~QV_Static() override;
    void Setup(COLORREF colour, const LOGFONT& font);
    void SetPicture(const CWOX_DIBBase* picture, const RECT& source);
    COLORREF GetTextColour() const { return m_colour; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC dc);

    CWOX_DIB m_picture;
    COLORREF m_colour = RGB(0, 0, 0);
    LOGFONT m_logFont{};
    HFONT m_font = nullptr;
};
