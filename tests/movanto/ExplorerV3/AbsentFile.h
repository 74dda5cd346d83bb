// A scanned file that is not there, on a medium of a given kind and name.
#pragma once

#include "explorer/engine/IScanner.h"

#include <string>

namespace explorertest {

// Each value makes one of the four drive questions below answer TRUE.
enum Medium { kFixed, kNetwork, kRemovable, kDisc };

// Presence and kind are separate answers: IsFile says TRUE although Exists reports FALSE, so
// callers see a file entry whose medium is away.
class AbsentFile : public IScannerResult, public IFileResultBase {
public:
    AbsentFile(std::string name, Medium medium, std::string volume)
        : m_name(std::move(name)), m_medium(medium), m_volume(std::move(volume)) {}
    IScanner* CreateScanner() override { return nullptr; }
    const char* GetName() override { return m_name.c_str(); }
    HBITMAP GetThumbnail() override { return nullptr; }
    // The comma expression stores the value and then yields TRUE. A null pointer gives FALSE and
    // nothing is written; the other getters with a check follow the same pattern.
    BOOL GetFileSize(uint64_t* size) override { return size ? (*size = 0, TRUE) : FALSE; }
    BOOL GetFullPath(std::string* path) override { return path ? (*path = "/media/x/" + m_name, TRUE) : FALSE; }
    // A missing file has no time: the call fails and leaves the argument as it was.
    BOOL GetLastWriteTime(FILETIME*) override { return FALSE; }
    BOOL IsCDDrive() override { return m_medium == kDisc; }
    BOOL IsDirectory() override { return FALSE; }
    BOOL IsFile() override { return TRUE; }
    BOOL IsFixedDrive() override { return m_medium == kFixed; }
    BOOL IsNetworkDrive() override { return m_medium == kNetwork; }
    BOOL IsRemovableDrive() override { return m_medium == kRemovable; }
    BOOL IsRoot() override { return FALSE; }
    BOOL Exists(BOOL* exists) override { return exists ? (*exists = FALSE, TRUE) : FALSE; }
    BOOL GetDescription(std::string* text) override { return text ? (*text = m_volume, TRUE) : FALSE; }
    // The comment is a share path built from the volume, so "archive" gives "//serveur/archive".
    BOOL GetComment(std::string* text) override { return text ? (*text = "//serveur/" + m_volume, TRUE) : FALSE; }

private:
    std::string m_name;
    Medium m_medium;
    std::string m_volume;
};

} // namespace explorertest
