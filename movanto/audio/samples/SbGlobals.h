// SbGlobals: the program's run-time globals in one record, reached through the global pointer
// SampleBase. It holds the lists of all open projects, the sample page list, the GUI thread id,
// the program-wide objects the other subsystems reach through it, and the object id counter.
// Created at start-up (InitSampleBase) and freed at exit (FreeSampleBase), on the GUI thread.
#pragma once

#include "model/records/CountedList.h"
#include "audio/samples/Forward.h"

#include <windows.h>

#include <cstdint>

struct PlayListEntry;
class CVFXPluginHost;
class CVideoEffects;
class EffectPageMessagingCenter;
class WOX3dManagerCommunicator;

// Memory types of the audio engine's records.
#define MEMTYPE_BASE 0
#define MEMTYPE_PAGES 6

// pe_Flags: the OR of the modes of every pointer that used the page since it was loaded.
#define PE_READ 0x1u
#define PE_CHANGED 0x2u
#define PE_SUBSAMPLE 0x4u
#define PE_UNREADABLE 0x8u // the block's data could not be read: zero-filled, never written back

// One page of the sample page cache.
struct PageEntry {
    TListNode pe_Node;      // link in sb_PageList
    void* pe_Memory;        // the page buffer (memory type 6)
    int32_t pe_BufferSize;  // the page size at creation
    SampleInfo* pe_Sample;  // the sample whose block the page holds, or null
    uint32_t pe_Flags;      // PE_...
    int32_t pe_UseCount;    // pointers whose current block lies in this page
    int32_t pe_FirstSample; // copies of the held block's range
    int32_t pe_EndSample;
    uint32_t pe_Stamp;    // page clock when the use count last fell to 0
    BlockEntry* pe_Block; // the block whose data the page holds
    int64_t pe_PhysStart; // copies of the block's byte range
    int64_t pe_PhysEnd;
};

// The 32-colour palettes of objects.
#define SB_PALETTE_COLOURS 32

struct SbGlobals {
    TCountedList sb_ProjektList;        // 1. wave projects
    ProjektInfo* sb_CurrentWaveProjekt; // 2. the wave project last made current
    TCountedList sb_PLProjektList;      // 3. arrangements
    TCountedList sb_RecordList;         // 4. model records (memory type 12), freed at shut-down
    TCountedList sb_PageList;           // 5. PageEntry records
    int32_t sb_MaxPages;                // 6. 8
    uint32_t sb_PageClock;              // 7. incremented whenever a page's use count falls to 0
    int32_t sb_TimeRulerHeight;         // 8. 22
    TCountedList sb_PositionQueue;      // 9. playback's position queue
    TCountedList sb_MeterQueue;         //    and meter queue
    int64_t sb_EndOutputSample;         // 10. the playback clock
    int64_t sb_MixedSamples;
    int64_t sb_OutputBase;
    DWORD sb_PlayStartTime;
    DWORD sb_PlayedMillis;
    int64_t sb_DeviceSamples[2];
    int64_t sb_LastEstimate;
    DWORD sb_LastUpdateTime;
    int32_t sb_OutputRate; //     44100
    int32_t sb_WaveInDevices;
    int32_t sb_WaveOutDevices;
    void* sb_MixBuffer;                 //     shared mix buffer of the play units
    TCountedList sb_OutFrameList;       // 11. the output frame cache (frames/FrameCache.h)
    TCountedList sb_InFrameList;        //     the source-frame cache
    TCountedList sb_OutFreeList;        //     entries kept for reuse
    TCountedList sb_InFreeList;
    TCountedList sb_ThreadResultList;   //     frames read by the cache reader threads
    uint32_t sb_FrameCacheFlags;        //     FCF_... of frames/FrameCache.h
    int32_t sb_FrameCacheGeneration;    //     +1 before each render into the cache, -1 after a flush
    DWORD sb_CacheMonitorClearTime;     //     the cache monitor's clear time and time base
    int32_t sb_CacheMonitorTimeBase;
    PlayListEntry* sb_PreviewedObject; // 12. object of the running wave preview
    int32_t sb_Tables[2][32];          // 13. all -1 at start
    TCountedList sb_MainFrameList;     // 14.
    int32_t sb_Word2;                  // 15. 2
    uint32_t sb_ProgramState;          // 16. program state bits
    char sb_DefaultProjectName[260];   // 17.
    DWORD sb_GuiThreadId;              // 18. the id of the GUI thread
    TCountedList sb_ViewList;          // 19. used by the document and arranger views
    void* sb_OsVersionInfo;            // 20. the operating-system version record
    int32_t sb_nVideoRecorderState;    // 21.
    int32_t sb_CaptureState;           // 22.
    int32_t sb_ScreenScaling;          // 23.
    char sb_ProgramText[1024];         // 24.
    char sb_ProgramTextShort[1024];
    char sb_RegKey[1024];
    char sb_ProgName[1024];
    int32_t sb_3dPreviewFlags;                          // 25.
    int32_t sb_RecorderDvbState;                        //     1 holds back programme-guide requests
    WOX3dManagerCommunicator* sb_3dManagerCommunicator; // 26.
    CGeneralProgramListenerAccu* sb_ListenerAccu;       // 27.
    CVFXPluginHost* sb_VfxPluginHost;                   // 28.
    CVideoEffects** sb_VideoEffectClipboard;            // 29. heap cell, or null
    uint64_t sb_NextObjectId;                           // 30. each new object takes it, then it grows by one
    EffectPageMessagingCenter* sb_EffectPageMessaging;  // 31.

    // Further fields the model reads and writes.
    TCountedList sb_PeakPositionList;    // peak positions of the audio output
    void* sb_DiscProjectValue;           // copied into a new arrangement's disc-project block
    ProjektInfo* sb_AudioRecordProjekt;  // records the audio of video-object files
    ProjektInfo* sb_HandOverWaveProjekt; // set before an object is made from it, cleared after
    int32_t sb_ColourCounter;
    uint32_t sb_ObjectForeground[SB_PALETTE_COLOURS];
    uint32_t sb_ObjectBackground[SB_PALETTE_COLOURS];
    int32_t sb_SkinNumber;
    char sb_DefaultMovieName[260];
    int32_t sb_ProgramMode;           // 2, 3 and 4 change the default preset index and track count
    char sb_CreatingProjektPath[260]; // path of the project being created
    int32_t sb_CurveHandleSize[3][2]; // per display mode: width and height (6 each)
    ProjektInfo* sb_CurrentVIP; // the project that plays or played last
    TCountedList sb_VideoStyleList; // the loaded video styles (wizards/StyleList.h), freed at exit
};

// The global pointer; null before start-up and after exit.
extern SbGlobals* SampleBase;

// Creates the record with its empty lists and start values, the listener accumulator, and
// publishes it in SampleBase. 1 on success, 0 on failure (SampleBase stays null).
int InitSampleBase();
// Deletes the program-wide objects and frees the record; SampleBase becomes null.
void FreeSampleBase();
