// A static text turned into a link: drawn in the link colour with an underlined font, another
// colour and the link cursor while the pointer is over it; a click opens its web or mail address
// with the shell, sends a command to the main window or opens a help topic. GUI thread only.
#pragma once

#include <afxwin.h>

#include <string>

// The program's link cursor.
constexpr UINT IDC_LINK_CURSOR = 1030;

class CStaticUrl : public CStatic {
public:
    CStaticUrl();
    ~CStaticUrl() override;
    CStaticUrl(const CStaticUrl&) = delete;
    CStaticUrl& operator=(const CStaticUrl&) = delete;

    // Unless options bit 0 is set, the address also becomes the window text.
    void SetUrl(const char* address);
    void SetDisplayText(const char* text) { m_displayText = text ? text : ""; }
    void SetColours(COLORREF normal, COLORREF hover);
    void SetBackground(COLORREF colour) { m_background = colour; }
    // 0 opens the address, 1 sends the command `parameter` to the main window, 2 opens help topic
    // parameter + 0x10000.
    void SetAction(int action, int parameter);
    // Null or a height of 0: Arial, 11 pixels, underlined.
    void SetLinkFont(const LOGFONT* font);
    void SetOptions(int options) { m_options = options; }
    void SetFailureCallback(void (*failed)()) { m_failed = failed; }
    bool IsHovering() const { return m_hovering; }

    // Whether the address is one the shell may open: an http, https or mailto address.
    static bool IsOpenableAddress(const std::string& address);
    // What a click does (WM_LBUTTONUP); false when it failed (the failure callback was called).
    bool Activate();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    void Failed();

    std::string m_address;
    std::string m_displayText;
    HFONT m_font = nullptr;
    bool m_hovering = false;
    int m_options = 0;
    void (*m_failed)() = nullptr;
    int m_action = 0;
    int m_parameter = 0;
    COLORREF m_normal = 0xFF0000;
    COLORREF m_hover = 0xFF00FF;
    COLORREF m_background = 0;
};
