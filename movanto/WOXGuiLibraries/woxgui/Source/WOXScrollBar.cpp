/*
 * Wraps the platform scroll bar and keeps it as the holder of range, page and position, while
 * optional skinned windows beside it mirror those values. Program changes go to the platform bar
 * first, then to the fader, and end in a position-set notice. User input arrives either as
 * reflected scroll messages or as fader drags, and both paths end in a scroll notice with a
 * clamped position. ApplyTemplate attaches the bar and builds the parts. The bar must have its
 * window before a part can be made, because the parts take their place, id and visibility from it.
 */
#include "WOXScrollBar.h"

#include "WOXButtonTemplate.h"
#include "WOXFaderTemplate.h"
#include "WOXStatic.h"
#include "WOXStaticTemplate.h"
#include "WOXUniButton.h"

#include <algorithm>

namespace {
constexpr DWORD kStepAttach = 0x1, kStepOptions = 0x8, kStepFirstButton = 0x20, kStepSecondButton = 0x40,
                kStepFader = 0x80, kStepStatics = 0x100;
// ApplyTemplate refuses a template with a bit outside this mask, so a new step has to be added
// here as well as handled there.
constexpr DWORD kStepsBuilt =
    kStepAttach | kStepOptions | kStepFirstButton | kStepSecondButton | kStepFader | kStepStatics;

// A part template that is set but of another kind than the part needs.
bool WrongKind(const WOXTemplatePart& part, const char* recordClass) {
    // An unset template passes, which lets a part without a template be built plain.
    return part.tmpl.IsSet() && part.tmpl.className != recordClass;
}

// The last position the bar can take: the range's end less the page.
int LastPos(const SCROLLINFO& info) {
    // The platform counts nMax as part of the range, so a page of 25 in 0..99 gives 99 - 24 = 75.
    // Without a page the end is nMax itself, and a page larger than the range gives nMin.
    return std::max(info.nMin, info.nMax - (info.nPage ? static_cast<int>(info.nPage) - 1 : 0));
}
} // namespace

// The constructor and destructor are defined here because the header only forward-declares the
// button and static classes, and the unique_ptr members need the complete types to delete them.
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

// The platform sends scroll messages to the parent window; MFC's reflection brings them back to
// the bar's own HScroll and VScroll.
BEGIN_MESSAGE_MAP(CWOX_ScrollBar, CScrollBar)
ON_WM_HSCROLL_REFLECT()
ON_WM_VSCROLL_REFLECT()
END_MESSAGE_MAP()

BOOL CWOX_ScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!CScrollBar::Create(dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // SBS_HORZ is zero and can't be tested for, so a style without SBS_VERT counts as horizontal.
    // The other flag bits are kept.
    m_flags = (m_flags & ~(WOXSB_FLAG_HORIZONTAL | WOXSB_FLAG_VERTICAL)) |
              ((dwStyle & SBS_VERT) ? WOXSB_FLAG_VERTICAL : WOXSB_FLAG_HORIZONTAL);
    return TRUE;
}

CWOX_Sender CWOX_ScrollBar::Sender() const {
    // The pointer goes in as CWOX_ScrollBar*, the type the scroll view casts from when it compares
    // owners; with several base classes, a pointer to one of the bases may hold another address.
    // The id is 0 while there is no window.
    return CWOX_Sender(const_cast<CWOX_ScrollBar*>(this),
                       m_hWnd ? static_cast<DWORD>(::GetDlgCtrlID(m_hWnd)) : 0);
}

bool CWOX_ScrollBar::Vertical() const {
    return (m_flags & WOXSB_FLAG_VERTICAL) != 0;
}

long CWOX_ScrollBar::FaderPosOf(const SCROLLINFO& info, int position) const {
    // Mirrors around the reachable range: in a vertical bar of 0..99 with page 25, bar position 20
    // becomes fader position 0 + 75 - 20 = 55. A horizontal position passes unchanged.
    return Vertical() ? static_cast<long>(info.nMin) + LastPos(info) - position : position;
}

int CWOX_ScrollBar::BarPosOf(const SCROLLINFO& info, long faderPosition) const {
    // The clamp comes before the mirroring, so a fader value outside the range still ends between
    // nMin and the last position.
    const int p = static_cast<int>(std::clamp<long>(faderPosition, info.nMin, LastPos(info)));
    return Vertical() ? info.nMin + LastPos(info) - p : p;
}

void CWOX_ScrollBar::UpdateFader() {
    if (!m_fader || !m_fader->m_hWnd)
        return;
    SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!CScrollBar::GetScrollInfo(&now, SIF_ALL))
        return;
    // The fader ends at the last reachable position, not at nMax, since the page takes up the rest
    // of the range.
    m_fader->SetRange(now.nMin, LastPos(now), now.nMin);
    // Computed in double so that a range spanning nearly all of int can't overflow. For 0..99 with
    // page 25 the span is 100 and the thumb 25 percent; without a page the thumb gets 100.
    const double span = static_cast<double>(now.nMax) - now.nMin + 1;
    m_fader->SetThumbSize(
        now.nPage && span > 0 ? static_cast<float>(std::min(100.0, now.nPage * 100.0 / span)) : 100.0f);
    m_fader->SetPageSize(std::max<long>(1, static_cast<long>(now.nPage)));
    m_fader->SetPos(FaderPosOf(now, now.nPos), true, false); // not while the user drags it
}

BOOL CWOX_ScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
    if (!info || !m_hWnd)
        return FALSE;
    const BOOL result = CScrollBar::SetScrollInfo(info, redraw);
    // The fader is brought up to date before the listeners are told, so one that asks the bar for
    // its state finds both in step.
    UpdateFader();
    if (info->fMask & SIF_POS) {
        // The caller's structure may carry just some of the fields, and the platform may have
        // limited the position, so the listeners get a complete set read back from the bar.
        SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        CScrollBar::GetScrollInfo(&now, SIF_ALL);
        NotifyPosSet(Sender(), now);
    }
    return result;
}

BOOL CWOX_ScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) {
    if (!info || !m_hWnd)
        return FALSE;
    if (!CScrollBar::GetScrollInfo(info, mask))
        return FALSE;
    // During a fader drag the platform bar tracks nothing itself, so the tracked position comes
    // from the fader. The full range is read separately because the caller's mask may leave out
    // the range and page needed for the conversion.
    if (m_fader && m_fader->m_hWnd && (mask & SIF_TRACKPOS)) {
        SCROLLINFO range{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        CScrollBar::GetScrollInfo(&range, SIF_ALL);
        info->nTrackPos = BarPosOf(range, m_fader->GetPos());
    }
    return TRUE;
}

int CWOX_ScrollBar::SetScrollPos(int position, BOOL redraw) {
    if (!m_hWnd)
        return 0;
    const int previous = CScrollBar::SetScrollPos(position, redraw);
    // Reading back gives the position after the platform has limited it to the range, which can
    // differ from the argument.
    SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    CScrollBar::GetScrollInfo(&now, SIF_ALL);
    if (m_fader && m_fader->m_hWnd)
        m_fader->SetPos(FaderPosOf(now, now.nPos), true, false);
    NotifyPosSet(Sender(), now);
    return previous;
}

void CWOX_ScrollBar::OnFaderPositionChanged(const CWOX_Sender&, long position, bool byUser) {
    // Only the user's drags scroll; the positions the bar gives the fader come back here too.
    if (!byUser || !m_hWnd)
        return;
    SCROLLINFO now{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!CScrollBar::GetScrollInfo(&now, SIF_ALL))
        return;
    const int bar = BarPosOf(now, position);
    // The base class call is deliberate: this class's SetScrollPos would write the position back
    // to the fader and report it as set by the program. With 0..99 and page 25, a vertical fader
    // at 55 sets the bar to 20.
    CScrollBar::SetScrollPos(bar, FALSE);
    now.nPos = now.nTrackPos = bar;
    NotifyScroll(Sender(), now, SB_THUMBTRACK);
}

int CWOX_ScrollBar::Show(int showCommand) {
    if (!m_hWnd)
        return SW_HIDE;
    // Must be read before the first ShowWindow call, which changes the answer.
    const int previous = IsShown() ? SW_SHOW : SW_HIDE;
    ::ShowWindow(m_hWnd, showCommand);
    auto show = [&](CWnd* part) {
        if (part && part->m_hWnd)
            ::ShowWindow(part->m_hWnd, showCommand);
    };
    for (auto& button : m_buttons)
        show(button.get());
    show(m_fader.get());
    for (auto& label : m_statics)
        show(label.get());
    return previous;
}

// One visible window among the bar and its parts is enough. IsWindowVisible also looks at the
// ancestors, so a bar in a hidden parent counts as hidden.
bool CWOX_ScrollBar::IsShown() const {
    if (m_hWnd && ::IsWindowVisible(m_hWnd))
        return true;
    auto shown = [](const CWnd* part) { return part && part->m_hWnd && ::IsWindowVisible(part->m_hWnd); };
    for (const auto& button : m_buttons)
        if (shown(button.get()))
            return true;
    if (shown(m_fader.get()))
        return true;
    for (const auto& label : m_statics)
        if (shown(label.get()))
            return true;
    return false;
}

CWnd* CWOX_ScrollBar::GetPart(int part, bool create) {
    if (part != 1 && part != 2)
        return nullptr;
    // Parts are numbered from 1 and stored from 0. A null template makes the button plain and the
    // size of the bar.
    if (!m_buttons[part - 1] && create)
        return MakeButton(part, nullptr);
    return m_buttons[part - 1].get();
}

bool CWOX_ScrollBar::PartRect(const WOXTemplatePart* tmpl, CWnd** parent, RECT* rect) const {
    *parent = m_hWnd ? GetParent() : nullptr;
    if (!*parent)
        return false;
    // The rectangle goes from screen to the parent's client coordinates, because the parts are
    // siblings of the bar, not its children.
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    ::MapWindowPoints(nullptr, (*parent)->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (tmpl) {
        // Each offset is added to its own edge, so negative left and top values and positive right
        // and bottom values enlarge the part. A bar spanning x 100 to 116 with offsets -2 and 4
        // gives 98 to 120.
        r.left += tmpl->rcOffset.left;
        r.top += tmpl->rcOffset.top;
        r.right += tmpl->rcOffset.right;
        r.bottom += tmpl->rcOffset.bottom;
    }
    *rect = r;
    return true;
}

DWORD CWOX_ScrollBar::PartStyle(const WOXTemplatePart* tmpl) const {
    DWORD style = WS_CHILD | (tmpl ? tmpl->dwStyle : 0);
    // A part starts out as visible as the bar is now; later changes go through Show. The bar needs
    // a window here, which PartRect has already checked for the callers.
    if (::IsWindowVisible(m_hWnd))
        style |= WS_VISIBLE;
    return style;
}

CWOX_UniButton* CWOX_ScrollBar::MakeButton(int part, const WOXTemplatePart* tmpl) {
    CWnd* parent = nullptr;
    RECT r{};
    if (!PartRect(tmpl, &parent, &r))
        return nullptr;
    const WOXUniButtonTemplate* record = nullptr;
    if (tmpl) {
        // As() answers null both for an unset template and for another class, so IsSet has to tell
        // the two apart.
        record = tmpl->tmpl.As<WOXUniButtonTemplate>("CWOX_UniButton");
        if (!record && tmpl->tmpl.IsSet())
            return nullptr; // a part template of another kind is not a button
    }
    auto& slot = m_buttons[part - 1];
    if (slot && slot->m_hWnd)
        slot->DestroyWindow();
    auto button = std::make_unique<CWOX_UniButton>();
    if (!button->CreateButton("", PartStyle(tmpl), r, parent, static_cast<UINT>(::GetDlgCtrlID(m_hWnd))))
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

bool CWOX_ScrollBar::MakeFader(const WOXTemplatePart& tmpl) {
    CWnd* parent = nullptr;
    RECT r{};
    if (!PartRect(&tmpl, &parent, &r))
        return false;
    if (m_fader && m_fader->m_hWnd)
        m_fader->DestroyWindow();
    // The old fader is gone before the new one is created, so after a failure GetFader answers
    // null.
    m_fader.reset();
    auto fader = std::make_unique<CWOX_Fader>();
    if (!fader->CreateFader(r, parent, static_cast<UINT>(::GetDlgCtrlID(m_hWnd)), PartStyle(&tmpl)))
        return false;
    if (tmpl.dwExStyle)
        ::SetWindowLongA(fader->m_hWnd, GWL_EXSTYLE, static_cast<LONG>(tmpl.dwExStyle));
    if (const auto* record = tmpl.tmpl.As<WOXFaderTemplate>("CWOX_Fader"))
        fader->ApplyTemplate(*record);
    fader->GetListeners().AddListenerWithMask(static_cast<CWOX_FaderListener*>(this), 0);
    // UpdateFader works on m_fader, so the new fader must be stored before the call that gives it
    // the bar's range and position.
    m_fader = std::move(fader);
    UpdateFader();
    return true;
}

bool CWOX_ScrollBar::MakeStatic(int part, const WOXTemplatePart& tmpl) {
    CWnd* parent = nullptr;
    RECT r{};
    if (!PartRect(&tmpl, &parent, &r))
        return false;
    auto& slot = m_statics[part - 1];
    if (slot && slot->m_hWnd)
        slot->DestroyWindow();
    slot.reset();
    auto label = std::make_unique<CWOX_Static>();
    if (!label->Create("", PartStyle(&tmpl), r, parent, static_cast<UINT>(::GetDlgCtrlID(m_hWnd))))
        return false;
    if (tmpl.dwExStyle)
        ::SetWindowLongA(label->m_hWnd, GWL_EXSTYLE, static_cast<LONG>(tmpl.dwExStyle));
    if (const auto* record = tmpl.tmpl.As<WOXStaticTemplate>("CWOX_Static"))
        label->ApplyTemplate(*record);
    slot = std::move(label);
    return true;
}

BOOL CWOX_ScrollBar::ApplyTemplate(CWnd* dialog, UINT controlId, const WOXScrollBarTemplate* tmpl) {
    if (!dialog || !tmpl)
        return FALSE;
    // The template's option word names the steps (as its reader fills it: 0x8 the flags read,
    // 0x20 and up the parts); its flags word is what step 0x8 gives the bar.
    const DWORD flags = tmpl->dwOptions;
    // Unknown bits are refused before anything changes.
    if (flags & ~kStepsBuilt)
        return FALSE; // 2 and 4 have nothing to apply: the record holds no pictures or rectangle
    const WOXTemplatePart* parts = tmpl->parts;
    if (((flags & kStepFirstButton) && WrongKind(parts[WOXSB_PART_BUTTONLESS], "CWOX_UniButton")) ||
        ((flags & kStepSecondButton) && WrongKind(parts[WOXSB_PART_BUTTONMORE], "CWOX_UniButton")) ||
        ((flags & kStepFader) && WrongKind(parts[WOXSB_PART_FADERSCROLL], "CWOX_Fader")) ||
        ((flags & kStepStatics) && (WrongKind(parts[WOXSB_PART_STATICLESS], "CWOX_Static") ||
                                    WrongKind(parts[WOXSB_PART_STATICMORE], "CWOX_Static"))))
        return FALSE;
    // Attaching comes first since the parts need the bar's window, and it fails for a bar that
    // already has one.
    if (flags & kStepAttach) {
        if (m_hWnd || !SubclassDlgItem(controlId, dialog))
            return FALSE;
    }
    // Replaces the whole flags word. An attached bar has not been through Create, so this is where
    // it learns its direction, and it must come before the fader step, which mirrors by it.
    if (flags & kStepOptions)
        m_flags = tmpl->dwFlags;
    if ((flags & kStepFirstButton) && !MakeButton(1, &parts[WOXSB_PART_BUTTONLESS]))
        return FALSE;
    if ((flags & kStepSecondButton) && !MakeButton(2, &parts[WOXSB_PART_BUTTONMORE]))
        return FALSE;
    if ((flags & kStepFader) && !MakeFader(parts[WOXSB_PART_FADERSCROLL]))
        return FALSE;
    if ((flags & kStepStatics) &&
        (!MakeStatic(1, parts[WOXSB_PART_STATICLESS]) || !MakeStatic(2, parts[WOXSB_PART_STATICMORE])))
        return FALSE;
    return TRUE;
}

// Turns a scroll code into a target position and reports it without moving the platform bar; the
// thumb moves when a listener sets the position. From 70 in 0..99 with page 25, SB_PAGEDOWN gives
// 95, clamped to 75.
void CWOX_ScrollBar::Scrolled(UINT code, UINT position) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!m_hWnd || !CScrollBar::GetScrollInfo(&info, SIF_ALL))
        return;
    const int page = std::max<int>(1, static_cast<int>(info.nPage));
    const int top = info.nMin;
    const int bottom = std::max(info.nMin, info.nMax - (info.nPage ? static_cast<int>(info.nPage) - 1 : 0));
    int pos = info.nPos;
    switch (code) {
    // The horizontal codes share these values (SB_LINELEFT equals SB_LINEUP), so one switch serves
    // both directions.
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
        // The position in the message has just 16 bits; nTrackPos carries the full value.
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
