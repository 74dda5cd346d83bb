/*
 * Prepares an export job: it obtains the exporter, restores its settings from the registry or a
 * preset, optionally shows the dialog and stores the choices again. Configure and ConfigureDirect
 * run these steps in a fixed order on m_job, m_info and the held interfaces, and end with
 * ReleaseExporter. A step that fails throws through Fail or Check, and the two entry methods turn
 * that into an HRESULT. The free functions above the class read and write the values shared by all
 * exporters, which lie in a registry key beside the keys of the single exporters.
 */
#include "Formate/ExportConfigZeza.h"

#include "Formate/ExportFiles.h"
#include "Formate/ExportPresets.h"
#include "Formate/ExportQuickConfDlg.h"
#include "Formate/ExportSettingsStore.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "dialogs/FileUtilities.h"

#include <cstdio>
#include <cstring>

namespace {

// DialogItems lies below the configurator key and PlayOut below DialogItems, so deleting the
// DialogItems tree also forgets the play-out modes.
const char kDialogItems[] = "DialogItems";
const char kPlayOut[] = "PlayOut";

// Leaves the current step by exception, so it may only be reached from inside the try blocks of
// Configure and ConfigureDirect.
[[noreturn]] void Fail(HRESULT hr, const char* info = nullptr) {
    THROW_INFO_EXCEPTION_TEXT(hr, info);
}

void Check(HRESULT hr) {
    if (FAILED(hr))
        Fail(hr);
}

// The open key (KEY_ALL_ACCESS) or null; with create a missing key is made.
HKEY OpenKey(const std::string& path, bool create) {
    HKEY key = nullptr;
    const LONG r = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr)
                          : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    return r == ERROR_SUCCESS ? key : nullptr;
}

// A value of another type counts as missing. On false *value is untouched, so callers set their
// default beforehand.
bool ReadDword(const std::string& path, const char* name, uint32_t* value) {
    HKEY key = OpenKey(path, false);
    if (!key)
        return false;
    DWORD type = 0, data = 0, size = sizeof data;
    const bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD;
    RegCloseKey(key);
    if (ok)
        *value = data;
    return ok;
}

bool WriteDword(const std::string& path, const char* name, uint32_t value) {
    HKEY key = OpenKey(path, true);
    if (!key)
        return false;
    const DWORD data = value;
    const bool ok = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool ReadText(const std::string& path, const char* name, std::string* value) {
    HKEY key = OpenKey(path, false);
    if (!key)
        return false;
    char text[MAX_PATH + 1] = "";
    // The size offered is one byte less than the buffer, which keeps room for a terminator. Data
    // of more than MAX_PATH bytes makes the query fail and reads as missing.
    DWORD type = 0, size = MAX_PATH;
    const bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ;
    RegCloseKey(key);
    if (ok) {
        // A registry string need not be stored with its terminator, so one is set behind the bytes
        // read: "abc" stored without one gives size 3 and text[3] = 0.
        text[std::min<DWORD>(size, MAX_PATH)] = '\0';
        *value = text;
    }
    return ok;
}

bool WriteText(const std::string& path, const char* name, const char* value) {
    HKEY key = OpenKey(path, true);
    if (!key)
        return false;
    // The length includes the terminating zero, as REG_SZ expects. The value must not be null.
    const bool ok = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                   DWORD(std::strlen(value) + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Also false when the key exists but cannot be opened with full access.
bool KeyExists(const std::string& path) {
    HKEY key = OpenKey(path, false);
    if (key)
        RegCloseKey(key);
    return key != nullptr;
}

// Text that is too long is cut to size - 1 characters and still terminated; null gives an empty
// string.
void CopyText(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

// The play-out modes that get a 2 GiB file limit.
bool LimitsFileSize(uint32_t mode) {
    return mode == 2 || mode == 4 || mode == 16 || mode == 32 || mode == 64;
}

} // namespace

// ---- Registry -----------------------------------------------------------------------------------

std::string FormatExporterKeyName(uint32_t type, uint32_t subType) {
    // The longest result has 25 characters, as each number takes up to 8 hex digits. Type 38 with
    // sub-type 1 gives "exp-0x26-0x1".
    char name[40];
    std::snprintf(name, sizeof name, "exp-0x%x-0x%x", type, subType);
    return name;
}

bool GetExportConfiguratorKey(std::string* key) {
    CString path;
    // The CString argument selects the other overload, so this is no recursion. A null key still
    // lets the caller ask whether there is a path.
    if (!GetExportConfiguratorKey(path))
        return false;
    if (key)
        *key = static_cast<const char*>(path);
    return true;
}

bool GetDialogItemsKey(std::string* key) {
    std::string root;
    if (!GetExportConfiguratorKey(&root))
        return false;
    if (key)
        *key = root + "\\" + kDialogItems;
    return true;
}

HRESULT DeleteDialogItemsKey() {
    std::string key;
    // Without a path nothing is deleted, so an empty key name never reaches DeleteRegistryTree.
    return GetDialogItemsKey(&key) ? DeleteRegistryTree(HKEY_CURRENT_USER, key.c_str()) : E_FAIL;
}

HRESULT DeleteExportConfiguratorKey() {
    std::string key;
    return GetExportConfiguratorKey(&key) ? DeleteRegistryTree(HKEY_CURRENT_USER, key.c_str()) : E_FAIL;
}

HRESULT ResetExporterSettingsKey(uint32_t type, uint32_t subType) {
    std::string key;
    if (!GetExportConfiguratorKey(&key))
        return E_FAIL;
    // This result is ignored, so a type without stored settings does not make the reset fail.
    // Settings saved under a job's own key name are not touched, as the name here is built from
    // type and sub-type.
    DeleteRegistryTree(HKEY_CURRENT_USER, (key + "\\" + FormatExporterKeyName(type, subType)).c_str());
    return DeleteDialogItemsKey();
}

uint32_t ReadExportRange() {
    std::string key;
    uint32_t v = 0;
    // The key, the value and its type must all be right, otherwise 0 is returned; a stored 0 and a
    // missing value look the same.
    return GetDialogItemsKey(&key) && ReadDword(key, "ExportRange", &v) ? v : 0;
}

uint32_t ReadOverwrite() {
    std::string key;
    uint32_t v = 0;
    return GetDialogItemsKey(&key) && ReadDword(key, "Overwrite", &v) ? v : 0;
}

std::string ReadLastFile() {
    std::string key, v;
    return GetDialogItemsKey(&key) && ReadText(key, "LastFile", &v) ? v : std::string();
}

bool WriteExportRange(uint32_t mode) {
    std::string key;
    return GetDialogItemsKey(&key) && WriteDword(key, "ExportRange", mode);
}

bool WriteOverwrite(uint32_t overwrite) {
    std::string key;
    // Any non-zero argument is stored as 1.
    return GetDialogItemsKey(&key) && WriteDword(key, "Overwrite", overwrite ? 1 : 0);
}

bool WriteLastFile(const char* path) {
    std::string key;
    return path && GetDialogItemsKey(&key) && WriteText(key, "LastFile", path);
}

uint32_t RememberedPlayOutMode(uint32_t value, uint32_t allowedMask, uint32_t current) {
    // A power of two shares no bit with its predecessor: 16 & 15 is 0, so 16 is a mode, while 6 &
    // 5 is 4, so 6 gives 0. With the mask 0x30 the value 16 is returned, with the mask 0x03 the
    // current mode.
    const bool isMode = value != 0 && value <= 4096 && (value & (value - 1)) == 0;
    if (!isMode)
        return 0;
    return (value & allowedMask) ? value : current;
}

// ---- The configurator ---------------------------------------------------------------------------

CExportConfigZeza::CExportConfigZeza() {
    // In a constructor the virtual call runs this class's version, so a derived class must set up
    // its own members itself.
    ResetMembers();
}

CExportConfigZeza::~CExportConfigZeza() {
    ReleaseExporter();
}

void CExportConfigZeza::SetTitlePrefix(const char* text) {
    m_titlePrefix = text ? text : "";
}

// The pointers are overwritten without being released, so an object that holds an exporter needs
// ReleaseExporter first. The title prefix is kept.
void CExportConfigZeza::ResetMembers() {
    InitExportJobParams(&m_job);
    std::memset(&m_info, 0, sizeof m_info);
    m_overwrite = false;
    m_lastPreset[0] = '\0';
    m_presetData = nullptr;
    m_presetSize = 0;
    m_defaultPlayOut = 0;
    m_exporter = nullptr;
    m_settings = nullptr;
    m_status = nullptr;
}

void CExportConfigZeza::ReleaseExporter() {
    // The block from CExportPresets::GetData is owned here and freed with delete[]. All pointers
    // are nulled below, which lets the destructor call this again after Configure has.
    delete[] m_presetData;
    m_presetData = nullptr;
    m_presetSize = 0;
    if (m_status)
        m_status->Release();
    if (m_settings)
        m_settings->Release();
    if (m_exporter)
        m_exporter->Release();
    m_status = nullptr;
    m_settings = nullptr;
    m_exporter = nullptr;
}

void CExportConfigZeza::CopyJob(const ExportJobParams* job) {
    std::memset(&m_info, 0, sizeof m_info);
    m_job = *job;
    // The exporter and the factory belong to the caller's job. CreateExporter therefore reads them
    // from the job it is given, and m_job carries no pointer without a reference behind it.
    m_job.ejp_pExporter = nullptr;
    m_job.ejp_pfnCreateExporter = nullptr;
    // Kept apart because LoadDialogItems may replace the transfer kind in m_job; the dialog is
    // given both values.
    m_defaultPlayOut = job->ejp_TransferKind;
}

void CExportConfigZeza::CreateExporter(const ExportJobParams* job) {
    if (job->ejp_pExporter) {
        // A ready exporter wins over the factory. It needs an AddRef, while the factory's result
        // is taken over with the reference it comes with, so ReleaseExporter has one reference to
        // drop in either case.
        m_exporter = job->ejp_pExporter;
        m_exporter->AddRef();
    } else if (job->ejp_pfnCreateExporter) {
        m_exporter = job->ejp_pfnCreateExporter();
        if (!m_exporter)
            Fail(E_POINTER, "the exporter could not be made");
    } else {
        Fail(E_INVALIDARG, "no exporter");
    }
    HRESULT hr = m_exporter->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&m_settings));
    if (FAILED(hr) || !m_settings)
        Fail(FAILED(hr) ? hr : E_POINTER, "the exporter has no settings");
    // The status interface is optional, unlike the settings interface. Without it the remember
    // flag goes, so LoadSettings skips the stored exporter settings and SaveSettings writes
    // nothing.
    if (FAILED(m_exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&m_status))) || !m_status) {
        m_status = nullptr;
        m_job.ejp_ModeFlags &= ~EJM_REMEMBER_SETTINGS;
    }
    m_info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    m_info.vsi_ValidMask = VSI_MASK_TYPE;
    // After a failure the format code is 0, which LoadExporterSettings and SaveExporterSettings
    // refuse, so no key is made for an unknown type.
    if (FAILED(m_exporter->GetExportInfo(&m_info, nullptr)))
        std::memset(&m_info, 0, sizeof m_info);
}

std::string CExportConfigZeza::DefaultKeyName() const {
    // The low byte of the exporter flags is the sub-type: flags 0x1203 give 3.
    return FormatExporterKeyName(m_info.vsi_FormatCode, m_job.ejp_ExporterFlags & 0xFF);
}

std::string CExportConfigZeza::ExporterKeyName() const {
    // A job can name its own key in the third settings text. It applies to the exporter's settings
    // only; the play-out mode is stored under the default name.
    const char* own = m_job.ejp_Settings[2];
    return own[0] ? std::string(own, strnlen(own, sizeof m_job.ejp_Settings[2])) : DefaultKeyName();
}

bool CExportConfigZeza::LoadExporterSettings() {
    if (m_info.vsi_FormatCode == 0)
        Fail(E_FAIL, "no export type");
    const uint32_t sub = m_job.ejp_ExporterFlags & 0xFF;
    bool loaded = false;
    std::string key;
    // Only S_OK counts as loaded; any other result, even a success code such as S_FALSE, leads to
    // the reset below.
    if ((m_job.ejp_ModeFlags & EJM_REMEMBER_SETTINGS) && GetExportConfiguratorKey(&key))
        loaded = VidXExportSettingsFromRegistry(m_exporter, (key + "\\" + ExporterKeyName()).c_str(), sub) == S_OK;
    if (!loaded && m_status)
        Check(m_status->SetStatus(nullptr, 0, sub + EXPORT_STATUS_RESET));
    // The full query overwrites m_info. If the exporter does not mark the type as valid, the code
    // known before is put back, since the key names are built from it and saving must find the
    // same key again.
    const uint32_t type = m_info.vsi_FormatCode;
    m_info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    m_info.vsi_ValidMask = VSI_MASK_ALL;
    Check(m_exporter->GetExportInfo(&m_info, nullptr));
    if (!(m_info.vsi_ValidMask & VSI_MASK_TYPE))
        m_info.vsi_FormatCode = type;
    return loaded;
}

void CExportConfigZeza::SaveExporterSettings() {
    if (m_info.vsi_FormatCode == 0)
        Fail(E_FAIL, "no export type");
    std::string key;
    if (!GetExportConfiguratorKey(&key))
        return; // nothing is stored without the program's names
    // A failed write throws, so it makes the whole configuration fail, unlike the writes in
    // SaveDialogItems.
    Check(VidXSaveSettingsToRegistry(m_exporter, (key + "\\" + ExporterKeyName()).c_str(),
                                     m_job.ejp_ExporterFlags & 0xFF));
}

void CExportConfigZeza::LoadSettings() {
    char preset[MAX_PATH] = "";
    // The job's preset name is replaced by its resolved path, or by an empty text when it cannot
    // be resolved, in which case the preset is ignored without an error.
    if (m_job.ejp_Settings[1][0] &&
        CExportPresets::ResolvePresetPath(m_job.ejp_Settings[1], preset, sizeof preset, m_exporter,
                                          m_job.ejp_ExporterFlags) != S_OK)
        preset[0] = '\0';
    CopyText(m_job.ejp_Settings[1], sizeof m_job.ejp_Settings[1], preset);
    bool remembered = false;
    if (m_job.ejp_ModeFlags & EJM_REMEMBER_SETTINGS)
        remembered = LoadExporterSettings();
    if (preset[0]) {
        // Remembered settings win over the preset, which is loaded only when none were restored. A
        // preset that fails to load is logged and does not stop the export.
        if (!remembered &&
            FAILED(CExportPresets::Load(preset, m_exporter, m_job.ejp_ExporterFlags, EXPORT_PRESET_RESET_ON_FAILURE)))
            GlobalLogPrintf(1, "%sConfig: loading preset failed (%s)", "ExportConfig: ", preset);
        // Fetched even when the remembered settings won, because the dialog is given the preset's
        // data as well.
        if (FAILED(CExportPresets::GetData(preset, &m_presetData, &m_presetSize, 0))) {
            m_presetData = nullptr;
            m_presetSize = 0;
        }
    }
    if (!(m_job.ejp_OutputFlags & EJO_NO_DIALOG_ITEMS))
        LoadDialogItems();
    // Must follow LoadDialogItems, which can change the transfer kind tested here. The limit is
    // 2147483648 bytes.
    if (LimitsFileSize(m_job.ejp_TransferKind))
        m_job.ejp_MaxFileSize = 0x80000000ull;
}

void CExportConfigZeza::LoadDialogItems() {
    std::string key;
    if (!GetDialogItemsKey(&key))
        return;
    // The stored range replaces the job's own, and without a stored one it becomes 0.
    m_job.ejp_RangeMode = int32_t(ReadExportRange());
    m_overwrite = ReadOverwrite() != 0;
    // A job's own target is never replaced by the remembered one.
    if (!m_job.ejp_szTargetFile[0])
        m_job.SetTargetFile(ReadLastFile().c_str());
    // Without the key the job keeps its own anti-flicker flag and transfer kind. With the key, a
    // missing AntiFlicker value reads as 0 and clears the flag.
    if (KeyExists(key)) {
        std::string preset;
        if (ReadText(key, "LastPreset", &preset))
            CopyText(m_lastPreset, sizeof m_lastPreset, preset.c_str());
        uint32_t antiFlicker = 0;
        ReadDword(key, "AntiFlicker", &antiFlicker);
        if (antiFlicker)
            m_job.ejp_OutputFlags |= EJO_ANTI_FLICKER;
        else
            m_job.ejp_OutputFlags &= ~EJO_ANTI_FLICKER;
        const std::string playOut = key + "\\" + kPlayOut;
        if (RemembersPlayOut() && KeyExists(playOut)) {
            uint32_t value = 0;
            ReadDword(playOut, DefaultKeyName().c_str(), &value);
            m_job.ejp_TransferKind =
                RememberedPlayOutMode(value, m_job.ejp_TransferModes, m_job.ejp_TransferKind);
        }
    }
}

// The results of the writes are not looked at: a lost dialog item does not fail the export.
// Without withLastFile the path stored earlier remains.
void CExportConfigZeza::SaveDialogItems(bool withLastFile) {
    std::string key;
    if (!GetDialogItemsKey(&key))
        return;
    WriteDword(key, "ExportRange", uint32_t(m_job.ejp_RangeMode));
    WriteDword(key, "Overwrite", m_overwrite ? 1 : 0);
    if (withLastFile)
        WriteText(key, "LastFile", m_job.ejp_szTargetFile);
    WriteDword(key, "AntiFlicker", (m_job.ejp_OutputFlags & EJO_ANTI_FLICKER) ? 1 : 0);
    WriteText(key, "LastPreset", m_lastPreset);
    WriteDword(key + "\\" + kPlayOut, DefaultKeyName().c_str(), m_job.ejp_TransferKind);
}

void CExportConfigZeza::SaveSettings(bool withLastFile) {
    if (!(m_job.ejp_ModeFlags & EJM_REMEMBER_SETTINGS))
        return;
    // Comes first because it can throw; the dialog items are then left as they were.
    SaveExporterSettings();
    SaveDialogItems(withLastFile);
}

void CExportConfigZeza::ShowConfigurator() {
    // The dialog works on this copy of the job's values, and m_job changes only after it was
    // confirmed.
    QuickConfData data;
    data.arrangement = m_job.ejp_pProject;
    data.exporter = m_exporter;
    CopyText(data.target, sizeof data.target, m_job.ejp_szTargetFile);
    CopyText(data.extension, sizeof data.extension, m_job.ejp_szExtension);
    CopyText(data.title, sizeof data.title, m_job.ejp_Settings[0]);
    CopyText(data.presetFile, sizeof data.presetFile, m_job.ejp_Settings[1]);
    CopyText(data.preset, sizeof data.preset, m_lastPreset);
    data.rangeMode = uint32_t(m_job.ejp_RangeMode);
    data.exporterFlags = m_job.ejp_ExporterFlags;
    data.modeFlags = m_job.ejp_ModeFlags;
    data.outputFlags = m_job.ejp_OutputFlags;
    data.restrictions = uint8_t(m_job.ejp_DialogRestrictions);
    data.playOutMode = int32_t(m_job.ejp_TransferKind);
    data.defaultPlayOutMode = m_defaultPlayOut;
    data.allowedPlayOutModes = m_job.ejp_TransferModes;
    CopyText(data.playOutFolder, sizeof data.playOutFolder, m_job.ejp_szAuxText2);
    data.antiFlicker = (m_job.ejp_OutputFlags & EJO_ANTI_FLICKER) ? 1 : 0;
    // Only lent to the dialog: ReleaseExporter frees the block later.
    data.presetData = m_presetData;
    data.presetDataSize = m_presetSize;
    CExportQuickConfDlg dialog(nullptr, IDD_EXPORT_QUICK_CONF_TRANSFER);
    dialog.SetTitlePrefix(m_titlePrefix.c_str());
    const HRESULT hr = dialog.Show(&data);
    if (FAILED(hr))
        Fail(hr, "CExportConfigZeza::ShowConfigurator: the dialog failed");
    // A cancelled dialog returns S_FALSE, which is a success code and passes the test above. It is
    // turned into an exception so that nothing is saved and no job is handed out.
    if (hr == S_FALSE)
        Fail(OLE_E_NOCACHE, "CExportConfigZeza::ShowConfigurator: user cancel");
    m_job.ejp_EndAction = data.shutdown ? EJE_SHUTDOWN_ON_SUCCESS : 0;
    m_job.ejp_TransferKind = uint32_t(data.playOutMode);
    m_job.SetAuxText2(data.playOutFolder);
    CopyText(m_lastPreset, sizeof m_lastPreset, data.preset);
    m_overwrite = data.overwrite != 0;
    // What the smart-render check found at OK.
    m_job.ejp_ModeFlags =
        (m_job.ejp_ModeFlags & ~EJM_SMART_COPY_OPTIONS) | (data.modeFlags & EJM_SMART_COPY_OPTIONS);
    // Only the masked bits come from the dialog and the others stay the job's. With a mask of
    // 0x30, old flags 0x51 and new flags 0x2F would give 0x41 | 0x20 = 0x61.
    m_job.ejp_OutputFlags = (m_job.ejp_OutputFlags & ~EJO_GOP_COPY) | (data.outputFlags & EJO_GOP_COPY);
    if (data.antiFlicker)
        m_job.ejp_OutputFlags |= EJO_ANTI_FLICKER;
    else
        m_job.ejp_OutputFlags &= ~EJO_ANTI_FLICKER;
    // An existing target is replaced by the engine after a successful export.
    if (m_overwrite)
        m_job.ejp_OutputFlags |= EJO_OVERWRITE;
    else
        m_job.ejp_OutputFlags &= ~EJO_OVERWRITE;
    m_job.SetTargetFile(data.target);
    // An explicit range in the job is never replaced, and the dialog cannot introduce one.
    if (m_job.ejp_RangeMode != EJR_EXPLICIT && data.rangeMode != EJR_EXPLICIT)
        m_job.ejp_RangeMode = int32_t(data.rangeMode);
}

HRESULT CExportConfigZeza::Configure(const ExportJobParams* in, ExportJobParams* out) {
    if (!in || !out)
        return E_INVALIDARG;
    // in and out must be different objects, since out is cleared before in is read. After a
    // rejected job or a failure before the result is copied, out is all zero.
    std::memset(out, 0, sizeof *out);
    if ((in->ejp_ModeFlags & EJM_PREPARED) || !(in->ejp_ModeFlags & EJM_EASY_PREPARE))
        return E_FAIL;
    HRESULT result = S_OK;
    try {
        CopyJob(in);
        CreateExporter(in);
        LoadSettings();
        if (!(m_job.ejp_OutputFlags & EJO_NO_DIALOG))
            ShowConfigurator();
        // Saving can throw, so it comes before out is filled.
        SaveSettings(true);
        *out = m_job;
        out->ejp_pExporter = m_exporter;
        // This reference is the caller's; the one held by m_exporter is dropped by ReleaseExporter
        // below.
        m_exporter->AddRef();
        out->ejp_Settings[1][0] = '\0';
        // With these flags the job is refused if it is passed to Configure again.
        out->ejp_ModeFlags = (out->ejp_ModeFlags | EJM_PREPARED) & ~(EJM_EASY_PREPARE | EJM_REMEMBER_SETTINGS);
    } catch (const CInfoException& e) {
        e.Log(1, "CExportConfigZeza::Configure");
        result = e.GetResult();
        if (out->ejp_pExporter)
            out->ejp_pExporter->Release();
        out->ejp_pExporter = nullptr;
    }
    ReleaseExporter();
    return result;
}

HRESULT CExportConfigZezaForDirectExport::ConfigureDirect(char* targetPath, ExportJobParams* job, bool showDialog) {
    if (!job)
        return E_FAIL;
    HRESULT result = S_OK;
    try {
        // Unlike CopyJob this keeps the exporter and the factory, because CreateExporter is then
        // given m_job itself.
        m_job = *job;
        m_defaultPlayOut = job->ejp_TransferKind;
        CreateExporter(&m_job);
        LoadSettings();
        // Undoes the remembered mode that LoadSettings may have set, so the caller's transfer kind
        // holds. Only the dialog can change it after this.
        m_job.ejp_TransferKind = job->ejp_TransferKind;
        if (targetPath)
            m_job.SetTargetFile(targetPath);
        // Without the dialog nothing is written to the registry, as the user chose nothing.
        if (showDialog) {
            ShowConfigurator();
            SaveSettings(true);
            // The caller's buffer must hold MAX_PATH characters.
            if (targetPath)
                CopyText(targetPath, MAX_PATH, m_job.ejp_szTargetFile);
        }
    } catch (const CInfoException& e) {
        e.Log(1, "CExportConfigZezaForDirectExport::ConfigureDirect");
        result = e.GetResult();
    }
    ReleaseExporter();
    // After a failure or a cancelled dialog the caller's job is left as it was.
    if (SUCCEEDED(result))
        *job = m_job;
    return result;
}
