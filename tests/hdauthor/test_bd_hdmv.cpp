/*
 * Checks the navigation program of a disc on two levels: the 12-byte encoding of single commands,
 * and the movie objects assembled from them. The fixture owns a project and an output block; tests
 * add clips and menus, call Build, and get the block back split into objects with their commands
 * as hex text. Expected commands come from Cmd, which uses the same encoder, so the object tests
 * check the choice and order of commands while CommandEncodings pins the bytes themselves.
 */
#include "bluray/BdProject.h"
#include "bluray/HdmvCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Gives two upper-case digits per byte, so a 12-byte command becomes 24 characters. StoredTarget
// depends on that fixed width.
std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}

// One movie object taken apart: resume flag and commands as hex strings.
struct Object {
    bool resume = false;
    std::vector<std::string> commands;
};

// Walks the block by its own counts: a 4-byte header with the resume flag in the top bit of byte 0
// and a big-endian command count in bytes 2 and 3, then 12 bytes per command. Bytes left over at
// the end fail the size check.
std::vector<Object> Split(const HdMemBlock block) {
    std::vector<Object> objects;
    const uint32_t size = HdMemSize(block);
    uint32_t at = 0;
    while (at + 4 <= size) {
        Object o;
        o.resume = (block[at] & 0x80) != 0;
        const uint32_t count = (block[at + 2] << 8) | block[at + 3];
        at += 4;
        for (uint32_t i = 0; i < count && at + 12 <= size; ++i, at += 12)
            o.commands.push_back(Hex(block + at, 12));
        objects.push_back(o);
    }
    EXPECT_EQ(at, size);
    return objects;
}

std::string Cmd(uint32_t kind, uint32_t a = 0, uint32_t b = 0) {
    uint8_t out[12];
    EXPECT_EQ(EncodeNavCommand(kind, a, b, out), 0u);
    return Hex(out, 12);
}

// Shares one project between the builds of a test, so records added earlier stay in place when
// Build runs again.
class BdHdmvProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateBdProject(L"/x", L"", L"", nullptr, 0, &project_), 0u); }
    void TearDown() override {
        HdMemFree(&block_);
        FreeBdProject(&project_);
    }
    void AddClip(uint32_t endAction, uint32_t post = 0) {
        BdRecord r;
        r.endAction = endAction;
        r.postParameter = post;
        ASSERT_EQ(AddBdClip(project_, &r), 0u);
    }
    void AddMenu(uint32_t mode) {
        BdRecord r;
        r.menuMode = mode;
        ASSERT_EQ(AddBdMenu(project_, &r), 0u);
    }
    std::vector<Object> Build(uint32_t menuCount) {
        // Releases the block of an earlier Build. The objects returned then remain valid because
        // Split copied the commands into strings.
        HdMemFree(&block_);
        EXPECT_EQ(HdMemCreate(&block_), 0u);
        uint32_t count = 0;
        EXPECT_EQ(BuildMovieObjects(&block_, project_, menuCount, &count), 0u);
        auto objects = Split(block_);
        EXPECT_EQ(objects.size(), count);
        return objects;
    }
    // The value a title object stores into register 3.
    static uint32_t StoredTarget(const Object& title) {
        // The text holds 8 digits of opcode and two operands of 8 digits, so position 16 starts
        // the second operand. For 50400001 00000003 0000000E this gives 14.
        return std::stoul(title.commands[2].substr(16), nullptr, 16);
    }

    BdProjectContext* project_ = nullptr;
    HdMemBlock block_ = nullptr;
};

} // namespace

TEST(BdHdmv, CommandEncodings) {
    struct Case {
        uint32_t kind, a, b;
        const char* head;
        uint32_t op1, op2;
    };
    // The operands show what the encoder changes: kind 18 turns 99 into 1, kind 23 reduces 0x1234
    // to 0x234 and moves the top bit of 0x85 to bit 31, and kinds 20, 26 and 27 place the value in
    // the upper half with bit 31 set. Kinds such as 0, 6 and 19 drop both arguments.
    const Case cases[] = {
        {0, 5, 6, "00000000", 0, 0},
        {1, 3, 9, "21810000", 3, 0},
        {2, 0, 0, "21810000", 0, 0},
        {3, 4, 0, "20810000", 4, 0},
        {4, 2, 0, "21820000", 2, 0},
        {5, 2, 7, "21800000", 2, 0},
        {6, 1, 1, "00020000", 0, 0},
        {7, 4095, 0, "21000000", 4095, 0},
        {8, 4095, 0, "21010000", 4095, 0},
        {16, 3, 7, "50400001", 3, 7},
        {17, 2, 5, "22800000", 2, 0},
        {18, 4, 99, "42820000", 4, 1},
        {19, 3, 3, "01040000", 0, 0},
        {20, 0, 0, "51C00003", 0x80000000u, 0},
        {21, 1, 0, "22840000", 1, 0},
        {22, 2, 1, "42C20000", 2, 1},
        {23, 0x1234, 0x85, "50000001", 0x234, 0x80000005u},
        {24, 3, 0, "48400200", 3, 0},
        {25, 4095, 3, "50000001", 4095, 3},
        {26, 1, 0, "51C00001", 0x80010000u, 0},
        {27, 4, 0, "51400001", 0x80040000u, 0},
        {28, 4095, 4, "48400700", 4095, 4},
        {29, 4095, 3, "50400004", 4095, 3},
    };
    for (const Case& c : cases) {
        uint8_t out[12];
        ASSERT_EQ(EncodeNavCommand(c.kind, c.a, c.b, out), 0u) << c.kind;
        char expected[32];
        // Operands are big-endian in the command, so printing them as numbers gives the same
        // digits as the bytes in order.
        std::snprintf(expected, sizeof expected, "%s%08X%08X", c.head, c.op1, c.op2);
        EXPECT_EQ(Hex(out, 12), expected) << "kind " << c.kind;
    }
    uint8_t out[12];
    for (uint32_t kind : {9u, 15u, 30u, 0xFFFFFFFFu}) {
        // The filler makes it visible that an unknown kind still overwrites the whole output with
        // zeros besides returning its error.
        std::fill(out, out + 12, 0xAA);
        EXPECT_EQ(EncodeNavCommand(kind, 1, 2, out), 0x04030005u);
        EXPECT_EQ(Hex(out, 12), std::string(24, '0'));
    }
    HdMemBlock block = nullptr;
    ASSERT_EQ(HdMemCreate(&block), 0u);
    EXPECT_EQ(AppendNavCommand(&block, 12, 0, 0), 0x04030005u);
    // A failed append leaves the block as it was, without a partial command.
    EXPECT_EQ(HdMemSize(block), 0u);
    HdMemFree(&block);
}

TEST_F(BdHdmvProgram, NoMenusTwoClips) {
    AddClip(kDescEndNext);
    AddClip(kDescEndNone);
    const auto objects = Build(0);
    ASSERT_EQ(objects.size(), 4u);
    // Two leading objects come before the titles, so clip n without menus is object n + 1. Titles
    // count from 1 but playlists from 0: clip 1 plays playlist 0 and goes on to title 2.
    EXPECT_EQ(objects[0].commands, std::vector<std::string>({Cmd(16, 3, 0), Cmd(16, 4, 1), Cmd(2, 0)}));
    EXPECT_EQ(objects[1].commands, std::vector<std::string>({Cmd(16, 1, 0), Cmd(16, 2, 0), Cmd(2, 1)}));
    EXPECT_EQ(objects[2].commands, std::vector<std::string>({Cmd(17, 0), Cmd(0), Cmd(0), Cmd(2, 2)}));
    EXPECT_EQ(objects[3].commands, std::vector<std::string>({Cmd(17, 1), Cmd(0), Cmd(0), Cmd(2, 1)}));
    EXPECT_FALSE(objects[0].resume);
    EXPECT_FALSE(objects[1].resume);
    EXPECT_TRUE(objects[2].resume);
    EXPECT_TRUE(objects[3].resume);

    // A first-play clip plays first; on AVCHD the first objects keep the resume intention.
    project_->firstPlayClip = 2;
    project_->discType = kBdDiscAvchd;
    const auto avchd = Build(0);
    EXPECT_EQ(avchd[0].commands.size(), 4u);
    // firstPlayClip counts from 1, so 2 selects playlist 1, and the extra command goes in front of
    // the usual three.
    EXPECT_EQ(avchd[0].commands[0], Cmd(17, 1));
    EXPECT_TRUE(avchd[0].resume);
    EXPECT_TRUE(avchd[1].resume);
}

TEST_F(BdHdmvProgram, MenusDispatchAndEndActions) {
    AddMenu(kBdMenuStill);
    AddMenu(kBdMenuAnimatedCount);
    AddMenu(kBdMenuAnimatedOnce);
    // M = 3 here; clips 1..3 with next, next, root(2); then previous, first, last, loop, title, none.
    AddClip(kDescEndNext);
    AddClip(kDescEndPrevious);
    AddClip(kDescEndNext);
    AddClip(kDescEndRoot, 2);
    AddClip(kDescEndFirst);
    AddClip(kDescEndLast);
    AddClip(kDescEndLoop);
    AddClip(kDescEndTitle, 1);
    AddClip(kDescEndNone);
    AddClip(kDescEndPrevious);
    const auto objects = Build(3);
    ASSERT_EQ(objects.size(), 3u + 10u + 2u);
    const auto& top = objects[1].commands;
    ASSERT_EQ(top.size(), 10u);
    EXPECT_EQ(top[2], Cmd(24, 3, 0));
    EXPECT_EQ(top[3], Cmd(5, 2));
    // With three menus, 4 is the number of the last menu object and 5 that of the first title
    // object.
    EXPECT_EQ(top[6], Cmd(28, 4095, 5));
    EXPECT_EQ(top[8], Cmd(29, 4095, 4));
    EXPECT_EQ(top[9], Cmd(8, 4095));

    // Menu objects: 6 commands, 7 for a counted loop; playlists follow the clips.
    EXPECT_EQ(objects[2].commands.size(), 6u);
    EXPECT_EQ(objects[2].commands[2], Cmd(20, 0));
    // The ten clips use playlists 0 to 9, so the first menu plays 10 and the second 11.
    EXPECT_EQ(objects[2].commands[4], Cmd(17, 10));
    EXPECT_EQ(objects[2].commands[5], Cmd(3, 4));
    ASSERT_EQ(objects[3].commands.size(), 7u);
    EXPECT_EQ(objects[3].commands[4], Cmd(22, 11, 0));
    EXPECT_EQ(objects[3].commands[5], Cmd(22, 11, 1));
    EXPECT_EQ(objects[3].commands[6], Cmd(3, 5));
    EXPECT_EQ(objects[4].commands.size(), 6u);

    // Register 3 of each title: M = 3, C = 10, titles are objects 5 .. 14.
    const uint32_t expected[] = {6, 5, 8, 3, 5, 14, 11, 0, 0, 13};
    for (uint32_t n = 1; n <= 10; ++n) {
        const Object& title = objects[3 + n + 1];
        ASSERT_EQ(title.commands.size(), 4u);
        EXPECT_EQ(title.commands[0], Cmd(27, 4));
        EXPECT_EQ(title.commands[1], Cmd(18, n - 1));
        EXPECT_EQ(StoredTarget(title), expected[n - 1]) << "clip " << n;
        // Clip 9 has no end action and closes with a different command from the others, which go
        // through title 0.
        EXPECT_EQ(title.commands[3], n == 9 ? Cmd(6) : Cmd(2, 0)) << "clip " << n;
    }
}

TEST_F(BdHdmvProgram, LastClipNextWrapsToFirstTitle) {
    AddMenu(kBdMenuStill);
    AddMenu(kBdMenuStill);
    AddClip(kDescEndNone);
    AddClip(kDescEndNext);
    AddClip(kDescEndNext);
    const auto objects = Build(2);
    // With two menus, clip n is object 3 + n, so the last clip's next wraps from object 6 to
    // object 4.
    EXPECT_EQ(StoredTarget(objects[5]), 6u); // clip 2 -> title 3
    EXPECT_EQ(StoredTarget(objects[6]), 4u); // clip 3 -> title 1
    // Built for a disc without its menus (AVCHD), the titles chain without menus.
    const auto without = Build(0);
    ASSERT_EQ(without.size(), 5u);
    EXPECT_EQ(without[1].commands.size(), 3u);
    EXPECT_EQ(without[2].commands[0], Cmd(17, 0));
}

TEST(BdHdmv, ButtonCommands) {
    struct Case {
        uint32_t action, p1, p2;
        std::string first, second;
    };
    // Numbers in a button count from 1. Menu 2 stores 1 and calls object 3, since menu objects
    // begin at 2; movie 3 with second parameter 2 stores 1, while a second parameter of 0 leaves
    // the first command empty. Both commands are written even when there is nothing to do.
    const Case cases[] = {
        {kBdActionMenu, 2, 0, Cmd(16, 2, 1), Cmd(5, 3)}, {kBdActionMovie, 3, 2, Cmd(16, 1, 1), Cmd(2, 3)},
        {kBdActionMovie, 1, 0, Cmd(0), Cmd(2, 1)},       {kBdActionSetAudio, 2, 0, Cmd(16, 4, 2), Cmd(5, 2)},
        {kBdActionNone, 5, 5, Cmd(0), Cmd(0)},
    };
    for (const Case& c : cases) {
        BdButtonRecord b;
        b.action = c.action;
        b.param1 = c.p1;
        b.param2 = c.p2;
        uint8_t out[24];
        ASSERT_EQ(EncodeButtonCommands(b, out), 0u);
        EXPECT_EQ(Hex(out, 12), c.first) << c.action;
        EXPECT_EQ(Hex(out + 12, 12), c.second) << c.action;
    }
}
