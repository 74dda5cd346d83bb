// The media player's photo albums (RIFF form "MAKE"): read into their file entries and slide
// records, the moved media files found again, and the album laid out as a new arrangement with
// its pictures on one track and its music, cut to fit and faded, on another.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#define ALBUM_FILE_TYPE 126

#define FM_FILE_INFO_SIZE 1295
#define FMFI_NAME 0
#define FMFI_PATH 260
#define FMFI_TYPE 580
#define FMFI_LENGTH_MS 844
#define FMFI_LOCATED 1007
#define FMFI_TEXT 260

#define SLIDE_PARAMETER_SIZE 32
#define SLID_SECONDS 8
#define SLID_TRANSITION_MS 12
#define SLID_SAMPLES 24

#define IDS_ALBUM_FILE_MISSING 3800 // %1 the file name, %2 its saved folder
#define IDS_ALBUM_SEARCH_MANUALLY 3801
#define IDS_ALBUM_IGNORE_FILE 3802
#define IDS_ALBUM_IGNORE_ALL 3803
#define IDS_ALBUM_SEARCH_TITLE 3804
#define IDS_ALBUM_SEARCH_FILTER 3805

// One media file of the album (its stored record, read field by field).
struct FMFileInfo {
    uint8_t fi_Record[FM_FILE_INFO_SIZE];

    std::string Name() const { return Text(FMFI_NAME); }
    std::string SavedPath() const { return Text(FMFI_PATH); }
    std::string LocatedPath() const { return Text(FMFI_LOCATED); }
    void SetLocatedPath(const std::string& path);
    uint32_t Type() const { return Word(FMFI_TYPE); }
    uint32_t LengthMs() const { return Word(FMFI_LENGTH_MS); }
    std::string Text(int offset) const; // a fixed field, ended at its first zero or its width
    uint32_t Word(int offset) const;
};

// The slide-show parameters of one media file.
struct TSlideShowParameter {
    uint8_t sp_Record[SLIDE_PARAMETER_SIZE];

    uint32_t Seconds() const;
    uint32_t TransitionMs() const;
    int64_t Samples() const; // at 44100 Hz
};

// The class of a media type code.
enum class EAlbumMediaClass { Skip, Music, Picture };
EAlbumMediaClass ClassifyAlbumMediaType(uint32_t type);

// The stored contents of an album file.
struct TAlbumContents {
    FMFileInfo ac_Album{};                      // the "WXFM" entry
    std::vector<FMFileInfo> ac_Files;           // "FMFI", in album order
    std::vector<TSlideShowParameter> ac_Slides; // "SLID", in album order
};

// Reads the album from the file's current position: true with the contents, false with the
// file-error cause (a CFileException cause) in *cause.
bool ReadAlbumContents(HMMIO file, TAlbumContents* contents, int* cause);

// The file-error cause of an mmio error code.
int FileErrorCauseOfMmio(UINT mmioError);

class CSolenAlbumFile {
public:
    CSolenAlbumFile();
    virtual ~CSolenAlbumFile();
    CSolenAlbumFile(const CSolenAlbumFile&) = delete;
    CSolenAlbumFile& operator=(const CSolenAlbumFile&) = delete;

    virtual int32_t GetStartPosition() const { return 0; }
    virtual int32_t GetPictureTrack() const { return 0; }
    virtual int32_t GetMusicTrack() const { return 4; }
    virtual int32_t GetFadeLengthMs() const { return 1000; }

    // ALBUM_FILE_TYPE when a RIFF form "MAKE" can be entered from the file's current position and
    // left again, else 0 (the position is restored).
    static int CheckFileType(HMMIO file, const char* fileName);

    // The new arrangement, or null after the file-error message. Only name and file are used;
    // a null file opens the name.
    ProjektInfo* AlbLoadRiffProjectFromFile(const char* name, HMMIO file, uint32_t windowFlag,
                                            ProjektInfo* parent, int32_t channel, int32_t position,
                                            int32_t showRequester, uint32_t openFlags, char upgrade);

    // Finds the media file of the entry (steps: located, saved, moved with the album, search
    // folders, the user): true with its located path set.
    bool LocateFile(FMFileInfo& entry);

    // The album's path as it is opened now (set by the load; tests set it for LocateFile).
    void SetAlbumPath(const std::string& path) { m_albumPath = path; }
    void SetAlbumEntry(const FMFileInfo& album) { m_contents.ac_Album = album; }
    const std::vector<int>& PictureIndices() const { return m_pictures; }
    const std::vector<int>& MusicIndices() const { return m_music; }
    const std::vector<std::string>& SearchFolders() const { return m_searchFolders; }
    bool AskingAllowed() const { return m_askMissing; }

private:
    void Reset();
    void SortEntries();
    bool BuildArrangement();
    std::string AskForFile(const FMFileInfo& entry, int* answer);

    std::string m_albumPath;
    TAlbumContents m_contents;
    std::vector<int> m_pictures;
    std::vector<int> m_music;
    std::vector<std::string> m_searchFolders; // newest first
    std::map<PlayListEntry*, int> m_objectToIndex;
    std::map<int, PlayListEntry*> m_indexToObject;
    bool m_askMissing = true;
    ProjektInfo* m_arrangement = nullptr;
};
