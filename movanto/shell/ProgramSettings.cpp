#include "shell/ProgramSettings.h"

#include "audio/RemoteControl.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/ConfiguredDirectories.h"
#include "project/ProjectFileHelpers.h"
#include "shell/ProgramOptionBits.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/VideoEngineFlags.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

TSaveSampleBase* ProgramSettings = nullptr;
TProgramValues ProgramValues;

namespace {

std::atomic<TSaveSampleBase*> g_dialogCopy{nullptr};

constexpr int32_t kNoOwnDefault = INT32_MIN + 1;
constexpr const char* kExitSection = "COMMON";
constexpr const char* kExitKey = "NormalExit";

struct IntKey {
    const char* section;
    const char* key;
    int32_t* (*field)();
    int32_t ownDefault; // kNoOwnDefault: the start value is the default
};

struct DoubleKey {
    const char* section;
    const char* key;
    double* (*field)();
};

#define SSB(f) [] { return &SaveSampleBase.f; }
#define PV(f) [] { return reinterpret_cast<int32_t*>(&ProgramValues.f); }
#define VS(f) [] { return reinterpret_cast<int32_t*>(&VideoSettings.f); }

const IntKey kIntKeys[] = {
    {"Factors", "PlayBufferNumber", SSB(ssb_PlayBufferNumber), 6},
    {"Factors", "StudioBuffer", SSB(ssb_StudioBuffer), kNoOwnDefault},
    {"Factors", "StudioBufferDirectSound", SSB(ssb_StudioBufferDirectSound), kNoOwnDefault},
    {"Factors", "TestBuffer1", SSB(ssb_TestBuffer1), kNoOwnDefault},
    {"Factors", "TestBuffer2", SSB(ssb_TestBuffer2), 4096},
    {"Factors", "MaxWaveLen", SSB(ssb_MaxWaveLen), kNoOwnDefault},
    {"Factors", "CDImportDriveIndex", SSB(ssb_CDImportDriveIndex), 0},
    {"Factors", "Flags", PV(pv_Flags), 0},
    {"Factors", "Flags2", PV(pv_Flags2), 0},
    {"Factors", "Flags4", PV(pv_Flags4), 0},
    {"Factors", "Flags6", PV(pv_Flags6), 0},
    {"Special", "AlwaysSnapToFrames", SSB(ssb_AlwaysSnapToFrames), 1},
    {"Special", "RecordDevice", SSB(ssb_RecordDevice), 0},
    {"Special", "RemoveTimerMessages", PV(pv_RemoveTimerMessages), 1},
    {"Special", "GridFlags", PV(pv_GridFlags), 0},
    {"Special", "DebugMarkFrames", VS(vs_DebugMarkFrames), 0},
    {"Special", "MemCpyIndex", PV(pv_MemCpyIndex), 0},
    {"Special", "PlayDevice", PV(pv_PlayDevice), 0},
    {"Special", "MidiPlayDevice", PV(pv_MidiPlayDevice), 0},
    {"Special", "BouncingPerformanceLog", PV(pv_BouncingPerformanceLog), 0},
    {"DrawModeOptions", "DrawModeArranger", PV(pv_DrawModeArranger), 0},
    {"DrawModeOptions", "NoSubsampleStreamsIndex", PV(pv_NoSubsampleStreamsIndex), 0},
    {"DrawModeOptions", "MouseMode", PV(pv_MouseMode), 1026},
    {"Record", "Samplingrate", SSB(ssb_RecordSamplingrate), kNoOwnDefault},
    {"VideoCache", "Width", SSB(ssb_VideoCacheWidth), kNoOwnDefault},
    {"VideoCache", "Height", SSB(ssb_VideoCacheHeight), kNoOwnDefault},
    {"Colors", "TimeWindowFlags", SSB(ssb_TimeWindowFlags), kNoOwnDefault},
    {"Colors", "TimeWindowFont", SSB(ssb_TimeWindowFont), kNoOwnDefault},
    {"Colors", "TimeWindowBack", SSB(ssb_TimeWindowBack), kNoOwnDefault},
    {"Project", "TrackNumber", SSB(ssb_TrackNumber), 2},
    {"Project", "Volume", SSB(ssb_Volume), 0},
    {"Project", "UseCustomSettings", SSB(ssb_UseCustomSettings), 1},
    {"Project", "AutoSaveActive", SSB(ssb_AutoSaveActive), 1},
    {"Project", "AutoSaveOverwrite", SSB(ssb_AutoSaveOverwrite), 0},
    {"Project", "SampleRate", SSB(ssb_SampleRate), 48000},
    {"Project", "PlayLoop", SSB(ssb_PlayLoop), 1},
    {"Project", "SpecialPictureAdaption", SSB(ssb_SpecialPictureAdaption), 0},
    {"Project", "AntiCroppingBmps", PV(pv_AntiCroppingBmps), 0},
    {"Project", "AntiCroppingVideos", PV(pv_AntiCroppingVideos), 0},
    {"Project", "AntiCroppingTitles", PV(pv_AntiCroppingTitles), 1},
    {"Project", "DefaultSlideLength", PV(pv_DefaultSlideLength), 7},
    {"Video Settings", "AntiCroppingShowFrame", SSB(ssb_AntiCroppingShowFrame), 0},
    {"Video Settings", "AntiCroppingPercentTop", SSB(ssb_AntiCroppingPercent[0]), kNoOwnDefault},
    {"Video Settings", "AntiCroppingPercentBottom", SSB(ssb_AntiCroppingPercent[1]), kNoOwnDefault},
    {"Video Settings", "AntiCroppingPercentLeft", SSB(ssb_AntiCroppingPercent[2]), kNoOwnDefault},
    {"Video Settings", "AntiCroppingPercentRight", SSB(ssb_AntiCroppingPercent[3]), kNoOwnDefault},
    {"Video Settings", "VideoRenderStretchThreshold", SSB(ssb_VideoRenderStretchThreshold), 0},
    {"Video Settings", "PreviewTransitions", SSB(ssb_PreviewTransitions), 1},
    {"Video Settings", "Realtime Precision", PV(pv_RealtimePrecision), 0},
    {"Video Settings", "MaxBitmapPixels", VS(vs_MaxBitmapPixels), 4000000},
    {"Video", "UseMultiMediaTimerForVideoPlayback", SSB(ssb_UseMultiMediaTimerForVideoPlayback), 0},
    {"Video", "DynamicFrameCacheSize", SSB(ssb_DynamicFrameCacheSize), 2},
    {"Video", "CacheDisplayMode", SSB(ssb_CacheDisplayMode), 0},
    {"Video", "MaxGPUFrameCaches", SSB(ssb_MaxGPUFrameCaches), -1},
    {"Video", "DVBMaxFrameCaches", SSB(ssb_DVBMaxFrameCaches), 10},
    {"Video", "DVBNumberOfPreLoadFrames", SSB(ssb_DVBNumberOfPreLoadFrames), 10},
    {"Video", "DVBStudioBuffer", SSB(ssb_DVBStudioBuffer), 6000},
    {"Video", "DVBPlayBufferNumber", SSB(ssb_DVBPlayBufferNumber), 4},
    {"Video", "DVBPreBufferSizeInBytes", SSB(ssb_DVBPreBufferSizeInBytes), 250000},
    {"Video", "DVBPreBufferMillis", SSB(ssb_DVBPreBufferMillis), 0},
    {"Video", "BackupMPGHeaderBeforeDP4Patch", SSB(ssb_BackupMPGHeaderBeforeDP4Patch), 0},
    // The output frame cache and the background frame reading.
    {"Video", "UseDynamicFrameCache", SSB(ssb_UseDynamicFrameCache), kNoOwnDefault},
    {"Video", "MaxFrameCaches", SSB(ssb_MaxFrameCaches), kNoOwnDefault},
    {"Video", "NumberOfPreLoadFrames", SSB(ssb_NumberOfPreLoadFrames), kNoOwnDefault},
    {"Video", "NumberOfReLoadFrames", SSB(ssb_NumberOfReLoadFrames), kNoOwnDefault},
    {"Video", "CursorDrawMode", SSB(ssb_CursorDrawMode), kNoOwnDefault},
    {"Video", "ProcessWorkingSize", SSB(ssb_ProcessWorkingSize), kNoOwnDefault},
    {"Video", "InFrameBlockSize", SSB(ssb_InFrameBlockSize), kNoOwnDefault},
    {"Video", "UseDynamicInFrameCache", SSB(ssb_UseDynamicInFrameCache), kNoOwnDefault},
    {"Video", "NoUseDynamicFrameCacheMemoryManagement", SSB(ssb_NoUseDynamicFrameCacheMemoryManagement),
     kNoOwnDefault},
    {"Video", "UseVBIWaitForVideoPlayback", SSB(ssb_UseVBIWaitForVideoPlayback), kNoOwnDefault},
    {"system", "ThreadedArrangerHandlingPriority_0", SSB(ssb_ThreadedArrangerHandlingPriority[0]),
     kNoOwnDefault},
    {"system", "ThreadedArrangerHandlingPriority_1", SSB(ssb_ThreadedArrangerHandlingPriority[1]),
     kNoOwnDefault},
    {"system", "ThreadedArrangerHandlingPriority_2", SSB(ssb_ThreadedArrangerHandlingPriority[2]),
     kNoOwnDefault},
    {"system", "ProcessorSpeed", SSB(ssb_ProcessorSpeed), kNoOwnDefault},
    {"Video", "VideoOptimizationMode", PV(pv_VideoOptimizationMode), 6},
    {"Video", "VideoOptimizationModeCapture", PV(pv_VideoOptimizationModeCapture), 4},
    {"Video", "KeepAspRatioForVideoMonitor", VS(vs_KeepAspRatioForVideoMonitor), 1},
    {"Video", "UseVBIWaitForVideoPlayback", VS(vs_UseVBIWaitForVideoPlayback), 0},
    {"Video", "VidRecStretchFlags", PV(pv_VidRecStretchFlags), 0},
    {"system", "ThreadedArrangerHandlingFlags", SSB(ssb_ThreadedArrangerHandlingFlags), kNoOwnDefault},
    {"system", "BitmapPreloadTime", PV(pv_BitmapPreloadTime), 10000},
    {"system", "usekatmai", PV(pv_UseKatmai), 1},
    {"system", "BasicsettingFlags", PV(pv_BasicsettingFlags), 0},
    {"VideoCapture", "CaptureOptionFlags", PV(pv_CaptureOptionFlags), 5},
    {"VideoCapture", "DirectBurnTypeSetting", PV(pv_DirectBurnTypeSetting), 0},
    {"SaveLayout", "SaveLayout", PV(pv_SaveLayout), 1},
    {"SaveLayout", "initialTab", PV(pv_InitialTab), 0},
    {"SaveLayout", "ActiveInputTab", PV(pv_ActiveInputTab), 0},
    {"Commercial Search Settings", "Cut", PV(pv_CommercialCut), 2},
    {"Commercial Search Settings", "SearchRange", PV(pv_CommercialSearchRange), 0},
    {"Commercial Search Settings", "BlackStripes", PV(pv_CommercialBlackStripes), 1},
    {"EPG", "DeleteGistData", PV(pv_EPGDeleteGistData), 0},
    {"EPG", "RepresentingFlags", PV(pv_EPGRepresentingFlags), 3},
    {"NewsFeedControl", "Settings", PV(pv_NewsFeedSettings), 0},
    {"preview", "preview_parameter[0]", PV(pv_PreviewParameter0), 3},
    {"preview", "preview_parameter[1]", PV(pv_PreviewParameter1), 1},
    {"preview", "preview_parameter[2]", PV(pv_PreviewParameter2), 1},
};

const DoubleKey kDoubleKeys[] = {
    {"Sync", "SyncFX", [] { return &SaveSampleBase.ssb_SyncFX; }},
    {"Project", "FrameRate", [] { return &SaveSampleBase.ssb_FrameRate; }},
    {"Commercial Search Settings", "Threshold", [] { return &ProgramValues.pv_CommercialThreshold; }},
};

#undef SSB
#undef PV
#undef VS

// The values as loaded: the writer stores only what changed since.
std::vector<int32_t> g_loadedInts;
std::vector<double> g_loadedDoubles;
std::vector<std::string> g_loadedFolders;
uint32_t g_loadedFlags3 = 0;

void SetProgramValueDefaults() {
    ProgramValues = TProgramValues{};
    SetVideoSettingsDefaults();
    VideoEngineFlags.store(VIDENG_FLAGS_DEFAULT);
    ExportVideoEngineFlags.store(0);
    ProgramValues.pv_UseSoftwareRendering = 0;
    ProgramValues.pv_InsertMode = 1;
    ProgramValues.pv_CommercialThreshold = 35.0;
}

void CopyText(char* field, size_t size, const CString& text) {
    const size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), size - 1);
    std::memcpy(field, static_cast<const char*>(text), n);
    field[n] = '\0';
}

// The program's names from the installation: its registry sub-key and its name.
void ReadInstallationTexts(SbGlobals& globals) {
    CConfigurationManager* manager = GetConfigurationManager();
    if (!manager)
        return;
    const CString install = manager->GetInstallFilePath();
    if (!install.IsEmpty()) {
        char key[1024] = "";
        GetPrivateProfileStringA("Install", "RegKey", globals.sb_RegKey, key, sizeof key, install);
        CopyText(globals.sb_RegKey, sizeof globals.sb_RegKey, CString(key));
    }
    const CString name = manager->GetProgramName();
    if (!name.IsEmpty())
        CopyText(globals.sb_ProgName, sizeof globals.sb_ProgName, name);
}

} // namespace

const char* GetShortProgramTitle() {
    static thread_local char title[1024];
    const char* text = "movanto";
    if (SampleBase && SampleBase->sb_ProgramTextShort[0])
        text = SampleBase->sb_ProgramTextShort;
    else if (SampleBase && SampleBase->sb_ProgName[0])
        text = SampleBase->sb_ProgName;
    CopyText(title, sizeof title, CString(text));
    return title;
}

TSaveSampleBase* GetAppSettingsRecord() {
    if (TSaveSampleBase* copy = g_dialogCopy.load())
        return copy;
    return ProgramSettings;
}

void SetSettingsDialogRecord(TSaveSampleBase* copy) {
    g_dialogCopy.store(copy);
}

bool LoadProgramSettings(int outputDeviceCount) {
    if (CNelk4App::GetSettingsFile().IsEmpty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    SetProgramValueDefaults();
    g_loadedInts.clear();
    for (const IntKey& k : kIntKeys) {
        int32_t* field = k.field();
        const int32_t def = k.ownDefault == kNoOwnDefault ? *field : k.ownDefault;
        *field = CNelk4App::ReadSettingInt(k.section, k.key, def);
        g_loadedInts.push_back(*field);
    }
    g_loadedDoubles.clear();
    for (const DoubleKey& k : kDoubleKeys) {
        double* field = k.field();
        CString text = CNelk4App::ReadSettingString(k.section, k.key, "");
        if (!text.IsEmpty())
            *field = CNelk4App::ReadSettingDouble(k.section, k.key);
        g_loadedDoubles.push_back(*field);
    }

    // The working folders: the table's defaults stand unless the file holds a usable folder.
    g_loadedFolders.clear();
    size_t folderCount = 0;
    const TConfiguredDirectoryKey* folderKeys = GetConfiguredDirectoryKeys(&folderCount);
    for (size_t i = 0; i < folderCount; ++i) {
        const TConfiguredDirectoryKey& k = folderKeys[i];
        char* field = ConfiguredDirectoryBuffer(k.kind);
        std::string folder = static_cast<const char*>(CNelk4App::ReadSettingString(k.section, k.key, field));
        if (folder == CONFIGURED_DIR_NOT_INITIALIZED)
            folder = field;
        for (char& c : folder)
            if (c == '\\')
                c = '/';
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        // A folder too long for its buffer is refused, never cut: a cut folder would point elsewhere.
        if (!folder.empty())
            SetConfiguredDirectory(k.kind, nullptr, folder.c_str(), 0);
        if (field[0]) {
            std::error_code ec;
            std::filesystem::create_directories(field, ec);
        }
        g_loadedFolders.emplace_back(field);
    }

    // Flags3 keeps only its stored bits.
    ProgramValues.pv_Flags3 =
        static_cast<uint32_t>(CNelk4App::ReadSettingInt("Factors", "Flags3", 0)) & FLAGS3_STORED_BITS_MASK;
    g_loadedFlags3 = ProgramValues.pv_Flags3;

    // The engine's option word keeps its start value but for the four top bits the user stored;
    // the export word is taken whole.
    const uint32_t current = VideoEngineFlags.load();
    VideoEngineFlags.store(MergeStoredVideoEngineFlags(
        current, static_cast<uint32_t>(CNelk4App::ReadSettingInt("Video Settings", "VEFlags", static_cast<int>(current)))));
    ExportVideoEngineFlags.store(static_cast<uint32_t>(CNelk4App::ReadSettingInt("Video Settings", "ExportVEFlags", 0)));
    SetRealtimePrecision(ProgramValues.pv_RealtimePrecision);
    SetVideoRenderStretchThreshold(SaveSampleBase.ssb_VideoRenderStretchThreshold);

    ProgramValues.pv_UseSoftwareRendering =
        CNelk4App::ReadSettingIntAsText("Special", "UseSoftwareRendering", 0);
    ProgramValues.pv_InsertMode = CNelk4App::ReadSettingInt("Project", "InsertMode", 0);
    // The remote-control definition the user chose (the recorder screen loads it).
    SetRemoteControlPreset(CNelk4App::ReadSettingString("VCR", "RemoteControlPreset", ""));
    if (ProgramValues.pv_InsertMode == 0)
        ProgramValues.pv_InsertMode = 1;

    // A crop of 0 percent means the default of 10.
    for (int32_t& p : SaveSampleBase.ssb_AntiCroppingPercent)
        if (p == 0)
            p = 10;

    if (outputDeviceCount < 0)
        outputDeviceCount = SampleBase ? SampleBase->sb_WaveOutDevices : 0;
    if (ProgramValues.pv_PlayDevice < 0 || ProgramValues.pv_PlayDevice >= outputDeviceCount)
        ProgramValues.pv_PlayDevice = 0;

    // What the loader corrected counts as loaded: only the user's later changes are written.
    for (size_t i = 0; i < std::size(kIntKeys); ++i)
        g_loadedInts[i] = *kIntKeys[i].field();

    if (SampleBase) {
        SampleBase->sb_MaxPages = 8;
        ReadInstallationTexts(*SampleBase);
    }
    ProgramSettings = &SaveSampleBase;
    return true;
}

bool SaveProgramSettings() {
    if (CNelk4App::GetSettingsFile().IsEmpty() || !ProgramSettings) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < std::size(kIntKeys); ++i) {
        const IntKey& k = kIntKeys[i];
        const int32_t* previous = i < g_loadedInts.size() ? &g_loadedInts[i] : nullptr;
        ok = CNelk4App::WriteSettingInt(k.section, k.key, *k.field(), previous) && ok;
    }
    for (size_t i = 0; i < std::size(kDoubleKeys); ++i) {
        const DoubleKey& k = kDoubleKeys[i];
        const double* previous = i < g_loadedDoubles.size() ? &g_loadedDoubles[i] : nullptr;
        ok = CNelk4App::WriteSettingDouble(k.section, k.key, *k.field(), previous) && ok;
    }
    size_t folderCount = 0;
    const TConfiguredDirectoryKey* folderKeys = GetConfiguredDirectoryKeys(&folderCount);
    for (size_t i = 0; i < folderCount; ++i) {
        const TConfiguredDirectoryKey& k = folderKeys[i];
        const char* previous = i < g_loadedFolders.size() ? g_loadedFolders[i].c_str() : nullptr;
        ok = CNelk4App::WriteSettingString(k.section, k.key, ConfiguredDirectoryBuffer(k.kind), previous) &&
             ok;
    }
    const int flags3 = static_cast<int>(ProgramValues.pv_Flags3 & FLAGS3_STORED_BITS_MASK);
    const int loadedFlags3 = static_cast<int>(g_loadedFlags3);
    ok = CNelk4App::WriteSettingInt("Factors", "Flags3", flags3, &loadedFlags3) && ok;
    ok = CNelk4App::DoWriteSettingInt("Video Settings", "VEFlags",
                                      static_cast<int>(VideoEngineFlags.load())) &&
         ok;
    ok = CNelk4App::DoWriteSettingInt("Video Settings", "ExportVEFlags",
                                      static_cast<int>(ExportVideoEngineFlags.load())) &&
         ok;
    ok = CNelk4App::DoWriteSettingInt(kExitSection, kExitKey, 1) && ok;
    return ok;
}

bool MarkProgramRunning() {
    return CNelk4App::DoWriteSettingInt(kExitSection, kExitKey, 0);
}

bool LastRunEndedNormally() {
    return CNelk4App::ReadSettingInt(kExitSection, kExitKey, 1) != 0;
}

// Tool tips are on until the user switches them off.
uint32_t ProgramOptionWord = PROGRAM_OPTION_TOOLTIPS;
uint32_t ProgramOptionWord2 = 0;
uint32_t ProgramOptionWord3 = 0;
uint32_t ModelOptionWord = 0;

namespace {
// The project files read the option word (the disc project's automatic backup) through this.
const bool g_optionQueryRegistered = (SetProgramOptionQuery([] { return ProgramOptionWord; }), true);
} // namespace
