// The small skinned slider of the tempo dialogs: a background, a thumb and a thumb shown at the
// default value, horizontal or vertical over 0..maximum. Every change goes to the notify window
// (TNM_FADER_HPOS / TNM_FADER_VPOS, wParam the control id, lParam the value), every button
// release TNM_FADER_DRAGEND; a double click on the thumb toggles between the default and the
// value before; a click beside the thumb steps by 2; the space key starts or stops playback.
// Drawn through a memory picture. GUI thread only.
#pragma once

#include <afxwin.h>

#include <memory>

class CDIB;

constexpr UINT TNM_FADER_HPOS = 1077;
constexpr UINT TNM_FADER_VPOS = 1078;
constexpr UINT TNM_FADER_DRAGEND = 1079;

// Flags of TN_Fader::Init.
constexpr int TNF_HORIZONTAL = 0x01;
constexpr int TNF_TRANSPARENT = 0x02;
constexpr int TNF_NATURAL_BACKGROUND = 0x04;
constexpr int TNF_THREE_PART_THUMB = 0x08;
constexpr int TNF_STEP_NOTIFICATIONS = 0x20;
constexpr int TNF_STRETCHED = 0x40;

class TN_Fader : public CStatic {
public:
    TN_Fader();
    ~TN_Fader() override;
    TN_Fader(const TN_Fader&) = delete;
    TN_Fader& operator=(const TN_Fader&) = delete;

    // Takes ownership of the three pictures (any may be null).
    void Init(int controlId, int maximum, int defaultValue, int unused, int value, CWnd* notify, CDIB* thumb,
              CDIB* thumbAtDefault, CDIB* background, int flags);
    // The pictures from files, the active skin's variant first; one that fails stays null.
    void InitFromSkin(int controlId, int maximum, int defaultValue, int unused, int value, CWnd* notify,
                      const char* thumbPath, const char* thumbAtDefaultPath, const char* backgroundPath,
                      int flags);
    void SetThumbSize(int width, int height);
    void SetPos(int value, bool notify);
    int GetPos() const { return m_value; }

    // The geometry of the last layout (the client rectangle's): the thumb centre and the track.
    int ThumbPixel() const { return m_thumbPixel; }
    int TrackStart() const { return m_trackStart; }
    int TrackEnd() const { return m_trackEnd; }
    RECT ThumbRect() const { return m_thumbRect; }
    // Lays the thumb out for the client rectangle (done at every paint).
    void Layout();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    void DrawPicture(HDC dc);
    void Notify(UINT message, int value);
    void PageStep(POINT p);
    void MouseDown(POINT p);
    void MouseMove(POINT p);
    void DoubleClick(POINT p);
    bool Horizontal() const { return (m_flags & TNF_HORIZONTAL) != 0; }
    void FreePicture();

    int m_id = 0;
    short m_default = 0, m_remembered = 0;
    CWnd* m_notify = nullptr;
    int m_flags = 0;
    short m_thumbHeight = 18, m_thumbWidth = 30;
    int m_pageStep = 2;
    RECT m_thumbRect{};
    int m_dragStartX = 0, m_dragStartY = 0;
    short m_dragPixel = 0;
    bool m_dragging = false;
    HDC m_memoryDC = nullptr;
    HBITMAP m_memoryBitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    SIZE m_memorySize{0, 0};
    std::unique_ptr<CDIB> m_thumb, m_thumbAtDefault, m_background;
    short m_value = 0;
    short m_thumbPixel = 0;
    short m_trackEnd = 0, m_trackStart = 0;
    short m_maximum = 0;
};
