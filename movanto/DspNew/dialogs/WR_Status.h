// The status strip of the BPM tools: one line of text under a progress bar that inverts the
// pixels it covers (so the text stays readable), optionally marking a span from the position to
// a second mark. While the position only grows a repaint inverts just the new columns.
// GUI thread.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <string>

class WR_Status : public CStatic {
public:
    WR_Status();
    ~WR_Status() override = default;

    BOOL SetRange(int32_t a, int32_t b);
    BOOL SetPos(int32_t position, int32_t mark);
    BOOL SetStatusText(const char* text);
    BOOL SetTextFont(CFont* font);
    void Reset();

    // One paint of the client rectangle into the device context (what WM_PAINT draws); the text
    // is the window text.
    void PaintInto(HDC dc, const RECT& client, const std::string& text);

    int32_t Minimum() const { return m_minimum; }
    int32_t Maximum() const { return m_maximum; }
    int32_t Position() const { return m_position; }
    int32_t Mark() const { return m_mark; }
    // A complete repaint follows (a new range, a text, an erase).
    void ForgetColumns() { m_lastColumn = INT32_MIN; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    void RepaintNow();
    int32_t Column(int32_t v, const RECT& r) const;

    int32_t m_minimum = 0;
    int32_t m_maximum = 100;
    int32_t m_position = 0;
    int32_t m_mark = -1;
    int32_t m_previous = 0;
    int32_t m_lastColumn = INT32_MIN;
    COLORREF m_textColour = RGB(0, 0, 255);
    COLORREF m_barColour = RGB(0, 0, 255);
    COLORREF m_backgroundColour = RGB(224, 224, 224);
    CFont* m_font = nullptr;
    bool m_incremental = true;
};
