// A whole file in memory that can be scrambled and descrambled in place (WOXB pictures).
#pragma once

#include <cstdint>
#include <string>

// The key and the start index of WOXB files; the online services hand them on too.
extern const char* const WoxbScrambleKey;
extern const uint32_t WoxbScrambleStart;

class CScrambledFileBuffer {
public:
    explicit CScrambledFileBuffer(const char* key = WoxbScrambleKey, uint32_t start = WoxbScrambleStart);
    ~CScrambledFileBuffer();
    CScrambledFileBuffer(const CScrambledFileBuffer&) = delete;
    CScrambledFileBuffer& operator=(const CScrambledFileBuffer&) = delete;

    // Reads the whole file; false when it cannot be opened, is larger than 4 GiB or cannot be
    // read whole (the buffer is then empty).
    bool ReadFile(const char* path);
    // Hands over a buffer the caller keeps owning.
    void Attach(uint8_t* data, uint64_t length);
    // In place, its own inverse; false without data or with an empty key.
    bool Scramble();
    // False when empty.
    bool GetBuffer(const uint8_t** data, uint64_t* length) const;
    void Free();

    static constexpr uint64_t kMaxFileSize = 0x100000000ull;

private:
    std::string m_key;
    uint32_t m_start;
    uint8_t* m_data = nullptr;
    uint64_t m_length = 0;
    bool m_owned = false;
};
