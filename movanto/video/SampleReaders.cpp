/*
 * Opens, reopens, switches and closes the video and audio readers of media projects. A reader is
 * taken from an open project of the same file or from its import module, stored in the project,
 * initialised and set to frame reading; then the project's length and description are brought up
 * to date. Descriptions live in the project and in a file beside the media, and are written when a
 * refill changed them. Reader pointers are counted references, and closing follows the order end
 * reading, close, release. Reopening takes the wrapper's lock before the shared one, an order
 * callers must not reverse.
 */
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
#include "Formate/import/AudioReader.h"
#include "Formate/import/FrameFetch.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "RuViCore/CoreMemory.h"
#include "core/ProgramPaths.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/VipTime.h"
#include "project/MediaTypeDetection.h"
#include "project/VideoDescriptionFile.h"
#include "video/VideoModeInterfaces.h"
#include "video/VideoOutput.h"
#include "video/SampleGeometry.h"
#include "core/ServiceSeams.h"

#include <dshow.h>
#include <vfw.h>

#include <cstdio>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <memory>
#include <new>
#include <vector>

namespace {

#define IDS_INSTALL_NAMED_CODEC 9018
#define IDS_INSTALL_CODEC_FOR_FORMAT 9019

struct CodecRow {
    const char* code;
    const char* name;
};
// Several codes may share one name. The comparison is byte for byte, so a code in other letter
// case is not found and the message shows the code itself.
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
// Asked one after another once an open has failed; the text is logged for those the reader
// confirms.
const ConditionRow kConditions[] = {
    {READER_CONDITION_NO_AVI_FILE, "AVI Reader: no Avi File"},
    {READER_CONDITION_NO_VIDEO_STREAM_HEADER, "AVI Reader: no video stream header"},
    {READER_CONDITION_NO_VIDEO_FORMAT_HEADER, "AVI Reader: no video format header"},
    {READER_CONDITION_NO_AUDIO_STREAM_HEADER, "AVI Reader: no audio stream header"},
    {READER_CONDITION_NO_AUDIO_FORMAT_HEADER, "AVI Reader: no audio format header"},
    {READER_CONDITION_NO_INDEX, "AVI Reader: no Index"},
};

constexpr int32_t kConditionSeverity = 5;
constexpr TMemoryType kTemporaryMemoryType = 12;

// Atomic because they can be set while another thread opens a reader. A null source means the
// import controller supplies the readers.
std::atomic<TModuleReaderSource> g_moduleReaders{nullptr};
std::atomic<uint32_t> g_resolutionFlags{1};

// 6 when a hardware reader could read the file (a picture of 720 lines or more), else 2.
uint32_t ModuleRequestFlags(const char* path) {
    // Both the call and its out value must say yes; a failed check counts as no hardware.
    bool possible = false;
    return IsHardwareReaderPossibleForFile(path, &possible) && possible ? 6u : 2u;
}

// Uses up the plug-in reference it is given, on success and on failure. The stream returned
// carries its own reference, which the caller releases.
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
    // The pointer is loaded once into a local, so a change by another thread cannot turn it null
    // between the test and the call.
    if (const TModuleReaderSource source = g_moduleReaders.load())
        return source(module, flags);
    return ImportControllerModuleReader(module, flags);
}

// A "%s" text of the string table with one argument.
std::string Format(UINT id, const char* fallback, const std::string& argument) {
    // Measures first, then prints into a string of that size; the extra byte is for the terminator
    // and is cut off again. If measuring fails or gives nothing, the raw pattern is returned.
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

// Turns a failed open into something a user or a log can show. A reader without the status
// interface leaves the message as it was.
void ReportConditions(IWOXVideoStream* reader, std::string* message) {
    IWOXStatus* status = nullptr;
    if (FAILED(reader->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) || !status)
        return;
    char code[4] = {};
    int64_t size = sizeof code;
    // The codec question is asked only when the caller wants a message, and an answer of any size
    // but 4 bytes is ignored.
    if (message && SUCCEEDED(status->GetStatus(code, &size, READER_CONDITION_MISSING_CODEC)) && size == 4)
        *message = MissingCodecMessage(code);
    for (const ConditionRow& row : kConditions) {
        uint8_t answer[16] = {};
        int64_t answerSize = sizeof answer;
        // Only the success of the call matters; the bytes answered are not looked at.
        if (SUCCEEDED(status->GetStatus(answer, &answerSize, row.code)))
            GlobalLogPrintf(kConditionSeverity, "%s", row.trace);
    }
    status->Release();
}

// The file's import module: the given one, else the one the import controller names.
GUID ImportModuleOf(const char* path, const GUID* given) {
    // A given module is returned without looking at the file. An empty path or an unrecognised
    // file gives GUID_NULL, which callers treat as unknown.
    if (given)
        return *given;
    GUID module = GUID_NULL;
    if (!path || !path[0])
        return module;
    DWORD info[4] = {};
    // A non-zero return means the type was found. The four DWORDs are 16 bytes, the size of a
    // GUID, and are copied as one.
    if (GetIFITypeAndInfo(path, __FILE__, __LINE__, info) != 0)
        std::memcpy(&module, info, sizeof module);
    return module;
}

int64_t BlobSize(const ReaderDescription* record) {
    return record ? GetReaderDescriptionBlobSize(record) : 0;
}

// A copy of the record's bytes and blob, to tell whether a refill changed it.
struct DescriptionSnapshot {
    // Byte copies, not pointers, because a refill can overwrite the record in place. A null
    // description leaves both vectors empty, so going from none to a filled one counts as a
    // change.
    std::vector<uint8_t> record;
    std::vector<uint8_t> blob;

    explicit DescriptionSnapshot(const ReaderDescription* d) {
        if (!d)
            return;
        record.assign(d->rd_Record, d->rd_Record + READER_DESCRIPTION_SIZE);
        const int64_t n = BlobSize(d);
        if (d->rd_Blob && n > 0)
            blob.assign(static_cast<const uint8_t*>(d->rd_Blob), static_cast<const uint8_t*>(d->rd_Blob) + n);
    }
    bool Differs(const ReaderDescription* d) const { return !(DescriptionSnapshot(d) == *this); }
    bool operator==(const DescriptionSnapshot& o) const { return record == o.record && blob == o.blob; }
};

// Fills the reader description from the reader; true when its bytes or its blob changed.
bool RefillDescription(ReaderDescription** record, IUnknown* reader) {
    // The snapshot must be taken before the fill, and the pointer is read again afterwards because
    // the fill receives its address and may replace it.
    const DescriptionSnapshot before(*record);
    FillReaderDescription(record, reader);
    return before.Differs(*record);
}

// The description file's record and the import layer's reader description are the same 2240
// bytes; the blob is the record's private data.
bool CopyToVideoDescription(const ReaderDescription* from, VideoDescription* to) {
    // The record's data is freed by the size its record gives: before the copy writes another.
    SetVideoDescriptionData(to, nullptr, 0);
    std::memcpy(to->vd_Record, from->rd_Record, READER_DESCRIPTION_SIZE);
    const int64_t n = BlobSize(from);
    // A blob too large for the 32-bit size is left out, so the record is kept without private
    // data.
    const bool hasBlob = from->rd_Blob && n > 0 && n <= INT32_MAX;
    // SetVideoDescriptionData writes the size field itself.
    return SetVideoDescriptionData(to, hasBlob ? from->rd_Blob : nullptr, hasBlob ? int32_t(n) : 0);
}

// A new reader description from a description file's record (null when it cannot be made).
ReaderDescription* NewReaderDescriptionFrom(const VideoDescription* from) {
    // The caller owns the result and frees it with FreeReaderDescription. If only the blob cannot
    // be allocated, the description is still returned, without a blob.
    auto* d = new (std::nothrow) ReaderDescription{};
    if (!d)
        return nullptr;
    std::memcpy(d->rd_Record, from->vd_Record, READER_DESCRIPTION_SIZE);
    // The copied size and address describe the other record's data. They are cleared first, and
    // the size is set again only once this description has a blob of its own, so a failed
    // allocation leaves no false size.
    const int64_t zero = 0;
    std::memcpy(d->rd_Record + RDR_BLOB_SIZE, &zero, sizeof zero);
    std::memset(d->rd_Record + RDR_BLOB_ADDRESS, 0, 4);
    const uint64_t n = VideoDescriptionDataSize(from);
    if (from->vd_Data && n > 0 && n <= INT32_MAX) {
        d->rd_Blob = CoreAlloc(int32_t(n), kTemporaryMemoryType);
        if (d->rd_Blob) {
            std::memcpy(d->rd_Blob, from->vd_Data, size_t(n));
            const int64_t size = int64_t(n);
            std::memcpy(d->rd_Record + RDR_BLOB_SIZE, &size, sizeof size);
        }
    }
    return d;
}

// The reader description kept in the file's description file, or null.
ReaderDescription* LoadReaderDescription(const char* path) {
    // The zeroed record is only a carrier: the bytes and the blob are copied out of it before it
    // is cleared and freed, so the result does not point into it.
    auto* file = static_cast<VideoDescription*>(std::calloc(1, sizeof(VideoDescription)));
    if (!file)
        return nullptr;
    ReaderDescription* d = nullptr;
    if (LoadVideoDescriptionFile(nullptr, path, file))
        d = NewReaderDescriptionFrom(file);
    ClearVideoDescription(file);
    std::free(file);
    return d;
}

// A wave project of the file that is in no list, for work on its description file.
ProjektInfo* NewDetachedVideoProject(const char* path, int32_t rate, int32_t length) {
    return NewMediaFileProjekt(path, rate, length, SI_VIDEO, PD_CREATE_UNLISTED);
}

// Writes a reader description into the file's description file and keeps what else the file
// holds (markers, frame analysis, the recorded-audio link): a temporary project takes it in
// first. With a reader instead of a description, the file's own record is refilled from the
// reader and written only when that changed. True when written.
bool SaveDescriptionKeepingFile(const char* path, const ReaderDescription* given, IUnknown* reader) {
    // 30 seconds at the default rate: the project only carries the description file's chunks.
    ProjektInfo* temporary =
        NewDetachedVideoProject(path, GetDefaultSampleRate(), 30 * GetDefaultSampleRate());
    if (!temporary)
        return false;
    // Loading comes before any change: it brings the file's other chunks into the temporary
    // project, and the save below writes them back. Without it they would be lost.
    LoadVideoDescriptionFile(temporary, nullptr, nullptr);
    bool save = false;
    if (VideoDescription* file = ProjectVideoDescription(temporary, true)) {
        if (given) {
            save = CopyToVideoDescription(given, file);
        } else {
            ReaderDescription* record = NewReaderDescriptionFrom(file);
            // The chain stops at the first failure. An unchanged refill ends it before the copy,
            // so the file is not rewritten with the same content.
            save = record && RefillDescription(&record, reader) && CopyToVideoDescription(record, file);
            FreeReaderDescription(&record);
        }
    }
    const bool saved = save && SaveVideoDescriptionFile(temporary, nullptr, nullptr) == 0;
    // Reached whether or not anything was saved, since the temporary project is in no list that
    // would free it later.
    DeleteProjekt(temporary);
    return saved;
}

// Saves the project's description file with its reader description. A project that never read
// its description file leaves the file's other chunks as they are.
bool SaveProjectDescription(ProjektInfo* project) {
    // Without a reader description there is nothing to save, and the result is false. The same
    // false also reports a failed copy or write.
    if (!project->pi_ReaderDescription)
        return false;
    if (!project->pi_VideoDescription) {
        char path[MAX_PATH * 2] = {};
        CombinePath(path, project->pi_DirName, project->pi_FileName);
        return SaveDescriptionKeepingFile(path, project->pi_ReaderDescription, nullptr);
    }
    VideoDescription* record = ProjectVideoDescription(project, false);
    if (!record || !CopyToVideoDescription(project->pi_ReaderDescription, record))
        return false;
    return SaveVideoDescriptionFile(project, nullptr, nullptr) == 0;
}

// The length on the stream's frame grid. The end time comes in whole milliseconds, rounded either
// way by the reader, so it is taken to the nearest frame: rounding up would add a frame whenever
// the reader rounded up.
double SnapToStreamFrames(int32_t rate, double samples, double frameRate) {
    // Values that cannot be snapped come back unchanged. At 48000 samples a second and 25 frames,
    // a frame is 1920 samples: an end of 1001 ms is 48048 samples, or 25.025 frames, and snaps to
    // 48000.
    if (!(frameRate > 0.0) || rate <= 0 || samples <= 0.0 || samples >= double(INT32_MAX))
        return samples;
    return double(SnapSamplePosToFrame(rate, samples, frameRate, 0.5));
}

// The path a project's reader reads: the one it was opened with, else its media file.
bool ProjectReaderPath(const ProjektInfo* project, char* path, int size) {
    // The opened path comes first, so a later reopen reads the same file even if the project's
    // media path differs.
    if (project->pi_OpenedPath[0]) {
        SafeStrCopy(path, project->pi_OpenedPath, size);
        return true;
    }
    return GetWaveProjektMediaPath(project, path, size);
}

// Closes an audio reader for a while (EndAudioRead, CloseAudio).
void StopAudioReader(IWOXBasicAudioReader* audio) {
    // Reading ends before the file is closed; RestartAudioReader does the two steps in the
    // opposite order.
    audio->EndAudioRead();
    audio->CloseAudio();
}

// Opens a stopped audio reader again and begins reading.
HRESULT RestartAudioReader(IWOXBasicAudioReader* audio, const char* path, int32_t openFlags) {
    // Reading begins only after a successful open, and the result is that of the last step tried.
    HRESULT hr = audio->OpenAudio(path, nullptr, openFlags, GetUserInterface());
    if (SUCCEEDED(hr))
        hr = audio->BeginAudioRead(0, 0);
    return hr;
}

// The audio reader kept for the file by its open project (flag PI_FLAG_AUDIO_READER_KEPT), or null.
ProjektInfo* ProjectKeepingAudio(const char* path, ProjektInfo* fallback) {
    // The fallback is considered only when no open project has this path. The project returned
    // must both carry the flag and hold a reader; no reference is added.
    ProjektInfo* open = path ? FindProjektForPath(path) : nullptr;
    if (!open)
        open = fallback;
    return open && (open->pi_Flags & PI_FLAG_AUDIO_READER_KEPT) && open->pi_AudioReader ? open : nullptr;
}

void FreeSampleAudioReader(ProjektInfo* project) {
    ReleaseSampleAudioReader(project);
}

} // namespace

const char* CodecNameOf(const char code[4]) {
    if (!code)
        return nullptr;
    // The name points into the static table, so it must not be freed. Null means an unknown code.
    for (const CodecRow& row : kCodecs)
        if (std::memcmp(row.code, code, 4) == 0)
            return row.name;
    return nullptr;
}

std::string MissingCodecMessage(const char code[4]) {
    static const char kZero[4] = {};
    // A null code is treated as four zero bytes, so there is a message in that case too.
    const char* c = code ? code : kZero;
    if (const char* name = CodecNameOf(c))
        return Format(IDS_INSTALL_NAMED_CODEC, "\n\nInstallez s'il vous plaît le codec suivant : %s", name);
    return Format(IDS_INSTALL_CODEC_FOR_FORMAT,
                  "\n\nInstallez s'il vous plaît un codec capable de décoder le format '%s'.", CodeText(c));
}

// Passes the recorded status to the reader first, then initialises it. A failure fills the message
// and the log; a success with update set refreshes the description file of a module that is
// described. The reader stays the caller's, also on failure.
HRESULT OpenReaderWithDiagnostics(IWOXVideoStream* reader, ReaderDescription** description, const char* path,
                                  const GUID& subtype, uint32_t initFlags, const ProjektInfo* arrangement,
                                  std::string* message, const GUID* importModule, bool update) {
    if (!reader || !description)
        return E_POINTER;
    // Must come before InitVideoStream, so the reader can use what an earlier open recorded.
    ApplyReaderStatus(reader, arrangement, *description);
    if (arrangement && (arrangement->pi_Flags & PI_FLAG_READER_INIT_40000))
        initFlags |= READER_INIT_FLAG_40000;
    const HRESULT hr = reader->InitVideoStream(path, subtype, initFlags);
    if (SUCCEEDED(hr) && update && IsDescribedModule(ImportModuleOf(path, importModule)))
        UpdateSampleMediaInfo(path, reader);
    if (FAILED(hr))
        ReportConditions(reader, message);
    return hr;
}

// The project's own reader is the one opened; if there is none, the call below returns E_POINTER.
// The description is refreshed through the project, so its copy in memory and the file stay
// together.
HRESULT OpenSampleReader(ProjektInfo* project, const char* path, const GUID& subtype, uint32_t requestFlags,
                         const ProjektInfo* arrangement, std::string* message, const GUID* importModule) {
    if (!project)
        return E_POINTER;
    // The reader, its description and the drawing handle opened for it go with the project.
    AddProjektFreedHook(&FreeProjektReader);
    RegisterSampleGeometryServices();
    const HRESULT hr = OpenReaderWithDiagnostics(project->pi_VideoReader, &project->pi_ReaderDescription,
                                                 path, subtype, requestFlags, arrangement, message);
    if (SUCCEEDED(hr) && IsDescribedModule(ImportModuleOf(path, importModule)))
        UpdateSampleMediaInfo(project);
    return hr;
}

// Takes the project's reader from uninitialised to ready for frames: open, begin reading, ask for
// the stream information. A failing step undoes the ones before it. The reader itself stays in the
// project, and releasing it is left to the caller.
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
    // A handle that is already open is kept, so a reopen does not leak one.
    if (!project->pi_VideoDrawHandle)
        project->pi_VideoDrawHandle = DrawDibOpen();
    // Zeroed first, so a stream without a source rectangle does not keep the size of an earlier
    // one. A source from 0, 8 to 720, 568 gives 720 by 560.
    project->pi_CropSize[0] = project->pi_CropSize[1] = 0;
    if (info.vsi_ValidMask & VSI_VALID_SOURCE) {
        project->pi_CropSize[0] = info.vsi_Source.right - info.vsi_Source.left;
        project->pi_CropSize[1] = info.vsi_Source.bottom - info.vsi_Source.top;
    }
    if (info.vsi_Flags & VSI_FLAG_CAPTURE)
        project->pi_ByteFlags |= PI_BYTE_CAPTURE_STREAM;
    return true;
}

// Also ends frame reading, and does so before the drawing handle is closed. The reader stays open
// and in the project.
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

// Undoes a successful open in order: reading ends, the stream closes, the project's reference is
// released. The field is nulled last, so a second call does nothing.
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
    // The caller gets a reference of its own and must release it. The reader is shared with the
    // open project, not a second one.
    open->pi_VideoReader->AddRef();
    return open->pi_VideoReader;
}

// Returns a counted stream or null; the plug-in reference got from the controller is consumed by
// StreamOfPlugIn.
IWOXVideoStream* ImportControllerModuleReader(const GUID& module, uint32_t requestFlags) {
    CFileImportController* controller = GetImportController();
    if (!controller)
        return nullptr;
    IWOXVideoImportPlugIn* plugIn = nullptr;
    if (FAILED(controller->GetReaderForModule(module, &plugIn, requestFlags)))
        return nullptr;
    return StreamOfPlugIn(plugIn);
}

// Passing null goes back to the import controller. Readers already handed out are not affected.
void SetModuleReaderSource(TModuleReaderSource source) {
    NoteServiceSeam("SetModuleReaderSource", source != nullptr);
    g_moduleReaders.store(source);
}

uint32_t GetReaderResolutionFlags() {
    return g_resolutionFlags.load();
}

void SetReaderResolutionFlags(uint32_t flags) {
    g_resolutionFlags.store(flags);
}

// The lowest set bit of the four decides, so 3 reads as full although the half bit is set too.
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

// An unknown module counts as not described, so its files get no description written.
bool IsDescribedModule(const GUID& module) {
    return !IsEqualGUID(module, GUID_NULL) && !IsEqualGUID(module, WOX_IMPORT_TYPE_NO_DESCRIPTION);
}

bool IsProgramOwnMedia(const char* path) {
    if (!path || !path[0])
        return false;
    const CString folder = GetProgramFolder();
    const size_t n = std::strlen(folder);
    // The length test keeps an empty folder name from matching any path, and the path must be
    // longer than the folder itself. Letter case is ignored.
    if (n > 1 && std::strlen(path) > n && strncasecmp(path, folder, n) == 0)
        return true;
    return IsInVfxPluginsFolder(path);
}

// Replaces the project's reader: drops the old one, finds a new one, opens its stream, then
// adjusts length and description. Returns 1 when the stream is open; on 0 the project has no
// reader. A description that cannot be saved does not turn success into failure.
int32_t OpenSampleVideoReader(const ProjektInfo* arrangement, ProjektInfo* project, const char* path,
                              const GUID& module, int32_t requestFlags, bool useOpenReader, std::string* message) {
    if (!project || !path)
        return 0;
    // The old reader goes before the new one is sought, so after a failure there is no way back to
    // it.
    ReleaseSampleReader(project);
    CloseSampleDrawDib(project);
    IWOXVideoStream* reader = nullptr;
    if (useOpenReader)
        reader = GetReaderOfOpenFile(path);
    if (!reader) {
        // The MPEG module's reader is chosen under the hardware mode of this file.
        std::unique_ptr<CReaderPoolModeGuard> guard;
        // The guard lives only to the end of this block, so the controller's flags are put back
        // before the stream is opened.
        if (IsEqualGUID(module, CLSID_WOXMpeg2Reader))
            guard = std::make_unique<CReaderPoolModeGuard>(path, false);
        reader = ModuleReader(module, path);
    }
    if (!reader)
        return 0;
    // The project takes over the reference here, before the open, because OpenSampleReaderStream
    // works on the reader stored in the project.
    project->pi_VideoReader = reader;
    // A request of -1 stands for the program-wide resolution setting.
    const uint32_t flags = requestFlags == -1 ? GetReaderResolutionFlags() : uint32_t(requestFlags);
    // A file the TV recorder still writes is followed through the recorder's export module; the
    // recorder is not part of this program yet, so only the state is traced.
    if (SampleBase && SampleBase->sb_nVideoRecorderState == VIDEO_RECORDER_STATE_TIMESHIFT)
        TraceLog("SampleBase->sb_nVideoRecorderState == VRS_RECORD_TIMESHIFT");
    if (!OpenSampleReaderStream(arrangement, project, path, flags, MEDIASUBTYPE_RGB24, message)) {
        // The reference is given back and the field nulled together, so the project cannot keep a
        // released reader.
        reader->Release();
        project->pi_VideoReader = nullptr;
        return 0;
    }
    int64_t end = 0;
    if (SUCCEEDED(reader->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &end)) && end > 0) {
        double samples = VipMsToSamples(project, double(end));
        // Only the program's own media is snapped to the frame grid; other files keep the length
        // their reader states.
        if (IsProgramOwnMedia(path)) {
            VideoStreamInfo info{};
            info.vsi_Size = sizeof info;
            if (SUCCEEDED(reader->GetStreamInfo(&info)))
                samples = SnapToStreamFrames(project->pi_Periods, samples, info.vsi_FrameRate);
        }
        // The project only grows: a stream shorter than the present length changes nothing, and
        // one beyond the 32-bit range is ignored.
        if (samples > double(project->pi_Size) && samples < double(INT32_MAX)) {
            // The project and its first sample (which counts the samples of every channel) grow to
            // the stream's end, and the views showing it start again.
            project->pi_Size = int32_t(samples);
            // The sample's size counts channels: 48000 sample positions in stereo make 96000. A
            // channel count below 1 is taken as 1.
            if (SampleInfo* first = modelwalk::FirstTrack(project))
                first->si_Size = int64_t(project->pi_Size) * std::max<int32_t>(first->si_Channels, 1);
            ResetArrangementViews(project);
        }
    }
    // The refill stands first so that it also runs for a module without descriptions; only the
    // saving is skipped for it.
    if (RefillDescription(&project->pi_ReaderDescription, reader) &&
        !IsEqualGUID(module, WOX_IMPORT_TYPE_NO_DESCRIPTION))
        SaveProjectDescription(project);
    return 1;
}

// The project starts with length 0 and gets its length from the stream when the reader is opened.
// The caller receives either a project with an open reader or null, never one half opened.
ProjektInfo* CreateSampleForFile(const char* path, const ProjektInfo* arrangement, const GUID& module,
                                 int32_t requestFlags, bool useOpenReader, std::string* message) {
    if (!path || !path[0])
        return nullptr;
    const int32_t rate =
        arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : GetDefaultSampleRate();
    ProjektInfo* project = NewMediaFileProjekt(path, rate, 0, SI_VIDEO);
    if (!project)
        return nullptr;
    // Marks the project for the time of the open and is cleared on success only; after a failure
    // the project is closed anyway.
    project->pi_Flags |= PI_FLAG_OPENING_READER;
    if (!OpenSampleVideoReader(arrangement, project, path, module, requestFlags, useOpenReader, message)) {
        CloseProjekt(project);
        return nullptr;
    }
    // Kept so that ProjectReaderPath can later give exactly the path that was opened.
    SafeStrCopy(project->pi_OpenedPath, path, sizeof project->pi_OpenedPath);
    project->pi_Flags &= ~PI_FLAG_OPENING_READER;
    return project;
}

// Opens the stream again on the same reader object, so pointers to it stay valid. Both locks are
// held throughout. If the open fails, the result is 0 and the closed reader stays in the project.
int32_t ReopenSampleVideoReader(const ProjektInfo* arrangement, ProjektInfo* project, const char* path,
                                uint32_t requestFlags, const GUID& subtype) {
    if (!arrangement || !project || !project->pi_VideoReader || !path)
        return 0;
    IWOXVideoStream* reader = project->pi_VideoReader;
    // The wrapper's own lock first, then the shared one: the order the wrapper takes them in.
    std::recursive_mutex* own = GetWrapperLock(reader);
    // A reader without a wrapper lock gets an empty lock object, and then only the shared lock is
    // held. Being locals, the two are released in reverse order.
    std::unique_lock<std::recursive_mutex> wrapper =
        own ? std::unique_lock(*own) : std::unique_lock<std::recursive_mutex>();
    std::lock_guard<std::recursive_mutex> shared(GetSharedReaderLock());
    // The pooled instance is opened again in place: a wrapper whose instance was detached from
    // the pool has none to open until the pool lends it one.
    CloseSampleDrawDib(project);
    reader->CloseVideoStream();
    project->pi_CropSize[0] = project->pi_CropSize[1] = 0;
    // The audio the file's project keeps is stopped meanwhile.
    IWOXBasicAudioReader* audio = nullptr;
    if (ProjektInfo* keeping = ProjectKeepingAudio(path, project)) {
        audio = keeping->pi_AudioReader;
        // The extra reference keeps the audio reader alive until it has been restarted below.
        audio->AddRef();
        StopAudioReader(audio);
    }
    if (arrangement->pi_Flags & PI_FLAG_REOPEN_0x800)
        requestFlags |= 0x3000u;
    const bool opened = OpenSampleReaderStream(arrangement, project, path, requestFlags, subtype);
    if (audio) {
        // Runs also when the video did not open, so a failed video reopen does not leave the kept
        // audio stopped. A request to rebuild the frame table is passed on to the audio open.
        RestartAudioReader(audio, path, (requestFlags & READER_REBUILD_FRAME_TABLE) ? AUDIO_OPEN_REBUILD : 0);
        audio->Release();
    }
    return opened ? 1 : 0;
}

namespace {

// Calls `visit(project, reader, user)` for each wave project with a reader that the arrangement uses
// (every one with allProjects) whose stream information answers with a format code in the mask
// (-1: all); `user` is the arrangement using the project, if any. True when any project matched.
template <typename Visit>
bool ForEachReaderOfArrangement(const ProjektInfo* arrangement, uint32_t formatMask, bool allProjects,
                                Visit visit) {
    // Without an arrangement the walk makes sense only over all projects, so that combination is
    // required.
    if (!SampleBase || (!arrangement && !allProjects))
        return false;
    bool matched = false;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = modelwalk::NextProjekt(p)) {
        IWOXVideoStream* reader = p->pi_VideoReader;
        if (!reader || p->pi_Type != PI_TYPE_WAVE)
            continue;
        // Looked up before the filter because the visitor receives it as well; with allProjects it
        // may be null or another arrangement.
        const ProjektInfo* user = FindArrangementUsingProjekt(p);
        if (!allProjects && user != arrangement)
            continue;
        VideoStreamInfo info{};
        info.vsi_Size = sizeof info;
        if (FAILED(reader->GetStreamInfo(&info)))
            continue;
        // A mask of all ones also admits a format code of 0, which a bit test would reject.
        if (formatMask != 0xFFFFFFFFu && !(info.vsi_FormatCode & formatMask))
            continue;
        matched = true;
        // The step to the next project reads p after this call, so a visitor may reopen its reader
        // but must not free the project.
        visit(p, reader, user);
    }
    return matched;
}

} // namespace

// True says that a project matched, not that a reader was reopened: the visitor passes over the
// program's own media, projects without a path and readers already open in the wanted way.
bool ReopenReadersOfArrangement(const ProjektInfo* arrangement, uint32_t requestFlags, uint32_t formatMask,
                                const GUID& subtype, bool allProjects) {
    return ForEachReaderOfArrangement(arrangement, formatMask, allProjects, [&](ProjektInfo* p,
                                                                              IWOXVideoStream* reader,
                                                                              const ProjektInfo* user) {
        char path[MAX_PATH] = {};
        if (!ProjectReaderPath(p, path, sizeof path) || IsProgramOwnMedia(path))
            return;
        uint32_t flags = requestFlags;
        if (requestFlags & REOPEN_FLAGS_FROM_DESCRIPTION) {
            // The fields and the deinterlacing the file was described with.
            uint32_t first = 0, second = 0;
            if (const ReaderDescription* d = p->pi_ReaderDescription) {
                std::memcpy(&first, d->rd_Record + RDR_FIELD_ORDER_1, 4);
                std::memcpy(&second, d->rd_Record + RDR_FIELD_ORDER_2, 4);
            }
            // Clears 0x10, 0x80 and 0x100, which are then set from the first field alone; 0x200
            // and 0x400 stay if requested and may be added by the second. A first field of 8 + 2
            // gives 0x10 + 0x80 = 0x90. Without a description both fields are 0 and the three bits
            // stay clear.
            flags &= ~0x190u;
            if (first & 8)
                flags |= 0x10u;
            if (first & 2)
                flags |= 0x80u;
            if (first & 4)
                flags |= 0x100u;
            if (second & 2)
                flags |= 0x200u;
            if (second & 4)
                flags |= 0x400u;
        }
        bool compressed = false;
        // A movie stream already initialised with the same flags is left alone, which spares a
        // costly reopen. Other streams are reopened regardless.
        if (IsMovieStream(reader, &compressed) && GetInitFlags(reader) == flags)
            return;
        // The given arrangement comes first, then the one using the project, then the current one;
        // the reopen refuses to run without any.
        const ProjektInfo* target = arrangement ? arrangement : user ? user : GetCurrentArrangement();
        ReopenSampleVideoReader(target, p, path, flags, subtype);
    });
}

// Tells the readers the new format without reopening them and returns how many accepted. Readers
// lacking the interface are passed over.
int32_t AnnounceReaderColorFormat(const ProjektInfo* arrangement, uint32_t formatMask, const GUID& subtype) {
    int32_t told = 0;
    ForEachReaderOfArrangement(arrangement, formatMask, false,
                               [&](ProjektInfo*, IWOXVideoStream* reader, const ProjektInfo*) {
                                   IWOXColorFormatSupport* formats = nullptr;
                                   if (FAILED(reader->QueryInterface(IID_IWOXColorFormatSupport,
                                                                     reinterpret_cast<void**>(&formats))) ||
                                       !formats)
                                       return;
                                   // Only a plain S_OK counts; another success code does not.
                                   if (formats->SetColorFormat(subtype, 0, 1) == S_OK)
                                       ++told;
                                   formats->Release();
                               });
    return told;
}

bool ReopenAllVideoReaders(uint32_t requestFlags, uint32_t formatMask, const GUID& subtype) {
    if (!SampleBase)
        return false;
    bool matched = false;
    for (ProjektInfo* a = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); a;
         a = modelwalk::NextProjekt(a))
        matched |= ReopenReadersOfArrangement(a, requestFlags, formatMask, subtype, false);
    return matched;
}

// Opens the stream twice: first with the rebuild flag, so the reader makes a new table, then with
// the normal resolution flags for further use. In between, the description is renewed and the
// audio restarted. A failure of the first open ends the work.
bool RecreateFrameTable(PlayListEntry* object) {
    ProjektInfo* project = object ? object->ple_PI : nullptr;
    if (!project || !project->pi_VideoReader)
        return false;
    char path[MAX_PATH] = {};
    if (!ProjectReaderPath(project, path, sizeof path))
        return false;
    const ProjektInfo* arrangement = FindArrangementOfObject(object);
    if (!arrangement)
        arrangement = GetCurrentArrangement();
    if (!arrangement)
        return false;
    const uint32_t resolution = GetReaderResolutionFlags();
    if (!ReopenSampleVideoReader(arrangement, project, path, resolution | READER_REBUILD_FRAME_TABLE,
                                 MEDIASUBTYPE_RGB24))
        return false;
    // What the reader recorded of the old table is of no use any more.
    if (project->pi_ReaderDescription)
        ClearReaderDescriptionBlob(project->pi_ReaderDescription);
    // Comes after the old blob was cleared and before the second open, so what is recorded is the
    // state of the rebuilt reader.
    if (IsDescribedModule(ImportModuleOf(path, nullptr)))
        UpdateSampleMediaInfo(project);
    if (IWOXBasicAudioReader* audio = project->pi_AudioReader) {
        StopAudioReader(audio);
        RestartAudioReader(audio, path, 0);
    }
    // The second open decides the result, so false can also mean that the table was rebuilt but
    // the normal open failed.
    return ReopenSampleVideoReader(arrangement, project, path, resolution, MEDIASUBTYPE_RGB24) != 0;
}

// True only when the description changed and was written. False therefore also covers the ordinary
// case that nothing changed and is not by itself an error.
bool UpdateSampleMediaInfo(ProjektInfo* project) {
    if (!project || !project->pi_VideoReader)
        return false;
    return RefillDescription(&project->pi_ReaderDescription, project->pi_VideoReader) &&
           SaveProjectDescription(project);
}

// For a file without a project at hand: the comparison is made against the record in the
// description file instead of one in memory.
bool UpdateSampleMediaInfo(const char* path, IUnknown* reader) {
    if (!path || !path[0] || !reader)
        return false;
    return SaveDescriptionKeepingFile(path, nullptr, reader);
}

namespace {

// The module id a reader tells of itself; false when it cannot tell.
bool ModuleIdOf(IUnknown* reader, GUID* id) {
    // Asks for the plug-in interface and releases it again, so the reader's count is the same
    // afterwards. The id is written only on success.
    IWOXVideoImportPlugIn* plugIn = nullptr;
    if (!reader ||
        FAILED(reader->QueryInterface(IID_IWOXVideoImportPlugIn, reinterpret_cast<void**>(&plugIn))) ||
        !plugIn)
        return false;
    ImportModuleInfo module{};
    // The structure states its own size, which must be set before the call.
    module.imi_Size = sizeof module;
    const bool told = SUCCEEDED(plugIn->GetModuleInfo(&module));
    if (told)
        *id = module.imi_ModuleId;
    // A wrapper keeps its record's strings; a plain reader's are the caller's to free.
    if (told && !AsReaderWrapper(plugIn)) {
        CoTaskMemFree(module.imi_ExcludeExtensions);
        CoTaskMemFree(module.imi_IncludeExtensions);
        CoTaskMemFree(module.imi_Name);
    }
    plugIn->Release();
    return told;
}

// A reader that cannot name its module matches nothing, not even another such reader.
bool SameModule(IUnknown* a, IUnknown* b) {
    GUID ida{}, idb{};
    return ModuleIdOf(a, &ida) && ModuleIdOf(b, &idb) && IsEqualGUID(ida, idb);
}

} // namespace

// Hands the reader what is recorded about the file, opens it, begins reading, optionally renews
// the description, and last checks that there is any audio. The project may be null. The reader is
// not stored here; OpenAudioReaderForSample does that.
HRESULT OpenAudioReader(IWOXBasicAudioReader* reader, const char* path, ProjektInfo* project,
                        const WOXAudioReaderState* state, int32_t openFlags, IUnknown* userInterface,
                        const GUID* importModule, bool update) {
    if (!reader || !path || !path[0])
        return E_POINTER;
    ReaderDescription* temporary = nullptr;
    const ReaderDescription* description = project ? project->pi_ReaderDescription : nullptr;
    // The project's description is only borrowed, while one loaded from the file is owned here.
    // The separate pointer marks which of them must be freed.
    if (!description)
        description = temporary = LoadReaderDescription(path);
    const bool otherModule = project && project->pi_ReaderDescription && project->pi_VideoReader &&
                             !SameModule(project->pi_VideoReader, reader);
    // The recorded blob is passed on when it came from the file or when the project's video reader
    // is of another module. It has to arrive before OpenAudio to be of use there.
    if ((otherModule || temporary) && description && description->rd_Blob && BlobSize(description) > 0) {
        IWOXStatus* status = nullptr;
        if (SUCCEEDED(reader->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) && status) {
            status->SetStatus(description->rd_Blob, BlobSize(description), 0);
            status->Release();
        }
    }
    HRESULT hr = reader->OpenAudio(path, state, openFlags, userInterface);
    if (SUCCEEDED(hr))
        reader->BeginAudioRead(0, 0);
    if (SUCCEEDED(hr) && update && IsDescribedModule(ImportModuleOf(path, importModule))) {
        IWOXVideoStream* video = project ? project->pi_VideoReader : nullptr;
        // Either branch yields a counted reference, so one release serves both. Without a video
        // reader the audio reader is asked whether it is a video stream as well.
        if (video)
            video->AddRef();
        else if (FAILED(reader->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&video))))
            video = nullptr;
        if (video) {
            UpdateSampleMediaInfo(path, video);
            video->Release();
        }
    }
    // The description variable may point to this record and must not be used from here on. For a
    // borrowed description the pointer is null.
    FreeReaderDescription(&temporary);
    if (SUCCEEDED(hr)) {
        WOXAudioReaderInfo info{};
        info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
        // Only a reported length of exactly 0 rejects the file; if the information cannot be read,
        // the open still counts as good.
        if (SUCCEEDED(reader->GetAudioInfo(&info, 2)) && info.ari_Length == 0) {
            // An empty file is no audio: nothing stays open.
            StopAudioReader(reader);
            hr = E_FAIL;
        }
    }
    return hr;
}

// Stores the reader in the project after a successful open. The project takes a reference of its
// own and the caller keeps its own. After a failure the previous audio reader is still in place.
HRESULT OpenAudioReaderForSample(IWOXBasicAudioReader* reader, const char* path, ProjektInfo* project,
                                 const WOXAudioReaderState* state, int32_t openFlags, IUnknown* userInterface,
                                 const GUID* importModule, bool update) {
    if (!project)
        return E_POINTER;
    const HRESULT hr =
        OpenAudioReader(reader, path, project, state, openFlags, userInterface, importModule, update);
    if (FAILED(hr))
        return hr;
    AddProjektFreedHook(&FreeSampleAudioReader);
    IWOXBasicAudioReader* previous = project->pi_AudioReader;
    // Added before the previous one is released: when both are the same reader its count cannot
    // drop to zero in between.
    reader->AddRef();
    project->pi_AudioReader = reader;
    if (previous) {
        // The same reader has just been opened again, so it must not be stopped; only the
        // project's surplus reference is given back.
        if (previous != reader)
            StopAudioReader(previous);
        previous->Release();
    }
    return hr;
}

void ReleaseSampleAudioReader(ProjektInfo* project) {
    if (!project || !project->pi_AudioReader)
        return;
    IWOXBasicAudioReader* audio = project->pi_AudioReader;
    // The field is cleared first, so while the reader is being stopped the project no longer
    // offers it.
    project->pi_AudioReader = nullptr;
    StopAudioReader(audio);
    audio->Release();
}

// Opens a reader of its own for the question and releases it again, so no project is needed. The
// result is in milliseconds, or -1 on failure. The frame rate is written only when the stream
// tells it, so the caller should preset it.
int64_t GetMediaFileLength(const char* path, const GUID& module, double* frameRate) {
    if (!path || !path[0])
        return -1;
    IWOXVideoStream* reader = ModuleReader(module, path);
    if (!reader)
        return -1;
    // What the file's description recorded spares the reader its scan.
    ReaderDescription* description = LoadReaderDescription(path);
    const bool recorded = description && description->rd_Blob && BlobSize(description) > 0;
    // A description without a blob is not passed on. It is still kept, as the base the refill
    // below is compared with.
    ApplyReaderStatus(reader, GetCurrentArrangement(), recorded ? description : nullptr);
    int64_t result = -1;
    if (SUCCEEDED(reader->InitVideoStream(path, MEDIASUBTYPE_RGB24, 0x4000))) {
        // Written back only when the refill changed something and there is a blob to record.
        if (RefillDescription(&description, reader) && description && description->rd_Blob &&
            BlobSize(description) > 0)
            UpdateSampleMediaInfo(path, reader);
        VideoStreamInfo info{};
        info.vsi_Size = sizeof info;
        if (frameRate && SUCCEEDED(reader->GetStreamInfo(&info)))
            *frameRate = info.vsi_FrameRate;
        int64_t end = 0;
        if (SUCCEEDED(reader->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &end)))
            result = end;
        // Belongs to the successful open only; the release below is needed in both cases.
        reader->CloseVideoStream();
    }
    FreeReaderDescription(&description);
    reader->Release();
    return result;
}

int64_t GetMediaFileLengthInSamples(const char* path, const ProjektInfo* arrangement, const GUID& module) {
    // Starts at 0 so that an unanswered frame rate leaves the length unsnapped.
    double rate = 0.0;
    const int64_t ms = GetMediaFileLength(path, module, &rate);
    if (ms < 0)
        return -1;
    // An arrangement with a valid rate sets the unit of the result. At 48000 a file of 1500 ms
    // gives 72000 samples; at 44100 it gives 66150.
    const int32_t sampleRate =
        arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : GetCurrentSampleRate();
    double samples = MsToSamples(sampleRate, double(ms));
    if (rate > 0.0 && IsProgramOwnMedia(path))
        samples = SnapToStreamFrames(sampleRate, samples, rate);
    return int64_t(std::llround(samples));
}

int64_t GetMediaFileLengthByName(const char* path, const ProjektInfo* arrangement) {
    const GUID module = ImportModuleOf(path, nullptr);
    // A file of unknown type is answered with -1 without trying any reader.
    if (IsEqualGUID(module, GUID_NULL))
        return -1;
    return GetMediaFileLengthInSamples(path, arrangement, module);
}

// Reads and keeps the controller's flags, then forces hardware reading on or off for the guard's
// lifetime. If the flags cannot be read, nothing is changed.
CReaderPoolModeGuard::CReaderPoolModeGuard(const char* path, bool hardwareOff) {
    CFileImportController* controller = GetImportController();
    if (!controller || FAILED(controller->GetControllerFlags(&m_kept)))
        return;
    m_held = true;
    bool possible = false;
    // Hardware is forced only if the caller allows it, the controller does not already have it
    // off, the file suits it and the active video mode has an asynchronous display. Failing one of
    // these, it is switched off.
    const bool hardware = !hardwareOff && !(m_kept & FIC_HARDWARE_READING_OFF) && path &&
                          IsHardwareReaderPossibleForFile(path, &possible) && possible &&
                          ActiveVideoModeHasAsyncDisplay();
    controller->SetControllerFlag(hardware ? FIC_HARDWARE_READING_FORCED : FIC_HARDWARE_READING_OFF, TRUE);
}

CReaderPoolModeGuard::~CReaderPoolModeGuard() {
    CFileImportController* controller = m_held ? GetImportController() : nullptr;
    if (!controller)
        return;
    // The flags are cleared completely and then the kept ones set, so bits added meanwhile
    // disappear too. With nothing kept, the clearing is enough.
    controller->SetControllerFlag(0xFFFFFFFFu, FALSE);
    if (m_kept)
        controller->SetControllerFlag(m_kept, TRUE);
}

// Walks the projects and moves suitable streams to the other kind of reader by replacing the
// reader, not by changing it. Returns 0 without a controller or when audio that was open could not
// be brought back, else 1. A video reader that fails to open does not change the result by itself,
// unless its project had audio.
int32_t SwitchVideoReadersGpuCpu(bool toHardware, bool reopenHardwareStreams) {
    const char* direction = toHardware ? "From CPU TO GPU" : "From GPU TO CPU";
    SetReaderSwitchRunning(true);
    TraceLog("---> GPU/CPU Switch %s before\n", direction);
    CFileImportController* controller = GetImportController();
    if (controller)
        controller->DumpReaderPool();
    int32_t result = 1;
    bool reopened = false;
    {
        // No lock is held over the walk: every reader call takes its wrapper's own lock and then
        // the shared one, and the pool takes the shared lock itself, so holding the shared lock
        // here would take a wrapper's lock inside it. The switch mark covers the switch's time.
        if (!controller) {
            // The early exit has to take the mark back itself, since the normal reset is at the
            // end of the block.
            SetReaderSwitchRunning(false);
            return 0;
        }
        controller->ResetPoolNeeds();
        const bool hardwareForbidden =
            (SaveSampleBase.ssb_VideoOptions & VIDEO_OPTION_NO_HARDWARE_READING) != 0;
        bool audioFailed = false;
        for (ProjektInfo* p = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList)
                                         : nullptr;
             p; p = modelwalk::NextProjekt(p)) {
            IWOXVideoStream* reader = p->pi_VideoReader;
            char path[MAX_PATH] = {};
            if (!reader || !(GetWaveProjektFlags(p) & SI_VIDEO) || !ProjectReaderPath(p, path, sizeof path))
                continue;
            bool possible = false;
            // Done before the streams are examined, because the switch to hardware below asks
            // whether this reader is wanted there.
            if (IsHardwareReaderPossibleForFile(path, &possible) && possible)
                WantHardwareReader(reader);
            // Stands before the attachment test, so it also applies to readers that are skipped
            // next.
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
            // Toward hardware, a compressed movie stream qualifies unless the option forbids it.
            // Toward the CPU, only a stream delivering the hardware format does.
            const bool eligible = toHardware ? (movie && compressed && !hardwareForbidden) : hardwareStream;
            if (eligible) {
                const uint32_t flags = toHardware ? (FIC_HARDWARE_READING_OFF | FIC_HARDWARE_READING_FORCED)
                                                  : FIC_HARDWARE_READING_OFF;
                if (controller->SetControllerFlag(flags, TRUE) >= 0 &&
                    (!toHardware || IsHardwareReaderWanted(reader))) {
                    // The old reader leaves the pool before its audio, instance and project
                    // reference are given up, and only then is the new one opened. The new open is
                    // told not to reuse an open reader of the file.
                    RemoveFromPool(reader);
                    // The audio the file's project kept goes with the old reader and is opened
                    // again through the new one.
                    ProjektInfo* keeping = FindProjektForPath(path);
                    // Audio is looked for in the file's open project first and otherwise taken to
                    // be in this one, so it goes back to where it was.
                    if (!keeping || !keeping->pi_AudioReader)
                        keeping = p;
                    // Noted before the release, which empties the field this is read from.
                    const bool hadAudio = keeping->pi_AudioReader != nullptr;
                    ReleaseSampleAudioReader(keeping);
                    DetachReaderInstance(reader);
                    ReleaseSampleReader(p);
                    OpenSampleVideoReader(arrangement, p, path, CLSID_WOXMpeg2Reader,
                                          int32_t(GetReaderResolutionFlags()), false);
                    // Set after an attempt, whether or not it succeeded, because an old reader has
                    // been given up and the pool needs clearing.
                    reopened = true;
                    IWOXBasicAudioReader* audio = nullptr;
                    // After the first audio failure no more audio is opened in this switch, while
                    // the video readers are still exchanged.
                    if (hadAudio && !audioFailed && p->pi_VideoReader &&
                        SUCCEEDED(p->pi_VideoReader->QueryInterface(IID_IWOXBasicAudioReader,
                                                                    reinterpret_cast<void**>(&audio))) &&
                        audio) {
                        if (FAILED(OpenAudioReaderForSample(audio, path, keeping, nullptr, 0,
                                                            GetUserInterface(), nullptr, false))) {
                            audioFailed = true;
                            result = 0;
                        }
                        // The project holds its own reference after a successful open, so the one
                        // from the query is released in either case.
                        audio->Release();
                    } else if (hadAudio && !audioFailed) {
                        audioFailed = true;
                        result = 0;
                    }
                }
                // Takes back the flags set for this one project, also when setting them failed or
                // the reader was not wanted, so they do not reach the next one.
                controller->SetControllerFlag(flags, FALSE);
            } else if (!toHardware && reopenHardwareStreams && hardwareStream) {
                ReopenSampleVideoReader(arrangement, p, path, GetReaderResolutionFlags(), MEDIASUBTYPE_RGB24);
            }
        }
        SetReaderSwitchRunning(false);
    }
    // With nothing moved to hardware the pool is left as it is. In the other direction the pool
    // readers are released even if no stream was exchanged.
    if (toHardware && !reopened)
        return result;
    controller->ReleasePoolReaders(toHardware, true);
    TraceLog("---> GPU/CPU Switch %s after\n", direction);
    controller->DumpReaderPool();
    return result;
}
