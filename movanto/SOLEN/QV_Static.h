// The legacy skinned text field: lines of text in the program's font over a skin element, a
// snapshot of the parent's pixels, black, grey or a solid colour. A press is reported to the
// notify window (QVM_STATIC_CLICK); with a drag callback the field is a drag handle.
#pragma once

#include "SOLEN/QVBase.h"

class CDIB;

// Option flags of QV_Static::Init.
#define QVS_WINDOW_TEXT 0x1
#define QVS_EMBOSSED 0x2
#define QVS_TRANSPARENT 0x4
#define QVS_BLACK 0x8
#define QVS_SOLID 0x10
#define QVS_STYLE_ALIGN 0x20
#define QVS_NORMAL_WEIGHT 0x40
#define QVS_FRAME 0x80
#define QVS_DRAG_CURSOR 0x200
// Explicit alignment (m_alignment).
#define QVS_ALIGN_CENTRE 0x800
#define QVS_ALIGN_RIGHT 0x1000
#define QVS_ALIGN_TOP_LINES 0x2000
#define QVS_ALIGN_MIDDLE 0x4000

// The program's cursor shown over a drag handle.
#define IDC_QV_DRAG_CURSOR 534

class QV_Static : public CStatic, public CNotifyCtrl {
public:
    using DragCallback = void (*)(int x, int y, QV_Static* self);

    QV_Static();
    ~QV_Static() override;
    QV_Static(const QV_Static&) = delete;
    QV_Static& operator=(const QV_Static&) = delete;

    void Init(int id, const char* text, int fontHeight, COLORREF textColour, int flags, const CDIB* sheet,
              int left, int top, int right, int bottom, CWnd* notify);
    void SetText(const char* text);
    const char* GetText() const { return m_text; }
    COLORREF SetTextColor(COLORREF colour) { return m_look.SetColour(m_hWnd, colour); }
    COLORREF GetTextColour() const { return m_look.Colour(); }
    void SetFont(const LOGFONT& font) { m_look.SetFont(m_hWnd, font); }
    // The lines the text is drawn in (split at "\n"; a last empty part is no line).
    static int SplitLines(const char* text, char lines[][256], int most);
    // Shortens a one-line text in place while it is at least as wide as the limit.
    static void ShortenToWidth(HDC dc, char* text, int limit);

    DragCallback m_dragCallback = nullptr;
    int m_textOffsetX = 1, m_textOffsetY = 0;
    COLORREF m_frameColour = 0;
    int m_alignment = 0;
    COLORREF m_backgroundColour = RGB(128, 128, 128);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();
    void Draw(HDC dc);

    int m_transparent = 0, m_embossed = 0, m_black = 0, m_solid = 0, m_bitmapBackground = 0, m_styleAlign = 0;
    int m_flags = 0;
    HDC m_memoryDC = nullptr;
    HBITMAP m_memoryBitmap = nullptr;
    HBITMAP m_snapshot = nullptr;
    bool m_buffersMade = false;
    RECT m_client{};
    char m_text[256] = {};
    int m_snapshotTaken = 0;
    CDIB* m_background = nullptr;
    int m_id = -1;
    CWnd* m_notify = nullptr;
    int m_frame = 0;
    int m_dragging = 0;
    int m_dragCursor = 0;
    qv::ControlText m_look;
};
