/*
 * Draws the shuttle and jog bands and turns mouse drags and wheel turns on them into transport
 * speed or offset. The control keeps a deflection, adds each mouse move to it, repaints itself and
 * notifies its target window with WM_COMMAND codes for down, drag and up. The two Handle functions
 * take those messages and drive the one shared transport shuttle: down starts an action, drag
 * adjusts it, up stops it and brings the band back to rest. Painting resamples the band picture
 * for the current deflection, either flat or as if wrapped round a cylinder.
 */
#include "audio/TransportBands.h"

#include "audio/TransportCommands.h"
#include "audio/TransportServices.h"
#include "audio/TransportShuttle.h"
#include "core/AppServices.h"
#include "core/ProgramPaths.h"
#include "model/SearchServices.h"

#include <WOXDIB.h>
#include <WOXDIBModes.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Scratch for one column's weights (GUI thread only).
std::vector<double>& RawWeights() {
    // Static so that its capacity lasts from column to column and from call to call. The caller
    // gets the shared vector itself and must clear it before use.
    static std::vector<double> raw;
    return raw;
}

// Bytes per 24-bit row, rounded up to a multiple of four as DIB rows need: width 5 takes 15 bytes
// and gives 16.
int BandStride(int width) {
    return ((24 * width + 31) / 32) * 4;
}

} // namespace

// Gives the stretch of source columns, s0 to s1, that destination column j of w shows from a band
// b columns wide. A positive deflection moves the stretch left in the source, so the picture
// appears to move right. The result can lie outside the band when b is smaller than w;
// ResampleBand clamps the columns it reads.
void BandSourceInterval(int j, int w, int b, double deflection, BYTE wheelStyle, double* s0, double* s1) {
    // Stops short of 1 so that the view stays off the band's ends. Flat, with b 400 and w 100,
    // column 0 starts at 150 at rest, at 15 for 0.9 and at 285 for -0.9.
    const double d = std::clamp(deflection, -0.9, 0.9);
    if (wheelStyle == BAND_STYLE_CYLINDER) {
        // The cylinder shows half of the band: with b 400 it spans about 100 to 300 at rest and 10
        // to 210 at 0.9. The arcsine squeezes the edges: with w 100 the first column covers about
        // 12.7 source columns, a middle one about 1.3. The 0.01 and 0.99 in the formulas keep the
        // arcsine's argument within -1 to 1.
        const double v = (1.0 - d) * b * 0.25;
        const double k = (b * 0.5 - 0.01) / kPi;
        *s0 = v + (std::asin(j * 2.0 / (w + 0.01) - 1.0) + kPi / 2) * k;
        *s1 = v + (std::asin((j + 0.99) * 2.0 / (w + 0.01) - 1.0) + kPi / 2) * k;
    } else {
        *s0 = d * (b - w) * (-0.5) + b * 0.5 - w * 0.5 + j;
        *s1 = *s0 + 1.0;
    }
}

// Needs two non-empty 24-bit pictures, else returns false and leaves the output as it was. Rows
// are paired in memory order, and those past the shorter height stay untouched.
bool ResampleBand(const CWOX_DIBBase& band, CWOX_DIBBase& out, double deflection, BYTE wheelStyle) {
    if (band.IsEmpty() || out.IsEmpty() || band.GetBitCount() != 24 || out.GetBitCount() != 24)
        return false;
    const int b = band.GetWidth();
    const int w = out.GetWidth();
    const int rows = std::min(band.GetAbsHeight(), out.GetAbsHeight());
    if (b <= 0 || w <= 0)
        return false;
    const int bandStride = BandStride(b);
    const int outStride = BandStride(w);
    const uint8_t* src = band.GetBits();
    uint8_t* dst = out.GetBits();
    // The weights of each destination column are the same on every row: work them out once,
    // each divided by the column's weight sum, in units of 1/65536. Then column by column every
    // row takes its weighted sum.
    std::vector<int> columns;
    std::vector<uint32_t> weights;
    columns.reserve(8);
    weights.reserve(8);
    for (int j = 0; j < w; ++j) {
        columns.clear();
        weights.clear();
        double s0, s1;
        BandSourceInterval(j, w, b, deflection, wheelStyle, &s0, &s1);
        double total = 0.0;
        std::vector<double>& raw = RawWeights();
        raw.clear();
        double x = s0;
        do {
            const double c = std::ceil(x);
            if (x + 0.01 < c) {
                // A source column outside the band is replaced by the nearest edge column. The
                // factor 3 makes it a byte offset into the row.
                columns.push_back(std::clamp(int(std::floor(x)), 0, b - 1) * 3);
                raw.push_back(c - x);
                total += c - x;
            }
            // The small step past the whole number is what moves the loop on: ceil of a whole
            // number is that number again, so without it x would stand still.
            x = c + 0.01;
        } while (x < s1);
        total = std::max(total, 0.0001);
        for (double r : raw)
            weights.push_back(uint32_t(r / total * 65536.0 + 0.5));
        uint8_t* d = dst + size_t(j) * 3;
        const size_t taps = columns.size();
        // One source column with full weight needs no sums. Flat at rest with b 400 and w 100,
        // column 0 runs from 150 to 151: the first pass only steps to 150.01, the second adds
        // column 150 with 0.99, and dividing by the sum of 0.99 gives 65536.
        if (taps == 1 && weights[0] == 65536) {
            const uint8_t* p = src + columns[0];
            for (int y = 0; y < rows; ++y, p += bandStride, d += outStride) {
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
            }
            continue;
        }
        for (int y = 0; y < rows; ++y, d += outStride) {
            const uint8_t* row = src + size_t(y) * size_t(bandStride);
            // Starting at half of 65536 makes the shift by 16 round to the nearest value instead
            // of down.
            uint32_t a0 = 32768, a1 = 32768, a2 = 32768;
            for (size_t t = 0; t < taps; ++t) {
                const uint8_t* p = row + columns[t];
                const uint32_t wt = weights[t];
                a0 += p[0] * wt;
                a1 += p[1] * wt;
                a2 += p[2] * wt;
            }
            // Weights are rounded one by one and may add up to slightly more than 65536, hence the
            // cap.
            d[0] = uint8_t(std::min<uint32_t>(255, a0 >> 16));
            d[1] = uint8_t(std::min<uint32_t>(255, a1 >> 16));
            d[2] = uint8_t(std::min<uint32_t>(255, a2 >> 16));
        }
    }
    return true;
}

// ---- CShuttleControl_CButton ----

namespace {

// For the program's message pre-translation: the mouse wheel over a band goes to that band.
bool IsBandControlWindow(HWND window) {
    return dynamic_cast<CShuttleControl_CButton*>(CWnd::FromHandlePermanent(window)) != nullptr;
}

} // namespace

CShuttleControl_CButton::CShuttleControl_CButton() : m_bandFile(SHUTTLE_BAND_FILE) {
    SetShuttleControlTest(&IsBandControlWindow);
}

CShuttleControl_CButton::~CShuttleControl_CButton() {
    delete m_frame;
    m_frame = nullptr;
    m_band.FreeBits();
    m_bandFile.Empty();
    // Destroyed here, while the object still has its own type, so that messages sent meanwhile
    // reach this class's WindowProc. They find the frame pointer already null.
    if (m_hWnd)
        DestroyWindow();
}

// Only stores the name and style. The picture is loaded by Create or on subclassing, so a name set
// later has no effect on the band already loaded.
void CShuttleControl_CButton::SetBandFile(const char* relativePath, BYTE wheelStyle) {
    m_bandFile = relativePath ? relativePath : "";
    m_wheelStyle = wheelStyle;
}

// Keeps its own copy of the background's outer part, so the caller's picture need not outlive the
// call. Without a usable background there is no frame, but the two rectangles still set the
// borders.
void CShuttleControl_CButton::SetFrame(const RECT& inner, const RECT& outer, CWOX_DIB* background) {
    m_inner = inner;
    m_outer = outer;
    delete m_frame;
    m_frame = nullptr;
    if (!background || background->IsEmpty())
        return;
    auto* frame = new CWOX_DIB;
    if (frame->CopyFrom(*background, &outer) && !frame->IsEmpty())
        m_frame = frame;
    else
        delete frame;
}

// On failure the band is left empty after the message, and PaintBandPicture then draws nothing.
bool CShuttleControl_CButton::LoadBandPicture() {
    CString relative = m_bandFile;
    relative.Replace('\\', '/');
    char full[MAX_PATH + 1] = {};
    if (GetProgramFilePath(full, relative, int(sizeof(full))) > int(sizeof(full)) - 1 && !full[0])
        full[0] = 0;
    CString path = full;
    TransportShell().applySkinToFileName(path);
    m_band.FreeBits();
    if (path.IsEmpty() || !m_band.LoadFile(path)) {
        m_band.FreeBits();
        CString text;
        text.Format("\"%s\" missing.", static_cast<const char*>(path.IsEmpty() ? CString(full) : path));
        ShowMessage(text, MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

BOOL CShuttleControl_CButton::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    LoadBandPicture();
    // CButton::Create calls PreSubclassWindow on its way; the flag keeps that from loading the
    // picture a second time. The low style word is cleared because it holds the button's own style
    // bits.
    m_creating = true;
    const BOOL made = CButton::Create(text, style & ~0xFFFFu, rect, parent, id);
    m_creating = false;
    return made;
}

void CShuttleControl_CButton::PreSubclassWindow() {
    CButton::PreSubclassWindow();
    // Attached to an existing window (not through Create): load and restyle here.
    if (!m_creating) {
        LoadBandPicture();
        ModifyStyle(0xFFFFu, 0);
        Invalidate(FALSE);
    }
}

// Paints at once instead of invalidating, so the band follows the mouse without waiting for a
// WM_PAINT.
void CShuttleControl_CButton::Redraw() {
    if (!m_hWnd)
        return;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    PaintBand(dc);
    ::ReleaseDC(m_hWnd, dc);
}

// SendMessage returns only after the target has handled the code, so the handler's changes are in
// force when the caller goes on.
void CShuttleControl_CButton::SendNotification(UINT code) {
    CWnd* target = GetNotifyTarget();
    if (target && target->m_hWnd)
        ::SendMessageA(target->m_hWnd, WM_COMMAND, MAKEWPARAM(UINT(GetDlgCtrlID()), code), LPARAM(m_hWnd));
}

void CShuttleControl_CButton::ReturnToRest() {
    const bool moved = std::fabs(m_deflection) >= 1e-6;
    m_deflection = 0.0;
    m_previousDeflection = 0.0;
    if (moved)
        Redraw();
}

void PaintBandPicture(HDC dc, const RECT& client, const CWOX_DIB& band, const CWOX_DIB* frame,
                      const RECT& inner, const RECT& outer, double deflection, BYTE wheelStyle) {
    if (!dc || band.IsEmpty() || client.right - client.left <= 1)
        return;
    RECT r = client;
    const RECT borders{std::abs(outer.left - inner.left), std::abs(outer.top - inner.top),
                       std::abs(outer.right - inner.right), std::abs(outer.bottom - inner.bottom)};
    // The borders are the gaps between the two rectangles: outer left 10 and inner left 14 give 4
    // pixels. With an empty inner rectangle the band fills the whole client area.
    if (!IsRectEmpty(&inner)) {
        r.left += borders.left;
        r.top += borders.top;
        r.right -= borders.right;
        r.bottom -= borders.bottom;
    }
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    CWOX_DIB blank;
    if (!blank.CreateBlank(w, h, 24, 0))
        return;
    ResampleBand(band, blank, deflection, wheelStyle);
    // The frame covers the client area first and the band goes on top, so the order must stay.
    if (frame) {
        const RECT source = frame->GetFullRect();
        frame->DrawWithMargins(dc, client, source, borders, WOXDIB_IMG_STRETCH, nullptr, nullptr, 0);
    }
    blank.DrawStretched(dc, r.left, r.top, w, h, 0, 0, w, h, SRCCOPY);
}

void CShuttleControl_CButton::PaintBand(HDC dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    PaintBandPicture(dc, client, m_band, m_frame, m_inner, m_outer, m_deflection, m_wheelStyle);
}

LRESULT CShuttleControl_CButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The coordinates are signed: with the mouse captured they turn negative left of or above
        // the window.
        m_lastPoint = POINT{short(LOWORD(lParam)), short(HIWORD(lParam))};
        SendNotification(BAND_NOTIFY_DOWN);
        // Read after the notification, so a deflection the handler set is where the drag starts.
        m_previousDeflection = m_deflection;
        ::SetFocus(m_hWnd);
        ::SetCapture(m_hWnd);
        return 0;
    case WM_MOUSEMOVE: {
        if (::GetCapture() != m_hWnd)
            return 0;
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        const int width = client.right - client.left;
        if (width <= 0)
            return 0;
        const int x = short(LOWORD(lParam));
        // Works by increments, so a drag factor that changes with the held keys affects only the
        // moves that follow. With factor 1 and width 200, 10 pixels to the right add 0.1. The sum
        // is not limited here; its users clamp it where they need to.
        m_deflection =
            GetDragFactor(UINT(wParam)) * (double(x - m_lastPoint.x) / width) * 2.0 + m_previousDeflection;
        m_lastPoint = POINT{x, short(HIWORD(lParam))};
        m_previousDeflection = m_deflection;
        Redraw();
        SendNotification(BAND_NOTIFY_DRAG);
        return 0;
    }
    case WM_LBUTTONUP:
        if (::GetCapture() == m_hWnd) {
            ::ReleaseCapture();
            SendNotification(BAND_NOTIFY_UP);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (dc)
            PaintBand(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 0;
    case WM_ENABLE: {
        // The base class runs first because the button may repaint itself on this message; the
        // band is then drawn over it.
        const LRESULT r = CButton::WindowProc(message, wParam, lParam);
        Redraw();
        return r;
    }
    // These stay away from CButton, whose own key and focus handling would draw a normal button.
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
        Redraw();
        return 0;
    default:
        return CButton::WindowProc(message, wParam, lParam);
    }
}

// ---- the shuttle and the jog ----

double ShuttleSpeedForDeflection(double deflection) {
    const double d = std::clamp(deflection, -2.0, 2.0);
    const double speed = d >= 0 ? std::pow(10.0, d) - 1.0 : 1.0 - std::pow(10.0, -d);
    return QuantizeShuttleSpeed(speed);
}

namespace {

// Compares the window handle as well as the code, since both bands send the same codes.
bool IsNotification(CShuttleControl_CButton& control, UINT message, WPARAM wParam, LPARAM lParam, UINT code) {
    return message == WM_COMMAND && HIWORD(wParam) == code && HWND(lParam) == control.m_hWnd;
}

void CountUse(const char* name) {
    TransportShell().countUsage(name, "SESSION", 1, 1, 3);
}

void EndRunningAction(CTransportShuttleButtons& shuttle) {
    shuttle.EndShuttleAction();
    shuttle.ClearShiftHeld();
}

void SetShuttleSpeedFromBand(CShuttleControl_CButton& control) {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    double speed = ShuttleSpeedForDeflection(control.GetDeflection());
    // Applied after the quantizing, so Shift multiplies the finished step by ten.
    if (GetKeyState(VK_SHIFT) < 0)
        speed *= 10.0;
    shuttle.SetSpeed(speed);
}

// Returns 0.0 without a project or for a rate below 1; the jog then uses band values directly as
// offsets.
double TargetFrameRate(CTransportShuttleButtons& shuttle) {
    ProjektInfo* project = shuttle.GetProject();
    const double fps = project ? GetSampleFrameRate(project) : 0.0;
    return fps >= 1.0 ? fps : 0.0;
}

} // namespace

bool HandleShuttleBandMessage(CShuttleControl_CButton& control, UINT message, WPARAM wParam, LPARAM lParam) {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    if (IsNotification(control, message, wParam, lParam, BAND_NOTIFY_DOWN)) {
        CountUse("UseShuttleMode");
        EndRunningAction(shuttle);
        // If the start fails no action is set, so the drag and up that follow leave the shuttle
        // alone.
        if (shuttle.Start(nullptr, 0))
            shuttle.SetAction(SHUTTLE_ACTION_SHUTTLE);
        return true;
    }
    if (IsNotification(control, message, wParam, lParam, BAND_NOTIFY_DRAG)) {
        if (shuttle.GetAction() == SHUTTLE_ACTION_SHUTTLE)
            SetShuttleSpeedFromBand(control);
        return true;
    }
    // Pressing or releasing Shift changes the speed at once, even while the mouse is still.
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && wParam == VK_SHIFT &&
        shuttle.GetAction() == SHUTTLE_ACTION_SHUTTLE) {
        SetShuttleSpeedFromBand(control);
        return false; // the control redraws as well
    }
    if (IsNotification(control, message, wParam, lParam, BAND_NOTIFY_UP)) {
        if (shuttle.GetAction() == SHUTTLE_ACTION_SHUTTLE) {
            shuttle.Stop();
            shuttle.SetAction(SHUTTLE_ACTION_NONE);
        }
        control.ReturnToRest();
        return true;
    }
    return false;
}

// Band values are turned into offsets as value * 15 / fps, so a deflection of 1 means 15 frames:
// 0.6 at 25 fps. The wheel either joins a running jog drag or does a complete start, move and stop
// within one message.
bool HandleJogBandMessage(CShuttleControl_CButton& control, UINT message, WPARAM wParam, LPARAM lParam) {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    if (message == WM_MOUSEWHEEL) {
        CountUse("UseJogModeMouseweel");
        const bool joining = shuttle.GetAction() == SHUTTLE_ACTION_JOG;
        double savedSpeed = 0.0;
        if (!joining) {
            EndRunningAction(shuttle);
            if (!shuttle.Start(nullptr, 0))
                return true;
            savedSpeed = shuttle.GetSpeed();
            shuttle.SetSpeed(0.0);
            shuttle.SetAction(SHUTTLE_ACTION_JOG);
        }
        // One notch of 120 gives -1/15, which the conversion below makes exactly one frame: -0.04
        // at 25 fps. Shift makes it five frames.
        double step = double(short(HIWORD(wParam))) * (-1.0 / 1800.0);
        if (LOWORD(wParam) & MK_SHIFT)
            step *= 5.0;
        const double fps = TargetFrameRate(shuttle);
        double value;
        if (joining) {
            control.SetWheelTravel(control.GetWheelTravel() + step);
            control.SetDeflection(control.GetDeflection() + step);
            control.Redraw();
            value = control.GetDeflection();
        } else {
            // Brings the present offset into band units before adding the step, the reverse of the
            // conversion below. At 25 fps an offset of 0.2 becomes 0.333, one notch makes it
            // 0.267, and that converts back to 0.16.
            value = (fps > 0 ? shuttle.GetOffset() * fps / 15.0 : shuttle.GetOffset()) + step;
        }
        shuttle.SetOffset(fps > 0 ? value * 15.0 / fps : value);
        if (!joining) {
            // The speed was 0 during the jog, so the old one is put back before the stop.
            shuttle.SetSpeed(savedSpeed);
            shuttle.Stop();
            shuttle.SetAction(SHUTTLE_ACTION_NONE);
        }
        return true;
    }
    if (IsNotification(control, message, wParam, lParam, BAND_NOTIFY_DOWN)) {
        CountUse("UseJogMode");
        EndRunningAction(shuttle);
        if (shuttle.Start(nullptr, 0)) {
            // Kept in the shuttle, not in a local as for the wheel, because the up that restores
            // it comes in a later message.
            shuttle.SetSavedSpeed(shuttle.GetSpeed());
            shuttle.SetSpeed(0.0);
            shuttle.SetAction(SHUTTLE_ACTION_JOG);
        }
        return true;
    }
    if (IsNotification(control, message, wParam, lParam, BAND_NOTIFY_DRAG)) {
        if (shuttle.GetAction() == SHUTTLE_ACTION_JOG) {
            const double fps = TargetFrameRate(shuttle);
            shuttle.SetOffset(fps > 0 ? control.GetDeflection() * 15.0 / fps : control.GetDeflection());
        }
        return true;
    }
    if (IsNotification(control, message, wParam, lParam, BAND_NOTIFY_UP)) {
        if (shuttle.GetAction() == SHUTTLE_ACTION_JOG) {
            shuttle.SetSpeed(shuttle.GetSavedSpeed());
            shuttle.Stop();
            shuttle.SetAction(SHUTTLE_ACTION_NONE);
        }
        // Done even when no jog was running, so the band never stays deflected after the button is
        // released.
        control.ReturnToRest();
        return true;
    }
    return false;
}
