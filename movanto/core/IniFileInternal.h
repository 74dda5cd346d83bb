// The locks of the ini-file registry, shared by the registry and CWOXIniFile.
#pragma once

#include "core/Forward.h"

#include <windows.h>

#include <string>

namespace iniFile {

// Lock order: registry lock, then file mutex, then data lock.
void EnterRegistryLock();
void LeaveRegistryLock();
void EnterDataLock();
void LeaveDataLock();
// The named mutex of file loads and saves; nothing while the registry does not exist.
void EnterFileMutex();
void LeaveFileMutex();

struct RegistryLock {
    RegistryLock() { EnterRegistryLock(); }
    ~RegistryLock() { LeaveRegistryLock(); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};
struct DataLock {
    DataLock() { EnterDataLock(); }
    ~DataLock() { LeaveDataLock(); }
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
};
struct FileMutexLock {
    FileMutexLock() { EnterFileMutex(); }
    ~FileMutexLock() { LeaveFileMutex(); }
    FileMutexLock(const FileMutexLock&) = delete;
    FileMutexLock& operator=(const FileMutexLock&) = delete;
};

// A path as the file functions take it: '\\' read as '/'.
std::string NativePath(const char* path);
// Detaches an owner from its registry item (the item keeps its hash and key). Registry lock held.
void DetachFromRegistry(CWOXIniFile* ini);

} // namespace iniFile
