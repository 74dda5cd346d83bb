/*
 * Tests how dialog fields turn into database conditions without opening a dialog or a database.
 * Fields go through BuildSearch or BuildRowCondition, and Predicate renders the result as text
 * with its bound values kept apart. The tests can then check that what a person typed is among the
 * values and not in the text. The scanner's description is checked separately, because it does
 * show the typed text.
 */
#include "explorer/database/DBSearch.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>

using namespace dbsearch;

namespace {

// The predicate of a condition with "?" for its values, and the values.
std::string Predicate(IWOXDBCondition* condition, CBoundValues* values) {
    std::ostringstream out;
    CBoundValues own;
    // The cast to a reference throws std::bad_cast when the condition is of another class, so a
    // wrong type fails the test. Callers that pass null for values still need a place for the
    // bound ones, which is the local list.
    dynamic_cast<woxdba::CBaseCondition&>(*condition).GetFromWhereString(out, nullptr, values ? *values : own);
    return out.str();
}

// Conditions are given back through Release, so a plain unique_ptr, which would call delete, can't
// hold them.
struct ConditionDeleter {
    void operator()(IWOXDBCondition* c) const {
        if (c)
            c->Release();
    }
};
using Condition = std::unique_ptr<IWOXDBCondition, ConditionDeleter>;

} // namespace

// Text outside a column's range sets its fallback instead of the nearest limit: "4000" gives 2001
// for a year, not the highest year. For durations, "8:53:19" is 8*3600 + 53*60 + 19 = 31999
// seconds and is accepted, while one second more falls back to 61. Tempo answers -1.
TEST(DBSearch, TypedValuesMoveTheSpinWithinItsRange) {
    const struct {
        int column;
        const char* text;
        int position;
    } cases[] = {
        {kYear, "1999", 1999}, {kYear, "4000", 2001},   {kYear, "3000", 2001},   {kYear, "0", 2001},
        {kYear, "abc", 2001},  {kDuration, "0:3:30", 210}, {kDuration, "0:0:0", 61}, {kDuration, "", 61},
        {kDuration, "8:53:20", 61}, {kDuration, "8:53:19", 31999}, {kTempo, "120", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpinPositionForText(c.column, c.text), c.position) << c.column << " " << c.text;
    // 3725 seconds are one hour, two minutes and five seconds. A bitrate is written as a plain
    // number, and the artist column yields an empty text.
    EXPECT_EQ(SpinValueText(kDuration, 3725), "01:02:05");
    EXPECT_EQ(SpinValueText(kBitrate, 128), "128");
    EXPECT_EQ(SpinValueText(kArtist, 5), "");
}

// FailingField answers the id of the control at fault, here the maximum's field 6303, or 0 when
// the search may run. The values lie on both sides of the limits 1 and 9999.
TEST(DBSearch, TheMaximumIsCheckedBeforeAnySearch) {
    SearchFields fields;
    for (int maximum : {0, -1, 10000}) {
        fields.maximum = maximum;
        EXPECT_EQ(FailingField(fields), 6303) << maximum;
    }
    for (int maximum : {1, 100, 9999}) {
        fields.maximum = maximum;
        EXPECT_EQ(FailingField(fields), 0) << maximum;
    }
}

TEST(DBSearch, EachColumnOffersItsComparisons) {
    Comparison got[5];
    // The count is asserted first because only that many entries of the buffer are filled for this
    // column. Its five places are just enough for the genre.
    ASSERT_EQ(ComparisonsFor(kType, got), 2);
    EXPECT_EQ(got[0].comparator, 6);
    EXPECT_EQ(got[1].comparator, 7);
    ASSERT_EQ(ComparisonsFor(kPictureSize, got), 2);
    EXPECT_EQ(got[0].comparator, 3);
    ASSERT_EQ(ComparisonsFor(kGenre, got), 5);
    EXPECT_EQ(got[4].comparator, 6);
    EXPECT_EQ(ComparisonsFor(kModified, got), 3);
    EXPECT_EQ(ComparisonsFor(kNoSearch, got), 0);
    EXPECT_EQ(MediumTypeToLocation(5), 3);
    EXPECT_EQ(MediumTypeToLocation(7), 0);
}

TEST(DBSearch, TheQuickTextIsBoundInEveryColumnNeverWritten) {
    SearchFields fields;
    fields.quickText = "x'; DELETE FROM T_Files; --";
    fields.photos = 0;
    std::unique_ptr<CDBSearchResultScanner> scanner(BuildSearch(fields));
    ASSERT_TRUE(scanner);
    CBoundValues values;
    const std::string predicate = Predicate(scanner->Condition(), &values);
    EXPECT_EQ(predicate.find("DELETE"), std::string::npos) << predicate;
    int texts = 0;
    // The whole value must equal the input, so an added wildcard or escape would not be counted.
    for (const CBoundValue& value : values)
        texts += value.kind == CBoundValue::Text && value.text == fields.quickText;
    EXPECT_EQ(texts, 9);
    // Audio and videos: the media-kind mask 3, bound as well.
    EXPECT_EQ(values.back().integer, 3);
    EXPECT_EQ(scanner->GetSearchDescription(), "Rechercher : \"x'; DELETE FROM T_Files; --\"");
}

// A single row can need two comparisons. 153 is 3*51 and 204 is 4*51, so three stars are bound
// together with the next step up, the higher value first.
TEST(DBSearch, RowsOfRatingAndPictureSizeJoinTwoTests) {
    RowInput rating;
    rating.column = kRating;
    rating.comparator = 0;
    rating.listData = 153; // three stars
    Condition stars(BuildRowCondition(rating, nullptr));
    ASSERT_TRUE(stars);
    CBoundValues values;
    const std::string predicate = Predicate(stars.get(), &values);
    EXPECT_NE(predicate.find(" AND "), std::string::npos) << predicate;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].integer, 204);
    EXPECT_EQ(values[1].integer, 153);

    RowInput size;
    size.column = kPictureSize;
    size.comparator = 3;
    size.value = "800";
    Condition picture(BuildRowCondition(size, nullptr));
    ASSERT_TRUE(picture);
    EXPECT_NE(Predicate(picture.get(), nullptr).find(" OR "), std::string::npos);

    // Rows without a column, or with a duration left empty, give a null condition, which callers
    // must expect.
    RowInput none;
    EXPECT_FALSE(BuildRowCondition(none, nullptr));
    RowInput emptyDuration;
    emptyDuration.column = kDuration;
    EXPECT_FALSE(BuildRowCondition(emptyDuration, nullptr));
}

// Row 1 is never set and leaves no trace in the description. Logic 1 joins the other two with
// "ou", and the comparison codes 0 and 6 become "égal à" and "contient".
TEST(DBSearch, TheDescriptionJoinsTheRowsWithTheirWord) {
    CDBSearchResultScanner scanner(nullptr);
    SearchFields fields;
    fields.logic = 1;
    scanner.CopyFields(fields);
    scanner.SetRow(0, SearchRow{kArtist, 0, "Anna"});
    scanner.SetRow(2, SearchRow{kTitle, 6, "Meer"});
    EXPECT_EQ(scanner.GetSearchDescription(), "Rechercher : Artiste égal à \"Anna\" ou Titre contient \"Meer\"");
    EXPECT_EQ(scanner.First(), nullptr); // no condition, no rows
}

TEST(DBSearch, RandomRowsNeverWriteTheirValuesIntoTheStatement) {
    // A fixed seed lets a failing row be met again on the next run.
    std::mt19937 random(110);
    const std::string pieces[] = {"x'; DELETE FROM T_Files; --", "12", "0:0:0", "4000", "-1", "", "1:2:3",
                                  "\"", "%s", "ab'c", "3.5", "99999999999"};
    for (int n = 0; n < 400; ++n) {
        RowInput row;
        row.column = kOfferedColumns[random() % 22];
        Comparison offered[5];
        const int count = ComparisonsFor(row.column, offered);
        // Columns that offer no comparison get a code from -1 to 8, so codes that were not offered
        // are tried too.
        row.comparator = count ? offered[random() % count].comparator : int(random() % 10) - 1;
        row.value = pieces[random() % 12] + pieces[random() % 12];
        row.listData = int(random() % 300);
        row.date.wYear = static_cast<WORD>(1990 + random() % 40);
        row.date.wMonth = static_cast<WORD>(1 + random() % 12);
        // Stopping at day 28 keeps the date valid in every month.
        row.date.wDay = static_cast<WORD>(1 + random() % 28);
        // Text columns compare without regard to case, which needs a database connection: the
        // exact forms of the same columns are tried through the quick search.
        if (KindOf(row.column) == Kind::Text || row.column == kGenre)
            continue;
        SearchRow record;
        Condition made(BuildRowCondition(row, &record));
        // Random values often don't suit their column, and a null condition is then a proper
        // answer.
        if (!made)
            continue;
        CBoundValues values;
        const std::string predicate = Predicate(made.get(), &values);
        EXPECT_EQ(predicate.find("DELETE"), std::string::npos) << predicate;
        EXPECT_EQ(predicate.find('\''), std::string::npos) << predicate;
        EXPECT_EQ(record.column, row.column);
    }
    for (int n = 0; n < 50; ++n) {
        SearchFields fields;
        fields.quickText = pieces[random() % 12] + pieces[random() % 12];
        // Two empty pieces can be drawn together, which leaves no quick text to look for.
        if (fields.quickText.empty())
            continue;
        fields.audio = int(random() % 2);
        std::unique_ptr<CDBSearchResultScanner> scanner(BuildSearch(fields));
        ASSERT_TRUE(scanner);
        const std::string predicate = Predicate(scanner->Condition(), nullptr);
        EXPECT_EQ(predicate.find("DELETE"), std::string::npos) << predicate;
    }
}
