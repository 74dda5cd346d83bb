// The program settings: the persistent record SaveSampleBase (the audio engine gives it its
// start values) and the program-wide values beside it, read from the settings file at start-up
// and written back at exit, one field per section and key.
#pragma once

#include "audio/samples/SaveSampleBase.h"
#include "frames/VideoSettings.h"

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
    int32_t pv_DefaultSlideLength;         // seconds; negative: frames; 0 means 10
    int32_t pv_InsertMode;                 // read only; 0 counts as 1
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
    int32_t pv_NewsFeedSettings;                           // "NewsFeedControl"
    int32_t pv_PreviewParameter0;                          // "preview"
    int32_t pv_PreviewParameter1, pv_PreviewParameter2;
};

// The loaded settings record; null before the settings are loaded.
extern TSaveSampleBase* ProgramSettings;
extern TProgramValues ProgramValues;

// The settings dialog's working copy while that dialog exists, else the loaded record.
TSaveSampleBase* GetAppSettingsRecord();
// The settings dialog names its working copy while it is open (null when it closes).
void SetSettingsDialogRecord(TSaveSampleBase* copy);

// Reads every key with the start value as default (or the loader's own default) into
// SaveSampleBase and ProgramValues. outputDeviceCount < 0 takes the count from SbGlobals.
// False when no settings file is set.
bool LoadProgramSettings(int outputDeviceCount = -1);
// Writes the values changed since loading, then the video-effect flags and the normal-exit
// mark. False when no settings file is set or a write failed.
bool SaveProgramSettings();
// The program's short title (the requesters' caption): the installation's short program text,
// else the program's name.
const char* GetShortProgramTitle();

// Start-up marks the run as not ended normally; the exit writes 1.
bool MarkProgramRunning();
bool LastRunEndedNormally();
