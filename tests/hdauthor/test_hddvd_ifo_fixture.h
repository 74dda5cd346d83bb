// Shared pieces of the HD DVD navigation tests: scan records built by hand, a small project,
// hex dumps of memory blocks and the outside information-file reader.
#pragma once

#include "hddvd/HdDvdDescription.h"
#include "support/HdMem.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ifotest {

// One VOBU: first and last sector, frames, object and cell number.
struct Vobu {
    uint32_t first, last, frames, object, cell;
};

inline void PutLe(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Scan records in the 48-byte layout of the scanner; owned by the caller.
struct Records {
    HdMemBlock block = nullptr;
    explicit Records(const std::vector<Vobu>& vobus) {
        EXPECT_EQ(HdMemAlloc(static_cast<uint32_t>(48 * vobus.size()), &block), 0u);
        for (size_t i = 0; i < vobus.size(); ++i) {
            uint8_t* r = block + 48 * i;
            PutLe(r + 0, vobus[i].first);
            PutLe(r + 4, vobus[i].last);
            PutLe(r + 12, 1000 * static_cast<uint32_t>(i));
            PutLe(r + 16, vobus[i].frames);
            PutLe(r + 20, vobus[i].object);
            PutLe(r + 24, vobus[i].cell);
        }
    }
    ~Records() { HdMemFree(&block); }
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;
};

// n VOBUs of `step` sectors and 15 frames each, cells changing every `perCell`.
inline std::vector<Vobu> VobuRun(uint32_t n, uint32_t object, uint32_t perCell, uint32_t firstSector = 0,
                                 uint32_t step = 10) {
    std::vector<Vobu> v;
    for (uint32_t i = 0; i < n; ++i)
        v.push_back({firstSector + step * i, firstSector + step * i + step - 1, 15, object, 1 + i / perCell});
    return v;
}

inline std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

inline uint32_t Be16(const uint8_t* p) {
    return (uint32_t{p[0]} << 8) | p[1];
}
inline uint32_t Be32(const uint8_t* p) {
    return (Be16(p) << 16) | Be16(p + 2);
}

// A project of `count` title sets (ENV50, MPEG-2 16:9 titles with one LPCM stream).
inline std::unique_ptr<hdauthor::HdDvdProject> MakeProject(uint32_t count) {
    auto p = hdauthor::NewHdDvdProject();
    p->videoMode = hdauthor::kHdDvdModeEnv50;
    p->titleSetCount = count;
    for (uint32_t n = 1; n <= count; ++n) {
        p->titleSets[n] = std::make_unique<hdauthor::HdDvdTitleSet>();
        hdauthor::HdDvdDomainAttributes& t = p->titleSets[n]->titleDomain;
        t.videoCoding = 1;
        t.aspect = 3;
        t.pictureSize = 4;
        t.audioStreams = 1;
        t.audio = {5, 2, 1, 1, 1, 0x6465, 0xA0, 0};
    }
    return p;
}

// Gives a domain `menus` menus with a 2-bit subpicture and a palette.
inline void AddMenus(hdauthor::HdDvdTitleSet* set, uint32_t menus, uint32_t motion) {
    set->menuCount = menus;
    hdauthor::HdDvdDomainAttributes& d = set->menuDomain;
    d.videoCoding = 1;
    d.aspect = 3;
    d.pictureSize = 4;
    d.subpictureStreams = 1;
    d.subpicture.depthCode = 1;
    for (int i = 0; i < 16; ++i) {
        d.subpicture.palette16[3 * i] = static_cast<uint8_t>(16 + i);
        d.subpicture.palette16[3 * i + 1] = static_cast<uint8_t>(128 + i);
        d.subpicture.palette16[3 * i + 2] = static_cast<uint8_t>(100 + i);
    }
    for (uint32_t m = 0; m < menus; ++m) {
        set->menus[m].motion = motion;
        set->menus[m].menuType = m == 0 ? hdauthor::kHdDvdMenuTitle : hdauthor::kHdDvdMenuChapter;
    }
}

// Runs the outside reader; its key=value lines (empty map when Python is missing).
inline std::map<std::string, std::string> ReadIfo(const std::string& kind, const std::string& file,
                                                  const std::vector<std::string>& extra = {}) {
    std::map<std::string, std::string> fields;
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        return fields;
    std::string command =
        python + " '" + MOVANTO_SOURCE_DIR + "/tests/hdauthor/data/hddvd_ifo.py' " + kind + " '" + file + "'";
    for (const std::string& e : extra)
        command += " '" + e + "'";
    std::string said;
    const int status = testsupport::RunCommand(command, &said);
    EXPECT_EQ(status, 0) << said;
    std::istringstream lines(said);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    EXPECT_NE(said.find("\nOK"), std::string::npos) << said;
    return fields;
}

inline std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

} // namespace ifotest
