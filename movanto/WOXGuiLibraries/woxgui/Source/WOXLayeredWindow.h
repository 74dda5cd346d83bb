// Layered windows of the GUI library: a window with a 16-bit opacity property, one that shows it
// as constant alpha, and the decoration window laid over a dialog's parent to darken it.
#pragma once

#include "WOXLibraryFunctions.h"
#include "WOXProperty.h"

#include <afxwin.h>

class CWOX_LayeredWindow : public CWnd {
public:
    using OpacityProperty = conceptual::Property<CWOX_LayeredWindow, short, conceptual::ReadWrite>;

    CWOX_LayeredWindow();
    ~CWOX_LayeredWindow() override;

    // Windows constant-alpha scale: 0 transparent, 255 opaque.
    OpacityProperty opacity{this, &CWOX_LayeredWindow::GetOpacity, &CWOX_LayeredWindow::SetOpacity};

    virtual short GetOpacity() const { return m_nOpacity; }
    virtual void SetOpacity(short value) { m_nOpacity = value; }

private:
    short m_nOpacity = 255;
};

class CWOX_ConstantAlphaWindow : public CWOX_LayeredWindow {
public:
    CWOX_ConstantAlphaWindow() = default;

    // Stores the value and applies it to the window, clipped to 0..255.
    void SetOpacity(short value) override;
    COLORREF GetColorKey() const { return m_colorKey; }
    void SetColorKey(COLORREF key);

    // Applies colour key and opacity to the window; FALSE without a window.
    BOOL ApplyLayeredAttributes();

private:
    // A colour no skin paints, so that the colour key keeps every drawn pixel.
    COLORREF m_colorKey = TransparentColour;
};

// Laid over a dialog's parent window, following its window rectangle; created hidden.
class CWOX_DecorationWindow : public CWOX_ConstantAlphaWindow {
public:
    CWOX_DecorationWindow() = default;

    // FALSE (last error set) for a missing parent or when the window cannot be made.
    BOOL CreateOver(HWND parent);
    // Moves the window back over the parent's window rectangle.
    BOOL FollowParent();
    HWND GetCoveredWindow() const { return m_hCovered; }

private:
    HWND m_hCovered = nullptr;
};

// ShowWindow only for a valid window; FALSE otherwise.
BOOL SafeShowWindow(HWND hwnd, int showCommand);
BOOL SafeShowWindow(const CWnd* wnd, int showCommand);
