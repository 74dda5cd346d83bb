// ProjektInfo: one open project, either a wave project (one media file in sample memory) or an
// arrangement (tracks holding objects), and ProjektDescription, the input of its construction.
// Undo copies of an arrangement are ProjektInfo records too. Plain records: the project owns its
// tracks, markers, ranges, DSP markers, undo copies and MIDI sub-projects.
#pragma once

#include "model/records/BeatInfoRecord.h"
#include "model/records/CountedList.h"
#include "model/records/SampleInfo.h"

#include <cstdint>

// pi_Type
#define PI_TYPE_WAVE 1
#define PI_TYPE_ARRANGEMENT 2

// Creation flags of a ProjektDescription: the new wave project stays out of the global list.
#define PD_CREATE_UNLISTED 0x10

// pi_SampleFlags
#define PI_SAMPLE_HARDDISK 0x2u
#define PI_SAMPLE_MIDI 0x8u
#define PI_SAMPLE_VIDEO_DESCRIPTION 0x10u

// pi_ViewFlags
#define PI_VIEW_NO_PLAYLOOP 0x08u
#define PI_VIEW_TITLE_REFS_VALID 0x80u

// pi_Flags
#define PI_FLAG_KEEP_ON_DISK 0x1000u
#define PI_FLAG_OPENING_READER 0x8000000u // a new project opens its video reader

// pi_ByteFlags
#define PI_BYTE_CAPTURE_STREAM 0x10u // the reader's stream has the capture flag

// pi_Flags2
#define PI2_MIDI_SUBPROJECT 0x8u
// pi_ListFlags
#define PI_LIST_MIDI_NO_RESCALE 0x4u     // event times do not follow a tempo change
#define PI_LIST_WITHOUT_USERS 0x1000000u // a MIDI project no object uses (not stored)
#define PI_LIST_KEEP_MIDI 0x4000000u

// pi_PlayObjectFlags
#define PI_PLAY_NAMED_OBJECTS 0x80u     // an arrangement whose MIDI projects are never removed
#define PI2_MODULE_FOLDER 0x1000u
// A disc menu arrangement: its name never blocks a movie's, and it may be replaced.
#define PI2_MENU_ARRANGEMENT 0x20000u
// A disc menu not yet stored with the disc: saving keeps its change count, and the mark itself
// is never written to a file.
#define PI2_MENU_PENDING 0x40000u
#define PI2_ANTICROP_BMPS 0x80000u
#define PI2_ANTICROP_VIDEOS 0x100000u
#define PI2_ANTICROP_TITLES 0x200000u
#define PI2_UNDO_KEPT 0x800000u

// pi_StateFlags
#define PI_STATE_UNDO_IN_USE 0x8u
#define PI_STATE_CLOSE_IN_CLEANUP 0x400u
#define PI_STATE_MARKED 0x800u
#define PI_STATE_NO_RECENT_FILE 0x20000u
#define PI_STATE_STOP_CLOSE_ALL 0x40000u
#define PI_STATE_CHANGED 0x80080000u
#define PI_STATE_NOT_ON_DISC 0x200u // left out of the disc project while a disc piece is saved
// The video monitor shows the film overview ("Aperçu film"): a still frame does not replace it,
// playback does.
#define PI_STATE_FILM_OVERVIEW 0x80u

// Sizes of blocks a project owns.
#define PI_BLOCK9600_SIZE 9600

// Extensions of the project kinds.
#define EXT_HDP ".HDP"
#define EXT_RAP ".RAP"
#define EXT_OVQ ".OVQ"

// The stored date of a project, copied whole between records and files.
#define PROJECT_DATE_NONE (-1)
struct ProjectDateBlock {
    int64_t pdb_Value;         // a CDateValue; PROJECT_DATE_NONE: no date
    char pdb_Description[128]; // the text the user typed, zero-terminated
    uint32_t pdb_Flags;        // 1: no date given; 2: the text names no date but was accepted
    uint32_t pdb_Reserved;     // copied along
};
static_assert(sizeof(ProjectDateBlock) == 144);

inline void ClearProjectDateBlock(ProjectDateBlock* block) {
    *block = ProjectDateBlock{};
    block->pdb_Value = PROJECT_DATE_NONE;
}

// The input of project construction, filled with defaults by InitNewProjektDescription.
struct ProjektDescription {
    SampleDescription pd_Sample; // the sample format of every track to create
    int32_t pd_TrackCount;       // number of tracks (or samples); 1
    const char* pd_FileName;     // project file name without folder
    const char* pd_Folder;       // project folder
    int32_t pd_Type;             // PI_TYPE_...; 2
    int32_t pd_CreationFlags;    // PD_CREATE_...
    int32_t pd_Reserved1;        // not read by project construction; 1
    int32_t pd_SampleRate;       // samples per second; 48000
    int32_t pd_PresetIndex;      // index into the table of video presets
    double pd_Tempo;             // not read by project construction; 120.0
    int32_t pd_Reserved2;        // not read by project construction; 384
    // The date a new movie takes (CopyTemplateBlock); no date.
    ProjectDateBlock pd_DateBlock;
};

// The marked range and cursor: ri_Left is the cursor (the START marker), ri_Right the end of the
// marked range (the END marker; equal to ri_Left when nothing is marked).
struct TRangeInfo {
    int32_t ri_Left;
    int32_t ri_Right;
    int32_t ri_ViewWords[4]; // used by the views (the range's vertical bounds among them)
    int32_t ri_FirstTrack;   // track span of the mark
    int32_t ri_LastTrack;
};

// The tempo description of a music file (project files).
struct RuviBlock {
    int32_t ruvi_Version;
    int32_t ruvi_BG;
    int32_t ruvi_FG;
    int32_t ruvi_BPM_Integer;
    int32_t ruvi_BPM_Fraction;
    int32_t ruvi_BarMeasures;
    int32_t ruvi_TsAlgoInfo;
    int32_t ruvi_BPM_Int_Patch_Qel;
    int32_t ruvi_BPM_Frc_Patch_Qel;
    int32_t ruvi_BPM_Int_Patch_Auto;
    int32_t ruvi_BPM_Frc_Patch_Auto;
};

// The picture of a project or disc project: a thumbnail and where the picture comes from. The
// thumbnail is a packed bottom-up bitmap (header and rows) in CoreAlloc memory of
// pd_ThumbnailType, pd_ThumbnailLength bytes; null when none.
#define PICTURE_KIND_NONE 0
#define PICTURE_KIND_FILE 1
#define PICTURE_KIND_POSITION 2
#define PICTURE_FLAG_MAKE_THUMBNAIL 0x1u
struct PictureDescription {
    void* pd_Thumbnail;
    int32_t pd_ThumbnailLength;
    int32_t pd_ThumbnailType;
    int32_t pd_Kind;     // PICTURE_KIND_...
    char pd_Path[260];   // the external picture file, for PICTURE_KIND_FILE
    int32_t pd_Position; // the picture's position in the project, for PICTURE_KIND_POSITION
    uint32_t pd_Flags;   // PICTURE_FLAG_...
};

// Memory type of the info texts (pi_InfoName ...).
#define PI_INFO_TEXT_MEMTYPE 12

struct ProjektInfo {
    TListNode pi_Node;              // sb_ProjektList, sb_PLProjektList, pi_UndoPIList or pi_MidiProjects
    char pi_FileName[260];          // file name without folder; the display name
    TCountedList pi_SampleInfoList; // the tracks, in track order
    TCountedList pi_MasterList;     // the master track "Master"
    TCountedList pi_RangeList;      // RangeListEntry records sorted by slot
    TCountedList pi_CursorList;     // MarkerListEntry records sorted by position
    struct MarkerListEntry* pi_CurrentCursor; // marker last set among START, END and position markers
    TCountedList pi_UndoPIList;               // undo copies, newest first
    int32_t pi_UndoIndex;                     // position of the current state in pi_UndoPIList, 0 = newest
    int32_t pi_ViewFirstTrack[MAX_TRACK_VIEWS];
    int32_t pi_ViewLastTrack[MAX_TRACK_VIEWS]; // one behind the last track shown
    int32_t pi_ViewCount;                      // TrackViewState blocks used per track; 1
    int32_t pi_CurrentView;
    int32_t pi_CurrentTrack; // index of the arrangement's current track ("PROI" word K)
    int32_t pi_DrawMode;     // display mode of an arrangement (0..3)
    int32_t pi_TempoValid;   // 1 for wave projects
    int32_t pi_SettingWordA; // arrangement setting carried unchanged by "PROI"; 1
    int32_t pi_Size;         // project length in samples
    int32_t pi_SettingWordB; // arrangement setting carried unchanged by "PROI"
    int32_t pi_BytesPerSample;
    int32_t pi_Type;           // PI_TYPE_...
    uint32_t pi_SampleFlags;   // PI_SAMPLE_...
    int32_t pi_Periods;        // sample rate
    int32_t pi_BarMeasures[2]; // beats per bar, beat unit; 4, 4
    double pi_BPM;             // 120.0
    double pi_BPMInitial;
    double pi_BPMAdaptRealtime;
    double pi_BPMMultipleToVIP; // tempo factor to the arrangement; 0.0 reads as 1.0
    int32_t pi_TicksPerBeat;    // 96
    int32_t pi_TimeFormat;      // the display format (TimeFormat code); 0: none chosen
    int32_t pi_TicksPerQuarter; // tick resolution of bar positions; 384 when not positive
    double pi_GridStep;         // raster step in samples
    int32_t pi_GridOrigin;      // position of grid line 0
    int32_t pi_BPMRaster;
    int32_t pi_RasterOn;       // 1 for arrangements
    int32_t pi_RasterKind;     // 1 no regular grid; 2, 3, 4 a regular grid
    int32_t pi_RasterDivision; // note value of the bar raster; 4
    int32_t pi_Word5;
    int32_t pi_RasterUnit;  // 6: the raster follows pi_RasterDivision; 3, 20: video frames
    uint32_t pi_ViewFlags;  // PI_VIEW_...
    char pi_DirName[260];   // folder of the project file
    TRangeInfo RangeInfo;   // cursor and marked range
    int32_t pi_ChangeCount; // changes since load or save
    int32_t pi_Word6;       // 1 unless the description's kind flags have SI_SUBSAMPLES
    uint32_t pi_Flags;      // PI_FLAG_...
    uint32_t pi_Flags2;     // PI2_...
    void* pi_View;          // the document view showing the arrangement, or null
    void* pi_FrameWnd;      // its MDI child frame window
    int32_t pi_Word7;       // 1
    int32_t pi_Word8;       // 0
    const void* pi_Preset;  // the entry of the video preset table
    int32_t pi_PresetIndex;
    int32_t pi_Word9;           // -1
    int32_t pi_CreationTime[2]; // seconds since 1970, twice
    int32_t pi_ShiftBits;
    void* pi_VideoDrawHandle; // HDRAWDIB of the video frames; closed with the reader or the project
    int32_t pi_Res[2];        // video width and height
    double pi_AspectRatio;
    double pi_FrameRate;
    int32_t pi_VideoDefaults[4];
    int32_t pi_VideoDefaultOne; // 1
    RuviBlock pi_Ruvi;
    void* pi_MidiArray; // memory type 16
    int32_t pi_MidiArraySize;
    TCountedList pi_MidiProjects;   // MIDI sub-projects (ProjektInfo records)
    char pi_VolumeName[260];        // volume label of the medium
    MasterFXParamBlock pi_MasterFX; // the real-time master section (GetMasterFXParamBlock)
    void* pi_DxPlugins;             // DirectX audio plug-in state (audio engine)
    void* pi_EffectInstance;        // released first by DeleteProjekt
    uint32_t pi_StateFlags;         // PI_STATE_...
    char pi_CreationFileName[260];
    char pi_OriginalFileNameForHDP[260];
    char pi_Text3[260];
    char pi_SourceFileName[260]; // the media file a wave project was made from
    int32_t pi_SourceWords[2];   // -1, -1; the recorded-audio link's two positions
    void* pi_ModuleHandle;       // a module handle freed with the project
    int32_t pi_SourceKept;       // kept in undo copies
    void* pi_Block9600;          // 9600 bytes, memory type 7, freed with the project
    int32_t pi_Word15;           // 15
    char pi_ParentVideoFilePath[260];
    char pi_RecordedAudioFilePath[260];
    void* pi_DiscProjectInfo;      // disc-project information
    TCountedList pi_DspMarkerList; // DspMarkerEntry records of a wave project
    int32_t pi_Word10;             // -1
    void* pi_GuideBlock;           // programme-guide data
    int32_t pi_GuideWords[2];      // -1, -1
    char pi_GuideText[260];        // empty
    void* pi_VideoFrame;           // released with the project
    TCountedList pi_ExtraList;     // initialised empty
    int32_t pi_VideoLevel;         // the arrangement's video level, -32768..32767 (32767 full)
    int32_t pi_TrackLayoutKind;    // editing layout of the tracks (0 the default layout)
    int32_t pi_PhysIndex;          // index in the "phys" list of the file last written or read; -1 none
    int32_t pi_MidiNumber;         // a MIDI sub-project's number 1..n in its arrangement when stored; 0
    int32_t pi_NeutralPans;        // 1: the track pans of a file read into the arrangement become 0
    // A template arrangement's placeholder objects (on no track).
    TCountedList pi_PlaceholderList;
    // What the loader leaves pending in a freshly loaded wave project for the import to apply to
    // its object: a time-stretch factor and a key offset in semitones (1.0 or 0.0 and 0.0: none).
    double pi_PendingTempoFactor;
    double pi_PendingKeyShift;
    // The key of a music file: its letter (0 A .. 6 G), a variant from the file name, and its
    // distance from C in semitones; letter and variant -1 when unknown.
    int32_t pi_KeyIndex;
    int32_t pi_KeyVariant;
    int32_t pi_KeySemitones;
    int32_t pi_KeyShift; // whole semitones the import transposed the project's object by
    // The mixer's: the arrangement's mixer panel (null until first shown), the changes made in
    // the mixer since load or save, the master-meter switch (1: master meters shown) and the
    // tool-tip object of its window.
    void* pi_MixerPanel;
    int32_t pi_MixerChanges;
    int32_t pi_MixerMasterMeters;
    void* pi_MixerToolTip;
    // The project's date, kept in the arrangement header of its file; no date when new.
    ProjectDateBlock pi_DateBlock;
    // What a media file's description file keeps for its wave project besides the recorded-audio
    // link (pi_RecordedAudioFilePath, pi_SourceWords), owned by the project files and freed with
    // the project: the video description record with its private data, the frame analysis and
    // the programme guide.
    void* pi_VideoDescription; // VideoDescription (project/VideoDescriptionFile.h), or null
    void* pi_FrameAnalysis;    // FrameAnalysisBlock (project/ProjectTrackChunks.h), or null
    void* pi_ProgrammeGuide;   // ProgrammeGuideRecord (project/VideoDescriptionFile.h), or null
    // The project's picture (an arrangement's thumbnail, read from "tmpd", "tmbi", "tmbd").
    PictureDescription pi_Picture;
    // Stream data of a reader-backed project, taken from its reader when an audio stream is
    // selected (CoreAlloc memory type 12).
    void* pi_StreamData;
    int32_t pi_StreamDataSize;
    int32_t pi_StreamDataWord;
    // The master chain set of an arrangement: two effect chains (IAudioEffect) when present, one
    // reference held on each; created, copied and freed by the audio effects.
    class IAudioEffect** pi_MasterAudioFXChains;
    int32_t pi_MasterAudioFXChainCount;
    // A wave project's beat information and copies of its three texts.
    BeatInfoRecord pi_BeatInfo;
    char pi_BeatInfoTexts[3][BEAT_INFO_TEXT_SIZE];
    // A MIDI project's counts (from its events), the project it was copied from, and how many
    // clean-ups in a row found it without users.
    int32_t pi_MidiTrackCount;
    int32_t pi_MidiUsedTracks;
    int32_t pi_MidiNoteCount;
    ProjektInfo* pi_MidiSource;
    int32_t pi_MidiUnusedCount;
    uint32_t pi_ListFlags; // PI_LIST_...
    // A wave file's texts of its "INFO" list, heap copies (CoreAlloc PI_INFO_TEXT_MEMTYPE, the text's
    // length plus its terminator) freed with the project; null when absent.
    char* pi_InfoName;
    char* pi_InfoComment;
    char* pi_InfoSubject;
    char* pi_InfoKeywords;
    char* pi_InfoSoftware;
    char* pi_InfoEngineer;
    char* pi_InfoTechnician;
    char* pi_InfoCopyright;
    char* pi_InfoArtist;
    char* pi_InfoAlbum; // a music file's album (its ID3v1 tag); no wave INFO text
    // The sampler chunk's header as read, and its loop in samples (0: none).
    uint8_t pi_SampleChunkHeader[36];
    int32_t pi_LoopStart;
    int32_t pi_LoopEnd;
    // The play restriction: with bit 0x80 of the byte only the two named objects play.
    uint8_t pi_PlayObjectFlags;
    struct PlayListEntry* pi_PlayObjects[2];
    // A media file's video reader (one reference; null when the file has none) and its reader
    // description record (Formate/import/FrameFetch.h); the import layer's freed-project hook
    // releases both.
    struct IWOXVideoStream* pi_VideoReader;
    struct ReaderDescription* pi_ReaderDescription;
    // The DrawDib handle the preview paints the project's pictures with (HDRAWDIB; the video
    // frames take pi_VideoDrawHandle; made on first use, closed when the project is freed), and the
    // project's thumbnail slot (null until one is stored).
    void* pi_PictureDrawDib;
    struct SampleThumbnailSlot* pi_ThumbnailSlot;
    // The arrangement's anti-cropping margins (left, top, right, bottom in 1/200 of the frame's
    // width or height) and their switch.
    int32_t pi_AntiCropMargins[4];
    int32_t pi_AntiCropOn;
    // What the video reader of a media file's project states beside the reader: the width and
    // height of the stream's source rectangle (0, 0 when the stream states none), the flag byte
    // (PI_BYTE_...), the path the project was opened with, and the audio reader its sound is read
    // through (IWOXBasicAudioReader, one reference, null when none; released with the project).
    int32_t pi_CropSize[2];
    uint8_t pi_ByteFlags;
    char pi_OpenedPath[260];
    struct IWOXBasicAudioReader* pi_AudioReader;
    // The media-file preview's marks and the position it showed last (samples; 0 in a new
    // project): mark-in on the start of a video frame, mark-out on the boundary after one.
    int32_t pi_PreviewMarkIn;
    int32_t pi_PreviewMarkOut;
    int32_t pi_PreviewPosition;
    // The exporter of a running export (one reference, held by the export engine) and the export
    // state (PI_EXPORT_...), cleared when an export starts.
    struct IWOXVideoExport* pi_Exporter;
    uint32_t pi_ExportFlags;
    // Of an arrangement cut out of another: the media file the movie was made from and the copy
    // number (1..99, 0 none) that tells apart the arrangements cut from the same file. Kept in
    // memory only.
    char pi_CutSourcePath[260];
    int32_t pi_CopyNumber;
    // Set on the movies of a disc project's backup copy while it is written, and read back from
    // it: such a movie keeps the chapter markers its restored objects cover. 0 none.
    int32_t pi_BackupMark;
    // Of a movie loaded for on-disc editing: the size in bytes of the disc's file its video comes
    // from (-1 when that file could not be opened, 0 not known). Kept in memory only.
    int64_t pi_OnDiscSourceSize;
    // Of such a movie: its length in samples as it is on the disc (with the disc's media put
    // back), which the disc-maker component is told in place of the edited length. Kept in
    // memory only.
    int32_t pi_OnDiscLength;
};
#define PI_EXPORT_RUNNING 0x8000u
#define PI_EXPORT_10000 0x10000u
#define PI_EXPORT_20000 0x20000u
#define PI_EXPORT_MASK 0x38000u
