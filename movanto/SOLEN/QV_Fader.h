// The legacy skinned slider: a thumb moving along a track over a background element, setting an
// integer between a minimum and a maximum. Besides the value: a default value a double click
// returns to, a level display between the default and the thumb, a highlighted area between two
// values and a flashing thumb. It reports to its notify window (WM_HSCROLL / WM_VSCROLL and the
// QVM_FADER_ messages) and to its parent at the end of a drag.
#pragma once

#include "SOLEN/QVBase.h"

class CDIB;
class CWOX_DIB;

// Option flags of QV_Fader::Init.
#define QVF_HORIZONTAL 0x1
#define QVF_BACKGROUND_PLUS_ONE 0x4
#define QVF_STRETCHED_THUMB 0x8
#define QVF_REDRAW_NOW 0x10
#define QVF_STEP_MODE 0x20
#define QVF_THUMB_MARGINS 0x40
#define QVF_NO_DOUBLECLICK 0x80
#define QVF_DRAG_ANYWHERE 0x100
#define QVF_SMOOTH 0x2000
#define QVF_SYSTEM_LOOK 0x4000
#define QVF_DEFAULT_MARKER 0x8000
#define QVF_REPORT_VERTICAL 0x10000

class QV_Fader : public CStatic, public CNotifyCtrl {
public:
    QV_Fader();
    ~QV_Fader() override;
    QV_Fader(const QV_Fader&) = delete;
    QV_Fader& operator=(const QV_Fader&) = delete;

    // The full set-up after the window exists: the background element (left, top, right,
    // bottom of the sheet) and, from its top-left corner in the thumb sheet, the normal thumb,
    // the thumb at default and the flash thumb side by side (or stacked). A range outside 16
    // bits is refused (false, nothing kept).
    bool Init(int id, int maximum, int defaultValue, int position, CWnd* notify, const CDIB* background,
              const CDIB* thumbSheet, int flags, int left, int top, int right, int bottom, int thumbWidth,
              int thumbHeight);
    bool InitBackground(int id, int maximum, int defaultValue, int position, CWnd* notify,
                        const CDIB* background, int flags, int left, int top, int right, int bottom);
    // Also keeps the border margins of the background unscaled.
    bool InitWithBorders(int id, int maximum, int defaultValue, int position, CWnd* notify,
                         const CDIB* background, int flags, int left, int top, int right, int bottom,
                         const RECT* borders);
    void SetThumbBitmaps(const CDIB* sheet, const RECT& normal, const RECT& atDefault);
    void SetAreaBitmap(const CDIB* sheet, int left, int top, int right, int bottom);
    void SetArea(int start, int end, BYTE redraw);
    // Null rectangle: the fader's place in the notify window (a sheet covering the owner).
    void SetLevelBitmap(const CDIB* sheet, const RECT* rect);
    void SetPos(int value, bool notify, bool force);
    int GetPos() const { return m_position; }
    // During a drag too, without any notification (the owners follow playback with it).
    void SetPosSilent(int value);
    // A range outside 16 bits is refused (false).
    bool SetRange(int minimum, int maximum);
    void SetDefault(int value) { m_default = value; }
    int GetMax() const { return m_maximum; }
    int GetMin() const { return m_minimum; }
    void SetThumbSize(int width, int height);
    void SetEnabled(bool enabled);
    bool IsDragging() const { return m_dragging != 0; }
    // 1 when the point (client coordinates) grabs the thumb.
    virtual int HitTest(int x, int y);
    const RECT& GetThumbRect() const { return m_thumbRect; }
    int GetThumbCentre() const { return m_thumbCentre; }
    int GetAreaStart() const { return m_areaStart; }
    int GetAreaEnd() const { return m_areaEnd; }

    void DrawFader(HDC dc, const RECT& client);
    void DrawBackgroundPart(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                            int sourceWidth, int sourceHeight);

    // The level display's unscaled head and stretched middle strip, in pixels (0: none).
    int m_levelHeadWidth = 0;
    int m_levelMiddleWidth = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Ends a drag under way and lets the mouse go; with reportEnd the notify window still gets
    // QVM_FADER_DRAGEND with the position (an owner that disables the fader during a drag).
    void CancelDrag(bool reportEnd = false);
    bool Horizontal() const { return (m_flags & QVF_HORIZONTAL) != 0; }

private:
    // Track end H, half thumb F, thumb centre G and the thumb rectangle from the client area.
    void UpdateGeometry(const RECT& client);
    int CentreFor(int value) const;
    void Repaint();
    void OnPaint();
    void OnSize();
    void OnLButtonDown(UINT flags, POINT p);
    void OnMouseMove(POINT p);
    void OnLButtonUp(UINT flags, POINT p);
    void OnDoubleClick(UINT flags, POINT p);
    LRESULT OnWheel(WPARAM wParam);
    void SendScroll(HWND to, UINT message, int code, int position);
    void Notify(UINT message, LPARAM value);
    void FreeBuffer();
    void MakeBuffer();
    void MakeWideBackground();

    int m_default = 0;
    int m_remembered = 0;
    int m_id = 0;
    CWnd* m_notify = nullptr;
    int m_flags = 0;
    int m_thumbHeight = 0, m_thumbWidth = 0;
    int m_pageStep = 0;
    RECT m_client{};
    RECT m_thumbRect{};
    POINT m_lastMouse{};
    int m_dragPixel = 0;
    int m_dragging = 0;
    HDC m_memoryDC = nullptr;
    HBITMAP m_memoryBitmap = nullptr;
    CDIB* m_background = nullptr;
    // The background's pixels in 32 bits, drawn 1:1 without widening them on every paint.
    CDIB* m_wideBackground = nullptr;
    CDIB* m_level = nullptr;
    CDIB* m_thumb = nullptr;
    CDIB* m_thumbDefault = nullptr;
    CDIB* m_thumbFlash = nullptr;
    CDIB* m_area = nullptr;
    CWOX_DIB* m_borderBackground = nullptr;
    int m_areaStart = 0, m_areaEnd = 0;
    int m_position = 0;
    int m_thumbCentre = 0;
    int m_trackEnd = 0, m_halfThumb = 0;
    int m_maximum = 0, m_minimum = 0;
    int m_flash = 0;
    BYTE m_enabled = 1;
    int m_levelOn = 0;
    RECT m_borders{};
};
