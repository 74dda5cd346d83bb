// Rows of the cleaning result list: the size column, the row's remark questions.
#include "dialogs/CleaningResultItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// An entry whose size the test chooses.
class SizedEntry : public CDelFileBase {
public:
    // The size is handed back as given, so no file is needed and even -1, an unknown size, can be
    // tried.
    SizedEntry(const char* path, int64_t size, int flags) : CDelFileBase(path, 0), m_size(size) {
        SetFlags(flags);
    }
    int64_t GetSize() const override { return m_size; }

private:
    int64_t m_size;
};

} // namespace

// The negative rows watch the sign: -123456 has six digits, and counting the minus as a seventh
// would give "-.123.456". INT64_MAX covers the longest positive value.
TEST(CleaningResultItem, ThousandsDotsTable) {
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1.000"},
                 {1234567, "1.234.567"},
                 {123456, "123.456"},
                 {-123456, "-123.456"},
                 {-1234, "-1.234"},
                 {INT64_MAX, "9.223.372.036.854.775.807"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatWithThousandsDots(c.value), c.text) << c.value;
}

// Zero is a known size and is shown; -1 is not. Columns 0 and 1 refuse even a known size, since
// the path comes from GetText.
TEST(CleaningResultItem, SizeColumnOnlyForKnownSizes) {
    const struct {
        int64_t size;
        int column;
        BOOL shown;
        const char* text;
    } cases[] = {{1234567, 2, TRUE, "1.234.567"},
                 {0, 2, TRUE, "0"},
                 {-1, 2, FALSE, ""},
                 {1234567, 1, FALSE, ""},
                 {1234567, 0, FALSE, ""}};
    for (const auto& c : cases) {
        SizedEntry entry("/films/Clip.MPG", c.size, 0);
        CHDCleaningWOXTLCItem item(&entry);
        // Zeroed so that a refused call, which must write nothing, compares equal to "".
        char buffer[32] = {};
        EXPECT_EQ(item.GetColumnText(c.column, buffer, sizeof buffer), c.shown) << c.size << " " << c.column;
        EXPECT_STREQ(buffer, c.text);
    }
    SizedEntry entry("/films/Clip.MPG", 1234567, 0);
    CHDCleaningWOXTLCItem item(&entry);
    // Five bytes hold four characters and the terminator: "1.234.567" is cut to "1.23" and the
    // call still reports TRUE.
    char small[5];
    ASSERT_TRUE(item.GetColumnText(2, small, sizeof small));
    EXPECT_STREQ(small, "1.23");
    std::string text;
    item.GetText(&text);
    EXPECT_EQ(text, "/films/Clip.MPG");
    EXPECT_EQ(item.GetColumnFormat(2), static_cast<UINT>(DT_RIGHT));
    EXPECT_EQ(item.GetColumnFormat(1), 0u);
    EXPECT_FALSE(item.MayHaveChildren());
    // A row can be expanded once a dependent is announced, before any child row exists.
    item.AddDependent();
    EXPECT_TRUE(item.MayHaveChildren());
    CHDCleaningWOXTLCItem empty(nullptr);
    char buffer[8] = {};
    EXPECT_FALSE(empty.GetColumnText(2, buffer, sizeof buffer));
    EXPECT_FALSE(empty.DrawPicture(nullptr, 0, 0, 10, 10, 0, nullptr));
}

TEST(CleaningResultItem, RemarkQuestionsTable) {
    SizedEntry kept("/films/Vacances.OVZ", 10, HDC_FLAG_KEPT);
    SizedEntry gone("/films/Ancien.OVZ", 10, 0);
    SizedEntry inUse("/films/Ouvert.OVZ", 10, HDC_FLAG_IN_USE);
    SizedEntry usedByKept("/films/Clip.HDP", 10, 0);
    // The one that goes is added first, so the answer must come from looking past the first user
    // to the kept one.
    usedByKept.AddUser(&gone);
    usedByKept.AddUser(&kept);
    SizedEntry usedByGone("/films/Autre.HDP", 10, 0);
    usedByGone.AddUser(&gone);
    CHDCleaningWOXTLCItem withoutEntry(nullptr);
    // The columns after the row are the expected answers of the four questions, in the order they
    // are asked below.
    const struct {
        const char* what;
        CHDCleaningWOXTLCItem* item;
        BOOL noRemarks, hasRemarks, inUse, usedByKept;
    } cases[] = {
        {"no item", nullptr, TRUE, FALSE, FALSE, FALSE},
        {"no entry", &withoutEntry, TRUE, FALSE, FALSE, FALSE},
        {"in use", new CHDCleaningWOXTLCItem(&inUse), FALSE, TRUE, TRUE, FALSE},
        {"used by a kept project", new CHDCleaningWOXTLCItem(&usedByKept), FALSE, TRUE, FALSE, TRUE},
        {"used by one that goes", new CHDCleaningWOXTLCItem(&usedByGone), TRUE, FALSE, FALSE, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HasNoRemarks(c.item), c.noRemarks);
        EXPECT_EQ(ItemHasRemarks(c.item), c.hasRemarks);
        EXPECT_EQ(IsInUse(c.item), c.inUse);
        EXPECT_EQ(IsUsedByKeptFile(c.item), c.usedByKept);
        // The rows made with new in the table are deleted here; withoutEntry lives on the stack
        // and must be left alone. Deleting the null row does nothing.
        if (c.item != &withoutEntry)
            delete c.item;
    }
}
