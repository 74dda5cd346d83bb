// CWOXIniFile: shared owner objects, proxies, direct access through the profile functions, and
// saves that merge this process's edits into the file as it is on disk.
#include "core/IniFile.h"

#include "core/AccessRights.h"
#include "core/IniFileInternal.h"

#include <new>

using iniFile::DataLock;
using iniFile::FileMutexLock;
using iniFile::RegistryLock;

namespace {

// A reader that gives CWOXIniFile its journal and document operations.
class CMergeReader : public CWOXIniFileReader {
public:
    using CWOXIniFileReader::ReplayJournal;
};

} // namespace

CWOXIniFile::CWOXIniFile() = default;

CWOXIniFile::~CWOXIniFile() {
    if (m_bOwner && !m_bDirect) {
        FileMutexLock mutex;
        DataLock data;
        SaveMerged();
    }
    CWOXIniFile* shared = m_pShared;
    m_pShared = nullptr;
    m_strPath.clear();
    if (shared)
        shared->Release();
}

bool CWOXIniFile::OpenOwned(const char* path, SECURITY_ATTRIBUTES* attributes) {
    if (!path || !*path)
        return false;
    std::string native = iniFile::NativePath(path);
    if (GetFileAttributesA(native.c_str()) == INVALID_FILE_ATTRIBUTES) {
        HANDLE h = CreateFileA(native.c_str(), 0, 0, attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
                return false;
        } else {
            CloseHandle(h);
            ApplySecurityAttributesToPath(native.c_str(), attributes);
        }
    }
    m_strPath = native;
    m_bOwner = true;
    SetJournalEnabled(true);
    return Load(native.c_str());
}

bool CWOXIniFile::SaveMerged() {
    if (!CWOXIniFileReader::IsLoaded() || !IsModified())
        return false;
    std::vector<TIniEdit> edits = TakeJournal();
    CMergeReader disk;
    if (!disk.Load(m_strPath.c_str())) {
        // Nothing on disk to merge with: write this copy as it is.
        TakeJournal();
        return CWOXIniFileReader::SaveIfModified();
    }
    disk.ReplayJournal(edits);
    if (!disk.SaveToFile()) {
        RestoreJournal(std::move(edits));
        return false;
    }
    // The merged document, with the other processes' keys, becomes this object's data.
    TakeDocumentFrom(disk);
    SetModified(false);
    return true;
}

bool CWOXIniFile::UsesOwnData() {
    return m_bOwner && CWOXIniFileReader::IsLoaded();
}

bool CWOXIniFile::IsOtherFile(const char* file) const {
    if (!file || !*file)
        return false;
    return NormaliseIniFilePath(file) != NormaliseIniFilePath(m_strPath.c_str());
}

bool CWOXIniFile::IsLoaded() {
    if (m_bOwner) {
        DataLock data;
        return CWOXIniFileReader::IsLoaded();
    }
    if (m_pShared)
        return m_pShared->IsLoaded();
    return false;
}

bool CWOXIniFile::Save() {
    if (m_bDirect)
        return true;
    if (m_bOwner) {
        FileMutexLock mutex;
        DataLock data;
        return SaveMerged();
    }
    if (m_pShared)
        return m_pShared->Save();
    return false;
}

bool CWOXIniFile::MergeFrom(CWOXIniFileReader* other) {
    if (!m_bOwner && m_pShared)
        return m_pShared->MergeFrom(other);
    if (!m_bOwner || !other)
        return false;
    DataLock data;
    if (auto* ini = dynamic_cast<CWOXIniFile*>(other)) {
        if (!ini->m_bOwner) {
            if (!ini->m_pShared)
                return false;
            other = ini->m_pShared;
        }
    }
    return CWOXIniFileReader::MergeFrom(other);
}

// The access rule: another file through its shared object (or the profile functions), own data
// under the data lock, a proxy through its shared object, else the profile functions.
#define INI_ACCESS(call, profileCall)                                                                        \
    if (IsOtherFile(file)) {                                                                                 \
        CWOXIniFile* other = GetSharedIniFile(file, nullptr);                                                \
        if (other) {                                                                                         \
            other->AddRef();                                                                                 \
            auto result = other->call;                                                                       \
            other->Release();                                                                                \
            return result;                                                                                   \
        }                                                                                                    \
        std::string target = iniFile::NativePath(file);                                                      \
        return profileCall;                                                                                  \
    }                                                                                                        \
    if (UsesOwnData()) {                                                                                     \
        DataLock data;                                                                                       \
        return CWOXIniFileReader::call;                                                                      \
    }                                                                                                        \
    if (!m_bOwner && m_pShared)                                                                              \
        return m_pShared->call;                                                                              \
    std::string target = m_strPath;                                                                          \
    return profileCall;

int CWOXIniFile::GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                           int size, const char* file) {
    if (buffer && size > 0)
        buffer[0] = '\0';
    INI_ACCESS(
        GetString(section, key, defaultValue, buffer, size, nullptr),
        static_cast<int>(GetPrivateProfileStringA(section, key, defaultValue, buffer,
                                                  static_cast<DWORD>(size > 0 ? size : 0), target.c_str())))
}

int CWOXIniFile::GetInt(const char* section, const char* key, int defaultValue, const char* file) {
    INI_ACCESS(GetInt(section, key, defaultValue, nullptr),
               static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, target.c_str())))
}

bool CWOXIniFile::WriteString(const char* section, const char* key, const char* value, const char* file) {
    INI_ACCESS(WriteString(section, key, value, nullptr),
               WritePrivateProfileStringA(section, key, value, target.c_str()) != FALSE)
}

int CWOXIniFile::GetSectionNames(char* buffer, int size, const char* file) {
    INI_ACCESS(GetSectionNames(buffer, size, nullptr),
               static_cast<int>(GetPrivateProfileSectionNamesA(
                   buffer, static_cast<DWORD>(size > 0 ? size : 0), target.c_str())))
}

int CWOXIniFile::GetSection(const char* section, char* buffer, int size, const char* file) {
    if (buffer && size > 0)
        buffer[0] = '\0';
    INI_ACCESS(GetSection(section, buffer, size, nullptr),
               static_cast<int>(GetPrivateProfileSectionA(
                   section, buffer, static_cast<DWORD>(size > 0 ? size : 0), target.c_str())))
}

bool CWOXIniFile::WriteSection(const char* section, char* entries, const char* file){
    INI_ACCESS(WriteSection(section, entries, nullptr),
               WritePrivateProfileSectionA(section, entries, target.c_str()) != FALSE)}

#undef INI_ACCESS

CWOXIniFile* CWOXIniFile::Assign(CWOXIniFile* other) {
    if (!other || other == this)
        return this;
    CWOXIniFile* source = (!other->m_bOwner && other->m_pShared) ? other->m_pShared : other;
    {
        DataLock data;
        CopyDocumentFrom(*source);
    }
    m_strPath = other->m_strPath;
    m_bDirect = other->m_bDirect;
    m_bOwner = false;
    return this;
}

LONG CWOXIniFile::AddRef() {
    DataLock data;
    return ++m_nReferences;
}

LONG CWOXIniFile::Release() {
    RegistryLock registry;
    LONG count;
    {
        DataLock data;
        count = --m_nReferences;
        if (count == 0 && m_bOwner)
            iniFile::DetachFromRegistry(this);
    }
    // Deleted outside the data lock: an owner's destructor takes the file mutex first.
    if (count == 0)
        delete this;
    return count;
}

bool CWOXIniFile::Open(const char* path, SECURITY_ATTRIBUTES* attributes) {
    if (m_pShared) {
        CWOXIniFile* previous = m_pShared;
        m_pShared = nullptr;
        previous->Release();
    }
    m_bOwner = false;
    m_strPath = iniFile::NativePath(path);
    CWOXIniFile* shared = GetSharedIniFile(path, attributes);
    if (shared) {
        shared->AddRef();
        m_pShared = shared;
        m_bDirect = shared->m_bDirect;
        return true;
    }
    // No parsed copy to be had: all access goes through the profile functions on the file.
    CWOXIniFile* direct = new (std::nothrow) CWOXIniFile;
    if (!direct)
        return false;
    direct->m_bOwner = true;
    direct->m_bDirect = true;
    direct->m_strPath = m_strPath;
    direct->AddRef();
    m_pShared = direct;
    m_bDirect = true;
    return true;
}
