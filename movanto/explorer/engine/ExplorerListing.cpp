// Listing a location for the list views.
#include "explorer/engine/ExplorerListing.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerScannerFactory.h"
#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/Win32DirectoryScanner.h"

#include <cstring>

namespace explorer {

std::string CompleteLocation(const std::string& location) {
    std::string full = SchemeOf(location) == kSchemeNone ? std::string("fs::") + location : location;
    const int scheme = SchemeOf(full);
    if (scheme == kSchemeFileSystem) {
        const std::string place = full.substr(4);
        if (place.empty() || place == kDriveListPath)
            return std::string("fs::") + kDriveListPath;
        return "fs::" + WithSeparator(place);
    }
    return WithSeparator(full, SchemeSeparator(scheme));
}

std::string ResolveListLocation(const std::string& location) {
    std::string full = location;
    if (!full.empty() && SchemeOf(full) == kSchemeNone)
        full = "fs::" + full;
    std::string path = full;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    if (SchemeOf(path) != kSchemeFileSystem)
        return location;
    path = path.substr(4);
    // A target longer than the usual buffer is asked for again with the length it needs.
    std::string target(MAX_PATH, '\0');
    DWORD length = GetJunctionTarget(path.c_str(), target.data(), static_cast<DWORD>(target.size()));
    if (length >= target.size()) {
        target.assign(length, '\0');
        length = GetJunctionTarget(path.c_str(), target.data(), static_cast<DWORD>(target.size()));
    }
    if (length == 0 || length >= target.size())
        return location;
    StripNtPathPrefix(target.data());
    target.resize(std::strlen(target.c_str()));
    return "fs::" + WithSeparator(target);
}

std::string FilterKeyOf(const std::string& location) {
    const std::string full = CompleteLocation(location);
    return full.substr(4);
}

std::unique_ptr<CWOXExplorerFileEntry>
EntryForResult(CWOXExplorerConfig* config, const std::string& folderLocation, IScannerResult* result) {
    if (!result)
        return nullptr;
    const int scheme = SchemeOf(folderLocation);
    const char separator = SchemeSeparator(scheme);
    // The drive list's entries are located below the bare prefix.
    const std::string base = folderLocation.size() == 5 && folderLocation.substr(4) == kDriveListPath
                                 ? folderLocation.substr(0, 4)
                                 : WithSeparator(folderLocation, separator);
    auto entry = std::make_unique<CWOXExplorerFileEntry>(config);
    if (auto* file = dynamic_cast<IFileResultBase*>(result)) {
        std::string location = base;
        if (!file->IsFile()) {
            const char* name = result->GetName();
            location = WithSeparator(base + (name ? name : ""), separator);
        }
        entry->SetFromFileResult(file, location.c_str());
        return entry;
    }
    // A container of another source: a folder entry named by the result.
    const char* name = result->GetName();
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    std::strncpy(data.cFileName, name ? name : "", sizeof data.cFileName - 1);
    entry->SetFindData(data);
    entry->SetKind(kEntryFolder);
    entry->SetLocation(WithSeparator(base + data.cFileName, separator));
    delete result;
    return entry;
}

std::vector<std::unique_ptr<CWOXExplorerFileEntry>>
ListLocation(CWOXExplorerConfig& config, const std::string& location, IScanner* scanner) {
    std::vector<std::unique_ptr<CWOXExplorerFileEntry>> shown;
    const std::string folderLocation = CompleteLocation(location);
    const std::string filterKey = FilterKeyOf(location);
    CWOXFolderScannerFilter* filter = nullptr;
    const bool given = scanner != nullptr;
    if (!given) {
        filter = config.FindFolderFilter(filterKey);
        if (!filter)
            filter = config.GetDefaultFilter();
        CWOXExplorerScannerFactory* factory = config.GetScannerFactory();
        if (!factory)
            return shown;
        scanner = factory->GetScanner(SchemeOf(location) == kSchemeNone ? "fs::" + location : location);
    }
    if (!scanner)
        return shown;
    const bool directory = typeid(*scanner) == typeid(Win32DirectoryScanner);
    const bool filtered = directory && !given && filterKey != kDriveListPath && filter;
    for (IScannerResult* result = scanner->First(); result; result = scanner->Next()) {
        const bool fileResult = dynamic_cast<IFileResultBase*>(result) != nullptr;
        std::unique_ptr<CWOXExplorerFileEntry> entry = EntryForResult(&config, folderLocation, result);
        if (!entry)
            continue;
        if (fileResult && filtered && !filter->Accept(entry.get()))
            continue;
        shown.push_back(std::move(entry));
    }
    return shown;
}

} // namespace explorer
