/*
 * Fetches video frames from reader objects and keeps the description by which a reader's state can
 * be restored. VideoReader_GetFrame_internal picks the route a reader supports, checks the answer
 * and splits 32-bit pictures; VideoReader_GetFrame then replaces a borrowed frame by a copy, and
 * the RGB24 functions only supply arguments. FillReaderDescription records a reader's status blob,
 * module id and field order, and ApplyReaderStatus hands the blob back together with the host
 * record. Frame pools and the progress object come from one service table, which is copied under a
 * lock before a callback is used.
 */
#include "Formate/import/FrameFetch.h"

#include "Formate/import/ReaderAspect.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_pixels.h"
#include "frames/VideoFrame.h"
#include "model/records/ProjektInfo.h"
#include "core/ServiceSeams.h"

#include <dshow.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr TMemoryType kVideoMemory = 18;
// Type of the status blobs. FillReaderDescription allocates with it and ClearReaderDescriptionBlob
// frees with it, so both must name the same one.
constexpr TMemoryType kTemporaryMemory = 12;

std::mutex g_servicesLock;
FrameFetchServices g_services; // set at start-up

// Returns a copy, so callbacks run after the lock is released. The mutex is not recursive: a
// callback that came back into this function with the lock held would hang.
FrameFetchServices Services() {
    std::lock_guard lock(g_servicesLock);
    return g_services;
}

template <typename I> I* Query(IUnknown* object, REFIID iid) {
    void* p = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, &p)))
        return nullptr;
    return static_cast<I*>(p);
}

// A frame that owns its two planes, for when no frame pool is registered.
IWOXVideoFrame* NewOwnAlphaFrame(int32_t width, int32_t height) {
    BITMAPINFOHEADER* image = AllocDIB(width, height, 24, kVideoMemory);
    BITMAPINFOHEADER* alpha = AllocDIB(width, height, 8, kVideoMemory);
    IWOXVideoFrame* frame = nullptr;
    // Both planes belong to this function until a frame is made of them; without one, whichever
    // plane was allocated is freed below.
    if (image && alpha)
        frame = NewVideoFrame(image, alpha, -1.0, width, true, kVideoMemory);
    if (!frame) {
        FreeDIB(image, kVideoMemory);
        FreeDIB(alpha, kVideoMemory);
    }
    return frame;
}

// The 32-bit frame's colour bytes and fourth byte in a new RGB24 frame with an alpha plane; null
// when no such frame can be had.
IWOXVideoFrame* SplitRGB32Frame(IWOXVideoFrame* frame, const char* sourceFile, int sourceLine) {
    // Only reads the source frame and leaves its reference alone; VideoReader_GetFrame_internal
    // releases it whatever comes back.
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    BYTE* bits = frame->GetBits();
    if (!header || !bits)
        return nullptr;
    const int32_t width = header->biWidth;
    // A top-down bitmap has a negative height: -576 asks for a new frame 576 lines high.
    const int32_t height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const FrameFetchServices services = Services();
    IWOXVideoFrame* split = services.newAlphaFrame ? services.newAlphaFrame(width, height, sourceFile, sourceLine)
                                                   : NewOwnAlphaFrame(width, height);
    if (!split)
        return nullptr;
    BITMAPINFOHEADER* picture = split->GetBitmapInfo();
    BYTE* pictureBits = split->GetBits();
    BITMAPINFOHEADER* plane = split->GetAlphaBitmapInfo();
    BYTE* planeBits = split->GetAlphaBits();
    // A new frame that lacks a plane or could not be filled is released, so no half-made picture
    // gets out.
    if (!picture || !pictureBits || !plane || !planeBits ||
        !SplitAlpha32(header, bits, picture, pictureBits, plane, planeBits)) {
        split->Release();
        return nullptr;
    }
    return split;
}

void PutBlobSize(ReaderDescription* record, int64_t size) {
    // The record is a plain byte array with fields at fixed offsets; memcpy reads and writes them
    // whatever their alignment.
    std::memcpy(record->rd_Record + RDR_BLOB_SIZE, &size, sizeof size);
}

bool IsNullGuid(const uint8_t* bytes) {
    static const uint8_t zero[sizeof(GUID)] = {};
    return std::memcmp(bytes, zero, sizeof zero) == 0;
}

} // namespace

void SetFrameFetchServices(const FrameFetchServices* services) {
    NoteServiceSeam("SetFrameFetchServices", services != nullptr);
    std::lock_guard lock(g_servicesLock);
    // The table is copied, so the caller's struct may go away afterwards, but the functions it
    // points to must stay callable. Null brings back the fallbacks.
    g_services = services ? *services : FrameFetchServices{};
    NoteServiceTable("SetFrameFetchServices", &g_services);
}

IUnknown* GetUserInterface() {
    // The pointer is passed on as the callback gave it, with no reference added or released here.
    const FrameFetchServices services = Services();
    return services.userInterface ? services.userInterface() : nullptr;
}

// Tries the frame getter if asked for, then the wrapper's guarded frame, then the plain bitmap. A
// failing answer may still come with a frame in *frame, which the caller has to release, as
// VideoReader_GetFrame does.
HRESULT VideoReader_GetFrame_internal(IWOXVideoStream* reader, uint32_t unit, int64_t* position, int64_t* duration,
                                      IWOXVideoFrame** frame, uint32_t reserved, uint32_t flags,
                                      const GUID* subtype, uint32_t pitch, const char* sourceFile,
                                      int sourceLine) {
    if (!reader || !position || !frame)
        return E_POINTER;
    *frame = nullptr;
    const GUID wanted = subtype ? *subtype : MEDIASUBTYPE_RGB24;
    // This flag is meant for this function alone and is removed before a reader sees the rest:
    // 0x30 goes on as 0x10.
    const bool noConversion = (flags & VRF_NO_CONVERSION) != 0;
    flags &= ~VRF_NO_CONVERSION;

    if (flags & VRF_HARDWARE_FRAME) {
        if (auto* getter = Query<IWOXVideoStreamFrameGetter>(reader, IID_IWOXVideoStreamFrameGetter)) {
            // A hardware frame is returned as it comes, without the size check and the 32-bit
            // split below.
            const HRESULT hr = getter->GetFrame(unit, position, duration, frame, reserved, flags);
            getter->Release();
            return hr;
        }
        // Without a getter the request falls back to an ordinary frame, and the reader must not
        // see the hardware bit.
        flags &= ~VRF_HARDWARE_FRAME;
    }

    HRESULT hr;
    if (auto* safe = Query<IWOXVideoStreamWrapperSafeBuffer>(reader, IID_IWOXVideoStreamWrapperSafeBuffer)) {
        hr = safe->GetVideoFrame(unit, position, duration, frame, reserved, &wanted, pitch, flags);
        safe->Release();
    } else {
        if (auto* formats = Query<IWOXColorFormatSupport>(reader, IID_IWOXColorFormatSupport)) {
            // The pitch is judged as a signed number: 0 and 0xFFFFFFFF (-1) pass 1, 1920 passes 9.
            // The result is ignored, so a reader that refuses the format still gets to deliver its
            // own; the split below deals with 32-bit pictures.
            formats->SetColorFormat(wanted, pitch, int32_t(pitch) < 1 ? 1u : 9u);
            formats->Release();
        }
        BITMAPINFOHEADER* bitmap = nullptr;
        // The bitmap is not freed here. The frame made around it has no alpha plane and takes its
        // aspect ratio from the reader.
        hr = reader->GetVideoFrame(unit, position, duration, &bitmap, reserved, flags);
        if (SUCCEEDED(hr)) {
            // Without a bitmap the check below answers.
            if (bitmap) {
                *frame = NewVideoFrame(bitmap, nullptr, GetReaderAspectRatio(reader), bitmap->biWidth, false,
                                       kVideoMemory);
                if (!*frame)
                    hr = E_FAIL;
                else
                    TraceLog("%s(%ld): WARNING VideoReader_GetFrame cannot get a threadsafe video frame\n",
                             sourceFile ? sourceFile : "", int32_t(sourceLine));
            }
        } else {
            bitmap = nullptr;
        }
    }

    // Only S_OK promises a usable picture; another success code, such as S_FALSE, skips this
    // check. The bitmap height may be negative, so just 0 is refused.
    if (hr == S_OK) {
        SIZE size = {};
        BITMAPINFOHEADER* header = *frame ? (*frame)->GetBitmapInfo() : nullptr;
        if (!header || FAILED((*frame)->GetDimensions(&size)) || size.cx < 1 || size.cy < 1 || header->biWidth < 1 ||
            header->biHeight == 0)
            hr = E_UNEXPECTED;
    }

    // The frame pointer is tested as well, since a success code other than S_OK can arrive without
    // a frame.
    if (!noConversion && *frame && SUCCEEDED(hr)) {
        VideoFrameRequest format = {};
        const HRESULT got = (*frame)->GetFormat(&format);
        if (FAILED(got))
            return got;
        static const GUID nullGuid = {};
        if (IsEqualGUID(format.subtype, nullGuid))
            TraceLog("%s(%ld): got an unknown color subtype from reader\n", sourceFile ? sourceFile : "",
                     int32_t(sourceLine));
        const BITMAPINFOHEADER* header = (*frame)->GetBitmapInfo();
        // Either sign is enough: a 32-bit bitmap is split even if its subtype says something else.
        if (IsEqualGUID(format.subtype, MEDIASUBTYPE_RGB32) || (header && header->biBitCount == 32)) {
            // The 32-bit frame is given up whether or not the split worked; on failure *frame ends
            // up null and the answer is E_FAIL.
            IWOXVideoFrame* split = SplitRGB32Frame(*frame, sourceFile, sourceLine);
            (*frame)->Release();
            *frame = split;
            if (!split)
                hr = E_FAIL;
        }
    }
    return hr;
}

HRESULT VideoReader_GetFrame(IWOXVideoStream* reader, uint32_t unit, int64_t* position, int64_t* duration,
                             IWOXVideoFrame** frame, uint32_t reserved, uint32_t flags, const GUID* subtype,
                             uint32_t pitch, const char* sourceFile, int sourceLine, double aspect) {
    const HRESULT hr = VideoReader_GetFrame_internal(reader, unit, position, duration, frame, reserved, flags,
                                                     subtype, pitch, sourceFile, sourceLine);
    // S_FALSE counts as failure here too, and a frame that came with a refused answer is released
    // before the caller sees it.
    if (hr != S_OK) {
        if (frame && *frame) {
            (*frame)->Release();
            *frame = nullptr;
        }
        TraceLog("%s(%ld): ERROR: VideoReader_GetFrame_internal failed (hr=0x%08lXL), pos %lld \n",
                 sourceFile ? sourceFile : "", int32_t(sourceLine), uint32_t(hr),
                 static_cast<long long>(position ? *position : 0));
        return hr;
    }
    IWOXVideoFrame* got = *frame;
    got->SetFlags(got->GetFlags() | VFF_READONLY | VFF_BORROWED);
    // The flags are read back from the frame, so the copy depends on what the frame reports after
    // SetFlags and not on the value passed in.
    if (got->GetFlags() & VFF_BORROWED) {
        const FrameFetchServices services = Services();
        IWOXVideoFrame* copy = nullptr;
        if (services.duplicate) {
            copy = services.duplicate(got, aspect, sourceFile, sourceLine);
        } else {
            copy = CloneVideoFrame(got, kVideoMemory);
            // The plain clone keeps the source's aspect ratio; an asked one needs the pools.
        }
        // The copy takes the frame's place and the frame's reference is given up; with no copy,
        // the frame itself goes out.
        if (copy) {
            got->Release();
            *frame = copy;
        }
    }
    return hr;
}

HRESULT GetRGB24Frame(IWOXVideoStream* reader, int64_t* position, IWOXVideoFrame** frame, uint32_t flags,
                      const char* sourceFile, int sourceLine) {
    // Answered before the fetch, so a missing reader leaves no error line in the log.
    if (!reader)
        return E_POINTER;
    // Callers of this function don't learn the duration; it only fills the argument. Pitch 0
    // leaves the row size open, and the default aspect of -1.0 applies.
    int64_t duration = 0;
    return VideoReader_GetFrame(reader, 2, position, &duration, frame, 0, flags, &MEDIASUBTYPE_RGB24, 0, sourceFile,
                                sourceLine);
}

HRESULT GetRGB24FrameFromSample(ProjektInfo* sample, int64_t* position, IWOXVideoFrame** frame, uint32_t flags,
                                const char* sourceFile, int sourceLine) {
    if (!sample)
        return E_POINTER;
    if (!sample->pi_VideoReader)
        return E_INVALIDARG;
    return GetRGB24Frame(sample->pi_VideoReader, position, frame, flags, sourceFile, sourceLine);
}

bool IsMovieStream(IWOXVideoStream* reader, bool* compressed) {
    // Cleared first, so that every early return leaves a defined answer.
    if (compressed)
        *compressed = false;
    if (!reader)
        return false;
    VideoStreamInfo info = {};
    // The size must be set before the call: a reader may refuse the struct without it, as
    // CDVDateReader does with E_INVALIDARG.
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    if (FAILED(reader->GetStreamInfo(&info)))
        return false;
    switch (info.vsi_FormatCode) {
    case 4:
    case 8192:
    case VSI_FORMAT_HARDWARE:
        if (compressed)
            *compressed = true;
        return true;
    case VSI_FORMAT_AVI:
    case 8:
        return true;
    default:
        return false;
    }
}

void ChooseFieldOrderCodes(const VideoStreamInfo& info, int32_t* first, int32_t* second) {
    // The pair 1, 1 stands when neither case below applies, for example with a valid field order
    // of 3.
    int32_t a = 1, b = 1;
    // JPEG frames of 480 lines or more get 2, 8 without a look at the field order: top 0 and
    // bottom 576 qualify, bottom 240 goes on to the next test. The subtraction is done in 64 bits
    // so that extreme rectangles can't overflow.
    if (info.vsi_FormatCode == VSI_FORMAT_JPEG_FRAMES && int64_t(info.vsi_Source.bottom) - info.vsi_Source.top >= 480) {
        a = 2;
        b = 8;
    } else if (info.vsi_ValidMask & VSI_VALID_FIELD_ORDER) {
        if (info.vsi_FieldOrder == 1) {
            a = 2;
            b = 8;
        } else if (info.vsi_FieldOrder == 2) {
            a = 4;
            b = 8;
        }
    }
    *first = a;
    *second = b;
}

int64_t GetReaderDescriptionBlobSize(const ReaderDescription* record) {
    int64_t size = 0;
    if (record)
        std::memcpy(&size, record->rd_Record + RDR_BLOB_SIZE, sizeof size);
    return size;
}

// True when the blob could be read, even unchanged, or when the module part was filled. A record
// made here is stored in *record even if the answer is false, so the caller frees it with
// FreeReaderDescription either way.
bool FillReaderDescription(ReaderDescription** record, IUnknown* reader) {
    if (!record || !reader)
        return false;
    ReaderDescription* r = *record;
    if (!r) {
        r = new (std::nothrow) ReaderDescription();
        if (!r)
            return false;
    }
    bool answer = false;
    if (auto* status = Query<IWOXStatus>(reader, IID_IWOXStatus)) {
        int64_t size = 0;
        // The first GetStatus call passes no buffer and only asks for the size. The upper limit is
        // there because CoreAlloc and CoreFree take a 32-bit size.
        if (SUCCEEDED(status->GetStatus(nullptr, &size, 0)) && size > 0 && size <= INT32_MAX) {
            // The blob is read every time and kept when its size or its bytes changed.
            void* fresh = CoreAlloc(int32_t(size), kTemporaryMemory);
            int64_t got = size;
            // The second call must deliver exactly the size announced; if not, the new buffer is
            // dropped and the recorded blob stays.
            if (fresh && SUCCEEDED(status->GetStatus(fresh, &got, 0)) && got == size) {
                const int64_t recorded = GetReaderDescriptionBlobSize(r);
                if (!r->rd_Blob || recorded != size || std::memcmp(r->rd_Blob, fresh, size_t(size)) != 0) {
                    // Clearing comes first because it frees the old blob by the old recorded size;
                    // after the two lines below, both would be lost.
                    ClearReaderDescriptionBlob(r);
                    r->rd_Blob = fresh;
                    // The record owns the buffer now; null keeps the CoreFree below from releasing
                    // it.
                    fresh = nullptr;
                    PutBlobSize(r, size);
                }
                answer = true;
            }
            if (fresh)
                CoreFree(fresh, int32_t(size), kTemporaryMemory);
        }
        status->Release();
    }
    // A zero module id marks a description not yet filled. If GetModuleInfo fails, the id stays
    // zero and the next call tries again.
    if (IsNullGuid(r->rd_Record + RDR_MODULE_ID)) {
        auto* stream = Query<IWOXVideoStream>(reader, IID_IWOXVideoStream);
        auto* plugIn = Query<IWOXVideoImportPlugIn>(reader, IID_IWOXVideoImportPlugIn);
        VideoStreamInfo info = {};
        info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
        if (stream && SUCCEEDED(stream->GetStreamInfo(&info))) {
            ImportModuleInfo module = {};
            module.imi_Size = sizeof module;
            if (plugIn && SUCCEEDED(plugIn->GetModuleInfo(&module)))
                std::memcpy(r->rd_Record + RDR_MODULE_ID, &module.imi_ModuleId, sizeof(GUID));
            // A wrapper keeps its record's strings; a plain reader's are the caller's to free.
            if (!AsReaderWrapper(plugIn)) {
                // The struct starts zeroed and CoTaskMemFree ignores null, so this also holds when
                // no module info was obtained.
                CoTaskMemFree(module.imi_ExcludeExtensions);
                CoTaskMemFree(module.imi_IncludeExtensions);
                CoTaskMemFree(module.imi_Name);
            }
            int32_t first = 1, second = 1;
            ChooseFieldOrderCodes(info, &first, &second);
            std::memcpy(r->rd_Record + RDR_FIELD_ORDER_1, &first, 4);
            std::memcpy(r->rd_Record + RDR_FIELD_ORDER_2, &second, 4);
            const uint32_t size = READER_DESCRIPTION_SIZE;
            std::memcpy(r->rd_Record + RDR_SIZE, &size, 4);
            answer = true;
        }
        if (stream)
            stream->Release();
        if (plugIn)
            plugIn->Release();
    }
    *record = r;
    return answer;
}

// The host record points at header, so header must live as long as host is in use. Without an
// arrangement, tempo and picture size stay 0.
void BuildReaderHostInfo(const ProjektInfo* arrangement, WOXHostInfo* host, BITMAPINFOHEADER* header) {
    std::memset(host, 0, sizeof *host);
    std::memset(header, 0, sizeof *header);
    host->hi_Kind = WOX_HOST_INFO_KIND;
    if (arrangement) {
        header->biWidth = arrangement->pi_Res[0];
        header->biHeight = arrangement->pi_Res[1];
        const double bpm = arrangement->pi_BPM;
        // Converting a double outside the int32 range is undefined in C++. The test lets 128.7
        // through as 128 and turns larger values into 0, and NaN too, since it fails both
        // comparisons.
        host->hi_Tempo = bpm > -2147483648.0 && bpm < 2147483648.0 ? int32_t(bpm) : 0;
    }
    host->hi_VideoSize = header;
    host->hi_UserInterface = GetUserInterface();
}

// The blob goes in before the host record, and a reader that rejects the blob gets no host record.
// With neither to hand over the answer is S_OK; a reader without IWOXStatus gives E_FAIL.
HRESULT ApplyReaderStatus(IUnknown* reader, const ProjektInfo* arrangement, const ReaderDescription* record) {
    auto* status = Query<IWOXStatus>(reader, IID_IWOXStatus);
    if (!status)
        return E_FAIL;
    HRESULT hr = S_OK;
    const int64_t size = GetReaderDescriptionBlobSize(record);
    if (record && record->rd_Blob && size != 0) {
        hr = status->SetStatus(record->rd_Blob, size, 0);
        if (FAILED(hr)) {
            status->Release();
            return hr;
        }
    }
    if (arrangement) {
        // Both records live on the stack for this call only; a reader that needs them later has to
        // copy them.
        WOXHostInfo host;
        BITMAPINFOHEADER header;
        BuildReaderHostInfo(arrangement, &host, &header);
        hr = status->SetHostInfo(&host);
    }
    status->Release();
    return hr;
}

void ClearReaderDescriptionBlob(ReaderDescription* record) {
    if (!record)
        return;
    // Read before the reset below, because CoreFree wants the size of the block; a size outside
    // the 32-bit range is passed as 0.
    const int64_t size = GetReaderDescriptionBlobSize(record);
    if (record->rd_Blob)
        CoreFree(record->rd_Blob, size > 0 && size <= INT32_MAX ? int32_t(size) : 0, kTemporaryMemory);
    record->rd_Blob = nullptr;
    PutBlobSize(record, 0);
}

void FreeReaderDescription(ReaderDescription** record) {
    if (!record || !*record)
        return;
    // The blob goes first, since its pointer and its size are both kept in the record.
    ClearReaderDescriptionBlob(*record);
    delete *record;
    *record = nullptr;
}

// Frees what hangs on the project, not the project itself. Both pointers end up null, so a second
// call does nothing.
void FreeProjektReader(ProjektInfo* project) {
    if (!project)
        return;
    if (project->pi_VideoReader) {
        project->pi_VideoReader->Release();
        project->pi_VideoReader = nullptr;
    }
    FreeReaderDescription(&project->pi_ReaderDescription);
}
