/*
 * Skins a native date-time picker by adding a drop button or taking over its up-down control, and
 * by painting a bitmap behind and around it. A WOXDateTimeCreate record drives the setup:
 * CreateFromDescription first obtains the window, then applies the steps its flags name. Listeners
 * are asked about each part before its template is used. The border insets are shared by size
 * calculation, erasing and frame painting, which together make one picture cover the client area
 * and the frame. Mouse presses on the drop button come back to the picker as listener calls and
 * are sent on to its own window.
 */
#include "WOXDateTimeCtrl.h"

#include "WOXColorFrame.h"
#include "WOXComboBoxTemplate.h"
#include "WOXControlFactory.h"

#include <win32/commctrl.h>

IMPLEMENT_DYNAMIC(CWOX_DateTimeCtrl, CDateTimeCtrl)

BEGIN_MESSAGE_MAP(CWOX_DateTimeCtrl, CDateTimeCtrl)
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_NCCALCSIZE, &CWOX_DateTimeCtrl::OnNcCalcSize)
ON_MESSAGE(WM_NCPAINT, &CWOX_DateTimeCtrl::OnNcPaint)
ON_WM_ENABLE()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// ---- listeners ----

template <class Call> bool CWOX_DateTimeCtrlListenerAccu::FirstThatTakes(DWORD maskValue, Call call) {
    // One flag covers both events, so a fire made from inside a listener's callback returns false
    // at once and its caller goes on to the template.
    if (m_dispatching || IsEmpty())
        return false;
    m_dispatching = 1;
    bool taken = false;
    for (CWOX_Listener* listener : GetListeners()) {
        const DWORD mask = GetListenerMask(listener);
        // A zero mask means the listener hears every event; otherwise its bit must be set. With
        // mask 2 a listener is skipped for the drop button (1) and asked for the spin (2).
        if (mask != 0 && !(mask & maskValue))
            continue;
        // The list holds plain CWOX_Listener pointers, so one of another kind gives null here and
        // is passed over.
        auto* l = dynamic_cast<CWOX_DateTimeCtrlListener*>(listener);
        if (l && call(l)) {
            taken = true;
            break;
        }
    }
    m_dispatching = 0;
    return taken;
}

bool CWOX_DateTimeCtrlListenerAccu::FireCreateDropButton(const CWOX_Sender& sender, CWOX_UniButton* button,
                                                         const WOXUniButtonTemplate* buttonTemplate) {
    return FirstThatTakes(1, [&](CWOX_DateTimeCtrlListener* l) {
        return l->OnCreateDropButton(sender, button, buttonTemplate);
    });
}

bool CWOX_DateTimeCtrlListenerAccu::FireCreateSpin(const CWOX_Sender& sender, CWOX_SpinButtonCtrl* spin,
                                                   const WOXSpinButtonCreate* spinTemplate) {
    return FirstThatTakes(2, [&](CWOX_DateTimeCtrlListener* l) { return l->OnCreateSpin(sender, spin, spinTemplate); });
}

// ---- the picker ----

CWOX_DateTimeCtrl::CWOX_DateTimeCtrl() {
    // The picker listens to its own button; this is how the button's presses reach OnLButtonDown
    // and OnLButtonUp.
    m_dropButton.GetButtonListeners().AddListenerWithMask(this, 0);
}

// The button is a member and outlives this body, so the picker leaves its listener list first. The
// font handle belongs to the picker and is deleted here.
CWOX_DateTimeCtrl::~CWOX_DateTimeCtrl() {
    m_dropButton.GetButtonListeners().RemoveListener(this);
    m_background.FreeBits();
    if (m_font)
        DeleteObject(m_font);
    CWOX_DateTimeCtrlListenerAccu::RemoveAllListeners();
}

// Obtains the window only if there is none yet, so a control that is already attached goes
// straight to the later steps. False comes only from a failed create or subclass; the results of
// the parts and background steps are not passed on.
bool CWOX_DateTimeCtrl::CreateFromDescription(const WOXDateTimeCreate& record) {
    if (!GetSafeHwnd()) {
        if (record.flags & WOXDTP_CREATE) {
            if (!CreateEx(record.exStyle, DATETIMEPICK_CLASSA, nullptr, record.style, record.rect, record.pParent,
                          record.id))
                return false;
        } else if (record.flags & WOXDTP_SUBCLASS) {
            if (!record.pParent || !SubclassDlgItem(record.id, record.pParent))
                return false;
        }
    }
    // Right and bottom are edges, so the size is their difference: a rect of 10, 10, 110, 34 gives
    // 100 by 24.
    if ((record.flags & WOXDTP_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, record.rect.left, record.rect.top, record.rect.right - record.rect.left,
                     record.rect.bottom - record.rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (record.flags & WOXDTP_INSETS)
        SetBorderInsets(record.borderInsets);
    if (record.flags & WOXDTP_PARTS)
        CreateParts(record.parts, record.pButtonTemplate, record.pSpinTemplate, record.pSpinLook);
    if (record.flags & WOXDTP_FONT)
        SetFontFromLogFont(record.font, false);
    if (record.flags & WOXDTP_BACKGROUND)
        SetBackground(record.pBackground, record.backgroundRequest);
    return true;
}

// The value is compared as a whole and not bit by bit, so one call makes either the button or the
// spin. The return value is true whatever became of the part.
bool CWOX_DateTimeCtrl::CreateParts(uint32_t parts, const WOXUniButtonTemplate* buttonTemplate,
                                    const WOXSpinButtonCreate* spinTemplate, const WOXSpinButtonTemplate* spinLook) {
    m_parts = parts;
    if (parts == WOXDTP_PART_DROPBUTTON)
        CreateDropButton(buttonTemplate);
    else if (parts == WOXDTP_PART_SPIN)
        SubclassSpin(spinTemplate, spinLook);
    return true;
}

void CWOX_DateTimeCtrl::GetDropButtonRect(RECT* rect) const {
    if (!rect)
        return;
    CRect client(0, 0, 0, 0);
    if (GetSafeHwnd())
        GetClientRect(&client);
    // The button is as wide as a vertical scroll bar and sits at the right edge. With a client
    // width of 100 and a bar of 17 it starts at 83; in a client narrower than the bar, left stays
    // 0 and the button fills it all.
    client.left = std::max<LONG>(client.left, client.right - GetSystemMetrics(SM_CXVSCROLL));
    *rect = client;
}

// Moves a point from the button's client area to the picker's: with the button at 83, the point 5,
// 4 becomes 88, 4.
CPoint CWOX_DateTimeCtrl::DropButtonToClient(CPoint point) const {
    RECT r;
    GetDropButtonRect(&r);
    return CPoint(point.x + r.left, point.y + r.top);
}

bool CWOX_DateTimeCtrl::CreateDropButton(const WOXUniButtonTemplate* buttonTemplate) {
    if (!GetSafeHwnd())
        return false;
    RECT r;
    GetDropButtonRect(&r);
    DWORD style = WS_CHILD | WS_VISIBLE | SS_NOTIFY;
    // The button starts out in the picker's state; later changes reach it through OnEnable.
    if (!IsWindowEnabled())
        style |= WS_DISABLED;
    // A button that already exists is kept, so a repeated call only offers it to the listeners and
    // applies the template again.
    if (!m_dropButton.GetSafeHwnd() && !m_dropButton.CreateButton("", style, r, this, 101))
        return false;
    const CWOX_Sender sender(this, static_cast<DWORD>(GetDlgCtrlID()));
    if (!FireCreateDropButton(sender, &m_dropButton, buttonTemplate) && buttonTemplate)
        m_dropButton.ApplyTemplate(buttonTemplate);
    // Keeps the picker's own painting, including the background bitmap, out of the area the button
    // covers.
    ModifyStyle(0, WS_CLIPCHILDREN);
    return true;
}

bool CWOX_DateTimeCtrl::SubclassSpin(const WOXSpinButtonCreate* spinTemplate, const WOXSpinButtonTemplate* spinLook) {
    // Takes the first child window as the native up-down control. CreateDropButton adds a child to
    // the same picker, so this lookup relies on that not having happened before.
    HWND first = GetSafeHwnd() ? ::GetWindow(GetSafeHwnd(), GW_CHILD) : nullptr;
    if (!first || !m_spin.AttachToNative(first))
        return false;
    const CWOX_Sender sender(this, static_cast<DWORD>(GetDlgCtrlID()));
    if (!FireCreateSpin(sender, &m_spin, spinTemplate)) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(first));
        // Both sources may be given; the look is applied second and so has the last word on
        // whatever both of them set.
        if (spinTemplate)
            m_spin.ConfigureFromRecord(this, id, spinTemplate);
        if (spinLook)
            m_spin.ConfigureFromTemplate(this, id, spinLook);
    }
    return true;
}

// Replaces the picker's font. WM_SETFONT does not hand over ownership, so the handle stays in
// m_font until the next call or the destructor deletes it.
void CWOX_DateTimeCtrl::SetFontFromLogFont(const LOGFONTA& font, bool redraw) {
    if (m_font)
        DeleteObject(m_font);
    m_font = CreateFontIndirectA(&font);
    if (GetSafeHwnd())
        ::SendMessageA(GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(m_font), redraw ? 1 : 0);
}

// Keeps its own copy of the chosen part of the bitmap, so the caller's bitmap is not needed
// afterwards. False when the bitmap is null or empty or cannot be copied, and the earlier picture
// then stays.
bool CWOX_DateTimeCtrl::SetBackground(const CWOX_DIBBase* bitmap, const tagsWOXGUIGenericOptions& request) {
    if (!bitmap)
        return false;
    m_backgroundRequest = request;
    RECT source{request.source.left, request.source.top, request.source.right, request.source.bottom};
    if (source.right <= source.left || source.bottom <= source.top)
        source = bitmap->GetFullRect(); // an empty source names the whole picture
    CWOX_DIB copy;
    if (bitmap->IsEmpty() || !copy.CopyFrom(*bitmap, &source))
        return false;
    m_background = copy;
    if (GetSafeHwnd())
        Invalidate(TRUE);
    return true;
}

bool CWOX_DateTimeCtrl::AnyInset() const {
    return m_borderInsets.left || m_borderInsets.top || m_borderInsets.right || m_borderInsets.bottom;
}

// SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE although neither size nor position changes;
// without it new insets would not take effect until the next resize.
void CWOX_DateTimeCtrl::RecalculateFrame() {
    if (!GetSafeHwnd())
        return;
    ++m_frameRecalculations;
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

RECT CWOX_DateTimeCtrl::SetBorderInsets(const RECT& insets) {
    const RECT previous = m_borderInsets;
    m_borderInsets = insets;
    // The system's sunken edge would take up space in addition to the insets, so it is removed.
    // Removing it needs a recalculation even if the insets are the same; otherwise equal insets
    // cost nothing.
    if (GetSafeHwnd() && (GetExStyle() & WS_EX_CLIENTEDGE)) {
        ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
        RecalculateFrame();
    } else if (!EqualRect(&previous, &insets)) {
        RecalculateFrame();
    }
    return previous;
}

// The insets cut the source, not the destination: a picture of 100 by 24 with insets of 2 is drawn
// from 2, 2 to 98, 22. Side modes that are all zero are passed as null.
bool CWOX_DateTimeCtrl::DrawBackground(HDC dc, const RECT& dest, const RECT& insets) const {
    if (!BackgroundUsable() || !dc)
        return false;
    const RECT source{insets.left, insets.top, m_background.GetWidth() - insets.right,
                      m_background.GetAbsHeight() - insets.bottom};
    const tagsWOXGUIGenericOptions& q = m_backgroundRequest;
    const RECT borders{q.borders.left, q.borders.top, q.borders.right, q.borders.bottom};
    const RECT sides{q.sideModes.left, q.sideModes.top, q.sideModes.right, q.sideModes.bottom};
    const bool anySide = sides.left || sides.top || sides.right || sides.bottom;
    m_background.DrawWithMargins(dc, dest, source, borders, q.defaultMode, anySide ? &sides : nullptr, nullptr,
                                 CLR_INVALID);
    return true;
}

BOOL CWOX_DateTimeCtrl::OnEraseBkgnd(CDC* dc) {
    if (!BackgroundUsable() || !dc)
        return static_cast<BOOL>(Default());
    CRect client;
    GetClientRect(&client);
    // Passing the border insets leaves out the picture's rim, which OnNcPaint draws in the frame,
    // so the two areas join up.
    DrawBackground(dc->GetSafeHdc(), client, m_borderInsets);
    return TRUE;
}

LRESULT CWOX_DateTimeCtrl::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
    if (AnyInset() && lParam) {
        // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
        // proposed window; otherwise it points to a single RECT. It is shrunk in place, so Default
        // works on the smaller one: 0, 0, 100, 24 with insets of 2 becomes 2, 2, 98, 22.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        r->left += m_borderInsets.left;
        r->top += m_borderInsets.top;
        r->right -= m_borderInsets.right;
        r->bottom -= m_borderInsets.bottom;
    }
    return Default();
}

LRESULT CWOX_DateTimeCtrl::OnNcPaint(WPARAM, LPARAM) {
    if (BackgroundUsable() && AnyInset()) {
        HDC dc = ::GetWindowDC(GetSafeHwnd());
        if (dc) {
            CRect window;
            GetWindowRect(&window);
            // A window DC has its origin at the window's top left corner, so the screen rectangle
            // is moved to zero: 300, 200, 400, 224 becomes 0, 0, 100, 24.
            window.OffsetRect(-window.left, -window.top);
            const RECT inner{window.left + m_borderInsets.left, window.top + m_borderInsets.top,
                             window.right - m_borderInsets.right, window.bottom - m_borderInsets.bottom};
            HRGN frame = CreateRectRgnIndirect(&window);
            HRGN hole = CreateRectRgnIndirect(&inner);
            // The window minus its inner rectangle leaves a ring. Clipping to it lets the whole
            // picture be drawn at window size without touching the client area.
            CombineRgn(frame, frame, hole, RGN_DIFF);
            SelectClipRgn(dc, frame);
            DrawBackground(dc, window, RECT{0, 0, 0, 0});
            SelectClipRgn(dc, nullptr);
            DeleteObject(hole);
            DeleteObject(frame);
            ::ReleaseDC(GetSafeHwnd(), dc);
        }
    }
    return Default();
}

// The native control handles the message first, then the drop button follows, so both show the
// same state.
void CWOX_DateTimeCtrl::OnEnable(BOOL enable) {
    Default();
    if (m_parts == WOXDTP_PART_DROPBUTTON && m_dropButton.GetSafeHwnd())
        m_dropButton.EnableWindow(enable);
}

void CWOX_DateTimeCtrl::OnLButtonDown(const CWOX_Sender&, UINT flags, CPoint point) {
    const CPoint at = DropButtonToClient(point);
    // Sent to the picker's own window as if the mouse had been pressed there, which sets off the
    // native reaction.
    if (GetSafeHwnd())
        SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
}

HBRUSH CWOX_DateTimeCtrl::CtlColor(CDC*, UINT) {
    return nullptr;
}

void CWOX_DateTimeCtrl::OnLButtonUp(const CWOX_Sender&, UINT flags, CPoint point) {
    const CPoint at = DropButtonToClient(point);
    // The button may be released outside the picker, giving negative coordinates. The WORD cast
    // keeps their low 16 bits, so -3 travels as 0xFFFD and reads as -3 again when taken as a
    // signed short.
    if (GetSafeHwnd())
        SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
}

// ---- factory ----

namespace {

CWnd* CreateDateTime() {
    return new CWOX_DateTimeCtrl();
}

// Expects a pointer made by CreateDateTime, since the cast is not checked at run time.
void DestroyDateTime(CWnd* control) {
    delete static_cast<CWOX_DateTimeCtrl*>(control);
}

// Translates the factory's context into a creation record. False for a control of another class or
// a missing description.
bool SetupDateTime(CWnd* control, const WOXControlCreateContext& context) {
    auto* picker = dynamic_cast<CWOX_DateTimeCtrl*>(control);
    if (!picker || !context.pDescription)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    WOXDateTimeCreate record;
    record.flags = (context.bCreateWindow ? WOXDTP_CREATE : WOXDTP_SUBCLASS) | WOXDTP_MOVEWINDOW;
    record.rect = d.rcPlacement;
    record.pParent = context.pParent;
    record.id = context.nId;
    record.style = d.dwStyle | WS_CHILD;
    record.exStyle = d.dwExStyle;
    // The template's own steps: parts with their templates, font, background and frame.
    if (const auto* t = static_cast<const WOXDateTimeTemplate*>(context.pTemplateRecord)) {
        // The mask lets the template switch on only these four steps; how the window is obtained
        // and whether it is moved stay as set above.
        record.flags |= t->dwOptions & (WOXDTP_PARTS | WOXDTP_FONT | WOXDTP_BACKGROUND | WOXDTP_INSETS);
        record.parts = t->dwFlags;
        record.pButtonTemplate = t->dropDownTemplate.As<WOXUniButtonTemplate>("CWOX_UniButton");
        record.pSpinLook = t->spinTemplate.As<WOXSpinButtonTemplate>("CWOX_SpinButtonCtrl");
        record.font = t->font;
        record.pBackground = t->pBackgroundDIB;
        record.backgroundRequest = CWOX_ColorFrame::OptionsFromPaintInfo(t->background);
        record.borderInsets = t->rcNonClientEdge;
    }
    // Without creation the window must already be attached to the picker. CreateFromDescription
    // then skips its subclass branch and only moves and skins the control.
    if (!context.bCreateWindow && !picker->GetSafeHwnd())
        return false;
    return picker->CreateFromDescription(record);
}

} // namespace

void RegisterDateTimeControlFactory() {
    if (IsControlFactoryRegistered("CWOX_DateTimeCtrl"))
        return;
    WOXControlFactoryOps ops;
    ops.create = &CreateDateTime;
    ops.destroy = &DestroyDateTime;
    ops.setup = &SetupDateTime;
    RegisterControlFactory("CWOX_DateTimeCtrl", ops);
}
