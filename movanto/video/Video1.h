// Filling and testing frame requests, aspect ratios as small integer ratios, and the three
// interchangeable raw-buffer allocators of the bitmap code.
#pragma once

#include "frames/MediaSubtypes.h"
#include "frames/VideoFrameRequest.h"
#include "model/Forward.h"
#include "RuViCore/CoreMemory.h"

#include <unknwn.h>
#include <windows.h>

void ClearVideoFrameRequest(VideoFrameRequest* request);
void InitVideoFrameRequest(VideoFrameRequest* request, const GUID& subtype, SIZE size, double aspect,
                           LONG bufferWidth);
void InitVideoFrameRequestFromBitmap(VideoFrameRequest* request, const BITMAPINFOHEADER* header,
                                     double aspect, LONG width);
void InitVideoFrameRequestForProject(VideoFrameRequest* request, const ProjektInfo* project);
// outputDevice: the output device's video mode (its IUnknown), or null.
void InitVideoFrameRequestForDevice(VideoFrameRequest* request, const ProjektInfo* project,
                                    IUnknown* outputDevice);
void InitVideoFrameRequestForObject(VideoFrameRequest* request, const PlayListEntry* object,
                                    IUnknown* outputDevice);
void SetVideoFrameRequestRGB24(VideoFrameRequest* request);
// The project's whole picture as RGB24 at the given size.
void InitProjectFrameRequestRGB24(VideoFrameRequest* request, const ProjektInfo* project, int32_t width,
                                  int32_t height);
bool IsVideoFrameRequestValid(const VideoFrameRequest* request);
double GetVideoFrameRequestAspect(const VideoFrameRequest* request);
void SetVideoFrameRequestAspect(VideoFrameRequest* request, double aspect);

struct AspectRatioPair {
    DWORD numerator;
    DWORD denominator;
};
double AspectRatioToDouble(const AspectRatioPair& pair);
void SetAspectRatio(DWORD* numerator, DWORD* denominator, double aspect);
void SetAspectRatioPair(AspectRatioPair* pair, double aspect);

bool IsSupportedVideoSubtype(const GUID& subtype);
HRESULT BitmapHeaderForVideoSubtype(BITMAPINFOHEADER* header, const GUID& subtype, SIZE size, LONG width);
BITMAPINFOHEADER* AllocBitmapForVideoFrameRequest(const VideoFrameRequest* request, TMemoryType memoryType);

// Hands the rules above to the frames below (frames/VideoFrame.h) and the frames' stretch to the
// model's thumbnails; done by every allocator and at program start, harmless to repeat.
void RegisterVideoFrameRequestServices();
// The thumbnails' stretch of a whole 24- or 32-bit bitmap (either row order) into a whole
// bottom-up 24-bit one through StretchCopyBitmap.
bool StretchWholeBitmap(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* destination);

class IBufferAllocator {
public:
    virtual void* Alloc(size_t size, TMemoryType memoryType, const char* sourceFile, int sourceLine) = 0;
    virtual void Free(void* block, TMemoryType memoryType) = 0;
    virtual ~IBufferAllocator() = default;
};
class CBufferAllocatorMalloc final : public IBufferAllocator {
public:
    void* Alloc(size_t size, TMemoryType memoryType, const char* sourceFile, int sourceLine) override;
    void Free(void* block, TMemoryType memoryType) override;
};
class CBufferAllocatorMyGlobalAlloc final : public IBufferAllocator {
public:
    void* Alloc(size_t size, TMemoryType memoryType, const char* sourceFile, int sourceLine) override;
    void Free(void* block, TMemoryType memoryType) override;
};
class CBufferAllocatorNew final : public IBufferAllocator {
public:
    void* Alloc(size_t size, TMemoryType memoryType, const char* sourceFile, int sourceLine) override;
    void Free(void* block, TMemoryType memoryType) override;
};
// 0 malloc, 1 CoreAlloc, 2 new; null for any other kind. The caller deletes it.
IBufferAllocator* CreateBufferAllocator(int kind);

// The paint interface of display modes that take frames from the program: shows one frame;
// the format the mode wants (frame requests take it); checks a frame format against the mode
// (flags bit 0: fit the mode to the format instead of refusing it); switches the frame path.
struct IWOXVideoFrame;
DEFINE_GUID(IID_IWOXVideoModePaint, 0xA75E072E, 0x4AB0, 0x4837, 0xA4, 0xC6, 0x25, 0x9A, 0x30, 0x14, 0x04,
            0xD9);
struct IWoxPlaybackVideoMode : public IUnknown {
    STDMETHOD(PaintVideo)(IWOXVideoFrame* frame, int flags) PURE;
    STDMETHOD(GetFrameFormat)(VideoFrameRequest* format) PURE;
    STDMETHOD(PrepareFrameFormat)(const VideoFrameRequest* format, int flags) PURE;
    STDMETHOD(SetHandlerEnabled)(int enabled) PURE;

protected:
    ~IWoxPlaybackVideoMode() = default;
};
using IWOXVideoModePaint = IWoxPlaybackVideoMode;
