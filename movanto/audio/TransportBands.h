// The shuttle and jog bands of the transport window: owner-drawn button windows that paint a
// picture of their band shifted by the current deflection, notify while being dragged and drive
// the program-wide shuttle (TransportShuttle.h). The shuttle is a flat strip that springs back
// to the centre and sets a speed; the jog is drawn as a turning wheel and moves by frames (also
// by the mouse wheel). GUI thread only.
#pragma once

#include "audio/Forward.h"

#include <WOXDIB.h>
#include <afx.h>
#include <afxctl.h>
#include <afxwin.h>

class CWOX_DIB;

// Notification codes (high word of WM_COMMAND's wParam) of the band controls.
constexpr UINT BAND_NOTIFY_DOWN = 0x1501;
constexpr UINT BAND_NOTIFY_UP = 0x1502;
constexpr UINT BAND_NOTIFY_DRAG = 0x1503;

// Wheel styles.
constexpr BYTE BAND_STYLE_FLAT = 0;
constexpr BYTE BAND_STYLE_CYLINDER = 1;

// The band files of the two controls (relative to the program folder).
#define SHUTTLE_BAND_FILE "Bitmaps\\newtrako\\shuttle-band.jpg"
#define JOG_BAND_FILE "Bitmaps\\newtrako\\jog-band.jpg"

// Resamples the band picture into out (a picture of the destination's size) for a deflection:
// column by column an interval of band columns (a cylinder's arc or a flat shifted strip) is
// averaged per row. Both pictures must be 24 bits per pixel; any other depth paints nothing
// (false). out keeps its size.
bool ResampleBand(const CWOX_DIBBase& band, CWOX_DIBBase& out, double deflection, BYTE wheelStyle);
// Paints a band into the client rectangle on dc as the controls do: the frame picture (when
// given) as a nine-part frame over the client rectangle with the borders between outer and
// inner, the resampled band inside. Nothing for a client rectangle of width 1 or less.
void PaintBandPicture(HDC dc, const RECT& client, const CWOX_DIB& band, const CWOX_DIB* frame,
                      const RECT& inner, const RECT& outer, double deflection, BYTE wheelStyle);
// The band interval [s0, s1) of destination column j of w for band width b.
void BandSourceInterval(int j, int w, int b, double deflection, BYTE wheelStyle, double* s0, double* s1);

// The class-library button with the band controls' operations; no data of its own.
template <class TBase> class CShuttleControl : public TBase {
public:
    // The drag factor for the mouse flags of a move (1.0 here).
    virtual double GetDragFactor(UINT /*mouseFlags*/) { return 1.0; }
    // The window that receives the notifications (the parent here).
    virtual CWnd* GetNotifyTarget() { return this->GetParent(); }
    // Shows the new state (invalidates here).
    virtual void Redraw() {
        if (this->m_hWnd)
            this->Invalidate(FALSE);
    }
    // Loads the band picture; true when it was loaded.
    virtual bool LoadBandPicture() { return false; }
};

class CShuttleControl_CButton : public CShuttleControl<CButton> {
public:
    CShuttleControl_CButton();
    ~CShuttleControl_CButton() override;

    // Stores the band's relative path and its wheel style (before Create).
    void SetBandFile(const char* relativePath, BYTE wheelStyle);
    // The band rectangle inside the control's rectangle (frame borders) and the window
    // background, whose outer-rectangle part is kept as the frame picture.
    void SetFrame(const RECT& inner, const RECT& outer, CWOX_DIB* background);
    using CButton::Create;
    // Loads the band picture, then creates the window without the low 16 style bits.
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) override;

    void Redraw() override;
    bool LoadBandPicture() override;

    double GetDeflection() const { return m_deflection; }
    void SetDeflection(double deflection) { m_deflection = deflection; }
    double GetPreviousDeflection() const { return m_previousDeflection; }
    const CString& GetBandFile() const { return m_bandFile; }
    BYTE GetWheelStyle() const { return m_wheelStyle; }
    bool HasBandPicture() const { return !m_band.IsEmpty(); }
    bool HasFramePicture() const { return m_frame != nullptr; }
    const CWOX_DIB& GetBandPicture() const { return m_band; }
    // Paints the band (and the frame) into the client rectangle of the window on dc.
    void PaintBand(HDC dc);
    double GetWheelTravel() const { return m_wheelTravel; }
    void SetWheelTravel(double travel) { m_wheelTravel = travel; }
    // Springs back to the rest position (with a redraw when it moved).
    void ReturnToRest();
    // Sends a notification to the notify target.
    void SendNotification(UINT code);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;

    double m_deflection = 0.0;
    POINT m_lastPoint{0, 0};
    double m_previousDeflection = 0.0;
    CString m_bandFile;
    BYTE m_wheelStyle = BAND_STYLE_CYLINDER;
    double m_wheelTravel = 0.0;
    CWOX_DIB m_band;
    CWOX_DIB* m_frame = nullptr;
    RECT m_outer{0, 0, 0, 0};
    RECT m_inner{0, 0, 0, 0};
    bool m_creating = false; // inside Create, which loads the picture itself
};

// The shuttle band: the deflection sets the playback speed while it is dragged.
template <class TBase> class CZavirShuttleControl : public TBase {
public:
    CWnd* GetNotifyTarget() override { return this; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The jog band: the deflection (and the mouse wheel) moves the position by frames.
template <class TBase> class CZavirJogControl : public TBase {
public:
    CWnd* GetNotifyTarget() override { return this; }
    double GetDragFactor(UINT mouseFlags) override { return (mouseFlags & MK_SHIFT) ? 5.0 : 1.0; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

using CZavirShuttleControl_CButton = CZavirShuttleControl<CShuttleControl_CButton>;
using CZavirJogControl_CButton = CZavirJogControl<CShuttleControl_CButton>;

// The speed the shuttle band asks for at a deflection (before Shift): 10^d - 1 for d >= 0,
// 1 - 10^-d below, d limited to -2 .. 2, quantised.
double ShuttleSpeedForDeflection(double deflection);
// What the two controls do on their messages (used by the window procedures above).
bool HandleShuttleBandMessage(CShuttleControl_CButton& control, UINT message, WPARAM wParam, LPARAM lParam);
bool HandleJogBandMessage(CShuttleControl_CButton& control, UINT message, WPARAM wParam, LPARAM lParam);

template <class TBase>
LRESULT CZavirShuttleControl<TBase>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (HandleShuttleBandMessage(*this, message, wParam, lParam))
        return 0;
    return TBase::WindowProc(message, wParam, lParam);
}

template <class TBase>
LRESULT CZavirJogControl<TBase>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (HandleJogBandMessage(*this, message, wParam, lParam))
        return 0;
    return TBase::WindowProc(message, wParam, lParam);
}
