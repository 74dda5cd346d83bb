#include "online/ServiceLinks.h"

#include "core/ServiceSeams.h"

#include "online/OnlineUrl.h"
#include "online/OrvelOxu.h"
#include "online/album/AlbumSyncDialog.h"
#include "online/album/ServiceDialogs.h"

#include "core/AppServices.h"
#include "core/InfoZip.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "shell/InstallationData.h"
#include "shell/UsageCounters.h"

#include <shellapi.h>

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// The maker's home page: registration's address when the installation names none.
constexpr char kHomePage[] = "https://www.orvel.example/";

// Set at start-up.
std::atomic<void (*)(const char*)> g_showFolder{nullptr};

void Count(const char* key) {
    if (!key)
        return;
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(key, "ONLINE_SERVICES", 0, 1, 1);
}

template <typename T> T* Interface(COrvelOxu& host, REFIID id) {
    void* out = nullptr;
    if (!host.GetClient() || FAILED(host.GetClient()->QueryInterface(id, &out)))
        return nullptr;
    return static_cast<T*>(out);
}

template <typename T> struct Held {
    T* p;
    ~Held() {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

CString InstallationText(const char* key, const char* defaultValue) {
    return ProfileReadString(REDIRECT_LOCATION_OTHER, "WEB", key, defaultValue);
}

struct LinkKeys {
    int32_t service;
    const char* link;
    const char* usage;
};
constexpr LinkKeys kLinks[] = {
    {6, "WebsiteServiceLink", "OpenWebsiteServiceLink"}, {8, "BlogServiceLink", "OpenBlogServiceLink"},
    {10, "myPESKLink", "OpenMyPESKLink"},                {11, "BYXLink", "OpenBYXLink"},
    {12, "PhotoBookLink", "OpenPhotoBookLink"},          {13, "PodcastServiceLink", "OpenPodcastServiceLink"},
    {14, "MusicShopLink", "OpenMusicShopLink"},
};

} // namespace

CString AlbumSyncAddress() {
    const CString user = CAppServices::ReadSettingString("WEB", "SyncURL", "");
    if (!user.IsEmpty())
        return user;
    // Without an address of the installation the client takes its own service's album.
    return InstallationText("SyncURL", "");
}

const char* ServiceLinkKey(int32_t service) {
    for (const auto& l : kLinks)
        if (l.service == service)
            return l.link;
    return nullptr;
}

const char* ServiceLinkUsageKey(int32_t service) {
    for (const auto& l : kLinks)
        if (l.service == service)
            return l.usage;
    return nullptr;
}

std::string BuildServiceLinkAddress(const std::string& defaultAddress, const TWoxServiceParameters& parameters) {
    const std::string replacement(parameters.address, strnlen(parameters.address, sizeof parameters.address));
    std::string address = replacement.empty() ? defaultAddress : replacement;
    if (address.empty())
        return {};
    const int count = std::clamp<int32_t>(parameters.count, 0, 10);
    for (int i = 0; i < count; ++i) {
        const TWoxServiceParameter& p = parameters.entries[i];
        const std::string name(p.name, strnlen(p.name, sizeof p.name));
        const std::string value(p.value, strnlen(p.value, sizeof p.value));
        address = static_cast<const char*>(AppendUrlParameter(address.c_str(), name.c_str(), value.c_str()));
    }
    return address;
}

bool GetServiceLogin(COrvelOxu& host, int32_t service, TWoxAccountData* account, TWoxServiceParameters* parameters) {
    Held<IWoxUserData> user{Interface<IWoxUserData>(host, IID_IWoxUserData)};
    if (!user || !account || !parameters)
        return false;
    char key[128] = {};
    IWoxUserDataCB* cb = static_cast<IWoxUserDataCB*>(&host);
    return SUCCEEDED(user->GetServiceKey(service, key, sizeof key)) &&
           SUCCEEDED(user->ReadAccount(cb, account, 0, key, 0, 0)) &&
           SUCCEEDED(user->GetServiceParameters(cb, parameters, 0, key, 0, 1));
}

void OpenOnlineMediaStore() {
    COrvelOxu host(0);
    Held<IWoxOXUSync> sync{host.IsInstalled() ? Interface<IWoxOXUSync>(host, IID_IWoxOXUSync) : nullptr};
    if (sync) {
        TWoxAccountData account{};
        account.size = sizeof account;
        TWoxServiceParameters parameters{};
        parameters.size = sizeof parameters;
        if (GetServiceLogin(host, 2, &account, &parameters)) {
            account.email[sizeof account.email - 1] = 0;
            account.password[sizeof account.password - 1] = 0;
            parameters.address[sizeof parameters.address - 1] = 0;
            CString address = parameters.address[0] ? CString(parameters.address) : AlbumSyncAddress();
            if (SUCCEEDED(sync->Login(static_cast<IWoxOXUCB_SyncInfo*>(&host), address, account.email,
                                      account.password)) &&
                SUCCEEDED(sync->OpenMediaStore()))
                sync->Logout();
        }
        std::memset(&account, 0, sizeof account);
    }
    Count("OnOpenOnlineMedienManager");
}

void RegisterService(const char* address) {
    const CString target = address && *address ? CString(address) : InstallationText("OXURegisterURL", kHomePage);
    COrvelOxu host(0);
    if (!host.IsInstalled())
        return;
    if (Held<IWoxOXUWebPage> page{Interface<IWoxOXUWebPage>(host, IID_IWoxOXUWebPage)})
        page->OpenRegistration(target, 0, 3);
}

bool SendFileToService(const char* file, const char* text, const char* successText, const char* failureText) {
    if (!file || !*file || !text || !*text)
        return false;
    COrvelOxu host(0);
    bool sent = false;
    if (host.IsInstalled())
        if (Held<IWoxOXUWebPage> page{Interface<IWoxOXUWebPage>(host, IID_IWoxOXUWebPage)})
            sent = SUCCEEDED(page->SendFile(text, file, static_cast<IWoxUserDataCB*>(&host), 0, 3));
    if (!sent) {
        if (failureText && *failureText)
            ShowMessage(failureText, MB_OK | MB_ICONEXCLAMATION);
    } else if (successText && *successText) {
        ShowNoticeOnce(successText, 2719, TRUE, "oxu", 3929, nullptr, MB_ICONINFORMATION);
    }
    return sent;
}

void OpenAlbumSyncDialog() {
    COrvelOxu host(0);
    if (host.IsInstalled()) {
        const CString address = AlbumSyncAddress();
        std::string folder;
        RunAlbumSyncDialog(&host, address, GetMainFrameHwnd(), &folder);
        if (!folder.empty())
            if (void (*show)(const char*) = g_showFolder.load())
                show(folder.c_str());
    }
    Count("OpenOXU-XML-API-Dialog");
}

void OpenMyWebPage() {
    CWoxOXUMyWebpageDlg dialog(nullptr);
    dialog.DoModal();
    Count("OpenMyWebPage");
}

void OpenKnowledgeBase(int32_t mode) {
    std::string question;
    if (mode == 1) {
        CWoxKnowledgeDialog dialog(CWnd::FromHandle(GetMainFrameHwnd()));
        if (dialog.DoModal() != IDOK || dialog.GetQuestion().empty())
            return;
        question = dialog.GetQuestion();
    }
    COrvelOxu host(0);
    if (host.IsInstalled())
        if (Held<IWoxOXUKnowledge> knowledge{Interface<IWoxOXUKnowledge>(host, IID_IWoxOXUKnowledge)})
            knowledge->AskCommunity(mode, static_cast<IWoxOXUCB_ApplicationInfo*>(&host), question.c_str(), 0);
    Count("OpenKnowledgeBase");
}

void OpenServiceLink(int32_t service) {
    COrvelOxu host(0);
    Held<IWoxUserData> user{host.IsInstalled() ? Interface<IWoxUserData>(host, IID_IWoxUserData) : nullptr};
    if (!user)
        return;
    Count(ServiceLinkUsageKey(service));
    CString defaultAddress;
    if (const char* key = ServiceLinkKey(service))
        defaultAddress = InstallationText(key, "");
    TWoxServiceParameters parameters{};
    parameters.size = sizeof parameters;
    for (auto& e : parameters.entries)
        e.size = sizeof e;
    char key[128] = {};
    if (FAILED(user->GetServiceKey(service, key, sizeof key)) ||
        FAILED(user->GetServiceParameters(static_cast<IWoxUserDataCB*>(&host), &parameters, 0, key, 0, 0)))
        return;
    const std::string address = BuildServiceLinkAddress(static_cast<const char*>(defaultAddress), parameters);
    if (address.empty())
        return;
    std::string checked;
    // Only web addresses reach the shell.
    if (!NormaliseWebAddress(address.c_str(), &checked))
        return;
    ShellExecuteA(GetMainFrameHwnd(), "Open", checked.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

bool SendCrashReport(const char* reportPath) {
    if (!reportPath || !*reportPath)
        return false;
    const std::string report(reportPath);
    const size_t slash = report.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string folder = report.substr(0, slash);
    const std::string name = report.substr(slash + 1);
    const std::string archive = folder + "/CrashLog.zip";
    bool zipped = false;
    {
        CInfoZip zip;
        if (zip.LoadZipDll()) {
            char here[4096] = "";
            const bool haveHere = ::getcwd(here, sizeof here) != nullptr;
            ::unlink(archive.c_str());
            if (::chdir(folder.c_str()) == 0) {
                const char* files[] = {name.c_str()};
                zipped = zip.ZipFiles(archive.c_str(), files, 1) != FALSE;
                if (haveHere && ::chdir(here) != 0)
                    zipped = false;
            }
            zip.UnloadZipDll();
        }
    }
    if (!zipped)
        return false;
    return SendFileToService(archive.c_str(), "Crash.log", LoadResString(9296), LoadResString(9300));
}

bool ShowFolderInExplorer(const char* folder) {
    void (*show)(const char*) = g_showFolder.load();
    if (!show || !folder || !*folder)
        return false;
    show(folder);
    return true;
}

void SetAlbumFolderShower(void (*show)(const char* folder)) {
    NoteServiceSeam("SetAlbumFolderShower", show != nullptr);
    g_showFolder.store(show);
}
