// The client's album service (IWoxOXUSync): the log-in at the album address, the folder tree read
// once per level and kept, the downloads of thumbnails and files written to a temporary name and
// renamed when complete, with the program's progress callbacks on the calling thread; the web
// page and media store addresses; and the service pages of IWoxOXUWebPage and IWoxOXUKnowledge.
#pragma once

#include "OxuHttp.h"
#include "orveloxu.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace oxu {

class AlbumSession {
public:
    explicit AlbumSession(Settings settings);
    ~AlbumSession();

    HRESULT Login(IWoxOXUCB_SyncInfo* cb, const char* address, const char* email, const char* password);
    HRESULT Logout();
    HRESULT GetFolderCount(int32_t* count);
    HRESULT GetFolderInfo(int32_t number, TOXUFolderInfo* info);
    HRESULT GetAlbumMediaCount(int32_t album, int32_t* count);
    HRESULT GetAlbumInfo(int32_t folder, int32_t number, TOXUAlbumInfo* info);
    HRESULT GetMediaInfo(int32_t album, int32_t number, TOXUMediaInfo* info);
    HRESULT DownloadMedia(int32_t album, int32_t media, const char* folder, int32_t kind, char* written,
                          int32_t size);
    HRESULT RefreshMediaInfo(int32_t media, TOXUMediaInfo* info);
    HRESULT GetWebPageAddress(char* buffer, int32_t size);
    HRESULT OpenMediaStore();

    // Pages of the service: an address opened in the browser (http and https only), a file sent
    // with its text, and a question for the knowledge community.
    HRESULT OpenRegistration(const char* address);
    HRESULT SendFile(const char* text, const char* file);
    HRESULT AskCommunity(int32_t mode, const char* question);

private:
    struct MediaEntry {
        int32_t id = 0, kind = 0;
        int64_t size = 0, modified = 0;
        std::string name, description;
    };
    struct AlbumEntry {
        int32_t id = 0, folder = 0, mediaCount = 0;
        std::string name, description;
    };
    struct FolderEntry {
        int32_t id = 0, albumCount = 0;
        std::string name, description;
    };
    // One listing of the album service ("/<list>?token=...<query>", answered by an element named
    // list): each child named row goes to take. False without a log-in or for another answer.
    bool FetchRows(const char* list, const std::string& query, const char* row,
                   const std::function<void(const Element&)>& take);
    bool LoadFolders();
    bool LoadAlbums(int32_t folder);
    bool LoadMedia(int32_t album);
    const MediaEntry* FindMedia(int32_t media, int32_t* album);
    static void Fill(const MediaEntry& m, TOXUMediaInfo* info);

    Settings settings_; // the service of the installation
    Settings album_;    // the album address of the log-in
    std::mutex lock_;   // guards what follows: the population, the loader and a download may ask at once
    std::string token_;
    IWoxOXUCB_SyncInfo* callback_ = nullptr;
    bool foldersLoaded_ = false;
    std::vector<FolderEntry> folders_;
    std::map<int32_t, std::vector<AlbumEntry>> albums_;
    std::map<int32_t, std::vector<MediaEntry>> media_;
};

// Opens an http or https address with the shell; false for any other.
bool OpenPage(const std::string& address);

} // namespace oxu
