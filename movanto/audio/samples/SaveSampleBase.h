// SaveSampleBase: the persistent settings record (field prefix ssb_). The engine's start-up gives
// it its start values; the settings loader then reads each key with them as defaults. Also the
// dither noise table of the float-to-integer conversions.
#pragma once

#include <cstdint>

#define NOISE_TABLE_SIZE 80000
#define SSB_FOLDER_SIZE 260

// ssb_NoiseKind
// ssb_VideoPlaybackFlags
#define VPF_AVI_PRIO 0x400000u

#define NOISE_KIND_NONE 1
#define NOISE_KIND_RECTANGULAR 2
#define NOISE_KIND_TRIANGULAR 3

struct TSaveSampleBase {
    // "Factors", "Special", "Record", "Sync"
    int32_t ssb_StudioBuffer;
    int32_t ssb_StudioBufferDirectSound;
    int32_t ssb_PlayBufferNumber;
    int32_t ssb_TestBuffer1;
    int32_t ssb_TestBuffer2;
    int32_t ssb_MaxWaveLen;
    int32_t ssb_RecordDevice;
    int32_t ssb_AlwaysSnapToFrames;
    int32_t ssb_RecordSamplingrate;
    double ssb_SyncFX;
    int32_t ssb_CDImportDriveIndex;
    // "VideoCache", "Colors"
    int32_t ssb_VideoCacheWidth;
    int32_t ssb_VideoCacheHeight;
    int32_t ssb_TimeWindowFont;
    int32_t ssb_TimeWindowBack;
    int32_t ssb_TimeWindowFlags;
    // "Project"
    int32_t ssb_TrackNumber;
    int32_t ssb_Volume;
    int32_t ssb_UseCustomSettings;
    int32_t ssb_AutoSaveActive;
    int32_t ssb_AutoSaveOverwrite;
    double ssb_FrameRate;
    int32_t ssb_SampleRate;
    int32_t ssb_PlayLoop;
    int32_t ssb_SpecialPictureAdaption;
    // "Video Settings"
    int32_t ssb_AntiCroppingShowFrame;
    int32_t ssb_AntiCroppingPercent[4]; // top, bottom, left, right
    int32_t ssb_VideoRenderStretchThreshold;
    int32_t ssb_PreviewTransitions;
    // "Video"
    int32_t ssb_UseMultiMediaTimerForVideoPlayback;
    int32_t ssb_DynamicFrameCacheSize;
    int32_t ssb_CacheDisplayMode;
    int32_t ssb_MaxGPUFrameCaches;
    int32_t ssb_DVBMaxFrameCaches;
    int32_t ssb_DVBNumberOfPreLoadFrames;
    int32_t ssb_DVBStudioBuffer;
    int32_t ssb_DVBPlayBufferNumber;
    int32_t ssb_DVBPreBufferSizeInBytes;
    int32_t ssb_DVBPreBufferMillis;
    int32_t ssb_BackupMPGHeaderBeforeDP4Patch;
    // The output frame cache and the background frame reading ("Video", "system")
    int32_t ssb_UseDynamicFrameCache;
    int32_t ssb_MaxFrameCaches;        // frames ahead the play step may hold
    int32_t ssb_NumberOfPreLoadFrames; // frames of the preload; the overload recovery threshold
    int32_t ssb_NumberOfReLoadFrames;  // frames the play step renders at most
    int32_t ssb_CursorDrawMode;
    int32_t ssb_ProcessWorkingSize;
    int32_t ssb_InFrameBlockSize;
    int32_t ssb_UseDynamicInFrameCache;
    int32_t ssb_NoUseDynamicFrameCacheMemoryManagement; // 1: entries leaving the cache are freed
    int32_t ssb_UseVBIWaitForVideoPlayback;
    uint32_t ssb_VideoPlaybackFlags; // VPF_AVI_PRIO while the frame cache is on; not stored
    int32_t ssb_ThreadedArrangerHandlingFlags;
    int32_t ssb_ThreadedArrangerHandlingPriority[3]; // the renderer, worker 0, worker 1
    int32_t ssb_ProcessorSpeed;
    // New projects
    int32_t ssb_VideoWidth;
    int32_t ssb_VideoHeight;
    double ssb_AspectRatio;
    // Values no settings key changes
    int32_t ssb_NormalisePercent;
    int32_t ssb_EchoIntensity;
    int32_t ssb_EchoTime;
    int32_t ssb_ResonatorFrequency;
    int32_t ssb_ResonatorBandwidth;
    int32_t ssb_MixSampleFormat; // 2 float stereo, 1 16-bit stereo
    int32_t ssb_WavePlayBufferLength;
    int32_t ssb_PreviewBufferLength;
    int32_t ssb_RecordBufferLength;
    int32_t ssb_RecordBufferCount;
    int32_t ssb_UndoDepth;
    uint8_t ssb_ArrangerColours[2][3];
    int32_t ssb_FeederPeriod;
    uint32_t ssb_VideoOptions;
    // Folders, each ending with a separator (the working folders live in the configured-folder
    // table: GetConfiguredDirectory)
    char ssb_CustomImportDirectory[3][SSB_FOLDER_SIZE];
    char ssb_ImportDirectory0[SSB_FOLDER_SIZE];
    char ssb_MixToFilePath[SSB_FOLDER_SIZE];
    // Dither
    int32_t ssb_NoiseKind;
    int32_t ssb_NoiseLevel; // level exponent L: amplitude 2^L / 128
    float ssb_NoiseTable[NOISE_TABLE_SIZE];
};

extern TSaveSampleBase SaveSampleBase;

// The start values of the table of settings and the values no key changes.
void SetSaveSampleBaseDefaults();
// The folders: from the configuration manager when there is one, else below the program folder.
// False when a folder would not fit its 260 characters (the folders are then left empty).
bool SetSaveSampleBaseFolders();
void BuildNoiseTable();
