/*
 * Runs one capture device through a DirectShow controller, from opening it over preview and
 * recording to the finished take. OpenDevice loads the settings, creates the controller and
 * chooses sound, inputs and preset; StartPreview and StartRecording then each tear down what ran
 * before and build their own graph. StopRecordingEx keeps a take and DiscardRecording deletes it,
 * and both can bring the preview back. The flags m_previewRunning and m_recording decide which
 * graph is torn down, so they must follow each change of the graph. Device names, sizes and
 * options live in one settings record shared by all engines, while inputs, volumes and presets
 * belong to the engine.
 */
#include "capture/CaptureEngine.h"

#include "audio/samples/SbGlobals.h"
#include "capture/CaptureDeviceLists.h"
#include "capture/ChannelStore.h"
#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"
#include "capture/ExportCaptureProxy.h"
#include "capture/TvStandard.h"
#include "core/TextHelpers.h"
#include "dialogs/FlexReq.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/ProgramOptionBits.h"
#include "core/ProgramPaths.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "RuViCore/CoreFile.h"

#include <afxwin.h>
#include <dshow.h>
#include <uuids.h>
#include <win32/mmsystem.h>
#include <win32/shellfolders.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <cstring>
#include <ctime>
#include <string>

namespace {

TSettings g_captureSettings{}; // GUI thread only
std::mutex g_snapshotLock;      // guarded by itself: one snapshot of any engine at a time

constexpr uint32_t kTakeNameId = 4230;
// Used when string 4230 is missing. "Heure" is literal text after %H, so a take at 14:07:09 ends
// in "14Heure07-09", with no colon, which a Windows file name may not contain.
constexpr char kTakeNameForm[] = "%d-%m-%Y_%HHeure%M-%S";
constexpr DWORD kPreviewMode = 193;
constexpr DWORD kRecordWithPreset = 0x100;

// {AFA28FD6-006B-49B9-B675-E7E4AB39CBF9}
const GUID kJpegFrameSubtype = {0xAFA28FD6, 0x006B, 0x49B9, {0xB6, 0x75, 0xE7, 0xE4, 0xAB, 0x39, 0xCB, 0xF9}};
// {E436EB88-524F-11CE-9F53-0020AF0BA770}
const GUID kAviSubtype = {0xE436EB88, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {E06D8022-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kMpeg2ProgramStream = {0xE06D8022, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

// Joining the three parts in order gives the path back unchanged.
struct PathParts {
    std::string folder; // with its final separator
    std::string name;
    std::string extension; // with its dot
};
PathParts Split(const char* path) {
    PathParts p;
    const std::string s = path ? path : "";
    const size_t slash = s.find_last_of("/\\");
    p.folder = slash == std::string::npos ? "" : s.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? s : s.substr(slash + 1);
    // The dot is looked for in the file part alone, so a dot in a folder name does not start an
    // extension. A null path gives three empty parts.
    const size_t dot = file.rfind('.');
    p.name = dot == std::string::npos ? file : file.substr(0, dot);
    p.extension = dot == std::string::npos ? "" : file.substr(dot);
    return p;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && _strnicmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Compares names without folder and extension, ignoring case, through both project lists. Before
// SampleBase exists no name counts as taken.
bool ProjectNamed(const std::string& name) {
    if (!SampleBase)
        return false;
    for (TCountedList* list : {&SampleBase->sb_PLProjektList, &SampleBase->sb_ProjektList})
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(*list); p; p = CountedListNext(p))
            if (SameNoCase(Split(p->pi_FileName).name, name))
                return true;
    return false;
}

bool FileBeginsWith(const std::string& folder, const std::string& name) {
    WIN32_FIND_DATAA found{};
    // The wildcard makes this a prefix test: the name is also taken when only its ".WAV" companion
    // or a longer name such as one ending in " (2)" exists.
    HANDLE h = FindFirstFileA((folder + name + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}

CString Str(const char* section, const char* key, const char* fallback) {
    return CAppServices::ReadSettingString(section, key, fallback);
}
// Cuts a text that is too long but still ends it with a zero, and treats null as empty text.
void CopyText(char* target, size_t size, const char* text) {
    std::snprintf(target, size, "%s", text ? text : "");
}

} // namespace

TSettings& CaptureSettings() {
    return g_captureSettings;
}

// Keeps the folder and extension of the path and puts a time stamp in place of its name. With
// nameOnly the folder is left out of the result, but the file check still looks in it.
CString MakeCaptureFileName(const char* path, bool checkProjects, bool checkFiles, bool nameOnly) {
    const PathParts parts = Split(path);
    CString form;
    form.LoadString(kTakeNameId);
    if (form.IsEmpty())
        form = kTakeNameForm;
    char stamp[128] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, form, &local);
    // The stamp, then the stamp with a counter: found at once, whatever the clock does.
    std::string candidate = stamp;
    // The bare stamp is tried first, then "stamp (2)", "stamp (3)" and so on, so two takes within
    // one second get different names.
    for (int n = 2; n < 100000; ++n) {
        const bool refused = (checkProjects && ProjectNamed(candidate)) ||
                             (checkFiles && FileBeginsWith(parts.folder, candidate));
        if (!refused)
            break;
        candidate = std::string(stamp) + " (" + std::to_string(n) + ")";
    }
    const std::string result = (nameOnly ? std::string() : parts.folder) + candidate + parts.extension;
    return result.c_str();
}

CString GetCaptureFolderPath(const char* path) {
    CString out = path ? path : "";
    if (out.IsEmpty())
        GetConfiguredDirectoryStr(2, nullptr, out, 4);
    // Without the final separator Split would take the last folder for a file name, and
    // MakeCaptureFileName would replace it with the stamp.
    if (!out.IsEmpty() && out[out.GetLength() - 1] != '\\' && out[out.GetLength() - 1] != '/')
        out += "\\";
    return out;
}

// Picks the last entry of kind 1024 up to and including the first with id 42, passing over id 45;
// -1 if there is none. Kinds {1024, 1024, 5, 1024} with ids {10, 45, 42, 50} give 0: entry 1 is
// passed over and entry 2 ends the search.
int FindRecordPreset(const std::vector<uint32_t>& types, const std::vector<uint32_t>& ids) {
    int found = -1;
    for (size_t i = 0; i < types.size() && i < ids.size(); ++i) {
        if (types[i] != 0xFFFFFFFFu && types[i] == 1024 && ids[i] != 45)
            found = static_cast<int>(i);
        if (ids[i] == 42)
            break;
    }
    return found;
}

CCaptureEngine::CCaptureEngine() : CWOXUnknown("CRecorder"), CCaptureFileManager(this) {
    // The record is shared, so constructing an engine resets the settings for every engine in the
    // process. The flags start at 4, the same value LoadSettings puts in place of -65536.
    std::memset(&g_captureSettings, 0, sizeof g_captureSettings);
    g_captureSettings.flags = 4;
    CString folder;
    GetConfiguredDirectoryStr(3, nullptr, folder, 4);
    m_fileName = MakeCaptureFileName(GetCaptureFolderPath(folder), true, true);
    m_store = CreateChannelStore();
    CWOXUnknown::AddRef();
}

// Gives up references only. Saving the settings, stopping the graph and closing the device are the
// work of CloseCaptureDevice, which has to run before this.
CCaptureEngine::~CCaptureEngine() {
    if (m_recordItem)
        m_recordItem->Release();
    ReleaseController();
    if (m_store)
        m_store->Release();
}

// Hands out no interface. The caller's pointer is cleared first, so a failed query leaves no stale
// value in it.
STDMETHODIMP CCaptureEngine::QueryInterface(REFIID, void** object) {
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CCaptureEngine::SetMode(uint32_t code, void* data, int32_t size) {
    if (!data)
        return E_POINTER;
    // The 12 bytes are three 32-bit values, of which the second and third are the left and right
    // level. Other codes and sizes are accepted and ignored.
    if (code == 1019 && size == 12) {
        const auto* levels = static_cast<const int32_t*>(data);
        // Relaxed order is enough because nothing else is published through the levels; a reader
        // may see a new left value beside an old right one.
        m_left.store(levels[1], std::memory_order_relaxed);
        m_right.store(levels[2], std::memory_order_relaxed);
    }
    return S_OK;
}

HRESULT CCaptureEngine::SetAudioLevels(int32_t left, int32_t right) {
    m_left.store(left, std::memory_order_relaxed);
    m_right.store(right, std::memory_order_relaxed);
    return S_OK;
}

HRESULT CCaptureEngine::FillDeviceList(HWND window, BOOL skinned, BOOL audio) {
    if (audio)
        return FillAudioDeviceList(window, skinned, m_controller);
    // Two device categories go into the same window one after the other. The result returned is
    // that of the second pass alone.
    FillVideoDeviceList(window, skinned, FALSE, CLSID_VideoInputDeviceCategory, m_controller, FALSE);
    return FillVideoDeviceList(window, skinned, FALSE, KSCATEGORY_BDA_NETWORK_TUNER, m_controller, FALSE);
}

// Leaves m_controller set only when the device was found, qualifies and could be opened. The
// result can be a success code without a controller, when no moniker was found, so callers must
// test both.
HRESULT CCaptureEngine::CreateController(const char* deviceName) {
    TSettings& s = g_captureSettings;
    IMoniker* moniker = nullptr;
    HRESULT hr = FindCaptureDeviceMoniker(&moniker, deviceName, s.videoDriver, s.deviceDescription);
    if (!moniker)
        return hr;
    CopyText(s.videoDriver, sizeof s.videoDriver, deviceName);
    AM_MEDIA_TYPE video{};
    video.majortype = MEDIATYPE_Video;
    AM_MEDIA_TYPE stream{};
    stream.majortype = MEDIATYPE_Stream;
    stream.subtype = kMpeg2ProgramStream;
    // One match is enough: a BDA tuner, a video output or an MPEG-2 program stream. The later
    // checks are not made once one has succeeded.
    const bool qualifies = HasBDATuner(moniker) || DeviceHasOutputMediaType(moniker, video) ||
                           DeviceHasOutputMediaType(moniker, stream);
    if (qualifies) {
        IWOXCaptureController* made = CreateCaptureController(moniker, 1);
        // The engine works with the concrete class. A controller of another class is released
        // here, because m_controller stays null and nothing else would hold it.
        m_controller = dynamic_cast<CDirectShowController*>(made);
        if (made && !m_controller)
            made->Release();
    }
    if (m_controller) {
        WOXDeviceOpenRecord open{};
        open.size = 40;
        open.moniker = moniker;
        open.flags = 26;
        open.majorType = MEDIATYPE_Video;
        const HRESULT opened = m_controller->OpenVideoDevice(&open);
        if (FAILED(opened)) {
            m_controller->CloseDevice();
            ReleaseController();
            hr = opened;
        } else {
            m_controller->SetVideoStandard(CAppServices::ReadSettingIntAsText(m_section, "AnalogVideoStandard", 0));
            // Stores the name the controller reports in place of the one asked for; OpenDevice
            // compares the two to notice that another device was opened.
            CopyText(s.videoDriver, sizeof s.videoDriver, GetControllerVideoDeviceName(m_controller));
            CopyText(s.deviceDescription, sizeof s.deviceDescription, GetMonikerDisplayName(moniker));
        }
    } else if (SUCCEEDED(hr)) {
        hr = E_FAIL; // a device offering neither video nor a program stream
    }
    moniker->Release();
    return hr;
}

// Drops the reference without stopping anything, so callers with a running graph stop it and close
// the device first. The null pointer is what the other methods take as "no device".
void CCaptureEngine::ReleaseController() {
    if (m_controller) {
        m_controller->Release();
        m_controller = nullptr;
    }
}

HRESULT CCaptureEngine::OpenDevice(BOOL reportFailure) {
    if (m_controller) {
        m_controller->StopGraph();
        m_controller->TearDownPreview();
        m_controller->CloseDevice();
        m_previewRunning = m_recording = false;
        ReleaseController();
    }
    // No controller exists at this point, so this load only fills in the names and options. The
    // second load below also sends the video standard and tuner values to the opened device.
    LoadSettings(m_section);
    const CString wanted = g_captureSettings.videoDriver;
    HRESULT hr = CreateController(wanted);
    // S_FALSE without a controller is passed on silently; other failures go through the error
    // report, whose result replaces hr.
    if (!m_controller && hr == S_FALSE)
        return hr;
    if (!m_controller || FAILED(hr))
        hr = ReportCaptureDeviceError(hr, reportFailure);
    // Turns S_OK into E_FAIL when there is no controller, so S_OK is not returned without a
    // device.
    if (!m_controller || hr != S_OK)
        return m_controller ? hr : (hr == S_OK ? E_FAIL : hr);
    TSettings& s = g_captureSettings;
    // The stored sound device was chosen for the device asked for. When another one was opened,
    // clearing it lets the default below choose again.
    if (GetControllerVideoDeviceName(m_controller) != wanted)
        s.audioDriver[0] = 0;
    // The second LoadSettings overwrites both names with the stored ones, so the names just
    // settled are held in copies and put back afterwards.
    const CString video = s.videoDriver, audioName = s.audioDriver;
    LoadSettings(m_section);
    CopyText(s.videoDriver, sizeof s.videoDriver, video);
    CopyText(s.audioDriver, sizeof s.audioDriver, audioName);
    CString none;
    none.LoadString(3268);
    // The default is the video device itself if it has an audio pin, otherwise string 3268, which
    // the next test takes as "no sound device". A digital tuner gets this default even when a
    // sound device was stored.
    if (!s.audioDriver[0] || HasTuner())
        CopyText(s.audioDriver, sizeof s.audioDriver, m_controller->HasOwnAudioPin() ? video : none);
    HRESULT sound = S_OK;
    if (none != s.audioDriver) {
        IMoniker* audio = nullptr;
        FindAudioDeviceMoniker(&audio, s.audioDriver, FALSE);
        if (audio) {
            sound = m_controller->SetAudioDevice(audio);
            // The finder's pointer is released only if IsDeviceMoniker accepts it as a real
            // moniker.
            if (IsDeviceMoniker(audio))
                audio->Release();
        }
        CopyText(s.audioDriver, sizeof s.audioDriver, GetControllerAudioDeviceName(m_controller));
    }
    m_controller->SetAudioSource(m_audioInput);
    m_controller->SetVideoSource(m_videoInput, 0);
    if (FAILED(sound)) {
        ShowMessageByID(3258, MB_OK | MB_ICONWARNING);
        m_controller->StopGraph();
        m_controller->TearDownPreview();
        m_controller->CloseDevice();
    }
    // The list must be rebuilt before it is read, since the preset numbers kept below are
    // positions in it.
    m_controller->RebuildPresets(1);
    std::vector<uint32_t> types, ids;
    // Copies kind and key into two parallel lists for FindRecordPreset. A failed count ends the
    // loop, which leaves the record preset at -1.
    for (int i = 0, n = 0; m_controller->GetPresetCount(&n) == S_OK && i < n; ++i) {
        types.push_back(m_controller->GetPresetKindAt(i));
        ids.push_back(m_controller->GetPresetKeyAt(i));
    }
    m_recordPreset = FindRecordPreset(types, ids);
    int current = -1;
    if (m_controller->GetCurrentPreset(&current) != S_OK)
        current = -1;
    // Both branches end in SwitchPreset, so the device's current preset, or else the record
    // preset, replaces the number LoadSettings read.
    if (current == -1)
        SelectRecordPreset();
    else
        SwitchPreset(current);
    if (m_store)
        m_store->RegisterDevice(m_controller);
    return S_OK;
}

HRESULT CCaptureEngine::CloseCaptureDevice() {
    if (!m_controller)
        return S_OK;
    // Must come before the controller goes: the video standard and tuner values are read from it,
    // and without it the standard would be stored as 0.
    SaveSettings(m_section);
    m_controller->StopGraph();
    if (m_previewRunning)
        m_controller->TearDownPreview();
    else
        m_controller->TearDownRecordGraph();
    m_controller->CloseDevice();
    m_previewRunning = m_recording = false;
    ReleaseController();
    return S_OK;
}

// S_OK also comes back when there is no controller or the preview already runs, so it does not
// prove that a picture is shown; m_previewRunning tells that.
HRESULT CCaptureEngine::StartPreview(DWORD mode) {
    if (!m_controller || m_previewRunning)
        return S_OK;
    m_controller->StopGraph();
    m_controller->TearDownPreview();
    if (m_videoWindow)
        m_controller->SetVideoWindow(m_videoWindow);
    HRESULT hr = m_controller->SetupPreview(mode);
    if (SUCCEEDED(hr)) {
        CaptureFormatRecord format{};
        m_controller->GetCurrentFormat(&format, 2);
        ClearFormatRecord(&format);
        m_controller->PushDisplayParameters();
        hr = m_controller->RunGraph();
        // A graph that was set up but does not run leaves the flag false, so the next call tears
        // it down and builds it again instead of returning early.
        m_previewRunning = SUCCEEDED(hr);
        return hr;
    }
    m_controller->StopGraph();
    m_controller->TearDownPreview();
    ShowMessageByID(3258, MB_OK | MB_ICONWARNING);
    return hr;
}

// Takes down whichever graph m_previewRunning names and clears both flags even on failure. It does
// not finish a take or add its split files; StopRecordingEx does that.
HRESULT CCaptureEngine::StopCapture() {
    if (!m_controller)
        return E_FAIL;
    HRESULT hr = m_controller->StopGraph();
    if (SUCCEEDED(hr))
        hr = m_previewRunning ? m_controller->TearDownPreview() : m_controller->TearDownRecordGraph();
    m_previewRunning = m_recording = false;
    return hr;
}

int CCaptureEngine::CanRecord() {
    return m_controller ? m_controller->CanRecord() : 0;
}

int CCaptureEngine::IsPreviewRunning() {
    return m_controller ? m_controller->IsPreviewRunning() : 0;
}

// Builds the names for picture and sound from m_fileName without changing it; either pointer may
// be null. An unknown subtype keeps the extension m_fileName already has.
void CCaptureEngine::BuildCaptureFileName(CString* out, CString* outAudio) {
    CString name = m_fileName;
    GUID subtype = GUID_NULL;
    if (m_controller)
        m_controller->GetRecordSubtype(&subtype);
    const char* extension = nullptr;
    if (subtype == kAviSubtype)
        extension = ".AVI";
    else if (subtype == MEDIASUBTYPE_MPEG2_VIDEO)
        extension = ".MPG";
    else if (subtype == kJpegFrameSubtype)
        extension = ".WOXV";
    // Checked after the subtype, so a current channel entry with bit 0x80000 turns any of the
    // extensions above into ".MPA".
    if (m_store)
        if (AnalogChannelEntry* e = m_store->GetCurrentEntry(); e && (e->flags & 0x80000))
            extension = ".MPA";
    PathParts p = Split(name);
    if (extension)
        p.extension = extension;
    name = (p.folder + p.name + p.extension).c_str();
    if (out)
        *out = name;
    if (outAudio)
        *outAudio = (p.folder + p.name + ".WAV").c_str();
}

// Takes the preview down, settles preset, name and folder, then builds and runs the record graph.
// The exits after the name question and after a failed graph start the preview again.
HRESULT CCaptureEngine::StartRecording(DWORD flags) {
    if (m_recording || !m_controller)
        return E_FAIL;
    m_controller->StopGraph();
    m_controller->TearDownPreview();
    m_previewRunning = false;
    // Remembered for StopRecordingEx, which shows no inserted-frames warning for a take that was
    // already set when recording began.
    m_takeWasPrepared = m_currentTake != nullptr;
    // Comes before the naming, because the extension follows the record subtype the controller
    // reports, and switching the preset afterwards could change that.
    if (flags & kRecordWithPreset)
        EnterRecordPreset();
    // The previous name supplies folder and extension, so a new take lands beside the last one
    // under a new stamp.
    m_fileName = MakeCaptureFileName(m_fileName, true, true);
    CString built, wave;
    BuildCaptureFileName(&built, &wave);
    char folder[MAX_PATH] = "";
    EnsureFolderOfFile(built, folder);
    m_freeBytes = GetDiskFreeBytes(folder);
    if (CoreFileExists(built)) {
        CString format, question;
        format.LoadString(1642);
        question.Format(format, static_cast<const char*>(built));
        // Declining the question and failing to delete the old file end the same way: the preview
        // returns and no take is made.
        if (ShowMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES || !CoreFileDelete(built, 1)) {
            StartPreview(kPreviewMode);
            return E_FAIL;
        }
    }
    // StopRecordingEx leaves the finished take in m_recordItem, so its reference is given up here,
    // when the next one needs the place.
    if (m_recordItem)
        m_recordItem->Release();
    m_recordItem = CreateRecordItem();
    if (!m_recordItem)
        return E_FAIL;
    RecordItemBaseInfo* info = nullptr;
    m_recordItem->GetBaseInfoPtr(&info);
    CopyText(info->basePath, sizeof info->basePath, built);
    info->freeBytes = static_cast<uint64_t>(m_freeBytes);
    info->flags = flags;
    m_recordFlags = flags;
    SaveSettings(m_section);
    const HRESULT hr = m_controller->BuildRecordGraph(m_recordItem);
    // Build and run must both succeed before the flag is set and the take is added, so a failed
    // start leaves no entry among the takes.
    if (SUCCEEDED(hr) && SUCCEEDED(m_controller->RunGraph())) {
        m_recording = true;
        m_recordItem->AddPhysFile(built, 0);
        AddTake(m_recordItem);
        char clock[16];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
        GlobalLogPrintf(1, "********* Capture Start (%s) - should start @ (%s) \n", clock, "--:--:--");
        return S_OK;
    }
    m_controller->TearDownRecordGraph();
    // Both flags must be down before StartPreview, which would otherwise return without building
    // the preview.
    m_previewRunning = m_recording = false;
    StartPreview(kPreviewMode);
    ShowMessageByID(3258, MB_OK | MB_ICONWARNING);
    m_recordItem->Release();
    m_recordItem = nullptr;
    return E_FAIL;
}

// True above one percent, in whole numbers to avoid rounding: of 1000 pictures 10 inserted do not
// warn, 11 do.
bool InsertedFramesWarrantWarning(int64_t inserted, int64_t total) {
    return inserted > 0 && total > 0 && inserted * 100 > total;
}

// Inserted pictures per second of the take, whose length is total / frameRate: 50 of 1500 at 25
// fps is 60 seconds and about 0.83 per second. A zero total or rate gives 0 instead of a division
// by zero.
double InsertedFramesRate(int64_t inserted, int64_t total, double frameRate) {
    return total > 0 && frameRate > 0 ? double(inserted) * frameRate / double(total) : 0.0;
}

namespace {

// The take's pictures so far (the statistics record's 64-bit value at byte 16) and those the
// capture proxy doubled to fill the device's gaps.
void ReadTakeFrameFigures(CDirectShowController* controller, int64_t* inserted, int64_t* total) {
    *inserted = *total = 0;
    CaptureProgress progress{};
    // The 64-bit count spans two entries, so its bytes are copied instead of being read through a
    // cast pointer. If the statistics fail, the total stays 0 and no warning follows.
    if (SUCCEEDED(controller->GetVideoStatistics(&progress)))
        std::memcpy(total, &progress.values[4], 8);
    IWOXVideoExport* exporter = controller->Exporter();
    IWOXCaptureVideoExportProxy* proxy = nullptr;
    if (exporter &&
        SUCCEEDED(
            exporter->QueryInterface(IID_IWOXCaptureVideoExportProxy, reinterpret_cast<void**>(&proxy))) &&
        proxy) {
        // The doubled count is read from the concrete class, not through the interface. With
        // another implementation the inserted count stays 0, and the proxy is released either way.
        if (auto* own = dynamic_cast<CExportCaptureProxy*>(proxy))
            *inserted = std::max<int64_t>(0, own->GetStatistics().doubled);
        proxy->Release();
    }
}

void LogCaptureLine(const char* what) {
    char clock[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    GlobalLogPrintf(1, "********* Capture %s (%s) - should start @ (%s) \n", what, clock, "--:--:--");
}

} // namespace

HRESULT CCaptureEngine::DiscardRecording() {
    if (!m_controller)
        return S_OK;
    m_controller->StopGraph();
    m_recording = false;
    // The name is fetched and copied while the record graph still exists; the deletions below need
    // it after the teardown.
    const CString file = m_controller->GetOutputFileName();
    m_controller->FinishRecording();
    // The graph has to be gone before the deletions, since Windows refuses to delete a file that a
    // writer holds open without sharing deletion.
    m_controller->TearDownRecordGraph();
    if (m_recordItem && !file.IsEmpty()) {
        CoreFileDelete(file, 0);
        for (int n = 0; n < 20; ++n) {
            char lettered[MAX_PATH];
            // Starts from the plain name each time, because the suffix is written into the buffer
            // and would otherwise pile up.
            CopyText(lettered, sizeof lettered, file);
            if (AppendLetterSuffix(lettered, sizeof lettered, n))
                CoreFileDelete(lettered, 0);
        }
        RecordItemBaseInfo* info = nullptr;
        m_recordItem->GetBaseInfoPtr(&info);
        if (info && info->secondPath[0]) {
            CoreFileDelete(info->secondPath, 0);
            char peaks[MAX_PATH];
            CopyText(peaks, sizeof peaks, info->secondPath);
            // Cuts the extension only if no '/' follows the dot, so that a dot in a folder before
            // a '/' is left alone.
            if (char* dot = std::strrchr(peaks, '.'); dot && !std::strchr(dot, '/'))
                *dot = 0;
            // ".H0" and its closing zero need four bytes, which must fit behind the shortened
            // path.
            if (std::strlen(peaks) + 4 < sizeof peaks) {
                std::strcat(peaks, ".H0");
                CoreFileDelete(peaks, 0);
            }
        }
        // Needs the item alive, so the engine's own reference is released only afterwards.
        RemoveItemWithFiles(m_recordItem);
        m_recordItem->Release();
        m_recordItem = nullptr;
    }
    StartPreview(kPreviewMode);
    return S_OK;
}

// Keeps the take: reads its figures, ends the file, adds the split files, then warns and goes back
// to the preview if asked. Without a running recording it does nothing and returns S_OK.
HRESULT CCaptureEngine::StopRecordingEx(BOOL restartPreview) {
    if (!m_controller || !m_recording)
        return S_OK;
    int64_t inserted = 0, total = 0;
    // Read first, while the graph still runs, because statistics and exporter are asked of the
    // controller before anything is torn down.
    ReadTakeFrameFigures(m_controller, &inserted, &total);
    m_controller->StopGraph();
    m_controller->FinishRecording();
    m_recording = false;
    uint32_t split = 0;
    m_controller->GetSplitFileCount(&split);
    // StartRecording already added the first file, so counting begins at 1: a split count of 3
    // adds files 1 and 2. Numbers without an existing file are passed over.
    for (uint32_t i = 1; i < split; ++i) {
        CString name;
        if (SUCCEEDED(m_controller->GetRecordFileName(static_cast<int>(i), &name)) && CoreFileExists(name))
            m_recordItem->AddPhysFile(name, 0);
    }
    m_controller->TearDownRecordGraph();
    if (InsertedFramesWarrantWarning(inserted, total) && !m_suppressInsertedWarning && !m_takeWasPrepared) {
        // 25 fps stands in when the controller knows no record rate; otherwise the rate shown in
        // the message would be 0.
        const double rate = m_controller->RecordFrameRate() > 0 ? m_controller->RecordFrameRate() : 25.0;
        CFlexReq req(AfxGetMainWnd(), 1);
        req.SetButtonTextID(0, 2719);
        req.SetCheckMode(2, "SHOW_CAPTURE_MANY_INSERTED_FRAMES");
        req.SetFlags(8192);
        req.SetTextID(3328, InsertedFramesRate(inserted, total, rate));
        req.DoModal();
    }
    if (m_currentTake || m_recordItem)
        LogCaptureLine("Stop");
    // Must come before the preview starts, because SwitchPreset tears the preview down and would
    // take the new one with it.
    if (m_recordFlags & kRecordWithPreset)
        LeaveRecordPreset();
    if (restartPreview)
        StartPreview(kPreviewMode);
    return S_OK;
}

int CCaptureEngine::SelectRecordPreset() {
    return m_controller ? SwitchPreset(m_recordPreset) : -1;
}

// Stops graph and preview before the change and does not restart them; that is left to the caller.
// Returns the preset the controller reports afterwards, which may differ from the one asked for,
// or -1.
int CCaptureEngine::SwitchPreset(int preset) {
    if (!m_controller)
        return -1;
    m_controller->StopGraph();
    m_controller->TearDownPreview();
    m_previewRunning = m_recording = false;
    m_controller->SelectPresetAndApply(preset);
    int current = -1;
    if (m_controller->GetCurrentPreset(&current) != S_OK)
        current = -1;
    m_currentPreset = current;
    return current;
}

// Remembers the current preset for LeaveRecordPreset and moves to the record preset unless the
// current one is already of kind 1024. The calls must be paired: a second call in between would
// overwrite the remembered number.
void CCaptureEngine::EnterRecordPreset() {
    m_rememberedPreset = m_currentPreset;
    if (m_controller && m_controller->GetPresetKindAt(m_currentPreset) != 1024)
        m_currentPreset = m_recordPreset;
    SwitchPreset(m_currentPreset);
}

void CCaptureEngine::LeaveRecordPreset() {
    m_currentPreset = m_rememberedPreset;
    SwitchPreset(m_currentPreset);
}

// A missing key keeps the value the shared record already has, whereas the engine's own fields
// fall back to fixed defaults. With a controller present the values also go to the device, and
// LoadTunerSettings stops a running preview.
void CCaptureEngine::LoadSettings(const char* section) {
    const char* sec = section && *section ? section : m_section;
    TSettings& s = g_captureSettings;
    CopyText(s.videoDriver, sizeof s.videoDriver, Str(sec, "VideoDriver", s.videoDriver));
    CopyText(s.audioDriver, sizeof s.audioDriver, Str(sec, "AudioDriver", s.audioDriver));
    CopyText(s.deviceDescription, sizeof s.deviceDescription, Str(sec, "DeviceDescription", s.deviceDescription));
    CopyText(s.tvInputLine, sizeof s.tvInputLine, Str(sec, "TVInputLine", s.tvInputLine));
    s.x = CAppServices::ReadSettingInt(sec, "X", s.x);
    s.y = CAppServices::ReadSettingInt(sec, "Y", s.y);
    const CString rate = Str(sec, "FRAMERATE", "");
    // Stored as text by SaveSettings. A missing key reads as empty text and sets the rate to 0
    // instead of keeping the old one.
    s.frameRate = std::atof(rate);
    s.quality = m_quality = CAppServices::ReadSettingInt(sec, "QUALITY", s.quality);
    s.timeLimit = CAppServices::ReadSettingInt(sec, "TIMELIMIT", s.timeLimit);
    s.flags = CAppServices::ReadSettingInt(sec, "FLAGS", s.flags);
    if (s.flags == -65536)
        s.flags = 4;
    m_currentPreset = CAppServices::ReadSettingInt(sec, "CurrentPreset", -1);
    m_videoInput = static_cast<int16_t>(CAppServices::ReadSettingInt(sec, "VideoInput", 1));
    m_audioInput = static_cast<int16_t>(CAppServices::ReadSettingInt(sec, "AudioInput", 4097));
    // The default -1 becomes 255 in the byte; SaveSettings writes 255 back as -1, so the value
    // survives a round trip.
    m_playVolume = static_cast<uint8_t>(CAppServices::ReadSettingInt(sec, "PlayVolume", -1));
    m_recordVolume = static_cast<uint8_t>(CAppServices::ReadSettingInt(sec, "RecVolume", 85));
    m_manualSoundMix = static_cast<uint8_t>(CAppServices::ReadSettingInt(sec, "ManualSoundMix", 0));
    m_jitterCorrection = CAppServices::ReadSettingInt(sec, "JitterCorrection", 3);
    LoadTunerSettings(sec);
    if (m_controller)
        m_controller->SetVideoStandard(CAppServices::ReadSettingIntAsText(sec, "AnalogVideoStandard", 0));
}

void CCaptureEngine::LoadTunerSettings(const char* section) {
    const char* sec = section && *section ? section : m_section;
    g_captureSettings.antiInterlace = CAppServices::ReadSettingInt(sec, "AntiInterLace", 1);
    if (!m_controller)
        return;
    int32_t country = 0;
    DetectVideoStandardFromCountry(nullptr, &country, nullptr);
    // The stored code wins, then the country detected from the system, and 49 if the detection
    // gives 0.
    const long code = CAppServices::ReadSettingInt(sec, "TunerCountryCode", country ? country : 49);
    const long space = CAppServices::ReadSettingInt(sec, "TunerTuningSpace", 0);
    const long input = CAppServices::ReadSettingInt(sec, "TunerInputType", 1);
    const long channel = CAppServices::ReadSettingInt(sec, "TunerChannel", 0);
    // Zero counts as "not set" in these four tests, so the device keeps its own value instead of
    // being sent a 0.
    if (code)
        m_controller->SetTunerCountryCode(code);
    if (space)
        m_controller->SetTuningSpace(space);
    if (input)
        m_controller->SetTunerInputType(input);
    if (channel)
        m_controller->SetTunerChannel(channel);
    // The preview is down after this whichever values were set, so a caller that wants a picture
    // must call StartPreview again.
    m_controller->StopGraph();
    m_controller->TearDownPreview();
    m_previewRunning = m_recording = false;
}

// Writes the shared record and the engine's fields to the section, or to m_section when the name
// is null or empty. The tuner values and the video standard are read from the controller at this
// moment.
void CCaptureEngine::SaveSettings(const char* section) {
    const char* sec = section && *section ? section : m_section;
    const TSettings& s = g_captureSettings;
    CAppServices::WriteSettingString(sec, "VideoDriver", s.videoDriver);
    CAppServices::WriteSettingString(sec, "AudioDriver", s.audioDriver);
    CAppServices::WriteSettingString(sec, "DeviceDescription", s.deviceDescription);
    CAppServices::WriteSettingString(sec, "TVInputLine", s.tvInputLine);
    CAppServices::WriteSettingInt(sec, "X", s.x);
    CAppServices::WriteSettingInt(sec, "Y", s.y);
    char rate[64];
    // Ten decimals keep fractional rates apart: 30000/1001 is stored as 29.9700299700.
    std::snprintf(rate, sizeof rate, "%2.10f", s.frameRate);
    CAppServices::WriteSettingString(sec, "FRAMERATE", rate);
    CAppServices::WriteSettingInt(sec, "QUALITY", s.quality);
    CAppServices::WriteSettingInt(sec, "TIMELIMIT", s.timeLimit);
    CAppServices::WriteSettingInt(sec, "FLAGS", s.flags);
    CAppServices::DoWriteSettingInt(sec, "AnalogVideoStandard",
                                    m_controller ? static_cast<int>(m_controller->GetAnalogVideoStandard()) : 0);
    CAppServices::WriteSettingInt(sec, "CurrentPreset", m_currentPreset);
    CAppServices::WriteSettingInt(sec, "PlayVolume", m_playVolume == 255 ? -1 : m_playVolume);
    CAppServices::WriteSettingInt(sec, "RecVolume", m_recordVolume);
    // An input of 0 is not written, so the choice stored earlier stays; the same holds for the
    // audio input below.
    if (m_videoInput)
        CAppServices::WriteSettingInt(sec, "VideoInput", m_videoInput);
    if (m_audioInput)
        CAppServices::WriteSettingInt(sec, "AudioInput", m_audioInput);
    CAppServices::WriteSettingInt(sec, "ManualSoundMix", m_manualSoundMix);
    if (m_controller)
        CAppServices::WriteSettingInt(sec, "JitterCorrection", m_jitterCorrection);
    SaveTunerSettings(sec);
}

void CCaptureEngine::SaveTunerSettings(const char* section) {
    const char* sec = section && *section ? section : m_section;
    CAppServices::WriteSettingInt(sec, "AntiInterLace", g_captureSettings.antiInterlace);
    if (!m_controller)
        return;
    long value = 0;
    // A channel of 0 is not stored, matching LoadTunerSettings, which ignores 0. The variable is
    // reused, so each write depends on its own query succeeding; otherwise the previous value
    // would land under the wrong key.
    if (SUCCEEDED(m_controller->GetTVChannel(&value)) && value != 0)
        CAppServices::WriteSettingInt(sec, "TunerChannel", static_cast<int>(value));
    if (SUCCEEDED(m_controller->GetTunerCountryCode(&value)))
        CAppServices::WriteSettingInt(sec, "TunerCountryCode", static_cast<int>(value));
    if (SUCCEEDED(m_controller->GetTuningSpace(&value)))
        CAppServices::WriteSettingInt(sec, "TunerTuningSpace", static_cast<int>(value));
    if (SUCCEEDED(m_controller->GetTunerInputType(&value)))
        CAppServices::WriteSettingInt(sec, "TunerInputType", static_cast<int>(value));
}

// Replaces the whole shared record and stores it; a null record stores the present one. Nothing is
// sent to the device here.
void CCaptureEngine::ApplyDeviceSettings(const TSettings* record, const char* section) {
    if (record)
        g_captureSettings = *record;
    SaveSettings(section);
}

int CCaptureEngine::SelectCompositeInput(int pin) {
    if (!m_controller)
        return 0;
    // With the flag down, the next StartPreview builds the graph for the new input instead of
    // returning early.
    m_previewRunning = false;
    m_controller->SetAudioSource(PHYSCONN_AUDIO_LINE);
    // Composite video carries no sound, so the line input goes with it. Both choices are kept for
    // SaveSettings and for the next OpenDevice.
    m_audioInput = PHYSCONN_AUDIO_LINE;
    m_videoInput = PHYSCONN_VIDEO_COMPOSITE;
    return m_controller->SetVideoSource(PHYSCONN_VIDEO_COMPOSITE, pin);
}

// Works like SelectCompositeInput, with the S-Video connector and the same line sound.
int CCaptureEngine::SelectSVideoInput(int pin) {
    if (!m_controller)
        return 0;
    m_previewRunning = false;
    m_controller->SetAudioSource(PHYSCONN_AUDIO_LINE);
    m_audioInput = PHYSCONN_AUDIO_LINE;
    m_videoInput = PHYSCONN_VIDEO_SVIDEO;
    return m_controller->SetVideoSource(PHYSCONN_VIDEO_SVIDEO, pin);
}

int CCaptureEngine::SelectTunerInput() {
    if (!m_controller)
        return 0;
    if (m_previewRunning)
        return 1;
    m_previewRunning = true;
    m_controller->SetAudioSource(PHYSCONN_AUDIO_TUNER);
    return m_controller->SetVideoSource(PHYSCONN_VIDEO_TUNER, 0);
}

// A positive result is the channel, a negative one the connector in use instead of the tuner:
// composite, connector 2, gives -2. Without a controller the result is 0.
long CCaptureEngine::GetTunerChannel() {
    if (!m_controller)
        return 0;
    const long source = m_controller->GetCurrentVideoSource();
    if (source != PHYSCONN_VIDEO_TUNER)
        return -source;
    long channel = 0;
    m_controller->GetTVChannel(&channel);
    return channel;
}

int CCaptureEngine::CountCompositeInputs() {
    return m_controller ? m_controller->CountCrossbarInputs(PHYSCONN_VIDEO_COMPOSITE) : 0;
}

int CCaptureEngine::CountSVideoInputs() {
    return m_controller ? m_controller->CountCrossbarInputs(PHYSCONN_VIDEO_SVIDEO) : 0;
}

int CCaptureEngine::TunerChannelUp() {
    return m_controller ? m_controller->ChannelUp() : 0;
}

int CCaptureEngine::TunerChannelDown() {
    return m_controller ? m_controller->ChannelDown() : 0;
}

CString CCaptureEngine::GetInputDescription() {
    CString text;
    if (!m_controller)
        return text;
    const long source = m_controller->GetCurrentVideoSource();
    if (source == PHYSCONN_VIDEO_TUNER) {
        CString tv;
        tv.LoadString(2774);
        long channel = 0;
        m_controller->GetTVChannel(&channel);
        text.Format("%s %ld", static_cast<const char*>(tv), channel);
    } else if (source == PHYSCONN_VIDEO_COMPOSITE) {
        text.LoadString(2772);
    } else if (source == PHYSCONN_VIDEO_SVIDEO) {
        text.LoadString(2773);
    }
    return text;
}

// Judges by the kind of digital stream, 1 to 3, not by a TV tuner interface; IsAnalogCapture
// reports the latter. A failed query leaves the kind at 0 and so gives FALSE.
BOOL CCaptureEngine::HasTuner() {
    if (!m_controller)
        return FALSE;
    int32_t kind = 0;
    m_controller->GetDigitalStreamInfo(&kind);
    return kind >= 1 && kind <= 3 ? TRUE : FALSE;
}

int CCaptureEngine::IsAnalogCapture(BOOL* hasTvTuner) {
    if (!m_controller)
        return 0;
    if (hasTvTuner) {
        // The tuner comes with a reference that must be released here. Without a controller
        // hasTvTuner is not written, so callers should set it beforehand.
        IAMTVTuner* tuner = m_controller->GetTvTuner();
        *hasTvTuner = tuner ? TRUE : FALSE;
        if (tuner)
            tuner->Release();
    }
    return m_controller->IsAnalogDevice();
}

BOOL CCaptureEngine::GetTunerCountryName(char* out) {
    if (!m_controller || !out)
        return FALSE;
    long code = 0;
    int32_t record[1] = {0};
    // The device's own country code is tried first; if it is missing, 0 or has no name, the
    // detected country fills the buffer instead. The caller must provide room for the name.
    if (SUCCEEDED(m_controller->GetTunerCountryCode(&code)) && code) {
        record[0] = static_cast<int32_t>(code);
        if (GetCountryNameForCode(record, out))
            return TRUE;
    }
    DetectVideoStandardFromCountry(nullptr, nullptr, out);
    return TRUE;
}

// Without the program's volume path and the device mixer (the sound path is not set up by the
// engine yet), the state is kept for the mixer the device will have.
int CCaptureEngine::SetMute(int state) {
    m_muteState = state ? 1 : 0;
    return 1;
}

CString CCaptureEngine::GetCaptureInfoText() {
    CString text;
    if (!m_controller)
        return text;
    // The quality is handed over before the data rate is estimated, so that the estimate is asked
    // for under the engine's present setting. A rate of 0 gives an empty text.
    m_controller->SetQuality(m_quality);
    const int32_t rate = m_controller->GetEstimatedDataRate();
    if (rate != 0) {
        int32_t width = 0, height = 0;
        double fps = 0;
        m_controller->GetFrameSize(&width, &height, &fps);
        CString unit;
        unit.LoadString(3260);
        text.Format("%ix%i, %.2f fps, %i%s", width, height, fps, rate, static_cast<const char*>(unit));
    }
    return text;
}

// Saves one picture as a ".jpg" under a stamped name and adds it as a take. The path replaces
// m_fileName, so later recordings go to that folder too.
HRESULT CCaptureEngine::TakeSnapshot(const char* path) {
    if (!m_controller)
        return E_FAIL;
    // Held until the method returns, including while a failure message is open, so a second
    // snapshot waits that long.
    std::lock_guard<std::mutex> hold(CaptureSnapshotLock());
    m_fileName = path ? path : "";
    PathParts p = Split(MakeCaptureFileName(m_fileName, true, true));
    const std::string picture = p.folder + p.name + ".jpg";
    if (FAILED(m_controller->TakeSnapshot(picture.c_str(), 5000))) {
        m_recording = false;
        ShowMessageByID(3521, MB_OK | MB_ICONWARNING);
        return E_FAIL;
    }
    if (ProgramOptionWord & PROGRAM_OPTION_SNAPSHOT_CLICK)
        PlayClickSound();
    if (CoreFileExists(picture.c_str())) {
        if (RecordItem* take = CreateRecordItem()) {
            RecordItemBaseInfo* info = nullptr;
            take->GetBaseInfoPtr(&info);
            CopyText(info->basePath, sizeof info->basePath, picture.c_str());
            info->freeBytes = static_cast<uint64_t>(GetDiskFreeBytes(p.folder.c_str()));
            take->AddPhysFile(picture.c_str(), 0);
            AddTake(take);
            // Gives up the creating reference; unlike in StartRecording, the engine does not keep
            // this take.
            take->Release();
        }
    }
    // The picture now occupies the stamped name, so a fresh one is prepared. Folder and extension
    // come from m_fileName, not from the ".jpg" name.
    m_fileName = MakeCaptureFileName(m_fileName, true, true);
    return S_OK;
}

// TakeSnapshot locks this mutex itself and it is not recursive, so a thread already holding it
// must not call TakeSnapshot.
std::mutex& CaptureSnapshotLock() {
    return g_snapshotLock;
}

void PlayCaptureClickSound() {
    char path[MAX_PATH] = "";
    GetProgramFolderPath(path, "Default", "click.wav", false);
    // SND_NODEFAULT keeps a missing file silent instead of playing the system's default sound, and
    // SND_ASYNC returns at once.
    PlaySoundA(path, nullptr, SND_ASYNC | SND_NODEFAULT | SND_FILENAME);
    char fonts[MAX_PATH] = "";
    if (SHGetSpecialFolderPathA(nullptr, fonts, CSIDL_FONTS, FALSE)) {
        std::string system = fonts;
        // Final separators go first, or the cut would remove just the separator and not the last
        // folder: "C:\Windows\Fonts" leads to "C:\Windows\Media\click.wav".
        while (!system.empty() && (system.back() == '\\' || system.back() == '/'))
            system.pop_back();
        const size_t cut = system.find_last_of("/\\");
        if (cut != std::string::npos) {
            system = system.substr(0, cut) + "\\Media\\click.wav";
            PlaySoundA(system.c_str(), nullptr, SND_ASYNC | SND_NODEFAULT | SND_FILENAME);
        }
    }
}
