#include "online/catalogue/CatalogueDownloads.h"

#include "online/OnlineUrl.h"
#include "online/catalogue/TaskPackages.h"

#include "core/AppServices.h"
#include "core/InfoZip.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/AddFileToArrangement.h"
#include "model/ImportTrackRules.h"
#include "model/ProjektConstruction.h"
#include "project/FileType.h"

#include <windows.h>

#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace catalogue {

namespace {

constexpr UINT kReplaceQuestion = 5115;
constexpr UINT kNoRoomMessage = 5412;
constexpr UINT kOkButton = 2719;
constexpr UINT kCancelButton = 1583;
// What a file being written is called until it is complete.
constexpr const char* kPartialSuffix = ".part~";

std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

std::string ProgramFolderOf(TypeFolder kind) {
    DownloadKind download = DownloadKind::PicturesAndVideos;
    switch (kind) {
    case TypeFolder::Backups:
        download = DownloadKind::Backups;
        break;
    case TypeFolder::Stories:
        download = DownloadKind::Stories;
        break;
    case TypeFolder::Music:
        download = DownloadKind::Music;
        break;
    case TypeFolder::PicturesAndVideos:
        download = DownloadKind::PicturesAndVideos;
        break;
    case TypeFolder::Texts:
        download = DownloadKind::Texts;
        break;
    case TypeFolder::LastDownload: {
        EnsureDownloadRoot();
        const char* last = GetLastDownloadDirectory();
        const char* base = last && *last ? last : GetDownloadDirectory();
        return base && *base && EnsureDirectory(base) ? WithSeparator(base) : std::string();
    }
    }
    return WithSeparator(static_cast<const char*>(GetDownloadSubfolder(download)));
}

bool ProgramAskReplace(const std::string& name) {
    CString text;
    text.Format(LoadResString(kReplaceQuestion), name.c_str());
    return AskQuestion(text, kOkButton, kCancelButton, MB_ICONEXCLAMATION) == 1;
}

void ProgramTellNoRoom() {
    ShowMessageByID(kNoRoomMessage, MB_OK | MB_ICONEXCLAMATION);
}

void ProgramTellMessage(const char* text) {
    ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
}

bool ProgramTakeFiles() {
    return CAppServices::ReadSettingInt("OCL", "TakeFiles", 0) != 0;
}

int32_t ProgramImportType(const std::string& path) {
    CFileType type;
    type.GetFromFile(path.c_str(), nullptr);
    return type.m_Type;
}

int32_t ProgramDefaultTrack(const std::string& path) {
    ProjektInfo* arrangement = GetCurrentArrangement();
    return arrangement ? GetDefaultTrackForFile(arrangement, path.c_str()) : -1;
}

bool ProgramInsertMedia(const std::string& path, int32_t track) {
    ProjektInfo* arrangement = GetCurrentArrangement();
    IAddFileToArrangement* add = GetCurrentAddFileObject();
    if (!arrangement || !add)
        return false;
    // -1: the track the file's type goes on.
    const int32_t target = track < 0 ? GetDefaultTrackForFile(arrangement, path.c_str()) : track;
    HRESULT hr = add->Add(AddFileList{path}, arrangement, ADD_POSITION_APPEND, target, ADDF_NO_UNDO);
    // An insert mode without a place of its own takes the file as a double click in the media
    // explorer gives it.
    if (hr == E_NOTIMPL)
        hr = add->Add(AddFileList{path}, ADDF_NO_UNDO);
    return SUCCEEDED(hr);
}

bool ProgramUnzipAll(const std::string& archive, const std::string& folder, bool* libraryMissing) {
    CInfoZip zip;
    if (!zip.LoadUnzipDll()) {
        *libraryMissing = true;
        return false;
    }
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const BOOL ok = zip.UnzipAll(archive.c_str(), folder.c_str());
    SetCursor(previous);
    zip.UnloadUnzipDll();
    return ok != FALSE;
}

int ProgramRunTaskPackage(const std::string& path, const std::string& origin) {
    return RunTaskPackage(path, origin, nullptr);
}

const TDownloadHost kProgramHost = [] {
    TDownloadHost host;
    host.folderOf = &ProgramFolderOf;
    host.askReplace = &ProgramAskReplace;
    host.tellNoRoom = &ProgramTellNoRoom;
    host.tellMessage = &ProgramTellMessage;
    host.takeFiles = &ProgramTakeFiles;
    host.importType = &ProgramImportType;
    host.defaultTrack = &ProgramDefaultTrack;
    host.insertMedia = &ProgramInsertMedia;
    host.runTaskPackage = &ProgramRunTaskPackage;
    host.unzipAll = &ProgramUnzipAll;
    host.hasRoomFor = &HasRoomFor;
    return host;
}();

std::string UpperExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

bool IsDirectory(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec);
}

} // namespace

const TDownloadHost& DefaultDownloadHost() {
    return kProgramHost;
}

bool IsInsertableImportType(int32_t type) {
    switch (type) {
    case 40:
    case 43:
    case 45:
    case 48:
    case 49:
    case 50:
    case 51:
    case 105:
    case 117:
    case 124:
    case 125:
        return true;
    default:
        return false;
    }
}

CCatalogueDownloads::~CCatalogueDownloads() {
    AbandonStream();
}

std::string CCatalogueDownloads::FolderFor(const std::string& name) const {
    return m_host.folderOf ? m_host.folderOf(TypeFolderOfName(name)) : std::string();
}

HRESULT CCatalogueDownloads::WholeFileDownloaded(const char* url, const void* data, uint64_t size) {
    if (!url || !*url || !data || size == 0)
        return E_INVALIDARG;
    const std::string name = LocalNameFromUrl(url);
    const std::string folder = name.empty() ? std::string() : FolderFor(name);
    if (name.empty() || !IsDirectory(folder))
        return E_FAIL;
    const std::string path = folder + name;
    if (!m_host.hasRoomFor(path, size)) {
        m_host.tellNoRoom();
        return E_FAIL;
    }
    const std::string partial = path + kPartialSuffix;
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out)
        return E_FAIL;
    const bool written = std::fwrite(data, 1, static_cast<size_t>(size), out) == size;
    const bool closed = std::fclose(out) == 0;
    std::error_code ec;
    if (!written || !closed) {
        fs::remove(partial, ec);
        return E_FAIL;
    }
    fs::rename(partial, path, ec); // an existing file of the name is replaced
    if (ec) {
        fs::remove(partial, ec);
        return E_FAIL;
    }
    m_used = UseDownloadedFile(path, url);
    return m_used ? S_OK : E_FAIL;
}

HRESULT CCatalogueDownloads::StreamBegin(const char* name, uint64_t size) {
    AbandonStream();
    const std::string clean = name ? CleanDownloadName(name) : std::string();
    if (clean.empty())
        return E_INVALIDARG;
    const std::string folder = FolderFor(clean);
    if (!IsDirectory(folder))
        return E_FAIL;
    const std::string path = folder + clean;
    std::error_code ec;
    // The file there stays until the new one is complete, and stays for good when refused.
    if (fs::exists(path, ec) && !m_host.askReplace(clean))
        return E_FAIL;
    if (size != 0 && !m_host.hasRoomFor(path, size)) {
        m_host.tellNoRoom();
        return E_FAIL;
    }
    m_streamPartial = path + kPartialSuffix;
    m_stream = std::fopen(m_streamPartial.c_str(), "wb");
    if (!m_stream) {
        m_streamPartial.clear();
        return E_FAIL;
    }
    m_streamPath = path;
    m_streamFailed = false;
    return S_OK;
}

HRESULT CCatalogueDownloads::StreamData(const void* data, uint32_t length) {
    if (m_streamPath.empty())
        return E_FAIL;
    if (!data && length) { // the transfer broke off: the file is not kept
        m_streamFailed = true;
        return E_FAIL;
    }
    if (m_streamFailed || std::fwrite(data, 1, length, m_stream) != length) {
        m_streamFailed = true;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CCatalogueDownloads::StreamEnd() {
    if (m_streamPath.empty())
        return E_FAIL;
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    const std::string path = m_streamPath;
    const std::string partial = m_streamPartial;
    m_streamPath.clear();
    m_streamPartial.clear();
    std::error_code ec;
    if (!closed || m_streamFailed) {
        fs::remove(partial, ec);
        return E_FAIL;
    }
    fs::rename(partial, path, ec);
    if (ec) {
        fs::remove(partial, ec);
        return E_FAIL;
    }
    m_used = UseDownloadedFile(path, m_pageAddress);
    return m_used ? S_OK : E_FAIL;
}

void CCatalogueDownloads::AbandonStream() {
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
        std::error_code ec;
        fs::remove(m_streamPartial, ec);
    }
    m_streamPath.clear();
    m_streamPartial.clear();
}

int CCatalogueDownloads::UseDownloadedFile(const std::string& path, const std::string& origin) {
    if (path.empty())
        return 0;
    if (IsPackageOrArchive(path)) {
        const int ran = IsTaskPackage(path) ? m_host.runTaskPackage(path, origin) : kTaskPackageNotRun;
        if (ran == kTaskPackageNotRun) {
            bool missing = false;
            const std::string folder = fs::path(path).parent_path().string();
            if (!m_host.unzipAll(path, folder, &missing) && missing)
                m_host.tellMessage("Failed to initialize unzipmodule ....");
        }
    } else if (m_host.takeFiles() && !fs::path(path).extension().empty()) {
        if (UpperExtension(path) == ".TAK")
            m_host.insertMedia(path, m_host.defaultTrack(path));
        else if (IsInsertableImportType(m_host.importType(path)))
            m_host.insertMedia(path, -1);
    }
    m_lastHandled = path;
    return 1;
}

} // namespace catalogue
