// The host object: binding the client, its version gate, the services entry and the update
// check, and the callbacks that are not the album list's.
#include "online/OrvelOxu.h"

#include "online/OnlineUrl.h"

#include "core/AppServices.h"
#include "core/ComponentLibrary.h"
#include "core/ConfigurationManager.h"
#include "core/LoggerRegistry.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "shell/InstallationData.h"
#include "shell/UsageCounters.h"
#include "vfx/GlobalUserInterface.h"

#include <windows.h>
#include "win32/shellfolders.h"
#include "win32/sysinfo.h"
#include "win32/user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The process's client and the access-data question: GUI thread only (the client answers its
// callbacks on the thread that called it).
IUnknown* g_processClient = nullptr;
// Set before the first attempt, so a client that could not be made is not tried again by each new
// host object; only ReleaseProcessOxuClient allows another try.
bool g_processClientMade = false;
// Null until a handler is set; QueryUserData then answers E_FAIL.
QueryUserDataFunction g_queryUserData = nullptr;

// Made on first use and not deleted, so it can still be used while other static objects are being
// destroyed.
CLoggerRegistryItem& OxuLog() {
    static auto* item = new CLoggerRegistryItem("Orvel OXU/KAV (orveloxu.dll)", 1);
    return *item;
}

// The client's module: one already loaded, else the one of the component folder. The name is
// fixed; no file of the current folder chooses what is loaded.
IUnknown* CreateClient() {
    HMODULE module = GetModuleHandleA(kOxuModuleName);
    if (!module)
        module = LoadComponentLibrary(kOxuModuleName);
    if (!module)
        return nullptr;
    // A module without this export gives null, just like a missing module, so callers have one
    // case to handle.
    auto create = reinterpret_cast<PFN_CreateOXUInstance>(GetProcAddress(module, "CreateOXUInstance"));
    return create ? create() : nullptr;
}

// Cuts the text to the field and terminates it: "setting" in a field of 4 becomes "set". A null
// text gives an empty field, a null or zero-sized field is left alone.
void CopyText(char* field, size_t fieldSize, const char* text) {
    if (!field || fieldSize == 0)
        return;
    std::snprintf(field, fieldSize, "%s", text ? text : "");
}

// The numbers may be used only after true; GetProductInfo passes an array without initial values.
bool VersionNumbers(int numbers[4]) {
    const CString text = GetProductVersionString();
    return ParseVersionNumbers(&numbers[0], &numbers[1], &numbers[2], &numbers[3], text);
}

} // namespace

void SetQueryUserDataHandler(QueryUserDataFunction handler) {
    g_queryUserData = handler;
}

// Resetting the flag as well lets the next host object make a new process client. A second call in
// a row does nothing more.
void ReleaseProcessOxuClient() {
    if (g_processClient)
        g_processClient->Release();
    g_processClient = nullptr;
    g_processClientMade = false;
}

// Binds the client in stages: product record, version, menu record. A stage that fails releases
// the client, so a set m_pClient afterwards means that all three were passed, and the other
// methods test only this pointer.
COrvelOxu::COrvelOxu(int32_t mode) : m_nMode(mode) {
    OxuLog();
    // The process client is only held, and no call goes through it; this object works with its own
    // client made below.
    if (!g_processClientMade) {
        g_processClientMade = true;
        g_processClient = CreateClient();
    }
    m_pClient = CreateClient();
    if (m_pClient) {
        IWoxOXUProductData* product = nullptr;
        const void* record = nullptr;
        if (SUCCEEDED(
                m_pClient->QueryInterface(IID_IWoxOXUProductData, reinterpret_cast<void**>(&product))) &&
            product && SUCCEEDED(product->GetProductRecord(mode, &record)) && record) {
            // The record begins with its own size. The clamp copies no more than the client says
            // it has and no more than m_ProductRecord holds; a negative size copies nothing.
            int32_t size = 0;
            std::memcpy(&size, record, 4);
            std::memcpy(m_ProductRecord, record,
                        static_cast<size_t>(std::clamp(size, 0, kOxuProductRecordSize)));
        } else {
            ReleaseClient();
        }
        // The queried interface carries its own reference, so it is released whether or not the
        // client was dropped above.
        if (product)
            product->Release();
    }
    if (m_pClient) {
        TOXUVersionInfo version{};
        Root()->GetVersionInfo(&version);
        // The major number must be exactly 2 and the minor at least 1: 2.1 and 2.7 pass, 2.0 and
        // 3.0 are refused. The message names the version found and the 2 and 1 required.
        if (version.major != 2 || version.minor < 1) {
            m_strError.Format(LoadResString(3836), version.major, version.minor, version.build,
                              version.revision, 2, 1);
            ReleaseClient();
        }
    } else {
        // Reached when no client was made and also when the product record failed, because that
        // branch has cleared the pointer.
        m_strError = LoadResString(3835);
    }
    if (m_pClient) {
        IWoxOXUProductData* product = nullptr;
        TOXUMenuRecord menu{};
        if (SUCCEEDED(
                m_pClient->QueryInterface(IID_IWoxOXUProductData, reinterpret_cast<void**>(&product))) &&
            product && SUCCEEDED(product->GetMenuRecord(&menu))) {
            // A shorter record is copied as far as it goes, but GetMenuCaptions later accepts only
            // one whose size word is 516.
            std::memcpy(m_MenuRecord, &menu, static_cast<size_t>(std::clamp(menu.size, 0, 516)));
        } else {
            ReleaseClient();
        }
        if (product)
            product->Release();
    } else if (m_strError.IsEmpty()) {
        m_strError = LoadResString(3835);
    }
    m_nExportStatus = 0;
    m_bHasPodcastInfo = false;
    std::memset(&m_PodcastInfo, 0, sizeof m_PodcastInfo);
}

COrvelOxu::~COrvelOxu() {
    m_Items.clear();
    m_Albums.clear();
    ReleaseClient();
}

// Clearing the pointer makes a second call harmless and marks the object as having no service.
void COrvelOxu::ReleaseClient() {
    if (m_pClient)
        m_pClient->Release();
    m_pClient = nullptr;
}

// Each cast yields the address of a different base of this object, so the branches cannot be
// merged into one. The Ex interfaces also answer for the plain ids, which holds only while they
// begin with the plain methods. No reference is added here; the pointer is good only as long as
// this object lives.
HRESULT COrvelOxu::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IID_IWoxOXUCB_AlbumEx || riid == IID_IWoxOXUCB_Album)
        *object = static_cast<IWoxOXUCB_AlbumEx*>(this);
    else if (riid == IID_IWoxOXUCB_GetProductInfo)
        *object = static_cast<IWoxOXUCB_GetProductInfo*>(this);
    else if (riid == IID_IWoxOXUCB_GetParentWindow)
        *object = static_cast<IWoxOXUCB_GetParentWindow*>(this);
    else if (riid == IID_IWoxOXUCB_Log)
        *object = static_cast<IWoxOXUCB_Log*>(this);
    else if (riid == IID_IWoxOXUCB_GetDesiredLanguage)
        *object = static_cast<IWoxOXUCB_GetDesiredLanguage*>(this);
    else if (riid == IID_IWoxOXUCB_VelfetchDownload)
        *object = static_cast<IWoxOXUCB_VelfetchDownload*>(this);
    else if (riid == IID_IWoxOXUCB_SelectResource)
        *object = static_cast<IWoxOXUCB_SelectResource*>(this);
    else if (riid == IID_IWoxOXUCB_DataSink)
        *object = static_cast<IWoxOXUCB_DataSink*>(this);
    else if (riid == IID_IWoxOXUCB_GetIESize)
        *object = static_cast<IWoxOXUCB_GetIESize*>(this);
    else if (riid == IID_IWoxOXUCB_Impersonation)
        *object = static_cast<IWoxOXUCB_Impersonation*>(this);
    else if (riid == IID_IWoxOXUCB_ExportInfoEx || riid == IID_IWoxOXUCB_ExportInfo)
        *object = static_cast<IWoxOXUCB_ExportInfoEx*>(this);
    else if (riid == IID_IWoxOXUCB_PodcastInfo)
        *object = static_cast<IWoxOXUCB_PodcastInfo*>(this);
    else if (riid == IID_IWoxOXUCB_ActionStatusInfo)
        *object = static_cast<IWoxOXUCB_ActionStatusInfo*>(this);
    else if (riid == IID_IWoxWap_CB)
        *object = static_cast<IWoxWap_CB*>(this);
    else if (riid == IID_IWoxOXUCB_ApplicationInfo)
        *object = static_cast<IWoxOXUCB_ApplicationInfo*>(this);
    else if (riid == IID_IWoxOXUCB_Tags)
        *object = static_cast<IWoxOXUCB_Tags*>(this);
    else if (riid == IID_IWoxUserDataCB)
        *object = static_cast<IWoxUserDataCB*>(this);
    else if (riid == IID_IWoxOXUCB_SyncInfo)
        *object = static_cast<IWoxOXUCB_SyncInfo*>(this);
    return *object ? S_OK : E_NOINTERFACE;
}

bool COrvelOxu::IsTypeOffered(int32_t type) const {
    if (!m_pClient)
        return false;
    int32_t count = 0;
    std::memcpy(&count, m_ProductRecord + kOxuProductTypeCountOffset, 4);
    // The count comes from the client's record; the clamp keeps the loop inside the type table
    // whatever it says.
    count = std::clamp(count, 0, kOxuProductMaxTypes);
    for (int32_t i = 0; i < count; ++i) {
        int32_t code = 0;
        // The codes lie as four-byte values in a byte buffer, the third one at offset + 8; memcpy
        // reads them without relying on alignment.
        std::memcpy(&code, m_ProductRecord + kOxuProductTypesOffset + 4 * i, 4);
        if (code == type)
            return true;
    }
    return false;
}

bool COrvelOxu::ClassifyForService(const char* path, int32_t* type) const {
    bool flag = false;
    const int32_t code = ClassifyFile(path, &flag, true);
    // The type is written even when the service does not take it, so a caller can still tell what
    // the file was.
    if (type)
        *type = code;
    return IsTypeOffered(code);
}

HRESULT COrvelOxu::GetMenuCaptions(TOXUMenuRecord* record) const {
    int32_t size = 0;
    std::memcpy(&size, m_MenuRecord, 4);
    if (!record || size != 516)
        return E_FAIL;
    std::memcpy(record, m_MenuRecord, 516);
    return S_OK;
}

int32_t COrvelOxu::CountAllItems() const {
    size_t count = 0;
    for (const auto& album : m_Albums)
        count += album.size();
    return static_cast<int32_t>(count);
}

// Runs the client's action for this object's mode; the client calls back into this object while
// RunAction is running, so items and other data must be set before.
HRESULT COrvelOxu::ShowServices(uint32_t flags) {
    const int32_t items = CountAllItems();
    if (!m_pClient) {
        if (!m_strError.IsEmpty())
            ShowMessage(m_strError, MB_OK | MB_ICONEXCLAMATION);
        return E_FAIL;
    }
    // A silent probe only asks whether the service answers, so it is kept out of the usage counts.
    if (!(flags & kOxuFlagSilentProbe)) {
        const char* key = m_nMode == 0   ? "OXUExports"
                          : m_nMode == 1 ? "ZULExports"
                          : m_nMode == 2 ? "ShowServices"
                                         : nullptr;
        if (key)
            if (CUsageCounters* counters = GetUsageCounters())
                counters->Count(key, "ONLINE_SERVICES", 0, m_nMode == 2 ? 1 : items, 1);
    }
    const HRESULT result = Root()->RunAction(AsCallback(), m_nMode, flags);
    // After modes 0 and 1 the service list is refreshed, also when the user cancelled. The refresh
    // keeps to its waiting times, and its result does not replace the action's.
    if ((m_nMode == 0 || m_nMode == 1) && (SUCCEEDED(result) || result == OXU_RESULT_CANCELLED))
        UpdateServiceList(false);
    return result;
}

HRESULT COrvelOxu::UpdateServiceList(bool force) {
    if (!m_pClient)
        return E_FAIL;
    // All four values are in seconds: by default a failed update blocks the next for 5 minutes, a
    // good one for 12 hours (43200).
    const int timeFailed = CAppServices::ReadSettingIntAsText("Services", "UpdateTimeFailed", 300);
    const int timeOk = CAppServices::ReadSettingIntAsText("Services", "UpdateTimeOk", 43200);
    const int lastOk = CAppServices::ReadSettingIntAsText("Services", "LastUpdateOk", 0);
    const int lastFailed = CAppServices::ReadSettingIntAsText("Services", "LastUpdateFailed", 0);
    const long long now = static_cast<long long>(std::time(nullptr));
    // This value stays when the update is skipped: it passes SUCCEEDED but differs from S_OK.
    HRESULT result = 1;
    bool skip = false;
    if (!force) {
        // One recent attempt of either kind is enough to skip. With the defaults, a failure 100
        // seconds ago skips (100 <= 300) even if the last good update is days old.
        if (now - lastOk <= timeOk || now - lastFailed <= timeFailed) {
            skip = true;
        } else {
            // The probe comes before the real action; if it fails, no time is stored and no
            // message posted, so the next call may try at once. With force there is no probe.
            result = Root()->RunAction(AsCallback(), kOxuActionServiceList, kOxuFlagSilentProbe);
            if (FAILED(result))
                return result;
        }
    }
    if (!skip) {
        result = Root()->RunAction(AsCallback(), kOxuActionServiceList, 0);
        CAppServices::DoWriteSettingInt("Services", SUCCEEDED(result) ? "LastUpdateOk" : "LastUpdateFailed",
                                        static_cast<int>(now));
    }
    // Posted also after a skipped update, and posted rather than sent, so this call does not wait
    // for the main window to handle it.
    PostMessageA(GetMainFrameHwnd(), WM_OXU_SERVICES_UPDATED, 0, 0);
    return result;
}

HRESULT COrvelOxu::ListImpersonations(std::vector<std::vector<char>>* entries) {
    if (!m_pClient) {
        if (!m_strError.IsEmpty())
            ShowMessage(m_strError, MB_OK | MB_ICONEXCLAMATION);
        return E_FAIL;
    }
    // SetMandators fills the caller's list during RunAction. The pointer is taken back right
    // after, so a later callback is refused instead of writing to a list that may be gone.
    m_pMandators = entries;
    const HRESULT result = Root()->RunAction(AsCallback(), m_nMode, kOxuFlagImpersonations);
    m_pMandators = nullptr;
    return result;
}

HRESULT COrvelOxu::RunWindowAction(HWND window, bool flag) {
    if (!m_pClient)
        return E_FAIL;
    // Emptied first, so that a path found here afterwards was reported by OnFileReady during or
    // after this run and is not left from an earlier one.
    m_strResultPath.Empty();
    // GetParentWindow hands out this window for the length of the action; afterwards the main
    // frame is the parent again.
    m_hParentWnd = window;
    const HRESULT result = Root()->RunAction(AsCallback(), kOxuActionSettings, flag ? 1 : 0);
    m_hParentWnd = nullptr;
    return result;
}

// The record is copied, so the caller's may go away after the call; null leaves the earlier one in
// force.
void COrvelOxu::SetPodcastInfo(const TWoxPodcastInfo* record) {
    if (!record)
        return;
    m_bHasPodcastInfo = true;
    std::memcpy(&m_PodcastInfo, record, sizeof m_PodcastInfo);
}

HRESULT COrvelOxu::QueryLanguageRecord(TOXULanguageRecord* record) {
    // The 1 passes SUCCEEDED although nothing was written, so callers must compare with S_OK. The
    // record itself must not be null.
    if (!m_pClient)
        return 1;
    std::memset(record, 0, sizeof *record);
    return Root()->GetLanguageRecord(record);
}

// ---- callbacks ---------------------------------------------------------------------------------

HRESULT COrvelOxu::GetProductInfo(TOXUProductInfo* record) {
    if (!record)
        return E_POINTER;
    const CString path = BuildAlbumProductPath();
    CopyText(record->albumPath, sizeof record->albumPath, path);
    int numbers[4];
    // When the version text cannot be parsed, the four version fields keep what the client put
    // there.
    if (VersionNumbers(numbers)) {
        record->major = numbers[0];
        record->minor = numbers[1];
        record->build = numbers[2];
        record->revision = numbers[3];
    }
    return path.IsEmpty() ? 1 : 0;
}

HRESULT COrvelOxu::GetParentWindow(HWND* window) {
    if (!window)
        return E_POINTER;
    if (m_hParentWnd) {
        *window = m_hParentWnd;
        return S_OK;
    }
    *window = GetMainFrameHwnd();
    return *window ? S_OK : E_FAIL;
}

HRESULT COrvelOxu::GetLogLevel(int32_t* level) {
    if (!level)
        return E_POINTER;
    // The logger's levels are folded into the client's four: below 1 gives 0, 1 to 3 give 1, 4
    // gives 2, and 5 or more gives 3.
    const int32_t l = OxuLog().GetLevel();
    *level = l >= 5 ? 3 : l == 4 ? 2 : l >= 1 ? 1 : 0;
    return S_OK;
}

HRESULT COrvelOxu::Log(const char* text) {
    // The client's text goes in as an argument, so percent signs in it are not read as format
    // codes.
    GlobalLogPrintf(OxuLog().GetLevel(), "%s", text ? text : "");
    return S_OK;
}

HRESULT COrvelOxu::AddDesiredLanguage(TOXULanguageList* list) {
    // The list has room for 16: a count outside 0..15 is refused, nothing written.
    if (!list || list->count < 0 || list->count >= 16)
        return E_FAIL;
    // Only the low 16 bits are passed on: 0x1040C would be entered as 0x040C.
    list->entries[list->count++] = GetVersionLanguageId() & 0xFFFF;
    return S_OK;
}

HRESULT COrvelOxu::GetDownloadRequest(TOXUFileRequest*) {
    if (m_strDownloadUrl.IsEmpty() || m_strDownloadTarget.IsEmpty())
        return E_FAIL;
    return E_FAIL;
}

// A static function cannot see the object, so the object comes back through the context that
// GetSettingsRequest stored.
void COrvelOxu::OnFileReady(const char* path, void* context) {
    if (context)
        static_cast<COrvelOxu*>(context)->m_strResultPath = path ? path : "";
}

HRESULT COrvelOxu::GetSettingsRequest(TOXUFileRequest* request) {
    if (!request)
        return E_POINTER;
    CString folder;
    GetShellFolderPath(folder, CSIDL_INTERNET_CACHE);
    CString target;
    // The internet cache folder is preferred; without one the file goes next to the program.
    if (!folder.IsEmpty()) {
        target = CombinePathString(folder, "setting.ini");
    } else {
        char program[MAX_PATH] = {};
        if (!GetModuleFileNameA(nullptr, program, MAX_PATH))
            return E_FAIL;
        char dir[MAX_PATH] = {};
        GetFolderOfPath(program, dir);
        target = CombinePathString(dir, "setting.ini");
    }
    if (target.IsEmpty())
        return E_FAIL;
    CopyText(request->path, sizeof request->path, target);
    CString link;
    GetRedirectUrl(link, "WEB", "ServicesSettingLink", "", 0);
    TOXULanguageRecord language{};
    // The comparison with S_OK matters, since a missing client returns 1 and leaves the record
    // zero. A first word of 0x40c appends "?langid=0000040c&oxu=1&kav=1&tyr=1"; otherwise the link
    // stays bare.
    if (QueryLanguageRecord(&language) == S_OK && language.words[16] != 0) {
        CString withLanguage;
        withLanguage.Format("%s?langid=%.8x&oxu=%i&kav=%i&tyr=%i", static_cast<const char*>(link),
                            static_cast<unsigned>(language.words[0]), 1, 1, 1);
        link = withLanguage;
    }
    CopyText(request->address, sizeof request->address, link);
    request->mode = 0;
    CopyText(request->extension, sizeof request->extension, "ini");
    CopyText(request->pattern, sizeof request->pattern, "*.ini");
    CopyText(request->filter, sizeof request->filter,
             "ORVEL Setting (*.txt)|*.xml|*.ini|All Files (*.*)|*.*||");
    request->completion = &COrvelOxu::OnFileReady;
    // The client may call the completion with this pointer, so the object must live until the
    // request is finished.
    request->context = this;
    return S_OK;
}

HRESULT COrvelOxu::GetResourceModule(char* buffer, int32_t size) {
    const char* name = LoadResString(4390);
    if (buffer && size > 0)
        CopyText(buffer, static_cast<size_t>(size), name);
    // The result tells only whether there is a name; it is the same with a null buffer.
    return name && *name ? 0 : 1;
}

HRESULT COrvelOxu::SinkReset() {
    if (!m_pDataSink)
        return E_FAIL;
    // Drops the bytes but keeps the sink attached, so writing can start again.
    m_pDataSink->clear();
    return S_OK;
}

HRESULT COrvelOxu::SinkIsReady() {
    return m_pDataSink ? S_OK : E_FAIL;
}

HRESULT COrvelOxu::SinkWrite(const void* data, int32_t length) {
    if (!m_pDataSink || !data || length < 0)
        return E_FAIL;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Each write is appended, so blocks of 4 and 3 bytes make 7 in the order they came. A length
    // of 0 succeeds and adds nothing.
    m_pDataSink->insert(m_pDataSink->end(), bytes, bytes + length);
    return S_OK;
}

HRESULT COrvelOxu::GetSize(int32_t* width, int32_t* height) {
    // A zero in either measure means that no size was set; neither output is written then.
    if (!width || !height || m_nBrowserWidth == 0 || m_nBrowserHeight == 0)
        return E_FAIL;
    *width = m_nBrowserWidth;
    *height = m_nBrowserHeight;
    return S_OK;
}

HRESULT COrvelOxu::GetImpersonation(char* buffer, int32_t size) {
    const CString value = CAppServices::ReadSettingString("oxu", "impersonate", "");
    if (value.IsEmpty())
        return E_FAIL;
    // With a null buffer the answer only says that the setting exists; a value too long for the
    // buffer is cut.
    if (buffer && size > 0)
        CopyText(buffer, static_cast<size_t>(size), value);
    return S_OK;
}

// Works only while ListImpersonations is running. The client's entries may differ in length; each
// is stored as one block of kOxuImpersonationEntrySize bytes, filled up with zeros or cut.
HRESULT COrvelOxu::SetMandators(const void* entries, int32_t count, int32_t blockSize) {
    if (!m_pMandators)
        return E_FAIL;
    // Cleared before any check, so after an error the list holds just the entries read before the
    // bad one. In a block of 20 bytes with two entries of 12, the first is kept and the second
    // fails, since 12 > 8.
    m_pMandators->clear();
    if (count == 0)
        return S_OK;
    if (!entries || count < 0 || blockSize < 0)
        return E_INVALIDARG;
    const auto* at = static_cast<const uint8_t*>(entries);
    const uint8_t* end = at + blockSize;
    for (int32_t i = 0; i < count; ++i) {
        if (end - at < 4)
            return E_INVALIDARG;
        int32_t size = 0;
        std::memcpy(&size, at, 4);
        // An entry smaller than its size word, or reaching past the caller's block, ends the walk.
        if (size < 4 || size > end - at)
            return E_INVALIDARG;
        std::vector<char> entry(kOxuImpersonationEntrySize, 0);
        std::memcpy(entry.data(), at, static_cast<size_t>(std::min(size, kOxuImpersonationEntrySize)));
        const int32_t fixed = kOxuImpersonationEntrySize;
        // The size word is rewritten to match the stored block, as the client's own size may have
        // been smaller or larger.
        std::memcpy(entry.data(), &fixed, 4);
        m_pMandators->push_back(std::move(entry));
        // The step is the client's size, not the copied one; otherwise the walk would land inside
        // an entry that was cut.
        at += size;
    }
    return S_OK;
}

HRESULT COrvelOxu::GetExportStatus(int32_t* record) {
    if (!record)
        return E_POINTER;
    // Only the second value is written, so the record must have room for two and the first stays
    // as the client set it.
    record[1] = m_nExportStatus;
    return S_OK;
}

HRESULT COrvelOxu::GetExtraFormats(TOXUExtraFormat* entries) {
    if (!entries)
        return E_POINTER;
    TOXUExtraFormat& first = entries[0];
    first.size = sizeof(TOXUExtraFormat);
    first.valid = 1;
    CopyText(first.name, sizeof first.name, "mp4");
    // Five bytes: the four characters and the terminator.
    std::memcpy(first.extension, ".MP4", 5);
    first.type = kOxuTypeMp4;
    first.flags = 0x3;
    return S_OK;
}

HRESULT COrvelOxu::GetPodcastInfo(TWoxPodcastInfo* record) {
    // The 1 stands for "no podcast data" and is tested before the pointer, so it is not mistaken
    // for the failure of a null record.
    if (!m_bHasPodcastInfo)
        return 1;
    if (!record)
        return E_FAIL;
    std::memcpy(record, &m_PodcastInfo, sizeof m_PodcastInfo);
    return S_OK;
}

HRESULT COrvelOxu::OpenProgress(uint32_t flags) {
    CGlobalUserInterface* ui = GetGlobalUserInterface();
    if (!ui)
        return E_FAIL;
    // The extra reference keeps the interface alive until the call returns, even if it is let go
    // elsewhere meanwhile; the other progress methods do the same.
    ui->AddRef();
    const HRESULT result = ui->OpenProgress("", nullptr, flags);
    ui->Release();
    return result;
}

HRESULT COrvelOxu::Step(int32_t value) {
    // The top bit is set while the key is down. The failure code is how the user's Escape reaches
    // the client, and it comes before any progress is shown.
    if (GetAsyncKeyState(VK_ESCAPE) & 0x8000)
        return E_FAIL;
    CGlobalUserInterface* ui = GetGlobalUserInterface();
    if (!ui)
        return E_FAIL;
    ui->AddRef();
    const HRESULT result = ui->SetProgress(value);
    ui->Release();
    return result;
}

HRESULT COrvelOxu::CloseStatusProgress() {
    CGlobalUserInterface* ui = GetGlobalUserInterface();
    if (!ui)
        return E_FAIL;
    ui->AddRef();
    const HRESULT result = ui->CloseProgress();
    ui->Release();
    return result;
}

HRESULT COrvelOxu::SetStatusLine(const char* text) {
    CGlobalUserInterface* ui = GetGlobalUserInterface();
    if (!ui)
        return E_FAIL;
    ui->AddRef();
    const HRESULT result = ui->SetStatusText(text ? text : "", 0);
    ui->Release();
    return result;
}

HRESULT COrvelOxu::GetWapInfo(void* record) {
    if (!record)
        return E_POINTER;
    auto* bytes = static_cast<char*>(record);
    // A text that does not fit with its terminator is left out, not cut: 255 characters go into a
    // field of 256, 256 do not. The field then keeps its old content.
    auto put = [bytes](int offset, int field, const CString& text) {
        if (!text.IsEmpty() && text.GetLength() < field)
            std::memcpy(bytes + offset, static_cast<const char*>(text),
                        static_cast<size_t>(text.GetLength()) + 1);
    };
    CString mandant;
    GetRedirectUrl(mandant, "web", "oxu_mandant", "", 1);
    put(4, 256, mandant);
    put(260, 256, GetProductNameString());
    put(516, 128, GetProductVersionString());
    const int32_t language = GetVersionLanguageId();
    const int32_t locale = static_cast<int32_t>(GetUserDefaultLCID());
    std::memcpy(bytes + 772, &language, 4);
    // The last value ends at byte 780, so the client's record must be at least that long.
    std::memcpy(bytes + 776, &locale, 4);
    return S_OK;
}

HRESULT COrvelOxu::GetApplicationInfo(void* record) {
    if (!record)
        return E_POINTER;
    auto* bytes = static_cast<char*>(record);
    char folder[MAX_PATH] = {};
    GetProgramFolderPath(folder, "Default", nullptr, false);
    CopyText(bytes + 4, 260, folder);
    CString settings = CAppServices::GetSettingsFile();
    // Without a settings file the name is made from the program's path by swapping its extension
    // for ".ini".
    if (settings.IsEmpty()) {
        char program[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        settings = program;
        const int dot = settings.ReverseFind('.');
        const int slash = settings.ReverseFind('/');
        // Only a dot behind the last slash starts an extension: "/opt/v1.2/movie" is kept whole
        // and becomes "/opt/v1.2/movie.ini".
        if (dot > slash)
            settings = settings.Left(dot);
        settings += ".ini";
    }
    // The record must reach to byte 1044 (784 + 260); the bytes between the two fields are not
    // touched.
    CopyText(bytes + 784, 260, settings);
    return S_OK;
}

HRESULT COrvelOxu::QueryUserData(TWoxAccountData* data, int32_t* save, const TWoxServiceInfo* info) {
    if (!data || !save || !g_queryUserData)
        return E_FAIL;
    // The info pointer is passed on unchecked, so the handler has to cope with null.
    return g_queryUserData(data, save, info);
}

HRESULT COrvelOxu::QueryMandant(char* buffer, int32_t size) {
    if (!buffer)
        return E_INVALIDARG;
    CString mandant;
    GetRedirectUrl(mandant, "web", "oxu_mandant", "", 1);
    if (mandant.IsEmpty())
        return E_FAIL;
    // The terminator counts: 8 characters need a size of 9. A smaller buffer is refused and left
    // unwritten rather than given a cut name.
    if (mandant.GetLength() + 1 > size)
        return TYPE_E_BUFFERTOOSMALL;
    std::memcpy(buffer, static_cast<const char*>(mandant), static_cast<size_t>(mandant.GetLength()) + 1);
    return S_OK;
}

HRESULT COrvelOxu::GetUserInterface(void** ui) {
    if (!ui)
        return E_FAIL;
    *ui = GetGlobalUserInterface();
    // The output is written in both cases, so E_FAIL comes with a null pointer and not with a
    // stale one.
    return *ui ? S_OK : E_FAIL;
}
