// The tables of the media database in the order they are created; each column in the order of
// its table's CREATE TABLE statement.
#include "SchemaCatalogue.h"

namespace woxdba {

namespace {
const ColumnDef kT_Files[] = {
    {"C_FileID", "INT", true, nullptr, nullptr, 0, 0},
    {"C_RefFilenameID", "INT", true, nullptr, nullptr, 0, 33},
    {"C_RefDirectoryID", "INT", true, nullptr, nullptr, 0, 34},
    {"C_LastWriteTime", "BIGINT", true, nullptr, nullptr, 0, 21},
    {"C_LastDBWriteTime", "TIMESTAMP", false, nullptr, nullptr, 0, 43},
    {"C_CreationTime", "BIGINT", false, nullptr, nullptr, 0, 22},
    {"C_UsageCounter", "INT", false, "0", nullptr, 0, 28},
    {"C_Filesize", "BIGINT", false, nullptr, nullptr, 0, 9},
    {"C_RefExtensionID", "SMALLINT", true, nullptr, nullptr, 0, 42},
    {"C_FACFlags", "INT", false, nullptr, nullptr, 0, 38},
    {"C_FileFlags", "INT", true, nullptr, nullptr, 0, 37},
    {"C_Title", "VARCHAR(250)", false, nullptr, nullptr, 0, 10},
    {"C_RefGenreID", "INT", false, nullptr, nullptr, 0, 40},
    {"C_RefArtistID", "INT", false, nullptr, nullptr, 0, 39},
    {"C_RefAlbumID", "INT", false, nullptr, nullptr, 0, 41},
    {"C_Comment", "VARCHAR(1024)", false, nullptr, nullptr, 0, 15},
    {"C_MediaCreationTm", "BIGINT", false, nullptr, nullptr, 0, 14},
    {"C_Year", "INT", false, nullptr, "C_MediaCreationTm/100000000000000", 0, 36},
    {"C_TrackNr", "SMALLINT", false, nullptr, nullptr, 0, 27},
    {"C_UserSort", "SMALLINT", false, nullptr, nullptr, 0, 44},
    {"C_RefUserID", "SMALLINT", false, nullptr, nullptr, 0, 50},
    {"C_UserRating", "SMALLINT", false, nullptr, nullptr, 0, 54},
    {"C_MetaDataSource", "SMALLINT", false, nullptr, nullptr, 0, 55},
    {"C_RefSPInstrID", "INT", false, nullptr, nullptr, 0, 60},
    {"C_RefSPStyleID", "INT", false, nullptr, nullptr, 0, 62},
    {"C_LocAudioID", "BIGINT", false, nullptr, nullptr, 0, 67},
};
const ColumnDef kT_Filename[] = {
    {"C_FilenameID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_Filename", "VARCHAR(252)", true, nullptr, nullptr, 1, 1},
};
const ColumnDef kT_Directory[] = {
    {"C_DirectoryID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_Directory", "VARCHAR(252)", true, nullptr, nullptr, 1, 2},
    {"C_RefVolumeID", "INT", true, nullptr, nullptr, 0, 35},
    {"C_DirectoryType", "INT", false, nullptr, nullptr, 0, 29},
    {"C_DirectoryFlags", "INT", false, nullptr, nullptr, 0, 45},
    {"C_RefParentDirID", "INT", false, nullptr, nullptr, 0, -1},
    {"C_FolderCreationTm", "BIGINT", false, nullptr, nullptr, 0, 66},
    {"C_RefDirUserID", "SMALLINT", false, nullptr, nullptr, 0, -1},
};
const ColumnDef kT_Volume[] = {
    {"C_VolumeID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_VolumeName", "VARCHAR(250)", false, nullptr, nullptr, 1, 4},
    {"C_VolumeSerial", "INT", false, nullptr, nullptr, 0, 5},
    {"C_FilesystemName", "VARCHAR(250)", false, nullptr, nullptr, 1, 6},
    {"C_Location", "INT", true, nullptr, nullptr, 0, 48},
    {"C_Drive", "VARCHAR(250)", false, nullptr, nullptr, 1, 3},
    {"C_UniqueVolume", "VARCHAR(250)", true, nullptr, nullptr, 1, -1},
};
const ColumnDef kT_Extension[] = {
    {"C_ExtensionID", "SMALLINT", true, nullptr, nullptr, 0, -1},
    {"C_Extension", "VARCHAR(32)", false, nullptr, nullptr, 1, 7},
    {"C_ExtensionFlags", "INT", false, nullptr, nullptr, 0, -1},
    {"C_MediatypeFlags", "INT", false, nullptr, nullptr, 0, 52},
};
const ColumnDef kT_Album[] = {
    {"C_AlbumID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_Album", "VARCHAR(250)", true, nullptr, nullptr, 0, 13},
};
const ColumnDef kT_Genre[] = {
    {"C_GenreID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_Genre", "VARCHAR(250)", true, nullptr, nullptr, 0, 11},
};
const ColumnDef kT_Artist[] = {
    {"C_ArtistID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_Artist", "VARCHAR(250)", true, nullptr, nullptr, 0, 12},
};
const ColumnDef kT_Category[] = {
    {"C_CategoryID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_Category", "VARCHAR(180)", true, nullptr, nullptr, 0, -1},
    {"C_ParentID", "INT", false, nullptr, nullptr, 0, -1},
    {"C_CategoryIcon", "BLOB SEGMENT SIZE 80", false, nullptr, nullptr, 0, -1},
    {"C_CategoryFlags", "INT", false, nullptr, nullptr, 0, -1},
};
const ColumnDef kT_CatAssign[] = {
    {"C_RefCategoryID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_RefFileID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_RefCatAssignDescID", "INT", false, nullptr, nullptr, 0, -1},
};
const ColumnDef kT_BackupInfo[] = {
    {"C_RefFileID", "INT", false, nullptr, nullptr, 0, -1},
    {"C_BackupFile", "INT", false, nullptr, nullptr, 0, -1},
    {"C_FilenameID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_DirectoryID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_BackupTime", "BIGINT", false, nullptr, nullptr, 0, 47},
};
const ColumnDef kT_VisualInfo[] = {
    {"C_RefFileID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_HRes", "INT", false, nullptr, nullptr, 0, 30},
    {"C_VRes", "INT", false, nullptr, nullptr, 0, 31},
    {"C_AspectRatio", "FLOAT", false, nullptr, nullptr, 0, 32},
    {"C_JpxLastWrite", "BIGINT", false, nullptr, nullptr, 0, 49},
};
const ColumnDef kT_StreamInfo[] = {
    {"C_RefFileID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_Streamlen", "BIGINT", false, nullptr, nullptr, 0, 26},
    {"C_Bitrate", "FLOAT", false, nullptr, nullptr, 0, 19},
    {"C_BitrateType", "SMALLINT", false, nullptr, nullptr, 0, 20},
    {"C_StreamStart", "BIGINT", false, nullptr, nullptr, 0, 23},
    {"C_StreamEnd", "BIGINT", false, nullptr, nullptr, 0, 24},
    {"C_Tempo", "FLOAT", false, nullptr, nullptr, 0, 16},
    {"C_InMarker", "BIGINT", false, nullptr, nullptr, 0, 17},
    {"C_OutMarker", "BIGINT", false, nullptr, nullptr, 0, 18},
    {"C_AutoLoudness", "FLOAT", false, nullptr, nullptr, 0, 25},
};
const ColumnDef kT_SoftReference[] = {
    {"C_RefFileID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_RefedFileID", "INT", true, nullptr, nullptr, 0, -1},
};
const ColumnDef kT_HardReference[] = {
    {"C_RefFileID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_RefedFileID", "INT", true, nullptr, nullptr, 0, -1},
};
const ColumnDef kT_User[] = {
    {"C_UserID", "SMALLINT", true, nullptr, nullptr, 0, -1},
    {"C_User", "VARCHAR(250)", true, nullptr, nullptr, 1, 51},
};
const ColumnDef kT_SPInstr[] = {
    {"C_SPInstrID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_SPInstr", "VARCHAR(128)", true, nullptr, nullptr, 1, 56},
    {"C_RefSPInstrGroupID", "INT", false, nullptr, nullptr, 0, 61},
};
const ColumnDef kT_SPInstrGroup[] = {
    {"C_SPInstrGroupID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_SPInstrGroup", "VARCHAR(128)", true, nullptr, nullptr, 1, 57},
};
const ColumnDef kT_SPStyle[] = {
    {"C_SPStyleID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_SPStyle", "VARCHAR(128)", true, nullptr, nullptr, 1, 58},
    {"C_RefSPStyleGroupID", "INT", false, nullptr, nullptr, 0, 63},
};
const ColumnDef kT_SPStyleGroup[] = {
    {"C_SPStyleGroupID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_SPStyleGroup", "VARCHAR(128)", true, nullptr, nullptr, 1, 59},
};
const ColumnDef kT_CatAssignDesc[] = {
    {"C_CatAssignDescID", "INT", true, nullptr, nullptr, 0, -1},
    {"C_FID_Desc_X1", "FLOAT", false, nullptr, nullptr, 0, -1},
    {"C_FID_Desc_Y1", "FLOAT", false, nullptr, nullptr, 0, -1},
    {"C_FID_Desc_X2", "FLOAT", false, nullptr, nullptr, 0, -1},
    {"C_FID_Desc_Y2", "FLOAT", false, nullptr, nullptr, 0, -1},
    {"C_FID_Desc_Angle", "FLOAT", false, nullptr, nullptr, 0, -1},
    {"C_FID_AssignFlags", "INT", false, nullptr, nullptr, 0, -1},
};
} // namespace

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
const size_t kTableCount = sizeof kTables / sizeof kTables[0];

namespace {
// Selectable beside the tables: the view's count, the tempo as an integer, the grouped views' count.
const ColumnDef kExtraColumns[] = {
    {"C_CatAssignCount", "SMALLINT", false, nullptr, nullptr, 0, 53},
    {"CAST(C_Tempo AS INT)", "INT", false, nullptr, nullptr, 0, 64},
    {"C_Count", "INT", false, nullptr, nullptr, 0, 65},
};

struct ColumnMap {
    const ColumnDef* byBit[68] = {};
    ColumnMap() {
        auto enter = [this](const ColumnDef& c) {
            if (c.bit >= 0 && c.bit < 68 && !byBit[c.bit])
                byBit[c.bit] = &c; // the first registration wins
        };
        for (size_t t = 0; t < kTableCount; ++t)
            for (size_t c = 0; c < kTables[t].count; ++c)
                enter(kTables[t].columns[c]);
        for (const ColumnDef& c : kExtraColumns)
            enter(c);
    }
};

const ColumnMap& Map() {
    static const ColumnMap map;
    return map;
}
} // namespace

const ColumnDef* FindColumn(const CWOXDBCol& id) {
    if (id.count() != 1)
        return nullptr;
    return Map().byBit[id.HashKey()];
}

bool AreColumnsKnown(const CWOXDBCol& columns) {
    for (size_t p = 0; p < columns.size(); ++p)
        if (columns.test(p) && !Map().byBit[p])
            return false;
    return true;
}

} // namespace woxdba
