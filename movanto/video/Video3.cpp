// Local source positions, the source frame fetch and the frame copies of the video engine.
#include "video/Video3.h"

#include "Formate/import/FrameFetch.h"
#include "Formate/import/ImportInterfaces.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/NumericHelpers.h"
#include "audio/samples/PlaybackState.h"
#include "core/Logger.h"
#include "core/MessageDrain.h"
#include "core/PerfStopwatch.h"
#include "core/TextHelpers.h"
#include "frames/MediaSubtypes.h"
#include "frames/bm_lpbi.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjectFinding.h"
#include "model/Snapping.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectSizes.h"
#include "video/PerformanceTree.h"
#include "video/PhotoProjects.h"
#include "video/SampleGeometry.h"
#include "video/Video1.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Maps an arrangement position to a sample position inside an object's source, converts samples to
// milliseconds, and fetches and copies source frames. CalcLocalPosition clamps to the object's
// range, then applies strobe, speed and stretch, then looping, then an end limit for videos; each
// step works on the result of the one before, so their order matters. GetVideoFrameFromPhysicalPI
// chooses between the video reader and the still picture, and trades a borrowed frame for a
// private copy. The copy functions form a chain from MakeVideoFrameWriteable down to
// CopyVideoFrame. The usage hook is the one piece of state kept here.
const char kUnit[] = "Video3";

// May be null, meaning nobody counts; loaded once per use so that the tested pointer is also the
// one called.
std::atomic<TUsageCountHook> g_usageHook{nullptr};

bool On(const PlayListEntry* object, EffectParamId id) {
    return IsObjectEffectActive(object, id, 0) != 0;
}

const char* NameOf(const PlayListEntry* object) {
    return object ? object->ple_Name : "";
}

// Logs the values whose original (unstretched) form is not the factor times the stretched one;
// changes nothing.
bool CheckStretchedVariables(const PlayListEntry* o, double factor, const char* unit, LONG line,
                             const char* function) {
    struct {
        const char* name;
        int32_t original, stretched;
    } values[] = {{"start", o->ple_OrigStartSample, o->ple_StartSample},
                  {"end", o->ple_OrigEndSample, o->ple_EndSample},
                  {"loop start", o->ple_OrigLoopStart, o->ple_LoopStart},
                  {"loop end", o->ple_OrigLoopEnd, o->ple_LoopEnd}};
    bool ok = true;
    // One sample of difference is allowed for rounding. With factor 0.5 a stretched 2000 fits an
    // original of 999 to 1001. This first pass just decides, so that the heading is logged once
    // before the offending values.
    for (const auto& v : values)
        if (std::fabs(double(v.original) - factor * double(v.stretched)) > 1.0)
            ok = false;
    if (ok)
        return true;
    TraceLog("%s(%ld) %s - ERROR original variables not consistent with stretched variables for PLE %s:\n",
             unit, line, function, NameOf(o));
    for (const auto& v : values)
        if (std::fabs(double(v.original) - factor * double(v.stretched)) > 1.0)
            TraceLog("    %s: original %ld, stretched %ld x factor %.6f\n", v.name, LONG(v.original),
                     LONG(v.stretched), factor);
    TraceLog("    verdict: inconsistent\n");
    return false;
}

} // namespace

// Works on the position in place: strobe first, then double or half speed, then the conversion
// from stretched to original samples. The value is held in 64 bits so that doubling cannot
// overflow, and is clamped to 32 bits at the end.
void DoEffectsForCalcLocalPosition(PlayListEntry* o, int32_t* position) {
    if (!o || !position)
        return;
    int64_t p = *position;
    if (On(o, FX_STROP_FOUR) || On(o, FX_STROP_TWO) || On(o, FX_STROP_ONE) || On(o, FX_STROP_HALF)) {
        // Four beats of the current arrangement; a step that comes out as 0 (no arrangement, a
        // tempo of 0 or one so high that the step truncates away) leaves the position alone.
        const ProjektInfo* arrangement = GetCurrentVIP();
        if (arrangement && arrangement->pi_BPM > 0.0 && std::isfinite(arrangement->pi_BPM)) {
            // Four beats last 240 / BPM seconds. At 48000 samples per second and 120 BPM that is
            // 96000 samples; FX_STROP_TWO makes it 48000, FX_STROP_ONE 24000 and FX_STROP_HALF
            // 12000. Several of them together divide one after the other.
            const double four = std::trunc(double(arrangement->pi_Periods) * 240.0 / arrangement->pi_BPM);
            // A tiny tempo can give a value beyond int64_t, whose conversion would be undefined;
            // such a step counts as 0.
            int64_t step = four >= 9.2e18 ? 0 : int64_t(four);
            if (On(o, FX_STROP_TWO))
                step /= 2;
            if (On(o, FX_STROP_ONE))
                step /= 4;
            if (On(o, FX_STROP_HALF))
                step /= 8;
            // Holds the position at the start of its step: with a step of 96000, position 100000
            // becomes 96000. The test also prevents a remainder by zero.
            if (step > 0)
                p -= p % step;
        }
    }
    if (On(o, FX_SPEED_DOUBLE))
        p *= 2;
    if (On(o, FX_SPEED_HALF))
        p /= 2;
    const double factor = GetPLETSPSFactor(o, 256, nullptr);
    int64_t result = p;
    if (!(std::fabs(double(factor) - 1.0) < 1e-6)) {
        // Up to 1 the factor is applied directly: position 2000 with factor 0.5 becomes 1000.
        // Above 1 the position is interpolated between the original start and end instead, so the
        // result stays tied to the stored original range.
        if (factor <= 1.0) {
            result = RoundToInt(double(factor) * double(p), 0.5);
        } else if (p >= o->ple_EndSample) {
            if (p > o->ple_EndSample)
                TraceLog(
                    "%s(%ld) DoEffectsForCalcLocalPosition - ERROR original variables more restrictive than "
                    "stretched variables for PLE %s -> orginal and stretched variables inconsistent\n",
                    kUnit, LONG(88), NameOf(o));
            result = o->ple_OrigEndSample;
        } else if (p <= o->ple_StartSample) {
            if (p < o->ple_StartSample)
                TraceLog(
                    "%s(%ld) DoEffectsForCalcLocalPosition - ERROR original variables more restrictive than "
                    "stretched variables for PLE %s -> orginal and stretched variables inconsistent\n",
                    kUnit, LONG(93), NameOf(o));
            result = o->ple_OrigStartSample;
        } else {
            // Both ends were handled above, so the start lies below p and p below the end, and the
            // span cannot be 0. With a stretched range of 1000 to 2000 and an original one of 2000
            // to 4000, position 1500 lies halfway and gives 3000.
            const double span = double(o->ple_EndSample) - o->ple_StartSample;
            result = int64_t(RoundToInt((double(p) - o->ple_StartSample) / span *
                                            (double(o->ple_OrigEndSample) - o->ple_OrigStartSample),
                                        0.5)) +
                     o->ple_OrigStartSample;
        }
    }
    *position = int32_t(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

// Wraps the position into the original loop range, start included and end excluded. It expects
// original samples, so it must run after DoEffectsForCalcLocalPosition. Without the looping flag,
// or on an object with no loop set up, the position stays as it is.
void DoLoopingForCalcLocalPosition(PlayListEntry* o, int32_t* position, uint32_t flags) {
    if (!o || !position || !(flags & CALC_LOCAL_LOOPING) || !(o->ple_Flags & PLE_LOOP_SET_UP))
        return;
    const int64_t length = int64_t{o->ple_OrigLoopEnd} - o->ple_OrigLoopStart;
    if (length <= 0) {
        TraceLog(
            "%s(%ld) DoLoopingForCalcLocalPosition - ERROR loop length is ZERO OR LESS for PLE %s returning "
            "ZERO\n",
            kUnit, LONG(126), NameOf(o));
        *position = 0;
        return;
    }
    // With a loop from 1000 to 1500, position 1700 is 700 past the start, one whole turn, and
    // becomes 1200. Position 900 is at -100; plain division gives 0 turns, the correction makes it
    // -1, and the result is 1400. Position 1500 wraps to 1000.
    const int64_t offset = int64_t{*position} - o->ple_OrigLoopStart;
    int64_t turns = offset / length;
    if (offset % length != 0 && offset < 0)
        --turns; // floor division also before the loop start
    *position = int32_t(int64_t{*position} - length * turns);
}

// Takes an arrangement position and returns a position in original source samples; a null object
// gives 0.
int32_t CalcLocalPosition(PlayListEntry* o, int32_t pos, uint32_t flags) {
    if (!o)
        return 0;
    const int64_t offset = int64_t{pos} - o->ple_StartZeit;
    // A reversed object runs backwards from its end sample: with a range of 1000 to 5000, an
    // offset of 300 gives 4700 instead of 1300.
    int64_t local = On(o, FX_REVERSE) ? o->ple_EndSample - offset : o->ple_StartSample + offset;
    if (local < o->ple_StartSample)
        local = o->ple_StartSample;
    if (local > o->ple_EndSample)
        local = o->ple_EndSample; // the end wins when the range is inverted
    int32_t result = int32_t(local);
    const float factor = GetPLETSPSFactor(o, 256, nullptr);
    ProjektInfo* arrangement = FindArrangementOfObject(o);
    // Snapping is limited to unstretched objects whose start, source start and requested position
    // already lie on frame boundaries. Otherwise it would move a position that was deliberately
    // placed between frames.
    if (std::fabs(double(factor) - 1.0) < 1e-6 && arrangement) {
        if (SnapProjektPosToFrame(arrangement, o->ple_StartZeit, 0.5) == o->ple_StartZeit &&
            SnapProjektPosToFrame(arrangement, o->ple_StartSample, 0.5) == o->ple_StartSample &&
            SnapProjektPosToFrame(arrangement, pos, 0.5) == pos)
            result = SnapProjektPosToFrame(arrangement, result, 0.5);
    }
    DoEffectsForCalcLocalPosition(o, &result);
    DoLoopingForCalcLocalPosition(o, &result, flags);
    // For the log alone: the result is ignored and the position is not altered.
    CheckStretchedVariables(o, factor, kUnit, 221, "CalcLocalPosition");
    // A video never goes past the start of the field that holds its last sample.
    if (o->ple_Sample && (o->ple_Sample->si_Flags & SI_VIDEO) && o->ple_PI && o->ple_PI->pi_VideoReader &&
        arrangement) {
        VideoStreamInfo info;
        std::memset(&info, 0, sizeof info);
        // The structure's size is filled in before the reader receives it.
        info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
        if (o->ple_PI->pi_VideoReader->GetStreamInfo(&info) == S_OK && info.vsi_FrameRate > 0.0 &&
            std::isfinite(info.vsi_FrameRate)) {
            const bool looping = (flags & CALC_LOCAL_LOOPING) && (o->ple_Flags & PLE_LOOP_SET_UP);
            // The end is exclusive, so the last sample is one before it. This repeats the
            // condition of DoLoopingForCalcLocalPosition, so a looped video is limited by its loop
            // end and not by the object's end.
            const int32_t last = (looping ? o->ple_OrigLoopEnd : o->ple_OrigEndSample) - 1;
            // Twice the frame rate is the field rate. At 25 frames and 48000 samples per second a
            // field has 960 samples, so a last sample of 47999 limits the result to 47040.
            const int32_t cap =
                SnapSamplePosToFrame(arrangement->pi_Periods, last, 2.0 * info.vsi_FrameRate, 0.0);
            result = std::min(result, cap);
        }
    }
    return result;
}

// Returns the millisecond after the converted time: at a rate of 48000, 0 samples give 1 and 48000
// give 1001. A missing object or source gives -1, which callers must tell apart from a time.
int64_t SamplesToMilliSecondsForGetVideoFrame(const PlayListEntry* o, int64_t samples) {
    if (!o) {
        TraceLog("%s(%ld) SamplesToMilliSecondsForGetVideoFrame() error: PLE is NULL\n", kUnit, LONG(446));
        return -1;
    }
    if (!o->ple_PI) {
        TraceLog("%s(%ld) SamplesToMilliSecondsForGetVideoFrame() error: PLE has no physical PI\n", kUnit,
                 LONG(445));
        return -1;
    }
    const int32_t rate = o->ple_PI->pi_Periods;
    if (rate == 0)
        return 1; // no rate: the first millisecond
    const double ms = double(samples) * 1000.0 / double(rate) + 1.0;
    // The limits keep the value inside int64_t before the conversion.
    return int64_t(std::trunc(std::clamp(ms, -9.2e18, 9.2e18)));
}

void DiscardTimerMessages() {
    MSG msg;
    while (PeekMessageKeepingQuit(&msg, nullptr, WM_TIMER, WM_TIMER))
        ;
}

void SetUsageCountHook(TUsageCountHook hook) {
    NoteServiceSeam("SetUsageCountHook", hook != nullptr);
    // The release store pairs with the acquire load in GetPIVideoFrame, so a thread that sees the
    // hook also sees what was written before it was set.
    g_usageHook.store(hook, std::memory_order_release);
}

namespace {

// The subtype a bitmap header describes (null for unknown layouts).
GUID SubtypeOfHeader(const BITMAPINFOHEADER* h) {
    if (!h)
        return GUID_NULL_SUBTYPE;
    if (h->biCompression == BI_RGB && h->biBitCount == 24)
        return MEDIASUBTYPE_RGB24;
    // Accepts both markings of 32-bit pixels, plain BI_RGB and the RGBA code that
    // BitmapHeaderForVideoSubtype writes.
    if ((h->biCompression == BI_RGB || h->biCompression == MakeFourCC('R', 'G', 'B', 'A')) &&
        h->biBitCount == 32)
        return MEDIASUBTYPE_RGB32;
    if (h->biCompression == MakeFourCC('Y', 'U', 'Y', '2'))
        return MEDIASUBTYPE_YUY2;
    if (h->biCompression == MakeFourCC('Y', 'V', '1', '2'))
        return MEDIASUBTYPE_YV12;
    return GUID_NULL_SUBTYPE;
}

} // namespace

// Asks the reader for a frame in the request's subtype and checks what came back. The frame
// pointer must be null on entry, because it is examined even if the reader fails. A frame can also
// come back together with an error code, so the caller still has to release it.
HRESULT GetPIVideoFrame(ProjektInfo* pi, int64_t* ms, IWOXVideoFrame** frame, VideoFrameRequest* request,
                        uint32_t mode, uint32_t flags, const char* file, int line, double aspect) {
    if (!pi || !frame || !ms || !request)
        return E_POINTER;
    if (!pi->pi_VideoReader)
        return E_INVALIDARG;
    uint32_t sizeHint = uint32_t(request->bufferWidth);
    const bool rgb24 = IsEqualGUID(request->subtype, MEDIASUBTYPE_RGB24);
    // Other subtypes than RGB24 get the picture width when no buffer width is set; for RGB24 a 0
    // is passed on unchanged.
    if (!rgb24 && sizeHint == 0)
        sizeHint = uint32_t(request->width);
    // The reader receives ms by pointer, so the asked position is kept for the log. The subtype is
    // copied too, as the request may be rewritten below.
    const int64_t asked = *ms;
    const GUID subtype = request->subtype;
    HRESULT hr = VideoReader_GetFrame(pi->pi_VideoReader, 2, ms, nullptr, frame, mode, flags, &subtype,
                                      sizeHint, file, line, aspect);
    if (*frame) {
        BITMAPINFOHEADER* h = (*frame)->GetBitmapInfo();
        const GUID got = SubtypeOfHeader(h);
        if (IsEqualGUID(got, subtype)) {
            if (!rgb24)
                if (TUsageCountHook hook = g_usageHook.load(std::memory_order_acquire))
                    hook("UseDirectYUV", "SESSION");
        } else {
            const bool accepted = IsEqualGUID(got, MEDIASUBTYPE_RGB24) ||
                                  (IsEqualGUID(got, MEDIASUBTYPE_RGB32) && (flags & FETCH_FLAG_ACCEPT_RGB32));
            // An error from the reader is kept; just a success is turned into E_FAIL.
            if (!accepted && SUCCEEDED(hr))
                hr = E_FAIL;
            SetVideoFrameRequestRGB24(request); // the caller sees what it got
        }
    }
    if (FAILED(hr))
        TraceLog("%s(%ld) GetVideoFrame failed (hr=0x%08lXL), pos %I64d \n", file ? file : "", LONG(line),
                 ULONG(hr), asked);
    return hr;
}

// Returns a frame the caller has to release, or null. The request may come back changed to RGB24,
// so it should be read again after the call.
IWOXVideoFrame* GetVideoFrameFromPhysicalPI(ProjektInfo* pi, int64_t ms, int32_t arrPos,
                                            VideoFrameRequest* request, uint32_t flags,
                                            PlayListEntry* object) {
    if (!pi || !request)
        return nullptr;
    const uint32_t kinds = GetWaveProjektFlags(pi);
    if (kinds == 0)
        return nullptr;
    // A source still being recorded has no complete file yet; the recorder that makes such
    // sources does not exist, so every source is a file.
    const bool live = false;
    // A title has no file behind it, so the path test is skipped for it.
    if (!(kinds & SI_TITLE) && !live) {
        // Joined on the stack: this runs for every object of every frame.
        char path[sizeof pi->pi_DirName + sizeof pi->pi_FileName + 1];
        if (!CombinePathBuffer(path, sizeof path, pi->pi_DirName, pi->pi_FileName) || !CoreFileExists(path))
            return nullptr;
    }
    DiscardTimerMessages();
    if (object && !EnsurePLEOriginalSize(object)) {
        TraceLog("%s(%ld) GetVideoFrameFromPhysicalPI() error: no original size values set in PLE for %s\n",
                 kUnit, LONG(__LINE__), pi->pi_FileName);
        return nullptr;
    }
    IWOXVideoFrame* frame = nullptr;
    if ((kinds & SI_VIDEO) && pi->pi_VideoReader) {
        VideoStreamInfo info;
        std::memset(&info, 0, sizeof info);
        info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
        int64_t start = 0;
        // A position before the stream's start time gives no frame, and the reader is not asked
        // for one.
        if (pi->pi_VideoReader->GetStreamInfo(&info) == S_OK &&
            pi->pi_VideoReader->GetStreamTime(1, 2, &start) == S_OK && ms >= start) {
            if (IsExportModeActive())
                flags |= FETCH_FLAG_EXPORT;
            // Measured only while the point is registered.
            StartMeasure(&g_perfSlots[PP_GetVideoFrame], false, false);
            // A copy, so that the log below still shows the position that was passed in.
            int64_t at = ms;
            const HRESULT hr = GetPIVideoFrame(pi, &at, &frame, request, 0, flags, kUnit, 662,
                                               object ? GetPLEAspectRatio(object) : -1.0);
            if (hr != S_OK)
                TraceLog(
                    "%s(%ld): Failed to GetVideoFrame (hr=0x%08lXL) for %s at %ld local_ms = %9I64d, and %ld "
                    "arrangement samples\n",
                    kUnit, LONG(__LINE__), ULONG(hr), pi->pi_FileName, LONG(0), ms, LONG(arrPos));
            StopMeasure(&g_perfSlots[PP_GetVideoFrame], false);
        }
    } else if (kinds & (SI_PICTURE | SI_TITLE)) {
        // The picture stays in the object's bitmap cache once read; reading the file again for
        // every frame of a still costs a decode and a full-size allocation each time.
        if (BMPObject* cache = GetBMPObject(pi))
            frame = cache->FindSourceFrame();
        if (!frame)
            frame = GetBMPProjectSourceFrame(pi);
        if (IsEqualGUID(request->subtype, MEDIASUBTYPE_RGB24))
            SetVideoFrameRequestRGB24(request);
    }
    // If no allocator or no copy can be had, the borrowed frame itself is returned. On success its
    // reference is released and the copy takes its place.
    if (frame && (frame->GetFlags() & VFF_BORROWED)) {
        TraceLog("%s(%ld): WARNING! GetVideoFrameFromPhysicalPI got an video frame which should be released "
                 "asap\n",
                 kUnit, LONG(__LINE__));
        IWOXVideoAllocator* allocator = nullptr;
        if (SUCCEEDED(GetGlobalVideoAllocator(&allocator)) && allocator) {
            IWOXVideoFrame* copy = CopyVideoFrameNew(frame, allocator, kUnit, __LINE__);
            allocator->Release();
            if (copy) {
                frame->Release();
                frame = copy;
            }
        }
    }
    return frame;
}

// --- Frame copies ---

namespace {

// The alpha bitmap of a frame whether it is hidden or not, without touching the frame (which may
// be a shared one other threads read).
BITMAPINFOHEADER* StoredAlpha(IWOXVideoFrame* frame) {
    if (CWOXVideoFrame* standard = AsStandardVideoFrame(frame))
        return standard->StoredAlphaBitmapInfo();
    return frame->GetAlphaBitmapInfo();
}

} // namespace

VideoFrameRequest GetVideoFrameInfo(IWOXVideoFrame* frame) {
    VideoFrameRequest r{};
    ClearVideoFrameRequest(&r);
    if (!frame)
        return r;
    if (FAILED(frame->GetFormat(&r))) {
        TraceLog("%s(%ld) GetVideoFrameInfo WARNING: failed to get video frame info from video frame\n",
                 kUnit, LONG(__LINE__));
        // A failed call may have filled part of the request, so it is cleared again. Its height of
        // 0 makes IsVideoFrameRequestValid refuse it.
        ClearVideoFrameRequest(&r);
    }
    return r;
}

bool IsRGB24Frame(IWOXVideoFrame* frame) {
    const BITMAPINFOHEADER* h = frame ? frame->GetBitmapInfo() : nullptr;
    return h && h->biCompression == BI_RGB && h->biBitCount == 24;
}

// Copies pixels, rectangle and alpha between two existing frames of the same layout. A destination
// without alpha is logged but still counts as success, so a caller that needs the alpha must
// allocate it beforehand, as DuplicateVideoFrame does.
HRESULT CopyVideoFrame(IWOXVideoFrame* dst, IWOXVideoFrame* src) {
    if (!dst || !src)
        return E_INVALIDARG;
    VideoFrameRequest a, b;
    if (FAILED(dst->GetFormat(&a)) || FAILED(src->GetFormat(&b)) || !IsSameFrameLayout(&a, &b))
        return E_FAIL;
    BITMAPINFOHEADER* sh = src->GetBitmapInfo();
    BITMAPINFOHEADER* dh = dst->GetBitmapInfo();
    if (!sh || !dh || !CopyDIBSameSize(dh, GetDIBBits(dh), sh, GetDIBBits(sh)))
        return E_FAIL;
    RECT rect;
    if (SUCCEEDED(src->GetRect(&rect)))
        dst->SetRect(&rect);
    // The source's alpha is read as stored, hidden or not; the source is never changed.
    if (BITMAPINFOHEADER* sa = StoredAlpha(src)) {
        BITMAPINFOHEADER* da = AsStandardVideoFrame(dst) ? AsStandardVideoFrame(dst)->StoredAlphaBitmapInfo()
                                                         : dst->GetAlphaBitmapInfo();
        if (da)
            CopyDIBSameSize(da, GetDIBBits(da), sa, GetDIBBits(sa));
        else
            TraceLog("%s(%ld) CopyVideoFrame ERROR: no dest alpha channel\n", kUnit, LONG(__LINE__));
    }
    return S_OK;
}

// Makes a private copy with its own pixels; -1 as the aspect keeps the source's. The caller
// releases the result, and null is returned if the source, the allocator or any step fails.
IWOXVideoFrame* DuplicateVideoFrame(IWOXVideoFrame* src, IWOXVideoAllocator* allocator, const char* file,
                                    int line, double aspect) {
    if (!src)
        return nullptr;
    VideoFrameRequest format;
    if (FAILED(src->GetFormat(&format)))
        return nullptr;
    if (aspect != -1.0)
        SetVideoFrameRequestAspect(&format, aspect);
    // Remembered before the flags are cleared, since a copy of a hidden alpha has to be hidden
    // again at the end.
    const bool hidden = (format.flags & VFF_ALPHA_HIDDEN) != 0;
    format.flags = 0; // the copy is private
    if (!allocator)
        return nullptr;
    const bool alpha = StoredAlpha(src) != nullptr;
    IWOXVideoFrame* copy = nullptr;
    // Reusable: the copy goes back to the allocator's free list when it is released.
    if (FAILED(allocator->AllocVideoFrame(&copy, &format, AVF_REUSABLE | (alpha ? AVF_ALPHA : 0u), file, line)) ||
        !copy)
        return nullptr;
    if (CopyVideoFrame(copy, src) != S_OK) {
        copy->Release();
        return nullptr;
    }
    if (CWOXVideoFrame* standard = AsStandardVideoFrame(copy)) {
        // Starts from the format the new frame really has, which then gets the aspect and the
        // hidden mark before it is put back. Frames of another class keep the format they were
        // allocated with.
        VideoFrameRequest result;
        standard->GetFormat(&result);
        if (aspect != -1.0)
            SetVideoFrameRequestAspect(&result, aspect);
        if (hidden && alpha)
            result.flags |= VFF_ALPHA_HIDDEN;
        standard->ReplaceFormat(result);
    }
    return copy;
}

IWOXVideoFrame* CopyVideoFrameNew(IWOXVideoFrame* src, IWOXVideoAllocator* allocator, const char* file,
                                  int line) {
    return DuplicateVideoFrame(src, allocator, file, line, -1.0);
}

IWOXVideoFrame* GetWriteableVideoFrame(IWOXVideoFrame* frame, IWOXVideoAllocator* allocator, const char* file,
                                       int line) {
    if (!frame)
        return nullptr;
    // No flags means the frame may be written in place. The added reference makes both paths
    // alike: the caller owns one reference to the result, whether it is the same frame or a copy.
    if (frame->GetFlags() == 0) {
        frame->AddRef();
        return frame;
    }
    return CopyVideoFrameNew(frame, allocator, file, line);
}

// Replaces the caller's frame by a writeable one and releases the old reference. For a frame that
// already was writeable this cancels the reference just added. On failure the pointer and its
// reference stay untouched.
HRESULT MakeVideoFrameWriteable(IWOXVideoFrame** frame, IWOXVideoAllocator* allocator) {
    if (!frame)
        return E_FAIL;
    IWOXVideoFrame* w = GetWriteableVideoFrame(*frame, allocator, kUnit, __LINE__);
    if (!w)
        return E_FAIL;
    (*frame)->Release();
    *frame = w;
    return S_OK;
}
