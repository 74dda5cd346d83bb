// The legacy rotary knob of the spectral dialogs: a square control whose value 0 .. maximum is
// shown as a pointer over a knob element or as one frame of a picture strip. The mouse turns it
// around its centre, clicks step it by one, the wheel by 1 or 10, a double click toggles between
// the default and the last value; every change goes to the notify window as QVM_KNOB_VALUE.
#pragma once

#include <afxctl.h>
#include <afxwin.h>

class CDIB;

#define QVK_TRANSPARENT 0x1
#define QVK_ENDLESS 0x2
#define QVK_REDRAW_NOW 0x4
#define QVK_SHORT_POINTER 0x20
#define QVK_SHORTER_POINTER 0x40
#define QVK_WHEEL_MULTIPLES 0x100
#define QVK_PICTURE_STRIP 0x200

class CTilKnob : public CStatic {
public:
    CTilKnob();
    ~CTilKnob() override;
    CTilKnob(const CTilKnob&) = delete;
    CTilKnob& operator=(const CTilKnob&) = delete;

    // A maximum of 0 or below (as a 16-bit number) is refused: false, nothing kept.
    virtual bool InitPictureStrip(int id, int maximum, int defaultValue, const char* imageName, int value,
                                  CWnd* notify, int options, int columns, int rows);
    virtual bool InitBitmap(int id, int maximum, int defaultValue, const CDIB* sheet, int value, CWnd* notify,
                            int options, int left, int top, int right, int bottom);
    virtual bool Init(int id, int maximum, int defaultValue, COLORREF keyMarker, int value, CWnd* notify,
                      int options);

    void StepValue(int delta);
    int GetValue() const { return m_value; }
    int GetMaximum() const { return m_maximum; }
    int GetMouseState() const { return m_mouseState; }
    // The picture-strip frame shown for the value.
    int FrameFor(int value) const;
    // The pointer's tip for the value in a knob of side s.
    POINT PointerTip(int value, int side) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Changed();
    void OnPaint();
    void OnLButtonDown(POINT p);
    void OnMouseMove(UINT keys, POINT p);
    void OnDoubleClick(POINT p);
    LRESULT OnWheel(WPARAM wParam);

    int m_id = 0;
    int m_maximum = 1;
    int m_value = 0;
    int m_default = 0;
    int m_remembered = 0;
    COLORREF m_keyMarker = 0;
    CWnd* m_notify = nullptr;
    int m_transparent = 0;
    int m_endless = 0;
    int m_style = 0x10;
    int m_pictureStrip = 0;
    int m_frameCount = 0, m_columns = 0, m_rows = 0;
    int m_mouseState = 0;
    CDIB* m_knob = nullptr;
    CDIB* m_strip = nullptr;
    COLORREF m_pointerColour = RGB(255, 255, 255);
    COLORREF m_defaultPointerColour = RGB(0xA0, 0xA0, 0xA0);
};
