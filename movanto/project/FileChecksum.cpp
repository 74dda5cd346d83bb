/*
 * Identifies a media file by an MD5 digest over its size and up to 1024 bytes at each end, kept as
 * four little-endian words. Compute makes two values at once, the current one and the older one,
 * which differ from 2 GiB up. A value read from a project comes in through FromBytes and is passed
 * to MatchesStored of the freshly computed object, since the older value is looked at on that side
 * alone. For .CDA paths Compute leaves the words as they were, so such an object must be newly
 * made.
 */
#include "project/FileChecksum.h"

#include "RuViCore/CoreFile.h"
#include "core/Md5.h"
#include "core/TextHelpers.h"
#include "model/records/ProjektInfo.h"
#include "model/SampleFile.h"
#include "model/records/SampleInfo.h"
#include "model/ModelWalk.h"

#include <sys/stat.h>

#include <cstring>

namespace {

constexpr DWORD kInitialWord = 0x55AA55AA;

void WordsFromDigest(DWORD words[4], const unsigned char digest[16]) {
    for (int i = 0; i < 4; ++i)
        words[i] = static_cast<DWORD>(digest[4 * i]) | (static_cast<DWORD>(digest[4 * i + 1]) << 8) |
                   (static_cast<DWORD>(digest[4 * i + 2]) << 16) |
                   (static_cast<DWORD>(digest[4 * i + 3]) << 24);
}

// The digest older versions made: the size cut to 32 bits and widened with its sign, then the same
// bytes of the file. Only differs for files of 2 GiB and more.
HRESULT LegacyDigest(HMMIO file, unsigned char digest[16]) {
    // The position is taken first and put back at the end, also after a failed read, because the
    // handle may be the one a track keeps open.
    const int64_t position = win32::MmioSeek64(file, 0, SEEK_CUR);
    const int64_t size = win32::MmioFileSize(file);
    if (position < 0 || size < 0)
        return E_FAIL;
    // 3 GiB, 0xC0000000, becomes 0xFFFFFFFFC0000000, and 4 GiB + 5 becomes 5; both feed eight
    // bytes that differ from those of the true size.
    const int64_t widened = static_cast<int32_t>(static_cast<uint32_t>(size));
    unsigned char sizeBytes[8];
    for (int i = 0; i < 8; ++i)
        sizeBytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(widened) >> (8 * i));
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, sizeBytes, 8);
    unsigned char buffer[1024];
    HRESULT result = S_OK;
    const int64_t head = size < 1024 ? size : 1024;
    if (win32::MmioSeek64(file, 0, SEEK_SET) != 0 ||
        mmioRead(file, reinterpret_cast<HPSTR>(buffer), static_cast<LONG>(head)) != head) {
        result = E_FAIL;
    } else {
        MD5Update(&context, buffer, static_cast<size_t>(head));
        if (size > 1024) {
            // The tail starts behind the head, so no byte counts twice: 1500 bytes give a head of
            // 1024 and a tail of 476.
            const int64_t tail = (size - 1024) < 1024 ? size - 1024 : 1024;
            if (win32::MmioSeek64(file, size - tail, SEEK_SET) != size - tail ||
                mmioRead(file, reinterpret_cast<HPSTR>(buffer), static_cast<LONG>(tail)) != tail)
                result = E_FAIL;
            else
                MD5Update(&context, buffer, static_cast<size_t>(tail));
        }
    }
    MD5Final(digest, &context);
    win32::MmioSeek64(file, position, SEEK_SET);
    return result;
}

HRESULT DigestsOf(HMMIO file, DWORD words[4], DWORD legacy[4]) {
    unsigned char digest[16];
    if (MD5OfFileEnds(file, digest) != S_OK)
        return E_FAIL;
    WordsFromDigest(words, digest);
    // The copy stands for smaller files, and also when the older digest cannot be read; that
    // failure does not fail the call.
    std::memcpy(legacy, words, 16);
    if (win32::MmioFileSize(file) >= 0x80000000LL) {
        unsigned char old[16];
        if (LegacyDigest(file, old) == S_OK)
            WordsFromDigest(legacy, old);
    }
    return S_OK;
}

// The open sample file of one of the project's tracks, or null.
HMMIO OpenSampleFileOf(const ProjektInfo* project) {
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        if (t->si_Extension && t->si_Extension->fsi_File)
            return t->si_Extension->fsi_File;
    return nullptr;
}

} // namespace

CFileChecksum::CFileChecksum() {
    for (int i = 0; i < 4; ++i)
        m_Words[i] = m_LegacyWords[i] = kInitialWord;
}

CFileChecksum::~CFileChecksum() = default;

HRESULT CFileChecksum::Compute(const char* path, const ProjektInfo* project) {
    if (!path)
        return E_FAIL;
    if (HasExtension(path, ".CDA")) {
        // Audio-CD tracks keep the constant value that stored checksums of tracks rely on.
        struct stat st;
        return stat(path, &st) == 0 ? S_OK : E_FAIL;
    }
    if (project) {
        // The handle a track already has open is tried first. Its path is not compared with ours,
        // so project must belong to path. If reading it fails, the file is opened afresh below.
        if (HMMIO open = OpenSampleFileOf(project)) {
            if (DigestsOf(open, m_Words, m_LegacyWords) == S_OK)
                return S_OK;
        }
    }
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return E_FAIL;
    const HRESULT result = DigestsOf(file, m_Words, m_LegacyWords);
    CoreFileClose(file);
    return result;
}

BOOL CFileChecksum::Equals(const CFileChecksum& other) const {
    return std::memcmp(m_Words, other.m_Words, sizeof(m_Words)) == 0;
}

BOOL CFileChecksum::MatchesStored(const CFileChecksum& stored) const {
    return Equals(stored) || std::memcmp(m_LegacyWords, stored.m_Words, sizeof(m_Words)) == 0;
}

void CFileChecksum::ToBytes(BYTE out[16]) const {
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            out[4 * i + b] = static_cast<BYTE>(m_Words[i] >> (8 * b));
}

void CFileChecksum::FromBytes(const BYTE in[16]) {
    // No file size comes with stored bytes, so both values are set alike.
    WordsFromDigest(m_Words, in);
    std::memcpy(m_LegacyWords, m_Words, sizeof(m_Words));
}
