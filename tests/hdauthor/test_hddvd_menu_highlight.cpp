// Highlight information of HD DVD menus: the table and button entries, and its patching into the
// highlight packs of a finished menu file after the scan.
#include "hddvd/HdDvdMenuEvo.h"

#include "hddvd/NavPackScanner.h"
#include "test_hddvd_menu_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hdauthor;
using namespace menutest;

namespace {

// Two still menus are written into one menu file, scanned and patched, and the bytes of their
// highlight packs are compared with what BuildMenuHighlightInformation yields for the same menu.
// The layout itself is pinned first, byte by byte, so the scan test can take the builder as its
// reference. TwoMenus carries the shared state: the file, the project holding the button data, and
// a progress recorder whose answer can stop a scan. The records a scan returns link the steps,
// giving the sector where a menu starts and the time stamp its information was built with.
HdDvdButton Button(uint32_t left, uint32_t right, uint32_t top, uint32_t bottom) {
    HdDvdButton b;
    b.left = left;
    b.right = right;
    b.top = top;
    b.bottom = bottom;
    return b;
}

// The seed makes two menus differ in colours, palette and second button, so information patched
// into the wrong menu shows up in a comparison. Values wrap at 8 bits, which is harmless for a
// pattern.
void FillMenu(HdDvdMenu* m, uint8_t seed) {
    for (uint32_t i = 0; i < 24; ++i)
        m->colourSets[i] = uint8_t(seed + i);
    for (uint32_t i = 0; i < 2048; ++i)
        m->palette[i] = uint8_t(seed * 3 + i * 5);
    m->buttonCount = 2;
    // The limits are large enough to cross byte borders: each coordinate takes 11 bits in the
    // entry, and the two bits above each pair hold colourSet and autoAction.
    m->buttons[0] = Button(1000, 1500, 700, 900);
    m->buttons[0].colourSet = 2;
    m->buttons[0].autoAction = 1;
    m->buttons[0].linkUp = 1;
    m->buttons[0].linkDown = 2;
    m->buttons[0].linkLeft = 3;
    // 49 is one more than the 48 entries the table has room for; the value is expected in the
    // entry just as stored here.
    m->buttons[0].linkRight = 49;
    m->buttons[0].actionCount = 2;
    m->buttons[0].actions[0] = {BTN_ACTION_JUMP_TT, 3, 0, 0};
    m->buttons[0].actions[1] = {BTN_ACTION_LINKPGCN, 2, 0, 0};
    m->buttons[1] = Button(seed, seed + 10, 5, 6);
}

// Stands in for the caller's progress callback. The static Call finds its object through the user
// value, keeps just the phase and returns `answer`; 0 lets the scan go on, anything else is the
// caller's wish to stop.
struct Progress {
    std::vector<uint32_t> phases;
    uint32_t answer = 0;
    static uint32_t Call(uint32_t, uint32_t, uint32_t phase, uintptr_t user) {
        auto* self = reinterpret_cast<Progress*>(user);
        self->phases.push_back(phase);
        return self->answer;
    }
};

// Two still menus (object numbers 1 and 2) in one menu file.
struct TwoMenus {
    MenuFiles files;
    std::unique_ptr<HdDvdProject> project = NewHdDvdProject();
    Progress progress;

    TwoMenus() {
        // Has to agree with the mode given to the writer below and to the builder in the
        // comparison, since byte 20 of the information depends on it.
        project->videoMode = kHdDvdModeEnv50;
        project->progressCallback = &Progress::Call;
        // This is the address of a member, so the TwoMenus object must stay in place while a scan
        // can call back.
        project->callbackUser = reinterpret_cast<uintptr_t>(&progress);
        project->vmg.menuCount = 2;
        FillMenu(&project->vmg.menus[0], 1);
        FillMenu(&project->vmg.menus[1], 40);
        HANDLE v = files.Write("bg.m2v", StillPicture(30000));
        HANDLE s = files.Write("spu", Pattern(3000, 4));
        HANDLE out = files.Open("menu.evo", HD_OPEN_TRUNCATE_RW);
        for (uint32_t m = 1; m <= 2; ++m) {
            uint64_t size = 0;
            // The file size before each write is the start sector of the next menu: 0 for menu 1,
            // then the number of 2048-byte packs already written. Object numbers count from 1
            // while the menus array counts from 0.
            FileGetSize(out, &size);
            EXPECT_EQ(WriteMenuFromElementaryStream(project->vmg.menus[m - 1], out, v, s, m,
                                                    uint32_t(size / 2048), 3600, true, kHdDvdModeEnv50),
                      0u);
        }
        FileClose(&out);
    }
    std::wstring Name() const { return files.WPath("menu.evo"); }
    // The data of the five highlight packs of the menu whose navigation pack is `first`.
    Bytes HighlightOf(const Bytes& file, uint32_t first) const {
        Bytes out;
        for (uint32_t h = 0; h < 5; ++h) {
            // The highlight packs are the third to seventh of a menu, so first + 2 to first + 6.
            // Their data starts at byte 21, after the 14-byte pack header, the 6-byte packet start
            // and the sub-stream byte.
            const uint8_t* p = file.data() + 2048ull * (first + 2 + h);
            // Four chunks of 2027 bytes and a last one of 1672 make 9780 bytes, the size of the
            // whole information.
            out.insert(out.end(), p + 21, p + 21 + (h == 4 ? 1672 : 2027));
        }
        return out;
    }
};

} // namespace

TEST(HdDvdMenuHighlight, InformationTableAndButtonEntries) {
    auto project = NewHdDvdProject();
    HdDvdMenu& menu = project->vmg.menus[0];
    FillMenu(&menu, 1);
    const uint32_t modes[][2] = {
        {kHdDvdModeNtsc, 0x10}, {kHdDvdModePal, 0x10}, {kHdDvdModeEnv60, 0x90}, {kHdDvdModeEnv50, 0x90}};
    for (const auto& mode : modes) {
        // The 0xEE fill makes a byte the builder leaves alone differ from a written 0, as in the
        // check of info[2].
        Bytes info(kMenuHighlightBytes, 0xEE);
        ASSERT_EQ(BuildMenuHighlightInformation(menu, mode[0], 0x01020304u, info.data()), 0u);
        EXPECT_EQ(info[0], 'H');
        EXPECT_EQ(info[1], 'L');
        EXPECT_EQ(info[2], 0);
        EXPECT_EQ(info[3], 1);
        EXPECT_EQ(GetBe32(&info[4]), 0x01020304u);
        EXPECT_EQ(GetBe32(&info[8]), 0xFFFFFFFFu);
        EXPECT_EQ(GetBe32(&info[12]), 0xFFFFFFFFu);
        EXPECT_EQ(GetBe32(&info[16]), 0x01020304u);
        // The two Env modes set the top bit of this byte, the other two leave it clear.
        EXPECT_EQ(info[20], mode[1]) << mode[0];
        EXPECT_EQ(info[23], 2);
        EXPECT_EQ(info[24], 2);
        EXPECT_EQ(info[28], 0x80);
        // Set 1, activated set 1, set 2, activated set 2, set 3, activated set 3.
        const uint32_t order[] = {0, 12, 4, 16, 8, 20};
        // The menu keeps its three normal sets first and the three activated ones after them, 4
        // bytes each; the table interleaves them. For k = 3, bytes 72 to 75 must equal colourSets
        // + 16, activated set 2.
        for (uint32_t k = 0; k < 6; ++k)
            EXPECT_EQ(std::memcmp(&info[60 + 4 * k], menu.colourSets + order[k], 4), 0) << k;
        EXPECT_EQ(std::memcmp(&info[84], menu.palette, 1024), 0);
        EXPECT_EQ(std::memcmp(&info[1108], menu.palette + 1024, 1024), 0);
    }
    Bytes info(kMenuHighlightBytes);
    ASSERT_EQ(BuildMenuHighlightInformation(menu, kHdDvdModeEnv50, 0, info.data()), 0u);
    // The first three bytes pack 2 + 11 + 11 bits: 0x9F45DC is colour set 2, left 1000, right
    // 1500. In the same way 0x55E384 is auto action 1, top 700, bottom 900. The four links follow,
    // then 8 bytes per command.
    const uint8_t first[] = {0x9F, 0x45, 0xDC, 0x55, 0xE3, 0x84, 1,    2,   3,
                             49,   0x30, 0x02, 0,    0,    0,    0x03, 0,   0, // JUMP_TT 3
                             0x20, 0x04, 0,    0,    0,    0,    0,    0x02};  // LINKPGCN 2
    EXPECT_EQ(std::memcmp(&info[6228], first, sizeof first), 0);
    // An entry is 74 bytes: 10 for position and links and 64 for eight commands. Two commands end
    // at byte 26, so six slots remain.
    for (uint32_t i = 6228 + sizeof first; i < 6228 + 74; ++i)
        EXPECT_EQ(info[i], 0) << "unused command slots " << i;
    EXPECT_EQ(info[6228 + 74 + 2], 11) << "button 2's right edge";
    for (uint32_t i = 6228 + 2 * 74; i < kMenuHighlightBytes; ++i)
        ASSERT_EQ(info[i], 0) << "entries beyond the button count " << i;

    menu.buttons[1].actionCount = 1;
    // One action that can't be turned into a command fails the whole build, even though button 1
    // is still valid.
    menu.buttons[1].actions[0] = {5, 0, 0, 0};
    EXPECT_EQ(BuildMenuHighlightInformation(menu, kHdDvdModeEnv50, 0, info.data()), 0x040107DDu);
}

TEST(HdDvdMenuHighlight, ScanPatchesEveryMenuOfTheFile) {
    struct Case {
        uint32_t number;
        uint32_t phase;
        bool keep;
    };
    // Number 0 reports the manager's menu phase 5, a title set number phase 1. The menus come from
    // the domain argument, so number 3 works here although the project has no title set 3.
    const Case cases[] = {{0, 5, false}, {3, 1, false}, {0, 5, true}};
    for (const Case& c : cases) {
        TwoMenus t;
        const Bytes before = t.files.Read("menu.evo");
        HdMemBlock records = nullptr;
        ASSERT_EQ(ScanAndPatchMenuFile(t.project.get(), t.project->vmg, c.keep, t.Name().c_str(), c.number,
                                       &records),
                  0u);
        // One 48-byte record per menu object. The word at offset 0 is the object's first sector,
        // the one at offset 12 the start time that goes into the highlight information.
        ASSERT_EQ(HdMemSize(records), 2u * 48);
        const Bytes after = t.files.Read("menu.evo");
        ASSERT_EQ(after.size(), before.size());
        const uint32_t firsts[] = {0, navtest::GetLe32(records + 48)};
        for (uint32_t m = 0; m < 2; ++m) {
            if (c.keep) {
                // With keep set the whole file must be unchanged, so a single comparison covers
                // both menus.
                EXPECT_EQ(after, before);
                break;
            }
            Bytes expected(kMenuHighlightBytes);
            ASSERT_EQ(BuildMenuHighlightInformation(t.project->vmg.menus[m], kHdDvdModeEnv50,
                                                    navtest::GetLe32(records + 48 * m + 12), expected.data()),
                      0u);
            EXPECT_EQ(t.HighlightOf(after, firsts[m]), expected) << m;
            EXPECT_EQ(t.HighlightOf(before, firsts[m])[0], 'H') << "empty packs carry only HL before";
        }
        // Without this check the loop below would pass on a scan that never reported.
        EXPECT_FALSE(t.progress.phases.empty());
        for (uint32_t p : t.progress.phases)
            EXPECT_EQ(p, c.phase);
        EXPECT_EQ(WalkMenuPacks(after).fault, "");
        HdMemFree(&records);
    }
}

TEST(HdDvdMenuHighlight, CancelAndBadMenuFiles) {
    {
        TwoMenus t;
        t.progress.answer = 1;
        HdMemBlock records = nullptr;
        EXPECT_EQ(ScanAndPatchMenuFile(t.project.get(), t.project->vmg, false, t.Name().c_str(), 0, &records),
                  0x04010000u);
        HdMemFree(&records);
    }
    {
        // A menu file holding object 2 for a domain of one menu: no buttons to take.
        TwoMenus t;
        t.project->vmg.menuCount = 1;
        HdMemBlock records = nullptr;
        EXPECT_EQ(ScanAndPatchMenuFile(t.project.get(), t.project->vmg, false, t.Name().c_str(), 0, &records),
                  kMenuErrObjectNumber);
        HdMemFree(&records);
    }
    TwoMenus t;
    HdMemBlock records = nullptr;
    // Keeping the file unpatched still returns the records, which the direct calls below need.
    ASSERT_EQ(ScanAndPatchMenuFile(t.project.get(), t.project->vmg, true, t.Name().c_str(), 0, &records), 0u);
    // The second menu's highlight packs cut off; a record beyond the file; no file at all.
    const Bytes whole = t.files.Read("menu.evo");
    const uint32_t second = navtest::GetLe32(records + 48);
    // Keeping second + 4 packs leaves two of the second menu's five highlight packs, so the first
    // menu can be patched and the failure comes at the third pack of the second.
    navtest::WriteBytes(t.files.Path("cut.evo"),
                        Bytes(whole.begin(), whole.begin() + 2048ull * (second + 4)));
    EXPECT_EQ(WriteMenuHighlightData(*t.project, t.project->vmg.menus, 2, t.files.WPath("cut.evo").c_str(),
                                     records),
              kMenuErrHighlightRead);
    EXPECT_NE(WriteMenuHighlightData(*t.project, t.project->vmg.menus, 2, t.files.WPath("none.evo").c_str(),
                                     records),
              0u);
    HdMemFree(&records);
}
