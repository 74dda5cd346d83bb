// The description file beside a media file (".AVD", form "KVOR"): what the program learnt about
// the media file and what the user added, so that the next opening need not learn it again —
// the wave project's markers, frame analysis, programme-guide event and picture, the link to a
// separately recorded audio file, the import layer's description record with its private
// stream data, and the checksums that tell whether the description still fits its media file.
#pragma once

#include "model/records/ProjektInfo.h"
#include "project/ProjectTrackChunks.h"

#include <windows.h>

#include <cstdint>

#define VIDEO_DESCRIPTION_SIZE 2240
#define VIDEO_DESCRIPTION_OLD_SIZE 1472
#define FILE_RECORDED_AUDIO_LINK_SIZE 280
#define VIDEO_DESCRIPTION_MEMORY_TYPE 12
#define VIDEO_DESCRIPTION_VERSION 3
#define PROGRAMME_GUIDE_PICTURE_MEMORY_TYPE 17
// Offsets in the description record.
#define VDR_VERSION 0
#define VDR_SIZE 4
#define VDR_DATA_SIZE 1456
#define VDR_DATA_ADDRESS 1464

// The import layer's description of a media file: the record's bytes as the import layer made
// them, and its private stream data (CoreAlloc memory type 12; its size is the 64-bit value at
// VDR_DATA_SIZE). The 32-bit address field of the record is never used here: on this platform an
// address does not fit it, so the data are held beside the record.
struct VideoDescription {
    uint8_t vd_Record[VIDEO_DESCRIPTION_SIZE];
    void* vd_Data;
};
// The size of the private stream data held (0 without any).
uint64_t VideoDescriptionDataSize(const VideoDescription* record);
// Replaces the private data by a copy of count bytes (0 or null data: none); false when the copy
// cannot be made (the record then has none).
bool SetVideoDescriptionData(VideoDescription* record, const void* data, int32_t count);
// Frees the private data and clears all 2240 bytes.
void ClearVideoDescription(VideoDescription* record);

// The programme-guide record of a recording: its event and its picture (a packed bitmap, memory
// type 17; null when none).
struct ProgrammeGuideRecord {
    EpgEventInfo pgr_Event;
    BITMAPINFOHEADER* pgr_Picture = nullptr;
};

// The records a wave project holds for its description file; with create, made when missing
// (null only when they cannot be made). They are freed with the project.
VideoDescription* ProjectVideoDescription(ProjektInfo* project, bool create);
FrameAnalysisBlock* ProjectFrameAnalysis(ProjektInfo* project, bool create);
ProgrammeGuideRecord* ProjectProgrammeGuide(ProjektInfo* project, bool create);
// Makes sure the records above and the project's picture are freed with the project.
void KeepProjectRecordsFreed();
// Frees all of them and the project's picture and stream data (the project's freed hook).
void FreeProjectDescriptionRecords(ProjektInfo* project);

// Writes the description file: 0 on success, nonzero on failure (the old file then stays as it
// was: the new one is written beside it and renamed only when complete). With a wave project its
// path and its own record are used; without one both a media path and a record must be given.
int SaveVideoDescriptionFile(ProjektInfo* project, const char* mediaPath, VideoDescription* record);
// Reads the description file: 1 when it was read (also without a "KVOR" form or any chunk of
// its own), 0 when it cannot be opened, a chunk cannot be read, or the stored checksum of the
// media file differs from the file's (what was read before stays). Without a wave project a
// media path and a record must be given; a given record is cleared first.
int LoadVideoDescriptionFile(ProjektInfo* project, const char* mediaPath, VideoDescription* record);

// Registers SaveVideoDescriptionFile with the model's file services.
void RegisterVideoDescriptionServices();
