// The track record (SampleInfo: a track of an arrangement, or the sample of a wave project) and
// the records that hang below it: the sample's file record, its block entries and the per-view
// geometry of its row. Plain records, linked into the core lists and allocated by type; they are
// never written to a file as they stand.
#pragma once

#include "model/records/CountedList.h"
#include "model/records/EffFlags.h"
#include "model/records/RealTimeEffectBlocks.h"

#include <windows.h>

#include <cstdint>

struct PageEntry;
struct SampleInfo;

// Memory types of the model's records (typed allocator).
#define MEMTYPE_PROJEKTINFO 7
#define MEMTYPE_SAMPLEINFO 8
#define MEMTYPE_FILESAMPLEINFO 9
#define MEMTYPE_SAMPLEDATA 11
#define MEMTYPE_SBRECORD 12
#define MEMTYPE_MIDIARRAY 16

// Bytes of sample data per block entry (one page).
#define SAMPLE_PAGE_SIZE 32768

// Number of arranger views an arrangement can show at once.
#define MAX_TRACK_VIEWS 3

// si_Flags: the kind of the sample (the same bits appear in a SampleDescription).
#define SI_MEMORY 0x01u              // audio in memory blocks
#define SI_HARDDISK 0x02u            // audio in a hard-disk file with pages
#define SI_SUBSAMPLES 0x04u          // build sub-samples (description only, never kept)
#define SI_MIDI 0x08u                // MIDI (tempo-carrying) object
#define SI_VIDEO 0x10u               // video
#define SI_WAVE 0x20u                // RIFF WAVE file
#define SI_MONO 0x40u                // mono
#define SI_EFFECTLIB 0x4000u         // effect-library object
#define SI_STEREO 0x80u              // stereo
#define SI_MONO_TRACK 0x200u         // track naming: mono
#define SI_LEFT_TRACK 0x800u         // track naming: left
#define SI_RIGHT_TRACK 0x1000u       // track naming: right
#define SI_PICTURE 0x2000u           // picture
#define SI_TITLE 0x10000u            // title
#define SI_CONTAINER 0x8000000u      // tracks of an arrangement: containers without sample memory
#define SI_KEEP_FILETIME 0x10000000u // creation: remember the file's last-write time
#define SI_NOFILE 0x20000000u        // no file behind the sample
#define SI_AUDIO_MASK 0x23u          // the audio kinds (memory, hard disk, WAVE)
#define SI_KIND_MASK 0xDFFFE51Fu     // flags masked with this select how CreateSample builds a sample

// The three kind values of CreateSample; any other gives a sample without memory.
#define SI_KIND_MEMORY 1u
#define SI_KIND_HARDDISK 2u
#define SI_KIND_WAVEFILE 6u

// si_StatusFlags
#define SI_STATUS_NO_SUBSAMPLE 0x40u
#define SI_STATUS_HOVERED 0x100u // the mouse rests on the track (model/HoverMarks.h)

// si_FileFlags
#define SI_FILEFLAGS_NEW 0x3000u
#define SI_FILEFLAGS_NOFILE 0x20000u

// si_PartnerFlags: an audio track follows its video partner by sample identity.
#define SI_PARTNER_BY_SAMPLE 0x10u

// The input of CreateSample and the first part of a ProjektDescription.
struct SampleDescription {
    int32_t sd_Length;          // samples per channel; for arrangements the project length
    int32_t sd_Bits;            // bit resolution, 16 by default
    uint32_t sd_Flags;          // si_Flags bits plus the creation bits SI_KEEP_FILETIME and SI_NOFILE
    char sd_Path[260];          // when not empty it replaces the generated sample file name
    int32_t sd_NoFileValues[2]; // copied into the FileSampleInfo of a "no file" sample
};

// The 16-byte format record of a RIFF WAVE file, kept field by field.
struct WaveFormatRecord {
    uint16_t wf_FormatTag; // 1 integer PCM, 3 32-bit float
    uint16_t wf_Channels;
    uint32_t wf_SamplesPerSec;
    uint32_t wf_AvgBytesPerSec;
    uint16_t wf_BlockAlign;
    uint16_t wf_BitsPerSample;
};

#define WAVE_FORMAT_TAG_PCM 1
#define WAVE_FORMAT_TAG_FLOAT 3

// fsi_OpenFlags: how the file behind a sample was opened.
#define FSI_OPEN_CREATED 0x1u  // the program created the file: it may rewrite its chunks
#define FSI_OPEN_READONLY 0x2u // a user's file opened for reading only

// The file record of a sample (memory type 9).
struct FileSampleInfo {
    char fsi_Name[260];          // the file name
    HMMIO fsi_File;              // the open multimedia file, or null
    int32_t fsi_Position;        // read/write position word
    int64_t fsi_DataOffset;      // offset of the sample data in the file
    int32_t fsi_NoFileValues[2]; // the two integers of a "no file" sample
    MMCKINFO fsi_RiffChunk;      // the RIFF WAVE form
    MMCKINFO fsi_FmtChunk;       // the "fmt " chunk
    MMCKINFO fsi_DataChunk;      // the "data" chunk
    DWORD fsi_LastWriteTime[2];  // the file's last-write time when asked for (low, high)
    WaveFormatRecord fsi_Format;
    uint32_t fsi_OpenFlags; // FSI_OPEN_...
    void* fsi_ExtraBlock;   // further chunk data written by FinishWaveFile, or null
    int32_t fsi_ExtraBlockSize;
    void* fsi_BeatData; // beat information of the tempo tools, released with the record
};

// be_Flags
#define BE_IN_MEMORY 0x1u // the block owns its data and never goes through a page
#define BE_EMPTY 0x4u     // the file holds no data for this block yet

// One contiguous run of a sample's values, at most one page long (block-entry pool 3).
struct BlockEntry {
    TListNode be_Node;
    void* be_Memory;        // the block's data (memory type 11), or the page's buffer while paged
    int32_t be_ByteSize;    // bytes of the block
    int32_t be_FirstSample; // first sample (value) of the block
    int32_t be_EndSample;   // end sample, exclusive
    uint32_t be_Flags;      // BE_IN_MEMORY (1 for memory samples, 0 for hard-disk samples), BE_EMPTY
    PageEntry* be_Page;     // the page holding the block's data, or null
    int64_t be_PhysStart;   // first byte position of the block's data
    int64_t be_PhysEnd;     // end byte position, exclusive
};

// tvs_Flags
#define TVS_SPAN_CHANGED 0x2u
#define TVS_DRAW_AGAIN 0x4u

// The geometry of one track row in one arranger view: twenty 32-bit words.
struct TrackViewState {
    int32_t tvs_X;           // left pixel of the row's data area
    int32_t tvs_Y;           // top pixel of the row
    int32_t tvs_Width;       // width of the data area in pixels
    int32_t tvs_Height;      // height of the row in pixels
    int32_t tvs_ValueTop;    // value shown at the top edge
    int32_t tvs_ValueBottom; // value shown at the bottom edge
    int32_t tvs_Start;       // first visible position
    int32_t tvs_End;         // last visible position
    int32_t tvs_Extra;       // layout word kept with the span
    int32_t tvs_Layout[3];   // layout words of the views (the second is the row number)
    int32_t tvs_Layout2;     // layout word of the views
    int32_t tvs_SavedValueTop;
    int32_t tvs_SavedValueBottom;
    int32_t tvs_SavedStart;
    int32_t tvs_SavedEnd;
    int32_t tvs_IsCurrent; // 1 when this view is the arrangement's current view
    int32_t tvs_Pending;   // non-zero: draw once more
    uint32_t tvs_Flags;    // TVS_SPAN_CHANGED, TVS_DRAW_AGAIN
};

static_assert(sizeof(TrackViewState) == 20 * 4, "twenty 32-bit words");

// Video level of a track whose picture passes unchanged (tf_Volume of its block).
#define TRACK_VIDEO_LEVEL_FULL 0x7FFF

// The mixer's slot in a track: the mixer's strip record of the track, made by the mixer on first
// use and freed through the release hook it gives the model (Tracks.h) when the track goes. Undo
// copies and new tracks leave it null; no file stores it.
struct TrackMixerChannel {
    void* tmc_Strip;
};

// A track of an arrangement, or the sample of a wave project (memory type 8, zero-filled).
struct SampleInfo {
    TListNode si_Node;             // link in pi_SampleInfoList or pi_MasterList
    TCountedList si_Blocks;        // BlockEntry records of the sample memory
    int64_t si_Size;               // length in samples; for stereo both channels are counted
    int32_t si_BytesPerSample;     // bytes of one sample in memory (4 for 24 bits)
    int32_t si_FileBytesPerSample; // bytes of one sample in the file (3 for 24 bits)
    int32_t si_Bits;               // bit resolution
    int32_t si_MinValue;           // -2^(bits-1); -8388608 for 32 bits
    int32_t si_MaxValue;           // 2^(bits-1)-1; 8388607 for 32 bits
    uint32_t si_Flags;             // SI_... kind and channel bits
    int32_t si_SampleRate;         // the project's pi_Periods
    int32_t si_Channels;           // 2 with SI_STEREO, else 1
    int32_t si_SubLevel;           // 0 sample, 1 and 2 its first and second sub-sample
    int32_t si_Users;              // objects using the sample
    TCountedList si_PointerList;   // open sample pointers of the audio engine
    SampleInfo* si_SubSample;      // the next coarser sub-sample, or null
    TrackViewState si_TrackViews[MAX_TRACK_VIEWS];
    void* si_Bitmaps[3];                 // cached bitmaps of the track (views)
    void* si_DrawContexts;               // the track's view drawing contexts (views)
    uint32_t si_StatusFlags;             // SI_STATUS_...
    struct FileSampleInfo* si_Extension; // the sample's file record, or null
    TCountedList si_PlayListEntryList;   // objects on the track, sorted by ple_StartZeit
    TCountedList si_ParkedList;          // a second object list; searched after the first
    TCountedList si_ExtraList;           // initialised empty
    char si_Name[32];                    // track name; empty for new tracks
    uint32_t si_FileFlags;               // SI_FILEFLAGS_...
    uint32_t si_TransferFlags;           // engine: a page transfer error of this sample was reported
    void* si_BlockIndex;                 // look-up index over si_Blocks (SampleBlocks), rebuilt on demand
    int32_t si_TrackIndex;               // 0-based index of the track in its project
    uint8_t si_ByteValues[4];            // 255 each
    TrackFXParamBlock si_MixerBlock;     // real-time effect settings; copied whole by undo and restore
    int32_t si_AuxSendLevel[2];          // aux 1 and 2 send levels, Q15 (32767 unity); 0
    CEffFlags si_EffFlags;               // the default effect-flag set
    int32_t si_Word1;                    // -1
    int32_t si_ChangeWords[2];           // non-zero: the track is redrawn
    int32_t si_Word2;                    // 4
    TrackMixerChannel* si_MixerChannel;  // points at si_MixerChannelRecord once set up
    TrackMixerChannel si_MixerChannelRecord;
    void* si_VideoEffectState; // the track's video-effect state (video effects)
    void* si_HeldObject;       // one object held by the track, released with it
    uint32_t si_PartnerFlags;  // SI_PARTNER_BY_SAMPLE
    uint32_t si_SavedFlags;    // bit 0x2: si_PartnerFlags bit 0x1 as SaveAndSetTrackFlag found it
    // Running state of the object curve filters of the mix (left and right of the first filter,
    // then of the second), carried from block to block so the pieces join; float and 16-bit mix.
    float si_CurveFilterFloat[4];
    int32_t si_CurveFilterFixed[4];
    // MIDI playback of a track: its overrides (channel 255, program and banks -1: none; volume
    // 0x7FFF: unchanged), whether it sends MIDI, its playback state (audio/MidiPlayback.cpp), the
    // channels asked to fall silent, whether MIDI is blocked, whether its device is ready, and the
    // position up to which MIDI was generated (-1: not yet).
    uint8_t si_MidiChannel;
    uint8_t si_MidiSend;
    uint8_t si_MidiBlocked;
    uint8_t si_MidiDeviceReady;
    int16_t si_MidiProgram;
    int16_t si_MidiBankMsb;
    int16_t si_MidiBankLsb;
    int16_t si_MidiVolume;
    uint16_t si_MidiSilenceMask;
    int32_t si_MidiGenerated;
    void* si_MidiTrackState;
};
