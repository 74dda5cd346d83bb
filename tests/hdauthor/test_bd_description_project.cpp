/*
 * Drives a project from creation to release through three separate tests: folder handling, the
 * limits on added records, and progress reporting. Records are built on the stack and handed to
 * the project, which takes over their contents. The progress test first has unit counts and bases
 * computed from real file sizes, then reports phases against them, while a Recorder passed in as
 * the callback's user value collects what arrives.
 */
#include "bluray/BdProject.h"
#include "support/HdString.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One callback invocation, kept in arrival order so that the test can compare positions
// afterwards.
struct Call {
    uint32_t total, position, phase;
};

struct Recorder {
    std::vector<Call> calls;
    // A callback result of 1 asks for cancellation. The phases reported while this is 0 go through
    // without a stop.
    uint32_t stopAtPhase = 0;
    static uint32_t Callback(uint32_t total, uint32_t position, uint32_t phase, uintptr_t user) {
        auto* r = reinterpret_cast<Recorder*>(user);
        // The call is stored before the stop decision, so a cancelled report is recorded too.
        r->calls.push_back({total, position, phase});
        return phase == r->stopAtPhase ? 1 : 0;
    }
};

std::wstring Wide(const std::string& s) {
    return hdauthor::Utf8ToWide(s.c_str());
}

} // namespace

TEST(BdProject, CreateKeepsFoldersWithSeparator) {
    BdProjectContext* p = nullptr;
    // One folder comes without a trailing separator and one with it: the first gains a slash, the
    // second must not get another.
    ASSERT_EQ(CreateBdProject(L"/tmp/disc", L"/tmp/second/", L"/tmp/log", nullptr, 7, &p), 0u);
    EXPECT_EQ(p->outputFolder, L"/tmp/disc/");
    EXPECT_EQ(p->secondFolder, L"/tmp/second/");
    EXPECT_EQ(p->videoMode, kBdModePal);
    EXPECT_EQ(p->callbackUser, 7u);
    // The creation time comes from the clock, so a host set to a year before 2024 fails here.
    EXPECT_GE(p->created.wYear, 2024);
    EXPECT_EQ(FreeBdProject(&p), 0u);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CreateBdProject(L"x", L"y", L"z", nullptr, 0, nullptr), 0x80070057u);
}

TEST(BdProject, RecordLimitsKeepWhatWasAdded) {
    BdProjectContext* p = nullptr;
    ASSERT_EQ(CreateBdProject(L"/x", L"", L"", nullptr, 0, &p), 0u);
    for (uint32_t i = 0; i < kBdMaxClips; ++i) {
        BdRecord r;
        r.source = L"clip" + std::to_wstring(i);
        BdChapterMark mark;
        mark.picture = L"pic";
        ASSERT_EQ(AddBdMark(&r, &mark), 0u);
        ASSERT_EQ(AddBdClip(p, &r), 0u);
        EXPECT_TRUE(r.source.empty()); // taken over
    }
    BdRecord extra;
    extra.source = L"one more";
    // A refused record stays with the caller: its source is still filled, unlike the accepted ones
    // above.
    EXPECT_EQ(AddBdClip(p, &extra), 0x040313ADu);
    EXPECT_EQ(extra.source, L"one more");
    ASSERT_EQ(p->ClipCount(), 100u);
    EXPECT_EQ(p->clips[99]->source, L"clip99");
    EXPECT_EQ(p->clips[99]->marks.size(), 1u);
    for (uint32_t i = 0; i < kBdMaxMenus; ++i) {
        BdRecord r;
        ASSERT_EQ(AddBdMenu(p, &r), 0u);
    }
    EXPECT_EQ(AddBdMenu(p, &extra), 0x040313ACu);
    EXPECT_EQ(FreeBdProject(&p), 0u);
}

TEST(BdProject, ProgressUnitsBasesAndCancel) {
    testsupport::ScopedTempDir dir;
    // Units are 64 KiB, rounded up: 65536 bytes give 1, 65537 give 2, and an empty file gives 0.
    const uint64_t sizes[] = {65536, 65537, 0, 3 * 65536};
    std::vector<std::wstring> files;
    for (size_t i = 0; i < 4; ++i) {
        const std::string name = dir.file("f" + std::to_string(i));
        testsupport::WriteFileText(name, std::string(sizes[i], 'x'));
        files.push_back(Wide(name));
    }
    Recorder rec;
    BdProjectContext* p = nullptr;
    ASSERT_EQ(CreateBdProject(L"/x", L"", L"", Recorder::Callback, reinterpret_cast<uintptr_t>(&rec), &p),
              0u);
    // Clips of 1, 2, 0 units, then a menu of 3.
    for (size_t i = 0; i < 3; ++i) {
        BdRecord r;
        r.source = files[i];
        ASSERT_EQ(AddBdClip(p, &r), 0u);
    }
    BdRecord menu;
    menu.background = files[3];
    ASSERT_EQ(AddBdMenu(p, &menu), 0u);
    ASSERT_EQ(BdComputeProgressUnits(p), 0u);
    EXPECT_EQ(p->clips[0]->progressUnits, 1u);
    EXPECT_EQ(p->clips[1]->progressUnits, 2u);
    EXPECT_EQ(p->clips[2]->progressUnits, 0u);
    // A record occupies its units plus 2: 1 + 2 puts the second clip at 3, 2 + 2 the third at 7, 0
    // + 2 the menu at 9, and 3 + 2 ends at 14.
    EXPECT_EQ(p->clips[1]->progressBase, 3u);
    EXPECT_EQ(p->clips[2]->progressBase, 7u);
    EXPECT_EQ(p->menus[0]->progressBase, 9u);
    EXPECT_EQ(p->progressTotal, 14u);

    EXPECT_EQ(ReportBdProgress(p, kBdPhaseFolders, 0, nullptr), 0u);
    EXPECT_EQ(ReportBdProgress(p, kBdPhaseClipScan, 32768, p->clips[1]), 0u);
    EXPECT_EQ(ReportBdProgress(p, kBdPhaseClipDone, 0, p->clips[1]), 0u);
    EXPECT_EQ(ReportBdProgress(p, kBdPhaseMenuScan, 65536, p->menus[0]), 0u);
    EXPECT_EQ(ReportBdProgress(p, kBdPhaseAllDone, 0, nullptr), 0u);
    ASSERT_EQ(rec.calls.size(), 5u);
    // The reported total is 14 + 2 = 16, which the last phase reaches exactly. The finished clip
    // reports 3 + 2 + 3 = 8, one past the next record's base of 7.
    const uint32_t positions[] = {1, 3 + 1 + 1, 3 + 2 + 3, 9 + 1 + 3, 16};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rec.calls[i].total, 16u);
        EXPECT_EQ(rec.calls[i].position, positions[i]) << i;
    }
    rec.stopAtPhase = kBdPhaseMenuDone;
    EXPECT_EQ(ReportBdProgress(p, kBdPhaseMenuDone, 0, p->menus[0]), 0x04030000u);

    // A size that cannot be read ends the computation with its error.
    p->clips[2]->source = L"/no/such/file";
    EXPECT_NE(BdComputeProgressUnits(p), 0u);
    EXPECT_EQ(FreeBdProject(&p), 0u);
}
