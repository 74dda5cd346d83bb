// Project files built byte by byte for the reader tests: a small chunk tree writer, the header
// records with chosen fields, and a fixture that records every message shown.
#pragma once

#include "../model/ArrangementFixture.h"

#include "project/FileRecord.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectHeaderChunks.h"
#include "RuViCore/CoreFile.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace projectreadtest {

using Bytes = std::vector<uint8_t>;

// One chunk: an ordinary chunk (payload) or a list (type plus children).
struct Node {
    std::string id;
    Bytes payload;
    std::string listType;
    std::vector<Node> children;
    uint32_t declaredSize = 0xFFFFFFFFu; // the real size unless set
};

inline Node Chunk(const std::string& id, Bytes payload) {
    return Node{id, std::move(payload), "", {}};
}
inline Node List(const std::string& type, std::vector<Node> children) {
    return Node{"LIST", {}, type, std::move(children)};
}

inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline Bytes Serialize(const Node& n) {
    Bytes body;
    if (!n.listType.empty()) {
        body.insert(body.end(), n.listType.begin(), n.listType.end());
        for (const Node& c : n.children) {
            Bytes cb = Serialize(c);
            body.insert(body.end(), cb.begin(), cb.end());
        }
    } else {
        body = n.payload;
    }
    Bytes out(n.id.begin(), n.id.end());
    Put32(out, n.declaredSize != 0xFFFFFFFFu ? n.declaredSize : static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
    return out;
}

inline Bytes Form(std::vector<Node> children) {
    Node riff{"RIFF", {}, "KVOR", std::move(children)};
    return Serialize(riff);
}

inline void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// An "SVIP" record of size bytes: header kind 15, the tracks, the rest at their defaults.
inline Bytes VipHeader(int32_t tracks, size_t size = FILE_VIP_INFO_SIZE, int32_t kind = 15) {
    CFileRecord r(FILE_VIP_INFO_SIZE);
    FillFileVIPInfoDefaults(r);
    r.PutI64(SVIP_SIZE, 480000);
    r.PutI32(SVIP_TRACKS, tracks);
    r.PutI32(SVIP_PERIODS, 48000);
    r.PutI32(SVIP_KIND, kind);
    r.PutDouble(SVIP_FRAMERATE, 25.0);
    r.PutFloat(SVIP_BPM, 100.0f);
    r.PutI32(SVIP_TRACKS2, tracks);
    return Bytes(r.Data(), r.Data() + size);
}

class ProjectReadTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        m_previous = win32::SetAnswerHook([this](const win32::Question& q) {
            shown.push_back(q.text);
            return answer ? answer : q.defaultAnswer;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook(m_previous);
        ArrangementTest::TearDown();
    }
    std::string File(const std::string& name, const Bytes& bytes) {
        std::string path = folder.file(name);
        WriteBytes(path, bytes);
        return path;
    }
    // LoadRiffProjectFromFile on the file, opened and closed around it.
    ProjektInfo* Read(const std::string& path, uint32_t openFlags = 0x10) {
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 1);
        if (!f)
            return nullptr;
        ProjektInfo* p = LoadRiffProjectFromFile(path.c_str(), f, 0, nullptr, 0, 0, 1, openFlags);
        CoreFileClose(f);
        return p;
    }
    int32_t OpenArrangements() const { return SampleBase->sb_PLProjektList.count; }
    bool Shown(const std::string& part) const {
        for (const std::string& t : shown)
            if (t.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> shown;
    int answer = 0; // 0: the default button
    win32::AnswerHook m_previous;
};

} // namespace projectreadtest
