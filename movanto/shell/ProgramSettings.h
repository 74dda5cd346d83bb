// The program settings: the persistent record SaveSampleBase (the audio engine gives it its
// start values) and the program-wide values beside it, read from the settings file at start-up
// and written back at exit, one field per section and key.
#pragma once

#include "audio/samples/SaveSampleBase.h"
#include "dialogs/SystemSettingsRecord.h"
#include "frames/VideoSettings.h"

#include <cstdint>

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
// What other parts of the program keep in the settings file beside these records (the explorer's
// tab states): read at the end of the loading, written before the exit mark.
struct TProgramSettingsExtraHooks {
    void (*read)();
    void (*write)();
};
void SetProgramSettingsExtraHooks(const TProgramSettingsExtraHooks* hooks); // null: none

// The program's short title (the requesters' caption): the installation's short program text,
// else the program's name.
const char* GetShortProgramTitle();

// Start-up marks the run as not ended normally; the exit writes 1.
bool MarkProgramRunning();
bool LastRunEndedNormally();
