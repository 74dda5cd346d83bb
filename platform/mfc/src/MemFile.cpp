// CMemFile: a file in memory.
#include "afxfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) : m_growBytes(growBytes) {
    Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile() {
    FreeBuffer();
}

// Returns the object to an empty file that owns its next buffer. Because the pointer is cleared,
// running it again does no harm, as happens when the destructor follows Close.
void CMemFile::FreeBuffer() {
    if (m_autoDelete)
        std::free(m_buffer);
    m_buffer = nullptr;
    m_bufferSize = m_fileSize = m_position = 0;
    m_autoDelete = true;
}

// Works on the caller's memory without copying it. With growBytes 0 and size 100 the file starts
// with 100 readable bytes; with growBytes 64 it starts empty with room for 100.
void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
    FreeBuffer();
    m_buffer = buffer;
    m_bufferSize = buffer ? size : 0;
    // A buffer that may grow holds no data yet; a fixed one is the file's content.
    m_fileSize = growBytes == 0 ? m_bufferSize : 0;
    m_growBytes = growBytes;
    // Marks the memory as the caller's: neither FreeBuffer nor Grow may release it, and it must
    // stay valid while it is attached.
    m_autoDelete = false;
}

// Hands the buffer and the duty to release it to the caller. The length is reset here as well, so
// it has to be asked for beforehand.
BYTE* CMemFile::Detach() {
    BYTE* buffer = m_buffer;
    m_buffer = nullptr;
    m_bufferSize = m_fileSize = m_position = 0;
    m_autoDelete = true;
    return buffer;
}

BOOL CMemFile::Open(LPCTSTR, UINT, CFileException* error) {
    // A memory file has no name to open.
    if (error) {
        error->m_cause = CFileException::genericException;
        error->m_lOsError = ERROR_NOT_SUPPORTED;
    }
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

// Ensures capacity and leaves the file size and position to the callers. A file with growBytes 0
// can't get larger than its buffer and throws diskFull.
void CMemFile::Grow(size_t newSize) {
    if (newSize <= m_bufferSize)
        return;
    if (m_growBytes == 0)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL);
    // Rounds up in steps of m_growBytes, which the test above keeps from being zero, or the loop
    // wouldn't end. From 0 with steps of 1024, a need of 2500 gives 3072.
    size_t grown = m_bufferSize;
    while (grown < newSize)
        grown += m_growBytes;
    // Takes a new block instead of resizing the old one, which may be the caller's. No member
    // changes before the allocation succeeds, so a failure leaves the file as it was.
    BYTE* fresh = static_cast<BYTE*>(std::malloc(grown));
    if (!fresh)
        AfxThrowMemoryException();
    if (m_fileSize)
        std::memcpy(fresh, m_buffer, m_fileSize);
    if (m_autoDelete)
        std::free(m_buffer);
    m_buffer = fresh;
    m_bufferSize = grown;
    // From here the object owns its block, even if it began with an attached one. Later writes no
    // longer reach the caller's memory.
    m_autoDelete = true;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base;
    switch (from) {
    case begin:
        base = 0;
        break;
    case current:
        base = static_cast<LONGLONG>(m_position);
        break;
    case end:
        base = static_cast<LONGLONG>(m_fileSize);
        break;
    default:
        AfxThrowInvalidArgException();
    }
    LONGLONG target = base + offset;
    // Refuses a target before the start: offset -20 from position 10 gives -10 and throws badSeek.
    // A target past the end is accepted; Read then returns 0 and Write fills the gap.
    if ((offset < 0 && target > base) || target < 0)
        AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK);
    m_position = static_cast<size_t>(target);
    return m_position;
}

void CMemFile::SetLength(ULONGLONG length) {
    // Checked before the conversion to size_t, which could drop high bits where that type is
    // narrower.
    if (length > SIZE_MAX / 2)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL);
    size_t n = static_cast<size_t>(length);
    Grow(n);
    if (n > m_fileSize)
        std::memset(m_buffer + m_fileSize, 0, n - m_fileSize);
    // Shrinking keeps the buffer and its capacity; just the size drops, and a position beyond the
    // new end is pulled back to it.
    m_fileSize = n;
    if (m_position > m_fileSize)
        m_position = m_fileSize;
}

UINT CMemFile::Read(void* buffer, UINT count) {
    if (count == 0)
        return 0;
    if (!buffer)
        AfxThrowInvalidArgException();
    // Also guards the unsigned subtraction below, which would wrap to a huge count with the
    // position past the end.
    if (m_position >= m_fileSize)
        return 0;
    // Reading 5 bytes at position 8 of a 10-byte file yields 2; a short count is how the end of
    // the file shows.
    size_t n = std::min<size_t>(count, m_fileSize - m_position);
    std::memcpy(buffer, m_buffer + m_position, n);
    m_position += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (count == 0)
        return;
    if (!buffer)
        AfxThrowInvalidArgException();
    size_t endPos = m_position + count;
    // Comes before the position or the size changes, so an exception from it leaves both
    // untouched.
    Grow(endPos);
    // A write after a seek beyond the end leaves zeros in the gap.
    if (m_position > m_fileSize)
        std::memset(m_buffer + m_fileSize, 0, m_position - m_fileSize);
    std::memmove(m_buffer + m_position, buffer, count);
    m_position = endPos;
    if (m_position > m_fileSize)
        m_fileSize = m_position;
}

void CMemFile::LockRange(ULONGLONG, ULONGLONG) {
    AfxThrowNotSupportedException();
}
void CMemFile::UnlockRange(ULONGLONG, ULONGLONG) {
    AfxThrowNotSupportedException();
}

void CMemFile::Close() {
    // The content is gone after this. A caller who wants to keep the memory must call Detach
    // first.
    FreeBuffer();
}
void CMemFile::Abort() {
    FreeBuffer();
}
