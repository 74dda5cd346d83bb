// The window renderer and the mixing renderer: one input pin, a window of their own, each
// picture turned into BGRA and drawn from the streaming thread.
#include "dshow/VideoRenderer.h"
#include "win32/gdi.h"
#include "win32/mmio.h"
#include "win32/sysinfo.h"
#include "win32/user.h"
#include "win32/winmsg.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace dshow {

namespace {

// Keeps the size sums within 32 bits: 8192 x 8192 x 4 bytes is 268435456.
constexpr int kMaxPictureSide = 8192;
constexpr ULONG kVideoInfoHeaderOffset = offsetof(VIDEOINFOHEADER, bmiHeader);
constexpr ULONG kVideoInfoHeader2Offset = offsetof(VIDEOINFOHEADER2, bmiHeader);

// Ties a media subtype to what its header must say and to the pixel format the scaler reads. A
// chroma shift of 1 means that colour is stored at half the resolution in that direction.
struct SubtypeEntry {
    const GUID* subtype;
    int bitCount;
    DWORD fourcc; // 0: an RGB type, stored with BI_RGB (or BI_BITFIELDS for 32 bits)
    AVPixelFormat format;
    int chromaShiftX, chromaShiftY;
};

// The pin types in RegisterRendererFilters list the same six subtypes by hand, with their count,
// so a new row here needs an entry there to be found by its registration.
const SubtypeEntry kSubtypes[] = {
    {&MEDIASUBTYPE_RGB24, 24, 0, AV_PIX_FMT_BGR24, 0, 0},
    {&MEDIASUBTYPE_RGB32, 32, 0, AV_PIX_FMT_BGR0, 0, 0},
    {&MEDIASUBTYPE_YUY2, 16, mmioFOURCC('Y', 'U', 'Y', '2'), AV_PIX_FMT_YUYV422, 1, 0},
    {&MEDIASUBTYPE_UYVY, 16, mmioFOURCC('U', 'Y', 'V', 'Y'), AV_PIX_FMT_UYVY422, 1, 0},
    {&MEDIASUBTYPE_YVYU, 16, mmioFOURCC('Y', 'V', 'Y', 'U'), AV_PIX_FMT_YVYU422, 1, 0},
    {&MEDIASUBTYPE_YV12, 12, mmioFOURCC('Y', 'V', '1', '2'), AV_PIX_FMT_YUV420P, 1, 1},
};

// The result points into the constant table, so it can be kept without regard to lifetime.
const SubtypeEntry* FindSubtype(const GUID& subtype) {
    for (const SubtypeEntry& e : kSubtypes)
        if (*e.subtype == subtype)
            return &e;
    return nullptr;
}

} // namespace

// Decides whether a type can be drawn and works out how its picture lies in a sample. The layout
// is optional and written only on success. The input pin, SetLayout and the overlay mixer all go
// by this answer, so loosening a test here widens what each of them accepts.
HRESULT CheckRendererMediaType(const AM_MEDIA_TYPE* mt, RendererPictureLayout* layout) {
    if (!mt)
        return E_POINTER;
    if (mt->majortype != MEDIATYPE_Video)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const SubtypeEntry* entry = FindSubtype(mt->subtype);
    if (!entry || !mt->pbFormat)
        return VFW_E_TYPE_NOT_ACCEPTED;
    ULONG offset = 0;
    RendererPictureLayout out;
    if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        VIDEOINFOHEADER vih;
        // Copied rather than cast, as the format block is plain bytes with no promise about
        // alignment.
        std::memcpy(&vih, mt->pbFormat, sizeof vih);
        offset = kVideoInfoHeaderOffset;
        out.avgTimePerFrame = vih.AvgTimePerFrame;
    } else if (mt->formattype == FORMAT_VideoInfo2 && mt->cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        VIDEOINFOHEADER2 vih;
        std::memcpy(&vih, mt->pbFormat, sizeof vih);
        offset = kVideoInfoHeader2Offset;
        out.avgTimePerFrame = vih.AvgTimePerFrame;
        out.interlaceFlags = vih.dwInterlaceFlags;
    } else {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    BITMAPINFOHEADER bmi;
    // The offset lies inside the block, because each branch above checked the length of its whole
    // structure. The subtraction in the next test cannot wrap for the same reason.
    std::memcpy(&bmi, mt->pbFormat + offset, sizeof bmi);
    // The header says how long it is; the block has to hold all of it.
    if (bmi.biSize < sizeof(BITMAPINFOHEADER) || bmi.biSize > mt->cbFormat - offset)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The subtype and the header each name the format, and both have to agree, or the rows would
    // be read with the wrong size.
    if (bmi.biBitCount != entry->bitCount)
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (entry->fourcc
            ? bmi.biCompression != entry->fourcc
            : !(bmi.biCompression == BI_RGB || (entry->bitCount == 32 && bmi.biCompression == BI_BITFIELDS)))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const LONG width = bmi.biWidth;
    // The height is widened before the sign is turned, because the lowest LONG has no positive
    // counterpart. Anything too tall becomes 0, which the range test below refuses.
    const LONG height = bmi.biHeight < 0
                            ? -static_cast<LONGLONG>(bmi.biHeight) > kMaxPictureSide ? 0 : -bmi.biHeight
                            : bmi.biHeight;
    if (width < 1 || width > kMaxPictureSide || height < 1 || height > kMaxPictureSide)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Only RGB pictures may be stored top row first.
    if (entry->fourcc && bmi.biHeight < 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Shared colour samples need whole groups: a YV12 width of 101 leaves 101 & 1 = 1 and is
    // refused. YUY2 needs an even width but takes any height, and RGB has shifts of 0, so nothing
    // is refused.
    if ((width & ((1 << entry->chromaShiftX) - 1)) || (height & ((1 << entry->chromaShiftY) - 1)))
        return VFW_E_TYPE_NOT_ACCEPTED;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bitCount = entry->bitCount;
    out.subtype = mt->subtype;
    if (!entry->fourcc) {
        // RGB rows are padded to four bytes. A 24-bit row of 5 pixels has 120 bits; (120 + 31) /
        // 32 is 4, so the row takes 16 bytes.
        out.stride = static_cast<LONG>(((width * entry->bitCount + 31) / 32) * 4);
        // A positive height means the last row comes first in memory. Render turns such a picture
        // over.
        out.bottomUp = bmi.biHeight > 0;
        out.imageBytes = out.stride * static_cast<LONG>(height);
    } else if (entry->chromaShiftY) {
        // The stride is that of the brightness plane; the colour planes have half of it. A 640 x
        // 480 picture takes 307200 + 2 x 320 x 240 = 460800 bytes.
        out.stride = width;
        out.imageBytes = static_cast<LONG>(width * height + 2 * (width / 2) * (height / 2));
    } else {
        // Packed 4:2:2 stores two bytes for each pixel, with no padding assumed.
        out.stride = width * 2;
        out.imageBytes = out.stride * static_cast<LONG>(height);
    }
    // A size of 0 leaves it to the reader to compute, and a larger one is accepted. One too small
    // for the picture contradicts the header.
    if (bmi.biSizeImage != 0 && bmi.biSizeImage < static_cast<DWORD>(out.imageBytes))
        return VFW_E_TYPE_NOT_ACCEPTED;
    if (layout)
        *layout = out;
    return S_OK;
}

namespace {

constexpr char kWindowClass[] = "VideoRendererWindow";
// This list and the one below run in parallel: an index from ModeIndex or ActualMode picks from
// both. Deinterlace and ActualMode also use the numbers 0 and 1 directly, so the order must not
// change.
const GUID* const kDeinterlaceModes[] = {&DEINTERLACE_LineReplicate, &DEINTERLACE_VerticalStretch};
const VMR9DeinterlaceTech kDeinterlaceTechs[] = {VMR9DeinterlaceTech_BOBLineReplicate,
                                                 VMR9DeinterlaceTech_BOBVerticalStretch};

LRESULT CALLBACK RendererWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class CVideoRendererFilter;

// Passes everything about pictures on to the filter that owns it. The base class keeps the
// connection and the streaming state.
class CRendererInputPin final : public CRenderedInputPin {
public:
    CRendererInputPin(CVideoRendererFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR name);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT SetMediaType(const CMediaType* mt) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    // Drawing never blocks on anything but the picture lock.
    STDMETHODIMP ReceiveCanBlock() override { return S_FALSE; }

private:
    // Not counted: the pin is a member of the filter, so a reference would keep the filter alive
    // forever.
    CVideoRendererFilter* m_renderer;
};

// Serves as both renderers. The mixing flag decides whether pictures are deinterlaced and whether
// the deinterlacing interface can be reached; the rest is common. Pictures come in on the
// streaming thread through Render, paint requests on the window's thread through Repaint, and the
// picture lock lets one of them work at a time.
class CVideoRendererFilter final : public CBaseFilter,
                                   public IVideoWindow,
                                   public IBasicVideo,
                                   public IVMRDeinterlaceControl9 {
public:
    CVideoRendererFilter(IUnknown* outer, REFCLSID clsid, bool mixing, HRESULT* result)
        : CBaseFilter(mixing ? "VideoMixingRenderer9" : "VideoRenderer", outer, &m_filterLock, clsid, result),
          m_mixing(mixing), m_pin(this, &m_filterLock, result, mixing ? u"VMR Input0" : u"Input") {
        RegisterWindowClass();
        // Created without WS_VISIBLE, so it stays hidden until put_Visible. Its messages are
        // delivered to the thread that runs this constructor, which therefore has to pump them.
        m_window = CreateWindowExA(0, kWindowClass, mixing ? "Video Mixing Renderer" : "Video Renderer",
                                   WS_POPUP | WS_CLIPSIBLINGS, 0, 0, 240, 180, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
        // The window procedure finds the filter through this value. Messages sent during creation
        // come before it is set and get the default handling. An error already in the result is
        // kept.
        if (m_window)
            SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        else if (result && SUCCEEDED(*result))
            *result = E_OUTOFMEMORY;
        m_position = {0, 0, 240, 180};
    }
    ~CVideoRendererFilter() override {
        if (m_window) {
            // Cleared first, since DestroyWindow sends messages and those must not reach an object
            // being torn down.
            SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
            DestroyWindow(m_window);
        }
        if (m_scale)
            sws_freeContext(m_scale);
        if (m_resize)
            sws_freeContext(m_resize);
        if (m_direct)
            sws_freeContext(m_direct);
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IVideoWindow)
            return GetInterface(static_cast<IVideoWindow*>(this), object);
        if (riid == IID_IBasicVideo)
            return GetInterface(static_cast<IBasicVideo*>(this), object);
        // The class always derives from this interface, but the plain renderer does not admit to
        // it.
        if (m_mixing && riid == IID_IVMRDeinterlaceControl9)
            return GetInterface(static_cast<IVMRDeinterlaceControl9*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

    // The connection's type: the picture buffer and the converter for it.
    HRESULT SetLayout(const CMediaType* mt) {
        RendererPictureLayout layout;
        // The type is checked again because the layout is needed. Success also means that
        // FindSubtype has an entry, so the pointer below is not tested.
        HRESULT hr = CheckRendererMediaType(mt, &layout);
        if (FAILED(hr))
            return hr;
        const SubtypeEntry* entry = FindSubtype(layout.subtype);
        std::lock_guard<std::mutex> guard(m_pictureLock);
        // Input and output have the same size here and only the pixel format changes, so the plain
        // point method will do.
        SwsContext* scale =
            sws_getCachedContext(m_scale, layout.width, layout.height, entry->format, layout.width,
                                 layout.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        if (!scale)
            return E_OUTOFMEMORY;
        m_scale = scale;
        m_format = entry;
        m_layout = layout;
        // Four bytes for each pixel, top row first. The size changes with the connection, so the
        // picture flag is cleared and the blank buffer is not drawn.
        m_bgra.assign(static_cast<size_t>(layout.width) * layout.height * 4, 0);
        m_hasPicture = false;
        // A default source follows the new picture size, while one set by a caller stays as it
        // was.
        if (m_defaultSource)
            m_source = {0, 0, layout.width, layout.height};
        return S_OK;
    }
    // Whether a type's picture lies in a sample as the connection's does.
    bool HasLayout(const RendererPictureLayout& other) {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        // Without a connection nothing matches. The frame time and the interlace flags are not
        // compared, since they do not move any byte of the picture.
        return m_format && other.width == m_layout.width && other.height == m_layout.height &&
               other.bitCount == m_layout.bitCount && other.bottomUp == m_layout.bottomUp &&
               other.stride == m_layout.stride && other.imageBytes == m_layout.imageBytes &&
               other.subtype == m_layout.subtype;
    }
    void ClearLayout() {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        // A null format is the mark of no connection. Render and the source position calls test
        // for it and refuse.
        m_format = nullptr;
        m_hasPicture = false;
    }

    // On the streaming thread: convert, deinterlace, draw.
    HRESULT Render(IMediaSample* sample) {
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data)) || !data)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_pictureLock);
        if (!m_format)
            return VFW_E_NOT_CONNECTED;
        if (sample->GetActualDataLength() < m_layout.imageBytes)
            return E_INVALIDARG; // a short picture is not drawn
        const int w = m_layout.width, h = m_layout.height;
        const uint8_t* planes[4] = {data, nullptr, nullptr, nullptr};
        int strides[4] = {static_cast<int>(m_layout.stride), 0, 0, 0};
        if (m_format->chromaShiftY) {
            // YV12 stores V before U.
            const uint8_t* v = data + static_cast<size_t>(w) * h;
            // In a 640 x 480 sample V begins at byte 307200 and U at 307200 + 76800 = 384000. The
            // scaler expects U first, so the two are swapped in the plane list.
            const uint8_t* u = v + static_cast<size_t>(w / 2) * (h / 2);
            planes[1] = u;
            planes[2] = v;
            strides[1] = strides[2] = w / 2;
        } else if (m_layout.bottomUp) {
            // Starting at the last row with a negative stride makes the scaler walk up through the
            // sample. The output has its top row first for every format, which the drawing and
            // Deinterlace rely on.
            planes[0] = data + static_cast<size_t>(m_layout.stride) * (h - 1);
            strides[0] = -static_cast<int>(m_layout.stride);
        }
        // A whole picture drawn at another size without deinterlacing is scaled in one pass from
        // the sample, as a player scales it; the rest is converted at its size first.
        const RECT d = DestinationLocked();
        const int dw = d.right - d.left, dh = d.bottom - d.top;
        const bool whole =
            m_source.left == 0 && m_source.top == 0 && m_source.right == w && m_source.bottom == h;
        // Deinterlacing works on picture rows at their own size, so this path is closed while a
        // mode is active. It is also closed for a cropped source and for destination sides over
        // 8192, which would make the scaled buffer very large.
        if (whole && (dw != w || dh != h) && dw > 0 && dh > 0 && dw <= 8192 && dh <= 8192 &&
            (!m_mixing || ActualMode() < 0)) {
            SwsContext* direct =
                sws_getCachedContext(m_direct, w, h, m_format->format, dw, dh, AV_PIX_FMT_BGRA, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
            if (direct) {
                m_direct = direct;
                m_scaled.resize(size_t(dw) * dh * 4);
                uint8_t* outPlanes[4] = {m_scaled.data(), nullptr, nullptr, nullptr};
                int outStrides[4] = {dw * 4, 0, 0, 0};
                sws_scale(m_direct, planes, strides, 0, h, outPlanes, outStrides);
                // A width above 0 tells DrawLocked that m_scaled holds the finished picture.
                // m_bgra is not touched on this path and keeps older contents.
                m_directWidth = dw;
                m_directHeight = dh;
                m_hasPicture = true;
                DrawLocked();
                return S_OK;
            }
        }
        // Has to be reset, or DrawLocked would go on showing the last picture scaled in one pass.
        m_directWidth = m_directHeight = 0;
        uint8_t* outPlanes[4] = {m_bgra.data(), nullptr, nullptr, nullptr};
        int outStrides[4] = {w * 4, 0, 0, 0};
        sws_scale(m_scale, planes, strides, 0, h, outPlanes, outStrides);
        // Works in place on the converted picture, so it has to come after the conversion and
        // before the drawing.
        Deinterlace();
        m_hasPicture = true;
        DrawLocked();
        return S_OK;
    }

    // WM_PAINT of the window: the last picture again.
    void Repaint() {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        DrawLocked();
    }
    HWND Drain() const { return m_drain; }
    bool CursorHidden() const { return m_cursorHidden; }

    // IVideoWindow
    STDMETHODIMP put_WindowStyle(LONG style) override {
        // The window keeps clipping its siblings; the caller's style decides child or popup.
        SetWindowLongA(m_window, GWL_STYLE,
                       (style & ~static_cast<LONG>(WS_VISIBLE)) |
                           (IsWindowVisible(m_window) ? WS_VISIBLE : 0));
        return S_OK;
    }
    STDMETHODIMP get_WindowStyle(LONG* style) override {
        if (!style)
            return E_POINTER;
        *style = GetWindowLongA(m_window, GWL_STYLE);
        return S_OK;
    }
    STDMETHODIMP put_Visible(LONG visible) override {
        // SW_SHOWNA shows the window without activating it, so the application keeps the focus.
        ShowWindow(m_window, visible ? SW_SHOWNA : SW_HIDE);
        return S_OK;
    }
    STDMETHODIMP get_Visible(LONG* visible) override {
        if (!visible)
            return E_POINTER;
        *visible = IsWindowVisible(m_window) ? OATRUE : OAFALSE;
        return S_OK;
    }
    // Moves the window and keeps its size, as put_Top does. The four single setters change one
    // value and pass the other three on from m_position.
    STDMETHODIMP put_Left(LONG left) override { return Place(left, m_position.top, Width(), Height()); }
    STDMETHODIMP get_Left(LONG* v) override { return Read(v, m_position.left); }
    STDMETHODIMP put_Width(LONG width) override {
        return Place(m_position.left, m_position.top, width, Height());
    }
    STDMETHODIMP get_Width(LONG* v) override { return Read(v, Width()); }
    STDMETHODIMP put_Top(LONG top) override { return Place(m_position.left, top, Width(), Height()); }
    STDMETHODIMP get_Top(LONG* v) override { return Read(v, m_position.top); }
    STDMETHODIMP put_Height(LONG height) override {
        return Place(m_position.left, m_position.top, Width(), height);
    }
    STDMETHODIMP get_Height(LONG* v) override { return Read(v, Height()); }
    STDMETHODIMP put_Owner(OAHWND owner) override {
        // A null owner is allowed and detaches the window again. A handle that is no window is
        // refused before anything changes.
        HWND parent = reinterpret_cast<HWND>(owner);
        if (parent && !IsWindow(parent))
            return E_INVALIDARG;
        // SetParent leaves the child and popup style bits alone; the caller sets those with
        // put_WindowStyle.
        SetParent(m_window, parent);
        m_owner = parent;
        return S_OK;
    }
    STDMETHODIMP get_Owner(OAHWND* owner) override {
        if (!owner)
            return E_POINTER;
        *owner = reinterpret_cast<OAHWND>(m_owner);
        return S_OK;
    }
    STDMETHODIMP put_MessageDrain(OAHWND drain) override {
        // The window procedure posts mouse and key messages here. Null ends the forwarding and
        // they get the default handling again.
        m_drain = reinterpret_cast<HWND>(drain);
        return S_OK;
    }
    STDMETHODIMP get_MessageDrain(OAHWND* drain) override {
        if (!drain)
            return E_POINTER;
        *drain = reinterpret_cast<OAHWND>(m_drain);
        return S_OK;
    }
    STDMETHODIMP SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override {
        return Place(left, top, width, height);
    }
    STDMETHODIMP GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
        if (!left || !top || !width || !height)
            return E_POINTER;
        *left = m_position.left;
        *top = m_position.top;
        *width = Width();
        *height = Height();
        return S_OK;
    }
    STDMETHODIMP HideCursor(LONG hide) override {
        // Takes effect with the next WM_SETCURSOR, where the window procedure reads the flag.
        m_cursorHidden = hide != OAFALSE;
        return S_OK;
    }
    STDMETHODIMP IsCursorHidden(LONG* hidden) override {
        return Read(hidden, m_cursorHidden ? OATRUE : OAFALSE);
    }

    // IBasicVideo
    STDMETHODIMP get_AvgTimePerFrame(REFTIME* seconds) override {
        if (!seconds)
            return E_POINTER;
        // The layout outlives a disconnect, so the pin is asked whether its values still mean
        // anything. Frame times are in 100 ns units: 400000 gives 0.04 seconds.
        if (!m_pin.IsConnected())
            return VFW_E_NOT_CONNECTED;
        *seconds = static_cast<double>(m_layout.avgTimePerFrame) / 1e7;
        return S_OK;
    }
    STDMETHODIMP get_VideoWidth(LONG* width) override {
        // Stands in for the side not asked for, because GetVideoSize wants both pointers. A null
        // from the caller is still caught there.
        LONG h = 0;
        return GetVideoSize(width, &h);
    }
    STDMETHODIMP get_VideoHeight(LONG* height) override {
        LONG w = 0;
        return GetVideoSize(&w, height);
    }
    STDMETHODIMP GetVideoSize(LONG* width, LONG* height) override {
        if (!width || !height)
            return E_POINTER;
        if (!m_pin.IsConnected())
            return VFW_E_NOT_CONNECTED;
        *width = m_layout.width;
        *height = m_layout.height;
        return S_OK;
    }
    STDMETHODIMP SetSourcePosition(LONG left, LONG top, LONG width, LONG height) override {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        if (!m_format)
            return VFW_E_NOT_CONNECTED;
        // The source is given in picture pixels and has to lie wholly inside the picture, because
        // DrawLocked computes its buffer offset from it without another test.
        if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > m_layout.width ||
            top + height > m_layout.height)
            return E_INVALIDARG;
        m_source = {left, top, left + width, top + height};
        // From now on SetLayout leaves the rectangle alone. The change shows with the next draw,
        // as nothing is repainted here.
        m_defaultSource = false;
        return S_OK;
    }
    STDMETHODIMP GetSourcePosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
        if (!left || !top || !width || !height)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_pictureLock);
        if (!m_format)
            return VFW_E_NOT_CONNECTED;
        *left = m_source.left;
        *top = m_source.top;
        *width = m_source.right - m_source.left;
        *height = m_source.bottom - m_source.top;
        return S_OK;
    }
    STDMETHODIMP SetDefaultSourcePosition() override {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        // Also works without a connection: the flag is what counts, and SetLayout sets the
        // rectangle for the next picture size.
        m_defaultSource = true;
        m_source = {0, 0, m_layout.width, m_layout.height};
        return S_OK;
    }
    STDMETHODIMP IsUsingDefaultSource() override { return m_defaultSource ? S_OK : S_FALSE; }
    STDMETHODIMP SetDestinationPosition(LONG left, LONG top, LONG width, LONG height) override {
        if (width <= 0 || height <= 0)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_pictureLock);
        // In client coordinates of the window. It may start at negative values or reach past the
        // edge; only an empty size is refused.
        m_destination = {left, top, left + width, top + height};
        m_defaultDestination = false;
        return S_OK;
    }
    STDMETHODIMP GetDestinationPosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
        if (!left || !top || !width || !height)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_pictureLock);
        // By default this is the client area at the moment of the call, so it follows the size of
        // the window.
        const RECT d = DestinationLocked();
        *left = d.left;
        *top = d.top;
        *width = d.right - d.left;
        *height = d.bottom - d.top;
        return S_OK;
    }
    STDMETHODIMP SetDefaultDestinationPosition() override {
        std::lock_guard<std::mutex> guard(m_pictureLock);
        m_defaultDestination = true;
        return S_OK;
    }
    STDMETHODIMP IsUsingDefaultDestination() override { return m_defaultDestination ? S_OK : S_FALSE; }

    // IVMRDeinterlaceControl9
    STDMETHODIMP GetNumberOfDeinterlaceModes(VMR9VideoDesc* desc, DWORD* count, GUID* modes) override {
        if (!desc || !count)
            return E_POINTER;
        if (desc->dwSize != sizeof(VMR9VideoDesc))
            return E_INVALIDARG;
        const DWORD available = IsInterlacedFormat(desc->SampleFormat) ? 2 : 0;
        // A call without the array just asks how many modes there are. A second call gives the
        // array's capacity in the count and gets back the number written: a capacity of 1 for
        // interlaced video returns line replicate alone. Progressive video has none.
        if (!modes) {
            *count = available;
            return S_OK;
        }
        const DWORD n = std::min(*count, available);
        for (DWORD i = 0; i < n; ++i)
            modes[i] = *kDeinterlaceModes[i];
        *count = n;
        return S_OK;
    }
    STDMETHODIMP GetDeinterlaceModeCaps(GUID* mode, VMR9VideoDesc* desc, VMR9DeinterlaceCaps* caps) override {
        if (!mode || !desc || !caps)
            return E_POINTER;
        // The caller has to fill in both size fields beforehand; they show which structure version
        // it was built with.
        if (desc->dwSize != sizeof(VMR9VideoDesc) || caps->dwSize != sizeof(VMR9DeinterlaceCaps))
            return E_INVALIDARG;
        const int index = ModeIndex(*mode);
        if (index < 0)
            return E_INVALIDARG;
        // No other frames are needed, since each picture is rebuilt from its own top field.
        caps->dwNumPreviousOutputFrames = 0;
        caps->dwNumForwardRefSamples = 0;
        caps->dwNumBackwardRefSamples = 0;
        caps->DeinterlaceTechnology = kDeinterlaceTechs[index];
        return S_OK;
    }
    STDMETHODIMP GetDeinterlaceMode(DWORD stream, GUID* mode) override {
        if (!mode)
            return E_POINTER;
        // There is one input, so stream 0 and the all-ones value are taken alike and any other
        // number is refused.
        if (stream != 0 && stream != 0xFFFFFFFFu)
            return E_INVALIDARG;
        *mode = m_deinterlaceMode < 0 ? GUID_NULL : *kDeinterlaceModes[m_deinterlaceMode];
        // S_FALSE with GUID_NULL says that no mode was chosen. What is applied then is told by
        // GetActualDeinterlaceMode.
        return m_deinterlaceMode < 0 ? S_FALSE : S_OK;
    }
    STDMETHODIMP SetDeinterlaceMode(DWORD stream, GUID* mode) override {
        if (!mode)
            return E_POINTER;
        if (stream != 0 && stream != 0xFFFFFFFFu)
            return E_INVALIDARG;
        const int index = *mode == GUID_NULL ? -1 : ModeIndex(*mode);
        // Both GUID_NULL and an unknown mode give -1, so the GUID is looked at again: the first
        // clears the choice, the second is an error.
        if (index < 0 && *mode != GUID_NULL)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(m_pictureLock);
        m_deinterlaceMode = index;
        return S_OK;
    }
    STDMETHODIMP GetDeinterlacePrefs(DWORD* prefs) override { return Read(prefs, m_prefs); }
    STDMETHODIMP SetDeinterlacePrefs(DWORD prefs) override {
        // At least one known preference has to be set and no bit outside the mask.
        if (!(prefs & DeinterlacePref9_Mask) || (prefs & ~static_cast<DWORD>(DeinterlacePref9_Mask)))
            return E_INVALIDARG;
        m_prefs = prefs;
        return S_OK;
    }
    STDMETHODIMP GetActualDeinterlaceMode(DWORD stream, GUID* mode) override {
        if (!mode)
            return E_POINTER;
        if (stream != 0 && stream != 0xFFFFFFFFu)
            return E_INVALIDARG;
        const int index = ActualMode();
        *mode = index < 0 ? GUID_NULL : *kDeinterlaceModes[index];
        return S_OK;
    }

private:
    static void RegisterWindowClass() {
        static std::once_flag once;
        // A class name can be registered once in a process, while any number of renderers may be
        // created. Later ones find the class in place.
        std::call_once(once, [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = RendererWindowProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = kWindowClass;
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            // Double clicks reach the drain as such.
            wc.style = CS_DBLCLKS;
            RegisterClassA(&wc);
        });
    }
    static bool IsInterlacedFormat(VMR9_SampleFormat f) {
        return f == VMR9_SampleFieldInterleavedEvenFirst || f == VMR9_SampleFieldInterleavedOddFirst;
    }
    static int ModeIndex(const GUID& mode) {
        for (int i = 0; i < 2; ++i)
            if (*kDeinterlaceModes[i] == mode)
                return i;
        return -1;
    }
    // The mode chosen, else for a source that says it is interlaced the one the preferences
    // lead to (the best, vertical stretch, for "next best" and BOB; none for weave).
    int ActualMode() const {
        // A chosen mode wins even when the source does not call itself interlaced.
        if (m_deinterlaceMode >= 0)
            return m_deinterlaceMode;
        // The preferences start as "next best", so an interlaced source on the mixing renderer is
        // stretched vertically without any call from the application. Callers test for mixing
        // themselves.
        if ((m_layout.interlaceFlags & AMINTERLACE_IsInterlaced) &&
            (m_prefs & (DeinterlacePref9_NextBest | DeinterlacePref9_BOB)))
            return 1;
        return -1;
    }

    // One field, the top one, made into the whole picture.
    void Deinterlace() {
        if (!m_mixing)
            return;
        const int mode = ActualMode();
        if (mode < 0)
            return;
        const size_t row = static_cast<size_t>(m_layout.width) * 4;
        const int h = m_layout.height;
        uint8_t* p = m_bgra.data();
        if (mode == 0) {
            // Each odd row becomes a copy of the even row above: rows 0 1 2 3 4 end up as 0 0 2 2
            // 4.
            for (int y = 1; y < h; y += 2)
                std::memcpy(p + row * y, p + row * (y - 1), row);
            return;
        }
        // Vertical stretch: the field's rows spread over the height, each new row between two
        // field rows their mean.
        for (int y = 1; y < h; y += 2) {
            const uint8_t* above = p + row * (y - 1);
            // Only odd rows are written, so the rows read here still hold the field. With an even
            // height the last row has none below and repeats the one above: of four rows, row 1 is
            // the mean of 0 and 2, and row 3 copies 2.
            const uint8_t* below = y + 1 < h ? p + row * (y + 1) : above;
            uint8_t* out = p + row * y;
            for (size_t i = 0; i < row; ++i)
                out[i] = static_cast<uint8_t>((above[i] + below[i] + 1) / 2);
        }
    }

    // The caller holds the picture lock. The mutex cannot be taken twice by one thread, so the
    // functions ending in Locked must not lock it themselves.
    RECT DestinationLocked() const {
        if (!m_defaultDestination)
            return m_destination;
        RECT client{};
        GetClientRect(m_window, &client);
        return client;
    }

    // Shared by Render and Repaint, both of which hold the picture lock. It draws whatever picture
    // is current and does nothing before the first one.
    void DrawLocked() {
        if (!m_hasPicture || !m_window)
            return;
        HDC dc = GetDC(m_window);
        if (!dc)
            return;
        RECT client{};
        GetClientRect(m_window, &client);
        const RECT d = DestinationLocked();
        // The window outside the picture is black.
        PatBlt(dc, 0, 0, client.right, std::max<LONG>(0, d.top), BLACKNESS);
        PatBlt(dc, 0, d.bottom, client.right, client.bottom - d.bottom, BLACKNESS);
        PatBlt(dc, 0, d.top, std::max<LONG>(0, d.left), d.bottom - d.top, BLACKNESS);
        PatBlt(dc, d.right, d.top, client.right - d.right, d.bottom - d.top, BLACKNESS);
        const int dw = d.right - d.left, dh = d.bottom - d.top;
        const int sw = m_source.right - m_source.left, sh = m_source.bottom - m_source.top;
        if (m_directWidth > 0) {
            // Scaled from the sample already (a repaint after a resize stretches it).
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = m_directWidth;
            // A negative height tells GDI that the top row comes first, as the scaler wrote it.
            info.bmiHeader.biHeight = -m_directHeight;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            StretchDIBits(dc, d.left, d.top, dw, dh, 0, 0, m_directWidth, m_directHeight, m_scaled.data(),
                          &info, DIB_RGB_COLORS, SRCCOPY);
            ReleaseDC(m_window, dc);
            return;
        }
        const uint8_t* bits = m_bgra.data();
        // To begin with, the picture is taken from m_bgra with the source rectangle as its origin.
        // The block below replaces all of these values together when it scales.
        int bitsWidth = m_layout.width, bitsHeight = m_layout.height, sx = m_source.left, sy = m_source.top;
        if ((dw != sw || dh != sh) && dw > 0 && dh > 0 && dw <= 8192 && dh <= 8192 && sw > 0 && sh > 0) {
            // A picture drawn at another size is scaled here (bicubic), StretchDIBits then copies it.
            m_resize = sws_getCachedContext(m_resize, sw, sh, AV_PIX_FMT_BGRA, dw, dh, AV_PIX_FMT_BGRA,
                                            SWS_BICUBIC, nullptr, nullptr, nullptr);
            // Without a scaler the values from above stand, and StretchDIBits does the stretching
            // from m_bgra.
            if (m_resize) {
                // The buffer is free for use, because a picture scaled in one pass has already
                // returned above.
                m_scaled.resize(size_t(dw) * dh * 4);
                // Points at the first pixel of the source rectangle. With a width of 720 and a
                // source at 8, 2 this is (2 x 720 + 8) x 4 = 5792 bytes in. The stride stays that
                // of the full picture, so the scaler steps over what is cropped.
                const uint8_t* in[4] = {m_bgra.data() + (size_t(sy) * m_layout.width + sx) * 4, nullptr,
                                        nullptr, nullptr};
                const int inStrides[4] = {m_layout.width * 4, 0, 0, 0};
                uint8_t* out[4] = {m_scaled.data(), nullptr, nullptr, nullptr};
                const int outStrides[4] = {dw * 4, 0, 0, 0};
                sws_scale(m_resize, in, inStrides, 0, sh, out, outStrides);
                bits = m_scaled.data();
                bitsWidth = dw;
                bitsHeight = dh;
                // The scaled buffer holds the cropped part alone, so the source offset must not be
                // applied a second time.
                sx = sy = 0;
            }
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = bitsWidth;
        info.bmiHeader.biHeight = -bitsHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Source rows counted from the top of the picture, which the top-down DIB keeps.
        StretchDIBits(dc, d.left, d.top, dw, dh, sx, sy, bits == m_scaled.data() ? dw : sw,
                      bits == m_scaled.data() ? dh : sh, bits, &info, DIB_RGB_COLORS, SRCCOPY);
        ReleaseDC(m_window, dc);
    }

    // All moves and size changes go through here. A size of 0 is allowed, a negative one is not.
    // The getters report the rectangle stored here and do not ask the window.
    HRESULT Place(LONG left, LONG top, LONG width, LONG height) {
        if (width < 0 || height < 0)
            return E_INVALIDARG;
        m_position = {left, top, left + width, top + height};
        MoveWindow(m_window, left, top, width, height, TRUE);
        return S_OK;
    }
    LONG Width() const { return m_position.right - m_position.left; }
    LONG Height() const { return m_position.bottom - m_position.top; }
    // Reads one value with the null check the getters share. The cast covers results whose type
    // differs from the stored one.
    template <typename T, typename V> static HRESULT Read(T* out, V value) {
        if (!out)
            return E_POINTER;
        *out = static_cast<T>(value);
        return S_OK;
    }

    CCritSec m_filterLock;
    const bool m_mixing;
    CRendererInputPin m_pin;
    HWND m_window = nullptr;
    HWND m_owner = nullptr;
    HWND m_drain = nullptr;
    RECT m_position{};
    bool m_cursorHidden = false;

    // The picture and where it goes, shared by the streaming thread and the window's thread.
    std::mutex m_pictureLock;
    // Null while not connected; otherwise a row of kSubtypes.
    const SubtypeEntry* m_format = nullptr;
    RendererPictureLayout m_layout;
    SwsContext* m_scale = nullptr;
    SwsContext* m_resize = nullptr;
    // The picture at its own size, top row first, already deinterlaced where that applies.
    std::vector<uint8_t> m_bgra;
    std::vector<uint8_t> m_scaled; // the picture at the destination's size
    SwsContext* m_direct = nullptr;            // the sample straight to the destination's size
    int m_directWidth = 0, m_directHeight = 0; // of m_scaled when it came so; 0 otherwise
    bool m_hasPicture = false;
    // In picture pixels, with right and bottom just outside the rectangle.
    RECT m_source{};
    bool m_defaultSource = true;
    RECT m_destination{};
    bool m_defaultDestination = true;
    // An index into kDeinterlaceModes, or -1 while the choice is left to the preferences.
    int m_deinterlaceMode = -1;
    DWORD m_prefs = DeinterlacePref9_NextBest;
};

CRendererInputPin::CRendererInputPin(CVideoRendererFilter* filter, CCritSec* lock, HRESULT* result,
                                     LPCWSTR name)
    : CRenderedInputPin("CRendererInputPin", filter, lock, result, name), m_renderer(filter) {}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* mt) {
    RendererPictureLayout layout;
    const HRESULT hr = CheckRendererMediaType(mt, &layout);
    if (hr != S_OK)
        return hr;
    // While connected, pictures arrive in the samples the connection was made for: a type whose
    // picture lies otherwise (another size or colour format) needs a new connection.
    if (IsConnected() && !m_renderer->HasLayout(layout))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CRendererInputPin::SetMediaType(const CMediaType* mt) {
    // The base class stores the type first; the filter then builds its buffer and converter from
    // it, and a failure there fails the call.
    HRESULT hr = CRenderedInputPin::SetMediaType(mt);
    return FAILED(hr) ? hr : m_renderer->SetLayout(mt);
}

HRESULT CRendererInputPin::BreakConnect() {
    // Comes first and waits for a picture being drawn. After it, Render refuses further samples
    // and the window has nothing to repaint.
    m_renderer->ClearLayout();
    return CRenderedInputPin::BreakConnect();
}

STDMETHODIMP CRendererInputPin::Receive(IMediaSample* sample) {
    HRESULT hr = CRenderedInputPin::Receive(sample);
    // Results other than S_OK, such as the S_FALSE given while flushing, go back to the sender and
    // the sample is not drawn.
    if (hr != S_OK)
        return hr;
    // Render looks at no time stamps, so a picture is drawn as soon as it arrives.
    return m_renderer->Render(sample);
}

LRESULT CALLBACK RendererWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null before the constructor stores the filter and again once the destructor has begun. Such
    // messages fall through to the default handling.
    auto* renderer = reinterpret_cast<CVideoRendererFilter*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (renderer) {
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            // The pair marks the window as painted; without it WM_PAINT would come again and
            // again. The drawing itself gets its own device context in DrawLocked, which covers
            // the whole client area and not just the damaged part.
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            renderer->Repaint();
            return 0;
        }
        // Claims that the background is erased, so it does not flash between pictures. DrawLocked
        // blackens what the picture leaves free.
        if (message == WM_ERASEBKGND)
            return 1;
        if (message == WM_SETCURSOR && renderer->CursorHidden()) {
            // Returning TRUE ends the handling here; the default would put the class's arrow back.
            SetCursor(nullptr);
            return TRUE;
        }
        // Mouse and keys go to the drain, points as the video window has them.
        if (renderer->Drain() && ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
                                  (message >= WM_KEYFIRST && message <= WM_KEYLAST))) {
            // Posted and not sent, so this window does not wait for the drain. The message is then
            // finished here and gets no default handling.
            PostMessageA(renderer->Drain(), message, wParam, lParam);
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

namespace {

// The overlay mixer: pictures pass through to the renderer behind it unchanged. It also takes a
// capture card's overlay stream, which carries no samples: there is no hardware overlay here.
class COverlayMixerFilter final : public CTransInPlaceFilter {
public:
    COverlayMixerFilter(IUnknown* outer, HRESULT* result)
        : CTransInPlaceFilter("OverlayMixer", outer, CLSID_OverlayMixer, result) {}
    HRESULT CheckInputType(const CMediaType* mt) override {
        // Accepted before the general check, which knows no overlay subtype and would refuse it.
        if (mt->majortype == MEDIATYPE_Video && mt->subtype == MEDIASUBTYPE_Overlay)
            return S_OK;
        // Other types have to be ones the renderer behind can draw, so a mismatch shows at this
        // input.
        return CheckRendererMediaType(mt) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The base class hands the same sample on, so leaving it untouched passes the picture through.
    HRESULT Transform(IMediaSample*) override { return S_OK; }
};

} // namespace

CUnknown* MakeOverlayMixer(IUnknown* outer, const void*, HRESULT* result) {
    return new COverlayMixerFilter(outer, result);
}

// Enters the three filters with the system's filter mapper, so that they can be found by class
// and, for the plain renderer, by automatic graph building. COM has to be initialised on the
// calling thread.
HRESULT RegisterRendererFilters() {
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr) || !mapper)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    static const REGPINTYPES kPictures[] = {
        {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}, {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2},  {&MEDIATYPE_Video, &MEDIASUBTYPE_UYVY},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_YVYU},  {&MEDIATYPE_Video, &MEDIASUBTYPE_YV12}};
    static const REGPINTYPES kMixerIn[] = {
        {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},  {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2},   {&MEDIATYPE_Video, &MEDIASUBTYPE_UYVY},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_YVYU},   {&MEDIATYPE_Video, &MEDIASUBTYPE_YV12},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_Overlay}};
    // The 6 is the number of entries in kPictures and has to be changed with it.
    static const REGFILTERPINS2 kRendererPins[] = {
        {REG_PINFLAG_B_RENDERER, 1, 6, kPictures, 0, nullptr, nullptr}};
    // The input takes one type more than the output, the overlay stream, hence 7 against 6.
    static const REGFILTERPINS2 kMixerPins[] = {{0, 1, 7, kMixerIn, 0, nullptr, nullptr},
                                                {REG_PINFLAG_B_OUTPUT, 1, 6, kPictures, 0, nullptr, nullptr}};
    struct Entry {
        const CLSID* clsid;
        const char16_t* name;
        // Automatic building tries higher values first. One above MERIT_PREFERRED puts the plain
        // renderer ahead of filters at that mark.
        DWORD merit;
        const REGFILTERPINS2* pins;
        ULONG count;
    };
    // The mixing renderer and the overlay mixer are built on purpose, never picked by Render.
    const Entry entries[] = {
        {&CLSID_VideoRenderer, u"Video Renderer", MERIT_PREFERRED + 1, kRendererPins, 1},
        {&CLSID_VideoMixingRenderer9, u"Video Mixing Renderer 9", MERIT_DO_NOT_USE, kRendererPins, 1},
        {&CLSID_OverlayMixer, u"Overlay Mixer", MERIT_DO_NOT_USE, kMixerPins, 2}};
    for (const Entry& e : entries) {
        REGFILTER2 reg{};
        // Version 2 says that the pins are described by the REGFILTERPINS2 fields set below.
        reg.dwVersion = 2;
        reg.dwMerit = e.merit;
        reg.cPins2 = e.count;
        reg.rgPins2 = e.pins;
        hr = mapper->RegisterFilter(*e.clsid, e.name, nullptr, &CLSID_LegacyAmFilterCategory, nullptr, &reg);
        // The first failure ends the loop and is returned. Filters entered before it stay
        // registered.
        if (FAILED(hr))
            break;
    }
    mapper->Release();
    return hr;
}

// Without mixing, pictures are never deinterlaced and the deinterlacing interface is not offered.
CUnknown* MakeVideoRenderer(IUnknown* outer, const void*, HRESULT* result) {
    return new CVideoRendererFilter(outer, CLSID_VideoRenderer, false, result);
}

// The same class with mixing on, which opens both of these.
CUnknown* MakeVideoMixingRenderer9(IUnknown* outer, const void*, HRESULT* result) {
    return new CVideoRendererFilter(outer, CLSID_VideoMixingRenderer9, true, result);
}

} // namespace dshow
