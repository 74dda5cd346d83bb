// HD DVD menu objects from elementary-stream and program-stream backgrounds: pack order, time
// stamps, the navigation pack, inserted packs and clock shift, bad input; from outside, ffprobe
// and ffmpeg read menus made from ffmpeg's own MPEG-2.
#include "hddvd/HdDvdMenuEvo.h"

#include "hddvd/EvoScan.h"
#include "hddvd/NavPackScanner.h"
#include "mux/PsMuxer.h"
#include "support/HdBytes.h"
#include "test_hd_tools.h"
#include "test_hddvd_menu_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hdauthor;
using namespace menutest;

namespace {

// A program-stream background at the menu mux rate: units of one navigation pack and
// `videoPacks` video packs, unit k with pack clock k * 45000 in its search information.
Bytes ProgramStream(uint32_t units, uint32_t videoPacks, Bytes* video) {
    Bytes out;
    // Counts packs across unit borders, since it sets both the pack clock and the sector number.
    uint32_t index = 0;
    for (uint32_t k = 0; k < units; ++k) {
        const uint32_t pts = 45000 + k * 45000;
        out.resize(out.size() + 2048);
        // The pointer is taken after the resize because growing the vector may move its storage.
        // It must not be used once the video loop below has grown it again.
        uint8_t* nav = out.data() + out.size() - 2048;
        BuildMenuPackHeader(nav, index);
        PsWriteSystemHeader(nav);
        BuildMenuNavigationPack(kHdDvdModePal, 3600, nav, 1 + videoPacks, pts, index, 1);
        // Written after the pack has been built, so that these values stand. The first word is the
        // clock that a looping menu compares with its loop count: 0, 45000, 90000 for units 0 to
        // 2.
        HdWriteBe32(nav + kDsiOffset, k * 45000);
        HdWriteBe32(nav + kDsiOffset + 16, 2);
        ++index;
        for (uint32_t v = 0; v < videoPacks; ++v, ++index) {
            out.resize(out.size() + 2048);
            uint8_t* p = out.data() + out.size() - 2048;
            BuildMenuPackHeader(p, index);
            PesLayout layout;
            // Time stamps go on the first video pack of a unit only, with the DTS one 3600-tick
            // frame before the PTS. Packs without stamps have more room, so the payload position
            // is taken from the layout.
            EXPECT_EQ(BuildPesHeader(p, 0x1E0, false, 0, v == 0 ? PesStamps::kPtsDts : PesStamps::kNone, pts,
                                     pts - 3600, &layout),
                      0u);
            // The byte pattern depends on the pack index, so that packs swapped or lost by the
            // menu writer show up in the payload comparison.
            for (uint32_t i = 0; i < layout.capacity; ++i)
                p[layout.payloadStart + i] = uint8_t(index * 3 + i);
            // Collects the payload without headers; tests compare it with the video payload of the
            // finished menu.
            video->insert(video->end(), p + layout.payloadStart, p + 2048);
        }
    }
    return out;
}

HdDvdMenu MenuWithMotion(uint32_t motion, uint32_t loopCount) {
    HdDvdMenu m;
    m.motion = motion;
    m.loopCount = loopCount;
    return m;
}

} // namespace

// The first four bytes decide: a pack header or a sequence header is accepted, another value gives
// 0x040104B1, and fewer than four bytes give 0x040104B0.
TEST(HdDvdMenuEvo, DetectsTheBackgroundKind) {
    struct Case {
        Bytes head;
        HdResult result;
        uint32_t kind;
    };
    const Case cases[] = {
        {{0, 0, 1, 0xBA, 0x44, 0}, 0, kMenuBackgroundProgramStream},
        {{0, 0, 1, 0xB3, 0x2D, 0}, 0, kMenuBackgroundElementary},
        {{0, 0, 1, 0xB5, 0, 0}, 0x040104B1u, 0},
        {{0x47, 0x40, 0, 0x10}, 0x040104B1u, 0},
        {{0, 0, 1}, 0x040104B0u, 0},
        {{}, 0x040104B0u, 0},
    };
    for (const Case& c : cases) {
        MenuFiles files;
        HANDLE h = files.Write("bg", c.head);
        // Starts at a value no case expects, so a kind left unset is noticed. The position below
        // starts at 1 for the same reason.
        uint32_t kind = 99;
        EXPECT_EQ(DetectMenuBackgroundKind(h, &kind), c.result) << c.head.size();
        if (c.result == 0) {
            EXPECT_EQ(kind, c.kind);
            uint64_t position = 1;
            ASSERT_EQ(FileTell(h, &position), 0u);
            EXPECT_EQ(position, 0u) << "the background is read from its start afterwards";
        }
    }
}

// Writes two menus into one file and checks pack order, clocks, navigation fields and payload of
// both.
TEST(HdDvdMenuEvo, StillMenuFromAnElementaryStream) {
    MenuFiles files;
    // The first video packet holds 2012 bytes and later ones 2025, so 40960 bytes need 1 + 20
    // packs. The first subpicture packet holds 2016 bytes and later ones 2024, so 10000 bytes need
    // 1 + 4.
    const Bytes video = StillPicture(40960), spu = Pattern(10000, 5);
    HANDLE v = files.Write("bg.m2v", video);
    HANDLE s = files.Write("spu", spu);
    HANDLE out = files.Open("menu.evo", HD_OPEN_TRUNCATE_RW);
    HdDvdMenu menu;
    ASSERT_EQ(WriteMenuFromElementaryStream(menu, out, v, s, 1, 0, 3600, true, kHdDvdModeEnv50), 0u);
    // A second menu is appended behind the first.
    ASSERT_EQ(WriteMenuFromElementaryStream(menu, out, v, s, 2, 32, 3600, true, kHdDvdModeEnv50), 0u);
    // The output is closed before it is read back through its name.
    FileClose(&out);

    const Bytes file = files.Read("menu.evo");
    const MenuWalk w = WalkMenuPacks(file);
    ASSERT_EQ(w.fault, "");
    // 1 navigation pack, 21 video, 5 highlight, 5 subpicture packs per menu.
    ASSERT_EQ(w.packs.size(), 64u);
    // The second menu starts at sector 32, the value passed as its first sector. Its sector fields
    // count from the start of the file, but its clock and lengths count from its own navigation
    // pack.
    for (uint32_t m = 0; m < 2; ++m) {
        const uint32_t base = 32 * m;
        const uint8_t* nav = file.data() + 2048ull * base;
        ASSERT_TRUE(IsHdDvdNavigationPack(nav));
        // (40960 + 2047 + 10000 + 2047) >> 11 = 26 packs: (32 * 90000) / 1845 + 12000.
        EXPECT_EQ(GetBe32(nav + 50), 13560u);
        EXPECT_EQ(GetBe32(nav + kPciOffset), base) << "first sector";
        // The unit's last pack, counted from the navigation pack: 32 packs give 31.
        EXPECT_EQ(GetBe32(nav + kDsiOffset + 8), 31u);
        EXPECT_EQ(Be16(nav + kDsiOffset + 24), m + 1) << "object number";
        EXPECT_EQ(w.packs[base].firstId, 0xBBu);
        EXPECT_EQ(w.packs[base].scr, 0u) << "each menu's clock starts at 0";
        // One video pack comes directly after the navigation pack, then highlights in packs 2 to 6
        // and subpictures in 7 to 11. The remaining video fills packs 12 to 31.
        EXPECT_EQ(w.packs[base + 1].firstId, 0xE0u);
        EXPECT_EQ(GetPesPts(file.data() + 2048ull * (base + 1)), 13560u);
        for (uint32_t h = 2; h <= 6; ++h) {
            EXPECT_EQ(w.packs[base + h].firstId, 0xBFu);
            EXPECT_EQ(w.packs[base + h].subStream, 0x08u);
        }
        EXPECT_EQ(file[2048ull * (base + 2) + 21], 'H');
        EXPECT_EQ(file[2048ull * (base + 2) + 22], 'L');
        for (uint32_t k = 7; k < 12; ++k)
            EXPECT_EQ(w.packs[base + k].subStream, 0x20u) << k;
        for (uint32_t k = 12; k < 32; ++k)
            EXPECT_EQ(w.packs[base + k].firstId, 0xE0u) << k;
        EXPECT_EQ(w.packs[base + 7].scr, MenuPackClock(7));
    }
    // The DTS one frame before the PTS.
    const uint8_t* dts = file.data() + 2048 + 28;
    // Rebuilds the low 15 bits of the five-byte stamp; the shift by one drops the marker bit.
    // 13560 - 3600 = 9960 is below 32768, so these bits hold the whole value.
    EXPECT_EQ(((dts[3] << 7) | (dts[4] >> 1)) & 0x7FFF, (13560 - 3600) & 0x7FFF);
    Bytes twice = video;
    twice.insert(twice.end(), video.begin(), video.end());
    // The same source handles served both menus, so finding the data twice in full shows that the
    // second call read them from the start again.
    EXPECT_EQ(w.payload.at(0xE0), twice);
    Bytes spus = spu;
    spus.insert(spus.end(), spu.begin(), spu.end());
    EXPECT_EQ(w.payload.at(0x120), spus);
}

TEST(HdDvdMenuEvo, EmptySubpictureStillGetsItsPack) {
    MenuFiles files;
    ASSERT_EQ(files.WriteElementaryStreamMenu(StillPicture(2012), {}, 3003, false, kHdDvdModeNtsc), 0u);
    const Bytes file = files.Read("menu.evo");
    const MenuWalk w = WalkMenuPacks(file);
    ASSERT_EQ(w.fault, "");
    ASSERT_EQ(w.packs.size(), 8u) << "a video packet that fills pack 1 exactly, no further video pack";
    EXPECT_EQ(w.packs[7].subStream, 0x20u);
    // With no subpicture data the rest of the pack is a padding packet. It starts at byte 32, and
    // 32 + 6 header bytes + 2010 = 2048 reaches the pack's end exactly.
    EXPECT_EQ(GetBe32(file.data() + 7 * 2048 + 32), 0x1BEu);
    EXPECT_EQ(Be16(file.data() + 7 * 2048 + 36), 2010u);
    EXPECT_EQ(w.payload.at(0x120).size(), 0u);
}

// The limit is 4096 packs for the whole menu. The first case passes it by one byte of video, the
// second by one byte of subpicture and the third by far.
TEST(HdDvdMenuEvo, OversizedMenuIsRefusedAndNothingWritten) {
    struct Case {
        size_t video, spu;
    };
    // 4089 video packs beside the navigation, highlight and subpicture packs fill 4096 packs;
    // one byte more does not fit.
    const Case cases[] = {{2012 + 4088 * 2025 + 1, 0}, {2012, 2016 + 4088 * 2024 + 1}, {16u << 20, 0}};
    for (const Case& c : cases) {
        MenuFiles files;
        EXPECT_EQ(files.WriteElementaryStreamMenu(StillPicture(c.video), Pattern(c.spu, 1), 3600, true,
                                                  kHdDvdModeEnv50),
                  kMenuErrTooLarge)
            << c.video << " " << c.spu;
        // An empty file shows that the size is checked before the first pack is written.
        EXPECT_TRUE(files.Read("menu.evo").empty());
    }
    MenuFiles files;
    // The largest menu that fits: 1 + 4088 video packs, 1 navigation pack, 5 highlight packs and 1
    // subpicture pack, which is needed even without data, make 4096.
    EXPECT_EQ(
        files.WriteElementaryStreamMenu(StillPicture(2012 + 4088 * 2025), {}, 3600, true, kHdDvdModeEnv50),
        0u);
    EXPECT_EQ(files.Read("menu.evo").size(), 4096u * 2048);
}

// Packs 0 and 1 keep their places, the 8 new packs follow, and what was pack k becomes pack k + 8.
// Only the first unit grows.
TEST(HdDvdMenuEvo, ProgramStreamReceivesPacksAfterItsFirstVideoPack) {
    MenuFiles files;
    Bytes video;
    const Bytes background = ProgramStream(3, 3, &video);
    const Bytes spu = Pattern(5000, 3); // 3 packs: 8 inserted
    ASSERT_EQ(files.WriteProgramStreamMenu(background, spu, MenuWithMotion(0, 0), false), 0u);

    const Bytes file = files.Read("menu.evo");
    const MenuWalk w = WalkMenuPacks(file);
    ASSERT_EQ(w.fault, "");
    ASSERT_EQ(w.packs.size(), 12u + 8);
    // Four length and position words of the first navigation pack grow by the 8 inserted packs,
    // including the last one, which was 0.
    const uint8_t* dsi = file.data() + kDsiOffset;
    EXPECT_EQ(GetBe32(dsi + 8), 3u + 8);
    EXPECT_EQ(GetBe32(dsi + 12), 3u + 8);
    EXPECT_EQ(GetBe32(dsi + 16), 2u + 8);
    EXPECT_EQ(GetBe32(dsi + 20), 0u + 8);
    EXPECT_EQ(std::memcmp(file.data() + 2048, background.data() + 2048, 2048), 0)
        << "first video pack as it was";
    for (uint32_t h = 2; h <= 6; ++h)
        EXPECT_EQ(w.packs[h].firstId, 0xBFu);
    for (uint32_t k = 7; k < 10; ++k)
        EXPECT_EQ(w.packs[k].subStream, 0x20u);
    EXPECT_EQ(GetBe32(file.data() + 7 * 2048 + 14), 0x1BDu);
    // The top two bits of the flag byte are 10, meaning a PTS without a DTS.
    EXPECT_EQ(file[7 * 2048 + 21] & 0xC0, 0x80) << "the first subpicture packet carries a PTS";
    EXPECT_EQ(w.payload.at(0x120), spu);
    EXPECT_EQ(w.payload.at(0xE0), video);

    // The rest moves later by the time of the 8 packs; navigation packs follow their new place.
    const uint64_t delta = MenuPackClock(8);
    // Starts at 2 because the navigation pack and the first video pack stand before the insertion
    // point.
    for (uint32_t k = 2; k < 12; ++k) {
        const uint8_t* before = background.data() + 2048ull * k;
        const uint8_t* after = file.data() + 2048ull * (k + 8);
        EXPECT_EQ(GetPackScr(after), GetPackScr(before) + delta) << k;
        if (IsHdDvdNavigationPack(before)) {
            EXPECT_EQ(GetBe32(after + kPciOffset), k + 8);
            EXPECT_EQ(GetBe32(after + kDsiOffset + 4), k + 8);
            // The clock word is derived anew from the moved pack clock, divided by 300 to get from
            // 27 MHz to 90 kHz. Adding the shift to the 45000 or 90000 set by ProgramStream would
            // give another result.
            EXPECT_EQ(GetBe32(after + kDsiOffset), uint32_t(GetPackScr(after) / 300));
            EXPECT_EQ(GetBe32(after + kDsiOffset + 8), 3u) << "later units keep their lengths";
        } else {
            // In a video pack only the 14-byte pack header, which holds the clock, may change.
            EXPECT_EQ(std::memcmp(after + 14, before + 14, 2048 - 14), 0) << k;
        }
    }
    // The scan finds the three units, the first one now 12 packs long.
    HdMemBlock records = nullptr;
    const std::wstring name = files.WPath("menu.evo");
    // Points into name, which must therefore outlive the scan.
    const wchar_t* paths[] = {name.c_str()};
    EvoScanProject project{kHdDvdModePal, nullptr};
    ASSERT_EQ(ScanHdDvdStream(project, {}, {paths, 1}, &records, nullptr, 0), 0u);
    // The scanner writes one 48-byte record per unit.
    EXPECT_EQ(HdMemSize(records), 3u * 48);
    HdMemFree(&records);
}

// The unit clocks are 0, 45000 and 90000, so with a loop count of 50000 units 0 and 1 (packs 0 to
// 7) are left untouched. The new packs go behind the first video pack of the third unit, pack 9,
// and so take places 10 to 15.
TEST(HdDvdMenuEvo, LoopingMenuKeepsItsLeadingUnits) {
    MenuFiles files;
    Bytes video;
    const Bytes background = ProgramStream(3, 3, &video);
    // Units whose pack clock is below 50000 (the first two) stay in front; 1 subpicture pack: 6 inserted.
    ASSERT_EQ(files.WriteProgramStreamMenu(background, Pattern(100, 3), MenuWithMotion(2, 50000), false), 0u);

    const Bytes file = files.Read("menu.evo");
    const MenuWalk w = WalkMenuPacks(file);
    ASSERT_EQ(w.fault, "") << "the inserted packs continue the clock of the packs before them";
    ASSERT_EQ(w.packs.size(), 12u + 6);
    EXPECT_EQ(std::memcmp(file.data(), background.data(), 8 * 2048), 0);
    EXPECT_EQ(GetBe32(file.data() + 8 * 2048 + kDsiOffset + 8), 3u + 6);
    for (uint32_t h = 10; h <= 14; ++h)
        EXPECT_EQ(w.packs[h].firstId, 0xBFu) << h;
    EXPECT_EQ(w.packs[15].subStream, 0x20u);
    // Background pack 10 is the first to move and lands at 10 + 6 = 16; its clock grows by the
    // time of six packs.
    EXPECT_EQ(GetPackScr(file.data() + 16 * 2048),
              GetPackScr(background.data() + 10 * 2048) + MenuPackClock(6));
}

TEST(HdDvdMenuEvo, LargeSubpictureShiftsByItsWholeTime) {
    // Above 1845 inserted packs a quotient of the pack time would be 0; the shift must still be
    // the time of every inserted pack.
    MenuFiles files;
    Bytes video;
    const Bytes background = ProgramStream(2, 2, &video);
    const Bytes spu = Pattern(2016 + 1899 * 2024, 7); // 1900 packs
    ASSERT_EQ(files.WriteProgramStreamMenu(background, spu, MenuWithMotion(0, 0), true), 0u);
    const Bytes file = files.Read("menu.evo");
    const MenuWalk w = WalkMenuPacks(file);
    ASSERT_EQ(w.fault, "");
    // Two units of three packs, plus 1900 subpicture and 5 highlight packs.
    ASSERT_EQ(w.packs.size(), 6u + 1905);
    EXPECT_EQ(w.payload.at(0x120), spu);
    const uint64_t delta = MenuPackClock(1905);
    EXPECT_GT(delta, 27000000u) << "more than a second of packs";
    // Background pack 2 is the first one behind the insertion, so it lands at 2 + 1905 = 1907.
    EXPECT_EQ(GetPackScr(file.data() + 2048ull * 1907), GetPackScr(background.data() + 2 * 2048) + delta);
}

TEST(HdDvdMenuEvo, BadProgramStreamBackgrounds) {
    Bytes video;
    const Bytes good = ProgramStream(1, 2, &video);
    Bytes noNav = good;
    // Byte 17 ends the start code behind the 14-byte pack header, which is 0xBB in a navigation
    // pack.
    noNav[17] = 0xBE;    // not a navigation pack
    noNav[1289 + 4] = 0; // ...in any sense
    // The navigation pack is whole, but the file ends where the first video pack should begin.
    const Bytes onlyNav(good.begin(), good.begin() + 2048);
    struct Case {
        const char* what;
        Bytes background;
        HdResult result;
    };
    const Case cases[] = {
        {"first pack is no navigation pack", noNav, kErrNoNavigationPack},
        {"no video pack after the navigation pack", onlyNav, kMenuErrReadVideo},
        {"no whole pack", Bytes(good.begin(), good.begin() + 1000), kMenuErrReadVideo},
    };
    for (const Case& c : cases) {
        MenuFiles files;
        EXPECT_EQ(files.WriteProgramStreamMenu(c.background, Pattern(10, 1), MenuWithMotion(0, 0), false),
                  c.result)
            << c.what;
    }
    // Writing into a file opened for reading only.
    MenuFiles files;
    HANDLE v = files.Write("bg.evo", good);
    HANDLE s = files.Write("spu", Pattern(10, 1));
    HANDLE readOnly = files.Write("menu.evo", {});
    // The inputs are usable, so the failure comes from the output handle. The two writers report
    // it with different codes.
    EXPECT_EQ(WriteMenuFromProgramStream(MenuWithMotion(0, 0), readOnly, v, s, 1, 0, 3600, false),
              kMenuErrWriteMenu);
    HANDLE es = files.Write("bg.m2v", StillPicture(100));
    EXPECT_EQ(WriteMenuFromElementaryStream(HdDvdMenu{}, readOnly, es, s, 1, 0, 3600, true, 3),
              kMenuErrWrite);
}

// From outside: ffmpeg's MPEG-2 as a still and as a program stream made by hdmux, read back by
// ffprobe and decoded by ffmpeg without a message.
TEST(HdDvdMenuOutside, FfmpegReadsMenusOfBothBackgrounds) {
    std::string why;
    const std::string tool = hdtools::OutsideTool("hdmux", &why);
    if (tool.empty())
        GTEST_SKIP() << why;
    MenuFiles files;
    const std::string d = files.dir.str() + "/";
    const std::string src = "ffmpeg -v error -y -f lavfi -i ";
    ASSERT_EQ(testsupport::RunCommand(src +
                                      "testsrc=size=1920x1080:rate=25 -frames:v 1 -c:v mpeg2video -b:v 8M "
                                      "-f mpeg2video " +
                                      d + "still.m2v"),
              0);
    ASSERT_EQ(testsupport::RunCommand(src +
                                      "testsrc=size=720x576:rate=25 -t 2 -c:v mpeg2video -g 12 -bf 2 "
                                      "-b:v 4M -f mpeg2video " +
                                      d + "moving.m2v"),
              0);
    ASSERT_EQ(testsupport::RunCommand(tool + " --ps -q -o " + d + "moving.evo --mpeg2 " + d + "moving.m2v"),
              0);

    struct Case {
        const char* background;
        uint32_t kind;
        bool hd;
        uint32_t mode, frameDuration;
    };
    const Case cases[] = {{"still.m2v", kMenuBackgroundElementary, true, kHdDvdModeEnv50, 3600},
                          {"moving.evo", kMenuBackgroundProgramStream, false, kHdDvdModePal, 3600}};
    // The detected kind selects the writer, as a caller would do it. Detection leaves the file at
    // its start, so the same handle is passed on.
    for (const Case& c : cases) {
        const std::string name = std::string(c.background) + ".menu.evo";
        {
            HANDLE v = files.Open(c.background, HD_OPEN_READ);
            HANDLE s = files.Write(std::string(c.background) + ".spu", Pattern(6000, 2));
            HANDLE out = files.Open(name, HD_OPEN_TRUNCATE_RW);
            uint32_t kind = 0;
            ASSERT_EQ(DetectMenuBackgroundKind(v, &kind), 0u);
            ASSERT_EQ(kind, c.kind);
            const HdResult r =
                kind == kMenuBackgroundElementary
                    ? WriteMenuFromElementaryStream(HdDvdMenu{}, out, v, s, 1, 0, c.frameDuration, c.hd,
                                                    c.mode)
                    : WriteMenuFromProgramStream(HdDvdMenu{}, out, v, s, 1, 0, c.frameDuration, c.hd);
            ASSERT_EQ(r, 0u) << c.background;
            // Closed before the file is scanned, patched and read through its name below.
            FileClose(&out);
        }
        // Scanned and patched as the authoring run does (one menu, object number 1).
        auto project = NewHdDvdProject();
        project->videoMode = c.mode;
        // The count of one menu matches object number 1, which was given to the writer.
        project->vmg.menuCount = 1;
        HdMemBlock records = nullptr;
        EXPECT_EQ(
            ScanAndPatchMenuFile(project.get(), project->vmg, false, files.WPath(name).c_str(), 0, &records),
            0u)
            << c.background;
        HdMemFree(&records);
        // The walk reads the file after patching, so it also checks that the patched packs still
        // form a valid sequence.
        const MenuWalk w = WalkMenuPacks(files.Read(name));
        EXPECT_EQ(w.fault, "") << c.background;
        bool nav = false, highlight = false;
        for (const PackInfo& p : w.packs) {
            nav |= p.firstId == 0xBB;
            highlight |= p.firstId == 0xBF;
        }
        EXPECT_TRUE(nav && highlight) << c.background;
        std::string probe;
        ASSERT_EQ(testsupport::RunCommand(
                      "ffprobe -v error -show_entries stream=id,codec_name -of csv=p=0 " + d + name, &probe),
                  0);
        // Each line of the probe output is a codec name and a stream id. The video codec is
        // checked by name, the subpicture stream only by its id 0x20.
        EXPECT_NE(probe.find("mpeg2video,0x1e0"), std::string::npos) << probe;
        EXPECT_NE(probe.find(",0x20"), std::string::npos) << probe;
        std::string errors;
        // Error messages are merged into the captured output and lesser ones are turned off, so a
        // single decoding complaint makes the text non-empty and fails the test.
        EXPECT_EQ(testsupport::RunCommand("ffmpeg -v error -i " + d + name + " -f null - 2>&1", &errors), 0);
        EXPECT_EQ(errors, "") << c.background;
    }
}
