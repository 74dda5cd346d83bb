#include "disc/DiscTypes.h"
#include "disc/DiscFillLevel.h"

#include "Formate/DiscEncoderDialogs.h"
#include "Formate/ExportEngine.h"
#include "Formate/ExportModules.h"
#include "Formate/ExportSettingsStore.h"
#include "Formate/import/ImportInterfaces.h"
#include "core/AppServices.h"
#include "core/Exceptions.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "disc/DiscContentFormat.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "model/SearchServices.h"
#include "shell/MainFrameApp.h"

#include "win32/registry.h"

#include <cstdio>
#include <cstring>

namespace {

const TDiscTypeRow kTypes[] = {
    {0, 2884, 27, DISC_MODULE_MCMPEG},
    {1, 2886, 28, DISC_MODULE_MCMPEG},
    {2, 2885, 29, DISC_MODULE_MCMPEG},
    {3, 2887, 31, DISC_MODULE_MCMPEG},
    {4, 5225, 0, 0},
    {5, 5226, 0, 0},
    {6, 5227, 0, 0},
    {7, 5228, 0, 0},
    {8, 5842, 53, DISC_MODULE_WOXEXP},
    {9, 6117, 53, DISC_MODULE_WOXEXP},
    {10, 6942, -1, 0},
    {11, 2884, -1, 0},
    {12, 7467, 73, DISC_MODULE_MCMPEG},
    {13, 5842, 93, DISC_MODULE_WOXEXP},
    {14, 5842, 92, DISC_MODULE_MPEG4},
};

struct TDiscTypeState {
    int32_t type = 0;
    int32_t preset = 0;
    UINT typeId = 2884;
    int32_t componentType = 0; // the type the component last reported
    IWOXVideoExport* module = nullptr;
    uint32_t moduleClass = 0;
    uint32_t low = 0, high = 0;
};
TDiscTypeState g_state;                // GUI thread only
DiscSettingsRecord g_record;           // GUI thread only
DiscModuleFactory g_factory = nullptr; // GUI thread only

IWOXVideoExport* CreateModuleOfClass(uint32_t moduleClass) {
    if (g_factory)
        return g_factory(moduleClass);
    switch (moduleClass) {
    case DISC_MODULE_MCMPEG:
        return CreateWoxMcmpegExporter();
    case DISC_MODULE_WOXEXP:
        return CreateWoxExpExporterWmv();
    default:
        return nullptr; // the web-disc module is not shipped
    }
}

uint8_t IsDvdKind(int32_t type) {
    return (type >= 0 && type <= 4) || type == 11 ? 1 : 0;
}

// Puts the module on the preset of its type (no buffer: the module loads its own preset).
void SetModulePreset(IWOXVideoExport* module, int32_t preset) {
    IWOXStatus* status = nullptr;
    if (FAILED(module->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) || !status)
        throw CInfoException(E_NOINTERFACE, "no IWOXStatus");
    const HRESULT hr = status->SetStatus(nullptr, 0, static_cast<uint32_t>(preset));
    status->Release();
    if (FAILED(hr))
        throw CInfoException(hr, "preset not set");
}

HRESULT LoadEncoderSettings(IWOXVideoExport* module, int32_t preset, int32_t type) {
    const std::string key = GetEncoderStateKey(type, module ? g_state.moduleClass : 0);
    if (key.empty() || !module)
        return 1;
    const HRESULT hr = VidXExportSettingsFromRegistry(module, key.c_str(), static_cast<uint32_t>(preset));
    if (hr < 0)
        LogDiscMaker("encoder settings loading failed");
    return hr;
}

void SaveEncoderSettings(IWOXVideoExport* module, int32_t type) {
    const std::string key = GetEncoderStateKey(type, g_state.moduleClass);
    if (!module || key.empty())
        return;
    if (FAILED(VidXSaveSettingsToRegistry(module, key.c_str(), 0)))
        LogDiscMaker("encoder settings saving failed");
}

void ReleaseModule() {
    if (g_state.module)
        g_state.module->Release();
    g_state.module = nullptr;
    g_state.moduleClass = 0;
}

} // namespace

const TDiscTypeRow* FindDiscTypeRow(int32_t type) {
    for (const TDiscTypeRow& row : kTypes)
        if (row.type == type)
            return &row;
    return nullptr;
}

int32_t DiscTypeOfId(UINT typeId) {
    for (const TDiscTypeRow& row : kTypes)
        if (row.typeId == typeId && row.preset >= 0)
            return row.type;
    return -1;
}

HRESULT ApplyDiscType(int32_t type, int tellComponent, int loadSettings) {
    const int32_t oldType = g_state.type, oldPreset = g_state.preset;
    g_state.preset = 0;
    const TDiscTypeRow* row = FindDiscTypeRow(type);
    if (!row || row->preset < 0) {
        LogDiscMaker("disctpye (#%d) not supported -> switching to #%d", type, 0);
        type = 0;
        row = FindDiscTypeRow(0);
        tellComponent = 1;
    }
    try {
        if (type != oldType) {
            if (g_state.module)
                SaveEncoderSettings(g_state.module, oldType);
            g_state.type = type;
            g_record.dsr_IsDvdKind = IsDvdKind(type);
        }
        bool created = false;
        if (row->moduleClass) {
            if (g_state.module && g_state.moduleClass != row->moduleClass)
                ReleaseModule();
            if (!g_state.module) {
                IWOXVideoExport* module = CreateModuleOfClass(row->moduleClass);
                if (!module)
                    throw CInfoException(E_POINTER, "no disc encoder module");
                g_state.module = module;
                g_state.moduleClass = row->moduleClass;
                created = true;
                if (row->moduleClass == DISC_MODULE_MPEG4)
                    SetModulePreset(module, 0x4000000);
            }
            g_state.preset = row->preset;
            if (type != oldType || row->preset != oldPreset || created) {
                const bool load = loadSettings && type != 13;
                if (!load || LoadEncoderSettings(g_state.module, row->preset, type) != 0) {
                    g_record.dsr_IsDvdKind = IsDvdKind(type);
                    SetModulePreset(g_state.module, row->preset);
                }
            }
        }
        SendVideoNormToDisc();
        if (tellComponent)
            if (auto setType = DiscMakerExport<PFN_SetDiscType>("SetDiscType"))
                if (IsDiscProjectInfo(GetDiscProjectInfo()))
                    setType(GetDiscProjectHandle(GetDiscProjectInfo()), type == 11 ? 0 : type);
        g_state.typeId = row->typeId ? row->typeId : 2884;
        return S_OK;
    } catch (const CInfoException& e) {
        return LogDiscMakerException(e.GetResult(), e.GetInfo(), "ApplyDiscType");
    } catch (...) {
        return LogDiscMakerException(E_FAIL, "the encoder module failed", "ApplyDiscType");
    }
}

bool SelectDiscType(int32_t type) {
    if (IsDiscMakerWorking())
        return false;
    return ApplyDiscType(type, 1, 1) >= 0;
}

bool SelectDiscTypeById(UINT typeId) {
    const int32_t type = DiscTypeOfId(typeId);
    if (type < 0)
        return false;
    g_state.typeId = typeId;
    return SelectDiscType(type);
}

HRESULT SetDiscTypeForContent(int32_t kind, int tellComponent, int loadSettings) {
    int32_t type;
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
        type = kind;
        break;
    case 4:
        type = g_state.componentType == 9 ? 9 : 8;
        break;
    case 6:
        type = 12;
        break;
    case 7:
        type = 13;
        break;
    case 8:
        type = 14;
        break;
    default:
        return E_FAIL;
    }
    return ApplyDiscType(type, tellComponent, loadSettings);
}

bool GetCurrentDiscType(int32_t* type) {
    if (type)
        *type = g_state.type;
    return true;
}

bool GetComponentDiscType(int32_t* type) {
    auto query = DiscMakerExport<PFN_QueryDiscMetrics>("QueryDiscMetrics");
    const uint32_t handle = GetDiscProjectHandle(GetDiscProjectInfo());
    if (!query || !handle || !type)
        return false;
    TDiscMetrics metrics{};
    metrics.cbSize = sizeof metrics;
    metrics.typeOnly = 1;
    if (query(handle, &metrics) != 0)
        return false;
    *type = static_cast<int32_t>(metrics.discType);
    return true;
}

bool GetDiscTypeId(UINT* id, bool useCurrent) {
    if (!id)
        return false;
    if (useCurrent) {
        *id = g_state.typeId;
        return true;
    }
    int32_t type = 0;
    if (!GetComponentDiscType(&type))
        return false;
    const TDiscTypeRow* row = FindDiscTypeRow(type);
    if (!row || !row->typeId)
        return false;
    *id = type == 11 ? 2884 : row->typeId;
    return true;
}

int32_t GetCurrentDiscPreset() {
    return g_state.preset;
}

uint32_t& DiscHostStateLow() {
    return g_state.low;
}
uint32_t& DiscHostStateHigh() {
    return g_state.high;
}

uint64_t GetConversionFlags() {
    uint32_t low = g_state.low | 0xC0001C0u, high = g_state.high;
    const int32_t t = g_state.type;
    if (t == 4 || t == 13 || (((t >= 0 && t <= 3) || (t >= 10 && t <= 12)) && g_record.dsr_IsDvdKind == 1))
        high |= 1;
    if (t == 14)
        high |= 0x2001;
    return (static_cast<uint64_t>(high) << 32) | low;
}

int32_t GetConversionPreset() {
    return g_state.preset | 0x400;
}

std::string GetDiscMakerKey() {
    const CString company = GetVersionInfoString("CompanyName");
    const CString internal = GetVersionInfoString("InternalName");
    if (company.IsEmpty() || internal.IsEmpty())
        return {};
    std::string key = std::string("Software\\") + static_cast<const char*>(company) + "\\" +
                      static_cast<const char*>(internal) + "\\DiscMaker";
    return key.size() < 240 ? key : std::string();
}

std::string GetEncoderStateKey(int32_t type, uint32_t moduleClass) {
    const std::string key = GetDiscMakerKey();
    if (key.empty())
        return {};
    char path[512];
    const int n = std::snprintf(path, sizeof path, "%s\\%s-%.2x-%.8x", key.c_str(), "EncoderState",
                                static_cast<unsigned>(type), moduleClass);
    return n > 0 && n <= 259 ? std::string(path) : std::string();
}

int32_t LoadLastDiscType() {
    const std::string key = GetDiscMakerKey();
    HKEY h = nullptr;
    if (key.empty() || RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG r =
        RegQueryValueExA(h, "LastSetting", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(h);
    if (r != ERROR_SUCCESS || type != REG_DWORD)
        return 0;
    switch (value) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 8:
    case 12:
    case 13:
    case 14:
        return static_cast<int32_t>(value);
    default:
        LogDiscMaker("%s (DiskType %d isn't supposed to be persisent!)", "loading encoder type failed",
                     static_cast<int>(value));
        return 0;
    }
}

void SaveLastDiscType(int32_t type) {
    const std::string key = GetDiscMakerKey();
    HKEY h = nullptr;
    DWORD disposition = 0;
    if (key.empty() || RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_ALL_ACCESS, nullptr, &h, &disposition) != ERROR_SUCCESS)
        return;
    const DWORD value = static_cast<DWORD>(type);
    RegSetValueExA(h, "LastSetting", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(h);
}

IWOXVideoExport* GetDiscEncoderModule() {
    return g_state.module;
}
uint32_t GetDiscEncoderModuleClass() {
    return g_state.moduleClass;
}

void SaveDiscEncoderSettings() {
    SaveEncoderSettings(g_state.module, g_state.type);
}

void ReleaseDiscEncoderModule() {
    ReleaseModule();
    g_state.preset = 0;
}

void SetDiscModuleFactory(DiscModuleFactory factory) {
    g_factory = factory;
}

void SendVideoNormToDisc() {
    auto setProp = DiscMakerExport<PFN_SetVideoDiscProp>("SetVideoDiscProp");
    const uint32_t handle = GetDiscProjectHandle(GetDiscProjectInfo());
    if (!setProp || !handle)
        return;
    DiscHostRecord record{};
    record.cbSize = sizeof record;
    record.videoNorm = static_cast<uint32_t>(GetCurrentVideoNorm());
    setProp(handle, &record, DISC_PROP_NORM);
}

int ShowDiscEncoderDialog() {
    IWOXVideoExport* module = g_state.module;
    if (!module)
        return E_FAIL;
    HWND frame = GetMainFrameHwnd();
    CWnd* parent = frame ? CWnd::FromHandle(frame) : nullptr;
    INT_PTR answer = 0;
    switch (g_state.type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 11:
    case 12: {
        // The dialog's DVD-kind choice lands in the host's record on OK.
        CZezaBurnConfigDlg dialog(parent);
        answer = dialog.RunModal(module, g_state.type, reinterpret_cast<uint8_t*>(&g_record), 0);
        break;
    }
    case 8:
    case 9:
    case 13:
    case 14: {
        CZezaBurnWm2Dlg dialog(parent);
        if (g_state.type == 14 && g_state.moduleClass == DISC_MODULE_MPEG4)
            dialog.SetTitle(LoadResStringDefault(8419, "Exportation vidéo H.264"));
        answer = dialog.RunModal(module, g_state.componentType, nullptr, 0);
        break;
    }
    default:
        LogDiscMaker("the disc type %d has no encoder dialog", g_state.type);
        return -1;
    }
    // Whatever the answer, the dialog may have left the module on another sound codec: the engine
    // asks it again as before an export.
    const HRESULT sound = CExportEngine::CheckAudioAc3(module, static_cast<uint32_t>(g_state.preset), 1, 0);
    if (FAILED(sound))
        LogDiscMaker("the sound check after the encoder dialog failed (0x%08x)", static_cast<unsigned>(sound));
    return answer == IDOK ? 0 : answer == IDCANCEL ? 1 : E_FAIL;
}

int32_t CBShowEncoderSettings() {
    if (!g_state.module)
        return 3;
    const bool frame = GetMainFrameHwnd() != nullptr;
    if (frame)
        SetMainFrameBusy();
    ShowDiscEncoderDialog();
    SendVideoNormToDisc();
    if (frame)
        ClearMainFrameBusy();
    return 0;
}

int32_t CBDiscTypeChanged() {
    if (!GetMainFrameHwnd())
        return 1;
    int32_t type = 0;
    if (GetComponentDiscType(&type)) {
        g_state.componentType = type;
        ApplyDiscType(type, 0, 1);
    }
    UpdateDiscFillLevel();
    return 0;
}

void ResetDiscTypes() {
    ReleaseModule();
    g_state = TDiscTypeState();
    g_record = DiscSettingsRecord();
}

DiscSettingsRecord& CurrentDiscSettingsRecord() {
    return g_record;
}

int32_t DiscTypeForEncoderPreset(int32_t preset) {
    for (const TDiscTypeRow& row : kTypes)
        if (row.preset == preset && row.preset > 0)
            return row.type;
    return 0;
}

void ResetDiscSettingsRecord(int32_t preset) {
    g_record = DiscSettingsRecord();
    g_record.dsr_IsDvdKind = IsDvdKind(DiscTypeForEncoderPreset(preset));
}

int32_t EncoderPresetForDiscType(int32_t type) {
    switch (type) {
    case 1:
        return 28;
    case 2:
        return 29;
    case 3:
        return 31;
    case 8:
        return 53;
    case 10:
        return 72;
    case 12:
        return 73;
    case 13:
        return 93;
    case 14:
        return 92;
    default:
        return 27;
    }
}
