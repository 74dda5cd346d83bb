// Progress of the HD DVD authoring run: the units counted from the input files, the units of
// every phase, the callback's answer and the scan callbacks' fractions.
#include "hddvd/HdDvdProgress.h"

#include "support/HdString.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

using namespace hdauthor;

namespace {

// Progress is counted in units of 64 KiB of input, plus one unit for each information file and its
// backup. CountHdDvdUnits lays the title sets and then the manager end to end on one scale, and
// HdDvdCurrentUnits turns a phase and a fraction in 65536ths into a position on it.
// ReportHdDvdProgress and the scan callbacks pass that position to the project's callback, whose
// nonzero answer stops the run. The tests use a recorder as callback and files that have a size
// but no content.
struct Call {
    uint32_t total, current, phase;
    uintptr_t user;
};

// Keeps every call in order and gives back `answer`, which a test can change between two reports
// to ask for a stop.
struct Recorder {
    std::vector<Call> calls;
    uint32_t answer = 0;
    static uint32_t Callback(uint32_t total, uint32_t current, uint32_t phase, uintptr_t user) {
        Recorder* self = reinterpret_cast<Recorder*>(user);
        self->calls.push_back({total, current, phase, user});
        return self->answer;
    }
};

class HdDvdProgressTest : public ::testing::Test {
protected:
    HdDvdProgressTest() : project_(NewHdDvdProject()) {}

    // A file of the given size (sparse), by its wide name.
    std::wstring File(const std::string& name, uint64_t size) {
        const std::string path = dir_.file(name);
        testsupport::WriteFileText(path, "");
        // Growing an empty file sets its size without writing data, which makes the 20 GiB case
        // affordable.
        std::filesystem::resize_file(path, size);
        return Utf8ToWide(path.c_str());
    }
    HdDvdTitleSet& AddTitleSet(uint32_t n) {
        project_->titleSets[n] = std::make_unique<HdDvdTitleSet>();
        // Title sets are stored under their own number, from 1, and the count is the highest
        // number in use, so slots below it can be empty.
        project_->titleSetCount = std::max(project_->titleSetCount, n);
        return *project_->titleSets[n];
    }

    testsupport::ScopedTempDir dir_;
    std::unique_ptr<HdDvdProject> project_;
};

TEST_F(HdDvdProgressTest, FileUnitsRoundUpTo64KiB) {
    const struct {
        uint64_t size;
        uint32_t units;
    } cases[] = {{0, 0}, {1, 1}, {65536, 1}, {65537, 2}, {10 * 65536, 10}, {(uint64_t{5} << 32) + 1, 327681}};
    // The last case needs 64-bit sizes: 5 * 2^32 bytes are 327680 units, and one byte more starts
    // another.
    for (const auto& c : cases)
        EXPECT_EQ(HdDvdFileUnits(File("f.bin", c.size)), c.units) << c.size;
    // A name that can't be opened counts as 0 units and not as an error.
    EXPECT_EQ(HdDvdFileUnits(Utf8ToWide(dir_.file("missing.evo").c_str())), 0u);
    EXPECT_EQ(HdDvdFileUnits(L""), 0u);
}

TEST_F(HdDvdProgressTest, TwoTitleSetsWithoutMenusTotal36) {
    AddTitleSet(1).sources[0] = File("t1.evo", 10 * 65536);
    AddTitleSet(2).sources[0] = File("t2.evo", 20 * 65536);
    CountHdDvdUnits(project_.get());
    EXPECT_EQ(project_->titleSets[1]->unitOffset, 0u);
    // Set 1 takes 10 units of source and 2 for its information file and backup, so set 2 starts at
    // 12. It ends at 12 + 20 + 2 = 34, and the manager without menus adds the last 2.
    EXPECT_EQ(project_->titleSets[2]->unitOffset, 12u);
    EXPECT_EQ(project_->vmgUnitOffset, 34u);
    EXPECT_EQ(project_->totalUnits, 36u);
}

TEST_F(HdDvdProgressTest, SourcesMenusSkippedSlotsAndTheVmgCount) {
    HdDvdTitleSet& one = AddTitleSet(1);
    one.sources[0] = File("a.evo", 3 * 65536);
    one.sources[1] = File("b.evo", 65536 + 1);          // 2 units
    one.sources[3] = File("after-gap.evo", 50 * 65536); // behind an empty slot: not a source
    one.menuCount = 2;
    one.menus[0].background = File("m1.mpg", 4 * 65536);
    one.menus[1].background = Utf8ToWide(dir_.file("unreadable.mpg").c_str()); // counts 0
    one.menus[2].background = File("beyond-count.mpg", 9 * 65536);
    // An empty slot takes no units, not even the two for information files, so set 3 starts right
    // where set 1 ends: 5 + 4 + 2 = 11.
    project_->titleSetCount = 3; // slot 2 skipped
    HdDvdTitleSet& three = AddTitleSet(3);
    three.sources[0] = File("c.evo", 7 * 65536);
    project_->vmg.menuCount = 1;
    project_->vmg.menus[0].background = File("vmg.mpg", 65536 * 6);
    CountHdDvdUnits(project_.get());

    EXPECT_EQ(one.titleUnits, 5u);
    EXPECT_EQ(one.menuUnits, 4u);
    EXPECT_EQ(one.unitOffset, 0u);
    EXPECT_EQ(three.titleUnits, 7u);
    EXPECT_EQ(three.unitOffset, 11u);
    EXPECT_EQ(project_->vmg.menuUnits, 6u);
    // 11 + 7 + 2 = 20, and the manager's 6 menu units and 2 files bring the total to 28.
    EXPECT_EQ(project_->vmgUnitOffset, 20u);
    EXPECT_EQ(project_->totalUnits, 28u);
}

TEST_F(HdDvdProgressTest, UnitsOfEveryPhase) {
    HdDvdTitleSet& set = AddTitleSet(2);
    set.unitOffset = 100;
    set.menuUnits = 10;
    set.titleUnits = 200000; // titleUnits * 65536 leaves 32 bits
    project_->vmgUnitOffset = 500;
    project_->vmg.menuUnits = 8;
    // Phases 1 and 2 spread menu and title units over the fraction, 5 does so for the manager's
    // menus. Half of phase 2 is 100 + 10 + 100000 = 100110. Phases 3, 4, 6 and 7 are worth one
    // unit, which counts only at the full fraction, so 65535 still gives 508. An unknown phase or
    // title set gives 0.
    const struct {
        uint32_t phase, fraction, titleSet, units;
    } cases[] = {
        {1, 0, 2, 100},        {1, 32768, 2, 105},    {1, 65536, 2, 110},
        {2, 0, 2, 110},        {2, 32768, 2, 100110}, {2, 65536, 2, 200110},
        {3, 32768, 2, 200110}, {3, 65536, 2, 200111}, {4, 0, 2, 200111},
        {4, 65536, 2, 200112}, {5, 16384, 0, 502},    {5, 65536, 0, 508},
        {6, 65535, 0, 508},    {6, 65536, 0, 509},    {7, 65536, 0, 510},
        {1, 65536, 3, 0}, // no title set 3
        {8, 65536, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HdDvdCurrentUnits(*project_, c.phase, c.fraction, c.titleSet), c.units)
            << "phase " << c.phase << " fraction " << c.fraction;
}

TEST_F(HdDvdProgressTest, CallbackSeesTotalsAndCancels) {
    EXPECT_EQ(ReportHdDvdProgress(project_.get(), kHdPhaseVmgIfo, kHdPhaseWhole, 0), HD_OK); // no callback
    Recorder recorder;
    project_->progressCallback = &Recorder::Callback;
    project_->callbackUser = reinterpret_cast<uintptr_t>(&recorder);
    project_->totalUnits = 40;
    project_->vmgUnitOffset = 30;
    EXPECT_EQ(ReportHdDvdProgress(project_.get(), kHdPhaseVmgIfo, kHdPhaseWhole, 0), HD_OK);
    recorder.answer = 7;
    // Any nonzero answer becomes the same cancel code; the 7 itself isn't passed on. The call is
    // still recorded, at 30 + 2 units.
    EXPECT_EQ(ReportHdDvdProgress(project_.get(), kHdPhaseVmgBup, kHdPhaseWhole, 0), 0x04010000u);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].total, 40u);
    EXPECT_EQ(recorder.calls[0].current, 31u);
    EXPECT_EQ(recorder.calls[0].phase, 6u);
    EXPECT_EQ(recorder.calls[0].user, reinterpret_cast<uintptr_t>(&recorder));
    EXPECT_EQ(recorder.calls[1].current, 32u);
}

TEST_F(HdDvdProgressTest, ScanCallbacksReportTheirHalfOfThePhase) {
    Recorder recorder;
    project_->progressCallback = &Recorder::Callback;
    project_->callbackUser = reinterpret_cast<uintptr_t>(&recorder);
    HdDvdTitleSet& set = AddTitleSet(1);
    set.menuUnits = 65536;
    set.titleUnits = 65536;
    project_->vmg.menuUnits = 65536;
    const EvoScanProject scan = HdDvdScanProjectOf(project_.get());
    EXPECT_EQ(scan.videoMode, project_->videoMode);
    // Units equal to 65536 make the reported units the fraction itself.
    const struct {
        bool menu;
        uint32_t titleSet, total, current, phase, fraction;
    } cases[] = {
        {true, 1, 100, 0, 1, 32768},
        {true, 1, 100, 50, 1, 49152},
        {true, 1, 0, 0, 1, 65536},
        {true, 0, 4, 3, 5, 57344},
        {false, 1, 100, 50, 2, 65536 + 16384},
        {false, 1, 0, 0, 2, 65536 + 32768},
        {false, 1, 0xFFFFFFFF, 0xFFFFFFFE, 2, 65536 + 32767},
    };
    for (const auto& c : cases) {
        recorder.calls.clear();
        const HdResult r = c.menu ? HdDvdMenuScanProgress(&scan, c.total, c.current, c.titleSet)
                                  : HdDvdTitleScanProgress(&scan, c.total, c.current, c.titleSet);
        EXPECT_EQ(r, HD_OK);
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_EQ(recorder.calls[0].phase, c.phase);
        EXPECT_EQ(recorder.calls[0].current, c.fraction) << c.total << " " << c.current;
    }
    recorder.answer = 1;
    // The cancel code has to come back through the scan callback too, since that is how a running
    // scan learns of it.
    EXPECT_EQ(HdDvdTitleScanProgress(&scan, 10, 1, 1), 0x04010000u);
}

} // namespace
