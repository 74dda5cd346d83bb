// Column identifiers and the catalogue's column map.
#include "ColumnIds.h"
#include "SchemaCatalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

using namespace woxdbcol;

TEST(ColumnIds, PositionsRanksAndText) {
    const CWOXDBCol three = C_FileID | C_Filename | C_Directory;
    // An absent column answers -1, so the result must be tested before it is used as an index.
    EXPECT_EQ(three.GetPosition(C_Filename), 2);
    EXPECT_EQ((C_FileID | C_Directory).GetPosition(C_Filename), -1);
    EXPECT_EQ((C_FileID | C_Directory | C_VolumeSerial).GetPosition(C_Directory | C_VolumeSerial), 2);
    EXPECT_EQ(PathColumns.HashKey(), 1u);
    EXPECT_EQ(NoColumns.HashKey(), 0u);
    EXPECT_EQ(C_LocAudioID.HashKey(), 67u);
    std::ostringstream text;
    // The text has 68 digits with the highest position first, so position 0 comes out as 67 zeros
    // and a final 1.
    text << C_FileID;
    EXPECT_EQ(text.str(), std::string(67, '0') + "1");
    // Valid positions run from 0 to 67. Both the constructor and test() throw at 68, the first one
    // past the end.
    EXPECT_THROW(CWOXDBCol(68), std::out_of_range);
    EXPECT_THROW((void)C_FileID.test(68), std::out_of_range);
    EXPECT_TRUE(ResolutionColumns.CompareElements(C_HRes | C_VRes));
}

TEST(ColumnIds, TheCatalogueKnowsEverySelectableColumn) {
    EXPECT_TRUE(woxdba::AreColumnsKnown(PathColumns));
    EXPECT_TRUE(woxdba::AreColumnsKnown(NoColumns));
    EXPECT_FALSE(woxdba::AreColumnsKnown(CategoryNameColumn));
    // One unknown member makes the whole set unknown, although C_FileID alone has a column. The
    // empty set above passes because nothing in it can be unknown.
    EXPECT_FALSE(woxdba::AreColumnsKnown(C_FileID | CWOXDBCol(8)));
    // The lookup is for a single column: a set of two gives null even though each of the two is in
    // the catalogue.
    EXPECT_EQ(woxdba::FindColumn(ResolutionColumns), nullptr);
    struct Case {
        const CWOXDBCol* id;
        const char* name;
        const char* type;
    } cases[] = {{&C_Filename, "C_Filename", "VARCHAR(252)"}, {&C_Year, "C_Year", "INT"},
                 {&TempoAsInt, "CAST(C_Tempo AS INT)", "INT"},  {&C_CatAssignCount, "C_CatAssignCount", "SMALLINT"},
                 {&C_LocAudioID, "C_LocAudioID", "BIGINT"},      {&C_User, "C_User", "VARCHAR(250)"}};
    for (const Case& c : cases) {
        // A null result has to end the test here, since the next lines read through the pointer.
        const woxdba::ColumnDef* def = woxdba::FindColumn(*c.id);
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_STREQ(def->name, c.name);
        EXPECT_STREQ(def->type, c.type);
    }
    // The clause that brings each column's table into a query on T_Files.
    EXPECT_EQ(woxdba::FindColumn(C_Filename)->join, woxdba::kJoinTFilename);
    // These checks compare pointers, not characters, so the columns must share the very same
    // clause constant.
    EXPECT_EQ(woxdba::FindColumn(C_VolumeSerial)->join, woxdba::kJoinTVolume);
    EXPECT_EQ(woxdba::FindColumn(C_RefVolumeID)->join, woxdba::kJoinTDirectory);
    EXPECT_EQ(woxdba::FindColumn(C_HRes)->join, woxdba::FindColumn(C_VRes)->join);
    EXPECT_EQ(woxdba::FindColumn(C_Year)->join, nullptr);
    // An empty clause is not the same as the null one of C_Year: empty text can be appended to a
    // statement, a null pointer cannot.
    EXPECT_STREQ(woxdba::FindColumn(C_FileID)->join, "");
    EXPECT_EQ(woxdba::FindColumn(TempoAsInt)->join, woxdba::kJoinTStreamInfo);
    EXPECT_EQ(woxdba::FindColumn(C_CatAssignCount)->join, woxdba::kJoinVTCatAssignCount);
    // Every position but 8 and the category name has its column.
    for (size_t p = 0; p < 68; ++p)
        EXPECT_EQ(woxdba::FindColumn(CWOXDBCol(p)) != nullptr, p != 8 && p != 46) << p;
}

} // namespace
