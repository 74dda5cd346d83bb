// The renderers that draw pictures into a window of their own: the window renderer, the mixing
// renderer (the same drawing with its deinterlace modes) and the overlay mixer in front of them.
// Pictures are turned into BGRA by libswscale and drawn from the streaming thread with
// StretchDIBits, the source rectangle of the picture into the destination rectangle of the
// window (both through IBasicVideo); the window answers IVideoWindow.
#pragma once

#include "dshow.h"
#include "dshow/streams.h"

namespace dshow {

// How a picture the renderers take lies in a sample.
struct RendererPictureLayout {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    bool bottomUp = false; // RGB rows stored last row first
    LONG stride = 0;       // bytes per row of the first plane
    LONG imageBytes = 0;   // bytes of one whole picture
    GUID subtype{};
    REFERENCE_TIME avgTimePerFrame = 0;
    DWORD interlaceFlags = 0;
};

// S_OK when the renderers take the type, with its layout when asked: MEDIATYPE_Video with RGB24,
// RGB32, YUY2, UYVY, YVYU or YV12 in a VIDEOINFOHEADER or VIDEOINFOHEADER2 block of its full size,
// the bitmap header inside the block, its bit count and compression those of the subtype, sizes
// from 1 to 8192 (the chroma's halving even), and an image size, when given, large enough.
// VFW_E_TYPE_NOT_ACCEPTED otherwise; E_POINTER without a type.
HRESULT CheckRendererMediaType(const AM_MEDIA_TYPE* mt, RendererPictureLayout* layout = nullptr);

// New filters without a reference (the CClassFactory::Make form).
CUnknown* MakeVideoRenderer(IUnknown* outer, const void* context, HRESULT* result);
CUnknown* MakeVideoMixingRenderer9(IUnknown* outer, const void* context, HRESULT* result);
CUnknown* MakeOverlayMixer(IUnknown* outer, const void* context, HRESULT* result);

// Registers the three with the filter mapper (the window renderer's merit above the mixing
// renderer's, so that rendering a picture pin picks it).
HRESULT RegisterRendererFilters();

} // namespace dshow
