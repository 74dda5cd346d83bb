#include "dialogs/SystemSettingsRecord.h"

#include "core/AppServices.h"

#include <cstdio>
#include <cstring>

namespace {

#define SYS_INT(section, key, field, def)                                                                    \
    { section, key, SystemSettingKind::Int, offsetof(TSystemSettings, field), def, 0.0 }
#define SYS_TEXT(section, key, field)                                                                        \
    { section, key, SystemSettingKind::Text, offsetof(TSystemSettings, field), 0, 0.0 }

const TSystemSettingKey kKeys[] = {
    SYS_INT("Factors", "StudioBuffer", StudioBuffer, 32768),
    SYS_INT("Factors", "StudioBufferDirectSound", StudioBufferDirectSound, 8192),
    SYS_INT("Factors", "PlayBufferNumber", PlayBufferNumber, 6),
    SYS_INT("Factors", "TestBuffer1", TestBuffer1, 4096),
    SYS_INT("Factors", "TestBuffer2", TestBuffer2, 4096),
    SYS_INT("Factors", "MaxWaveLen", MaxWaveLen, 0),
    SYS_INT("Factors", "Flags", Flags, 0),
    SYS_INT("Factors", "Flags2", Flags2, 0),
    SYS_INT("Factors", "Flags3", Flags3, 0),
    SYS_INT("Factors", "Flags4", Flags4, 0),
    SYS_INT("Factors", "Flags6", Flags6, 0),
    SYS_INT("Special", "PlayDevice", PlayDevice, 0),
    SYS_INT("Special", "MidiPlayDevice", MidiPlayDevice, 0),
    {"Sync", "SyncFX", SystemSettingKind::Double, offsetof(TSystemSettings, SyncFX), 0, 1.0},
    SYS_INT("Video", "DynamicFrameCacheSize", DynamicFrameCacheSize, 2),
    SYS_INT("Video", "UseDynamicFrameCache", UseDynamicFrameCache, 1),
    SYS_INT("Video", "VideoOptimizationMode", VideoOptimizationMode, 6),
    SYS_INT("Video", "VideoOptimizationModeCapture", VideoOptimizationModeCapture, 4),
    SYS_INT("Video", "UseVBIWaitForVideoPlayback", UseVBIWaitForVideoPlayback, 0),
    SYS_INT("Video", "AllowUserNamesForExtractedAudio", AllowUserNamesForExtractedAudio, 0),
    SYS_INT("Video", "UseMultiMediaTimerForVideoPlayback", UseMultiMediaTimerForVideoPlayback, 0),
    SYS_INT("Video", "MaxFrameCaches", MaxFrameCaches, 0),
    SYS_INT("Video Settings", "VEFlags", VEFlags, 0),
    SYS_INT("Video Settings", "ExportVEFlags", ExportVEFlags, 0),
    SYS_INT("Video Settings", "Realtime Precision", RealtimePrecision, 2),
    SYS_INT("Video Settings", "PreviewTransitions", PreviewTransitions, 1),
    SYS_INT("Video Settings", "MaxBitmapRestriction", MaxBitmapRestriction, 0),
    SYS_INT("Video Settings", "MaxBitmapPixels", MaxBitmapPixels, 4000000),
    SYS_INT("system", "ThreadedArrangerHandlingFlags", ThreadedArrangerHandlingFlags, 0x1F),
    SYS_INT("system", "BasicsettingFlags", BasicsettingFlags, 0),
    SYS_INT("system", "defsettings", DefSettings, 1),
    SYS_INT("DrawModeOptions", "DrawModeArranger", DrawModeArranger, 0),
    SYS_INT("NewsFeedControl", "Settings", NewsFeedSettings, 0),
    SYS_INT("SaveLayout", "initialTab", InitialTab, 0),
    SYS_INT("preview", "preview_parameter[0]", PreviewParameter[0], 0),
    SYS_INT("preview", "preview_parameter[1]", PreviewParameter[1], 0),
    SYS_INT("preview", "preview_parameter[2]", PreviewParameter[2], 0),
    SYS_INT("Project", "DefaultSlideLength", DefaultSlideLength, 7),
    SYS_INT("Project", "AutoSaveInterval", AutoSaveInterval, 10),
    SYS_INT("Project", "TrackNumber", TrackNumber, 8),
    SYS_INT("Project", "Volume", Volume, 0),
    SYS_INT("Project", "AutoSaveActive", AutoSaveActive, 0),
    SYS_INT("Project", "AutoSaveOverwrite", AutoSaveOverwrite, 0),
    SYS_INT("Project", "UseProperties", UseProperties, 0),
    SYS_TEXT("Project", "Name", ProjectName),
    SYS_TEXT("Project", "Path", ProjectPath),
    SYS_TEXT("Paths", "VipDirectory", VipDirectory),
    SYS_TEXT("Paths", "ExportDirectory", ExportDirectory),
    SYS_TEXT("Paths", "HDDirectory", HDDirectory),
    SYS_TEXT("Paths", "TempDirectory", TempDirectory),
    SYS_TEXT("Paths", "ImportDirectory1", ImportDirectory1),
    SYS_TEXT("Paths", "AltHDDirectory", AltHDDirectory),
    SYS_TEXT("VideoCapture", "CaptureDirectory", CaptureDirectory),
    SYS_TEXT("VideoCapture", "MyTVPath", MyTVPath),
    SYS_TEXT("ContentPath", "VideoPath", VideoPath),
    SYS_TEXT("ContentPath", "AudioPath", AudioPath),
    SYS_TEXT("ContentPath", "PicturePath", PicturePath),
    SYS_TEXT("Paths", "ExternalProgramName1", ExternalProgramName1),
    SYS_TEXT("Paths", "ExternalProgramName2", ExternalProgramName2),
    SYS_TEXT("Paths", "WaveFilePath", WaveFilePath),
};

template <class T> T* Field(TSystemSettings* s, size_t offset) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(s) + offset);
}
template <class T> const T* Field(const TSystemSettings* s, size_t offset) {
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(s) + offset);
}

TSystemSettings& Program() {
    static TSystemSettings settings;
    return settings;
}
bool g_programLoaded = false;

} // namespace

const TSystemSettingKey* GetSystemSettingKeys(size_t* count) {
    if (count)
        *count = sizeof kKeys / sizeof kKeys[0];
    return kKeys;
}

void LoadSystemSettings(TSystemSettings* settings) {
    if (!settings)
        return;
    std::memset(settings, 0, sizeof *settings);
    for (const TSystemSettingKey& k : kKeys) {
        switch (k.kind) {
        case SystemSettingKind::Int:
            *Field<int32_t>(settings, k.offset) = CNelk4App::ReadSettingInt(k.section, k.key, k.defaultInt);
            break;
        case SystemSettingKind::Double: {
            const CString text = CNelk4App::ReadSettingString(k.section, k.key, "");
            *Field<double>(settings, k.offset) =
                text.IsEmpty() ? k.defaultDouble : CNelk4App::ReadSettingDouble(k.section, k.key);
            break;
        }
        case SystemSettingKind::Text:
            CNelk4App::ReadSettingRaw(k.section, k.key, "", Field<char>(settings, k.offset),
                                      SYSSET_PATH_SIZE);
            break;
        }
    }
}

bool StoreSystemSettings(const TSystemSettings& settings, const TSystemSettings* before) {
    bool ok = true;
    for (const TSystemSettingKey& k : kKeys) {
        switch (k.kind) {
        case SystemSettingKind::Int: {
            const int32_t v = *Field<int32_t>(&settings, k.offset);
            if (!before || *Field<int32_t>(before, k.offset) != v)
                ok = CNelk4App::DoWriteSettingInt(k.section, k.key, v) && ok;
            break;
        }
        case SystemSettingKind::Double: {
            const double v = *Field<double>(&settings, k.offset);
            if (!before || *Field<double>(before, k.offset) != v)
                ok = CNelk4App::WriteSettingDouble(k.section, k.key, v) && ok;
            break;
        }
        case SystemSettingKind::Text: {
            const char* v = Field<char>(&settings, k.offset);
            if (!before || std::strncmp(Field<char>(before, k.offset), v, SYSSET_PATH_SIZE) != 0)
                ok = CNelk4App::WriteSettingString(k.section, k.key, v) && ok;
            break;
        }
        }
    }
    return ok;
}

TSystemSettings* GetProgramSystemSettings() {
    if (!g_programLoaded) {
        LoadSystemSettings(&Program());
        g_programLoaded = true;
    }
    return &Program();
}

void ReloadProgramSystemSettings() {
    LoadSystemSettings(&Program());
    g_programLoaded = true;
}
