// The select list, the names and the joins a column set writes.
#include "ColCollection.h"
#include "DBErrors.h"
#include "SchemaCatalogue.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace woxdbcol;

const std::string kDir = " LEFT JOIN T_Directory ON T_Directory.C_DirectoryID=C_RefDirectoryID ";
const std::string kVol = " LEFT JOIN T_Volume ON T_Volume.C_VolumeID=C_RefVolumeID ";

TEST(ColCollection, SelectListsNamesAndJoins) {
    struct Case {
        CWOXDBCol columns;
        int statistic;
        const char* select;
        std::string joins;
    } cases[] = {
        {NoColumns, 0, "", ""},
        {NoColumns, 5, "", ""}, // nothing to write, so nothing to refuse
        {C_FileID | C_Filename | C_Directory, 0, "C_FileID,C_Filename,C_Directory",
         " LEFT JOIN T_Filename ON T_Filename.C_FilenameID=C_RefFilenameID " + kDir},
        {C_FileID | C_Filename | C_Directory, 3, "MAX(C_FileID),MAX(C_Filename),MAX(C_Directory)",
         " LEFT JOIN T_Filename ON T_Filename.C_FilenameID=C_RefFilenameID " + kDir},
        {C_Filesize, 1, "SUM(C_Filesize)", ""},
        {C_Filesize | C_Tempo, 4, "AVG(C_Filesize),AVG(C_Tempo)", " LEFT JOIN T_StreamInfo ON T_StreamInfo.C_RefFileID=C_FileID"},
        {TempoAsInt | C_Tempo, 2, "MIN(C_Tempo),MIN(CAST(C_Tempo AS INT))", " LEFT JOIN T_StreamInfo ON T_StreamInfo.C_RefFileID=C_FileID"},
        // The volume is reached through the folder: its join comes second, whatever the order of bits.
        {C_VolumeName, 0, "C_VolumeName", kDir + kVol},
        {C_Directory | C_VolumeName | C_VolumeSerial | C_RefVolumeID, 0,
         "C_Directory,C_VolumeName,C_VolumeSerial,C_RefVolumeID", kDir + kVol},
        // The computed year has no join of its own.
        {C_Year | C_FileID, 0, "C_FileID,C_Year", ""},
        // Group tables come with their own columns only.
        {C_SPInstrGroup, 0, "C_SPInstrGroup",
         " LEFT JOIN T_SPInstrGroup ON T_SPInstrGroup.C_SPInstrGroupID=C_RefSPInstrGroupID "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        const CColCollection set(c.columns);
        std::ostringstream select, names, joins;
        set.GetColumnString(select, c.statistic);
        set.GetColumnNames(names);
        set.GetJoinString(joins);
        EXPECT_EQ(select.str(), c.select);
        EXPECT_EQ(joins.str(), c.joins);
        std::ostringstream plain;
        set.GetColumnString(plain, 0);
        EXPECT_EQ(names.str(), plain.str());
    }
}

TEST(ColCollection, OneJoinedSetAcrossCallsWritesEachClauseOnce) {
    CJoinedSet joined;
    std::ostringstream first, second, third;
    CColCollection(C_Directory).GetJoinString(first, &joined);
    CColCollection(C_VolumeName).GetJoinString(second, &joined);
    CColCollection(C_Directory | C_Drive).GetJoinString(third, &joined);
    EXPECT_EQ(first.str(), kDir);
    EXPECT_EQ(second.str(), kVol);
    EXPECT_EQ(third.str(), "");
    // Without a shared set every call stands alone.
    std::ostringstream alone;
    CColCollection(C_Drive).GetJoinString(alone);
    EXPECT_EQ(alone.str(), kDir + kVol);
}

TEST(ColCollection, UnknownColumnsAndStatisticsFail) {
    auto failure = [](auto&& call) -> std::pair<int, std::string> {
        try {
            call();
        } catch (const IBPP::Exception& e) {
            EXPECT_STREQ(e.Origin(), "CColCollection::GetColumnString");
            EXPECT_EQ(e.SqlCode(), DB_SELF_GENERATED_SQL_ERR);
            return {e.EngineCode(), e.ErrorMessage()};
        }
        return {0, "no failure"};
    };
    const std::pair<int, std::string> unknown{dbresult::General, "Fatal error: could not get column for Flag"};
    for (size_t bit : {8u, 46u}) {
        const CColCollection set(C_FileID | CWOXDBCol(bit));
        std::ostringstream out;
        EXPECT_EQ(failure([&] { set.GetColumnString(out, 0); }), unknown);
        EXPECT_EQ(out.str(), "C_FileID"); // what was written stays
        EXPECT_EQ(failure([&] { set.GetColumnNames(out); }), unknown);
        EXPECT_EQ(failure([&] { set.GetJoinString(out); }), unknown);
    }
    std::ostringstream out;
    const std::pair<int, std::string> badStat{dbresult::BadValue, "unknown stat type"};
    EXPECT_EQ(failure([&] { CColCollection(C_FileID).GetColumnString(out, 5); }), badStat);
    EXPECT_EQ(failure([&] { CColCollection(C_FileID).GetColumnString(out, -1); }), badStat);
    EXPECT_EQ(out.str(), "");
}

} // namespace
