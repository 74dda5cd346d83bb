// RIFF chunks: descending into, ascending out of and creating chunks. Every size read from
// the file is checked against its container (the parent chunk or the file) before use.
#include "win32/mmio.h"

#include <algorithm>

namespace {

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters:
// 10 01 00 00 in hex gives 0x110.
DWORD Le32(const unsigned char* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

void PutLe32(unsigned char* p, DWORD v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// A short read counts as failure, so a header cut off by the end of the file is never parsed.
bool ReadExactly(HMMIO h, unsigned char* p, LONG n) {
    return mmioRead(h, reinterpret_cast<HPSTR>(p), n) == n;
}

bool WriteExactly(HMMIO h, const unsigned char* p, LONG n) {
    return mmioWrite(h, reinterpret_cast<const char*>(p), n) == n;
}

} // namespace

// Walks sibling chunks from the current position until one matches the flags. The position must
// therefore be at a chunk header. A search that finds nothing puts the position back and leaves
// *chunk as it was.
MMRESULT mmioDescend(HMMIO h, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags) {
    if (!chunk)
        return MMSYSERR_INVALPARAM;
    const int64_t start = win32::MmioSeek64(h, 0, SEEK_CUR);
    if (start < 0)
        return MMIOERR_CANNOTSEEK;
    // Computed in 64 bits, because offset plus size of a large parent can exceed a DWORD.
    const int64_t parentEnd = parent ? static_cast<int64_t>(parent->dwDataOffset) + parent->cksize : -1;
    if (parent && (start < static_cast<int64_t>(parent->dwDataOffset) || start > parentEnd))
        return MMIOERR_CHUNKNOTFOUND;
    // A child chunk is bounded by its parent and the file; inside a parent that lies within what
    // the file was already seen to hold, the disk need not be asked again.
    const int64_t fileSize = parent ? win32::MmioFileSizeCovering(h, parentEnd) : win32::MmioFileSize(h);
    if (fileSize < 0)
        return MMIOERR_CANNOTSEEK;
    const int64_t limit = parent ? std::min(fileSize, parentEnd) : fileSize;
    const bool search = (flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
    const FOURCC wantId = (flags & MMIO_FINDRIFF)   ? FOURCC_RIFF
                          : (flags & MMIO_FINDLIST) ? FOURCC_LIST
                                                    : chunk->ckid;
    const FOURCC wantType = chunk->fccType;

    auto giveUp = [&](MMRESULT r) {
        win32::MmioSeek64(h, start, SEEK_SET);
        return r;
    };
    int64_t at = start;
    for (;;) {
        // Fewer than 8 bytes left cannot hold a header, so this is the normal end of the walk and
        // not a damaged file.
        if (at + 8 > limit)
            return giveUp(MMIOERR_CHUNKNOTFOUND);
        unsigned char header[8];
        if (win32::MmioSeek64(h, at, SEEK_SET) != at || !ReadExactly(h, header, 8))
            return giveUp(MMIOERR_CHUNKNOTFOUND);
        const FOURCC id = Le32(header);
        const DWORD size = Le32(header + 4);
        const int64_t data = at + 8;
        // The 64-bit sum cannot wrap, so even a size of 0xFFFFFFFF is compared correctly with the
        // limit.
        const int64_t end = data + size;
        if (end > limit || data > 0xFFFFFFFFll)
            return giveUp(MMIOERR_INVALIDFILE); // the chunk runs past what holds it
        const bool isList = id == FOURCC_RIFF || id == FOURCC_LIST;
        FOURCC type = 0;
        // RIFF and LIST chunks carry a type code as their first 4 data bytes. It is counted in
        // size, so a smaller size is invalid.
        if (isList) {
            unsigned char t[4];
            if (size < 4 || !ReadExactly(h, t, 4))
                return giveUp(MMIOERR_INVALIDFILE);
            type = Le32(t);
        }
        // Without a find flag the first chunk met is taken, whatever its id.
        bool match = !search;
        if (flags & MMIO_FINDCHUNK)
            match = id == wantId;
        else if (flags & (MMIO_FINDRIFF | MMIO_FINDLIST))
            match = id == wantId && type == wantType;
        if (match) {
            chunk->ckid = id;
            chunk->cksize = size;
            chunk->fccType = type;
            chunk->dwDataOffset = static_cast<DWORD>(data);
            // Clearing the flags tells mmioAscend that this chunk was only entered, so it will not
            // rewrite the size.
            chunk->dwFlags = 0;
            // The position ends at the first byte after the header, or after the type code for
            // RIFF and LIST, where the first child begins. dwDataOffset still points at the type
            // code.
            if (win32::MmioSeek64(h, data + (isList ? 4 : 0), SEEK_SET) < 0)
                return giveUp(MMIOERR_CANNOTSEEK);
            return MMSYSERR_NOERROR;
        }
        // A chunk at 12 with size 5 has data from 20 to 25, so the next header is at 26. Each
        // round moves on by at least 8 bytes, which makes the loop end.
        at = end + (size & 1); // odd chunks are followed by a pad byte
    }
}

MMRESULT mmioAscend(HMMIO h, LPMMCKINFO chunk, UINT) {
    if (!chunk)
        return MMSYSERR_INVALPARAM;
    // Only a chunk from mmioCreateChunk is dirty. Its end is taken from the current position, so
    // the caller must stand right after the last data byte when ascending.
    if (chunk->dwFlags & MMIO_DIRTY) {
        const int64_t cur = win32::MmioSeek64(h, 0, SEEK_CUR);
        if (cur < 0 || chunk->dwDataOffset < 8)
            return MMIOERR_CANNOTSEEK;
        const int64_t actual = cur - chunk->dwDataOffset;
        if (actual < 0)
            return MMIOERR_CANNOTSEEK;
        if (actual > 0xFFFFFFFFll)
            return MMIOERR_CANNOTWRITE;
        // The header is patched only when the size given at creation turned out wrong. The size
        // field lies in the 4 bytes before the data.
        if (static_cast<DWORD>(actual) != chunk->cksize) {
            unsigned char size[4];
            PutLe32(size, static_cast<DWORD>(actual));
            if (win32::MmioSeek64(h, chunk->dwDataOffset - 4, SEEK_SET) < 0)
                return MMIOERR_CANNOTSEEK;
            if (!WriteExactly(h, size, 4))
                return MMIOERR_CANNOTWRITE;
            chunk->cksize = static_cast<DWORD>(actual);
        }
        if (actual & 1) {
            const unsigned char pad = 0;
            // Patching the size moved the position, so go back to the end of the data before
            // padding. With data at 20 and the position at 25, size 5 goes to offset 16, the pad
            // byte to 25, and the chunk is left at 26.
            if (win32::MmioSeek64(h, cur, SEEK_SET) < 0)
                return MMIOERR_CANNOTSEEK;
            if (!WriteExactly(h, &pad, 1))
                return MMIOERR_CANNOTWRITE;
        }
        chunk->dwFlags &= ~MMIO_DIRTY;
    }
    const int64_t after = static_cast<int64_t>(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
    if (win32::MmioSeek64(h, after, SEEK_SET) < 0)
        return MMIOERR_CANNOTSEEK;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioCreateChunk(HMMIO h, LPMMCKINFO chunk, UINT flags) {
    if (!chunk)
        return MMSYSERR_INVALPARAM;
    const int64_t cur = win32::MmioSeek64(h, 0, SEEK_CUR);
    if (cur < 0)
        return MMIOERR_CANNOTSEEK;
    if (cur + 8 > 0xFFFFFFFFll)
        return MMIOERR_CANNOTWRITE; // a RIFF offset has 32 bits
    if (flags & MMIO_CREATERIFF)
        chunk->ckid = FOURCC_RIFF;
    else if (flags & MMIO_CREATELIST)
        chunk->ckid = FOURCC_LIST;
    const bool isList = (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
    unsigned char header[12];
    PutLe32(header, chunk->ckid);
    // cksize is the caller's estimate; mmioAscend corrects it once the real length is known.
    PutLe32(header + 4, chunk->cksize);
    PutLe32(header + 8, chunk->fccType);
    if (!WriteExactly(h, header, isList ? 12 : 8))
        return MMIOERR_CANNOTWRITE;
    // The data offset is 8 past the header start even when 12 bytes were written, so the type code
    // counts towards the size as mmioDescend expects.
    chunk->dwDataOffset = static_cast<DWORD>(cur + 8);
    chunk->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}
