// The file operations of the core file layer over the multimedia file I/O.
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreFileText.h"

#include "core/TextHelpers.h"

#include <afx.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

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

// Positional reads go through a descriptor of their own: pread(2) needs no seek and leaves the
// handle's position alone, where the mmio read costs a seek, a lock test and a position query
// besides the read. The descriptor is opened on the first positional read, and only when the name
// still leads to the file that was opened (same device and inode); otherwise the handle is read
// by seek and read as before. Positional writes have a descriptor of their own likewise, opened
// only for a handle that may write.
struct TPositionalFile {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    int fd = -1;
    bool unusable = false;
    int writeFd = -1;
    bool writeUnusable = false;
};

void CloseDescriptors(TPositionalFile& entry) {
    if (entry.fd >= 0)
        ::close(entry.fd);
    if (entry.writeFd >= 0)
        ::close(entry.writeFd);
    entry.fd = entry.writeFd = -1;
}

std::mutex g_positionalLock;
std::unordered_map<HMMIO, TPositionalFile> g_positional;

void RememberFile(HMMIO file, const char* name) {
    struct stat st {};
    if (::stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    TPositionalFile entry;
    entry.name = name;
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    std::lock_guard<std::mutex> guard(g_positionalLock);
    auto it = g_positional.find(file);
    if (it != g_positional.end())
        CloseDescriptors(it->second);
    g_positional[file] = std::move(entry);
}

void ForgetFile(HMMIO file) {
    std::lock_guard<std::mutex> guard(g_positionalLock);
    auto it = g_positional.find(file);
    if (it == g_positional.end())
        return;
    CloseDescriptors(it->second);
    g_positional.erase(it);
}

// The name opened again with the access flags, when it still leads to the same file; else -1.
int OpenSameFile(const TPositionalFile& entry, int access) {
    const int fd = ::open(entry.name.c_str(), access | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != entry.device || st.st_ino != entry.inode) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// The descriptor for positional reads of the handle, or -1.
int PositionalDescriptor(HMMIO file) {
    std::lock_guard<std::mutex> guard(g_positionalLock);
    auto it = g_positional.find(file);
    if (it == g_positional.end() || it->second.unusable)
        return -1;
    TPositionalFile& entry = it->second;
    if (entry.fd < 0) {
        entry.fd = OpenSameFile(entry, O_RDONLY);
        entry.unusable = entry.fd < 0;
    }
    return entry.fd;
}

// The descriptor for positional writes of the handle, or -1. A handle opened for reading only
// gets none: its writes keep failing as the handle's own do.
int PositionalWriteDescriptor(HMMIO file) {
    MMIOINFO info{};
    if (mmioGetInfo(file, &info, 0) != MMSYSERR_NOERROR || !(info.dwFlags & (MMIO_WRITE | MMIO_READWRITE)))
        return -1;
    std::lock_guard<std::mutex> guard(g_positionalLock);
    auto it = g_positional.find(file);
    if (it == g_positional.end() || it->second.writeUnusable)
        return -1;
    TPositionalFile& entry = it->second;
    if (entry.writeFd < 0) {
        entry.writeFd = OpenSameFile(entry, O_WRONLY);
        entry.writeUnusable = entry.writeFd < 0;
    }
    return entry.writeFd;
}

// The bytes a positioned transfer of the spans moves, or -1 when the spans or the position are
// not usable (a negative count, a missing buffer, more than a transfer can report).
int32_t SpansByteCount(const TFileSpan* spans, int32_t spanCount, int64_t position) {
    if (!spans || spanCount < 0 || position < 0)
        return -1;
    int64_t count = 0;
    for (int32_t i = 0; i < spanCount; ++i) {
        if (spans[i].count < 0 || (spans[i].count > 0 && !spans[i].buffer))
            return -1;
        count += spans[i].count;
    }
    return count > INT32_MAX ? -1 : static_cast<int32_t>(count);
}

// The spans that hold bytes, as the pieces of one gathered transfer.
std::vector<iovec> SpanPieces(const TFileSpan* spans, int32_t spanCount) {
    std::vector<iovec> pieces;
    pieces.reserve(static_cast<size_t>(spanCount));
    for (int32_t i = 0; i < spanCount; ++i)
        if (spans[i].count > 0)
            pieces.push_back(iovec{spans[i].buffer, static_cast<size_t>(spans[i].count)});
    return pieces;
}

// Moves past the bytes a transfer took: `first` is the first piece with bytes left.
void SkipTransferred(std::vector<iovec>& pieces, size_t& first, size_t bytes) {
    while (bytes > 0 && first < pieces.size()) {
        iovec& v = pieces[first];
        const size_t k = std::min(bytes, v.iov_len);
        v.iov_base = static_cast<char*>(v.iov_base) + k;
        v.iov_len -= k;
        bytes -= k;
        if (v.iov_len == 0)
            ++first;
    }
}

// Gathered write at a position: bytes written before the end or the first error (*failed set,
// last error set).
int64_t PwriteSpans(int fd, const TFileSpan* spans, int32_t spanCount, int64_t position, bool* failed) {
    std::vector<iovec> pieces = SpanPieces(spans, spanCount);
    int64_t done = 0;
    size_t first = 0;
    *failed = false;
    while (first < pieces.size()) {
        const int n = static_cast<int>(std::min<size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t put = ::pwritev(fd, &pieces[first], n, static_cast<off_t>(position + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            SetLastErrorFromErrno(errno);
            *failed = true;
            break;
        }
        if (put == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            *failed = true;
            break;
        }
        done += put;
        // A partial transfer goes on where it stopped (a full disk then answers with an error).
        SkipTransferred(pieces, first, static_cast<size_t>(put));
    }
    return done;
}

// The same by seek and write through the handle.
int64_t SeekAndWriteSpans(HMMIO file, const TFileSpan* spans, int32_t spanCount, int64_t position,
                          bool* failed) {
    *failed = true;
    if (win32::MmioSeek64(file, position, SEEK_SET) != position) {
        SetLastError(ERROR_SEEK);
        return 0;
    }
    int64_t done = 0;
    for (int32_t i = 0; i < spanCount; ++i) {
        if (spans[i].count <= 0)
            continue;
        const LONG put = mmioWrite(file, static_cast<const char*>(spans[i].buffer), spans[i].count);
        if (put > 0)
            done += put;
        if (put != spans[i].count)
            return done;
    }
    *failed = false;
    return done;
}

// Gathered read at a position: bytes read, or -1 on an error (last error set).
int32_t PreadSpans(int fd, const TFileSpan* spans, int32_t spanCount, int64_t position) {
    std::vector<iovec> pieces = SpanPieces(spans, spanCount);
    int64_t done = 0;
    size_t first = 0;
    while (first < pieces.size()) {
        const int n = static_cast<int>(std::min<size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t got = ::preadv(fd, &pieces[first], n, static_cast<off_t>(position + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            SetLastErrorFromErrno(errno);
            return -1;
        }
        if (got == 0)
            break;
        done += got;
        // A partial transfer goes on where it stopped.
        SkipTransferred(pieces, first, static_cast<size_t>(got));
    }
    return static_cast<int32_t>(done);
}

constexpr int32_t kNoSuchPosition = -2;

// The same by seek and read through the handle; kNoSuchPosition when the seek fails.
int32_t SeekAndReadSpans(HMMIO file, const TFileSpan* spans, int32_t spanCount, int64_t position) {
    if (win32::MmioSeek64(file, position, SEEK_SET) != position) {
        SetLastError(ERROR_SEEK);
        return kNoSuchPosition;
    }
    int32_t done = 0;
    for (int32_t i = 0; i < spanCount; ++i) {
        if (spans[i].count <= 0)
            continue;
        const LONG got = mmioRead(file, static_cast<HPSTR>(spans[i].buffer), spans[i].count);
        if (got < 0)
            return -1;
        done += got;
        if (got < spans[i].count)
            break;
    }
    return done;
}

// The result of a transfer of count bytes that moved got: a short one is reported once, also
// when the box itself causes the next failing transfer.
int32_t ReportShortRead(int32_t count, int32_t got, const char* fileName, int report) {
    if (got == count)
        return got;
    if (g_messageShown.exchange(true))
        return -1;
    if (report)
        corefile::ShowResourceMessage(IDS_FILE_READ_FAILED, fileName ? fileName : "", count, got);
    g_messageShown.store(false);
    return got;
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
        if (!OpensNothing(flags)) {
            g_openFiles.fetch_add(1);
            RememberFile(file, fileName);
        }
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
    if (result != MMSYSERR_INVALHANDLE) {
        g_openFiles.fetch_sub(1);
        ForgetFile(file);
    }
    return result;
}

int32_t CoreFileRead(HMMIO file, void* buffer, int32_t count, const char* fileName, int report) {
    if (!buffer || count < 0)
        return -1;
    const LONG got = mmioRead(file, static_cast<HPSTR>(buffer), count);
    return ReportShortRead(count, got, fileName, report);
}

int32_t CoreFileReadSpansAt(HMMIO file, const TFileSpan* spans, int32_t spanCount, int64_t position,
                            const char* fileName, int report) {
    const int32_t count = SpansByteCount(spans, spanCount, position);
    if (count < 0)
        return -1;
    // Data still in the handle's buffer reach the disk first, so the descriptor sees them.
    const int fd = mmioFlush(file, 0) == MMSYSERR_NOERROR ? PositionalDescriptor(file) : -1;
    const int32_t got = fd >= 0 ? PreadSpans(fd, spans, spanCount, position)
                                : SeekAndReadSpans(file, spans, spanCount, position);
    if (got == kNoSuchPosition)
        return -1; // nothing was transferred: no open handle or no such position
    return ReportShortRead(count, got, fileName, report);
}

int32_t CoreFileReadAt(HMMIO file, void* buffer, int32_t count, int64_t position, const char* fileName,
                       int report) {
    const TFileSpan span{buffer, count};
    return CoreFileReadSpansAt(file, &span, 1, position, fileName, report);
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

int32_t CoreFileWriteSpansAt(HMMIO file, const TFileSpan* spans, int32_t spanCount, int64_t position,
                             const char* fileName, int report) {
    const int32_t count = SpansByteCount(spans, spanCount, position);
    if (count < 0)
        return -1;
    // The handle's buffered data reach the disk first and its buffer is emptied: it must neither
    // write older data over these later nor answer a read with what they replace.
    int fd = -1;
    if (mmioFlush(file, MMIO_EMPTYBUF) == MMSYSERR_NOERROR)
        fd = PositionalWriteDescriptor(file);
    bool failed = false;
    const int64_t put = fd >= 0 ? PwriteSpans(fd, spans, spanCount, position, &failed)
                                : SeekAndWriteSpans(file, spans, spanCount, position, &failed);
    if (!failed && put == count)
        return static_cast<int32_t>(put);
    if (!report || g_messageShown.exchange(true))
        return -1;
    corefile::ShowResourceMessage(IDS_FILE_WRITE_FAILED, fileName ? fileName : "",
                                  static_cast<int32_t>(count), static_cast<int32_t>(put));
    g_messageShown.store(false);
    return static_cast<int32_t>(put);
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
        ForgetFile(*file);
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
    RememberFile(*file, fileName);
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
