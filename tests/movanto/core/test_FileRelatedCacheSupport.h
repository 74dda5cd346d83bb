// Reading and writing cache files by hand, for the tests of the side-data cache.
#pragma once

#include "core/FileRelatedCache.h"
#include "core/LockedWriteThroughCacheFile.h"

#include "TestSupport.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace frctest {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, so the comparison in the test fails and
// nothing is thrown here.
inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads a signed little-endian value whatever the byte order of the machine. Past the end it
// returns INT32_MIN, which no test expects, so a short file fails a check and is not read out of
// bounds.
inline int32_t At(const Bytes& b, size_t offset) {
    if (offset + 4 > b.size())
        return INT32_MIN;
    return int32_t(uint32_t(b[offset]) | (uint32_t(b[offset + 1]) << 8) | (uint32_t(b[offset + 2]) << 16) |
                   (uint32_t(b[offset + 3]) << 24));
}

// Stores the low byte first and grows the vector when needed, so a put at b.size() appends. Going
// through uint32_t gives negative links their two's complement bytes: -1 becomes four times 0xFF.
inline void Put(Bytes& b, size_t offset, int32_t v) {
    if (b.size() < offset + 4)
        b.resize(offset + 4);
    for (int i = 0; i < 4; ++i)
        b[offset + i] = uint8_t(uint32_t(v) >> (8 * i));
}

// Appends a record and returns its offset.
inline size_t AddRecord(Bytes& b, const std::string& name, int32_t next, int32_t firstObject) {
    // Both links count from the record's end: 0 means directly behind it, -1 means none. The name
    // starts at byte 8 and needs a zero byte before 268, so it may have 259 characters at most.
    const size_t at = b.size();
    Put(b, at, next);
    Put(b, at + 4, firstObject);
    b.resize(at + 268, 0);
    std::memcpy(b.data() + at + 8, name.data(), name.size());
    return at;
}

// The link counts from the start of the data, so with 3 bytes of data a block directly behind has
// link 3. The returned offset lets a test overwrite a field afterwards.
inline size_t AddBlock(Bytes& b, int32_t next, int32_t id, const std::string& data) {
    const size_t at = b.size();
    Put(b, at, next);
    Put(b, at + 4, id);
    Put(b, at + 8, int32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return at;
}

inline Bytes Header(int32_t dead, int32_t first) {
    Bytes b;
    Put(b, 0, 16);
    Put(b, 4, 1);
    Put(b, 8, dead);
    Put(b, 12, first);
    return b;
}

// The entries of a file as an independent walk sees them: name -> (id -> data). Empty with
// *ok false when the walk leaves the file or runs in a circle.
inline std::map<std::string, std::map<int32_t, std::string>> Walk(const Bytes& b, bool* ok) {
    std::map<std::string, std::map<int32_t, std::string>> out;
    *ok = false;
    if (b.size() < 16)
        return out;
    // Kept in 64 bits, so adding a 32-bit link cannot overflow. The lower bound in the loop
    // catches negative offsets before the cast to size_t.
    int64_t rec = At(b, 12);
    // One counter covers records and blocks. Each takes at least 12 bytes, so a sound file never
    // needs as many steps as it has bytes.
    size_t steps = 0;
    while (rec != -1) {
        if (rec < 16 || size_t(rec) + 268 > b.size() || ++steps > b.size())
            return {};
        std::string name(reinterpret_cast<const char*>(b.data() + rec + 8));
        auto& objects = out[name];
        // A later record of the same name replaces the earlier one, while within one record the
        // first block with an id wins.
        objects.clear();
        const int32_t first = At(b, size_t(rec) + 4);
        if (first != -1) {
            int64_t blk = rec + 268 + first;
            for (;;) {
                if (blk < 16 || size_t(blk) + 12 > b.size() || ++steps > b.size())
                    return {};
                const int32_t size = At(b, size_t(blk) + 8);
                if (size < 0 || size_t(blk) + 12 + size_t(size) > b.size())
                    return {};
                const int32_t id = At(b, size_t(blk) + 4);
                if (!objects.count(id))
                    objects[id] =
                        std::string(reinterpret_cast<const char*>(b.data() + blk + 12), size_t(size));
                const int32_t next = At(b, size_t(blk));
                if (next == -1)
                    break;
                blk = blk + 12 + next;
            }
        }
        const int32_t next = At(b, size_t(rec));
        if (next == -1)
            break;
        rec = rec + 268 + next;
    }
    *ok = true;
    return out;
}

inline std::string CacheFileOf(const testsupport::ScopedTempDir& dir) {
    return dir.file("woxfilerelatedcache.woxc2");
}

} // namespace frctest
