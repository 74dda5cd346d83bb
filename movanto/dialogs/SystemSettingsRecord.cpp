/*
 * Moves the program's settings between the settings file, one TSystemSettings record and the
 * shell's live records. A table says for each key which record holds its field, at which offset,
 * of which kind and with which default, and loading, storing and publishing all walk that table.
 * Reading the program's record prefers the shell's records and falls back to the file while the
 * shell offers none. Storing and publishing are separate steps: the first writes changed values to
 * the file, the second hands them to the running program.
 */
#include "dialogs/SystemSettingsRecord.h"

#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/ServiceSeams.h"
#include "core/ProgramOptionBits.h"

#include <cstring>

namespace {

// Marks a key without a default of its own: the value that already stands in the field when the
// file is read serves as the default.
constexpr int32_t kNone = kProgramSettingNoOwnDefault;

// An int of the SaveSampleBase part. The offset counts from the start of that part, not of
// TSystemSettings, and the field must be 32 bits wide, since it is read and copied as an int32_t.
#define SSB(section, key, field, def)                                                                        \
    {                                                                                                        \
        section, key, ProgramSettingKind::Int, ProgramSettingHome::SaveSampleBase,                           \
            offsetof(TSaveSampleBase, field), def, 0.0, 0                                                    \
    }
// An int of the program values. Loading starts that part at zero and not from a global record, so
// kNone as def would mean 0 here.
#define PV(section, key, field, def)                                                                         \
    {                                                                                                        \
        section, key, ProgramSettingKind::Int, ProgramSettingHome::ProgramValues,                            \
            offsetof(TProgramValues, field), def, 0.0, 0                                                     \
    }
// As PV, but the file's value outranks the shell's when the record is taken, and the loop of
// PublishSystemSettings passes the key over.
#define PV_OWN(section, key, field, def)                                                                     \
    {                                                                                                        \
        section, key, ProgramSettingKind::Int, ProgramSettingHome::ProgramValues,                            \
            offsetof(TProgramValues, field), def, 0.0, PROGRAM_SETTING_OWN_RULES                             \
    }
// An int of the video settings, which loading starts from the global VideoSettings, so a field
// that no key names keeps the value from there.
#define VS(section, key, field, def)                                                                         \
    {                                                                                                        \
        section, key, ProgramSettingKind::Int, ProgramSettingHome::VideoSettings,                            \
            offsetof(TVideoSettings, field), def, 0.0, 0                                                     \
    }
// A double without a default of its own: while the file has no text for the key, the field keeps
// what SaveSampleBase gave it.
#define SSB_DOUBLE(section, key, field)                                                                      \
    {                                                                                                        \
        section, key, ProgramSettingKind::Double, ProgramSettingHome::SaveSampleBase,                        \
            offsetof(TSaveSampleBase, field), kNone, 0.0, 0                                                  \
    }
// A double with its own default. Loading applies def only when the int default differs from kNone,
// which is why 0 stands in that slot.
#define PV_DOUBLE(section, key, field, def)                                                                  \
    {                                                                                                        \
        section, key, ProgramSettingKind::Double, ProgramSettingHome::ProgramValues,                         \
            offsetof(TProgramValues, field), 0, def, 0                                                       \
    }
// A text in the TSystemSettings record itself, so the offset counts from its start. The field must
// be a char array of SYSSET_PATH_SIZE bytes, because loading, comparing and copying work with that
// size whatever the field is.
#define TEXT(section, key, field)                                                                            \
    {                                                                                                        \
        section, key, ProgramSettingKind::Text, ProgramSettingHome::Dialog,                                  \
            offsetof(TSystemSettings, field), 0, 0.0, PROGRAM_SETTING_OWN_RULES                              \
    }

// A new setting needs a line here, with the macro of the record that holds its field; loading,
// storing and publishing then take it along. The key "UseVBIWaitForVideoPlayback" of "Video"
// stands twice and fills a field in two records: without a stored value the first keeps the
// SaveSampleBase value and the second gets 0, and when both are stored the later line writes last.
const TProgramSettingKey kKeys[] = {
    SSB("Factors", "PlayBufferNumber", ssb_PlayBufferNumber, 6),
    SSB("Factors", "StudioBuffer", ssb_StudioBuffer, kNone),
    SSB("Factors", "StudioBufferDirectSound", ssb_StudioBufferDirectSound, kNone),
    SSB("Factors", "TestBuffer1", ssb_TestBuffer1, kNone),
    SSB("Factors", "TestBuffer2", ssb_TestBuffer2, 4096),
    SSB("Factors", "MaxWaveLen", ssb_MaxWaveLen, kNone),
    SSB("Factors", "CDImportDriveIndex", ssb_CDImportDriveIndex, 0),
    PV("Factors", "Flags", pv_Flags, 0),
    PV("Factors", "Flags2", pv_Flags2, 0),
    PV_OWN("Factors", "Flags3", pv_Flags3, 0),
    PV("Factors", "Flags4", pv_Flags4, 0),
    PV("Factors", "Flags6", pv_Flags6, 0),
    SSB("Special", "AlwaysSnapToFrames", ssb_AlwaysSnapToFrames, 1),
    SSB("Special", "RecordDevice", ssb_RecordDevice, 0),
    PV("Special", "RemoveTimerMessages", pv_RemoveTimerMessages, 1),
    PV("Special", "GridFlags", pv_GridFlags, 0),
    VS("Special", "DebugMarkFrames", vs_DebugMarkFrames, 0),
    PV("Special", "MemCpyIndex", pv_MemCpyIndex, 0),
    PV("Special", "PlayDevice", pv_PlayDevice, 0),
    PV("Special", "MidiPlayDevice", pv_MidiPlayDevice, 0),
    PV("Special", "BouncingPerformanceLog", pv_BouncingPerformanceLog, 0),
    SSB_DOUBLE("Sync", "SyncFX", ssb_SyncFX),
    PV("DrawModeOptions", "DrawModeArranger", pv_DrawModeArranger, 0),
    PV("DrawModeOptions", "NoSubsampleStreamsIndex", pv_NoSubsampleStreamsIndex, 0),
    PV("DrawModeOptions", "MouseMode", pv_MouseMode, 1026),
    SSB("Record", "Samplingrate", ssb_RecordSamplingrate, kNone),
    SSB("VideoCache", "Width", ssb_VideoCacheWidth, kNone),
    SSB("VideoCache", "Height", ssb_VideoCacheHeight, kNone),
    SSB("Colors", "TimeWindowFlags", ssb_TimeWindowFlags, kNone),
    SSB("Colors", "TimeWindowFont", ssb_TimeWindowFont, kNone),
    SSB("Colors", "TimeWindowBack", ssb_TimeWindowBack, kNone),
    SSB("Project", "TrackNumber", ssb_TrackNumber, 2),
    SSB("Project", "Volume", ssb_Volume, 0),
    SSB("Project", "UseCustomSettings", ssb_UseCustomSettings, 1),
    SSB("Project", "AutoSaveActive", ssb_AutoSaveActive, 1),
    SSB("Project", "AutoSaveOverwrite", ssb_AutoSaveOverwrite, 0),
    PV("Project", "AutoSaveInterval", pv_AutoSaveInterval, 10),
    PV("Project", "UseProperties", pv_UseProperties, 0),
    SSB("Project", "SampleRate", ssb_SampleRate, 48000),
    SSB("Project", "PlayLoop", ssb_PlayLoop, 1),
    SSB("Project", "SpecialPictureAdaption", ssb_SpecialPictureAdaption, 0),
    SSB_DOUBLE("Project", "FrameRate", ssb_FrameRate),
    PV("Project", "AntiCroppingBmps", pv_AntiCroppingBmps, 0),
    PV("Project", "AntiCroppingVideos", pv_AntiCroppingVideos, 0),
    PV("Project", "AntiCroppingTitles", pv_AntiCroppingTitles, 1),
    PV("Project", "DefaultSlideLength", pv_DefaultSlideLength, 7),
    SSB("Video Settings", "AntiCroppingShowFrame", ssb_AntiCroppingShowFrame, 0),
    SSB("Video Settings", "AntiCroppingPercentTop", ssb_AntiCroppingPercent[0], kNone),
    SSB("Video Settings", "AntiCroppingPercentBottom", ssb_AntiCroppingPercent[1], kNone),
    SSB("Video Settings", "AntiCroppingPercentLeft", ssb_AntiCroppingPercent[2], kNone),
    SSB("Video Settings", "AntiCroppingPercentRight", ssb_AntiCroppingPercent[3], kNone),
    SSB("Video Settings", "VideoRenderStretchThreshold", ssb_VideoRenderStretchThreshold, 0),
    SSB("Video Settings", "PreviewTransitions", ssb_PreviewTransitions, 1),
    PV("Video Settings", "Realtime Precision", pv_RealtimePrecision, 0),
    VS("Video Settings", "MaxBitmapPixels", vs_MaxBitmapPixels, 4000000),
    PV("Video Settings", "MaxBitmapRestriction", pv_MaxBitmapRestriction, 0),
    PV_OWN("Video Settings", "VEFlags", pv_VEFlags, 0),
    PV_OWN("Video Settings", "ExportVEFlags", pv_ExportVEFlags, 0),
    SSB("Video", "UseMultiMediaTimerForVideoPlayback", ssb_UseMultiMediaTimerForVideoPlayback, 0),
    SSB("Video", "DynamicFrameCacheSize", ssb_DynamicFrameCacheSize, 2),
    SSB("Video", "CacheDisplayMode", ssb_CacheDisplayMode, 0),
    SSB("Video", "MaxGPUFrameCaches", ssb_MaxGPUFrameCaches, -1),
    SSB("Video", "DVBMaxFrameCaches", ssb_DVBMaxFrameCaches, 10),
    SSB("Video", "DVBNumberOfPreLoadFrames", ssb_DVBNumberOfPreLoadFrames, 10),
    SSB("Video", "DVBStudioBuffer", ssb_DVBStudioBuffer, 6000),
    SSB("Video", "DVBPlayBufferNumber", ssb_DVBPlayBufferNumber, 4),
    SSB("Video", "DVBPreBufferSizeInBytes", ssb_DVBPreBufferSizeInBytes, 250000),
    SSB("Video", "DVBPreBufferMillis", ssb_DVBPreBufferMillis, 0),
    SSB("Video", "BackupMPGHeaderBeforeDP4Patch", ssb_BackupMPGHeaderBeforeDP4Patch, 0),
    // The output frame cache and the background frame reading.
    SSB("Video", "UseDynamicFrameCache", ssb_UseDynamicFrameCache, kNone),
    SSB("Video", "MaxFrameCaches", ssb_MaxFrameCaches, kNone),
    SSB("Video", "NumberOfPreLoadFrames", ssb_NumberOfPreLoadFrames, kNone),
    SSB("Video", "NumberOfReLoadFrames", ssb_NumberOfReLoadFrames, kNone),
    SSB("Video", "CursorDrawMode", ssb_CursorDrawMode, kNone),
    SSB("Video", "ProcessWorkingSize", ssb_ProcessWorkingSize, kNone),
    SSB("Video", "InFrameBlockSize", ssb_InFrameBlockSize, kNone),
    SSB("Video", "UseDynamicInFrameCache", ssb_UseDynamicInFrameCache, kNone),
    SSB("Video", "NoUseDynamicFrameCacheMemoryManagement", ssb_NoUseDynamicFrameCacheMemoryManagement, kNone),
    SSB("Video", "UseVBIWaitForVideoPlayback", ssb_UseVBIWaitForVideoPlayback, kNone),
    SSB("system", "ThreadedArrangerHandlingPriority_0", ssb_ThreadedArrangerHandlingPriority[0], kNone),
    SSB("system", "ThreadedArrangerHandlingPriority_1", ssb_ThreadedArrangerHandlingPriority[1], kNone),
    SSB("system", "ThreadedArrangerHandlingPriority_2", ssb_ThreadedArrangerHandlingPriority[2], kNone),
    SSB("system", "ProcessorSpeed", ssb_ProcessorSpeed, kNone),
    PV("Video", "VideoOptimizationMode", pv_VideoOptimizationMode, 6),
    PV("Video", "VideoOptimizationModeCapture", pv_VideoOptimizationModeCapture, 4),
    PV("Video", "AllowUserNamesForExtractedAudio", pv_AllowUserNamesForExtractedAudio, 0),
    VS("Video", "KeepAspRatioForVideoMonitor", vs_KeepAspRatioForVideoMonitor, 1),
    VS("Video", "UseVBIWaitForVideoPlayback", vs_UseVBIWaitForVideoPlayback, 0),
    PV("Video", "VidRecStretchFlags", pv_VidRecStretchFlags, 0),
    SSB("system", "ThreadedArrangerHandlingFlags", ssb_ThreadedArrangerHandlingFlags, kNone),
    PV("system", "BitmapPreloadTime", pv_BitmapPreloadTime, 10000),
    PV("system", "usekatmai", pv_UseKatmai, 1),
    PV("system", "BasicsettingFlags", pv_BasicsettingFlags, 0),
    PV("system", "defsettings", pv_DefSettings, 1),
    PV("VideoCapture", "CaptureOptionFlags", pv_CaptureOptionFlags, 5),
    PV("VideoCapture", "DirectBurnTypeSetting", pv_DirectBurnTypeSetting, 0),
    PV("Video Settings", "VidRecFlags", pv_VidRecFlags, 1184),
    PV("SaveLayout", "SaveLayout", pv_SaveLayout, 1),
    PV("SaveLayout", "initialTab", pv_InitialTab, 0),
    PV("SaveLayout", "ActiveInputTab", pv_ActiveInputTab, 0),
    PV_DOUBLE("Commercial Search Settings", "Threshold", pv_CommercialThreshold, 35.0),
    PV("Commercial Search Settings", "Cut", pv_CommercialCut, 2),
    PV("Commercial Search Settings", "SearchRange", pv_CommercialSearchRange, 0),
    PV("Commercial Search Settings", "BlackStripes", pv_CommercialBlackStripes, 1),
    PV("EPG", "DeleteGistData", pv_EPGDeleteGistData, 0),
    PV("EPG", "RepresentingFlags", pv_EPGRepresentingFlags, 3),
    PV("VideoCapture", "RecordStartTimeCorrection", pv_RecordStartTimeCorrection, 0),
    PV("VideoCapture", "RecordEndTimeCorrection", pv_RecordEndTimeCorrection, 0),
    PV("VideoCapture", "SuspendMode", pv_SuspendMode, 0),
    PV("Video Settings", "VidRecVideoMonitorXPos", pv_VidRecVideoMonitorXPos, -1),
    PV("Video Settings", "VidRecVideoMonitorYPos", pv_VidRecVideoMonitorYPos, -1),
    PV("Video Settings", "VidRecVideoMonitorWidth", pv_VidRecVideoMonitorWidth, -1),
    PV("Video Settings", "VidRecVideoMonitorHeight", pv_VidRecVideoMonitorHeight, -1),
    PV("NewsFeedControl", "Settings", pv_NewsFeedSettings, 0),
    PV("preview", "preview_parameter[0]", pv_PreviewParameter0, 3),
    PV("preview", "preview_parameter[1]", pv_PreviewParameter1, 1),
    PV("preview", "preview_parameter[2]", pv_PreviewParameter2, 1),
    // The texts the settings dialog edits (the shell keeps the folders by the configured folders).
    TEXT("Project", "Name", ProjectName),
    TEXT("Project", "Path", ProjectPath),
    TEXT("Paths", "VipDirectory", VipDirectory),
    TEXT("Paths", "ExportDirectory", ExportDirectory),
    TEXT("Paths", "HDDirectory", HDDirectory),
    TEXT("Paths", "TempDirectory", TempDirectory),
    TEXT("Paths", "ImportDirectory1", ImportDirectory1),
    TEXT("Paths", "AltHDDirectory", AltHDDirectory),
    TEXT("VideoCapture", "CaptureDirectory", CaptureDirectory),
    TEXT("VideoCapture", "MyTVPath", MyTVPath),
    TEXT("VideoCapture", "MyEPGPath", MyEPGPath),
    TEXT("ContentPath", "VideoPath", VideoPath),
    TEXT("ContentPath", "AudioPath", AudioPath),
    TEXT("ContentPath", "PicturePath", PicturePath),
    TEXT("Paths", "ExternalProgramName1", ExternalProgramName1),
    TEXT("Paths", "ExternalProgramName2", ExternalProgramName2),
    TEXT("Paths", "WaveFilePath", WaveFilePath),
};

#undef SSB
#undef PV
#undef PV_OWN
#undef VS
#undef SSB_DOUBLE
#undef PV_DOUBLE
#undef TEXT

// The one record behind GetProgramSystemSettings, built at the first call. Its address stays the
// same for the whole run, while its contents are replaced at each refresh.
TSystemSettings& Program() {
    static TSystemSettings settings;
    return settings;
}
// Matters only to the fallback without shell records, which reads the file once; while the shell
// answers, the record is taken anew at each call and this is not asked.
bool g_programLoaded = false; // GUI thread only
// The caller's table itself, not a copy: it has to live as long as it is set. Null means that no
// shell is connected.
const TProgramSettingsRecordHooks* g_hooks = nullptr;

// The shell's three records, when it has loaded them: the persistent record as the program reads
// it (an open dialog's copy), or the loaded one.
bool ShellRecords(TSaveSampleBase** ssb, TProgramValues** pv, TVideoSettings** vs, bool loaded) {
    // A table that lacks one of these four entries counts as no shell at all, so callers never
    // work with a mix of live and missing records.
    if (!g_hooks || !g_hooks->appSettingsRecord || !g_hooks->loadedRecord || !g_hooks->programValues ||
        !g_hooks->videoSettings)
        return false;
    *ssb = loaded ? g_hooks->loadedRecord() : g_hooks->appSettingsRecord();
    *pv = g_hooks->programValues();
    *vs = g_hooks->videoSettings();
    // A getter may answer null while its record is not loaded yet. The pointers are then partly
    // set, and callers must use them only after true.
    return *ssb && *pv && *vs;
}

// The kind of the working folder kept under a text key, or 0 when the key names none.
int ConfiguredFolderKind(const TProgramSettingKey& k) {
    // Numbers never name a folder. For texts both section and key have to match, case-sensitively,
    // as the same key name could stand in more than one section.
    if (k.kind != ProgramSettingKind::Text)
        return 0;
    size_t count = 0;
    const TConfiguredDirectoryKey* folders = GetConfiguredDirectoryKeys(&count);
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(folders[i].section, k.section) == 0 && std::strcmp(folders[i].key, k.key) == 0)
            return folders[i].kind;
    return 0;
}

// The record as the shell holds it: its three records, the texts (the shell keeps names by rules
// of its own, the working folders in their table, with their defaults on a fresh account) and the
// keys of own rules as the settings file has them.
bool TakeShellRecords(TSystemSettings* settings) {
    TSaveSampleBase* ssb = nullptr;
    TProgramValues* pv = nullptr;
    TVideoSettings* vs = nullptr;
    // Asked before anything is written: on false the caller's record is unchanged, and the
    // fallback in GetProgramSystemSettings can go on using what it loaded earlier.
    if (!ShellRecords(&ssb, &pv, &vs, false))
        return false;
    // The whole table is read from the file first, which supplies the texts and the keys of own
    // rules. With the shell present this happens at each call of GetProgramSystemSettings, so it
    // is no cheap getter.
    TSystemSettings fromFile;
    LoadSystemSettings(&fromFile);
    *settings = fromFile;
    settings->ssb = *ssb;
    settings->pv = *pv;
    settings->vs = *vs;
    // The copies above overwrote whole records, own-rule keys included, so these go back to the
    // file's values. "Flags3", for example, first arrives with the shell's pv and is then replaced
    // by the number read from the file.
    for (const TProgramSettingKey& k : kKeys)
        if (k.flags & PROGRAM_SETTING_OWN_RULES)
            std::memcpy(SystemSettingField(settings, k), SystemSettingField(&fromFile, k),
                        k.kind == ProgramSettingKind::Text  ? SYSSET_PATH_SIZE
                        : k.kind == ProgramSettingKind::Int ? sizeof(int32_t)
                                                            : sizeof(double));
    // A working folder in use outranks the text from the file; an empty one leaves that text as it
    // is. Keys that name no folder ask with kind 0, so the folder table has to answer null or an
    // empty text for 0, or their fields would be overwritten.
    for (const TProgramSettingKey& k : kKeys)
        if (const char* folder = ConfiguredDirectoryBuffer(ConfiguredFolderKind(k)); folder && *folder) {
            char* field = static_cast<char*>(SystemSettingField(settings, k));
            // strncpy is given one byte less than the field and never touches the last one; the
            // zero set here ends a path that had to be cut.
            std::memset(field, 0, SYSSET_PATH_SIZE);
            std::strncpy(field, folder, SYSSET_PATH_SIZE - 1);
        }
    return true;
}

} // namespace

// Null disconnects the shell, after which the settings come from the file again. The table should
// be set before the first reader that expects live values.
void SetProgramSettingsRecordHooks(const TProgramSettingsRecordHooks* hooks) {
    NoteServiceSeam("SetProgramSettingsRecordHooks", hooks != nullptr);
    g_hooks = hooks;
    // Passes a function rather than the pointer, so whoever calls it gets the table set at that
    // moment.
    NoteServiceTableSource("SetProgramSettingsRecordHooks", [] { return g_hooks; });
}

// This entry of the table is optional: ShellRecords does not ask for it, and without it the call
// does nothing. The pointer is handed on as it is, so the caller keeps ownership of the copy.
void AnnounceSettingsDialogRecord(TSaveSampleBase* copy) {
    if (g_hooks && g_hooks->setSettingsDialogRecord)
        g_hooks->setSettingsDialogRecord(copy);
}

// Brings edited settings into the running program without writing the file, which is the work of
// StoreSystemSettings. Without the shell's records it returns before the folders too, and nothing
// changes.
void PublishSystemSettings(const TSystemSettings& settings) {
    TSaveSampleBase* ssb = nullptr;
    TProgramValues* pv = nullptr;
    TVideoSettings* vs = nullptr;
    // Asks for the loaded record, not the one the program reads: with a dialog's copy announced,
    // that could be the copy, and the values would not reach the record that outlives the dialog.
    if (!ShellRecords(&ssb, &pv, &vs, true))
        return;
    // Starts from the shell's present values, so fields that no key names survive the write-back.
    // Only the three records of this temporary are used; its texts are not.
    TSystemSettings live;
    live.ssb = *ssb;
    live.pv = *pv;
    live.vs = *vs;
    for (const TProgramSettingKey& k : kKeys) {
        // Own-rule numbers such as "VEFlags" keep the shell's value here, and "Flags3" gets its
        // own step below. The texts are skipped as well; those that name working folders follow in
        // the last loop.
        if (k.home == ProgramSettingHome::Dialog || (k.flags & PROGRAM_SETTING_OWN_RULES))
            continue;
        // Texts were passed over above, so only the two number sizes can occur. A text key with
        // another home and without the own-rules flag would be copied with the size of a double.
        std::memcpy(SystemSettingField(&live, k), SystemSettingField(&settings, k),
                    k.kind == ProgramSettingKind::Int ? sizeof(int32_t) : sizeof(double));
    }
    // "Flags3" keeps its stored bits, the ones the dialog shows (the video standard among them):
    // the program reads them from now on, not only after the next start.
    live.pv.pv_Flags3 = settings.pv.pv_Flags3 & FLAGS3_STORED_BITS_MASK;
    *ssb = live.ssb;
    *pv = live.pv;
    *vs = live.vs;
    // The working folders the dialog took are the ones the program asks for from now on.
    for (const TProgramSettingKey& k : kKeys)
        if (const int kind = ConfiguredFolderKind(k)) {
            // An empty text does not clear a working folder; the one in use stays.
            const char* folder = static_cast<const char*>(SystemSettingField(&settings, k));
            if (*folder)
                SetConfiguredDirectory(kind, nullptr, folder, 0);
        }
}

// The table is static and belongs to this module: callers may keep the pointer but must not free
// it. A null count is allowed for callers that need only the start.
const TProgramSettingKey* GetProgramSettingKeys(size_t* count) {
    if (count)
        *count = sizeof kKeys / sizeof kKeys[0];
    return kKeys;
}

// Turns a table line into an address. For "TrackNumber" that is the start of settings->ssb plus
// the offset of ssb_TrackNumber within TSaveSampleBase. The caller picks the pointer type by
// key.kind, and settings must not be null.
void* SystemSettingField(TSystemSettings* settings, const TProgramSettingKey& key) {
    char* home = nullptr;
    switch (key.home) {
    case ProgramSettingHome::SaveSampleBase:
        home = reinterpret_cast<char*>(&settings->ssb);
        break;
    case ProgramSettingHome::ProgramValues:
        home = reinterpret_cast<char*>(&settings->pv);
        break;
    case ProgramSettingHome::VideoSettings:
        home = reinterpret_cast<char*>(&settings->vs);
        break;
    case ProgramSettingHome::Dialog:
        home = reinterpret_cast<char*>(settings);
        break;
    }
    // A further home needs a case above; without one, home is still null here and the sum is no
    // usable address.
    return home + key.offset;
}

// Drops const only to share the switch above. Nothing is written through the pointer, and the
// result is const again.
const void* SystemSettingField(const TSystemSettings* settings, const TProgramSettingKey& key) {
    return SystemSettingField(const_cast<TSystemSettings*>(settings), key);
}

// Fills every part of the record, so nothing the caller had in it remains. Null does nothing.
void LoadSystemSettings(TSystemSettings* settings) {
    if (!settings)
        return;
    // Has to come before the two copies and the loop, as they build on it: the program values and
    // the texts start at zero. Clearing by bytes requires that TSystemSettings stays a plain
    // record without members that manage memory, such as a CString.
    std::memset(static_cast<void*>(settings), 0, sizeof *settings);
    settings->ssb = SaveSampleBase;
    settings->vs = VideoSettings;
    for (const TProgramSettingKey& k : kKeys) {
        void* field = SystemSettingField(settings, k);
        switch (k.kind) {
        // "TrackNumber" falls back to 2 whatever SaveSampleBase holds, while "StudioBuffer", which
        // has kNone, falls back to the value copied from SaveSampleBase above.
        case ProgramSettingKind::Int: {
            int32_t* v = static_cast<int32_t*>(field);
            *v = CAppServices::ReadSettingInt(k.section, k.key, k.ownDefault == kNone ? *v : k.ownDefault);
            break;
        }
        case ProgramSettingKind::Double: {
            double* v = static_cast<double*>(field);
            // The default goes in first and the file may replace it: "Threshold" starts at 35.0,
            // while "FrameRate" starts with the value from SaveSampleBase.
            if (k.ownDefault != kNone)
                *v = k.ownDefaultDouble;
            // ReadSettingDouble is given no default, so a key without text has to be recognised
            // beforehand; otherwise its result would replace the value set above.
            if (!CAppServices::ReadSettingString(k.section, k.key, "").IsEmpty())
                *v = CAppServices::ReadSettingDouble(k.section, k.key);
            break;
        }
        case ProgramSettingKind::Text:
            CAppServices::ReadSettingRaw(k.section, k.key, "", static_cast<char*>(field), SYSSET_PATH_SIZE);
            break;
        }
    }
}

// Writes what differs from before, or every number and text when before is null. One failed write
// does not stop the rest; the result is true only when all attempted writes succeeded.
bool StoreSystemSettings(const TSystemSettings& settings, const TSystemSettings* before) {
    bool ok = true;
    for (const TProgramSettingKey& k : kKeys) {
        const void* now = SystemSettingField(&settings, k);
        const void* old = before ? SystemSettingField(before, k) : nullptr;
        switch (k.kind) {
        case ProgramSettingKind::Int: {
            const int32_t v = *static_cast<const int32_t*>(now);
            // The write stands to the left of && so that it still runs after an earlier failure;
            // with ok first, the remaining keys would be skipped. The other two kinds follow the
            // same order.
            if (!old || *static_cast<const int32_t*>(old) != v)
                ok = CAppServices::DoWriteSettingInt(k.section, k.key, v) && ok;
            break;
        }
        case ProgramSettingKind::Double: {
            const double v = *static_cast<const double*>(now);
            // An exact comparison, since an untouched field still has the very value it was loaded
            // with. A NaN differs even from itself and would be written each time.
            if (!old || *static_cast<const double*>(old) != v)
                ok = CAppServices::WriteSettingDouble(k.section, k.key, v) && ok;
            break;
        }
        case ProgramSettingKind::Text: {
            const char* v = static_cast<const char*>(now);
            // A text the file does not hold yet (a default folder on a fresh account) is written
            // too: the file then says which folders the user confirmed.
            char stored[SYSSET_PATH_SIZE] = "";
            // Compared with the file as well as with before. If both records hold the same default
            // folder and the file has nothing, stored is "" and the folder is written; if all
            // three are empty, nothing is.
            CAppServices::ReadSettingRaw(k.section, k.key, "", stored, SYSSET_PATH_SIZE);
            if (!old || std::strncmp(static_cast<const char*>(old), v, SYSSET_PATH_SIZE) != 0 ||
                std::strncmp(stored, v, SYSSET_PATH_SIZE) != 0)
                ok = CAppServices::WriteSettingString(k.section, k.key, v) && ok;
            break;
        }
        }
    }
    return ok;
}

// Never null. While the shell answers, each call overwrites the same record, so changes made
// through an earlier pointer are lost; a caller that needs the old values, for instance as before
// in StoreSystemSettings, must copy them first.
TSystemSettings* GetProgramSystemSettings() {
    if (TakeShellRecords(&Program()))
        return &Program();
    // Without the shell the file is read only once, and changes made in the record last until the
    // next reload or until the shell's records appear.
    if (!g_programLoaded) {
        LoadSystemSettings(&Program());
        g_programLoaded = true;
    }
    return &Program();
}

// Reads again even when the fallback has already loaded. With the shell's records present it does
// the same refresh as GetProgramSystemSettings; without them it is the way to pick up a file that
// has changed.
void ReloadProgramSystemSettings() {
    if (!TakeShellRecords(&Program()))
        LoadSystemSettings(&Program());
    // Set on both ways, because the record is filled either way: should the shell's records go
    // later, the next getter keeps these values and does not read the file.
    g_programLoaded = true;
}
