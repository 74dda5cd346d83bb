#include "online/newsfeed/NewsCentre.h"

#include <afxwin.h>

#include "core/AppServices.h"
#include "online/OnlineUrl.h"
#include "online/newsfeed/NewsCentreRows.h"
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

void RegisterNewsDialogTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(kNewsDialogId)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_BORDER | DS_SETFONT;
    t.cx = 325;
    t.cy = 170;
    t.caption = "Actualités";
    t.AddItem("Static", "Actualités", WS_VISIBLE, kTitleId, 25, 5, 110, 10);
    t.AddItem("Static", "Actualités", WS_VISIBLE, kCaptionId, 220, 125, 90, 10);
    t.AddItem("Button", "Actualiser les actualités", WS_VISIBLE | WS_TABSTOP, kUpdateId, 25, 150, 275, 16);
    t.AddItem("Button", "<", WS_VISIBLE | WS_TABSTOP, kPrevId, 5, 65, 25, 25);
    t.AddItem("Button", ">", WS_VISIBLE | WS_TABSTOP, kNextId, 290, 65, 25, 25);
    t.AddItem("Static", "", 0, kRowPlaceId, 55, 45, 210, 70);
    t.AddItem("Button", "Supprimer", WS_VISIBLE | WS_TABSTOP, kDeleteId, 270, 40, 45, 15);
    t.AddItem("Button", "Fermer", WS_TABSTOP, IDCANCEL, 0, 0, 1, 1);
    win32::RegisterDialogTemplate(kNewsDialogId, t);
}

class CNewsCentreDialog : public CDialog, public IGraphicalEntityActionEventListener {
public:
    CNewsCentreDialog(CNewsCentre* centre, CWnd* parent, POINT at)
        : CDialog(kNewsDialogId, parent), m_centre(centre), m_at(at) {
        RegisterNewsDialogTemplate();
    }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Under the button, kept on the screen: its right edge at most the screen's.
        RECT own{};
        ::GetWindowRect(m_hWnd, &own);
        const int width = own.right - own.left;
        const int screen = ::GetSystemMetrics(SM_CXSCREEN);
        const int x = std::max(0, std::min(static_cast<int>(m_at.x), screen - width));
        ::SetWindowPos(m_hWnd, nullptr, x, m_at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        if (CWnd* place = GetDlgItem(kRowPlaceId)) {
            place->GetWindowRect(&m_rowRect);
            ScreenToClient(&m_rowRect);
        }
        m_centre->SetChanged([this] { Changed(); });
        Changed();
        return TRUE;
    }
    void onHover(const HoverEvent& event) override {
        ::SetCursor(::LoadCursor(nullptr, event.overLink == 1 ? IDC_HAND : IDC_ARROW));
    }
    void onAction(const ActionEvent& event) override {
        INewsFeedItem* item = m_centre->CurrentItem();
        if (!item)
            return;
        m_centre->MarkCurrentRead();
        NewsLinkRunner runner;
        runner.openAddress = [](const char* address) { return OpenUrlInBrowser(address); };
        runner.ask = [this](const std::string& question) {
            return MessageBox(question.c_str(), "Actualités", MB_YESNO | MB_ICONQUESTION) == IDYES;
        };
        runner.runCommand = [](unsigned id) {
            if (g_mainFrame)
                ::PostMessageA(g_mainFrame, WM_COMMAND, id, 0);
        };
        RunNewsLink(item->GetAction(), event.url, runner);
    }

protected:
    void Changed() {
        INewsFeedItem* item = m_centre->CurrentItem();
        const bool isNews = item != nullptr;
        if (!m_row || m_row->IsNewsRow() != isNews || m_row->GetNewsItem() != item || !isNews)
            m_row = std::make_unique<CWOX_NFC_WOXTLCViewItem>(
                isNews ? CWOX_NFC_WOXTLCViewItem::KIND_NEWS : CWOX_NFC_WOXTLCViewItem::KIND_PLACEHOLDER);
        else
            m_row->InvalidateEntity();
        m_row->SetNewsItem(item);
        SetDlgItemText(kCaptionId, m_centre->Caption().c_str());
        const int at = m_centre->CurrentIndex();
        const int count = static_cast<int>(m_centre->Listed().size());
        if (CWnd* w = GetDlgItem(kPrevId))
            w->EnableWindow(at > 0);
        if (CWnd* w = GetDlgItem(kNextId))
            w->EnableWindow(at + 1 < count);
        if (CWnd* w = GetDlgItem(kDeleteId))
            w->EnableWindow(isNews);
        m_seconds = 0;
        SetTimer(kReadTimer, 1000, nullptr);
        InvalidateRect(&m_rowRect, TRUE);
        UpdateNewsButton();
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        switch (LOWORD(wParam)) {
        case kPrevId:
            if (m_centre->Navigate(-1))
                Changed();
            return TRUE;
        case kNextId:
            if (m_centre->Navigate(1))
                Changed();
            return TRUE;
        case kDeleteId:
            m_centre->DeleteCurrent();
            return TRUE;
        case kUpdateId:
            if (!m_centre->Update(true))
                MessageBox("Aucune nouvelle information. Veuillez réessayer ultérieurement.", "Actualités",
                           MB_OK | MB_ICONINFORMATION);
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
        }
    }
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        ::FillRect(dc.GetSafeHdc(), &m_rowRect, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        NewsRowStyle style;
        style.linkLabel = m_centre->Setup().linkLabel;
        style.placeholderText = m_centre->Setup().placeholderText;
        style.linkListener = this;
        if (m_row && !DrawNewsRow(m_row.get(), dc.GetSafeHdc(), m_rowRect, style))
            m_row.reset(); // markup that cannot be read: the row stays blank, the message is kept
    }
    afx_msg void OnTimer(UINT_PTR id) {
        if (id != kReadTimer)
            return;
        if (m_seconds >= 3) {
            if (m_centre->MarkCurrentRead()) {
                KillTimer(kReadTimer);
                m_seconds = 0;
            }
            return;
        }
        if (IsWindowVisible())
            ++m_seconds;
    }
    afx_msg void OnLButtonDown(UINT, CPoint point) { Mouse(point, 0); }
    afx_msg void OnMouseMove(UINT, CPoint point) { Mouse(point, 2); }
    afx_msg void OnDestroy() {
        m_centre->SetChanged(nullptr);
        CDialog::OnDestroy();
    }
    void Mouse(CPoint point, int kind) {
        if (!m_row || !m_row->GetEntity() || !::PtInRect(&m_rowRect, point))
            return;
        const RECT content = m_row->GetContentRect();
        EntityMouseEvent event;
        event.x = point.x - content.left;
        event.y = point.y - content.top;
        event.kind = kind;
        if (m_row->GetEntity()->onMouseEvent(event))
            InvalidateRect(&m_rowRect, FALSE);
    }
    DECLARE_MESSAGE_MAP()

private:
    CNewsCentre* m_centre;
    POINT m_at;
    RECT m_rowRect{};
    std::unique_ptr<CWOX_NFC_WOXTLCViewItem> m_row;
    int m_seconds = 0;
};

BEGIN_MESSAGE_MAP(CNewsCentreDialog, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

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
    if (g_centre)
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
    POINT at{0, 0};
    HWND button = nullptr;
    if (g_mainFrame)
        ::EnumChildWindows(g_mainFrame, &FindNewsButton, reinterpret_cast<LPARAM>(&button));
    if (button) {
        RECT r{};
        ::GetWindowRect(button, &r);
        at = {r.left, r.bottom};
    }
    CNewsCentreDialog dialog(g_centre.get(), mainFrame, at);
    dialog.DoModal();
    UpdateNewsButton();
}
