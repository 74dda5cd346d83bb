// The file operations of the core file layer over the multimedia file I/O.
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreFileText.h"

#include "core/TextHelpers.h"

#include <afx.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace {

std::atomic<int32_t> g_openFiles{0};
// Set while a short-read or short-write message is up: the box itself may cause the next
// failing transfer, which must not stack a second box.
std::atomic<bool> g_messageShown{false};

// mmioOpen takes a writable name (MMIO_PARSE writes into it); callers pass constant ones.
struct TNameCopy {
    char text[MAX_PATH];
    explicit TNameCopy(const char* name) {
        std::strncpy(text, name, MAX_PATH - 1);
        text[MAX_PATH - 1] = '\0';
    }
};

bool OpensNothing(DWORD flags) {
    return (flags & (MMIO_EXIST | MMIO_DELETE | MMIO_PARSE)) != 0;
}

HMMIO OpenPlain(const char* name, DWORD flags) {
    TNameCopy copy(name);
    return mmioOpenA(copy.text, nullptr, flags);
}

} // namespace

extern "C" {

HMMIO CoreFileOpen(const char* fileName, DWORD flags, int report) {
    if (!fileName)
        return nullptr;
    HMMIO file = nullptr;
    if (!corefile::IsUnusablePath(fileName)) {
        file = OpenPlain(fileName, flags | MMIO_DENYNONE);
        // A write-protected file asked for writing is opened for reading; its protection is the
        // user's and stays as it is. A file meant to be created anew is not opened at all.
        if (!file && (flags & 3u) != MMIO_READ && !(flags & MMIO_CREATE) && !OpensNothing(flags)) {
            const DWORD attributes = GetFileAttributesA(fileName);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
                !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                file = OpenPlain(fileName, MMIO_READ);
        }
    }
    if (file) {
        if (!OpensNothing(flags))
            g_openFiles.fetch_add(1);
    } else if (report) {
        corefile::ShowResourceMessage(IDS_FILE_OPEN_FAILED, fileName);
    }
    return file;
}

MMRESULT CoreFileClose(HMMIO file) {
    if (!file) {
        ShowInternalError("No FileHandle in Close", "CoreFile.cpp", __LINE__);
        return MMSYSERR_INVALHANDLE;
    }
    const MMRESULT result = mmioClose(file, 0);
    if (result != MMSYSERR_INVALHANDLE)
        g_openFiles.fetch_sub(1);
    return result;
}

int32_t CoreFileRead(HMMIO file, void* buffer, int32_t count, const char* fileName, int report) {
    if (!buffer || count < 0)
        return -1;
    const LONG got = mmioRead(file, static_cast<HPSTR>(buffer), count);
    if (got == count)
        return got;
    if (g_messageShown.exchange(true))
        return -1;
    if (report)
        corefile::ShowResourceMessage(IDS_FILE_READ_FAILED, fileName ? fileName : "", count, got);
    g_messageShown.store(false);
    return got;
}

int32_t CoreFileWrite(HMMIO file, const void* buffer, int32_t count, const char* fileName, int report) {
    if (!buffer || count < 0)
        return -1;
    const LONG put = mmioWrite(file, static_cast<const char*>(buffer), count);
    if (put == count)
        return put;
    if (!report || g_messageShown.exchange(true))
        return -1;
    corefile::ShowResourceMessage(IDS_FILE_WRITE_FAILED, fileName ? fileName : "", count, put);
    g_messageShown.store(false);
    return put;
}

int32_t CoreFileSeek(HMMIO file, int32_t offset, int32_t origin) {
    int whence;
    switch (origin) {
    case COREFILE_SEEK_BEGIN:
        whence = SEEK_SET;
        break;
    case COREFILE_SEEK_CURRENT:
        whence = SEEK_CUR;
        break;
    case COREFILE_SEEK_END:
        whence = SEEK_END;
        break;
    default:
        return 0;
    }
    return mmioSeek(file, offset, whence);
}

bool CoreFileExists(const char* fileName) {
    return CoreFileOpen(fileName, MMIO_EXIST, 0) != nullptr;
}

bool CoreFileDelete(const char* fileName, int report) {
    if (!fileName)
        return false;
    const bool deleted = !corefile::IsUnusablePath(fileName) && OpenPlain(fileName, MMIO_DELETE) != nullptr;
    if (!deleted && report)
        corefile::ShowResourceMessage(IDS_FILE_DELETE_FAILED, fileName);
    return deleted;
}

int32_t CoreFileRename(const char* oldName, const char* newName, int report) {
    if (!oldName || !newName)
        return 0;
    if (_stricmp(oldName, newName) == 0)
        return -1;
    if (CoreFileExists(newName)) {
        if (report)
            corefile::ShowResourceMessage(IDS_FILE_RENAME_EXISTS, oldName, newName, newName);
        return 0;
    }
    bool failed = corefile::IsUnusablePath(oldName) || corefile::IsUnusablePath(newName);
    if (!failed) {
        try {
            CFile::Rename(oldName, newName);
        } catch (CException* e) {
            e->Delete();
            failed = true;
        }
    }
    if (failed) {
        if (report)
            corefile::ShowResourceMessage(IDS_FILE_RENAME_FAILED, oldName, newName);
        return 0;
    }
    return -1;
}

int64_t CoreFileGetSize64(const char* fileName) {
    HMMIO file = CoreFileOpen(fileName, MMIO_READ, 0);
    if (!file)
        return -1;
    const int64_t size = win32::MmioSeek64(file, 0, SEEK_END);
    CoreFileClose(file);
    return size;
}

int32_t CoreFileGetSize(const char* fileName) {
    HMMIO file = CoreFileOpen(fileName, MMIO_READ, 0);
    if (!file)
        return 0;
    const int64_t size = win32::MmioSeek64(file, 0, SEEK_END);
    CoreFileClose(file);
    if (size > INT32_MAX) {
        // A 32-bit length would be wrong; callers of large files use CoreFileGetSize64.
        SetLastError(ERROR_FILE_TOO_LARGE);
        return -1;
    }
    return static_cast<int32_t>(size);
}

int32_t CoreFileReopen(HMMIO* file, int32_t length, int32_t unused, const char* fileName) {
    (void)unused;
    if (!file || !fileName)
        return 0;
    // The caller's open stays counted across the reopen; a failure below leaves it closed.
    const bool wasOpen = *file != nullptr;
    if (wasOpen) {
        mmioClose(*file, 0);
        *file = nullptr;
    }
    bool lengthSet = length >= 0;
    try {
        CFile resized(fileName, CFile::modeReadWrite | CFile::shareDenyNone);
        try {
            if (lengthSet)
                resized.SetLength(static_cast<ULONGLONG>(length));
        } catch (CException* e) {
            e->Delete();
            lengthSet = false;
        }
        resized.Close();
    } catch (CException* e) {
        e->Delete();
        if (wasOpen)
            g_openFiles.fetch_sub(1);
        corefile::ShowResourceMessage(IDS_FILE_OPEN_FAILED, fileName);
        return 0;
    }
    *file =
        corefile::IsUnusablePath(fileName) ? nullptr : OpenPlain(fileName, MMIO_READWRITE | MMIO_DENYNONE);
    if (!*file) {
        if (wasOpen)
            g_openFiles.fetch_sub(1);
        RequesterMessage("Reopen fails");
        return -1;
    }
    if (!wasOpen)
        g_openFiles.fetch_add(1);
    mmioSeek(*file, 0, SEEK_SET);
    const LONG end = mmioSeek(*file, 0, SEEK_END);
    if (end == length && lengthSet)
        return length;
    corefile::ShowResourceMessage(IDS_FILE_LENGTH_FAILED, fileName, length, end);
    return -1;
}

int32_t GetOpenFileCount() {
    return g_openFiles.load();
}

int64_t GetFileSize64(const char* fileName) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!fileName || !GetFileAttributesExA(fileName, GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool IsFileEmpty(const char* fileName) {
    if (GetFileSize64(fileName) != 0)
        return false;
    const DWORD attributes = GetFileAttributesA(fileName);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool GetFileTimes(const char* fileName, TFileTimes* times) {
    if (!fileName || !times)
        return false;
    // Reading the times needs no write access and no exclusive use: a write-protected file or
    // one open elsewhere has times too.
    HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool read =
        GetFileTime(file, &times->ftCreation, &times->ftLastAccess, &times->ftLastWrite) != FALSE;
    CloseHandle(file);
    return read;
}

BOOL CopyFileWithProgress(const char* existingName, const char* newName, LPPROGRESS_ROUTINE progress,
                          void* data, BOOL* cancel, DWORD copyFlags) {
    // The extended copy is always there on this platform: no run-time lookup is needed.
    return CopyFileExA(existingName, newName, progress, data, cancel, copyFlags);
}

} // extern "C"

int64_t CFileSeek64(CFile* file, int64_t distance, DWORD moveMethod) {
    if (!file || file->m_hFile == INVALID_HANDLE_VALUE)
        return -1;
    LONG high = static_cast<LONG>(distance >> 32);
    SetLastError(ERROR_SUCCESS);
    const DWORD low =
        SetFilePointer(file->m_hFile, static_cast<LONG>(distance & 0xFFFFFFFF), &high, moveMethod);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return -1;
    return (static_cast<int64_t>(high) << 32) | low;
}

int64_t CFileGetLength64(CFile* file) {
    // The size query leaves the file position where the caller had it.
    LARGE_INTEGER size{};
    if (!file || file->m_hFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(file->m_hFile, &size))
        return -1;
    return size.QuadPart;
}
