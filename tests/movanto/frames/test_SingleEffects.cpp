// The single-effect table: lookups, defaults, and a text for every named row.
#include "frames/SingleEffects.h"

#include <resources/strings.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

// The checks run straight on the static table, with no fixture or setup. The first test goes from
// an effect number through FindSFXInfoIndex to a row and its text; the second walks the table by
// position, so it depends on the seven group rows standing before all the others.
TEST(SingleEffects, LookupsGiveTheFirstRowOfAnEffect) {
    struct Case {
        int32_t effect, index, name, defval;
        const char* text;
    };
    const Case cases[] = {
        {200, 0, 1807, 0, "Taille/Position"},
        {36, -2, 1850, 0, "Arc-en-ciel"},
        {30, -2, 1844, -32768, "Quantisation faible"},
        {8, -2, 1819, -26215, "Zoom"},
        {108, 84, 7481, 65535, nullptr},
        {28, -1, 0, 0, nullptr},
        {60, -1, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        const int32_t index = FindSFXInfoIndex(c.effect);
        SCOPED_TRACE(c.effect);
        // An index of -2 leaves the position open: effect 36 only has to be found, while effect
        // 200 must be in row 0.
        if (c.index != -2)
            EXPECT_EQ(index, c.index);
        // Effects 28 and 60 have no row, and -1 must not be used as an index below.
        if (c.index == -1)
            continue;
        ASSERT_GE(index, 0);
        EXPECT_EQ(sfxInfo[index].name, c.name);
        EXPECT_EQ(sfxInfo[index].defval, c.defval);
        if (c.text)
            EXPECT_STREQ(movanto_resources::FindString(static_cast<unsigned>(c.name)), c.text);
    }
}

TEST(SingleEffects, RowsBelongToTheirGroupsAndEveryNameHasAText) {
    ASSERT_EQ(SFXInfoCount(), 85);
    std::set<int32_t> groups;
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(sfxInfo[i].parent, -1);
        groups.insert(sfxInfo[i].id);
    }
    for (int32_t i = 7; i < SFXInfoCount(); ++i) {
        const SFXInfoRow& row = sfxInfo[i];
        EXPECT_TRUE(groups.count(row.parent)) << row.id;
        EXPECT_GE(row.id, 0);
        EXPECT_LE(row.id, 118);
        // A name of -1 marks a row without a text, so there is nothing to look up.
        if (row.name != -1) {
            const char* text = movanto_resources::FindString(static_cast<unsigned>(row.name));
            ASSERT_NE(text, nullptr) << row.name;
            EXPECT_GT(std::string(text).size(), 0u) << row.name;
        }
    }
}
