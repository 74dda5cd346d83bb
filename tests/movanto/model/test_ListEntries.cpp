/*
 * Checks how list records are made, put in order and given back, together with the sample widths
 * for each bit resolution. Records come from pools that the fixture sets up through
 * InitSampleBase, and most tests compare the pool's free count before and after a release to prove
 * that the entries really returned. Messages the code shows are caught by a hook, so wrong input
 * can be tested without a dialog waiting for an answer.
 */
#include "model/ListEntries.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the text of each question while it lives and gives the question's own default answer.
// The hook that was there before is kept and put back at the end, so such objects can be nested.
class ShownMessages {
public:
    ShownMessages() {
        m_previous = win32::SetAnswerHook([this](const win32::Question& q) {
            texts.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    ~ShownMessages() { win32::SetAnswerHook(m_previous); }
    bool Contains(const std::string& part) const {
        for (const std::string& t : texts)
            if (t.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> texts;

private:
    win32::AnswerHook m_previous;
};

class ListEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first, since the entries the tests create are drawn from pools. The project is
        // a plain member and not made by the program, so its lists are set up by hand.
        ASSERT_EQ(InitSampleBase(), 1);
        CountedListInit(&project.pi_SampleInfoList);
        CountedListInit(&project.pi_DspMarkerList);
    }
    void TearDown() override { FreeSampleBase(); }
    ProjektInfo project{};
};

// The two widths differ only from 17 to 24 bits, where a sample takes 4 bytes in memory but 3 in
// the file. The cases stand on both sides of each step, such as 16 and 17, or 24 and 25.
TEST(BytesPerSampleTest, MemoryAndFileWidthsByResolution) {
    struct Case {
        int bits, memory, file;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{8, 1, 1}, Case{9, 2, 2}, Case{16, 2, 2}, Case{17, 4, 3},
                          Case{24, 4, 3}, Case{25, 4, 4}, Case{32, 4, 4}}) {
        EXPECT_EQ(BytesPerSampleFromBits(c.bits), c.memory) << c.bits;
        EXPECT_EQ(FileBytesPerSampleFromBits(c.bits), c.file) << c.bits;
    }
    // The values just outside 0 to 32. Each function answers 0 and reports once, hence two
    // messages for one resolution.
    for (int bits : {-1, 33}) {
        ShownMessages shown;
        EXPECT_EQ(BytesPerSampleFromBits(bits), 0);
        EXPECT_EQ(FileBytesPerSampleFromBits(bits), 0);
        EXPECT_EQ(shown.texts.size(), 2u);
        EXPECT_TRUE(shown.Contains("Bad bit resolution"));
    }
}

TEST_F(ListEntriesTest, ConstructorsPresetTheirRecords) {
    RubberPoint* point = CreateRubberListEntry("test", __LINE__);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->rp_Value, 30000);
    EXPECT_EQ(point->rp_Flags, 0u);
    // A fresh point has the relative position -1.0 while its absolute position is 0, so the two
    // fields do not start out alike.
    EXPECT_DOUBLE_EQ(point->rp_RelPosition, -1.0);
    EXPECT_EQ(point->rp_Position, 0);

    PeakPositionEntry* peak = PeakPositionListEntry("test", __LINE__);
    ASSERT_NE(peak, nullptr);
    EXPECT_EQ(peak->ppe_Word0, 0);
    EXPECT_EQ(peak->ppe_Preset, 30000);
    EXPECT_EQ(peak->ppe_Position, 0);

    DspMarkerEntry* dsp = CreateDspMarkerEntry("test", __LINE__);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(dsp->dme_Status, 0u);
    EXPECT_EQ(dsp->dme_Position, 0u);

    // Read while the three entries are still in use; only one of them is a rubber point, so that
    // pool gains exactly one.
    const int32_t pointsFree = GetPoolFreeCount(POOL_RUBBERPOINT);
    FreeRubberListEntry(point);
    FreePeakPositionEntry(peak);
    FreeDspMarkerEntry(dsp);
    EXPECT_EQ(GetPoolFreeCount(POOL_RUBBERPOINT), pointsFree + 1);
}

// The positions are given out of order with 10 twice. The second 10 ends up before the first, and
// 0xFFFFFFF0 comes last; compared as signed it would be -16 and come first.
TEST_F(ListEntriesTest, DspMarkersStandInPositionOrderNewBeforeEqual) {
    std::vector<DspMarkerEntry*> made;
    for (uint32_t position : {10u, 5u, 10u, 0xFFFFFFF0u, 0u}) {
        DspMarkerEntry* e = CreateDspMarkerEntry("test", __LINE__);
        e->dme_Position = position;
        EXPECT_EQ(InsertDspMarkerSorted(&project, e), 1);
        made.push_back(e);
    }
    std::vector<DspMarkerEntry*> order;
    for (auto* e = CountedListFirst<DspMarkerEntry>(project.pi_DspMarkerList); e; e = CountedListNext(e))
        order.push_back(e);
    // Positions compare unsigned, and a new marker goes before those at its position.
    EXPECT_EQ(order, (std::vector<DspMarkerEntry*>{made[4], made[1], made[2], made[0], made[3]}));
    EXPECT_EQ(project.pi_DspMarkerList.count, 5);

    EXPECT_EQ(InsertDspMarkerSorted(nullptr, made[0]), 0);
    EXPECT_EQ(InsertDspMarkerSorted(&project, nullptr), 0);

    const int32_t free = GetPoolFreeCount(POOL_DSPMARKER);
    // The list and its count are passed separately, and both must come out empty. The function
    // always gives null here, also after freeing five entries.
    EXPECT_EQ(FreeDspMarkerList(&project.pi_DspMarkerList.list, &project.pi_DspMarkerList.count), nullptr);
    EXPECT_EQ(project.pi_DspMarkerList.count, 0);
    EXPECT_EQ(ListFirst(&project.pi_DspMarkerList.list), nullptr);
    EXPECT_EQ(GetPoolFreeCount(POOL_DSPMARKER), free + 5);
}

TEST_F(ListEntriesTest, FreeingACurvesPointsEmptiesIt) {
    RubberCurve curve{};
    CountedListInit(&curve.rc_Points);
    for (int i = 0; i < 4; ++i)
        ListAddTail(&curve.rc_Points.list, &CreateRubberListEntry("test", __LINE__)->rp_Node,
                    &curve.rc_Points.count, 0);
    // Counted after the four points were taken, so the gain of four comes from the release alone.
    const int32_t free = GetPoolFreeCount(POOL_RUBBERPOINT);
    FreeRubberList(&curve);
    EXPECT_EQ(curve.rc_Points.count, 0);
    EXPECT_EQ(ListFirst(&curve.rc_Points.list), nullptr);
    EXPECT_EQ(GetPoolFreeCount(POOL_RUBBERPOINT), free + 4);
    // A null curve is accepted and does nothing that the test would notice.
    FreeRubberList(nullptr);
}

TEST_F(ListEntriesTest, FreeingAnObjectListReleasesTheSamplesUsers) {
    SampleInfo track{}, media{};
    CountedListInit(&track.si_PlayListEntryList);
    // Set by hand to match the two objects linked below, because writing ple_Sample directly
    // counts no user. Each freed object takes one away, so 2 becomes 0 and the project stops being
    // in use.
    media.si_Users = 2;
    ListAddTail(&project.pi_SampleInfoList.list, &media.si_Node, &project.pi_SampleInfoList.count, 0);
    EXPECT_EQ(IsProjectInUse(&project), 1);
    for (int i = 0; i < 2; ++i) {
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        o->ple_Sample = &media;
        ListAddTail(&track.si_PlayListEntryList.list, &o->ple_Node, &track.si_PlayListEntryList.count, 0);
    }
    // Freeing must cope with the null sample: this entry returns to the pool, making three in all,
    // but changes no user count.
    PlayListEntry* title = CreatePlayListEntry("test", __LINE__, 0); // an object without a sample
    ListAddTail(&track.si_PlayListEntryList.list, &title->ple_Node, &track.si_PlayListEntryList.count, 0);

    const int32_t free = GetPoolFreeCount(POOL_PLAYLISTENTRY);
    EXPECT_EQ(FreeObjectList(&track.si_PlayListEntryList.list, &track.si_PlayListEntryList.count), nullptr);
    EXPECT_EQ(track.si_PlayListEntryList.count, 0);
    EXPECT_EQ(ListFirst(&track.si_PlayListEntryList.list), nullptr);
    EXPECT_EQ(media.si_Users, 0);
    EXPECT_EQ(GetPoolFreeCount(POOL_PLAYLISTENTRY), free + 3);
    EXPECT_EQ(IsProjectInUse(&project), 0);
    EXPECT_EQ(IsProjektUsed(&project), 0);
    EXPECT_EQ(IsProjectInUse(nullptr), 0);
}

TEST_F(ListEntriesTest, ShutDownFreesTheRecordList) {
    const int64_t before = GetMemoryTypeBytes(MEMTYPE_SBRECORD);
    for (int32_t size : {24, 100}) {
        // Allocated under the memory type that the test measures, with the size written into the
        // header. The two records add 24 + 100 = 124 bytes, and freeing the list must bring the
        // sum back to where it began.
        auto* r = static_cast<SbRecordHeader*>(CoreAlloc(size, MEMTYPE_SBRECORD));
        r->sr_Size = size;
        ListAddTail(&SampleBase->sb_RecordList.list, &r->sr_Node, &SampleBase->sb_RecordList.count, 0);
    }
    EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_SBRECORD), before + 124);
    FreeSbRecordList();
    EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_SBRECORD), before);
    EXPECT_EQ(SampleBase->sb_RecordList.count, 0);
}

// Runs without the fixture, so no pools exist: a null object has to be turned away with a message
// before any pool is touched.
TEST(PlayListEntryFreeTest, NullObjectIsReportedNotFreed) {
    ShownMessages shown;
    FreePlayListEntry(nullptr);
    EXPECT_TRUE(shown.Contains("No PLE in FreePlayListEntry"));
}

} // namespace
