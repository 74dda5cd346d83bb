// The program settings as the settings file keeps them: the persistent record SaveSampleBase, the
// program-wide values beside it (TProgramValues) and the video libraries' settings, with the one
// table of their sections and keys. The shell reads them at start-up and writes them at exit; the
// program settings dialog works on a copy of all three (TSystemSettings), and OK writes the keys
// whose values changed since the copy was taken, so a dialog left without a change (or
// cancelled) writes nothing.
#pragma once

#include "audio/samples/SaveSampleBase.h"
#include "frames/VideoSettings.h"

#include <cstddef>
#include <cstdint>

// Values read from the settings at start-up that the rest of the program reads as globals (those
// the bitmap and video libraries read are their VideoSettings, frames/VideoSettings.h).
struct TProgramValues {
    uint32_t pv_Flags, pv_Flags2, pv_Flags3, pv_Flags4, pv_Flags6; // "Factors" (ProgramOptionBits.h)
    int32_t pv_PlayDevice; // "Special": reset to 0 when not below the device count
    int32_t pv_MidiPlayDevice;
    int32_t pv_MemCpyIndex; // copy method 0-5
    int32_t pv_RemoveTimerMessages;
    int32_t pv_GridFlags;
    int32_t pv_UseSoftwareRendering;
    int32_t pv_BouncingPerformanceLog;
    int32_t pv_DrawModeArranger; // "DrawModeOptions"
    int32_t pv_NoSubsampleStreamsIndex;
    int32_t pv_MouseMode;
    int32_t pv_AntiCroppingBmps, pv_AntiCroppingVideos, pv_AntiCroppingTitles; // "Project"
    int32_t pv_DefaultSlideLength; // seconds; negative: frames; 0 means 10
    int32_t pv_InsertMode;         // read only; 0 counts as 1
    int32_t pv_RealtimePrecision;
    int32_t pv_BitmapPreloadTime; // "system"
    int32_t pv_UseKatmai;
    int32_t pv_BasicsettingFlags;
    int32_t pv_CaptureOptionFlags; // "VideoCapture"
    int32_t pv_DirectBurnTypeSetting;
    int32_t pv_SaveLayout; // "SaveLayout"
    int32_t pv_InitialTab;
    int32_t pv_ActiveInputTab;
    int32_t pv_VideoOptimizationMode; // "Video"
    int32_t pv_VideoOptimizationModeCapture;
    int32_t pv_VidRecStretchFlags;
    double pv_CommercialThreshold; // "Commercial Search Settings"
    int32_t pv_CommercialCut, pv_CommercialSearchRange, pv_CommercialBlackStripes;
    int32_t pv_EPGDeleteGistData, pv_EPGRepresentingFlags; // "EPG"
    // "VideoCapture": minutes a timed programme starts earlier and ends later; the recording
    // options' bits 2, 4 and 8; the recorder window's last rectangle (-1 when unknown).
    int32_t pv_RecordStartTimeCorrection, pv_RecordEndTimeCorrection, pv_SuspendMode;
    int32_t pv_VidRecVideoMonitorXPos, pv_VidRecVideoMonitorYPos, pv_VidRecVideoMonitorWidth,
        pv_VidRecVideoMonitorHeight;
    int32_t pv_NewsFeedSettings;                           // "NewsFeedControl"
    int32_t pv_PreviewParameter0;                          // "preview"
    int32_t pv_PreviewParameter1, pv_PreviewParameter2;
    // Read and written by the settings dialog, beside the values above.
    int32_t pv_AllowUserNamesForExtractedAudio; // "Video"
    int32_t pv_MaxBitmapRestriction;            // "Video Settings"
    int32_t pv_DefSettings;                     // "system" "defsettings"
    int32_t pv_AutoSaveInterval;                // "Project": minutes
    int32_t pv_UseProperties;
    uint32_t pv_VEFlags, pv_ExportVEFlags; // "Video Settings": the engine's option words as stored
    int32_t pv_VidRecFlags; // "Video Settings": the recording option word (0x10: burn after recording)
};

// ---- the key table ----

enum class ProgramSettingKind : uint8_t { Int, Double, Text };
// The record a key's value lives in.
enum class ProgramSettingHome : uint8_t { SaveSampleBase, ProgramValues, VideoSettings, Dialog };
// The shell reads and writes the key by rules of its own (masks, the engine's merged option word,
// text kept as read); the settings dialog like any other key.
#define PROGRAM_SETTING_OWN_RULES 0x1u
// No default of the key's own: the value the record holds before reading is the default.
constexpr int32_t kProgramSettingNoOwnDefault = INT32_MIN + 1;

struct TProgramSettingKey {
    const char* section;
    const char* key;
    ProgramSettingKind kind;
    ProgramSettingHome home;
    size_t offset; // in the home record
    int32_t ownDefault;
    double ownDefaultDouble;
    uint32_t flags;
};

// Every key, in the order the shell reads them.
const TProgramSettingKey* GetProgramSettingKeys(size_t* count);

#define SYSSET_PATH_SIZE 260

// The settings dialog's record: copies of the three records and the texts it edits beside them.
struct TSystemSettings {
    TSaveSampleBase ssb;
    TProgramValues pv;
    TVideoSettings vs;
    // "Project", folders and programs ("Paths", "VideoCapture", "ContentPath")
    char ProjectName[SYSSET_PATH_SIZE];
    char ProjectPath[SYSSET_PATH_SIZE];
    char VipDirectory[SYSSET_PATH_SIZE];
    char ExportDirectory[SYSSET_PATH_SIZE];
    char HDDirectory[SYSSET_PATH_SIZE];
    char TempDirectory[SYSSET_PATH_SIZE];
    char ImportDirectory1[SYSSET_PATH_SIZE];
    char AltHDDirectory[SYSSET_PATH_SIZE];
    char CaptureDirectory[SYSSET_PATH_SIZE];
    char MyTVPath[SYSSET_PATH_SIZE];
    char MyEPGPath[SYSSET_PATH_SIZE]; // the guide folder, ending in '/'
    char VideoPath[SYSSET_PATH_SIZE];
    char AudioPath[SYSSET_PATH_SIZE];
    char PicturePath[SYSSET_PATH_SIZE];
    char ExternalProgramName1[SYSSET_PATH_SIZE];
    char ExternalProgramName2[SYSSET_PATH_SIZE];
    char WaveFilePath[SYSSET_PATH_SIZE];

    // The values the dialog's pages exchange, by the names the pages use.
    int32_t& StudioBuffer() { return ssb.ssb_StudioBuffer; }
    int32_t StudioBuffer() const { return ssb.ssb_StudioBuffer; }
    int32_t& StudioBufferDirectSound() { return ssb.ssb_StudioBufferDirectSound; }
    int32_t StudioBufferDirectSound() const { return ssb.ssb_StudioBufferDirectSound; }
    int32_t& PlayBufferNumber() { return ssb.ssb_PlayBufferNumber; }
    int32_t PlayBufferNumber() const { return ssb.ssb_PlayBufferNumber; }
    int32_t& TestBuffer1() { return ssb.ssb_TestBuffer1; }
    int32_t TestBuffer1() const { return ssb.ssb_TestBuffer1; }
    int32_t& TestBuffer2() { return ssb.ssb_TestBuffer2; }
    int32_t TestBuffer2() const { return ssb.ssb_TestBuffer2; }
    int32_t& MaxWaveLen() { return ssb.ssb_MaxWaveLen; }
    int32_t MaxWaveLen() const { return ssb.ssb_MaxWaveLen; }
    int32_t& Flags() { return reinterpret_cast<int32_t&>(pv.pv_Flags); }
    int32_t Flags() const { return static_cast<int32_t>(pv.pv_Flags); }
    int32_t& Flags2() { return reinterpret_cast<int32_t&>(pv.pv_Flags2); }
    int32_t Flags2() const { return static_cast<int32_t>(pv.pv_Flags2); }
    int32_t& Flags3() { return reinterpret_cast<int32_t&>(pv.pv_Flags3); }
    int32_t Flags3() const { return static_cast<int32_t>(pv.pv_Flags3); }
    int32_t& Flags4() { return reinterpret_cast<int32_t&>(pv.pv_Flags4); }
    int32_t Flags4() const { return static_cast<int32_t>(pv.pv_Flags4); }
    int32_t& Flags6() { return reinterpret_cast<int32_t&>(pv.pv_Flags6); }
    int32_t Flags6() const { return static_cast<int32_t>(pv.pv_Flags6); }
    int32_t& PlayDevice() { return pv.pv_PlayDevice; }
    int32_t PlayDevice() const { return pv.pv_PlayDevice; }
    int32_t& MidiPlayDevice() { return pv.pv_MidiPlayDevice; }
    int32_t MidiPlayDevice() const { return pv.pv_MidiPlayDevice; }
    double& SyncFX() { return ssb.ssb_SyncFX; }
    double SyncFX() const { return ssb.ssb_SyncFX; }
    int32_t& DynamicFrameCacheSize() { return ssb.ssb_DynamicFrameCacheSize; }
    int32_t DynamicFrameCacheSize() const { return ssb.ssb_DynamicFrameCacheSize; }
    int32_t& UseDynamicFrameCache() { return ssb.ssb_UseDynamicFrameCache; }
    int32_t UseDynamicFrameCache() const { return ssb.ssb_UseDynamicFrameCache; }
    int32_t& VideoOptimizationMode() { return pv.pv_VideoOptimizationMode; }
    int32_t VideoOptimizationMode() const { return pv.pv_VideoOptimizationMode; }
    int32_t& VideoOptimizationModeCapture() { return pv.pv_VideoOptimizationModeCapture; }
    int32_t VideoOptimizationModeCapture() const { return pv.pv_VideoOptimizationModeCapture; }
    int32_t& UseVBIWaitForVideoPlayback() { return ssb.ssb_UseVBIWaitForVideoPlayback; }
    int32_t UseVBIWaitForVideoPlayback() const { return ssb.ssb_UseVBIWaitForVideoPlayback; }
    int32_t& AllowUserNamesForExtractedAudio() { return pv.pv_AllowUserNamesForExtractedAudio; }
    int32_t AllowUserNamesForExtractedAudio() const { return pv.pv_AllowUserNamesForExtractedAudio; }
    int32_t& UseMultiMediaTimerForVideoPlayback() { return ssb.ssb_UseMultiMediaTimerForVideoPlayback; }
    int32_t UseMultiMediaTimerForVideoPlayback() const { return ssb.ssb_UseMultiMediaTimerForVideoPlayback; }
    int32_t& MaxFrameCaches() { return ssb.ssb_MaxFrameCaches; }
    int32_t MaxFrameCaches() const { return ssb.ssb_MaxFrameCaches; }
    int32_t& VEFlags() { return reinterpret_cast<int32_t&>(pv.pv_VEFlags); }
    int32_t VEFlags() const { return static_cast<int32_t>(pv.pv_VEFlags); }
    int32_t& ExportVEFlags() { return reinterpret_cast<int32_t&>(pv.pv_ExportVEFlags); }
    int32_t ExportVEFlags() const { return static_cast<int32_t>(pv.pv_ExportVEFlags); }
    int32_t& RealtimePrecision() { return pv.pv_RealtimePrecision; }
    int32_t RealtimePrecision() const { return pv.pv_RealtimePrecision; }
    int32_t& PreviewTransitions() { return ssb.ssb_PreviewTransitions; }
    int32_t PreviewTransitions() const { return ssb.ssb_PreviewTransitions; }
    int32_t& MaxBitmapRestriction() { return pv.pv_MaxBitmapRestriction; }
    int32_t MaxBitmapRestriction() const { return pv.pv_MaxBitmapRestriction; }
    int32_t& MaxBitmapPixels() { return vs.vs_MaxBitmapPixels; }
    int32_t MaxBitmapPixels() const { return vs.vs_MaxBitmapPixels; }
    int32_t& ThreadedArrangerHandlingFlags() { return ssb.ssb_ThreadedArrangerHandlingFlags; }
    int32_t ThreadedArrangerHandlingFlags() const { return ssb.ssb_ThreadedArrangerHandlingFlags; }
    int32_t& BasicsettingFlags() { return pv.pv_BasicsettingFlags; }
    int32_t BasicsettingFlags() const { return pv.pv_BasicsettingFlags; }
    int32_t& DefSettings() { return pv.pv_DefSettings; }
    int32_t DefSettings() const { return pv.pv_DefSettings; }
    int32_t& DrawModeArranger() { return pv.pv_DrawModeArranger; }
    int32_t DrawModeArranger() const { return pv.pv_DrawModeArranger; }
    int32_t& NewsFeedSettings() { return pv.pv_NewsFeedSettings; }
    int32_t NewsFeedSettings() const { return pv.pv_NewsFeedSettings; }
    int32_t& InitialTab() { return pv.pv_InitialTab; }
    int32_t InitialTab() const { return pv.pv_InitialTab; }
    int32_t& PreviewParameter0() { return pv.pv_PreviewParameter0; }
    int32_t PreviewParameter0() const { return pv.pv_PreviewParameter0; }
    int32_t& PreviewParameter1() { return pv.pv_PreviewParameter1; }
    int32_t PreviewParameter1() const { return pv.pv_PreviewParameter1; }
    int32_t& PreviewParameter2() { return pv.pv_PreviewParameter2; }
    int32_t PreviewParameter2() const { return pv.pv_PreviewParameter2; }
    int32_t& DefaultSlideLength() { return pv.pv_DefaultSlideLength; }
    int32_t DefaultSlideLength() const { return pv.pv_DefaultSlideLength; }
    int32_t& AutoSaveInterval() { return pv.pv_AutoSaveInterval; }
    int32_t AutoSaveInterval() const { return pv.pv_AutoSaveInterval; }
    int32_t& TrackNumber() { return ssb.ssb_TrackNumber; }
    int32_t TrackNumber() const { return ssb.ssb_TrackNumber; }
    int32_t& Volume() { return ssb.ssb_Volume; }
    int32_t Volume() const { return ssb.ssb_Volume; }
    int32_t& AutoSaveActive() { return ssb.ssb_AutoSaveActive; }
    int32_t AutoSaveActive() const { return ssb.ssb_AutoSaveActive; }
    int32_t& AutoSaveOverwrite() { return ssb.ssb_AutoSaveOverwrite; }
    int32_t AutoSaveOverwrite() const { return ssb.ssb_AutoSaveOverwrite; }
    int32_t& UseProperties() { return pv.pv_UseProperties; }
    int32_t UseProperties() const { return pv.pv_UseProperties; }
};

// Where a value of the dialog's record lives, for the pages' tables (offsetof(TSystemSettings, ...)).
#define SYSSET_AT_StudioBuffer ssb.ssb_StudioBuffer
#define SYSSET_AT_StudioBufferDirectSound ssb.ssb_StudioBufferDirectSound
#define SYSSET_AT_PlayBufferNumber ssb.ssb_PlayBufferNumber
#define SYSSET_AT_TestBuffer1 ssb.ssb_TestBuffer1
#define SYSSET_AT_TestBuffer2 ssb.ssb_TestBuffer2
#define SYSSET_AT_MaxWaveLen ssb.ssb_MaxWaveLen
#define SYSSET_AT_Flags pv.pv_Flags
#define SYSSET_AT_Flags2 pv.pv_Flags2
#define SYSSET_AT_Flags3 pv.pv_Flags3
#define SYSSET_AT_Flags4 pv.pv_Flags4
#define SYSSET_AT_Flags6 pv.pv_Flags6
#define SYSSET_AT_PlayDevice pv.pv_PlayDevice
#define SYSSET_AT_MidiPlayDevice pv.pv_MidiPlayDevice
#define SYSSET_AT_SyncFX ssb.ssb_SyncFX
#define SYSSET_AT_DynamicFrameCacheSize ssb.ssb_DynamicFrameCacheSize
#define SYSSET_AT_UseDynamicFrameCache ssb.ssb_UseDynamicFrameCache
#define SYSSET_AT_VideoOptimizationMode pv.pv_VideoOptimizationMode
#define SYSSET_AT_VideoOptimizationModeCapture pv.pv_VideoOptimizationModeCapture
#define SYSSET_AT_UseVBIWaitForVideoPlayback ssb.ssb_UseVBIWaitForVideoPlayback
#define SYSSET_AT_AllowUserNamesForExtractedAudio pv.pv_AllowUserNamesForExtractedAudio
#define SYSSET_AT_UseMultiMediaTimerForVideoPlayback ssb.ssb_UseMultiMediaTimerForVideoPlayback
#define SYSSET_AT_MaxFrameCaches ssb.ssb_MaxFrameCaches
#define SYSSET_AT_VEFlags pv.pv_VEFlags
#define SYSSET_AT_ExportVEFlags pv.pv_ExportVEFlags
#define SYSSET_AT_RealtimePrecision pv.pv_RealtimePrecision
#define SYSSET_AT_PreviewTransitions ssb.ssb_PreviewTransitions
#define SYSSET_AT_MaxBitmapRestriction pv.pv_MaxBitmapRestriction
#define SYSSET_AT_MaxBitmapPixels vs.vs_MaxBitmapPixels
#define SYSSET_AT_ThreadedArrangerHandlingFlags ssb.ssb_ThreadedArrangerHandlingFlags
#define SYSSET_AT_BasicsettingFlags pv.pv_BasicsettingFlags
#define SYSSET_AT_DefSettings pv.pv_DefSettings
#define SYSSET_AT_DrawModeArranger pv.pv_DrawModeArranger
#define SYSSET_AT_NewsFeedSettings pv.pv_NewsFeedSettings
#define SYSSET_AT_InitialTab pv.pv_InitialTab
#define SYSSET_AT_PreviewParameter0 pv.pv_PreviewParameter0
#define SYSSET_AT_PreviewParameter1 pv.pv_PreviewParameter1
#define SYSSET_AT_PreviewParameter2 pv.pv_PreviewParameter2
#define SYSSET_AT_DefaultSlideLength pv.pv_DefaultSlideLength
#define SYSSET_AT_AutoSaveInterval pv.pv_AutoSaveInterval
#define SYSSET_AT_TrackNumber ssb.ssb_TrackNumber
#define SYSSET_AT_Volume ssb.ssb_Volume
#define SYSSET_AT_AutoSaveActive ssb.ssb_AutoSaveActive
#define SYSSET_AT_AutoSaveOverwrite ssb.ssb_AutoSaveOverwrite
#define SYSSET_AT_UseProperties pv.pv_UseProperties

// The address of a key's value in the dialog's record.
void* SystemSettingField(TSystemSettings* settings, const TProgramSettingKey& key);
const void* SystemSettingField(const TSystemSettings* settings, const TProgramSettingKey& key);

// Reads every key from the settings file into the record: the records' start values (the
// engine's persistent record and the video settings as they stand) where the file has no key and
// the key no default of its own.
void LoadSystemSettings(TSystemSettings* settings);
// Writes the keys whose values differ from before (all keys when before is null). False when a
// write failed.
bool StoreSystemSettings(const TSystemSettings& settings, const TSystemSettings* before);

// The shell's loaded records, which the settings dialog takes in place of the settings file.
struct TProgramSettingsRecordHooks {
    // The loaded persistent record (the open dialog's copy while one is open), null before loading.
    TSaveSampleBase* (*appSettingsRecord)();
    // The loaded persistent record itself, which OK's values go to.
    TSaveSampleBase* (*loadedRecord)();
    TProgramValues* (*programValues)();
    TVideoSettings* (*videoSettings)();
    // The dialog names its copy while it is open (null when it closes).
    void (*setSettingsDialogRecord)(TSaveSampleBase* copy);
};
void SetProgramSettingsRecordHooks(const TProgramSettingsRecordHooks* hooks);
// Names the open dialog's copy to the shell (null: closed); nothing without the shell.
void AnnounceSettingsDialogRecord(TSaveSampleBase* copy);
// Puts the table's values of an accepted record into the shell's records (nothing without the
// shell), so what the program reads and what it writes at exit are what OK took.
void PublishSystemSettings(const TSystemSettings& settings);

// The program's record: the shell's records when it has loaded them, else read from the
// settings file the first time it is asked for.
TSystemSettings* GetProgramSystemSettings();
// Reads the program's record again (after the settings file changed or was set).
void ReloadProgramSystemSettings();
