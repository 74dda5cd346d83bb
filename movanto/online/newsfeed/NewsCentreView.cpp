#include "online/newsfeed/NewsCentreView.h"

#include <afxwin.h>

#include "online/newsfeed/NewsCentreDialog.h"

#include "WOXUniButton.h"

void CWOX_NewsFeedViewListenerAccu::FireViewEvent(CWOX_NewsFeedCenterDlgView* sender,
                                                  NewsFeedViewEvent* event) {
    FireEvent<CWOX_NewsFeedViewListener>(0, [&](auto* l) { l->OnViewEvent(sender, event); });
}

bool CWOX_NewsFeedViewListenerAccu::FireToolTipNeeded(const CWOX_Sender& sender, const char* name,
                                                      WOXToolTipRequest* request) {
    // True when any listener answered; every listener is asked.
    bool answered = false;
    FireEvent<CWOX_NewsFeedViewListener>(
        1, [&](auto* l) { answered = l->OnToolTipNeeded(sender, name, request) || answered; });
    return answered;
}

bool CWOX_NewsFeedViewListenerAccu::FireOpenerUpdate(CWOX_DropDownContainerOpener* opener, int32_t type,
                                                     const std::string& label) {
    bool handled = false;
    FireEvent<CWOX_NewsFeedViewListener>(
        2, [&](auto* l) { handled = l->OnOpenerUpdate(opener, type, label) || handled; });
    return handled;
}

namespace {

constexpr UINT kLightFrameMs = 800; // a frame of the button's light
constexpr uint32_t kLightCycles = 3;

} // namespace

CWOX_NewsFeedCenterDlgView::CWOX_NewsFeedCenterDlgView(CNewsCentre* centre) : m_centre(centre) {}

CWOX_NewsFeedCenterDlgView::~CWOX_NewsFeedCenterDlgView() {
    SetSuspended(true);
    if (m_container)
        m_container->RemoveListener(static_cast<CWOX_DropDownContainerListener*>(this));
    if (m_dialog)
        m_dialog->GetDesigner().RemoveListener(static_cast<CWOX_BeautyDialogDesignerListener*>(this));
    // The container's drop-down window deletes the panel.
    m_container.reset();
}

bool CWOX_NewsFeedCenterDlgView::Create(CWnd* parent) {
    if (!parent || !m_centre || m_container)
        return false;
    const NewsFeedSetup& setup = m_centre->Setup();
    auto container = std::make_unique<CWOX_DropDownContainer>();
    if (!container->Init(setup.owner ? setup.owner : parent, 0, true))
        return false;
    container->AddListenerWithMask(static_cast<CWOX_DropDownContainerListener*>(this), 0);
    const uint32_t flags = setup.flags;
    // 16 below with right edges aligned, 4 above right, 2 above left, 8 below left.
    container->SetDropSide((flags & 0x40) ? 16 : (flags & 0x100) ? 4 : (flags & 0x200) ? 2 : 8, 0);
    container->SetShowEffect(6);
    container->MapCommand({NewsFeedViewEvent::LINK, 0}, CWOX_NewsFeedCenterDlg::ID_ITEMLIST);
    container->MapCommand({NewsFeedViewEvent::HELP, 0}, CWOX_NewsFeedCenterDlg::ID_HELP_BUTTON);
    container->MapCommand({NewsFeedViewEvent::UPDATE, 0}, CWOX_NewsFeedCenterDlg::ID_UPDATE);
    container->MapCommand({NewsFeedViewEvent::DELETE_ITEMS, 0}, CWOX_NewsFeedCenterDlg::ID_DELETE);
    m_container = std::move(container);
    auto* dialog = new CWOX_NewsFeedCenterDlg(m_centre);
    dialog->GetDesigner().AddListenerWithMask(static_cast<CWOX_BeautyDialogDesignerListener*>(this), 0);
    CWnd* holder = m_container->GetDropDownWindow();
    if (!dialog->CreateModeless(CWOX_NewsFeedCenterDlg::IDD, holder ? holder : parent)) {
        delete dialog;
        return false;
    }
    m_dialog = dialog;
    return m_container->SetDialog(dialog);
}

bool CWOX_NewsFeedCenterDlgView::SetItems() {
    if (!m_dialog)
        return false;
    m_dialog->Fill();
    m_hasItems = m_dialog->GetItemCount() > 0;
    return true;
}

int CWOX_NewsFeedCenterDlgView::Refresh() {
    if (!m_container || !m_dialog)
        return 0;
    m_hasItems = m_dialog->GetItemCount() > 0;
    return m_hasItems ? m_centre->CurrentType() : 0;
}

void CWOX_NewsFeedCenterDlgView::SetShowItemLabel(bool show) {
    m_centre->SetShowItemLabel(show);
}

void CWOX_NewsFeedCenterDlgView::UpdateOpener(bool suppressItemLabel) {
    if (!m_container || !m_centre)
        return;
    // The item label is left out while nothing is unread.
    const CNewsCentre::OpenerState state =
        m_centre->GetOpenerState(suppressItemLabel || m_centre->UnreadCount() == 0);
    CWOX_DropDownContainerOpener* opener = m_container->GetOpener();
    if (FireOpenerUpdate(opener, state.type, state.label))
        return;
    auto* button = dynamic_cast<CWOX_UniButton*>(opener);
    if (!button || !button->GetSafeHwnd())
        return;
    button->StopIconAnimation(true);
    AnimationParameters run;
    run.firstFrame = state.firstFrame;
    run.lastFrame = state.lastFrame;
    run.cycles = kLightCycles;
    run.interval = kLightFrameMs;
    if (button->SetIconAnimation(run))
        button->StartIconAnimation();
    char now[256] = {};
    ::GetWindowTextA(button->m_hWnd, now, sizeof now);
    if (state.label != now) {
        ::SetWindowTextA(button->m_hWnd, state.label.c_str());
        ::InvalidateRect(button->m_hWnd, nullptr, FALSE);
    }
}

bool CWOX_NewsFeedCenterDlgView::AttachOpener(CWnd* window) {
    auto* opener = dynamic_cast<CWOX_DropDownContainerOpener*>(window);
    if (!opener || !m_container)
        return false;
    if (opener != m_container->GetOpener())
        m_container->SetOpener(opener);
    return true;
}

void CWOX_NewsFeedCenterDlgView::DetachOpener() {
    if (m_container)
        m_container->DetachOpener();
}

CWOX_DropDownContainerOpener* CWOX_NewsFeedCenterDlgView::GetOpener() const {
    return m_container ? m_container->GetOpener() : nullptr;
}

void CWOX_NewsFeedCenterDlgView::ShowDropDown(bool show) {
    if (!m_container)
        return;
    if (show != m_container->IsDroppedDown())
        m_container->ShowDropDown(show);
    // Asked for by the user: the keys (Escape) go to it.
    if (show && m_dialog && m_dialog->GetSafeHwnd())
        ::SetFocus(m_dialog->m_hWnd);
}

bool CWOX_NewsFeedCenterDlgView::IsDroppedDown() const {
    return m_container && m_container->IsDroppedDown();
}

void CWOX_NewsFeedCenterDlgView::BringToFront() {
    CWnd* window = m_container ? m_container->GetDropDownWindow() : nullptr;
    if (!IsDroppedDown() || !window || !window->GetSafeHwnd())
        return;
    ::SetWindowPos(window->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (m_dialog && m_dialog->GetSafeHwnd())
        ::SetFocus(m_dialog->m_hWnd);
}

int CWOX_NewsFeedCenterDlgView::GetItemCount() const {
    return m_dialog ? m_dialog->GetItemCount() : 0;
}

bool CWOX_NewsFeedCenterDlgView::OnDropDownCommand(CWOX_Sender*, int32_t code) {
    NewsFeedViewEvent event;
    event.type = code;
    if (code == NewsFeedViewEvent::LINK && m_dialog) {
        if (INewsFeedItem* item = m_centre->CurrentItem())
            event.items.push_back(item);
        event.target = m_dialog->GetLastAction().target;
    } else if (code == NewsFeedViewEvent::DELETE_ITEMS && m_dialog) {
        // One message is shown (and selected) at a time.
        if (INewsFeedItem* item = m_centre->CurrentItem())
            event.items.push_back(item);
    }
    FireViewEvent(this, &event);
    if (code != NewsFeedViewEvent::DELETE_ITEMS || !event.confirmed)
        return true;
    // The listener marked the confirmed messages deleted; the panel follows the centre's list.
    if (m_dialog && m_dialog->GetItemCount() == 0) {
        m_hasItems = false;
        UpdateOpener(true);
    }
    Refresh();
    return false;
}

void CWOX_NewsFeedCenterDlgView::OnDropDownShown(CWOX_Sender*, int32_t) {
    UpdateOpener(true);
}

bool CWOX_NewsFeedCenterDlgView::OnControlToolTipText(const CWOX_Sender& sender, const char* name,
                                                      WOXToolTipRequest* request) {
    return FireToolTipNeeded(sender, name, request);
}
