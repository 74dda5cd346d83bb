/*
 * Paints the bar and its panes itself while the owner-drawn flag is set, and leaves both to the
 * native bar otherwise. The object keeps the pane texts, and one helper hands a pane to the native
 * bar either as plain text or as an owner-drawn item. The bar's own paint handler fills the
 * background and then calls the drawing method that also answers native owner-draw requests. The
 * functions at the end plug the class into the control factory: the object comes first, then its
 * window is created or placed, and the text is set last.
 */
#include "WOXStatusBarCtrl.h"

#include "WOXControlFactory.h"

#include <cstdint>

IMPLEMENT_DYNAMIC(CWOX_StatusBarCtrl, CStatusBarCtrl)

BEGIN_MESSAGE_MAP(CWOX_StatusBarCtrl, CStatusBarCtrl)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

// Works on the low 16 bits: 0x10002 reads as 2 and is accepted, while -1 has bit 0x8000 set and is
// refused.
bool LookIndexValid(int index) {
    return (index & 0x8000) == 0 && static_cast<int16_t>(index) < WOXSTATUSBAR_CLR_COUNT;
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

} // namespace

// One empty pane text exists from the start, so pane 0 can be drawn before a text is set. The
// colours stand in the order of the index enum.
CWOX_StatusBarCtrl::CWOX_StatusBarCtrl()
    : m_paneTexts(1),
      m_colours{RGB(128, 128, 128), RGB(0, 0, 0),    RGB(192, 192, 192),
                RGB(255, 255, 255), RGB(64, 64, 64), RGB(0, 0, 0)} {}

CWOX_StatusBarCtrl::~CWOX_StatusBarCtrl() = default;

COLORREF CWOX_StatusBarCtrl::GetLookColor(int index) const {
    if (!LookIndexValid(index))
        return CLR_INVALID;
    // A negative 16-bit reading has bit 0x8000, so the low word indexes the table.
    return m_colours[static_cast<int16_t>(index)];
}

bool CWOX_StatusBarCtrl::SetLookColor(int index, COLORREF colour) {
    if (!LookIndexValid(index))
        return false;
    m_colours[static_cast<int16_t>(index)] = colour;
    if (GetSafeHwnd())
        Invalidate();
    return true;
}

// An owner-drawn pane gets its index in place of a text, so its text reaches the screen through
// DrawItem. Without a window the call does nothing and the text just stays in the list.
void CWOX_StatusBarCtrl::ApplyPaneType(int pane) {
    if (!GetSafeHwnd() || pane < 0 || pane >= GetPaneTextCount())
        return;
    if (m_lookFlags & WOXSTATUSBAR_LOOK_OWNERDRAWN)
        CStatusBarCtrl::SetText(reinterpret_cast<LPCTSTR>(static_cast<uintptr_t>(pane)), pane, SBT_OWNERDRAW);
    else
        CStatusBarCtrl::SetText(m_paneTexts[pane].GetString(), pane, 0);
}

void CWOX_StatusBarCtrl::SetLookFlags(DWORD flags) {
    const bool changed = ((flags ^ m_lookFlags) & WOXSTATUSBAR_LOOK_OWNERDRAWN) != 0;
    // Stored before the loop because ApplyPaneType reads it to choose the pane type. Going from 2
    // to 3 leaves the tested bit alone, so the panes keep their type and the bar is merely
    // redrawn.
    m_lookFlags = flags;
    if (changed)
        for (int pane = 0; pane < GetPaneTextCount(); ++pane)
            ApplyPaneType(pane);
    if (GetSafeHwnd())
        Invalidate();
}

bool CWOX_StatusBarCtrl::SetPaneText(int pane, const char* text) {
    if (pane < 0 || pane > 255)
        return false;
    if (GetSafeHwnd()) {
        // A native count of zero is taken as one pane. Without a window there is no count to
        // check, and 255 is the highest pane.
        const int parts = GetParts(0, nullptr);
        if (pane >= (parts > 0 ? parts : 1))
            return false;
    }
    // Setting pane 3 on a new bar grows the list from one entry to four, leaving 1 and 2 empty.
    if (pane >= GetPaneTextCount())
        m_paneTexts.resize(static_cast<size_t>(pane) + 1);
    m_paneTexts[pane] = text ? text : "";
    ApplyPaneType(pane);
    return true;
}

CString CWOX_StatusBarCtrl::GetPaneText(int pane) const {
    if (pane < 0 || pane >= GetPaneTextCount())
        return CString();
    return m_paneTexts[pane];
}

void CWOX_StatusBarCtrl::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    if (!(m_lookFlags & WOXSTATUSBAR_LOOK_OWNERDRAWN) || !drawItem || !drawItem->hDC)
        return;
    const int pane = static_cast<int>(drawItem->itemID);
    if (pane < 0 || pane >= GetPaneTextCount())
        return;
    HDC dc = drawItem->hDC;
    RECT r = drawItem->rcItem;
    // Each fill covers all but an edge of the one before, so the order matters. For a pane of 100
    // by 20 at the origin, the outer colour stays in column 99 and row 19, the dark one in column
    // 0 and row 0, the light one in column 98 and row 18, and the face fills the rest.
    Fill(dc, r, m_colours[WOXSTATUSBAR_CLR_OUTER]);
    r.right -= 1;
    r.bottom -= 1;
    Fill(dc, r, m_colours[WOXSTATUSBAR_CLR_INNER_DARK]);
    r.left += 1;
    r.top += 1;
    Fill(dc, r, m_colours[WOXSTATUSBAR_CLR_INNER_LIGHT]);
    r.right -= 1;
    r.bottom -= 1;
    Fill(dc, r, m_colours[WOXSTATUSBAR_CLR_FACE]);

    RECT text = drawItem->rcItem;
    text.left += m_textMargins.left;
    text.top += m_textMargins.top;
    text.right -= m_textMargins.right;
    text.bottom -= m_textMargins.bottom;
    // WM_GETFONT gives null when the bar uses the system font; the DC then keeps the font it has.
    HFONT font = GetSafeHwnd() ? reinterpret_cast<HFONT>(::SendMessageA(GetSafeHwnd(), WM_GETFONT, 0, 0)) : nullptr;
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    const COLORREF oldColour = SetTextColor(dc, m_colours[WOXSTATUSBAR_CLR_TEXT]);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const CString& shown = m_paneTexts[pane];
    DrawTextA(dc, shown.GetString(), shown.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    if (oldFont)
        SelectObject(dc, oldFont);
}

BOOL CWOX_StatusBarCtrl::OnEraseBkgnd(CDC* dc) {
    const BOOL result = CStatusBarCtrl::OnEraseBkgnd(dc);
    if ((m_lookFlags & WOXSTATUSBAR_LOOK_OWNERDRAWN) && dc && dc->GetSafeHdc())
        FillBackground(dc->GetSafeHdc());
    return result;
}

void CWOX_StatusBarCtrl::FillBackground(HDC dc) {
    CRect window;
    GetWindowRect(&window);
    // Moves the screen rectangle to the origin: 200,700 to 1000,722 becomes 0,0 to 800,22.
    window.OffsetRect(-window.left, -window.top);
    Fill(dc, window, m_colours[WOXSTATUSBAR_CLR_BACKGROUND]);
}

// The native bar paints its face colour over the whole client area before its panes, which would
// cover the erased background of the look; with the look on the bar paints the background and
// asks for its panes itself.
void CWOX_StatusBarCtrl::OnPaint() {
    if (!(m_lookFlags & WOXSTATUSBAR_LOOK_OWNERDRAWN)) {
        Default();
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
    if (!dc)
        return;
    FillBackground(dc);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(GetSafeHwnd(), WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    // In simple mode no panes are drawn, just the background.
    const int parts = IsSimple() ? 0 : GetParts(0, nullptr);
    for (int pane = 0; pane < parts; ++pane) {
        DRAWITEMSTRUCT dis{};
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        dis.itemID = static_cast<UINT>(pane);
        dis.hwndItem = GetSafeHwnd();
        dis.hDC = dc;
        if (GetRect(pane, &dis.rcItem))
            DrawItem(&dis);
    }
    if (oldFont)
        SelectObject(dc, oldFont);
    ::EndPaint(GetSafeHwnd(), &ps);
}

namespace {

CWnd* CreateStatusBar() {
    return new CWOX_StatusBarCtrl();
}

void DestroyStatusBar(CWnd* control) {
    delete static_cast<CWOX_StatusBarCtrl*>(control);
}

bool SetupStatusBar(CWnd* control, const WOXControlCreateContext& context) {
    if (!control || !context.pDescription)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    auto* bar = dynamic_cast<CWOX_StatusBarCtrl*>(control);
    if (context.bCreateWindow) {
        // A plain CStatusBarCtrl is accepted too; it gets a window but skips the steps for the
        // skinned class below.
        auto* native = bar ? bar : dynamic_cast<CStatusBarCtrl*>(control);
        if (!native || !native->Create(d.dwStyle | WS_CHILD, d.rcPlacement, context.pParent, context.nId))
            return false;
    } else if (!control->GetSafeHwnd()) {
        return false;
    } else {
        // The window exists already, so it is just moved to its place, without a repaint.
        control->MoveWindow(&d.rcPlacement, FALSE);
    }
    if (bar) {
        bar->SetControlId(static_cast<int>(context.nId));
        // Done once the window exists, so that SetPaneText can pass the text on to the native
        // pane.
        if (!d.strText.empty())
            bar->SetPaneText(0, d.strText.c_str());
    }
    return true;
}

} // namespace

void RegisterStatusBarControlFactory() {
    if (IsControlFactoryRegistered("CWOX_StatusBarCtrl"))
        return;
    WOXControlFactoryOps ops;
    ops.create = &CreateStatusBar;
    ops.destroy = &DestroyStatusBar;
    ops.setup = &SetupStatusBar;
    RegisterControlFactory("CWOX_StatusBarCtrl", ops);
}
