// The colour frame's plain painter.
#include "WOXColorFrameGUIBase.h"

#include "WOXColorFrame.h"
#include "WOXMemoryRC.h"

namespace {

// The system colour is read once, when the look is built, so a painter that already exists does
// not follow a later change of the system colours.
WOXColor FromSystem(int index) {
    const COLORREF c = GetSysColor(index);
    return WOXColor(GetRValue(c), GetGValue(c), GetBValue(c), 0);
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    if (HBRUSH brush = CreateSolidBrush(colour)) {
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
}

// LineTo leaves out the end point: from x 0 to x 100 the pixels 0 to 99 are drawn. Callers pass an
// end one past the last pixel they want.
void Line(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    if (!pen)
        return;
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

} // namespace

ColorFrameLook::ColorFrameLook() {
    // Entries 5 to 9 are left empty here and filled from the system colours below. The table has
    // fourteen entries, and the loop reads WOXCOLF_COLOR_COUNT of them, so a larger count needs a
    // longer table.
    const WOXColor fixed[] = {{0, 0, 0, 0},       {128, 128, 128, 0}, {192, 192, 192, 0}, {255, 255, 255, 0},
                              {1, 1, 1, 0},       {},                 {},                 {},
                              {},                 {},                 {0, 0, 0, 0},       {255, 255, 255, 0},
                              {0, 0, 0, 0},       {0, 0, 0, 0}};
    for (int i = 0; i < WOXCOLF_COLOR_COUNT; ++i)
        colours[i] = fixed[i];
    colours[5] = FromSystem(COLOR_BTNFACE);
    colours[6] = FromSystem(COLOR_3DLIGHT);
    colours[7] = FromSystem(COLOR_BTNHIGHLIGHT);
    colours[8] = FromSystem(COLOR_BTNSHADOW);
    colours[9] = FromSystem(COLOR_3DDKSHADOW);
}

CWOX_ColorFrameGUIBase::CWOX_ColorFrameGUIBase() : m_look(new ColorFrameLook) {}

CWOX_ColorFrameGUIBase::~CWOX_ColorFrameGUIBase() = default;

void CWOX_ColorFrameGUIBase::Invalidate(CWOX_ControlBase* control) {
    if (m_look && control)
        m_look->state &= ~1u;
}

bool CWOX_ColorFrameGUIBase::IsValid() const {
    return m_look && (m_look->state & 1u);
}

void CWOX_ColorFrameGUIBase::DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Draw(surface, control);
}
void CWOX_ColorFrameGUIBase::DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Draw(surface, control);
}
void CWOX_ColorFrameGUIBase::DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Draw(surface, control);
}
void CWOX_ColorFrameGUIBase::DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    Draw(surface, control);
}

// The plain painter holds no bitmap and answers 0, so a template's picture has no effect unless
// the extended design is on.
int CWOX_ColorFrameGUIBase::SetStateBitmap(int, const CWOX_DIB*, const RECT*, CWOX_ControlBase*) {
    return 0;
}

CWOXRect CWOX_ColorFrameGUIBase::GetFrameMargins() const {
    return m_look ? m_look->frameMargins : CWOXRect();
}

void CWOX_ColorFrameGUIBase::SetFrameMargins(CWOXRect margins) {
    if (!m_look)
        return;
    m_look->frameMargins = margins;
    m_look->state &= ~1u;
}

void CWOX_ColorFrameGUIBase::SetColorEntry(unsigned index, WOXColor colour) {
    // The cast keeps just the low 16 bits, so 0x10000 would pass the first test as 0; the last
    // test refuses it. An index out of range is ignored.
    if (m_look && uint16_t(index) < WOXCOLF_COLOR_COUNT && index < 0x10000u)
        m_look->colours[index] = colour;
}

// An index out of range gives black with alpha 0, which is also the default of entry 0, so the
// result alone does not show a bad index.
WOXColor CWOX_ColorFrameGUIBase::GetColorEntry(unsigned index) const {
    if (!m_look || index >= WOXCOLF_COLOR_COUNT)
        return WOXColor(0, 0, 0, 0);
    return m_look->colours[index];
}

HDC CWOX_ColorFrameGUIBase::Target(IWOXMemoryRC* surface, CWOX_ControlBase* control, RECT* r) {
    // The cast also yields null for a null control, so this one test covers both a missing control
    // and one that is not a colour frame. The rectangle is written only on success, and its origin
    // is 0, 0.
    if (!surface || !dynamic_cast<CWOX_ColorFrame*>(control))
        return nullptr;
    CDC* dc = surface->GetDC();
    if (!dc)
        return nullptr;
    const CWOXSize size = control->GetSize();
    *r = RECT{0, 0, size.cx, size.cy};
    return dc->GetSafeHdc();
}

void CWOX_ColorFrameGUIBase::FillSolid(HDC dc, const RECT& r) const {
    Fill(dc, r, m_look->colours[11].ToColorRef());
}

// Four strips one pixel thick, inside the rectangle: for 100 by 20 they lie at y 0, x 99, y 19 and
// x 0. The corners are painted twice in the same colour.
void CWOX_ColorFrameGUIBase::DrawBorder(HDC dc, const RECT& r) const {
    const COLORREF c = m_look->colours[0].ToColorRef();
    const int w = r.right - r.left, h = r.bottom - r.top;
    Fill(dc, RECT{r.left, r.top, r.left + w, r.top + 1}, c);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.top + h}, c);
    Fill(dc, RECT{r.left, r.bottom - 1, r.left + w, r.bottom}, c);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.top + h}, c);
}

void CWOX_ColorFrameGUIBase::DrawEtchedLine(HDC dc, const RECT& r, CWOX_ControlBase* control) const {
    const HWND window = control->GetControlHwnd();
    const bool edge = window && (GetWindowLong(window, GWL_EXSTYLE) & WS_EX_STATICEDGE);
    // With a static edge the start moves out by one pixel, so from an origin of 0, 0 the light
    // line lands on row or column 0 and the dark one on -1, outside the area.
    const int l = edge ? r.left - 1 : r.left, t = edge ? r.top - 1 : r.top;
    const COLORREF light = m_look->colours[3].ToColorRef(), dark = m_look->colours[4].ToColorRef();
    // The longer side decides the direction, and a square counts as vertical. For 100 by 2 without
    // an edge the dark line runs along y 0 from x 0 to 99, and the light one along y 1 from x 1 to
    // 100.
    if (r.right - l > r.bottom - t) {
        Line(dc, light, l + 1, t + 1, r.right + 1, t + 1);
        Line(dc, dark, l, t, r.right, t);
    } else {
        Line(dc, light, l + 1, t + 1, l + 1, r.bottom);
        Line(dc, dark, l, t, l, r.bottom);
    }
}

// The fill comes before the border and the line, which it would otherwise cover. With none of the
// three style bits set nothing is drawn.
void CWOX_ColorFrameGUIBase::Draw(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    RECT r{};
    const HDC dc = m_look ? Target(surface, control, &r) : nullptr;
    if (!dc)
        return;
    const DWORD style = control->GetStyle();
    if (style & WOXCOLF_FLG_SOLID)
        FillSolid(dc, r);
    if (style & WOXCOLF_FLG_SIMPLE)
        DrawBorder(dc, r);
    if (style & WOXCOLF_FLG_AS_LINE)
        DrawEtchedLine(dc, r, control);
}
