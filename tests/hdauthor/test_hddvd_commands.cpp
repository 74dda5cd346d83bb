// HD DVD navigation commands, command tables, program chains and the scan-record tables.
#include "hddvd/HdDvdCommands.h"
#include "hddvd/HdDvdProgramChains.h"
#include "support/Conversions.h"
#include "test_hddvd_ifo_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace hdauthor;
using namespace ifotest;

namespace {

// A command table decoded for comparison. The commands are kept as hex text in table order, pre
// then post then cell, so the first post command is at index pre and the first cell command at pre
// + post.
struct CommandTable {
    uint32_t pre = 0, post = 0, cell = 0, end = 0;
    std::vector<std::string> commands;
};

CommandTable Parse(const uint8_t* t) {
    CommandTable c;
    // The counts are big-endian 16-bit values in a 10-byte header. The end field is the offset of
    // the last byte, not the size: one command makes 10 + 8 = 18 bytes and an end of 17.
    c.pre = Be16(t), c.post = Be16(t + 2), c.cell = Be16(t + 4), c.end = Be16(t + 8);
    EXPECT_EQ(Be16(t + 6), 0u);
    for (uint32_t i = 0; i < c.pre + c.post + c.cell; ++i)
        c.commands.push_back(Hex(t + 10 + 8 * i, 8));
    return c;
}

// Builds a table, decodes it and frees the block, so callers hold only the decoded copy. It uses
// EXPECT because gtest's ASSERT macros need a void function; after a failed build the null check
// returns a table with zero counts.
CommandTable Build(const HdDvdProject& project, const HdDvdTitleSet& set, uint32_t number, uint32_t type) {
    HdMemBlock table = nullptr;
    EXPECT_EQ(BuildHdDvdCommandTable(project, set, number, type, &table), 0u);
    if (!table)
        return {};
    CommandTable c = Parse(table);
    EXPECT_EQ(c.end + 1, HdMemSize(table));
    HdMemFree(&table);
    return c;
}

TEST(HdDvdCommands, AssemblesEveryKindBitForBit) {
    // An action lists kind, a, b and c. Wide operands show how each one is packed: kind 1 keeps
    // only the low byte of a (0x1FF becomes FF) but both bytes of b (01 AB), and kind 12 puts b
    // above the ten low bits, so 2 << 10 | 0x105 gives 09 05.
    const struct {
        HdDvdAction action;
        const char* bytes;
    } cases[] = {
        {{0, 7, 7, 7}, "00 00 00 00 00 00 00 00"},         {{1, 1, 1, 0}, "30 06 00 01 00 A3 00 00"},
        {{1, 0x1FF, 0x1AB, 0}, "30 06 01 AB FF A3 00 00"}, {{2, 0x123, 0x3CD, 0}, "30 05 03 CD 01 23 00 00"},
        {{3, 1, 0, 0}, "30 06 00 01 00 30 00 00"},         {{3, 0x7F80, 0, 0}, "30 06 7F 80 00 30 00 00"},
        {{4, 4, 0, 0}, "30 02 00 00 00 04 00 00"},         {{4, 0x1FF, 0, 0}, "30 02 00 00 01 FF 00 00"},
        {{10, 0x1234, 0, 0}, "20 04 00 00 00 00 12 34"},   {{11, 3, 0, 0}, "30 08 00 00 01 92 00 00"},
        {{12, 0x105, 2, 0}, "20 07 00 00 00 00 09 05"},    {{13, 2, 0, 0}, "30 08 00 00 01 23 00 00"},
        {{22, 1, 0, 0}, "56 00 00 00 04 00 00 00"},        {{23, 4, 0xBEEF, 0}, "71 00 00 04 BE EF 00 00"},
        {{26, 3, 1, 0}, "00 B2 00 03 00 01 00 00"},        {{27, 2, 5, 0xC004}, "20 AC 00 02 00 05 C0 04"},
        {{28, 2, 7, 0}, "61 00 00 02 00 87 00 00"},        {{31, 1, 4, 2}, "56 20 00 00 04 00 04 02"},
    };
    for (const auto& c : cases) {
        uint8_t bytes[8];
        // The fill exposes a byte that the assembler leaves unwritten, which a zeroed buffer would
        // hide wherever 00 is expected.
        std::memset(bytes, 0xEE, sizeof bytes);
        EXPECT_EQ(AssembleHdDvdCommand(bytes, c.action), 0u) << c.action.kind;
        EXPECT_EQ(Hex(bytes, 8), c.bytes) << "kind " << c.action.kind;
    }
}

TEST(HdDvdCommands, UnknownKindsGive2013AndNoBytes) {
    for (uint32_t kind : {5u, 6u, 7u, 8u, 9u, 14u, 21u, 24u, 25u, 29u, 30u, 32u, 0xFFFFFFFFu}) {
        uint8_t bytes[8];
        std::memset(bytes, 0xEE, sizeof bytes);
        // The low half of the code, 0x07DD, is 2013 in decimal. The output is cleared as well, so
        // a refused kind leaves zeros and not the 0xEE fill.
        EXPECT_EQ(AssembleHdDvdCommand(bytes, HdDvdAction{kind, 1, 1, 1}), 0x040107DDu) << kind;
        EXPECT_EQ(Hex(bytes, 8), "00 00 00 00 00 00 00 00") << kind;
    }
    EXPECT_EQ(AssembleHdDvdCommand(nullptr, HdDvdAction{}), HD_E_INVALIDARG);
}

TEST(HdDvdCommands, TitlePostCommandsStayOnTheDisc) {
    const char* none = "";
    const struct {
        uint32_t post, n, count;
        const char* bytes;
    } cases[] = {
        {kDescEndNone, 2, 3, none},
        {kDescEndTitle, 2, 3, "30 08 00 00 00 92 00 00"},
        {kDescEndRoot, 2, 3, "30 08 00 00 00 A3 00 00"},
        {kDescEndLoop, 2, 3, "30 02 00 00 00 02 00 00"},
        {kDescEndNext, 3, 5, "30 02 00 00 00 04 00 00"},
        {kDescEndNext, 3, 3, "30 02 00 00 00 01 00 00"}, // the last wraps to the first
        {kDescEndPrevious, 2, 3, "30 02 00 00 00 01 00 00"},
        {kDescEndPrevious, 1, 3, "30 02 00 00 00 01 00 00"}, // the first stays
        {kDescEndFirst, 3, 3, "30 02 00 00 00 01 00 00"},
        {kDescEndLast, 1, 3, "30 02 00 00 00 03 00 00"},
        {kDescEndLast, 1, 300, "30 02 00 00 01 2C 00 00"},
    };
    for (const auto& c : cases) {
        auto project = MakeProject(1);
        project->titleSetCount = c.count;
        // Only the count changes; the number is passed to Build separately, so this one set stands
        // at every position. Next from 3 gives 4 when there are 5 sets but 1 when there are 3, and
        // a count of 300 fills both bytes, 01 2C.
        HdDvdTitleSet& set = *project->titleSets[1];
        set.postCommand = c.post;
        const CommandTable t = Build(*project, set, c.n, kHdPgcTitle);
        ASSERT_EQ(t.pre, 1u);
        EXPECT_EQ(t.commands[0], "71 00 00 03 00 01 00 00");
        EXPECT_EQ(t.cell, 0u);
        EXPECT_EQ(t.post, *c.bytes ? 1u : 0u) << c.post << " " << c.n;
        if (t.post) {
            EXPECT_EQ(t.commands[1], c.bytes) << c.post << " " << c.n << "/" << c.count;
        }
    }
    auto project = MakeProject(2);
    HdMemBlock table = nullptr;
    // A title's number must lie between 1 and titleSetCount. With two sets both 3 and 0 are
    // refused, and the output pointer stays null.
    EXPECT_EQ(BuildHdDvdCommandTable(*project, *project->titleSets[1], 3, kHdPgcTitle, &table), 0x04010404u);
    EXPECT_EQ(BuildHdDvdCommandTable(*project, *project->titleSets[1], 0, kHdPgcTitle, &table), 0x04010404u);
    EXPECT_EQ(table, nullptr);
}

TEST(HdDvdCommands, TitleSetMenuTablesSelectChapterButtons) {
    auto project = MakeProject(1);
    HdDvdTitleSet& set = *project->titleSets[1];
    AddMenus(&set, 3, 1);
    set.menus[1].motion = 2;
    set.menus[2].motion = 0;
    set.chapterCount = 2;
    set.chapters[0] = {0, 7, 1};
    set.chapters[1] = {90000, 9, 2};

    const CommandTable first = Build(*project, set, 1, kHdPgcTitleSetMenu);
    EXPECT_EQ(first.pre, 10u);
    EXPECT_EQ(first.post, 0u);
    EXPECT_EQ(first.cell, 1u);
    // Six commands come first, then two for each chapter, which makes the 10 pre commands; the
    // cell command is last. For the first chapter, one command carries its registerValue 7 and the
    // next ends in 04 04, which is 1 << 10 | 4. The second chapter has 9 and 08 04, from 2 << 10 |
    // 4.
    const std::vector<std::string> expected = {
        "71 00 00 02 00 00 00 00", "56 20 00 00 04 00 04 02", "71 00 00 04 00 00 00 00",
        "00 B2 00 03 00 01 00 00", "71 00 00 03 00 00 00 00", "61 00 00 02 00 87 00 00",
        "71 00 00 04 00 07 00 00", "20 AC 00 02 00 01 04 04", "71 00 00 04 00 09 00 00",
        "20 AC 00 02 00 02 08 04", "20 07 00 00 00 00 00 01"};
    EXPECT_EQ(first.commands, expected);

    // Menu 2 has three pre commands and none for the chapters, so its cell command is at index 3.
    // It carries the menu's own number, as menu 1's does. Menu 3 has motion 0 and gets no cell
    // command.
    const CommandTable second = Build(*project, set, 2, kHdPgcTitleSetMenu);
    EXPECT_EQ(second.pre, 3u);
    ASSERT_EQ(second.cell, 1u);
    EXPECT_EQ(second.commands[3], "20 07 00 00 00 00 00 02");
    const CommandTable still = Build(*project, set, 3, kHdPgcTitleSetMenu);
    EXPECT_EQ(still.pre + still.post + still.cell, 3u);

    AddMenus(&project->vmg, 2, 1);
    project->vmg.menus[1].motion = 0;
    // A VMG menu has the command with its own number in the post part, where a title set menu has
    // it in the cell part. Motion 0 removes it here too.
    const CommandTable vmg = Build(*project, project->vmg, 1, kHdPgcVmgMenu);
    EXPECT_EQ(vmg.pre, 1u);
    EXPECT_EQ(vmg.post, 1u);
    EXPECT_EQ(vmg.commands, (std::vector<std::string>{"56 00 00 00 04 00 00 00", "20 07 00 00 00 00 00 01"}));
    EXPECT_EQ(Build(*project, project->vmg, 2, kHdPgcVmgMenu).post, 0u);

    HdMemBlock table = nullptr;
    EXPECT_EQ(BuildHdDvdCommandTable(*project, set, 4, kHdPgcTitleSetMenu, &table), HD_E_INVALIDARG);
    EXPECT_EQ(BuildHdDvdCommandTable(*project, set, 0, kHdPgcVmgMenu, &table), HD_E_INVALIDARG);
    EXPECT_EQ(BuildHdDvdCommandTable(*project, set, 1, 4, &table), HD_E_INVALIDARG);
    EXPECT_EQ(table, nullptr);
}

TEST(HdDvdProgramChains, ChainOfOneObjectAmongOthers) {
    // Object 1 runs through cells 1, 1, 2 with a VOBU of object 2 between; object 2 is a still.
    Records records({{0, 9, 15, 1, 1}, {10, 19, 15, 1, 1}, {20, 20, 1, 2, 1}, {21, 40, 15, 1, 2}});
    auto project = MakeProject(1);
    HdDvdDomainAttributes domain = project->titleSets[1]->titleDomain;
    AddMenus(project->titleSets[1].get(), 1, 0);
    domain.subpicture = project->titleSets[1]->menuDomain.subpicture;
    domain.subpictureStreams = 1;

    HdMemBlock commands = nullptr, pgc = nullptr;
    ASSERT_EQ(BuildHdDvdCommandTable(*project, *project->titleSets[1], 1, kHdPgcTitle, &commands), 0u);
    // The size must be read now, because BuildHdDvdPgc takes the block and clears the pointer.
    const uint32_t commandBytes = HdMemSize(commands);
    ASSERT_EQ(BuildHdDvdPgc(domain, kHdDvdModeEnv50, &commands, &pgc, 1, kHdUopTitle, records.block), 0u);
    EXPECT_EQ(commands, nullptr); // taken over
    // The sum is 304 fixed bytes, the command table, then for each of the two cells 2 bytes of
    // program map, 28 of playback data and 4 of position. The first two records share cell 1 and
    // make one entry.
    ASSERT_EQ(HdMemSize(pgc), 304 + commandBytes + 2 * 2 + 28 * 2 + 4 * 2);
    EXPECT_EQ(Be16(pgc), 2u);
    EXPECT_EQ(Be16(pgc + 2), 2u);
    uint8_t code[4];
    MakeTimeCode(kHdDvdModeEnv50, 45, code);
    EXPECT_EQ(Hex(pgc + 4, 4), Hex(code, 4));
    EXPECT_EQ(Be32(pgc + 8), 0x00020000u);
    EXPECT_EQ(Hex(pgc + 12, 4), "80 10 00 10"); // LPCM stream 0xA0, then an absent one
    EXPECT_EQ(Hex(pgc + 26, 2), "00 10");
    EXPECT_EQ(pgc[28], 0x40);
    EXPECT_EQ(pgc[32], 0x00);
    const uint32_t map = 304 + commandBytes;
    // Four 16-bit offsets: the command table at 304 (0x0130), the program map, the playback
    // entries 4 bytes later and the positions 56 bytes after those. A table of one command takes
    // 18 bytes, which puts the map at 322.
    EXPECT_EQ(Hex(pgc + 168, 8),
              Hex(std::vector<uint8_t>{0x01, 0x30, uint8_t(map >> 8), uint8_t(map), uint8_t((map + 4) >> 8),
                                       uint8_t(map + 4), uint8_t((map + 60) >> 8), uint8_t(map + 60)}
                      .data(),
                  8));
    EXPECT_EQ(Hex(pgc + 176, 4), "00 10 80 64");
    EXPECT_EQ(Hex(pgc + 176 + 4 * 17, 4), "00 11 81 65"); // entries 16..31 repeat 0..15
    EXPECT_EQ(Hex(pgc + 304, 4), "00 01 00 00");
    EXPECT_EQ(Hex(pgc + map, 4), "00 01 00 02");
    const uint8_t* cell1 = pgc + map + 4;
    const uint8_t* cell2 = cell1 + 28;
    EXPECT_EQ(Hex(cell1, 4), "02 00 00 00");
    // The first word is the cell's first sector, the third the start of its last VOBU (10) and the
    // fourth its last sector (19). Cell 2 has a single VOBU, so both starts are 21.
    EXPECT_EQ(Hex(cell1 + 8, 16), "00 00 00 00 00 00 00 00 00 00 00 0A 00 00 00 13");
    EXPECT_EQ(Hex(cell2, 4), "08 00 00 00");
    EXPECT_EQ(Hex(cell2 + 8, 16), "00 00 00 15 00 00 00 00 00 00 00 15 00 00 00 28");
    EXPECT_EQ(Hex(pgc + map + 60, 8), "00 01 00 01 00 01 00 02");
    HdMemFree(&pgc);

    // The still: one frame plays as 11, cell bytes 1-2 are 20 FF; no command table.
    HdDvdDomainAttributes bd = domain;
    // With stream 0xBD the number comes from subStream, so the control byte below is 0x80 | 2 =
    // 0x82.
    bd.audio.streamId = 0xBD;
    bd.audio.subStream = 2;
    ASSERT_EQ(BuildHdDvdPgc(bd, kHdDvdModeEnv50, nullptr, &pgc, 2, kHdUopVmgMenu, records.block), 0u);
    ASSERT_EQ(HdMemSize(pgc), 304u + 2 + 28 + 4);
    EXPECT_EQ(pgc[12], 0x82);
    MakeTimeCode(kHdDvdModeEnv50, 11, code);
    EXPECT_EQ(Hex(pgc + 4, 4), Hex(code, 4));
    EXPECT_EQ(Hex(pgc + 168, 2), "00 00");
    EXPECT_EQ(Hex(pgc + 306, 4), "02 20 FF 00");
    EXPECT_EQ(Hex(pgc + 310, 4), Hex(code, 4));
    HdMemFree(&pgc);

    // An object without records: no cells and no cell tables.
    ASSERT_EQ(BuildHdDvdPgc(domain, kHdDvdModeEnv50, nullptr, &pgc, 9, kHdUopTitle, records.block), 0u);
    EXPECT_EQ(HdMemSize(pgc), 304u);
    EXPECT_EQ(Hex(pgc, 4), "00 00 00 00");
    EXPECT_EQ(Hex(pgc + 168, 8), "00 00 00 00 00 00 00 00");
    HdMemFree(&pgc);
}

TEST(HdDvdProgramChains, ChainTooLargeForItsFieldsIsRefused) {
    std::vector<Vobu> many;
    // The cell number alternates between 1 and 2, so each record opens a new cell. That makes
    // 70000 cells, more than the 65535 a 16-bit field can hold.
    for (uint32_t i = 0; i < 70000; ++i)
        many.push_back({i, i, 1, 1, 1 + (i & 1)});
    Records records(many);
    auto project = MakeProject(1);
    HdMemBlock commands = nullptr, pgc = nullptr;
    ASSERT_EQ(BuildHdDvdCommandTable(*project, *project->titleSets[1], 1, kHdPgcTitle, &commands), 0u);
    EXPECT_EQ(
        BuildHdDvdPgc(project->titleSets[1]->titleDomain, 3, &commands, &pgc, 1, kHdUopTitle, records.block),
        static_cast<HdResult>(ERROR_ARITHMETIC_OVERFLOW));
    // The command block is used up even when the build fails, so the caller must not expect to use
    // it again.
    EXPECT_EQ(commands, nullptr);
    EXPECT_EQ(pgc, nullptr);
    uint32_t cells = 0;
    // Counting goes by runs of records, not by distinct cell numbers, and the 32-bit result is not
    // cut off.
    CountHdDvdCells(records.block, 1, &cells);
    EXPECT_EQ(cells, 70000u);
}

TEST(HdDvdProgramChains, CellAddressTableAndVobuMap) {
    Records records({{0, 9, 15, 1, 1}, {10, 19, 15, 1, 1}, {20, 29, 15, 1, 2}, {30, 39, 15, 2, 1}});
    uint32_t cells = 0;
    CountHdDvdCells(records.block, 1, &cells);
    EXPECT_EQ(cells, 2u);
    CountHdDvdCells(records.block, 2, &cells);
    EXPECT_EQ(cells, 1u);

    HdMemBlock table = nullptr;
    ASSERT_EQ(BuildHdDvdCellAddressTable(records.block, &table), 0u);
    ASSERT_EQ(HdMemSize(table), 8u + 3 * 12);
    // The header holds the number of objects, 2, and the offset of the last byte, 8 + 3 * 12 - 1 =
    // 43 (0x2B). Neighbouring records of the same cell share an entry, so the first one runs from
    // sector 0 to 19.
    EXPECT_EQ(Hex(table, 8), "00 02 00 00 00 00 00 2B");
    EXPECT_EQ(Hex(table + 8, 12), "00 01 00 01 00 00 00 00 00 00 00 13");
    EXPECT_EQ(Hex(table + 20, 12), "00 01 00 02 00 00 00 14 00 00 00 1D");
    EXPECT_EQ(Hex(table + 32, 12), "00 02 00 01 00 00 00 1E 00 00 00 27");
    HdMemFree(&table);

    ASSERT_EQ(BuildHdDvdVobuAddressMap(records.block, &table), 0u);
    // Records are not merged here. After the end offset, 4 + 4 * 4 - 1 = 19 (0x13), comes the
    // start sector of each of the four VOBUs.
    EXPECT_EQ(Hex(table, HdMemSize(table)), "00 00 00 13 00 00 00 00 00 00 00 0A 00 00 00 14 00 00 00 1E");
    HdMemFree(&table);
    EXPECT_EQ(BuildHdDvdCellAddressTable(nullptr, &table), HD_E_INVALIDARG);
    EXPECT_EQ(BuildHdDvdVobuAddressMap(nullptr, &table), HD_E_INVALIDARG);
}

TEST(HdDvdProgramChains, TablesTakeWholeSectors) {
    HdMemBlock image = nullptr, table = nullptr;
    ASSERT_EQ(HdMemAlloc(2048, &image), 0u);
    ASSERT_EQ(HdMemAlloc(2049, &table), 0u);
    std::memset(table, 0x5A, 2049);
    EXPECT_EQ(HdSectorAlignedSize(table), 4096u);
    // The table is consumed and padded with zeros to the given size: its last byte lands at 2048
    // within the two sectors, and the padding starts at 2049.
    ASSERT_EQ(AppendSectorAlignedTable(&image, &table, HdSectorAlignedSize(table)), 0u);
    EXPECT_EQ(table, nullptr);
    ASSERT_EQ(HdMemSize(image), 2048u + 4096);
    EXPECT_EQ(image[2048 + 2048], 0x5A);
    EXPECT_EQ(image[2048 + 2049], 0x00);
    EXPECT_EQ(image[2048 + 4095], 0x00);
    EXPECT_EQ(AppendSectorAlignedTable(&image, &table, 2048), 0u); // a null table adds nothing
    EXPECT_EQ(HdMemSize(image), 6144u);
    ASSERT_EQ(HdMemAlloc(4097, &table), 0u);
    // A table longer than the given size is refused and the image keeps its size, but the table
    // pointer is cleared all the same.
    EXPECT_EQ(AppendSectorAlignedTable(&image, &table, 4096), HD_E_INVALIDARG);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(HdMemSize(image), 6144u);
    HdMemFree(&image);
}

} // namespace
