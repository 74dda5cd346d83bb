#include "online/newsfeed/NewsCentre.h"

#include <afxwin.h>

#include "core/AppServices.h"
#include "online/OnlineUrl.h"
#include "online/newsfeed/NewsCentreDialog.h"
#include "online/newsfeed/NewsCentreRows.h"

#include "WOXDropDownContainer.h"
#include "shell/InstallationData.h"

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

void CNewsCentre::OnNewsSynchronized(CWOX_NewsFeedCollectionSynchronizer*, int32_t, bool, bool) {
    m_synchronised = true;
    m_sync->ApplySavedStates(&m_collection);
    // The pointers into the old list are gone with it.
    m_listed.clear();
    m_current = -1;
    Rebuild();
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

std::string CNewsCentre::ButtonLabel() const {
    const INewsFeedItem* newest = nullptr;
    for (const INewsFeedItem* item : m_listed)
        if (!item->IsRead()) {
            newest = item;
            break;
        }
    if (!newest)
        return m_setup.newsLabel;
    if (!newest->GetLabel().empty())
        return newest->GetLabel();
    switch (newest->GetType()) {
    case INewsFeedItem::TYPE_OFFER:
        return m_setup.category3Label;
    case INewsFeedItem::TYPE_SUPPORT:
        return m_setup.category2Label;
    case INewsFeedItem::TYPE_TIP:
        return m_setup.category1Label;
    default:
        return m_setup.newsLabel;
    }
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
constexpr UINT_PTR kReadTimer = 1;
constexpr char kStatesSection[] = "NEWSFEED";
constexpr char kStatesKey[] = "ItemStates";

std::unique_ptr<CNewsCentre> g_centre; // GUI thread only
HWND g_mainFrame = nullptr;            // GUI thread only
UINT_PTR g_pollTimer = 0;              // GUI thread only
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

void UpdateNewsButton() {
    if (!g_centre || !g_mainFrame || !::IsWindow(g_mainFrame))
        return;
    HWND button = nullptr;
    ::EnumChildWindows(g_mainFrame, &FindNewsButton, reinterpret_cast<LPARAM>(&button));
    if (!button)
        return;
    const std::string label = g_centre->ButtonLabel();
    char now[256] = {};
    ::GetWindowTextA(button, now, sizeof now);
    if (label != now) {
        ::SetWindowTextA(button, label.c_str());
        ::InvalidateRect(button, nullptr, FALSE);
    }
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
    UpdateNewsButton();
}

void ShowNewsHelp(HWND owner) {
    if (!CAppServices::WinHelp(CWOX_NewsFeedCenterDlg::IDD, HELP_CONTEXT))
        ::MessageBoxA(owner, "L'aide n'est pas disponible.", "Actualités", MB_OK | MB_ICONINFORMATION);
}

// The news centre's drop-down under the news button and what its commands do.
class CNewsDropDown : public CWOX_DropDownContainerListener {
public:
    ~CNewsDropDown() override {
        if (g_centre)
            g_centre->SetChanged(nullptr);
        // A news button that went with its tool bar is only forgotten, not told.
        HWND button = nullptr;
        if (g_mainFrame && ::IsWindow(g_mainFrame))
            ::EnumChildWindows(g_mainFrame, &FindNewsButton, reinterpret_cast<LPARAM>(&button));
        if (!button)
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
        HWND button = nullptr;
        if (g_mainFrame)
            ::EnumChildWindows(g_mainFrame, &FindNewsButton, reinterpret_cast<LPARAM>(&button));
        CWnd* window = button ? CWnd::FromHandlePermanent(button) : nullptr;
        if (auto* opener = dynamic_cast<CWOX_DropDownContainerOpener*>(window);
            opener && opener != m_container.GetOpener())
            m_container.SetOpener(opener);
    }
    void Show() {
        AttachOpener();
        if (!m_container.IsDroppedDown())
            m_container.ShowDropDown(true);
        // Asked for by the user: the keys (Escape) go to it.
        if (m_dialog && m_dialog->GetSafeHwnd())
            ::SetFocus(m_dialog->m_hWnd);
        UpdateNewsButton();
    }
    bool IsShown() const { return m_container.IsDroppedDown(); }
    CWOX_NewsFeedCenterDlg* Dialog() const { return m_dialog; }

    void Changed() {
        if (!m_dialog || !g_centre)
            return;
        if (g_centre->Listed() == m_shown)
            m_dialog->RowReadChanged();
        else
            m_dialog->Fill();
        m_shown = g_centre->Listed();
        UpdateNewsButton();
    }

    bool OnDropDownCommand(CWOX_Sender*, int32_t code) override {
        if (!g_centre || !m_dialog)
            return true;
        HWND owner = m_dialog->GetSafeHwnd();
        switch (code) {
        case 1: {
            INewsFeedItem* item = g_centre->CurrentItem();
            if (!item)
                break;
            NewsLinkRunner runner;
            runner.openAddress = [](const char* address) { return OpenUrlInBrowser(address); };
            runner.ask = [owner](const std::string& question) {
                return ::MessageBoxA(owner, question.c_str(), "Actualités", MB_YESNO | MB_ICONQUESTION) ==
                       IDYES;
            };
            runner.runCommand = [](unsigned id) {
                if (g_mainFrame)
                    ::PostMessageA(g_mainFrame, WM_COMMAND, id, 0);
            };
            RunNewsLink(item->GetAction(), m_dialog->GetLastAction().target, runner);
            break;
        }
        case 2:
            ShowNewsHelp(owner);
            break;
        case 4:
            if (!g_centre->Update(true))
                ::MessageBoxA(owner, "Aucune nouvelle information. Veuillez réessayer ultérieurement.",
                              "Actualités", MB_OK | MB_ICONINFORMATION);
            break;
        case 8:
            g_centre->DeleteCurrent();
            break;
        default:
            break;
        }
        return true;
    }
    void OnDropDownShown(CWOX_Sender*, int32_t) override { UpdateNewsButton(); }

private:
    CWOX_DropDownContainer m_container; // its window owns the dialog
    CWOX_NewsFeedCenterDlg* m_dialog = nullptr;
    std::vector<INewsFeedItem*> m_shown;
};

std::unique_ptr<CNewsDropDown> g_dropDown; // GUI thread only

} // namespace

void StartProgramNewsFeed(CWnd* mainFrame) {
    if (g_centre || !mainFrame)
        return;
    g_mainFrame = mainFrame->GetSafeHwnd();
    NewsItemStates saved = ReadStates();
    NewsFeedSetup setup;
    setup.owner = mainFrame;
    setup.newsLabel = "Nouveautés";
    setup.category3Label = "Offres";
    setup.category2Label = "Assistance";
    setup.category1Label = "Astuces";
    setup.placeholderText =
        "Cliquez sur « Actualiser les nouveautés » pour afficher les nouvelles informations. ";
    setup.linkLabel = "Continuer";
    setup.dialogTemplate = kNewsDialogId;
    setup.messageNumber = WM_USER + 1044;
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
    g_centre->Synchronizer()->SetPoster([](std::shared_ptr<NewsDelivery> delivery) {
        std::lock_guard<std::mutex> lock(g_queueLock);
        g_queue.push_back(std::move(delivery));
        return true;
    });
    g_pollTimer = ::SetTimer(nullptr, 0, 500, &PollDeliveries);
    g_centre->SetEnabled(CAppServices::ReadSettingInt(kStatesSection, "Hidden", 0) == 0);
    g_centre->Update(false);
    UpdateNewsButton();
}

void StopProgramNewsFeed() {
    if (g_pollTimer)
        ::KillTimer(nullptr, g_pollTimer);
    g_pollTimer = 0;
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
    if (!g_centre) {
        ::MessageBoxA(mainFrame ? mainFrame->GetSafeHwnd() : nullptr, "Aucune actualité disponible.",
                      "Actualités", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!g_dropDown) {
        g_dropDown = std::make_unique<CNewsDropDown>();
        if (!g_dropDown->Create(mainFrame)) {
            g_dropDown.reset();
            ::MessageBoxA(mainFrame ? mainFrame->GetSafeHwnd() : nullptr, "Aucune actualité disponible.",
                          "Actualités", MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    g_dropDown->Show();
}
