// Small synthetic HD DVD packs for the navigation-pack scanner and EVO scan tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace navtest {

using Bytes = std::vector<uint8_t>;

inline void Be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline uint32_t GetBe32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint32_t GetLe32(const uint8_t* p) {
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct Nav {
    uint32_t start = 0;      // PCI VOBU start time
    uint32_t end = 0;        // PCI VOBU end time
    uint32_t endAddress = 0; // DSI: packs after the navigation pack
    uint16_t vobId = 1;
    uint32_t packClock = 0;   // DSI bytes 0-3
    uint32_t ref2 = 1;        // DSI bytes 16-19
    uint8_t rateByte2 = 0x80; // elapsed-time flag bytes: {.., 0x80, 0x80} = 29.97 Hz frames
    uint8_t rateByte3 = 0x80;
};

inline void AppendPack(Bytes& out, uint8_t fill) {
    const size_t at = out.size();
    out.resize(at + 2048, fill);
    uint8_t* p = out.data() + at;
    p[0] = 0, p[1] = 0, p[2] = 1, p[3] = 0xBA;
    p[4] = 0x44;
}

inline void AppendNav(Bytes& out, const Nav& n) {
    const size_t at = out.size();
    AppendPack(out, 0);
    uint8_t* p = out.data() + at;
    const uint8_t sys[] = {0, 0, 1, 0xBB};
    std::memcpy(p + 14, sys, 4);
    const uint8_t h0[] = {0, 0, 1, 0xBF, 1, 1};
    const uint8_t hp[] = {0, 0, 1, 0xBF, 3, 0xD1};
    const uint8_t hd[] = {0, 0, 1, 0xBF, 2, 0xF3};
    std::memcpy(p + 41, h0, 6);
    std::memcpy(p + 304, hp, 6);
    std::memcpy(p + 1287, hd, 6);
    Be32(p + 311 + 12, n.start);
    Be32(p + 311 + 16, n.end);
    p[311 + 26] = n.rateByte2;
    p[311 + 27] = n.rateByte3;
    Be32(p + 1294, n.packClock);
    Be32(p + 1294 + 8, n.endAddress);
    Be32(p + 1294 + 16, n.ref2);
    p[1294 + 24] = uint8_t(n.vobId >> 8);
    p[1294 + 25] = uint8_t(n.vobId);
    for (int i = 0; i < 168; ++i)
        p[1656 + i] = 0x11; // stale search information the scanner must replace
}

// A VOBU: its navigation pack and dataPacks further packs.
inline void AppendVobu(Bytes& out, Nav n, uint32_t dataPacks) {
    n.endAddress = dataPacks;
    AppendNav(out, n);
    for (uint32_t i = 0; i < dataPacks; ++i)
        AppendPack(out, uint8_t(0x20 + i));
}

inline std::wstring Wide(const std::string& s) {
    return std::filesystem::path(s).wstring();
}

inline void WriteBytes(const std::string& path, const Bytes& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (!b.empty())
        std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

inline Bytes ReadBytes(const std::string& path) {
    Bytes b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            b.insert(b.end(), buf, buf + n);
        std::fclose(f);
    }
    return b;
}

} // namespace navtest
