// The tables of the media database in the order they are created; each column in the order of
// its table's CREATE TABLE statement.
#include "SchemaCatalogue.h"

#include <strings.h>

namespace woxdba {

// The clauses that bring a column's table into a query on T_Files, each written once per query.
const char* const kJoinTFiles = "";
// A LEFT JOIN keeps a T_Files row in the result when its reference is null or unmatched, and the
// joined columns then read as null. Every clause starts with a space so that several can be
// appended to one query without a separator.
const char* const kJoinTFilename = " LEFT JOIN T_Filename ON T_Filename.C_FilenameID=C_RefFilenameID ";
const char* const kJoinTDirectory = " LEFT JOIN T_Directory ON T_Directory.C_DirectoryID=C_RefDirectoryID ";
// C_RefVolumeID is a column of T_Directory and not of T_Files, so this clause works only in a
// query where kJoinTDirectory comes before it.
const char* const kJoinTVolume = " LEFT JOIN T_Volume ON T_Volume.C_VolumeID=C_RefVolumeID ";
const char* const kJoinTExtension = " LEFT JOIN T_Extension ON T_Extension.C_ExtensionID=C_RefExtensionID ";
const char* const kJoinTAlbum = " LEFT JOIN T_Album ON T_Album.C_AlbumID=C_RefAlbumID ";
const char* const kJoinTGenre = " LEFT JOIN T_Genre ON T_Genre.C_GenreID=C_RefGenreID ";
const char* const kJoinTArtist = " LEFT JOIN T_Artist ON T_Artist.C_ArtistID=C_RefArtistID ";
// C_RefFileID has to be qualified because several joined tables have a column of that name, while
// C_FileID belongs to T_Files alone. The different spelling of the table name does no harm, as
// unquoted SQL identifiers ignore case.
const char* const kJoinTBackupInfo = " LEFT JOIN T_backupinfo ON C_FileID=t_backupinfo.C_RefFileID";
const char* const kJoinTVisualInfo = " LEFT JOIN T_VisualInfo ON T_VisualInfo.C_RefFileID=C_FileID";
const char* const kJoinTStreamInfo = " LEFT JOIN T_StreamInfo ON T_StreamInfo.C_RefFileID=C_FileID";
const char* const kJoinTUser = " LEFT JOIN T_User ON T_User.C_UserID=C_RefUserID";
// Joins a view instead of a table, so the view must exist in the database before a query can ask
// for the assignment count.
const char* const kJoinVTCatAssignCount = " LEFT JOIN VT_CatAssignCount ON VT_CatAssignCount.C_RefFileID=C_FileID";
const char* const kJoinTSPInstr = " LEFT JOIN T_SPInstr ON T_SPInstr.C_SPInstrID=C_RefSPInstrID ";
// C_RefSPInstrGroupID lives in T_SPInstr, so kJoinTSPInstr has to stand before this clause. The
// style group clause below depends on kJoinTSPStyle in the same way.
const char* const kJoinTSPInstrGroup = " LEFT JOIN T_SPInstrGroup ON T_SPInstrGroup.C_SPInstrGroupID=C_RefSPInstrGroupID ";
const char* const kJoinTSPStyle = " LEFT JOIN T_SPStyle ON T_SPStyle.C_SPStyleID=C_RefSPStyleID ";
const char* const kJoinTSPStyleGroup = " LEFT JOIN T_SPStyleGroup ON T_SPStyleGroup.C_SPStyleGroupID=C_RefSPStyleGroupID ";

namespace {
// The number before the join is the column's position in a CWOXDBCol set and has to be unique
// across the tables. C_Year is computed by an integer division that drops the low fourteen digits,
// so a C_MediaCreationTm of 202403151230450000 gives 2024. It is also the one column with a null
// join, so a caller must test the pointer before using it as text.
const ColumnDef kT_Files[] = {
    {"C_FileID", "INT", true, nullptr, nullptr, 0, 0, kJoinTFiles},
    {"C_RefFilenameID", "INT", true, nullptr, nullptr, 0, 33, kJoinTFiles},
    {"C_RefDirectoryID", "INT", true, nullptr, nullptr, 0, 34, kJoinTFiles},
    {"C_LastWriteTime", "BIGINT", true, nullptr, nullptr, 0, 21, kJoinTFiles},
    {"C_LastDBWriteTime", "TIMESTAMP", false, nullptr, nullptr, 0, 43, kJoinTFiles},
    {"C_CreationTime", "BIGINT", false, nullptr, nullptr, 0, 22, kJoinTFiles},
    {"C_UsageCounter", "INT", false, "0", nullptr, 0, 28, kJoinTFiles},
    {"C_Filesize", "BIGINT", false, nullptr, nullptr, 0, 9, kJoinTFiles},
    {"C_RefExtensionID", "SMALLINT", true, nullptr, nullptr, 0, 42, kJoinTFiles},
    {"C_FACFlags", "INT", false, nullptr, nullptr, 0, 38, kJoinTFiles},
    {"C_FileFlags", "INT", true, nullptr, nullptr, 0, 37, kJoinTFiles},
    {"C_Title", "VARCHAR(250)", false, nullptr, nullptr, 0, 10, kJoinTFiles},
    {"C_RefGenreID", "INT", false, nullptr, nullptr, 0, 40, kJoinTFiles},
    {"C_RefArtistID", "INT", false, nullptr, nullptr, 0, 39, kJoinTFiles},
    {"C_RefAlbumID", "INT", false, nullptr, nullptr, 0, 41, kJoinTFiles},
    {"C_Comment", "VARCHAR(1024)", false, nullptr, nullptr, 0, 15, kJoinTFiles},
    {"C_MediaCreationTm", "BIGINT", false, nullptr, nullptr, 0, 14, kJoinTFiles},
    {"C_Year", "INT", false, nullptr, "C_MediaCreationTm/100000000000000", 0, 36, nullptr},
    {"C_TrackNr", "SMALLINT", false, nullptr, nullptr, 0, 27, kJoinTFiles},
    {"C_UserSort", "SMALLINT", false, nullptr, nullptr, 0, 44, kJoinTFiles},
    {"C_RefUserID", "SMALLINT", false, nullptr, nullptr, 0, 50, kJoinTFiles},
    {"C_UserRating", "SMALLINT", false, nullptr, nullptr, 0, 54, kJoinTFiles},
    {"C_MetaDataSource", "SMALLINT", false, nullptr, nullptr, 0, 55, kJoinTFiles},
    {"C_RefSPInstrID", "INT", false, nullptr, nullptr, 0, 60, kJoinTFiles},
    {"C_RefSPStyleID", "INT", false, nullptr, nullptr, 0, 62, kJoinTFiles},
    {"C_LocAudioID", "BIGINT", false, nullptr, nullptr, 0, 67, kJoinTFiles},
};
// The key has position -1 because the same number can be read from T_Files as C_RefFilenameID,
// position 33, without a join. The other lookup tables leave out their keys in the same way.
const ColumnDef kT_Filename[] = {
    {"C_FilenameID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_Filename", "VARCHAR(252)", true, nullptr, nullptr, 1, 1, kJoinTFilename},
};
// C_RefVolumeID is selectable here with the directory join alone; the volume join is needed only
// for the columns of T_Volume itself.
const ColumnDef kT_Directory[] = {
    {"C_DirectoryID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_Directory", "VARCHAR(252)", true, nullptr, nullptr, 1, 2, kJoinTDirectory},
    {"C_RefVolumeID", "INT", true, nullptr, nullptr, 0, 35, kJoinTDirectory},
    {"C_DirectoryType", "INT", false, nullptr, nullptr, 0, 29, kJoinTDirectory},
    {"C_DirectoryFlags", "INT", false, nullptr, nullptr, 0, 45, kJoinTDirectory},
    {"C_RefParentDirID", "INT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_FolderCreationTm", "BIGINT", false, nullptr, nullptr, 0, 66, kJoinTDirectory},
    {"C_RefDirUserID", "SMALLINT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
};
// C_UniqueVolume may not be null, yet an insert need not supply it: the triggers on T_Volume build
// it from C_Location and the serial number or drive. It has no position, so the name lookup does
// not find it.
const ColumnDef kT_Volume[] = {
    {"C_VolumeID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_VolumeName", "VARCHAR(250)", false, nullptr, nullptr, 1, 4, kJoinTVolume},
    {"C_VolumeSerial", "INT", false, nullptr, nullptr, 0, 5, kJoinTVolume},
    {"C_FilesystemName", "VARCHAR(250)", false, nullptr, nullptr, 1, 6, kJoinTVolume},
    {"C_Location", "INT", true, nullptr, nullptr, 0, 48, kJoinTVolume},
    {"C_Drive", "VARCHAR(250)", false, nullptr, nullptr, 1, 3, kJoinTVolume},
    {"C_UniqueVolume", "VARCHAR(250)", true, nullptr, nullptr, 1, -1, kJoinTVolume},
};
// The key is a SMALLINT like C_RefExtensionID in T_Files; the two types have to be changed
// together.
const ColumnDef kT_Extension[] = {
    {"C_ExtensionID", "SMALLINT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_Extension", "VARCHAR(32)", false, nullptr, nullptr, 1, 7, kJoinTExtension},
    {"C_ExtensionFlags", "INT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_MediatypeFlags", "INT", false, nullptr, nullptr, 0, 52, kJoinTExtension},
};
const ColumnDef kT_Album[] = {
    {"C_AlbumID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_Album", "VARCHAR(250)", true, nullptr, nullptr, 0, 13, kJoinTAlbum},
};
const ColumnDef kT_Genre[] = {
    {"C_GenreID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_Genre", "VARCHAR(250)", true, nullptr, nullptr, 0, 11, kJoinTGenre},
};
const ColumnDef kT_Artist[] = {
    {"C_ArtistID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_Artist", "VARCHAR(250)", true, nullptr, nullptr, 0, 12, kJoinTArtist},
};
// None of these columns has a position, so categories cannot be selected through a column set.
// C_CategoryID is overwritten by the insert trigger, so a value given by the inserting statement
// is lost.
const ColumnDef kT_Category[] = {
    {"C_CategoryID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_Category", "VARCHAR(180)", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_ParentID", "INT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_CategoryIcon", "BLOB SEGMENT SIZE 80", false, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_CategoryFlags", "INT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
};
// Links files and categories, many to many. The optional description reference points into
// T_CatAssignDesc, whose row a trigger deletes once no assignment refers to it.
const ColumnDef kT_CatAssign[] = {
    {"C_RefCategoryID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_RefFileID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_RefCatAssignDescID", "INT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
};
// C_FilenameID and C_DirectoryID have the same names as the keys of T_Filename and T_Directory, so
// a query that joins those tables as well must qualify them. C_BackupTime is the one column with a
// position.
const ColumnDef kT_BackupInfo[] = {
    {"C_RefFileID", "INT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_BackupFile", "INT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_FilenameID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_DirectoryID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_BackupTime", "BIGINT", false, nullptr, nullptr, 0, 47, kJoinTBackupInfo},
};
const ColumnDef kT_VisualInfo[] = {
    {"C_RefFileID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_HRes", "INT", false, nullptr, nullptr, 0, 30, kJoinTVisualInfo},
    {"C_VRes", "INT", false, nullptr, nullptr, 0, 31, kJoinTVisualInfo},
    {"C_AspectRatio", "FLOAT", false, nullptr, nullptr, 0, 32, kJoinTVisualInfo},
    {"C_JpxLastWrite", "BIGINT", false, nullptr, nullptr, 0, 49, kJoinTVisualInfo},
};
// Triggers keep the values that are not null in the order C_StreamStart, C_InMarker, C_OutMarker,
// C_StreamEnd, C_Streamlen, none smaller than the one before it. C_Tempo is selectable as stored
// at position 16 and as an integer at position 64.
const ColumnDef kT_StreamInfo[] = {
    {"C_RefFileID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_Streamlen", "BIGINT", false, nullptr, nullptr, 0, 26, kJoinTStreamInfo},
    {"C_Bitrate", "FLOAT", false, nullptr, nullptr, 0, 19, kJoinTStreamInfo},
    {"C_BitrateType", "SMALLINT", false, nullptr, nullptr, 0, 20, kJoinTStreamInfo},
    {"C_StreamStart", "BIGINT", false, nullptr, nullptr, 0, 23, kJoinTStreamInfo},
    {"C_StreamEnd", "BIGINT", false, nullptr, nullptr, 0, 24, kJoinTStreamInfo},
    {"C_Tempo", "FLOAT", false, nullptr, nullptr, 0, 16, kJoinTStreamInfo},
    {"C_InMarker", "BIGINT", false, nullptr, nullptr, 0, 17, kJoinTStreamInfo},
    {"C_OutMarker", "BIGINT", false, nullptr, nullptr, 0, 18, kJoinTStreamInfo},
    {"C_AutoLoudness", "FLOAT", false, nullptr, nullptr, 0, 25, kJoinTStreamInfo},
};
const ColumnDef kT_SoftReference[] = {
    {"C_RefFileID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_RefedFileID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
};
// C_RefFileID is the dependent file and C_RefedFileID the one it hangs on. The direction matters:
// deleting a row here makes a trigger delete the T_Files row of C_RefFileID.
const ColumnDef kT_HardReference[] = {
    {"C_RefFileID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_RefedFileID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
};
const ColumnDef kT_User[] = {
    {"C_UserID", "SMALLINT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_User", "VARCHAR(250)", true, nullptr, nullptr, 1, 51, kJoinTUser},
};
// Reading the group's number takes only the join of this table; reading its name takes the group's
// join as well.
const ColumnDef kT_SPInstr[] = {
    {"C_SPInstrID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_SPInstr", "VARCHAR(128)", true, nullptr, nullptr, 1, 56, kJoinTSPInstr},
    {"C_RefSPInstrGroupID", "INT", false, nullptr, nullptr, 0, 61, kJoinTSPInstr},
};
const ColumnDef kT_SPInstrGroup[] = {
    {"C_SPInstrGroupID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_SPInstrGroup", "VARCHAR(128)", true, nullptr, nullptr, 1, 57, kJoinTSPInstrGroup},
};
const ColumnDef kT_SPStyle[] = {
    {"C_SPStyleID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_SPStyle", "VARCHAR(128)", true, nullptr, nullptr, 1, 58, kJoinTSPStyle},
    {"C_RefSPStyleGroupID", "INT", false, nullptr, nullptr, 0, 63, kJoinTSPStyle},
};
const ColumnDef kT_SPStyleGroup[] = {
    {"C_SPStyleGroupID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_SPStyleGroup", "VARCHAR(128)", true, nullptr, nullptr, 1, 59, kJoinTSPStyleGroup},
};
const ColumnDef kT_CatAssignDesc[] = {
    {"C_CatAssignDescID", "INT", true, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_FID_Desc_X1", "FLOAT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_FID_Desc_Y1", "FLOAT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_FID_Desc_X2", "FLOAT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_FID_Desc_Y2", "FLOAT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_FID_Desc_Angle", "FLOAT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
    {"C_FID_AssignFlags", "INT", false, nullptr, nullptr, 0, -1, kJoinTFiles},
};
} // namespace

// Builds the entry from one name: T_Filename becomes "T_Filename", kT_Filename and a count of 2.
// The column array must therefore be called k plus the table name, and it must be visible here as
// an array, since sizeof on a pointer would give a wrong count.
#define WOXDBA_TABLE(name) {#name, k##name, sizeof k##name / sizeof k##name[0]}
const TableDef kTables[] = {
    WOXDBA_TABLE(T_Files),
    WOXDBA_TABLE(T_Filename),
    WOXDBA_TABLE(T_Directory),
    WOXDBA_TABLE(T_Volume),
    WOXDBA_TABLE(T_Extension),
    WOXDBA_TABLE(T_Album),
    WOXDBA_TABLE(T_Genre),
    WOXDBA_TABLE(T_Artist),
    WOXDBA_TABLE(T_Category),
    WOXDBA_TABLE(T_CatAssign),
    WOXDBA_TABLE(T_BackupInfo),
    WOXDBA_TABLE(T_VisualInfo),
    WOXDBA_TABLE(T_StreamInfo),
    WOXDBA_TABLE(T_SoftReference),
    WOXDBA_TABLE(T_HardReference),
    WOXDBA_TABLE(T_User),
    WOXDBA_TABLE(T_SPInstr),
    WOXDBA_TABLE(T_SPInstrGroup),
    WOXDBA_TABLE(T_SPStyle),
    WOXDBA_TABLE(T_SPStyleGroup),
    WOXDBA_TABLE(T_CatAssignDesc),
};
#undef WOXDBA_TABLE
// Users of the header see kTables without its size, so this count is their only bound for a loop.
const size_t kTableCount = sizeof kTables / sizeof kTables[0];

namespace {
// Selectable beside the tables: the view's count, the tempo as an integer, the grouped views' count.
const ColumnDef kExtraColumns[] = {
    {"C_CatAssignCount", "SMALLINT", false, nullptr, nullptr, 0, 53, kJoinVTCatAssignCount},
    {"CAST(C_Tempo AS INT)", "INT", false, nullptr, nullptr, 0, 64, kJoinTStreamInfo},
    {"C_Count", "INT", false, nullptr, nullptr, 0, 65, kJoinTFiles},
};

// The reverse index from a column's position to its definition. It stores pointers into the static
// arrays above and owns nothing.
struct ColumnMap {
    // Positions run from 0 to 67. The initialiser sets every slot to null, and slots 8 and 46 stay
    // null because no column uses them, so readers must test a slot before following it.
    const ColumnDef* byBit[68] = {};
    ColumnMap() {
        auto enter = [this](const ColumnDef& c) {
            // The test for a negative position comes first, so that -1 never reaches the array
            // index.
            if (c.bit >= 0 && c.bit < 68 && !byBit[c.bit])
                byBit[c.bit] = &c; // the first registration wins
        };
        // The tables are entered before the extra columns, so a table's column would keep its slot
        // if an extra one claimed the same position.
        for (size_t t = 0; t < kTableCount; ++t)
            for (size_t c = 0; c < kTables[t].count; ++c)
                enter(kTables[t].columns[c]);
        // The loop variable has to be a reference: enter stores its address, and the address of a
        // copy would dangle after each turn.
        for (const ColumnDef& c : kExtraColumns)
            enter(c);
    }
};

// The index is built on the first call, which C++ guarantees to happen once even with several
// threads, and it is only read afterwards.
const ColumnMap& Map() {
    static const ColumnMap map;
    return map;
}
} // namespace

// An empty set and a set of several columns both give null, as neither names a single definition.
const ColumnDef* FindColumn(const CWOXDBCol& id) {
    if (id.count() != 1)
        return nullptr;
    // The key serves directly as the array index, so for a set of one position it has to be below
    // 68. The result is null for a position without a column.
    return Map().byBit[id.HashKey()];
}

// Scans the positions upwards, so the lowest one would win if two columns shared a name. "c_tempo"
// finds position 16, while position 64 answers only to its whole text "CAST(C_Tempo AS INT)". A
// column without a position, such as C_FilenameID, is not found.
CWOXDBCol FindColumnByName(const std::string& name) {
    for (size_t p = 0; p < 68; ++p) {
        const ColumnDef* def = Map().byBit[p];
        // The null test guards the unused slots, which have no name to compare.
        if (def && strcasecmp(def->name, name.c_str()) == 0)
            return CWOXDBCol(p);
    }
    return CWOXDBCol();
}

// Stops at the first set position without a definition; a set containing 8 or 46 therefore fails.
bool AreColumnsKnown(const CWOXDBCol& columns) {
    // The loop runs to the set's own size, which must not exceed the 68 slots of the index.
    for (size_t p = 0; p < columns.size(); ++p)
        if (columns.test(p) && !Map().byBit[p])
            return false;
    return true;
}

} // namespace woxdba
