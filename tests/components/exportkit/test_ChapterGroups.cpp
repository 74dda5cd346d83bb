#include "exportkit/ChapterGroups.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The frames of 0 .. frames-1 the plan opens a group on.
std::vector<int64_t> Groups(ChapterGroupPlan plan, int64_t frames) {
    std::vector<int64_t> starts;
    for (int64_t f = 0; f < frames; ++f)
        if (plan.StartsGroup(f))
            starts.push_back(f);
    return starts;
}

bool Has(const std::vector<int64_t>& v, int64_t x) {
    for (int64_t e : v)
        if (e == x)
            return true;
    return false;
}

} // namespace

// Every chapter opens a group; no group runs longer than the longest; a chapter that is far enough
// from the one before has no group starting within the shortest unit before it, so the DVD muxer
// opens a unit on the chapter's frame.
TEST(ChapterGroups, ChaptersOpenGroupsThatStartTheirOwnUnit) {
    struct Case {
        const char* what;
        std::vector<int64_t> chapters;
    } cases[] = {{"5 s and 15 s at 25 frames/s", {125, 375}},
                 {"a chapter just after a group would be due", {16}},
                 {"a chapter just before one would be due", {29}},
                 {"chapters a unit apart", {100, 110, 120}},
                 {"unordered and repeated", {300, 50, 300}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int64_t> groups = Groups(ChapterGroupPlan(c.chapters, 15, 10), 500);
        ASSERT_FALSE(groups.empty());
        EXPECT_EQ(groups.front(), 0);
        for (size_t i = 1; i < groups.size(); ++i)
            EXPECT_LE(groups[i] - groups[i - 1], 15) << groups[i];
        EXPECT_LE(500 - groups.back(), 15);
        for (int64_t chapter : c.chapters) {
            EXPECT_TRUE(Has(groups, chapter)) << chapter;
            // The last group that started a unit before the chapter lies 10 frames back at least.
            int64_t unit = 0;
            for (int64_t g : groups)
                if (g < chapter && g - unit >= 10)
                    unit = g;
            bool earlierChapterClose = false;
            for (int64_t other : c.chapters)
                earlierChapterClose |= other < chapter && chapter - other < 10;
            if (!earlierChapterClose) {
                EXPECT_GE(chapter - unit, 10) << chapter;
            }
        }
    }
}

// Without chapters the plan opens no group: the encoder keeps its own rhythm (and its stream).
TEST(ChapterGroups, NoChaptersLeaveTheEncodersGroups) {
    ChapterGroupPlan plan({}, 15, 10);
    EXPECT_TRUE(plan.Empty());
    EXPECT_TRUE(Groups(plan, 100).empty());
    ChapterGroupPlan startOnly({0, -3}, 15, 10);
    EXPECT_TRUE(startOnly.Empty());
}
