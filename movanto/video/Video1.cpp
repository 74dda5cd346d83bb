// Frame requests, aspect ratios and the raw-buffer allocators.
#include "video/Video1.h"

#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "frames/PreviewGeometry.h"
#include "frames/VideoFrame.h"
#include "core/Logger.h"
#include "model/MediaThumbnails.h"
#include "model/ObjectSearch.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Fills frame requests from a project, an output device or a bitmap header, and turns a request
// back into a DIB header and an allocated bitmap. The project and device forms lead into
// InitVideoFrameRequest, which hands the aspect to SetAspectRatio; there 0/1 means not set, and
// readers get -1 for it. On the way out, AllocBitmapForVideoFrameRequest gets its header from a
// small subtype table. The raw-buffer allocators at the end are independent of the requests, and a
// block must go back to the kind that made it.
const char kUnit[] = "Video1.cpp";

// The picture aspect a project's frames are made with: the movie's own for an arrangement, the
// source's for a media file; not set (-1) when unknown or unusable.
double ProjectSampleAspect(const ProjektInfo* project) {
    const double aspect = GetSampleAspectRatio(const_cast<ProjektInfo*>(project));
    // The same limits as in SetAspectRatio. NaN fails both comparisons and so also becomes -1.
    return aspect >= 0.1 && aspect <= 10.0 ? aspect : -1.0;
}

// The render size: the project's picture size (for arrangements too, until render sizes per
// resolution and device exist).
SIZE ProjectRenderSize(const ProjektInfo* project) {
    return SIZE{project->pi_Res[0], project->pi_Res[1]};
}

struct SubtypeRow {
    const GUID* subtype;
    WORD bits;
    DWORD compression;
};
// RGB32 carries FOURCC_RGBA, not BI_RGB, so code that recognises 32-bit headers by compression has
// to know both.
const SubtypeRow kSubtypes[] = {
    {&MEDIASUBTYPE_RGB24, 24, BI_RGB},      {&MEDIASUBTYPE_RGB8, 8, BI_RGB},
    {&MEDIASUBTYPE_RGB32, 32, FOURCC_RGBA}, {&MEDIASUBTYPE_YUY2, 16, FOURCC_YUY2},
    {&MEDIASUBTYPE_YV12, 12, FOURCC_YV12},
};

const SubtypeRow* FindSubtype(const GUID& subtype) {
    for (const SubtypeRow& row : kSubtypes)
        if (*row.subtype == subtype)
            return &row;
    return nullptr;
}

// Wider than the table above: the compressions of all its rows pass, so this test matters once a
// row with another compression is added.
bool AllocatableCompression(DWORD c) {
    return c == BI_RGB || c == BI_BITFIELDS || c == FOURCC_I420 || c == FOURCC_Y411 || c == FOURCC_YV12 ||
           c == FOURCC_YUY2 || c == FOURCC_YVU9 || c == FOURCC_RGBA || c == FOURCC_YVYU || c == FOURCC_IYUV ||
           c == FOURCC_YUYV || c == FOURCC_VYUY || c == FOURCC_UYVY;
}

} // namespace

void ClearVideoFrameRequest(VideoFrameRequest* request) {
    if (!request)
        return;
    std::memset(request, 0, sizeof *request);
    request->size = sizeof(VideoFrameRequest);
    // Writes 0/1, so the zeroed denominator does not stay 0.
    SetAspectRatio(&request->aspectNumerator, &request->aspectDenominator, -1.0);
}

void InitVideoFrameRequest(VideoFrameRequest* request, const GUID& subtype, SIZE size, double aspect,
                           LONG bufferWidth) {
    if (!request)
        return;
    std::memset(request, 0, sizeof *request);
    request->size = sizeof(VideoFrameRequest);
    request->subtype = subtype;
    request->width = size.cx;
    request->height = size.cy;
    request->bufferWidth = bufferWidth;
    request->rect = RECT{0, 0, size.cx, size.cy};
    const double w = size.cx, h = size.cy;
    // An aspect counts as square when it lies between the ratios of a picture one pixel off in
    // each direction. For 1920x1080 that is 1919/1081 = 1.7752 to 1921/1079 = 1.7803, so 16:9 is
    // stored as not set. For 720x576 the span is 1.2461 to 1.2539, so 4:3 is kept. The special
    // heights avoid a division by zero.
    const double lower = size.cy == -1 ? DBL_MAX : (w - 1) / (h + 1);
    const double upper = size.cy == 1 ? DBL_MAX : (w + 1) / (h - 1);
    // Square pixels within one pixel are stored as not set.
    const bool square = lower < aspect && aspect < upper;
    SetAspectRatio(&request->aspectNumerator, &request->aspectDenominator, square ? -1.0 : aspect);
}

void InitVideoFrameRequestFromBitmap(VideoFrameRequest* request, const BITMAPINFOHEADER* header,
                                     double aspect, LONG width) {
    if (!request)
        return;
    if (!header) {
        ClearVideoFrameRequest(request);
        return;
    }
    GUID subtype;
    MediaSubtypeFromDIB(&subtype, header);
    const LONG headerWidth = header->biWidth < 0 ? 0 : header->biWidth;
    // A top-down bitmap has a negative height; the request keeps the magnitude and loses the row
    // order. INT32_MIN has no positive counterpart, so it is mapped by hand before std::abs can
    // overflow.
    const LONG height = header->biHeight == INT32_MIN ? INT32_MAX : std::abs(header->biHeight);
    std::memset(request, 0, sizeof *request);
    request->size = sizeof(VideoFrameRequest);
    request->subtype = subtype;
    // A given width is the visible picture, and the header's width then becomes the buffer width:
    // a 736-wide bitmap with width 720 gives width 720 and bufferWidth 736.
    request->width = width != 0 ? width : headerWidth;
    request->bufferWidth = width != 0 ? headerWidth : 0;
    request->height = height;
    request->rect = RECT{0, 0, request->width, height};
    // Stored as given, without the square-pixel test of InitVideoFrameRequest.
    SetAspectRatio(&request->aspectNumerator, &request->aspectDenominator, aspect);
}

void InitVideoFrameRequestForProject(VideoFrameRequest* request, const ProjektInfo* project) {
    if (!request)
        return;
    if (!project) {
        ClearVideoFrameRequest(request);
        return;
    }
    InitVideoFrameRequest(request, MEDIASUBTYPE_RGB24, ProjectRenderSize(project),
                          ProjectSampleAspect(project), 0);
}

void InitVideoFrameRequestForDevice(VideoFrameRequest* request, const ProjektInfo* project,
                                    IUnknown* outputDevice) {
    if (!request)
        return;
    if (!project) {
        ClearVideoFrameRequest(request);
        return;
    }
    if (!outputDevice) {
        InitVideoFrameRequestForProject(request, project);
        return;
    }
    // This RGB24 request is the fallback: it stays as it is when the device lacks the paint
    // interface, reports no format or wants another size.
    InitVideoFrameRequest(request, MEDIASUBTYPE_RGB24, ProjectRenderSize(project),
                          ProjectSampleAspect(project), 0);
    IWOXVideoModePaint* paint = nullptr;
    if (FAILED(outputDevice->QueryInterface(IID_IWOXVideoModePaint, reinterpret_cast<void**>(&paint))) ||
        !paint)
        return;
    VideoFrameRequest wanted;
    ClearVideoFrameRequest(&wanted);
    // The device's layout is taken over just for an equal picture size; size, rect and aspect
    // still come from the project.
    if (SUCCEEDED(paint->GetFrameFormat(&wanted)) && wanted.width == request->width &&
        wanted.height == request->height) {
        request->subtype = wanted.subtype;
        request->bufferWidth = VideoFrameRequestBufferWidth(wanted);
    }
    paint->Release();
}

void InitVideoFrameRequestForObject(VideoFrameRequest* request, const PlayListEntry* object,
                                    IUnknown* outputDevice) {
    // A null object, or one without an arrangement, ends as a cleared request.
    InitVideoFrameRequestForDevice(request, object ? FindArrangementOfObject(object) : nullptr, outputDevice);
}

void SetVideoFrameRequestRGB24(VideoFrameRequest* request) {
    if (!request)
        return;
    request->subtype = MEDIASUBTYPE_RGB24;
    request->bufferWidth = 0;
}

void InitProjectFrameRequestRGB24(VideoFrameRequest* request, const ProjektInfo* project, int32_t width,
                                  int32_t height) {
    if (!request)
        return;
    // A null project clears the request, yet the lines below still give it a subtype and size,
    // with the aspect not set. Otherwise the aspect is the one worked out for the project's own
    // size.
    InitVideoFrameRequestForProject(request, project);
    SetVideoFrameRequestRGB24(request);
    request->width = width;
    request->height = height;
    request->rect = RECT{0, 0, width, height};
}

bool IsVideoFrameRequestValid(const VideoFrameRequest* request) {
    if (!request || request->subtype == GUID_NULL_SUBTYPE)
        return false;
    return VideoFrameRequestBufferWidth(*request) > 0 && request->height > 0;
}

double AspectRatioToDouble(const AspectRatioPair& pair) {
    if (pair.numerator != 0 && pair.denominator != 0)
        return static_cast<double>(pair.numerator) / pair.denominator;
    // Covers the not-set pair 0/1. A real ratio of two unsigned values is never negative, so
    // callers can compare with -1.0 exactly.
    return -1.0;
}

double GetVideoFrameRequestAspect(const VideoFrameRequest* request) {
    if (!request)
        return -1.0;
    const double ratio = AspectRatioToDouble({request->aspectNumerator, request->aspectDenominator});
    if (ratio != -1.0)
        return ratio;
    // Without a stored ratio the pixels count as square: 720x576 gives 1.25.
    if (request->height != 0)
        return static_cast<double>(request->width) / request->height;
    return -1.0;
}

void SetVideoFrameRequestAspect(VideoFrameRequest* request, double aspect) {
    if (request)
        SetAspectRatio(&request->aspectNumerator, &request->aspectDenominator, aspect);
}

void SetAspectRatio(DWORD* numerator, DWORD* denominator, double aspect) {
    // What an unusable aspect, such as -1, leaves behind: the not-set pair.
    DWORD n = 0, d = 1;
    // NaN fails both range tests, so it is caught on its own.
    if (!std::isnan(aspect) && aspect >= 0.1 && aspect <= 10.0) {
        struct Reference {
            double value;
            DWORD n, d;
        };
        static const Reference kReferences[] = {
            {4.0 / 3.0, 4, 3}, {16.0 / 9.0, 16, 9}, {1.6, 16, 10},       {1.5, 3, 2},
            {1.25, 5, 4},      {5.0 / 3.0, 5, 3},   {14.0 / 9.0, 14, 9}, {1.75, 7, 4},
            {2.0, 2, 1},       {1.0, 1, 1},         {2.0 / 3.0, 2, 3},   {8.0 / 9.0, 8, 9},
        };
        bool found = false;
        for (const Reference& r : kReferences) {
            // The references lie much further apart than this tolerance, so at most one matches
            // and their order does not matter. 1.7778 becomes 16:9.
            if (std::fabs(aspect - r.value) < 0.001) {
                n = r.n;
                d = r.d;
                found = true;
                break;
            }
        }
        if (!found) {
            TraceLog("%s(%ld) SetAspectRatio: WARNING - aspect ratio (%g) not recognised\n", kUnit, __LINE__,
                     aspect);
            // Unlisted ratios keep three decimals: 2.35 is stored as 2350/1000.
            n = static_cast<DWORD>(std::llround(aspect * 1000.0));
            d = 1000;
        }
    }
    if (numerator)
        *numerator = n;
    if (denominator)
        *denominator = d;
}

void SetAspectRatioPair(AspectRatioPair* pair, double aspect) {
    if (pair)
        SetAspectRatio(&pair->numerator, &pair->denominator, aspect);
}

bool IsSupportedVideoSubtype(const GUID& subtype) {
    return FindSubtype(subtype) != nullptr;
}

HRESULT BitmapHeaderForVideoSubtype(BITMAPINFOHEADER* header, const GUID& subtype, SIZE size, LONG width) {
    if (!header)
        return E_INVALIDARG;
    // Cleared before the lookup, so an unsupported subtype leaves a zeroed header along with the
    // error.
    std::memset(header, 0, sizeof *header);
    const SubtypeRow* row = FindSubtype(subtype);
    if (!row)
        return E_INVALIDARG;
    header->biSize = sizeof(BITMAPINFOHEADER);
    // A nonzero width is the buffer width and replaces the picture width, so the rows include any
    // padding pixels.
    header->biWidth = width != 0 ? width : size.cx;
    header->biHeight = size.cy;
    header->biPlanes = 1;
    header->biBitCount = row->bits;
    header->biCompression = row->compression;
    return S_OK;
}

BITMAPINFOHEADER* AllocBitmapForVideoFrameRequest(const VideoFrameRequest* request, TMemoryType memoryType) {
    if (!request)
        return nullptr;
    BITMAPINFOHEADER header;
    if (FAILED(BitmapHeaderForVideoSubtype(&header, request->subtype, SIZE{request->width, request->height},
                                           VideoFrameRequestBufferWidth(*request))) ||
        !AllocatableCompression(header.biCompression))
        return nullptr;
    BITMAPINFOHEADER* bitmap = AllocDIB(header.biWidth, header.biHeight, header.biBitCount, memoryType);
    // AllocDIB is given the bit count but no compression, so the FourCC has to be written
    // afterwards.
    if (bitmap)
        bitmap->biCompression = header.biCompression;
    return bitmap;
}

bool StretchWholeBitmap(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* destination) {
    if (!source || !destination || PackedDIBLength(source) == 0 || PackedDIBLength(destination) == 0 ||
        destination->biBitCount != 24 || destination->biCompression != BI_RGB || destination->biHeight <= 0 ||
        (source->biCompression != BI_RGB && source->biCompression != BI_BITFIELDS) ||
        (source->biBitCount != 24 && source->biBitCount != 32))
        return false;
    auto* target = const_cast<BITMAPINFOHEADER*>(destination);
    const RECT to{0, 0, destination->biWidth, destination->biHeight};
    const LONG width = source->biWidth, height = std::abs(source->biHeight);
    const RECT from{0, 0, width, height};
    auto* head = const_cast<BITMAPINFOHEADER*>(source);
    // Bottom-up 24-bit sources already have the layout the stretch is given below and need no
    // temporary copy.
    if (source->biBitCount == 24 && source->biCompression == BI_RGB && source->biHeight > 0)
        return StretchCopyBitmap(target, GetDIBBits(target), &to, head, GetDIBBits(head), &from);
    // Other layouts go through a bottom-up 24-bit copy (alpha dropped).
    BITMAPINFOHEADER* wide = AllocDIB(width, height, 24, 17);
    if (!wide)
        return false;
    const int bytes = source->biBitCount / 8;
    // DIB rows are padded to 4 bytes: five 24-bit pixels take 15 bytes but a stride of 16. The
    // 64-bit arithmetic keeps wide rows from overflowing.
    const int64_t inStride = (int64_t{width} * source->biBitCount + 31) / 32 * 4;
    const int64_t outStride = GetDIBStride(wide);
    const BYTE* in = GetDIBBits(head);
    BYTE* out = GetDIBBits(wide);
    for (LONG row = 0; row < height; ++row) {
        // Row 0 of the copy is the bottom line, which is the last row in memory of a top-down
        // source.
        const BYTE* s = in + (source->biHeight > 0 ? row : height - 1 - row) * inStride;
        BYTE* d = out + row * outStride;
        for (LONG x = 0; x < width; ++x)
            std::memcpy(d + 3 * x, s + bytes * x, 3);
    }
    const bool done = StretchCopyBitmap(target, GetDIBBits(target), &to, wide, out, &from);
    FreeDIB(wide, 17);
    return done;
}

void RegisterVideoFrameRequestServices() {
    // Passed as function pointers, so the frame and thumbnail code can call these functions
    // without including this module.
    SetVideoFrameRequestServices({&AllocBitmapForVideoFrameRequest, &InitVideoFrameRequestFromBitmap});
    SetThumbnailStretcher(&StretchWholeBitmap);
}

void* CBufferAllocatorMalloc::Alloc(size_t size, TMemoryType, const char*, int) {
    return std::malloc(size);
}

void CBufferAllocatorMalloc::Free(void* block, TMemoryType) {
    std::free(block);
}

// Puts the total size in 4 bytes ahead of the block, because CoreFree needs it and Free is not
// told it. A request for 100 bytes allocates 104 and returns the address 4 bytes in, so the result
// must not be passed to CoreFree directly.
void* CBufferAllocatorMyGlobalAlloc::Alloc(size_t size, TMemoryType memoryType, const char*, int) {
    // The total including the prefix has to fit a signed 32-bit value.
    if (size > static_cast<size_t>(INT32_MAX) - 4)
        return nullptr;
    const int32_t total = static_cast<int32_t>(size + 4);
    auto* block = static_cast<BYTE*>(CoreAlloc(total, memoryType));
    if (!block)
        return nullptr;
    std::memcpy(block, &total, 4);
    return block + 4;
}

// Steps back to the stored size; the memory type must be supplied again by the caller, as it is
// not stored.
void CBufferAllocatorMyGlobalAlloc::Free(void* block, TMemoryType memoryType) {
    if (!block)
        return;
    BYTE* start = static_cast<BYTE*>(block) - 4;
    int32_t total;
    std::memcpy(&total, start, 4);
    CoreFree(start, total, memoryType);
}

void* CBufferAllocatorNew::Alloc(size_t size, TMemoryType, const char*, int) {
    // The nothrow form reports failure as null, as the other two kinds do.
    return ::operator new(size, std::nothrow);
}

void CBufferAllocatorNew::Free(void* block, TMemoryType) {
    ::operator delete(block);
}

// Null means an unknown kind or no memory for the allocator object itself.
IBufferAllocator* CreateBufferAllocator(int kind) {
    switch (kind) {
    case 0:
        return new (std::nothrow) CBufferAllocatorMalloc;
    case 1:
        return new (std::nothrow) CBufferAllocatorMyGlobalAlloc;
    case 2:
        return new (std::nothrow) CBufferAllocatorNew;
    default:
        return nullptr;
    }
}
