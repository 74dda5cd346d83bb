#include "WOXScrollBar.h"

#include "WOXButtonTemplate.h"
#include "WOXUniButton.h"

#include <algorithm>

namespace {
constexpr DWORD kStepAttach = 0x1, kStepOptions = 0x8, kStepFirstButton = 0x20, kStepSecondButton = 0x40;
} // namespace

CWOX_ScrollBar::CWOX_ScrollBar() = default;
CWOX_ScrollBar::~CWOX_ScrollBar() = default;

void CWOX_ScrollBarListenerAccu::NotifyPosSet(const CWOX_Sender& sender, const SCROLLINFO& info) {
    FireEvent<CWOX_ScrollBarListener>(kEventPosSet,
                                      [&](CWOX_ScrollBarListener* l) { l->OnScrollPosSet(sender, info); });
}

void CWOX_ScrollBarListenerAccu::NotifyScroll(const CWOX_Sender& sender, const SCROLLINFO& info,
                                              UINT action) {
    FireEvent<CWOX_ScrollBarListener>(kEventScroll,
                                      [&](CWOX_ScrollBarListener* l) { l->OnScroll(sender, info, action); });
}

BEGIN_MESSAGE_MAP(CWOX_ScrollBar, CScrollBar)
ON_WM_HSCROLL_REFLECT()
ON_WM_VSCROLL_REFLECT()
END_MESSAGE_MAP()

BOOL CWOX_ScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!CScrollBar::Create(dwStyle, rect, pParentWnd, nID))
        return FALSE;
    m_flags = (m_flags & ~(WOXSB_FLAG_HORIZONTAL | WOXSB_FLAG_VERTICAL)) |
              ((dwStyle & SBS_VERT) ? WOXSB_FLAG_VERTICAL : WOXSB_FLAG_HORIZONTAL);
    return TRUE;
}

CWOX_Sender CWOX_ScrollBar::Sender() const {
    return CWOX_Sender(const_cast<CWOX_ScrollBar*>(this),
                       m_hWnd ? static_cast<DWORD>(::GetDlgCtrlID(m_hWnd)) : 0);
}

BOOL CWOX_ScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
    if (!info || !m_hWnd)
        return FALSE;
    const BOOL result = CScrollBar::SetScrollInfo(info, redraw);
    if (info->fMask & SIF_POS) {
        SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        CScrollBar::GetScrollInfo(&now, SIF_ALL);
        NotifyPosSet(Sender(), now);
    }
    return result;
}

BOOL CWOX_ScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) {
    if (!info || !m_hWnd)
        return FALSE;
    return CScrollBar::GetScrollInfo(info, mask);
}

int CWOX_ScrollBar::SetScrollPos(int position, BOOL redraw) {
    if (!m_hWnd)
        return 0;
    const int previous = CScrollBar::SetScrollPos(position, redraw);
    SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    CScrollBar::GetScrollInfo(&now, SIF_ALL);
    NotifyPosSet(Sender(), now);
    return previous;
}

int CWOX_ScrollBar::Show(int showCommand) {
    if (!m_hWnd)
        return SW_HIDE;
    const int previous = IsShown() ? SW_SHOW : SW_HIDE;
    ::ShowWindow(m_hWnd, showCommand);
    for (auto& button : m_buttons)
        if (button && button->m_hWnd)
            ::ShowWindow(button->m_hWnd, showCommand);
    return previous;
}

bool CWOX_ScrollBar::IsShown() const {
    if (m_hWnd && ::IsWindowVisible(m_hWnd))
        return true;
    for (const auto& button : m_buttons)
        if (button && button->m_hWnd && ::IsWindowVisible(button->m_hWnd))
            return true;
    return false;
}

CWnd* CWOX_ScrollBar::GetPart(int part, bool create) {
    if (part != 1 && part != 2)
        return nullptr;
    if (!m_buttons[part - 1] && create)
        return MakeButton(part, nullptr);
    return m_buttons[part - 1].get();
}

CWOX_UniButton* CWOX_ScrollBar::MakeButton(int part, const WOXTemplatePart* tmpl) {
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    if (!parent)
        return nullptr;
    const WOXUniButtonTemplate* record = nullptr;
    if (tmpl) {
        record = tmpl->tmpl.As<WOXUniButtonTemplate>("CWOX_UniButton");
        if (!record)
            return nullptr; // a part template of another kind is not a button
    }
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (tmpl) {
        r.left += tmpl->rcOffset.left;
        r.top += tmpl->rcOffset.top;
        r.right += tmpl->rcOffset.right;
        r.bottom += tmpl->rcOffset.bottom;
    }
    auto& slot = m_buttons[part - 1];
    if (slot && slot->m_hWnd)
        slot->DestroyWindow();
    auto button = std::make_unique<CWOX_UniButton>();
    DWORD style = WS_CHILD | (tmpl ? tmpl->dwStyle : 0);
    if (::IsWindowVisible(m_hWnd))
        style |= WS_VISIBLE;
    if (!button->CreateButton("", style, r, parent, static_cast<UINT>(::GetDlgCtrlID(m_hWnd))))
        return nullptr;
    if (tmpl && tmpl->dwExStyle)
        ::SetWindowLongA(button->m_hWnd, GWL_EXSTYLE, static_cast<LONG>(tmpl->dwExStyle));
    if (record && !button->ApplyTemplate(record)) {
        button->DestroyWindow();
        return nullptr;
    }
    slot = std::move(button);
    return slot.get();
}

BOOL CWOX_ScrollBar::ApplyTemplate(CWnd* dialog, UINT controlId, const WOXScrollBarTemplate* tmpl) {
    if (!dialog || !tmpl)
        return FALSE;
    // The template's option word names the steps (as its reader fills it: 0x8 the flags read,
    // 0x20 and up the parts); its flags word is what step 0x8 gives the bar.
    const DWORD flags = tmpl->dwOptions;
    if (flags & ~(kStepAttach | kStepOptions | kStepFirstButton | kStepSecondButton))
        return FALSE; // pictures, window rectangle, fader track and statics are not built
    if (flags & kStepAttach) {
        if (m_hWnd || !SubclassDlgItem(controlId, dialog))
            return FALSE;
    }
    if (flags & kStepOptions)
        m_flags = tmpl->dwFlags;
    if ((flags & kStepFirstButton) && !MakeButton(1, &tmpl->parts[WOXSB_PART_BUTTONLESS]))
        return FALSE;
    if ((flags & kStepSecondButton) && !MakeButton(2, &tmpl->parts[WOXSB_PART_BUTTONMORE]))
        return FALSE;
    return TRUE;
}

void CWOX_ScrollBar::Scrolled(UINT code, UINT position) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!m_hWnd || !CScrollBar::GetScrollInfo(&info, SIF_ALL))
        return;
    const int page = std::max<int>(1, static_cast<int>(info.nPage));
    const int top = info.nMin;
    const int bottom = std::max(info.nMin, info.nMax - (info.nPage ? static_cast<int>(info.nPage) - 1 : 0));
    int pos = info.nPos;
    switch (code) {
    case SB_LINEUP:
        pos -= 1;
        break;
    case SB_LINEDOWN:
        pos += 1;
        break;
    case SB_PAGEUP:
        pos -= page;
        break;
    case SB_PAGEDOWN:
        pos += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        pos = info.nTrackPos;
        (void)position;
        break;
    case SB_TOP:
        pos = top;
        break;
    case SB_BOTTOM:
        pos = bottom;
        break;
    default:
        return; // SB_ENDSCROLL
    }
    info.nPos = std::clamp(pos, top, bottom);
    NotifyScroll(Sender(), info, code);
}

void CWOX_ScrollBar::HScroll(UINT nSBCode, UINT nPos) {
    Scrolled(nSBCode, nPos);
}

void CWOX_ScrollBar::VScroll(UINT nSBCode, UINT nPos) {
    Scrolled(nSBCode, nPos);
}
