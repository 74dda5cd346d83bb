/*
 * Runs the modal dialog that logs in to the online album, shows its folders and media and
 * downloads what the user checks. Reading the tree, filling the media list and downloading have a
 * thread each; these threads leave the controls alone and pass their results through a queue that
 * the GUI thread drains, or post messages for questions and progress. Rows of the media list point
 * back to tree items, so the tree has to outlive them. One running flag serves fills and downloads
 * alike, and a generation number separates the current fill's rows from outdated ones.
 */
#include "online/album/AlbumSyncDialog.h"

#include "online/OnlineUrl.h"
#include "WOXTreeListTemplate.h"
#include "online/OrvelOxu.h"
#include "online/album/AccessDataDialog.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "dialogs/DirDialog.h"
#include "dialogs/FlexReq.h"
#include "frames/bm_cdib.h"
#include "shell/SkinFileNames.h"
#include "shell/UsageCounters.h"

#include <objbase.h>
#include <win32/dialog.h>
#include <win32/shellfolders.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

enum : int {
    IDC_SYNC_TREE = 6074,
    IDC_SYNC_MEDIA = 6075,
    IDC_SYNC_DOWNLOAD = 6077,
    IDC_SYNC_CLOSE = 6079,
    IDC_SYNC_SELECT_ALL = 6080,
    IDC_SYNC_FOLDER = 6083,
    IDC_SYNC_PROGRESS = 6087,
    IDC_SYNC_PATH = 6088,
    IDC_SYNC_TREE_GROUP = 6092,
    IDC_SYNC_MEDIA_GROUP = 6093,
    IDC_SYNC_STATUS = 6561,
    IDC_TITLE_MAXIMIZE = 4856,
    IDC_TITLE_RESTORE = 4857,
};

// Messages from the workers to the dialog's own window. They are posted, not sent, so a worker
// does not wait inside the call and the work is done on the GUI thread.
constexpr UINT kMsgQueue = WM_APP + 61;
constexpr UINT kMsgAsk = WM_APP + 62;
constexpr UINT kMsgProgress = WM_APP + 63;
constexpr UINT kMsgMessage = WM_APP + 64;
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT kAnimationTickMs = 50;
constexpr int kAlbumService = 2;
// Records handed to the lists per turn of the GUI thread: the queue drains in slices that keep
// each pause of the GUI thread short.
constexpr size_t kRecordsPerTurn = 400;
constexpr int kSyncDlgToolTipWidth = 400;

// The tree and media entries are invisible placeholders: CreateLists takes their rectangles and
// puts the real lists there under the same numbers, by which the listener methods tell the two
// lists apart.
void RegisterTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_OXU_SYNC_DIALOG)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | DS_MODALFRAME | DS_SETFONT |
              DS_CENTER;
    t.caption = "ORVEL Album en ligne";
    t.cx = 400;
    t.cy = 340;
    t.AddItem("Button", "Dossiers/albums", BS_GROUPBOX, IDC_SYNC_TREE_GROUP, 4, 4, 150, 268);
    t.AddItem("Static", "Tree1", 0, IDC_SYNC_TREE, 10, 16, 138, 250);
    t.AddItem("Button", "Médias", BS_GROUPBOX, IDC_SYNC_MEDIA_GROUP, 158, 4, 238, 268);
    t.AddItem("Static", "Tree2", 0, IDC_SYNC_MEDIA, 164, 16, 226, 250);
    t.AddItem("Button", "...", WS_VISIBLE | WS_TABSTOP, IDC_SYNC_FOLDER, 4, 278, 20, 14);
    t.AddItem("Static", "", WS_VISIBLE | SS_NOPREFIX, IDC_SYNC_PATH, 28, 280, 368, 10);
    t.AddItem("msctls_progress32", "", WS_VISIBLE, IDC_SYNC_PROGRESS, 4, 296, 392, 8);
    t.AddItem("Static", "", WS_VISIBLE | SS_NOPREFIX, IDC_SYNC_STATUS, 4, 306, 392, 10);
    t.AddItem("Button", "Sélectionner tous les médias", WS_VISIBLE | WS_TABSTOP, IDC_SYNC_SELECT_ALL, 4, 320, 120,
              14);
    t.AddItem("Button", "Télécharger médias choisis", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
              IDC_SYNC_DOWNLOAD, 180, 320, 140, 14);
    t.AddItem("Button", "Fermer", WS_VISIBLE | WS_TABSTOP, IDC_SYNC_CLOSE, 332, 320, 64, 14);
    win32::RegisterDialogTemplate(IDD_OXU_SYNC_DIALOG, t);
}

// An empty folder stays empty; adding the separator would turn "no folder" into the root
// directory.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The view's control is the list's visible window: above the group box it lies in.
void ShowListOnTop(CWOX_WOXTLCBaseListbox* list) {
    if (CWnd* control = list && list->GetView() ? list->GetView()->GetControl() : nullptr)
        control->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

// Gives null for a null item as well as for one of another class, so callers need a single test
// after it.
CWoxOXUSyncDlgTreeViewItem* AsSyncItem(CWOX_WOXTLCViewItem* item) {
    return dynamic_cast<CWoxOXUSyncDlgTreeViewItem*>(item);
}

// One per worker thread, declared before COM is used there. Only a successful start is balanced:
// S_FALSE counts as success and needs its CoUninitialize, while a failed call must not get one.
struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~ComScope() {
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
};

} // namespace

// ---- what the workers hand over ---------------------------------------------------------------

class CWoxOXUSyncDlg::PopulationSink final : public AlbumRecordSink {
public:
    // Used by the thread that reads the whole tree. It has no generation, because a change of
    // selection does not make the tree outdated; only closing the dialog cancels it.
    explicit PopulationSink(CWoxOXUSyncDlg* dialog) : m_dialog(dialog) {}
    void PostRecord(const AlbumTreeRecord& record) override {
        Posted p;
        p.kind = Posted::Record;
        p.record = record;
        m_dialog->Post(std::move(p));
    }
    void PostRow(const AlbumListRow&) override {}
    bool Cancelled() override { return m_dialog->m_closing.load(); }

private:
    CWoxOXUSyncDlg* m_dialog;
};

class CWoxOXUSyncDlg::LoaderSink final : public AlbumRecordSink {
public:
    // The generation is fixed when the fill starts, so the sink can tell that a newer selection
    // has replaced its own.
    LoaderSink(CWoxOXUSyncDlg* dialog, uint64_t generation) : m_dialog(dialog), m_generation(generation) {}
    // Tree records carry no generation: they add media to the tree, which stay valid when the
    // selection moves on. Rows belong to one filling of the media list and are stamped below.
    void PostRecord(const AlbumTreeRecord& record) override {
        Posted p;
        p.kind = Posted::Record;
        p.record = record;
        m_dialog->Post(std::move(p));
    }
    void PostRow(const AlbumListRow& row) override {
        Posted p;
        p.kind = Posted::Row;
        p.row = row;
        p.generation = m_generation;
        m_dialog->Post(std::move(p));
    }
    bool Cancelled() override { return m_dialog->FillCancelled(m_generation); }

private:
    CWoxOXUSyncDlg* m_dialog;
    uint64_t m_generation;
};

class CWoxOXUSyncDlg::DownloadHost final : public AlbumDownloadHost {
public:
    explicit DownloadHost(CWoxOXUSyncDlg* dialog) : m_dialog(dialog) {}
    // Runs on the download thread and blocks it until the GUI thread has answered. The ready flag
    // is cleared under the lock before the message goes out, so an answer to an earlier question
    // cannot be taken for this one. Clearing the running flag also ends the wait; the result is
    // then 2, the same value AnswerOverwriteQuestion falls back to.
    int AskOverwrite() override {
        CWoxOXUSyncDlg* d = m_dialog;
        std::unique_lock<std::mutex> g(d->m_askLock);
        d->m_answerReady = false;
        ::PostMessageA(d->m_hWnd, kMsgAsk, 0, 0);
        d->m_asked.wait(g, [d] { return d->m_answerReady || !d->m_running.load(); });
        return d->m_answerReady ? d->m_answer : 2;
    }
    void Message(UINT id) override { ::PostMessageA(m_dialog->m_hWnd, kMsgMessage, id, 0); }
    // Counts the blocks open to ordinary users, not those reserved for the system: 1000 blocks of
    // 4096 bytes give 4096000. The cast comes first so that the product is formed in 64 bits. A
    // folder that cannot be examined counts as having no space.
    uint64_t FreeBytes(const std::string& folder) override {
        struct statvfs st {};
        if (statvfs(folder.c_str(), &st) != 0)
            return 0;
        return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    }
    // The name is a string that the GUI thread reads in ShowProgress, so it changes only under
    // m_statusLock, together with its size and start time. The byte counters start again at 0 for
    // the new file.
    void FileStarted(const std::string& name, int64_t size) override {
        std::lock_guard<std::mutex> g(m_dialog->m_statusLock);
        m_dialog->m_statusName = name;
        m_dialog->m_statusSize = size;
        m_dialog->m_statusStart = static_cast<int64_t>(std::time(nullptr));
        m_dialog->m_done = 0;
        m_dialog->m_total = 0;
    }
    void FileEnded() override {
        {
            // The inner block gives the lock back before the message is posted; ShowProgress takes
            // the same lock.
            std::lock_guard<std::mutex> g(m_dialog->m_statusLock);
            m_dialog->m_statusName.clear();
            m_dialog->m_statusSize = 0;
            m_dialog->m_statusStart = 0;
        }
        m_dialog->m_done = 0;
        m_dialog->m_total = 0;
        // The flag allows one progress message in the queue at a time. If one is waiting already,
        // it will show the cleared state as well.
        if (!m_dialog->m_progressPosted.exchange(true))
            ::PostMessageA(m_dialog->m_hWnd, kMsgProgress, 0, 0);
    }

private:
    CWoxOXUSyncDlg* m_dialog;
};

// ---- construction and the callbacks -----------------------------------------------------------

CWoxOXUSyncDlg::CWoxOXUSyncDlg(IUnknown* client, const char* address, const char* email, const char* password,
                               COrvelOxu* host, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_OXU_SYNC_DIALOG, parent), m_client(client), m_host(host),
      m_address(address ? address : ""), m_email(email ? email : ""), m_password(password ? password : "") {
    RegisterTemplate();
    // The reference taken here is given back at the end of the destructor, after the interfaces
    // obtained from the client are released.
    if (m_client)
        m_client->AddRef();
}

// The order matters: the workers use m_sync and this object, so they are joined before the log-out
// and the release. The icon list goes after StopWorkers has emptied the lists whose items use it.
CWoxOXUSyncDlg::~CWoxOXUSyncDlg() {
    StopWorkers();
    if (m_sync) {
        m_sync->Logout();
        m_sync->Release();
    }
    if (m_user)
        m_user->Release();
    if (m_kindIcons)
        ImageList_Destroy(m_kindIcons);
    if (m_treeFont)
        DeleteObject(m_treeFont);
    if (m_mediaFont)
        DeleteObject(m_mediaFont);
    std::fill(m_password.begin(), m_password.end(), '\0');
    if (m_client)
        m_client->Release();
}

STDMETHODIMP CWoxOXUSyncDlg::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_FAIL;
    *object = nullptr;
    // Each interface is a separate base with its own address, so the pointer has to be cast to the
    // very one that was asked for.
    if (riid == IID_IWoxOXUCB_SyncInfo)
        *object = static_cast<IWoxOXUCB_SyncInfo*>(this);
    else if (riid == IID_IWoxUserDataCB)
        *object = static_cast<IWoxUserDataCB*>(this);
    else if (riid == IID_IWoxOXUCB_GetProductInfo)
        *object = static_cast<IWoxOXUCB_GetProductInfo*>(this);
    else
        return E_FAIL;
    AddRef();
    return S_OK;
}

// The dialog lives on the GUI thread's stack for its modal run; the count only tells the client
// how many references it holds (it never frees the dialog).
STDMETHODIMP_(ULONG) CWoxOXUSyncDlg::AddRef() {
    // fetch_add gives the value before the change, so 1 is added to report the new count; Release
    // subtracts 1 for the same reason.
    return static_cast<ULONG>(m_refs.fetch_add(1) + 1);
}

STDMETHODIMP_(ULONG) CWoxOXUSyncDlg::Release() {
    return static_cast<ULONG>(m_refs.fetch_sub(1) - 1);
}

// This and the other questions about the program and the user go to the host object. Progress and
// CanContinue are answered here, because only the dialog knows whether its job is still wanted.
// Without a host the answer is E_FAIL.
STDMETHODIMP CWoxOXUSyncDlg::QueryMandant(char* buffer, int32_t size) {
    return m_host ? m_host->QueryMandant(buffer, size) : E_FAIL;
}

STDMETHODIMP CWoxOXUSyncDlg::GetUserInterface(void** ui) {
    return m_host ? m_host->GetUserInterface(ui) : E_FAIL;
}

STDMETHODIMP CWoxOXUSyncDlg::OnProgress(uint64_t done, uint64_t total) {
    // Refused once the job is cancelled, and for a total below the bytes already done, such as 500
    // of 400, so the display never gets such a pair from here.
    if (!m_running.load() || total < done)
        return E_FAIL;
    m_done = done;
    m_total = total;
    // A fast transfer may report far more often than the window can draw. Only the first report
    // after a redraw posts a message; later ones just update the counters, and ShowProgress reads
    // the newest values.
    if (!m_progressPosted.exchange(true))
        ::PostMessageA(m_hWnd, kMsgProgress, 0, 0);
    return S_OK;
}

STDMETHODIMP CWoxOXUSyncDlg::CanContinue() {
    return m_running.load() ? S_OK : E_FAIL;
}

STDMETHODIMP CWoxOXUSyncDlg::QueryUserData(TWoxAccountData* data, int32_t* save, const TWoxServiceInfo* info) {
    return m_host ? m_host->QueryUserData(data, save, info) : E_FAIL;
}

STDMETHODIMP CWoxOXUSyncDlg::GetProductInfo(TOXUProductInfo* record) {
    return m_host ? m_host->GetProductInfo(record) : E_FAIL;
}

// ---- opening ----------------------------------------------------------------------------------

bool CWoxOXUSyncDlg::LogIn() {
    // Runs on the GUI thread before any worker exists. Interfaces obtained before a failure stay
    // in their members, and the destructor releases them.
    if (!m_client)
        return false;
    if (FAILED(m_client->QueryInterface(IID_IWoxOXUSync, reinterpret_cast<void**>(&m_sync))) || !m_sync)
        return false;
    if (FAILED(m_client->QueryInterface(IID_IWoxUserData, reinterpret_cast<void**>(&m_user))) || !m_user)
        return false;
    char key[128] = {};
    if (FAILED(m_user->GetServiceKey(kAlbumService, key, sizeof key)))
        return false;
    TWoxAccountData account{};
    account.size = sizeof account;
    // Ends both texts inside their fields before they are read as strings. Used for the stored
    // account and for the one the user enters.
    auto take = [&] {
        account.email[sizeof account.email - 1] = 0;
        account.password[sizeof account.password - 1] = 0;
        m_email = account.email;
        m_password = account.password;
    };
    if (m_email.empty() || m_password.empty()) {
        // The stored data first; without them the client asks the user.
        if (SUCCEEDED(m_user->ReadAccount(this, &account, 0, key, 0, 0)))
            take();
        else if (SUCCEEDED(m_user->ReadAccount(this, &account, 0, key, 0, 2)))
            take();
        else
            return false;
    }
    TWoxServiceParameters parameters{};
    parameters.size = sizeof parameters;
    // The address given to the dialog is only the default: one in the service's parameters
    // replaces it, and the named parameters are appended to whichever was chosen.
    std::string address = m_address;
    if (SUCCEEDED(m_user->GetServiceParameters(this, &parameters, 0, key, 0, 1))) {
        parameters.address[sizeof parameters.address - 1] = 0;
        if (parameters.address[0])
            address = parameters.address;
        // The count comes from outside, so it is held to the ten entries read here: 12 reads ten
        // entries and -1 reads none.
        const int count = std::clamp<int32_t>(parameters.count, 0, 10);
        for (int i = 0; i < count; ++i) {
            TWoxServiceParameter& p = parameters.entries[i];
            p.name[sizeof p.name - 1] = 0;
            p.value[sizeof p.value - 1] = 0;
            if (p.name[0])
                address = static_cast<const char*>(AppendUrlParameter(address.c_str(), p.name, p.value));
        }
    }
    // The log-in asks again after a refusal, at most three times and never for the same data.
    LoginAttempts attempts;
    bool ok = false;
    while (!ok) {
        ok = SUCCEEDED(m_sync->Login(this, address.c_str(), m_email.c_str(), m_password.c_str()));
        if (ok)
            break;
        // The refused pair is noted before the user is asked again, so that MayTry can compare the
        // next entry with it.
        attempts.Refused(m_email, m_password);
        std::memset(&account, 0, sizeof account);
        account.size = sizeof account;
        // When no new data arrive, the refused pair is cleared and the log-in ends as failed,
        // which makes OnInitDialog close the dialog.
        if (FAILED(m_user->ReadAccount(this, &account, 0, key, 0, 2))) {
            m_email.clear();
            m_password.clear();
            break;
        }
        take();
        if (!attempts.MayTry(m_email, m_password))
            break;
    }
    std::memset(&account, 0, sizeof account);
    return ok;
}

// Builds both lists and their tool tips; false makes OnInitDialog end the dialog. The placeholders
// from the template must exist, as they say where the lists go.
bool CWoxOXUSyncDlg::CreateLists() {
    CWnd* treeHolder = GetDlgItem(IDC_SYNC_TREE);
    CWnd* mediaHolder = GetDlgItem(IDC_SYNC_MEDIA);
    if (!treeHolder || !mediaHolder)
        return false;
    // GetWindowRect answers in screen coordinates, while a child window is placed in its parent's
    // client coordinates.
    auto placeOf = [this](CWnd* holder) {
        RECT r{};
        holder->GetWindowRect(&r);
        ScreenToClient(&r);
        return r;
    };
    const LOGFONTA treeFont = SyncDlgListFont(false);
    const LOGFONTA mediaFont = SyncDlgListFont(true);
    m_treeFont = CreateFontIndirectA(&treeFont);
    m_mediaFont = CreateFontIndirectA(&mediaFont);
    const WOXTLCViewTemplate settings = SyncDlgViewSettings();

    m_tree = std::make_unique<CWoxOXUSyncDlgBaseListbox>();
    m_tree->AddListenerWithMask(static_cast<CWOX_WOXTLCBaseListboxListener*>(this), 0);
    m_expandIcons.Create(5132, kSyncDlgTreeIconSize.cx, 0, RGB(255, 0, 255));
    if (m_tree->CreateAndShow(this, placeOf(treeHolder), IDC_SYNC_TREE) != 0)
        return false;
    m_tree->SetOwnerWindow(this);
    m_tree->GetView()->SetViewMode(0);
    // A null icon list is passed when the strip could not be loaded, so the view never gets an
    // object without a handle.
    m_tree->GetView()->SetExpandIcons(TRUE, m_expandIcons.GetSafeHandle() ? &m_expandIcons : nullptr);
    m_tree->GetView()->SetFont(&treeFont);
    m_tree->ApplyViewSettings(&settings);
    ShowListOnTop(m_tree.get());

    m_media = std::make_unique<CWoxOXUSyncDlgBaseListbox>();
    m_media->AddListenerWithMask(static_cast<CWOX_WOXTLCBaseListboxListener*>(this), 0);
    // Items in the tree and in the media list both use this one image list. The dialog owns it and
    // destroys it after the items are gone.
    m_kindIcons = ImageList_Create(kSyncDlgKindIconSize.cx, kSyncDlgKindIconSize.cy, ILC_COLOR24 | ILC_MASK, 0, 1);
    CString strip;
    if (m_kindIcons && GetExplorerImagesFile(true, &strip)) {
        if (HBITMAP bitmap = reinterpret_cast<HBITMAP>(
                LoadImageA(nullptr, strip, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE))) {
            // The image list keeps its own copy of the pixels, so the bitmap can be deleted right
            // away. Magenta marks the transparent parts.
            ImageList_AddMasked(m_kindIcons, bitmap, RGB(255, 0, 255));
            DeleteObject(bitmap);
        }
    }
    m_checkIcons.Create(6084, kSyncDlgCheckBoxSize.cx, 0, RGB(255, 0, 255));
    if (m_media->CreateAndShow(this, placeOf(mediaHolder), IDC_SYNC_MEDIA) != 0)
        return false;
    m_media->SetOwnerWindow(this);
    CWOX_WOXTLCView* view = m_media->GetView();
    view->SetViewMode(4);
    view->SetThumbnailSize(kSyncDlgMediaItemSize.cx, kSyncDlgMediaItemSize.cy);
    view->SetFont(&mediaFont);
    view->SetCheckBoxIcons(TRUE, m_checkIcons.GetSafeHandle() ? &m_checkIcons : nullptr, 4, 1, 1, 0);
    m_media->ApplyViewSettings(&settings);
    ShowListOnTop(m_media.get());

    // The tools start with an empty text, because it depends on the item under the pointer;
    // OnItemHover sets it shortly before the tip is shown.
    for (auto* tip : {&m_treeTip, &m_mediaTip}) {
        CWnd* list = (tip == &m_treeTip ? m_tree : m_media)->GetView()->GetControl();
        if (list && tip->Create(this)) {
            tip->AddTool(list, "");
            tip->SetDelayTime(TTDT_INITIAL, 1000);
            // Name, description and size each on a line of their own.
            tip->SetMaxTipWidth(kSyncDlgToolTipWidth);
            tip->Activate(TRUE);
        }
    }
    return true;
}

// Prepares the folders, logs in, builds the lists and only then starts the first worker. That
// thread posts items for the lists and calls m_sync, so both must exist before it runs. A failed
// log-in or list ends the dialog with -1.
BOOL CWoxOXUSyncDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The download folder: the setting, else "Mon Album en ligne" below the download folder.
    const CString albumFolder = GetDownloadSubfolder(DownloadKind::OnlineAlbum);
    std::string folder = static_cast<const char*>(CAppServices::ReadSettingString("oxvu", "download_path", albumFolder));
    // A stored but empty setting is treated like a missing one and falls back to the general
    // download folder, or to no folder if that is null too.
    if (folder.empty())
        folder = GetDownloadDirectory() ? GetDownloadDirectory() : "";
    m_downloadFolder = WithSeparator(folder);
    if (!m_downloadFolder.empty() && !IsDirectory(m_downloadFolder)) {
        std::error_code ec;
        // The error code overload reports a failure without throwing, so a folder that cannot be
        // created does not keep the dialog from opening.
        std::filesystem::create_directories(m_downloadFolder, ec);
    }
    // The thumbnails: a folder of the program's own below the cache folder; only the thumbnails
    // it wrote there before go.
    CString cache;
    GetShellFolderPath(cache, CSIDL_INTERNET_CACHE);
    m_cacheFolder = AlbumThumbnailFolder(static_cast<const char*>(cache));
    if (!m_cacheFolder.empty()) {
        std::error_code ec;
        if (IsDirectory(m_cacheFolder))
            ClearAlbumThumbnails(m_cacheFolder);
        else
            std::filesystem::create_directories(m_cacheFolder, ec);
    }
    if (!LogIn()) {
        EndDialog(-1);
        return FALSE;
    }
    UpdateFolderLabel();
    if (LoadDialogDescription("CWoxOXUSyncDlg.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    ShowTitleButtons(IsZoomed());
    // The folder button shows the main window's icon, as the program's other folder buttons do.
    if (CWnd* button = GetDlgItem(IDC_SYNC_FOLDER))
        if (CWnd* main = AfxGetMainWnd())
            button->SendMessage(BM_SETIMAGE, IMAGE_ICON,
                                static_cast<LPARAM>(main->SendMessage(WM_GETICON, ICON_SMALL, 0)));
    if (!CreateLists()) {
        EndDialog(-1);
        return FALSE;
    }
    // Without the waiting picture nothing is laid over the list (and nothing is told).
    char waitFile[MAX_PATH] = {};
    GetProgramFilePath(waitFile, "Bitmaps/wait_for_server.bmp", MAX_PATH);
    // The loader may leave a picture behind even when it reports a failure, so the other branch
    // deletes it; deleting null does nothing.
    CDIB* picture = nullptr;
    if (IsRegularFile(waitFile) && LoadDIBFromFile(waitFile, &picture, false, false) && picture)
        m_waitPicture.reset(picture);
    else
        delete picture;
    // Counts the tree reading as one running load; the PopulationEnded entry in DrainQueue takes
    // it back.
    StartAnimation();
    m_population = std::thread([this] { ReadFolders(); });
    if (CWnd* bar = GetDlgItem(IDC_SYNC_PROGRESS)) {
        bar->SendMessage(PBM_SETRANGE32, 0, 100);
        bar->SendMessage(PBM_SETPOS, 0, 0);
    }
    UpdateSelectAllText();
    return TRUE;
}

// Runs on the population thread. The end marker goes through the same queue as the records, so the
// GUI thread meets it only after the last of them and can look for the remembered node in a
// complete tree.
void CWoxOXUSyncDlg::ReadFolders() {
    ComScope com;
    PopulationSink sink(this);
    PopulateAlbumTree(m_sync, sink);
    Posted end;
    end.kind = Posted::PopulationEnded;
    Post(std::move(end));
}

// ---- the queue and the tree -------------------------------------------------------------------

void CWoxOXUSyncDlg::Post(Posted&& posted) {
    // Called on the worker threads. Only the entry that finds no drain pending posts a message, so
    // a thousand records do not flood the window's message queue. The flag changes under the same
    // lock as the queue; otherwise an entry could be added without a message to fetch it.
    bool post = false;
    {
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queue.push_back(std::move(posted));
        post = !m_queuePosted;
        m_queuePosted = true;
    }
    if (post)
        ::PostMessageA(m_hWnd, kMsgQueue, 0, 0);
}

// Runs on the GUI thread and handles one slice per message. With 1000 entries waiting it takes
// 400, 400 and 200, and posts itself a new message after the first two, so other messages get a
// turn in between.
void CWoxOXUSyncDlg::DrainQueue() {
    std::vector<Posted> batch;
    bool more = false;
    {
        std::lock_guard<std::mutex> g(m_queueLock);
        const size_t n = std::min(m_queue.size(), kRecordsPerTurn);
        // The slice is moved out under the lock and handled after it is released. Workers can go
        // on posting while the items are added.
        batch.assign(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.begin() + n));
        m_queue.erase(m_queue.begin(), m_queue.begin() + n);
        more = !m_queue.empty();
        // The flag stays set while a follow-up message is due. Once the queue is empty it is
        // cleared, and the next Post has to send the message.
        m_queuePosted = more;
    }
    if (more)
        PostMessage(kMsgQueue, 0, 0);
    for (Posted& p : batch) {
        switch (p.kind) {
        // Tree records are added whatever the generation; only rows are tested, because the media
        // list may already belong to another selection.
        case Posted::Record:
            AddRecord(p.record);
            break;
        case Posted::Row:
            if (!FillCancelled(p.generation))
                AddRow(p.row);
            break;
        case Posted::PopulationEnded:
            StopAnimation();
            RestoreRememberedNode();
            break;
        case Posted::LoadEnded:
            // An end marker from an older generation must not clear the running flag, which may by
            // now belong to a newer fill.
            if (p.generation == m_generation.load()) {
                m_running = false;
                StopAnimation();
                UpdateSelectAllText();
            }
            break;
        case Posted::RunEnded:
            RunEnded(p.result);
            break;
        }
    }
}

// Turns one record into a tree item. Placement depends on the records before it: an album goes
// below the folder added last and a medium below the album added last, so records have to arrive
// in reading order unless they carry an album token.
void CWoxOXUSyncDlg::AddRecord(const AlbumTreeRecord& record) {
    if (!m_tree)
        return;
    // The pointer owns the item until a list has accepted it. release is called only after a
    // successful insertion, so a refused item is freed here.
    auto item = std::make_unique<CWoxOXUSyncDlgTreeViewItem>();
    item->SetText(record.node.Name().c_str());
    item->SetDisplayMode(1);
    item->SetNode(std::make_unique<TOXUNode>(record.node));
    CWoxOXUSyncDlgTreeViewItem* raw = item.get();
    switch (record.place) {
    // Clearing the current folder sends the albums that follow to the top level, instead of below
    // the folder shown before.
    case AlbumTreePlace::Hidden:
        m_currentFolder = nullptr;
        return; // the folder of identifier 0 is not shown
    case AlbumTreePlace::TopExpanded:
        if (!m_tree->AddItem(item.get()))
            return;
        item.release();
        m_currentFolder = raw;
        m_tree->GetView()->ExpandItem(raw, TRUE, FALSE);
        return;
    case AlbumTreePlace::Top:
    case AlbumTreePlace::BelowFolder: {
        const bool below = record.place == AlbumTreePlace::BelowFolder && m_currentFolder;
        if (!(below ? m_tree->InsertItem(item.get(), m_currentFolder, nullptr) : m_tree->AddItem(item.get())))
            return;
        item.release();
        m_currentAlbum = raw;
        // Album items are kept by address, so that a token coming back from a worker can be
        // checked before it is used as a pointer.
        m_albumItems.insert(raw);
        return;
    }
    case AlbumTreePlace::BelowAlbum: {
        CWoxOXUSyncDlgTreeViewItem* album = m_currentAlbum;
        // The loader names its album by token, since the album added last may be a different one
        // by then. The token is an item's address as a number; it is looked up among the known
        // albums first, so an unknown one is dropped and never dereferenced. Without a token the
        // album added last is taken.
        if (record.albumToken) {
            auto* token = reinterpret_cast<CWoxOXUSyncDlgTreeViewItem*>(static_cast<uintptr_t>(record.albumToken));
            album = m_albumItems.count(token) ? token : nullptr;
        }
        if (!album)
            return;
        item->SetMediaKind(record.node.media.kind);
        item->SetIconList(m_kindIcons);
        if (!m_tree->InsertItem(item.get(), album, nullptr))
            return;
        item.release();
        // The key joins album and medium, so a medium with the same number in two albums keeps a
        // tree item for each.
        m_mediaItems[{album, record.node.media.id}] = raw;
        return;
    }
    }
}

void CWoxOXUSyncDlg::AddRow(const AlbumListRow& row) {
    // The token serves only as half of the map key here and is not dereferenced. The tree item
    // must exist already, which holds when the medium's record was queued before its row;
    // otherwise the row is dropped.
    auto* album = reinterpret_cast<CWoxOXUSyncDlgTreeViewItem*>(static_cast<uintptr_t>(row.albumToken));
    const auto it = m_mediaItems.find({album, row.mediaId});
    if (it == m_mediaItems.end() || !m_media)
        return;
    // A download holds this lock for its whole run and may be waiting for the GUI thread to answer
    // its overwrite question. Waiting for the lock here would then block both threads, so the row
    // is given up instead.
    std::unique_lock<std::mutex> g(m_listLock, std::try_to_lock);
    if (!g.owns_lock())
        return;
    CWoxOXUSyncDlgTreeViewItem* source = it->second;
    auto item = std::make_unique<CWoxOXUSyncDlgTreeViewItem>();
    std::string text;
    source->GetText(&text);
    item->SetText(text.c_str());
    // The row keeps a link to the tree item and no node of its own; tool tips and downloads reach
    // the node through that link.
    item->SetSourceItem(source);
    item->SetDisplayMode(2);
    item->SetMediaKind(source->GetMediaKind());
    // Without a thumbnail file, or when it cannot be loaded, the row shows the icon of its media
    // kind.
    if (row.thumbnail.empty() || !item->LoadThumbnail(row.thumbnail.c_str()))
        item->SetIconList(m_kindIcons);
    else if (CWnd* bar = GetDlgItem(IDC_SYNC_PROGRESS))
        bar->SendMessage(PBM_SETPOS, 0, 0);
    if (m_media->AddItem(item.get()))
        item.release();
}

// ---- selection --------------------------------------------------------------------------------

void CWoxOXUSyncDlg::OnSelectionChanged(const CWOX_Sender& sender, int) {
    // Both lists report to this listener; only a selection in the tree changes what the media list
    // shows.
    if (m_tree && sender.GetId() == IDC_SYNC_TREE)
        SelectionChanged();
}

void CWoxOXUSyncDlg::SelectionChanged() {
    // Refilling now would need m_listLock, which the download holds, and would freeze the GUI
    // thread until the run is over. RunEnded makes up for the postponed change.
    if (m_downloading) {
        // A change of selection during a download takes effect when the run ends.
        m_refillPending = true;
        return;
    }
    StartLoader(AsSyncItem(m_tree->GetFirstSelectedItem()));
}

void CWoxOXUSyncDlg::ClearMediaList() {
    if (!m_media)
        return;
    {
        // Waiting for the lock is acceptable here, because the only way in is through
        // SelectionChanged, which turns back while a download runs.
        std::lock_guard<std::mutex> g(m_listLock);
        m_media->DeleteAllItems();
    }
    // A new list begins unchecked, and the button offers to check it all.
    m_allChecked = false;
    UpdateSelectAllText();
}

// Raising the generation first is what makes the join short: the old fill finds itself cancelled
// at its next check. Joining before the increment would wait for the whole old fill.
void CWoxOXUSyncDlg::StartLoader(CWoxOXUSyncDlgTreeViewItem* selected) {
    // One loader at a time: the one before is cancelled and joined.
    const uint64_t generation = m_generation.fetch_add(1) + 1;
    if (m_loader.joinable()) {
        m_loader.join();
        if (m_loadsRunning > 0)
            StopAnimation();
    }
    ClearMediaList();
    // With nothing selected, the media list simply stays empty.
    if (!selected || !selected->GetNode())
        return;
    const TOXUNode* node = selected->GetNode();
    if (node->kind == kOxuNodeMedia) {
        TraceLog("PRINT: %s\n", node->Name().c_str());
        return;
    }
    // Everything the worker needs is copied out of the tree here, on the GUI thread, so the thread
    // never has to read tree items.
    AlbumLoadJob job;
    job.generation = generation;
    auto addAlbum = [this, &job](CWoxOXUSyncDlgTreeViewItem* album) {
        AlbumLoadSegment s;
        s.albumToken = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(album));
        s.albumId = album->GetNode()->Id();
        CWOX_WOXTLCViewItem* child = m_tree->GetFirstChildItem(album);
        // An album without children in the tree has its load flag set; for one with children, the
        // media already known are copied into the segment.
        s.load = child == nullptr;
        for (; child; child = m_tree->GetNextSiblingItem(child))
            if (auto* c = AsSyncItem(child); c && c->GetNode() && c->GetNode()->kind == kOxuNodeMedia)
                s.media.push_back(c->GetNode()->media);
        job.segments.push_back(std::move(s));
    };
    // An album is filled alone. A folder contributes the albums directly below it, so one with
    // three albums gives three segments in tree order.
    if (node->kind == kOxuNodeAlbum) {
        addAlbum(selected);
    } else {
        for (CWOX_WOXTLCViewItem* child = m_tree->GetFirstChildItem(selected); child;
             child = m_tree->GetNextSiblingItem(child))
            if (auto* c = AsSyncItem(child); c && c->GetNode() && c->GetNode()->kind == kOxuNodeAlbum)
                addAlbum(c);
    }
    // Set before the thread starts, because CanContinue and OnProgress refuse while it is false.
    m_running = true;
    UpdateSelectAllText();
    StartAnimation();
    m_loader = std::thread([this, job = std::move(job)]() mutable {
        ComScope com;
        LoaderSink sink(this, job.generation);
        RunAlbumLoadJob(m_sync, job, m_cacheFolder, sink);
        // Sent after a cancelled fill too. CancelJob leaves the generation as it is, so the marker
        // still matches in DrainQueue and stops the waiting picture.
        Posted end;
        end.kind = Posted::LoadEnded;
        end.generation = job.generation;
        Post(std::move(end));
    });
}

void CWoxOXUSyncDlg::OnCheckChanged(const CWOX_Sender& sender, CWOX_WOXTLCViewItem*, BOOL, BOOL) {
    if (!m_media || sender.GetId() != IDC_SYNC_MEDIA || m_running.load())
        return;
    std::unique_lock<std::mutex> g(m_listLock, std::try_to_lock);
    if (!g.owns_lock())
        return;
    // One checked row is enough: with one of ten checked, m_allChecked becomes true and the next
    // press of the button unchecks all. The loop stops at the first hit.
    bool any = false;
    for (int i = 0; i < m_media->GetItemCount() && !any; ++i)
        any = m_media->GetView()->IsChecked(m_media->GetItemByIndex(i)) != FALSE;
    m_allChecked = any;
    UpdateSelectAllText();
}

void CWoxOXUSyncDlg::OnItemHover(const CWOX_Sender& sender, CWOX_WOXTLCViewItem* hovered) {
    CWoxOXUSyncDlgTreeViewItem* item = AsSyncItem(hovered);
    // A row of the media list has no node, so its tree item is asked; a tree item is used as it
    // is.
    if (item && item->GetSourceItem())
        item = item->GetSourceItem();
    if (!item || !item->GetNode())
        return;
    const std::string text = AlbumToolTipText(*item->GetNode());
    CToolTipCtrl* tip = nullptr;
    CWnd* control = nullptr;
    if (m_tree && sender.GetId() == IDC_SYNC_TREE && m_treeTip.m_hWnd) {
        tip = &m_treeTip;
        control = m_tree->GetView()->GetControl();
    } else if (m_media && sender.GetId() == IDC_SYNC_MEDIA && m_mediaTip.m_hWnd) {
        tip = &m_mediaTip;
        control = m_media->GetView()->GetControl();
    }
    if (!tip || !control || !control->m_hWnd)
        return;
    // The text is replaced before the tip is shown, since the tool still holds the text of the
    // item hovered before.
    tip->UpdateTipText(text.c_str(), control);
    // The list tells the hover after the pointer rested its second: the tip shows at once, where
    // the pointer is.
    MSG move{};
    // RelayEvent expects a message as the system would deliver it: the pointer in screen
    // coordinates in pt, and in the control's client coordinates in lParam.
    move.hwnd = control->m_hWnd;
    move.message = WM_MOUSEMOVE;
    ::GetCursorPos(&move.pt);
    POINT client = move.pt;
    ::ScreenToClient(control->m_hWnd, &client);
    move.lParam = MAKELPARAM(client.x, client.y);
    tip->RelayEvent(&move);
    tip->Popup();
}

BOOL CWoxOXUSyncDlg::PreTranslateMessage(MSG* message) {
    // The lists' tips follow the pointer: moves and presses reach them before the lists.
    if (message->message >= WM_MOUSEFIRST && message->message <= WM_MOUSELAST)
        for (CToolTipCtrl* tip : {&m_treeTip, &m_mediaTip})
            if (tip->m_hWnd)
                tip->RelayEvent(message);
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(message);
}

// Asked by the loader thread and by DrainQueue. A fill ends when the dialog closes, when a newer
// one has begun or when the user cancelled it. Cancelling at generation 5 stores 5, which stops
// fill 5; after the next selection 5 is below 6, and the new fill runs.
bool CWoxOXUSyncDlg::FillCancelled(uint64_t generation) const {
    return m_closing.load() || m_generation.load() != generation || m_cancelledFill.load() >= generation;
}

void CWoxOXUSyncDlg::CancelJob() {
    // The running fill stays cancelled even when a download sets the running flag again.
    m_cancelledFill = m_generation.load();
    m_running = false;
    // A download waiting for its overwrite answer wakes up, finds the running flag cleared and
    // goes on with answer 2.
    m_asked.notify_all();
    UpdateSelectAllText();
}

void CWoxOXUSyncDlg::ToggleAll() {
    if (m_running.load()) {
        // While a fill or download runs the button reads "Annuler" and cancels it.
        CancelJob();
        return;
    }
    {
        // If the list is locked the press has no effect, and m_allChecked keeps its value so that
        // it still agrees with the rows.
        std::unique_lock<std::mutex> g(m_listLock, std::try_to_lock);
        if (!g.owns_lock())
            return;
        m_allChecked = !m_allChecked;
        for (int i = 0; i < m_media->GetItemCount(); ++i)
            m_media->GetView()->SetChecked(m_media->GetItemByIndex(i), m_allChecked ? TRUE : FALSE);
        m_media->Invalidate();
    }
    UpdateSelectAllText();
}

void CWoxOXUSyncDlg::UpdateSelectAllText() {
    SetDlgItemText(IDC_SYNC_SELECT_ALL, SelectAllButtonText(m_running.load(), m_allChecked).c_str());
}

// ---- downloads --------------------------------------------------------------------------------

void CWoxOXUSyncDlg::StartDownload() {
    // Both flags are needed: after a cancel m_running is false at once, but m_downloading stays
    // set until the thread has ended and RunEnded has joined it.
    if (m_running.load() || m_downloading || !m_media)
        return;
    // The nodes and names are copied on the GUI thread, so the download does not depend on tree
    // items.
    std::vector<AlbumDownloadEntry> entries;
    for (int i = 0; i < m_media->GetItemCount(); ++i) {
        CWoxOXUSyncDlgTreeViewItem* row = AsSyncItem(m_media->GetItemByIndex(i));
        if (!row || !m_media->GetView()->IsChecked(row))
            continue;
        CWoxOXUSyncDlgTreeViewItem* source = row->GetSourceItem();
        if (!source || !source->GetNode())
            break;
        AlbumDownloadEntry e;
        e.node = *source->GetNode();
        CWoxOXUSyncDlgTreeViewItem* album = AsSyncItem(m_tree->GetParentItem(source));
        if (album && album->GetNode() && album->GetNode()->kind == kOxuNodeAlbum) {
            e.albumParent = true;
            e.albumId = album->GetNode()->Id();
            e.albumName = album->GetNode()->Name();
            // The folder name is filled only for an album that lies below a folder; for one at the
            // top level it stays empty.
            CWoxOXUSyncDlgTreeViewItem* folder = AsSyncItem(m_tree->GetParentItem(album));
            if (folder && folder->GetNode() && folder->GetNode()->kind == kOxuNodeFolder)
                e.folderName = folder->GetNode()->Name();
        }
        entries.push_back(std::move(e));
    }
    // Assigning to a thread object that is still joinable would end the program, so an earlier run
    // is joined first.
    if (m_download.joinable())
        m_download.join();
    // The flag is handed to the run as its sign to go on, so it must be true before the thread
    // starts.
    m_running = true;
    m_downloading = true;
    UpdateSelectAllText();
    m_download = std::thread([this, entries = std::move(entries)] {
        ComScope com;
        Posted end;
        end.kind = Posted::RunEnded;
        {
            // Held for the whole run, which makes toggling and check changes give up meanwhile.
            // The inner block releases it before the end marker is posted, since the refill after
            // the run needs the lock.
            std::lock_guard<std::mutex> g(m_listLock);
            DownloadHost host(this);
            end.result = RunAlbumDownload(m_sync, entries, m_downloadFolder, m_running, host);
        }
        Post(std::move(end));
    });
}

void CWoxOXUSyncDlg::RunEnded(const AlbumDownloadResult& result) {
    // The end marker is the last thing the thread posts, so this wait is short.
    if (m_download.joinable())
        m_download.join();
    m_running = false;
    // Has to be cleared before the postponed selection below is taken up, otherwise
    // SelectionChanged would postpone it again.
    m_downloading = false;
    UpdateSelectAllText();
    // An empty folder in the result keeps the one remembered from an earlier run.
    if (!result.lastFolder.empty()) {
        m_lastDownloadFolder = result.lastFolder;
        SetLastDownloadDirectory(result.lastFolder.c_str());
    }
    // Counts once per fetched file, so three files raise the counter three times.
    if (CUsageCounters* counters = GetUsageCounters())
        for (int i = 0; i < result.fetched; ++i)
            counters->Count("OXUFileDownloads", "MODULES", 0, 1, 1);
    RememberSelectedNode();
    ShowProgress();
    if (m_refillPending) {
        m_refillPending = false;
        SelectionChanged();
    }
}

int CWoxOXUSyncDlg::AnswerOverwriteQuestion() {
    CFlexReq question(this, 3);
    question.SetTextID(6089);
    question.SetButtonTextID(0, 6091);
    question.SetButtonTextID(1, 6090);
    question.SetButtonTextID(2, 1583);
    const int answer = question.DoModal();
    // A result outside the three buttons, for example -1, is turned into 2, so the download thread
    // gets no value it was not offered.
    return answer >= 0 && answer <= 2 ? answer : 2;
}

void CWoxOXUSyncDlg::ShowProgress() {
    // Cleared before the values are read: a report that arrives during the drawing then posts a
    // new message. Cleared at the end, that report could stay undrawn.
    m_progressPosted = false;
    std::string name;
    int64_t size = 0, start = 0;
    {
        // Copies under the lock and formats after it, so the download thread is not held up by the
        // drawing.
        std::lock_guard<std::mutex> g(m_statusLock);
        name = m_statusName;
        size = m_statusSize;
        start = m_statusStart;
    }
    const uint64_t done = m_done.load();
    const uint64_t total = m_total.load();
    CWnd* bar = GetDlgItem(IDC_SYNC_PROGRESS);
    if (bar) {
        const int upper = static_cast<int>(bar->SendMessage(PBM_GETRANGE, FALSE, 0));
        // The bar counts in kilobytes so that files beyond 2 GB fit its range.
        const int totalKb = static_cast<int>(std::min<uint64_t>(total / 1024 + 1, INT32_MAX));
        // For a file of 5000000 bytes the limit is 4883 (4882 whole kilobytes plus 1); with half
        // of it done the position is 2441.
        if (total > 0 && upper < totalKb)
            bar->SendMessage(PBM_SETRANGE32, 0, totalKb);
        bar->SendMessage(PBM_SETPOS, static_cast<WPARAM>(total > 0 ? done / 1024 : 0), 0);
    }
    // A start of 0 means that no file is being fetched, and the elapsed time is then 0 instead of
    // the seconds since 1970.
    const int64_t elapsed = start > 0 ? static_cast<int64_t>(std::time(nullptr)) - start : 0;
    const std::string text = FormatDownloadStatus(name, done, total, elapsed, size);
    SetDlgItemText(IDC_SYNC_STATUS, text.c_str());
}

void CWoxOXUSyncDlg::ChooseDownloadFolder() {
    // The buffer goes in with the proposed folder and comes back with the chosen one. A cancelled
    // choice, or one that is no directory, leaves folder and setting unchanged.
    char folder[MAX_PATH] = {};
    std::snprintf(folder, sizeof folder, "%s",
                  static_cast<const char*>(GetDownloadSubfolder(DownloadKind::PicturesAndVideos)));
    if (!BrowseForFolder(4380, folder, m_hWnd))
        return;
    if (!IsDirectory(folder))
        return;
    m_downloadFolder = WithSeparator(folder);
    CAppServices::WriteSettingString("oxvu", "download_path", m_downloadFolder.c_str());
    UpdateFolderLabel();
}

// Keeps exactly one of the two title buttons visible; a skin without them is passed over.
void CWoxOXUSyncDlg::ShowTitleButtons(bool maximised) {
    if (CWnd* maximise = GetDlgItem(IDC_TITLE_MAXIMIZE))
        maximise->ShowWindow(maximised ? SW_HIDE : SW_SHOW);
    if (CWnd* restore = GetDlgItem(IDC_TITLE_RESTORE))
        restore->ShowWindow(maximised ? SW_SHOW : SW_HIDE);
}

void CWoxOXUSyncDlg::UpdateFolderLabel() {
    CWnd* label = GetDlgItem(IDC_SYNC_PATH);
    if (!label)
        return;
    RECT r{};
    label->GetWindowRect(&r);
    // Estimates six pixels per character: a label 368 pixels wide gets 61, and a very narrow one
    // still gets 8.
    const int characters = std::max(8, static_cast<int>((r.right - r.left) / 6));
    const CString shortened = AbbreviatePath(CString(m_downloadFolder.c_str()), characters, false);
    label->SetWindowText(DoubleFirstAmpersand(static_cast<const char*>(shortened)).c_str());
}

void CWoxOXUSyncDlg::RememberSelectedNode() {
    CWoxOXUSyncDlgTreeViewItem* item = m_tree ? AsSyncItem(m_tree->GetFirstSelectedItem()) : nullptr;
    if (!item || !item->GetNode())
        return;
    CAppServices::WriteSettingInt("oxvu", "id", item->GetNode()->Id());
    // The type is stored with the number, since the search in RestoreRememberedNode compares both.
    CAppServices::WriteSettingString("oxvu", "type", NodeTypeName(item->GetNode()->kind));
}

void CWoxOXUSyncDlg::RestoreRememberedNode() {
    if (!m_tree)
        return;
    const int32_t id = CAppServices::ReadSettingInt("oxvu", "id", 0);
    const std::string type = static_cast<const char*>(CAppServices::ReadSettingString("oxvu", "type", ""));
    // Number 0 is also the default of a missing setting, so it counts as nothing remembered.
    if (id == 0 || type.empty())
        return;
    for (CWOX_WOXTLCViewItem* i = m_tree->GetTopItem(); i; i = m_tree->GetNextItem(i)) {
        CWoxOXUSyncDlgTreeViewItem* item = AsSyncItem(i);
        if (item && item->GetNode() && IsRememberedNode(*item->GetNode(), id, type)) {
            m_tree->SelectItem(item, TRUE, FALSE);
            return;
        }
    }
}

// ---- the waiting picture ----------------------------------------------------------------------

void CWoxOXUSyncDlg::StartAnimation() {
    // Counts the loads that want the picture, as reading the tree and filling the list can
    // overlap. Only the first starts the clock and the timer; the others just raise the count.
    if (m_loadsRunning++ > 0)
        return;
    m_step = 0;
    m_animationStart = GetTickCount();
    if (!m_timer)
        m_timer = SetTimer(kAnimationTimer, kAnimationTickMs, nullptr);
}

void CWoxOXUSyncDlg::StopAnimation() {
    // With two loads running, the first stop lowers the count to 1 and returns; the second reaches
    // 0 and takes the picture away. A call at 0 falls through and clears the state again without
    // going negative.
    if (m_loadsRunning > 0 && --m_loadsRunning > 0)
        return;
    m_step = -1;
    if (m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    if (m_media)
        m_media->RemoveWaitPicture();
}

void CWoxOXUSyncDlg::AnimationTick() {
    if (!m_media)
        return;
    // KillTimer does not take back a tick that is already queued, so one may still arrive after
    // the stop; it removes the picture instead of drawing it again.
    if (m_step < 0) {
        m_media->SetWaitPicture(nullptr, RGB(255, 0, 255), RGB(255, 255, 255), 1.0);
        return;
    }
    // The steps follow the clock: on a busy machine late ticks do not stretch the fade-in.
    const int elapsed = static_cast<int>((GetTickCount() - m_animationStart) / kAnimationTickMs);
    // At 260 ms the clock gives step 5; if the last drawn step was 2, the fade jumps from 2 to 5.
    // With ticks on time the step grows by at least one.
    m_step = std::max(m_step + 1, elapsed);
    m_media->SetWaitPicture(m_waitPicture.get(), RGB(255, 0, 255), RGB(255, 255, 255), WaitPictureOpacity(m_step));
    m_media->RedrawWaitPicture();
}

// ---- commands, messages and closing -----------------------------------------------------------

BOOL CWoxOXUSyncDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case IDC_SYNC_DOWNLOAD:
        StartDownload();
        return TRUE;
    case IDC_SYNC_SELECT_ALL:
        ToggleAll();
        return TRUE;
    case IDC_SYNC_CLOSE:
        // Cancelling before the end lets the workers begin to stop; WM_DESTROY then joins them.
        CancelJob();
        EndDialog(0);
        return TRUE;
    case IDC_SYNC_FOLDER:
        ChooseDownloadFolder();
        return TRUE;
    case IDC_TITLE_MAXIMIZE:
        ShowWindow(SW_MAXIMIZE);
        return TRUE;
    case IDC_TITLE_RESTORE:
        ShowWindow(SW_RESTORE);
        return TRUE;
    default:
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }
}

void CWoxOXUSyncDlg::OnCancel() {
    // Escape cancels a running job; the dialog stays.
    CancelJob();
}

LRESULT CWoxOXUSyncDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kMsgQueue:
        DrainQueue();
        return 0;
    case kMsgAsk: {
        // The question is asked without the lock, because its message loop may run for a long time
        // and cancelling must stay possible. The lock covers only the storing of the answer.
        const int answer = AnswerOverwriteQuestion();
        {
            std::lock_guard<std::mutex> g(m_askLock);
            m_answer = answer;
            m_answerReady = true;
        }
        m_asked.notify_all();
        return 0;
    }
    case kMsgProgress:
        ShowProgress();
        return 0;
    case kMsgMessage:
        ShowMessageByID(static_cast<UINT>(wParam), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    case WM_TIMER:
        if (wParam == kAnimationTimer) {
            AnimationTick();
            return 0;
        }
        break;
    case WM_CLOSE:
        CancelJob();
        EndDialog(0);
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = kSyncDlgMinTrackSize.cx;
        info->ptMinTrackSize.y = kSyncDlgMinTrackSize.cy;
        // Maximised, the dialog covers the screen's work area.
        RECT work{};
        if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left) {
            info->ptMaxPosition = {work.left, work.top};
            info->ptMaxSize = {work.right - work.left, work.bottom - work.top};
        }
        return 0;
    }
    case WM_SIZE:
    case WM_SYSCOMMAND: {
        // The base class handles the message first, so the label already has its new width when
        // the path is shortened for it.
        const LRESULT r = CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
        // However the size changed (the skin's title buttons, the window's own), the title shows
        // the button that undoes it.
        if (message == WM_SIZE && (wParam == SIZE_MAXIMIZED || wParam == SIZE_RESTORED))
            ShowTitleButtons(wParam == SIZE_MAXIMIZED);
        UpdateFolderLabel();
        return r;
    }
    case WM_DESTROY:
        // Done while the window and the lists still exist, so that the items can be deleted. The
        // destructor's later call finds the threads joined already.
        StopWorkers();
        break;
    default:
        break;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

// Safe order for the end of the workers: the three signals cover the tree reading, the download
// and the fill, the notification wakes a waiting overwrite question, and only then are the threads
// joined. A join before the signals would wait for the full jobs.
void CWoxOXUSyncDlg::StopWorkers() {
    m_closing = true;
    m_running = false;
    m_generation.fetch_add(1);
    m_asked.notify_all();
    for (std::thread* t : {&m_population, &m_loader, &m_download})
        if (t->joinable())
            t->join();
    {
        // Emptied after the joins, because a worker can post until its last moment. The remaining
        // entries may carry tokens of tree items that are deleted below.
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queue.clear();
        m_queuePosted = false;
    }
    if (m_timer && m_hWnd) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    m_step = -1;
    if (m_media && m_media->m_hWnd) {
        // The media rows go first, since they point to tree items. The lock is free by now, as the
        // download thread has been joined.
        std::lock_guard<std::mutex> g(m_listLock);
        m_media->DeleteAllItems();
    }
    if (m_tree && m_tree->m_hWnd)
        m_tree->DeleteAllItems();
    // These hold plain addresses of the items just deleted and must not outlive them.
    m_albumItems.clear();
    m_mediaItems.clear();
    m_currentAlbum = m_currentFolder = nullptr;
}

// The empty address and password make LogIn look for the stored account. Without a client the
// answer is -1, the same as after a failed log-in; a normal close gives 0. The host must live
// until the dialog is gone, as the dialog keeps only a plain pointer to it.
int RunAlbumSyncDialog(COrvelOxu* host, const char* address, HWND parent, std::string* lastFolder) {
    if (!host || !host->GetClient())
        return -1;
    CWoxOXUSyncDlg dialog(host->GetClient(), address, "", "", host, CWnd::FromHandle(parent));
    const INT_PTR result = dialog.DoModal();
    if (lastFolder)
        *lastFolder = dialog.GetLastDownloadFolder();
    return static_cast<int>(result);
}
