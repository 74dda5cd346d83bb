// Menu EVO test helpers: files opened through the library, and a reader that walks every pack
// of a menu file, checks its headers and clock order and gathers the stream payloads.
#pragma once

#include "hddvd/HdDvdMenuEvo.h"
#include "support/HdFile.h"
#include "test_navpack_fixture.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace menutest {

using navtest::Bytes;
using navtest::GetBe32;

inline uint32_t Be16(const uint8_t* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}

// Library handles of files in a temporary folder, closed at the end.
struct MenuFiles {
    testsupport::ScopedTempDir dir;
    std::vector<HANDLE> open;

    ~MenuFiles() {
        for (HANDLE& h : open)
            FileClose(&h);
    }
    std::string Path(const std::string& name) const { return dir.file(name); }
    std::wstring WPath(const std::string& name) const { return navtest::Wide(dir.file(name)); }
    HANDLE Open(const std::string& name, uint32_t mode) {
        HANDLE h = nullptr;
        EXPECT_EQ(FileOpenW(WPath(name).c_str(), mode, &h), 0u) << name;
        open.push_back(h);
        return h;
    }
    HANDLE Write(const std::string& name, const Bytes& data) {
        navtest::WriteBytes(Path(name), data);
        return Open(name, HD_OPEN_READ);
    }
    Bytes Read(const std::string& name) const { return navtest::ReadBytes(Path(name)); }

    // Menu 1 at sector 0 from files bg.evo (a program stream) and spu into a new menu.evo,
    // closed after; the writer's code.
    HdResult WriteProgramStreamMenu(const Bytes& background, const Bytes& subpicture,
                                    const hdauthor::HdDvdMenu& menu, bool hd) {
        HANDLE v = Write("bg.evo", background);
        HANDLE s = Write("spu", subpicture);
        return WriteMenu([&](HANDLE out) {
            return hdauthor::WriteMenuFromProgramStream(menu, out, v, s, 1, 0, 3600, hd);
        });
    }
    // The same from bg.m2v holding one coded picture.
    HdResult WriteElementaryStreamMenu(const Bytes& video, const Bytes& subpicture, uint32_t frameDuration,
                                       bool hd, uint32_t videoMode) {
        HANDLE v = Write("bg.m2v", video);
        HANDLE s = Write("spu", subpicture);
        return WriteMenu([&](HANDLE out) {
            return hdauthor::WriteMenuFromElementaryStream(hdauthor::HdDvdMenu{}, out, v, s, 1, 0,
                                                           frameDuration, hd, videoMode);
        });
    }

private:
    template <typename Writer> HdResult WriteMenu(Writer writer) {
        HANDLE out = nullptr;
        EXPECT_EQ(FileOpenW(WPath("menu.evo").c_str(), HD_OPEN_TRUNCATE_RW, &out), 0u);
        const HdResult r = writer(out);
        FileClose(&out);
        return r;
    }
};

struct PackInfo {
    uint32_t firstId = 0;   // stream id of the first packet after the pack header
    uint32_t subStream = 0; // its first payload byte for 0xBD and 0xBF
    uint64_t scr = 0;
};

struct MenuWalk {
    std::vector<PackInfo> packs;
    std::map<uint32_t, Bytes> payload; // 0xE0, and 0x100 + sub-stream for 0xBD
    std::string fault;
};

// Every pack: 00 00 01 BA with the 75600 mux rate, the clock never going back within a menu
// (each menu object starts its own clock at its first navigation pack), packets that end exactly
// at the pack end.
inline MenuWalk WalkMenuPacks(const Bytes& file) {
    MenuWalk w;
    if (file.size() % 2048) {
        w.fault = "not whole packs";
        return w;
    }
    uint64_t last = 0;
    uint32_t object = 0;
    for (size_t k = 0; k < file.size() / 2048; ++k) {
        const uint8_t* p = file.data() + k * 2048;
        if (GetBe32(p) != 0x1BA || p[10] != 0x04 || p[11] != 0x9D || p[12] != 0x43 || p[13] != 0xF8) {
            w.fault = "pack header " + std::to_string(k);
            return w;
        }
        PackInfo info;
        info.scr = hdauthor::GetPackScr(p);
        if (hdauthor::IsHdDvdNavigationPack(p) && Be16(p + 1294 + 24) != object) {
            object = Be16(p + 1294 + 24);
            last = 0;
        }
        if (info.scr < last) {
            w.fault = "clock goes back at pack " + std::to_string(k);
            return w;
        }
        last = info.scr;
        size_t at = 14;
        while (at < 2048) {
            if (at + 6 > 2048 || Be16(p + at) != 0 || p[at + 2] != 1) {
                w.fault = "packet start in pack " + std::to_string(k);
                return w;
            }
            const uint32_t id = p[at + 3];
            const size_t end = at + 6 + Be16(p + at + 4);
            if (end > 2048) {
                w.fault = "packet over the pack end in pack " + std::to_string(k);
                return w;
            }
            if (at == 14) {
                info.firstId = id;
                info.subStream = p[at + 6];
            }
            if (id == 0xE0 || id == 0xBD) {
                size_t body = at + 9 + p[at + 8];
                uint32_t key = id;
                if (id == 0xBD)
                    key = 0x100 + p[body++];
                if (at == 14 && id == 0xBD)
                    info.subStream = key - 0x100;
                w.payload[key].insert(w.payload[key].end(), p + body, p + end);
            }
            at = end;
        }
        w.packs.push_back(info);
    }
    return w;
}

// A still MPEG-2 elementary stream of n bytes (at least 18) as the menu writer sees it: a sequence
// header start and, 12 bytes on, an intra picture's header; the rest is a pattern.
inline Bytes StillPicture(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 7 + 3);
    const uint8_t head[] = {0, 0, 1, 0xB3};
    std::copy(head, head + 4, b.begin());
    const uint8_t picture[] = {0, 0, 1, 0, 0x00, 1 << 3};
    std::copy(picture, picture + 6, b.begin() + 12);
    return b;
}

inline Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 13 + seed);
    return b;
}

} // namespace menutest
