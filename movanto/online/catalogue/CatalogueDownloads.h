// What the catalogue's browser hands to the program ends as a file in a download folder, then is
// used: task packages run through the task-script interpreter, archives are unpacked beside
// themselves, media files go into the current arrangement when the person ticked "Utiliser les
// médias après téléchargement". Files are written under a temporary name and get their own only
// when they are complete; a failed download leaves nothing behind.
#pragma once

#include "online/catalogue/CatalogueRules.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <unknwn.h>

namespace catalogue {

// What the downloads need of the program; the program's own forms are DefaultDownloadHost().
struct TDownloadHost {
    // The folder ending in a separator for a type folder, made when missing ("" when it cannot be).
    std::string (*folderOf)(TypeFolder kind) = nullptr;
    // "Le fichier '%s' existe déjà !..." answered "OK".
    bool (*askReplace)(const std::string& name) = nullptr;
    // String 5412: not enough room on the drive.
    void (*tellNoRoom)() = nullptr;
    // A literal message (the unzip library missing).
    void (*tellMessage)(const char* text) = nullptr;
    // "TakeFiles" of section "OCL".
    bool (*takeFiles)() = nullptr;
    // The import type of a file (CFileType), 0 when unknown.
    int32_t (*importType)(const std::string& path) = nullptr;
    // The default track of the file in the current arrangement, -1 without one.
    int32_t (*defaultTrack)(const std::string& path) = nullptr;
    // Inserts the file into the current arrangement on the track (-1: by its type).
    bool (*insertMedia)(const std::string& path, int32_t track) = nullptr;
    // Runs a task package from the origin (the address it came from), RunTaskPackage.
    // 1 ran, 0 no script (unpacked as an archive), -1 refused (left as it is).
    int (*runTaskPackage)(const std::string& path, const std::string& origin) = nullptr;
    // Unpacks the whole archive into the folder; false when the unzip library is missing.
    bool (*unzipAll)(const std::string& archive, const std::string& folder, bool* libraryMissing) = nullptr;
    // Room on the drive (HasRoomFor).
    bool (*hasRoomFor)(const std::string& path, uint64_t size) = nullptr;
};
const TDownloadHost& DefaultDownloadHost();

// True for the import types that go into the arrangement after a download.
bool IsInsertableImportType(int32_t type);

class CCatalogueDownloads {
public:
    explicit CCatalogueDownloads(const TDownloadHost& host) : m_host(host) {}
    ~CCatalogueDownloads();
    CCatalogueDownloads(const CCatalogueDownloads&) = delete;
    CCatalogueDownloads& operator=(const CCatalogueDownloads&) = delete;

    // The address of the page being shown: the origin of streamed downloads.
    void SetPageAddress(const std::string& address) { m_pageAddress = address; }

    // The folder for a file name; "" when its type folder cannot be made.
    std::string FolderFor(const std::string& name) const;
    // A whole file (address, its bytes): E_INVALIDARG without address, data or size; E_FAIL when
    // it has no name or folder, no room (told) or cannot be written.
    HRESULT WholeFileDownloaded(const char* url, const void* data, uint64_t size);
    // A streamed file: its begin (name and size, 0 for unknown), its data, its end.
    HRESULT StreamBegin(const char* name, uint64_t size);
    HRESULT StreamData(const void* data, uint32_t length);
    HRESULT StreamEnd();
    // Uses a finished file; 0 for an empty path, else 1.
    int UseDownloadedFile(const std::string& path, const std::string& origin);

    // 1 when the last finished download was used.
    int32_t UsedFlag() const { return m_used; }
    const std::string& LastHandledFile() const { return m_lastHandled; }
    bool IsStreaming() const { return !m_streamPath.empty(); }

private:
    void AbandonStream();

    TDownloadHost m_host;
    std::string m_pageAddress;
    std::string m_streamPath;    // the file's own name, "" when no stream is open
    std::string m_streamPartial; // what is written meanwhile
    FILE* m_stream = nullptr;
    bool m_streamFailed = false;
    int32_t m_used = 0;
    std::string m_lastHandled;
};

} // namespace catalogue
