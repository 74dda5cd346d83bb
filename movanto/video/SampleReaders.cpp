#include "video/SampleReaders.h"

#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "Formate/import/ImportController.h"
#include "Formate/import/ReaderPool.h"
#include "frames/MediaSubtypes.h"
#include "audio/samples/SaveSampleBase.h"
#include "model/MediaVideoInfo.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/TrackViews.h"
#include "model/records/SampleInfo.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "model/VipTime.h"
#include "video/VideoModeInterfaces.h"
#include "video/VideoOutput.h"

#include <dshow.h>
#include <vfw.h>

#include <cstdio>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

#define IDS_INSTALL_NAMED_CODEC 9018
#define IDS_INSTALL_CODEC_FOR_FORMAT 9019

struct CodecRow {
    const char* code;
    const char* name;
};
const CodecRow kCodecs[] = {
    {"DIVX", "DivX"},
    {"DX50", "DivX"},
    {"DIV3", "DivX"},
    {"DIV4", "DivX"},
    {"XVID", "XVID"},
    {"IV30", "Ligos Indeo"},
    {"IV40", "Ligos Indeo"},
    {"IV50", "Ligos Indeo"},
    {"MPG4", "Microsoft MPEG-4"},
    {"MP42", "Microsoft MPEG-4"},
    {"MP43", "Microsoft MPEG-4"},
    {"HFYU", "HuffYUV"},
    {"CVID", "Cinepak"},
};

struct ConditionRow {
    uint32_t code;
    const char* trace;
};
const ConditionRow kConditions[] = {
    {READER_CONDITION_NO_AVI_FILE, "AVI Reader: no Avi File"},
    {READER_CONDITION_NO_VIDEO_STREAM_HEADER, "AVI Reader: no video stream header"},
    {READER_CONDITION_NO_VIDEO_FORMAT_HEADER, "AVI Reader: no video format header"},
    {READER_CONDITION_NO_AUDIO_STREAM_HEADER, "AVI Reader: no audio stream header"},
    {READER_CONDITION_NO_AUDIO_FORMAT_HEADER, "AVI Reader: no audio format header"},
    {READER_CONDITION_NO_INDEX, "AVI Reader: no Index"},
};

constexpr int32_t kConditionSeverity = 5;

std::atomic<TModuleReaderSource> g_moduleReaders{nullptr};
std::atomic<uint32_t> g_resolutionFlags{1};

// 6 when a hardware reader could read the file (a picture of 720 lines or more), else 2.
uint32_t ModuleRequestFlags(const char* path) {
    bool possible = false;
    return IsHardwareReaderPossibleForFile(path, &possible) && possible ? 6u : 2u;
}

IWOXVideoStream* StreamOfPlugIn(IWOXVideoImportPlugIn* plugIn) {
    if (!plugIn)
        return nullptr;
    IWOXVideoStream* stream = nullptr;
    if (FAILED(plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream))))
        stream = nullptr;
    plugIn->Release();
    return stream;
}

// The registered source, else the file-import controller's reader of the module.
IWOXVideoStream* ModuleReader(const GUID& module, const char* path) {
    const uint32_t flags = ModuleRequestFlags(path);
    if (const TModuleReaderSource source = g_moduleReaders.load())
        return source(module, flags);
    CFileImportController* controller = GetImportController();
    if (!controller)
        return nullptr;
    IWOXVideoImportPlugIn* plugIn = nullptr;
    if (FAILED(controller->GetReaderForModule(module, &plugIn, flags)))
        return nullptr;
    return StreamOfPlugIn(plugIn);
}

// A "%s" text of the string table with one argument.
std::string Format(UINT id, const char* fallback, const std::string& argument) {
    const char* pattern = LoadResStringDefault(id, fallback);
    const int n = std::snprintf(nullptr, 0, pattern, argument.c_str());
    if (n <= 0)
        return pattern;
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, argument.c_str());
    out.resize(size_t(n));
    return out;
}

// Printable four-character code (bytes in memory order; others shown as '?').
std::string CodeText(const char code[4]) {
    std::string text(code, 4);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '?';
    return text;
}

void ReportConditions(IWOXVideoStream* reader, std::string* message) {
    IWOXStatus* status = nullptr;
    if (FAILED(reader->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) || !status)
        return;
    char code[4] = {};
    int64_t size = sizeof code;
    if (message && SUCCEEDED(status->GetStatus(code, &size, READER_CONDITION_MISSING_CODEC)) && size == 4)
        *message = MissingCodecMessage(code);
    for (const ConditionRow& row : kConditions) {
        uint8_t answer[16] = {};
        int64_t answerSize = sizeof answer;
        if (SUCCEEDED(status->GetStatus(answer, &answerSize, row.code)))
            GlobalLogPrintf(kConditionSeverity, "%s", row.trace);
    }
    status->Release();
}

} // namespace

const char* CodecNameOf(const char code[4]) {
    if (!code)
        return nullptr;
    for (const CodecRow& row : kCodecs)
        if (std::memcmp(row.code, code, 4) == 0)
            return row.name;
    return nullptr;
}

std::string MissingCodecMessage(const char code[4]) {
    static const char kZero[4] = {};
    const char* c = code ? code : kZero;
    if (const char* name = CodecNameOf(c))
        return Format(IDS_INSTALL_NAMED_CODEC, "\n\nInstallez s'il vous plaît le codec suivant : %s", name);
    return Format(IDS_INSTALL_CODEC_FOR_FORMAT,
                  "\n\nInstallez s'il vous plaît un codec capable de décoder le format '%s'.", CodeText(c));
}

HRESULT OpenReaderWithDiagnostics(IWOXVideoStream* reader, ReaderDescription** description, const char* path,
                                  const GUID& subtype, uint32_t initFlags, const ProjektInfo* arrangement,
                                  std::string* message) {
    if (!reader || !description)
        return E_POINTER;
    ApplyReaderStatus(reader, arrangement, *description);
    if (arrangement && (arrangement->pi_Flags & PI_FLAG_READER_INIT_40000))
        initFlags |= READER_INIT_FLAG_40000;
    const HRESULT hr = reader->InitVideoStream(path, subtype, initFlags);
    if (FAILED(hr))
        ReportConditions(reader, message);
    return hr;
}

HRESULT OpenSampleReader(ProjektInfo* project, const char* path, const GUID& subtype, uint32_t requestFlags,
                         const ProjektInfo* arrangement, std::string* message) {
    if (!project)
        return E_POINTER;
    return OpenReaderWithDiagnostics(project->pi_VideoReader, &project->pi_ReaderDescription, path, subtype,
                                     requestFlags, arrangement, message);
}

bool OpenSampleReaderStream(const ProjektInfo* arrangement, ProjektInfo* project, const char* path,
                            uint32_t requestFlags, const GUID& subtype, std::string* message) {
    if (!project || !project->pi_VideoReader)
        return false;
    IWOXVideoStream* reader = project->pi_VideoReader;
    if (FAILED(OpenSampleReader(project, path, subtype, requestFlags, arrangement, message)))
        return false;
    if (FAILED(reader->BeginFrameRead(0, 0, 0))) {
        reader->CloseVideoStream();
        return false;
    }
    VideoStreamInfo info{};
    info.vsi_Size = sizeof info;
    if (FAILED(reader->GetStreamInfo(&info))) {
        reader->EndFrameRead();
        reader->CloseVideoStream();
        return false;
    }
    if (!project->pi_VideoDrawHandle)
        project->pi_VideoDrawHandle = DrawDibOpen();
    return true;
}

void CloseSampleDrawDib(ProjektInfo* project) {
    if (!project)
        return;
    if (project->pi_VideoReader)
        project->pi_VideoReader->EndFrameRead();
    if (project->pi_VideoDrawHandle) {
        DrawDibClose(static_cast<HDRAWDIB>(project->pi_VideoDrawHandle));
        project->pi_VideoDrawHandle = nullptr;
    }
}

void ReleaseSampleReader(ProjektInfo* project) {
    if (!project || !project->pi_VideoReader)
        return;
    CloseSampleDrawDib(project);
    project->pi_VideoReader->EndFrameRead();
    project->pi_VideoReader->CloseVideoStream();
    project->pi_VideoReader->Release();
    project->pi_VideoReader = nullptr;
}

IWOXVideoStream* GetReaderOfOpenFile(const char* path) {
    if (!path || !path[0])
        return nullptr;
    ProjektInfo* open = FindProjektForPath(path);
    if (!open || !open->pi_VideoReader)
        return nullptr;
    open->pi_VideoReader->AddRef();
    return open->pi_VideoReader;
}

void SetModuleReaderSource(TModuleReaderSource source) {
    g_moduleReaders.store(source);
}

uint32_t GetReaderResolutionFlags() {
    return g_resolutionFlags.load();
}

void SetReaderResolutionFlags(uint32_t flags) {
    g_resolutionFlags.store(flags);
}

const char* ReaderResolutionName(uint32_t flags) {
    if (flags & 1u)
        return "full";
    if (flags & 2u)
        return "half";
    if (flags & 4u)
        return "quarter";
    if (flags & 8u)
        return "small";
    return "unknown";
}

int32_t OpenSampleVideoReader(const ProjektInfo* arrangement, ProjektInfo* project, const char* path,
                              const GUID& module, int32_t requestFlags, bool useOpenReader) {
    if (!project || !path)
        return 0;
    ReleaseSampleReader(project);
    CloseSampleDrawDib(project);
    IWOXVideoStream* reader = nullptr;
    if (useOpenReader)
        reader = GetReaderOfOpenFile(path);
    if (!reader) {
        // The MPEG module's reader is chosen under the hardware mode of this file.
        std::unique_ptr<CReaderPoolModeGuard> guard;
        if (IsEqualGUID(module, CLSID_WOXMpeg2Reader))
            guard = std::make_unique<CReaderPoolModeGuard>(path, false);
        reader = ModuleReader(module, path);
    }
    if (!reader)
        return 0;
    project->pi_VideoReader = reader;
    const uint32_t flags = requestFlags == -1 ? GetReaderResolutionFlags() : uint32_t(requestFlags);
    if (!OpenSampleReaderStream(arrangement, project, path, flags, MEDIASUBTYPE_RGB24)) {
        reader->Release();
        project->pi_VideoReader = nullptr;
        return 0;
    }
    int64_t end = 0;
    if (SUCCEEDED(reader->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &end)) && end > 0) {
        const double samples = VipMsToSamples(project, double(end));
        if (samples > double(project->pi_Size) && samples < double(INT32_MAX)) {
            // The project and its first sample (which counts the samples of every channel) grow to
            // the stream's end, and the views showing it start again.
            project->pi_Size = int32_t(samples);
            if (SampleInfo* first = modelwalk::FirstTrack(project))
                first->si_Size = int64_t(project->pi_Size) * std::max<int32_t>(first->si_Channels, 1);
            ResetArrangementViews(project);
        }
    }
    FillReaderDescription(&project->pi_ReaderDescription, reader);
    return 1;
}

int32_t ReopenSampleVideoReader(const ProjektInfo* arrangement, ProjektInfo* project, const char* path,
                                uint32_t requestFlags, const GUID& subtype) {
    if (!arrangement || !project || !project->pi_VideoReader || !path)
        return 0;
    IWOXVideoStream* reader = project->pi_VideoReader;
    // The wrapper's own lock first, then the shared one: the order the wrapper takes them in.
    std::recursive_mutex* own = GetWrapperLock(reader);
    std::unique_lock<std::recursive_mutex> wrapper =
        own ? std::unique_lock(*own) : std::unique_lock<std::recursive_mutex>();
    std::lock_guard<std::recursive_mutex> shared(GetSharedReaderLock());
    // The pooled instance is opened again in place: a wrapper whose instance was detached from
    // the pool has none to open until the pool lends it one.
    CloseSampleDrawDib(project);
    reader->CloseVideoStream();
    if (arrangement->pi_Flags & PI_FLAG_REOPEN_0x800)
        requestFlags |= 0x3000u;
    return OpenSampleReaderStream(arrangement, project, path, requestFlags, subtype) ? 1 : 0;
}

int64_t GetMediaFileLength(const char* path, const GUID& module, double* frameRate) {
    if (!path || !path[0])
        return -1;
    IWOXVideoStream* reader = ModuleReader(module, path);
    if (!reader)
        return -1;
    int64_t result = -1;
    if (SUCCEEDED(reader->InitVideoStream(path, MEDIASUBTYPE_RGB24, 0x4000))) {
        VideoStreamInfo info{};
        info.vsi_Size = sizeof info;
        if (frameRate && SUCCEEDED(reader->GetStreamInfo(&info)))
            *frameRate = info.vsi_FrameRate;
        int64_t end = 0;
        if (SUCCEEDED(reader->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &end)))
            result = end;
        reader->CloseVideoStream();
    }
    reader->Release();
    return result;
}

int64_t GetMediaFileLengthInSamples(const char* path, const ProjektInfo* arrangement, const GUID& module) {
    double rate = 0.0;
    const int64_t ms = GetMediaFileLength(path, module, &rate);
    if (ms < 0)
        return -1;
    // The program's default rate without an arrangement.
    const int32_t sampleRate = arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 44100;
    return int64_t(std::llround(MsToSamples(sampleRate, double(ms))));
}

namespace {

// The active display mode answers the asynchronous display and GPU-cache interface.
bool DisplayModeOffersGpu() {
    IUnknown* mode = nullptr;
    if (FAILED(GetActiveVideoMode(&mode)) || !mode)
        return false;
    IUnknown* async = nullptr;
    const bool offers =
        SUCCEEDED(mode->QueryInterface(IID_IWOXVideoModeAsyncDisplay, reinterpret_cast<void**>(&async))) &&
        async;
    if (async)
        async->Release();
    mode->Release();
    return offers;
}

} // namespace

CReaderPoolModeGuard::CReaderPoolModeGuard(const char* path, bool hardwareOff) {
    CFileImportController* controller = GetImportController();
    if (!controller || FAILED(controller->GetControllerFlags(&m_kept)))
        return;
    m_held = true;
    bool possible = false;
    const bool hardware = !hardwareOff && !(m_kept & FIC_HARDWARE_READING_OFF) && path &&
                          IsHardwareReaderPossibleForFile(path, &possible) && possible &&
                          DisplayModeOffersGpu();
    controller->SetControllerFlag(hardware ? FIC_HARDWARE_READING_FORCED : FIC_HARDWARE_READING_OFF, TRUE);
}

CReaderPoolModeGuard::~CReaderPoolModeGuard() {
    CFileImportController* controller = m_held ? GetImportController() : nullptr;
    if (!controller)
        return;
    controller->SetControllerFlag(0xFFFFFFFFu, FALSE);
    if (m_kept)
        controller->SetControllerFlag(m_kept, TRUE);
}

int32_t SwitchVideoReadersGpuCpu(bool toHardware, bool reopenHardwareStreams) {
    const char* direction = toHardware ? "From CPU TO GPU" : "From GPU TO CPU";
    TraceLog("---> GPU/CPU Switch %s before\n", direction);
    CFileImportController* controller = GetImportController();
    if (controller)
        controller->DumpReaderPool();
    if (!controller)
        return 0;
    int32_t result = 1;
    bool reopened = false;
    {
        std::lock_guard<std::recursive_mutex> lock(GetSharedReaderLock());
        controller->ResetPoolNeeds();
        const bool hardwareForbidden =
            (SaveSampleBase.ssb_VideoOptions & VIDEO_OPTION_NO_HARDWARE_READING) != 0;
        for (ProjektInfo* p = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList)
                                         : nullptr;
             p; p = modelwalk::NextProjekt(p)) {
            IWOXVideoStream* reader = p->pi_VideoReader;
            char path[MAX_PATH] = {};
            if (!reader || !GetWaveProjektMediaPath(p, path, sizeof path))
                continue;
            bool possible = false;
            if (IsHardwareReaderPossibleForFile(path, &possible) && possible)
                WantHardwareReader(reader);
            ForgetStreamInfo(reader);
            if (!IsReaderAttached(reader))
                continue;
            const ProjektInfo* arrangement = FindArrangementUsingProjekt(p);
            if (!arrangement)
                arrangement = GetCurrentArrangement();
            VideoStreamInfo info{};
            info.vsi_Size = sizeof info;
            if (!arrangement || FAILED(reader->GetStreamInfo(&info)))
                continue;
            bool compressed = false;
            const bool movie = IsMovieStream(reader, &compressed);
            const bool hardwareStream = info.vsi_FormatCode == VSI_FORMAT_HARDWARE;
            const bool eligible = toHardware ? (movie && compressed && !hardwareForbidden) : hardwareStream;
            if (eligible) {
                const uint32_t flags = toHardware ? (FIC_HARDWARE_READING_OFF | FIC_HARDWARE_READING_FORCED)
                                                  : FIC_HARDWARE_READING_OFF;
                if (controller->SetControllerFlag(flags, TRUE) >= 0 &&
                    (!toHardware || IsHardwareReaderWanted(reader))) {
                    RemoveFromPool(reader);
                    DetachReaderInstance(reader);
                    ReleaseSampleReader(p);
                    OpenSampleVideoReader(arrangement, p, path, CLSID_WOXMpeg2Reader,
                                          int32_t(GetReaderResolutionFlags()), false);
                    reopened = true;
                }
                controller->SetControllerFlag(flags, FALSE);
            } else if (!toHardware && reopenHardwareStreams && hardwareStream) {
                ReopenSampleVideoReader(arrangement, p, path, GetReaderResolutionFlags(), MEDIASUBTYPE_RGB24);
            }
        }
    }
    if (toHardware && !reopened)
        return result;
    controller->ReleasePoolReaders(toHardware, true);
    TraceLog("---> GPU/CPU Switch %s after\n", direction);
    controller->DumpReaderPool();
    return result;
}
