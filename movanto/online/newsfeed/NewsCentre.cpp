#include "online/newsfeed/NewsCentre.h"

#include <afxwin.h>

#include "core/AppServices.h"
#include "online/OnlineUrl.h"
#include "online/newsfeed/NewsCentreDialog.h"
#include "online/newsfeed/NewsCentreRows.h"

#include "WOXDropDownContainer.h"
#include "WOXUniButton.h"
#include "shell/InstallationData.h"
#include "shell/MainFrame.h"
#include "shell/UsageCounters.h"

#include <windows.h>

#include "win32/dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

CNewsCentre::~CNewsCentre() {
    if (m_sync) {
        m_sync->Detach();
        m_sync->RemoveListener(this);
        m_sync->Release();
    }
}

bool CNewsCentre::Start(const NewsFeedSetup& setup, IWoxOXUNewsFeed* source) {
    m_setup = setup;
    m_states = setup.savedStates ? *setup.savedStates : NewsItemStates{};
    m_setup.savedStates = &m_states;
    if (setup.flags & NewsFeedSetup::FLAG_SHOW_ITEM_LABEL)
        m_showItemLabel = true;
    if (!m_sync) {
        m_sync = source ? new CWOX_NewsFeedCollectionSynchronizer(source)
                        : new CWOX_NewsFeedCollectionSynchronizer();
        m_sync->AddListenerWithMask(this, 0);
    }
    return m_sync->Configure(&m_setup, &m_collection);
}

bool CNewsCentre::Update(bool repeat) {
    if (!m_enabled || !m_sync)
        return false;
    if (m_synchronised)
        m_sync->SaveItemStates(&m_collection);
    return m_sync->Synchronize(&m_collection, repeat);
}

void CNewsCentre::OnNewsSynchronized(CWOX_NewsFeedCollectionSynchronizer*, int32_t, bool deliveryFlag,
                                     bool hasNew) {
    m_synchronised = true;
    m_sync->ApplySavedStates(&m_collection);
    // The pointers into the old list are gone with it.
    m_listed.clear();
    m_current = -1;
    const uint32_t flags = (deliveryFlag ? 1u : 0u) | (hasNew ? 2u : 0u) | m_pending;
    m_pending = 0;
    m_showItemLabel = deliveryFlag && hasNew;
    Rebuild();
    if (m_delivered)
        m_delivered(flags);
}

void CNewsCentre::Rebuild() {
    INewsFeedItem* keep = CurrentItem();
    m_listed.clear();
    for (int i = 0; i < m_collection.GetItemCount(); ++i) {
        INewsFeedItem* item = m_collection.GetItemAt(i);
        if (!item || item->IsDeleted())
            continue;
        if ((m_setup.flags & NewsFeedSetup::FLAG_UNREAD_ONLY) && item->IsRead())
            continue;
        m_listed.push_back(item);
    }
    std::stable_sort(m_listed.begin(), m_listed.end(), [](const INewsFeedItem* a, const INewsFeedItem* b) {
        return a->GetValidFrom() > b->GetValidFrom();
    });
    const auto found = std::find(m_listed.begin(), m_listed.end(), keep);
    m_current = m_listed.empty()          ? -1
                : found != m_listed.end() ? static_cast<int>(found - m_listed.begin())
                                          : 0;
    if (m_changed)
        m_changed();
}

INewsFeedItem* CNewsCentre::CurrentItem() const {
    return m_current >= 0 && m_current < static_cast<int>(m_listed.size()) ? m_listed[m_current] : nullptr;
}

bool CNewsCentre::Navigate(int step) {
    const int to = m_current + step;
    if (m_current < 0 || to < 0 || to >= static_cast<int>(m_listed.size()))
        return false;
    m_current = to;
    return true;
}

bool CNewsCentre::Select(int index) {
    if (index < 0 || index >= static_cast<int>(m_listed.size()))
        return false;
    m_current = index;
    return true;
}

void CNewsCentre::SaveStates() {
    if (!m_sync)
        return;
    m_sync->SaveItemStates(&m_collection);
    if (m_saver)
        m_saver(CollectItemStates());
}

bool CNewsCentre::DeleteCurrent() {
    INewsFeedItem* item = CurrentItem();
    if (!item)
        return false;
    const int at = m_current;
    item->SetDeleted(true);
    m_listed.erase(m_listed.begin() + at);
    m_current = m_listed.empty() ? -1 : std::min(at, static_cast<int>(m_listed.size()) - 1);
    SaveStates();
    if (m_changed)
        m_changed();
    return true;
}

bool CNewsCentre::MarkCurrentRead() {
    INewsFeedItem* item = CurrentItem();
    if (!item || item->IsRead())
        return false;
    item->SetRead(true);
    SaveStates();
    if (m_changed)
        m_changed();
    return true;
}

CNewsCentre::OpenerState CNewsCentre::GetOpenerState(bool suppressItemLabel) const {
    OpenerState state;
    bool labelEmpty = false;
    const INewsFeedItem* shown = CurrentItem();
    if (!suppressItemLabel && m_showItemLabel && shown) {
        state.label = shown->GetLabel();
        state.type = shown->GetType();
        labelEmpty = state.label.empty();
    }
    switch (state.type) {
    case INewsFeedItem::TYPE_TIP:
        state.firstFrame = 4, state.lastFrame = 5;
        if (labelEmpty)
            state.label = m_setup.category1Label;
        break;
    case INewsFeedItem::TYPE_SUPPORT:
        state.firstFrame = 2, state.lastFrame = 3;
        if (labelEmpty)
            state.label = m_setup.category2Label;
        break;
    case INewsFeedItem::TYPE_OFFER:
        state.firstFrame = 0, state.lastFrame = 1;
        if (labelEmpty)
            state.label = m_setup.category3Label;
        break;
    default:
        state.type = 0;
        state.label = !m_listed.empty() || (m_setup.flags & NewsFeedSetup::FLAG_ALWAYS_NEWS_LABEL)
                          ? m_setup.newsLabel
                          : std::string();
        break;
    }
    return state;
}

int CNewsCentre::UnreadCount() const {
    int unread = 0;
    for (int i = 0; i < m_collection.GetItemCount(); ++i)
        if (const INewsFeedItem* item = m_collection.GetItemAt(i); item && !item->IsRead())
            ++unread;
    return unread;
}

int32_t CNewsCentre::CurrentType() const {
    const INewsFeedItem* item = CurrentItem();
    return item ? item->GetType() : 0;
}

bool CNewsCentre::Unlist(INewsFeedItem* item) {
    const auto found = std::find(m_listed.begin(), m_listed.end(), item);
    if (!item || found == m_listed.end())
        return false;
    const int at = static_cast<int>(found - m_listed.begin());
    m_listed.erase(found);
    if (m_current > at || m_current >= static_cast<int>(m_listed.size()))
        --m_current;
    if (m_current < 0 && !m_listed.empty())
        m_current = 0;
    if (m_changed)
        m_changed();
    return true;
}

std::string CNewsCentre::Caption() const {
    char text[64];
    std::snprintf(text, sizeof text, "Actualités: %d/%d", m_listed.empty() ? 0 : m_current + 1,
                  static_cast<int>(m_listed.size()));
    return text;
}

NewsItemStates CNewsCentre::CollectItemStates() const {
    NewsItemStates states;
    for (int i = 0; i < m_collection.GetItemCount(); ++i)
        if (const INewsFeedItem* item = m_collection.GetItemAt(i))
            states.push_back({item->GetId(), item->GetFlags()});
    return states;
}

namespace {

struct NewsCommand {
    const char* name;
    unsigned id;
};
// The only program commands a message may name: of the program's own, those it answers (it has no
// help finder, so "ID_HELP_FINDER" is refused rather than asked for and then left undone).
constexpr NewsCommand kNewsCommands[] = {
    {"ID_VIDEO_STYLE_WIZARD", 34178},
};

} // namespace

unsigned NewsCommandId(const std::string& name) {
    for (const NewsCommand& c : kNewsCommands)
        if (name == c.name)
            return c.id;
    return 0;
}

bool RunNewsLink(int32_t action, const std::string& target, const NewsLinkRunner& runner) {
    if (action == INewsFeedItem::ACTION_OPEN_ADDRESS)
        return runner.openAddress && runner.openAddress(target.c_str());
    if (action != INewsFeedItem::ACTION_RUN_COMMAND)
        return false;
    const unsigned id = NewsCommandId(target);
    if (!id || !runner.ask || !runner.runCommand)
        return false;
    if (!runner.ask("Ce message propose d'ouvrir une fonction du programme. Voulez-vous l'ouvrir ?"))
        return false;
    runner.runCommand(id);
    return true;
}

// ---- The program's news centre ----

namespace {

constexpr UINT kNewsButtonId = 7055;
constexpr UINT kNewsDialogId = 7051;
constexpr UINT kRowPlaceId = 7525, kTitleId = 7127, kCaptionId = 7128, kPrevId = 7526, kNextId = 7527,
               kUpdateId = 7211, kDeleteId = 7528;
constexpr UINT kNewsMessage = WM_USER + 1044;
constexpr UINT kLightFrameMs = 800;            // a frame of the button's light
constexpr UINT kShowItemLabelAfterMs = 300000; // five minutes after the start
constexpr char kStatesSection[] = "NEWSFEED";
constexpr char kStatesKey[] = "ItemStates";

std::unique_ptr<CNewsCentre> g_centre; // GUI thread only
HWND g_mainFrame = nullptr;            // GUI thread only
UINT_PTR g_pollTimer = 0;              // GUI thread only
UINT_PTR g_labelTimer = 0;             // GUI thread only
bool g_hidden = false;                 // GUI thread only: "Masquer les actualités"
HWND g_button = nullptr;               // GUI thread only: the news button last seen

// What the last activated link asks for; the owner's notice points here.
struct NewsFeedActionBlock {
    int32_t itemType = 0;
    int32_t action = 0; // 1 address, 2 program command, 3 help, 4 update, 5 delete
    uint32_t confirm = 0;
    char target[kMaxNewsLinkLength + 1] = {};
};
NewsFeedActionBlock g_action; // GUI thread only

std::string ResourceText(UINT id) {
    char text[512] = {};
    return ::LoadStringA(nullptr, id, text, sizeof text) > 0 ? std::string(text) : std::string();
}
std::mutex g_queueLock;
std::deque<std::shared_ptr<NewsDelivery>> g_queue; // guarded by g_queueLock

NewsItemStates ReadStates() {
    NewsItemStates states;
    const CString text = CAppServices::ReadSettingString(kStatesSection, kStatesKey, "");
    const char* p = static_cast<const char*>(text);
    while (p && *p) {
        char* end = nullptr;
        const long id = std::strtol(p, &end, 10);
        if (end == p || *end != ':')
            break;
        const unsigned long flags = std::strtoul(end + 1, &end, 10);
        states.push_back({static_cast<int32_t>(id), static_cast<uint32_t>(flags & 3)});
        p = *end == ',' ? end + 1 : end;
        if (*end != ',')
            break;
    }
    return states;
}

void WriteStates(const NewsItemStates& states) {
    std::string text;
    for (const NewsItemState& s : states)
        text += (text.empty() ? "" : ",") + std::to_string(s.id) + ":" + std::to_string(s.flags);
    CAppServices::WriteSettingString(kStatesSection, kStatesKey, text.c_str());
}

BOOL CALLBACK FindNewsButton(HWND hwnd, LPARAM out) {
    if (::GetDlgCtrlID(hwnd) == static_cast<int>(kNewsButtonId)) {
        *reinterpret_cast<HWND*>(out) = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND NewsButton() {
    HWND button = nullptr;
    if (g_mainFrame && ::IsWindow(g_mainFrame))
        ::EnumChildWindows(g_mainFrame, &FindNewsButton, reinterpret_cast<LPARAM>(&button));
    return button;
}

// The button's label and light: the shown message's category flashes three times between its two
// frames; without one the light stands on its first frame. The item label is left out while
// nothing is unread, or when asked.
void UpdateNewsButton(bool suppressItemLabel) {
    if (!g_centre)
        return;
    HWND button = NewsButton();
    if (!button)
        return;
    const CNewsCentre::OpenerState state =
        g_centre->GetOpenerState(suppressItemLabel || g_centre->UnreadCount() == 0);
    if (auto* uni = dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(button))) {
        uni->StopIconAnimation(true);
        AnimationParameters run;
        run.firstFrame = state.firstFrame;
        run.lastFrame = state.lastFrame;
        run.cycles = 3;
        run.interval = kLightFrameMs;
        if (uni->SetIconAnimation(run))
            uni->StartIconAnimation();
    }
    char now[256] = {};
    ::GetWindowTextA(button, now, sizeof now);
    if (state.label != now) {
        ::SetWindowTextA(button, state.label.c_str());
        ::InvalidateRect(button, nullptr, FALSE);
    }
}

void CountUsage(const char* name, int value) {
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(name, kStatesSection, 1, value, 1);
}

void NotifyOwner(WPARAM code, LPARAM value) {
    if (g_mainFrame && ::IsWindow(g_mainFrame))
        ::PostMessageA(g_mainFrame, kNewsMessage, code, value);
}

// The deliveries the client's thread handed over, applied on the GUI thread.
void CALLBACK PollDeliveries(HWND, UINT, UINT_PTR, DWORD) {
    std::deque<std::shared_ptr<NewsDelivery>> ready;
    {
        std::lock_guard<std::mutex> lock(g_queueLock);
        ready.swap(g_queue);
    }
    if (g_centre)
        for (const auto& d : ready)
            g_centre->Synchronizer()->ApplyDelivery(*d);
    // A news button made since (the editing screen's tool bar is built when first shown, and
    // again with another skin) takes up the label and the light.
    if (HWND button = NewsButton(); button && button != g_button) {
        g_button = button;
        if (g_hidden)
            ::ShowWindow(button, SW_HIDE);
        UpdateNewsButton(false);
    }
}

void ShowNewsHelp(UINT topic) {
    if (!CAppServices::WinHelp(topic, HELP_CONTEXT))
        ShowMessage("L'aide n'est pas disponible.", MB_OK | MB_ICONINFORMATION);
}

// The news centre's drop-down under the news button; its commands reach the main frame as the
// news button's notices.
class CNewsDropDown : public CWOX_DropDownContainerListener {
public:
    ~CNewsDropDown() override {
        if (g_centre)
            g_centre->SetChanged(nullptr);
        // A news button that went with its tool bar is only forgotten, not told.
        if (!NewsButton())
            m_container.DetachOpener();
    }

    bool Create(CWnd* mainFrame) {
        if (!m_container.Init(mainFrame, 0, true))
            return false;
        m_container.AddListenerWithMask(this, 0);
        const uint32_t flags = g_centre->Setup().flags;
        m_container.SetDropSide((flags & 0x40) ? 16 : (flags & 0x100) ? 4 : (flags & 0x200) ? 2 : 8, 0);
        m_container.SetShowEffect(6);
        m_container.MapCommand({1, 0}, CWOX_NewsFeedCenterDlg::ID_ITEMLIST);
        m_container.MapCommand({2, 0}, CWOX_NewsFeedCenterDlg::ID_HELP_BUTTON);
        m_container.MapCommand({4, 0}, CWOX_NewsFeedCenterDlg::ID_UPDATE);
        m_container.MapCommand({8, 0}, CWOX_NewsFeedCenterDlg::ID_DELETE);
        auto* dialog = new CWOX_NewsFeedCenterDlg(g_centre.get());
        if (!dialog->CreateModeless(CWOX_NewsFeedCenterDlg::IDD, m_container.GetDropDownWindow())) {
            delete dialog;
            return false;
        }
        m_dialog = dialog;
        if (!m_container.SetDialog(dialog))
            return false;
        m_shown = g_centre->Listed();
        g_centre->SetChanged([this] { Changed(); });
        AttachOpener();
        return true;
    }
    // The news button opens the drop-down when pressed.
    void AttachOpener() {
        HWND button = NewsButton();
        CWnd* window = button ? CWnd::FromHandlePermanent(button) : nullptr;
        if (auto* opener = dynamic_cast<CWOX_DropDownContainerOpener*>(window);
            opener && opener != m_container.GetOpener()) {
            m_container.SetOpener(opener);
            UpdateNewsButton(false);
        }
    }
    void Show() {
        AttachOpener();
        if (!m_container.IsDroppedDown())
            m_container.ShowDropDown(true);
        // Asked for by the user: the keys (Escape) go to it.
        if (m_dialog && m_dialog->GetSafeHwnd())
            ::SetFocus(m_dialog->m_hWnd);
    }
    bool IsShown() const { return m_container.IsDroppedDown(); }
    // After a box of the main window: the news centre in front of it again, with the keys.
    void BringToFront() {
        CWnd* window = m_container.GetDropDownWindow();
        if (!IsShown() || !window || !window->GetSafeHwnd())
            return;
        ::SetWindowPos(window->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (m_dialog && m_dialog->GetSafeHwnd())
            ::SetFocus(m_dialog->m_hWnd);
    }
    CWOX_NewsFeedCenterDlg* Dialog() const { return m_dialog; }

    void Changed() {
        if (!m_dialog || !g_centre)
            return;
        if (g_centre->Listed() == m_shown)
            m_dialog->RowReadChanged();
        else
            m_dialog->Fill();
        m_shown = g_centre->Listed();
    }

    bool OnDropDownCommand(CWOX_Sender*, int32_t code) override {
        if (!g_centre || !m_dialog)
            return true;
        switch (code) {
        case 1: {
            INewsFeedItem* item = g_centre->CurrentItem();
            const std::string target = m_dialog->GetLastAction().target;
            // A link past the block's room is refused rather than cut into another address.
            if (!item || target.size() > kMaxNewsLinkLength)
                break;
            g_centre->MarkCurrentRead();
            g_action.itemType = item->GetType();
            g_action.action = item->GetAction();
            std::snprintf(g_action.target, sizeof g_action.target, "%s", target.c_str());
            NotifyOwner(1, reinterpret_cast<LPARAM>(&g_action));
            break;
        }
        case 2:
            g_action.action = 3;
            NotifyOwner(3, g_centre->Setup().dialogTemplate);
            break;
        case 4:
            g_action.action = 4;
            g_centre->MarkUserRequest();
            NotifyOwner(5, 0);
            break;
        case 8: {
            if (!g_centre->CurrentItem())
                break;
            g_action.action = 5;
            unsigned char confirmed = 1;
            if (g_mainFrame && ::IsWindow(g_mainFrame))
                ::SendMessageA(g_mainFrame, kNewsMessage, 4, reinterpret_cast<LPARAM>(&confirmed));
            if (!confirmed)
                break;
            g_centre->DeleteCurrent();
            if (g_centre->Listed().empty())
                UpdateNewsButton(true);
            return false;
        }
        default:
            break;
        }
        return true;
    }
    // Opening the news centre stops the light and sets the news label back.
    void OnDropDownShown(CWOX_Sender*, int32_t) override { UpdateNewsButton(true); }

private:
    CWOX_DropDownContainer m_container; // its window owns the dialog
    CWOX_NewsFeedCenterDlg* m_dialog = nullptr;
    std::vector<INewsFeedItem*> m_shown;
};

std::unique_ptr<CNewsDropDown> g_dropDown; // GUI thread only

// A delivery was applied: the owner hears its flags, the button shows the news.
void Delivered(uint32_t flags) {
    NotifyOwner(6, static_cast<LPARAM>(flags));
    UpdateNewsButton(false);
}

// Five minutes after the start the button may name the shown message, and news is asked for again.
void CALLBACK ShowItemLabelLater(HWND, UINT, UINT_PTR, DWORD) {
    if (g_labelTimer)
        ::KillTimer(nullptr, g_labelTimer);
    g_labelTimer = 0;
    if (!g_centre)
        return;
    g_centre->SetShowItemLabel(true);
    g_centre->Update(true);
}

} // namespace

namespace {

// The answer to a notice may have put a box in front: the open news centre comes back above.
struct FrontAfterNotice {
    ~FrontAfterNotice() {
        if (g_dropDown)
            g_dropDown->BringToFront();
    }
};

} // namespace

LRESULT HandleNewsFeedNotice(WPARAM code, LPARAM value) {
    const FrontAfterNotice front;
    HWND owner = g_mainFrame;
    switch (code) {
    case 1: {
        const auto* block = reinterpret_cast<const NewsFeedActionBlock*>(value);
        if (!block)
            return 0;
        static constexpr const char* kClicked[] = {"NFCWorkshopClicked", "NFCUpdateClicked",
                                                   "NFCSaleClicked"};
        if (block->itemType >= 1 && block->itemType <= 3)
            CountUsage(kClicked[block->itemType - 1], 1);
        NewsLinkRunner runner;
        runner.openAddress = [](const char* address) { return OpenUrlInBrowser(address); };
        runner.ask = [](const std::string& question) {
            return ShowMessage(question.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
        };
        runner.runCommand = [owner](unsigned id) { ::PostMessageA(owner, WM_COMMAND, id, 0); };
        RunNewsLink(block->action, block->target, runner);
        return 0;
    }
    case 3:
        ShowNewsHelp(static_cast<UINT>(value));
        return 0;
    case 4: // the main window keeps the confirmation as it stands
        return 0;
    case 5:
        if (g_centre && !g_centre->Update(true))
            ShowMessageByID(7321, MB_OK | MB_ICONINFORMATION);
        return 0;
    case 6: {
        const auto flags = static_cast<uint32_t>(value);
        if (!(flags & 4) || !g_centre)
            return 0;
        // The client's categories: 1 offer, 2 tip, 3 support note.
        CWOX_NewsFeedCollectionSynchronizer* sync = g_centre->Synchronizer();
        CountUsage("NFCSaleReceived", sync ? sync->GetReceivedCount(1) : 0);
        CountUsage("NFCUpdateReceived", sync ? sync->GetReceivedCount(3) : 0);
        CountUsage("NFCWorkshopReceived", sync ? sync->GetReceivedCount(2) : 0);
        const bool news = (flags & 3) == 3 && g_centre->CurrentType() != 0;
        ShowMessageByID(news ? 7320 : 7321, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    case 7: // the tip of a control of the news centre: the part after its string's line break
        if (auto* request = reinterpret_cast<WOXToolTipRequest*>(value)) {
            const std::string text = ResourceText(static_cast<UINT>(request->uToolId));
            const size_t cut = text.find('\n');
            request->strText = cut == std::string::npos ? std::string() : text.substr(cut + 1);
            return !request->strText.empty();
        }
        return 0;
    default:
        return 0;
    }
}

void ShowProgramNewsControl(bool show) {
    const bool wasHidden = g_hidden;
    g_hidden = !show;
    if (g_centre)
        g_centre->SetEnabled(show);
    if (HWND button = NewsButton(); button && (!show || wasHidden))
        ::ShowWindow(button, show ? SW_SHOWNA : SW_HIDE);
    if (!show && g_dropDown && g_dropDown->IsShown())
        g_dropDown.reset();
}

void StartProgramNewsFeed(CWnd* mainFrame) {
    if (g_centre || !mainFrame)
        return;
    g_mainFrame = mainFrame->GetSafeHwnd();
    NewsItemStates saved = ReadStates();
    NewsFeedSetup setup;
    setup.owner = mainFrame;
    setup.newsLabel = ResourceText(7099);
    setup.category3Label = ResourceText(7059);
    setup.category2Label = ResourceText(7057);
    setup.category1Label = ResourceText(7058);
    setup.placeholderText = ResourceText(7060);
    setup.linkLabel = ResourceText(1633);
    setup.dialogTemplate = kNewsDialogId;
    setup.messageNumber = kNewsMessage;
    setup.linkCursor = 1030;
    setup.savedStates = &saved;
    setup.flags = 0x3064;
    CString text;
    setup.productNumber = static_cast<const char*>(GetRedirectUrl(text, "Install", "productno", "", 0));
    setup.feedAddress = static_cast<const char*>(GetRedirectUrl(text, "WEB", "NewsFeedURL", "", 0));
    setup.installationDate = static_cast<const char*>(GetRedirectUrl(text, "Install", "installdate", "", 0));
    g_centre = std::make_unique<CNewsCentre>();
    if (!g_centre->Start(setup, nullptr)) {
        g_centre.reset();
        return;
    }
    g_centre->SetStatesSaver(&WriteStates);
    g_centre->SetDelivered(&Delivered);
    g_centre->Synchronizer()->SetPoster([](std::shared_ptr<NewsDelivery> delivery) {
        std::lock_guard<std::mutex> lock(g_queueLock);
        g_queue.push_back(std::move(delivery));
        return true;
    });
    SetMainFrameNewsFeedHook(&HandleNewsFeedNotice);
    g_pollTimer = ::SetTimer(nullptr, 0, 500, &PollDeliveries);
    g_labelTimer = ::SetTimer(nullptr, 0, kShowItemLabelAfterMs, &ShowItemLabelLater);
    // "Masquer les actualités" of the program settings.
    ShowProgramNewsControl((CAppServices::ReadSettingInt("NewsFeedControl", "Settings", 0) & 0x1) == 0);
    g_centre->Update(false);
    UpdateNewsButton(false);
}

void StopProgramNewsFeed() {
    for (UINT_PTR* timer : {&g_pollTimer, &g_labelTimer}) {
        if (*timer)
            ::KillTimer(nullptr, *timer);
        *timer = 0;
    }
    SetMainFrameNewsFeedHook(nullptr);
    g_dropDown.reset();
    // Left before the feed came, the collection is empty: the kept marks stay as they were.
    if (g_centre && g_centre->HasDelivery())
        WriteStates(g_centre->CollectItemStates());
    g_centre.reset();
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_queue.clear();
}

void ShowNewsCentreWindow(CWnd* mainFrame) {
    if (!g_centre)
        StartProgramNewsFeed(mainFrame);
    if (!g_centre || g_hidden) {
        ShowMessageByID(7056, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!g_dropDown) {
        g_dropDown = std::make_unique<CNewsDropDown>();
        if (!g_dropDown->Create(mainFrame)) {
            g_dropDown.reset();
            ShowMessageByID(7056, MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    g_dropDown->Show();
}
