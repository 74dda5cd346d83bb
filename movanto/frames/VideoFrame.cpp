// The standard video frame and the functions that make, copy, clear and fill frames.
#include "frames/VideoFrame.h"

#include "frames/bm_lpbi.h"
#include "frames/MediaSubtypes.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

const char kUnit[] = "VideoFrame.cpp";

// Set once by the video engine at start, read by every frame maker afterwards.
std::atomic<BITMAPINFOHEADER* (*)(const VideoFrameRequest*, TMemoryType)> g_allocBitmap{nullptr};
std::atomic<void (*)(VideoFrameRequest*, const BITMAPINFOHEADER*, double, LONG)> g_initFromBitmap{nullptr};

// Bytes of one packed bitmap as the frame accounts it: header + table + image.
DWORD BitmapBytes(BITMAPINFOHEADER* header) {
    // A missing alpha bitmap thus adds nothing to a frame's size.
    if (!header)
        return 0;
    return GetDIBHeaderSize(header) + GetDIBTableSize(header) + GetDIBImageSize(header);
}

bool ValidMemoryType(TMemoryType type) {
    return type >= 0 && type < MEMORY_TYPE_COUNT;
}

} // namespace

void SetVideoFrameRequestServices(const VideoFrameRequestServices& services) {
    NoteServiceSeam("SetVideoFrameRequestServices", true);
    static VideoFrameRequestServices given{};
    // Copied into static storage so that the address handed to NoteServiceTable stays valid after
    // the caller's table is gone.
    given = services;
    NoteServiceTable("SetVideoFrameRequestServices", &given);
    g_allocBitmap.store(services.allocBitmap);
    g_initFromBitmap.store(services.initFromBitmap);
}

// The bitmaps are taken over as pointers while the record is copied. With ownsBitmaps false the
// caller must keep both bitmaps alive as long as the frame.
CWOXVideoFrame::CWOXVideoFrame(BITMAPINFOHEADER* image, BITMAPINFOHEADER* alpha,
                               const VideoFrameRequest& format, bool ownsBitmaps, TMemoryType memoryType)
    : CUnknown("CWOXVideoFrame", nullptr), m_image(image), m_alpha(alpha), m_format(format),
      m_ownsBitmaps(ownsBitmaps), m_memoryType(memoryType) {}

CWOXVideoFrame::~CWOXVideoFrame() {
    if (!m_ownsBitmaps)
        return;
    // Image and alpha are freed under one memory type, so both must have been allocated, or since
    // accounted, under it.
    FreeDIB(m_image, m_memoryType);
    FreeDIB(m_alpha, m_memoryType);
}

STDMETHODIMP CWOXVideoFrame::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IWOXVideoFrame)) {
        *object = static_cast<IWOXVideoFrame*>(this);
        // The pointer handed out carries its own reference, which the receiver must release.
        AddRef();
        return S_OK;
    }
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

STDMETHODIMP_(BITMAPINFOHEADER*) CWOXVideoFrame::GetBitmapInfo() {
    return m_image;
}

STDMETHODIMP_(BYTE*) CWOXVideoFrame::GetBits() {
    return m_image ? GetDIBBits(m_image) : nullptr;
}

// A hidden alpha looks absent here and in GetAlphaBits, yet it stays stored and is freed with the
// frame.
STDMETHODIMP_(BITMAPINFOHEADER*) CWOXVideoFrame::GetAlphaBitmapInfo() {
    return (m_format.flags & VFF_ALPHA_HIDDEN) ? nullptr : m_alpha;
}

STDMETHODIMP_(BYTE*) CWOXVideoFrame::GetAlphaBits() {
    BITMAPINFOHEADER* alpha = GetAlphaBitmapInfo();
    return alpha ? GetDIBBits(alpha) : nullptr;
}

// Counts the stored alpha even when it is hidden, so the figure matches the memory held;
// SetVideoFrameMemoryType relies on that.
STDMETHODIMP_(DWORD) CWOXVideoFrame::GetSize() {
    return BitmapBytes(m_image) + BitmapBytes(m_alpha);
}

STDMETHODIMP CWOXVideoFrame::GetFormat(VideoFrameRequest* format) {
    if (!format)
        return E_INVALIDARG;
    *format = m_format;
    return S_OK;
}

STDMETHODIMP CWOXVideoFrame::GetDimensions(SIZE* size) {
    if (!size)
        return E_INVALIDARG;
    *size = SIZE{m_format.width, m_format.height};
    return S_OK;
}

// A stated ratio wins: 16 and 9 give 1.78 whatever the pixel size. If either number is 0 the size
// decides, so 720 x 576 gives 1.25, and a height of 0 gives -1.
STDMETHODIMP_(double) CWOXVideoFrame::GetAspectRatio() {
    if (m_format.aspectNumerator != 0 && m_format.aspectDenominator != 0)
        return static_cast<double>(m_format.aspectNumerator) / m_format.aspectDenominator;
    if (m_format.height != 0)
        return static_cast<double>(m_format.width) / m_format.height;
    return -1.0;
}

STDMETHODIMP_(LONG) CWOXVideoFrame::GetBufferWidth() {
    return VideoFrameRequestBufferWidth(m_format);
}

STDMETHODIMP CWOXVideoFrame::GetRect(RECT* rect) {
    if (!rect)
        return E_INVALIDARG;
    *rect = m_format.rect;
    return S_OK;
}

STDMETHODIMP_(DWORD) CWOXVideoFrame::GetFlags() {
    return m_format.flags;
}

STDMETHODIMP CWOXVideoFrame::SetRect(const RECT* rect) {
    if (!rect)
        return E_INVALIDARG;
    m_format.rect = *rect;
    return S_OK;
}

// Replaces the whole flag word, so callers start from GetFlags and change single bits. Read-only
// and borrowed cannot be cleared once set: a word lacking one that is set is refused. Hiding needs
// a stored alpha. A refusal leaves the flags as they were.
STDMETHODIMP CWOXVideoFrame::SetFlags(DWORD flags) {
    const DWORD sticky = m_format.flags & (VFF_READONLY | VFF_BORROWED);
    if ((flags & VFF_ALPHA_HIDDEN) && !m_alpha)
        return E_INVALIDARG;
    if ((flags & sticky) != sticky)
        return E_INVALIDARG;
    m_format.flags = flags;
    return S_OK;
}

// Takes the frame itself or, for a holder, the frame it holds, one level deep. This function adds
// no reference, so the result is good while the caller keeps the frame alive.
CWOXVideoFrame* AsStandardVideoFrame(IWOXVideoFrame* frame) {
    if (!frame)
        return nullptr;
    if (auto* standard = dynamic_cast<CWOXVideoFrame*>(frame))
        return standard;
    if (auto* holder = dynamic_cast<IVideoFrameHolder*>(frame))
        return dynamic_cast<CWOXVideoFrame*>(holder->HeldFrame());
    return nullptr;
}

namespace {

// A new frame with one reference, or null (the bitmaps are then the caller's to free).
CWOXVideoFrame* MakeFrame(BITMAPINFOHEADER* image, BITMAPINFOHEADER* alpha, const VideoFrameRequest& format,
                          bool owns, TMemoryType memoryType) {
    auto* frame = new (std::nothrow) CWOXVideoFrame(image, alpha, format, owns, memoryType);
    // CUnknown starts its count at zero, so this gives the caller the one reference to release.
    if (frame)
        frame->AddRef();
    return frame;
}

} // namespace

IWOXVideoFrame* CreateVideoFrameForFormat(const VideoFrameRequest* format, DWORD requestFlags,
                                          TMemoryType memoryType, const char* sourceFile, int sourceLine) {
    (void)sourceFile;
    (void)sourceLine;
    auto allocBitmap = g_allocBitmap.load();
    if (!format || !allocBitmap)
        return nullptr;
    BITMAPINFOHEADER* image = allocBitmap(format, memoryType);
    if (!image)
        return nullptr;
    BITMAPINFOHEADER* alpha = nullptr;
    // The alpha takes its size from the bitmap just made, not from the request, because the buffer
    // can be wider than the visible picture. Its height is made positive for a top-down image.
    if (requestFlags & (VFR_ALPHA | VFR_ALPHA_OPAQUE))
        alpha =
            AllocDIB(image->biWidth, image->biHeight < 0 ? -image->biHeight : image->biHeight, 8, memoryType);
    CWOXVideoFrame* frame = MakeFrame(image, alpha, *format, true, memoryType);
    if (!frame) {
        // No frame exists to own the bitmaps, so they are released here.
        FreeDIB(image, memoryType);
        FreeDIB(alpha, memoryType);
        return nullptr;
    }
    // Has to come before the opaque fill: SetBlack also clears the alpha to 0, which would undo
    // the 255.
    if (requestFlags & VFR_BLACK)
        SetBlack(frame);
    if ((requestFlags & VFR_ALPHA_OPAQUE) && frame->GetAlphaBitmapInfo())
        FillBitmapBytes(frame->GetAlphaBitmapInfo(), frame->GetAlphaBits(), 255, nullptr);
    return frame;
}

namespace {

// The record of a frame wrapping image: the engine's rules when registered, else the size alone.
VideoFrameRequest FormatForBitmap(const BITMAPINFOHEADER* image, double aspectRatio, LONG visibleWidth) {
    // Zeroed first, so fields that the branches below leave alone read as 0.
    VideoFrameRequest format{};
    format.size = sizeof(VideoFrameRequest);
    if (auto init = g_initFromBitmap.load()) {
        init(&format, image, aspectRatio, visibleWidth);
    } else {
        // Without the engine's rules the record still tells the size.
        format.width = visibleWidth != 0 ? visibleWidth : image->biWidth;
        // An image 768 wide with a visible width of 720 gives width 720 and bufferWidth 768. A
        // visible width of 0 gives width 768 and bufferWidth 0.
        format.bufferWidth = visibleWidth != 0 ? image->biWidth : 0;
        format.height = image->biHeight < 0 ? -image->biHeight : image->biHeight;
        // The numerator stays 0, so GetAspectRatio divides width by height.
        format.aspectDenominator = 1;
        format.rect = RECT{0, 0, format.width, format.height};
        MediaSubtypeFromDIB(&format.subtype, image);
    }
    return format;
}

} // namespace

// Wraps existing bitmaps without copying pixels. On a null result they remain the caller's to
// free, even when ownsBitmaps is true.
IWOXVideoFrame* NewVideoFrame(BITMAPINFOHEADER* image, BITMAPINFOHEADER* alpha, double aspectRatio,
                              LONG visibleWidth, bool ownsBitmaps, TMemoryType memoryType) {
    if (!image)
        return nullptr;
    if (alpha) {
        // Negative widths count as 0 and heights are compared without sign, so a top-down image of
        // -576 rows fits an alpha of 576. The 64-bit negation also holds for the smallest 32-bit
        // height.
        auto width = [](const BITMAPINFOHEADER* h) { return h->biWidth < 0 ? 0 : h->biWidth; };
        auto height = [](const BITMAPINFOHEADER* h) {
            return h->biHeight < 0 ? -static_cast<int64_t>(h->biHeight) : h->biHeight;
        };
        if (width(image) != width(alpha) || height(image) != height(alpha))
            return nullptr;
    }
    return MakeFrame(image, alpha, FormatForBitmap(image, aspectRatio, visibleWidth), ownsBitmaps, memoryType);
}

// Describes a frame's bitmap anew so that its buffer can be used again without allocation. A
// holder around a standard frame is refused, as is a frame with borrowed bitmaps or a second
// reference, since another user could still be reading the record.
bool RenewVideoFrame(IWOXVideoFrame* frame, double aspectRatio, LONG visibleWidth) {
    auto* standard = frame ? dynamic_cast<CWOXVideoFrame*>(frame) : nullptr;
    // The count is read acquiring: when it reads 1, every other holder has released the frame,
    // and what they wrote or read before their release comes before what the caller writes now.
    if (!standard || !standard->OwnsBitmaps() || !standard->GetBitmapInfo() || standard->RefCount() != 1)
        return false;
    standard->ReplaceFormat(FormatForBitmap(standard->GetBitmapInfo(), aspectRatio, visibleWidth));
    return true;
}

IWOXVideoFrame* CloneVideoFrameEx(IWOXVideoFrame* source, TMemoryType memoryType, bool withAlpha,
                                  bool shareWhenPossible) {
    if (!source)
        return nullptr;
    // Sharing returns the same object with one more reference, so writes through either pointer
    // show in both and memoryType has no effect. When the alpha is not wanted but is visible, a
    // real copy is needed to leave it out.
    if (shareWhenPossible && (withAlpha || !source->GetAlphaBitmapInfo())) {
        source->AddRef();
        return source;
    }
    BITMAPINFOHEADER* header = source->GetBitmapInfo();
    BYTE* bits = source->GetBits();
    VideoFrameRequest format;
    if (!header || !bits || FAILED(source->GetFormat(&format)))
        return nullptr;
    BITMAPINFOHEADER* image = DuplicateDIB(header, bits, memoryType);
    if (!image)
        return nullptr;
    BITMAPINFOHEADER* alpha = nullptr;
    if (withAlpha) {
        // A hidden alpha is read as stored: the source may be a shared frame other threads read,
        // so its flags are never touched.
        CWOXVideoFrame* standard = AsStandardVideoFrame(source);
        BITMAPINFOHEADER* alphaHeader = standard ? standard->StoredAlphaBitmapInfo() : source->GetAlphaBitmapInfo();
        // The alpha bits must come from the stored header as well, because GetAlphaBits answers
        // null for a hidden alpha.
        BYTE* alphaBits = standard ? (alphaHeader ? GetDIBBits(alphaHeader) : nullptr) : source->GetAlphaBits();
        if (alphaHeader && alphaBits)
            alpha = DuplicateDIB(alphaHeader, alphaBits, memoryType);
        // A source without alpha is fine, but one whose alpha could not be copied fails the whole
        // clone instead of losing it silently.
        if (alphaHeader && alphaBits && !alpha) {
            FreeDIB(image, memoryType);
            return nullptr;
        }
    }
    // The record goes along with its flags, so an alpha hidden in the source is hidden in the copy
    // too.
    CWOXVideoFrame* copy = MakeFrame(image, alpha, format, true, memoryType);
    if (!copy) {
        FreeDIB(image, memoryType);
        FreeDIB(alpha, memoryType);
    }
    return copy;
}

// Asks for a separate copy with its alpha, so writing to the result leaves the source's pixels
// alone.
IWOXVideoFrame* CloneVideoFrame(IWOXVideoFrame* source, TMemoryType memoryType) {
    return CloneVideoFrameEx(source, memoryType, true, false);
}

HRESULT SetVideoFrameAlphaHidden(IWOXVideoFrame* frame, bool hide) {
    if (!frame)
        return E_INVALIDARG;
    // Starting from the current flags carries the sticky bits along, without which a standard
    // frame's SetFlags would refuse the word.
    const DWORD flags = frame->GetFlags();
    if (hide)
        return frame->SetFlags(flags | VFF_ALPHA_HIDDEN);
    frame->SetFlags(flags & ~VFF_ALPHA_HIDDEN);
    // Showing succeeds if an alpha can really be read afterwards, so a frame that has none gives
    // E_FAIL.
    return frame->GetAlphaBitmapInfo() && frame->GetAlphaBits() ? S_OK : E_FAIL;
}

bool IsSameFrameLayout(const VideoFrameRequest* a, const VideoFrameRequest* b) {
    if (!a || !b)
        return false;
    // Buffer widths are compared rather than visible ones, because they decide how the pixels lie
    // in memory. Aspect ratio, rectangle and flags may differ.
    return VideoFrameRequestBufferWidth(*a) == VideoFrameRequestBufferWidth(*b) && a->height == b->height &&
           a->subtype == b->subtype;
}

HRESULT SetVideoFrameRequest(IWOXVideoFrame* frame, const VideoFrameRequest* format) {
    CWOXVideoFrame* standard = frame ? dynamic_cast<CWOXVideoFrame*>(frame) : nullptr;
    if (!standard || !format)
        return E_INVALIDARG;
    VideoFrameRequest current;
    standard->GetFormat(&current);
    // The bitmaps stay as they are, so the new record must describe the same memory. A new
    // rectangle passes; another height or subtype is refused.
    if (!IsSameFrameLayout(&current, format))
        return E_INVALIDARG;
    standard->ReplaceFormat(*format);
    return S_OK;
}

void SetVideoFrameMemoryType(IWOXVideoFrame* frame, TMemoryType memoryType) {
    CWOXVideoFrame* standard = AsStandardVideoFrame(frame);
    if (!standard || standard->MemoryType() == memoryType)
        return;
    // The later free is accounted to the new type, so the bytes move now.
    const int32_t size = static_cast<int32_t>(standard->GetSize());
    if (size > 0) {
        // A 24-bit picture of 720 x 576 without alpha has 40 + 2160 * 576 = 1244200 bytes: that
        // much leaves the old type and enters the new one. A type outside the range is left out of
        // the accounting.
        if (ValidMemoryType(standard->MemoryType()))
            AdjustMemoryTypeBytes(standard->MemoryType(), -size);
        if (ValidMemoryType(memoryType))
            AdjustMemoryTypeBytes(memoryType, size);
    }
    standard->SetMemoryType(memoryType);
}

void SetBlack(IWOXVideoFrame* frame) {
    if (!frame)
        return;
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    BYTE* bits = frame->GetBits();
    if (header && bits) {
        const DWORD c = header->biCompression;
        if (c == BI_RGB) {
            ClearBitmap(header, bits, nullptr);
        } else if (IsYUYVCompression(c)) {
            // Black in this format is luminance 16 with neutral chroma 128; zero bytes would show
            // as green.
            FillBitmapYUYV(header, bits, 16, 128, 128, nullptr);
        } else {
            TraceLog("%s(%ld) SetBlack ERROR - color format not supported\n", kUnit, __LINE__);
            ClearBitmap(header, bits, nullptr);
        }
    }
    // An alpha that is visible is cleared to 0, fully transparent; a hidden one is not reached and
    // keeps its values.
    BITMAPINFOHEADER* alpha = frame->GetAlphaBitmapInfo();
    BYTE* alphaBits = frame->GetAlphaBits();
    if (alpha && alphaBits)
        ClearBitmap(alpha, alphaBits, nullptr);
}

void FillVideoFrame(IWOXVideoFrame* frame, COLORREF color) {
    if (!frame)
        return;
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    BYTE* bits = frame->GetBits();
    if (!header || !bits)
        return;
    const DWORD c = header->biCompression;
    if (c == BI_RGB) {
        FillBitmapColorRef(header, bits, color, nullptr);
    } else if (IsYUYVCompression(c)) {
        const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
        // Integer RGB to limited-range YUV in 1/256 steps, with 128 added for rounding. White
        // gives (56100 + 128) >> 8 = 219, plus 16 = 235, and both chroma values 128. Pure red
        // gives 82, 90 and 240.
        const BYTE y = static_cast<BYTE>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        const BYTE u = static_cast<BYTE>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        const BYTE v = static_cast<BYTE>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        FillBitmapYUYV(header, bits, y, u, v, nullptr);
    } else {
        TraceLog("%s(%ld) FillVideoFrame ERROR - color format not supported\n", kUnit, __LINE__);
        // An unknown format cannot show the colour, so the picture is cleared after the trace. The
        // alpha is left alone here, unlike in SetBlack.
        ClearBitmap(header, bits, nullptr);
    }
}
