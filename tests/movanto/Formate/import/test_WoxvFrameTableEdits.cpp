// The frame table as the writer grows and trims it: appends that refuse unset values, inserts and
// removals at the edges, and the per-frame room a reader of the version-0 table needs.
#include "Formate/import/WOXVFileInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int64_t> Positions(const CWOXVFrameTable& t) {
    std::vector<int64_t> p;
    for (const auto& e : t.video)
        p.push_back(e.position);
    return p;
}

} // namespace

TEST(WoxvFrameTableEdits, AppendsRefuseUnsetValues) {
    CWOXVFrameTable t;
    EXPECT_TRUE(t.AppendVideoEntry(100, 50));
    EXPECT_TRUE(t.AppendVideoEntry(100, 0)); // a dropped frame
    EXPECT_FALSE(t.AppendVideoEntry(-1, 50));
    EXPECT_FALSE(t.AppendVideoEntry(200, 0xFFFFFFFFu));
    EXPECT_EQ(t.NumVideoFrames(), 2);
    EXPECT_GE(t.video.capacity(), 1000u);

    struct Case {
        int64_t position;
        uint32_t size;
        int64_t start;
        uint32_t count;
        bool taken;
    };
    const Case cases[] = {{300, 80, 0, 1920, true},  {-5, 80, 0, 1920, false}, {400, 0, 1920, 1920, false},
                          {400, 0xFFFFFFFFu, 1920, 1920, false}, {400, 80, -1, 1920, false},
                          {400, 80, 1920, 0xFFFFFFFFu, false}};
    for (const Case& k : cases)
        EXPECT_EQ(t.AppendAudioEntry(k.position, k.size, k.start, k.count), k.taken) << k.position;
    EXPECT_EQ(t.NumAudioFrames(), 1);
}

TEST(WoxvFrameTableEdits, InsertsAndRemovalsAtTheEdges) {
    CWOXVFrameTable t;
    for (int64_t p : {10, 20, 30})
        t.AppendVideoEntry(p, 10);
    EXPECT_TRUE(t.InsertVideoEntries(0, {{1, 5}, {2, 5}}));
    EXPECT_TRUE(t.InsertVideoEntries(t.NumVideoFrames(), {{40, 10}}));
    EXPECT_FALSE(t.InsertVideoEntries(t.NumVideoFrames() + 1, {{50, 10}}));
    EXPECT_FALSE(t.InsertVideoEntries(-1, {{50, 10}}));
    EXPECT_EQ(Positions(t), (std::vector<int64_t>{1, 2, 10, 20, 30, 40}));

    EXPECT_TRUE(t.RemoveVideoEntries(1, 2));
    EXPECT_EQ(Positions(t), (std::vector<int64_t>{1, 20, 30, 40}));
    EXPECT_TRUE(t.RemoveVideoEntries(2, 100)); // clamped to the end
    EXPECT_EQ(Positions(t), (std::vector<int64_t>{1, 20}));
    EXPECT_TRUE(t.RemoveVideoEntries(2, 1)); // at the end: nothing to remove
    EXPECT_FALSE(t.RemoveVideoEntries(3, 1));
    EXPECT_EQ(t.NumVideoFrames(), 2);

    t.AppendAudioEntry(100, 40, 0, 10);
    t.AppendAudioEntry(140, 40, 10, 10);
    EXPECT_TRUE(t.RemoveAudioEntries(0, 1));
    ASSERT_EQ(t.NumAudioFrames(), 1);
    EXPECT_EQ(t.audio[0].startSample, 10);
    EXPECT_FALSE(t.RemoveAudioEntries(2, 1));
}

TEST(WoxvFrameTableEdits, VersionZeroRoomCoversTheAudioBetweenFrames) {
    struct Case {
        std::vector<WOXVVideoEntry> video;
        uint32_t room;
    };
    const Case cases[] = {
        {{}, 0},
        {{{100, 40}}, 40},
        // Audio written after a frame widens its extent: 100 -> 300.
        {{{100, 40}, {300, 40}, {350, 20}}, 200},
        // A last frame that was dropped counts to the end of the frame it repeats.
        {{{100, 40}, {150, 90}, {150, 0}}, 90},
        // Wider than 32 bits.
        {{{0, 40}, {int64_t(1) << 33, 40}}, 0},
    };
    for (const Case& k : cases) {
        CWOXVFrameTable t;
        t.video = k.video;
        EXPECT_EQ(t.MaxVideoFrameSizeVersion0(), k.room) << k.video.size();
    }
}
