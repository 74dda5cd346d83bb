// The plug-in registry: the audio transform filters the filter mapper lists, less the excluded and
// hidden ones, sorted by name; and the slot menu built from it, with folders for name prefixes.
#include "audio/PlugInRegistry.h"

#include "audio/OfflineEditing.h"

#include "audio/PlugInGraphStore.h"
#include "audio/PlugInLog.h"
#include "audio/PlugInPersistence.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "model/ModelFileServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "win32/profile.h"
#include "win32/strings.h"

#include <dshow.h>
#include "dshow/graph.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Collects the DirectShow audio filters into a name-sorted list and turns that list into popup
// menus whose command ids follow the list positions. InitAM reads settings and folders, starts COM
// and runs ScanAudioPlugIns, which passes each filter through IsPlugInExcluded and on to
// AddPlugInToRegistry. TrackPlugInMenu calls InitAM itself, records the slot as the shared menu
// target and lets BuildPlugInMenu read list, folders and target. This state lives in one static
// Host without locking. Names and CLSIDs are looked up from 1, while a slot's registry value is
// one higher because 1 there means no effect.
constexpr UINT kReverbString = 2693;
constexpr UINT kNoEffectString = 2757;
constexpr int32_t kFolderValueBytes = 100;
constexpr uint32_t kReverbOnAux1 = 0x2000000u;
constexpr uint32_t kReverbOnAux2 = 0x4000000u;

// Neither pointer is owned: they lead to literals or into Host::folderValues. A null prefix ends
// the table, a null title means the prefix is shown.
struct FolderRow {
    const char* prefix;
    const char* title;
};

// Prefixes are matched with case, and the first matching row wins. A trailing space is part of the
// prefix: "ME " takes "ME Chorus" but not "MEQ".
const FolderRow kBuiltInFolders[] = {
    {"VST", "VST DX"},       {"Waves", nullptr},   {"Sonic Foundry", nullptr}, {"Sony ", nullptr},
    {"ME ", nullptr},        {"TC ", nullptr},     {"Cakewalk", nullptr},      {"Timeworks", nullptr},
    {"Antares", nullptr},    {"AnalogX", nullptr}, {"AMSB", nullptr},          {"DSP/FX", nullptr},
    {"AMSB", nullptr},       {"fusion", nullptr},  {"fxpansion", nullptr},     {"QTools", nullptr},
    {"Hyperprism", nullptr}, {"BJ", nullptr},      {"mda", nullptr},           {"JS ", nullptr},
    {"UAD ", nullptr},
};

// Applied from top to bottom, each on the result of the ones before, so longer phrases stand above
// their parts: with "Delay" ahead of "Simple Delay", the latter would become "Simple DLY". No
// replacement is longer than its text, which ShortPlugInName relies on.
const char* const kShortNames[][2] = {
    {"Equalizer", "EQ"},
    {"Compressor", "COMP"},
    {"Expander", "EXP"},
    {"Limiter", "LIM"},
    {"Reverb", "REV"},
    {"Dynamics", "DYN"},
    {"Simple Delay", "DLY"},
    {"Multi-Tap Delay", "MULT DLY"},
    {"Delay", "DLY"},
    {"Acoustics Modeler", "ROOM SIM"},
    {"AMSB:Aphro-V1", "REV"},
    {"Renaissance", ""},
    {"-Ultramaximizer", ""},
    {"-StereoImager", ""},
    {"Plugin", ""},
    {"Parametric", ""},
    {"Paragraphic ", ""},
    {"timeworks ", ""},
    {"Antares ", ""},
    {"AnalogX ", ""},
    {"Hyperprism-DX ", ""},
    {"Cakewalk ", ""},
    {"Timeworks ", ""},
    {"Sonic Foundry ", ""},
    {"fxpansion", ""},
    {"fusion:", ""},
    {"TC Native ", ""},
    {"DSP/FX ", ""},
    {"QTools - ", ""},
    {"Waves ", ""},
    {"VST ", ""},
    {"ME ", ""},
    {"BJ ", ""},
    {"mda ", ""},
    {"JS ", ""},
    {"PSP_", ""},
    {"sc ", ""},
    {"Sony ", ""},
};
static_assert(std::size(kShortNames) == 38);

// The first is the system's ACM wrapper; one id is listed twice.
const char* const kExcludedClsids[] = {
    "6A08CF80-0E18-11CF-A24D-0020AFD79767", "022B8142-0946-11CF-BCB1-444553540000",
    "F8388A40-D5BB-11D0-BE5A-0080C706568E", "08AF6540-4F21-11CF-AACB-0020AF0B99A3",
    "52B63860-DC93-11CE-A099-00AA00479A58", "DA6B07A0-AB5D-11D0-9DD3-00AA006BA2BA",
    "F410A20A-DEB8-49B8-9DB4-41A6B9EFC3B4", "E769AC40-7735-11D2-8B7B-9D5958F45120",
    "0B1B6120-8D54-11D4-94CA-CF912CDCB03F", "D3B06B05-3667-4175-B2D2-D54DCED5E9F1",
    "52D897E9-7490-4AD9-AE64-9B0FB896E837", "0724F708-270F-4E80-85A6-F4472D5126CC",
    "ED200182-D84D-4A82-B370-362F1B30F847", "F410A20A-DEB8-49B8-9DB4-41A6B9EFC3B4",
    "0083AA80-357D-11D4-876E-CA5F65139036", "14AF36A0-23BD-48E4-8B37-517C24B09FC9",
    "17CCA71B-ECD7-11D0-B908-00A0C9223196", "C1F400A0-3F08-11D3-9F0B-006008039E37",
    "B6E33EB2-8C6D-49E6-BBA9-9CF33759D35F", "7FFF5B4E-C6B8-4EBC-B0ED-95F918D33208",
    "8AB3F8C7-4AEB-4F2F-94E6-10A986B6F522",
};

// Compared with case, hence the two spellings of one name.
const char* const kExcludedPrefixes[] = {"InterVideo", "Pinnacle", "Hauppauge", "CyberLink",
                                         "Cyberlink",  "WMT ",     "SampleTank"};

struct Host {
    Host() { std::copy(std::begin(kBuiltInFolders), std::end(kBuiltInFolders), folders); }
    bool initialised = false;
    std::vector<RegNode> registry;
    // Number for the next entry, from 1 and raised with each one added, so it stays one above the
    // number of entries.
    int32_t nextNumber = 1;
    FolderRow folders[PLUGIN_FOLDER_ROWS] = {};
    // Text of the user's folders, to which folders[].prefix points; reading the folders again
    // overwrites it in place. Row 0 and the closing row need no storage, hence two fewer.
    char folderValues[PLUGIN_FOLDER_ROWS - 2][kFolderValueBytes] = {};
    PlugInMenuTarget target{};
    SlotRegistryValueQuery slotQuery = nullptr;
    char iniPath[MAX_PATH] = {};
};

// Built at the first call, so the built-in folders are in place whichever function is called
// first.
Host& H() {
    static Host host;
    return host;
}

// Expects the text without braces. The fourth group is read as two bytes and the fifth as six,
// which fill Data4 in order; fewer than 11 fields read gives false and leaves out untouched.
bool ParseClsid(const char* text, CLSID* out) {
    unsigned long d1 = 0;
    unsigned d2 = 0, d3 = 0, b[8] = {};
    if (std::sscanf(text, "%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                    &b[4], &b[5], &b[6], &b[7]) != 11)
        return false;
    out->Data1 = static_cast<DWORD>(d1);
    out->Data2 = static_cast<WORD>(d2);
    out->Data3 = static_cast<WORD>(d3);
    for (int i = 0; i < 8; ++i)
        out->Data4[i] = static_cast<BYTE>(b[i]);
    return true;
}

// The difference of the first unequal lower-case bytes, 0 for equal texts. A shorter text sorts
// first: "Wave" against "Waves" gives 0 - 115. The casts keep accented characters from reaching
// tolower as negative values.
int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int x = std::tolower(static_cast<unsigned char>(*a));
        const int y = std::tolower(static_cast<unsigned char>(*b));
        if (x != y || !x)
            return x - y;
    }
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void LogResult(HRESULT hr) {
    PlugInLogResultCode(SUCCEEDED(hr), static_cast<long>(hr));
}

// The name of a filter as the host lists it: UTF-16 to the ANSI code page, at most 128 bytes.
void ConvertName(const WCHAR* wide, char* out) {
    out[0] = '\0';
    if (!wide)
        return;
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, out, PLUGIN_NAME_BYTES, nullptr, nullptr);
    // The count includes the terminator: "Reverb" returns 7 and the zero is written to out[6]. A
    // failed conversion returns 0 and gives an empty name.
    out[n > 0 ? std::min(n, PLUGIN_NAME_BYTES) - 1 : 0] = '\0';
}

// Menu command of the slot's current plug-in: 50000 + its registry value, 50001 when none.
UINT CurrentCommand(const PlugInMenuTarget& t) {
    int32_t value = 0;
    // The slot's value is 1 for no effect and k + 1 for the k-th entry. The first plug-in has
    // value 2 and so command 50002, the same id that BuildPlugInMenu gives it.
    if (t.mt_Slot && *t.mt_Slot && H().slotQuery && H().slotQuery(*t.mt_Slot, t.mt_PlugInId, &value))
        return PLUGIN_CMD_REVERB + static_cast<UINT>(value);
    return PLUGIN_CMD_NONE;
}

// A lookup by command also searches nested submenus. A null menu, as GetSubMenu returns for a
// plain item, holds nothing.
bool MenuHoldsCommand(HMENU menu, UINT command) {
    return menu && GetMenuState(menu, command, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

} // namespace

// ---- the host ----------------------------------------------------------------------------------

int32_t InitAM() {
    Host& h = H();
    if (h.initialised)
        return 0;
    // Leaves the flag unset, so the setting is read again at the next call; the list stays empty
    // until then.
    if (CAppServices::ReadSettingInt("Setup", "NoDirectXInit", 0) != 0)
        return 0;
    // The scan takes moments; the please-wait window comes with the shell's dialogs.
    RegisterPlugInChainChunks();
    ReadPlugInFolders();
    // Logging is switched on before the first log line, and COM must be up before the scan creates
    // its objects.
    SetPlugInLogging(CAppServices::ReadSettingInt("DirectX", "Logging", 0) == 1);
    SetImmObjectStart(CAppServices::ReadSettingInt("DirectX", "ImmObjectStart", 0) == 1 ? 1 : 0);
    PlugInLogText("COM initialization");
    HRESULT hr = CoInitialize(nullptr);
    if (SUCCEEDED(hr))
        hr = dshow::RegisterGraphClasses();
    // CoInitialize may succeed with S_FALSE when COM was already initialised on the thread; this
    // is logged as plain success.
    LogResult(SUCCEEDED(hr) ? 0 : hr);
    ScanAudioPlugIns();
    // Set whatever the scan returned, so a failed scan is not repeated with each menu.
    h.initialised = true;
    return 0;
}

int32_t ExitAM() {
    FreeClipboardBlobs();
    EndOfflineEditing();
    PlugInLogText("COM uninitialization");
    PlugInLogResult(true);
    return 0;
}

bool IsPlugInHostInitialised() {
    return H().initialised;
}

// Appends to the list without clearing it, so a second scan needs ClearPlugInRegistry first. Only
// a missing mapper returns 1; an error while enumerating is reported, keeps the entries found so
// far and returns 0.
int32_t ScanAudioPlugIns() {
    PlugInLogText("temporary Filtergraph CoGetClassObject");
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(CLSID_FilterGraph, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    LogResult(hr);
    IFilterMapper* mapper = nullptr;
    if (SUCCEEDED(hr)) {
        PlugInLogText("temporary Filtergraph instanciation");
        // The mapper interface is asked of a filter graph object made only for this; releasing the
        // mapper at the end lets go of it.
        hr = factory->CreateInstance(nullptr, IID_IFilterMapper, reinterpret_cast<void**>(&mapper));
        LogResult(hr);
        factory->Release();
    }
    if (FAILED(hr) || !mapper) {
        PlugInMessage("Could not get FilterMapper!", nullptr);
        return 1;
    }
    if (CAppServices::ReadSettingInt("DirectX", "IgnoreOldRuntime", 0) == 0) {
        IFilterMapper2* newer = nullptr;
        // Having IFilterMapper2 serves only as a test for a newer runtime; the scan itself uses
        // the older interface. When the question is answered with false, the setting keeps it from
        // being asked again.
        if (FAILED(mapper->QueryInterface(IID_IFilterMapper2, reinterpret_cast<void**>(&newer))) || !newer) {
            if (!AskQuestionByID(472, 473, 474))
                CAppServices::WriteSettingInt("DirectX", "IgnoreOldRuntime", 1);
        } else {
            newer->Release();
        }
    }
    IEnumRegFilters* filters = nullptr;
    // Minimum merit 0 also admits filters that are not meant for automatic connection. Both an
    // input and an output pin for wave audio are required, so sources and pure renderers do not
    // match.
    hr = mapper->EnumMatchingFilters(&filters, 0, TRUE, MEDIATYPE_Audio, MEDIASUBTYPE_WAVE, FALSE, TRUE,
                                     MEDIATYPE_Audio, MEDIASUBTYPE_WAVE);
    if (FAILED(hr) || !filters) {
        PlugInMessage("Error while scanning the registry for Audio PlugIns!", nullptr);
    } else {
        int exceptions = 0;
        for (;;) {
            REGFILTER* f = nullptr;
            ULONG fetched = 0;
            try {
                hr = filters->Next(1, &f, &fetched);
            } catch (...) {
                // One throwing fetch is taken as nothing fetched; a second ends the walk.
                if (++exceptions > 1)
                    break;
                continue;
            }
            // The registered filters changed during the walk; Reset brings the enumerator back in
            // step before fetching goes on.
            if (hr == VFW_E_ENUM_OUT_OF_SYNC) {
                filters->Reset();
                continue;
            }
            if (FAILED(hr)) {
                PlugInMessage("Error while building the PlugIn list!", nullptr);
                break;
            }
            if (fetched == 0 || !f)
                break;
            char name[PLUGIN_NAME_BYTES];
            // The name has to be copied before f is freed, since it belongs to the fetched entry.
            ConvertName(f->Name, name);
            if (!IsPlugInExcluded(name, f->Clsid))
                AddPlugInToRegistry(name, f->Clsid);
            CoTaskMemFree(f);
        }
        filters->Release();
    }
    mapper->Release();
    return 0;
}

// The built-in ids and prefixes are tested first, then two switches keyed by the exact plug-in
// name: a nonzero value in the "DirectX" settings, or one under "DirectX_Hide" in the ini file.
bool IsPlugInExcluded(const char* name, const CLSID& clsid) {
    for (const char* text : kExcludedClsids) {
        CLSID c{};
        if (ParseClsid(text, &c) && c == clsid)
            return true;
    }
    for (const char* prefix : kExcludedPrefixes)
        if (StartsWith(name, prefix))
            return true;
    if (CAppServices::ReadSettingInt("DirectX", name, 0) != 0)
        return true;
    return GetPrivateProfileIntA("DirectX_Hide", name, 0, DxPluginsIniPath()) != 0;
}

void AddPlugInToRegistry(const char* name, const CLSID& clsid) {
    Host& h = H();
    RegNode n{};
    std::snprintf(n.rn_Name, sizeof n.rn_Name, "%s", name ? name : "");
    n.rn_Clsid = clsid;
    // The order of arrival, not the position: later insertions move entries but leave their
    // numbers.
    n.rn_Number = h.nextNumber++;
    // Goes in front of the first greater name, so equal names stay in the order they were found.
    // BuildPlugInMenu needs the sorting, since a folder collects only neighbouring names.
    const auto at = std::find_if(h.registry.begin(), h.registry.end(),
                                 [&](const RegNode& e) { return CompareNoCase(e.rn_Name, n.rn_Name) > 0; });
    h.registry.insert(at, n);
}

void ClearPlugInRegistry() {
    H().registry.clear();
    // Reset together with the list, as PlugInCount is derived from this number.
    H().nextNumber = 1;
}

// One more than the number of entries: 3 plug-ins give 4. PlugInMenuCount takes the one off again.
int32_t PlugInCount() {
    return H().nextNumber;
}

int32_t PlugInMenuCount() {
    // Makes the count usable before anything else has started the host.
    InitAM();
    return PlugInCount() - 1;
}

HRESULT PlugInName(int32_t index, char* out) {
    const auto& r = H().registry;
    if (!out || index < 1 || index > static_cast<int32_t>(r.size()))
        return E_FAIL;
    // Copies the whole name field whatever the name's length, so out must hold PLUGIN_NAME_BYTES.
    std::memcpy(out, r[static_cast<size_t>(index - 1)].rn_Name, PLUGIN_NAME_BYTES);
    return 0;
}

// Index 0 stands for no plug-in and gives GUID_NULL; entries count from 1.
HRESULT PlugInClsid(int32_t index, CLSID* out) {
    const auto& r = H().registry;
    if (!out || index < 0 || index > static_cast<int32_t>(r.size()))
        return E_FAIL;
    *out = index == 0 ? GUID_NULL : r[static_cast<size_t>(index - 1)].rn_Clsid;
    return 0;
}

HRESULT PlugInIndexFromClsid(const CLSID& clsid, int32_t* out) {
    if (!out)
        return 1;
    // The result is the slot's registry value, not the index PlugInClsid takes: 1 for the null id,
    // 2 for the first entry, 0 with return 1 for an unknown one. Subtract 1 before passing it to
    // PlugInClsid.
    if (clsid == GUID_NULL) {
        *out = 1;
        return 0;
    }
    const auto& r = H().registry;
    for (size_t k = 0; k < r.size(); ++k)
        if (r[k].rn_Clsid == clsid) {
            *out = static_cast<int32_t>(k) + 2;
            return 0;
        }
    *out = 0;
    return 1;
}

int32_t ShortPlugInName(const char* name, char* out) {
    if (!name || !out)
        return 0;
    // Works on a copy, so out may be the same buffer as name. Each pair replaces its first
    // occurrence only: "Sonic Foundry Simple Delay" becomes "Sonic Foundry DLY", then "DLY". The
    // result never outgrows the name, so a buffer of the name's size is enough.
    std::string s(name);
    for (const auto& pair : kShortNames) {
        const size_t at = s.find(pair[0]);
        if (at != std::string::npos)
            s.replace(at, std::strlen(pair[0]), pair[1]);
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return 1;
}

void CountPlugInUse(const char* name) {
    // The counting service is optional; without it, or for an empty name, nothing is counted.
    if (name && name[0] && ModelFileServices().countUsage)
        ModelFileServices().countUsage("TRACK_EFFECT_PLUGINS", name);
}

void PlugInMessage(const char* text, const char* pluginName) {
    std::string t(text ? text : "");
    if (pluginName)
        t += std::string("\n\nPlugin: ") + pluginName;
    RequesterMessage(t.c_str());
}

// ---- the folders -------------------------------------------------------------------------------

const char* DxPluginsIniPath() {
    Host& h = H();
    // Worked out once and then kept. For a program at C:\App\host.exe the cut after the last slash
    // gives C:\App\DxPlugins.ini.
    if (!h.iniPath[0]) {
        char module[MAX_PATH] = {};
        const DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
        // A return equal to the buffer size means the path was cut; the folder is then taken as
        // empty and the bare file name is used.
        std::string folder(module, n < sizeof module ? n : 0);
        const size_t slash = folder.find_last_of("/\\");
        folder.resize(slash == std::string::npos ? 0 : slash + 1);
        std::snprintf(h.iniPath, sizeof h.iniPath, "%sDxPlugins.ini", folder.c_str());
    }
    return h.iniPath;
}

void SetDxPluginsIniPath(const char* path) {
    Host& h = H();
    // A null or empty path makes the next DxPluginsIniPath work out the default again. As InitAM
    // reads the folders from this file, another path has to be set before it.
    std::snprintf(h.iniPath, sizeof h.iniPath, "%s", path ? path : "");
}

void ResetPlugInFolders() {
    Host& h = H();
    // Clears rows that user folders may have filled beyond the built-in ones; the null prefixes
    // left there end the table.
    std::fill(std::begin(h.folders), std::end(h.folders), FolderRow{});
    std::copy(std::begin(kBuiltInFolders), std::end(kBuiltInFolders), h.folders);
}

void ReadPlugInFolders() {
    Host& h = H();
    ResetPlugInFolders();
    const char* ini = DxPluginsIniPath();
    // The user's folders replace the table from row 1 on, while row 0 stays built in. With
    // Folder01 and Folder02 set, rows 0 to 2 are in use and the rest are cleared. An empty value
    // counts like a missing one, so numbering must have no gaps.
    for (int32_t n = 1; n < PLUGIN_FOLDER_ROWS - 1; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "Folder%02d", n);
        char* value = h.folderValues[n - 1];
        // Values are cut at 99 characters.
        const DWORD got = GetPrivateProfileStringA("DirectX_Folders", key, "", value, kFolderValueBytes, ini);
        if (got == 0) {
            if (n == 1)
                return; // no folders of the user's own: the built-in table stays
            for (int32_t r = n; r < PLUGIN_FOLDER_ROWS; ++r)
                h.folders[r].prefix = nullptr;
            break;
        }
        h.folders[n].prefix = value;
    }
    h.folders[PLUGIN_FOLDER_ROWS - 1].prefix = nullptr;
}

const char* PlugInFolderPrefix(int32_t row) {
    if (row < 0 || row >= PLUGIN_FOLDER_ROWS)
        return nullptr;
    // The table ends at the first null prefix, so a row behind such a gap does not count. Callers
    // can loop until null, because a row past the end gives null as well.
    for (int32_t r = 0; r <= row; ++r)
        if (!H().folders[r].prefix)
            return nullptr;
    return H().folders[row].prefix;
}

const char* PlugInFolderTitle(int32_t row) {
    const char* prefix = PlugInFolderPrefix(row);
    if (!prefix)
        return nullptr;
    return H().folders[row].title ? H().folders[row].title : prefix;
}

// ---- the menu ----------------------------------------------------------------------------------

const PlugInMenuTarget& GetPlugInMenuTarget() {
    return H().target;
}

void SetPlugInMenuTarget(void** slot, uint8_t kind, int32_t plugInId, ProjektInfo* project) {
    // Keeps the slot's address, not the graph in it, so later reads see what the slot then holds.
    // The slot must stay in place for as long as the target is used.
    H().target = {slot, kind, plugInId, project};
}

void SetSlotRegistryValueQuery(SlotRegistryValueQuery query) {
    // Until a query is set, CurrentCommand reports no effect for every slot.
    H().slotQuery = query;
}

int32_t PlugInMenuRowsPerColumn() {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // A work area 1040 high with a menu size of 19 gives items of 17 and 61 rows. The result is at
    // least 1, also when the work area could not be read, because BuildPlugInMenu divides by it.
    const int32_t item = std::max(17, GetSystemMetrics(SM_CYMENUSIZE) - 3);
    return std::max<int32_t>(1, (work.bottom - work.top) / item);
}

void BuildPlugInMenu(HMENU root, HMENU* submenus) {
    const PlugInMenuTarget& t = GetPlugInMenuTarget();
    const int32_t rows = PlugInMenuRowsPerColumn();
    AppendMenuA(root, MF_STRING, PLUGIN_CMD_NONE, LoadResString(kNoEffectString));
    if (t.mt_Kind == PLUGIN_SLOT_AUX1 || t.mt_Kind == PLUGIN_SLOT_AUX2) {
        AppendMenuA(root, MF_STRING, PLUGIN_CMD_REVERB, LoadResString(kReverbString));
        AppendMenuA(root, MF_SEPARATOR, 0, nullptr);
    }
    const bool hasGraph = t.mt_Slot && *t.mt_Slot;
    const UINT current = hasGraph ? CurrentCommand(t) : PLUGIN_CMD_NONE;

    int32_t used = 0;
    int32_t folderRow = -1;
    HMENU folder = nullptr;
    int32_t folderItems = 0;
    bool folderChecked = false;
    // Includes the fixed entries and the separator, as they take up rows of the first column too.
    int32_t rootItems = GetMenuItemCount(root);
    // The folder is appended only when its last plug-in is known, since both its check mark and
    // its column break are decided then.
    auto closeFolder = [&] {
        UINT flags = MF_POPUP | (folderChecked ? MF_CHECKED : 0u);
        if (rootItems && rootItems % rows == 0)
            flags |= MF_MENUBARBREAK;
        AppendMenuA(root, flags, reinterpret_cast<UINT_PTR>(folder), PlugInFolderTitle(folderRow));
        ++rootItems;
        folder = nullptr;
        folderRow = -1;
    };
    const int32_t count = static_cast<int32_t>(H().registry.size());
    for (int32_t k = 1; k <= count; ++k) {
        const UINT command = PLUGIN_CMD_NONE + static_cast<UINT>(k);
        const char* name = H().registry[static_cast<size_t>(k - 1)].rn_Name;
        // The sorted list lets a folder end at the first name without its prefix. The same name
        // may then open the next folder below.
        if (folder && !StartsWith(name, PlugInFolderPrefix(folderRow)))
            closeFolder();
        // submenus must hold PLUGIN_MENU_SUBMENUS menus. Once they are used up, further plug-ins
        // go straight into the root.
        if (!folder && used < PLUGIN_MENU_SUBMENUS) {
            for (int32_t r = 0; PlugInFolderPrefix(r); ++r)
                if (StartsWith(name, PlugInFolderPrefix(r))) {
                    folderRow = r;
                    folder = submenus[used++];
                    folderItems = 0;
                    folderChecked = false;
                    break;
                }
        }
        HMENU into = folder ? folder : root;
        int32_t& items = folder ? folderItems : rootItems;
        UINT flags = MF_STRING;
        // With 61 rows, the item that finds 61 already there starts a new column.
        if (items && items % rows == 0)
            flags |= MF_MENUBARBREAK;
        AppendMenuA(into, flags, command, name);
        ++items;
        if (folder && command == current)
            folderChecked = true;
    }
    if (folder)
        closeFolder();
    if (hasGraph) {
        // Found by command even inside a folder; the folder's own entry was checked in
        // closeFolder.
        CheckMenuItem(root, current, MF_BYCOMMAND | MF_CHECKED);
        return;
    }
    // Without a graph, an aux slot may still run the built-in reverb, which the project's master
    // flags tell; otherwise "no effect" is checked.
    const uint32_t fx = t.mt_Project ? t.mt_Project->pi_MasterFX.mf_Flags : 0;
    if ((t.mt_Kind == PLUGIN_SLOT_AUX1 && (fx & kReverbOnAux1)) ||
        (t.mt_Kind == PLUGIN_SLOT_AUX2 && (fx & kReverbOnAux2)))
        CheckMenuItem(root, PLUGIN_CMD_REVERB, MF_BYCOMMAND | MF_CHECKED);
    else
        CheckMenuItem(root, PLUGIN_CMD_NONE, MF_BYCOMMAND | MF_CHECKED);
}

int32_t TrackPlugInMenu(ProjektInfo* project, HWND window, int32_t x, int32_t y, void** slot,
                        uint32_t kindAndFlags, const char* currentName, UINT trackFlags) {
    InitAM();
    // The low byte is the slot kind, the bits above it are flags. The target must be set before
    // the menu is built, which reads it.
    SetPlugInMenuTarget(slot, static_cast<uint8_t>(kindAndFlags & 0xFF), 0, project);
    HMENU root = CreatePopupMenu();
    HMENU submenus[PLUGIN_MENU_SUBMENUS];
    for (HMENU& m : submenus)
        m = CreatePopupMenu();
    if (!(kindAndFlags & PLUGIN_MENU_NO_PLUGINS))
        BuildPlugInMenu(root, submenus);
    if (currentName && currentName[0]) {
        // Deliberately generous: with 3 plug-ins it is 50006 while the last one used is 50004. Ids
        // without an item return no text and are passed over.
        const UINT last = PLUGIN_CMD_NONE + 1 + static_cast<UINT>(PlugInCount());
        for (UINT command = PLUGIN_CMD_NONE; command <= last; ++command) {
            char text[256] = {};
            if (GetMenuStringA(root, command, text, sizeof text, MF_BYCOMMAND) <= 0 ||
                std::strcmp(text, currentName) != 0)
                continue;
            // BuildPlugInMenu checks "no effect" for a slot without a graph; the entry matched by
            // name takes its place.
            if (command != PLUGIN_CMD_NONE)
                CheckMenuItem(root, PLUGIN_CMD_NONE, MF_BYCOMMAND | MF_UNCHECKED);
            CheckMenuItem(root, command, MF_BYCOMMAND | MF_CHECKED);
            // Checks the entries leading to the command as well, down to two levels, so the path
            // to the current plug-in is visible from the root.
            for (int i = 0; i < GetMenuItemCount(root); ++i) {
                HMENU sub = GetSubMenu(root, i);
                if (!MenuHoldsCommand(sub, command))
                    continue;
                CheckMenuItem(root, static_cast<UINT>(i), MF_BYPOSITION | MF_CHECKED);
                for (int j = 0; j < GetMenuItemCount(sub); ++j)
                    if (MenuHoldsCommand(GetSubMenu(sub, j), command)) {
                        CheckMenuItem(sub, static_cast<UINT>(j), MF_BYPOSITION | MF_CHECKED);
                        break;
                    }
                break;
            }
            break;
        }
    }
    // Tracked with the right button unless the left one is down.
    const UINT button = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) ? 0u : TPM_RIGHTBUTTON;
    // The returned value is dropped: a choice reaches the owner window as a menu command, whose
    // handler can read the slot from GetPlugInMenuTarget.
    TrackPopupMenu(root, trackFlags | TPM_CENTERALIGN | button, x, y, 0, window ? window : GetMainFrameHwnd(),
                   nullptr);
    // Submenus appended to the root go with it; the others are destroyed one by one.
    for (HMENU m : submenus) {
        bool attached = false;
        for (int i = 0; i < GetMenuItemCount(root) && !attached; ++i)
            attached = GetSubMenu(root, i) == m;
        if (!attached)
            DestroyMenu(m);
    }
    // Tells whether the root menu was destroyed, not whether anything was chosen.
    return DestroyMenu(root) ? 1 : 0;
}
