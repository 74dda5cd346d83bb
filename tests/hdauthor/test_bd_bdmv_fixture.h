// A described BDMV/AVCHD disc for the writer tests: clips made by our multiplexer in STREAM, a
// still menu with two buttons, and the run of the export on it.
#pragma once

#include "bluray/BdmvWriter.h"

#include "test_bd_clips.h"
#include "test_bd_desc_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace bdtest {

namespace fs = std::filesystem;

inline uint32_t Be16(const Bytes& b, size_t at) {
    return (b[at] << 8) | b[at + 1];
}
inline uint32_t Be32(const Bytes& b, size_t at) {
    return (Be16(b, at) << 16) | Be16(b, at + 2);
}

// Takes over the block: its HdMemSize bytes are copied into a vector and the block is freed, so
// the result outlives it. The free clears at most the local parameter, and the caller must not use
// its own pointer afterwards.
inline Bytes BlockBytes(HdMemBlock block) {
    Bytes b(block, block + HdMemSize(block));
    HdMemFree(&block);
    return b;
}

// An 8-bit bottom-up BMP whose pixels inside the rectangle hold `inside`, all others 0.
inline void WriteMenuBmp(const std::string& path, uint32_t w, uint32_t h, uint32_t left, uint32_t right,
                         uint32_t top, uint32_t bottom, uint8_t inside) {
    // BMP rows are padded to a multiple of four bytes: a width of 1921 gives 1924, while 1920
    // stays as it is.
    const uint32_t stride = (w + 3) & ~3u;
    Bytes b(14 + 40 + 1024 + stride * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    // Pixels start after the 14-byte file header, the 40-byte info header and 256 palette entries
    // of 4 bytes, at offset 1078. The palette itself stays zero.
    put32(10, 14 + 40 + 1024);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 8;
    put32(46, 256);
    // `right` and `bottom` are exclusive. The positive height makes the file bottom-up, so row 100
    // of a 1080-line picture lands in stored row 979.
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x)
            b[14 + 40 + 1024 + (h - 1 - y) * stride + x] = inside;
    WriteBytes(path, b);
}

// Records the phases an export reports. The phase is stored before the answer is formed, so the
// one that equals stopAt, where 1 is returned, is in the list too.
struct Progress {
    std::vector<uint32_t> phases;
    uint32_t stopAt = 0;
    static uint32_t Callback(uint32_t, uint32_t, uint32_t phase, uintptr_t user) {
        auto* p = reinterpret_cast<Progress*>(user);
        p->phases.push_back(phase);
        return phase == p->stopAt ? 1 : 0;
    }
};

class BdBdmv : public ::testing::Test {
protected:
    std::string Out() const { return dir_.file("disc"); }

    // Two MPEG-2 clips with AC-3 (3 s and 2 s) in STREAM, a still menu with two buttons.
    Description Prepare(const char* type, const std::string& out) {
        fs::create_directories(out + "/BDMV/STREAM");
        // The extension follows the name of the output folder, not `type`, so an AVCHD test has to
        // pass a folder called AVCHD to get MTS names.
        const std::string ext = fs::path(out).filename() == "AVCHD" ? "MTS" : "m2ts";
        WriteBytes(out + "/BDMV/STREAM/00000." + ext, MuxMpeg2Clip(std::string(75, 'I'), 1));
        WriteBytes(out + "/BDMV/STREAM/00001." + ext, MuxMpeg2Clip("IPBBPBBPBBPB" + std::string(38, 'I'), 1));
        Bytes background;
        for (const Bytes& u : muxtest::Mpeg2Units("I", 30000, 1080))
            background.insert(background.end(), u.begin(), u.end());
        WriteBytes(dir_.file("bg.m2v"), background);
        // Only the rectangle of button 1 is filled, with palette index 2; the area of button 2
        // stays index 0.
        WriteMenuBmp(dir_.file("menu.bmp"), 1920, 1080, 100, 400, 100, 200, 2);

        Description d;
        d.Set("COMMON", "type", type).Set("COMMON", "version", "1.0").Set("root", "menus", "1");
        d.Set("root", "clips", "2").Set("FIRSTPLAY", "clip", "1");
        d.Set("MENU_1", "background", dir_.file("bg.m2v").c_str())
            .Set("MENU_1", "subpicture", dir_.file("menu.bmp").c_str());
        d.Set("MENU_1", "colortable1", "0,0,0").Set("MENU_1", "colortable2", "255,255,255");
        d.Set("MENU_1", "colortable3", "255,0,0").Set("MENU_1", "buttons", "2");
        d.Set("MENU_1", "button1", "100,400,100,200,1,2,1,1,BD_CMD_MOVIE(1,2)");
        d.Set("MENU_1", "button2", "100,400,300,400,1,2,2,2,BD_CMD_MOVIE(2,0)");
        for (int n = 1; n <= 2; ++n) {
            const std::string s = "clip_" + std::to_string(n);
            const std::string src = out + "/BDMV/STREAM/0000" + std::to_string(n - 1) + "." + ext;
            d.Set(s, "source", src.c_str())
                .Set(s, "resolution", std::string(type) == "AVCHD" ? "1440x1080" : "720x576");
            d.Set(s, "astreams", "1").Set(s, "acoding", "ac3").Set(s, "postcmd", "next");
        }
        d.Set("clip_1", "chapters", "3").Set("clip_1", "chapter1", "0").Set("clip_1", "chapter2", "90000");
        d.Set("clip_1", "chapter3", "180000");
        // Run reads this file, not the returned object. A test that changes the Description has to
        // write disc.ini again before it calls Run.
        testsupport::WriteFileText(dir_.file("disc.ini"), d.Text());
        return d;
    }

    // Needs the disc.ini that Prepare wrote. Without a Progress the export gets no callback and a
    // user value of 0.
    HdErrorCode Run(const std::string& out, Progress* progress = nullptr) {
        return ParseBluRayDesc(dir_.file("disc.ini").c_str(), out.c_str(), "",
                               progress ? Progress::Callback : nullptr, reinterpret_cast<uintptr_t>(progress),
                               dir_.file("log.txt").c_str());
    }

    testsupport::ScopedTempDir dir_;
};

} // namespace bdtest
