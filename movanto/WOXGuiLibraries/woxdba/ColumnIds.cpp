#include "ColumnIds.h"

int CWOXDBCol::GetPosition(const CWOXDBCol& id) const {
    int rank = 0;
    for (size_t p = 0; p < size(); ++p) {
        if (!test(p))
            continue;
        ++rank;
        if (id.test(p))
            return rank;
    }
    return -1;
}

std::ostream& operator<<(std::ostream& out, const CWOXDBCol& columns) {
    return out << columns.to_string();
}

namespace woxdbcol {
// One table of every constant, in position order (position 8 has none).
const CWOXDBCol C_FileID(0), C_Filename(1), C_Directory(2), C_Drive(3), C_VolumeName(4), C_VolumeSerial(5),
    C_FilesystemName(6), C_Extension(7), C_Filesize(9), C_Title(10), C_Genre(11), C_Artist(12), C_Album(13),
    C_MediaCreationTm(14), C_Comment(15), C_Tempo(16), C_InMarker(17), C_OutMarker(18), C_Bitrate(19),
    C_BitrateType(20), C_LastWriteTime(21), C_CreationTime(22), C_StreamStart(23), C_StreamEnd(24),
    C_AutoLoudness(25), C_Streamlen(26), C_TrackNr(27), C_UsageCounter(28), C_DirectoryType(29), C_HRes(30),
    C_VRes(31), C_AspectRatio(32), C_RefFilenameID(33), C_RefDirectoryID(34), C_RefVolumeID(35), C_Year(36),
    C_FileFlags(37), C_FACFlags(38), C_RefArtistID(39), C_RefGenreID(40), C_RefAlbumID(41), C_RefExtensionID(42),
    C_LastDBWriteTime(43), C_UserSort(44), C_DirectoryFlags(45), CategoryNameColumn(46), C_BackupTime(47),
    C_Location(48), C_JpxLastWrite(49), C_RefUserID(50), C_User(51), C_MediatypeFlags(52), C_CatAssignCount(53),
    C_UserRating(54), C_MetaDataSource(55), C_SPInstr(56), C_SPInstrGroup(57), C_SPStyle(58), C_SPStyleGroup(59),
    C_RefSPInstrID(60), C_RefSPInstrGroupID(61), C_RefSPStyleID(62), C_RefSPStyleGroupID(63), TempoAsInt(64),
    C_Count(65), C_FolderCreationTm(66), C_LocAudioID(67);
const CWOXDBCol NoColumns;
const CWOXDBCol ResolutionColumns = C_HRes | C_VRes;
const CWOXDBCol PathColumns = C_Filename | C_Directory | C_Drive | C_VolumeSerial | C_Location;
} // namespace woxdbcol
