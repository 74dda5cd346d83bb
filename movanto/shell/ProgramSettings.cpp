#include "shell/ProgramSettings.h"

#include "audio/RemoteControl.h"
#include "audio/samples/SbGlobals.h"
#include "shell/AppObject.h"
#include "core/ConfigurationManager.h"
#include "core/ConfiguredDirectories.h"
#include "core/ServiceSeams.h"
#include "dialogs/VideoModeServices.h"
#include "model/ObjectListServices.h"
#include "project/ProjectFileHelpers.h"
#include "core/ProgramOptionBits.h"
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
TProgramSettingsExtraHooks g_extraHooks{}; // set at start-up

constexpr const char* kExitSection = "COMMON";
constexpr const char* kExitKey = "NormalExit";

// The live record of a key of the shared table (the settings dialog's copy uses the same table).
void* LiveField(const TProgramSettingKey& k) {
    char* home = nullptr;
    switch (k.home) {
    case ProgramSettingHome::SaveSampleBase:
        home = reinterpret_cast<char*>(&SaveSampleBase);
        break;
    case ProgramSettingHome::ProgramValues:
        home = reinterpret_cast<char*>(&ProgramValues);
        break;
    case ProgramSettingHome::VideoSettings:
        home = reinterpret_cast<char*>(&VideoSettings);
        break;
    case ProgramSettingHome::Dialog:
        return nullptr;
    }
    return home + k.offset;
}

// The keys read and written by the table's rules here: numbers, not kept by own rules.
bool ByTable(const TProgramSettingKey& k) {
    return k.kind != ProgramSettingKind::Text && !(k.flags & PROGRAM_SETTING_OWN_RULES);
}

// The values as loaded: the writer stores only what changed since.
std::vector<int32_t> g_loadedInts;        // GUI thread only; by key index
std::vector<double> g_loadedDoubles;      // GUI thread only; by key index
std::vector<std::string> g_loadedFolders; // GUI thread only
uint32_t g_loadedFlags3 = 0;              // GUI thread only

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
    size_t keyCount = 0;
    const TProgramSettingKey* keys = GetProgramSettingKeys(&keyCount);
    g_loadedInts.assign(keyCount, 0);
    g_loadedDoubles.assign(keyCount, 0.0);
    for (size_t i = 0; i < keyCount; ++i) {
        const TProgramSettingKey& k = keys[i];
        if (!ByTable(k))
            continue;
        if (k.kind == ProgramSettingKind::Int) {
            int32_t* field = static_cast<int32_t*>(LiveField(k));
            const int32_t def = k.ownDefault == kProgramSettingNoOwnDefault ? *field : k.ownDefault;
            *field = CNelk4App::ReadSettingInt(k.section, k.key, def);
            g_loadedInts[i] = *field;
        } else {
            double* field = static_cast<double*>(LiveField(k));
            CString text = CNelk4App::ReadSettingString(k.section, k.key, "");
            if (!text.IsEmpty())
                *field = CNelk4App::ReadSettingDouble(k.section, k.key);
            g_loadedDoubles[i] = *field;
        }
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

    // The arranger's mouse mode is program-wide: the stored one is the mode of the first movie.
    SetEditToolWord(static_cast<uint32_t>(ProgramValues.pv_MouseMode));

    // What the loader corrected counts as loaded: only the user's later changes are written.
    for (size_t i = 0; i < keyCount; ++i)
        if (ByTable(keys[i]) && keys[i].kind == ProgramSettingKind::Int)
            g_loadedInts[i] = *static_cast<int32_t*>(LiveField(keys[i]));

    if (SampleBase) {
        SampleBase->sb_MaxPages = 8;
        ReadInstallationTexts(*SampleBase);
    }
    // The display modes' settings: built-in defaults, then the stored section.
    VideoOptiModeMapType videoModeDefaults;
    FillVideoOptiModeDefaults(videoModeDefaults);
    LoadVideoOptiModeSection(VideoOptiModeMap(), videoModeDefaults);

    ProgramSettings = &SaveSampleBase;
    if (g_extraHooks.read)
        g_extraHooks.read();
    return true;
}

void SetProgramSettingsExtraHooks(const TProgramSettingsExtraHooks* hooks) {
    NoteServiceSeam("SetProgramSettingsExtraHooks", hooks != nullptr);
    g_extraHooks = hooks ? *hooks : TProgramSettingsExtraHooks{};
    NoteServiceTable("SetProgramSettingsExtraHooks", &g_extraHooks);
}

bool SaveProgramSettings() {
    if (CNelk4App::GetSettingsFile().IsEmpty() || !ProgramSettings) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The mouse mode the user left is the one the next start takes.
    ProgramValues.pv_MouseMode = static_cast<int32_t>(GetEditToolWord());
    bool ok = true;
    size_t keyCount = 0;
    const TProgramSettingKey* keys = GetProgramSettingKeys(&keyCount);
    for (size_t i = 0; i < keyCount; ++i) {
        const TProgramSettingKey& k = keys[i];
        if (!ByTable(k))
            continue;
        if (k.kind == ProgramSettingKind::Int) {
            const int32_t* previous = i < g_loadedInts.size() ? &g_loadedInts[i] : nullptr;
            ok = CNelk4App::WriteSettingInt(k.section, k.key, *static_cast<int32_t*>(LiveField(k)), previous) && ok;
        } else {
            const double* previous = i < g_loadedDoubles.size() ? &g_loadedDoubles[i] : nullptr;
            ok = CNelk4App::WriteSettingDouble(k.section, k.key, *static_cast<double*>(LiveField(k)), previous) &&
                 ok;
        }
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
    ok = SaveVideoOptiModeSection(VideoOptiModeMap()) && ok;
    if (g_extraHooks.write)
        g_extraHooks.write();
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
// The settings dialog works on copies of the loaded records and names its copy while open.
const TProgramSettingsRecordHooks kRecordHooks{
    [] { return ProgramSettings ? GetAppSettingsRecord() : nullptr; },
    [] { return ProgramSettings; },
    [] { return ProgramSettings ? &ProgramValues : nullptr; },
    [] { return ProgramSettings ? &VideoSettings : nullptr; },
    &SetSettingsDialogRecord,
};
const bool g_recordHooksRegistered = (SetProgramSettingsRecordHooks(&kRecordHooks), true);
// The project files read the option word (the disc project's automatic backup) through this.
const bool g_optionQueryRegistered = (SetProgramOptionQuery([] { return ProgramOptionWord; }), true);
} // namespace
