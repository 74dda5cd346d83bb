// What the QV family of skinned controls shares: the private messages between the controls and
// their owners, the status-text companion, the button base and the element cuts and drawings.
// The controls read no skin file: the owner hands them its sheets and element rectangles, and
// each control keeps its own copies of the elements until it is destroyed. GUI thread only.
#pragma once

#include <afxctl.h>
#include <afxwin.h>

#include <string>

class CDIB;

#define QVM_BUTTON_MOUSEDOWN 1186
#define QVM_FADER_HPOS 1230
#define QVM_FADER_VPOS 1231
#define QVM_FADER_DRAGSTART 1232
#define QVM_FADER_DRAGEND 1233
#define QVM_FADER_STEPS_BEGIN 1234
#define QVM_FADER_STEPS_END 1235
#define QVM_BUTTON_DRAGIN 1238
#define QVM_BUTTON_DRAGOUT 1239
#define QVM_BUTTON_HOVER 1240
#define QVM_BUTTON_DOWN 1241
#define QVM_BUTTON_UP 1242
#define QVM_KNOB_VALUE 1247
// Sent by windows that forward wheel turns to the window under the pointer: wParam the wheel
// delta sign-extended from 16 bits, lParam the key flags.
#ifndef QVM_MOUSEWHEEL
#define QVM_MOUSEWHEEL 1248 // the GUI library's WM_WOX_WHEEL
#endif
#define QVM_STATIC_CLICK 1254

// The high words of a QV_UniButton's WM_COMMAND beside the click codes 0, 2 (right) and 5 (double).
#define QVBN_CLICKED 0
#define QVBN_RIGHTCLICKED 2
#define QVBN_DOUBLECLICKED 5
#define QVBN_PRESSED 1241
#define QVBN_RELEASED 1242

// The colour left out of keyed elements.
constexpr COLORREF kQVKeyColour = RGB(255, 0, 255);

// The help text a control shows in the owner's status window while the mouse is over it. Both
// fields are the owner's to set.
class CNotifyCtrl {
public:
    void ShowStatusText();

    HWND m_statusWindow = nullptr;
    CString m_statusText;
};

class CQV_Base : public CStatic {
public:
    // A copy of the control in another window; the base makes none.
    virtual CQV_Base* CloneInto(CWnd* parent);
    virtual int GetControlId() const;
};

namespace qv {

// The text look the button and the text field share: the font the control owns, its height and
// the text colour (a button's in its normal state), with the setters both controls answer.
class ControlText {
public:
    explicit ControlText(int height = 0) : m_height(height) {}
    ~ControlText();
    ControlText(const ControlText&) = delete;
    ControlText& operator=(const ControlText&) = delete;

    HFONT Font() const { return m_font; }
    int Height() const { return m_height; }
    COLORREF Colour() const { return m_colour; }
    // The colour; the window, when there is one, is redrawn. Answers the colour it had.
    COLORREF SetColour(HWND window, COLORREF colour);
    // The font from a description; the window, when there is one, is told (WM_SETFONT).
    void SetFont(HWND window, const LOGFONT& font);
    // The program's own font (name and quality from the shell) at a height and weight; false
    // when it cannot be made (the old one stays). `window` is told when not null.
    bool MakeProgramFont(HWND window, int height, int weight);
    // The same description at another height (the program's font when there is none yet).
    void SetHeight(int height);
    // A line as the controls draw it: embossed, first in white at (x, y), then in the colour one
    // pixel up and left.
    static void Draw(HDC dc, int x, int y, const char* text, bool embossed, COLORREF colour);

private:
    void Take(HFONT made, HWND window);

    HFONT m_font = nullptr;
    int m_height = 0;
    COLORREF m_colour = 0;
};

// Cuts the rectangle of the sheet into the element, making the element when it has none. Without
// a sheet or element object the trace line is written and false returned; a rectangle outside the
// sheet leaves the element empty without a trace line.
bool CutElement(CDIB*& element, const CDIB* sheet, const RECT& rect, const char* missingTrace);
// Draws the element keyed with magenta at (x, y).
void DrawKeyed(CDIB* element, HDC dc, int x, int y);
// The element's source rectangle scaled into the destination: smoothly or with StretchDIBits,
// under HALFTONE stretching.
void DrawScaled(CDIB* element, HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, bool smooth);
// Sets HALFTONE stretching for its lifetime.
class HalftoneScope {
public:
    explicit HalftoneScope(HDC dc) : m_dc(dc), m_old(::SetStretchBltMode(dc, HALFTONE)) {}
    ~HalftoneScope() { ::SetStretchBltMode(m_dc, m_old); }
    HalftoneScope(const HalftoneScope&) = delete;
    HalftoneScope& operator=(const HalftoneScope&) = delete;

private:
    HDC m_dc;
    int m_old;
};
// Copies the text, cut to 255 characters.
void CopyText(char (&to)[256], const char* from);
// The window under the mouse pointer is none, the control or its parent.
bool PointerOverSelfOrParent(HWND self);
// Shift held at the time of the call (the wheel's fine step).
bool ShiftHeld();
// 16-bit wheel delta as sent with QVM_MOUSEWHEEL: +1 away from the user, -1 toward.
int WheelDirection(WPARAM wParam);

} // namespace qv
