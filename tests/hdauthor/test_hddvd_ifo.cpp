// HD DVD title-set and video-manager information files, checked field by field by an outside
// Python reader (tests/hdauthor/data/hddvd_ifo.py) and at the bytes the layouts name.
#include "hddvd/HdDvdVmgIfo.h"
#include "hddvd/HdDvdVtsIfo.h"
#include "test_hddvd_ifo_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace hdauthor;
using namespace ifotest;
using testsupport::ScopedTempDir;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so callers assert the
// size before they index into the result.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Only the length of such a file matters here: it is created empty and then stretched to a whole
// number of 2048-byte sectors, without real stream data.
void MakeFile(const std::string& path, uint64_t sectors) {
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, sectors * 2048);
}

// Pads the number to three digits, so title set 1 becomes HV001I01.IFO and title set 300 becomes
// HV300I01.IFO.
std::string VtsName(uint32_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "HV%03uI01.IFO", n);
    return name;
}

// Writes title set n's information file into folder (title of `vobus` VOBUs, `chapters` cells).
void WriteTitleSet(const HdDvdProject& project, const std::string& folder, uint32_t n, uint32_t vobus,
                   uint32_t chapters) {
    // The cell length is rounded up so that no extra cell appears: 30 VOBUs in 3 chapters give (30
    // + 2) / 3 = 10 per cell. The title length passed below is 10 * vobus because VobuRun makes
    // VOBUs of 10 sectors by default. A failed assertion leaves this helper but not the test that
    // called it.
    Records title(VobuRun(vobus, 1, (vobus + chapters - 1) / chapters));
    ASSERT_EQ(
        WriteVtsIfo(project, n, Wide(folder + "/" + VtsName(n)).c_str(), 0, 10 * vobus, nullptr, title.block),
        0u);
}

// The smallest title set: one cell of 20 VOBUs, 10 sectors each, which is where the 200 title
// sectors come from. The raw byte checks stand before the outside reader so that they still run on
// a machine without Python.
TEST(HdDvdIfo, TitleSetWithoutMenus) {
    ScopedTempDir dir;
    auto project = MakeProject(1);
    Records title(VobuRun(20, 1, 20));
    const std::string path = dir.file("HV001I01.IFO");
    ASSERT_EQ(WriteVtsIfo(*project, 1, Wide(path).c_str(), 0, 200, nullptr, title.block), 0u);

    const std::vector<uint8_t> file = ReadAll(path);
    // The file is padded to 32 sectors although five are used; the title objects therefore start
    // at sector 32.
    ASSERT_EQ(file.size(), 32u * 2048);
    // These big-endian words belong to the menus and stay 0 when a title set has none.
    for (uint32_t at : {192u, 208u, 216u, 220u})
        EXPECT_EQ(Be32(&file[at]), 0u) << at;
    EXPECT_EQ(Be32(&file[200]), 1u);
    EXPECT_EQ(Be32(&file[204]), 2u);
    EXPECT_EQ(Be32(&file[224]), 3u);
    EXPECT_EQ(Be32(&file[228]), 4u);
    // The word holds the number of the last used sector, counted from 0, so five sectors give 4.
    EXPECT_EQ(Be32(&file[28]), 4u); // five sectors used

    auto f = ReadIfo("vts", path);
    if (f.empty())
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(f["ifo.sectors"], "5");
    EXPECT_EQ(f["file.sectors"], "32");
    EXPECT_EQ(f["title_start"], "32");
    // The last sector covers the information file, the title and a further 32 sectors: 32 + 200 +
    // 32 - 1 = 263.
    EXPECT_EQ(f["last_sector"], "263");
    EXPECT_EQ(f["ptt"], "0001 0001");
    EXPECT_EQ(f["pgcit.pointer"], "92 01");
    EXPECT_EQ(f["title.cells"], "1");
    EXPECT_EQ(f["title.uop"], "00020000");
    EXPECT_EQ(f["title.pre"], "71 00 00 03 00 01 00 00");
    EXPECT_EQ(f["title.post"], "");
    EXPECT_EQ(f["title.astreams"], "80,00,00,00,00,00,00,00");
    // The text before the first slash is cut off and not compared. Of the rest, 0 is the first
    // sector of the cell, 190 the start of its last VOBU and 199 its last sector. If the field
    // were missing, find would return npos and substr would throw.
    EXPECT_EQ(f["title.cellplay"].substr(f["title.cellplay"].find('/')), "/0000/0/190/199");
    // The entry reads object, cell, first sector, last sector.
    EXPECT_EQ(f["title_cadt"], "1:1:0:199");
    EXPECT_EQ(f["title.video"], "2F");
    EXPECT_EQ(f["title.picture"], "40");
    EXPECT_EQ(f["title.audio0"], "14 20 84 00 00 00 00 01");
    EXPECT_EQ(f["title.subpictures"], "0");
}

// Uses title set 300 because its number does not fit in one byte, and fills both the menu and the
// title tables so that their order in the file can be checked.
TEST(HdDvdIfo, TitleSetWithMenusAndChapters) {
    ScopedTempDir dir;
    auto project = MakeProject(300);
    HdDvdTitleSet& set = *project->titleSets[300];
    AddMenus(&set, 2, 1);
    set.postCommand = kDescEndNext; // the last title: wraps to the first
    // Object 1 is three VOBUs of 20 sectors, 0 to 59; object 2 is a single one-frame VOBU from 60
    // to 299. Together they make the 300 menu sectors passed to the writer.
    std::vector<Vobu> menus = VobuRun(3, 1, 3, 0, 20);
    menus.push_back({60, 299, 1, 2, 1});
    Records menuRecords(menus);
    Records title(VobuRun(600, 1, 200)); // three chapters; the VOBU map takes two sectors
    const std::string path = dir.file("HV300I01.IFO");
    ASSERT_EQ(WriteVtsIfo(*project, 300, Wide(path).c_str(), 300, 10000, menuRecords.block, title.block), 0u);

    auto f = ReadIfo("vts", path);
    if (f.empty())
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(f["menu_start"], "32");
    EXPECT_EQ(f["title_start"], "332");
    // The title length comes from the argument, 10000, and not from the records, which end at
    // sector 5999: 32 + 300 + 10000 + 32 - 1 = 10363.
    EXPECT_EQ(f["last_sector"], "10363");
    EXPECT_EQ(f["ifo.sectors"], "9");
    // Each entry pairs a field name with its expected sector, split at the equals sign. The tables
    // follow one another from sector 1; the last one starts at 7 and takes two sectors, which
    // gives the nine sectors above.
    for (const char* key : {"ptr.ptt=1", "ptr.pgcit=2", "ptr.menu_pgci=3", "ptr.menu_cadt=4",
                            "ptr.menu_vobu=5", "ptr.title_cadt=6", "ptr.title_vobu=7"}) {
        const std::string k(key);
        EXPECT_EQ(f[k.substr(0, k.find('='))], k.substr(k.find('=') + 1)) << key;
    }
    // 300 is 0x12C: the low byte 2C fills the second byte and the ninth bit turns 92 into 93,
    // compared with 92 01 for title set 1.
    EXPECT_EQ(f["pgcit.pointer"], "93 2C");
    EXPECT_EQ(f["ptt"], "0001 0001,0001 0002,0001 0003");
    EXPECT_EQ(f["title.cells"], "3");
    EXPECT_EQ(f["title.post"], "30 02 00 00 00 01 00 00");
    EXPECT_EQ(f["menu_pgci.types"], "88");
    EXPECT_EQ(f["menu_pgci.menus"], "2");
    EXPECT_EQ(f["menu1.pointer"], "80 30");
    EXPECT_EQ(f["menu2.pointer"], "00 00");
    EXPECT_EQ(f["menu1.uop"], "00080300");
    EXPECT_EQ(f["menu1.cellcmd"], "20 07 00 00 00 00 00 01");
    EXPECT_EQ(f["menu1.cellpos"], "1:1");
    EXPECT_EQ(f["menu2.cellpos"], "2:1");
    // The second menu has one VOBU, so its first sector and the start of its last VOBU are both
    // 60.
    EXPECT_NE(f["menu2.cellplay"].find("/20FF/60/60/299"), std::string::npos) << f["menu2.cellplay"];
    // The first palette entry from AddMenus is 16, 128, 100, which is 10 80 64 in hexadecimal.
    EXPECT_EQ(f["menu1.colour0"], "108064");
    EXPECT_EQ(f["menu1.sstreams"], "1");
    EXPECT_EQ(f["menu_cadt"], "1:1:0:59;2:1:60:299");
    EXPECT_EQ(f["menu_vobu"], "0,20,40,60");
    EXPECT_EQ(f["menu.video"], "2F");
    EXPECT_EQ(f["menu.subpictures"], "1");
    EXPECT_EQ(f["menu.subpicture0"], "20");
    // 200 VOBUs of 10 sectors make 2000 sectors per cell.
    EXPECT_EQ(f["title_cadt"], "1:1:0:1999;1:2:2000:3999;1:3:4000:5999");
}

TEST(HdDvdIfo, VideoManagerWithoutMenus) {
    ScopedTempDir dir;
    auto project = MakeProject(2);
    // The title-set files must exist before the manager is written, because WriteVmgInformation
    // reads them and fails when one is missing.
    WriteTitleSet(*project, dir.str(), 1, 20, 1);
    WriteTitleSet(*project, dir.str(), 2, 30, 2);
    // The start sectors are built from the sizes of these stream files. Title set 1 was written
    // with a 200-sector title, yet the 100 sectors found here are what count.
    MakeFile(dir.file("HV001T01.EVO"), 100);
    MakeFile(dir.file("HV002M01.EVO"), 10);
    MakeFile(dir.file("HV002T01.EVO"), 50);
    MakeFile(dir.file("HV002T02.EVO"), 25);
    MakeFile(dir.file("HV002T04.EVO"), 999); // after a gap: not counted
    const std::string folder = dir.str() + "/";
    const std::string path = dir.file("HV000I01.IFO");
    ASSERT_EQ(WriteVmgInformation(*project, Wide(path).c_str(), Wide(folder).c_str(), nullptr, 0, nullptr),
              0u);

    auto f = ReadIfo("vmg", path, {dir.file(VtsName(1)), dir.file(VtsName(2))});
    if (f.empty())
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(f["ifo.sectors"], "3");
    EXPECT_EQ(f["file.sectors"], "32");
    EXPECT_EQ(f["last_sector"], "63");
    EXPECT_EQ(f["menu_start"], "0");
    EXPECT_EQ(f["ptr.tt"], "1");
    EXPECT_EQ(f["ptr.atrt"], "2");
    EXPECT_EQ(f["ptr.menu_pgci"], "0");
    EXPECT_EQ(f["titlesets"], "2");
    // The manager takes 32 + 32 sectors without menus, so the first title set starts right after
    // sector 63.
    EXPECT_EQ(f["tt1.start"], "64");
    EXPECT_EQ(f["tt2.start"], "228"); // 64 + 100 + 2 x 32
    EXPECT_EQ(f["tt1.cells"], "1");
    EXPECT_EQ(f["tt2.cells"], "2");
    EXPECT_EQ(f["firstplay"], "71 00 00 03 00 00 00 00|71 00 00 04 00 00 00 00|30 02 00 00 00 01 00 00");
}

// Title set 1 lies in both folders with different cell counts, so the three cells reported for it
// show which file was read. Title set 2 exists only in the output folder and has to be found
// there.
TEST(HdDvdIfo, VideoManagerWithMenusPrefersThePreviousFolder) {
    ScopedTempDir output, previous;
    auto project = MakeProject(2);
    AddMenus(&project->vmg, 2, 1);
    project->vmg.menuDomain.audioStreams = 1;
    project->vmg.menuDomain.audio = {2, 0, 0, 1, 1, 0, 0xC0, 0};
    WriteTitleSet(*project, previous.str(), 1, 30, 3);
    WriteTitleSet(*project, output.str(), 1, 20, 1); // hidden by the previous folder's file
    WriteTitleSet(*project, output.str(), 2, 20, 1);
    MakeFile(previous.file("HV001T01.EVO"), 40);
    std::vector<Vobu> menus = VobuRun(2, 1, 2);
    menus.push_back({20, 29, 1, 2, 1});
    Records menuRecords(menus);
    const std::string path = output.file("HV000I01.IFO");
    // The menu size is given in bytes here, whereas WriteVtsIfo takes sectors; 30 * 2048 comes
    // back as 30 menu sectors.
    ASSERT_EQ(WriteVmgInformation(*project, Wide(path).c_str(), Wide(output.str() + "/").c_str(),
                                  Wide(previous.str() + "/").c_str(), 30 * 2048, menuRecords.block),
              0u);

    auto f = ReadIfo("vmg", path, {previous.file(VtsName(1)), output.file(VtsName(2))});
    if (f.empty())
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(f["ifo.sectors"], "6");
    EXPECT_EQ(f["menu_start"], "32");
    EXPECT_EQ(f["last_sector"], "93");
    EXPECT_EQ(f["menu_sectors"], "30");
    for (const char* key :
         {"ptr.tt=1", "ptr.menu_pgci=2", "ptr.atrt=3", "ptr.menu_cadt=4", "ptr.menu_vobu=5"}) {
        const std::string k(key);
        EXPECT_EQ(f[k.substr(0, k.find('='))], k.substr(k.find('=') + 1)) << key;
    }
    EXPECT_EQ(f["tt1.cells"], "3");
    // The menus push the title sets back by 30 sectors: 32 + 30 + 32 = 94.
    EXPECT_EQ(f["tt1.start"], "94");
    EXPECT_EQ(f["tt2.start"], "198"); // 94 + 40 + 2 x 32
    EXPECT_EQ(f["firstplay"], "71 00 00 03 00 00 00 00|71 00 00 04 00 00 00 00|30 06 00 01 00 30 00 00");
    EXPECT_EQ(f["menu_pgci.menus"], "2");
    EXPECT_EQ(f["menu1.pointer"], "90 20");
    EXPECT_EQ(f["menu2.pointer"], "20 00");
    EXPECT_EQ(f["menu1.uop"], "00080303");
    EXPECT_EQ(f["menu1.pre"], "56 00 00 00 04 00 00 00");
    EXPECT_EQ(f["menu1.post"], "20 07 00 00 00 00 00 01");
    EXPECT_EQ(f["menu1.astreams"], "80,00,00,00,00,00,00,00");
    EXPECT_NE(f["menu2.cellplay"].find("/20FF/20/20/29"), std::string::npos) << f["menu2.cellplay"];
    EXPECT_EQ(f["menu_cadt"], "1:1:0:19;2:1:20:29");
    EXPECT_EQ(f["menu.b254"], "2F");
    EXPECT_EQ(f["menu.b256"], "40");
    EXPECT_EQ(f["menu.b260"], "08");
    EXPECT_EQ(f["menu.b262"], "04");
    EXPECT_EQ(f["menu.b267"], "01");
    EXPECT_EQ(f["menu.b342"], "20");
    EXPECT_EQ(f["menu.audio"], "1");
    EXPECT_EQ(f["menu.subpictures"], "1");
}

TEST(HdDvdIfo, FirstPlayCommand) {
    // With an empty action the command follows the menus present: the manager's menus win over
    // those of a title set, and without menus playback goes to title 1. An explicit action takes
    // precedence even when manager menus exist, as the last row shows.
    const struct {
        bool vmgMenus, titleSetMenus;
        HdDvdAction action;
        const char* third;
    } cases[] = {
        {false, false, {}, "30 02 00 00 00 01 00 00"},
        {false, true, {}, "30 06 00 01 00 A3 00 00"},
        {true, true, {}, "30 06 00 01 00 30 00 00"},
        {false, false, {BTN_ACTION_JUMP_VTSPTT, 1, 2, 0}, "30 05 00 02 00 01 00 00"},
        {true, false, {BTN_ACTION_JUMP_TT, 2, 0, 0}, "30 02 00 00 00 02 00 00"},
    };
    for (const auto& c : cases) {
        ScopedTempDir dir;
        auto project = MakeProject(1);
        WriteTitleSet(*project, dir.str(), 1, 10, 1);
        if (c.titleSetMenus)
            AddMenus(project->titleSets[1].get(), 1, 0);
        if (c.vmgMenus)
            AddMenus(&project->vmg, 1, 0);
        project->firstPlay = c.action;
        Records menus(VobuRun(1, 1, 1));
        const std::string path = dir.file("HV000I01.IFO");
        ASSERT_EQ(WriteVmgInformation(*project, Wide(path).c_str(), Wide(dir.str() + "/").c_str(), L"", 2048,
                                      c.vmgMenus ? menus.block : nullptr),
                  0u);
        const std::vector<uint8_t> file = ReadAll(path);
        ASSERT_GE(file.size(), 2048u);
        // The 10-byte header of the command table counts 3 commands and gives the offset of the
        // last byte: 10 + 3 * 8 - 1 = 33 = 0x21.
        EXPECT_EQ(Hex(&file[1158 + 304], 10), "00 03 00 00 00 00 00 00 00 21");
        // Skips the header and the first two 8-byte commands to reach the third, the one that
        // varies between the cases.
        EXPECT_EQ(Hex(&file[1158 + 304 + 10 + 16], 8), c.third) << c.vmgMenus << c.titleSetMenus;
    }
    ScopedTempDir dir;
    auto project = MakeProject(1);
    WriteTitleSet(*project, dir.str(), 1, 10, 1);
    // Action code 5 is not accepted as a first-play action and has its own error code.
    project->firstPlay = {5, 1, 0, 0};
    EXPECT_EQ(WriteVmgInformation(*project, Wide(dir.file("HV000I01.IFO")).c_str(),
                                  Wide(dir.str() + "/").c_str(), nullptr, 0, nullptr),
              0x040107DDu);
}

TEST(HdDvdIfo, BadInputAndFailedWrites) {
    ScopedTempDir dir;
    const std::wstring folder = Wide(dir.str() + "/");
    const std::wstring vmg = Wide(dir.file("HV000I01.IFO"));
    auto project = MakeProject(1);
    Records title(VobuRun(4, 1, 4));

    // Both ends of the range are refused with the same code, before a title-set file is needed:
    // none exists yet.
    for (uint32_t count : {0u, 512u}) {
        project->titleSetCount = count;
        EXPECT_EQ(WriteVmgInformation(*project, vmg.c_str(), folder.c_str(), nullptr, 0, nullptr),
                  0x04010404u);
    }
    project->titleSetCount = 1;
    EXPECT_EQ(WriteVmgInformation(*project, vmg.c_str(), folder.c_str(), nullptr, 0, nullptr), 0x040107E4u);

    const std::string vts = dir.file("HV001I01.IFO");
    // Long enough for a header, but without the STANDARD-VTS identifier.
    testsupport::WriteFileText(vts, std::string(4096, 'x'));
    EXPECT_EQ(WriteVmgInformation(*project, vmg.c_str(), folder.c_str(), nullptr, 0, nullptr), 0x040107E5u);
    testsupport::WriteFileText(vts, "STANDARD-VTS"); // shorter than its header
    EXPECT_EQ(WriteVmgInformation(*project, vmg.c_str(), folder.c_str(), nullptr, 0, nullptr), 0x040107E5u);
    // Identifier and length are right this time. The big-endian table pointer at 224 names sector
    // 9 in a file of one sector.
    std::string header = "STANDARD-VTS" + std::string(2048 - 12, '\0');
    header[224 + 3] = 9; // its cell address table lies past its end
    testsupport::WriteFileText(vts, header);
    EXPECT_EQ(WriteVmgInformation(*project, vmg.c_str(), folder.c_str(), nullptr, 0, nullptr), 0x040107E5u);

    const std::wstring missing = Wide(dir.file("no/such/folder/HV001I01.IFO"));
    EXPECT_EQ(WriteVtsIfo(*project, 1, missing.c_str(), 0, 40, nullptr, title.block), 0x040107DBu);
    // HV001I01.IFO still holds the broken header here, so this code, and not 0x040107E5, shows
    // that the output file is opened before the title sets are read.
    EXPECT_EQ(WriteVmgInformation(*project, missing.c_str(), folder.c_str(), nullptr, 0, nullptr),
              0x040107D5u);
    // Title set 2 lies beyond a count of 1 and gets the same code as a bad count.
    EXPECT_EQ(WriteVtsIfo(*project, 2, Wide(vts).c_str(), 0, 40, nullptr, title.block), 0x04010404u);
    EXPECT_EQ(WriteVtsIfo(*project, 1, Wide(vts).c_str(), 0, 40, nullptr, nullptr), HD_E_INVALIDARG);

    // A write that fails (a full device) is reported, not taken for success.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_NE(WriteVtsIfo(*project, 1, L"/dev/full", 0, 40, nullptr, title.block), 0u);
        // Replaces the broken title set with a valid one, so that the manager's failure below can
        // come from the full device and not from its input.
        ASSERT_EQ(WriteVtsIfo(*project, 1, Wide(vts).c_str(), 0, 40, nullptr, title.block), 0u);
        EXPECT_NE(WriteVmgInformation(*project, L"/dev/full", folder.c_str(), nullptr, 0, nullptr), 0u);
    }
}

} // namespace
