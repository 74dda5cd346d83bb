// The control and data operations of the side-data cache, the cache file of a media path and
// opening and closing cache files.
#include "core/FileRelatedCache.h"

#include "core/Logger.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {

std::string LowerCase(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string WithSeparator(const char* folder) {
    std::string f = folder ? folder : "";
    if (f.empty() || (f.back() != '/' && f.back() != '\\'))
        f += '/';
    return f;
}

// The part of [start + offset, start + offset + length) that lies inside [start, start + size).
bool ClipToObject(int64_t start, int64_t size, unsigned offset, unsigned length, int64_t* from,
                  uint32_t* count) {
    const int64_t first = start + int64_t(offset);
    const int64_t end = start + size;
    if (first >= end || length == 0)
        return false;
    *from = first;
    *count = uint32_t(std::min<int64_t>(end - first, int64_t(length)));
    return true;
}

} // namespace

void CFileRelatedCacheObject::ReportException(CException* e) {
    char message[1024] = {};
    e->GetErrorMessage(message, sizeof message);
    TraceLog("ERR CFileRelatedCacheObject: %s\n", message);
    e->Delete();
}

void CFileRelatedCacheObject::UnlockAfterOperation() {
    if (!m_pFile)
        return;
    try {
        m_pFactory->UnlockCacheFile(m_pFile);
    } catch (CException* e) {
        e->Delete();
    }
}

// ---------------------------------------------------------------------------------------------
// Cache file of a media path.

UINT CFileRelatedCacheObject::GetMediaDriveType(const char* folder) {
    return GetDriveTypeA(folder && *folder ? folder : ".");
}

BOOL CFileRelatedCacheObject::GetMediaVolume(const char* folder, std::string* root, DWORD* serial) {
    char resolved[PATH_MAX];
    if (!realpath(folder && *folder ? folder : ".", resolved))
        return FALSE;
    const std::vector<win32::MountEntry> table = win32::ReadMountTable();
    const win32::MountEntry* mount = win32::FindMountForPath(table, resolved);
    if (!mount)
        return FALSE;
    *root = mount->mountPoint == "/" ? "/" : mount->mountPoint + "/";
    if (serial) {
        DWORD value = 0;
        if (!GetVolumeInformationA(root->c_str(), nullptr, 0, &value, nullptr, nullptr, nullptr, 0))
            return FALSE;
        *serial = value;
    }
    return TRUE;
}

BOOL CFileRelatedCacheObject::GetCDCacheFileName(char*, const char*) {
    return FALSE;
}

int CFileRelatedCacheObject::SplitMediaPath(const char* mediaPath, DWORD* volumeSerial,
                                            CString* cacheFilePath, CString* entryName) {
    cacheFilePath->Empty();
    entryName->Empty();
    if (!mediaPath || !*mediaPath)
        return 0;
    const std::string path = mediaPath;
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string cache;
    std::string entry;
    const ULONGLONG now = GetTickCount64();
    if (folder != m_driveFolder || now - m_driveCheckedAt > 2000 || m_driveCheckedAt == 0) {
        m_driveType = GetMediaDriveType(folder.c_str());
        m_driveFolder = folder;
        m_driveCheckedAt = now ? now : 1;
    }
    if (m_driveType == DRIVE_CDROM) {
        std::string root;
        DWORD serial = 0;
        if (!GetMediaVolume(folder.c_str(), &root, volumeSerial ? nullptr : &serial))
            return 0;
        if (volumeSerial)
            serial = *volumeSerial;
        char volume[32];
        std::snprintf(volume, sizeof volume, "CD-%u", unsigned(serial));
        char out[MAX_PATH] = {};
        if (!GetCDCacheFileName(out, volume))
            return 0;
        // The path on the volume, from the separator behind the mount point on.
        char resolved[PATH_MAX];
        std::string onVolume = realpath(folder.empty() ? "." : folder.c_str(), resolved) ? resolved : folder;
        if (onVolume.empty() || onVolume.back() != '/')
            onVolume += '/';
        onVolume += name;
        entry = onVolume.compare(0, root.size(), root) == 0 ? onVolume.substr(root.size() - 1) : onVolume;
        cache = out;
    } else {
        if (folder.size() + std::strlen(FRC_FILE_NAME) + std::strlen(FRC_FILE_EXTENSION) >= MAX_PATH)
            return 0;
        entry = name;
        cache = folder + FRC_FILE_NAME "." FRC_FILE_EXTENSION;
    }
    if (entry.size() >= size_t(kFrcNameSize))
        return 0; // the record holds at most 259 characters
    *cacheFilePath = cache.c_str();
    *entryName = LowerCase(entry).c_str();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing.

void CFileRelatedCacheObject::OpenCacheFile(const char* path) {
    // Only the cache file's own name is lower-cased: folders keep their case on this system.
    std::string lower = path ? path : "";
    const size_t slash = lower.find_last_of('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    lower = lower.substr(0, nameAt) + LowerCase(lower.substr(nameAt));
    if (m_pFile && m_pFactory->IsFileOpen(m_pFile) && lower == m_strCacheFile.GetString())
        return;
    CloseCacheFile();
    if (!m_pFile)
        m_pFile = m_pFactory->CreateCacheFile();
    const UINT mode = CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary;
    CFileException error;
    bool created = false;
    if (!m_pFile->Open(lower.c_str(), mode, &error)) {
        if (error.m_cause != CFileException::fileNotFound)
            throw new CFileException(error.m_cause, error.m_lOsError, lower.c_str());
        CFileException failure;
        // Another process may make the same file at the same moment: never cut what it wrote.
        if (!m_pFile->Open(lower.c_str(), mode | CFile::modeCreate | CFile::modeNoTruncate, &failure))
            throw new CFileException(failure.m_cause, failure.m_lOsError, lower.c_str());
        created = true;
    }
    try {
        m_strCacheFile = lower.c_str();
        if (created) {
            Lock(true);
            if (FileLength() < kFrcHeaderSize)
                ResetCacheFile();
            SetFileAttributesA(lower.c_str(), FILE_ATTRIBUTE_HIDDEN);
        }
        try {
            LoadIndex();
        } catch (CFileException* e) {
            e->Delete();
            ResetCacheFile();
        }
    } catch (CException*) {
        m_strCacheFile.Empty();
        m_pFile->Abort();
        throw;
    }
}

void CFileRelatedCacheObject::CloseCacheFile() {
    if (!m_pFile || !m_pFactory->IsFileOpen(m_pFile))
        return;
    m_index.clear();
    m_tailName.clear();
    m_currentName.clear();
    m_strCacheFile.Empty();
    m_bNewEntry = FALSE;
    m_enumNames.clear();
    m_enumPosition = 0;
    try {
        m_pFactory->UnlockCacheFile(m_pFile);
    } catch (CException* e) {
        e->Delete();
    }
    m_pFile->Close();
}

// ---------------------------------------------------------------------------------------------
// Control.

BOOL CFileRelatedCacheObject::IsOpen() {
    return m_pFile && m_pFactory->IsFileOpen(m_pFile) && !m_strCacheFile.IsEmpty() ? TRUE : FALSE;
}

BOOL CFileRelatedCacheObject::IsNewEntry() {
    return m_bNewEntry;
}

BOOL CFileRelatedCacheObject::SelectFile(const char* mediaPath, DWORD* volumeSerial) {
    BOOL result = FALSE;
    try {
        CString cache;
        CString entry;
        if (SplitMediaPath(mediaPath, volumeSerial, &cache, &entry) && !cache.IsEmpty() && !entry.IsEmpty()) {
            OpenCacheFile(cache);
            m_currentName = entry.GetString();
            m_bNewEntry = FindRecord(m_currentName, nullptr) ? FALSE : TRUE;
            result = TRUE;
        }
    } catch (CException* e) {
        ReportException(e);
    }
    UnlockAfterOperation();
    return result;
}

void CFileRelatedCacheObject::RemoveFile(const char* mediaPath, DWORD* volumeSerial) {
    if (!SelectFile(mediaPath, volumeSerial))
        return;
    try {
        if (IsOpen()) {
            Lock(true);
            _TChainInfo chain;
            if (FindRecord(m_currentName, &chain))
                RemoveRecord(m_currentName, chain);
            CompactWhenWasteful();
        }
    } catch (CException* e) {
        ReportException(e);
    }
    UnlockAfterOperation();
}

void CFileRelatedCacheObject::CleanFolder(const char* folderPath) {
    try {
        const std::string folder = WithSeparator(folderPath);
        CString cache;
        CString entry;
        SplitMediaPath((folder + ".").c_str(), nullptr, &cache, &entry);
        if (!cache.IsEmpty()) {
            OpenCacheFile(cache);
            Compact(true, folder.c_str());
        }
    } catch (CException* e) {
        ReportException(e);
    }
    UnlockAfterOperation();
}

BOOL CFileRelatedCacheObject::GetFirstFile(const char* folderPath, DWORD* volumeSerial, CString* name) {
    BOOL result = FALSE;
    bool opened = false;
    try {
        const std::string folder = WithSeparator(folderPath);
        CString cache;
        CString entry;
        SplitMediaPath(folder.c_str(), volumeSerial, &cache, &entry);
        if (!cache.IsEmpty()) {
            OpenCacheFile(cache);
            LoadIndex();
            m_enumNames.clear();
            for (const auto& e : m_index)
                m_enumNames.push_back(e.first);
            m_enumPosition = 0;
            opened = true;
        }
    } catch (CException* e) {
        ReportException(e);
    }
    UnlockAfterOperation();
    if (!opened)
        return FALSE;
    result = GetNextFile(name);
    m_bNewEntry = FALSE;
    return result;
}

BOOL CFileRelatedCacheObject::GetNextFile(CString* name) {
    if (m_enumPosition >= m_enumNames.size())
        return FALSE;
    BOOL result = FALSE;
    m_currentName = m_enumNames[m_enumPosition++];
    if (name)
        *name = m_currentName.c_str();
    try {
        result = FindRecord(m_currentName, nullptr) ? TRUE : FALSE;
    } catch (CException* e) {
        ReportException(e);
    }
    UnlockAfterOperation();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Data.

BOOL CFileRelatedCacheObject::WriteObject(int id, const void* data, unsigned length, unsigned offset,
                                          unsigned totalSize) {
    if (!IsOpen())
        return FALSE;
    BOOL result = FALSE;
    try {
        Lock(true);
        if (totalSize > unsigned(INT32_MAX))
            AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strCacheFile);
        _TChainInfo chain;
        if (!FindRecord(m_currentName, &chain)) {
            chain = _TChainInfo{};
            std::memcpy(chain.record.name, m_currentName.data(),
                        std::min<size_t>(m_currentName.size(), kFrcNameSize - 1));
            WriteRecord(m_currentName, chain);
        }
        _TObjInfo object;
        if (!FindObject(chain, id, &object)) {
            object = _TObjInfo{};
            object.chain = chain;
            object.header.id = id;
            object.header.size = int32_t(totalSize);
            ResizeObject(chain, int32_t(totalSize), object);
        } else if (object.header.size != int32_t(totalSize)) {
            ResizeObject(chain, int32_t(totalSize), object);
        }
        int64_t from = 0;
        uint32_t count = 0;
        if (data && ClipToObject(int64_t(object.offset) + kFrcBlockHeaderSize, object.header.size, offset,
                                 length, &from, &count))
            WriteAt(from, data, count);
        CompactWhenWasteful();
        result = TRUE;
    } catch (CException* e) {
        ReportException(e);
    }
    UnlockAfterOperation();
    return result;
}

BOOL CFileRelatedCacheObject::ReadObject(int id, void* buffer, unsigned length, unsigned offset) {
    if (!IsOpen())
        return FALSE;
    BOOL result = FALSE;
    try {
        _TChainInfo chain;
        _TObjInfo object;
        if (FindRecord(m_currentName, &chain) && FindObject(chain, id, &object)) {
            int64_t from = 0;
            uint32_t count = 0;
            if (buffer && ClipToObject(int64_t(object.offset) + kFrcBlockHeaderSize, object.header.size,
                                       offset, length, &from, &count))
                ReadAt(from, buffer, count);
            result = TRUE;
        }
    } catch (CException* e) {
        ReportException(e);
    }
    UnlockAfterOperation();
    return result;
}

int CFileRelatedCacheObject::GetObjectSize(int id) {
    if (!IsOpen())
        return 0;
    int size = 0;
    try {
        _TChainInfo chain;
        _TObjInfo object;
        if (FindRecord(m_currentName, &chain) && FindObject(chain, id, &object))
            size = object.header.size;
    } catch (CException* e) {
        ReportException(e);
    }
    UnlockAfterOperation();
    return size;
}

// ---------------------------------------------------------------------------------------------

CFile* CFileRelatedCacheObject_SimpleFileAccess::CreateCacheFile() {
    return new CFile();
}

bool CFileRelatedCacheObject_SimpleFileAccess::IsFileOpen(CFile* file) {
    return file && file->m_hFile != CFile::hFileNull;
}

BOOL CFileRelatedCacheObject_SimpleFileAccess::DeleteCacheFile(const char* path) {
    if (!DeleteFileA(path))
        CFileException::ThrowOsError(LONG(GetLastError()), path);
    return TRUE;
}

bool CFileRelatedCacheObject_SimpleFileAccess::NeedsReload(CFile*) {
    return false;
}

void CFileRelatedCacheObject_SimpleFileAccess::ClearReloadFlag(CFile*) {}

void CFileRelatedCacheObject_SimpleFileAccess::LockCacheFile(CFile*, BOOL) {}

void CFileRelatedCacheObject_SimpleFileAccess::UnlockCacheFile(CFile* file) {
    if (IsFileOpen(file))
        file->Flush();
}
