// Multimedia file I/O: buffered files and RIFF chunks, over the file layer of fileapi.h (so
// that share modes apply between mmio files and other handles of the process).
#pragma once

#include "win32/types.h"

MOVANTO_DECLARE_HANDLE(HMMIO);
typedef DWORD FOURCC;
typedef char* HPSTR;
typedef UINT MMRESULT;
typedef LRESULT(CALLBACK* LPMMIOPROC)(LPSTR mmioInfo, UINT message, LPARAM param1, LPARAM param2);

#define mmioFOURCC(ch0, ch1, ch2, ch3)                                                                       \
    (static_cast<FOURCC>(static_cast<BYTE>(ch0)) | (static_cast<FOURCC>(static_cast<BYTE>(ch1)) << 8) |      \
     (static_cast<FOURCC>(static_cast<BYTE>(ch2)) << 16) |                                                   \
     (static_cast<FOURCC>(static_cast<BYTE>(ch3)) << 24))
#define FOURCC_RIFF mmioFOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST mmioFOURCC('L', 'I', 'S', 'T')
#define FOURCC_DOS mmioFOURCC('D', 'O', 'S', ' ')
#define FOURCC_MEM mmioFOURCC('M', 'E', 'M', ' ')

typedef struct _MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    LPMMIOPROC pIOProc;
    UINT wErrorRet;
    HANDLE htask;
    LONG cchBuffer;
    HPSTR pchBuffer;
    HPSTR pchNext;
    HPSTR pchEndRead;
    HPSTR pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
} MMIOINFO, *PMMIOINFO, *LPMMIOINFO;
typedef const MMIOINFO* LPCMMIOINFO;

typedef struct _MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
} MMCKINFO, *PMMCKINFO, *LPMMCKINFO;
// Not a file layout (a chunk header in the file is the id and the size, little-endian, read and
// written field by field), but callers share it with Windows code: its layout is Windows'.
static_assert(sizeof(MMCKINFO) == 20 && offsetof(MMCKINFO, cksize) == 4 && offsetof(MMCKINFO, fccType) == 8 &&
              offsetof(MMCKINFO, dwDataOffset) == 12);
typedef const MMCKINFO* LPCMMCKINFO;

// Open flags.
#define MMIO_READ 0x00000000u
#define MMIO_WRITE 0x00000001u
#define MMIO_READWRITE 0x00000002u
#define MMIO_COMPAT 0x00000000u
#define MMIO_EXCLUSIVE 0x00000010u
#define MMIO_DENYWRITE 0x00000020u
#define MMIO_DENYREAD 0x00000030u
#define MMIO_DENYNONE 0x00000040u
#define MMIO_PARSE 0x00000100u
#define MMIO_DELETE 0x00000200u
#define MMIO_EXIST 0x00004000u
#define MMIO_CREATE 0x00001000u
#define MMIO_ALLOCBUF 0x00010000u
#define MMIO_GETTEMP 0x00020000u
#define MMIO_DIRTY 0x10000000u
// Flags of the other calls.
#define MMIO_FHOPEN 0x0010u
#define MMIO_EMPTYBUF 0x0010u
#define MMIO_TOUPPER 0x0010u
#define MMIO_FINDCHUNK 0x0010u
#define MMIO_FINDRIFF 0x0020u
#define MMIO_FINDLIST 0x0040u
#define MMIO_CREATERIFF 0x0020u
#define MMIO_CREATELIST 0x0040u

#define MMIO_DEFAULTBUFFER 8192

// Results.
#ifndef MMSYSERR_NOERROR
#define MMSYSERR_NOERROR 0u
#endif
#ifndef MMSYSERR_INVALHANDLE
#define MMSYSERR_INVALHANDLE 5u
#endif
#ifndef MMSYSERR_INVALPARAM
#define MMSYSERR_INVALPARAM 11u
#endif
#define MMIOERR_BASE 256u
#define MMIOERR_FILENOTFOUND (MMIOERR_BASE + 1)
#define MMIOERR_OUTOFMEMORY (MMIOERR_BASE + 2)
#define MMIOERR_CANNOTOPEN (MMIOERR_BASE + 3)
#define MMIOERR_CANNOTCLOSE (MMIOERR_BASE + 4)
#define MMIOERR_CANNOTREAD (MMIOERR_BASE + 5)
#define MMIOERR_CANNOTWRITE (MMIOERR_BASE + 6)
#define MMIOERR_CANNOTSEEK (MMIOERR_BASE + 7)
#define MMIOERR_CANNOTEXPAND (MMIOERR_BASE + 8)
#define MMIOERR_CHUNKNOTFOUND (MMIOERR_BASE + 9)
#define MMIOERR_UNBUFFERED (MMIOERR_BASE + 10)
#define MMIOERR_PATHNOTFOUND (MMIOERR_BASE + 11)
#define MMIOERR_ACCESSDENIED (MMIOERR_BASE + 12)
#define MMIOERR_SHARINGVIOLATION (MMIOERR_BASE + 13)
#define MMIOERR_NETWORKERROR (MMIOERR_BASE + 14)
#define MMIOERR_TOOMANYOPENFILES (MMIOERR_BASE + 15)
#define MMIOERR_INVALIDFILE (MMIOERR_BASE + 16)

#ifndef SEEK_SET
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif

// Opens a file. Only MMIO_PARSE writes into fileName (the full path, into a MAX_PATH buffer),
// so a constant name may be passed for every other use. MMIO_EXIST and MMIO_DELETE answer
// (HMMIO)TRUE or FALSE and open nothing. Errors go to info->wErrorRet. Besides files on disk,
// memory files: a null name and info->fccIOProc FOURCC_MEM; with info->pchBuffer the caller's
// cchBuffer bytes are the file (it cannot grow), else the file starts empty and grows by
// info->adwInfo[0] bytes at a time (0: not at all). No other I/O procedures.
HMMIO mmioOpenA(LPSTR fileName, LPMMIOINFO info, DWORD openFlags);
MMRESULT mmioClose(HMMIO mmio, UINT flags);
// Bytes transferred, 0 at the end of the file, -1 on error.
LONG mmioRead(HMMIO mmio, HPSTR buffer, LONG count);
LONG mmioWrite(HMMIO mmio, const char* buffer, LONG count);
// The new position, or -1 (also when it does not fit in 31 bits).
LONG mmioSeek(HMMIO mmio, LONG offset, int origin);
MMRESULT mmioFlush(HMMIO mmio, UINT flags);
MMRESULT mmioGetInfo(HMMIO mmio, LPMMIOINFO info, UINT flags);
MMRESULT mmioSetInfo(HMMIO mmio, LPCMMIOINFO info, UINT flags);
MMRESULT mmioAdvance(HMMIO mmio, LPMMIOINFO info, UINT flags);
MMRESULT mmioSetBuffer(HMMIO mmio, LPSTR buffer, LONG size, UINT flags);
FOURCC mmioStringToFOURCCA(LPCSTR text, UINT flags);

MMRESULT mmioDescend(HMMIO mmio, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags);
MMRESULT mmioAscend(HMMIO mmio, LPMMCKINFO chunk, UINT flags);
MMRESULT mmioCreateChunk(HMMIO mmio, LPMMCKINFO chunk, UINT flags);

#define mmioOpen mmioOpenA
#define mmioStringToFOURCC mmioStringToFOURCCA

namespace win32 {
// 64-bit position and size of an mmio file (RIFF files may reach 4 GiB); -1 on error.
int64_t MmioSeek64(HMMIO mmio, int64_t offset, int origin);
int64_t MmioFileSize(HMMIO mmio);
// The bytes and size of a memory file (valid until the next write or the close); null otherwise.
const char* MmioMemoryContents(HMMIO mmio, int64_t* size);
// The file's size when it may be below `end`; otherwise any size of at least `end` that is
// already known, without asking the disk again (files only grow while open here).
int64_t MmioFileSizeCovering(HMMIO mmio, int64_t end);
} // namespace win32
