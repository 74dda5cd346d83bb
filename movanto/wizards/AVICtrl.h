// The animation control of the style previews: a child window playing the video stream of an AVI
// file in a loop, frames drawn through DrawDib, pixels of one colour letting the parent's pixels
// show through. Frames advance by timer 111. GUI thread only.
#pragma once

#include <afxwin.h>
#include <dshow/vfw.h>

#include <cstdint>
#include <vector>

#define AVICTRL_HALF_SPEED 0x01u
#define AVICTRL_DOUBLE_SPEED 0x02u
#define AVICTRL_CENTRE 0x04u
#define AVICTRL_STRETCH 0x08u
#define AVICTRL_KEEP_CENTRED 0x10u
#define AVICTRL_AUTOPLAY 0x20u
#define AVICTRL_OPAQUE 0x40u
#define AVICTRL_KEY_FROM_FIRST_FRAME 0x80u

#define AVICTRL_TIMER 111

class CAVICtrl : public CWnd {
public:
    CAVICtrl();
    ~CAVICtrl() override;

    // E_FAIL without a window; the AVIFile error when the file has no usable video stream (a
    // stream of no frames or no positive duration counts as none: AVIERR_NODATA).
    HRESULT Open(const char* fileName, uint32_t options, COLORREF transparent);
    // 1 when the timer was started; 0 without a stream or when already playing (then rewound).
    int Play(BOOL stopAtEnd);
    int Stop(BOOL rewind);
    void Close();

    bool IsOpen() const { return m_stream != nullptr; }
    bool IsPlaying() const { return m_playing; }
    uint32_t FrameCount() const { return m_frameCount; }
    uint32_t FrameInterval() const { return m_frameInterval; }
    uint32_t CurrentFrame() const { return m_currentFrame; }
    COLORREF TransparentColour() const { return m_transparent; }
    RECT DrawRect() const {
        return RECT{m_drawLeft, m_drawTop, m_drawLeft + m_drawWidth, m_drawTop + m_drawHeight};
    }

    // Draws the current frame over the saved background into dc at the client origin; false when
    // no frame could be had. The three steps apart for those who measure them.
    bool PaintFrame(HDC dc);
    // One timer tick (the timer procedure's work).
    void Tick();

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
    afx_msg void OnSysColorChange();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    static void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    void ResetState();
    void ReleaseBackground();
    bool MakeBackground(int width, int height);
    void FillBackground();
    void CaptureParentBackground();
    COLORREF FirstFrameColour();

    uint32_t m_options = 0;
    int32_t m_drawHeight = 0, m_drawWidth = 0, m_drawTop = 0, m_drawLeft = 0;
    BOOL m_stopAtEnd = FALSE;
    BOOL m_backgroundStale = TRUE;
    // The saved background: a top-down 32-bit picture of the client size.
    HDC m_backgroundDC = nullptr;
    HBITMAP m_backgroundBitmap = nullptr;
    HGDIOBJ m_previousBitmap = nullptr;
    uint32_t* m_backgroundBits = nullptr;
    int m_backgroundWidth = 0, m_backgroundHeight = 0;
    // The frame and the composition, the same size; made on the first paint.
    HDC m_frameDC = nullptr;
    HBITMAP m_frameBitmap = nullptr;
    HGDIOBJ m_framePrevious = nullptr;
    uint32_t* m_frameBits = nullptr;
    int m_frameWidth = 0, m_frameHeight = 0;
    COLORREF m_transparent = RGB(0, 255, 0);
    HDRAWDIB m_drawDib = nullptr;
    uint32_t m_frameInterval = 0;
    uint32_t m_frameCount = 0;
    uint32_t m_currentFrame = 0;
    PGETFRAME m_getFrame = nullptr;
    bool m_playing = false;
    PAVISTREAM m_stream = nullptr;
};
