// The default track of a take file: a take whose media list holds a title goes where titles go.
#include "model/ImportTrackRules.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes Chunk(const char* id, const Bytes& payload, int64_t claimed = -1) {
    Bytes b(id, id + 4);
    Put32(b, static_cast<uint32_t>(claimed < 0 ? payload.size() : claimed));
    b.insert(b.end(), payload.begin(), payload.end());
    if (payload.size() & 1)
        b.push_back(0);
    return b;
}

// A "file" record of the media list with its media kind at offset 258.
Bytes FileRecord(int16_t kind, size_t size = 2296) {
    Bytes r(size, 0);
    if (size >= 260) {
        r[258] = static_cast<uint8_t>(kind);
        r[259] = static_cast<uint8_t>(kind >> 8);
    }
    return r;
}

Bytes Form(const std::vector<Bytes>& files, int64_t lastClaimed = -1) {
    Bytes list{'p', 'h', 'y', 's'};
    for (size_t i = 0; i < files.size(); ++i) {
        const Bytes c = Chunk("file", files[i], i + 1 == files.size() ? lastClaimed : -1);
        list.insert(list.end(), c.begin(), c.end());
    }
    Bytes body{'K', 'V', 'O', 'R'};
    const Bytes header = Chunk("SOBJ", Bytes(1804, 0));
    body.insert(body.end(), header.begin(), header.end());
    const Bytes phys = Chunk("LIST", list);
    body.insert(body.end(), phys.begin(), phys.end());
    return Chunk("RIFF", body);
}

void Write(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

TEST(TakeFileKind, ATakeHoldingATitleCountsAsATitleFile) {
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* name;
        Bytes content;
        bool title;
    } cases[] = {
        {"title.TAK", Form({FileRecord(1), FileRecord(5)}), true},
        {"lower.tak", Form({FileRecord(5)}), true},
        {"video.TAK", Form({FileRecord(1), FileRecord(16)}), false},
        {"other.OBJ", Form({FileRecord(5)}), false},
        // A record cut before its kind, and one claiming more bytes than its list holds.
        {"short.TAK", Form({FileRecord(5, 200)}), false},
        {"beyond.TAK", Form({FileRecord(5)}, 4000), false},
        {"text.TAK", Bytes{'n', 'o', 't', ' ', 'r', 'i', 'f', 'f'}, false},
        {"gone.TAK", {}, false},
    };
    for (const Case& c : cases) {
        const std::string path = (dir.path() / c.name).string();
        if (!c.content.empty())
            Write(path, c.content);
        EXPECT_EQ(TakeFileHasTitle(path.c_str()), c.title) << c.name;
        // A title take goes to the title track; the others are no title file.
        EXPECT_EQ(DefaultTrackByImportType(nullptr, path.c_str()) == 2, c.title) << c.name;
    }

    // The last answer is remembered with its name: asked again, the file is not read again.
    const std::string path = (dir.path() / "again.TAK").string();
    Write(path, Form({FileRecord(5)}));
    ASSERT_TRUE(TakeFileHasTitle(path.c_str()));
    Write(path, Form({FileRecord(1)}));
    EXPECT_TRUE(TakeFileHasTitle(path.c_str()));
}

} // namespace
