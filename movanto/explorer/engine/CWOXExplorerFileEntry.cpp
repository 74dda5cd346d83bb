// Explorer file entries: facts, kind tests and column texts of one list line.
#include "explorer/engine/CWOXExplorerFileEntry.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXFolderScannerFilter.h"
#include "explorer/engine/CWOXWin32FolderScanner.h"
#include "explorer/engine/ExplorerPaths.h"

#include <cstring>
#include <ctime>
#include <memory>

namespace explorer {

std::string FormatSizeText(uint64_t size) {
    std::string digits = std::to_string(size);
    for (size_t pos = digits.size(); pos > 3;) {
        pos -= 3;
        digits.insert(pos, 1, ',');
    }
    return digits;
}

std::string FormatDateText(const FILETIME& time) {
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0)
        return std::string(); // no time known (the root line, entries made without find data)
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return std::string();
    char date[256] = {};
    char clock[256] = {};
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, 0, &local, nullptr, date, sizeof date) ||
        !GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &local, nullptr, clock, sizeof clock))
        return std::string();
    return std::string(date) + " " + clock;
}

LocalZoneStamp LocalZoneStamp::Now() {
    LocalZoneStamp stamp;
    stamp.offset = ::timezone;
    stamp.daylight = ::daylight;
    std::strncpy(stamp.standardName.data(), ::tzname[0] ? ::tzname[0] : "", stamp.standardName.size() - 1);
    std::strncpy(stamp.daylightName.data(), ::tzname[1] ? ::tzname[1] : "", stamp.daylightName.size() - 1);
    return stamp;
}

} // namespace explorer

// ---- the base's answers ----------------------------------------------------------------------

std::string CWOXExplorerFileEntryBase::GetFileName() const {
    const explorer::PathParts parts = explorer::SplitPath(GetPath());
    return parts.name + parts.extension;
}

std::string CWOXExplorerFileEntryBase::GetExtension() const {
    return explorer::LowerAscii(explorer::SplitPath(GetPath()).extension);
}

uint64_t CWOXExplorerFileEntryBase::GetSize() const {
    const WIN32_FIND_DATAA& data = FindData();
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

FILETIME CWOXExplorerFileEntryBase::GetModificationTime() const {
    return FindData().ftLastWriteTime;
}

BOOL CWOXExplorerFileEntryBase::IsFolder() const {
    return (FindData().dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TRUE : FALSE;
}

BOOL CWOXExplorerFileEntryBase::IsFile() const {
    return !IsFolder() && !IsDrive();
}

std::string CWOXExplorerFileEntryBase::GetText(int column) const {
    switch (column) {
    case kColumnName:
    case kColumnDisplayName: {
        if (m_kind == kEntryFolder)
            return GetFileName();
        if (IsDrive())
            return GetPath();
        const char* source = SourceName();
        const std::string file = source ? std::string(source) : GetFileName();
        const size_t dot = file.rfind('.');
        return dot == std::string::npos ? file : file.substr(0, dot);
    }
    case kColumnType: {
        if (IsFolder()) {
            std::string text;
            if (const CWOXExplorerConfig* config = Config())
                config->GetFolderTypeText(&text);
            return text;
        }
        const char* source = SourceName();
        const std::string file = source ? std::string(source) : GetFileName();
        const size_t dot = file.rfind('.');
        return dot == std::string::npos ? std::string() : file.substr(dot);
    }
    case kColumnFileName:
        return GetFileName();
    case kColumnSize:
        return m_kind == kEntryFile ? explorer::FormatSizeText(GetSize()) : std::string();
    case kColumnDate:
        return IsFile() ? explorer::FormatDateText(GetModificationTime()) : std::string();
    case kColumnVolume: {
        const std::string path = explorer::WithSeparator(GetPath());
        switch (m_kind) {
        case kEntryFixedDrive: {
            char volume[260] = {};
            char fileSystem[64] = {};
            if (GetVolumeInformationA(path.c_str(), volume, sizeof volume, nullptr, nullptr, nullptr,
                                      fileSystem, sizeof fileSystem) &&
                volume[0])
                return path + " - " + volume;
            return path;
        }
        case kEntryNetworkDrive:
            // The share's universal name is not available here: the plain path stands.
        case kEntryRemovableDrive:
        case kEntryCdDrive:
            return path;
        default:
            return std::string();
        }
    }
    default:
        return std::string();
    }
}

// ---- the entry -------------------------------------------------------------------------------

CWOXExplorerFileEntry::CWOXExplorerFileEntry(CWOXExplorerConfig* config) : CWOXExplorerHelpers(config) {
    std::memset(&m_findData, 0, sizeof m_findData);
}

CWOXExplorerFileEntry::~CWOXExplorerFileEntry() {
    delete m_pResult;
}

std::string CWOXExplorerFileEntry::GetFolder() const {
    if (m_folder == explorer::kDriveListPath)
        return std::string();
    std::string folder = m_folder;
    while (folder.size() > 1 && folder.back() == explorer::kPathSeparator)
        folder.pop_back();
    return folder;
}

std::string CWOXExplorerFileEntry::GetPath() const {
    return m_folder + m_findData.cFileName;
}

std::string_view CWOXExplorerFileEntry::GetFileNameView() const {
    if (m_findData.cFileName[0])
        return std::string_view(m_findData.cFileName);
    std::string_view folder(m_folder);
    const size_t slash = folder.rfind(explorer::kPathSeparator);
    return slash == std::string_view::npos ? folder : folder.substr(slash + 1);
}

const char* CWOXExplorerFileEntry::SourceName() const {
    return m_pResult ? m_pResult->GetName() : nullptr;
}

void CWOXExplorerFileEntry::Reset() {
    m_folder.clear();
    std::memset(&m_findData, 0, sizeof m_findData);
}

void CWOXExplorerFileEntry::SetFromFileResult(IFileResultBase* fileResult, const char* location) {
    Reset();
    if (location)
        m_location = location;
    if (!fileResult)
        return;
    IScannerResult* result = dynamic_cast<IScannerResult*>(fileResult);
    if (result != m_pResult) {
        delete m_pResult;
        m_pResult = result;
    }
    std::string full;
    fileResult->GetFullPath(&full);
    const bool drive = fileResult->IsCDDrive() || fileResult->IsFixedDrive() ||
                       fileResult->IsNetworkDrive() || fileResult->IsRemovableDrive();
    if (drive || full == explorer::kDriveListPath) {
        m_folder = full; // a drive is named by its mount point
    } else {
        const explorer::PathParts parts = explorer::SplitPath(full);
        m_folder = parts.folder;
        const std::string name = parts.name + parts.extension;
        std::strncpy(m_findData.cFileName, name.c_str(), sizeof m_findData.cFileName - 1);
    }
    uint64_t size = 0;
    if (fileResult->GetFileSize(&size)) {
        m_findData.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        m_findData.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    }
    fileResult->GetLastWriteTime(&m_findData.ftLastWriteTime);
    if (fileResult->IsDirectory()) {
        m_kind = kEntryFolder;
        m_findData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    } else if (fileResult->IsFile()) {
        m_kind = kEntryFile;
    } else if (fileResult->IsCDDrive()) {
        m_kind = kEntryCdDrive;
    } else if (fileResult->IsFixedDrive()) {
        m_kind = kEntryFixedDrive;
    } else if (fileResult->IsNetworkDrive()) {
        m_kind = kEntryNetworkDrive;
    } else if (fileResult->IsRemovableDrive()) {
        m_kind = kEntryRemovableDrive;
    } else if (fileResult->IsRoot()) {
        m_kind = kEntryRoot;
    }
}

BOOL CWOXExplorerFileEntry::HasChildren(BOOL probe) {
    if (IsRoot() || IsDrive()) {
        m_childState = 1;
        return TRUE;
    }
    if (!probe)
        return m_childState ? TRUE : FALSE;
    const std::string path = GetPath();
    if (GetDriveTypeA(path.c_str()) == DRIVE_REMOTE) {
        m_childState = 1; // network folders are not scanned for this
        return TRUE;
    }
    if (!IsFolder())
        return FALSE;
    CWOXFolderScannerFilter filter;
    filter.SetFlags(2);
    CWOXWin32FolderScanner scanner;
    scanner.SetFilter(&filter);
    std::unique_ptr<CWOXExplorerFileEntry> first(scanner.First(explorer::WithSeparator(path), nullptr));
    return first ? TRUE : FALSE;
}

BOOL CWOXExplorerFileEntry::IsSamePath(const std::string& text) const {
    if (IsFile())
        return GetPath() == text ? TRUE : FALSE;
    return explorer::WithSeparator(GetPath()) == explorer::WithSeparator(text) ? TRUE : FALSE;
}

BOOL CWOXExplorerFileEntry::GetParentLocation(std::string* location) const {
    const std::string path = GetPath();
    if (path == explorer::kDriveListPath)
        return FALSE;
    const int scheme = explorer::SchemeOf(path);
    if (scheme == kSchemeNone || scheme == kSchemeSixthRoot)
        return FALSE;
    const char separator = explorer::SchemeSeparator(scheme);
    const std::string prefix = explorer::SchemePrefix(scheme);
    std::string place = path.substr(prefix.size());
    while (!place.empty() && place.back() == separator)
        place.pop_back();
    const size_t cut = place.rfind(separator);
    std::string parent;
    if (cut != std::string::npos) {
        // A cut at the first character of a file-system path keeps the root folder.
        parent = prefix + place.substr(0, cut == 0 && scheme == kSchemeFileSystem ? 1 : cut);
    } else if (scheme == kSchemeFileSystem || scheme == kSchemeSubWindows) {
        parent = prefix + explorer::kDriveListPath;
    } else {
        parent = prefix;
    }
    if (location)
        *location = parent;
    return TRUE;
}
