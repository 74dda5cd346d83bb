// Ogg Vorbis files brought in as wave files: decoding into a RIFF wave file with the comments
// carried over as INFO texts and the music-information chunk "ruvi", the comment lookups, the
// marker comments, and the names of vorbisfile's error codes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// DecodeOggToWave's flags.
#define OGG_DECODE_NO_PROGRESS 0x200u
// The Ogg file type of the import table.
#define OGG_IMPORT_TYPE 124

#pragma pack(push, 1)
// The tags of a file as its comments give them (160 bytes).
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

// The music-information record, the payload of the "ruvi" chunk (176 bytes).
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
#pragma pack(pop)
static_assert(sizeof(WaveTagInfo) == 160 && offsetof(WaveTagInfo, wti_Genre) == 134 &&
                  offsetof(WaveTagInfo, wti_Tempo) == 156,
              "WaveTagInfo keeps its stored layout");
static_assert(sizeof(RuviChunkInfo) == 176 && offsetof(RuviChunkInfo, rci_Harmony) == 34 &&
                  offsetof(RuviChunkInfo, rci_TSAlgoInfo) == 124 &&
                  offsetof(RuviChunkInfo, rci_HarmonyPatchQel) == 136 &&
                  offsetof(RuviChunkInfo, rci_BPMIntPatchAuto) == 168,
              "RuviChunkInfo keeps its stored layout");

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
