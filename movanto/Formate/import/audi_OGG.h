// Ogg Vorbis files brought in as wave files: decoding into a RIFF wave file with the comments
// carried over as INFO texts and the music-information chunk "ruvi", the comment lookups, the
// marker comments, and the names of vorbisfile's error codes.
#pragma once

#include "imaging/RecordFields.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// DecodeOggToWave's flags.
#define OGG_DECODE_NO_PROGRESS 0x200u
// The Ogg file type of the import table.
#define OGG_IMPORT_TYPE 124

// The tags of a file as its comments give them (in memory only).
struct WaveTagInfo {
    char wti_Title[32];
    char wti_Artist[32];
    char wti_Album[32];
    char wti_Year[6];
    char wti_Comment[32];
    int16_t wti_Genre;
    int32_t wti_StartOffset;
    int32_t wti_FileLengthSamples;
    int32_t wti_FileLengthMillis;
    int32_t wti_InMarker;
    int32_t wti_OutMarker;
    float wti_Tempo;
};

// The music-information record, the payload of the "ruvi" chunk; stored as the ruvichunk layout
// below.
struct RuviChunkInfo {
    uint32_t rci_Version;
    uint32_t rci_BG;
    uint32_t rci_FG;
    uint32_t rci_TextColor;
    uint32_t rci_BPMInt;
    uint32_t rci_BPMFrc; // fraction x 100000000
    uint32_t rci_TZ;
    uint32_t rci_TN;
    uint16_t rci_IconNumber;
    char rci_Harmony[30];
    char rci_InstGroup[30];
    char rci_InstSubGroup[30];
    uint32_t rci_TSAlgoInfo;
    uint32_t rci_BPMIntPatchQel;
    uint32_t rci_BPMFrcPatchQel;
    char rci_HarmonyPatchQel[32];
    uint32_t rci_BPMIntPatchAuto;
    uint32_t rci_BPMFrcPatchAuto;
};

// The "ruvi" chunk's 176 stored bytes, little-endian.
namespace ruvichunk {
inline constexpr uint32_t kSize = 176;
inline constexpr recordfields::Field<uint32_t> Version{"rci_Version", 0};
inline constexpr recordfields::Field<uint32_t> BG{"rci_BG", 4};
inline constexpr recordfields::Field<uint32_t> FG{"rci_FG", 8};
inline constexpr recordfields::Field<uint32_t> TextColor{"rci_TextColor", 12};
inline constexpr recordfields::Field<uint32_t> BPMInt{"rci_BPMInt", 16};
inline constexpr recordfields::Field<uint32_t> BPMFrc{"rci_BPMFrc", 20};
inline constexpr recordfields::Field<uint32_t> TZ{"rci_TZ", 24};
inline constexpr recordfields::Field<uint32_t> TN{"rci_TN", 28};
inline constexpr recordfields::Field<uint16_t> IconNumber{"rci_IconNumber", 32};
inline constexpr recordfields::BytesField Harmony{"rci_Harmony", 34, 30};
inline constexpr recordfields::BytesField InstGroup{"rci_InstGroup", 64, 30};
inline constexpr recordfields::BytesField InstSubGroup{"rci_InstSubGroup", 94, 30};
inline constexpr recordfields::Field<uint32_t> TSAlgoInfo{"rci_TSAlgoInfo", 124};
inline constexpr recordfields::Field<uint32_t> BPMIntPatchQel{"rci_BPMIntPatchQel", 128};
inline constexpr recordfields::Field<uint32_t> BPMFrcPatchQel{"rci_BPMFrcPatchQel", 132};
inline constexpr recordfields::BytesField HarmonyPatchQel{"rci_HarmonyPatchQel", 136, 32};
inline constexpr recordfields::Field<uint32_t> BPMIntPatchAuto{"rci_BPMIntPatchAuto", 168};
inline constexpr recordfields::Field<uint32_t> BPMFrcPatchAuto{"rci_BPMFrcPatchAuto", 172};
inline constexpr recordfields::Span kFields[] = {
    Version.Info(),        BG.Info(),           FG.Info(),          TextColor.Info(),        BPMInt.Info(),
    BPMFrc.Info(),         TZ.Info(),           TN.Info(),          IconNumber.Info(),       Harmony.Info(),
    InstGroup.Info(),      InstSubGroup.Info(), TSAlgoInfo.Info(),  BPMIntPatchQel.Info(),   BPMFrcPatchQel.Info(),
    HarmonyPatchQel.Info(), BPMIntPatchAuto.Info(), BPMFrcPatchAuto.Info()};
} // namespace ruvichunk
RECORD_FIELDS_CHECK(ruvichunk);

// The record to and from its 176 stored bytes.
void WriteRuviChunk(const RuviChunkInfo& info, uint8_t* raw);
void ReadRuviChunk(const uint8_t* raw, RuviChunkInfo* info);

// The tempo into the record's integer and fraction fields.
void SetRuviChunkTempo(RuviChunkInfo* info, double tempo);

// One marker comment ("Marker<n>=..."): with marker list version 2 a DSP marker (status bits and
// group), otherwise a bar (type 7) or quarter (type 8) marker.
#define OGG_MARKER_BAR 7
#define OGG_MARKER_QUARTER 8
struct OggMarker {
    bool dsp;          // a DSP marker of version 2
    uint32_t position; // sample frames
    int32_t type;      // OGG_MARKER_* for the other versions
    uint32_t status;   // DSP status bits (P 8, H 16, T 1, Q 2, B 4) and the group << 12
};

// What the comments say: tags (as the wave import writes them), markers and the
// music-information fields. Comments are "KEY=value" texts; broken ones are passed over.
struct OggCommentResult {
    WaveTagInfo tags{};
    bool hasComments = false;
    int32_t markerListVersion = 1;
    std::vector<OggMarker> markers;
    RuviChunkInfo ruvi{};
    bool ruviUsed = false;
};
void ParseOggComments(const char* const* comments, const int* lengths, int count, OggCommentResult* result);

// The parsed comments of an Ogg file's first stream; false when the file does not open.
bool ReadOggComments(const char* oggPath, OggCommentResult* result);

const char* VorbisErrorName(int code);
// OGG_IMPORT_TYPE when the name ends in ".OGG" (any case), else 0.
int IsOggFileName(int ignored, const char* fileName);

// S_OK, or E_FAIL (no file is left behind then). Flag OGG_DECODE_NO_PROGRESS: no progress display.
HRESULT DecodeOggToWave(const char* wavePath, const char* oggPath, uint32_t flags);
// Test hook: the write of the n-th data piece (counting from 1) fails; 0 switches it off.
void SetOggDecodeWriteFailureForTests(int32_t piece);

// The value of the last comment whose key is key, in a new[] string of size bytes, or null.
char* GetOggComment(const char* oggPath, const char* key, int32_t size);
char* GetOggAlbum(const char* oggPath);
char* GetOggTitle(const char* oggPath);
char* GetOggArtist(const char* oggPath);
// The length in sample frames (low 32 bits) and the rate; 0 when the file does not open.
uint32_t GetOggLengthAndRate(const char* oggPath, int32_t* rate);

// The Ogg preview plays through the audio engine's preview playback, which this program does not
// have yet: the start fails (false) and nothing is opened.
bool StartOggPreview(const char* oggPath, int32_t* length, int32_t* rate);
void StopOggPreview(void* source);
