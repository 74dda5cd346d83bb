#include "core/ScrambledFileBuffer.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

const char* const WoxbScrambleKey = "Mv7#qLr2Tx9!Kd4@Wp6$Zn3%Hb8&";
const uint32_t WoxbScrambleStart = 0;

CScrambledFileBuffer::CScrambledFileBuffer(const char* key, uint32_t start)
    : m_key(key ? key : ""), m_start(start) {}

CScrambledFileBuffer::~CScrambledFileBuffer() {
    Free();
}

void CScrambledFileBuffer::Free() {
    if (m_owned)
        std::free(m_data);
    m_data = nullptr;
    m_length = 0;
    m_owned = false;
}

void CScrambledFileBuffer::Attach(uint8_t* data, uint64_t length) {
    Free();
    m_data = data;
    m_length = data ? length : 0;
}

bool CScrambledFileBuffer::ReadFile(const char* path) {
    Free();
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    struct stat st {};
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) <= kMaxFileSize;
    const uint64_t size = ok ? static_cast<uint64_t>(st.st_size) : 0;
    uint8_t* data = ok ? static_cast<uint8_t*>(std::malloc(size ? size : 1)) : nullptr;
    ok = ok && data && std::fread(data, 1, size, f) == size;
    std::fclose(f);
    if (!ok) {
        std::free(data);
        SetLastError(ERROR_READ_FAULT);
        return false;
    }
    m_data = data;
    m_length = size;
    m_owned = true;
    return true;
}

bool CScrambledFileBuffer::Scramble() {
    if (!m_data || m_length == 0 || m_key.empty())
        return false;
    const uint64_t keyLength = m_key.size();
    // v runs through the squares of (start + i); only its bits 8 to 15 are used.
    uint32_t v = m_start * m_start;
    for (uint64_t i = 0; i < m_length; ++i) {
        const uint8_t k = static_cast<uint8_t>(m_key[(m_start + i) % keyLength]);
        m_data[i] = static_cast<uint8_t>(~m_data[i] ^ k ^ ((v >> 8) & 0xFFu));
        v += 2u * static_cast<uint32_t>(i + m_start) + 1u;
    }
    return true;
}

bool CScrambledFileBuffer::GetBuffer(const uint8_t** data, uint64_t* length) const {
    if (!m_data || m_length == 0)
        return false;
    if (data)
        *data = m_data;
    if (length)
        *length = m_length;
    return true;
}
