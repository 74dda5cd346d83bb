// DV frames as a camcorder writes them, for the recording-date tests: a DIF header block, the
// subcode and VAUX blocks of the first sequence with the REC DATE and REC TIME packs, the rest
// left as filler (the date reader reads no pictures).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace difframes {

constexpr size_t kFrame625 = 144000;
constexpr size_t kFrame525 = 120000;

inline uint8_t Bcd(int v) {
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

struct Recording {
    int year, month, day, hours, minutes, seconds; // year: four digits
};

// One frame; withDate false leaves both packs out.
inline std::vector<uint8_t> Frame(const Recording& r, bool withDate = true, bool pal = true) {
    std::vector<uint8_t> f(pal ? kFrame625 : kFrame525, 0xff);
    const size_t sequences = f.size() / 12000;
    for (size_t s = 0; s < sequences; ++s) {
        uint8_t* seq = f.data() + s * 12000;
        seq[0] = 0x1f;
        seq[1] = static_cast<uint8_t>((s << 4) | 0x07);
        seq[2] = 0;
        seq[3] = pal ? 0xbf : 0x3f;
        for (int b = 0; b < 3; ++b) {
            uint8_t* block = seq + (3 + b) * 80;
            block[0] = 0x56;
            block[1] = static_cast<uint8_t>((s << 4) | 0x07);
            block[2] = static_cast<uint8_t>(b);
        }
    }
    if (withDate) {
        // Packs 41 and 42 of the VAUX section (the places camcorders use).
        uint8_t* date = f.data() + 243 + 80 * (41 / 15) + 5 * (41 % 15);
        uint8_t* time = f.data() + 243 + 80 * (42 / 15) + 5 * (42 % 15);
        const uint8_t d[5] = {0x62, 0xff, static_cast<uint8_t>(0xc0 | Bcd(r.day)),
                              static_cast<uint8_t>(0xe0 | Bcd(r.month)), Bcd(r.year % 100)};
        const uint8_t t[5] = {0x63, 0xff, static_cast<uint8_t>(0x80 | Bcd(r.seconds)),
                              static_cast<uint8_t>(0x80 | Bcd(r.minutes)), static_cast<uint8_t>(0xc0 | Bcd(r.hours))};
        std::copy(d, d + 5, date);
        std::copy(t, t + 5, time);
    }
    return f;
}

inline void Append(std::vector<uint8_t>* stream, const std::vector<uint8_t>& frame, int count) {
    for (int i = 0; i < count; ++i)
        stream->insert(stream->end(), frame.begin(), frame.end());
}

inline bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace difframes
