// Multimedia files: open, buffered and unbuffered transfers, seeking and the direct buffer
// access of mmioGetInfo/mmioSetInfo/mmioAdvance.
#include "win32/mmio.h"
#include "win32/errors.h"
#include "win32/fileapi.h"
#include "win32/handles.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

// One open file, on disk or in memory, with or without a transfer buffer. While there is a buffer,
// 0 <= dirtyBegin <= dirtyEnd <= valid <= cch holds. pos may lie outside the buffered range; the
// next transfer then moves the buffer.
struct MmioFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD openFlags = 0;
    bool canRead = false;
    bool canWrite = false;
    DWORD adwInfo[3] = {0, 0, 0};
    // The buffer, when there is one. valid bytes at buf hold the file from bufOffset on;
    // [dirtyBegin, dirtyEnd) of them still have to be written.
    char* buf = nullptr;
    LONG cch = 0;
    bool ownsBuf = false;
    int64_t bufOffset = 0;
    LONG valid = 0;
    LONG dirtyBegin = 0;
    LONG dirtyEnd = 0;
    int64_t pos = 0;      // where the next transfer happens
    int64_t seenSize = 0; // the largest size the disk reported; the file holds at least that
    // A memory file ("MEM " I/O procedure): the bytes live in mem, fixed when the caller lent
    // them, else grown by memGrow bytes at a time (0: not expandable).
    bool memory = false;
    char* mem = nullptr;
    int64_t memSize = 0;
    int64_t memCap = 0;
    bool ownsMem = false;
    LONG memGrow = 0;

    bool dirty() const { return dirtyEnd > dirtyBegin; }
};

// The set of open handles. A handle is a plain pointer to its MmioFile, so membership here is what
// tells an open file from a stale or foreign value before it is dereferenced.
struct Registry {
    std::mutex lock;
    std::unordered_set<MmioFile*> live;
    std::atomic<uint64_t> closes{0}; // raised by every close, under the lock
};

// The handle each thread checked last, valid while no file has been closed since: a chunk walk
// asks for the same handle many times in a row.
struct CheckedHandle {
    const MmioFile* file = nullptr;
    uint64_t closes = 0;
};
thread_local CheckedHandle LastChecked;

// Allocated once and never freed, so handles can still be checked while static objects are being
// destroyed at exit.
Registry& Live() {
    static Registry* r = new Registry;
    return *r;
}

// The file behind a handle, or null for anything that is no open mmio file.
MmioFile* FromHandle(HMMIO h) {
    auto* m = reinterpret_cast<MmioFile*>(h);
    if (!m)
        return nullptr;
    Registry& r = Live();
    // The count is read before the lookup. If a close slips in between, the cached entry carries
    // the older count and simply misses next time; read afterwards, it could vouch for a file that
    // is already gone.
    const uint64_t closes = r.closes.load(std::memory_order_acquire);
    // Comparing the pointer alone would not do: a new file may get the address of a closed one,
    // and only the count shows that a close has happened since.
    if (LastChecked.file == m && LastChecked.closes == closes)
        return m;
    std::lock_guard<std::mutex> g(r.lock);
    if (!r.live.count(m))
        return nullptr;
    LastChecked = {m, closes};
    return m;
}

UINT MmioErrorFromWin32(DWORD e) {
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
        return MMIOERR_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return MMIOERR_PATHNOTFOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return MMIOERR_ACCESSDENIED;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return MMIOERR_SHARINGVIOLATION;
    case ERROR_TOO_MANY_OPEN_FILES:
        return MMIOERR_TOOMANYOPENFILES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return MMIOERR_OUTOFMEMORY;
    case ERROR_TIMEOUT:
        return MMIOERR_NETWORKERROR;
    default:
        return MMIOERR_CANNOTOPEN;
    }
}

// Each transfer sets the system's file pointer first, so pos alone decides where data goes and
// mmio seeks need no system call.
bool DiskSeek(MmioFile* m, int64_t offset) {
    LARGE_INTEGER d;
    d.QuadPart = offset;
    return SetFilePointerEx(m->file, d, nullptr, FILE_BEGIN) != FALSE;
}

LONG MemoryRead(MmioFile* m, int64_t offset, char* p, LONG n) {
    if (offset >= m->memSize)
        return 0;
    // A read across the end is cut short: 10 bytes wanted at offset 95 of a 100-byte file gives 5.
    const LONG k = static_cast<LONG>(std::min<int64_t>(n, m->memSize - offset));
    std::memcpy(p, m->mem + offset, static_cast<size_t>(k));
    return k;
}

// Writes all n bytes or returns -1 and leaves the contents and the size unchanged. Positions are
// limited to INT32_MAX, the range of a LONG.
LONG MemoryWrite(MmioFile* m, int64_t offset, const char* p, LONG n) {
    int64_t end;
    if (__builtin_add_overflow(offset, static_cast<int64_t>(n), &end) || end > INT32_MAX)
        return -1;
    if (end > m->memCap) {
        if (!m->ownsMem || m->memGrow <= 0)
            return -1; // a lent buffer or a file opened without an increment keeps its size
        int64_t cap = m->memCap;
        // Capacity grows in whole increments: from 0 with memGrow 100, a write ending at 250 gives
        // 300.
        while (cap < end)
            cap += m->memGrow;
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // valid and still owned by m->mem.
        auto* grown = static_cast<char*>(std::realloc(m->mem, static_cast<size_t>(cap)));
        if (!grown)
            return -1;
        std::memset(grown + m->memCap, 0, static_cast<size_t>(cap - m->memCap));
        m->mem = grown;
        m->memCap = cap;
    }
    // A write beyond the end, after a seek past it, makes the gap part of the file, so the gap is
    // filled with zeros.
    if (offset > m->memSize)
        std::memset(m->mem + m->memSize, 0, static_cast<size_t>(offset - m->memSize));
    std::memcpy(m->mem + offset, p, static_cast<size_t>(n));
    m->memSize = std::max(m->memSize, end);
    return n;
}

// Reads at an absolute offset without touching pos; callers advance it by the result. 0 means end
// of file and -1 failure.
LONG DiskRead(MmioFile* m, int64_t offset, char* p, LONG n) {
    if (m->memory)
        return MemoryRead(m, offset, p, n);
    DWORD got = 0;
    if (!DiskSeek(m, offset) || !ReadFile(m->file, p, static_cast<DWORD>(n), &got, nullptr))
        return -1;
    return static_cast<LONG>(got);
}

LONG DiskWrite(MmioFile* m, int64_t offset, const char* p, LONG n) {
    if (m->memory)
        return MemoryWrite(m, offset, p, n);
    DWORD put = 0;
    if (!DiskSeek(m, offset))
        return -1;
    BOOL ok = WriteFile(m->file, p, static_cast<DWORD>(n), &put, nullptr);
    // A failure after some bytes went out is reported as a short count, so the caller's position
    // matches what is in the file.
    if (!ok && put == 0)
        return -1;
    return static_cast<LONG>(put);
}

int64_t DiskSize(MmioFile* m) {
    if (m->memory) {
        // seenSize only ever rises. MmioFileSizeCovering relies on it as a lower bound for the
        // file size.
        m->seenSize = std::max(m->seenSize, m->memSize);
        return m->memSize;
    }
    LARGE_INTEGER s{};
    if (!GetFileSizeEx(m->file, &s))
        return -1;
    m->seenSize = std::max(m->seenSize, s.QuadPart);
    return s.QuadPart;
}

// Writes out the pending range only; the buffered bytes stay valid for reading. On a failed or
// short write the range stays dirty as a whole, so a later flush tries all of it again.
MMRESULT FlushBuffer(MmioFile* m) {
    if (!m->dirty())
        return MMSYSERR_NOERROR;
    LONG n = m->dirtyEnd - m->dirtyBegin;
    LONG put = DiskWrite(m, m->bufOffset + m->dirtyBegin, m->buf + m->dirtyBegin, n);
    if (put != n)
        return MMIOERR_CANNOTWRITE;
    m->dirtyBegin = m->dirtyEnd = 0;
    return MMSYSERR_NOERROR;
}

// Makes the buffer start at the current position, empty.
void Rebase(MmioFile* m) {
    // Pending bytes are forgotten here, so callers must flush first.
    m->bufOffset = m->pos;
    m->valid = 0;
    m->dirtyBegin = m->dirtyEnd = 0;
}

// The size as the user of the handle sees it, unwritten bytes included: with 100 bytes on disk,
// bufOffset 90 and dirtyEnd 30 the answer is 120.
int64_t LogicalSize(MmioFile* m) {
    int64_t size = DiskSize(m);
    if (size < 0)
        return -1;
    if (m->buf && m->dirty())
        size = std::max(size, m->bufOffset + m->dirtyEnd);
    return size;
}

// Overwrites the whole structure, so callers set wErrorRet afterwards if they need it. With a
// buffer, pos must lie within the buffered range, or pchNext would point outside it; mmioGetInfo
// arranges that.
void FillInfo(HMMIO h, MmioFile* m, LPMMIOINFO info) {
    std::memset(info, 0, sizeof *info);
    info->dwFlags = m->openFlags | (m->dirty() ? MMIO_DIRTY : 0);
    info->fccIOProc = m->memory ? FOURCC_MEM : FOURCC_DOS;
    std::memcpy(info->adwInfo, m->adwInfo, sizeof m->adwInfo);
    info->hmmio = h;
    if (m->buf) {
        info->cchBuffer = m->cch;
        info->pchBuffer = m->buf;
        info->pchNext = m->buf + (m->pos - m->bufOffset);
        info->pchEndRead = m->buf + m->valid;
        info->pchEndWrite = m->buf + m->cch;
        info->lBufOffset = static_cast<LONG>(m->bufOffset);
        // The disk offset is the end of the buffered bytes, where the following block of the file
        // begins.
        info->lDiskOffset = static_cast<LONG>(m->bufOffset + m->valid);
    } else {
        info->lBufOffset = static_cast<LONG>(m->pos);
        info->lDiskOffset = static_cast<LONG>(m->pos);
    }
}

// Replaces the buffer; size 0 makes the file unbuffered, and a null user pointer asks for a buffer
// of its own. Pending bytes must be flushed before the call, since the old buffer goes first. If
// allocation fails, the file is left unbuffered.
MMRESULT AllocateBuffer(MmioFile* m, LPSTR user, LONG size) {
    if (m->ownsBuf)
        delete[] m->buf;
    m->buf = nullptr;
    m->ownsBuf = false;
    m->cch = 0;
    if (size > 0) {
        if (user) {
            // A lent buffer stays the caller's: ownsBuf remains false, so it is never deleted
            // here, and it must outlive its use by this file.
            m->buf = user;
        } else {
            m->buf = new (std::nothrow) char[static_cast<size_t>(size)];
            if (!m->buf)
                return MMIOERR_OUTOFMEMORY;
            m->ownsBuf = true;
        }
        m->cch = size;
    }
    Rebase(m);
    return MMSYSERR_NOERROR;
}

HMMIO Fail(LPMMIOINFO info, UINT error) {
    if (info)
        info->wErrorRet = error;
    return nullptr;
}

// For the requests that open nothing, the returned value is TRUE or FALSE dressed as a handle, not
// something to read from or close.
HMMIO Answer(LPMMIOINFO info, bool yes, UINT error) {
    if (info)
        info->wErrorRet = yes ? 0 : error;
    return reinterpret_cast<HMMIO>(static_cast<intptr_t>(yes ? TRUE : FALSE));
}

void Register(MmioFile* m) {
    Registry& r = Live();
    std::lock_guard<std::mutex> g(r.lock);
    r.live.insert(m);
}

// A memory file: with pchBuffer the caller's cchBuffer bytes are the file (fixed size); without,
// the file starts empty in a buffer of its own that grows by adwInfo[0] bytes (0: never).
HMMIO OpenMemory(LPMMIOINFO info, DWORD flags) {
    if ((flags & 3u) > MMIO_READWRITE || info->cchBuffer < 0 || (info->pchBuffer && info->cchBuffer == 0))
        return Fail(info, MMSYSERR_INVALPARAM);
    auto* m = new (std::nothrow) MmioFile;
    if (!m)
        return Fail(info, MMIOERR_OUTOFMEMORY);
    m->memory = true;
    // MMIO_CREATE and MMIO_ALLOCBUF matter only while opening, so they are kept out of the flags
    // reported later.
    m->openFlags = flags & ~(MMIO_CREATE | MMIO_ALLOCBUF);
    m->canRead = (flags & 3u) != MMIO_WRITE;
    m->canWrite = (flags & 3u) != MMIO_READ;
    std::memcpy(m->adwInfo, info->adwInfo, sizeof m->adwInfo);
    if (info->pchBuffer) {
        m->mem = info->pchBuffer;
        // All lent bytes count as contents from the start, so reads see them at once and a write
        // past them fails.
        m->memSize = m->memCap = info->cchBuffer;
    } else {
        m->ownsMem = true;
        // adwInfo[0] is an unsigned DWORD; clamping it keeps a huge increment from turning
        // negative, which MemoryWrite would take as not expandable.
        m->memGrow = static_cast<LONG>(std::min<DWORD>(info->adwInfo[0], INT32_MAX));
        // Here cchBuffer is only capacity reserved in advance; the file size stays 0 until
        // something is written.
        m->memCap = info->cchBuffer;
        if (m->memCap > 0) {
            m->mem = static_cast<char*>(std::calloc(static_cast<size_t>(m->memCap), 1));
            if (!m->mem) {
                delete m;
                return Fail(info, MMIOERR_OUTOFMEMORY);
            }
        }
    }
    Register(m);
    auto h = reinterpret_cast<HMMIO>(m);
    FillInfo(h, m, info);
    info->wErrorRet = 0;
    return h;
}

} // namespace

HMMIO mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD flags) {
    if (info && !info->pIOProc && info->fccIOProc == FOURCC_MEM && !fileName &&
        !(flags & (MMIO_PARSE | MMIO_DELETE | MMIO_EXIST | MMIO_GETTEMP)))
        return OpenMemory(info, flags);
    if (info && (info->pIOProc || (info->fccIOProc != 0 && info->fccIOProc != FOURCC_DOS)))
        return Fail(info, MMIOERR_CANNOTOPEN); // only files on disk here
    if (flags & MMIO_GETTEMP)
        return Fail(info, MMIOERR_CANNOTOPEN);
    if (!fileName)
        return Fail(info, MMIOERR_CANNOTOPEN); // opening an existing system handle is not supported
    if (flags & MMIO_PARSE) {
        // The full path is built in a local array, so fileName is untouched on failure. On success
        // it is overwritten, and the caller's array must have room for the longer path, up to
        // MAX_PATH characters with the terminator.
        char full[MAX_PATH];
        DWORD n = GetFullPathNameA(fileName, MAX_PATH, full, nullptr);
        // GetFullPathNameA returns the length without the terminator on success and the needed
        // size when the array is too small, hence both tests.
        if (n == 0 || n >= MAX_PATH)
            return Answer(info, false, MMIOERR_PATHNOTFOUND);
        std::memcpy(fileName, full, n + 1);
        return Answer(info, true, 0);
    }
    if (flags & MMIO_DELETE) {
        bool ok = DeleteFileA(fileName) != FALSE;
        return Answer(info, ok, ok ? 0 : MmioErrorFromWin32(GetLastError()));
    }
    if (flags & MMIO_EXIST) {
        DWORD a = GetFileAttributesA(fileName);
        // A directory of that name does not count as an existing file.
        bool ok = a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
        return Answer(info, ok, MMIOERR_FILENOTFOUND);
    }

    DWORD access;
    // The access mode is a two-bit value, not separate flags; the remaining value 3 is refused.
    switch (flags & 3u) {
    case MMIO_READ:
        access = GENERIC_READ;
        break;
    case MMIO_WRITE:
        access = GENERIC_WRITE;
        break;
    case MMIO_READWRITE:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        return Fail(info, MMSYSERR_INVALPARAM);
    }
    DWORD share;
    // The deny modes say what others may not do, while the share mode says what they may:
    // MMIO_DENYWRITE becomes FILE_SHARE_READ alone.
    switch (flags & 0x70u) {
    case MMIO_COMPAT:
    case MMIO_DENYNONE:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    case MMIO_EXCLUSIVE:
        share = 0;
        break;
    case MMIO_DENYWRITE:
        share = FILE_SHARE_READ;
        break;
    case MMIO_DENYREAD:
        share = FILE_SHARE_WRITE;
        break;
    default:
        return Fail(info, MMSYSERR_INVALPARAM);
    }
    // With MMIO_CREATE an existing file is emptied; without it a missing file is an error.
    HANDLE file =
        CreateFileA(fileName, access, share, nullptr, (flags & MMIO_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(info, MmioErrorFromWin32(GetLastError()));

    auto* m = new (std::nothrow) MmioFile;
    if (!m) {
        CloseHandle(file);
        return Fail(info, MMIOERR_OUTOFMEMORY);
    }
    m->file = file;
    m->openFlags = flags & ~(MMIO_CREATE | MMIO_ALLOCBUF);
    m->canRead = (flags & 3u) != MMIO_WRITE;
    m->canWrite = (flags & 3u) != MMIO_READ;
    if (info)
        std::memcpy(m->adwInfo, info->adwInfo, sizeof m->adwInfo);
    LPSTR userBuffer = info ? info->pchBuffer : nullptr;
    LONG size = info ? info->cchBuffer : 0;
    // From here on every failure must close the file and delete m, because the handle is not
    // registered yet and nobody else could release them.
    if (size < 0) {
        CloseHandle(file);
        delete m;
        return Fail(info, MMSYSERR_INVALPARAM);
    }
    if ((flags & MMIO_ALLOCBUF) && size == 0)
        size = MMIO_DEFAULTBUFFER;
    // A size alone does not give a buffer: without MMIO_ALLOCBUF or a lent pchBuffer, cchBuffer is
    // ignored and transfers go straight to the file.
    if (((flags & MMIO_ALLOCBUF) || userBuffer) && AllocateBuffer(m, userBuffer, size) != MMSYSERR_NOERROR) {
        CloseHandle(file);
        delete m;
        return Fail(info, MMIOERR_OUTOFMEMORY);
    }
    // Registered last, once nothing can fail any more, so the registry holds only fully set up
    // files.
    Register(m);
    auto h = reinterpret_cast<HMMIO>(m);
    if (info)
        FillInfo(h, m, info);
    return h;
}

MMRESULT mmioClose(HMMIO h, UINT) {
    MmioFile* m = FromHandle(h);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    {
        Registry& r = Live();
        std::lock_guard<std::mutex> g(r.lock);
        // The handle is withdrawn before anything is released, so a later call with it gets
        // MMSYSERR_INVALHANDLE. Raising closes makes the cached check of each thread stale.
        r.live.erase(m);
        r.closes.fetch_add(1, std::memory_order_release);
    }
    // The handle goes whatever happens: data that cannot be written is reported, not kept.
    MMRESULT result = FlushBuffer(m);
    if (m->memory) {
        if (m->ownsMem)
            std::free(m->mem);
    } else if (!CloseHandle(m->file) && result == MMSYSERR_NOERROR) {
        // A failed flush is the more telling error and is not replaced by one from closing.
        result = MMIOERR_CANNOTCLOSE;
    }
    if (m->ownsBuf)
        delete[] m->buf;
    delete m;
    return result;
}

// Returns the bytes delivered, fewer than count at the end of the file. An error after some bytes
// were copied gives that shorter count; -1 is returned only when nothing was read.
LONG mmioRead(HMMIO h, HPSTR buffer, LONG count) {
    MmioFile* m = FromHandle(h);
    if (!m || !m->canRead || count < 0 || (count > 0 && !buffer))
        return -1;
    if (!m->buf) {
        LONG got = DiskRead(m, m->pos, buffer, count);
        if (got < 0)
            return -1;
        m->pos += got;
        return got;
    }
    LONG total = 0;
    while (total < count) {
        if (m->pos >= m->bufOffset && m->pos < m->bufOffset + m->valid) {
            LONG at = static_cast<LONG>(m->pos - m->bufOffset);
            LONG k = std::min(m->valid - at, count - total);
            std::memcpy(buffer + total, m->buf + at, static_cast<size_t>(k));
            m->pos += k;
            total += k;
            continue;
        }
        // Pending bytes go out first: the read below may cover the same part of the file, and
        // Rebase would drop them.
        if (FlushBuffer(m) != MMSYSERR_NOERROR)
            return total ? total : -1;
        LONG rest = count - total;
        // With cch 8192 and 3000 buffered bytes left, a read of 12000 copies the 3000, then the
        // other 9000 bypass the buffer.
        if (rest >= m->cch) {
            // Large reads go straight to the caller.
            LONG got = DiskRead(m, m->pos, buffer + total, rest);
            if (got < 0)
                return total ? total : -1;
            m->pos += got;
            total += got;
            Rebase(m);
            break;
        }
        Rebase(m);
        // Fills the whole buffer even for a small request, so the next small reads need no disk
        // access. The loop then copies from it.
        LONG got = DiskRead(m, m->pos, m->buf, m->cch);
        if (got < 0)
            return total ? total : -1;
        m->valid = got;
        if (got == 0)
            break;
    }
    return total;
}

// Gathers small writes in the buffer and returns the bytes accepted. Buffered bytes reach the file
// only at a later flush, so a disk error may first show up in another call, mmioClose included.
LONG mmioWrite(HMMIO h, const char* buffer, LONG count) {
    MmioFile* m = FromHandle(h);
    if (!m || !m->canWrite || count < 0 || (count > 0 && !buffer))
        return -1;
    if (!m->buf) {
        LONG put = DiskWrite(m, m->pos, buffer, count);
        if (put < 0)
            return -1;
        m->pos += put;
        return put;
    }
    LONG total = 0;
    while (total < count) {
        int64_t rel = m->pos - m->bufOffset;
        // rel == valid is allowed, as it appends to the buffered bytes. A larger rel would leave a
        // gap of unknown bytes inside the valid range, and rel == cch means the buffer is full.
        bool inWindow = rel >= 0 && rel <= m->valid && rel < m->cch;
        // The range still to be written stays one piece.
        if (inWindow && m->dirty() && (rel < m->dirtyBegin || rel > m->dirtyEnd)) {
            // The flush empties the pending range but keeps the window: with [0, 10) pending, a
            // write at 50 sends those 10 bytes out and starts a new range at 50.
            if (FlushBuffer(m) != MMSYSERR_NOERROR)
                return total ? total : -1;
        }
        if (!inWindow) {
            if (FlushBuffer(m) != MMSYSERR_NOERROR)
                return total ? total : -1;
            LONG rest = count - total;
            if (rest >= m->cch) {
                LONG put = DiskWrite(m, m->pos, buffer + total, rest);
                if (put < 0)
                    return total ? total : -1;
                m->pos += put;
                total += put;
                Rebase(m); // what the buffer held may be older than the disk now
                break;
            }
            Rebase(m);
            rel = 0;
        }
        LONG at = static_cast<LONG>(rel);
        // Takes what fits; the rest goes round again, finds the buffer full and moves it on. At
        // least one byte is copied, since at is below cch.
        LONG k = std::min(m->cch - at, count - total);
        std::memcpy(m->buf + at, buffer + total, static_cast<size_t>(k));
        if (m->dirty()) {
            // The ranges touch or overlap here, so their union has no hole: [10, 20) and 5 bytes
            // at 18 give [10, 23).
            m->dirtyBegin = std::min(m->dirtyBegin, at);
            m->dirtyEnd = std::max(m->dirtyEnd, at + k);
        } else {
            m->dirtyBegin = at;
            m->dirtyEnd = at + k;
        }
        m->valid = std::max(m->valid, at + k);
        m->pos += k;
        total += k;
    }
    return total;
}

namespace win32 {

// Moves only pos; buffer and pending bytes stay, so short hops within the buffered range cost
// nothing. Positions past the end are allowed, negative ones are refused, and a failed seek leaves
// pos where it was.
int64_t MmioSeek64(HMMIO h, int64_t offset, int origin) {
    MmioFile* m = FromHandle(h);
    if (!m)
        return -1;
    int64_t base;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = m->pos;
        break;
    case SEEK_END:
        // Counts bytes still waiting in the buffer, so seeking to the end after a write lands
        // behind them.
        base = LogicalSize(m);
        break;
    default:
        return -1;
    }
    int64_t target;
    if (base < 0 || __builtin_add_overflow(base, offset, &target) || target < 0)
        return -1;
    m->pos = target;
    return target;
}

// Gives direct access to a memory file's own bytes. The pointer holds until a write makes the file
// grow, which may move the block, or until mmioClose frees it. Bytes pending in a transfer buffer
// are not included before a flush. A file that has no storage yet gives null with size 0.
const char* MmioMemoryContents(HMMIO h, int64_t* size) {
    MmioFile* m = FromHandle(h);
    if (size)
        *size = 0;
    if (!m || !m->memory)
        return nullptr;
    if (size)
        *size = m->memSize;
    return m->mem;
}

int64_t MmioFileSize(HMMIO h) {
    MmioFile* m = FromHandle(h);
    return m ? LogicalSize(m) : -1;
}

int64_t MmioFileSizeCovering(HMMIO h, int64_t end) {
    MmioFile* m = FromHandle(h);
    if (!m)
        return -1;
    // The result is the exact size only when end lies beyond seenSize; otherwise it is a lower
    // bound that covers end. With 5000 bytes seen, asking for 4000 answers 5000 without a system
    // call. That is enough for mmioDescend, which cuts it down to the parent's end.
    return end <= m->seenSize ? m->seenSize : LogicalSize(m);
}

} // namespace win32

LONG mmioSeek(HMMIO h, LONG offset, int origin) {
    MmioFile* m = FromHandle(h);
    if (!m)
        return -1;
    // Kept because MmioSeek64 has already moved pos by the time the result proves too large for a
    // LONG.
    int64_t before = m->pos;
    int64_t target = win32::MmioSeek64(h, offset, origin);
    if (target < 0)
        return -1;
    if (target > INT32_MAX) {
        m->pos = before; // not representable: refuse instead of answering a wrong position
        return -1;
    }
    return static_cast<LONG>(target);
}

MMRESULT mmioFlush(HMMIO h, UINT flags) {
    MmioFile* m = FromHandle(h);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    MMRESULT r = FlushBuffer(m);
    // Emptying the buffer makes the next read fetch from the file again. It is done only after a
    // successful flush, or the pending bytes would be lost.
    if (r == MMSYSERR_NOERROR && (flags & MMIO_EMPTYBUF) && m->buf)
        Rebase(m);
    return r;
}

MMRESULT mmioGetInfo(HMMIO h, LPMMIOINFO info, UINT) {
    MmioFile* m = FromHandle(h);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    if (!info)
        return MMSYSERR_INVALPARAM;
    // Direct access needs the current position inside the buffer.
    if (m->buf && (m->pos < m->bufOffset || m->pos > m->bufOffset + m->valid)) {
        if (FlushBuffer(m) != MMSYSERR_NOERROR)
            return MMIOERR_CANNOTWRITE;
        // The buffer is now empty, so pchNext equals pchEndRead and the caller has to call
        // mmioAdvance before reading directly.
        Rebase(m);
    }
    FillInfo(h, m, info);
    return MMSYSERR_NOERROR;
}

// Takes back the pointers a caller moved while using the buffer directly. Only pchNext,
// pchEndRead, the dirty flag and adwInfo are used; the buffer itself is changed through
// mmioSetBuffer.
MMRESULT mmioSetInfo(HMMIO h, LPCMMIOINFO info, UINT) {
    MmioFile* m = FromHandle(h);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    if (!info)
        return MMSYSERR_INVALPARAM;
    std::memcpy(m->adwInfo, info->adwInfo, sizeof m->adwInfo);
    // Pointers into some other buffer say nothing about this one, so only adwInfo is taken, and
    // the call still succeeds.
    if (!m->buf || info->pchBuffer != m->buf)
        return MMSYSERR_NOERROR;
    // Both pointers must lie within the buffer, its end included, before they become offsets.
    // Otherwise later copies and flushes would run outside it.
    if (info->pchNext < m->buf || info->pchNext > m->buf + m->cch || info->pchEndRead < m->buf ||
        info->pchEndRead > m->buf + m->cch)
        return MMSYSERR_INVALPARAM;
    LONG next = static_cast<LONG>(info->pchNext - m->buf);
    LONG endRead = static_cast<LONG>(info->pchEndRead - m->buf);
    if (info->dwFlags & MMIO_DIRTY) {
        // The caller wrote into the buffer up to pchNext.
        m->dirtyBegin = 0;
        // The caller does not say where its writing began, so the range starts at 0. An older
        // range that reaches further is kept: dirtyEnd 60 and pchNext at 40 give [0, 60).
        m->dirtyEnd = std::max(m->dirty() ? m->dirtyEnd : 0, next);
        m->valid = std::max(m->valid, next);
    }
    // valid never shrinks here, so the pending range stays inside it.
    m->valid = std::max(m->valid, endRead);
    m->pos = m->bufOffset + next;
    return MMSYSERR_NOERROR;
}

// Moves the buffer on to the current position and refills it. A caller reads up to pchEndRead,
// calls this, and goes on from the new pchNext.
MMRESULT mmioAdvance(HMMIO h, LPMMIOINFO info, UINT flags) {
    MmioFile* m = FromHandle(h);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    if (!m->buf)
        return MMIOERR_UNBUFFERED;
    if (info) {
        // This must come before the flush: it records the bytes the caller wrote and sets pos from
        // pchNext, where the buffer starts next.
        MMRESULT r = mmioSetInfo(h, info, 0);
        if (r != MMSYSERR_NOERROR)
            return r;
    }
    if (FlushBuffer(m) != MMSYSERR_NOERROR)
        return MMIOERR_CANNOTWRITE;
    Rebase(m);
    // A write-only file advanced with MMIO_WRITE skips the refill and gets an empty buffer. A
    // readable file is refilled even for writing, so bytes the caller leaves alone keep their
    // contents.
    if (!(flags & MMIO_WRITE) || m->canRead) {
        if (!m->canRead)
            return MMIOERR_CANNOTREAD;
        LONG got = DiskRead(m, m->pos, m->buf, m->cch);
        if (got < 0)
            return MMIOERR_CANNOTREAD;
        // At the end of the file this is 0 and the call still succeeds; the caller recognises the
        // end by pchNext equal to pchEndRead.
        m->valid = got;
    }
    if (info)
        FillInfo(h, m, info);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetBuffer(HMMIO h, LPSTR buffer, LONG size, UINT) {
    MmioFile* m = FromHandle(h);
    if (!m)
        return MMSYSERR_INVALHANDLE;
    if (size < 0)
        return MMSYSERR_INVALPARAM;
    // If the flush fails, the old buffer stays in place with its pending bytes.
    if (FlushBuffer(m) != MMSYSERR_NOERROR)
        return MMIOERR_CANNOTWRITE;
    return AllocateBuffer(m, buffer, size);
}

FOURCC mmioStringToFOURCCA(LPCSTR text, UINT flags) {
    // Short text is padded with spaces, so "fmt" gives 'f', 'm', 't', ' '. Null gives four spaces,
    // and characters after the fourth are ignored.
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; text && i < 4 && text[i]; ++i)
        c[i] = (flags & MMIO_TOUPPER) ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])))
                                      : text[i];
    return mmioFOURCC(c[0], c[1], c[2], c[3]);
}
