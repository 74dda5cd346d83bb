// The records and entry points shared by the program and the disc-maker component
// "discwright.dll". Both sides compile this one header: every record starts with a 32-bit cbSize
// the sender sets and the receiver checks against the size it knows. Pointers are at native width
// (the records are exchanged in memory only, never stored); the offsets are pinned below so a change
// of layout on one side cannot go unnoticed. Disc handles are 32-bit (0 = none).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define DISCWRIGHT_CALL __cdecl
#else
#define DISCWRIGHT_CALL
#endif

// The lowest component version the program binds.
#define DISCWRIGHT_MIN_VERSION 0x20006u
// The value at offset 40 of the init block both sides agree on: it names the host.
#define DISCWRIGHT_HOST_ID 0x4D4F5641u // "MOVA"
#define DISCWRIGHT_HOST_FLAGS 0x49038088u
#define DISCWRIGHT_CALLBACK_SLOTS 73

using DiscHandle = uint32_t;

// A callback of the table as stored: the component casts each slot to the type named below
// before calling it (slots it does not know it leaves alone).
using DiscCallback = void (*)();

// The table of host callbacks; entry n (1..73) is slots[n - 1].
struct DiscMakerCallbackTable {
    uint32_t cbSize; // sizeof(DiscMakerCallbackTable)
    DiscCallback slots[DISCWRIGHT_CALLBACK_SLOTS];
};
static_assert(offsetof(DiscMakerCallbackTable, slots) == 8);
static_assert(sizeof(DiscMakerCallbackTable) == 8 + 73 * 8);

// The init block of InitDMDLL; the component copies what it keeps during the call.
struct TDiscMakerInit {
    uint32_t cbSize;                         // sizeof(TDiscMakerInit)
    const DiscMakerCallbackTable* callbacks; // 8
    const char* programTitle;                // 16, null when empty
    const char* productText;                 // 24
    uint32_t reserved;                       // 32, 0
    uint32_t hostFlags;                      // 36, DISCWRIGHT_HOST_FLAGS
    uint32_t hostId;                         // 40, DISCWRIGHT_HOST_ID
    const char* userFolder;                  // 48
    const char* tempFolder;                  // 56
    const char* videoFolder;                 // 64, null when unknown
    uint64_t options;                        // 72, bits 0 and 1
};
static_assert(offsetof(TDiscMakerInit, callbacks) == 8);
static_assert(offsetof(TDiscMakerInit, hostFlags) == 36);
static_assert(offsetof(TDiscMakerInit, hostId) == 40);
static_assert(offsetof(TDiscMakerInit, userFolder) == 48);
static_assert(offsetof(TDiscMakerInit, options) == 72);
static_assert(sizeof(TDiscMakerInit) == 80);

// Releasable object the component may leave in a DiscHostRecord.
struct IDiscReleasable {
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IDiscReleasable() = default;
};

// Properties of a disc object, exchanged with CreateVideoDisc, Get/SetVideoDiscProp and
// DeleteVideoDisc.
struct DiscHostRecord {
    uint32_t cbSize;             // sizeof(DiscHostRecord)
    IDiscReleasable* leftObject; // 8, released by the host after DeleteVideoDisc
    char discName[64];           // 16
    uint32_t videoNorm;          // 80, 0 PAL, 1 NTSC
    uint32_t reserved84;         // 84
    uint32_t hostOption;         // 88, 1 unless the program's option bit 3 is set
    uint32_t tvAreaOn;           // 92
    uint8_t tvBorders[4];        // 96, percent: left, top, right, bottom
    uint32_t tvColour;           // 100, 0x808080 with a shown arrangement
    uint32_t reserved104;        // 104
};
static_assert(offsetof(DiscHostRecord, leftObject) == 8);
static_assert(offsetof(DiscHostRecord, discName) == 16);
static_assert(offsetof(DiscHostRecord, videoNorm) == 80);
static_assert(offsetof(DiscHostRecord, hostOption) == 88);
static_assert(offsetof(DiscHostRecord, tvBorders) == 96);
static_assert(sizeof(DiscHostRecord) == 112);

// The host's record of the file a disc project is loaded from or saved into (LoadVideoDisc,
// LoadVideoDiscFromChunk, SaveVideoDiscToChunk).
struct TDiscProjectFileInfo {
    char path[260];
    uint8_t marker;       // 260: 63
    uint8_t forRestore;   // 261: 1 when loaded for a backup restore
    uint8_t reserved[260];
};
static_assert(sizeof(TDiscProjectFileInfo) == 522);

// The file record of SaveChapterData and LoadChapterData: the open project file, inside the
// marker's "mcin" chunk, and (for loading) the chunk's size.
struct TChapterDataFile {
    uint32_t reserved[2];
    void* file;
    uint32_t size;
};

// A position on the disc: unit 0 ticks of 48000 Hz, otherwise the arrangement's own samples.
struct TDiscTime {
    uint32_t unit;
    uint32_t reserved;
    int64_t value;
};
static_assert(sizeof(TDiscTime) == 16);

// A chapter as callbacks 10 and 11 exchange it.
struct TChapterInfo {
    uint32_t unused;
    char text[68];
    TDiscTime relPosition; // 72
    TDiscTime length;      // 88
    uint32_t option;       // 104
};
static_assert(offsetof(TChapterInfo, relPosition) == 72);
static_assert(offsetof(TChapterInfo, option) == 104);

// SetVideoDiscProp field masks.
#define DISC_PROP_NAME 0x31u
#define DISC_PROP_NORM 0x4u

// DMDLLNotification code 1: the edit tab's client area moved.
struct TWindowMoveInfo {
    uint32_t cbSize; // 20
    int32_t x, y;    // client origin in screen coordinates
    int32_t dx, dy;  // change since the last report
};
static_assert(sizeof(TWindowMoveInfo) == 20);

// QueryDiscMetrics: type and sizes of a disc. The same bytes on every platform.
struct TDiscMetrics {
    uint32_t cbSize;         // 40
    uint32_t discType;       // 4
    uint64_t usedSize;       // 8, bytes the disc will hold
    uint8_t isDiscSizeValid; // 16
    uint8_t pad[7];
    uint64_t capacity; // 24
    uint32_t typeOnly; // 32, 1 when the sizes are not needed
    uint32_t reserved; // 36
};
static_assert(offsetof(TDiscMetrics, usedSize) == 8);
static_assert(offsetof(TDiscMetrics, isDiscSizeValid) == 16);
static_assert(offsetof(TDiscMetrics, capacity) == 24);
static_assert(offsetof(TDiscMetrics, typeOnly) == 32);
static_assert(sizeof(TDiscMetrics) == 40);

// The stream format the host's encoder delivers for a conversion. The same bytes on every
// platform.
struct TContentFormat {
    uint32_t cbSize;         // 104
    uint32_t aspect;         // 4: 1 = 4:3, 0 = 16:9
    uint32_t frameSize;      // 8
    uint32_t bitrateType;    // 12
    uint32_t audioFormat;    // 16
    uint32_t audioWord;      // 20
    uint32_t highSampleRate; // 24
    uint32_t reserved28;     // 28
    uint32_t reserved32[2];  // 32
    uint8_t layout;          // 40: 0 classic, 1 extended
    uint8_t pad41[3];
    uint32_t genEncoderType;  // 44
    uint32_t flag48;          // 48
    uint32_t bitrateTypeExt;  // 52
    float aspectRatio;        // 56
    float rate;               // 60
    uint32_t width, height;   // 64, 68
    uint32_t genAudioFormat;  // 72
    uint32_t audioFormatTag;  // 76
    uint32_t audioSampleRate; // 80
    uint32_t audioBits;       // 84
    uint32_t kept[3];         // 88
    uint32_t reserved100;     // 100
};
static_assert(offsetof(TContentFormat, layout) == 40);
static_assert(offsetof(TContentFormat, genEncoderType) == 44);
static_assert(offsetof(TContentFormat, width) == 64);
static_assert(offsetof(TContentFormat, kept) == 88);
static_assert(sizeof(TContentFormat) == 104);

// HideEditTab: the component names an arrangement to show afterwards and whether the disc
// project changed in the tab.
struct TDiscHideInfo {
    uint32_t cbSize;      // sizeof(TDiscHideInfo)
    void* showAfterwards; // 8
    uint8_t reserved[64]; // 16
    uint8_t changed;      // 80
};
static_assert(offsetof(TDiscHideInfo, changed) == 80);
static_assert(sizeof(TDiscHideInfo) == 88);

// The info of ShowEditTabExtForMode: disc handle, current arrangement, -1.
struct TEditTabInfo {
    uint32_t discHandle;
    void* arrangement;
    int32_t last;
};

// The movie conversion's record (callbacks 2 and 27).
struct TConvertInfo {
    uint32_t cbSize;         // sizeof(TConvertInfo)
    uint32_t flags;          // 4: bit 0 set by the host when a conversion finished
    const char* fileName;    // 8: destination (2) or source video file (27)
    char* secondName;        // 16
    uint32_t estimateOnly;   // 24
    uint32_t sizeValid;      // 28
    int64_t size;            // 32
    uint32_t word40, word44; // 40, 44
    // 48, 56: callback 27 only: the video file's chapter starts in seconds from its start (null
    // and 0 for none); the program opens a group of pictures on each. A host that does not know
    // them sees zeros here.
    const double* chapterStarts;
    uint32_t chapterCount;
    uint32_t reserved60;         // 60
    char destinationFiles[2048]; // 64: the produced files, each ended by a zero byte
    int64_t splitPoint;          // 2112: -1 no layer split
};
static_assert(offsetof(TConvertInfo, estimateOnly) == 24);
static_assert(offsetof(TConvertInfo, size) == 32);
static_assert(offsetof(TConvertInfo, chapterStarts) == 48);
static_assert(offsetof(TConvertInfo, destinationFiles) == 64);
static_assert(offsetof(TConvertInfo, splitPoint) == 2112);
static_assert(sizeof(TConvertInfo) == 2120);

using PFN_DiscProgress = int32_t (*)(int32_t percent, void* user);
using PFN_DiscStatus = int32_t (*)(const int32_t* words, void* user);

struct TProgressParms {
    uint32_t cbSize;           // sizeof(TProgressParms)
    PFN_DiscProgress progress; // 8
    PFN_DiscStatus status;     // 16
    void* user;                // 24
};
static_assert(sizeof(TProgressParms) == 32);

// Callback 48: the buffered conversion's record. The same bytes on every platform.
struct TConvertInfoBuf {
    uint32_t cbSize;       // 24
    uint32_t word4, word8; // copied into the conversion record's words at 40 and 44
    uint32_t estimateOnly; // 12
    int64_t size;          // 16: the size result
};
static_assert(sizeof(TConvertInfoBuf) == 24);

// The component's data function of a buffered conversion: 0 accepted.
// Callback 6: a frame of an arrangement drawn into the component's 24-bit bitmap.
struct TFrameRequest {
    uint32_t cbSize;
    int32_t left, top, right, bottom; // the target rectangle
    uint32_t reserved;
    TDiscTime time;
    void* bitmap; // BITMAPINFOHEADER of the target
    void* bits;
};

// Callback 7 and StartMonitorPlay: a range of an arrangement played in a host window placed in
// the component's window. The notification gets (1, what, value, user): what 0 stopped, 1 a play
// state changed, 3 chapter value was passed.
using PFN_MonitorNotify = int32_t (*)(int32_t source, int32_t what, int32_t value, void* user);
struct TMonitorPlayRequest {
    uint32_t cbSize;
    int32_t left, top, right, bottom; // the preview's place in the window of dc
    void* dc;                         // a device context of the component's window
    TDiscTime start, end;
    PFN_MonitorNotify notify;
    void* user;
};
// 4: the host opens a movie of the disc project (the record the host handed over, with the movie's
// path; alternate: where the disc project lies, for a movie that moved with it): the movie, or null.
using DiscCbLoadProjectForDisc = void* (*)(const TDiscProjectFileInfo* record, const void* reserved,
                                           const char* alternate);
using DiscCbStartRangePreview = int32_t (*)(void* arrangement, TMonitorPlayRequest* request); // 7
using DiscCbStopPreview = int32_t (*)();                                                      // 8
#define MONITOR_NOTIFY_STOPPED 0
#define MONITOR_NOTIFY_STATE 1
#define MONITOR_NOTIFY_CHAPTER 3
// What CallFunction 5 fills: the arrangement the host's preview window is to show.
struct TPreviewQuery {
    uint32_t cbSize;
    void* arrangement;
};

// Callback 17: a still picture encoded as a run of identical frames.
struct TStillImageRequest {
    void* bitmap; // a BITMAPINFOHEADER, the pixels behind it
    int32_t kind;             // the picture kind: 0 to 3, 5, 6
    int32_t ntsc;             // non-zero: 29.97 frames per second, else 25
    char* fileName;           // the output; its extension becomes "mpg" in place (MAX_PATH characters)
    int32_t durationUnit;     // 0 samples at 48000 Hz, 1 milliseconds, other: frames
    int64_t duration;
    PFN_DiscProgress progress; // or null
    void* user;
};
using DiscCbEncodeStillImage = int32_t (*)(TStillImageRequest* request);

using PFN_DiscData = int32_t (*)(const void* data, uint32_t size, void* user);
using DiscCbConvertMovieBuf = int32_t (*)(void* arrangement, int32_t contentKind, TConvertInfoBuf* info,
                                          TContentFormat* format, const TProgressParms* parms,
                                          PFN_DiscData data, void* user);

// Callbacks 2 and 27: an arrangement (or a video file) into the disc's stream.
using DiscCbConvertMovie = int32_t (*)(void* arrangement, int32_t contentKind, TConvertInfo* info,
                                       TContentFormat* format, PFN_DiscProgress progress, void* user,
                                       PFN_DiscStatus status);
using DiscCbConvertVideofile = int32_t (*)(const char* destination, int32_t contentKind, TConvertInfo* info,
                                           TContentFormat* format, PFN_DiscProgress progress, void* user,
                                           PFN_DiscStatus status);

// CBCallFuncNr 11: one use of a component feature. The same bytes on every platform.
struct TUsageReport {
    uint32_t kind; // 0 to 5
    uint32_t reserved4;
    union {
        char name[128]; // 8, kind 0: recorder name; kind 2: template file path
        struct {
            uint32_t discKind;                                        // 8, kind 1
            uint32_t doubleLayer;                                     // 12, kind 5
            uint32_t flagsValid;                                      // 16, kind 1
            uint32_t mainMenuChanged, chapterMenuChanged, movieAdded; // 20, 24, 28
        } action;
    };
    char version[64];      // 136, kind 0
    uint32_t capabilities; // 200, kind 0
};
static_assert(offsetof(TUsageReport, name) == 8);
static_assert(offsetof(TUsageReport, version) == 136);
static_assert(offsetof(TUsageReport, capabilities) == 200);
static_assert(sizeof(TUsageReport) == 204);

// CBCallFuncNr 13: a path into the caller's buffer.
struct TPathRequest {
    uint32_t cbSize; // sizeof(TPathRequest)
    uint32_t reserved4;
    char* buffer;  // 8
    uint32_t size; // 16, bytes of the buffer
    uint32_t reserved20;
};
static_assert(offsetof(TPathRequest, buffer) == 8);
static_assert(offsetof(TPathRequest, size) == 16);
static_assert(sizeof(TPathRequest) == 24);

// Menus (callbacks 49 to 63): the component designs a menu, the host holds it as an arrangement
// of its own and encodes it.
struct TDiscMenuInfo {
    uint32_t cbSize; // sizeof(TDiscMenuInfo)
    uint32_t reserved4;
    TDiscTime length;    // 8: the end of the last object, unit 0
    float frameRate;     // 24
    uint32_t reserved28;
    TDiscTime loopStart; // 32: 0 or the marker "Menuloop"
    uint32_t width;      // 48
    uint32_t height;     // 52
    float aspectRatio;   // 56
    uint32_t reserved60;
    char* fileName;       // 64: buffer for the arrangement's file path, or null
    uint32_t fileNameLen; // 72: bytes of that buffer, 0 = no path wanted
    uint32_t reserved76;
};
static_assert(offsetof(TDiscMenuInfo, loopStart) == 32);
static_assert(offsetof(TDiscMenuInfo, aspectRatio) == 56);
static_assert(offsetof(TDiscMenuInfo, fileName) == 64);
static_assert(sizeof(TDiscMenuInfo) == 80);

struct TMenuCommon {
    uint32_t cbSize;     // sizeof(TMenuCommon)
    float aspectRatio;   // 4
    TDiscTime loopStart; // 8: negative = no loop marker set
    TDiscTime length;    // 24: 0 = 8 seconds, negative = unchanged
};
static_assert(offsetof(TMenuCommon, length) == 24);
static_assert(sizeof(TMenuCommon) == 40);

// Callback 55: what goes into a menu.
struct TMenuVisual {
    uint32_t cbSize; // sizeof(TMenuVisual)
    uint32_t moving; // 4: movie excerpts move (non-zero) or are still frames
    uint32_t kind;   // 8: 0 a file, 1 excerpts of a movie arrangement
    uint32_t reserved12;
    const void* source;    // 16: kind 0 the file path, kind 1 the movie arrangement
    uint8_t importChoice;  // 24
    uint8_t separateLayer; // 25: the object goes to a layer track
    uint8_t stillPicture;  // 26: the object is a still overlay
    uint8_t pad27[5];
};
static_assert(offsetof(TMenuVisual, source) == 16);
static_assert(offsetof(TMenuVisual, importChoice) == 24);
static_assert(sizeof(TMenuVisual) == 32);

// Callbacks 55 and 56: where and how long.
struct TInsertInfo {
    uint32_t cbSize; // sizeof(TInsertInfo)
    uint32_t reserved4;
    TDiscTime inPoint;    // 8: in the source
    TDiscTime playLength; // 24: of the source part
    TDiscTime position;   // 40: in the menu
    TDiscTime length;     // 56: in the menu; for visuals 0 = up to the menu's end
    uint32_t reserved72;
    uint8_t loop; // 76: the source part repeats to fill the length
    uint8_t pad77[3];
};
static_assert(offsetof(TInsertInfo, position) == 40);
static_assert(offsetof(TInsertInfo, loop) == 76);
static_assert(sizeof(TInsertInfo) == 80);

using DiscCbInsertMenuVisual = int32_t (*)(void* arrangement, const TMenuVisual* visual, const TInsertInfo* insert); // 55
using DiscCbAddMenuAudio = int32_t (*)(void* arrangement, const char* file, const TInsertInfo* insert);              // 56

// Callback 44: a sound file for a menu converted into Windows Media sound, or only measured.
struct TAudioConvertInfo {
    uint32_t cbSize;
    uint32_t reserved4[3];
    const char* source;    // 16: the sound file
    uint32_t estimateOnly; // 24
    uint32_t reserved28;
    int64_t size; // 32: the estimate in bytes (written by the host)
};
static_assert(offsetof(TAudioConvertInfo, source) == 16);
static_assert(offsetof(TAudioConvertInfo, size) == 32);
using DiscCbConvertAudiofile = int32_t (*)(const char* output, void* unused, TAudioConvertInfo* request,
                                           PFN_DiscProgress progress, PFN_DiscStatus status, void* user);

// Callback 62: how a menu is encoded (or only measured).
struct TEncodeOptions {
    uint32_t cbSize;  // sizeof(TEncodeOptions)
    uint8_t skip;     // 4: non-zero: no file is written
    uint8_t pad5[3];
    uint32_t reserved8[2];
    PFN_DiscProgress progress; // 16
    PFN_DiscStatus status;     // 24
    void* user;                // 32
    uint32_t muxHintEnabled;   // 40
    uint32_t reserved44;
    const void* muxHint; // 48: {+4 u32 0, +16 int64 ticks of 48000 Hz, +32 and +36 the answers}
};
static_assert(offsetof(TEncodeOptions, progress) == 16);
static_assert(offsetof(TEncodeOptions, muxHint) == 48);
static_assert(sizeof(TEncodeOptions) == 56);

struct TMenuEditInfo {
    uint32_t cbSize;  // sizeof(TMenuEditInfo)
    uint8_t modified; // 4: the menu arrangement was changed
    uint8_t pad5[3];
    void* arrangement; // 8: the open menu arrangement, or null
};
static_assert(sizeof(TMenuEditInfo) == 16);

using DiscCbNewMenu = void* (*)();                                             // 49
using DiscCbArrangement = int32_t (*)(void* arrangement);                      // 51, 53, 58, 60
using DiscCbMenuLoop = int32_t (*)(void* arrangement, TDiscMenuInfo* info);    // 52
using DiscCbMenuCommon = int32_t (*)(void* arrangement, const TMenuCommon* c); // 54
using DiscCbRenderMenuBitmaps = int32_t (*)(void* arrangement, const void* picture, const void* alpha); // 61
using DiscCbEncodeMenu = int32_t (*)(void* arrangement, const char* file, const TEncodeOptions* options,
                                     TContentFormat* format); // 62
using DiscCbMenuEditInfo = int32_t (*)(void* arrangement, TMenuEditInfo* info); // 63

// Function numbers of CBCallFuncNr.
#define DISC_FN_SHUT_DOWN 7
#define DISC_FN_OPEN_PROJECT 8
#define DISC_FN_ENCODING_STARTS 9
#define DISC_FN_ENCODING_ENDED 10
#define DISC_FN_COUNT_USE 11
#define DISC_FN_CATALOGUE_SUGGESTION 12
#define DISC_FN_PHOTO_PROGRAM_PATH 13
#define DISC_FN_CLEAR_RECORD_STATE 14
#define DISC_FN_ADAPT_BITRATE 15
#define DISC_FN_ADAPT_BITRATE_VARIANT 16
#define DISC_FN_NOTHING 32
#define DISC_FN_SLIDESHOW_SHORTCUT 48
#define DISC_FN_MOVIE_ON_DISC 49

// The host callbacks the component calls, by slot.
using DiscCbChapterStepMode = int32_t (*)(const int32_t* record);  // 9: {cbSize, kind, value}
using DiscCbFormatError = const char* (*)(int32_t error);          // 15
using DiscCbCallFuncNr = int32_t (*)(int32_t function, void* arg); // 16
using DiscCbConstant = int32_t (*)();                              // 5, 20, 32, 33, 35
// 31: the project backup of the disc in the drive (its letter) loaded for editing; 0 loaded.
using DiscCbStartOnDiscEditing = int32_t (*)(char driveLetter);

// The component's exports.
extern "C" {
using PFN_InitDMDLL = int32_t(DISCWRIGHT_CALL*)(const TDiscMakerInit* init);
using PFN_ExitDMDLL = int32_t(DISCWRIGHT_CALL*)();
using PFN_GetDllVersionNr = uint32_t(DISCWRIGHT_CALL*)();
using PFN_SetTempDir = int32_t(DISCWRIGHT_CALL*)(const char* folder);
using PFN_SetSkin = int32_t(DISCWRIGHT_CALL*)(int32_t skin, const char* folder, const char* suffix);
using PFN_CreateVideoDisc = DiscHandle(DISCWRIGHT_CALL*)(DiscHostRecord* record);
using PFN_DeleteVideoDisc = int32_t(DISCWRIGHT_CALL*)(DiscHandle disc, DiscHostRecord* record);
using PFN_SetDiscType = int32_t(DISCWRIGHT_CALL*)(DiscHandle disc, int32_t type);
using PFN_QueryDiscMetrics = int32_t(DISCWRIGHT_CALL*)(DiscHandle disc, TDiscMetrics* metrics);
using PFN_GetVideoDiscProp = int32_t(DISCWRIGHT_CALL*)(DiscHandle disc, DiscHostRecord* record);
using PFN_SetVideoDiscProp = int32_t(DISCWRIGHT_CALL*)(DiscHandle disc, const DiscHostRecord* record,
                                                       uint32_t mask);
using PFN_ShowEditTabExtForMode = int32_t(DISCWRIGHT_CALL*)(void* parent, DiscHandle disc, int32_t zero,
                                                            const TEditTabInfo* info, uint32_t flags,
                                                            int32_t extra);
using PFN_HideEditTab = int32_t(DISCWRIGHT_CALL*)(void* record);
using PFN_DMDLLNotification = int32_t(DISCWRIGHT_CALL*)(int32_t code, const void* record);
using PFN_GetWorkState = int32_t(DISCWRIGHT_CALL*)();
using PFN_CallFunction = int32_t(DISCWRIGHT_CALL*)(int32_t id, void* arg);
using PFN_StartMonitorPlay = int32_t(DISCWRIGHT_CALL*)(int32_t kind, TMonitorPlayRequest* request);
using PFN_DiscMovie = int32_t(DISCWRIGHT_CALL*)(DiscHandle disc, void* arrangement);
using PFN_LoadVideoDisc = int32_t(DISCWRIGHT_CALL*)(DiscHandle disc, const char* path, int32_t flags,
                                                   TDiscProjectFileInfo* info);
using PFN_SaveVideoDisc = int32_t(DISCWRIGHT_CALL*)(DiscHandle disc, const char* path);
using PFN_VideoDiscChunk = int32_t(DISCWRIGHT_CALL*)(DiscHandle disc, void* file, const char* path, int32_t flag,
                                                    TDiscProjectFileInfo* info);
using PFN_CreateChapterData = uint32_t(DISCWRIGHT_CALL*)();
using PFN_DuplicateChapterData = uint32_t(DISCWRIGHT_CALL*)(uint32_t handle);
using PFN_DeleteChapterData = int32_t(DISCWRIGHT_CALL*)(uint32_t handle);
using PFN_ChapterDataFile = int32_t(DISCWRIGHT_CALL*)(uint32_t handle, TChapterDataFile* record);
using PFN_AuthorDisc = int32_t(DISCWRIGHT_CALL*)(DiscHandle disc, const char* folder, uint32_t flags);
}
