// The HD DVD authoring run end to end: descriptions written here with MPEG-2 titles and menu backgrounds made
// by ffmpeg, run through ParseHDDVDDesc and through the hdauthor tool; every EVO read back by ffprobe and
// decoded by ffmpeg, the information files checked against the sizes the run measured, progress, cancel, the
// error log and the run's errors.
#include "hdauthor.h"

#include "hddvd/EvoScan.h"
#include "hddvd/NavPackScanner.h"
#include "support/HdMem.h"
#include "support/HdString.h"
#include "test_bd_desc_fixture.h"
#include "test_hd_tools.h"
#include "test_hddvd_menu_fixture.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using navtest::Bytes;

namespace {

using navtest::GetBe32;
using navtest::ReadBytes;
using navtest::WriteBytes;

// Writes the low 16 bits of v, low byte first, as BMP headers and the scan-info header here need.
// Nothing grows the buffer, so at + 1 must already lie inside it.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Low half first, so the whole value lands little-endian: 0x12345678 becomes 78 56 34 12.
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF), Put16(b, at + 2, v >> 16);
}

// An 8-bit BMP of colour numbers: value 1 inside the given rectangles, else 0 (noise fills every pixel with
// 0..255 instead).
Bytes ButtonBitmap(uint32_t w, uint32_t h, const std::vector<std::array<uint32_t, 4>>& boxes,
                   bool noise = false) {
    // BMP rows are padded to a multiple of 4 bytes, so a width of 718 gives a stride of 720 while
    // 720 stays 720. The pixels begin after the 14-byte file header, the 40-byte info header and a
    // palette of 256 entries of 4 bytes, at 1078.
    const uint32_t stride = (w + 3) & ~3u, offset = 14 + 40 + 1024;
    // The zero fill also serves as the palette and the row padding: all 256 colours are black, so
    // only the pixel numbers carry information. Widening stride to size_t keeps the product out of
    // 32-bit arithmetic.
    Bytes b(offset + size_t{stride} * h, 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, w);
    // A positive height declares the rows bottom-up, which the pixel loop below has to match.
    Put32(b, 22, h);
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    // The count of palette entries has to agree with the 1024 bytes reserved in offset, or a
    // reader would look for the pixels elsewhere.
    Put32(b, 46, 256);
    // A fixed seed makes the noise the same on every run, so the coded size a test depends on does
    // not vary.
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t v = 0;
            if (noise) {
                // The unsigned product wraps modulo 2^32, which the generator relies on. The byte
                // is taken from bits 16 to 23 because the lowest bits of such a generator repeat
                // after very few steps.
                seed = seed * 1103515245u + 12345u;
                v = static_cast<uint8_t>(seed >> 16);
            }
            // A box is {left, right, top, bottom} with right and bottom excluded: {100, 300, 100,
            // 150} sets x 100..299 and y 100..149. A box also overrides the noise beneath it.
            for (const auto& r : boxes)
                if (x >= r[0] && x < r[1] && y >= r[2] && y < r[3])
                    v = 1;
            // Row y = 0 goes last in the file: with h = 576 it is stored as row 575.
            b[offset + size_t{h - 1 - y} * stride + x] = v; // rows bottom-up
        }
    return b;
}

// Makes one shell word of a path with spaces. The string itself must not hold a single quote,
// which would end the word early.
std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// Size in 64 KiB units rounded up, the measure in which the run counts its progress: 65536 bytes
// give 1, 65537 give 2 and an empty file gives 0.
uint32_t Units(const fs::path& p) {
    return static_cast<uint32_t>((fs::file_size(p) + 65535) / 65536);
}

// Keeps the progress reports of a run in order and gives the same answer to each. With answer at 0
// the run goes on; the cancel test sets it to 1.
struct ProgressLog {
    struct Call {
        uint32_t total, current, phase;
    };
    std::vector<Call> calls;
    uint32_t answer = 0;
    // Static so that it can be passed as a plain function pointer; the object comes back through
    // the user value, which has to be the one User() returned.
    static uint32_t Record(uint32_t total, uint32_t current, uint32_t phase, uintptr_t user) {
        auto* self = reinterpret_cast<ProgressLog*>(user);
        self->calls.push_back({total, current, phase});
        return self->answer;
    }
    // The number is this object's address, so the log must stay where it is until the run returns.
    uintptr_t User() { return reinterpret_cast<uintptr_t>(this); }
};

// The media every test shares, made once: two PAL titles (the second split into two files at a pack
// boundary), a one-picture elementary-stream background, a program-stream background and the button bitmaps.
class HdDvdAuthoringTest : public ::testing::Test {
protected:
    // Makes the media once for the whole suite. A missing tool or a failed command does not fail
    // here: the reason goes into why_, and SetUp then skips each test.
    static void SetUpTestSuite() {
        // OutsideTool writes the reason into why_ itself. media_ stays null on this path, which is
        // harmless only because SetUp skips the tests that would use it.
        if (hdtools::OutsideTool("hdmux", &why_).empty())
            return;
        media_ = std::make_unique<testsupport::ScopedTempDir>();
        const std::string src = "ffmpeg -v error -y -f lavfi -i ";
        // A group of 12 pictures at 25 frames a second lasts about half a second, so a title of 3
        // s holds several groups and with them several units to link.
        const std::string mpeg2 = " -c:v mpeg2video -g 12 -bf 2 -b:v 4M -f mpeg2video ";
        // The && chain stops at the first command that fails, and the order matters: hdmux reads
        // the .m2v files made before it. The lengths fix the picture counts expected later: 3 s at
        // 25 frames a second is 75 for title 1, and 2 s is 50 for title 2.
        const bool made =
            testsupport::RunCommand(src + "testsrc=size=720x576:rate=25 -t 3" + mpeg2 + Media("t1.m2v")) ==
                0 &&
            testsupport::RunCommand(src + "testsrc2=size=720x576:rate=25 -t 2" + mpeg2 + Media("t2.m2v")) ==
                0 &&
            testsupport::RunCommand(src + "smptebars=size=720x576:rate=25 -frames:v 1" + mpeg2 +
                                    Media("es.m2v")) == 0 &&
            testsupport::RunCommand(src + "rgbtestsrc=size=720x576:rate=25 -t 1" + mpeg2 + Media("ps.m2v")) ==
                0 &&
            testsupport::RunCommand(Hdmux() + " --ps -q -o " + Media("t1.evo") + " --mpeg2 " +
                                    Media("t1.m2v")) == 0 &&
            testsupport::RunCommand(Hdmux() + " --ps -q -o " + Media("t2.evo") + " --mpeg2 " +
                                    Media("t2.m2v")) == 0 &&
            testsupport::RunCommand(Hdmux() + " --ps -q -o " + Media("ps.evo") + " --mpeg2 " +
                                    Media("ps.m2v")) == 0;
        if (!made) {
            why_ = "the media could not be made";
            return;
        }
        // Title 2 in two files, cut at a pack boundary inside a unit.
        const Bytes t2 = ReadBytes(Media("t2.evo"));
        // Half the packs plus one, in bytes. A file of 101 packs gives 50 + 1 = 51 packs, a cut at
        // 104448. The result is a multiple of 2048 whatever the size, so neither part starts in
        // the middle of a pack.
        const size_t cut = (t2.size() / 2048 / 2) * 2048 + 2048;
        // The two parts put together again are t2.evo byte for byte, which lets a test join the
        // finished files with cat and count all 50 pictures.
        WriteBytes(Media("t2a.evo"), Bytes(t2.begin(), t2.begin() + static_cast<std::ptrdiff_t>(cut)));
        WriteBytes(Media("t2b.evo"), Bytes(t2.begin() + static_cast<std::ptrdiff_t>(cut), t2.end()));
        // The boxes repeat the button rectangles that Disc writes for the VMG menu, so the drawn
        // shapes and the described buttons cover the same area.
        WriteBytes(Media("buttons.bmp"),
                   ButtonBitmap(720, 576, {{{100, 300, 100, 150}}, {{100, 300, 200, 250}}}));
        WriteBytes(Media("one.bmp"), ButtonBitmap(720, 576, {{{200, 500, 400, 460}}}));
        // Plain text under a video file's name: the error tests hand it over as a background and
        // as a bitmap, to be refused for its content.
        testsupport::WriteFileText(Media("text.mpg"), "not a picture stream\n");
    }
    static void TearDownTestSuite() { media_.reset(); }

    // A skip in SetUp keeps the test body from running, so the bodies may use media_ without a
    // check of their own.
    void SetUp() override {
        if (!why_.empty())
            GTEST_SKIP() << why_;
    }

    static std::string Hdmux() { return hdtools::ToolPath("hdmux"); }
    static std::string Tool() { return hdtools::ToolPath("hdauthor"); }
    // Dereferences media_, so it may be called only after SetUpTestSuite has made the folder.
    static std::string Media(const std::string& name) { return media_->file(name); }

    // Two title sets (the first with a menu on an elementary-stream background, chapters and a post command;
    // the second from two files) and a VMG menu on a program-stream background. The titles are copied into
    // `titles` under their names on the disc.
    static bdtest::Description Disc(const std::string& titles) {
        // The names are appended directly, so titles has to end in '/', as the strings from
        // OutputFolder do.
        const std::string t1 = titles + "HV001T01.EVO", t2a = titles + "HV002T01.EVO",
                          t2b = titles + "HV002T02.EVO";
        // The run writes links into the title files, so each description gets copies and the
        // shared media stay as they were made. Overwriting lets a test call Disc again on the same
        // folder and start from unlinked titles.
        for (const auto& [from, to] :
             {std::pair{Media("t1.evo"), t1}, {Media("t2a.evo"), t2a}, {Media("t2b.evo"), t2b}})
            fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        bdtest::Description d;
        d.Set("COMMON", "version", "2.0").Set("COMMON", "mode", "PAL");
        d.Set("VMG", "titlesets", "2").Set("VMG", "menus", "1");
        d.Set("VMG_MENU", "resolution", "720x576");
        d.Set("VMG_MENU1", "background", Media("ps.evo").c_str())
            .Set("VMG_MENU1", "subpicture", Media("buttons.bmp").c_str());
        d.Set("VMG_MENU1", "buttons", "2");
        // Both buttons share the columns 100 to 300; button 1 takes rows 100 to 150 and button 2
        // rows 200 to 250.
        for (const char* b : {"1", "2"}) {
            const std::string s = std::string("VMG_MENU1_BTN") + b;
            d.Set(s, "posleft", "100").Set(s, "posright", "300").Set(s, "actions", "1");
            d.Set(s, "postop", b[0] == '1' ? "100" : "200").Set(s, "posbottom", b[0] == '1' ? "150" : "250");
            // The same links on both buttons: up leads to button 1 and down to button 2 from
            // either of them.
            d.Set(s, "linkup", "1").Set(s, "linkdown", "2");
            // Button 1 gets BTN_ACTION_JUMP_TT(1,0,0) and button 2 BTN_ACTION_JUMP_TT(2,0,0), one
            // for each title set.
            d.Set(s, "action1", (std::string("BTN_ACTION_JUMP_TT(") + b + ",0,0)").c_str());
        }
        d.Set("VTS_1", "resolution", "720x576").Set("VTS_1", "chapters", "2");
        // Chapter marks count 90000 to the second, so chapter 2 lies 1 s into the 3 s title.
        // StreamScanFileStandsForTheScan repeats these two marks and has to change with them.
        d.Set("VTS_1", "chapter1", "0").Set("VTS_1", "chapter2", "90000,1,1").Set("VTS_1", "postcmd", "next");
        d.Set("VTS_1", "menus", "1").Set("VTS_1", "source", t1.c_str());
        d.Set("VTS_1_MENU", "resolution", "720x576");
        d.Set("VTS_1_MENU1", "background", Media("es.m2v").c_str())
            .Set("VTS_1_MENU1", "subpicture", Media("one.bmp").c_str());
        d.Set("VTS_1_MENU1", "buttons", "1");
        d.Set("VTS_1_MENU1_BTN1", "posleft", "200").Set("VTS_1_MENU1_BTN1", "posright", "500");
        d.Set("VTS_1_MENU1_BTN1", "postop", "400").Set("VTS_1_MENU1_BTN1", "posbottom", "460");
        d.Set("VTS_1_MENU1_BTN1", "actions", "1")
            .Set("VTS_1_MENU1_BTN1", "action1", "BTN_ACTION_JUMP_TT(1,0,0)");
        // Title set 2 names no menus, so the run makes no HV002M01.EVO and its information file
        // records a menu start of 0.
        d.Set("VTS_2", "resolution", "720x576").Set("VTS_2", "postcmd", "first");
        // The files are given in playing order, as source and then source1; the second goes on in
        // the middle of a unit of the first.
        d.Set("VTS_2", "source", t2a.c_str()).Set("VTS_2", "source1", t2b.c_str());
        return d;
    }

    // The default name is reused, so a second call in the same test replaces the description
    // before it. A test that needs two at once has to name them.
    std::string Write(const bdtest::Description& d, const std::string& name = "disc.ini") {
        const std::string path = dir_.file(name);
        testsupport::WriteFileText(path, d.Text());
        return path;
    }
    // Returns the path with the trailing '/' that callers need to append file names. A folder that
    // is already there keeps its contents.
    std::string OutputFolder(const std::string& name = "out") {
        fs::create_directories(dir_.path() / name);
        return (dir_.path() / name).string() + "/";
    }
    // Runs the library on d with the log in this test's own folder. Without a progress log both
    // the callback and its user value are empty; without previous there is no earlier folder to
    // take skipped title sets from.
    HdErrorCode Run(const bdtest::Description& d, const std::string& out, ProgressLog* progress = nullptr,
                    const char* previous = nullptr) {
        const std::string desc = Write(d);
        return ParseHDDVDDesc(desc.c_str(), out.c_str(), previous, progress ? &ProgressLog::Record : nullptr,
                              progress ? progress->User() : 0, Log().c_str());
    }
    std::string Log() const { return dir_.file("run.log"); }
    // Lines in the log (each ends with CR LF in UTF-16).
    size_t LogLines() const { return LogLines(Log()); }
    // Counts line ends in the raw bytes, two at a time to stay on UTF-16 units: CR LF is 0D 00 0A
    // 00. A log that was not created counts as 0 lines, so tests can ask for "no line" without
    // caring whether the file exists.
    static size_t LogLines(const std::string& log) {
        if (!fs::exists(log))
            return 0;
        const Bytes b = ReadBytes(log);
        size_t lines = 0;
        for (size_t i = 0; i + 3 < b.size(); i += 2)
            lines += b[i] == '\r' && b[i + 1] == 0 && b[i + 2] == '\n' && b[i + 3] == 0;
        return lines;
    }

    // ffprobe reads the EVO with its MPEG-2 video and ffmpeg decodes that video without a word.
    static void ExpectPlayable(const std::string& evo, uint32_t frames) {
        std::string probe;
        // -count_frames makes ffprobe read the whole stream, so the number is what it really found
        // and not a header's claim. The ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -count_frames -select_streams v -show_entries "
                                          "stream=id,codec_name,nb_read_frames -of csv=p=0 " +
                                              Quote(evo),
                                          &probe),
                  0)
            << evo;
        // 0x1e0 is the id under which ffprobe lists the first MPEG video stream of a program
        // stream.
        EXPECT_NE(probe.find("mpeg2video,0x1e0"), std::string::npos) << evo << ": " << probe;
        // A count of 0 means the number of pictures is not checked, as for the menus.
        if (frames) {
            EXPECT_NE(probe.find("0x1e0," + std::to_string(frames)), std::string::npos)
                << evo << ": " << probe;
        }
        std::string errors;
        // Both the exit status and the text are checked because ffmpeg can report damaged pictures
        // and still end with 0. At -v error it prints only errors, so any text at all is a
        // failure.
        EXPECT_EQ(
            testsupport::RunCommand("ffmpeg -v error -i " + Quote(evo) + " -map 0:v -f null - 2>&1", &errors),
            0);
        EXPECT_EQ(errors, "") << evo;
    }

    // The information file and its copy: whole sectors, the right name, the sectors the run measured in the
    // header.
    static void ExpectIfo(const std::string& ifo, const char* magic, uint32_t menuSectors,
                          uint32_t titleSectors) {
        const Bytes info = ReadBytes(ifo);
        // Has to stop the helper: the reads at offsets 12 and 192 below need at least this one
        // sector.
        ASSERT_GE(info.size(), 2048u) << ifo;
        EXPECT_EQ(info.size() % 65536, 0u) << ifo; // an information area of whole 32-sector blocks
        EXPECT_EQ(std::string(info.begin(), info.begin() + 12), magic);
        // Swaps the last three characters, so HV001I01.IFO leads to HV001I01.BUP; the name must
        // end in a three-letter extension.
        std::string bup = ifo;
        bup.replace(bup.size() - 3, 3, "BUP");
        EXPECT_EQ(ReadBytes(bup), info) << bup;
        const uint32_t area = static_cast<uint32_t>(info.size() / 2048);
        // The number of the last sector, counted from 0 at the start of the information file, over
        // that file, the menus, the titles and the copy. With an area of 32, 100 menu sectors and
        // 1000 title sectors it is 100 + 64 + 1000 - 1 = 1163.
        EXPECT_EQ(GetBe32(info.data() + 12), menuSectors + 2 * area + titleSectors - 1) << ifo;
        // The menus follow directly on the information file, so they start at the sector equal to
        // its length; 0 says there are none.
        EXPECT_EQ(GetBe32(info.data() + 192), menuSectors ? area : 0u) << ifo;
    }

    // Belongs to one test, as the framework builds a new fixture for each, so logs and output
    // folders do not meet between tests.
    testsupport::ScopedTempDir dir_;
    static inline std::unique_ptr<testsupport::ScopedTempDir> media_;
    // Empty as long as the tests can run; otherwise the text SetUp skips with.
    static inline std::string why_;
};

// Whole 2048-byte sectors; a remainder would be dropped, so it suits only files made of complete
// sectors.
uint32_t Sectors(const std::string& path) {
    return static_cast<uint32_t>(fs::file_size(path) / 2048);
}

// Checks one finished disc from four sides: the streams with ffprobe and ffmpeg, the links inside
// title 1, the sector numbers in the information files, and the progress reports. The expected
// numbers come from the sizes of the written files, not from constants.
TEST_F(HdDvdAuthoringTest, WholeDiscFromFfmpegTitles) {
    // The titles and the output share one folder, so it ends up holding the complete disc.
    const std::string out = OutputFolder();
    ProgressLog progress;
    ASSERT_EQ(Run(Disc(out), out, &progress), 0u);
    EXPECT_EQ(LogLines(), 0u);
    const std::string t1Path = out + "HV001T01.EVO", t2a = out + "HV002T01.EVO", t2b = out + "HV002T02.EVO";

    for (const char* menu : {"HV001M01.EVO", "HV000M02.EVO"}) {
        SCOPED_TRACE(menu);
        const menutest::MenuWalk w = menutest::WalkMenuPacks(ReadBytes(out + menu));
        EXPECT_EQ(w.fault, "");
        std::map<uint32_t, uint32_t> firstIds; // navigation (0xBB), highlight (0xBF), video, subpicture
        for (const menutest::PackInfo& pack : w.packs)
            ++firstIds[pack.firstId];
        EXPECT_GE(firstIds[0xBB], 1u);
        EXPECT_EQ(firstIds[0xBF], 5u); // the highlight packs of the one menu
        // at() throws when a stream is missing altogether, so a menu without video or subpicture
        // fails here and not only one with an empty stream.
        EXPECT_FALSE(w.payload.at(0xE0).empty());
        EXPECT_FALSE(w.payload.at(0x120).empty());
        ExpectPlayable(out + menu, 0);
    }
    // The second file of title 2 starts inside a unit, so it is not walked alone; it is decoded
    // below, joined to the first.
    for (const std::string& title : {t1Path, t2a}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(menutest::WalkMenuPacks(ReadBytes(title)).fault, "");
    }
    ExpectPlayable(t1Path, 75);
    // Neither part of title 2 has to play alone. Joined, they must give the 2 s at 25 frames a
    // second, 50 pictures.
    ASSERT_EQ(
        testsupport::RunCommand("cat " + Quote(t2a) + " " + Quote(t2b) + " > " + Quote(dir_.file("t2.evo"))),
        0);
    ExpectPlayable(dir_.file("t2.evo"), 50);

    // The title got its VOBU links: the first unit's next unit is the second navigation pack.
    const Bytes t1 = ReadBytes(t1Path);
    // Finds the second navigation pack. Pack 0 is the first one, so the search begins at 1, and it
    // ends at the first hit because second is then no longer 0. Byte 17 of a pack is its first
    // stream id: 14 bytes of pack header, then the start code 00 00 01.
    uint32_t second = 0;
    for (uint32_t k = 1; k < t1.size() / 2048 && !second; ++k)
        if (t1[k * 2048 + 17] == 0xBB)
            second = k;
    ASSERT_NE(second, 0u);
    // The link is the distance in packs with the top bit set: a second unit at pack 40 is stored
    // as 0x80000028.
    EXPECT_EQ(GetBe32(t1.data() + 1294 + 362), 0x80000000u | second);
    EXPECT_EQ(GetBe32(t1.data() + 1294 + 446), 0x3FFFFFFFu); // no unit before the first

    const uint32_t menuSectors = Sectors(out + "HV001M01.EVO"),
                   vmgMenuSectors = Sectors(out + "HV000M02.EVO");
    ExpectIfo(out + "HV001I01.IFO", "STANDARD-VTS", menuSectors, Sectors(t1Path));
    // Two title files count as one run of sectors, and 0 stands for the absent menu.
    ExpectIfo(out + "HV002I01.IFO", "STANDARD-VTS", 0, Sectors(t2a) + Sectors(t2b));
    ExpectIfo(out + "HV000I01.IFO", "HVDVD-VMG100", vmgMenuSectors, 0);
    EXPECT_FALSE(fs::exists(out + "HV002M01.EVO"));

    // The layout reader accepts the three files; the VMG places the title sets one after the other.
    const std::string python = testsupport::SystemPython();
    // Without a Python interpreter only this part is left out; the progress checks below still
    // run.
    if (!python.empty()) {
        const std::string reader =
            Quote(std::string(MOVANTO_SOURCE_DIR) + "/tests/hdauthor/data/hddvd_ifo.py");
        std::string said;
        // The chapter at 1 s splits title 1 into two cells, one chapter each.
        const std::pair<const char*, const char*> titleSets[] = {
            {"HV001I01.IFO", "ptt=0001 0001,0001 0002\n"}, {"HV002I01.IFO", "ptt=0001 0001\n"}};
        for (const auto& [vts, ptt] : titleSets) {
            EXPECT_EQ(testsupport::RunCommand(python + " " + reader + " vts " + Quote(out + vts), &said), 0)
                << said;
            EXPECT_NE(said.find(ptt), std::string::npos) << said;
            EXPECT_NE(said.find("\nOK"), std::string::npos) << said;
            said.clear();
        }
        ASSERT_EQ(testsupport::RunCommand(python + " " + reader + " vmg " + Quote(out + "HV000I01.IFO") +
                                              " " + Quote(out + "HV001I01.IFO") + " " +
                                              Quote(out + "HV002I01.IFO"),
                                          &said),
                  0)
            << said;
        const uint32_t vmgArea = Sectors(out + "HV000I01.IFO"), vts1Area = Sectors(out + "HV001I01.IFO");
        // The VMG comes first on the disc: its information file, its menus and the copy. With 32
        // sectors of information and 100 of menus, title set 1 starts at 32 + 100 + 32 = 164.
        const uint32_t start1 = 2 * vmgArea + vmgMenuSectors;
        // Title set 1 takes up its menus, its title and its information twice. Going on from 164
        // with 50 menu sectors, 1000 title sectors and an area of 32, title set 2 starts at 164 +
        // 50 + 1000 + 64 = 1278.
        const uint32_t start2 = start1 + menuSectors + Sectors(t1Path) + 2 * vts1Area;
        EXPECT_NE(said.find("titlesets=2\n"), std::string::npos) << said;
        EXPECT_NE(said.find("tt1.cells=2\n"), std::string::npos) << said;
        EXPECT_NE(said.find("tt2.cells=1\n"), std::string::npos) << said;
        EXPECT_NE(said.find("tt1.start=" + std::to_string(start1) + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("tt2.start=" + std::to_string(start2) + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("\nOK"), std::string::npos) << said;
    }

    // Progress: one total, never going back, every phase in order, ending at the total.
    const uint32_t total =
        Units(t1Path) + Units(Media("es.m2v")) + 2 + Units(t2a) + Units(t2b) + 2 + Units(Media("ps.evo")) + 2;
    // The expected total adds, for each title set and for the VMG, the units of the files read and
    // 2 more; title set 2 has no background to count. The list must hold something before back()
    // is used below.
    ASSERT_FALSE(progress.calls.empty());
    uint32_t last = 0, lastPhase = 0, titleSetsDone = 0;
    for (const ProgressLog::Call& c : progress.calls) {
        EXPECT_EQ(c.total, total);
        // Equal values are allowed: a report may change only the phase.
        EXPECT_GE(c.current, last);
        EXPECT_LE(c.current, total);
        // Each title set goes through phases 1 to 4 and the VMG goes on with 5 to 7. Two title
        // sets therefore give exactly one step back, from 4 to the next set's start.
        if (c.phase < lastPhase) {
            EXPECT_EQ(lastPhase, 4u); // the next title set starts again at its menus
            ++titleSetsDone;
        }
        last = c.current, lastPhase = c.phase;
    }
    EXPECT_EQ(titleSetsDone, 1u);
    EXPECT_EQ(progress.calls.back().phase, 7u);
    EXPECT_EQ(progress.calls.back().current, total);
}

// Holds the command-line tool to the library: the same description must give byte-identical files,
// although the two folders have different paths.
TEST_F(HdDvdAuthoringTest, TheToolWritesTheSameDisc) {
    // SetUp has made sure of hdmux only, so this tool needs a check of its own.
    if (!fs::exists(Tool()))
        GTEST_SKIP() << "the hdauthor tool is not built";
    const std::string viaLibrary = OutputFolder("lib");
    ASSERT_EQ(Run(Disc(viaLibrary), viaLibrary), 0u);
    const std::string viaTool = (dir_.path() / "tool").string(); // no trailing '/': the tool adds it
    fs::create_directories(viaTool);
    // Titles are copied afresh into the tool's folder, so neither run sees titles the other has
    // already linked.
    const std::string desc = Write(Disc(viaTool + "/"), "tool.ini");
    std::string said;
    ASSERT_EQ(testsupport::RunCommand(Tool() + " -q " + Quote(desc) + " " + Quote(viaTool) + " 2>&1", &said),
              0)
        << said;
    for (const char* name :
         {"HV000I01.IFO", "HV000I01.BUP", "HV000M02.EVO", "HV001I01.IFO", "HV001M01.EVO", "HV002I01.BUP"})
        EXPECT_EQ(ReadBytes(viaTool + "/" + name), ReadBytes(viaLibrary + name)) << name;

    // A rejected description: exit status 1 with the code and its text.
    bdtest::Description bad = Disc(viaTool + "/");
    bad.Set("COMMON", "mode", "SECAM");
    const std::string badDesc = Write(bad, "bad.ini");
    EXPECT_EQ(
        testsupport::RunCommand(Tool() + " -q " + Quote(badDesc) + " " + Quote(viaTool) + " 2>&1", &said), 1);
    // The tool prints the code as eight lower-case hex digits, and 2>&1 brings it into said
    // whichever stream it uses.
    EXPECT_NE(said.find("040103f3"), std::string::npos) << said;
}

// Each case changes a single key of a valid description, so the code returned can only come from
// that key.
TEST_F(HdDvdAuthoringTest, RejectedDescriptionLeavesOneLogLine) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
        HdErrorCode code;
    } cases[] = {
        {"COMMON", "version", nullptr, 0x040103F1},
        {"COMMON", "version", "1.0", 0x040103F2},
        {"VMG", "titlesets", "0", 0x040103F4},
        {"VTS_2", "source", nullptr, 0x04010409},
        {"VMG_MENU1", "subpicture", nullptr, 0x040103F7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // The library appends to an existing log, so the line of the case before has to go for the
        // count of 1 to hold.
        fs::remove(Log());
        // The titles go into a folder of their own; in the output folder they would spoil the
        // check that it stays empty.
        bdtest::Description d = Disc(OutputFolder("titles"));
        d.Set(c.section, c.key, c.value);
        const std::string out = OutputFolder();
        EXPECT_EQ(Run(d, out), c.code);
        EXPECT_EQ(LogLines(), 1u);
        char expected[32];
        // The whole line, with nothing after the dash: for the first case "Error: 040103f1 - " and
        // CR LF.
        std::snprintf(expected, sizeof expected, "Error: %08x - \r\n", c.code);
        Bytes wide;
        // Widens the ASCII text to UTF-16 with the low byte first. The comparison is with the
        // whole file, so a byte order mark would fail it too.
        for (const char* p = expected; *p; ++p)
            wide.push_back(static_cast<uint8_t>(*p)), wide.push_back(0);
        EXPECT_EQ(ReadBytes(Log()), wide);
        EXPECT_TRUE(fs::is_empty(out)); // nothing written
    }
}

TEST_F(HdDvdAuthoringTest, CancelStopsAfterTheFirstMenuWithoutALogLine) {
    const std::string out = OutputFolder();
    ProgressLog progress;
    // The very first report is answered with 1. The single recorded call below shows that the run
    // stops there and reports nothing more.
    progress.answer = 1;
    EXPECT_EQ(Run(Disc(OutputFolder("titles")), out, &progress), 0x04010000u);
    ASSERT_EQ(progress.calls.size(), 1u);
    EXPECT_EQ(progress.calls[0].phase, 1u);
    EXPECT_EQ(progress.calls[0].current, 0u);
    EXPECT_EQ(LogLines(), 0u);
    EXPECT_TRUE(fs::is_empty(out)); // the menu file begun is taken away

    // Without menus the first report closes the empty menu phase.
    bdtest::Description plain = Disc(OutputFolder("titles"));
    // With both counts at 0 the menu sections are still in the description, but no menu is made
    // from them.
    plain.Set("VTS_1", "menus", "0").Set("VMG", "menus", "0");
    const std::string out2 = OutputFolder("plain");
    // The log collects over runs, so the calls of the first run must go before the second is
    // counted.
    progress.calls.clear();
    EXPECT_EQ(Run(plain, out2, &progress), 0x04010000u);
    ASSERT_EQ(progress.calls.size(), 1u);
    EXPECT_EQ(progress.calls[0].phase, 1u);
    EXPECT_EQ(progress.calls[0].current, 0u);
    EXPECT_EQ(LogLines(), 0u);
    EXPECT_TRUE(fs::is_empty(out2));
}

// A second run skips title set 2 and has to build the same VMG from the information file the first
// run left behind.
TEST_F(HdDvdAuthoringTest, SkippedTitleSetIsTakenFromThePreviousFolder) {
    const std::string first = OutputFolder("first");
    ASSERT_EQ(Run(Disc(first), first), 0u);
    bdtest::Description again = Disc(first);
    again.Set("VTS_2", "skipvts", "1");
    const std::string second = OutputFolder("second");
    ProgressLog progress;
    // The earlier folder is passed as previous; it is where the information on title set 2 comes
    // from.
    ASSERT_EQ(Run(again, second, &progress, first.c_str()), 0u);
    // The skipped title set is read, not copied: the new folder gets no file of it.
    EXPECT_FALSE(fs::exists(second + "HV002I01.IFO"));
    EXPECT_TRUE(fs::exists(second + "HV001I01.IFO"));
    // The skipped title set counts nothing.
    const uint32_t total =
        Units(first + "HV001T01.EVO") + Units(Media("es.m2v")) + 2 + Units(Media("ps.evo")) + 2;
    EXPECT_EQ(progress.calls.back().current, total);
    // Byte equality shows that the information read from the earlier folder gives the VMG the same
    // values as authoring the title set did.
    EXPECT_EQ(ReadBytes(second + "HV000I01.IFO"), ReadBytes(first + "HV000I01.IFO"));
    // Without the previous folder the title set's information is missing.
    const std::string third = OutputFolder("third");
    EXPECT_EQ(Run(again, third), 0x040107E4u); // title set 2 has no information file
}

// Scans title 1 directly, saves the records as a file and authors from that file; the information
// file must match the one from a run that scanned for itself.
TEST_F(HdDvdAuthoringTest, StreamScanFileStandsForTheScan) {
    const std::string scanned = OutputFolder("scanned");
    ASSERT_EQ(Run(Disc(scanned), scanned), 0u);
    // The scan records of title 1 in a scan-info file (version 1, pack count, records).
    HdMemBlock records = nullptr;
    const std::wstring t1 = hdauthor::Utf8ToWide((scanned + "HV001T01.EVO").c_str());
    // Only a pointer into t1 is stored, so the string has to live until the scan is over.
    const wchar_t* paths[] = {t1.c_str()};
    hdauthor::EvoScanProject scan;
    scan.videoMode = 1;
    // The same marks as the chapters in Disc. Other marks could divide the records differently,
    // and the files compared below would no longer match.
    const uint64_t starts[] = {0, 90000};
    // The scan allocates the records and leaves them to the caller, who gives them back with
    // HdMemFree.
    ASSERT_EQ(hdauthor::ScanHdDvdStream(scan, {starts, 2}, {paths, 1}, &records, nullptr, 0), 0u);
    Bytes info(8, 0);
    Put32(info, 0, 1);
    Put32(info, 4, Sectors(scanned + "HV001T01.EVO"));
    // HdMemSize gives the length of the block. The bytes are copied out here, before the block is
    // freed on the next line.
    info.insert(info.end(), records, records + HdMemSize(records));
    HdMemFree(&records);
    WriteBytes(dir_.file("t1.scan"), info);

    bdtest::Description d = Disc(scanned);
    d.Set("VTS_1", "streamscanfile", dir_.file("t1.scan").c_str());
    const std::string fromFile = OutputFolder("fromfile");
    ASSERT_EQ(Run(d, fromFile), 0u);
    EXPECT_EQ(ReadBytes(fromFile + "HV001I01.IFO"), ReadBytes(scanned + "HV001I01.IFO"));

    // A scan-info file of another version.
    Put32(info, 0, 2);
    WriteBytes(dir_.file("t1.scan"), info);
    EXPECT_EQ(Run(d, OutputFolder("other")), 0x0401232Bu);
    // One without a single unit describes no title.
    Put32(info, 0, 1);
    // Keeps the 8-byte header alone: the version is right and the pack count still stands, but no
    // record follows.
    WriteBytes(dir_.file("t1.scan"), Bytes(info.begin(), info.begin() + 8));
    EXPECT_EQ(Run(d, OutputFolder("empty")), 0xFFFFFFFDu);
}

TEST_F(HdDvdAuthoringTest, ErrorsOfTheRunAreReturnedWithoutALogLine) {
    // A bare elementary stream has no packs around it, so a search for navigation packs finds
    // nothing.
    fs::copy_file(Media("t1.m2v"), dir_.file("raw.m2v"));
    const struct {
        const char* what;
        const char* section;
        const char* key;
        std::string value;
        HdErrorCode code;
    } cases[] = {
        {"menu background missing", "VTS_1_MENU1", "background", dir_.file("none.m2v"), 0x040107D2},
        {"menu background of no kind", "VTS_1_MENU1", "background", Media("text.mpg"), 0x040104B1},
        {"VMG background of no kind", "VMG_MENU1", "background", Media("text.mpg"), 0x040107D8},
        {"bitmap of the wrong size", "VTS_1_MENU1", "subpicture", Media("text.mpg"), 0},
        {"title source missing", "VTS_1", "source", dir_.file("none.evo"), 0x0401232D},
        {"title without navigation packs", "VTS_1", "source", dir_.file("raw.m2v"), 0xFFFFFFFB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bdtest::Description d = Disc(OutputFolder("titles"));
        d.Set(c.section, c.key, c.value.c_str());
        const std::string out = OutputFolder(std::string("e") + c.what);
        const HdErrorCode r = Run(d, out);
        // A code of 0 in the table means that any error will do, since only the failure matters in
        // that case.
        if (c.code) {
            EXPECT_EQ(r, c.code);
        } else {
            EXPECT_NE(r, 0u);
        }
        // These failures are known to the caller by the return value alone; a log line is left for
        // rejected descriptions, as the test above checks.
        EXPECT_EQ(LogLines(), 0u);
        EXPECT_TRUE(fs::is_empty(out));
    }
    // An output folder that does not exist: the first menu file cannot be created.
    EXPECT_EQ(Run(Disc(OutputFolder("titles")), dir_.file("missing") + "/"), 0x040107E3u);
    EXPECT_EQ(LogLines(), 0u);
    // A backup copy that cannot be written fails the run instead of leaving a disc without it; the
    // folder in its place was not the run's and stays.
    const std::string out = OutputFolder("nobackup");
    // A folder under the copy's name makes writing that file fail late, after the menu and the
    // information file, so the cleanup has something to take away.
    fs::create_directories(out + "HV001I01.BUP");
    EXPECT_NE(Run(Disc(OutputFolder("titles")), out), 0u);
    EXPECT_FALSE(fs::exists(out + "HV001I01.IFO"));
    EXPECT_FALSE(fs::exists(out + "HV001M01.EVO"));
    EXPECT_TRUE(fs::is_directory(out + "HV001I01.BUP"));
}

// The picture holds 1920 * 1080 = 2073600 pixels of a byte each, and noise does not compress, so
// the coded data stays above the limit of 1.5 * 1024 * 1024 = 1572864.
TEST_F(HdDvdAuthoringTest, VmgSubpictureOfOneAndAHalfMegabytesIsRefused) {
    // Noise in an 8-bit 1920x1080 subpicture codes to well over 1572864 bytes.
    WriteBytes(dir_.file("noise.bmp"), ButtonBitmap(1920, 1080, {}, true));
    bdtest::Description d = Disc(OutputFolder("titles"));
    // The larger picture needs an HD mode, and every resolution in the description is raised with
    // it below. Title set 1 loses its menu so that the VMG's is the only one made.
    d.Set("COMMON", "mode", "ENV50").Set("VTS_1", "menus", "0");
    for (const char* s : {"VTS_1", "VTS_2", "VTS_1_MENU"})
        d.Set(s, "resolution", "1920x1080");
    d.Set("VMG_MENU", "resolution", "1920x1080").Set("VMG_MENU", "spudepth", "8");
    d.Set("VMG_MENU1", "subpicture", dir_.file("noise.bmp").c_str());
    d.Set("VMG_MENU1", "background", Media("es.m2v").c_str());
    const std::string out = OutputFolder();
    EXPECT_EQ(Run(d, out), 0x040107DAu);
    EXPECT_TRUE(fs::is_empty(out)); // the title sets written before went with the run
}

// A run that fails takes away every file it wrote, whatever step failed: the menu file being
// written (empty when its first menu fails, whole when the title after it does), the title sets
// finished before the VMG failed. The progress reports see the files while the run goes on.
TEST_F(HdDvdAuthoringTest, AFailedRunLeavesNoneOfItsFiles) {
    const std::string titles = OutputFolder("titles");
    const Bytes t1 = ReadBytes(Media("t1.evo"));
    // Three whole packs and 1000 bytes of a fourth, 7144 bytes in all.
    WriteBytes(dir_.file("cut.evo"), Bytes(t1.begin(), t1.begin() + 2048 * 3 + 1000)); // inside a unit
    // Looks at the menu file from inside the run, as afterwards it is gone. Without this an empty
    // output folder could also mean that nothing had been written at all.
    struct Watch {
        std::string out;
        uint64_t menuBytes = 0;   // the most HV001M01.EVO held at a report
        uint32_t lastPhase = 0;   // and the last phase reported
        uint32_t cancelPhase = 0; // the phase whose first report cancels
        static uint32_t Report(uint32_t, uint32_t, uint32_t phase, uintptr_t user) {
            auto* w = reinterpret_cast<Watch*>(user);
            // The error_code form is needed because the file may not exist yet at a report; the
            // throwing form would send an exception out through the library that called back.
            std::error_code ec;
            const uint64_t size = fs::file_size(w->out + "HV001M01.EVO", ec);
            if (!ec && size > w->menuBytes)
                w->menuBytes = size;
            w->lastPhase = phase;
            // A cancelPhase of 0 asks for no cancel, as the reported phases begin at 1.
            return phase == w->cancelPhase ? 1 : 0;
        }
    };
    // The rows follow the order of the run, each failing a step later than the one before. A
    // phaseSeen of 0 means the run failed before its first report.
    const struct {
        const char* what;
        const char* section;
        const char* key;
        std::string value;
        uint32_t cancelPhase;
        bool menuSeen;      // the menu file was there, whole, during the run
        uint32_t phaseSeen; // the last phase the run reported
    } cases[] = {
        {"first menu's background missing", "VTS_1_MENU1", "background", dir_.file("none.m2v"), 0, false, 0},
        {"title missing after its menu", "VTS_1", "source", dir_.file("none.evo"), 0, true, 1},
        {"title cut inside a unit", "VTS_1", "source", dir_.file("cut.evo"), 0, true, 2},
        {"VMG background of no kind", "VMG_MENU1", "background", Media("text.mpg"), 0, true, 4},
        {"cancelled at the VMG's menus", "COMMON", "mode", "PAL", 5, true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bdtest::Description d = Disc(titles);
        // The cancel row sets the mode to the PAL it already has: its description stays valid and
        // only the callback ends the run.
        d.Set(c.section, c.key, c.value.c_str());
        Watch watch;
        watch.out = OutputFolder(std::string("f") + c.what);
        watch.cancelPhase = c.cancelPhase;
        const std::string desc = Write(d);
        EXPECT_NE(ParseHDDVDDesc(desc.c_str(), watch.out.c_str(), nullptr, &Watch::Report,
                                 reinterpret_cast<uintptr_t>(&watch), Log().c_str()),
                  0u);
        // A menu file seen whole has a size above 0 in complete sectors. When the first menu
        // fails, no report comes and menuBytes stays 0.
        EXPECT_EQ(watch.menuBytes > 0 && watch.menuBytes % 2048 == 0, c.menuSeen) << watch.menuBytes;
        EXPECT_EQ(watch.lastPhase, c.phaseSeen);
        EXPECT_TRUE(fs::is_empty(watch.out));
    }

    // Over an earlier disc: what this run rewrote goes; what it did not come to write (the skipped
    // title set, the VMG's information behind its failed menu) and the titles it only linked stay.
    const std::string out = OutputFolder("again");
    ASSERT_EQ(Run(Disc(out), out), 0u);
    // Kept to show that the file of the skipped title set is left unchanged, not merely present.
    const Bytes vts2 = ReadBytes(out + "HV002I01.IFO");
    bdtest::Description again = Disc(out);
    // Two changes: title set 2 is not touched, and the VMG's menu fails after title set 1 has been
    // written again.
    again.Set("VTS_2", "skipvts", "1").Set("VMG_MENU1", "background", Media("text.mpg").c_str());
    EXPECT_EQ(Run(again, out), 0x040107D8u);
    for (const char* gone : {"HV001M01.EVO", "HV001I01.IFO", "HV001I01.BUP", "HV000M02.EVO"})
        EXPECT_FALSE(fs::exists(out + gone)) << gone;
    EXPECT_EQ(ReadBytes(out + "HV002I01.IFO"), vts2);
    for (const char* kept : {"HV002I01.BUP", "HV000I01.IFO", "HV001T01.EVO", "HV002T01.EVO", "HV002T02.EVO"})
        EXPECT_TRUE(fs::exists(out + kept)) << kept;
}

// Checks that paths are neither cut short nor garbled on the way in, for the description, the
// output folder and the log, through both the UTF-8 and the wide entry point.
TEST_F(HdDvdAuthoringTest, LongAndNonAsciiPathsReachTheRunWhole) {
    fs::path deep = dir_.path() / "Menüs é";
    // Each round adds 61 bytes, a separator and 60 letters, until the path has at least 1200.
    // Short components keep each name within what a file system allows.
    while (deep.string().size() < 1200)
        deep /= std::string(60, 'd');
    fs::create_directories(deep);
    // Read and rejected: the file was found under its whole name.
    bdtest::Description d = Disc(OutputFolder("titles"));
    d.Set("COMMON", "version", "1.0");
    const std::string desc = (deep / "disc.ini").string();
    testsupport::WriteFileText(desc, d.Text());
    const std::string log = (deep / "run.log").string();
    const std::string out = deep.string() + "/";
    EXPECT_EQ(ParseHDDVDDesc(desc.c_str(), out.c_str(), nullptr, nullptr, 0, log.c_str()), 0x040103F2u);
    EXPECT_EQ(LogLines(log), 1u);
    // The same three paths converted from UTF-8, so both entry points must reach the same files.
    const std::wstring wideDesc = hdauthor::Utf8ToWide(desc.c_str()),
                       wideOut = hdauthor::Utf8ToWide(out.c_str()),
                       wideLog = hdauthor::Utf8ToWide(log.c_str());
    EXPECT_EQ(ParseHDDVDDescW(wideDesc.c_str(), wideOut.c_str(), nullptr, nullptr, 0, wideLog.c_str()),
              0x040103F2u);
    // The second line shows that the wide call found the same log and appended to it.
    EXPECT_EQ(LogLines(log), 2u);
    // Null paths are refused without a crash.
    EXPECT_NE(ParseHDDVDDesc(nullptr, out.c_str(), nullptr, nullptr, 0, nullptr), 0u);
    EXPECT_NE(ParseHDDVDDescW(L"x.ini", nullptr, nullptr, nullptr, 0, nullptr), 0u);
}

} // namespace

namespace {

// One title set with one menu as a user writes it: every path relative to the description, with
// backslashes; the files are copied beside it.
bdtest::Description RelativeDisc(const fs::path& folder, const std::string& media) {
    // The folders are made first because copy_file does not create them.
    fs::create_directories(folder / "clips");
    fs::create_directories(folder / "menu");
    // The first element names std::pair so that the type of the list can be deduced; the plain
    // braces after it take that type.
    for (const auto& [from, to] : {std::pair{"t1.evo", "clips/HV001T01.EVO"},
                                   {"es.m2v", "menu/menu1.m2v"},
                                   {"one.bmp", "menu/one.bmp"},
                                   {"ps.evo", "menu/vmg.evo"}})
        fs::copy_file(media + "/" + from, folder / to, fs::copy_options::overwrite_existing);
    bdtest::Description d;
    d.Set("COMMON", "version", "2.0").Set("COMMON", "mode", "PAL").Set("VMG", "titlesets", "1");
    // The doubled backslash is C++ spelling; the description holds clips\HV001T01.EVO, which the
    // tool has to resolve beside the description whatever the separator.
    d.Set("VTS_1", "resolution", "720x576").Set("VTS_1", "source", "clips\\HV001T01.EVO");
    d.Set("VTS_1", "chapters", "2").Set("VTS_1", "chapter1", "0").Set("VTS_1", "chapter2", "90000,1,1");
    d.Set("VTS_1", "menus", "1").Set("VTS_1_MENU", "resolution", "720x576");
    d.Set("VTS_1_MENU1", "background", "menu\\menu1.m2v").Set("VTS_1_MENU1", "subpicture", "menu\\one.bmp");
    d.Set("VTS_1_MENU1", "buttons", "1");
    // The rectangle is the box drawn in one.bmp, columns 200 to 500 and rows 400 to 460.
    const char* const keys[][2] = {{"posleft", "200"}, {"posright", "500"},
                                   {"postop", "400"},  {"posbottom", "460"},
                                   {"actions", "1"},   {"action1", "BTN_ACTION_JUMP_TT(1,0,0)"}};
    for (const auto& k : keys)
        d.Set("VTS_1_MENU1_BTN1", k[0], k[1]);
    return d;
}

} // namespace

// Runs the tool from inside the user's folder with bare names for the description and the output,
// so no absolute path helps it find the clips.
TEST_F(HdDvdAuthoringTest, TheToolTakesPathsBesideTheDescriptionAndABareName) {
    const fs::path folder = dir_.path() / "user";
    fs::create_directories(folder / "out");
    testsupport::WriteFileText(folder / "disc.ini", RelativeDisc(folder, media_->path().string()).Text());
    std::string said;
    // The cd applies to the tool as well, so its own path has to be absolute to be found after it.
    ASSERT_EQ(testsupport::RunCommand(
                  "cd " + Quote(folder.string()) + " && " + Tool() + " -q disc.ini out 2>&1", &said),
              0)
        << said;
    for (const char* name : {"HV000I01.IFO", "HV001I01.IFO", "HV001M01.EVO"})
        EXPECT_TRUE(fs::exists(folder / "out" / name)) << name;
    ExpectPlayable((folder / "out/HV001M01.EVO").string(), 0);
}

// Every refusal must name the place to look: the section and key for a wrong value, the path for a
// wrong file, each followed by the code and, where the table gives it, the text.
TEST_F(HdDvdAuthoringTest, TheToolNamesTheKeyOrFileOfEveryRefusal) {
    const fs::path folder = dir_.path() / "user";
    const std::string media = media_->path().string();
    // A sequence header followed by noise holds no picture; an MPEG video stream is no EVO.
    Bytes noise = {0, 0, 1, 0xB3};
    // Adds 20000 bytes of the same fixed noise as ButtonBitmap uses, taken from bits 16 to 23, so
    // the stream is the same on each run.
    for (uint32_t i = 0, x = 12345; i < 20000; ++i, x = x * 1103515245 + 12345)
        noise.push_back(static_cast<uint8_t>(x >> 16));
    // The values sit close to the limits where they can: 577 is one below a picture of 576 rows,
    // 199 one left of the edge at 200, and 280000 just past the 3 s title's 270000 ticks. With
    // chapter 1 moved to 135000 it is chapter 2, still at 90000, that is reported, being the mark
    // that breaks the order.
    const struct {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        const char* said; // after "hdauthor: "
    } cases[] = {
        {"corner beyond 11 bits", "VTS_1_MENU1_BTN1", "posright", "5000",
         "disc.ini [VTS_1_MENU1_BTN1] posright: 0401040e Error 1038: button outside the picture"},
        {"corner beyond the picture", "VTS_1_MENU1_BTN1", "posbottom", "577",
         "disc.ini [VTS_1_MENU1_BTN1] posbottom: 0401040e "},
        {"right before left", "VTS_1_MENU1_BTN1", "posright", "199",
         "disc.ini [VTS_1_MENU1_BTN1] posright: 0401040e "},
        {"513 chapters", "VTS_1", "chapters", "513",
         "disc.ini [VTS_1] chapters: 0401040f Error 1039: too many chapters"},
        {"chapter before the one before", "VTS_1", "chapter1", "135000",
         "disc.ini [VTS_1] chapter2: 0401040c Error 1036: chapter mark not after the one before"},
        {"chapter past the title's end", "VTS_1", "chapter2", "900000,1,1",
         "disc.ini [VTS_1] chapter2: 0401040d Error 1037: chapter mark beyond the end of the clip"},
        {"chapter just past the title's end", "VTS_1", "chapter2", "280000",
         "disc.ini [VTS_1] chapter2: 0401040d "},
        {"version 3 without type", "COMMON", "version", "3.0",
         "disc.ini [COMMON] version: 040103f2 Error 1010: incompatible version number found"},
        {"background without picture", "VTS_1_MENU1", "background", "menu\\noise.m2v",
         "user/menu/noise.m2v: 04010410 Error 1040: menu background holds no picture"},
        {"title that is no EVO", "VTS_1", "source", "menu\\menu1.m2v",
         "user/menu/menu1.m2v: fffffffb not an HD DVD video object"},
        {"missing title", "VTS_1", "source", "clips\\HV009T01.EVO",
         "user/clips/HV009T01.EVO: 0401232d Error 9005: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from nothing, so neither files nor output of the case before can
        // influence the result.
        fs::remove_all(folder);
        fs::create_directories(folder / "out");
        bdtest::Description d = RelativeDisc(folder, media);
        // Written for every case, though only one names it, which keeps the table to a single
        // changed key per row.
        WriteBytes((folder / "menu/noise.m2v").string(), noise);
        d.Set(c.section, c.key, c.value);
        testsupport::WriteFileText(folder / "disc.ini", d.Text());
        std::string said;
        EXPECT_EQ(testsupport::RunCommand(
                      "cd " + Quote(folder.string()) + " && " + Tool() + " -q disc.ini out 2>&1", &said),
                  1);
        // Looks for the expected text anywhere in the output; rows that end after the code leave
        // the wording open.
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(folder / "out/HV000I01.IFO"));
    }
}
