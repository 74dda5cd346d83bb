// Small fixtures of the explorer tests: entries made directly, and a mount table over a folder.
#pragma once

#include "explorer/engine/CWOXExplorerFileEntry.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

namespace explorertest {

inline std::unique_ptr<CWOXExplorerFileEntry> MakeEntry(const std::string& folder, const std::string& name,
                                                        int kind, uint64_t size = 0,
                                                        CWOXExplorerConfig* config = nullptr) {
    auto entry = std::make_unique<CWOXExplorerFileEntry>(config);
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    std::strncpy(data.cFileName, name.c_str(), sizeof data.cFileName - 1);
    if (kind == 2)
        data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    entry->SetFolderText(folder);
    entry->SetFindData(data);
    entry->SetKind(kind);
    return entry;
}

// Mount table lines of the kinds the explorer tells apart, each over a folder of the test.
inline std::string MountLine(int id, const std::string& mountPoint, const std::string& type,
                             const std::string& source) {
    return std::to_string(id) + " 1 0:" + std::to_string(id) + " / " + mountPoint +
           " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

// While it lives, the platform reads this mount table in place of the system's.
class ScopedMountTable {
public:
    explicit ScopedMountTable(const std::string& text) { win32::SetMountInfoForTesting(text.c_str()); }
    ~ScopedMountTable() { win32::SetMountInfoForTesting(nullptr); }
    ScopedMountTable(const ScopedMountTable&) = delete;
    ScopedMountTable& operator=(const ScopedMountTable&) = delete;
};

} // namespace explorertest
