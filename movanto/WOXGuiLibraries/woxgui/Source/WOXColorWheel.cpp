/*
 * Draws a disc of hues, paler towards the centre, with a reticle on it and a line from the centre
 * to the reticle. Painting and the first rendering after set-up both go through ComposeInto, which
 * has the disc rendered if it is stale, copies it to the surface and draws the reticle and line
 * over it. Two marks in the shared state steer this: backgroundRendered says the disc picture is
 * current, composed says the surface holds it. Positions are fractions of width and height
 * measured from the centre, with y pointing up.
 */
#include "WOXColorWheel.h"

#include "WOXControlFactory.h"
#include "WOXControlUtilities.h"
#include "WOXDIBModes.h"
#include "WOXMemoryDrawingHandler.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CWOX_ColorWheel, CWOX_SimpleControl)

BEGIN_MESSAGE_MAP(CWOX_ColorWheel, CWOX_SimpleControl)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_WM_CAPTURECHANGED()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_WOX_WHEEL, &CWOX_ColorWheel::OnWoxWheel)
ON_WM_SHOWWINDOW()
ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

namespace {

constexpr double kPi = 3.14159265358979323846;

// Truncates rather than rounds: 0.5 gives 127. The clamp catches components that rounding errors
// push slightly below 0 or above 1.
uint8_t Channel(double component) {
    const double v = 255.0 * component;
    return static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
}

} // namespace

// Works out each pixel as hue from its angle and saturation from its distance, at the given
// brightness. The old bits of the image are dropped first, so they are gone even when the size is
// refused.
bool RenderColorWheelDisc(CWOX_DIB& image, int width, int height, float zoom, float value, COLORREF background) {
    image.FreeBits();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    // The width is rounded up to a multiple of 4, 101 to 104, so the image can be wider than
    // asked; callers must take the real width from it.
    const int f = (width + 3) & ~3;
    const int e = height;
    if (!image.CreateBlank(f, e, 24, 0))
        return false;
    // A zoom below 1 counts as 1. Zoom divides the distance used for saturation but not the rim
    // test: at zoom 2 the disc keeps its size and the colours at the rim reach a saturation of
    // only 0.5.
    const double z = zoom >= 1.f ? zoom : 1.0;
    const double v = value;
    const uint8_t backR = GetRValue(background), backG = GetGValue(background), backB = GetBValue(background);
    const int halfF = f / 2;
    const int halfE = e / 2;
    for (int r = e; r >= 1; --r) {
        // Row counter r runs from the bottom row (e) up; r - 1 is the row from the top.
        uint8_t* row = image.GetRowPointer(r - 1);
        const double ny = double(e - r - halfE) / e;
        const double nyz = ny / z;
        const double dy = double(r - halfE);
        for (int i = 0; i < f; ++i) {
            uint8_t* px = row + 3 * i;
            const int dx = i - halfF;
            const double nx = double(dx) / f;
            // Both coordinates are fractions of their own side, so 0.25, the square of one half,
            // puts the rim at the image edges and gives an ellipse when the sides differ.
            if (nx * nx + ny * ny >= 0.25) {
                px[0] = backB;
                px[1] = backG;
                px[2] = backR;
                continue;
            }
            const double nxz = nx / z;
            const double s = 2.0 * std::sqrt(nxz * nxz + nyz * nyz);
            // The angle makes the top red (360, which the modulo below folds into sector 0), the
            // left 90, the bottom 180 and the right 270. dy grows downwards here, unlike ny.
            const double h = std::atan2(double(dx), dy) * (180.0 / kPi) + 180.0;
            const int i6 = static_cast<int>(h) / 60;
            const double frac = h * (1.0 / 60.0) - i6;
            const double p = v * (1.0 - s);
            const double q = v * (1.0 - s * frac);
            const double t = v * (1.0 - s * (1.0 - frac));
            double red, green, blue;
            switch (i6 % 6) {
            case 0: red = v, green = t, blue = p; break;
            case 1: red = q, green = v, blue = p; break;
            case 2: red = p, green = v, blue = t; break;
            case 3: red = p, green = q, blue = v; break;
            case 4: red = t, green = p, blue = v; break;
            default: red = v, green = p, blue = q; break;
            }
            px[0] = Channel(blue);
            px[1] = Channel(green);
            px[2] = Channel(red);
        }
    }
    return true;
}

// ---- listener accumulator ----

void CWOX_ColorWheelListenerAccu::FireColorChanging(const CWOX_Sender& sender) {
    Dispatch<CWOX_ColorWheelListener>(WOXCW_EVENT_CHANGING, [&](CWOX_ColorWheelListener* l) {
        l->OnColorChanging(sender);
        return false;
    });
}

void CWOX_ColorWheelListenerAccu::FireColorChanged(const CWOX_Sender& sender) {
    Dispatch<CWOX_ColorWheelListener>(WOXCW_EVENT_CHANGED, [&](CWOX_ColorWheelListener* l) {
        l->OnColorChanged(sender);
        return false;
    });
}

void CWOX_ColorWheelListenerAccu::FireZoomChanged(const CWOX_Sender& sender) {
    Dispatch<CWOX_ColorWheelListener>(WOXCW_EVENT_ZOOM, [&](CWOX_ColorWheelListener* l) {
        l->OnZoomChanged(sender);
        return false;
    });
}

// ---- the control ----

CWOX_ColorWheel::CWOX_ColorWheel() : m_state(new ColorWheelState) {
    m_state->owner = this;
}

CWOX_ColorWheel::~CWOX_ColorWheel() {
    if (m_discRegion)
        DeleteObject(m_discRegion);
    m_state->wheelLayer.Release();
    m_state->wheelImage.FreeBits();
    m_state->reticleImage.FreeBits();
    delete m_state;
    m_state = nullptr;
    CWOX_ColorWheelListenerAccu::RemoveAllListeners();
}

int CWOX_ColorWheel::ReticleWidth() const {
    return m_state->reticleImage.IsEmpty() ? 0 : m_state->reticleImage.GetWidth();
}

int CWOX_ColorWheel::ReticleHeight() const {
    return m_state->reticleImage.IsEmpty() ? 0 : m_state->reticleImage.GetAbsHeight();
}

// Turns a pixel column into a fraction from the centre: column 150 of 200 gives 0.25. A width of
// zero gives 0 instead of a division by zero.
float CWOX_ColorWheel::Nx(int px) const {
    const int w = m_state->width;
    return w ? float(px - w / 2) / float(w) : 0.f;
}

// Flips the axis, since window rows count downwards: row 50 of 200 gives 0.25, above the centre.
float CWOX_ColorWheel::Ny(int py) const {
    const int h = m_state->height;
    return h ? float(h - py - h / 2) / float(h) : 0.f;
}

CWOX_Sender CWOX_ColorWheel::Sender() const {
    return CWOX_Sender(const_cast<CWOX_ColorWheel*>(this), 0);
}

// The bits in setupFlags choose which fields of init are used. A window that cannot be subclassed
// or created ends the set-up with 0 before any other setting is applied. Colours, reticle and
// brightness are set before InitControl because that call renders the first picture.
int CWOX_ColorWheel::InitColorWheel(CWnd* dialog, UINT controlId, const ColorWheelInit* init) {
    if (!dialog || !init)
        return 0;
    const uint32_t flags = init->setupFlags;
    if (flags & WOXCW_OPT_SUBCLASS) {
        if (!dialog->GetSafeHwnd() || !::GetDlgItem(dialog->GetSafeHwnd(), static_cast<int>(controlId)) ||
            !SubclassDlgItem(controlId, dialog))
            return 0;
    }
    if (flags & WOXCW_OPT_CREATE) {
        if (!CreateEx(0, "Static", "", init->windowStyle, init->windowRect, dialog, controlId))
            return 0;
    }
    if (flags & WOXCW_OPT_MOVEWINDOW) {
        SetPosition(init->windowRect.left, init->windowRect.top);
        SetSize(init->windowRect.right - init->windowRect.left, init->windowRect.bottom - init->windowRect.top);
    }
    if (flags & WOXCW_OPT_INIT)
        m_state->options = init->options;
    if ((flags & WOXCW_OPT_RETICLE_GRAPHICS) && init->pReticleSource)
        LoadReticle(1, init->pReticleSource, &init->reticleSourceRect);
    if (flags & WOXCW_OPT_BACKGROUND_COLOR)
        SetWheelColor(1, init->backgroundColor);
    if (flags & WOXCW_OPT_LINE_COLOR)
        SetWheelColor(2, init->lineColor);
    if (flags & WOXCW_OPT_RETICLE_OFFSET)
        m_state->reticleOffset = init->reticleOffset;
    if (flags & WOXCW_OPT_SET_L_VALUE)
        SetValue(init->value);
    InitControl();
    return 1;
}

void CWOX_ColorWheel::InitControl() {
    CWOX_ControlBase::InitControl();
    if (GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        // The size must be known before RenderToSurface below, as RenderBackground draws nothing
        // for a width or height of zero.
        m_state->width = client.Width();
        m_state->height = client.Height();
        GetControlRC().SetSurfaceSize(client.Width(), client.Height());
        if (auto* handler = dynamic_cast<IWOXMemoryRCDrawingHandler*>(GetParent()))
            if (handler->IsMemoryDrawing())
                handler->RegisterDrawer(this);
    }
    RenderToSurface(0);
}

bool CWOX_ColorWheel::LoadReticle(int kind, const CWOX_DIBBase* source, const RECT* sourceRect) {
    if (kind != 1 || !source || source->IsEmpty())
        return false;
    RECT part = source->GetFullRect();
    // An empty rectangle of the set-up record stands for the whole picture.
    if (sourceRect && sourceRect->right != sourceRect->left && sourceRect->bottom != sourceRect->top &&
        !ValidateSourceRect(&part, source, sourceRect))
        return false;
    CWOX_DIB reticle;
    if (!reticle.CopyFrom(*source, &part))
        return false;
    m_state->reticleImage = reticle;
    m_state->composed = false;
    if (GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        m_state->width = client.Width();
        m_state->height = client.Height();
    }
    if (m_state->width > 0 && m_state->height > 0) {
        // Moves the marker half a reticle left and up, so that the reticle's centre comes to lie
        // where its corner was. On a width of 200 a reticle 16 wide shifts it by 0.04.
        m_state->markerX -= float(ReticleWidth()) / 2.f / float(m_state->width);
        m_state->markerY += float(ReticleHeight()) / 2.f / float(m_state->height);
    }
    ResetCentreMarker();
    InvalidateWheel(true);
    return true;
}

// Kind 1 is the colour around the disc, kind 2 that of the line; any other kind is refused. Only
// the field changes here: the disc takes a new background at its next rendering, while the line
// colour is part of what ComposeInto compares.
bool CWOX_ColorWheel::SetWheelColor(int kind, COLORREF colour) {
    if (kind == 1)
        m_state->backgroundColor = colour;
    else if (kind == 2)
        m_state->lineColor = colour;
    else
        return false;
    return true;
}

void CWOX_ColorWheel::SetValue(float value) {
    // Limits the brightness to 0 to 1; a NaN fails the comparison and becomes 0. Only a real
    // change makes the disc stale, so setting the same value again costs no rendering.
    const float v = value > 0.f ? std::min(value, 1.f) : 0.f;
    if (v != m_state->value)
        m_state->backgroundRendered = false;
    m_state->value = v;
}

void CWOX_ColorWheel::InvalidateWheel(bool erase) {
    if (!GetSafeHwnd())
        return;
    if (!(GetFlags() & WOXCTRL_FLG_NOINVALIDATE))
        Invalidate(erase ? TRUE : FALSE);
    if (IsManaged())
        InvalidateThroughManager();
}

// Renders the disc into wheelImage and copies it to wheelLayer, unless it is current. The early
// returns leave backgroundRendered false, so the next paint tries again.
void CWOX_ColorWheel::RenderBackground(HDC dc) {
    ColorWheelState& s = *m_state;
    if (s.backgroundRendered)
        return;
    s.wheelImage.FreeBits();
    const bool doubled = (s.options & WOXCW_FLG_ANTIALIASED_BACKGROUND) != 0;
    if (s.width <= 0 || s.height <= 0)
        return;
    if (!doubled) {
        if (!RenderColorWheelDisc(s.wheelImage, s.width, s.height, s.zoom, s.value, s.backgroundColor))
            return;
        // Takes over the rounded-up size, 104 for 101, so that copying, clipping and marker
        // positions all use the size of the real picture.
        s.width = s.wheelImage.GetWidth();
        s.height = s.wheelImage.GetAbsHeight();
    } else {
        CWOX_DIB big;
        // Renders at twice the size and shrinks the result to exactly the size asked for, so width
        // and height stay as they are here. The doubled side must not exceed 16384, which limits a
        // side to 8192.
        if (!RenderColorWheelDisc(big, s.width * 2, s.height * 2, s.zoom, s.value, s.backgroundColor))
            return;
        const RECT full = big.GetFullRect();
        if (!s.wheelImage.CopyFrom(big, &full, s.width, s.height, WOXDIB_IMG_STRETCH, 3))
            return;
    }
    s.wheelLayer.Release();
    s.wheelLayer.InitFromDIB(dc, s.wheelImage);
    m_layerHasKey = false;
    // Looks for pure magenta, stored as blue, green, red, because ComposeInto uses that colour as
    // its transparency key. Without such a pixel the plain copy gives the same picture.
    for (int y = 0; y < s.wheelImage.GetAbsHeight() && !m_layerHasKey; ++y) {
        const uint8_t* row = s.wheelImage.GetRowPointer(y);
        for (int x = 0; x < s.wheelImage.GetWidth(); ++x, row += 3)
            if (row[0] == 255 && row[1] == 0 && row[2] == 255) {
                m_layerHasKey = true;
                break;
            }
    }
    // The marks are drawn after the scan above, so a magenta line colour has to be noted
    // separately.
    if ((s.options & WOXCW_FLG_MARK_FUNDAMENTAL_COLORS) && (s.lineColor & 0xFFFFFF) == RGB(255, 0, 255))
        m_layerHasKey = true;
    if ((s.options & WOXCW_FLG_MARK_FUNDAMENTAL_COLORS) && s.wheelLayer.GetLayerDC()) {
        HDC layer = s.wheelLayer.GetLayerDC();
        HPEN pen = CreatePen(PS_SOLID, 1, s.lineColor);
        HGDIOBJ old = SelectObject(layer, pen);
        // Six marks run inwards from the rim, starting at the top. Those at multiples of 120
        // degrees, on red, blue and green, are the short ones: on a disc of 200 the top mark goes
        // from row 0 to row 4, while the others are 10 pixels long.
        for (int k = 0; k < 360; k += 60) {
            const double a = (k - 90) * kPi / 180.0;
            const double inner = k % 120 == 0 ? 0.48 : 0.45;
            const double w = s.width, h = s.height;
            MoveToEx(layer, RoundHalfAway(w / 2 + 0.5 * std::cos(a) * w), RoundHalfAway(h / 2 + 0.5 * std::sin(a) * h),
                     nullptr);
            LineTo(layer, RoundHalfAway(w / 2 + inner * std::cos(a) * w), RoundHalfAway(h / 2 + inner * std::sin(a) * h));
        }
        // The old pen goes back first, since GDI objects must not be deleted while selected into a
        // DC.
        SelectObject(layer, old);
        DeleteObject(pen);
    }
    // Set last, after every step that can fail. Clearing composed makes ComposeInto copy the new
    // disc even if nothing else has changed.
    s.backgroundRendered = true;
    s.composed = false;
}

// The marker is the reticle's top-left corner, so the centre lies half a reticle to the right and
// below, hence the minus for y. Marker x -0.04 with a reticle 16 wide on 200 gives 0. A zero size
// divides by 1 instead.
void CWOX_ColorWheel::ReticleCentre(float* cx, float* cy) const {
    const ColorWheelState& s = *m_state;
    const float w = s.width ? float(s.width) : 1.f;
    const float h = s.height ? float(s.height) : 1.f;
    *cx = s.markerX + float(RoundHalfAway(ReticleWidth() / 2.0)) / w;
    *cy = s.markerY - float(RoundHalfAway(ReticleHeight() / 2.0)) / h;
}

void CWOX_ColorWheel::DrawReticleAndLine(HDC dc) {
    const ColorWheelState& s = *m_state;
    const int mw = ReticleWidth(), mh = ReticleHeight();
    const double W = s.width, H = s.height;
    if (mw > 0 && mh != 0 && W > 0 && H > 0)
        s.reticleImage.Draw(dc, static_cast<int>(s.markerX * W + s.width / 2),
                            static_cast<int>(s.height / 2 - s.markerY * H), SRCCOPY);
    if (W <= 0 || H <= 0)
        return;
    const double cx = s.markerX + mw / 2.0 / W;
    const double cy = s.markerY - mh / 2.0 / H;
    const double len = std::sqrt(cx * cx + cy * cy);
    // A reticle exactly in the middle gives the line no direction, and the division below needs a
    // length above zero.
    if (len <= 0)
        return;
    const double E = s.reticleOffset;
    // r0 is how far short of the reticle's centre the line stops, taken from the point E pixels in
    // from its corner. With a 16 by 16 reticle on 200 by 200, an offset of 8 gives 0 and one of 2
    // gives about 0.042; at a distance of 0.25, k is then about 0.83 and the line covers 41.5 of
    // 50 pixels.
    const double r0 = std::sqrt(std::pow((E - mh / 2.0) / H, 2) + std::pow((mw / 2.0 - E) / W, 2));
    const double k = (len - r0) / len;
    // Leaves the line out when no more than a tenth of it would remain, which includes a negative
    // k, where the line would point away from the reticle.
    if (k <= 0.1)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, s.lineColor);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, s.width / 2, s.height / 2, nullptr);
    LineTo(dc, RoundHalfAway(s.width / 2 + k * cx * W), RoundHalfAway(s.height / 2 - k * cy * H));
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Collects what the picture on the surface depends on, for comparison with the last one drawn.
// Anything new that alters the drawing belongs in here, or a paint may keep an outdated picture.
// Brightness and zoom are absent because a newly rendered disc clears composed.
CWOX_ColorWheel::ComposedFrom CWOX_ColorWheel::CurrentComposition(HDC surfaceDc) const {
    const ColorWheelState& s = *m_state;
    ComposedFrom c;
    c.surfaceBitmap = GetCurrentObject(surfaceDc, OBJ_BITMAP);
    c.layer = s.wheelLayer.GetLayerDC();
    c.width = s.width;
    c.height = s.height;
    c.markerX = s.markerX;
    c.markerY = s.markerY;
    c.lineColor = s.lineColor;
    c.reticleOffset = s.reticleOffset;
    c.reticleBits = s.reticleImage.IsEmpty() ? nullptr : s.reticleImage.GetBits();
    c.reticleWidth = ReticleWidth();
    c.reticleHeight = ReticleHeight();
    c.options = s.options;
    c.layerHasKey = m_layerHasKey;
    return c;
}

// Steps of a paint on the surface: the disc (rendered when stale), the reticle and the line,
// with the disc's elliptic clip on clipDc. A buffered surface that still holds the picture of
// the same disc, reticle and line is left as it stands.
void CWOX_ColorWheel::ComposeInto(CDC* surfaceDc, HDC clipDc) {
    ColorWheelState& s = *m_state;
    HDC sdc = surfaceDc->GetSafeHdc();
    // Must come before the snapshot: it can change the width, the layer and composed.
    RenderBackground(sdc);
    const ComposedFrom from = CurrentComposition(sdc);
    // When the surface draws straight into the target DC there is no kept picture to rely on, so
    // everything is drawn again.
    const bool standing = s.composed && sdc != clipDc && from.surfaceBitmap && from == m_composedFrom;
    if (!standing) {
        if (HDC layer = s.wheelLayer.GetLayerDC()) {
            WOXTransparentBltProc blt = m_layerHasKey ? GetTransparentBltProc() : nullptr;
            // The keyed copy leaves the surface untouched where the layer is magenta.
            if (blt)
                blt(sdc, 0, 0, s.width, s.height, layer, 0, 0, s.width, s.height, RGB(255, 0, 255));
            else
                BitBlt(sdc, 0, 0, s.width, s.height, layer, 0, 0, SRCCOPY);
        }
    }
    s.composed = true;
    // The region is kept until the size changes. SelectClipRgn works on a copy, so the control
    // still owns the handle and deletes it here or in the destructor.
    if (!m_discRegion || m_discRegionWidth != s.width || m_discRegionHeight != s.height) {
        if (m_discRegion)
            DeleteObject(m_discRegion);
        m_discRegion = CreateEllipticRgn(0, 0, s.width, s.height);
        m_discRegionWidth = s.width;
        m_discRegionHeight = s.height;
    }
    if (clipDc)
        SelectClipRgn(clipDc, m_discRegion);
    if (!standing)
        DrawReticleAndLine(sdc);
    // Lifts the clip from the surface only after drawing, which matters when surface and target
    // share one DC.
    SelectClipRgn(sdc, nullptr);
    m_composedFrom = from;
}

void CWOX_ColorWheel::OnPaint() {
    // Created even when a manager does the drawing, because it validates the update region;
    // without that Windows would keep sending WM_PAINT.
    CPaintDC paint(this);
    if (IsManaged()) {
        CWnd* parent = GetParent();
        // With this style the parent does not paint over its children's areas, so the manager has
        // to be asked for a redraw.
        if (parent && (parent->GetStyle() & WS_CLIPCHILDREN))
            InvalidateThroughManager();
        return;
    }
    CRect client;
    GetClientRect(&client);
    const int side = std::min(client.Width(), client.Height());
    // The disc is painted as a square of the shorter side. For a side of 101 the last rendering
    // may have left a width of 104 and a height of 101, which counts as the same disc and is not
    // rendered again.
    if (side != m_state->width || side != m_state->height) {
        // A new square: render it anew unless it is the rounded-up width of the last render.
        const bool sameRender = m_state->backgroundRendered && m_state->height == side &&
                                m_state->width == ((side + 3) & ~3) &&
                                !(m_state->options & WOXCW_FLG_ANTIALIASED_BACKGROUND);
        if (!sameRender)
            m_state->backgroundRendered = false;
    }
    m_state->width = side;
    m_state->height = side;
    IWOXMemoryRC* surface = GetRenderContext();
    surface->AttachDC(&paint);
    if (CDC* sdc = surface->GetDC())
        ComposeInto(sdc, paint.GetSafeHdc());
    surface->DetachDC();
    // The elliptic clip that ComposeInto set on the paint DC is still active here, so it bounds
    // the copy; it is removed only afterwards.
    surface->BlitSimple(&paint, RECT{0, 0, client.Width(), client.Height()}, WOXRC_BLIT_PAINT);
    SelectClipRgn(paint.GetSafeHdc(), nullptr);
}

// Prepares the surface outside WM_PAINT, with the size already stored and no copy of the surface
// to the window. A flag other than 0 does nothing.
void CWOX_ColorWheel::RenderToSurface(int flag) {
    if (flag != 0 || !GetSafeHwnd())
        return;
    CClientDC client(this);
    IWOXMemoryRC* surface = GetRenderContext();
    surface->AttachDC(&client);
    if (CDC* sdc = surface->GetDC())
        ComposeInto(sdc, client.GetSafeHdc());
    surface->DetachDC();
    SelectClipRgn(client.GetSafeHdc(), nullptr);
}

void CWOX_ColorWheel::OnSize(UINT type, int cx, int cy) {
    // Compared before the fields are overwritten. Nothing is drawn here; the stale disc is
    // rendered by the next composition.
    if (cx != m_state->width || cy != m_state->height)
        m_state->backgroundRendered = false;
    m_state->width = cx;
    m_state->height = cy;
    CWOX_SimpleControl::OnSize(type, cx, cy);
    const CWOXSize size = GetSize();
    GetControlRC().SetSurfaceSize(size.cx, size.cy);
}

namespace {

CWnd* CreateColorWheel() {
    return new CWOX_ColorWheel();
}

// The cast is unchecked, so the pointer must come from CreateColorWheel.
void DestroyColorWheel(CWnd* control) {
    delete static_cast<CWOX_ColorWheel*>(control);
}

// Either creates the window or requires one that already exists, then moves it to the described
// placement. The other settings keep their defaults, as no further set-up bit is passed.
bool SetupColorWheel(CWnd* control, const WOXControlCreateContext& context) {
    auto* wheel = dynamic_cast<CWOX_ColorWheel*>(control);
    if (!wheel || !context.pDescription || !context.pParent)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    ColorWheelInit init;
    init.setupFlags = WOXCW_OPT_MOVEWINDOW;
    if (context.bCreateWindow)
        init.setupFlags |= WOXCW_OPT_CREATE;
    else if (!wheel->GetSafeHwnd())
        return false;
    init.windowRect = d.rcPlacement;
    init.windowStyle = d.dwStyle | WS_CHILD;
    return wheel->InitColorWheel(context.pParent, context.nId, &init) == 1;
}

} // namespace

void RegisterColorWheelControlFactory() {
    // Makes repeated calls harmless: the first registration stays.
    if (IsControlFactoryRegistered("CWOX_ColorWheel"))
        return;
    WOXControlFactoryOps ops;
    ops.create = &CreateColorWheel;
    ops.destroy = &DestroyColorWheel;
    ops.setup = &SetupColorWheel;
    RegisterControlFactory("CWOX_ColorWheel", ops);
}
