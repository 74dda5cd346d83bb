/*
 * Makes, stores and hands out the arrangement's thumbnail. GetThumbnailFromVIP decides whether the
 * stored bitmap still serves; if not, it frees it, lets ValidateThumbnailPath repair the source
 * record and makes a new one from a file, a position or a search. All three ways stretch their
 * picture onto a 24-bit bitmap from NewThumbnailBitmap and return null on failure. The stored
 * bitmap belongs to pi_Picture and callers get a frame over a copy, so renewing the stored one
 * does not disturb frames already handed out.
 */
#include "video/ArrangementThumbnail.h"
#include "core/TextHelpers.h"

#include "RuViCore/CoreMemory.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "frames/PictureFiles.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_pixels.h"
#include "frames/bm_lpbi_scale.h"
#include "model/ArrangerMouse.h"
#include "model/MediaThumbnails.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/VipTime.h"
#include "model/records/SampleInfo.h"
#include "video/FrameStatistics.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kRenderFlags = 0x830u;
constexpr uint32_t kVisualKinds = 0x12010u;
constexpr int64_t kSearchLimitMs = 60000;
constexpr float kBlackThreshold = 35.0f;
constexpr TMemoryType kLoadedPictureMemory = 17;

// Null until a query is set; ValidateThumbnailPath then skips the second folder. Atomic, so it may
// be set while another thread looks for a file.
std::atomic<TSecondMediaFolderQuery> g_secondMediaFolder{nullptr};

// A directory of that name does not count as a file.
bool FileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// An empty folder gives an empty string rather than the bare name, which would be looked up in the
// current directory. "C:/p" and "a.png" give "C:/p/a.png".
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return std::string();
    const char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

// Frees with the length and memory type recorded beside the pointer, so those three fields have to
// be set together. Clearing the pointer makes a second call harmless.
void FreeStoredThumbnail(PictureDescription& p) {
    if (p.pd_Thumbnail)
        CoreFree(p.pd_Thumbnail, p.pd_ThumbnailLength, TMemoryType(p.pd_ThumbnailType));
    p.pd_Thumbnail = nullptr;
    p.pd_ThumbnailLength = 0;
}

// The fitted thumbnail of the aspect inside the configured size, as a 24-bit packed bitmap.
BITMAPINFOHEADER* NewThumbnailBitmap(double aspect) {
    int32_t w = 0, h = 0;
    GetProjectThumbnailSize(&w, &h);
    RECT r = FitRectToAspect(aspect, w, h);
    LONG fw = r.right - r.left, fh = r.bottom - r.top;
    // A fit that leaves no pixels falls back to the full configured size, so the aspect is given
    // up rather than the thumbnail.
    if (fw <= 0 || fh <= 0) {
        fw = w;
        fh = h;
    }
    return AllocFilledDIB(fw, fh, 24, THUMBNAIL_BITMAP_MEMORY_TYPE, 0);
}

// The whole 24-bit source stretched onto the whole destination.
bool StretchWhole(BITMAPINFOHEADER* destination, BITMAPINFOHEADER* source, const BYTE* sourceBits) {
    // A top-down bitmap has a negative biHeight; the rectangles need its magnitude.
    const RECT d{0, 0, destination->biWidth, std::abs(destination->biHeight)};
    const RECT s{0, 0, source->biWidth, std::abs(source->biHeight)};
    return StretchCopyBitmap(destination, GetDIBBits(destination), &d, source, sourceBits, &s);
}

// -1.0 stands for "no aspect" when a side is missing, which also avoids the division by zero.
double AspectOf(LONG width, LONG height) {
    return width < 1 || height < 1 ? -1.0 : double(width) / double(height);
}

// The arrangement's output picture at a position stretched onto the thumbnail; false when the
// render or the stretch fails.
bool RenderOnto(ProjektInfo* arrangement, int32_t position, const VideoFrameRequest& request,
                BITMAPINFOHEADER* thumbnail) {
    IWOXVideoFrame* frame =
        GetVideoFrameFromVIPDefault(arrangement, position, &request, kRenderFlags, nullptr);
    if (!frame)
        return false;
    bool ok = false;
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    const BYTE* bits = frame->GetBits();
    if (header && bits) {
        // A 24-bit frame is stretched straight from its own bits; any other depth goes through a
        // temporary copy. The header and bits come from the frame, so it is released only after
        // the stretch.
        if (header->biBitCount == 24) {
            ok = StretchWhole(thumbnail, header, bits);
        } else if (BITMAPINFOHEADER* rgb = ConvertToDIB24(header)) {
            ok = StretchWhole(thumbnail, rgb, GetDIBBits(rgb));
            FreeDIB(rgb, kLoadedPictureMemory);
        }
    }
    frame->Release();
    return ok;
}

VideoFrameRequest RequestFor(ProjektInfo* arrangement) {
    VideoFrameRequest request;
    InitVideoFrameRequestForProject(&request, arrangement);
    SetVideoFrameRequestRGB24(&request);
    return request;
}

double ArrangementAspect(ProjektInfo* arrangement, const VideoFrameRequest& request) {
    // The arrangement's own ratio wins, then the request's ratio, and the plain pixel proportion
    // comes last.
    if (arrangement->pi_AspectRatio > 0.0)
        return arrangement->pi_AspectRatio;
    if (request.aspectNumerator && request.aspectDenominator)
        return double(request.aspectNumerator) / double(request.aspectDenominator);
    return AspectOf(request.width, request.height);
}

BITMAPINFOHEADER* FromPictureFile(const PictureDescription& record) {
    BITMAPINFOHEADER* picture = nullptr;
    BITMAPINFOHEADER* alpha = nullptr;
    DWORD flags = PICTURE_LOAD_QUIET;
    if (!record.pd_Path[0] || !LoadImageFileToDIB(&picture, &alpha, record.pd_Path, &flags) || !picture) {
        // The alpha picture is not used for a thumbnail and is freed on both paths.
        FreePictureDIB(alpha);
        return nullptr;
    }
    FreePictureDIB(alpha);
    // rgb is either the loaded picture itself or a converted copy. The comparison further down
    // frees it separately only in the second case, otherwise the picture would be freed twice.
    BITMAPINFOHEADER* rgb = picture->biBitCount == 24 ? picture : ConvertToDIB24(picture);
    BITMAPINFOHEADER* result = nullptr;
    if (rgb) {
        result = NewThumbnailBitmap(AspectOf(rgb->biWidth, std::abs(rgb->biHeight)));
        if (result && !StretchWhole(result, rgb, GetDIBBits(rgb))) {
            FreeDIB(result, THUMBNAIL_BITMAP_MEMORY_TYPE);
            result = nullptr;
        }
        if (rgb != picture)
            FreeDIB(rgb, kLoadedPictureMemory);
    }
    FreePictureDIB(picture);
    return result;
}

BITMAPINFOHEADER* FromPosition(ProjektInfo* arrangement, int32_t position) {
    const VideoFrameRequest request = RequestFor(arrangement);
    if (!IsVideoFrameRequestValid(&request))
        return nullptr;
    BITMAPINFOHEADER* thumbnail = NewThumbnailBitmap(ArrangementAspect(arrangement, request));
    // A failed render gives null instead of the blank bitmap, so GetThumbnailFromVIP does not
    // store an empty picture.
    if (thumbnail && !RenderOnto(arrangement, position, request, thumbnail)) {
        FreeDIB(thumbnail, THUMBNAIL_BITMAP_MEMORY_TYPE);
        thumbnail = nullptr;
    }
    return thumbnail;
}

// First in track order: an object on the first track is taken even when one on a later track
// starts earlier.
const PlayListEntry* FirstVisualObject(const ProjektInfo* arrangement) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsKind(o, kVisualKinds))
                return o;
    return nullptr;
}

// Probes at 0, 1, 3, 7, 15, 31 ... seconds after the first visual object's start, up to a minute
// and the arrangement's end; the first picture that is not black, else the last black one.
BITMAPINFOHEADER* FromSearch(ProjektInfo* arrangement) {
    const PlayListEntry* first = FirstVisualObject(arrangement);
    if (!first)
        return nullptr;
    const VideoFrameRequest request = RequestFor(arrangement);
    if (!IsVideoFrameRequestValid(&request))
        return nullptr;
    HCURSOR previousCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    IWOXVideoAllocator* allocator = nullptr; // held for the whole search
    if (FAILED(GetGlobalVideoAllocator(&allocator)))
        allocator = nullptr;
    const int32_t end = GetEndOfLastObject(arrangement, 1);
    int64_t position = GetPLEStartPosition(first);
    const double endMs = VipSamplesToMs(arrangement, double(end));
    const int64_t limitMs = int64_t(VipSamplesToMs(arrangement, double(position))) + kSearchLimitMs;
    BITMAPINFOHEADER* candidate = NewThumbnailBitmap(ArrangementAspect(arrangement, request));
    int64_t step = 1;
    // One bitmap serves all probes, each render overwriting the last. That is why the last black
    // picture is what remains when the search gives up.
    while (candidate) {
        // A failed render ends the search with null, even when an earlier probe gave a black
        // picture, because both share the bitmap.
        if (!RenderOnto(arrangement, int32_t(position), request, candidate)) {
            FreeDIB(candidate, THUMBNAIL_BITMAP_MEMORY_TYPE);
            candidate = nullptr;
            break;
        }
        CImageInfo info;
        info.m_DarkThreshold = kBlackThreshold;
        info.AnalyseFrame(candidate, GetDIBBits(candidate), nullptr, IMAGEINFO_BLACK_FRAME);
        if (!(info.m_ResultFlags & IMAGEINFO_BLACK_FRAME))
            break;
        // The step doubles after each black probe. After 0, 1, 3, 7, 15 and 31 seconds the next
        // would be 63, past the limit of 60, so at most six pictures are rendered.
        position += step * int64_t(arrangement->pi_Periods);
        const double ms = VipSamplesToMs(arrangement, double(position));
        // The position is kept in 64 bits and checked here before the next render narrows it to
        // 32.
        if (ms >= endMs || ms >= double(limitMs) || position > INT32_MAX) {
            TraceLog(
                "%s(%ld): GetThumbnailFromVIP didn't find a non black video frame between 0 and %ld ms\n",
                __FILE__, int32_t(__LINE__), int32_t(limitMs));
            break;
        }
        step *= 2;
    }
    if (allocator)
        allocator->Release();
    SetCursor(previousCursor);
    return candidate;
}

} // namespace

void SetSecondMediaFolderQuery(TSecondMediaFolderQuery query) {
    g_secondMediaFolder.store(query);
}

void GetProjectThumbnailSize(int32_t* width, int32_t* height) {
    const int w = CAppServices::ReadSettingInt("Project", "ProjectThumbnailX", 128);
    const int h = CAppServices::ReadSettingInt("Project", "ProjectThumbnailY", 128);
    // A thumbnail is at least one pixel and never larger than a stored thumbnail may be.
    if (width)
        *width = w < 1 ? 1 : (w > 1024 ? 1024 : w);
    if (height)
        *height = h < 1 ? 1 : (h > 1024 ? 1024 : h);
}

// Changes the record in place: a found file replaces pd_Path for good, and a failed search turns
// the record into an automatic one, so the lost name is not looked for again.
void ValidateThumbnailPath(ProjektInfo* arrangement, PictureDescription* record) {
    if (!arrangement || !record || record->pd_Kind != THUMBNAIL_SOURCE_FILE)
        return;
    // The path is a fixed array in a record, so it is terminated here before it is read as a
    // string.
    record->pd_Path[sizeof record->pd_Path - 1] = '\0';
    if (record->pd_Path[0] && FileExists(record->pd_Path))
        return;
    const std::string name = FileNameOfPath(record->pd_Path);
    std::string found;
    if (!name.empty()) {
        arrangement->pi_DirName[sizeof arrangement->pi_DirName - 1] = '\0';
        const std::string inProject = Join(arrangement->pi_DirName, name);
        if (!inProject.empty() && FileExists(inProject))
            found = inProject;
        const TSecondMediaFolderQuery second = g_secondMediaFolder.load();
        // The second folder is asked only when the project folder had no match, the project
        // carries the flag and a query is set.
        if (found.empty() && (arrangement->pi_StateFlags & PI_STATE_SECOND_MEDIA_FOLDER) && second) {
            const std::string inMedia = Join(second(), name);
            if (!inMedia.empty() && FileExists(inMedia))
                found = inMedia;
        }
    }
    // The strict comparison leaves room for the terminator. A path that is too long counts as not
    // found.
    if (!found.empty() && found.size() < sizeof record->pd_Path) {
        std::memcpy(record->pd_Path, found.c_str(), found.size() + 1);
        return;
    }
    record->pd_Kind = THUMBNAIL_SOURCE_AUTOMATIC;
    record->pd_Position = 0;
    record->pd_Path[0] = '\0';
}

IWOXVideoFrame* GetThumbnailFromVIP(ProjektInfo* arrangement, PictureDescription* record) {
    if (!arrangement)
        return nullptr;
    // The thumbnail made here is the project's and goes with it.
    static const bool hooked =
        AddProjektFreedHook([](ProjektInfo* project) { FreeStoredThumbnail(project->pi_Picture); });
    (void)hooked;
    // own receives the bitmap, source says how to make it. They are the same record unless the
    // caller passes another one.
    PictureDescription& own = arrangement->pi_Picture;
    PictureDescription* source = record ? record : &own;
    // Only an automatic thumbnail is renewed because the arrangement changed; a file or position
    // one waits for THUMBNAIL_RENEW. A separate record with a null pd_Thumbnail is made anew on
    // every call, since the result goes to own.
    const bool renew = !source->pd_Thumbnail || (source->pd_Flags & THUMBNAIL_RENEW) ||
                       (source->pd_Kind == THUMBNAIL_SOURCE_AUTOMATIC &&
                        (arrangement->pi_StateFlags & PI_STATE_THUMBNAIL_OUTDATED));
    if (renew) {
        // The old bitmap goes first, so when making the new one fails there is none left and the
        // function returns null.
        FreeStoredThumbnail(own);
        ValidateThumbnailPath(arrangement, source);
        BITMAPINFOHEADER* made = nullptr;
        switch (source->pd_Kind) {
        case THUMBNAIL_SOURCE_FILE:
            made = FromPictureFile(*source);
            break;
        case THUMBNAIL_SOURCE_POSITION:
            made = FromPosition(arrangement, source->pd_Position);
            break;
        case THUMBNAIL_SOURCE_AUTOMATIC:
            made = FromSearch(arrangement);
            break;
        default:
            break;
        }
        // The flags are cleared only after success, so a failed attempt is repeated at the next
        // call.
        if (made) {
            own.pd_Thumbnail = made;
            own.pd_ThumbnailLength = int32_t(GetDIBPackedSize(made));
            own.pd_ThumbnailType = THUMBNAIL_BITMAP_MEMORY_TYPE;
            arrangement->pi_StateFlags &= ~PI_STATE_THUMBNAIL_OUTDATED;
            source->pd_Flags &= ~THUMBNAIL_RENEW;
        }
    }
    auto* stored = static_cast<BITMAPINFOHEADER*>(own.pd_Thumbnail);
    if (!stored || own.pd_ThumbnailLength < int32_t(sizeof(BITMAPINFOHEADER)))
        return nullptr;
    // The frame gets its own copy, as the stored bitmap may be freed by the next renewal or with
    // the project. The same memory type, 18, goes to the copy, the frame and the release below.
    BITMAPINFOHEADER* copy = DuplicateDIB(stored, GetDIBBits(stored), 18);
    if (!copy)
        return nullptr;
    IWOXVideoFrame* frame =
        NewVideoFrame(copy, nullptr, AspectOf(copy->biWidth, std::abs(copy->biHeight)), 0, true, 18);
    // Without a frame nobody else holds the copy.
    if (!frame)
        FreeDIB(copy, 18);
    return frame;
}
