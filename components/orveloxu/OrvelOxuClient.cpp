// "orveloxu.dll": the online-service client. Its root object reports version 2.1, gives the
// product record of the service, runs the album upload, the service list and the other actions,
// and keeps the user's access data; everything goes to the one service of the installation data
// in the wire format of docs/OnlineService.md.
#include "orveloxu.h"

#include "OxuAccounts.h"
#include "OxuBrowser.h"
#include "OxuNews.h"
#include "OxuHttp.h"
#include "OxuSync.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kServiceAlbum = 2;

struct ServiceEntry {
    int id = 0;
    std::string key, name, registration, forgotten, terms, emailLabel;
    std::string address; // the service's own address for its links (may be empty)
    std::vector<std::pair<std::string, std::string>> parameters;
};

void Copy(char* field, size_t size, const std::string& text) {
    std::snprintf(field, size, "%s", text.c_str());
}

template <typename T> T* Query(IUnknown* from, REFIID id) {
    void* out = nullptr;
    if (!from || FAILED(from->QueryInterface(id, &out)))
        return nullptr;
    return static_cast<T*>(out);
}

std::string ExtensionOfRequest(int32_t type) {
    switch (type) {
    case 1:
        return ".jpg";
    case 2:
        return ".mp3";
    case 3:
        return ".wma";
    case 4:
        return ".wmv";
    case 11:
        return ".mp4";
    default:
        return "";
    }
}

class Client final : public IWoxOXU,
                     public IWoxOXUProductData,
                     public IWoxUserData,
                     public IWoxOXUUpload,
                     public IWoxOXULanguageList,
                     public IWoxOXUSync,
                     public IWoxOXUWebPage,
                     public IWoxOXUKnowledge {
public:
    Client() : connection_(oxu::ReadInstallationSettings()), album_(oxu::ReadInstallationSettings()) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown)
            *out = static_cast<IWoxOXU*>(this);
        else if (riid == IID_IWoxOXUProductData)
            *out = static_cast<IWoxOXUProductData*>(this);
        else if (riid == IID_IWoxUserData)
            *out = static_cast<IWoxUserData*>(this);
        else if (riid == IID_IWoxOXUUpload)
            *out = static_cast<IWoxOXUUpload*>(this);
        else if (riid == IID_IWoxOXULanguageList)
            *out = static_cast<IWoxOXULanguageList*>(this);
        else if (riid == IID_IWoxOXUSync)
            *out = static_cast<IWoxOXUSync*>(this);
        else if (riid == IID_IWoxOXUWebPage)
            *out = static_cast<IWoxOXUWebPage*>(this);
        else if (riid == IID_IWoxOXUKnowledge)
            *out = static_cast<IWoxOXUKnowledge*>(this);
        else if (riid == IID_IWoxOXUNewsFeed) {
            // The news source is an object of its own, with its own count and fetch thread.
            *out = oxu::NewNewsFeed(oxu::ReadInstallationSettings());
            return *out ? S_OK : E_OUTOFMEMORY;
        } else if (riid == IID_IWoxOXUBrowserHost) {
            // The embedded browser is an object of its own, with its own count.
            *out = oxu::NewBrowserHost(oxu::ReadInstallationSettings());
            return *out ? S_OK : E_OUTOFMEMORY;
        } else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(refs_.fetch_add(1) + 1); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = refs_.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // ---- root
    STDMETHODIMP GetVersionInfo(TOXUVersionInfo* info) override {
        if (!info)
            return E_POINTER;
        Copy(info->text, sizeof info->text, "orveloxu 2.1");
        info->major = 2;
        info->minor = 1;
        info->build = 0;
        info->revision = 0;
        return S_OK;
    }
    STDMETHODIMP RunAction(IUnknown* callback, int32_t action, uint32_t flags) override;
    STDMETHODIMP RootSlot5() override { return E_NOTIMPL; }
    STDMETHODIMP GetLanguageRecord(TOXULanguageRecord* record) override {
        if (!record)
            return E_POINTER;
        std::memset(record, 0, sizeof *record);
        return S_OK;
    }

    // ---- product data
    STDMETHODIMP ProductSlot3() override { return E_NOTIMPL; }
    STDMETHODIMP ProductSlot4() override { return E_NOTIMPL; }
    STDMETHODIMP GetProductRecord(int32_t mode, const void** record) override {
        if (!record)
            return E_POINTER;
        LoadProduct(mode);
        *record = product_;
        return S_OK;
    }
    STDMETHODIMP GetMenuRecord(TOXUMenuRecord* record) override {
        if (!record)
            return E_POINTER;
        record->size = sizeof *record;
        Copy(record->caption1, sizeof record->caption1, caption1_);
        Copy(record->caption2, sizeof record->caption2, caption2_);
        return S_OK;
    }

    // ---- user data
    STDMETHODIMP ReadAccount(IWoxUserDataCB* cb, TWoxAccountData* data, int32_t, const char* key, int32_t,
                             int32_t mode) override {
        if (!data || !key)
            return E_INVALIDARG;
        const auto accounts = oxu::LoadAccounts();
        const auto it = accounts.find(key);
        if (mode == 2 || it == accounts.end()) {
            if (mode != 2)
                return E_FAIL;
            return AskUser(cb, key, data) ? S_OK : E_FAIL;
        }
        Copy(data->email, sizeof data->email, it->second.email);
        Copy(data->password, sizeof data->password, it->second.password);
        Copy(data->nickname, sizeof data->nickname, it->second.nickname);
        return S_OK;
    }
    STDMETHODIMP DeleteAccount(IWoxUserDataCB*, const char* key) override {
        if (!key)
            return E_INVALIDARG;
        auto accounts = oxu::LoadAccounts();
        accounts.erase(key);
        return oxu::SaveAccounts(accounts) ? S_OK : E_FAIL;
    }
    STDMETHODIMP WriteAccount(IWoxUserDataCB*, const TWoxAccountData* data, const char* key) override {
        if (!data || !key || data->size != static_cast<int32_t>(sizeof(TWoxAccountData)))
            return E_INVALIDARG;
        auto accounts = oxu::LoadAccounts();
        oxu::Account& account = accounts[key];
        account.email.assign(data->email, strnlen(data->email, sizeof data->email));
        account.password.assign(data->password, strnlen(data->password, sizeof data->password));
        account.nickname.assign(data->nickname, strnlen(data->nickname, sizeof data->nickname));
        return oxu::SaveAccounts(accounts) ? S_OK : E_FAIL;
    }
    STDMETHODIMP GetServiceInfo(IWoxUserDataCB*, TWoxServiceInfo* info, const char* key) override {
        if (!info || !key)
            return E_INVALIDARG;
        LoadServices();
        for (const auto& s : services_)
            if (s.key == key) {
                Copy(info->registration, sizeof info->registration, s.registration);
                Copy(info->forgotten, sizeof info->forgotten, s.forgotten);
                Copy(info->name, sizeof info->name, s.name);
                Copy(info->terms, sizeof info->terms, s.terms);
                Copy(info->emailLabel, sizeof info->emailLabel, s.emailLabel);
                return S_OK;
            }
        return E_FAIL;
    }
    STDMETHODIMP GetServiceParameters(IWoxUserDataCB*, TWoxServiceParameters* parameters, int32_t,
                                      const char* key, int32_t, int32_t) override {
        if (!parameters)
            return E_INVALIDARG;
        parameters->count = 0;
        parameters->address[0] = '\0';
        if (!key)
            return S_OK;
        LoadServices();
        for (const auto& s : services_) {
            if (s.key != key)
                continue;
            Copy(parameters->address, sizeof parameters->address, s.address);
            for (const auto& [name, value] : s.parameters) {
                if (parameters->count >= 10)
                    break;
                TWoxServiceParameter& e = parameters->entries[parameters->count++];
                e.size = sizeof e;
                Copy(e.name, sizeof e.name, name);
                Copy(e.value, sizeof e.value, value);
            }
        }
        return S_OK;
    }
    STDMETHODIMP GetServiceKey(int32_t service, char* key, int32_t size) override {
        if (!key || size <= 0)
            return E_INVALIDARG;
        LoadServices();
        std::string text;
        for (const auto& s : services_)
            if (s.id == service)
                text = s.key;
        if (text.empty())
            text = "service-" + std::to_string(service);
        if (static_cast<int32_t>(text.size()) + 1 > size)
            return TYPE_E_BUFFERTOOSMALL;
        Copy(key, static_cast<size_t>(size), text);
        return S_OK;
    }

    // ---- communities
    STDMETHODIMP GetCommunities(IUnknown*, int32_t, TWoxCommunity* communities) override {
        if (!communities)
            return E_INVALIDARG;
        oxu::Element answer;
        if (!connection_.Get("/communities", &answer) || answer.name != "communities")
            return E_FAIL;
        size_t i = 0;
        for (const auto& c : answer.children) {
            if (c.name != "community" || i >= 10)
                continue;
            TWoxCommunity& out = communities[i++];
            Copy(out.name, sizeof out.name, c.Attr("name"));
            out.id = static_cast<int32_t>(c.Int("id"));
            communityService_[out.id] = static_cast<int32_t>(c.Int("service"));
            size_t k = 0;
            for (const auto& category : c.children)
                if (category.name == "category" && k < 100) {
                    Copy(out.categories[k].name, sizeof out.categories[k].name, category.Attr("name"));
                    out.categories[k].id = static_cast<int32_t>(category.Int("id"));
                    ++k;
                }
        }
        return S_OK;
    }
    STDMETHODIMP Upload(IUnknown* host, void*, TWoxUploadRequest* request) override;
    STDMETHODIMP FinishUpload(void*) override { return S_OK; }
    STDMETHODIMP GetCommunityService(int32_t community, int32_t* service) override {
        if (!service)
            return E_POINTER;
        const auto it = communityService_.find(community);
        if (it == communityService_.end())
            return E_FAIL;
        *service = it->second;
        return S_OK;
    }

    // ---- languages
    STDMETHODIMP GetLanguageName(int32_t, char*, int32_t) override { return E_FAIL; }

    // ---- the album service (the workers of the program's album dialog call from their threads)
    STDMETHODIMP Login(IWoxOXUCB_SyncInfo* cb, const char* address, const char* email,
                       const char* password) override {
        return album_.Login(cb, address, email, password);
    }
    STDMETHODIMP Logout() override { return album_.Logout(); }
    STDMETHODIMP GetFolderCount(int32_t* count) override { return album_.GetFolderCount(count); }
    STDMETHODIMP GetFolderInfo(int32_t number, TOXUFolderInfo* info) override {
        return album_.GetFolderInfo(number, info);
    }
    STDMETHODIMP GetAlbumMediaCount(int32_t album, int32_t* count) override {
        return album_.GetAlbumMediaCount(album, count);
    }
    STDMETHODIMP GetAlbumInfo(int32_t folder, int32_t number, TOXUAlbumInfo* info) override {
        return album_.GetAlbumInfo(folder, number, info);
    }
    STDMETHODIMP GetMediaInfo(int32_t album, int32_t number, TOXUMediaInfo* info) override {
        return album_.GetMediaInfo(album, number, info);
    }
    STDMETHODIMP SyncSlot10() override { return E_NOTIMPL; }
    STDMETHODIMP DownloadMedia(int32_t album, int32_t media, const char* folder, int32_t kind, char* written,
                               int32_t size) override {
        return album_.DownloadMedia(album, media, folder, kind, written, size);
    }
    STDMETHODIMP SyncSlot12() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot13() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot14() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot15() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot16() override { return E_NOTIMPL; }
    STDMETHODIMP RefreshMediaInfo(int32_t media, TOXUMediaInfo* info) override {
        return album_.RefreshMediaInfo(media, info);
    }
    STDMETHODIMP GetWebPageAddress(char* buffer, int32_t size) override {
        return album_.GetWebPageAddress(buffer, size);
    }
    STDMETHODIMP SyncSlot19() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot20() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot21() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot22() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot23() override { return E_NOTIMPL; }
    STDMETHODIMP OpenMediaStore() override { return album_.OpenMediaStore(); }

    // ---- service pages
    STDMETHODIMP OpenRegistration(const char* address, int32_t, int32_t) override {
        return album_.OpenRegistration(address);
    }
    STDMETHODIMP WebPageSlot4() override { return E_NOTIMPL; }
    STDMETHODIMP SendFile(const char* text, const char* file, IWoxUserDataCB*, int32_t, int32_t) override {
        return album_.SendFile(text, file);
    }
    STDMETHODIMP AskCommunity(int32_t mode, IWoxOXUCB_ApplicationInfo*, const char* question,
                              int32_t) override {
        return album_.AskCommunity(mode, question);
    }

private:
    void LoadProduct(int32_t mode);
    void LoadServices();
    bool AskUser(IWoxUserDataCB* cb, const char* key, TWoxAccountData* data);
    HRESULT LogIn(IUnknown* callback, std::string* token);
    HRESULT UploadAlbum(IUnknown* callback);
    void Status(IUnknown* callback, const std::string& text);

    std::atomic<LONG> refs_{1};
    oxu::Connection connection_;
    oxu::AlbumSession album_;
    uint8_t product_[kOxuProductRecordSize] = {};
    std::map<int32_t, TOXUExportRequest> requests_;
    std::string caption1_ = "Charger dans l'album en ligne...";
    std::string caption2_ = "Charger le son dans l'album en ligne...";
    std::vector<ServiceEntry> services_;
    bool servicesLoaded_ = false;
    std::map<int32_t, int32_t> communityService_;
};

// The product answers of the process, by mode, until the next service-list update: a program binds
// the client for every piece of work and should not ask the service each time.
struct ProductAnswer {
    bool loaded = false;
    oxu::Element answer;
};
std::mutex g_productLock;
std::map<int32_t, ProductAnswer> g_products;

void ForgetProducts() {
    std::lock_guard<std::mutex> g(g_productLock);
    g_products.clear();
}

void Client::LoadProduct(int32_t mode) {
    std::memset(product_, 0, sizeof product_);
    const int32_t size = kOxuProductRecordSize;
    std::memcpy(product_, &size, 4);
    std::vector<int32_t> types;
    requests_.clear();
    oxu::Element answer;
    bool have = false;
    {
        std::lock_guard<std::mutex> g(g_productLock);
        if (const auto it = g_products.find(mode); it != g_products.end() && it->second.loaded) {
            answer = it->second.answer;
            have = true;
        }
    }
    if (!have && connection_.Get("/product?mode=" + std::to_string(mode), &answer) &&
        answer.name == "product") {
        std::lock_guard<std::mutex> g(g_productLock);
        g_products[mode] = ProductAnswer{true, answer};
        have = true;
    }
    if (have) {
        for (const auto& e : answer.children) {
            if (e.name == "type" && types.size() < static_cast<size_t>(kOxuProductMaxTypes)) {
                types.push_back(static_cast<int32_t>(e.Int("code")));
            } else if (e.name == "menu") {
                if (!e.Attr("caption1").empty())
                    caption1_ = e.Attr("caption1");
                if (!e.Attr("caption2").empty())
                    caption2_ = e.Attr("caption2");
            } else if (e.name == "request") {
                TOXUExportRequest r{};
                r.size = sizeof r;
                r.type = static_cast<int32_t>(e.Int("type"));
                r.sizeClass = static_cast<int32_t>(e.Int("sizeclass"));
                r.minWidth = static_cast<int32_t>(e.Int("minwidth"));
                r.width = static_cast<int32_t>(e.Int("width"));
                r.minHeight = static_cast<int32_t>(e.Int("minheight"));
                r.height = static_cast<int32_t>(e.Int("height"));
                r.minBytes = static_cast<int32_t>(e.Int("minbytes"));
                r.maxBytes = static_cast<int32_t>(e.Int("maxbytes"));
                r.quality = static_cast<int32_t>(e.Int("quality"));
                r.audioBitRate = static_cast<int32_t>(e.Int("audiobitrate"));
                r.channels = static_cast<int32_t>(e.Int("channels"));
                r.sampleRate = static_cast<int32_t>(e.Int("samplerate"));
                r.frameRate = static_cast<int32_t>(e.Int("framerate"));
                r.videoBitRate = static_cast<int32_t>(e.Int("videobitrate"));
                r.aspect = std::strtod(e.Attr("aspect").c_str(), nullptr);
                requests_[static_cast<int32_t>(e.Int("item"))] = r;
            }
        }
    } else {
        // No answer from the service: the kinds every album takes, each sent as its own file.
        types = {1, 2, 4, 11};
    }
    const int32_t count = static_cast<int32_t>(types.size());
    std::memcpy(product_ + kOxuProductTypeCountOffset, &count, 4);
    std::memcpy(product_ + kOxuProductTypesOffset, types.data(), types.size() * 4);
}

void Client::LoadServices() {
    if (servicesLoaded_)
        return;
    oxu::Element answer;
    if (!connection_.Get("/services", &answer) || answer.name != "services")
        return;
    servicesLoaded_ = true;
    services_.clear();
    for (const auto& e : answer.children)
        if (e.name == "service") {
            ServiceEntry s;
            s.id = static_cast<int>(e.Int("id"));
            s.key = e.Attr("key");
            s.name = e.Attr("name");
            s.registration = e.Attr("registration");
            s.forgotten = e.Attr("forgotten");
            s.terms = e.Attr("terms");
            s.emailLabel = e.Attr("emaillabel");
            s.address = e.Attr("address");
            for (const auto& p : e.children)
                if (p.name == "parameter")
                    s.parameters.emplace_back(p.Attr("name"), p.Attr("value"));
            if (s.key.empty() || s.key.size() > 127 || s.key.find_first_of(" \t\n") != std::string::npos)
                continue;
            services_.push_back(s);
        }
}

bool Client::AskUser(IWoxUserDataCB* cb, const char* key, TWoxAccountData* data) {
    if (!cb)
        return false;
    TWoxServiceInfo info{};
    info.size = sizeof info;
    GetServiceInfo(cb, &info, key);
    TWoxAccountData typed{};
    typed.size = sizeof typed;
    int32_t save = 0;
    if (cb->QueryUserData(&typed, &save, &info) != S_OK)
        return false;
    *data = typed;
    if (save)
        WriteAccount(cb, &typed, key);
    std::memset(&typed, 0, sizeof typed);
    return true;
}

void Client::Status(IUnknown* callback, const std::string& text) {
    if (auto* status = Query<IWoxOXUCB_ActionStatusInfo>(callback, IID_IWoxOXUCB_ActionStatusInfo)) {
        status->SetStatusLine(text.c_str());
        status->Release();
    }
}

HRESULT Client::LogIn(IUnknown* callback, std::string* token) {
    // A service that cannot be reached (or does not prove who it is) is told as such: the user is
    // not asked for access data that could go nowhere.
    LoadServices();
    if (!servicesLoaded_) {
        Status(callback, "Le service en ligne ne répond pas : " + connection_.LastError());
        return E_FAIL;
    }
    char key[128] = {};
    if (FAILED(GetServiceKey(kServiceAlbum, key, sizeof key)))
        return E_FAIL;
    auto* cb = Query<IWoxUserDataCB>(callback, IID_IWoxUserDataCB);
    TWoxAccountData data{};
    data.size = sizeof data;
    HRESULT result = E_FAIL;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool have =
            attempt == 0 && ReadAccount(cb, &data, 0, key, 0, 1) == S_OK && data.email[0] && data.password[0];
        if (!have && !AskUser(cb, key, &data)) {
            result = OXU_RESULT_CANCELLED;
            break;
        }
        oxu::Element answer;
        const bool sent = connection_.PostForm(
            "/login", {{"key", key}, {"email", data.email}, {"password", data.password}}, &answer);
        if (!sent) {
            Status(callback, "Le service en ligne ne répond pas : " + connection_.LastError());
            result = E_FAIL;
            break;
        }
        if (answer.name == "login" && answer.Attr("ok") == "1" && !answer.Attr("token").empty()) {
            *token = answer.Attr("token");
            result = S_OK;
            break;
        }
        Status(callback, "Connexion refusée : " + answer.Attr("message"));
    }
    std::memset(&data, 0, sizeof data);
    if (cb)
        cb->Release();
    return result;
}

struct ProgressContext {
    IWoxOXUCB_ActionStatusInfo* status;
    int32_t done, total;
    int32_t shown = -1; // the percentage the host was told last
};

// The host hears each new percentage once (and answers whether to go on): a large file's many
// blocks do not each redraw its progress.
bool StepProgress(void* context, int64_t sent, int64_t total) {
    auto* p = static_cast<ProgressContext*>(context);
    if (!p->status)
        return true;
    const double part = total > 0 ? static_cast<double>(sent) / static_cast<double>(total) : 1.0;
    const int32_t value = static_cast<int32_t>(100.0 * (p->done + part) / std::max(p->total, 1));
    if (value == p->shown)
        return true;
    p->shown = value;
    return p->status->Step(value) == S_OK;
}

HRESULT Client::UploadAlbum(IUnknown* callback) {
    auto* album = Query<IWoxOXUCB_AlbumEx>(callback, IID_IWoxOXUCB_AlbumEx);
    if (!album)
        return E_FAIL;
    std::string token;
    HRESULT result = LogIn(callback, &token);
    if (result != S_OK) {
        album->Release();
        return result;
    }
    int32_t albums = 0;
    album->GetAlbumCount(&albums);
    int32_t total = 0;
    for (int32_t a = 0; a < albums; ++a) {
        int32_t n = 0;
        album->GetItemCount(a, &n);
        total += n;
    }
    ProgressContext progress{Query<IWoxOXUCB_ActionStatusInfo>(callback, IID_IWoxOXUCB_ActionStatusInfo), 0,
                             total};
    if (progress.status)
        progress.status->OpenProgress(0);
    for (int32_t a = 0; a < albums && result == S_OK; ++a) {
        char albumName[512] = {};
        int32_t size = sizeof albumName;
        if (album->GetAlbumName(a, albumName, &size) != S_OK)
            continue;
        int32_t items = 0;
        album->GetItemCount(a, &items);
        for (int32_t i = 0; i < items && result == S_OK; ++i, ++progress.done) {
            int32_t type = 0;
            int32_t typeSize = 4;
            album->GetItemProperty(a, i, 8, &type, &typeSize);
            char title[512] = {};
            int32_t titleSize = sizeof title;
            album->GetItemProperty(a, i, 0, title, &titleSize);
            TOXUExportRequest request{};
            request.size = sizeof request;
            if (const auto it = requests_.find(type); it != requests_.end())
                request = it->second;
            std::string name = title;
            if (request.type != 0 && request.type != 1) {
                const size_t dot = name.rfind('.');
                name = (dot == std::string::npos ? name : name.substr(0, dot)) +
                       ExtensionOfRequest(request.type);
            }
            TOXUExportResult exported{};
            const HRESULT hr = album->ExportItemToFile(a, i, &request, name.c_str(), name.c_str(), &exported);
            if (hr != S_OK) {
                Status(callback, "Élément non exporté : " + name);
                result = E_FAIL;
                break;
            }
            const std::string path = "/upload?token=" + oxu::Escape(token) +
                                     "&album=" + oxu::Escape(albumName) + "&title=" + oxu::Escape(name) +
                                     "&type=" + std::to_string(request.type);
            oxu::Element answer;
            bool sent = false;
            bool cancelled = false;
            if (exported.part.pData) {
                sent = connection_.PutBlock(path, exported.part.pData,
                                            static_cast<size_t>(exported.part.nDataSize), &answer);
                album->FreeBuffer(exported.part.pData);
            } else if (exported.szPath[0]) {
                sent =
                    connection_.PutFile(path, exported.szPath, &answer, &StepProgress, &progress, &cancelled);
            }
            if (cancelled) {
                result = OXU_RESULT_CANCELLED;
                break;
            }
            if (!sent || answer.name != "upload" || answer.Attr("ok") != "1") {
                Status(callback, "Échec du chargement : " + connection_.LastError());
                result = E_FAIL;
                break;
            }
            if (!StepProgress(&progress, 1, 1)) {
                result = OXU_RESULT_CANCELLED;
                break;
            }
        }
    }
    if (progress.status) {
        progress.status->CloseStatusProgress();
        progress.status->Release();
    }
    album->Release();
    return result;
}

HRESULT Client::RunAction(IUnknown* callback, int32_t action, uint32_t flags) {
    if (flags == kOxuFlagImpersonations) {
        // No impersonations at this service: the list is emptied.
        if (auto* imp = Query<IWoxOXUCB_Impersonation>(callback, IID_IWoxOXUCB_Impersonation)) {
            imp->SetMandators(nullptr, 0, 0);
            imp->Release();
        }
        return S_OK;
    }
    switch (action) {
    case kOxuActionAlbumExport:
    case kOxuActionSecondService:
        if (flags & kOxuFlagSilentProbe)
            return connection_.Usable() ? S_OK : E_FAIL;
        return UploadAlbum(callback);
    case kOxuActionServiceList: {
        if (flags & kOxuFlagSilentProbe)
            return connection_.Usable() ? S_OK : E_FAIL;
        servicesLoaded_ = false;
        ForgetProducts();
        LoadServices();
        return servicesLoaded_ ? S_OK : E_FAIL;
    }
    default:
        // The silent probe of any mode asks whether the service can be reached at all.
        if (flags & kOxuFlagSilentProbe)
            return connection_.Usable() ? S_OK : E_FAIL;
        return E_NOTIMPL;
    }
}

HRESULT Client::Upload(IUnknown* host, void*, TWoxUploadRequest* request) {
    if (!request || request->size != static_cast<int32_t>(sizeof(TWoxUploadRequest)) || !request->path[0])
        return E_INVALIDARG;
    std::string token;
    const HRESULT login = LogIn(host, &token);
    if (login != S_OK)
        return login;
    auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
    const std::string path =
        "/community?token=" + oxu::Escape(token) + "&community=" + std::to_string(request->community) +
        "&category=" + std::to_string(request->category) +
        "&private=" + std::to_string(request->isPrivate ? 1 : 0) +
        "&title=" + oxu::Escape(text(request->title, sizeof request->title)) +
        "&description=" + oxu::Escape(text(request->description, sizeof request->description)) +
        "&keywords=" + oxu::Escape(text(request->keywords, sizeof request->keywords));
    oxu::Element answer;
    const bool sent = connection_.PutFile(path, text(request->path, sizeof request->path), &answer, nullptr,
                                          nullptr, nullptr);
    return sent && answer.Attr("ok") == "1" ? S_OK : E_FAIL;
}

} // namespace

extern "C" __attribute__((visibility("default"))) IUnknown* CreateOXUInstance() {
    return static_cast<IWoxOXU*>(new Client());
}
