// The program-wide values the program settings dialog edits, one field per section and key of
// the settings file. The dialog works on a copy; OK assigns the copy to the program's record and
// writes the keys whose values changed since that record was read, so a dialog left without a
// change (or cancelled) writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#define SYSSET_PATH_SIZE 260

struct TSystemSettings {
    // "Factors"
    int32_t StudioBuffer;
    int32_t StudioBufferDirectSound;
    int32_t PlayBufferNumber;
    int32_t TestBuffer1;
    int32_t TestBuffer2;
    int32_t MaxWaveLen;
    int32_t Flags, Flags2, Flags3, Flags4, Flags6;
    // "Special"
    int32_t PlayDevice;
    int32_t MidiPlayDevice;
    // "Sync"
    double SyncFX;
    // "Video"
    int32_t DynamicFrameCacheSize;
    int32_t UseDynamicFrameCache;
    int32_t VideoOptimizationMode;
    int32_t VideoOptimizationModeCapture;
    int32_t UseVBIWaitForVideoPlayback;
    int32_t AllowUserNamesForExtractedAudio;
    int32_t UseMultiMediaTimerForVideoPlayback;
    int32_t MaxFrameCaches;
    // "Video Settings"
    int32_t VEFlags;
    int32_t ExportVEFlags;
    int32_t RealtimePrecision;
    int32_t PreviewTransitions;
    int32_t MaxBitmapRestriction;
    int32_t MaxBitmapPixels;
    // "system"
    int32_t ThreadedArrangerHandlingFlags;
    int32_t BasicsettingFlags;
    int32_t DefSettings;
    // "DrawModeOptions", "NewsFeedControl", "SaveLayout", "preview"
    int32_t DrawModeArranger;
    int32_t NewsFeedSettings;
    int32_t InitialTab;
    int32_t PreviewParameter[3];
    // "Project"
    int32_t DefaultSlideLength;
    int32_t AutoSaveInterval;
    int32_t TrackNumber;
    int32_t Volume;
    int32_t AutoSaveActive;
    int32_t AutoSaveOverwrite;
    int32_t UseProperties;
    char ProjectName[SYSSET_PATH_SIZE];
    char ProjectPath[SYSSET_PATH_SIZE];
    // Folders and programs ("Paths", "VideoCapture", "ContentPath")
    char VipDirectory[SYSSET_PATH_SIZE];
    char ExportDirectory[SYSSET_PATH_SIZE];
    char HDDirectory[SYSSET_PATH_SIZE];
    char TempDirectory[SYSSET_PATH_SIZE];
    char ImportDirectory1[SYSSET_PATH_SIZE];
    char AltHDDirectory[SYSSET_PATH_SIZE];
    char CaptureDirectory[SYSSET_PATH_SIZE];
    char MyTVPath[SYSSET_PATH_SIZE];
    char VideoPath[SYSSET_PATH_SIZE];
    char AudioPath[SYSSET_PATH_SIZE];
    char PicturePath[SYSSET_PATH_SIZE];
    char ExternalProgramName1[SYSSET_PATH_SIZE];
    char ExternalProgramName2[SYSSET_PATH_SIZE];
    char WaveFilePath[SYSSET_PATH_SIZE];
};

enum class SystemSettingKind { Int, Double, Text };

struct TSystemSettingKey {
    const char* section;
    const char* key;
    SystemSettingKind kind;
    size_t offset;
    int32_t defaultInt;
    double defaultDouble;
};

// Every key of the record, in record order.
const TSystemSettingKey* GetSystemSettingKeys(size_t* count);

// Reads every key from the settings file (missing keys take their defaults).
void LoadSystemSettings(TSystemSettings* settings);
// Writes the keys whose values differ from before (all keys when before is null). False when a
// write failed.
bool StoreSystemSettings(const TSystemSettings& settings, const TSystemSettings* before);

// The program's record: read from the settings file the first time it is asked for.
TSystemSettings* GetProgramSystemSettings();
// Reads the program's record again (after the settings file changed or was set).
void ReloadProgramSystemSettings();
