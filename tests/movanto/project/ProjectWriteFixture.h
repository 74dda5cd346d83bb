// The writer tests: a real arrangement (model fixture), the file bytes of what was written and
// a small RIFF tree parser that checks sizes and pad bytes as it walks.
#pragma once

#include "../model/ArrangementFixture.h"

#include "project/FileRecord.h"
#include "project/KeptChunks.h"
#include "project/ProjectWriter.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace projectwritetest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// One chunk of the tree: "LIST"/"RIFF" nodes carry their type and children.
struct RiffNode {
    std::string id, type;
    size_t data = 0; // offset of the payload in the file
    uint32_t size = 0;
    std::vector<RiffNode> children;
    // "trks/trck/trci" style path of the first node with these ids (list types for lists).
    const RiffNode* Find(const std::string& name) const {
        for (const RiffNode& c : children)
            if ((c.type.empty() ? c.id : c.type) == name)
                return &c;
        return nullptr;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const RiffNode& c : children)
            out.push_back(c.type.empty() ? c.id : c.type);
        return out;
    }
};

// Parses the chunks in [from, to); false when a size runs past its parent or a pad byte is not 0.
inline bool ParseChunks(const Bytes& b, size_t from, size_t to, std::vector<RiffNode>& out) {
    size_t at = from;
    while (at < to) {
        if (at + 8 > to)
            return false;
        RiffNode n;
        n.id.assign(reinterpret_cast<const char*>(&b[at]), 4);
        n.size = Le32(b, at + 4);
        n.data = at + 8;
        if (n.data + n.size > to)
            return false;
        if (n.id == "RIFF" || n.id == "LIST") {
            if (n.size < 4)
                return false;
            n.type.assign(reinterpret_cast<const char*>(&b[n.data]), 4);
            if (!ParseChunks(b, n.data + 4, n.data + n.size, n.children))
                return false;
        }
        at = n.data + n.size;
        if (n.size & 1) {
            if (at >= to || b[at] != 0)
                return false;
            ++at;
        }
        out.push_back(std::move(n));
    }
    return true;
}

inline bool ParseRiff(const Bytes& b, RiffNode& root) {
    std::vector<RiffNode> top;
    if (!ParseChunks(b, 0, b.size(), top) || top.size() != 1)
        return false;
    root = top[0];
    return true;
}

inline CFileRecord Payload(const Bytes& b, const RiffNode& n) {
    CFileRecord r(n.size);
    r.Load(b.data() + n.data, n.size);
    return r;
}

class ProjectWriteTest : public arrangementtest::ArrangementTest {
protected:
    void TearDown() override {
        for (ProjektInfo* p : made)
            ForgetKeptChunks(p);
        arrangementtest::ArrangementTest::TearDown();
    }
    ProjektInfo* Make(int32_t tracks) {
        ProjektInfo* p = NewArrangement(tracks);
        made.push_back(p);
        if (p)
            ForgetKeptChunks(p);
        return p;
    }
    std::string Path(const char* name) const { return (folder.path() / name).string(); }

    std::vector<ProjektInfo*> made;
};

} // namespace projectwritetest
