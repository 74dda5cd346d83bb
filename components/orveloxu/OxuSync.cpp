#include "OxuSync.h"

#include <shellapi.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace oxu {

namespace {

// The largest file the album service hands out (4 GiB) and the largest thumbnail (8 MiB).
constexpr int64_t kMaxFileBytes = int64_t(4) << 30;
constexpr int64_t kMaxThumbnailBytes = int64_t(8) << 20;

void Copy(char* field, size_t size, const std::string& text) {
    // Cut inside the field, never inside a UTF-8 sequence.
    size_t n = std::min(text.size(), size - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

int32_t Int32(const Element& e, const char* key) {
    const int64_t v = e.Int(key);
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A file name of the service as one component of ours (no separators, no dot names).
std::string SafeName(const std::string& name) {
    std::string out;
    for (unsigned char c : name)
        out += (c < 32 || c == '/' || c == '\\' || c == 127) ? '-' : static_cast<char>(c);
    if (out.find_first_not_of('.') == std::string::npos)
        out = "media";
    return out;
}

struct ProgressContext {
    IWoxOXUCB_SyncInfo* cb;
};

bool Progress(void* context, int64_t done, int64_t total) {
    auto* p = static_cast<ProgressContext*>(context);
    if (!p->cb)
        return true;
    if (p->cb->CanContinue() != S_OK)
        return false;
    if (total > 0 && done <= total &&
        p->cb->OnProgress(static_cast<uint64_t>(done), static_cast<uint64_t>(total)) != S_OK)
        return false;
    return true;
}

} // namespace

bool OpenPage(const std::string& address) {
    if (address.compare(0, 8, "https://") != 0 && address.compare(0, 7, "http://") != 0)
        return false;
    for (unsigned char c : address)
        if (c <= 32 || c == 127)
            return false;
    const HINSTANCE result =
        ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

AlbumSession::AlbumSession(Settings settings) : settings_(std::move(settings)) {}

AlbumSession::~AlbumSession() {
    if (callback_)
        callback_->Release();
}

HRESULT AlbumSession::Login(IWoxOXUCB_SyncInfo* cb, const char* address, const char* email,
                            const char* password) {
    if (!email || !password || !*email || !*password)
        return E_INVALIDARG;
    Settings album = settings_;
    std::string base = address ? address : "";
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // Without an album address of its own the album lives below the service.
    album.base = IsAllowedBase(base) ? base : settings_.base + "/xml";
    Connection connection(album);
    Element answer;
    if (!connection.PostForm("/login", {{"key", "album"}, {"email", email}, {"password", password}}, &answer))
        return E_FAIL;
    if (answer.name != "login" || answer.Attr("ok") != "1" || answer.Attr("token").empty())
        return E_ACCESSDENIED;
    std::lock_guard<std::mutex> g(lock_);
    album_ = album;
    token_ = answer.Attr("token");
    if (callback_)
        callback_->Release();
    callback_ = cb;
    if (callback_)
        callback_->AddRef();
    foldersLoaded_ = false;
    folders_.clear();
    albums_.clear();
    media_.clear();
    return S_OK;
}

HRESULT AlbumSession::Logout() {
    std::lock_guard<std::mutex> g(lock_);
    token_.clear();
    if (callback_)
        callback_->Release();
    callback_ = nullptr;
    return S_OK;
}

bool AlbumSession::FetchRows(const char* list, const std::string& query, const char* row,
                             const std::function<void(const Element&)>& take) {
    if (token_.empty())
        return false;
    Connection connection(album_);
    Element answer;
    if (!connection.Get("/" + std::string(list) + "?token=" + Escape(token_) + query, &answer) ||
        answer.name != list)
        return false;
    for (const Element& e : answer.children)
        if (e.name == row)
            take(e);
    return true;
}

bool AlbumSession::LoadFolders() {
    if (foldersLoaded_)
        return true;
    std::vector<FolderEntry> read;
    if (!FetchRows("folders", "", "folder", [&read](const Element& e) {
            read.push_back({Int32(e, "id"), Int32(e, "albums"), e.Attr("name"), e.Attr("description")});
        }))
        return false;
    folders_ = std::move(read);
    foldersLoaded_ = true;
    return true;
}

bool AlbumSession::LoadAlbums(int32_t folder) {
    if (albums_.count(folder))
        return true;
    std::vector<AlbumEntry> read;
    if (!FetchRows("albums", "&folder=" + std::to_string(folder), "album", [&read, folder](const Element& e) {
            read.push_back({Int32(e, "id"), folder, Int32(e, "media"), e.Attr("name"), e.Attr("description")});
        }))
        return false;
    albums_[folder] = std::move(read);
    return true;
}

bool AlbumSession::LoadMedia(int32_t album) {
    if (media_.count(album))
        return true;
    std::vector<MediaEntry> read;
    if (!FetchRows("media", "&album=" + std::to_string(album), "item", [&read](const Element& e) {
            MediaEntry m;
            m.id = Int32(e, "id");
            m.kind = Int32(e, "kind");
            m.size = e.Int("size");
            m.modified = e.Int("modified");
            m.name = e.Attr("name");
            m.description = e.Attr("description");
            read.push_back(std::move(m));
        }))
        return false;
    media_[album] = std::move(read);
    return true;
}

void AlbumSession::Fill(const MediaEntry& m, TOXUMediaInfo* info) {
    Copy(info->name, sizeof info->name, m.name);
    Copy(info->description, sizeof info->description, m.description);
    info->id = m.id;
    info->kind = m.kind;
    info->modified = m.modified;
    info->fileSize = m.size;
}

HRESULT AlbumSession::GetFolderCount(int32_t* count) {
    if (!count)
        return E_POINTER;
    std::lock_guard<std::mutex> g(lock_);
    if (!LoadFolders())
        return E_FAIL;
    *count = static_cast<int32_t>(folders_.size());
    return S_OK;
}

HRESULT AlbumSession::GetFolderInfo(int32_t number, TOXUFolderInfo* info) {
    if (!info)
        return E_POINTER;
    std::lock_guard<std::mutex> g(lock_);
    if (!LoadFolders() || number < 1 || number > static_cast<int32_t>(folders_.size()))
        return E_FAIL;
    const FolderEntry& f = folders_[static_cast<size_t>(number - 1)];
    Copy(info->name, sizeof info->name, f.name);
    Copy(info->description, sizeof info->description, f.description);
    info->id = f.id;
    info->albumCount = f.albumCount;
    return S_OK;
}

HRESULT AlbumSession::GetAlbumMediaCount(int32_t album, int32_t* count) {
    if (!count)
        return E_POINTER;
    std::lock_guard<std::mutex> g(lock_);
    if (!LoadMedia(album))
        return E_FAIL;
    *count = static_cast<int32_t>(media_[album].size());
    return S_OK;
}

HRESULT AlbumSession::GetAlbumInfo(int32_t folder, int32_t number, TOXUAlbumInfo* info) {
    if (!info)
        return E_POINTER;
    std::lock_guard<std::mutex> g(lock_);
    if (!LoadAlbums(folder))
        return E_FAIL;
    const auto& list = albums_[folder];
    if (number < 1 || number > static_cast<int32_t>(list.size()))
        return E_FAIL;
    const AlbumEntry& a = list[static_cast<size_t>(number - 1)];
    Copy(info->name, sizeof info->name, a.name);
    Copy(info->description, sizeof info->description, a.description);
    info->id = a.id;
    info->folder = a.folder;
    info->mediaCount = a.mediaCount;
    return S_OK;
}

HRESULT AlbumSession::GetMediaInfo(int32_t album, int32_t number, TOXUMediaInfo* info) {
    if (!info)
        return E_POINTER;
    std::lock_guard<std::mutex> g(lock_);
    if (!LoadMedia(album))
        return E_FAIL;
    const auto& list = media_[album];
    if (number < 1 || number > static_cast<int32_t>(list.size()))
        return E_FAIL;
    Fill(list[static_cast<size_t>(number - 1)], info);
    return S_OK;
}

const AlbumSession::MediaEntry* AlbumSession::FindMedia(int32_t media, int32_t* album) {
    for (const auto& [id, list] : media_)
        for (const MediaEntry& m : list)
            if (m.id == media) {
                if (album)
                    *album = id;
                return &m;
            }
    return nullptr;
}

HRESULT AlbumSession::RefreshMediaInfo(int32_t media, TOXUMediaInfo* info) {
    if (!info)
        return E_POINTER;
    std::lock_guard<std::mutex> g(lock_);
    const MediaEntry* m = FindMedia(media, nullptr);
    if (!m)
        return E_FAIL;
    Fill(*m, info);
    return S_OK;
}

HRESULT AlbumSession::DownloadMedia(int32_t album, int32_t media, const char* folder, int32_t kind,
                                    char* written, int32_t size) {
    if (!folder || !*folder || !written || size <= 0 ||
        (kind != kOxuDownloadThumbnail && kind != kOxuDownloadFile))
        return E_INVALIDARG;
    std::string target(folder);
    if (target.back() != '/')
        target += '/';
    Settings album_settings;
    std::string token;
    std::string name;
    IWoxOXUCB_SyncInfo* cb = nullptr;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (token_.empty())
            return E_FAIL;
        const MediaEntry* m = FindMedia(media, nullptr);
        name = m ? m->name : "media-" + std::to_string(media);
        album_settings = album_;
        token = token_;
        cb = callback_;
        if (cb)
            cb->AddRef();
    }
    if (kind == kOxuDownloadThumbnail) {
        target += "oxu-thumb-" + std::to_string(album) + "-" + std::to_string(media) + ".jpg";
    } else {
        // The path the caller asks for when it lies in the folder; otherwise the media's name.
        const std::string asked(written, strnlen(written, static_cast<size_t>(size)));
        const size_t slash = asked.rfind('/');
        if (slash != std::string::npos && asked.substr(0, slash + 1) == target && slash + 1 < asked.size())
            target = asked;
        else
            target += SafeName(name);
    }
    if (static_cast<int32_t>(target.size()) + 1 > size) {
        if (cb)
            cb->Release();
        return E_INVALIDARG;
    }
    ProgressContext progress{kind == kOxuDownloadFile ? cb : nullptr};
    Connection connection(album_settings);
    const bool ok = connection.Download(
        "/file?token=" + Escape(token) + "&album=" + std::to_string(album) +
            "&media=" + std::to_string(media) + "&kind=" + std::to_string(kind),
        target, &Progress, &progress, kind == kOxuDownloadFile ? kMaxFileBytes : kMaxThumbnailBytes);
    if (cb)
        cb->Release();
    if (!ok)
        return E_FAIL;
    std::snprintf(written, static_cast<size_t>(size), "%s", target.c_str());
    return S_OK;
}

HRESULT AlbumSession::GetWebPageAddress(char* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return E_INVALIDARG;
    Settings album;
    std::string token;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (token_.empty())
            return E_FAIL;
        album = album_;
        token = token_;
    }
    Connection connection(album);
    Element answer;
    if (!connection.Get("/webpage?token=" + Escape(token), &answer) || answer.name != "webpage")
        return E_FAIL;
    const std::string address = answer.Attr("address");
    if (address.empty() || static_cast<int32_t>(address.size()) + 1 > size)
        return E_FAIL;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", address.c_str());
    return S_OK;
}

HRESULT AlbumSession::OpenMediaStore() {
    Settings album;
    std::string token;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (token_.empty())
            return E_FAIL;
        album = album_;
        token = token_;
    }
    Connection connection(album);
    Element answer;
    if (!connection.Get("/store?token=" + Escape(token), &answer) || answer.name != "store")
        return E_FAIL;
    return OpenPage(answer.Attr("address")) ? S_OK : E_FAIL;
}

HRESULT AlbumSession::OpenRegistration(const char* address) {
    return address && OpenPage(address) ? S_OK : E_FAIL;
}

HRESULT AlbumSession::SendFile(const char* text, const char* file) {
    if (!text || !file || !*text || !*file)
        return E_INVALIDARG;
    const std::string path(file);
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Connection connection(settings_);
    Element answer;
    if (!connection.PutFile("/report?name=" + Escape(name) + "&text=" + Escape(text), path, &answer, nullptr,
                            nullptr, nullptr))
        return E_FAIL;
    return answer.name == "upload" && answer.Attr("ok") == "1" ? S_OK : E_FAIL;
}

HRESULT AlbumSession::AskCommunity(int32_t mode, const char* question) {
    Connection connection(settings_);
    Element answer;
    if (!connection.Get("/knowledge?mode=" + std::to_string(mode) + "&q=" + Escape(question ? question : ""),
                        &answer) ||
        answer.name != "knowledge")
        return E_FAIL;
    return OpenPage(answer.Attr("address")) ? S_OK : E_FAIL;
}

} // namespace oxu
