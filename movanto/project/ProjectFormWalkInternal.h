// The state of one form walk, shared by the files of the reader.
#pragma once

#include <windows.h>

#include "project/ProjectReadRecords.h"
#include "project/Forward.h"

#include <cstdint>
#include <vector>

namespace projectread {

struct TFormWalk {
    const char* path = nullptr;
    HMMIO file = nullptr;
    int report = 0;
    uint32_t openFlags = 0;
    int windowFlag = 0;
    int32_t channel = 0;
    int32_t position = 0;
    ProjektInfo* parentArrangement = nullptr;
    int32_t* loadCounter = nullptr;

    ProjektInfo* project = nullptr;
    SampleInfo* currentTrack = nullptr;
    FOURCC headerId = 0;
    uint8_t formatBlock[kFormatBlockSize] = {};
    bool effectFile = false; // "S3FX", "SIFX", "SAFX"
    bool pasted = false;     // an "SCOI" record was read
    CFileRecord placement{20};
    std::vector<PlayListEntry*> pastedObjects;
    int32_t groupNumber = 0;            // the new group of grouped objects of this file, 0 until needed
    PlaceholderIdMap* idMap = nullptr;  // the file's placeholders, for the object readers
    std::vector<ProjektInfo*> physList; // the media list read, by index; null where one did not open
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    BITMAPINFOHEADER thumbnailHeader = {}; // the last "tmbi", for the "tmbd" right after it
    bool haveThumbnailHeader = false;
    // A hard-disk wave project whose texts and beat info the audio engine reads after the walk.
    bool engineChunks = false;
    bool sawBeatInfo = false; // a "ruvi" chunk was passed
};

// Chunk handlers: true to go on, false when the read has failed (a message was shown where one
// belongs).
bool ReadHeaderChunk(TFormWalk& w, const MMCKINFO& chunk);
bool ReadProiChunk(TFormWalk& w, const MMCKINFO& chunk);

// Walks the sub-chunks of a chunk: fn(sub) for each; false when fn failed or the structure is
// broken (a sub-chunk running past its parent or the file: reported once with the path).
template <typename Fn>
bool ForEachSubChunk(HMMIO file, const MMCKINFO& parent, const char* path, int report, Fn fn);

// Shows "Le format du fichier ... ne peut pas être lu !" (with report) and logs the mmio code.
void ReportBrokenFile(const char* path, MMRESULT code, int report);

// The chunk id as text, for trace lines.
const char* FourCCText(FOURCC id, char (&buffer)[5]);

template <typename Fn>
bool ForEachSubChunk(HMMIO file, const MMCKINFO& parent, const char* path, int report, Fn fn) {
    const bool isList = parent.ckid == FOURCC_RIFF || parent.ckid == FOURCC_LIST;
    const int64_t start = static_cast<int64_t>(parent.dwDataOffset) + (isList ? 4 : 0);
    if (win32::MmioSeek64(file, start, SEEK_SET) != start) {
        ReportBrokenFile(path, MMIOERR_CANNOTSEEK, report);
        return false;
    }
    for (;;) {
        MMCKINFO sub = {};
        const MMRESULT r = mmioDescend(file, &sub, &parent, 0);
        if (r == MMIOERR_CHUNKNOTFOUND)
            return true;
        if (r != MMSYSERR_NOERROR) {
            ReportBrokenFile(path, r, report);
            return false;
        }
        if (!fn(sub))
            return false;
        const MMRESULT a = mmioAscend(file, &sub, 0);
        if (a != MMSYSERR_NOERROR) {
            ReportBrokenFile(path, a, report);
            return false;
        }
    }
}

} // namespace projectread
