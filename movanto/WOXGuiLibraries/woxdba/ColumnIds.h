// Column identifiers and column sets of the media database: positions 0 to 67, one per column a
// query can select; a set of them says which columns are meant.
#pragma once

#include <bitset>
#include <cstddef>
#include <ostream>

template <size_t N> class CWOXDBFlag : public std::bitset<N> {
public:
    CWOXDBFlag() = default;
    // The set holding exactly this position; std::out_of_range for a position of N or more.
    explicit CWOXDBFlag(size_t position) { this->set(position); }
    CWOXDBFlag& operator|=(const CWOXDBFlag& other) {
        std::bitset<N>::operator|=(other);
        return *this;
    }
    bool CompareElements(const CWOXDBFlag& other) const { return *this == other; }
    // The smallest position of the set, 0 for the empty set.
    size_t HashKey() const {
        for (size_t p = 0; p < N; ++p)
            if (this->test(p))
                return p;
        return 0;
    }
};

class CWOXDBCol : public CWOXDBFlag<68> {
public:
    using CWOXDBFlag<68>::CWOXDBFlag;
    CWOXDBCol() = default;
    CWOXDBCol(const CWOXDBFlag<68>& flags) : CWOXDBFlag<68>(flags) {}
    // The 1-based rank of the identifier's (first) position among the set's positions, or -1:
    // the column number of that column in a row of a query over this set.
    int GetPosition(const CWOXDBCol& id) const;
};

inline CWOXDBCol operator|(const CWOXDBCol& a, const CWOXDBCol& b) {
    CWOXDBCol r = a;
    r |= b;
    return r;
}

// 68 characters, position 67 first.
std::ostream& operator<<(std::ostream& out, const CWOXDBCol& columns);

namespace woxdbcol {
extern const CWOXDBCol NoColumns, ResolutionColumns, PathColumns;
extern const CWOXDBCol C_FileID, C_Filename, C_Directory, C_Drive, C_VolumeName, C_VolumeSerial, C_FilesystemName,
    C_Extension, C_Filesize, C_Title, C_Genre, C_Artist, C_Album, C_MediaCreationTm, C_Comment, C_Tempo, C_InMarker,
    C_OutMarker, C_Bitrate, C_BitrateType, C_LastWriteTime, C_CreationTime, C_StreamStart, C_StreamEnd,
    C_AutoLoudness, C_Streamlen, C_TrackNr, C_UsageCounter, C_DirectoryType, C_HRes, C_VRes, C_AspectRatio,
    C_RefFilenameID, C_RefDirectoryID, C_RefVolumeID, C_Year, C_FileFlags, C_FACFlags, C_RefArtistID, C_RefGenreID,
    C_RefAlbumID, C_RefExtensionID, C_LastDBWriteTime, C_UserSort, C_DirectoryFlags, CategoryNameColumn,
    C_BackupTime, C_Location, C_JpxLastWrite, C_RefUserID, C_User, C_MediatypeFlags, C_CatAssignCount, C_UserRating,
    C_MetaDataSource, C_SPInstr, C_SPInstrGroup, C_SPStyle, C_SPStyleGroup, C_RefSPInstrID, C_RefSPInstrGroupID,
    C_RefSPStyleID, C_RefSPStyleGroupID, TempoAsInt, C_Count, C_FolderCreationTm, C_LocAudioID;
} // namespace woxdbcol
