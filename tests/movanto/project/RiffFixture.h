// Small RIFF files for the tests of the file classification and the wave checks.
#pragma once

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace rifffixture {

using Bytes = std::vector<BYTE>;

inline void PutFourCC(Bytes& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}
inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

struct Chunk {
    const char* id;
    Bytes payload;
    uint32_t declaredSize = 0xFFFFFFFF; // the payload's size unless set
};

// A RIFF form of the chunks (each padded to even size); returns the path.
inline std::string WriteRiff(const std::string& path, const char* form, const std::vector<Chunk>& chunks) {
    Bytes body;
    PutFourCC(body, form);
    for (const Chunk& c : chunks) {
        PutFourCC(body, c.id);
        Put32(body, c.declaredSize != 0xFFFFFFFF ? c.declaredSize : static_cast<uint32_t>(c.payload.size()));
        body.insert(body.end(), c.payload.begin(), c.payload.end());
        if (c.payload.size() & 1)
            body.push_back(0);
    }
    Bytes file;
    PutFourCC(file, "RIFF");
    Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    return path;
}

} // namespace rifffixture
